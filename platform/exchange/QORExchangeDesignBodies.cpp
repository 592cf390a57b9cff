// Design files: checked JSON access, and the bodies of boundary representations read and written.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <span>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "QORExchangeDesignJson.h"

namespace qor_design {

// ---------------------------------------------------------------------------------------------
// JsonReader

void JsonReader::Fail(const Path& path, const std::string& message) const {
  // Throws and so does not come back: the checks in this file go on after a Fail as if the value
  // were good, and functions that return a value may end in one. A path without a field name is
  // shown as (top level).
  const std::string field = path.Text();
  throw DesignError{"line " + std::to_string(LineOf(path)) + ": " + (field.empty() ? std::string("(top level)") : field) +
                    ": " + message};
}

std::string JsonReader::BeyondTheBox(double value, const char* unit) {
  char text[96];
  // %g keeps six significant digits, so 2000000000 with the unit " mm" reads "2e+09 lies beyond
  // the modeller's size box (±1e+09 mm)". snprintf cuts a longer text at the end of the buffer.
  std::snprintf(text, sizeof text, "%g lies beyond the modeller's size box (±%g%s)", value,
                QORExchangeBodyBuilder::kSizeBox, unit);
  return text;
}

bool JsonReader::Keys(const Value& object, const Path& path, std::initializer_list<std::string_view> allowed,
                      std::initializer_list<std::string_view> more) const {
  bool any = false;
  // The loop goes through the whole object before it reports, since the field to name is the
  // smallest by key and not the first in the file. The result tells whether a field of `more` was
  // seen, which lets BodyReader::Element skip the Properties pass for plain elements.
  const Entry* unknown = nullptr;
  const auto among = [](std::initializer_list<std::string_view> keys, std::string_view key) {
    for (const std::string_view k : keys)
      if (SameText(k, key)) return true;
    return false;
  };
  for (const Entry& member : object.Members()) {
    if (among(allowed, member.key)) continue;
    if (among(more, member.key)) {
      any = true;
      continue;
    }
    // Of several unknown fields, the first in the order of their names is named.
    if (!unknown || member.key < unknown->key) unknown = &member;
  }
  if (unknown) Fail(Member(path, unknown->key), "unknown field");
  return any;
}

QORUnicodeString JsonReader::Text(const Value& object, const Path& path, std::string_view key, bool required) const {
  // Required asks for presence alone: an empty text passes, and an absent optional one comes back
  // empty, so a caller that must tell absent from empty asks contains first.
  const Value* it = object.Find(key);
  if (!it) {
    if (required) Fail(Member(path, key), "missing (required)");
    return {};
  }
  if (!it->is_string()) Fail(Member(path, key), "expected a text");
  return QORUnicodeString(it->Text());
}

int JsonReader::Integer(const Value& object, const Path& path, std::string_view key, int fallback) const {
  const Value* it = object.Find(key);
  if (!it) return fallback;
  // The range is tested on the parsed value before the cast, so 3000000000 is reported and not
  // wrapped to a negative int. The fallback is returned unchecked.
  if (!it->IntegerIn(INT32_MIN, INT32_MAX)) Fail(Member(path, key), "expected an integer");
  return static_cast<int>(it->Integer());
}

bool JsonReader::Bool(const Value& object, const Path& path, std::string_view key, bool fallback) const {
  const Value* it = object.Find(key);
  if (!it) return fallback;
  if (!it->is_boolean()) Fail(Member(path, key), "expected true or false");
  return it->Bool();
}

double JsonReader::RealValue(const Value& value, const Path& path) const {
  if (!value.is_number()) Fail(path, "expected a number");
  const double v = value.Number();
  // An infinite value would pass a later test such as the "above 0" of Positive, so it is stopped
  // here for the callers.
  if (!std::isfinite(v)) Fail(path, "not a finite number");
  return v;
}

double JsonReader::Real(const Value& object, const Path& path, std::string_view key, double fallback,
                        bool required) const {
  const Value* it = object.Find(key);
  if (!it) {
    if (required) Fail(Member(path, key), "missing (required)");
    return fallback;
  }
  return RealValue(*it, Member(path, key));
}

void JsonReader::NumbersOf(const Value& value, const Path& path, double* values, std::size_t n) const {
  // The count must match exactly: `values` points at room for n numbers, so a longer array would
  // run past its end and a shorter one would leave entries unset.
  if (!value.is_array() || value.size() != n) Fail(path, "expected an array of " + std::to_string(n) + " numbers");
  for (std::size_t i = 0; i < n; ++i) {
    const Value& v = value[i];
    // The reader refuses numbers beyond the range of reals: every number is finite.
    if (!v.is_number()) Fail(Index(path, i), "expected a number");
    values[i] = v.Number();
  }
}

bool JsonReader::Numbers(const Value& object, const Path& path, std::string_view key, double* values,
                         std::size_t n) const {
  const Value* it = object.Find(key);
  // False leaves `values` untouched. Callers use the result as the test for an optional field, or
  // raise the missing-field fault themselves, so an uninitialised array will do as long as it is
  // read only after true.
  if (!it) return false;
  NumbersOf(*it, Member(path, key), values, n);
  return true;
}

std::vector<double> JsonReader::NumberList(const Value& object, const Path& path, std::string_view key,
                                           bool required) const {
  std::vector<double> values;
  const Value* array = Array(object, path, key);
  // An absent optional list and an empty one give the same empty vector, which the B-spline
  // readers take as a form without weights.
  if (!array) {
    if (required) Fail(Member(path, key), "missing (required)");
    return values;
  }
  values.reserve(array->size());
  for (std::size_t i = 0; i < array->size(); ++i) values.push_back(RealValue((*array)[i], Index(path, key, i)));
  return values;
}

std::vector<double> JsonReader::Triples(const Value& object, const Path& path, std::string_view key,
                                        std::size_t count, bool required) const {
  std::vector<double> values;
  const Value* array = Array(object, path, key);
  if (!array) {
    if (required) Fail(Member(path, key), "missing (required)");
    return values;
  }
  // `count` is a minimum number of points, not of numbers: 2 for a polyline, 3 for facets. The
  // B-spline readers pass 0 and leave the number of poles to the checks that follow there.
  if (array->size() < count)
    Fail(Member(path, key), "expected at least " + std::to_string(count) + " points of 3 numbers");
  values.resize(3 * array->size());
  const Path list = Member(path, key);
  // Each inner array must hold three numbers and is copied to its own slot: point 2 fills
  // values[6] to values[8]. The resize above has to come first, since NumbersOf writes through the
  // pointer.
  for (std::size_t i = 0; i < array->size(); ++i) NumbersOf((*array)[i], Index(list, i), &values[3 * i], 3);
  return values;
}

const Value* JsonReader::Array(const Value& object, const Path& path, std::string_view key) const {
  const Value* it = object.Find(key);
  // Null stands for an absent field only; a field of another type, a JSON null among them, is a
  // fault. Callers can therefore use the pointer as the test for presence.
  if (!it) return nullptr;
  if (!it->is_array()) Fail(Member(path, key), "expected an array");
  return it;
}

const Value* JsonReader::Object(const Value& object, const Path& path, std::string_view key) const {
  const Value* it = object.Find(key);
  if (!it) return nullptr;
  if (!it->is_object()) Fail(Member(path, key), "expected an object");
  return it;
}

void JsonReader::PropertyLists(const Value& object, const Path& path, std::string_view key,
                               QORExchangePropertyLists& lists) const {
  // Add receives five texts for each entry, empty where the file gives none, so that one entry
  // stands at one position in the parallel lists; the writer reads them back with a common index.
  EachObject(object, path, key, [&](const Value& entry, const Path& at) {
    Keys(entry, at, {"name", "value", "type", "formatted", "group"});
    lists.Add(Text(entry, at, "name", true), Text(entry, at, "value"), Text(entry, at, "type"),
              Text(entry, at, "formatted"), Text(entry, at, "group"));
  });
}

// ---------------------------------------------------------------------------------------------
// Reading bodies

namespace {

using P3 = QORExchangeBodyBuilder::P3;

// The fields every element may carry.
#define QOR_ELEMENT_FIELDS                                                                                        \
  "name", "colour", "opacity", "show", "layer", "groups", "id", "modeller_id", "construction", "tessellated",     \
      "compose", "line_width", "line_type", "marker", "user_properties", "validation", "sampling_points", "raise", \
      "release"

// The order here is the order of BodyArray, because BodyArrayOf casts the position it finds:
// "faces" stands at 5 and kFaces is 5. A new array needs its entry at the same place in both.
constexpr std::string_view kBodyArrays[] = {"points", "curves", "surfaces", "vertices", "edges", "faces", "shells",
                                            "volumes", "wires", "axes", "structures", "bodies", "items"};
// kNoBodyArray follows the last real array and equals the length of kBodyArrays, 13, so no name in
// the table can yield it.
enum BodyArray : std::size_t { kPoints, kCurves, kSurfaces, kVertices, kEdges, kFaces, kShells, kVolumes, kWires, kAxes, kStructures, kBodies, kItems, kNoBodyArray };

BodyArray BodyArrayOf(std::string_view key) {
  for (std::size_t i = 0; i < std::size(kBodyArrays); ++i)
    if (SameText(kBodyArrays[i], key)) return BodyArray(i);
  return kNoBodyArray;
}

}  // namespace

// What the modeller's checks keep of the topology read so far, by index: the edge uses of each
// face (the edge's index times 2, plus 1 when the use runs against it) and the faces of each
// shell, each list after the one before it.
struct BodyReader::Topology {
  // The uses of face f lie in faceUses from faceFirst[f] up to but not including faceFirst[f + 1],
  // and likewise for the faces of shells; the leading 0 makes this hold for the first one. A first
  // face that uses edge 3 forwards and edge 4 reversed stores 6 and 9, and faceFirst becomes 0, 2.
  std::vector<std::uint32_t> faceUses, faceFirst{0}, shellFaces, shellFirst{0};
  // 0 means that no shell has listed the face yet, which is why shells count from 1 here.
  std::vector<std::uint32_t> faceInShell;       // per face: 1 + the last shell that listed it
  // CheckVolume puts the counters it touched back to 0, so the vectors need no full clearing for
  // each shell.
  std::vector<std::uint8_t> forward, backward;  // per edge, while a shell is checked
};

// The representation starts without a name; Finish gives it one. builder_ is bound to
// *representation_, so the class has to declare representation_ before builder_: members are
// initialised in the order of their declaration, whatever the order written here.
BodyReader::BodyReader(const LineIndex& lines)
    : JsonReader(lines),
      kept_(lines.Source()),
      topology_(std::make_unique<Topology>()),
      representation_(QORMake<QORExchangeMemBoundaryRepresentation>(QORUnicodeString())),
      builder_(*representation_) {}

// Defaulted here and not in the class, because the unique_ptr can destroy its Topology only where
// that type is complete.
BodyReader::~BodyReader() = default;

bool BodyReader::IsBodyArray(std::string_view key) { return BodyArrayOf(key) != kNoBodyArray; }

namespace {

// The reader of one element: the checks it shares with the others.
class ElementReader : public JsonReader {
 public:
  // Copies the base reader for its checks and error positions and keeps a reference to the
  // representation. Indexes are looked up in its pools as they stand at the time of the call, so
  // while elements are read a reference can reach earlier ones only, and during Finish it can
  // reach the complete pools.
  ElementReader(const JsonReader& base, QORExchangeMemBoundaryRepresentation& brep) : JsonReader(base), brep_(brep) {}

