// The entry of the graphic PMI writer: the walk over annotation sets and their members, the
// measures of the current annotation, the PMI validation properties of the representation and of
// each annotation, and the report lines.
#include "QORStepGraphicPMI.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "DXSdai.h"
#include "QORDXEnvironmentVariable.h"
#include "QORExchangeErr.h"
#include "QORIExchangeTopology.h"
#include "QORReport.h"
#include "QORSdaiCreatorHelper.h"
#include "QORStepAnnotationCreators.h"
#include "QORStepAttrCurveStyleExp.h"
#include "QORStepColour.h"
#include "QORStepGeometryCreators.h"
#include "QORStepGraphicPMIState.h"
#include "QORStepOptions.h"
#include "QORStepPresentationCreators.h"
#include "QORStepPropertyCreators.h"
#include "QORStepShapeCreators.h"
#include "QORStepTessItems.h"
#include "QORStepTessellatedWalk.h"
#include "QORStepTools.h"
#include "QORStepViewCreators.h"

namespace QORGraphicPMI {

// The one State instance is built at the first call and lives until the program ends. Every
// function here that needs the tables reaches them through it, so a value set for one
// representation stays visible until something overwrites or resets it.
State& GetState() {
  static State state;
  return state;
}

bool IsServed() {
  // AP214 by its third edition, as this export asks for it: what an earlier export asked for
  // does not change what this one writes.
  return QORStepTools::IsAP203Ed2Requested() || QORStepTools::IsAP214Ed3Requested() || QORStepTools::IsAP242Requested();
}

// Needs both the option and AP242. With the option on but another schema asked for,
// CreateContainer falls back to a GEOMETRIC_CURVE_SET.
bool IsTessellatedMode() { return AreTessellatedAnnotationsEnabled() && QORStepTools::IsAP242Requested(); }

// Adds one annotation to parallel vectors that must grow together: entry k - 1 of occurrences,
// callouts, identifiers and nextOfNode describes annotation k. A null callout or node is still
// stored, so that the indices stay aligned.
void RecordAnnotation(void* node, DXSdaiAppInstance* occurrence, DXSdaiAppInstance* callout) {
  State& s = GetState();
  s.occurrences.push_back(occurrence);
  s.callouts.push_back(callout);
  s.identifiers.push_back(node);
  // Annotation numbers start at 1, which leaves 0 free to mark the end of a node's chain.
  s.nextOfNode.push_back(0);
  if (callout) ++s.calloutsWritten;
  const int k = ++s.count;
  // An annotation without a node keeps its number but joins no chain, so a lookup by node cannot
  // reach it.
  if (!node) return;
  // Chain the annotation behind the last one of its node.
  const auto [it, fresh] = s.firstOfNode.try_emplace(node, k);
  // try_emplace leaves an existing entry alone, so firstOfNode keeps the node's first annotation
  // and later ones are linked behind it.
  if (fresh) return;
  // Walks to the end of the chain. If one node gets annotations 2, 5 and 7, firstOfNode holds 2,
  // then nextOfNode[1] is 5, nextOfNode[4] becomes 7 and nextOfNode[6] stays 0.
  int last = it->second;
  while (s.nextOfNode[std::size_t(last - 1)] != 0) last = s.nextOfNode[std::size_t(last - 1)];
  s.nextOfNode[std::size_t(last - 1)] = k;
}

// Takes the 1-based annotation number and answers null outside 1 to count. For AP242 the callout
// stands for the annotation when there is one; otherwise the occurrence does.
DXSdaiAppInstance* ShownItemOf(int k) {
  const State& s = GetState();
  if (k < 1 || k > s.count) return nullptr;
  DXSdaiAppInstance* callout = s.callouts[std::size_t(k - 1)];
  return QORStepTools::IsAP242Requested() && callout ? callout : s.occurrences[std::size_t(k - 1)];
}

// The nine floats are the origin, then the u direction, then the v direction. With origin (1,0,0),
// u direction (0,1,0) and v direction (0,0,1), the parameters u = 2 and v = 3 give (1,2,3). The
// directions are used at the length they come with.
void PlanePoint(const float plane[9], double u, double v, double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = double(plane[i]) + u * double(plane[3 + i]) + v * double(plane[6 + i]);
}

// The cross product of the u and v directions, in that order, so swapping them flips the normal.
// Directions (2,0,0) and (0,3,0) give (0,0,6), scaled to (0,0,1).
void PlaneNormal(const float plane[9], double out[3]) {
  const double a[3] = {plane[3], plane[4], plane[5]}, b[3] = {plane[6], plane[7], plane[8]};
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
  const double n = std::hypot(out[0], out[1], out[2]);
  // Parallel or zero directions have no normal. The result is then the zero vector instead of a
  // division by zero, and PlaneFrame passes it on as its axis.
  for (int i = 0; i < 3; ++i) out[i] = n > 0.0 ? out[i] / n : 0.0;
}

// The reference direction is the plane's u direction copied without scaling, while the axis has
// unit length or is zero.
void PlaneFrame(const float plane[9], double origin[3], double axis[3], double reference[3]) {
  for (int i = 0; i < 3; ++i) {
    origin[i] = plane[i];
    reference[i] = plane[3 + i];
  }
  PlaneNormal(plane, axis);
}

// The shared registry is asked first. Only when it has no instance to give is the colour looked up
// in, or added to, this export's own table, and there the transparency plays no part.
DXSdaiAppInstance* AnnotationColour(DXSdaiModel* model, double r, double g, double b, double a) {
  if (DXSdaiAppInstance* colour = StoreColour(model, r, g, b, a)) return colour;
  // Without the colour registry (colours not asked for) a curve style still needs its colour.
  State& s = GetState();
  const StepColourRGBA bytes(r, g, b, 1.0);
  // Packs the three colour bytes into one number: 255, 128 and 0 become 0xFF8000. Colours that
  // come to the same bytes therefore share one instance, even if their real values differ
  // slightly.
  const std::uint64_t key = (std::uint64_t(bytes.red) << 16) | (std::uint64_t(bytes.green) << 8) | bytes.blue;
  if (const auto it = s.ownColours.find(key); it != s.ownColours.end()) return it->second;
  // A single space is the answer for a colour with no predefined name; such a colour is written
  // out by its RGB values.
  const QORUnicodeString predefined = IsPredefineColours(r, g, b);
  DXSdaiAppInstance* colour = predefined.View() != " " ? CreateSdaiDraughtingPDC(model, predefined)
                                                       : CreateSdaiColourRGB(model, r, g, b, "Colour");
  // A failed creation is not remembered, so the next request for the same colour tries again. The
  // table holds instances of the current model and has to be cleared before another model is
  // written, which ResetAnnotationExportData does.
  if (colour) s.ownColours.emplace(key, colour);
  return colour;
}

void ColourReals(const int rgba[4], double out[4]) {
  // The cast to unsigned comes before the limit, so a negative component turns into a very large
  // number and ends at 255, just as 300 does. Nothing is cut to 0.
  auto cut = [](int v) { return std::min(static_cast<unsigned>(v), 255u); };
  StepColourRGBA(cut(rgba[0]), cut(rgba[1]), cut(rgba[2]), cut(rgba[3])).ToDoubles(out[0], out[1], out[2], out[3]);
}

// Builds the style from the inside out: font and colour, then the curve style that refers to them,
// then the assignment holding that one style. Without a curve style there is no assignment, and
// callers get null.
DXSdaiAppInstance* CurveStyleAssignment(DXSdaiModel* model, const char* font, const CurveStyle& style) {
  DXSdaiAppInstance* fontInstance = QORStepAttrCurveStyleExp::GetSdaiCurveFont(model, font, int(style.lineType));
  DXSdaiAppInstance* colour = AnnotationColour(model, style.red, style.green, style.blue, 1.0);
  DXSdaiAppInstance* curveStyle = CreateCurveStyle(model, " ", fontInstance, style.width, colour);
  if (!curveStyle) return nullptr;
  QORListPtrDXSdaiAppInstance styles;
  styles.Append(curveStyle);
  return CreateSdaiPSA(model, styles, 1);
}

// Makes the empty container that an annotation's geometry goes into and hands back its element
// list through `aggregate`. On the early exits both the result and `aggregate` are null, and
// Append ignores a null aggregate.
DXSdaiAppInstance* CreateContainer(DXSdaiModel* model, const QORUnicodeString& name,
                                   const QORUnicodeString& placementName, const float plane[9],
                                   DXSdaiAggrInstance*& aggregate) {
  aggregate = nullptr;
  if (!model) return nullptr;
  if (IsTessellatedMode()) {
    // The schema of the model may lack the tessellated entity even when the mode is on; nothing is
    // created then, not even the placement.
    if (!model->GetEntityDefinition(kTessellatedSetEntity)) return nullptr;
    double origin[3], axis[3], reference[3];
    PlaneFrame(plane, origin, axis, reference);
    DXSdaiAppInstance* placement = CreateSdaiAxis2Placement3D(model, placementName, origin, axis, reference);
    return CreateSdaiTesselatedNode(model, name, placement, aggregate);
  }
  // The curve set has no placement of its own, so `placementName` and `plane` go unused on this
  // path.
  QORSdaiCreatorHelper set(model, "GEOMETRIC_CURVE_SET");
  return set.String("NAME", name).Aggregate("ELEMENTS", aggregate).Instance();
}

void Append(DXSdaiAggrInstance* aggregate, DXSdaiAppInstance* instance) {
  if (aggregate && instance) aggregate->AddMember(instance);
}

// Creates the draughting model at the first request and returns the same one afterwards. Creation
// also fills mainItems, the list AddToMainModel appends to. Once the state is reset, s.model is
// null and the answer is null too.
DXSdaiAppInstance* MainModel() {
  State& s = GetState();
  if (!s.mainModel && s.model) s.mainModel = CreateSdaiDraughtingModel(s.model, "", s.mainItems, s.context);
  return s.mainModel;
}

void AddToMainModel(DXSdaiAppInstance* item) {
  // The item is tested first so that a null item does not bring an empty draughting model into
  // being. MainModel() must run before mainItems is read, since it is what sets the list.
  if (!item || !MainModel()) return;
  Append(GetState().mainItems, item);
}

// Describes the current position for messages from setIndex and memberIndex, both counted from 1.
// Set 2 and member 3 give (set 2, member 3) of representation "name"; a memberIndex of 0 means the
// set itself, and the member part is left out.
QORUnicodeString MemberPlace() {
  const State& s = GetState();
  std::string place = "(set " + std::to_string(s.setIndex);
  if (s.memberIndex) place += ", member " + std::to_string(s.memberIndex);
  return QORUnicodeString(place + ") of representation \"") + s.representationName + "\"";
}

// Uses the current setIndex and memberIndex, so the loops must set them before they ask the host
// anything. An empty name is left out together with its quotes.
void PutMemberNotExported(const char* what, const QORUnicodeString& name, const std::string& why) {
  if (QORExchangeErr* sink = GetExchangeErr())
    sink->PutUnicodeMessage(QORUnicodeString("The ") + what + (name.IsEmpty() ? QORUnicodeString() : " \"" + name + "\"") +
                                " " + MemberPlace() + " is not exported: " + QORUnicodeString(why),
                            0, 0);
}

}  // namespace QORGraphicPMI

