#pragma once
// The file-level state of the graphic PMI writer, shared by its source files: the entry and the
// walk (QORStepGraphicPMI.cpp), the presentation of an annotation (QORStepGraphicPMIPresentation),
// its geometry (QORStepGraphicPMIGeometry), annotation planes and saved views
// (QORStepGraphicPMIViews) and the lookups (QORStepPMIMapping). Process-wide, one export at a time
// on the caller's thread; nothing of it outlives the representation it was written for except
// the default saved view model, which the representation document reads right after the entry.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "DXSdai.h"
#include "QORIExchangeProperties.h"
#include "QORIExchangeRepresentationKinds.h"
#include "QORStepToolsPMI.h"
#include "QORUnicodeString.h"

namespace QORGraphicPMI {

inline constexpr const char* kValidationPropertyName = "pmi validation property";
inline constexpr const char* kSubtypeView = "Vorn_Nux_SUBTYPE_View";
inline constexpr const char* kSubtypeGroup = "Vorn_Nux_SUBTYPE_Group";
inline constexpr const char* kSubtypeDatumSimple = "Vorn_Nux_SUBTYPE_DatumSimple";
inline constexpr const char* kSubtypeDatumTarget = "Vorn_Nux_SUBTYPE_DatumTarget";
inline constexpr const char* kTessellatedSetEntity =
    "GEOMETRIC_REPRESENTATION_ITEM+REPOSITIONED_TESSELLATED_ITEM+REPRESENTATION_ITEM+TESSELLATED_GEOMETRIC_SET+"
    "TESSELLATED_ITEM";

// What the pieces of the current annotation measure. Centres are in model coordinates.
struct Measures {
  double curveLength = 0.0;
  double curveCentre[3] = {0.0, 0.0, 0.0};
  double surfaceArea = 0.0;
  double surfaceCentre[3] = {0.0, 0.0, 0.0};
  unsigned segments = 0;
  unsigned facets = 0;
  int polylines = 0;
  double affectedLength = 0.0;
  double affectedArea = 0.0;
  int affectedCount = 0;
};

// A curve style: red, green, blue, width and line type number.
struct CurveStyle {
  double red = 1.0, green = 1.0, blue = 1.0, width = 0.13, lineType = 1.0;
  friend bool operator==(const CurveStyle&, const CurveStyle&) = default;
};

// A set that holds geometry of the annotation being written, at a plane (origin, first and
// second direction): the annotation's own, or a sub-group's. It is made with its first piece, so
// that no set is left without an item; the first set made carries the annotation's occurrence.
struct GeometrySet {
  float plane[9] = {};
  DXSdaiAppInstance* set = nullptr;
  DXSdaiAggrInstance* aggregate = nullptr;
};

// The annotation being written: what its sets are made of, and what the first set made.
struct Annotation {
  void* node = nullptr;
  QORUnicodeString typeName, name;
  const char* font = nullptr;
  DXSdaiAppInstance* assignment = nullptr;  // its curve style, made with the first set
  DXSdaiAppInstance* occurrence = nullptr;  // on the first set
  DXSdaiAppInstance* callout = nullptr;     // AP242
  DXSdaiAggrInstance* contents = nullptr;   // of the callout
  bool failed = false;  // a set or the style could not be made: nothing more of it is written
};

struct State {
  // The annotation tables, one entry per annotation written, annotation k at index k - 1. A
  // callout that could not be made is null; `calloutsWritten` counts the others.
  std::vector<DXSdaiAppInstance*> occurrences;
  std::vector<DXSdaiAppInstance*> callouts;
  std::vector<void*> identifiers;
  int calloutsWritten = 0;
  // Annotations by node handle: the first annotation (1-based) of a handle, and for each
  // annotation the next one of the same handle (0: none).
  std::unordered_map<void*, int> firstOfNode;
  std::vector<int> nextOfNode;
  int count = 0;     // annotations written
  int setStart = 0;  // annotations written before the current set

  // The draughting model of the annotations, made with its first item (MainModel), and the
  // saved views to relate to it once it exists.
  DXSdaiModel* model = nullptr;
  DXSdaiAppInstance* context = nullptr;
  DXSdaiAppInstance* mainModel = nullptr;
  DXSdaiAggrInstance* mainItems = nullptr;
  std::vector<std::pair<DXSdaiAppInstance*, QORUnicodeString>> viewsToRelate;
  DXSdaiAppInstance* defaultSavedView = nullptr;
  std::vector<void*> defaultViewList;
  QORStepToolsPMI::ShapeRepMap shapeRepresentations;

  // Report counters.
  int planesWritten = 0, emptyViews = 0, savedViews = 0, withoutVisualisation = 0;

  // What messages name: the representation and the place of the member being written.
  QORUnicodeString representationName;
  unsigned setIndex = 0, memberIndex = 0;

  // The current annotation.
  Annotation* annotation = nullptr;  // while its presentation is written
  QORUnicodeString name, type, subtype;
  float plane[9] = {};  // origin, first direction, second direction
  short written = 1;
  DXSdaiAppInstance* definition = nullptr;
  Measures measures;
  bool setFlag = true;
  CurveStyle lastStyle;

