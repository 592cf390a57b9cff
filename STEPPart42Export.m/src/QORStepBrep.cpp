#include "QORStepBrep.h"

#include <string>
#include <utility>
#include <vector>

#include "QORDXEnvironmentVariable.h"
#include "QORDXError.h"
#include "QORDXExternalMapping.h"
#include "QORDXGvp.h"
#include "QORDXTrace.h"
#include "QORExchangeErr.h"
#include "QORIExchangeProperties.h"
#include "QORSTEPExportInterface.h"
#include "QORSdaiCreatorHelper.h"
#include "QORStepColour.h"
#include "QORStepFace.h"
#include "QORStepFacets.h"
#include "QORStepIfcSolids.h"
#include "QORStepIdentificationAttributes.h"
#include "QORStepLayer.h"
#include "QORStepOptions.h"
#include "QORStepPresentationCreators.h"
#include "QORStepShell.h"
#include "QORStepTools.h"
#include "QORStepToolsGvp.h"
#include "QORStepTopologyCreators.h"
#include "QORStepVisibilityMngr.h"
#include "QORStepWriterTools.h"
#include "ZorbTkCompatCtx.h"

namespace {

constexpr int kLevel = 3;
constexpr double kNoColour = 2.0;  // four times: the colour creator's marker for no colour

void Trace(const char* text) { GetStepTrace().Put(kLevel, text); }

}  // namespace

QORStepBrep::QORStepBrep() { Trace("Constructor QORStepBrep ...\n"); }
QORStepBrep::~QORStepBrep() { Trace("Destructor QORStepBrep ...\n"); }

const QORMetaClass* QORStepBrep::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORStepBrep", QORStepElement::MetaObject()});
}
const QORMetaClass* QORStepBrep::GetMetaObject() const { return MetaObject(); }

// The factory of the element mapping.
QORIExchangeElement_var CreateQORStepBrep() { return QORStepElement::Make<QORStepBrep>(); }

QORUnicodeString QORStepBrep::GetRepName() {
  return _Solid && _Solid->IsKindOf("FACETED_BREP") ? kFacetedBrep : kAdvancedBrep;
}

void QORStepBrep::IfcColour(const QORBaseUnknown_var& element, double colour[4]) {
  const QORIExchangeProperty_var property(element);
  HRESULT last = property ? property->GetColor(colour[0], colour[1], colour[2]) : E_FAIL;
  // A colour the element does not set is white, as a missing one.
  if (last != S_OK) colour[0] = colour[1] = colour[2] = 1.0;
  if (const QORIExchangeExtendedGraphicProperty_var graphic(element); graphic) {
    double opacity = 1.0;
    last = graphic->GetOpacity(opacity);
    colour[3] = 1.0 - opacity;
  }
  if (FAILED(last)) colour[3] = 0.0;
}

bool QORStepBrep::SolidColour(const QORBaseUnknown_var& element, double colour[4]) {
  colour[0] = colour[1] = colour[2] = 1.0;
  colour[3] = 0.0;
  const QORIExchangeProperty_var property(element);
  const HRESULT colourAnswer = property ? property->GetColor(colour[0], colour[1], colour[2]) : S_FALSE;
  if (FAILED(colourAnswer)) colour[0] = colour[1] = colour[2] = 1.0;
  HRESULT opacityAnswer = S_FALSE;
  if (const QORIExchangeExtendedGraphicProperty_var graphic(element); graphic) {
    double opacity = 1.0;
    opacityAnswer = graphic->GetOpacity(opacity);
    // No opacity means opaque.
    colour[3] = SUCCEEDED(opacityAnswer) ? 1.0 - opacity : 0.0;
  }
  const QORStepOptions* options = QORStepTools::GetStepOptions();
  if (!options) return false;
  if (!options->IsDefaultColorWriteModeActivated() && colourAnswer == S_FALSE && opacityAnswer == S_FALSE)
    colour[0] = colour[1] = colour[2] = colour[3] = kNoColour;
  SetColourBrep(colour[0], colour[1], colour[2], colour[3]);
  return true;
}