using namespace QORGraphicPMI;

namespace {

// Whether the detailed report lines are wanted: a report, an options object, and annotations
// asked for in it.
QORReport* DetailReport() {
  // All the conditions must hold, the annotations setting being 0 among them, or the result is
  // null. Callers take null to mean that no detailed lines are written.
  QORReport* report = StaticReport();
  const QORStepOptions* options = QORStepTools::GetStepOptions();
  return report && options && options->AnnotationsSetting() == 0 ? report : nullptr;
}

}  // namespace

// Creates a representation, a property definition and the link between them, and returns the
// representation's open item list. If one of the three is missing the result is null, which makes
// PutValidationItem give an item a property of its own.
DXSdaiAggrInstance* QORGraphicPMI::OpenValidationProperty(DXSdaiModel* model, DXSdaiAppInstance* context,
                                                          DXSdaiAppInstance* definition) {
  DXSdaiAggrInstance* items = nullptr;
  DXSdaiAppInstance* representation = CreateSdaiRepresentation(model, "", context, items);
  DXSdaiAppInstance* property = CreateSdaiPropertyDefinition(model, kValidationPropertyName, "", definition);
  DXSdaiAppInstance* link = property && representation
                                ? CreateSdaiPropertyDefinitionRepresentation(model, property, representation)
                                : nullptr;
  return representation && property && link ? items : nullptr;
}

