// Annotation planes, saved views with their cameras, the default saved view, the validation
// properties of a view, and the shape representations a view shows.
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <unordered_set>

#include "DXSdai.h"
#include "QORDXGvp.h"
#include "QORExchangeErr.h"
#include "QORSdaiCreatorHelper.h"
#include "QORStepAnnotationCreators.h"
#include "QORStepGeometryCreators.h"
#include "QORStepGraphicPMI.h"
#include "QORStepGraphicPMIState.h"
#include "QORStepPropertyCreators.h"
#include "QORStepShapeCreators.h"
#include "QORStepTools.h"
#include "QORStepViewCreators.h"

using namespace QORGraphicPMI;

namespace {

// The PRESENTATION_STYLE_ASSIGNMENT of the null style: one member of PRESENTATION_STYLE_SELECT,
// its first enumeration at item 0. Null when the schema lacks the entity.
DXSdaiAppInstance* NullStyle(DXSdaiModel* model) {
  QORSdaiCreatorHelper assignment(model, "PRESENTATION_STYLE_ASSIGNMENT");
  if (!assignment) return nullptr;
  DXSdaiAggrInstance* styles = nullptr;
  assignment.Aggregate("STYLES", styles);
  const DXSdaiAttrDefinition* attr = assignment.Attr("STYLES");
  const DXSdaiSelectType* select = attr ? DXSdaiSelectH(attr).GetSelectType() : nullptr;
  // Null is returned only when the entity itself cannot be made. Without the aggregate or the
  // select type the assignment comes back with no style in it, and WriteAnnotationPlane accepts
  // that.
  if (!styles || !select) return assignment.Instance();
  // A select member may be a named type that leads to the enumeration, so the kind is tested on
  // the resolved type, while the value is tagged with the member as the select lists it. The loop
  // stops at the first match because one null style is enough.
  for (const sdai::dict::TypeDef* member : select->Def().selections) {
    const sdai::dict::TypeDef* resolved = member ? member->Resolved() : nullptr;
    if (!resolved || resolved->kind != sdai::dict::TypeKind::Enumeration) continue;
    DXSdaiSelectH value(&select->Def());
    value.set(DXSdaiPrimitiveH(DXSdaiEnum(resolved, 0)));
    value.SetUnderlyingType(member);
    styles->AddMember(sdaiSELECT, DXSdaiPrimitiveH(value));
    break;
  }
  return assignment.Instance();
}

// The annotations from the 1-based `from` on that the node handles name, each added once to
// `items` as a view shows it; their number.
int AddShownAnnotations(DXSdaiAggrInstance* items, int from, int nodeCount, void* const* nodes) {
  const State& s = GetState();
  if (!items || !nodes) return 0;
  std::unordered_set<DXSdaiAppInstance*> added;
  const int n = items->GetMemberCount();
  // Aggregate members count from 1. Seeding the set with what the aggregate already holds, such as
  // a view's camera or the items of an earlier call, keeps those from being added again or
  // counted.
  for (int i = 1; i <= n; ++i) added.insert(items->GetMember(i).GetInstance());
  int count = 0;
  // Example with three annotations, from = 2 and nodes A, B, A, where A names annotations 1 and 3
  // and B names 2: A adds 3 (1 is below the range), B adds 2, and the second A finds 3 already
  // added. The result is 2, and the items follow the order of the nodes, not of the annotations.
  for (int r = 0; r < nodeCount; ++r)
    ForEachAnnotationOf(nodes[r], from, s.count, [&](int k) {
      DXSdaiAppInstance* shown = ShownItemOf(k);
      if (shown && added.insert(shown).second) {
        items->AddMember(shown);
        ++count;
      }
    });
  return count;
}

}  // namespace

