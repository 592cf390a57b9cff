// The presentation of one annotation: its AP242 type name, the set that holds its geometry, its
// curve style and annotation occurrence, its DRAUGHTING_CALLOUT in AP242, the link of its
// affected geometry to the product shape, and its components.
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string_view>

#include "DXSdai.h"
#include "QORExchangeErr.h"
#include "QORStepAnnotationCreators.h"
#include "QORStepAttrCurveStyleExp.h"
#include "QORStepGraphicPMI.h"
#include "QORStepGraphicPMIState.h"
#include "QORStepShapeCreators.h"
#include "QORStepTessellatedWriter.h"
#include "QORStepTools.h"
#include "QORStepViewCreators.h"

using namespace QORGraphicPMI;

namespace {

struct TypeName {
  std::string_view type, subtype;  // an empty subtype: any other subtype of the type
  const char* name;
};

constexpr TypeName kTypeNames[] = {
    {"Vorn_Nux_Datum", "Vorn_Nux_SUBTYPE_DatumSimple", "datum"},
    {"Vorn_Nux_Datum", "Vorn_Nux_SUBTYPE_DatumTarget", "datum target"},
    {"Vorn_Nux_SizeAndDimension", "Vorn_Nux_SUBTYPE_AngularDimension", "angular dimension"},
    {"Vorn_Nux_SizeAndDimension", "Vorn_Nux_SUBTYPE_LinearDimension", "linear dimension"},
    {"Vorn_Nux_SizeAndDimension", "Vorn_Nux_SUBTYPE_OrientedAngularDimension", "angular dimension"},
    {"Vorn_Nux_SizeAndDimension", "Vorn_Nux_SUBTYPE_OrientedLinearDimension", "linear dimension"},
    {"Vorn_Nux_SizeAndDimension", "", "general dimension"},
    {"Vorn_Nux_Form", "Vorn_Nux_SUBTYPE_Straightness", "straightness"},
    {"Vorn_Nux_Form", "Vorn_Nux_SUBTYPE_Flatness", "flatness"},
    {"Vorn_Nux_Form", "Vorn_Nux_SUBTYPE_Circularity", "circularity"},
    {"Vorn_Nux_Form", "Vorn_Nux_SUBTYPE_Cylindricity", "cylindricity"},
    {"Vorn_Nux_Form", "Vorn_Nux_SUBTYPE_ProfileOfAnyLine", "profile of line"},
    {"Vorn_Nux_Form", "Vorn_Nux_SUBTYPE_ProfileOfASurface", "profile of surface"},
    {"Vorn_Nux_Form", "Vorn_Nux_SUBTYPE_PatternLocation", "general tolerance"},
    {"Vorn_Nux_Orientation", "Vorn_Nux_SUBTYPE_Angularity", "angularity"},
    {"Vorn_Nux_Orientation", "Vorn_Nux_SUBTYPE_Perpendicularity", "perpendicularity"},
    {"Vorn_Nux_Orientation", "Vorn_Nux_SUBTYPE_Parallelism", "parallelism"},
    {"Vorn_Nux_Position", "Vorn_Nux_SUBTYPE_Concentricity", "concentricity"},
    {"Vorn_Nux_Position", "Vorn_Nux_SUBTYPE_Symmetry", "symmetry"},
    {"Vorn_Nux_Position", "", "position"},
    {"Vorn_Nux_RunOut", "Vorn_Nux_SUBTYPE_TotalRunOut", "total runout"},
    {"Vorn_Nux_RunOut", "Vorn_Nux_SUBTYPE_CircularRunOut", "circular runout"},
    {"Vorn_Nux_NonSemantic", "Vorn_Nux_SUBTYPE_Roughness", "surface roughness"},
    {"Vorn_Nux_NonSemantic", "Vorn_Nux_SUBTYPE_Weld", "weld symbol"},
    {"Vorn_Nux_NonSemantic", "Vorn_Nux_SUBTYPE_Text", "label"},
    {"Vorn_Nux_NonSemantic", "Vorn_Nux_SUBTYPE_FlagNote", "note"},
    {"Vorn_Nux_NonSemantic", "Vorn_Nux_SUBTYPE_CoordinateDimension", "ordinate dimension"},
    {"Vorn_Nux_NonSemantic", "Vorn_Nux_SUBTYPE_GeometricalTolerance", "general tolerance"},
    {"Vorn_Nux_NonSemantic", "Vorn_Nux_SUBTYPE_DatumSimple", "datum"},
    {"Vorn_Nux_NonSemantic", "Vorn_Nux_SUBTYPE_DatumTarget", "datum target"},
    {"Vorn_Nux_NonSemantic", "Vorn_Nux_SUBTYPE_Noa", "general note"},
};

// The shape aspect of one piece of affected geometry, tied to the geometry and to the
// annotation.
void LinkAffectedGeometry(DXSdaiModel* model, DXSdaiAppInstance*& productDefinitionShape, DXSdaiAppInstance* geometry,
                          DXSdaiAppInstance* annotation) {
  DXSdaiAppInstance* aspect = CreateSdaiShapeAspect(model, "", "GDT", productDefinitionShape, 0);
  DXSdaiAppInstance* shape = FindShapeRepresentationOfDefinition(model, productDefinitionShape);
  CreateSdaiGeometricItemSpecificUsage(model, "", "GDT", aspect, shape, geometry);
  CreateSdaiDraughtingModelItemAssociation(model, "", "", aspect, MainModel(), annotation);
}

}  // namespace