namespace {

// An item into the open ITEMS, else into a property of its own: a PROPERTY_DEFINITION "pmi
// validation property" described by `description`, a REPRESENTATION `representationName`
// holding only the item, and their link.
void PutValidationItem(DXSdaiModel* model, DXSdaiAppInstance* context, DXSdaiAppInstance* definition,
                       DXSdaiAggrInstance* items, DXSdaiAppInstance* item, const QORUnicodeString& representationName,
                       const QORUnicodeString& description) {
  // Tested before anything is created, so an item that could not be made leaves no property
  // without content.
  if (!item) return;
  if (items) {
    items->AddMember(item);
    return;
  }
  DXSdaiAppInstance* property = CreateSdaiPropertyDefinition(model, kValidationPropertyName, description, definition);
  DXSdaiAppInstance* representation = CreateSdaiRepresentation(model, representationName, item, context);
  if (property && representation) CreateSdaiPropertyDefinitionRepresentation(model, property, representation);
}

// The representation-level properties: the number of annotations and of saved views.
void WriteRepresentationValidationProperties(DXSdaiModel* model, DXSdaiAppInstance* context,
                                             DXSdaiAppInstance* productDefinitionShape) {
  const State& s = GetState();
  DXSdaiAggrInstance* items =
      QORStepTools::IsAP242Requested() ? OpenValidationProperty(model, context, productDefinitionShape) : nullptr;
  // Runs after the sets are written and the views related, so both totals are read as they stand
  // at the end. A zero is written as well, for instance when there are annotations but no saved
  // views.
  for (const auto& [name, value] : {std::pair<const char*, int>{"number of annotations", s.count},
                                    std::pair<const char*, int>{"number of views", s.savedViews}}) {
    DXSdaiAppInstance* item = CreateSdaiIntegerRepresentationItem(model, name, value);
    // The name serves as item name, representation name and description alike; the last two matter
    // only when there is no open item list.
    PutValidationItem(model, context, productDefinitionShape, items, item, name, name);
  }
}

// Measures belong to one annotation. WriteAnnotationSet calls this after the log and the
// validation properties have read them, so that the sums do not run on into the next annotation.
void ResetMeasures() { GetState().measures = Measures(); }

// Asks the host, of one geometric component, each query its writer asks, freeing what it hands
// out.
void ProbeGeometry(QORIExchangeTessellatedAnnotationRepresentation_var& representation, void* node) {
  int kind = -1;
  if (FAILED(representation->GetGeometryKind(node, kind))) return;
  int shown = 0, rgba[4];
  float width = 0.0f;
  QORUnicodeString name;
  representation->GetDisplayData(node, shown, width, name);
  representation->GetColour(node, rgba[0], rgba[1], rgba[2], rgba[3]);
  unsigned short pattern = 0, factor = 0;
  representation->GetLinePattern(node, pattern, factor);
  float* points = nullptr;
  int* sizes = nullptr;
  int *kinds = nullptr, *indices = nullptr;
  double* centre = nullptr;
  int count = 0, mode = 0, unused = 0, blocks = 0;
  double radius = 0.0, start = 0.0, end = 0.0;
  // Only the query that fits the kind is asked. The other pointers stay null, and since free
  // accepts null, the whole group can be released below without looking at the kind again.
  if (kind == QORExchangeAnnotation::kArc) representation->GetArc(node, centre, radius, start, end, unused);
  else if (kind == QORExchangeAnnotation::kFilledAreas)
    representation->GetFilledAreas(node, points, count, unused, blocks, kinds, sizes, indices);
  else if (kind == QORExchangeAnnotation::kClosedLoops) representation->GetClosedLoops(node, points, count, sizes);
  else if (kind == QORExchangeAnnotation::kLines) representation->GetLines(node, points, count, mode);
  std::free(points);
  std::free(sizes);
  std::free(kinds);
  std::free(indices);
  std::free(centre);
}

// What the probe of a member learnt, to name it.
struct MemberName {
  // Stays in force until the subtype is known, so a host that fails at an early query is still
  // reported as failing for an annotation.
  const char* what = "annotation";
  QORUnicodeString name;
};

// Asks the host, of a member of a set and of what it holds, each query the writer asks of them,
// so that a member the host cannot answer for is known before anything of it is written. The
// host's error goes on to the caller.
void ProbeMember(QORIExchangeTessellatedAnnotationRepresentation_var& representation, void* member, MemberName& named) {
  // Starts at the kind handled below, so a host that leaves the value untouched has its member
  // probed in full.
  int kind = 4;
  representation->GetNodeKind(member, kind);
  if (kind != 4) return;
  const char* type = nullptr;
  const char* subtype = nullptr;
  representation->GetTypeAndSubtype(member, type, subtype);
  const std::string_view sub = subtype ? subtype : "";
  // What the member is called, and then its name, are stored before the longer run of queries. A
  // failure further on can then be reported with both.
  if (sub == kSubtypeView) named.what = "annotation plane";
  if (sub == kSubtypeGroup) named.what = "capture";
  int shown = 0;
  float width = 0.0f, plane[9];
  representation->GetDisplayData(member, shown, width, named.name);
  representation->GetPlane(member, plane, plane + 3, plane + 6);
  unsigned components = 0;
  // The result is kept because the loop over components further down must not trust the count when
  // this query failed.
  const HRESULT counted = representation->GetMemberCount(member, components);
  int count = 0;
  void** related = nullptr;
  representation->GetRelatedAnnotations(member, count, related);
  std::free(related);
  int* identifiers = nullptr;
  representation->GetGeometryIdentifiers(member, count, identifiers);
  std::free(identifiers);
  if (sub == kSubtypeGroup) {
    float frame[12];
    representation->GetCameraFrame(member, frame, frame + 3, frame + 6, frame + 9);
    void* clipping = nullptr;
    bool clips = false;
    // The clipping plane is read only when the host answers S_OK, hands one out and says that it
    // clips. `plane` is reused as scratch space; the probe keeps none of the values.
    if (representation->GetClippingPlane(member, clipping, clips) == S_OK && clipping && clips)
      representation->GetPlane(clipping, plane, plane + 3, plane + 6);
    QORUnicodeString camera;
    double angle = -1.0, zoom = -1.0;
    representation->GetCameraType(member, camera, angle, zoom);
    return;
  }
  // An annotation plane is probed only this far: the colour, line pattern, text and component
  // queries below are for annotations proper.
  if (sub == kSubtypeView) return;
  int rgba[4];
  representation->GetColour(member, rgba[0], rgba[1], rgba[2], rgba[3]);
  unsigned short pattern = 0, factor = 0;
  representation->GetLinePattern(member, pattern, factor);
  QORUnicodeString text;
  representation->GetText(member, text);
  // Goes down two levels: a component of kind 6 is geometry and is probed directly, while one of
  // kind 4 has a plane and pieces of its own, each probed as geometry. Components of other kinds
  // are passed over.
  for (unsigned i = 0; SUCCEEDED(counted) && i < components; ++i) {
    void* component = nullptr;
    if (representation->GetMember(member, i, component) != S_OK) continue;
    int componentKind = 0;
    representation->GetNodeKind(component, componentKind);
    if (componentKind == 6) ProbeGeometry(representation, component);
    if (componentKind != 4) continue;
    representation->GetPlane(component, plane, plane + 3, plane + 6);
    unsigned members = 0;
    if (FAILED(representation->GetMemberCount(component, members))) continue;
    for (unsigned m = 0; m < members; ++m) {
      void* piece = nullptr;
      if (representation->GetMember(component, m, piece) == S_OK) ProbeGeometry(representation, piece);
    }
  }
}

// The members of one annotation set.
void WriteAnnotationSet(QORIExchangeTessellatedAnnotationRepresentation_var& representation, void* set,
                        DXSdaiAppInstance* context, DXSdaiModel* model, DXSdaiAppInstance*& productDefinitionShape,
                        QORIExchangeValidationProperties_var& validationProperties) {
  // Works through the set in two stages for each member: first a probe that writes nothing, then
  // the writing, followed by the measures, log line and validation properties of what was written.
  // A member that fails the probe is reported and the loop goes on with the next.
  State& s = GetState();
  unsigned members = 0;
  int shown = 0;
  float width = 0.0f;
  QORUnicodeString setName;
  bool counted = false;
  std::string error;
  // Zero marks the set itself as the current position, so a message about the set names no member.
  s.memberIndex = 0;
  if (!QORStepTess::HostAnswers(
          [&] {
            counted = SUCCEEDED(representation->GetMemberCount(set, members)) && members > 0;
            if (counted) representation->GetDisplayData(set, shown, width, setName);
          },
          error)) {
    PutMemberNotExported("annotation set", setName, error);
    return;
  }
  // A set that is empty, or whose members cannot be counted, is passed over without a message.
  if (!counted) return;
  s.setFlag = shown != 0;

  for (unsigned i = 0; i < members; ++i) {
    void* member = nullptr;
    // Set to a failure for each member, so that an answer left from the previous one cannot be
    // taken for this one's.
    HRESULT fetched = E_FAIL;
    s.memberIndex = i + 1;
    // Nothing of a member is written before the host answered every query for it.
    MemberName named;
    if (!QORStepTess::HostAnswers(
            [&] {
              fetched = representation->GetMember(set, i, member);
              if (fetched == S_OK) ProbeMember(representation, member, named);
            },
            error)) {
      PutMemberNotExported(named.what, named.name, error);
      continue;
    }
    // S_FALSE is counted in the report as an annotation with status 0; other answers than S_OK are
    // skipped without a line.
    if (fetched == S_FALSE) {
      if (QORReport* report = StaticReport()) report->PutReport("   Annotation", 0, 1);
      continue;
    }
    if (fetched != S_OK) continue;
    // Cleared before each member so that the test after the call tells whether this member wrote
    // something. If it did not, the log and the validation properties are skipped.
    s.written = 0;
    WriteAnnotationPresentation(representation, member, context, model, productDefinitionShape, validationProperties);
    if (!s.written) continue;

    int count = 0;
    int* identifiers = nullptr;
    representation->GetGeometryIdentifiers(member, count, identifiers);
    // Without identifiers the affected length and area keep the values of a fresh Measures; with
    // them, both are summed anew from 0.
    if (identifiers) {
      AccumulateAffectedGeometryMeasures(count, identifiers, s.measures.affectedLength, s.measures.affectedArea,
                                         validationProperties);
      std::free(identifiers);
    }
    // The log and the validation properties both read s.measures, so they must come before the
    // reset that closes the member.
    WriteAnnotationLog(s.subtype, s.type, s.name);
    QORUnicodeString text;
    representation->GetText(member, text);
    WriteAnnotationValidationProperties(model, context, text);
    ResetMeasures();
  }
}

// The DRAUGHTING_CALLOUT_RELATIONSHIPs from each datum to its datum targets, over every annotation
// of the representation, once.
void WriteCalloutRelationships(QORIExchangeTessellatedAnnotationRepresentation_var& representation,
                               DXSdaiModel* model) {
  const State& s = GetState();
  // Relationships join two callouts, so they are written only when every annotation has one. With
  // 5 annotations and 4 callouts none are written, which also means that no null callout is picked
  // up below.
  if (!QORStepTools::IsAP242Requested() || s.count < 1 || s.calloutsWritten != s.count) return;
  auto subtypeOf = [&](void* node) {
    const char* type = nullptr;
    const char* subtype = nullptr;
    representation->GetTypeAndSubtype(node, type, subtype);
    return std::string(subtype ? subtype : "");
  };
  for (int j = 1; j <= s.count; ++j) {
    void* datum = s.identifiers[std::size_t(j - 1)];
    // Declared outside the lambda so that the list is released even when the host fails halfway
    // through it.
    void** related = nullptr;
    std::string error;
    // A datum target the host fails for is left out of its datum's relationships.
    const bool answered = QORStepTess::HostAnswers(
        [&] {
          if (subtypeOf(datum) != kSubtypeDatumSimple) return;
          int count = 0;
          representation->GetRelatedAnnotations(datum, count, related);
          for (int r = 0; related && r < count; ++r) {
            // Zero means that no annotation has been found yet. Of several annotations made for
            // one node, the first that is visited becomes the target; a related node with no
            // annotation gets no relationship.
            int target = 0;
            ForEachAnnotationOf(related[r], 1, s.count, [&](int k) {
              if (target == 0) target = k;
            });
            if (target != 0 && subtypeOf(related[r]) == kSubtypeDatumTarget)
              CreateSdaiAnnotationDraughting_Callout_Relationship(model, "", s.callouts[std::size_t(j - 1)],
                                                                  s.callouts[std::size_t(target - 1)]);
          }
        },
        error);
    std::free(related);
    if (!answered)
      if (QORExchangeErr* sink = GetExchangeErr())
        sink->PutUnicodeMessage(QORUnicodeString("The datum relationships of annotation ") + std::to_string(j) +
                                    " of representation \"" + s.representationName + "\" are not all exported: " +
                                    QORUnicodeString(error),
                                0, 0);
  }
}

}  // namespace

