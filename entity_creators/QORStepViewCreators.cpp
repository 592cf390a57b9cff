// Draughting models, cameras, view volumes, planar boxes, model views, mapped items and the
// default saved view.
#include "QORStepViewCreators.h"

#include <cmath>
#include <numbers>

#include "DXSdai.h"
#include "QORSdaiCreatorHelper.h"
#include "QORStepAnnotationScope.h"
#include "QORStepGeometryCreators.h"
#include "QORStepTools.h"

namespace {

using Lines = QORStepAnnotationScope::Lines;

constexpr int kFirstSchemaWithSavedViews = 6;  // AP242 edition 2 in GetSchemasForExport's order
constexpr double kOrigin[3] = {0.0, 0.0, 0.0};

double Distance(const double* a, const double* b) {
  const double* p = a ? a : kOrigin;
  const double* q = b ? b : kOrigin;
  return std::hypot(q[0] - p[0], q[1] - p[1], q[2] - p[2]);
}

double WindowSize(const QORUnicodeString& projection, double scale, double angle, double distance) {
  if (projection.View() == "PARALLEL" && scale > 0.0) return std::numbers::sqrt2 / scale;
  if (projection.View() == "CENTRAL" && angle > 0.0) return std::tan(angle) * std::numbers::sqrt2 * distance;
  return 1000.0;
}

// The entity of a draughting model and whether it is characterized.
struct DraughtingModelForm {
  const char* entity = "DRAUGHTING_MODEL";
  bool characterized = false;
};

DraughtingModelForm ChooseDraughtingModel(const DXSdaiModel* model, const QORUnicodeString& name) {
  const char* wanted = nullptr;
  bool characterized = false;
  if (!name.IsEmpty()) {
    characterized = true;
    if (QORStepTools::IsAP203Ed2Requested() || QORStepTools::IsAP214Ed3Requested())
      wanted = "CHARACTERIZED_OBJECT+DRAUGHTING_MODEL+REPRESENTATION";
    else if (QORStepTools::IsAP242Requested())
      wanted = "CHARACTERIZED_OBJECT+CHARACTERIZED_REPRESENTATION+DRAUGHTING_MODEL+REPRESENTATION";
  } else if (QORStepTools::GetSchemasForExport() >= kFirstSchemaWithSavedViews) {
    wanted = "DRAUGHTING_MODEL+REPRESENTATION+SHAPE_REPRESENTATION+TESSELLATED_SHAPE_REPRESENTATION";
  }
  if (wanted && model && model->GetEntityDefinition(wanted)) return {wanted, characterized};
  return {};
}

}  // namespace

DXSdaiAppInstance* CreateSdaiDraughtingModel(DXSdaiModel* const& model, const QORUnicodeString& name,
                                             DXSdaiAggrInstance*& items, DXSdaiAppInstance* const& context) {
  QORStepAnnotationScope scope("CreateSdaiDraughtingModel", Lines::None);
  const DraughtingModelForm form = ChooseDraughtingModel(model, name);
  QORSdaiCreatorHelper draughting(model, form.entity);
  // AP242 derives the characterized object's name and description from the representation's.
  if (form.characterized)
    for (const char* attr : {"NAME_CO", "DESCRIPTION_CO"})
      if (const DXSdaiAttrDefinition* a = draughting.Attr(attr); a && !a->Def().derived) draughting.String(attr, "");
  return draughting.String("NAME", name)
      .Aggregate("ITEMS", items)
      .Entity("CONTEXT_OF_ITEMS", context)
      .Instance();
}

DXSdaiAppInstance* CreatePlanarBox(DXSdaiModel* const& model, DXSdaiAppInstance* const& placement, double sizeX,
                                   double sizeY) {
  QORStepAnnotationScope scope("CreatePlanarBox", Lines::None);
  const double f = QORSdaiCreatorHelper::LengthFactor();
  QORSdaiCreatorHelper box(model, "PLANAR_BOX");
  box.String("NAME", "").Real("SIZE_IN_X", sizeX * f).Real("SIZE_IN_Y", sizeY * f);
  if (placement) box.Select("PLACEMENT", placement);
  return box.Instance();
}

DXSdaiAppInstance* CreateIFCPlanarBox(DXSdaiModel* const& model, DXSdaiAppInstance* const& placement) {
  QORStepAnnotationScope scope("CreateIFCPlanarBox", Lines::None);
  QORSdaiCreatorHelper box(model, "IFCPLANARBOX");
  box.Real("SIZEINX", 1000.0).Real("SIZEINY", 1000.0);
  if (placement) box.Select("PLACEMENT", placement);
  return box.Instance();
}