  // A position or a vector: its coordinates lie within the size box.
  P3 Vec(const Value& object, const Path& path, std::string_view key, bool required = true) const {
    P3 v{0, 0, 0};
    if (!Numbers(object, path, key, v.data(), 3)) {
      if (required) Fail(Member(path, key), "missing (required)");
      return v;
    }
    // The plain comparison comes first so that the path is put together only for a value that
    // fails. Written as not (<=), the test would refuse a NaN too.
    for (std::size_t k = 0; k < 3; ++k)
      if (!(std::fabs(v[k]) <= kSizeBox)) InBox(v[k], Index(path, key, k), " mm");
    return v;
  }
  P3 Direction(const Value& object, const Path& path, std::string_view key, bool required = true,
               P3 fallback = {0, 0, 0}) const {
    // A field that is given is checked even where it is optional; only the fallback goes through
    // unchecked. Vec is then called with its default of required, so a missing mandatory direction
    // is reported there.
    if (!required && !object.contains(key)) return fallback;
    const P3 v = Vec(object, path, key);
    if (v[0] == 0 && v[1] == 0 && v[2] == 0) Fail(Member(path, key), "a direction of zero length");
    // The sum of squares settles all but directions near the resolution (coordinates lie within
    // the size box: no overflow), whose length is then measured exactly.
    if (v[0] * v[0] + v[1] * v[1] + v[2] * v[2] > 4 * kResolution * kResolution) return v;
    // The sum above settles lengths over 2e-6. A direction such as (1.5e-6, 0, 0) gives 2.25e-12,
    // which is below 4e-12, so it comes here and passes with its length of 1.5e-6; (5e-7, 0, 0)
    // fails.
    const double length = std::hypot(v[0], v[1], v[2]);
    if (length < kResolution)
      Fail(Member(path, key), "a direction of length " + Shown(length) + ", below the modeller's resolution (" +
                                  Shown(kResolution) + ")");
    // The vector is handed back as given, not scaled to unit length: for a line, its length sets
    // how far one unit of the parameter goes.
    return v;
  }
  double Positive(const Value& object, const Path& path, std::string_view key) const {
    const double v = Real(object, path, key, 0.0, true);
    // Refuses 0 as well as negative numbers. There is no upper bound here; PositiveLength adds the
    // one for lengths.
    if (!(v > 0.0)) Fail(Member(path, key), "expected a number above 0");
    return v;
  }
  // A length: within the size box, and 0 or at least the resolution.
  double Length(double v, const Path& path) const {
    // The sign is ignored, so the negative distance of an offset surface passes as long as its
    // size does. 0 passes too, as a cone's radius, a torus's major radius or an offset may be 0.
    // 5e-7 fails, as it lies between 0 and the resolution of 1e-6.
    InBox(v, path, " mm");
    if (v != 0 && std::fabs(v) < kResolution)
      Fail(path, Shown(v) + " lies below the modeller's resolution (" + Shown(kResolution) + " mm)");
    return v;
  }
  double PositiveLength(const Value& object, const Path& path, std::string_view key) const {
    // Positive runs first and settles that the number is above 0; Length then adds the size box
    // and the resolution, so the result lies from 1e-6 to 1e9.
    return Length(Positive(object, path, key), Member(path, key));
  }

  static std::string Shown(double v) {
    char text[32];
    // For messages only: the six digits of %g are too few to read the number back exactly.
    std::snprintf(text, sizeof text, "%g", v);
    return text;
  }
  // A coordinate or a parameter (`unit` after the bound).
  void InBox(double v, const Path& path, const char* unit) const {
    if (!(std::fabs(v) <= kSizeBox)) Fail(path, BeyondTheBox(v, unit));
  }
  // Triples of coordinates, flattened.
  void InBox(const std::vector<double>& values, const Path& list) const {
    // The values are a flat list of triples, so value 7 is named as coordinate 1 of point 2, the
    // position it has in the nested arrays of the file.
    for (std::size_t i = 0; i < values.size(); ++i)
      if (!(std::fabs(values[i]) <= kSizeBox)) InBox(values[i], Index(Index(list, i / 3), i % 3), " mm");
  }
  void Parameters(const double* values, std::size_t n, const Path& path) const {
    for (std::size_t k = 0; k < n; ++k)
      if (!(std::fabs(values[k]) <= kSizeBox)) InBox(values[k], Index(path, k), "");
  }
  // Knots within the box, equal or apart by the knot resolution, and no interior knot repeated
  // more than `degree` times (the form would fall apart there); weights within their range.
  void Knots(const std::vector<double>& knots, int degree, const Path& path) const {
    // `run` counts how many equal knots end at position i. It starts at 1 for the first knot,
    // which has no predecessor to compare with.
    std::size_t run = 1;
    for (std::size_t i = 0; i < knots.size(); ++i) {
      if (!(std::fabs(knots[i]) <= kSizeBox)) InBox(knots[i], Index(path, i), "");
      if (i == 0) continue;
      // Equal knots pass as repetitions, and so do knots at least 1e-12 apart; what lies between
      // is refused. A knot below its predecessor gives a negative difference and fails the same
      // test.
      if (knots[i] != knots[i - 1] && knots[i] - knots[i - 1] < kKnotResolution)
        Fail(Index(path, i), "knots " + std::to_string(i - 1) + " and " + std::to_string(i) + " are " +
                                 Shown(knots[i] - knots[i - 1]) + " apart: knots closer than " +
                                 Shown(kKnotResolution) + " are the same knot");
      run = knots[i] == knots[i - 1] ? run + 1 : 1;
      // A run is interior when it neither starts at the first knot (i + 1 > run) nor reaches the
      // last. For degree 2 and knots 0 0 0 1 1 2 2 2, at i = 2 run is 3 and i + 1 is 3, so this is
      // an end run; at i = 4 run is 2 and 5 > 2, so this one is interior, and within the degree.
      const bool interior = i + 1 < knots.size() && i + 1 > run;
      // The test waits for the last knot of a run, so the message gives its full count. With
      // degree 1, the knots 0 0 1 1 2 2 fail at i = 3, where the knot 1 has been counted twice.
      if (interior && knots[i + 1] != knots[i] && run > static_cast<std::size_t>(degree))
        Fail(Index(path, i), "an interior knot repeated " + std::to_string(run) + " times, more than the degree (" +
                                 std::to_string(degree) + ")");
    }
  }
  void Weights(const std::vector<double>& weights, const Path& path) const {
    // An empty list passes: a form without weights has nothing to check here.
    for (std::size_t i = 0; i < weights.size(); ++i)
      if (weights[i] < kMinWeight || weights[i] > kMaxWeight)
        Fail(Index(path, i), "a weight of " + Shown(weights[i]) + " lies outside the modeller's range (" +
                                 Shown(kMinWeight) + " to " + Shown(kMaxWeight) + ")");
  }

  // A loop closes: each use ends where the next one starts, the last where the first starts (at
  // the same vertex, else within the tolerance).
  void Closes(const std::vector<QORExchangeEdgeUseData>& uses, const Path& path) const {
    // Without this test an empty loop would pass, as the loop below would not run at all.
    if (uses.empty()) Fail(path, "a loop without edges");
    for (std::size_t k = 0; k < uses.size(); ++k) {
      // The last use wraps round to the first. A loop of one use is compared with itself: a full
      // circle closes because its edge starts and ends at the same vertex.
      const std::size_t next = (k + 1) % uses.size();
      const QORExchangeMemVertex* end = UseVertex(uses[k], true);
      // A shared vertex settles the join without measuring. Two missing vertices do not count as
      // shared, hence the test for null.
      if (end && end == UseVertex(uses[next], false)) continue;
      P3 a, b;
      // Points are compared where the vertices differ or are absent. The message names the use
      // that has no point: when the end of use k can be found, it is the start of the next one
      // that is missing.
      if (!UsePoint(uses[k], true, a) || !UsePoint(uses[next], false, b))
        Fail(path, "the loop cannot close: its use " + std::to_string(UsePoint(uses[k], true, a) ? next : k) +
                       " has neither a vertex nor a curve at that end");
      const double gap = std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
      // Two distinct vertices 0.0005 mm apart thus still join, while 0.002 mm is refused. The
      // negated comparison also refuses a gap that is not a number.
      if (!(gap <= QORExchangeBodyBuilder::kTolerance))
        Fail(path, "the loop does not close: its use " + std::to_string(k) + " ends " + Shown(gap) +
                       " mm from where its use " + std::to_string(next) + " starts (the modeller's tolerance is " +
                       Shown(QORExchangeBodyBuilder::kTolerance) + " mm)");
    }
  }
  // The vertex at the end (or the start) of a use, as the loop runs.
  static const QORExchangeMemVertex* UseVertex(const QORExchangeEdgeUseData& use, bool end) {
    // A reversed use swaps the ends: the end of a use that runs against its edge is the edge's
    // start.
    return end != use.reversed ? use.edge->End() : use.edge->Start();
  }
  // The point there: the vertex's, else the curve's at that end of the edge's range.
  static bool UsePoint(const QORExchangeEdgeUseData& use, bool end, P3& point) {
    const QORExchangeMemEdge& edge = *use.edge;
    // Two reversals are resolved one after the other. The use's own decides which end of the edge
    // is meant; the edge's decides at which end of the range that lies. For a reversed edge with
    // the range 0 to 1, the edge's start lies at parameter 1.
    const bool atEnd = end != use.reversed;
    if (const QORExchangeMemVertex* v = atEnd ? edge.End() : edge.Start()) {
      std::copy(v->Position(), v->Position() + 3, point.begin());
      return true;
    }
    // With neither a vertex nor a curve the point is unknown, and `point` is not written.
    if (!edge.Curve()) return false;
    double first, second;
    edge.Range(first, second);
    // A reversed edge runs from the second parameter to the first.
    edge.Curve()->PointAt(atEnd != edge.IsReversed() ? second : first, point.data());
    return true;
  }

  static constexpr double kSizeBox = QORExchangeBodyBuilder::kSizeBox, kResolution = QORExchangeBodyBuilder::kResolution,
                          kKnotResolution = QORExchangeBodyBuilder::kKnotResolution,
                          kMinWeight = QORExchangeBodyBuilder::kMinWeight, kMaxWeight = QORExchangeBodyBuilder::kMaxWeight;

  // The element of pool `pool` (named `kind`) at the index `value`, which must be read already.
  template <class T>
  T& At(const std::vector<QORVar<T>>& pool, const Value& value, const Path& path, const char* kind) const {
    // The bound below is the pool's present size. While elements are being read, this forces
    // references to point backwards, so the pointer is there when the builder needs it and faces,
    // shells and volumes cannot form cycles.
    if (!value.is_number_integer()) Fail(path, std::string("expected the index of a ") + kind);
    // The index is compared as a signed number, so -1 is reported as itself and does not turn into
    // a huge unsigned index.
    const long long i = value.Integer();
    if (i < 0 || i >= static_cast<long long>(pool.size()))
      Fail(path, "refers to " + std::string(kind) + " " + std::to_string(i) + ", which is not defined before it (" +
                     std::to_string(pool.size()) + " so far)");
    return *pool[static_cast<std::size_t>(i)];
  }
  template <class T>
  T* Ref(const std::vector<QORVar<T>>& pool, const Value& object, const Path& path, std::string_view key,
         const char* kind, bool required) const {
    const Value* it = object.Find(key);
    // Null is returned for an optional reference that is absent; one that is given must be valid
    // whether it is required or not.
    if (!it) {
      if (required) Fail(Member(path, key), "missing (required)");
      return nullptr;
    }
    return &At(pool, *it, Member(path, key), kind);
  }
  template <class T>
  std::vector<T*> RefList(const std::vector<QORVar<T>>& pool, const Value& object, const Path& path,
                          std::string_view key, const char* kind) const {
    std::vector<T*> refs;
    const Value* array = Array(object, path, key);
    // An absent list and an empty one both give an empty result, so a caller that needs entries
    // has to test for them, as the reader of shells does.
    if (!array) return refs;
    refs.reserve(array->size());
    for (std::size_t i = 0; i < array->size(); ++i) refs.push_back(&At(pool, (*array)[i], Index(path, key, i), kind));
    return refs;
  }

  // A use of an edge: its index, or [index, reversed].
  QORExchangeEdgeUseData Use(const Value& value, const Path& path) const {
    // The short form 7 and the long form [7, false] mean the same. The flag is compulsory in an
    // array, so [7] is refused.
    if (value.is_array()) {
      if (value.size() != 2 || !value[1].is_boolean()) Fail(path, "expected an edge index or [edge index, reversed]");
      return {&At(brep_.edges, value[0], Index(path, 0), "edge"), value[1].Bool()};
    }
    return {&At(brep_.edges, value, path, "edge"), false};
  }
  std::vector<QORExchangeEdgeUseData> Uses(const Value& array, const Path& path) const {
    if (!array.is_array()) Fail(path, "expected an array of edge uses");
    // Uses keep the order of the file, which Closes relies on to pair each use with the next.
    std::vector<QORExchangeEdgeUseData> uses;
    uses.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) uses.push_back(Use(array[i], Index(path, i)));
    return uses;
  }

  // An element reference {"kind": index}.
  QORExchangeMemElement& Element(const Value& value, const Path& path) const {
    // Exactly one member: its key gives the kind and its value the index, so {"edge": 3} is the
    // fourth edge.
    if (!value.is_object() || value.size() != 1) Fail(path, "expected a reference such as {\"edge\": 3}");
    const std::string_view kind = value.Members()[0].key;
    const Value& index = value.Members()[0].value;
    const Path at = Member(path, kind);
    if (kind == "point") return At(brep_.points, index, at, "point");
    if (kind == "curve") return At(brep_.curves, index, at, "curve");
    if (kind == "surface") return At(brep_.surfaces, index, at, "surface");
    if (kind == "vertex") return At(brep_.vertices, index, at, "vertex");
    if (kind == "edge") return At(brep_.edges, index, at, "edge");
    if (kind == "face") return At(brep_.faces, index, at, "face");
    if (kind == "shell") return At(brep_.shells, index, at, "shell");
    if (kind == "volume") return At(brep_.volumes, index, at, "volume");
    if (kind == "wire") return At(brep_.wires, index, at, "wire");
    if (kind == "axis") return At(brep_.axisSystems, index, at, "axis system");
    if (kind == "structure") return At(brep_.structures, index, at, "structure");
    if (kind == "body") return At(brep_.bodies, index, at, "body");
    // No return follows, since Fail throws.
    Fail(at, "unknown kind of element '" + std::string(kind) + "'");
  }