int ExportTessellatedAnnotationRepresentation(QORIExchangeTessellatedAnnotationRepresentation_var representation,
                                              DXSdaiAppInstance*& context, DXSdaiModel*& model,
                                              DXSdaiAppInstance*& productDefinitionShape,
                                              QORIExchangeValidationProperties_var validationProperties) {
  State& s = GetState();
  // Nothing of an earlier representation is handed on, whatever this one writes.
  s.defaultSavedView = nullptr;
  if (!IsServed()) return 0;
  // Needed even though the export normally resets at its end: with semantic annotations that last
  // reset is left to the caller, and tables of an earlier representation could still be here.
  ResetAnnotationExportData();
  if (!representation) return 0;

  // ResetAnnotationExportData does not touch these report counters, so they are zeroed here for
  // each representation.
  s.planesWritten = s.emptyViews = s.savedViews = s.withoutVisualisation = 0;
  QORStepToolsPMI::ConstructShapeReptoConstructiveGeoRepMapping(model, s.shapeRepresentations);
  // The draughting model comes with its first item: a representation of no annotation gets none.
  s.model = model;
  s.context = context;
  // Emptied first so that a representation without a name is not reported under the previous
  // one's.
  s.representationName = QORUnicodeString();
  representation->GetName(s.representationName);

  unsigned sets = 0;
  // Starts as a failure, so if the query does not complete, the sets are skipped and only the
  // message is left.
  HRESULT counted = E_FAIL;
  std::string error;
  s.setIndex = s.memberIndex = 0;
  if (!QORStepTess::HostAnswers([&] { counted = representation->GetAnnotationSetCount(sets); }, error))
    if (QORExchangeErr* sink = GetExchangeErr())
      sink->PutUnicodeMessage(QORUnicodeString("The annotation representation \"") + s.representationName +
                                  "\" is not exported: " + QORUnicodeString(error),
                              0, 0);
  // The result is 1 once the representation has been taken up, even if it holds no sets or the
  // host fails for them. Only an unserved schema or a null representation gives 0.
  const int result = 1;
  if (SUCCEEDED(counted) && sets > 0) {
    QORReport* detail = DetailReport();
    for (unsigned i = 0; i < sets; ++i) {
      void* set = nullptr;
      s.setIndex = i + 1;
      s.memberIndex = 0;
      HRESULT fetched = E_FAIL;
      if (!QORStepTess::HostAnswers([&] { fetched = representation->GetAnnotationSet(i, set); }, error)) {
        PutMemberNotExported("annotation set", QORUnicodeString(), error);
        continue;
      }
      if (fetched != S_OK) continue;
      if (detail) detail->PutCharMsg("<E_Nux>");
      WriteAnnotationSet(representation, set, context, model, productDefinitionShape, validationProperties);
      // Marks where the next set's annotations begin: after a first set of 3 annotations setStart
      // is 3, and the next set starts with number 4.
      s.setStart = s.count;
      if (detail) detail->PutCharMsg("</E_Nux>\n");
    }
    // Waits until all sets are done, because a datum and its target may lie in different sets and
    // both must have been recorded.
    WriteCalloutRelationships(representation, model);
    RelateSavedViews();

    // Default views and the count properties are written only if at least one annotation was; an
    // empty representation adds neither to the model.
    if (s.count != 0) {
      if (QORStepTools::GetSchemasForExport() >= 6) CreateDefaultSavedViewAnnotations(model, context);
      WriteRepresentationValidationProperties(model, context, productDefinitionShape);
    }
    if (QORReport* report = StaticReport()) {
      const struct {
        const char* text;
        int status;
        int count;
      } counts[] = {{"   View", 1, s.planesWritten},
                    {"   View", 3, s.emptyViews},
                    {"   Annotation", 1, s.count},
                    {"   Capture", 1, s.savedViews},
                    {"   Annotation", 3, s.withoutVisualisation}};
      for (const auto& line : counts)
        if (line.count != 0) report->PutReport(line.text, line.status, line.count);
    }
  }

  // With semantic annotations the representation document resets after its semantic pass, which
  // reads the tables.
  if (QORStepTools::AreSemanticAnnotationsExported() == 0) ResetAnnotationExportData();
  // Cleared here as well because the full reset above may have been put off.
  s.defaultViewList.clear();
  return result;
}