DXSdaiAppInstance* CreateViewVolume(DXSdaiModel* const& model, const double* projectionPoint,
                                    DXSdaiAppInstance* const& viewWindow, QORUnicodeString projection,
                                    double viewPlaneDistance) {
  QORStepAnnotationScope scope("CreateViewVolume", Lines::None);
  QORSdaiCreatorHelper volume(model, "VIEW_VOLUME");
  if (!volume) return nullptr;
  volume.Put("PROJECTION_TYPE", sdaiENUMERATION,
             DXSdaiPrimitiveH(QORStepTools::GetSdaiEnum(projection, volume.Attr("PROJECTION_TYPE"))));
  if (DXSdaiAppInstance* point = CreateSdaiCartesianPoint(model, "", projectionPoint))
    volume.Entity("PROJECTION_POINT", point);
  volume.Real("VIEW_PLANE_DISTANCE", viewPlaneDistance * QORSdaiCreatorHelper::LengthFactor())
      .Real("FRONT_PLANE_DISTANCE", 0.0)
      .Boolean("FRONT_PLANE_CLIPPING", false)
      .Real("BACK_PLANE_DISTANCE", 0.0)
      .Boolean("BACK_PLANE_CLIPPING", false)
      .Boolean("VIEW_VOLUME_SIDES_CLIPPING", false);
  if (viewWindow) volume.Entity("VIEW_WINDOW", viewWindow);
  return volume.Instance();
}

DXSdaiAppInstance* CreateCameraModel3D(DXSdaiModel* const& model, const QORUnicodeString& name, const double* location,
                                       const double* axis, const double* secondDirection, const double* target,
                                       QORUnicodeString projection, double scale, double angle,
                                       DXSdaiAppInstance* const& clippingPlane) {
  QORStepAnnotationScope scope("CreateCameraModel3D", Lines::None);
  const bool multiClipping =
      clippingPlane && (QORStepTools::IsAP203Ed2Requested() || QORStepTools::IsAP242Requested());
  QORSdaiCreatorHelper camera(model, multiClipping ? "CAMERA_MODEL_D3_MULTI_CLIPPING" : "CAMERA_MODEL_D3");
  if (!camera) return nullptr;
  camera.String("NAME", name);

  // The reference direction of the view system: second direction x axis.
  const double* s = secondDirection ? secondDirection : kOrigin;
  const double* a = axis ? axis : kOrigin;
  const double reference[3] = {s[1] * a[2] - s[2] * a[1], s[2] * a[0] - s[0] * a[2], s[0] * a[1] - s[1] * a[0]};
  if (DXSdaiAppInstance* system = CreateSdaiAxis2Placement3D(model, name, location, axis, reference))
    camera.Entity("VIEW_REFERENCE_SYSTEM", system);

  const double d = Distance(location, target);
  const double w = WindowSize(projection, scale, angle, d);
  const double windowLocation[3] = {-w / 2.0, -w / 2.0, d};
  constexpr double kWindowAxis[3] = {0.0, 0.0, 1.0};
  constexpr double kWindowReference[3] = {1.0, 0.0, 0.0};
  DXSdaiAppInstance* windowPlacement =
      CreateSdaiAxis2Placement3D(model, name, windowLocation, kWindowAxis, kWindowReference);
  DXSdaiAppInstance* window = CreatePlanarBox(model, windowPlacement, w, w);
  if (DXSdaiAppInstance* volume = CreateViewVolume(model, kOrigin, window, projection, d))
    camera.Entity("PERSPECTIVE_OF_VOLUME", volume);

  // CAMERA_MODEL_D3 has no SHAPE_CLIPPING: the run-time refuses the aggregate there.
  if (clippingPlane) {
    DXSdaiAggrInstance* clipping = nullptr;
    camera.Aggregate("SHAPE_CLIPPING", clipping);
    if (clipping) clipping->AddMember(clippingPlane);
  }
  return camera.Instance();
}

DXSdaiAppInstance* CreateModelGeometricView(DXSdaiModel* const& model, const QORUnicodeString& name,
                                            DXSdaiAppInstance* const& representation,
                                            DXSdaiAppInstance* const& item) {
  return QORSdaiCreatorHelper(model, "MODEL_GEOMETRIC_VIEW")
      .Entity("ITEM", item)
      .Entity("REP", representation)
      .String("NAME_CO", name)
      .Instance();
}