  // The fields every element may carry.
  void Properties(const Value& object, const Path& path, QORExchangeMemElement& element) const {
    // Setters run only where their field is present, so an absent field leaves the element's
    // default in place. The fallbacks passed to Bool, Integer and Real in this function are
    // therefore not used.
    if (object.contains("name")) element.SetName(Text(object, path, "name"));
    double c[3];
    if (Numbers(object, path, "colour", c, 3)) {
      // An element's colour is three fractions of 1, unlike the colours of facets, which are
      // integers from 0 to 255.
      for (std::size_t k = 0; k < 3; ++k)
        if (c[k] < 0 || c[k] > 1) Fail(Index(path, "colour", k), "expected a number from 0 to 1");
      element.SetColour(c[0], c[1], c[2]);
    }
    if (object.contains("opacity")) {
      const double o = Real(object, path, "opacity", 1.0);
      if (o < 0 || o > 1) Fail(Member(path, "opacity"), "expected a number from 0 to 1");
      element.SetOpacity(o);
    }
    if (object.contains("show")) element.SetShow(Bool(object, path, "show", true));
    if (object.contains("layer")) {
      const int layer = Integer(object, path, "layer", -1);
      if (layer < 0) Fail(Member(path, "layer"), "expected a layer number of 0 or more");
      element.SetLayer(layer);
    }
    if (const Value* groups = Array(object, path, "groups"))
      for (std::size_t i = 0; i < groups->size(); ++i) {
        if (!(*groups)[i].is_string()) Fail(Index(path, "groups", i), "expected a group name");
        element.AddGroup(QORUnicodeString((*groups)[i].Text()));
      }
    if (object.contains("id")) element.SetIdentifier(Text(object, path, "id"));
    if (object.contains("modeller_id")) element.SetModelerId(Integer(object, path, "modeller_id", 0));
    if (object.contains("construction")) element.SetConstruction(Bool(object, path, "construction", false));
    if (object.contains("tessellated")) element.SetTessellated(Bool(object, path, "tessellated", false));
    if (object.contains("compose")) element.SetComposition(Bool(object, path, "compose", true));
    if (object.contains("line_width")) element.SetLineWidth(Real(object, path, "line_width", 0.0));
    if (object.contains("line_type")) element.SetLineType(Integer(object, path, "line_type", 0));
    if (object.contains("marker")) element.SetMarkerType(Integer(object, path, "marker", 0));
    if (object.contains("user_properties"))
      PropertyLists(object, path, "user_properties", element.Attributes().userProperties);
    if (const Value* v = Object(object, path, "validation")) {
      const Path at = Member(path, "validation");
      Keys(*v, at, {"volume", "area", "length", "centre", "box"});
      // Absent figures stay unset in the optional members, so a missing volume is told apart from
      // a volume of 0.
      QORExchangeValidationData data;
      if (v->contains("volume")) data.volume = Real(*v, at, "volume", 0);
      if (v->contains("area")) data.area = Real(*v, at, "area", 0);
      if (v->contains("length")) data.length = Real(*v, at, "length", 0);
      std::array<double, 3> centre;
      if (Numbers(*v, at, "centre", centre.data(), 3)) data.centre = centre;
      std::array<double, 6> box;
      if (Numbers(*v, at, "box", box.data(), 6)) data.box = box;
      element.SetValidation(data);
    }
    if (const Value* s = Object(object, path, "sampling_points")) {
      const Path at = Member(path, "sampling_points");
      Keys(*s, at, {"smooth", "sharp"});
      for (const char* kind : {"smooth", "sharp"}) {
        // The second letter tells the two names apart: "m" in smooth, "h" in sharp. Points are
        // appended in the order of the file.
        auto& into = kind[1] == 'm' ? element.Attributes().smoothPoints : element.Attributes().sharpPoints;
        const Value* points = Array(*s, at, kind);
        // A missing list ends the loop at once through the test of `points`.
        for (std::size_t i = 0; points && i < points->size(); ++i) {
          std::array<double, 4> p;
          NumbersOf((*points)[i], Index(at, kind, i), p.data(), 4);
          into.push_back(p);
        }
      }
    }
    if (object.contains("raise")) element.SetRaise(Text(object, path, "raise").ToUTF8());
    if (object.contains("release")) {
      const QORUnicodeString mode = Text(object, path, "release");
      if (mode == "take")
        element.SetReleaseMode(QORExchangeReleaseMode::Take);
      else if (mode == "refuse")
        element.SetReleaseMode(QORExchangeReleaseMode::Refuse);
      else if (mode == "none")
        element.SetReleaseMode(QORExchangeReleaseMode::None);
      else
        Fail(Member(path, "release"), "expected \"take\", \"refuse\" or \"none\"");
    }
  }

  // The one kind field of a curve or surface among `kinds`.
  std::string_view KindOf(const Value& object, const Path& path, std::initializer_list<std::string_view> kinds,
                          const char* what) const {
    // The kinds the members name, found in one pass over the members; a fault names them in the
    // order of `kinds`.
    std::uint32_t given = 0;
    // Bit i of `given` stands for the i-th name in `kinds`, which leaves room for 32 kinds; the
    // longest list passed here has 10. `only` ends up at the last match, which is the right one
    // when it is used, because more than one kind has failed by then.
    const Value* only = nullptr;
    for (const Entry& member : object.Members()) {
      std::uint32_t bit = 1;
      for (const std::string_view k : kinds) {
        if (SameText(k, member.key)) {
          given |= bit;
          only = &member.value;
          break;
        }
        bit <<= 1;
      }
    }
    std::string_view found;
    std::uint32_t bit = 1;
    for (const std::string_view k : kinds) {
      // The bits are walked in the order of `kinds`, so the message does not depend on the order
      // in the file. For a curve with both circle and line, bits 2 and 1 are set: line is found
      // first and the fault is raised at circle, naming line as the other.
      if (given & bit) {
        if (!found.empty())
          Fail(Member(path, k), std::string("a ") + what + " has one kind only (also '" + std::string(found) + "')");
        found = k;
      }
      bit <<= 1;
    }
    if (found.empty()) Fail(path, std::string("a ") + what + " names its kind (" + JoinKinds(kinds) + ")");
    if (!only->is_object()) Fail(Member(path, found), "expected an object");
    // The view points at the literal the caller passed in `kinds`, not at the text of the file, so
    // it stays valid after this function ends.
    return found;
  }
  static std::string JoinKinds(std::initializer_list<std::string_view> kinds) {
    std::string all;
    for (const std::string_view k : kinds) all += (all.empty() ? "" : ", ") + std::string(k);
    return all;
  }

  // Point numbers from 0 to `count` - 1 in threes, or in one list.
  void PointNumbers(const Value& list, const Path& path, std::size_t count, std::size_t n, const char* what,
                    std::vector<int>& into) const {
    // The length n and the upper bound from `count` are separate: a triangle has n = 3 and the
    // number of points as `count`. Valid numbers are appended to `into`, so calls for successive
    // triangles build one flat list.
    if (!list.is_array() || list.size() != n) Fail(path, std::string("expected ") + std::to_string(n) + " " + what + "s");
    for (std::size_t k = 0; k < n; ++k) {
      if (!list[k].IntegerIn(0, static_cast<long long>(count) - 1))
        Fail(Index(path, k), std::string("expected a ") + what + " from 0 to " + std::to_string(count - 1));
      into.push_back(static_cast<int>(list[k].Integer()));
    }
  }

  QORExchangeFacets Facets(const Value& object, const Path& path) const {
    Keys(object, path, {"points", "triangles", "colours"});
    QORExchangeFacets facets;
    facets.points = Triples(object, path, "points", 3, true);
    InBox(facets.points, Member(path, "points"));
    // Points, not numbers: 12 coordinates give n = 4 and allow the point numbers 0 to 3.
    const std::size_t n = facets.points.size() / 3;
    const Value* triangles = Array(object, path, "triangles");
    if (!triangles) Fail(Member(path, "triangles"), "missing (required)");
    facets.triangles.reserve(3 * triangles->size());
    for (std::size_t i = 0; i < triangles->size(); ++i)
      PointNumbers((*triangles)[i], Index(path, "triangles", i), n, 3, "point number", facets.triangles);
    if (const Value* colours = Array(object, path, "colours")) {
      // There must be one entry per triangle, with null for those without a colour; otherwise the
      // position would no longer tell which triangle a colour belongs to.
      if (colours->size() != triangles->size())
        Fail(Member(path, "colours"), std::to_string(colours->size()) + " colours for " +
                                          std::to_string(triangles->size()) + " triangles");
      for (std::size_t i = 0; i < colours->size(); ++i) {
        const Path at = Index(path, "colours", i);
        const Value& c = (*colours)[i];
        if (c.is_null()) {
          // Four numbers stand in for the missing colour and keep triangle i at position 4 * i of
          // the flat list. Real entries run from 0 to 255, so the -1 cannot be mistaken for one;
          // FacetsOf turns it back into null.
          facets.colours.insert(facets.colours.end(), {-1, 0, 0, 0});
          continue;
        }
        if (!c.is_array() || c.size() != 4) Fail(at, "expected null or 4 integers from 0 to 255");
        for (std::size_t k = 0; k < 4; ++k) {
          if (!c[k].IntegerIn(0, 255)) Fail(Index(at, k), "expected an integer from 0 to 255");
          facets.colours.push_back(static_cast<int>(c[k].Integer()));
        }
      }
    }
    return facets;
  }

  QORExchangeMemProfile_var Profile(const Value& object, const Path& path) const {
    Keys(object, path, {"outer", "inner"});
    // Asked for as required, so the dereference below cannot meet a null. The list of inner curves
    // may be missing.
    QORExchangeMemCurve* outer = Ref(brep_.curves, object, path, "outer", "curve", true);
    std::vector<QORExchangeMemCurve_var> inner;
    for (QORExchangeMemCurve* c : RefList(brep_.curves, object, path, "inner", "curve")) inner.emplace_back(c);
    return QORMake<QORExchangeMemProfile>(*outer, std::move(inner));
  }

  QORExchangeMemBoundaryRepresentation& brep_;
};

}  // namespace

