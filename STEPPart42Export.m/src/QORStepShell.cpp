#include "QORStepShell.h"

#include <string>

#include "QORDXEnvironmentVariable.h"
#include "QORDXError.h"
#include "QORDXGvp.h"
#include "QORDXTrace.h"
#include "QORDisplayAdvController.h"
#include "QORExchangeErr.h"
#include "QORExchangeMapping.h"
#include "QORIExchangeProperties.h"
#include "QORSTEPExportInterface.h"
#include "QORSdaiCreatorHelper.h"
#include "QORStepColour.h"
#include "QORStepFace.h"
#include "QORStepFacets.h"
#include "QORStepIdentificationAttributes.h"
#include "QORStepLayer.h"
#include "QORStepOptions.h"
#include "QORStepPresentationCreators.h"
#include "QORStepTessellatedEntities.h"
#include "QORStepTools.h"
#include "QORStepToolsGvp.h"
#include "QORStepTopologyCreators.h"
#include "QORStepVisibilityMngr.h"
#include "QORStepWriterTools.h"
#include "ZorbTkCompatCtx.h"

namespace {

constexpr int kLevel = 4;
constexpr double kWhiteOpaque[4] = {1.0, 1.0, 1.0, 0.0};

void Trace(const char* text) { GetStepTrace().Put(kLevel, text); }

bool FacetedForm() {
  return QORDXEnvironmentVariable::HasBeenSet("QORDXExportFacetedEntity") ||
         (QORStepTools::IsIFC2X3Requested() && !QORStepTools::IsIFC4LikeSchemaRequested());
}

}  // namespace

const QORMetaClass* QORStepShell::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORStepShell", QORStepElement::MetaObject()});
}
const QORMetaClass* QORStepShell::GetMetaObject() const { return MetaObject(); }

// The factory of the element mapping.
QORIExchangeElement_var CreateQORStepShell() { return QORStepElement::Make<QORStepShell>(); }

DXSdaiAppInstance* QORStepShell::CreateInStep(QORBaseUnknown_var& element, QORSTEPExportInterface* context) {
  const bool ifc = QORStepTools::IsIFC2X3Requested();
  double reference[4] = {0.0, 0.0, 0.0, 0.0};
  if (ifc) ReadColour(element, reference);
  DXSdaiAppInstance* result = nullptr;
  if (!FacetedForm()) {
    result = CreateInStepCommun(element, context, nullptr, reference);
  } else {
    double colour[4] = {reference[0], reference[1], reference[2], reference[3]};
    if (QORStepTools::IsColorsLayersRequested()) {
      ReadColour(element, colour);
      SetColourBrep(colour[0], colour[1], colour[2], colour[3]);
    }
    _Faces.Clear();
    const Role role = GetRole();
    // An open shell is styled once, on its surface model: the triangles' overrides wait for it.
    QORStepFaceOverrides overrides;
    result = _Shell = QORStepFacetedForm::CreateFacetedShellInStep(element, context, colour, role != Role::Open,
                                                                   role == Role::Open ? &overrides : nullptr);
    _Faceted = _Shell != nullptr;
    if (_Shell && role == Role::Open) {
      // The open shell of a surface body stands as an item only inside a surface model, as the
      // exact one does: a bare shell is no item of a manifold surface representation, and no IFC
      // viewer shows one.
      DXSdaiModel* model = context->GetSdaiModel();
      DXSdaiAppInstance* styledItem = nullptr;
      result = WriteSurfaceModel(model, context, colour, styledItem);
      overrides.Write(model, styledItem);
      if (styledItem && QORStepFacetedForm::IsHidden(element))
        QORStepVisibilityMngr::AddInvisibleElement(model, _Shell, styledItem);
    } else if (_Shell && role == Role::Inner && !ifc) {
      // A void bounds the solid from inside, as the exact one: its closed shell turned inside out.
      result = _Shell = QORSdaiCreatorHelper(context->GetSdaiModel(), "ORIENTED_CLOSED_SHELL")
                            .String("NAME", "Oriented Closed Shell")
                            .Entity("CLOSED_SHELL_ELEMENT", _Shell)
                            .Boolean("ORIENTATION", false)
                            .Instance();
    }
  }
  if (ifc && result && reference[0] <= 1.0 && reference[1] <= 1.0 && reference[2] <= 1.0)
    SetIfcGraphicProperty(context, result, reference[0], reference[1], reference[2], reference[3]);
  return result;
}