int QORGraphicPMI::WriteAnnotationPlane(QORIExchangeTessellatedAnnotationRepresentation_var&, void*,
                                        DXSdaiModel* model, bool asked, int relatedCount, void* const* related) {
  State& s = GetState();
  // A view without related annotations is counted and reported, but it is no failure: the result
  // is 1, as for a written plane, since 0 is kept for a style that cannot be made.
  if (relatedCount <= 0) {
    ++s.emptyViews;
    if (QORExchangeErr* sink = GetExchangeErr())
      sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.Nux_EmptyView", {s.name});
    return 1;
  }
  double origin[3], axis[3], reference[3];
  PlaneFrame(s.plane, origin, axis, reference);
  DXSdaiAppInstance* plane = CreateSdaiPlane(model, s.name, origin, axis, reference);
  // Whether anything will be shown has to be known before the plane is created, because the
  // creator takes it as an argument. The range starts after setStart, so with setStart 4 and count
  // 7 only annotations 5 to 7 of the current set qualify, even if a node handle also occurs in an
  // earlier set.
  bool shown = false;
  if (asked && related)
    for (int r = 0; r < relatedCount && !shown; ++r)
      ForEachAnnotationOf(related[r], s.setStart + 1, s.count, [&](int) { shown = true; });
  DXSdaiAggrInstance* styles = nullptr;
  DXSdaiAggrInstance* elements = nullptr;
  DXSdaiAppInstance* annotationPlane = CreateSdaiAnnotationPlane(model, s.name, styles, elements, plane, shown ? 1 : 0);
  Append(s.mainItems, annotationPlane);
  if (annotationPlane) ++s.planesWritten;
  DXSdaiAppInstance* nullStyle = NullStyle(model);
  // By now the plane has been created, appended and counted, so a result of 0 does not mean that
  // the model is unchanged.
  if (!nullStyle) return 0;
  Append(styles, nullStyle);
  if (asked && elements) AddShownAnnotations(elements, s.setStart + 1, relatedCount, related);
  return 1;
}

int WriteAnnotationSavedViews(void* node, QORIExchangeTessellatedAnnotationRepresentation_var& representation,
                              DXSdaiModel* model, DXSdaiAppInstance* context, DXSdaiAppInstance* productDefinitionShape,
                              int relatedCount, void* const* related,
                              QORIExchangeValidationProperties_var validationProperties) {
  State& s = GetState();
  const QORUnicodeString name = s.name;
  DXSdaiAggrInstance* items = nullptr;
  DXSdaiAppInstance* view = CreateSdaiDraughtingModel(model, name, items, context);
  ++s.savedViews;
  // Related to the draughting model of the annotations once that has an item (RelateSavedViews).
  s.viewsToRelate.emplace_back(view, name);

  float eye[3] = {}, sight[3] = {}, up[3] = {}, target[3] = {};
  const HRESULT framed = representation->GetCameraFrame(node, eye, sight, up, target);
  DXSdaiAppInstance* clippingPlane = nullptr;
  void* clipping = nullptr;
  bool clips = false;
  // A clipping plane needs both a handle and the flag that it clips, and it is written for AP203
  // edition 2 and AP242 only. For other protocols clippingPlane stays null and the camera is made
  // without it.
  if (representation->GetClippingPlane(node, clipping, clips) == S_OK && clipping && clips &&
      (QORStepTools::IsAP203Ed2Requested() || QORStepTools::IsAP242Requested())) {
    float plane[9] = {};
    // The three pointers fill one array in the order PlaneFrame reads it: origin, first direction,
    // second direction.
    if (SUCCEEDED(representation->GetPlane(clipping, plane, plane + 3, plane + 6))) {
      double origin[3], axis[3], reference[3];
      PlaneFrame(plane, origin, axis, reference);
      clippingPlane = CreateSdaiPlane(model, name, origin, axis, reference);
    }
  }
  QORUnicodeString cameraType;
  // The negative presets make the test below fail when neither value is supplied; one positive
  // value, zoom or angle, is enough for a camera.
  double angle = -1.0, zoom = -1.0;
  const HRESULT typed = representation->GetCameraType(node, cameraType, angle, zoom);
  if (framed == S_OK && typed == S_OK && cameraType.View() != "UNKNOWN_CAMERA" && (zoom > 0.0 || angle > 0.0)) {
    const QORUnicodeString projection = cameraType.View() == "3D_CONIC_CAMERA" ? "CENTRAL" : "PARALLEL";
    const double e[3] = {eye[0], eye[1], eye[2]}, d[3] = {sight[0], sight[1], sight[2]}, u[3] = {up[0], up[1], up[2]},
                 t[3] = {target[0], target[1], target[2]};
    // The angle arrives in degrees and is passed on in radians, so 90 becomes about 1.571. The
    // conic camera gives a central projection, every other known type a parallel one.
    DXSdaiAppInstance* camera = CreateCameraModel3D(model, name, e, d, u, t, projection, zoom,
                                                    angle * std::numbers::pi / 180.0, clippingPlane);
    // A view is never written without its camera.
    if (camera) {
      Append(items, camera);
      CreateModelGeometricView(model, name, view, camera);
    }
  }

  // The camera is already among the items, but the count covers only what this call adds, so it
  // remains a pure number of annotations for the validation property.
  const int annotations = AddShownAnnotations(items, s.setStart + 1, relatedCount, related);

  int count = 0;
  int* identifiers = nullptr;
  double curveLength = 0.0, surfaceArea = 0.0;
  DXSdaiAppInstance* shape = nullptr;
  // With an identifier list the view gets a shape representation of just that geometry, and the
  // measures are summed over the list. Otherwise it takes the product's own shape representation,
  // and the measures are those last computed for it.
  if (representation->GetGeometryIdentifiers(node, count, identifiers) == S_OK) {
    std::vector<DXSdaiAppInstance*> shown;
    for (int i = 0; identifiers && i < count; ++i) {
      // An identifier may have no written geometry, or geometry in another model; both are passed
      // over. Of three identifiers with one of each kind, a single item remains.
      DXSdaiAppInstance* geometry = QORStepTools::GetSTEPGeoByZorbId(identifiers[i]);
      if (geometry && geometry->GetModel() == model) shown.push_back(geometry);
    }
    // A view of no written geometry shows none (a representation needs an item).
    if (!shown.empty()) {
      DXSdaiAggrInstance* shapeItems = nullptr;
      shape = CreateSdaiShapeRepresentation(model, name, shapeItems, context);
      for (DXSdaiAppInstance* geometry : shown) Append(shapeItems, geometry);
    }
    if (identifiers)
      AccumulateAffectedGeometryMeasures(count, identifiers, curveLength, surfaceArea, validationProperties);
  } else {
    shape = GetViewShapeRepresentation(model, context, FindShapeRepresentationOfDefinition(model, productDefinitionShape),
                                       identifiers, count);
    // These values are read from shared state, not computed here, so a step inserted earlier that
    // computes other geometric properties would change what this view reports.
    const QORDXGvp& last = QORDXGvp::GetLastGeometricProperties();
    surfaceArea = last.GetArea() + last.GetShellArea();
    curveLength = last.GetLength();
  }
  // The list was handed over by GetGeometryIdentifiers and is released here for both branches,
  // after its last use. Freeing null does nothing.
  std::free(identifiers);

  if (shape) {
    // The same identity placement serves as the origin of the map and as the target of the mapped
    // item, so the shape appears in the view without being moved.
    const double origin[3] = {0.0, 0.0, 0.0}, axis[3] = {0.0, 0.0, 1.0}, reference[3] = {1.0, 0.0, 0.0};
    DXSdaiAppInstance* placement = CreateSdaiAxis2Placement3D(model, name, origin, axis, reference);
    DXSdaiAppInstance* map = CreateSdaiRepresentationMap(model, placement, shape);
    Append(items, CreateSdaiMappedItem(model, name, map, placement));
  }
  WriteSavedViewValidationProperties(model, context, view, annotations, curveLength, surfaceArea, true);
  return 0;
}