namespace {

// A box, growing.
struct Box {
  // Low starts above high, so the first point added sets both, and a box that took in nothing
  // still shows low above high.
  P3 low{HUGE_VAL, HUGE_VAL, HUGE_VAL}, high{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  void Add(const double* p, double margin = 0) {
    // The margin widens the point to a cube around it, which is how a circle's radius enters: a
    // centre at x = 30 and a radius of 45 give -15 to 75 on x, and the same reach on the other
    // axes.
    for (int k = 0; k < 3; ++k) low[k] = std::min(low[k], p[k] - margin), high[k] = std::max(high[k], p[k] + margin);
  }
  void AddPoints(const std::vector<double>& points) {
    for (std::size_t i = 0; i + 2 < points.size(); i += 3) Add(&points[i]);
  }
  // One axis is enough to tell, as Add updates the three together.
  bool Empty() const { return low[0] > high[0]; }
  // The tolerance widens this box, so a void that touches it, or passes it by no more than the
  // tolerance, still counts as held.
  bool Holds(const Box& other, double tolerance) const {
    for (int k = 0; k < 3; ++k)
      if (other.low[k] < low[k] - tolerance || other.high[k] > high[k] + tolerance) return false;
    return true;
  }
};

// A box that holds the edge: its vertices, its curve's ends, and for curves that may reach beyond
// them the box of the whole curve (a circle's or ellipse's round its centre, a B-spline's poles).
void AddEdge(const QORExchangeMemEdge& edge, Box& box) {
  // The box may come out too large but must not come out too small: an oversized box lets a void
  // pass, an undersized one would refuse a valid solid.
  for (const QORExchangeMemVertex* v : {edge.Start(), edge.End()})
    if (v) box.Add(v->Position());
  const QORExchangeMemCurve* curve = edge.Curve();
  if (!curve) return;
  double first, second, p[3];
  // The ends are taken from the curve as well as from the vertices, since an edge may have no
  // vertices.
  edge.Range(first, second);
  curve->PointAt(first, p), box.Add(p);
  curve->PointAt(second, p), box.Add(p);
  // The whole circle is taken in even when the edge covers an arc, because an arc can bulge past
  // the points at its ends. A cube about the centre holds it whatever the direction of its axis.
  if (const auto* c = dynamic_cast<const QORExchangeMemCircle*>(curve)) box.Add(c->Centre(), c->Radius());
  if (const auto* e = dynamic_cast<const QORExchangeMemEllipse*>(curve))
    box.Add(e->Centre(), std::max(e->FirstSemiAxis(), e->SecondSemiAxis()));
  // With positive weights a B-spline stays within the convex hull of its poles, so their box holds
  // the curve without evaluating it.
  if (const auto* b = dynamic_cast<const QORExchangeMemBSplineCurve*>(curve)) box.AddPoints(b->Form().poles);
  if (const auto* l = dynamic_cast<const QORExchangeMemPolyLine*>(curve)) box.AddPoints(l->Points());
}

// Adds the surface's box where the surface is bounded; false for the surfaces whose faces may
// reach beyond their edges' boxes (revolutions, offsets), whose extent is not checked cheaply.
bool AddSurface(const QORExchangeMemSurface* surface, Box& box) {
  // A face without a surface counts as handled: its edges alone then stand for it.
  if (!surface) return true;
  // One such face would leave the outer box incomplete, so the caller gives up the comparison of
  // voids on false.
  if (dynamic_cast<const QORExchangeMemRevolution*>(surface) || dynamic_cast<const QORExchangeMemOffset*>(surface))
    return false;
  if (const auto* s = dynamic_cast<const QORExchangeMemSphere*>(surface)) box.Add(s->Centre(), s->Radius());
  // The tube's centre line runs at the major radius from the torus's centre and its surface lies
  // one minor radius from that line, so their sum holds the torus whatever its axis.
  if (const auto* t = dynamic_cast<const QORExchangeMemTorus*>(surface))
    box.Add(t->Centre(), t->MajorRadius() + t->MinorRadius());
  if (const auto* b = dynamic_cast<const QORExchangeMemBSplineSurface*>(surface)) box.AddPoints(b->Form().poles);
  if (const auto* m = dynamic_cast<const QORExchangeMemMeshSurface*>(surface)) box.AddPoints(m->Points());
  // Planes, cylinders, cones and extrusions arrive here without adding to the box; for them the
  // boxes of the edges have to do.
  return true;
}

// The checks of a volume over the shells `list` names: each shell is closed (each of its edges
// used twice, once each way), and each void lies within the box of the outer shell. Linear in
// the size of the shells.
template <class Topology>
void CheckVolume(const ElementReader& r, Topology& t, const QORExchangeMemBoundaryRepresentation& brep,
                 const Value& list, const Path& path) {
  // Edges made since the last call get counters at 0; the older counters are at 0 already, because
  // the check of a shell clears those it used.
  t.forward.resize(brep.edges.size(), 0);
  t.backward.resize(brep.edges.size(), 0);
  // Both helpers cut a slice from the flat lists without copying: from the start of the shell or
  // face to the start of the next one.
  const auto faces = [&](std::uint32_t shell) {
    return std::span<const std::uint32_t>(t.shellFaces.data() + t.shellFirst[shell],
                                          t.shellFirst[shell + 1] - t.shellFirst[shell]);
  };
  const auto uses = [&](std::uint32_t face) {
    return std::span<const std::uint32_t>(t.faceUses.data() + t.faceFirst[face], t.faceFirst[face + 1] - t.faceFirst[face]);
  };
  for (std::size_t k = 0; k < list.size(); ++k) {
    // The entry needs no check here: the caller has passed the list through RefList, which refuses
    // what is not the index of an existing shell.
    const auto shell = static_cast<std::uint32_t>(list[k].Integer());
    for (const std::uint32_t face : faces(shell))
      for (const std::uint32_t use : uses(face)) {
        // The lowest bit of a stored use is its direction and the rest is the edge's index: 15 is
        // edge 7 reversed, 14 is edge 7 forwards.
        std::uint8_t& count = (use & 1 ? t.backward : t.forward)[use >> 1];
        // Counting stops at 255. If the byte wrapped, 257 uses would come back to 1 and the edge
        // would pass as used once.
        count = static_cast<std::uint8_t>(std::min(count + 1, 255));
      }
    // The fault is put aside and thrown after the counters are cleared, so they are back at 0
    // whichever way this shell ends. The first bad edge in the shell's own order is the one
    // reported.
    std::string fault;
    for (const std::uint32_t face : faces(shell))
      for (const std::uint32_t use : uses(face)) {
        const std::uint32_t edge = use >> 1;
        // One use each way is the single pair accepted. A total of 2 that fails must be 2 and 0,
        // hence "twice the same way"; 2 and 1 reads "3 times". The seam of a cylinder passes, as
        // one face uses it both ways.
        const int forward = t.forward[edge], backward = t.backward[edge];
        if (fault.empty() && !(forward == 1 && backward == 1))
          fault = "shell " + std::to_string(shell) + " is not closed: edge " + std::to_string(edge) + " is used " +
                  (forward + backward == 1   ? std::string("once")
                   : forward + backward == 2 ? std::string("twice the same way")
                                             : std::to_string(forward + backward) + " times") +
                  " (a volume's shell uses each of its edges twice, once each way)";
      }
    // Clears just the edges of this shell, which keeps the cost in step with the shell and not
    // with the whole representation.
    for (const std::uint32_t face : faces(shell))
      for (const std::uint32_t use : uses(face)) t.forward[use >> 1] = t.backward[use >> 1] = 0;
    if (!fault.empty()) r.Fail(Index(path, k), fault);
  }
  // The first shell is the outer one and the rest are voids, so a list of one needs no comparison.
  if (list.size() < 2) return;
  Box outer;
  for (const std::uint32_t face : faces(static_cast<std::uint32_t>(list[0].Integer()))) {
    // One surface whose extent is not known ends the comparison for this volume: with an
    // incomplete outer box, a valid void might be refused.
    if (!AddSurface(brep.faces[face]->Surface(), outer)) return;
    for (const std::uint32_t use : uses(face)) AddEdge(*brep.edges[use >> 1], outer);
  }
  for (std::size_t k = 1; k < list.size(); ++k) {
    // The void is measured by its vertices alone, while the outer box takes in whole curves and
    // bounded surfaces. The comparison thus errs on the lenient side and refuses a void only for a
    // vertex beyond the outer box.
    Box inner;
    const auto shell = static_cast<std::uint32_t>(list[k].Integer());
    for (const std::uint32_t face : faces(shell))
      for (const std::uint32_t use : uses(face))
        for (const QORExchangeMemVertex* v : {brep.edges[use >> 1]->Start(), brep.edges[use >> 1]->End()})
          if (v) inner.Add(v->Position());
    // A void without vertices has an empty box and is passed over.
    if (!inner.Empty() && !outer.Holds(inner, QORExchangeBodyBuilder::kTolerance))
      r.Fail(Index(path, k), "void shell " + std::to_string(shell) +
                                 " reaches beyond the box of the outer shell (a void lies inside its solid)");
  }
}

}  // namespace

// Reads one element of the array `key` and makes it through the builder. Elements have to arrive
// in the order of the file, because an index in the file is a position in a pool and most
// references are resolved as soon as they are read. A fault throws DesignError and leaves behind
// what was made so far.
void BodyReader::Element(std::string_view key, const Value& value, const Path& path) {
  QORExchangeMemBoundaryRepresentation& brep = *representation_;
  const ElementReader r(*this, brep);
  // A key within the text stands for one array (one with escapes lies in the parser's memory).
  const std::string_view text = Lines().Source();
  // The same key may come in for element after element, so its lookup is remembered. Comparing
  // address and length is enough for a key inside the source text; the memory of a key with
  // escapes might hold another one next time, so that one is looked up at each call.
  const bool inText = key.data() >= text.data() && key.data() < text.data() + text.size();
  if (!inText || key.data() != lastKey_.data() || key.size() != lastKey_.size())
    lastKey_ = inText ? key : std::string_view(), lastArray_ = BodyArrayOf(key);
  const auto array = BodyArray(lastArray_);
  // Bodies, structures and items may name elements given after them: they are linked at the end.
  if (array == kBodies || array == kStructures || array == kItems) {
    // An item is a reference, checked when Finish resolves it. A body or a structure must be an
    // object already now.
    if (array != kItems && !value.is_object()) r.Fail(path, "expected an object");
    // Finish pairs the kept records with the pools by counting, so each structure or body kept
    // here must go with exactly one builder call below, in the same order.
    kept_.Keep(std::string(key), value, path);
    // A structure exists from here on, so that bodies and structures may name it.
    if (array == kStructures) builder_.Structure(r.Text(value, path, "type", true));
    if (array == kBodies) builder_.Body();
    return;
  }

  if (array == kPoints || array == kVertices) {
    // [x, y, z], or an object with the point and the element's fields.
    P3 p{0, 0, 0};
    // The short form [x, y, z] has no room for other fields, so Properties runs for the object
    // form alone, and there only when Keys saw one of the common fields.
    bool fields = false;
    if (value.is_array()) {
      r.NumbersOf(value, path, p.data(), 3);
      for (std::size_t k = 0; k < 3; ++k)
        if (!(std::fabs(p[k]) <= r.kSizeBox)) r.InBox(p[k], Index(path, k), " mm");
    } else {
      if (!value.is_object()) r.Fail(path, "expected [x, y, z] or an object");
      fields = r.Keys(value, path, {"point"}, {QOR_ELEMENT_FIELDS});
      p = r.Vec(value, path, "point");
    }
    // The cast gives both branches one type, the common base, which is also what Properties takes.
    QORExchangeMemElement& made =
        array == kPoints ? static_cast<QORExchangeMemElement&>(builder_.Point(p)) : builder_.Vertex(p);
    if (fields) r.Properties(value, path, made);
    return;
  }

  if (!value.is_object()) r.Fail(path, "expected an object");

  if (array == kCurves) {
    const bool fields =
        r.Keys(value, path, {"line", "circle", "ellipse", "bspline", "polyline", "range"}, {QOR_ELEMENT_FIELDS});
    // "range" is accepted by Keys but is not a kind, so it is left out of this list and read at
    // the end for whichever curve was made.
    const std::string_view kind = r.KindOf(value, path, {"line", "circle", "ellipse", "bspline", "polyline"}, "curve");
    const Value& d = value.at(kind);
    const Path at = Member(path, kind);
    QORExchangeMemCurve* curve = nullptr;
    if (kind == "line") {
      r.Keys(d, at, {"point", "direction"});
      curve = &builder_.Line(r.Vec(d, at, "point"), r.Direction(d, at, "direction"));
    } else if (kind == "circle") {
      r.Keys(d, at, {"centre", "axis", "x", "radius"});
      curve = &builder_.Circle(r.Vec(d, at, "centre"), r.Direction(d, at, "axis"), r.Direction(d, at, "x", false, {1, 0, 0}),
                               r.PositiveLength(d, at, "radius"));
    } else if (kind == "ellipse") {
      r.Keys(d, at, {"centre", "axis", "x", "semi_axes"});
      double semi[2];
      if (!r.Numbers(d, at, "semi_axes", semi, 2)) r.Fail(Member(at, "semi_axes"), "missing (required)");
      // Tested before Length, which by itself would let a 0 through. Neither axis has to be the
      // longer one.
      if (!(semi[0] > 0 && semi[1] > 0)) r.Fail(Member(at, "semi_axes"), "expected two numbers above 0");
      for (std::size_t k = 0; k < 2; ++k) r.Length(semi[k], Index(at, "semi_axes", k));
      curve = &builder_.Ellipse(r.Vec(d, at, "centre"), r.Direction(d, at, "axis"),
                                r.Direction(d, at, "x", false, {1, 0, 0}), semi[0], semi[1]);
    } else if (kind == "bspline") {
      r.Keys(d, at, {"degree", "poles", "weights", "knots"});
      QORNurbsCurve form;
      form.degree = r.Integer(d, at, "degree", 0);
      form.poles = r.Triples(d, at, "poles", 0, true);
      form.weights = r.NumberList(d, at, "weights", false);
      form.knots = r.NumberList(d, at, "knots", true);
      for (std::size_t i = 0; i < form.weights.size(); ++i)
        if (!(form.weights[i] > 0)) r.Fail(Index(at, "weights", i), "expected a weight above 0");
      // The second argument is the count of coordinates, three per pole, not of poles. The check
      // has to come before the builder call, which throws std::invalid_argument for data that
      // disagrees and has no path to tell where in the file the fault lies.
      if (const std::string fault = QORNurbsCheck(form.degree, form.poles.size(), form.weights.size(), form.knots);
          !fault.empty())
        r.Fail(at, fault);
      r.InBox(form.poles, Member(at, "poles"));
      r.Weights(form.weights, Member(at, "weights"));
      // Comes after the consistency check, so the finer rules on spacing and repetition meet knots
      // that already fit the degree and the poles.
      r.Knots(form.knots, form.degree, Member(at, "knots"));
      curve = &builder_.BSplineCurve(std::move(form));
    } else {
      r.Keys(d, at, {"points"});
      // A polyline needs two points at least. They are checked against the size box before they
      // are moved into the curve.
      std::vector<double> points = r.Triples(d, at, "points", 2, true);
      r.InBox(points, Member(at, "points"));
      curve = &builder_.PolyLine(std::move(points));
    }
    double range[2];
    if (r.Numbers(value, path, "range", range, 2)) {
      // Equal parameters pass. A range is not swapped to turn an edge round: the reversed flags of
      // the edge and of its uses do that.
      if (!(range[0] <= range[1])) r.Fail(Member(path, "range"), "the first parameter is above the second");
      r.Parameters(range, 2, Member(path, "range"));
      curve->SetRange(range[0], range[1]);
    }
    if (fields) r.Properties(value, path, *curve);
    return;
  }

  if (array == kSurfaces) {
    const bool fields = r.Keys(value, path,
                               {"plane", "cylinder", "cone", "sphere", "torus", "revolution", "extrusion", "offset",
                                "bspline", "mesh", "limits"},
                               {QOR_ELEMENT_FIELDS});
    const std::string_view kind = r.KindOf(value, path,
                                           {"plane", "cylinder", "cone", "sphere", "torus", "revolution", "extrusion",
                                            "offset", "bspline", "mesh"},
                                           "surface");
    const Value& d = value.at(kind);
    const Path at = Member(path, kind);
    QORExchangeMemSurface* surface = nullptr;
    // Read ahead of the kind, since five of the ten kinds take it. For the other five, Keys
    // refuses the field as unknown.
    const P3 x = r.Direction(d, at, "x", false, {1, 0, 0});
    if (kind == "plane") {
      r.Keys(d, at, {"origin", "normal", "x"});
      surface = &builder_.Plane(r.Vec(d, at, "origin"), r.Direction(d, at, "normal"), x);
    } else if (kind == "cylinder") {
      r.Keys(d, at, {"origin", "axis", "x", "radius"});
      surface = &builder_.Cylinder(r.Vec(d, at, "origin"), r.Direction(d, at, "axis"), x, r.PositiveLength(d, at, "radius"));
    } else if (kind == "cone") {
      r.Keys(d, at, {"origin", "axis", "x", "radius", "semi_angle", "direct"});
      // A radius of 0 is allowed, which puts the apex at the origin, so PositiveLength cannot be
      // used here; Length still refuses values between 0 and the resolution.
      const double radius = r.Real(d, at, "radius", 0.0, true);
      if (radius < 0) r.Fail(Member(at, "radius"), "expected a number of 0 or more");
      r.Length(radius, Member(at, "radius"));
      const double angle = r.Real(d, at, "semi_angle", 0.0, true);
      // An angle of 0 would make a cylinder and one of pi/2 a plane. The sign is free, so the cone
      // may widen or narrow along its axis.
      if (!(std::fabs(angle) > 0 && std::fabs(angle) < std::numbers::pi / 2))
        r.Fail(Member(at, "semi_angle"), "expected an angle between -pi/2 and pi/2, not 0");
      QORExchangeMemCone& cone = builder_.Cone(r.Vec(d, at, "origin"), r.Direction(d, at, "axis"), x, radius, angle);
      cone.SetDirect(r.Bool(d, at, "direct", true));
      surface = &cone;
    } else if (kind == "sphere") {
      r.Keys(d, at, {"centre", "axis", "x", "radius"});
      surface = &builder_.Sphere(r.Vec(d, at, "centre"), r.Direction(d, at, "axis"), x, r.PositiveLength(d, at, "radius"));
    } else if (kind == "torus") {
      r.Keys(d, at, {"centre", "axis", "x", "major_radius", "minor_radius", "kind"});
      const double major = r.Real(d, at, "major_radius", 0.0, true);
      // The major radius may be 0 and may be smaller than the minor one, the case in which the
      // torus meets itself; the minor radius must be above 0.
      if (major < 0) r.Fail(Member(at, "major_radius"), "expected a number of 0 or more");
      r.Length(major, Member(at, "major_radius"));
      QORExchangeMemTorus& torus = builder_.Torus(r.Vec(d, at, "centre"), r.Direction(d, at, "axis"), x, major,
                                                  r.PositiveLength(d, at, "minor_radius"));
      const int degeneracy = r.Integer(d, at, "kind", 0);
      if (degeneracy != 0 && degeneracy != 1) r.Fail(Member(at, "kind"), "expected 0 (outer) or 1 (inner)");
      torus.SetDegeneracyKind(degeneracy);
      surface = &torus;
    } else if (kind == "revolution") {
      r.Keys(d, at, {"curve", "axis_point", "axis_direction"});
      // The curve must have been read already. Ref is called as required, so the dereference
      // cannot meet a null.
      surface = &builder_.Revolution(*r.Ref(brep.curves, d, at, "curve", "curve", true), r.Vec(d, at, "axis_point"),
                                     r.Direction(d, at, "axis_direction"));
    } else if (kind == "extrusion") {
      r.Keys(d, at, {"curve", "direction"});
      surface = &builder_.Extrusion(*r.Ref(brep.curves, d, at, "curve", "curve", true), r.Direction(d, at, "direction"));
    } else if (kind == "offset") {
      r.Keys(d, at, {"basis", "distance"});
      // The basis is looked up before this surface joins the pool, so an offset can build on an
      // earlier offset but not on itself, and a chain of them comes to an end.
      QORExchangeMemSurface& basis = *r.Ref(brep.surfaces, d, at, "basis", "surface", true);
      surface = &builder_.Offset(basis, r.Length(r.Real(d, at, "distance", 0.0, true), Member(at, "distance")));
    } else if (kind == "bspline") {
      r.Keys(d, at, {"degrees", "counts", "poles", "weights", "u_knots", "v_knots"});
      QORNurbsSurface form;
      double degrees[2], counts[2];
      if (!r.Numbers(d, at, "degrees", degrees, 2)) r.Fail(Member(at, "degrees"), "missing (required)");
      if (!r.Numbers(d, at, "counts", counts, 2)) r.Fail(Member(at, "counts"), "missing (required)");
      // The limit of 1e6 keeps the casts to int in range and the product of the two counts at 1e12
      // at most. The message finds the field by value: where a bad count equals a degree, that
      // degree is bad as well, so naming the degrees is still right.
      for (const double v : {degrees[0], degrees[1], counts[0], counts[1]})
        if (v != std::floor(v) || v < 1 || v > 1e6)
          r.Fail(Member(at, v == degrees[0] || v == degrees[1] ? "degrees" : "counts"), "expected whole numbers above 0");
      form.uDegree = static_cast<int>(degrees[0]), form.vDegree = static_cast<int>(degrees[1]);
      form.uCount = static_cast<int>(counts[0]), form.vCount = static_cast<int>(counts[1]);
      form.poles = r.Triples(d, at, "poles", 0, true);
      const std::size_t n = static_cast<std::size_t>(form.uCount) * static_cast<std::size_t>(form.vCount);
      // The poles form a full grid: counts of 4 and 3 need 12 poles, that is 36 numbers.
      if (form.poles.size() != 3 * n)
        r.Fail(Member(at, "poles"), std::to_string(form.poles.size() / 3) + " poles where counts " +
                                        std::to_string(form.uCount) + " x " + std::to_string(form.vCount) + " need " +
                                        std::to_string(n));
      form.weights = r.NumberList(d, at, "weights", false);
      // Weights are either left out or given for the whole grid, one per pole.
      if (!form.weights.empty() && form.weights.size() != n)
        r.Fail(Member(at, "weights"), std::to_string(form.weights.size()) + " weights for " + std::to_string(n) + " poles");
      for (std::size_t i = 0; i < form.weights.size(); ++i)
        if (!(form.weights[i] > 0)) r.Fail(Index(at, "weights", i), "expected a weight above 0");
      form.uKnots = r.NumberList(d, at, "u_knots", true);
      form.vKnots = r.NumberList(d, at, "v_knots", true);
      // The curve check is used once per direction, with the number of poles along that direction
      // times 3, as it counts coordinates. The number of weights is passed as 0, since it belongs
      // to the whole grid and was compared above.
      for (const bool inU : {true, false}) {
        const std::string fault = QORNurbsCheck(inU ? form.uDegree : form.vDegree,
                                                3 * static_cast<std::size_t>(inU ? form.uCount : form.vCount), 0,
                                                inU ? form.uKnots : form.vKnots);
        if (!fault.empty()) r.Fail(Member(at, inU ? "u_knots" : "v_knots"), fault);
      }
      r.InBox(form.poles, Member(at, "poles"));
      r.Weights(form.weights, Member(at, "weights"));
      r.Knots(form.uKnots, form.uDegree, Member(at, "u_knots"));
      r.Knots(form.vKnots, form.vDegree, Member(at, "v_knots"));
      surface = &builder_.BSplineSurface(std::move(form));
    } else {
      r.Keys(d, at, {"points", "normals", "triangles", "normal_of_point"});
      // Normals are a list of their own, so several points may share one; at least one is needed
      // for the normal numbers to refer to.
      std::vector<double> points = r.Triples(d, at, "points", 3, true), normals = r.Triples(d, at, "normals", 1, true);
      r.InBox(points, Member(at, "points"));
      const std::size_t n = points.size() / 3, m = normals.size() / 3;
      std::vector<int> triangles, normalOf;
      const Value* t = r.Array(d, at, "triangles");
      if (!t) r.Fail(Member(at, "triangles"), "missing (required)");
      triangles.reserve(3 * t->size());
      for (std::size_t i = 0; i < t->size(); ++i)
        r.PointNumbers((*t)[i], Index(at, "triangles", i), n, 3, "point number", triangles);
      const Value* of = r.Array(d, at, "normal_of_point");
      if (!of) r.Fail(Member(at, "normal_of_point"), "missing (required)");
      // The entry at position i names the normal of point i, so there must be as many entries as
      // points.
      if (of->size() != n)
        r.Fail(Member(at, "normal_of_point"), std::to_string(of->size()) + " normal numbers for " + std::to_string(n) + " points");
      for (std::size_t i = 0; i < of->size(); ++i) {
        // With m normals the numbers run from 0 to m - 1. m is at least 1 because of the minimum
        // asked of Triples, so the bound in the message cannot wrap.
        if (!(*of)[i].IntegerIn(0, static_cast<long long>(m) - 1))
          r.Fail(Index(at, "normal_of_point", i), "expected a normal number from 0 to " + std::to_string(m - 1));
        normalOf.push_back(static_cast<int>((*of)[i].Integer()));
      }
      surface = &builder_.MeshSurface(std::move(points), std::move(normals), std::move(triangles), std::move(normalOf));
    }
    double limits[4];
    if (r.Numbers(value, path, "limits", limits, 4)) {
      // The minima come first and the maxima after them, hence the comparison of entry 0 with 2
      // and of 1 with 3: [0, 0, 1, 2] covers u from 0 to 1 and v from 0 to 2.
      if (!(limits[0] <= limits[2] && limits[1] <= limits[3]))
        r.Fail(Member(path, "limits"), "expected [u minimum, v minimum, u maximum, v maximum]");
      r.Parameters(limits, 4, Member(path, "limits"));
      surface->SetLimits(limits[0], limits[1], limits[2], limits[3]);
    }
    if (fields) r.Properties(value, path, *surface);
    return;
  }

  if (array == kEdges) {
    const bool fields = r.Keys(value, path, {"curve", "start", "end", "range", "reversed"}, {QOR_ELEMENT_FIELDS});
    // Curve, start and end may each be left out. Where a missing end matters it comes out later,
    // when Closes looks for a vertex or a point on the curve.
    QORExchangeMemCurve* curve = r.Ref(brep.curves, value, path, "curve", "curve", false);
    if (curve && curve->Kind() == QORExchangeElementKind::Wire) r.Fail(Member(path, "curve"), "a wire is no curve of an edge");
    // Left empty when the file gives no range, so the builder can tell that from a range of 0 to
    // 0.
    std::optional<std::array<double, 2>> range;
    double given[2];
    if (r.Numbers(value, path, "range", given, 2)) {
      if (!(given[0] <= given[1])) r.Fail(Member(path, "range"), "the first parameter is above the second");
      r.Parameters(given, 2, Member(path, "range"));
      range = std::array<double, 2>{given[0], given[1]};
    }
    QORExchangeMemEdge& edge =
        builder_.Edge(curve, r.Ref(brep.vertices, value, path, "start", "vertex", false),
                      r.Ref(brep.vertices, value, path, "end", "vertex", false), range,
                      r.Bool(value, path, "reversed", false));
    if (fields) r.Properties(value, path, edge);
    return;
  }

  if (array == kFaces) {
    const bool fields = r.Keys(value, path, {"surface", "reversed", "loops"}, {QOR_ELEMENT_FIELDS});
    // Made without loops first, because AddLoop hands back each loop, which is then checked and
    // given its own fields.
    QORExchangeMemFace& face = builder_.Face(r.Ref(brep.surfaces, value, path, "surface", "surface", true), {},
                                             r.Bool(value, path, "reversed", false));
    const Value* loops = r.Array(value, path, "loops");
    if (!loops || loops->empty()) r.Fail(Member(path, "loops"), "a face without a loop: a loop bounds every face");
    Topology& topology = *topology_;
    for (std::size_t i = 0; i < loops->size(); ++i) {
      const Path at = Index(path, "loops", i);
      const Value& loop = (*loops)[i];
      // Points at the list of uses in either form: the loop itself in the short one, its field
      // "edges" in the long one. The topology lists are filled from it.
      const Value* edges = &loop;
      QORExchangeMemLoop* made = nullptr;
      bool loopFields = false;
      if (loop.is_array()) {
        made = &face.AddLoop(r.Uses(loop, at));
      } else {
        if (!loop.is_object()) r.Fail(at, "expected an array of edge uses or an object");
        loopFields = r.Keys(loop, at, {"edges", "outer"}, {QOR_ELEMENT_FIELDS});
        edges = r.Array(loop, at, "edges");
        if (!edges) r.Fail(Member(at, "edges"), "missing (required)");
        std::optional<bool> outer;
        // Passed on only when the file gives it; otherwise `outer` stays empty and AddLoop
        // decides.
        if (loop.contains("outer")) outer = r.Bool(loop, at, "outer", i == 0);
        made = &face.AddLoop(r.Uses(*edges, Member(at, "edges")), outer);
      }
      r.Closes(made->Uses(), at);
      for (const Value& use : edges->Items()) {
        // The raw values can be used as they are, since Uses has just accepted them: an array here
        // has two entries and the second is a boolean.
        const bool reversed = use.is_array() && use[1].Bool();
        // Stored as twice the index plus the direction: [7, true] becomes 15 and a plain 7 becomes
        // 14. The uses of the face's further loops follow in the same slice, as a closed shell has
        // to count those too.
        topology.faceUses.push_back(static_cast<std::uint32_t>(2 * (use.is_array() ? use[0] : use).Integer()) + reversed);
      }
      if (loopFields) r.Properties(loop, at, *made);
    }
    // Added once per face, after its last loop: this entry ends the slice of this face and starts
    // that of the next. Without it the slices of later faces would no longer match their indexes.
    topology.faceFirst.push_back(static_cast<std::uint32_t>(topology.faceUses.size()));
    topology.faceInShell.push_back(0);
    if (fields) r.Properties(value, path, face);
    return;
  }

  if (array == kShells) {
    const bool fields = r.Keys(value, path, {"faces", "facets"}, {QOR_ELEMENT_FIELDS});
    const std::vector<QORExchangeMemFace*> faces = r.RefList(brep.faces, value, path, "faces", "face");
    // With facets alone the loop below does not run, so it does not matter that `list` may be null
    // then.
    if (faces.empty() && !value.contains("facets"))
      r.Fail(Member(path, "faces"), "a shell without a face (nor facets)");
    Topology& topology = *topology_;
    // shellFirst begins with one entry, so the first shell gets 1 and 0 stays free for faces not
    // listed yet.
    const auto number = static_cast<std::uint32_t>(topology.shellFirst.size());  // the shell's index + 1
    const Value* list = value.Find("faces");
    for (std::size_t i = 0; i < faces.size(); ++i) {
      const auto face = static_cast<std::uint32_t>((*list)[i].Integer());
      // The mark finds a repeat in one step and needs no clearing, since every shell has its own
      // number. The same face in two different shells is accepted; the later number replaces the
      // earlier.
      if (topology.faceInShell[face] == number)
        r.Fail(Index(path, "faces", i), "face " + std::to_string(face) + " is listed twice in the shell");
      topology.faceInShell[face] = number;
      topology.shellFaces.push_back(face);
    }
    // Added for a shell of facets alone as well, so that the indexes of shells keep matching the
    // pool.
    topology.shellFirst.push_back(static_cast<std::uint32_t>(topology.shellFaces.size()));
    QORExchangeMemShell& shell = builder_.Shell(faces);
    if (const Value* f = r.Object(value, path, "facets")) shell.SetFacets(r.Facets(*f, Member(path, "facets")));
    if (fields) r.Properties(value, path, shell);
    return;
  }

  if (array == kVolumes) {
    const bool fields =
        r.Keys(value, path, {"shells", "facets", "extrusion", "revolution", "swept_disk"}, {QOR_ELEMENT_FIELDS});
    const std::vector<QORExchangeMemShell*> shells = r.RefList(brep.shells, value, path, "shells", "shell");
    // A volume without shells skips the check, as it may be given by facets or a swept form. With
    // shells, the check runs before the volume is made and works on the topology noted while the
    // faces and shells were read.
    if (!shells.empty()) CheckVolume(r, *topology_, brep, *value.Find("shells"), Member(path, "shells"));
    QORExchangeMemVolume& volume = builder_.Volume(shells);
    if (const Value* f = r.Object(value, path, "facets")) volume.SetFacets(r.Facets(*f, Member(path, "facets")));
    int swept = 0;
    // Counted by name ahead of reading, since the chain of branches below would otherwise take the
    // first form and pass over the others in silence.
    for (const char* k : {"extrusion", "revolution", "swept_disk"}) swept += value.contains(k) ? 1 : 0;
    if (swept > 1) r.Fail(path, "a volume has one swept form at most");
    QORExchangeSweptSolid s;
    // Fills the placement in `s`, with the origin, z and x as defaults. It has to be called before
    // SetSwept, to which `s` is moved.
    auto placement = [&](const Value& d, const Path& at) {
      const P3 location = r.Vec(d, at, "location", false), axis = r.Direction(d, at, "axis", false, {0, 0, 1}),
               ref = r.Direction(d, at, "x", false, {1, 0, 0});
      std::copy(location.begin(), location.end(), s.location);
      std::copy(axis.begin(), axis.end(), s.axis);
      std::copy(ref.begin(), ref.end(), s.referenceDirection);
    };
    if (const Value* d = r.Object(value, path, "extrusion")) {
      const Path at = Member(path, "extrusion");
      r.Keys(*d, at, {"profile", "direction", "depth", "location", "axis", "x"});
      s.kind = QORExchangeSweptSolid::Kind::Extrusion;
      const Value* profile = r.Object(*d, at, "profile");
      if (!profile) r.Fail(Member(at, "profile"), "missing (required)");
      s.profile = r.Profile(*profile, Member(at, "profile"));
      const P3 dir = r.Direction(*d, at, "direction");
      std::copy(dir.begin(), dir.end(), s.direction);
      s.depth = r.PositiveLength(*d, at, "depth");
      placement(*d, at);
      volume.SetSwept(std::move(s));
    } else if (const Value* d = r.Object(value, path, "revolution")) {
      const Path at = Member(path, "revolution");
      r.Keys(*d, at, {"profile", "axis_point", "axis_direction", "angle", "location", "axis", "x"});
      s.kind = QORExchangeSweptSolid::Kind::Revolution;
      const Value* profile = r.Object(*d, at, "profile");
      if (!profile) r.Fail(Member(at, "profile"), "missing (required)");
      s.profile = r.Profile(*profile, Member(at, "profile"));
      const P3 point = r.Vec(*d, at, "axis_point"), dir = r.Direction(*d, at, "axis_direction");
      std::copy(point.begin(), point.end(), s.axisPoint);
      std::copy(dir.begin(), dir.end(), s.axisDirection);
      s.angle = r.Positive(*d, at, "angle");
      placement(*d, at);
      volume.SetSwept(std::move(s));
    } else if (const Value* d = r.Object(value, path, "swept_disk")) {
      const Path at = Member(path, "swept_disk");
      r.Keys(*d, at, {"directrix", "radius", "inner_radius", "start", "end"});
      s.kind = QORExchangeSweptSolid::Kind::SweptDisk;
      // A swept disk takes no profile and no placement; its directrix is one of the curves read
      // earlier.
      s.directrix = r.Ref(brep.curves, *d, at, "directrix", "curve", true);
      s.radius = r.PositiveLength(*d, at, "radius");
      // Length accepts the fallback of 0, so the inner radius can be left out.
      s.innerRadius = r.Length(r.Real(*d, at, "inner_radius", 0.0), Member(at, "inner_radius"));
      // 0 when absent, and the writer leaves out a start or end of 0, so the two agree.
      s.start = r.Real(*d, at, "start", 0.0);
      s.end = r.Real(*d, at, "end", 0.0);
      volume.SetSwept(std::move(s));
    }
    if (fields) r.Properties(value, path, volume);
    return;
  }

  if (array == kWires) {
    const bool fields = r.Keys(value, path, {"edges"}, {QOR_ELEMENT_FIELDS});
    const Value* edges = r.Array(value, path, "edges");
    if (!edges) r.Fail(Member(path, "edges"), "missing (required)");
    // Unlike a face's loop, the uses of a wire are not put through Closes, so a wire may stay
    // open.
    QORExchangeMemWire& wire = builder_.Wire(r.Uses(*edges, Member(path, "edges")));
    if (fields) r.Properties(value, path, wire);
    return;
  }

  if (array == kAxes) {
    const bool fields = r.Keys(value, path, {"origin", "axis", "x"}, {QOR_ELEMENT_FIELDS});
    QORExchangeMemAxisSystem& axes = builder_.AxisSystem(
        r.Vec(value, path, "origin"), r.Direction(value, path, "axis", false, {0, 0, 1}),
        r.Direction(value, path, "x", false, {1, 0, 0}));
    if (fields) r.Properties(value, path, axes);
    return;
  }
  // Reached for a key that names none of the arrays, since the branches above all return.
  r.Fail(path, "unknown array of a boundary representation");
}

// To be called once, after the last Element: it fills the structures, bodies and items from the
// kept records, and a second call would add their contents again. By now the pools are complete,
// so a record may name elements that stand after it in the file. The children of structures are
// linked last, behind a test for cycles.
QORExchangeMemBoundaryRepresentation_var BodyReader::Finish(const QORUnicodeString& name) {
  QORExchangeMemBoundaryRepresentation& brep = *representation_;
  brep.SetName(name);
  const ElementReader r(*this, brep);
  std::size_t structure = 0, body = 0;
  std::vector<const KeptRecords::Record*> structureRecords;
  std::vector<std::vector<std::size_t>> childrenOf;  // linked once no structure contains itself
  std::unordered_map<const QORExchangeMemBodyStructure*, std::size_t> position;
  // Turns a structure found by reference back into its index, which is what the cycle test works
  // with.
  for (std::size_t i = 0; i < brep.structures.size(); ++i) position.emplace(brep.structures[i].Get(), i);
  for (const KeptRecords::Record& record : kept_.Records()) {
    const Value& value = record.value;
    // The path is rebuilt from what was kept with the record, so that a fault found this late can
    // still be given its place in the file.
    const Path path(record.path, &record.value, record.value.Offset());
    if (record.key == "structures") {
      // The n-th kept structure is the n-th in the pool, because Element made both together;
      // bodies are counted in the same way.
      QORExchangeMemBodyStructure& s = *brep.structures[structure++];
      // These records, childrenOf and the pool share one index, which lets the cycle test name the
      // record at fault.
      structureRecords.push_back(&record);
      const bool fields = r.Keys(value, path, {"type", "elements", "children"}, {QOR_ELEMENT_FIELDS});
      const Value* elements = r.Array(value, path, "elements");
      for (std::size_t i = 0; elements && i < elements->size(); ++i) {
        const Path at = Index(path, "elements", i);
        QORExchangeMemElement& element = r.Element((*elements)[i], at);
        // A body holds its structures: one of them holding a body would hold it forever.
        if (element.Kind() == QORExchangeElementKind::Body || element.Kind() == QORExchangeElementKind::Structure)
          r.Fail(at, "a structure groups geometry and topology, not bodies or structures");
        s.AddElement(element);
      }
      // An entry is added even for a structure without children, to keep the indexes in step.
      std::vector<std::size_t>& children = childrenOf.emplace_back();
      for (QORExchangeMemBodyStructure* child : r.RefList(brep.structures, value, path, "children", "structure"))
        children.push_back(position.at(child));
      if (fields) r.Properties(value, path, s);
    } else if (record.key == "bodies") {
      QORExchangeMemBody& b = *brep.bodies[body++];
      const bool fields =
          r.Keys(value, path, {"volumes", "shells", "wires", "edges", "points", "structures"}, {QOR_ELEMENT_FIELDS});
      for (QORExchangeMemVolume* v : r.RefList(brep.volumes, value, path, "volumes", "volume")) b.AddVolume(*v);
      for (QORExchangeMemShell* s : r.RefList(brep.shells, value, path, "shells", "shell")) b.AddOpenShell(*s);
      if (const Value* wires = r.Array(value, path, "wires"))
        for (std::size_t i = 0; i < wires->size(); ++i) {
          const Path at = Index(path, "wires", i);
          const Value& w = (*wires)[i];
          // A bare number is an index among the wires. Another curve is given as a reference such
          // as {"curve": 2}, which goes on to Element below.
          if (w.is_number_integer()) {
            b.AddLonelyWire(r.At(brep.wires, w, at, "wire"));
            continue;
          }
          // Of the elements a reference can name, those derived from the curve class pass; for the
          // others, an edge for example, the cast gives null.
          auto* curve = dynamic_cast<QORExchangeMemCurve*>(&r.Element(w, at));
          if (!curve) r.Fail(at, "a lonely wire is a wire or a curve");
          b.AddLonelyWire(*curve);
        }
      for (QORExchangeMemEdge* e : r.RefList(brep.edges, value, path, "edges", "edge")) b.AddLonelyEdge(*e);
      // The "points" of a body are indexes into the vertices, not into the points of the
      // representation.
      for (QORExchangeMemVertex* v : r.RefList(brep.vertices, value, path, "points", "vertex")) b.AddLonelyPoint(*v);
      for (QORExchangeMemBodyStructure* s : r.RefList(brep.structures, value, path, "structures", "structure"))
        b.AddStructure(*s);
      if (fields) r.Properties(value, path, b);
    } else {
      brep.AddItem(r.Element(value, path));
    }
  }
  // A structure that contains itself through others would make the geometrical-set pass endless
  // (and would never be freed): the children are linked only once there is no such cycle.
  std::vector<int> state(childrenOf.size(), 0);  // 0 new, 1 on the path, 2 done
  for (std::size_t start = 0; start < childrenOf.size(); ++start) {
    if (state[start]) continue;
    // A depth-first search with a stack of its own, so that deep nesting of structures does not
    // use up the call stack.
    std::vector<std::pair<std::size_t, std::size_t>> stack{{start, 0}};  // structure, next child
    state[start] = 1;
    while (!stack.empty()) {
      auto& [at, next] = stack.back();
      // With its children done, a structure turns to 2. It may be met again through another
      // parent, which is sharing and not a cycle.
      if (next == childrenOf[at].size()) {
        state[at] = 2;
        stack.pop_back();
        continue;
      }
      // `next` moves on before the child is visited, so the search continues with the following
      // child when it comes back to this structure.
      const std::size_t child = childrenOf[at][next++];
      // A child still on the path closes a cycle. Where 0 holds 1 and 1 holds 0, the path is 0, 1
      // when child 0 turns up with state 1, and the fault is raised at structure 1. A structure
      // that lists itself is caught at once.
      if (state[child] == 1) {
        const KeptRecords::Record& record = *structureRecords[at];
        const Path path(record.path, &record.value, record.value.Offset());
        r.Fail(Member(path, "children"), "a structure cannot contain itself");
      }
      if (state[child] == 0) {
        state[child] = 1;
        // This may move the stack's memory, so `at` and `next`, which refer into it, must not be
        // used after this line.
        stack.emplace_back(child, 0);
      }
    }
  }
  for (std::size_t i = 0; i < childrenOf.size(); ++i)
    for (const std::size_t child : childrenOf[i]) brep.structures[i]->AddChild(*brep.structures[child]);
  return representation_;
}

// ---------------------------------------------------------------------------------------------
// Writing bodies

namespace {

// Writes the pools as JSON arrays in the layout that BodyReader reads. The constructor numbers the
// elements once; the functions for single elements then put those numbers in place of pointers and
// return a JSON value, which Array and Write send to the stream.
class BodyWriter {
 public:
  // Each pool is numbered from 0 on its own, so an index has a meaning only together with the kind
  // of element. The map holds plain pointers, so the representation must stay alive and unchanged
  // while the writer is in use.
  BodyWriter(std::ostream& out, const QORExchangeMemBoundaryRepresentation& brep, int indent)
      : out_(out), brep_(brep), pad_(static_cast<std::size_t>(indent), ' ') {
    Number(brep.points);
    Number(brep.curves);
    Number(brep.surfaces);
    Number(brep.vertices);
    Number(brep.edges);
    Number(brep.faces);
    Number(brep.shells);
    Number(brep.volumes);
    Number(brep.wires);
    Number(brep.axisSystems);
    Number(brep.structures);
    Number(brep.bodies);
    // Notes the end vertices of edges on tessellated curves, so that Properties can leave out
    // their mark.
    for (const QORExchangeMemEdge_var& edge : brep.edges)
      if (edge->Curve() && edge->Curve()->IsTessellatedGeometry())
        for (const QORExchangeMemVertex* v : {edge->Start(), edge->End()})
          if (v) implied_.insert(v);
  }