// Empties the tables and drops the pointers into the model without deleting what they point to. It
// leaves defaultSavedView alone, so the view set during an export can still be read afterwards,
// until the next export clears it.
void ResetAnnotationExportData() {
  State& s = GetState();
  s.occurrences.clear();
  s.callouts.clear();
  s.identifiers.clear();
  s.calloutsWritten = 0;
  s.firstOfNode.clear();
  s.nextOfNode.clear();
  // The count has to fall to 0 together with the vectors above, since ShownItemOf checks its index
  // against the count and then reads the vectors.
  s.count = s.setStart = 0;
  s.mainModel = nullptr;
  s.mainItems = nullptr;
  s.viewsToRelate.clear();
  s.annotation = nullptr;
  s.model = nullptr;
  s.context = nullptr;
  s.defaultViewList.clear();
  s.shapeRepresentations.clear();
  s.shapeOf = s.shapeOfDefinition = nullptr;
  s.shapeFound = false;
  s.ownColours.clear();
  s.calloutOf.clear();
  s.calloutIndexBuilt = false;
  s.definition = nullptr;
  s.measures = Measures();
}

// Keeps running centres as means weighted by length and by area. A length of 2 centred at x = 0
// followed by a length of 6 centred at x = 4 gives (6 * 4 + 2 * 0) / 8 = 3. The same `centre`
// serves for both means.
void AccumulateAnnotationTessellation(double length, double area, const double centre[3], unsigned segments,
                                      unsigned facets) {
  Measures& m = GetState().measures;
  // The test also keeps the divisor above zero when the first piece has no length.
  if (length > 0.0)
    for (int i = 0; i < 3; ++i)
      m.curveCentre[i] = (length * centre[i] + m.curveLength * m.curveCentre[i]) / (length + m.curveLength);
  if (area > 0.0)
    for (int i = 0; i < 3; ++i)
      m.surfaceCentre[i] = (area * centre[i] + m.surfaceArea * m.surfaceCentre[i]) / (area + m.surfaceArea);
  // The totals grow only after the centres are updated, because the formulas above need the total
  // from before this piece.
  m.curveLength += length;
  m.surfaceArea += area;
  m.segments += segments;
  m.facets += facets;
}