DXSdaiAppInstance* QORStepShell::CreateInStepSI(QORBaseUnknown_var& element, QORSTEPExportInterface* context,
                                                QORStepFaceOverrides* overrides) {
  return CreateInStepCommun(element, context, overrides, kWhiteOpaque);
}

bool QORStepShell::WriteFaces(QORListValQORIExchangeFace_var& faces, QORSTEPExportInterface* context,
                              QORStepFaceOverrides* overrides, const double reference[4], int& lost) {
  lost = 0;
  // An open shell is written with the faces it has; a closed one is closed only with all of them.
  const bool partial = GetRole() == Role::Open;
  const int n = faces.Size();
  Trace("QORStepShell : Begining creation of the underlinked Faces\n");
  GetStepTrace().Print(kLevel, "Nb Faces under Shell = %d\n", n);
  _Faces.Reserve(n);
  const QORStepOptions* options = QORStepTools::GetStepOptions();
  const bool reverse = _Volume && options && options->NeedToReverseFaces();
  const bool ifc = QORStepTools::IsIFC2X3Requested();
  QORDisplayAdvController* progress = QORDisplayAdvController::GetCurrentController();
  for (int i = 1; i <= n; ++i) {
    GetStepTrace().Print(3, "=> Face N°%d\n", i);
    if (progress && progress->IsInterrupted()) return false;
    const QORBaseUnknown_var faceElement(faces[i].Get());
    int earlier = 0;
    QORBaseUnknown_var earlierWriter;
    if (faceElement && ::GetResult(faceElement, earlierWriter, earlier) == S_OK)
      Trace("WARNING : Face already used by an other Shell\n");
    QORIExchangeElement_var writer = ConstructWriter(faceElement, &QORIExchangeFace::kIID);
    auto* faceWriter = dynamic_cast<QORStepFace*>(WriterOf(writer));
    if (!faceWriter) {
      Trace("<E> QORStepShell: Sdai Face not Created ...\n");
      ReportElement(faceElement, kSubElementMissing);
      ++lost;
      if (partial) continue;
      return false;
    }
    if (reverse) faceWriter->Reverse();
    QORBaseUnknown_var argument(faceElement);
    DXSdaiAppInstance* face = overrides ? faceWriter->CreateInStepSI(argument, context, overrides, 1)
                                        : faceWriter->CreateInStep(argument, context);
    if (!face) {
      Trace("<E> QORStepShell: Sdai Face not Created ...\n");
      ++lost;
      if (partial) continue;
      return false;
    }
    GetStepTrace().Put(3, "Add Sdai Face in List ...\n");
    _Faces.Append(face);
    if (ifc) {
      double colour[4];
      ReadColour(faceElement, colour);
      const bool differs = colour[0] != reference[0] || colour[1] != reference[1] || colour[2] != reference[2] ||
                           colour[3] != reference[3];
      if (differs && colour[0] <= 1.0 && colour[1] <= 1.0 && colour[2] <= 1.0)
        SetIfcGraphicProperty(context, face, colour[0], colour[1], colour[2], colour[3]);
    }
  }
  Trace("QORStepShell : End creation of the underlinked faces\n");
  return true;
}

