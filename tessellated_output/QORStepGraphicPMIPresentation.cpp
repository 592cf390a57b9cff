// The presentation of one annotation: its AP242 type name, the set that holds its geometry, its
// curve style and annotation occurrence, its DRAUGHTING_CALLOUT in AP242, the link of its
// affected geometry to the product shape, and its components.
#include <cstdlib>
#include <cstring>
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
  State& s = GetState();
  DXSdaiAppInstance* aspect = CreateSdaiShapeAspect(model, "", "GDT", productDefinitionShape, 0);
  DXSdaiAppInstance* shape = FindShapeRepresentationOfDefinition(model, productDefinitionShape);
  CreateSdaiGeometricItemSpecificUsage(model, "", "GDT", aspect, shape, geometry);
  CreateSdaiDraughtingModelItemAssociation(model, "", "", aspect, s.mainModel, annotation);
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

  const bool ap242 = QORStepTools::IsAP242Requested();
  DXSdaiAppInstance* style = nullptr;
  DXSdaiAppInstance* callout = nullptr;
  DXSdaiAggrInstance* contents = nullptr;
  DXSdaiAggrInstance* container = nullptr;

  if (s.subtype.View() == kSubtypeView || s.subtype.View() == kSubtypeGroup) {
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
    if (result == 0) return 0;
  } else if (components > 0 && SUCCEEDED(counted)) {
    const char* font = nullptr;
    const CurveStyle own = NodeStyle(representation, node, width, nullptr, font);
    container = nullptr;
    DXSdaiAppInstance* set = CreateContainer(model, typeName, s.name, s.plane, container);
    if (!set) return 0;
    style = CurveStyleAssignment(model, font, own);
    s.lastStyle = own;
    DXSdaiAppInstance* occurrence = CreateSdaiAnnotationOccurrence(model, s.name, style, set);
    if (ap242 && occurrence) {
      callout = CreateSdaiAnnotationDraughting_Callout(model, s.name, contents);
      if (callout && contents) {
        contents->AddMember(occurrence);
      } else {
        callout = nullptr;
      }
    }
    // The annotation is an item of the draughting model, in AP242 through its callout too.
    Append(s.mainItems, occurrence);
    Append(s.mainItems, callout);
    RecordAnnotation(node, occurrence, callout);
    s.written = 1;
    s.definition = ap242 && s.mainModel && callout
                       ? CreateSdaiCharacterizedItemWithinRepresentation(model, s.name, callout, s.mainModel)
                       : occurrence;

    int count = 0;
    int* identifiers = nullptr;
    if (SUCCEEDED(representation->GetGeometryIdentifiers(node, count, identifiers)) && count > 0 && identifiers) {
      DXSdaiAppInstance* annotation = callout ? callout : occurrence;
      for (int i = 0; i < count; ++i) {
        DXSdaiAppInstance* geometry = QORStepTools::GetSTEPGeoByZorbId(identifiers[i]);
        // The registry serves the whole process: geometry of another model is not this one's.
        if (geometry && geometry->GetModel() == model)
          LinkAffectedGeometry(model, productDefinitionShape, geometry, annotation);
      }
      s.measures.affectedCount = count;
    }
    std::free(identifiers);
  } else {
    ++s.withoutVisualisation;
    if (QORExchangeErr* sink = GetExchangeErr()) sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.Nux_NoVisu", {s.name});
  }

  // The components: geometry into the annotation's set, sub-groups into sets of their own plane.
  // Each component names what it writes; the annotation keeps its own name.
  const QORUnicodeString annotationName = s.name;
  struct NameBack {
    QORUnicodeString& name;
    const QORUnicodeString& own;
    ~NameBack() { name = own; }
  } nameBack{s.name, annotationName};
  for (unsigned i = 0; i < components; ++i) {
    void* component = nullptr;
    if (representation->GetMember(node, i, component) != S_OK) continue;
    int componentKind = 0;
    representation->GetNodeKind(component, componentKind);
    if (componentKind == 6) {
      if (s.written) WriteAnnotationGeometry(representation, component, model, container);
      continue;
    }
    if (componentKind != 4) continue;
    DXSdaiAggrInstance* groupContainer = container;
    if (i > 0) {
      if (!style) return 0;
      float o[3] = {}, f[3] = {}, g[3] = {};
      representation->GetPlane(component, o, f, g);
      std::memcpy(s.plane, o, sizeof o);
      std::memcpy(s.plane + 3, f, sizeof f);
      std::memcpy(s.plane + 6, g, sizeof g);
      DXSdaiAppInstance* set = CreateContainer(model, typeName, annotationName, s.plane, groupContainer);
      if (!set) return 0;
      DXSdaiAppInstance* occurrence = CreateSdaiAnnotationOccurrence(model, annotationName, style, set);
      Append(contents, occurrence);
      Append(s.mainItems, occurrence);
    }
    unsigned members = 0;
    if (FAILED(representation->GetMemberCount(component, members))) continue;
    for (unsigned m = 0; m < members; ++m) {
      void* member = nullptr;
      if (representation->GetMember(component, m, member) != S_OK) continue;
      WriteAnnotationGeometry(representation, member, model, groupContainer);
    }
  }
  return 1;
}