HRESULT AccumulateAffectedGeometryMeasures(int count, const int* identifiers, double& length, double& area,
                                           QORIExchangeValidationProperties_var validationProperties) {
  // Both totals are zeroed before the null test, so a caller that gets E_FAIL still finds defined
  // values.
  length = 0.0;
  area = 0.0;
  if (!identifiers) return E_FAIL;
  HRESULT result = S_OK;
  const bool ownGeometrySkipped = GetState().written == 0 && QORStepTools::GetSTEPInternalVersion() >= 3;
  for (int i = 0; i < count; ++i) {
    const long long identifier = identifiers[i];
    // While nothing has been written for the current member, and from internal version 3 on,
    // geometry that came from an annotation set itself is left out of the totals.
    if (ownGeometrySkipped && QORStepTools::GetIsGeometryFromAnnotationSetByZorbId(identifier)) continue;
    const QORBaseUnknown_var geometry = QORStepTools::GetZorbGeoByZorbId(identifier);
    if (!geometry) continue;
    double l = 0.0, a = 0.0;
    if (FAILED(ComputeGeometryMeasures(geometry, l, a, validationProperties))) {
      // S_FALSE tells the caller that the totals are partial: geometry that could not be measured
      // is left out and the rest is still added. An identifier with no geometry behind it does not
      // change the result.
      result = S_FALSE;
      continue;
    }
    length += l;
    area += a;
  }
  return result;
}