  // The shape representation of the product definition shape, found once per entry.
  DXSdaiAppInstance* shapeOf = nullptr;
  DXSdaiAppInstance* shapeOfDefinition = nullptr;
  bool shapeFound = false;
  // Colours made while the colour registry is closed, by red, green, blue.
  std::unordered_map<std::uint64_t, DXSdaiAppInstance*> ownColours;
  // The lookups' index: occurrence to the last callout of the model holding it.
  std::unordered_map<DXSdaiAppInstance*, DXSdaiAppInstance*> calloutOf;
  bool calloutIndexBuilt = false;
};

State& GetState();

// Whether the requested protocol takes graphic PMI: AP203 edition 2, AP214 edition 3 and AP242
// (every edition), as the export asks for it.
bool IsServed();
// AP242 with tessellated PMI: geometry in plane coordinates in repositioned tessellated sets.
bool IsTessellatedMode();

// Records a written annotation in the tables.
void RecordAnnotation(void* node, DXSdaiAppInstance* occurrence, DXSdaiAppInstance* callout);
// Calls f(k) for every annotation k from `from` to `to` (1-based, inclusive) whose node handle
// is `node`; a null handle matches nothing.
template <class F>
void ForEachAnnotationOf(void* node, int from, int to, F&& f) {
  if (!node) return;
  State& s = GetState();
  const auto it = s.firstOfNode.find(node);
  for (int k = it == s.firstOfNode.end() ? 0 : it->second; k != 0; k = s.nextOfNode[std::size_t(k - 1)])
    if (k >= from && k <= to) f(k);
}
// What shows annotation k in a view: its callout in AP242, else (or without callout) its
// occurrence.
DXSdaiAppInstance* ShownItemOf(int k);

// The point origin + u first + v second of a plane (origin, first, second direction), and its
// unit normal first x second (zero for a degenerate plane).
void PlanePoint(const float plane[9], double u, double v, double out[3]);
void PlaneNormal(const float plane[9], double out[3]);
void PlaneFrame(const float plane[9], double origin[3], double axis[3], double reference[3]);

// The colour instance of red, green, blue, alpha (0 to 1) in the model: the colour registry's,
// or, while it is closed, one made here for the entry.
DXSdaiAppInstance* AnnotationColour(DXSdaiModel* model, double r, double g, double b, double a);
// A colour as the host gives it: four ints preset to 9999, each cut to a byte.
void ColourReals(const int rgba[4], double out[4]);
// The curve style of a node and its font name. A component (`inherited` its annotation's style)
// takes its annotation's colour and line type where it gives none.
CurveStyle NodeStyle(QORIExchangeTessellatedAnnotationRepresentation_var& representation, void* node, float width,
                     const CurveStyle* inherited, const char*& font);
// An annotation plane ("Vorn_Nux_SUBTYPE_View") at the current plane: 0 when its style cannot be
// made. `asked`: both the related annotations and the plane were given.
int WriteAnnotationPlane(QORIExchangeTessellatedAnnotationRepresentation_var& representation, void* node,
                         DXSdaiModel* model, bool asked, int relatedCount, void* const* related);
// A PRESENTATION_STYLE_ASSIGNMENT of one CURVE_STYLE " " of that style; null on failure.
DXSdaiAppInstance* CurveStyleAssignment(DXSdaiModel* model, const char* font, const CurveStyle& style);
// The container of an annotation's geometry: in tessellated mode a repositioned tessellated set
// placed at the plane (the placement named `placementName`), else a GEOMETRIC_CURVE_SET; its
// CHILDREN or ELEMENTS in `aggregate`. Null when the schema lacks the entity.
DXSdaiAppInstance* CreateContainer(DXSdaiModel* model, const QORUnicodeString& name,
                                   const QORUnicodeString& placementName, const float plane[9],
                                   DXSdaiAggrInstance*& aggregate);
// Appends an instance to an aggregate unless either is null.
void Append(DXSdaiAggrInstance* aggregate, DXSdaiAppInstance* instance);
// The draughting model of the annotations, made on the first call of an entry; null when the
// schema cannot make it.
DXSdaiAppInstance* MainModel();
// Makes `item` an item of that draughting model.
void AddToMainModel(DXSdaiAppInstance* item);
// The aggregate of the set, made with the annotation's occurrence when it is the first (null when
// it cannot be made).
DXSdaiAggrInstance* EnsureSet(GeometrySet& set);
// "The <what> "<name>" (set 1, member 2) of representation "pmi" is not exported: <why>", for the
// member being written.
void PutMemberNotExported(const char* what, const QORUnicodeString& name, const std::string& why);
// Relates each saved view of the entry to the draughting model of the annotations, when that
// exists (a draughting model without an item is none).
void RelateSavedViews();
// "(set 1, member 2) of representation "pmi"": the place of the member being written.
QORUnicodeString MemberPlace();
// A property the writer attaches to `definition`: one REPRESENTATION with an ITEMS aggregate
// related to a PROPERTY_DEFINITION "pmi validation property". Null items when an entity is missing.
DXSdaiAggrInstance* OpenValidationProperty(DXSdaiModel* model, DXSdaiAppInstance* context,
                                           DXSdaiAppInstance* definition);

}  // namespace QORGraphicPMI