CurveStyle QORGraphicPMI::NodeStyle(QORIExchangeTessellatedAnnotationRepresentation_var& representation, void* node,
                                    float width, const CurveStyle* inherited, const char*& font) {
  CurveStyle style;
  int rgba[4] = {9999, 9999, 9999, 9999};
  const HRESULT coloured = representation->GetColour(node, rgba[0], rgba[1], rgba[2], rgba[3]);
  if (inherited && FAILED(coloured)) {
    style.red = inherited->red, style.green = inherited->green, style.blue = inherited->blue;
  } else {
    double reals[4];
    ColourReals(rgba, reals);
    style.red = reals[0], style.green = reals[1], style.blue = reals[2];
  }
  unsigned short pattern = 0, factor = 0;
  if (inherited && representation->GetLinePattern(node, pattern, factor) != S_OK) {
    // The inherited line type is one LineTypeToInt gave, 1 to 5.
    font = QORStepAttrCurveStyleExp::LineTypeName(int(inherited->lineType));
    style.lineType = inherited->lineType;
  } else {
    if (!inherited) representation->GetLinePattern(node, pattern, factor);
    font = GetCurveFontNameFromLinePattern(pattern, factor);
    style.lineType = QORStepAttrCurveStyleExp::LineTypeToInt(font);
  }
  style.width = width;
  return style;
}

int GetAnnotationTypeName(const QORUnicodeString& type, const QORUnicodeString& subtype, QORUnicodeString& name) {
  for (const TypeName& row : kTypeNames)
    if (type.View() == row.type && (row.subtype.empty() || subtype.View() == row.subtype)) {
      name = row.name;
      return 0;
    }
  name = "general note";
  return -1;
}