  void Write() {
    // The order matters, as the reader resolves references to elements read before: curves come
    // ahead of surfaces and edges, vertices ahead of edges, edges ahead of faces, then shells and
    // volumes. Structures, bodies and items are linked at the end of reading and do not depend on
    // it in the same way.
    Array("points", brep_.points, [&](const QORExchangeMemPoint& p) { return PointLike(p, p.Position()); });
    Array("curves", brep_.curves, [&](const QORExchangeMemCurve& c) { return Curve(c); });
    Array("surfaces", brep_.surfaces, [&](const QORExchangeMemSurface& s) { return Surface(s); });
    Array("vertices", brep_.vertices, [&](const QORExchangeMemVertex& v) { return PointLike(v, v.Position()); });
    Array("edges", brep_.edges, [&](const QORExchangeMemEdge& e) { return Edge(e); });
    Array("faces", brep_.faces, [&](const QORExchangeMemFace& f) { return Face(f); });
    Array("shells", brep_.shells, [&](const QORExchangeMemShell& s) { return Shell(s); });
    Array("volumes", brep_.volumes, [&](const QORExchangeMemVolume& v) { return Volume(v); });
    Array("wires", brep_.wires, [&](const QORExchangeMemWire& w) {
      ojson o = {{"edges", Uses(w.Uses())}};
      Properties(o, w);
      return o;
    });
    Array("axes", brep_.axisSystems, [&](const QORExchangeMemAxisSystem& a) {
      ojson o = {{"origin", V(a.Origin())}, {"axis", V(a.Axis())}, {"x", V(a.XDirection())}};
      Properties(o, a);
      return o;
    });
    Array("structures", brep_.structures, [&](const QORExchangeMemBodyStructure& s) { return Structure(s); });
    Array("bodies", brep_.bodies, [&](const QORExchangeMemBody& b) { return Body(b); });
    // Items go out as references to elements of the arrays above, not as elements of their own.
    if (brep_.HasItems()) {
      ojson items = ojson::array();
      for (const QORExchangeMemElement_var& e : brep_.Items()) items.push_back(Reference(*e));
      out_ << ",\n" << pad_ << "\"items\": " << items.dump();
    }
  }