DXSdaiAppInstance* QORStepShell::WriteShellEntity(DXSdaiModel* model, bool polyhedral, const QORUnicodeString& name) {
  const int count = _Faces.Size();
  // A tessellated shell is made, then filled, once all its faces are written: no shell of the file
  // is left without faces.
  switch (GetRole()) {
    case Role::Outer:
      return polyhedral ? CreateSdaiTessellatedShellUpdate(CreateSdaiEntityByName(model, "TESSELLATED_CLOSED_SHELL"),
                                                           count, _Faces)
                        : CreateSdaiClosedShell(model, "Closed Shell", _Faces, count);
    case Role::Inner:
      return polyhedral ? CreateSdaiOrientedTessellatedClosedShellUpdate(CreateSdaiOrientedClosedShellDefault(model),
                                                                         model, "TESSELLATED_CLOSED_SHELL", count,
                                                                         _Faces, false)
                        : CreateSdaiOrientedClosedShell(model, "Oriented Closed Shell", _Faces, count, 0);
    case Role::Open:
      return polyhedral ? CreateSdaiTessellatedShellUpdate(CreateSdaiEntityByName(model, "TESSELLATED_OPEN_SHELL"),
                                                           count, _Faces)
                        : CreateSdaiOpenShell(model, name, _Faces, count);
  }
  return nullptr;
}

DXSdaiAppInstance* QORStepShell::WriteSurfaceModel(DXSdaiModel* model, QORSTEPExportInterface* context,
                                                   const double colour[4], DXSdaiAppInstance*& styledItem) {
  const bool ifc = QORStepTools::IsIFC2X3Requested();
  QORSdaiCreatorHelper surfaceModel(model, ifc ? "IFCSHELLBASEDSURFACEMODEL" : "SHELL_BASED_SURFACE_MODEL");
  if (!surfaceModel) return nullptr;
  if (!ifc) surfaceModel.String("NAME", "NONE");
  surfaceModel.Members(ifc ? "SBSMBOUNDARY" : "SBSM_BOUNDARY", {_Shell});
  if (QORStepTools::IsColorsLayersRequested()) {
    DXSdaiAppInstance* style =
        Create_Colour(nullptr, colour[0], colour[1], colour[2], colour[3], model, context->GetSdaiContext(), nullptr);
    if (style) styledItem = CreateSdaiStyledItem(model, " ", {style}, 1, surfaceModel.Instance());
    AjouteFaceSI(styledItem);
  }
  return surfaceModel.Instance();
}

void QORStepShell::WriteValidationProperties(const QORBaseUnknown_var& element, QORSTEPExportInterface* context,
                                             const QORUnicodeString& name) {
  const int level = QORStepWriterTools::ValidationLevel();
  const QORIExchangeShell_var shell(element);
  double area = -1.0, centre[3] = {0, 0, 0};
  // The shells of a solid are its boundary, not independent surfaces: the solid has their area.
  if (level == 0 || _Volume || !shell || shell->GetValidationValues(area, centre) != S_OK) return;
  if (QORStepWriterTools::ComposesValidation(element)) {
    double minimum[3], maximum[3];
    const bool box = QORStepWriterTools::ValidationBox(element, minimum, maximum);
    QORDXGvp::ComposeLastGeometricProperties(area, centre, box ? minimum : nullptr, box ? maximum : nullptr);
  }
  if (level < 2 || !QORStepTools::IsGVPRequested()) return;
  QORDXGvp gvp;
  gvp.SetShellArea(area);
  gvp.SetShellCentroid(centre);
  DXSdaiModel* model = context->GetSdaiModel();
  DXSdaiAppInstance* aspect = QORStepToolsGvp::CreeShapeAspect(model, context->GetSdaiContext(),
                                                               context->GetSdaiProductDefinitionShape(), _Shell);
  QORUnicodeString text = name;
  QORStepToolsGvp::CreeGvp(model, context->GetSdaiContext(), aspect, gvp, text, 0, 0);
}