DXSdaiAggrInstance* QORGraphicPMI::EnsureSet(GeometrySet& g) {
  State& s = GetState();
  Annotation* a = s.annotation;
  if (g.aggregate || !a || a->failed) return g.aggregate;
  DXSdaiModel* model = s.model;
  DXSdaiAggrInstance* aggregate = nullptr;
  DXSdaiAppInstance* set = CreateContainer(model, a->typeName, a->name, g.plane, aggregate);
  if (!set || !aggregate) {
    a->failed = true;
    return nullptr;
  }
  if (!a->occurrence) {
    // The first set carries the annotation: its style, occurrence and, in AP242, callout.
    a->assignment = CurveStyleAssignment(model, a->font, s.lastStyle);
    a->occurrence = CreateSdaiAnnotationOccurrence(model, a->name, a->assignment, set);
    if (QORStepTools::IsAP242Requested() && a->occurrence) {
      a->callout = CreateSdaiAnnotationDraughting_Callout(model, a->name, a->contents);
      if (a->callout && a->contents) a->contents->AddMember(a->occurrence);
      else a->callout = nullptr;
    }
    // The annotation is an item of the draughting model, in AP242 through its callout too.
    AddToMainModel(a->occurrence);
    AddToMainModel(a->callout);
    RecordAnnotation(a->node, a->occurrence, a->callout);
  } else {
    // A later set (a sub-group's own plane): a further occurrence of the annotation's style.
    if (!a->assignment) {
      a->failed = true;
      return nullptr;
    }
    DXSdaiAppInstance* occurrence = CreateSdaiAnnotationOccurrence(model, a->name, a->assignment, set);
    Append(a->contents, occurrence);
    AddToMainModel(occurrence);
  }
  g.set = set;
  g.aggregate = aggregate;
  return aggregate;
}