void QORGraphicPMI::RelateSavedViews() {
  State& s = GetState();
  for (const auto& [view, name] : s.viewsToRelate) {
    // Without a main model there is nothing to relate to. The list is still cleared below, so its
    // views cannot be related by a later call.
    if (!s.mainModel) break;
    // The order of the two models depends on the protocol: AP242 names the view first, the others
    // name the main model first.
    if (QORStepTools::IsAP242Requested())
      CreateSdaiMechanicalDesignAndDraughtingRelationship(s.model, name, "", view, s.mainModel);
    else
      CreateSdaiMechanicalDesignAndDraughtingRelationship(s.model, name, "", s.mainModel, view);
  }
  s.viewsToRelate.clear();
}

HRESULT CreateDefaultSavedViewAnnotations(DXSdaiModel*& model, DXSdaiAppInstance*& context) {
  if (!model || !context) return E_FAIL;
  State& s = GetState();
  DXSdaiAggrInstance* items = nullptr;
  // The first call creates the view model and receives its items; later calls reuse the stored
  // model and must fetch the aggregate again.
  if (!s.defaultSavedView)
    s.defaultSavedView = CreateSdaiDraughtingModel(model, "default saved view", items, context);
  else
    items = QORDXSdaiHelper::Instance::GetAggregate(s.defaultSavedView, "ITEMS");
  // The model is created before this test, so it exists for its reader even when no annotations
  // are added.
  if (!s.setFlag) return S_FALSE;
  // The range starts at 1, not after setStart, because the default view draws on the annotations
  // of all sets. With no identifiers recorded the count is 0, and the property is still written
  // with it.
  const int count = s.identifiers.empty()
                        ? 0
                        : AddShownAnnotations(items, 1, int(s.defaultViewList.size()), s.defaultViewList.data());
  WriteSavedViewValidationProperties(model, context, s.defaultSavedView, count, 0.0, 0.0, false);
  return S_OK;
}