DXSdaiAppInstance* QORStepBrep::WriteIfcSweptSolid(QORBaseUnknown_var& element, QORSTEPExportInterface* context,
                                                   const double colour[4]) {
  return QORStepIfcSolids::CreateIFCSweptSolidInStep(*this, element, context, colour);
}

DXSdaiAppInstance* QORStepBrep::WriteFacetedBrep(QORBaseUnknown_var& element, QORSTEPExportInterface* context,
                                                 const double colour[4]) {
  return QORStepFacetedForm::CreateFacetedBrepInStep(element, context, colour);
}

DXSdaiAppInstance* QORStepBrep::CreateInStep(QORBaseUnknown_var& element, QORSTEPExportInterface* context) {
  if (!context) return nullptr;
  Trace("-x- begin QORStepBrep::CreateInStep\n");
  ZorbTkCompatCtx scope;
  _Solid = nullptr;
  if (!QORIExchangeVolume_var(element))
    return QORStepWriterTools::Refuse(*this, element, kNotWritten, 2, "No ExchangedBrep\n");
  try {
    const bool ifc = QORStepTools::IsIFC2X3Requested();
    const bool ifc4 = QORStepTools::IsIFC4LikeSchemaRequested();
    const bool tessellatedIfc = QORStepTools::IsIFCTessellatedExportPreferred() != 0;
    double colour[4] = {0.0, 0.0, 0.0, 0.0};
    if (ifc) IfcColour(element, colour);
    if (QORStepTools::IsColorsLayersRequested()) SolidColour(element, colour);

    if (ifc && ((ifc4 && !QORStepTools::IsIFCDesignTransferViewExportPreferred()) || (!tessellatedIfc && !ifc4)))
      if (DXSdaiAppInstance* swept = WriteIfcSweptSolid(element, context, colour)) {
        _Solid = swept;
        // The forms tried before it recorded their failures: the volume is written.
        PutResult(element, kWritten);
        ReportElement(element, kWritten);
        return _Solid;
      }
    // IFC holds no exact B-rep of ours (MANIFOLD_SOLID_BREP is no IFC entity): under every IFC
    // schema a volume that is no swept solid is a faceted B-rep, whatever form its shells would take.
    if (tessellatedIfc || QORGetEnv("QORDXExportFacetedBrep") || ifc)
      return _Solid = WriteFacetedBrep(element, context, colour);
    return WriteExactBrep(element, context, colour);
  } catch (QORDXError& error) {
    Trace("Error in QORStepBrep::CreateInStep\n");
    _Solid = nullptr;
    QORStepWriterTools::Refuse(*this, element, kNotWritten, kLevel, nullptr);
    error.SetLocation("STEPPart42Export.m/src/QORStepBrep", 0);
    throw;
  }
}

void QORStepBrep::WritePresentation(const QORBaseUnknown_var& element, QORSTEPExportInterface* context,
                                    QORStepFaceOverrides& overrides) {
  DXSdaiModel* model = context->GetSdaiModel();
  CreateUUIDAttributeFromIdProperty(model, "BRep", QORIExchangeIdProperty_var(element), _Solid);
  double red, green, blue, transparency;
  GetColourBrep(red, green, blue, transparency);
  DXSdaiAppInstance* style = Create_Colour(context, red, green, blue, transparency, nullptr, nullptr, nullptr);
  DXSdaiAppInstance* styledItem = style ? CreateSdaiStyledItem(model, " ", {style}, 1, _Solid) : nullptr;
  overrides.Write(model, styledItem);
  const QORIExchangeProperty_var property(element);
  int layer = 0;
  if (property) property->GetLayer(layer);
  QORStepLayer::ExportLayer(model, _Solid, layer, 0);
  short show = 1;
  if (property && SUCCEEDED(property->GetShow(show)) && show == 0)
    QORStepVisibilityMngr::AddInvisibleElement(model, _Solid, styledItem);
  Ajoute_ListOfSIBrep(styledItem);
}