 private:
  template <class T>
  void Number(const std::vector<QORVar<T>>& pool) {
    // The cast to the base class comes before the pointer is stored, so that a lookup by base
    // pointer finds it whichever class the pool holds.
    for (std::size_t i = 0; i < pool.size(); ++i) index_.emplace(static_cast<const QORExchangeMemElement*>(pool[i].Get()), i);
  }
  long long IndexOf(const QORExchangeMemElement* e) const {
    const auto it = index_.find(e);
    // -1 tells that the element is in none of the numbered pools.
    return it == index_.end() ? -1 : static_cast<long long>(it->second);
  }

  template <class T, class F>
  void Array(const char* key, const std::vector<QORVar<T>>& pool, F&& element) {
    // An empty pool leaves out its key, which reads back as no elements of that kind.
    if (pool.empty()) return;
    // The comma comes first, so the caller must have written a member of the same object before
    // the arrays. Elements go one to a line.
    out_ << ",\n" << pad_ << "\"" << key << "\": [";
    for (std::size_t i = 0; i < pool.size(); ++i) out_ << (i ? ",\n" : "\n") << pad_ << "  " << element(*pool[i]).dump();
    out_ << "\n" << pad_ << "]";
  }

  static ojson V(const double* v, int n = 3) {
    ojson a = ojson::array();
    for (int i = 0; i < n; ++i) a.push_back(v[i]);
    return a;
  }
  static ojson Triples(const std::vector<double>& values) {
    ojson a = ojson::array();
    // The flat list is cut into points again: six numbers become two arrays of three.
    for (std::size_t i = 0; i + 2 < values.size(); i += 3) a.push_back({values[i], values[i + 1], values[i + 2]});
    return a;
  }