// Tries the interfaces in a fixed order and stops at the first the geometry supports. Faces,
// shells and volumes give an area, edges and wires a length, and the other value stays 0. A null
// geometry is refused before the outputs are touched.
HRESULT ComputeGeometryMeasures(const QORBaseUnknown_var& geometry, double& length, double& area,
                                QORIExchangeValidationProperties_var validationProperties) {
  if (!geometry) return E_INVALIDARG;
  length = 0.0;
  area = 0.0;
  if (const QORIExchangeFace_var face{geometry}) {
    face->GetArea(area);
    return S_OK;
  }
  if (const QORIExchangeEdge_var edge{geometry}) {
    edge->GetLength(length);
    return S_OK;
  }
  if (const QORIExchangeWire_var wire{geometry}) {
    QORListValQORIExchangeEdge_var* edges = nullptr;
    if (SUCCEEDED(wire->GetEdges(edges)) && edges)
      for (const QORIExchangeEdge_var& e : *edges) {
        double l = 0.0;
        // The length is added only for an edge that answers, so one failing edge leaves the sum of
        // the others intact.
        if (e && SUCCEEDED(e->GetLength(l))) length += l;
      }
    // The wire hands out the list and it has to be given back through the same wire, whether or
    // not the loop ran.
    QORExchangeDisposeList(wire.Get(), edges);
    return S_OK;
  }
  if (const QORIExchangeShell_var shell{geometry}) {
    shell->GetArea(area);
    return S_OK;
  }
  if (const QORIExchangeVolume_var volume{geometry}) {
    volume->GetArea(area);
    return S_OK;
  }
  if (!validationProperties) return E_FAIL;
  double values[3] = {0.0, 0.0, 0.0};
  // For other geometry the validation properties are asked for the area first and the length only
  // if that fails, so at most one of the two is filled.
  if (SUCCEEDED(validationProperties->GetValidationProperty(QORIExchangeValidationProperties::kArea,
                                                            geometry.Get(), values))) {
    area = values[0];
    return S_OK;
  }
  if (SUCCEEDED(validationProperties->GetValidationProperty(QORIExchangeValidationProperties::kLength,
                                                            geometry.Get(), values))) {
    length = values[0];
    return S_OK;
  }
  return E_FAIL;
}

