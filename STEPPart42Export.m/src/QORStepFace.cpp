#include "QORStepFace.h"

#include <array>
#include <vector>

#include "QORDXError.h"
#include "QORDXApplicativeDataMapping.h"
#include "QORDXExternalMapping.h"
#include "QORDXMemoryManagement.h"
#include "QORDXTrace.h"
#include "QORIExchangeProperties.h"
#include "QORSTEPExportInterface.h"
#include "QORStepColour.h"
#include "QORStepExportHolders.h"
#include "QORStepGeometryCreators.h"
#include "QORStepIdentificationAttributes.h"
#include "QORStepLoop.h"
#include "QORStepPresentationCreators.h"
#include "QORStepPropertyCreators.h"
#include "QORStepShapeCreators.h"
#include "QORStepSurface.h"
#include "QORStepTessellatedEntities.h"
#include "QORStepTools.h"
#include "QORStepToolsGvp.h"
#include "QORStepTopologyCreators.h"
#include "QORStepWriterTools.h"
#include "ZorbTkCompatCtx.h"

namespace {

constexpr int kLevel = 5;
constexpr double kNoColour = 2.0;  // the current solid colour of a solid that has none

void Trace(const char* text) { GetStepTrace().Put(kLevel, text); }

// The points of one kind of sampling point that the face gives.
template <class Get>
std::vector<std::array<double, 3>> SamplingPoints(int count, Get get) {
  std::vector<std::array<double, 3>> points;
  for (int k = 1; k <= count; ++k) {
    double deviation = 0.0;
    std::array<double, 3> p{};
    if (get(k, deviation, p.data()) == S_OK) points.push_back(p);
  }
  return points;
}

// A REPRESENTATION of the points, joined to `definition`; nothing without a point (its items
// would be empty).
void WritePointRepresentation(DXSdaiModel* model, DXSdaiAppInstance* context, DXSdaiAppInstance* definition,
                              const char* name, const std::vector<std::array<double, 3>>& points) {
  if (points.empty() || !definition) return;
  DXSdaiAggrInstance* items = nullptr;
  DXSdaiAppInstance* representation = CreateSdaiRepresentation(model, name, context, items);
  if (!representation || !items) return;
  CreateSdaiPropertyDefinitionRepresentation(model, definition, representation);
  for (const auto& p : points)
    if (DXSdaiAppInstance* point = CreateSdaiCartesianPoint(model, "sampling point", p.data())) items->AddMember(point);
}

}  // namespace

void QORStepFaceOverrides::Write(DXSdaiModel* model, DXSdaiAppInstance* styledItem) {
  if (styledItem)
    for (Override& o : _Pending) {
      Ajoute_ListOfSIBrep(CreateSdaiOverRidingSI(model, " ", {o.style}, 1, o.face, styledItem));
    }
  _Pending.clear();
}

const QORMetaClass* QORStepFace::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORStepFace", QORStepElement::MetaObject()});
}
const QORMetaClass* QORStepFace::GetMetaObject() const { return MetaObject(); }

// The factory of the element mapping.
QORIExchangeElement_var CreateQORStepFace() { return QORStepElement::Make<QORStepFace>(); }

DXSdaiAppInstance* QORStepFace::CreateInStep(QORBaseUnknown_var& element, QORSTEPExportInterface* context) {
  return CreateInStepCommun(element, context, nullptr, 0);
}

DXSdaiAppInstance* QORStepFace::CreateInStepSI(QORBaseUnknown_var& element, QORSTEPExportInterface* context,
                                               QORStepFaceOverrides* overrides, int flag) {
  return CreateInStepCommun(element, context, overrides, flag);
}

