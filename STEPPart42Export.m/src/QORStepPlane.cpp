#include "DXSdai.h"
#include "QORDXError.h"
#include "QORIExchangeProperties.h"
#include "QORReport.h"
#include "QORStepColour.h"
#include "QORStepGeometryCreators.h"
#include "QORStepIdentificationAttributes.h"
#include "QORStepLayer.h"
#include "QORStepOptions.h"
#include "QORStepPresentationCreators.h"
#include "QORStepSurface.h"
#include "QORStepTools.h"
#include "QORStepVisibilityMngr.h"
#include "QORStepWriterFrame.h"
#include "ZorbTkCompatCtx.h"

namespace {
constexpr QORStepFrameWords kWords = {6, "<E> STEP Interface NULL\n",
                                      "<E> SdaiModel associated to the STEP Interface retrieved NULL\n",
                                      "<E> Plane is not a QORIExchangeElement\n"};
// The layer mode under which a stand-alone plane is filed.
constexpr int kLayerMode = 1;

// Colour, layer and visibility of a stand-alone plane.
void WritePresentation(QORSTEPExportInterface* context, DXSdaiModel* model, DXSdaiAppInstance* plane,
                       const QORIExchangeProperty_var& property) {
  double red = 1.0, green = 1.0, blue = 1.0;
  property->GetColor(red, green, blue);
  DXSdaiAppInstance* styled = nullptr;
  if (DXSdaiAppInstance* colour = Create_Colour(context, red, green, blue, 0.0, nullptr, nullptr, nullptr)) {
    QORListPtrDXSdaiAppInstance styles{colour};
    styled = CreateSdaiStyledItem(model, " ", styles, styles.Size(), plane);
  }
  AjouteFaceSI(styled);
  int layer = -1;
  property->GetLayer(layer);
  QORStepLayer::ExportLayer(model, plane, layer, kLayerMode);
  short shown = 1;
  property->GetShow(shown);
  if (shown == 0) QORStepVisibilityMngr::AddInvisibleElement(model, plane, styled);
}
}  // namespace

const QORMetaClass* QORStepPlane::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORStepPlane", QORStepSurface::MetaObject()});
}
const QORMetaClass* QORStepPlane::GetMetaObject() const { return MetaObject(); }

QORIExchangeElement_var CreateQORStepPlane() { return QORStepElement::Make<QORStepPlane>(); }

DXSdaiAppInstance* QORStepPlane::CreateSurfaceStep(QORBaseUnknown_var& element, QORSTEPExportInterface* context) {
  QORDXTrace& trace = GetStepTrace();
  trace.Put(6, "Begin QORStepPlane::CreateSurfaceStep\n");
  try {
    ZorbTkCompatCtx scope;
    const QORStepFrame<QORIExchangePlane> plane(*this, element, context, kWords);
    if (!plane) return nullptr;
    DXSdaiModel* model = plane.Model();

    // The direction of u at the origin lies in the plane.
    double reference[3] = {0, 0, 0};
    bool referenced = false;
    if (const QORIExchangeSurface_var surface{element}) {
      const double origin[2] = {0.0, 0.0};
      double dv[3] = {0, 0, 0};
      referenced = surface->EvaluateDerivatives(1, origin, reference, dv) == S_OK;
    }
    double origin[3] = {0, 0, 0}, normal[3] = {0, 0, 0}, xDirection[3] = {0, 0, 0};
    plane->GetPlane(origin, normal, xDirection);

    const QORIExchangeProperty_var property(element);
    const QORIExchangePropertyOnGeometricalElement_var geometrical(element);
    // The property names the plane, also with an empty name; "Plane" stays only without one.
    QORUnicodeString name("Plane");
    if (property && geometrical) property->GetName(name);
    DXSdaiAppInstance* written = Written(element, CreateSdaiPlane(model, name, origin, normal, referenced ? reference : nullptr));
    // Nothing is styled, filed or linked for a plane that is not in the model.
    if (!written) return nullptr;

    bool construction = false;
    if (geometrical && SUCCEEDED(geometrical->IsConstruction(construction)) && construction) {
      ReportElement(element, kWritten);
      if (property && QORStepTools::IsColorsLayersRequested()) WritePresentation(context, model, written, property);
    }
    // Composites data and annotations link to the plane by its modeller identifier.
    const QORStepOptions* options = QORStepTools::GetStepOptions();
    if (property && ((options && options->CompositesSetting() == 0) || QORStepTools::AreAnnotationsExported())) {
      int identifier = 0;
      if (SUCCEEDED(property->GetModelerId(identifier))) QORStepTools::SetGeometry(identifier, written, element);
    }
    CreateUUIDAttributeFromIdProperty(model, "Plane", QORIExchangeIdProperty_var(element), written);
    trace.Put(6, "End QORStepPlane::CreateSurfaceStep\n");
    return written;
  } catch (QORDXError& error) {
    trace.Put(6, "<E> Exception capturee dans QORStepPlane::CreateSurfaceStep\n");
    PutResult(element, kNotWritten);
    error.SetLocation("STEPPart42Export.m/src/QORStepPlane", 0);
    throw;
  }
}