HRESULT WriteSavedViewValidationProperties(DXSdaiModel* model, DXSdaiAppInstance* context, DXSdaiAppInstance* viewModel,
                                           int annotations, double curveLength, double surfaceArea, bool withGeometry) {
  DXSdaiAggrInstance* items = OpenValidationProperty(model, context, viewModel);
  if (!items) return E_FAIL;
  Append(items, CreateSdaiIntegerRepresentationItem(model, "number of annotations", annotations));
  // The default saved view passes false here and gets only the number of annotations.
  if (withGeometry) {
    Append(items, CreateSdaiMeasureRepresentationItem(model, context, "visible geometry surface area", surfaceArea, 0));
    Append(items, CreateSdaiMeasureRepresentationItem(model, context, "visible geometry curve length", curveLength, 2));
  }
  return S_OK;
}

DXSdaiAppInstance* FindShapeRepresentationOfDefinition(DXSdaiModel* model, DXSdaiAppInstance* definition) {
  // The result is kept for one definition in its own model, and another definition starts a new
  // search. A search that found nothing is remembered too, so null can be a stored answer.
  State& s = GetState();
  // The product's shape representations do not change while its PMI is written.
  if (s.shapeFound && s.shapeOfDefinition == definition && definition && definition->GetModel() == model)
    return s.shapeOf;
  if (!model || !definition) return nullptr;
  DXSdaiAppInstance* used = nullptr;
  DXSdaiIterInstance links(model->GetEntityExtent("SHAPE_DEFINITION_REPRESENTATION"));
  while (links.Next())
    if (DXSdaiAppInstance* link = links.GetCurrentInstance(); link && link->GetAttr("DEFINITION").GetInstance() == definition) {
      used = link->GetAttr("USED_REPRESENTATION").GetInstance();
      break;
    }
  DXSdaiAppInstance* related = nullptr;
  int relatedCount = 0;
  if (used && model->GetEntityDefinition("SHAPE_REPRESENTATION_RELATIONSHIP")) {
    DXSdaiIterInstance relationships(model->GetEntityExtent("SHAPE_REPRESENTATION_RELATIONSHIP"));
    while (relationships.Next()) {
      DXSdaiAppInstance* relationship = relationships.GetCurrentInstance();
      // The exact name is compared, so an instance of a subtype found in the extent is ignored.
      if (!relationship || relationship->GetEntityName() != "SHAPE_REPRESENTATION_RELATIONSHIP") continue;
      DXSdaiAppInstance* first = relationship->GetAttr("REP_1").GetInstance();
      DXSdaiAppInstance* second = first ? relationship->GetAttr("REP_2").GetInstance() : nullptr;
      if (second && first == used) {
        ++relatedCount;
        related = second;
      }
    }
  }
  DXSdaiAppInstance* answer = used;
  // The related representation replaces the linked one only if it is the sole one. With two
  // relationships from the same REP_1 the choice would be ambiguous, and the linked one is kept.
  // Testing the count first also guards the calls on related, which is null when the count is 0.
  if (relatedCount == 1 && !related->IsKindOf("GEOMETRICALLY_BOUNDED_SURFACE_SHAPE_REPRESENTATION") &&
      !related->IsKindOf("GEOMETRICALLY_BOUNDED_WIREFRAME_SHAPE_REPRESENTATION"))
    answer = related;
  s.shapeOfDefinition = definition;
  s.shapeOf = answer;
  s.shapeFound = true;
  return answer;
}

DXSdaiAppInstance* GetViewShapeRepresentation(DXSdaiModel* model, DXSdaiAppInstance* context, DXSdaiAppInstance* shape,
                                              const int* identifiers, int count) {
  const State& s = GetState();
  // Without constructive geometry the product's representation is used as it is. Otherwise a new
  // one is built below, so the view's extra geometry is not added to the product's own items.
  if (!QORStepToolsPMI::GetConstructiveGeoRepFromShapeRep(s.shapeRepresentations, shape)) return shape;
  DXSdaiAggrInstance* items = nullptr;
  DXSdaiAppInstance* view = CreateSdaiShapeRepresentation(model, s.name, items, context);
  // If the new representation has no aggregate to fill, the view falls back to the product's
  // shape.
  if (!items) return shape;
  std::vector<DXSdaiAppInstance*> held;
  ReadAttrVectorOfSdaiInstance(shape, "ITEMS", held);
  // The new representation refers to the same item instances as the product's; no geometry is
  // copied.
  for (DXSdaiAppInstance* item : held) Append(items, item);
  for (int i = 0; identifiers && i < count; ++i) {
    DXSdaiAppInstance* geometry = QORStepTools::GetSTEPGeoByZorbId(identifiers[i]);
    if (geometry && geometry->GetModel() == model) Append(items, geometry);
  }
  return view;
}