DXSdaiAppInstance* QORStepFace::WriteSurface(const QORIExchangeFace_var& face, QORSTEPExportInterface* context) {
  Trace("QORStepFace : Begining creation of the underlinked Surface\n");
  QORIExchangeSurface_var surface;
  face->GetSurface(surface);
  const QORBaseUnknown_var surfaceElement(surface.Get());
  if (DXSdaiAppInstance* reused = ReusableInstance(surfaceElement, context)) {
    Trace("Re usable surface\n");
    return reused;
  }
  Trace("NOT Re usable surface\n");
  IID type;
  const bool typed = surface && surface->GetTypeIdentifier(type) == S_OK;
  // A face never lies on an OFFSET_SURFACE (every protocol's advanced face takes B-spline,
  // elementary and swept surfaces only): an offset takes its B-spline form here, whatever free
  // offsets are written as.
  if (typed && type == QORIExchangeOffsetSurface::kIID) type = QORIExchangeBSplineSurface::kIID;
  QORIExchangeElement_var writer = ConstructWriter(surfaceElement, typed ? &type : nullptr);
  QORStepElement* surfaceWriter = WriterOf(writer);
  if (!surfaceWriter) {
    Trace("<E> QORStepFace: Surface Type unknown\n");
    return nullptr;
  }
  // Some surface writers shape what they write by the face the surface bounds.
  if (auto* surfaceOfFace = dynamic_cast<QORStepSurface*>(surfaceWriter)) surfaceOfFace->SetFace(face);
  QORBaseUnknown_var argument(surfaceElement);
  DXSdaiAppInstance* instance = surfaceWriter->CreateInStep(argument, context);
  if (!instance) {
    Trace("<E> QORStepFace: Sdai underlinked surface not created\n");
    return nullptr;
  }
  // A surface writer that bounds its surface answers the bounded one; the face lies on its basis.
  if (instance->IsKindOf("RECTANGULAR_TRIMMED_SURFACE")) instance = surfaceWriter->GetSdaiInstance();
  Trace("QORStepFace : End creation of the underlinked Surface\n");
  return instance;
}

bool QORStepFace::WriteBounds(QORListValQORIExchangeLoop_var& loops, QORSTEPExportInterface* context, bool colourFlag) {
  const int n = loops.Size();
  GetStepTrace().Print(kLevel, "Nb Loops = %d\n", n);
  _Bounds.Reserve(n);
  bool outerWritten = false;
  for (int i = 1; i <= n; ++i) {
    GetStepTrace().Print(kLevel, "=> Loop N°%d\n", i);
    const QORBaseUnknown_var loopElement(loops[i].Get());
    QORIExchangeElement_var writer = ConstructWriter(loopElement, &QORIExchangeLoop::kIID);
    auto* loopWriter = dynamic_cast<QORStepLoop*>(WriterOf(writer));
    if (!loopWriter) {
      Trace("<E> *** Sdai Loop not Created ...\n");
      return false;
    }
    if (_Reversed) loopWriter->Reverse();
    short outer = 0;
    if (const QORIExchangeLoop_var loop(loopElement); loop) loop->IsOuter(outer);
    if (i == 1 && outer != 1) Trace("<E> *** La premiere frontiere n'est pas la frontiere externe\n");
    // One outer bound at most: the first loop the host marks as outer.
    if (outer == 1 && !outerWritten) {
      loopWriter->IsExternalLoop();
      outerWritten = true;
    }
    QORBaseUnknown_var argument(loopElement);
    DXSdaiAppInstance* bound =
        colourFlag ? loopWriter->CreateInStepSI(argument, context, 1) : loopWriter->CreateInStep(argument, context);
    if (!bound) {
      Trace("<E> *** Sdai Loop not Created ...\n");
      return false;
    }
    Trace("Add Sdai Loop in List ...\n");
    _Bounds.Append(bound);
  }
  return true;
}

