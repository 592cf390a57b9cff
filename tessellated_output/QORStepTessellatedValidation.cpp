// Tessellated validation properties: per surface item its facets, area and area-weighted centre,
// per curve item its segments, length and length-weighted centre, and for the representation
// the totals and its bounding box. Centres and measures are summed in the item's own
// coordinates, boxes in the representation's; the creators apply the length unit.
#include <cmath>
#include <vector>

#include "QORDXTvp.h"
#include "QORStepGeometryCreators.h"
#include "QORStepPropertyCreators.h"
#include "QORStepShapeCreators.h"
#include "QORStepTessellatedWriter.h"
#include "QORStepToolsGvp.h"

using QORStepTessWriter::State;
using QORStepTessWriter::TheState;

namespace {

constexpr const char* kPropertyName = "tessellated validation property";

// Adds the triangle (a, b, c) of the flat vertex values to the surface sums.
void AddTriangle(const float* v, int a, int b, int c) {
  State& s = TheState();
  const double p[3][3] = {{v[a], v[a + 1], v[a + 2]}, {v[b], v[b + 1], v[b + 2]}, {v[c], v[c + 1], v[c + 2]}};
  const double u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
  const double w[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
  const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
  const double area = 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  s.surfaceSums.measure += area;
  for (int k = 0; k < 3; ++k) s.surfaceSums.weighted[k] += (p[0][k] + p[1][k] + p[2][k]) / 3.0 * area;
}

// Calls f(entry) for every corner of a face's triangles, strips and fans.
template <class F>
void ForEachCorner(const QORStepTess::FaceMesh& m, F f) {
  for (int i = 0; i < 3 * m.triangleCount; ++i) f(m.triangles[i]);
  for (int i = 0; i < m.stripEntries; ++i) f(m.strips[i]);
  for (int i = 0; i < m.fanEntries; ++i) f(m.fans[i]);
}

// The property items of one definition: into one representation, or, when that cannot be made,
// each into a representation of its own named after what it holds.
class PropertySet {
 public:
  explicit PropertySet(DXSdaiAppInstance* definition) : definition_(definition) {}

  // Items that a creator failed to make are dropped here, so Write never meets a null one. The
  // name is kept as a view, so its text must outlive the set; the callers pass string literals.
  void Add(DXSdaiAppInstance* item, const char* ownName) {
    if (item) items_.push_back({item, ownName});
  }
  // In the fallback the two bounding box corners share one representation.
  void Write() {
    State& s = TheState();
    DXSdaiModel* model = s.model;
    if (items_.empty()) return;
    DXSdaiAggrInstance* aggregate = nullptr;
    DXSdaiAppInstance* representation = CreateSdaiRepresentation(model, "", s.context, aggregate);
    // Both the representation and its item list are needed here; without either, the items go to
    // the fallback below.
    if (representation && aggregate) {
      for (const Entry& e : items_) aggregate->AddMember(e.item);
      Link(representation, "");
      return;
    }
    for (std::size_t i = 0; i < items_.size(); ++i) {
      const Entry& e = items_[i];
      // Pairing looks just one entry ahead, so the two corners must be added one directly after
      // the other.
      const bool pair = e.ownName == "bounding box" && i + 1 < items_.size() && items_[i + 1].ownName == e.ownName;
      DXSdaiAppInstance* own = CreateSdaiRepresentation(model, e.ownName, e.item, s.context);
      // The index moves past the second corner only once that corner has been placed. If the item
      // list cannot be fetched, the next pass gives the corner a representation of its own.
      if (own && pair)
        if (DXSdaiAggrInstance* more = QORDXSdaiHelper::Instance::GetAggregate(own, "ITEMS"))
          more->AddMember(items_[++i].item);
      Link(own, e.ownName);
    }
  }

 private:
  struct Entry {
    DXSdaiAppInstance* item;
    std::string_view ownName;
  };
  // With a null definition the representation stays in the model, but no property definition
  // points to it. This happens to the bounding box when the validation properties are switched
  // off.
  void Link(DXSdaiAppInstance* representation, std::string_view description) {
    State& s = TheState();
    DXSdaiModel* model = s.model;
    if (!definition_ || !representation) return;
    DXSdaiAppInstance* property =
        CreateSdaiPropertyDefinition(model, kPropertyName, QORUnicodeString(description), definition_);
    if (property) CreateSdaiPropertyDefinitionRepresentation(model, property, representation);
  }

  DXSdaiAppInstance* definition_;
  std::vector<Entry> items_;
};

DXSdaiAppInstance* Count(const char* name, int value) {
  DXSdaiModel* model = TheState().model;
  return CreateSdaiIntegerRepresentationItem(model, name, value);
}
// The callers here pass kind 0 for an area and 2 for a length; this is not the 0 or 1 that tells
// surface items from curve items.
DXSdaiAppInstance* Measure(const char* name, double value, int kind) {
  State& s = TheState();
  DXSdaiModel* model = s.model;
  DXSdaiAppInstance* context = s.context;
  return CreateSdaiMeasureRepresentationItem(model, context, name, value, kind);
}
DXSdaiAppInstance* Point(const char* name, const double xyz[3]) {
  return CreateSdaiCartesianPoint(TheState().model, name, xyz);
}

}  // namespace

// The point is overwritten with its transformed image, so callers hand in a copy they can lose.
// The six values of pointBox are pure output: they become the box of this single point, its
// minimum equal to its maximum, while the growing box is the shared item box.
void ExtendTessellatedBoundingBox(double pointBox[6], double point[3], const QORMathTransformation& transformation) {
  const QORMathVector image =
      transformation.GetMatrix() * QORMathVector(point[0], point[1], point[2]) + transformation.GetVector();
  point[0] = image.GetX(), point[1] = image.GetY(), point[2] = image.GetZ();
  for (int k = 0; k < 3; ++k) pointBox[k] = pointBox[k + 3] = point[k];
  TheState().itemBox.Add(point[0], point[1], point[2]);
}

// Sums are added to and not cleared, so several calls can build up one item; dividing by the area
// waits until the item's properties are written. Listed winding is good enough because neither the
// area nor the centre depends on the orientation of a triangle.
void ComputeTriangleSetAreaAndCentroid(const float* v, int triangleCount, const int* triangles, int stripCount,
                                       const int* strips, const int* stripLengths, int fanCount, const int* fans,
                                       const int* fanLengths) {
  State& s = TheState();
  QORStepTess::ForEachTriangle(triangleCount, triangles, stripCount, strips, stripLengths, fanCount, fans, fanLengths,
                               QORStepTess::StripWinding::AsListed, [&](int a, int b, int c, bool) {
                                 AddTriangle(v, a, b, c);
                                 ++s.surfaceSums.count;
                               });
}

// Positions are offsets into the values, not point numbers; without them the points are read as
// consecutive triples. For (0,0,0), (3,0,0), (3,4,0) the length is 3 + 4 = 7, while positions {0,
// 6} skip the middle point and give 5. Shared state is left alone, so the caller has to add the
// result to the curve sums.
double ComputePolylineLength(const float* values, const int* positions, int count) {
  if (!values || count < 2) return 0.0;
  double length = 0.0;
  for (int i = 1; i < count; ++i) {
    const float* a = values + (positions ? positions[i - 1] : 3 * (i - 1));
    const float* b = values + (positions ? positions[i] : 3 * i);
    const double d[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    length += std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  }
  return length;
}

// Turns the sums gathered for one item into property items, joins them to the totals and hands the
// caller a record of them. The sums must be complete before the call.
std::unique_ptr<TessellatedItemValidation> WriteTessellatedItemValidationProperties(
    DXSdaiAppInstance* item, int kind, const QORMathTransformation& transformation) {
  State& s = TheState();
  const QORStepTessWriter::Sums& sums = kind == 0 ? s.surfaceSums : s.curveSums;
  // The negated test also catches a measure that is not a number, and it protects the division
  // below. Such an item gets no properties and no record, and it adds nothing to the totals, its
  // count included.
  if (!item || !(sums.measure > 0.0)) return nullptr;
  auto record = std::make_unique<TessellatedItemValidation>();
  record->kind = kind;
  record->count = sums.count;
  record->measure = sums.measure;
  // A weighted sum of (2,3,0) over an area of 3 gives the centre (2/3,1,0).
  for (int k = 0; k < 3; ++k) record->centre[k] = sums.weighted[k] / sums.measure;
  for (int k = 0; k < 6; ++k) record->box[k] = s.itemBox.v[k];

  // The aspect names the item in the tessellated shape representation that holds it.
  DXSdaiAppInstance* aspect =
      QORStepToolsGvp::CreeShapeAspect(s.model, s.context, s.productDefinitionShape, item,
                                        QORStepTessWriter::EnsureRepresentation());
  PropertySet set(aspect);
  if (kind == 0) {
    set.Add(Count("number of facets", record->count), "number of facets");
    set.Add(Measure("tessellated surface area", record->measure, 0), "surface area");
    set.Add(Point("tessellated surface centre point", record->centre), "centroid");
  } else {
    set.Add(Point("tessellated curve centre point", record->centre), "centroid");
    set.Add(Measure("tessellated curve length", record->measure, 2), "curve length");
    set.Add(Count("number of segments", record->count), "number of segments");
  }
  set.Write();

  // The properties above keep the centre in item coordinates, but the totals mix items with
  // different placements, so the centre is moved into the representation first. Join then takes a
  // weighted mean: area 2 at x = 0 followed by area 6 at x = 4 gives x = 3.
  const QORMathVector placed =
      transformation.GetMatrix() * QORMathVector(record->centre[0], record->centre[1], record->centre[2]) +
      transformation.GetVector();
  const double centre[3] = {placed.GetX(), placed.GetY(), placed.GetZ()};
  (kind == 0 ? s.surfaceTotals : s.curveTotals).Join(record->count, record->measure, centre);
  return record;
}

// Counts an item again under another placement, from the records of its first writing, without
// creating property items. A null record or one of the wrong kind is skipped, but the box is still
// extended, because the placed geometry lies elsewhere.
void AccumulateTessellatedItemProperties(const TessRepresentation& representation, const QORBaseUnknown_var& node,
                                         const TessellatedItemValidation* surfaceRecord,
                                         const TessellatedItemValidation* curveRecord,
                                         const QORMathTransformation& transformation) {
  State& s = TheState();
  const auto join = [&transformation](const TessellatedItemValidation* record, QORStepTessWriter::Totals& totals) {
    const QORMathVector placed =
        transformation.GetMatrix() * QORMathVector(record->centre[0], record->centre[1], record->centre[2]) +
        transformation.GetVector();
    const double centre[3] = {placed.GetX(), placed.GetY(), placed.GetZ()};
    totals.Join(record->count, record->measure, centre);
  };
  if (surfaceRecord && surfaceRecord->kind == 0) join(surfaceRecord, s.surfaceTotals);
  if (curveRecord && curveRecord->kind == 1) join(curveRecord, s.curveTotals);
  ComputeTessellatedNodeBoundingBox(representation, node, transformation);
}

// Walks the subtree, children before the node itself, with the same transformation for every
// level. Points go into the item box first and reach the representation's box at the end of each
// call.
HRESULT ComputeTessellatedNodeBoundingBox(const TessRepresentation& representation, const QORBaseUnknown_var& node,
                                          const QORMathTransformation& transformation) {
  State& s = TheState();
  unsigned count = 0;
  HRESULT result = representation->GetChildCount(node, count);
  // Every child widens the box, also after one that failed.
  if (FAILED(result)) count = 0;
  for (unsigned i = 0; i < count; ++i) {
    QORBaseUnknown_var child;
    const HRESULT fetched = representation->GetChild(node, i, child);
    const HRESULT walked =
        SUCCEEDED(fetched) ? ComputeTessellatedNodeBoundingBox(representation, child, transformation) : fetched;
    if (FAILED(walked)) result = walked;
  }
  int primitive = 0;
  double box[6];
  if (QORStepTess::PrimitiveKind(representation, node, primitive)) {
    if (QORStepTess::IsFaceKind(primitive)) {
      const QORStepTess::FaceMesh m = QORStepTess::ReadFaceMesh(representation, node);
      result = m.answer;
      // A mesh that is not valid adds no corners. Entries are offsets of x values, so the next two
      // values are y and z.
      if (m.valid)
        ForEachCorner(m, [&](int entry) {
          double p[3] = {m.vertices[entry], m.vertices[entry + 1], m.vertices[entry + 2]};
          ExtendTessellatedBoundingBox(box, p, transformation);
        });
    } else if (primitive == GP_Line || primitive == GP_Point) {
      const QORStepTess::PointList line = primitive == GP_Line ? QORStepTess::ReadPolyline(representation, node)
                                                               : QORStepTess::ReadPoints(representation, node);
      result = line.answer;
      for (int i = 0; i < line.count; ++i) {
        double p[3] = {line.points[3 * i], line.points[3 * i + 1], line.points[3 * i + 2]};
        ExtendTessellatedBoundingBox(box, p, transformation);
      }
    }
  }
  // Merging at every level of the recursion is harmless, since a union with the same box changes
  // nothing and an empty item box is ignored.
  s.partBox.Add(s.itemBox);
  return result;
}

// Must run after all roots are walked and before the state is reset, because it reads the totals
// and the box gathered on the way.
void WriteTessellatedRepresentationProperties() {
  State& s = TheState();
  PropertySet set(s.validation ? s.productDefinitionShape : nullptr);
  if (s.validation) {
    if (s.surfaceTotals.count != 0) {
      set.Add(Count("number of facets", s.surfaceTotals.count), "number of facets");
      set.Add(Measure("tessellated surface area", s.surfaceTotals.measure, 0), "surface area");
      // Without a positive measure the stored centre is no weighted mean, so the count and the
      // measure are written without it.
      if (s.surfaceTotals.measure > 0.0)
        set.Add(Point("tessellated surface centre point", s.surfaceTotals.centre), "centroid");
    }
    if (s.curveTotals.count != 0) {
      set.Add(Count("number of segments", s.curveTotals.count), "number of segments");
      set.Add(Measure("tessellated curve length", s.curveTotals.measure, 2), "curve length");
      if (s.curveTotals.measure > 0.0) set.Add(Point("tessellated curve centre point", s.curveTotals.centre), "centroid");
    }
  }
  // The box of the whole representation, whatever the validation level; a representation that
  // wrote nothing has none.
  QORDXTvp box;
  if (!s.partBox.IsEmpty()) {
    box.SetBBox(s.partBox.v, true);
    // The first three values are the minimum corner and the last three the maximum. Keep these two
    // calls adjacent, as the fallback in Write pairs neighbours.
    set.Add(Point("bounding box corner point", s.partBox.v), "bounding box");
    set.Add(Point("bounding box corner point", s.partBox.v + 3), "bounding box");
  }
  // Stored even when no box was set, so that the values of an earlier representation do not
  // remain.
  QORDXTvp::SetLastTessellatedProperties(box);
  set.Write();
}