void QORStepBrep::WriteValidationProperties(const QORBaseUnknown_var& element, QORSTEPExportInterface* context) {
  const QORIExchangeVolume_var volume(element);
  double centre[3] = {0, 0, 0}, measure = -1.0, area = -1.0;
  if (!volume || volume->GetValidationValues(centre, measure, area) != S_OK) return;
  const int level = QORStepWriterTools::ValidationLevel();
  // The product's properties and box are the sum of what its bodies wrote, at every level.
  if (level >= 1 && QORStepWriterTools::ComposesValidation(element)) {
    double minimum[3], maximum[3];
    const bool box = QORStepWriterTools::ValidationBox(element, minimum, maximum);
    QORDXGvp::ComposeLastGeometricProperties(measure, area, centre, box ? minimum : nullptr, box ? maximum : nullptr);
  }
  if (level < 2 || !QORStepTools::IsGVPRequested()) return;
  QORDXGvp gvp(measure, area, centre);
  DXSdaiModel* model = context->GetSdaiModel();
  DXSdaiAppInstance* aspect = QORStepToolsGvp::CreeShapeAspect(model, context->GetSdaiContext(),
                                                               context->GetSdaiProductDefinitionShape(), _Solid);
  QORUnicodeString text = QORStepWriterTools::InstanceText(_Solid);
  QORStepToolsGvp::CreeGvp(model, context->GetSdaiContext(), aspect, gvp, text, 0, 0);
}