DXSdaiAppInstance* QORStepShell::CreateInStepCommun(QORBaseUnknown_var& element, QORSTEPExportInterface* context,
                                                    QORStepFaceOverrides* overrides, const double reference[4]) {
  Trace("-xx- begin QORStepShell::CreateInStep\n");
  _Shell = nullptr;
  _Faceted = false;
  _Faces.Clear();
  const QORIExchangeShell_var shell(element);
  QORStepWriterTools::HandedList<QORListValQORIExchangeFace_var> faces(shell.Get());
  const auto fail = [&](const char* text, int code) {
    _Shell = nullptr;
    return QORStepWriterTools::Refuse(*this, element, code, kLevel, text);
  };
  try {
    ZorbTkCompatCtx scope;
    if (!shell) return fail("<E> QORStepShell:No Exchanged Shell\n", kNotWritten);
    if (!context) return nullptr;
    DXSdaiModel* model = context->GetSdaiModel();
    if (!model) return fail("<E> QORStepShell: No SdaiModel \n", kNotWritten);
    const bool polyhedral = QORStepWriterTools::IsPolyhedral(element);
    if (polyhedral) ResetSharedCoordinatesList(model);
    const bool colours = QORStepTools::IsColorsLayersRequested() != 0;
    const QORIExchangeProperty_var property(element);

    shell->GetFaces(faces.Out());
    if (!faces) return fail("<E> QORStepShell: No Faces\n", kSubElementMissing);
    // Written on its own, the shell's colour is the one its faces compare against.
    double colour[4] = {0.0, 0.0, 0.0, 0.0};
    if (!overrides) {
      if (!property) return fail("<E> QORStepShell: No Exchanged Property\n", kNotWritten);
      ReadColour(element, colour);
      SetColourBrep(colour[0], colour[1], colour[2], colour[3]);
    }
    // An open shell styles its surface model, over which its faces' colours are written.
    QORStepFaceOverrides own;
    QORStepFaceOverrides* faceOverrides = overrides;
    if (!overrides && colours && GetRole() == Role::Open) faceOverrides = &own;
    int lost = 0;
    if (faces.Size() == 0 || !WriteFaces(*faces, context, faceOverrides, reference, lost) || _Faces.IsEmpty())
      return fail(nullptr, kSubElementMissing);

    QORUnicodeString name;
    if (property) property->GetName(name);
    _Shell = WriteShellEntity(model, polyhedral, name);
    if (!_Shell) return fail("<E> QORStepShell: Sdai Shell not Created ...\n", kNotWritten);
    DXSdaiAppInstance* surfaceModel = nullptr;
    DXSdaiAppInstance* styledItem = nullptr;
    if (GetRole() == Role::Open) {
      surfaceModel = WriteSurfaceModel(model, context, colour, styledItem);
      if (!surfaceModel) return fail("<E> QORStepShell: Sdai Shell Based Surface Model not Created ...\n", kNotWritten);
      own.Write(model, styledItem);
      CreateUUIDAttributeFromIdProperty(model, "Shell", QORIExchangeIdProperty_var(element), _Shell);
    }
    if (colours && !overrides && property) {
      int layer = -1;
      property->GetLayer(layer);
      QORStepLayer::ExportLayer(model, _Shell, layer, 2);
      short show = 1;
      if (SUCCEEDED(property->GetShow(show)) && show == 0)
        QORStepVisibilityMngr::AddInvisibleElement(model, _Shell, styledItem);
    }
    // An open shell that lost a face is written without it, and says so.
    const int code = lost > 0 ? kSubElementMissing : kWritten;
    PutResult(element, code);
    if (surfaceModel) {
      QORStepWriterTools::ExportGroups(model, surfaceModel, element);
      QORStepWriterTools::ExportUserProperties(context, _Shell, element);
    }
    ReportElement(element, code);
    if (lost > 0)
      if (QORExchangeErr* sink = GetExchangeErr())
        sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.ShellLostFaces",
                         {QORStepWriterTools::Describe(element), QORUnicodeString(std::to_string(lost)),
                          QORUnicodeString(std::to_string(faces.Size()))});
    WriteValidationProperties(element, context, name);
    if (QORStepWriterTools::RegistersGeometry()) {
      int identifier = 0;
      if (QORStepWriterTools::ModellerId(element, identifier)) QORStepTools::SetGeometry(identifier, _Shell, element);
    }
    Trace("-xx- end QORStepShell::CreateInStep\n");
    return surfaceModel ? surfaceModel : _Shell;
  } catch (QORDXError& error) {
    Trace("<E> Exception capturee dans QORStepShell::CreateInStepCommun\n");
    fail(nullptr, kNotWritten);
    error.SetLocation("STEPPart42Export.m/src/QORStepShell", 0);
    throw;
  }
}