  void Properties(ojson& o, const QORExchangeMemElement& e) const {
    const QORExchangeMemAttributes* a = e.AttributesIfAny();
    // Elements without attributes end here, which keeps them free of extra fields and lets
    // PointLike and Face choose their short forms.
    if (!a) return;
    if (!a->name.IsEmpty()) o["name"] = a->name.ToUTF8();
    if (a->colour) o["colour"] = V(a->colour->data());
    if (a->opacity) o["opacity"] = *a->opacity;
    // Flags go out only when they differ from what an absent field stands for: shown, composed,
    // not construction, not tessellated.
    if (a->hidden) o["show"] = false;
    // The reader accepts layers from 0 up; a negative number stands for no layer and is left out.
    if (a->layer >= 0) o["layer"] = a->layer;
    if (!a->groups.IsEmpty()) {
      ojson g = ojson::array();
      for (const QORUnicodeString& name : a->groups) g.push_back(name.ToUTF8());
      o["groups"] = g;
    }
    if (!a->identifier.IsEmpty()) o["id"] = a->identifier.ToUTF8();
    if (a->modellerId) o["modeller_id"] = *a->modellerId;
    if (a->construction) o["construction"] = true;
    if (a->tessellated && !ImpliedTessellated(e)) o["tessellated"] = true;
    if (!a->compose) o["compose"] = false;
    if (a->lineWidth) o["line_width"] = *a->lineWidth;
    if (a->lineType) o["line_type"] = *a->lineType;
    if (a->markerType) o["marker"] = *a->markerType;
    if (!a->userProperties.IsEmpty()) {
      ojson entries = ojson::array();
      const QORExchangePropertyLists& l = a->userProperties;
      // These lists count from 1. The same index picks the name, value, type, formatted text and
      // group of one entry.
      for (int i = 1; i <= l.names.Size(); ++i) {
        ojson entry = {{"name", l.names[i].ToUTF8()}};
        // Empty texts are left out, since the reader turns an absent text into an empty one. The
        // name is compulsory there, so it is written whatever it holds.
        for (const auto& [key, list] : {std::pair{"value", &l.values}, {"type", &l.types}, {"formatted", &l.formattedValues},
                                        {"group", &l.groups}})
          if (!(*list)[i].IsEmpty()) entry[key] = (*list)[i].ToUTF8();
        entries.push_back(entry);
      }
      o["user_properties"] = entries;
    }
    if (!a->validation.IsEmpty()) {
      const QORExchangeValidationData& v = a->validation;
      // An unset figure is left out and not written as 0, so it is unset again after reading.
      ojson block = ojson::object();
      if (v.volume) block["volume"] = *v.volume;
      if (v.area) block["area"] = *v.area;
      if (v.length) block["length"] = *v.length;
      if (v.centre) block["centre"] = V(v.centre->data());
      if (v.box) block["box"] = V(v.box->data(), 6);
      o["validation"] = block;
    }
    if (!a->smoothPoints.empty() || !a->sharpPoints.empty()) {
      ojson block = ojson::object();
      for (const auto& [key, points] : {std::pair{"smooth", &a->smoothPoints}, {"sharp", &a->sharpPoints}}) {
        if (points->empty()) continue;
        ojson list = ojson::array();
        for (const auto& p : *points) list.push_back(V(p.data(), 4));
        block[key] = list;
      }
      o["sampling_points"] = block;
    }
    if (!a->raise.empty()) o["raise"] = a->raise;
    // Take is not written; the other two modes are named as the reader expects them.
    if (a->release == QORExchangeReleaseMode::Refuse) o["release"] = "refuse";
    if (a->release == QORExchangeReleaseMode::None) o["release"] = "none";
  }
  // The builder marks the vertices of a tessellated edge: the file need not say so.
  bool ImpliedTessellated(const QORExchangeMemElement& e) const { return implied_.contains(&e); }

  ojson PointLike(const QORExchangeMemElement& e, const double* p) const {
    ojson o = {{"point", V(p)}};
    Properties(o, e);
    // A single field means that Properties added nothing, so the point can go out in the short
    // form [x, y, z].
    return o.size() == 1 ? V(p) : o;
  }

  ojson Curve(const QORExchangeMemCurve& c) const {
    ojson o = ojson::object();
    // The class is found by trying the casts in turn; the field that a branch writes is the kind
    // that KindOf looks for.
    if (const auto* l = dynamic_cast<const QORExchangeMemLine*>(&c)) {
      o["line"] = {{"point", V(l->Point())}, {"direction", V(l->Direction())}};
    } else if (const auto* k = dynamic_cast<const QORExchangeMemCircle*>(&c)) {
      o["circle"] = {{"centre", V(k->Centre())}, {"axis", V(k->Axis())}, {"x", V(k->XDirection())}, {"radius", k->Radius()}};
    } else if (const auto* e = dynamic_cast<const QORExchangeMemEllipse*>(&c)) {
      o["ellipse"] = {{"centre", V(e->Centre())}, {"axis", V(e->Axis())}, {"x", V(e->XDirection())},
                      {"semi_axes", {e->FirstSemiAxis(), e->SecondSemiAxis()}}};
    } else if (const auto* b = dynamic_cast<const QORExchangeMemBSplineCurve*>(&c)) {
      ojson d = {{"degree", b->Form().degree}, {"poles", Triples(b->Form().poles)}};
      // Weights are written for a rational form only. Left out, they read back as an empty list.
      if (b->Form().IsRational()) d["weights"] = b->Form().weights;
      d["knots"] = b->Form().knots;
      o["bspline"] = d;
    } else if (const auto* p = dynamic_cast<const QORExchangeMemPolyLine*>(&c)) {
      o["polyline"] = {{"points", Triples(p->Points())}};
    }
    // The range stands beside the kind and not within it, which is where the reader looks for it.
    if (c.HasRange()) {
      double a, b;
      c.Range(a, b);
      o["range"] = {a, b};
    }
    Properties(o, c);
    return o;
  }