void QORStepFace::WriteOverride(const QORBaseUnknown_var& element, QORSTEPExportInterface* context,
                                QORStepFaceOverrides& overrides) {
  QORIExchangeBody_var body;
  if (QORStepExportBody* holder = QORStepExportBody::GetInstance()) holder->GetCurrentBodyForExport(body);
  double red = 1.0, green = 1.0, blue = 1.0, opacity = 1.0;
  bool colourRead = false, opacityRead = false;
  if (const QORIExchangeExtendedFaceProperty_var within(element); within) {
    colourRead = within->GetFaceColor(body, red, green, blue) == S_OK;
    opacityRead = within->GetFaceOpacity(body, opacity) == S_OK;
  } else {
    if (const QORIExchangeProperty_var property(element); property)
      colourRead = property->GetColor(red, green, blue) == S_OK;
    if (const QORIExchangeExtendedGraphicProperty_var graphic(element); graphic)
      opacityRead = graphic->GetOpacity(opacity) == S_OK;
  }
  if (!colourRead && !opacityRead) return;
  double solidRed, solidGreen, solidBlue, solidTransparency;
  GetColourBrep(solidRed, solidGreen, solidBlue, solidTransparency);
  double transparency = 1.0 - opacity;
  const bool colourDiffers = colourRead && (red != solidRed || green != solidGreen || blue != solidBlue);
  const bool transparencyDiffers = opacityRead && transparency != solidTransparency;
  if (!colourDiffers && !transparencyDiffers) return;
  // What the face does not set it keeps from its solid: its colour, or its transparency.
  const bool solidColoured = solidRed != kNoColour || solidGreen != kNoColour || solidBlue != kNoColour;
  if (!colourRead && solidColoured) red = solidRed, green = solidGreen, blue = solidBlue;
  if (!opacityRead && solidColoured && solidTransparency != kNoColour) transparency = solidTransparency;
  if (DXSdaiAppInstance* style = Create_Colour(context, red, green, blue, transparency, nullptr, nullptr, nullptr))
    overrides.Add(_Face, style);
}

void QORStepFace::WriteSamplingPoints(const QORBaseUnknown_var& element, QORSTEPExportInterface* context) {
  if (QORStepWriterTools::ValidationLevel() != 3 || !QORStepTools::IsGVPRequested() || IsConstruction(element)) return;
  const QORIExchangeFaceCOPS_var cops(element);
  if (!cops) return;
  int smoothCount = 0, sharpCount = 0;
  if (FAILED(cops->GetSamplingPointCounts(smoothCount, sharpCount)) || smoothCount == 0) return;
  const auto smooth =
      SamplingPoints(smoothCount, [&](int k, double& d, double* p) { return cops->GetSmoothPoint(k, d, p); });
  const auto sharp =
      SamplingPoints(sharpCount, [&](int k, double& d, double* p) { return cops->GetSharpPoint(k, d, p); });
  if (smooth.empty()) return;
  DXSdaiModel* model = context->GetSdaiModel();
  DXSdaiAppInstance* representationContext = context->GetSdaiContext();
  DXSdaiAppInstance* aspect =
      QORStepToolsGvp::CreeShapeAspect(model, representationContext, context->GetSdaiProductDefinitionShape(), _Face);
  DXSdaiAppInstance* definition = CreateSdaiPropertyDefinition(model, "geometric validation property", "", aspect);
  WritePointRepresentation(model, representationContext, definition, "smooth sampling points", smooth);
  WritePointRepresentation(model, representationContext, definition, "sharp sampling points", sharp);
}