namespace {

bool SamePlane(const float a[9], const float b[9]) {
  for (int i = 0; i < 9; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// The members of a sub-group into `target`, at the sub-group's plane; the annotation's plane
// holds again after it.
void WriteSubGroup(QORIExchangeTessellatedAnnotationRepresentation_var& representation, void* group,
                   DXSdaiModel* model, GeometrySet& target, const float plane[9]) {
  State& s = GetState();
  float annotationPlane[9];
  std::memcpy(annotationPlane, s.plane, sizeof annotationPlane);
  std::memcpy(s.plane, plane, sizeof s.plane);
  unsigned members = 0;
  if (SUCCEEDED(representation->GetMemberCount(group, members)))
    for (unsigned m = 0; m < members; ++m) {
      void* member = nullptr;
      if (representation->GetMember(group, m, member) != S_OK) continue;
      WriteAnnotationGeometry(representation, member, model, target);
    }
  std::memcpy(s.plane, annotationPlane, sizeof s.plane);
}

}  // namespace

int WriteAnnotationPresentation(QORIExchangeTessellatedAnnotationRepresentation_var representation, void* node,
                                DXSdaiAppInstance* context, DXSdaiModel* model,
                                DXSdaiAppInstance*& productDefinitionShape,
                                QORIExchangeValidationProperties_var validationProperties) {
  State& s = GetState();
  s.definition = nullptr;
  if (!representation) return 0;
  int kind = 4;
  representation->GetNodeKind(node, kind);
  if (kind != 4) return 0;

  const char* type = nullptr;
  const char* subtype = nullptr;
  representation->GetTypeAndSubtype(node, type, subtype);
  s.type = type ? type : "";
  s.subtype = subtype ? subtype : "";
  QORUnicodeString typeName = "general tolerance";
  GetAnnotationTypeName(s.type, s.subtype, typeName);

  s.name = "";
  int shownByDefault = 0;
  float width = float(QORStepAttrCurveStyleExp::kDefaultWidth);
  representation->GetDisplayData(node, shownByDefault, width, s.name);
  if (shownByDefault) s.defaultViewList.push_back(node);

  float origin[3] = {}, first[3] = {}, second[3] = {};
  const HRESULT planeAsked = representation->GetPlane(node, origin, first, second);
  std::memcpy(s.plane, origin, sizeof origin);
  std::memcpy(s.plane + 3, first, sizeof first);
  std::memcpy(s.plane + 6, second, sizeof second);
  unsigned components = 0;
  const HRESULT counted = representation->GetMemberCount(node, components);

  if (s.subtype.View() == kSubtypeView || s.subtype.View() == kSubtypeGroup) {
    // A view or capture shows annotations; geometry of its own it has none.
    s.written = 0;
    int related = 0;
    void** handles = nullptr;
    const HRESULT relatedAsked = representation->GetRelatedAnnotations(node, related, handles);
    int result = 1;
    if (s.subtype.View() == kSubtypeView) {
      result = WriteAnnotationPlane(representation, node, model, SUCCEEDED(relatedAsked) && SUCCEEDED(planeAsked),
                                    related, handles);
    } else {
      WriteAnnotationSavedViews(node, representation, model, context, productDefinitionShape, related, handles,
                                validationProperties);
    }
    std::free(handles);
    return result;
  }

  // The annotation: its sets are made with their first piece of geometry, so that an annotation
  // whose components give none is one without visualisation.
  int result = 1;
  Annotation annotation;
  if (components > 0 && SUCCEEDED(counted)) {
    annotation.node = node;
    annotation.typeName = typeName;
    annotation.name = s.name;
    s.lastStyle = NodeStyle(representation, node, width, nullptr, annotation.font);
    s.annotation = &annotation;
    struct Done {
      State& s;
      ~Done() { s.annotation = nullptr; }
    } done{s};

    GeometrySet own;
    std::memcpy(own.plane, s.plane, sizeof own.plane);
    // Sub-groups that stand in a plane of their own: each a set at its plane.
    std::deque<GeometrySet> groups;
    const bool tessellated = IsTessellatedMode();
    // Each component names what it writes; the annotation keeps its own name.
    struct NameBack {
      QORUnicodeString& name;
      const QORUnicodeString own;
      ~NameBack() { name = own; }
    } nameBack{s.name, annotation.name};
    for (unsigned i = 0; i < components && !annotation.failed; ++i) {
      void* component = nullptr;
      if (representation->GetMember(node, i, component) != S_OK) continue;
      int componentKind = 0;
      representation->GetNodeKind(component, componentKind);
      if (componentKind == 6) {
        WriteAnnotationGeometry(representation, component, model, own);
        continue;
      }
      if (componentKind != 4) continue;
      float plane[9];
      float* o = plane;
      const bool planed = SUCCEEDED(representation->GetPlane(component, o, o + 3, o + 6));
      if (!planed) std::memcpy(plane, own.plane, sizeof plane);
      // The second and later sub-groups, and a first one in a plane of its own where the set's
      // location places the geometry, get a set at their plane.
      if (i > 0 || (tessellated && !SamePlane(plane, own.plane))) {
        GeometrySet& group = groups.emplace_back();
        std::memcpy(group.plane, plane, sizeof plane);
        WriteSubGroup(representation, component, model, group, plane);
      } else {
        WriteSubGroup(representation, component, model, own, plane);
      }
    }
    if (annotation.failed) result = 0;
  }

  if (!annotation.occurrence) {
    s.written = 0;
    // A schema that cannot make its set: nothing of it, as for any member it cannot hold.
    if (annotation.failed) return 0;
    ++s.withoutVisualisation;
    if (QORExchangeErr* sink = GetExchangeErr()) sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.Nux_NoVisu", {s.name});
    return result;
  }

  s.written = 1;
  DXSdaiAppInstance* occurrence = annotation.occurrence;
  DXSdaiAppInstance* callout = annotation.callout;
  s.definition = QORStepTools::IsAP242Requested() && callout
                     ? CreateSdaiCharacterizedItemWithinRepresentation(model, s.name, callout, MainModel())
                     : occurrence;
  int count = 0;
  int* identifiers = nullptr;
  if (SUCCEEDED(representation->GetGeometryIdentifiers(node, count, identifiers)) && count > 0 && identifiers) {
    DXSdaiAppInstance* shown = callout ? callout : occurrence;
    for (int i = 0; i < count; ++i) {
      DXSdaiAppInstance* geometry = QORStepTools::GetSTEPGeoByZorbId(identifiers[i]);
      // The registry serves the whole process: geometry of another model is not this one's.
      if (geometry && geometry->GetModel() == model)
        LinkAffectedGeometry(model, productDefinitionShape, geometry, shown);
    }
    s.measures.affectedCount = count;
  }
  std::free(identifiers);
  return result;
}