DXSdaiAppInstance* CreateOrRetrieveSdaiDefaultModelGeometricView(DXSdaiModel* const& model,
                                                                 DXSdaiAppInstance* const& representation,
                                                                 DXSdaiAppInstance* const& item,
                                                                 DXSdaiAppInstance* const& shape) {
  if (!model || !shape || !shape->IsKindOf("PRODUCT_DEFINITION_SHAPE")) return nullptr;
  const DXSdaiEntityDefinition* def = model->GetEntityDefinition("DEFAULT_MODEL_GEOMETRIC_VIEW");
  if (!def) return nullptr;
  // One default view per shape: the first one made for it answers every later call.
  if (DXSdaiAggrInstance* views = model->GetEntityExtent(def)) {
    const DXSdaiAttrDefinition* ofShape = def->AttrDefinition("OF_SHAPE");
    for (int i = 1; i <= views->GetMemberCount(); ++i) {
      DXSdaiAppInstance* view = views->GetMember(i).GetInstance();
      if (view && view->GetAttr(ofShape).GetInstance() == shape) return view;
    }
  }
  // Both names are mandatory and must be equal (the entity's rule): empty ones keep the file valid.
  return QORSdaiCreatorHelper(model, "DEFAULT_MODEL_GEOMETRIC_VIEW")
      .String("NAME_CO", "")
      .String("NAME", "")
      .Entity("ITEM", item)
      .Entity("REP", representation)
      .Entity("OF_SHAPE", shape)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiMappedItem(DXSdaiModel* const& model, const QORUnicodeString& name,
                                        DXSdaiAppInstance* const& mappingSource,
                                        DXSdaiAppInstance* const& mappingTarget) {
  QORStepAnnotationScope scope("CreateSdaiMappedItem", Lines::None);
  QORSdaiCreatorHelper mapped(model, "MAPPED_ITEM");
  mapped.String("NAME", name);
  if (mappingSource) mapped.Entity("MAPPING_SOURCE", mappingSource);
  if (mappingTarget) mapped.Entity("MAPPING_TARGET", mappingTarget);
  return mapped.Instance();
}

DXSdaiAppInstance* CreateSdaiRepresentationMap(DXSdaiModel* const& model, DXSdaiAppInstance* const& mappingOrigin,
                                               DXSdaiAppInstance* const& mappedRepresentation) {
  QORStepAnnotationScope scope("CreateSdaiRepresentationMap", Lines::None);
  QORSdaiCreatorHelper map(model, "REPRESENTATION_MAP");
  if (mappingOrigin) map.Entity("MAPPING_ORIGIN", mappingOrigin);
  if (mappedRepresentation) map.Entity("MAPPED_REPRESENTATION", mappedRepresentation);
  return map.Instance();
}

HRESULT CreateDefaultSavedView(DXSdaiModel* model, DXSdaiAppInstance* shape, DXSdaiAppInstance* other,
                               const QORIExchangeRepCameraProperties_var& cameraProperties,
                               DXSdaiAppInstance* draughtingModel) {
  if (QORStepTools::GetSchemasForExport() < kFirstSchemaWithSavedViews || !model || !shape || !other ||
      !draughtingModel)
    return E_FAIL;

  double location[3] = {0.0, 0.0, 0.0};
  double axis[3] = {1.0, 0.0, 0.0};
  double secondDirection[3] = {0.0, 0.0, 1.0};
  double target[3] = {0.0, 0.0, 1.0};
  int projectionKind = 0;
  double scale = 1.0;
  double degrees = 1.0;
  if (cameraProperties) {
    cameraProperties->GetLocation(location);
    cameraProperties->GetAxis(axis);
    cameraProperties->GetSecondDirection(secondDirection);
    cameraProperties->GetTarget(target);
    cameraProperties->GetProjectionKind(projectionKind);
    cameraProperties->GetScale(scale);
    cameraProperties->GetAngle(degrees);
  }
  const QORUnicodeString projection(projectionKind == 2 ? "CENTRAL" : "PARALLEL");
  const double radians = degrees * std::numbers::pi / 180.0;

  DXSdaiAppInstance* camera = CreateCameraModel3D(model, "default saved view", location, axis, secondDirection,
                                                  target, projection, scale, radians, nullptr);
  // A view without its camera would name no viewpoint.
  if (!camera) return E_FAIL;
  if (DXSdaiAggrInstance* items = QORDXSdaiHelper::Instance::GetAggregate(draughtingModel, "ITEMS"))
    items->AddMember(camera);
  return CreateOrRetrieveSdaiDefaultModelGeometricView(model, draughtingModel, camera, shape) ? S_OK : E_FAIL;
}