DXSdaiAppInstance* QORStepFace::CreateInStepCommun(QORBaseUnknown_var& element, QORSTEPExportInterface* context,
                                                   QORStepFaceOverrides* overrides, int flag) {
  _Face = nullptr;
  _Bounds.Clear();
  if (QORDXMemoryManagement* memory = QORDXMemoryManagement::GetDXMemoryManagement();
      memory && memory->AllocationPossible(20, 102400) == 0)
    return QORStepWriterTools::Refuse(*this, element, kNotWritten, kLevel, "<E> QORStepFace: not enough memory\n");
  const QORIExchangeFace_var face(element);
  QORStepWriterTools::HandedList<QORListValQORIExchangeLoop_var> loops(face.Get());
  const auto fail = [&](const char* text, int code) {
    _Face = nullptr;
    return QORStepWriterTools::Refuse(*this, element, code, kLevel, text);
  };
  try {
    ZorbTkCompatCtx scope;
    if (!face) return fail("<E> QORStepFace: No Exchanged Face\n", kNotWritten);
    DXSdaiModel* model = context ? context->GetSdaiModel() : nullptr;
    if (!model) return fail("<E> QORStepFace: No SdaiModel\n", kNotWritten);
    const bool polyhedral = QORStepWriterTools::IsPolyhedral(element);
    const bool colours = QORStepTools::IsColorsLayersRequested() != 0;

    DXSdaiAppInstance* surface = WriteSurface(face, context);
    if (!surface) return fail(nullptr, kSubElementMissing);

    // The host runs along the swept curve of a surface of revolution by u and turns by v: its
    // normal is the opposite of the written surface's, which turns by u.
    int orientation = 0;
    face->GetOrientation(orientation);
    bool reversed = orientation == 1;
    if (surface->IsKindOf("SURFACE_OF_REVOLUTION") || surface->IsKindOf("IFCSURFACEOFREVOLUTION"))
      reversed = !reversed;
    if (_Reversed) reversed = !reversed;

    Trace("QORStepFace : Begining creation of the underlinked Loops\n");
    face->GetLoops(loops.Out());
    // A face needs a bound: BOUNDS has one member at least.
    if (loops.Size() == 0) return fail("<E> QORStepFace : No Exchanged Loop\n", kSubElementMissing);
    if (!WriteBounds(*loops, context, overrides && colours)) return fail(nullptr, kSubElementMissing);
    Trace("QORStepFace : End creation of the underlinked Loops\n");

    const QORUnicodeString name = QORStepWriterTools::ElementName(element);
    const int count = _Bounds.Size();
    _Face = polyhedral ? CreateSdaiTessellatedFaceSurface(model, name, surface, !reversed, count, _Bounds)
                       : CreateSdaiAdvancedFace(model, name, surface, reversed ? 1 : 0, _Bounds, count);
    if (!_Face) return fail("<E> QORStepFace: Sdai Face not Created ...\n", kNotWritten);

    if (colours && overrides && flag != 0) WriteOverride(element, context, *overrides);
    WriteSamplingPoints(element, context);
    PutResult(element, kWritten);
    QORStepWriterTools::LinkAndRegister(model, _Face, element);
    QORStepWriterTools::ExportGroups(model, _Face, element);
    if (QORDXExternalMapping* mapping = QORDXExternalMapping::GetActiveExternalMapping()) {
      int identifier = 0;
      QORStepWriterTools::ModellerId(element, identifier);
      if (mapping->IsTagZorbMapped(identifier))
        mapping->AddMappedToFeatureElem(identifier, static_cast<int>(_Face->GetInstanceId()));
    }
    // The face's entity number, for applicative data that refers to the face by its identifier.
    if (QORDXApplicativeDataMapping* applicative = QORDXApplicativeDataMapping::GetInstance()) {
      int identifier = 0;
      if (QORStepWriterTools::ModellerId(element, identifier) &&
          SUCCEEDED(applicative->LocateInputID(identifier, nullptr, nullptr))) {
        QORDXApplicativeDataMapping::Numbers numbers;
        numbers.Append(static_cast<int>(_Face->GetInstanceId()));
        applicative->StoreInputID(identifier, &numbers, nullptr);
      }
    }
    CreateUUIDAttributeFromIdProperty(model, "Face", QORIExchangeIdProperty_var(element), _Face);
    ReportElement(element, kWritten);
    return _Face;
  } catch (const QORDXError& error) {
    Trace("Error in QORStepFace::CreateInStep\n");
    QORStepWriterTools::ReportHostError(element, error);
    return fail(nullptr, kNotWritten);
  }
}