// Attaches the measures of the current annotation to s.definition, and does nothing without one.
// For AP242 the items share one property; otherwise, or if that property could not be opened, each
// item gets its own.
void WriteAnnotationValidationProperties(DXSdaiModel* model, DXSdaiAppInstance* context, const QORUnicodeString& text) {
  State& s = GetState();
  DXSdaiAppInstance* definition = s.definition;
  if (!definition) return;
  const Measures& m = s.measures;
  const bool ap242 = QORStepTools::IsAP242Requested();
  DXSdaiAggrInstance* items = ap242 ? OpenValidationProperty(model, context, definition) : nullptr;
  auto put = [&](DXSdaiAppInstance* item) { PutValidationItem(model, context, definition, items, item, "", ""); };

  if (m.curveLength > 0.0) {
    put(CreateSdaiMeasureRepresentationItem(model, context, ap242 ? "tessellated curve length" : "polyline curve length",
                                            m.curveLength, -2));
    put(CreateSdaiCartesianPoint(model, ap242 ? "tessellated curve centre point" : "polyline centre point",
                                 m.curveCentre));
  }
  // These items are written only into the shared property. If it could not be opened, the curve
  // length and centre above are still written, and these are left out.
  if (ap242 && items) {
    if (m.segments != 0) put(CreateSdaiIntegerRepresentationItem(model, "number of segments", int(m.segments)));
    if (m.facets != 0) put(CreateSdaiIntegerRepresentationItem(model, "number of facets", int(m.facets)));
    if (m.surfaceArea > 0.0) {
      put(CreateSdaiMeasureRepresentationItem(model, context, "tessellated surface area", m.surfaceArea, 0));
      put(CreateSdaiCartesianPoint(model, "tessellated surface centre point", m.surfaceCentre));
    }
    // Unlike the surface area, a total of exactly 0 is written here, so affected geometry that
    // adds up to nothing still shows; a negative value means that there is nothing to write.
    if (m.affectedArea >= 0.0) put(CreateSdaiMeasureRepresentationItem(model, context, "affected area", m.affectedArea, 0));
    if (m.affectedLength >= 0.0)
      put(CreateSdaiMeasureRepresentationItem(model, context, "affected curve length", m.affectedLength, 2));
  }
  if (QORGetEnv("QORDXSTEPNux_UnicodeString"))
    put(CreateSdaiDescriptiveRepresentationItem(model, "equivalent Unicode string", text));
}

// Reads the measures as they stand, so it must run before ResetMeasures. The whole block is built
// as one text and handed to the report in a single call.
void WriteAnnotationLog(const QORUnicodeString& subtype, const QORUnicodeString& type, const QORUnicodeString& name) {
  QORReport* report = DetailReport();
  if (!report) return;
  const Measures& m = GetState().measures;
  const bool ap242 = QORStepTools::IsAP242Requested();
  auto num = [](double v) {
    char buffer[64];
    // The %g format keeps six significant digits, so 1234567 appears as 1.23457e+06. The report is
    // less exact than the values written to the model.
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return std::string(buffer);
  };
  auto count = [](long long v) { return std::to_string(v); };
  auto point = [&](const char* tag, const double p[3]) {
    return std::string("          <") + tag + "><X>" + num(p[0]) + "</X><Y>" + num(p[1]) + "</Y><Z>" + num(p[2]) +
           "</Z></" + tag + ">\n";
  };
  std::string text = "    <Nux>\n";
  // TYP holds the subtype text and STYP the type text.
  text += "          <TYP>" + subtype.ToUTF8() + "</TYP> <STYP>" + type.ToUTF8() + "</STYP> <ID>" + name.ToUTF8() +
          "</ID>\n";
  // An annotation without polylines gets only its type and name line. The surface figures and the
  // second centre are added for AP242 alone.
  if (m.polylines != 0) {
    text += "          <POL>" + count(m.polylines) + "</POL> <LN>" + num(m.curveLength) + "</LN>";
    if (ap242) {
      text += " <AR>" + num(m.surfaceArea) + "</AR>\n";
      text += "          <NBS>" + count(m.segments) + "</NBS> <NBF>" + count(m.facets) + "</NBF>\n";
      text += "          <GEO>" + count(m.affectedCount) + "</GEO>\n";
    } else {
      text += " <GEO>" + count(m.affectedCount) + "</GEO>\n";
    }
    text += point("CNT", m.curveCentre);
    if (ap242) text += point("CNTF", m.surfaceCentre);
  }
  text += "    </Nux>";
  report->PutCharMsg(text);
}