DXSdaiAppInstance* QORStepBrep::WriteExactBrep(QORBaseUnknown_var& element, QORSTEPExportInterface* context,
                                               const double colour[4]) {
  const QORIExchangeVolume_var volume(element);
  QORStepWriterTools::HandedList<QORListValQORIExchangeShell_var> shells(volume.Get());
  const auto fail = [&](const char* text, int code) {
    _Solid = nullptr;
    return QORStepWriterTools::Refuse(*this, element, code, kLevel, text);
  };
  DXSdaiModel* model = context->GetSdaiModel();
  if (!model) return fail("SdaiModel associated to the STEP Interface retrieved NULL : \n", kNotWritten);
  volume->GetShells(shells.Out());
  if (!shells) return fail("No underlinked Shell\n", kNotWritten);
  const int n = shells.Size();
  if (n == 0) return fail("No Shell to create the Brep\n", kNotWritten);
  const bool colours = QORStepTools::IsColorsLayersRequested() != 0;

  Trace("QORStepBrep : Begining creation of the underlinked shells\n");
  GetStepTrace().Print(kLevel, "Nb underlinked Shells = %d\n", n);
  _Shells.Clear();
  _Shells.Reserve(n);
  _FaceCount = 0;
  // The shells written here, by their position in the volume's list.
  std::vector<std::pair<int, DXSdaiAppInstance*>> writtenHere;
  bool facetedShells = true;  // every shell written here, in the faceted form
  bool listedTwice = false;
  QORStepFaceOverrides overrides;
  for (int i = 1; i <= n; ++i) {
    const QORBaseUnknown_var shellElement((*shells)[i].Get());
    DXSdaiAppInstance* instance = ReusableInstance(shellElement, context);
    bool here = false;
    if (instance) {
      Trace("Re usable shell\n");
    } else {
      QORIExchangeElement_var writer = ConstructWriter(shellElement, &QORIExchangeShell::kIID);
      if (auto* shellWriter = dynamic_cast<QORStepShell*>(WriterOf(writer))) {
        shellWriter->SetIsAVolumeShell();
        if (i == 1)
          shellWriter->IsOuterBrepShell();
        else
          shellWriter->IsInnerBrepWithVoidsShell();
        QORBaseUnknown_var argument(shellElement);
        instance = colours ? shellWriter->CreateInStepSI(argument, context, &overrides)
                           : shellWriter->CreateInStep(argument, context);
        _FaceCount += shellWriter->CountSdaiFaces();
        here = instance != nullptr;
        facetedShells = facetedShells && shellWriter->IsFaceted();
      }
    }
    // A shell written for another solid, or not by the shell writer, keeps the solid exact.
    if (!here) facetedShells = false;
    if (!instance) return fail("Sdai Shell not Created ...\n", kSubElementMissing);
    // A void is never the outer shell, nor another void: a shell listed again bounds the solid
    // once.
    if (_Shells.Locate(instance)) {
      Trace("Shell listed twice in the volume: written once\n");
      listedTwice = true;
      continue;
    }
    Trace("Add Sdai Shell in List ...\n");
    _Shells.Append(instance);
    if (here) writtenHere.emplace_back(i, instance);
  }
  Trace("QORStepBrep : End creation of the underlinked shells\n");

  const QORUnicodeString name = QORStepWriterTools::ElementName(element);
  if (listedTwice)
    if (QORExchangeErr* sink = GetExchangeErr())
      sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.ShellListedTwice", {QORStepWriterTools::Describe(element)});
  // A solid bounded by one shell of planar triangles is a faceted B-rep: filed as one, it meets
  // the rules of its representation (an advanced B-rep one wants advanced faces). A solid left
  // without a void is a manifold B-rep.
  const int count = _Shells.Size();
  if (count == 1 && facetedShells)
    _Solid = QORSdaiCreatorHelper(model, "FACETED_BREP").String("NAME", name).Entity("OUTER", _Shells[1]).Instance();
  else
    _Solid = count == 1 ? CreateSdaiManifoldBrep(model, name, _Shells[1])
                        : CreateSdaiBrepWithVoids(model, name, _Shells, count, 1);
  if (!_Solid) return fail("<E> QORStepBrep: Sdai Brep not Created ...\n", kNotWritten);
  if (colours) WritePresentation(element, context, overrides);
  QORStepWriterTools::ExportGroups(model, _Solid, element);
  QORStepWriterTools::ExportUserProperties(context, _Solid, element);
  if (QORStepTools::IsIFC4LikeSchemaRequested())
    SetIfcGraphicProperty(context, _Solid, colour[0], colour[1], colour[2], colour[3]);

  PutResult(element, kWritten);
  ReportElement(element, kWritten);
  int identifier = 0;
  const bool identified = QORStepWriterTools::ModellerId(element, identifier);
  if (QORDXExternalMapping* mapping = QORDXExternalMapping::GetActiveExternalMapping();
      mapping && mapping->IsTagZorbMapped(identifier))
    mapping->AddMappedToFeatureElem(identifier, static_cast<int>(_Solid->GetInstanceId()));
  WriteValidationProperties(element, context);
  for (auto [i, shell] : writtenHere)
    CreateUUIDAttributeFromIdProperty(model, QORUnicodeString("CLOSED_SHELL" + std::to_string(i)),
                                      QORIExchangeIdProperty_var(element), shell);
  if (identified && QORStepWriterTools::RegistersGeometry()) QORStepTools::SetGeometry(identifier, _Solid, element);
  Trace("-x- end QORStepBrep::CreateInStep\n");
  return _Solid;
}

void QORStepBrep::SetSuffix(int n, QORSTEPExportInterface* context) {
  if (QORStepTools::IsIFC2X3Requested() || !context || !context->GetSdaiModel() || !_Solid) return;
  const std::string name = std::string(_Solid->GetAttr("NAME").GetString().View()) + "." + std::to_string(n);
  _Solid->PutAttr("NAME", sdaiSTRING, DXSdaiPrimitiveH(DXSdaiString(std::string_view(name))));
}