  ojson Surface(const QORExchangeMemSurface& s) const {
    ojson o = ojson::object();
    if (const auto* p = dynamic_cast<const QORExchangeMemPlane*>(&s)) {
      o["plane"] = {{"origin", V(p->Origin())}, {"normal", V(p->Normal())}, {"x", V(p->XDirection())}};
    } else if (const auto* c = dynamic_cast<const QORExchangeMemCylinder*>(&s)) {
      o["cylinder"] = {{"origin", V(c->Origin())}, {"axis", V(c->Axis())}, {"x", V(c->XDirection())}, {"radius", c->Radius()}};
    } else if (const auto* k = dynamic_cast<const QORExchangeMemCone*>(&s)) {
      ojson d = {{"origin", V(k->Origin())}, {"axis", V(k->Axis())}, {"x", V(k->XDirection())},
                 {"radius", k->Radius()}, {"semi_angle", k->SemiAngle()}};
      // The default is left out: the reader takes a cone without this field as direct. The kind of
      // a torus is treated alike, with 0 as its default.
      if (!k->IsDirect()) d["direct"] = false;
      o["cone"] = d;
    } else if (const auto* sp = dynamic_cast<const QORExchangeMemSphere*>(&s)) {
      o["sphere"] = {{"centre", V(sp->Centre())}, {"axis", V(sp->Axis())}, {"x", V(sp->XDirection())}, {"radius", sp->Radius()}};
    } else if (const auto* t = dynamic_cast<const QORExchangeMemTorus*>(&s)) {
      ojson d = {{"centre", V(t->Centre())}, {"axis", V(t->Axis())}, {"x", V(t->XDirection())},
                 {"major_radius", t->MajorRadius()}, {"minor_radius", t->MinorRadius()}};
      if (t->DegeneracyKind() != 0) d["kind"] = t->DegeneracyKind();
      o["torus"] = d;
    } else if (const auto* r = dynamic_cast<const QORExchangeMemRevolution*>(&s)) {
      // The swept curve is written as its index among the curves, which precede the surfaces in
      // the file.
      o["revolution"] = {{"curve", IndexOf(&r->SweptCurve())}, {"axis_point", V(r->AxisPoint())},
                         {"axis_direction", V(r->AxisDirection())}};
    } else if (const auto* e = dynamic_cast<const QORExchangeMemExtrusion*>(&s)) {
      o["extrusion"] = {{"curve", IndexOf(&e->SweptCurve())}, {"direction", V(e->Direction())}};
    } else if (const auto* f = dynamic_cast<const QORExchangeMemOffset*>(&s)) {
      o["offset"] = {{"basis", IndexOf(&f->Basis())}, {"distance", f->Distance()}};
    } else if (const auto* b = dynamic_cast<const QORExchangeMemBSplineSurface*>(&s)) {
      const QORNurbsSurface& form = b->Form();
      ojson d = {{"degrees", {form.uDegree, form.vDegree}}, {"counts", {form.uCount, form.vCount}},
                 {"poles", Triples(form.poles)}};
      if (form.IsRational()) d["weights"] = form.weights;
      d["u_knots"] = form.uKnots;
      d["v_knots"] = form.vKnots;
      o["bspline"] = d;
    } else if (const auto* m = dynamic_cast<const QORExchangeMemMeshSurface*>(&s)) {
      ojson triangles = ojson::array();
      for (std::size_t i = 0; i + 2 < m->Triangles().size(); i += 3)
        triangles.push_back({m->Triangles()[i], m->Triangles()[i + 1], m->Triangles()[i + 2]});
      o["mesh"] = {{"points", Triples(m->Points())}, {"normals", Triples(m->Normals())}, {"triangles", triangles},
                   {"normal_of_point", m->NormalOfPoint()}};
    }
    if (s.HasLimits()) {
      double l[4];
      s.Limits(l);
      o["limits"] = V(l, 4);
    }
    Properties(o, s);
    return o;
  }

  ojson Uses(const std::vector<QORExchangeEdgeUseData>& uses) const {
    ojson a = ojson::array();
    for (const QORExchangeEdgeUseData& use : uses) {
      const long long i = IndexOf(use.edge.Get());
      // A forward use goes out as a bare index and a reversed one as [index, true], two forms that
      // Use of the reader accepts.
      if (use.reversed)
        a.push_back({i, true});
      else
        a.push_back(i);
    }
    return a;
  }

  ojson Edge(const QORExchangeMemEdge& e) const {
    ojson o = ojson::object();
    // Absent references are left out and not written as null, because the reader takes a field
    // that is present as an index.
    if (e.Curve()) o["curve"] = IndexOf(e.Curve());
    if (e.Start()) o["start"] = IndexOf(e.Start());
    if (e.End()) o["end"] = IndexOf(e.End());
    if (e.HasRange()) {
      double a, b;
      e.Range(a, b);
      o["range"] = {a, b};
    }
    if (e.IsReversed()) o["reversed"] = true;
    Properties(o, e);
    return o;
  }

  ojson Face(const QORExchangeMemFace& f) const {
    ojson o = ojson::object();
    if (f.Surface()) o["surface"] = IndexOf(f.Surface());
    if (f.IsReversed()) o["reversed"] = true;
    ojson loops = ojson::array();
    for (std::size_t i = 0; i < f.Loops().size(); ++i) {
      const QORExchangeMemLoop& loop = *f.Loops()[i];
      ojson l = ojson::object();
      // The loop's own fields and the outer flag are collected first. If there are none, the loop
      // goes out as a bare array of uses.
      Properties(l, loop);
      // By position the first loop is the outer one. The flag is written when a loop departs from
      // that: true on a later loop, or false on the first.
      if (loop.IsOuterLoop() != (i == 0)) l["outer"] = loop.IsOuterLoop();
      if (l.empty()) {
        loops.push_back(Uses(loop.Uses()));
      } else {
        l["edges"] = Uses(loop.Uses());
        loops.push_back(l);
      }
    }
    if (!loops.empty()) o["loops"] = loops;
    Properties(o, f);
    return o;
  }

  static ojson FacetsOf(const QORExchangeFacets& facets) {
    ojson triangles = ojson::array();
    for (std::size_t i = 0; i + 2 < facets.triangles.size(); i += 3)
      triangles.push_back({facets.triangles[i], facets.triangles[i + 1], facets.triangles[i + 2]});
    ojson o = {{"points", Triples(facets.points)}, {"triangles", triangles}};
    // Tells whether a real colour was met; without one the whole list is dropped instead of being
    // written as nulls.
    bool any = false;
    ojson colours = ojson::array();
    for (std::size_t i = 0; i + 3 < facets.colours.size(); i += 4) {
      // A negative first number marks a triangle without a colour, as Facets stores it. The null
      // keeps the colours that follow at their triangles.
      if (facets.colours[i] < 0) {
        colours.push_back(nullptr);
        continue;
      }
      any = true;
      colours.push_back({facets.colours[i], facets.colours[i + 1], facets.colours[i + 2], facets.colours[i + 3]});
    }
    if (any) o["colours"] = colours;
    return o;
  }

  template <class T>
  ojson Indexes(const std::vector<QORVar<T>>& elements) const {
    ojson a = ojson::array();
    for (const auto& e : elements) a.push_back(IndexOf(e.Get()));
    return a;
  }

  ojson Shell(const QORExchangeMemShell& s) const {
    ojson o = {{"faces", Indexes(s.Faces())}};
    if (s.Facets()) o["facets"] = FacetsOf(*s.Facets());
    Properties(o, s);
    return o;
  }

  ojson Volume(const QORExchangeMemVolume& v) const {
    ojson o = {{"shells", Indexes(v.Shells())}};
    if (v.Facets()) o["facets"] = FacetsOf(*v.Facets());
    if (const QORExchangeSweptSolid* s = v.Swept()) {
      ojson profile = ojson::object();
      if (s->profile) {
        // The profile's curves are given by index, so they must be in the curves of this
        // representation, as a circle made by the builder is.
        profile["outer"] = IndexOf(&s->profile->Outer());
        if (!s->profile->Inner().empty()) profile["inner"] = Indexes(s->profile->Inner());
      }
      // Shared by the two forms that have a profile. The placement is written in full even where
      // it equals the reader's defaults.
      auto placement = [&](ojson& d) {
        d["location"] = V(s->location);
        d["axis"] = V(s->axis);
        d["x"] = V(s->referenceDirection);
      };
      using K = QORExchangeSweptSolid::Kind;
      if (s->kind == K::Extrusion) {
        ojson d = {{"profile", profile}, {"direction", V(s->direction)}, {"depth", s->depth}};
        placement(d);
        o["extrusion"] = d;
      } else if (s->kind == K::Revolution) {
        ojson d = {{"profile", profile}, {"axis_point", V(s->axisPoint)}, {"axis_direction", V(s->axisDirection)},
                   {"angle", s->angle}};
        placement(d);
        o["revolution"] = d;
      } else {
        // What is neither an extrusion nor a revolution is written as a swept disk. Fields of 0
        // are left out, as 0 is what the reader assumes.
        ojson d = {{"directrix", IndexOf(s->directrix.Get())}, {"radius", s->radius}};
        if (s->innerRadius != 0) d["inner_radius"] = s->innerRadius;
        if (s->start != 0) d["start"] = s->start;
        if (s->end != 0) d["end"] = s->end;
        o["swept_disk"] = d;
      }
    }
    Properties(o, v);
    return o;
  }

  ojson Reference(const QORExchangeMemElement& e) const {
    const char* kind = "point";
    // These names are singular, unlike those of the arrays: an axis system is "axis" here and
    // stands in the array "axes".
    switch (e.Kind()) {
      case QORExchangeElementKind::Point: kind = "point"; break;
      case QORExchangeElementKind::Curve: kind = "curve"; break;
      case QORExchangeElementKind::Surface: kind = "surface"; break;
      case QORExchangeElementKind::Vertex: kind = "vertex"; break;
      case QORExchangeElementKind::Edge: kind = "edge"; break;
      case QORExchangeElementKind::Loop: kind = "loop"; break;
      case QORExchangeElementKind::Face: kind = "face"; break;
      case QORExchangeElementKind::Shell: kind = "shell"; break;
      case QORExchangeElementKind::Volume: kind = "volume"; break;
      case QORExchangeElementKind::Wire: kind = "wire"; break;
      case QORExchangeElementKind::Body: kind = "body"; break;
      case QORExchangeElementKind::Structure: kind = "structure"; break;
      case QORExchangeElementKind::AxisSystem: kind = "axis"; break;
    }
    return {{kind, IndexOf(&e)}};
  }

  ojson Structure(const QORExchangeMemBodyStructure& s) const {
    // The type is kept among the attributes, but Properties does not write it. The reader requires
    // the field, so it is written even when it is empty.
    const QORExchangeMemAttributes* a = s.AttributesIfAny();
    ojson o = {{"type", a ? a->typeText.ToUTF8() : std::string()}};
    if (!s.Elements().empty()) {
      ojson elements = ojson::array();
      for (const QORExchangeMemElement_var& e : s.Elements()) elements.push_back(Reference(*e));
      o["elements"] = elements;
    }
    if (!s.Children().empty()) o["children"] = Indexes(s.Children());
    Properties(o, s);
    return o;
  }

  ojson Body(const QORExchangeMemBody& b) const {
    ojson o = ojson::object();
    if (!b.Volumes().empty()) o["volumes"] = Indexes(b.Volumes());
    if (!b.OpenShells().empty()) o["shells"] = Indexes(b.OpenShells());
    if (!b.LonelyWires().empty()) {
      ojson wires = ojson::array();
      // A wire goes out as a bare number and another curve as a reference, which is how Finish
      // tells the two apart.
      for (const QORExchangeMemCurve_var& c : b.LonelyWires())
        if (c->Kind() == QORExchangeElementKind::Wire)
          wires.push_back(IndexOf(c.Get()));
        else
          wires.push_back(Reference(*c));
      o["wires"] = wires;
    }
    if (!b.LonelyEdges().empty()) o["edges"] = Indexes(b.LonelyEdges());
    if (!b.LonelyPoints().empty()) o["points"] = Indexes(b.LonelyPoints());
    if (!b.Structures().empty()) o["structures"] = Indexes(b.Structures());
    Properties(o, b);
    return o;
  }

  std::ostream& out_;
  const QORExchangeMemBoundaryRepresentation& brep_;
  // The indent of the arrays' keys; elements stand two spaces further in.
  std::string pad_;
  // One map serves the pools together: the key is the element's address, so equal numbers of
  // different kinds do not clash.
  std::unordered_map<const QORExchangeMemElement*, std::size_t> index_;
  std::unordered_set<const QORExchangeMemElement*> implied_;
};

}  // namespace

void WriteBodies(std::ostream& out, const QORExchangeMemBoundaryRepresentation& representation, int indent) {
  // The writer lives for this one call, so the references it holds to the stream and the
  // representation do not outlast them.
  BodyWriter(out, representation, indent).Write();
}

}  // namespace qor_design
