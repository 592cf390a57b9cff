// Design files: tessellated, annotation, semantic and stream representations and the cameras of
// boundary representations, read and written.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <span>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "QORExchangeDesignJson.h"
#include "QORTie.h"

namespace qor_design {

namespace {

// Checks shared by the readers of this file.
class Reader : public JsonReader {
 public:
  // Copies the plain reader it is given, so free functions and TessReader, which hold only a
  // JsonReader, can make one on the spot and report failures through the same base.
  explicit Reader(const JsonReader& base) : JsonReader(base) {}

  // A number that a float holds.
  float Float(const Value& value, const Path& path) const {
    const double v = RealValue(value, path);
    // Tested before the cast, because converting a double outside the range of float is undefined
    // in C++. 1e39 is refused here, while 3e38 goes on to the cast.
    if (std::abs(v) > std::numeric_limits<float>::max()) Fail(path, "a number beyond single precision");
    return static_cast<float>(v);
  }
  // A coordinate, within the modeller's size box.
  float Coordinate(const Value& value, const Path& path) const { return InBox(Float(value, path), path); }
  // Works on float and double alike and hands the value back, so it can wrap an expression as in
  // Coordinate or stand alone as a mere check as in Vec.
  template <class T>
  T InBox(T v, const Path& path) const {
    // Written as a negated "<=" so that a NaN, for which each comparison is false, is refused
    // along with values that are too large. The bound itself is allowed, on both sides of zero.
    if (!(std::abs(v) <= QORExchangeBodyBuilder::kSizeBox)) {
      Fail(path, BeyondTheBox(double(v)));
    }
    return v;
  }
  // An array of `n`-tuples of numbers, flattened.
  std::vector<float> Tuples(const Value& object, const Path& path, std::string_view key, std::size_t n,
                            bool required) const {
    // The result has n floats per tuple: [[0,0,0],[1,0,0]] with n = 3 gives 6 floats. Callers get
    // the number of tuples back by dividing the size by n.
    std::vector<float> values;
    const Value* array = Array(object, path, key);
    if (!array) {
      // Only a missing key counts as missing. An array that is there but empty passes even when
      // required and gives an empty result.
      if (required) Fail(Member(path, key), "missing (required)");
      return values;
    }
    values.reserve(n * array->size());
    for (std::size_t i = 0; i < array->size(); ++i) {
      const Path at = Index(path, key, i);
      const Value& t = (*array)[i];
      if (!t.is_array() || t.size() != n) Fail(at, "expected an array of " + std::to_string(n) + " numbers");
      for (std::size_t k = 0; k < n; ++k) values.push_back(Coordinate(t[k], Index(at, k)));
    }
    return values;
  }
  // Returns false and leaves `out` as it was when Numbers finds nothing to read. Callers rely on
  // this: they fill `out` with defaults first and then ignore the result.
  template <std::size_t N>
  bool FloatArray(const Value& object, const Path& path, std::string_view key, std::array<float, N>& out) const {
    double v[N];
    if (!Numbers(object, path, key, v, N)) return false;
    for (std::size_t k = 0; k < N; ++k) {
      // The range has to be tested on the double. After the cast it would be too late, since the
      // cast is undefined for such a value.
      if (std::abs(v[k]) > std::numeric_limits<float>::max())
        Fail(Index(path, key, k), "a number beyond single precision");
      out[k] = InBox(static_cast<float>(v[k]), Index(path, key, k));
    }
    return true;
  }
  // Both bounds are included in the range. The cast to int is exact only while low and high
  // themselves fit an int, so a caller must choose them so. If high is below low, as for vertex
  // numbers of a face without vertices, each value is refused.
  int IntegerIn(const Value& value, const Path& path, long long low, long long high, const char* what) const {
    if (!value.IntegerIn(low, high))
      Fail(path, std::string("expected ") + what + " from " + std::to_string(low) + " to " + std::to_string(high));
    return static_cast<int>(value.Integer());
  }
  // The fallback is returned as it is when the key is absent, without the range check. It may
  // therefore lie outside low to high, as the 0 given for modeller_id does.
  int IntegerField(const Value& object, const Path& path, std::string_view key, long long low, long long high,
                   int fallback, const char* what) const {
    const Value* it = object.Find(key);
    if (!it) return fallback;
    return IntegerIn(*it, Member(path, key), low, high, what);
  }
  std::vector<int> Integers(const Value& object, const Path& path, std::string_view key, long long low,
                            long long high, const char* what) const {
    std::vector<int> values;
    const Value* array = Array(object, path, key);
    // `array` is part of the loop condition, so a missing key gives an empty vector. A caller that
    // must tell missing from empty has to test for the key itself.
    for (std::size_t i = 0; array && i < array->size(); ++i)
      values.push_back(IntegerIn((*array)[i], Index(path, key, i), low, high, what));
    return values;
  }
  // Pairs (identifier, flags) of a mapping table.
  std::vector<int> Mapping(const Value& object, const Path& path) const {
    // The table is flat: [[5,1],[7,0]] becomes {5,1,7,0}, identifiers at even places and flags at
    // odd ones. MappingOf turns it back into pairs when writing.
    std::vector<int> table;
    const Value* array = Array(object, path, "mapping");
    for (std::size_t i = 0; array && i < array->size(); ++i) {
      const Path at = Index(path, "mapping", i);
      const Value& pair = (*array)[i];
      if (!pair.is_array() || pair.size() != 2) Fail(at, "expected [identifier, flags]");
      // An identifier may be any int, negative ones included. Flags start at 0.
      table.push_back(IntegerIn(pair[0], Index(at, 0), INT32_MIN, INT32_MAX, "an identifier"));
      table.push_back(IntegerIn(pair[1], Index(at, 1), 0, INT32_MAX, "flags"));
    }
    return table;
  }
  std::array<double, 3> Vec(const Value& object, const Path& path, std::string_view key, bool direction) const {
    std::array<double, 3> v{0, 0, 0};
    if (!Numbers(object, path, key, v.data(), 3)) Fail(Member(path, key), "missing (required)");
    // Called for the check alone. The components stay doubles, so nothing is rounded to single
    // precision here.
    for (std::size_t k = 0; k < 3; ++k) InBox(v[k], Index(path, key, k));
    // Only an exact zero vector is refused. The direction is not normalised: (0,0,2) is returned
    // as (0,0,2).
    if (direction && v[0] == 0 && v[1] == 0 && v[2] == 0) Fail(Member(path, key), "a direction of zero length");
    return v;
  }
};

// ---------------------------------------------------------------------------------------------
// Tessellated nodes

struct NodeKind {
  // The word that stands for this kind in the file, used for both reading and writing.
  const char* name;
  // `primitive` tells faces, edges, lines, circles and points apart and means something only when
  // `kind` is kPrimitive. The other rows hold 0, which neither the reader nor the writer looks at.
  int kind, primitive;
};
// One table serves TessReader::Node and NodeKindName, so a kind added here gets the same word in
// both directions. The reader still needs a branch for a new primitive, because its last branch
// takes whatever is not a face, an edge, a line or a circle as points.
constexpr NodeKind kNodeKinds[] = {
    {"container", QORExchangeTess::kContainer, 0},
    {"solid", QORExchangeTess::kSolid, 0},
    {"shell", QORExchangeTess::kSurfacic, 0},
    {"custom", QORExchangeTess::kCustom, 0},
    {"axes", QORExchangeTess::kCoordinateSystem, 0},
    {"unknown", QORExchangeTess::kUnknownNode, 0},
    {"face", QORExchangeTess::kPrimitive, QORExchangeTess::kFace},
    {"edge", QORExchangeTess::kPrimitive, QORExchangeTess::kEdge},
    {"line", QORExchangeTess::kPrimitive, QORExchangeTess::kLine},
    {"circle", QORExchangeTess::kPrimitive, QORExchangeTess::kCircle},
    {"point", QORExchangeTess::kPrimitive, QORExchangeTess::kPoint},
};

// Looks the node up by kind first and by primitive only among the kPrimitive rows. A node that
// matches no row is written as "unknown", which the reader accepts as a kind.
const char* NodeKindName(const QORExchangeMemTessNode& node) {
  for (const NodeKind& k : kNodeKinds) {
    if (node.Kind() != k.kind) continue;
    if (k.kind != QORExchangeTess::kPrimitive) return k.name;
    // A face is recognised by IsFace, and Primitive() is asked only for the others.
    // WriteTessellation makes the same distinction in the same order.
    const int p = node.IsFace() ? QORExchangeTess::kFace : node.Primitive();
    if (p == k.primitive) return k.name;
  }
  return "unknown";
}

// The fields that any kind of node may carry. The macro expands to a comma-separated run of
// literals, so it can open the braced list of each Keys call, followed by the fields of that kind.
#define QOR_TESS_NODE_FIELDS \
  "kind", "colour", "transparency", "position", "modeller_id", "line_style", "marker", "raise"

}  // namespace

// The representation starts with an empty name. Nodes are added to it one by one, and Finish sets
// the real name.
TessReader::TessReader(const LineIndex& lines)
    : JsonReader(lines), representation_(QORMake<QORExchangeMemTessellatedRepresentation>(QORUnicodeString())) {}

// Reads one node in three steps: find the kind, create the node from the fields of that kind, then
// apply the fields common to all kinds. To be called once per node in the order of the file, as a
// node's place in nodes_ is the index by which later nodes and the roots refer to it.
void TessReader::Node(const Value& value, const Path& path) {
  const Reader r(*this);
  if (!value.is_object()) r.Fail(path, "expected an object");
  const std::string kindText = r.Text(value, path, "kind", true).ToUTF8();
  const NodeKind* kind = nullptr;
  for (const NodeKind& k : kNodeKinds)
    if (kindText == k.name) kind = &k;
  if (!kind)
    r.Fail(Member(path, "kind"), "unknown node kind '" + kindText +
                                     "' (container, solid, shell, custom, axes, unknown, face, edge, line, circle, "
                                     "point)");
  QORExchangeMemTessellatedRepresentation& t = *representation_;

  // A node read before this one.
  const auto at = [&](const Value& index, const Path& where) -> QORExchangeMemTessNode* {
    // Null gives a null pointer, which an edge uses for a side without a face. Children and roots
    // refuse null on their own.
    if (index.is_null()) return nullptr;
    if (!index.is_number_integer()) r.Fail(where, "expected the index of a node");
    const long long i = index.Integer();
    // Only nodes already read can be named, so the graph cannot contain a cycle and a parent
    // always follows its children. After three nodes, indices 0 to 2 are accepted and 3 is
    // refused, even if a fourth node comes later.
    if (i < 0 || i >= static_cast<long long>(nodes_.size()))
      r.Fail(where, "refers to node " + std::to_string(i) + ", which is not defined before it (" +
                        std::to_string(nodes_.size()) + " so far)");
    return nodes_[static_cast<std::size_t>(i)];
  };
  // Null passes through as "no face". An index must lead to a face, because an edge takes its
  // neighbours and its vertices from faces.
  const auto face = [&](const Value& index, const Path& where) {
    QORExchangeMemTessNode* n = at(index, where);
    if (n && !n->IsFace()) r.Fail(where, "refers to node " + std::to_string(index.Integer()) + ", which is no face");
    return n;
  };
  // Vertex numbers below `count`, onto `v`.
  const auto numbers = [&](const Value& array, const Path& where, std::size_t count, std::vector<int>& v) {
    if (!array.is_array()) r.Fail(where, "expected an array of vertex numbers");
    // Vertex numbers count from 0: with 4 vertices, 0 to 3 are accepted. With none, the upper
    // bound is -1 and any number is refused. New numbers are appended, so the triangles of a face
    // pile up in a single vector.
    for (std::size_t k = 0; k < array.size(); ++k)
      v.push_back(r.IntegerIn(array[k], Index(where, k), 0, static_cast<long long>(count) - 1, "a vertex number"));
    return v;
  };

  QORExchangeMemTessNode* node = nullptr;
  // The representation reports data it cannot take with std::invalid_argument, which knows nothing
  // of the file. The handler below turns it into a failure at the path of this node.
  try {
    if (kind->kind != QORExchangeTess::kPrimitive) {
      r.Keys(value, path, {QOR_TESS_NODE_FIELDS, "children"});
      std::vector<QORExchangeMemTessNode*> children;
      const Value* list = r.Array(value, path, "children");
      for (std::size_t i = 0; list && i < list->size(); ++i) {
        const Path where = Index(path, "children", i);
        // Tested before the lookup, which would turn null into a null pointer in the list of
        // children.
        if ((*list)[i].is_null()) r.Fail(where, "expected the index of a node");
        children.push_back(at((*list)[i], where));
      }
      node = &t.Node(kind->kind, children);
    } else if (kind->primitive == QORExchangeTess::kFace) {
      r.Keys(value, path, {QOR_TESS_NODE_FIELDS, "vertices", "normals", "triangles", "strips", "fans", "surface"});
      const std::vector<float> vertices = r.Tuples(value, path, "vertices", 3, true);
      const std::vector<float> normals = r.Tuples(value, path, "normals", 3, false);
      const std::size_t n = vertices.size() / 3;
      // Sizes are in floats, three per normal. For 4 vertices, that is 12 floats, the normals may
      // hold 0, 3 or 12; two normals make 6 and are refused.
      if (normals.size() > 3 && normals.size() != vertices.size())
        r.Fail(Member(path, "normals"), std::to_string(normals.size() / 3) + " normals for " + std::to_string(n) +
                                            " vertices (none, one, or one per vertex)");
      std::vector<int> triangles;
      const Value* list = r.Array(value, path, "triangles");
      if (list) triangles.reserve(3 * list->size());
      for (std::size_t i = 0; list && i < list->size(); ++i) {
        const Path where = Index(path, "triangles", i);
        // The count is checked before the numbers are appended, so the flat triangle list always
        // grows by three and its groups stay aligned.
        if (!(*list)[i].is_array() || (*list)[i].size() != 3) r.Fail(where, "expected 3 vertex numbers");
        numbers((*list)[i], where, n, triangles);
      }
      // Index 0 holds strips and index 1 fans, in step with `keys` below and with the order of the
      // last two arguments of Face.
      std::vector<std::vector<int>> blocks[2];
      std::string_view keys[2] = {"strips", "fans"};
      for (int b = 0; b < 2; ++b) {
        const Value* l = r.Array(value, path, keys[b]);
        for (std::size_t i = 0; l && i < l->size(); ++i) {
          const Path where = Index(path, keys[b], i);
          if (!(*l)[i].is_array() || (*l)[i].size() < 3) r.Fail(where, "expected 3 vertex numbers or more");
          // emplace_back adds an empty block and passes a reference to it on, so the vertex
          // numbers go straight into the stored block.
          numbers((*l)[i], where, n, blocks[b].emplace_back());
        }
      }
      node = &t.Face(vertices, normals, triangles, blocks[0], blocks[1]);
      if (const Value* s = r.Object(value, path, "surface")) {
        const Path sp = Member(path, "surface");
        // With exactly one member required, reading Members()[0] below is valid, and a face cannot
        // claim two surfaces at once.
        if (s->size() != 1) r.Fail(sp, "expected one of plane, cylinder, cone, sphere");
        const std::string_view surface = s->Members()[0].key;
        const Value& f = s->Members()[0].value;
        const Path fp = Member(sp, surface);
        if (!f.is_object()) r.Fail(fp, "expected an object");
        if (surface == "plane") {
          r.Keys(f, fp, {"point", "normal"});
          node->SetPlane(r.Vec(f, fp, "point", false), r.Vec(f, fp, "normal", true));
        } else if (surface == "cylinder") {
          r.Keys(f, fp, {"point", "axis", "radius"});
          const double radius = r.Real(f, fp, "radius", 0, true);
          // The negated test refuses zero, negative values and NaN together. The box check that
          // follows only bounds the magnitude and would let zero and negative values through.
          if (!(radius > 0)) r.Fail(Member(fp, "radius"), "expected a number above 0");
          r.InBox(radius, Member(fp, "radius"));
          node->SetCylinder(r.Vec(f, fp, "point", false), r.Vec(f, fp, "axis", true), radius);
        } else if (surface == "cone") {
          r.Keys(f, fp, {"apex", "axis", "semi_angle"});
          const double angle = r.Real(f, fp, "semi_angle", 0, true);
          // The test is on the magnitude, so -0.3 passes as well as 0.3 and keeps its sign. At 0
          // the cone would shrink to a line and at pi/2 open into a plane, so both ends are
          // excluded.
          if (!(std::abs(angle) > 0 && std::abs(angle) < 1.5707963267948966))
            r.Fail(Member(fp, "semi_angle"), "expected a semi-angle strictly between 0 and pi/2");
          node->SetCone(r.Vec(f, fp, "apex", false), r.Vec(f, fp, "axis", true), angle);
        } else if (surface == "sphere") {
          r.Keys(f, fp, {"centre", "radius"});
          const double radius = r.Real(f, fp, "radius", 0, true);
          if (!(radius > 0)) r.Fail(Member(fp, "radius"), "expected a number above 0");
          r.InBox(radius, Member(fp, "radius"));
          node->SetSphere(r.Vec(f, fp, "centre", false), radius);
        } else {
          r.Fail(fp, "unknown surface '" + std::string(surface) + "' (plane, cylinder, cone, sphere)");
        }
      }
    } else if (kind->primitive == QORExchangeTess::kEdge) {
      r.Keys(value, path, {QOR_TESS_NODE_FIELDS, "faces", "face_vertices", "points"});
      const Value* faces = r.Array(value, path, "faces");
      QORExchangeMemTessNode *face1 = nullptr, *face2 = nullptr;
      if (faces) {
        // The position in the array matters: the first face is the one whose vertices
        // face_vertices refers to. An edge with one face writes null for the other.
        if (faces->size() != 2) r.Fail(Member(path, "faces"), "expected [first face, second face] (either may be null)");
        face1 = face((*faces)[0], Index(path, "faces", 0));
        face2 = face((*faces)[1], Index(path, "faces", 1));
      }
      const bool onFace = value.contains("face_vertices"), ownPoints = value.contains("points");
      // The two flags are equal when both fields are given or neither is, and both cases are
      // refused. What remains is exactly one source for the points of the edge.
      if (onFace == ownPoints) r.Fail(path, "an edge gives either face_vertices (of its first face) or points");
      if (onFace) {
        if (!face1) r.Fail(Member(path, "face_vertices"), "an edge through face vertices needs its first face");
        std::vector<int> onVertices;
        // The numbers index the vertices of the first face, not those of the second, so the limit
        // is that face's float count divided by 3.
        numbers(value.at("face_vertices"), Member(path, "face_vertices"), t.PointsOf(*face1).size() / 3, onVertices);
        node = &t.Edge(face1, face2, onVertices);
      } else {
        // The last argument tells whether the file had a faces array at all. This keeps an edge
        // with [null, null] apart from an edge without the field, a difference that the writer
        // also shows.
        node = &t.Edge(r.Tuples(value, path, "points", 3, true), face1, face2, faces != nullptr);
      }
    } else {
      // Lines, circles and points are all read from a list of points. Only a line also takes a
      // closure, hence the two lists of allowed keys.
      const bool line = kind->primitive == QORExchangeTess::kLine;
      if (line)
        r.Keys(value, path, {QOR_TESS_NODE_FIELDS, "points", "closure"});
      else
        r.Keys(value, path, {QOR_TESS_NODE_FIELDS, "points"});
      const std::vector<float> points = r.Tuples(value, path, "points", 3, true);
      if (line)
        node = &t.Polyline(points, r.IntegerField(value, path, "closure", 0, 2, QORExchangeTess::kOpen, "a closure"));
      else if (kind->primitive == QORExchangeTess::kCircle)
        node = &t.Circle(points);
      else
        node = &t.Points(points);
    }
  } catch (const std::invalid_argument& e) {
    r.Fail(path, e.what());
  }

  // From here on the fields are common to all kinds. They are set on the finished node, whichever
  // branch created it.
  if (const Value* c = r.Array(value, path, "colour")) {
    if (c->size() != 3) r.Fail(Member(path, "colour"), "expected 3 integers from 0 to 255");
    int rgb[3];
    for (std::size_t k = 0; k < 3; ++k) rgb[k] = r.IntegerIn((*c)[k], Index(path, "colour", k), 0, 255, "an integer");
    node->SetColour(rgb[0], rgb[1], rgb[2]);
  }
  // The presence test keeps "not given" apart from a transparency of 0. The fallback passed below
  // is thus never the value that is used.
  if (value.contains("transparency"))
    node->SetTransparency(r.IntegerField(value, path, "transparency", 0, 255, 0, "a transparency"));
  if (const Value* p = r.Object(value, path, "position")) {
    const Path pp = Member(path, "position");
    r.Keys(*p, pp, {"matrix", "translation"});
    // Identity and zero translation are the defaults for the parts left out, because FloatArray
    // does not touch its target for a missing key. An empty position object therefore sets an
    // identity placement rather than none.
    std::array<float, 9> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::array<float, 3> translation{0, 0, 0};
    r.FloatArray(*p, pp, "matrix", matrix);
    r.FloatArray(*p, pp, "translation", translation);
    node->SetPosition(matrix, translation);
  }
  // Identifiers start at 1. The writer takes 0 as "no identifier" and leaves the field out.
  if (value.contains("modeller_id"))
    node->SetModellerId(static_cast<unsigned>(r.IntegerField(value, path, "modeller_id", 1, INT32_MAX, 0, "an identifier")));
  if (const Value* s = r.Object(value, path, "line_style")) {
    const Path sp = Member(path, "line_style");
    r.Keys(*s, sp, {"pattern", "factor", "width"});
    // Each part of the style has its own default: width 0.13, a pattern with all 16 bits set and
    // factor 1. Giving only the width is enough to set a style.
    const double width = r.Real(*s, sp, "width", 0.13);
    node->SetCurveStyle(static_cast<unsigned short>(r.IntegerField(*s, sp, "pattern", 0, 65535, 0xFFFF, "a pattern")),
                        static_cast<unsigned short>(r.IntegerField(*s, sp, "factor", 0, 65535, 1, "a factor")),
                        static_cast<float>(width));
  }
  if (value.contains("marker")) node->SetMarker(r.Integer(value, path, "marker", 0));
  if (value.contains("raise")) node->SetRaise(r.Text(value, path, "raise").ToUTF8());
  // Done last, so while a node is being read it is not in the list and cannot refer to itself. If
  // any step before fails, no index is assigned.
  nodes_.push_back(node);
}

QORExchangeMemTessellatedRepresentation_var TessReader::Finish(const Value& entry, const Path& path,
                                                               const QORUnicodeString& name) {
  // Call this after the last node, since roots are checked against the nodes read so far. Without
  // a roots field no root is added, and the representation is left to its own rule for them.
  representation_->SetName(name);
  if (const Value* roots = Array(entry, path, "roots"))
    for (std::size_t i = 0; i < roots->size(); ++i) {
      const Path where = Index(path, "roots", i);
      const Value& index = (*roots)[i];
      // Without nodes the range is 0 to -1, so any root is refused. Roots may name any node, not
      // only the last ones.
      if (!index.IntegerIn(0, static_cast<long long>(nodes_.size()) - 1))
        Fail(where, "expected the index of a node (" + std::to_string(nodes_.size()) + " nodes)");
      representation_->AddRoot(*nodes_[static_cast<std::size_t>(index.Integer())]);
    }
  return representation_;
}

// ---------------------------------------------------------------------------------------------
// Cameras

void ReadCameras(const JsonReader& base, const Value& entry, const Path& path,
                 QORExchangeMemBoundaryRepresentation& representation) {
  const Reader r(base);
  r.EachObject(entry, path, "cameras", [&](const Value& camera, const Path& at) {
    r.Keys(camera, at, {"name", "views"});
    QORExchangeMemCamera& made = representation.AddCamera(r.Text(camera, at, "name"));
    r.EachObject(camera, at, "views", [&](const Value& view, const Path& vp) {
      r.Keys(view, vp, {"location", "axis", "second_direction", "target", "projection", "scale", "angle"});
      QORExchangeCameraData data;
      // A buffer shared by the four vectors of a view. It is copied into a field only when Numbers
      // has filled it, so a vector that the file leaves out stays unset instead of taking over the
      // previous one.
      std::array<double, 3> v;
      if (r.Numbers(view, vp, "location", v.data(), 3)) data.location = v;
      if (r.Numbers(view, vp, "axis", v.data(), 3)) data.axis = v;
      if (r.Numbers(view, vp, "second_direction", v.data(), 3)) data.secondDirection = v;
      if (r.Numbers(view, vp, "target", v.data(), 3)) data.target = v;
      // The presence tests keep a number that was not given apart from one given as 0.
      // WriteCameras writes back only the fields that are set.
      if (view.contains("projection")) data.projection = r.Integer(view, vp, "projection", 0);
      if (view.contains("scale")) data.scale = r.Real(view, vp, "scale", 0);
      if (view.contains("angle")) data.angle = r.Real(view, vp, "angle", 0);
      made.AddView(std::move(data));
    });
  });
}

// ---------------------------------------------------------------------------------------------
// Tessellated annotations

namespace {

// The fields that make a component a piece of geometry. Node looks for them to choose between a
// geometry leaf and a node that may have components of its own.
constexpr const char* kGeometryKinds[] = {"lines", "loops", "filled", "arc"};

// Reads annotation sets into a representation in two passes. Set walks the tree, creates the
// nodes, collects their keys and puts the lists of related keys aside; Finish then resolves these
// lists. Finish must come after the last Set, and the JSON must live until then, since the lists
// are kept as pointers into it.
class AnnotationReader : public Reader {
 public:
  AnnotationReader(const JsonReader& base, QORExchangeMemAnnotationRepresentation& rep) : Reader(base), rep_(rep) {}

  void Set(const Value& object, const Path& path) {
    Keys(object, path, {"name", "key", "default_view", "raise", "members"});
    QORExchangeAnnotationNode& set = rep_.AddSet(Text(object, path, "name"));
    // The key is entered before the members are read. Sets share one key space with their members,
    // so a member that repeats the key of its set is refused.
    Key(object, path, set);
    set.defaultView = Bool(object, path, "default_view", false);
    set.raise = Text(object, path, "raise").ToUTF8();
    EachObject(object, path, "members", [&](const Value& member, const Path& at) { Node(set, member, at); });
  }

  // Links the related annotations once every node is known.
  void Finish() {
    // Resolving late allows a node to name one that comes after it or stands in another set. A key
    // listed twice is linked twice.
    for (const Related& related : related_) {
      const Value& list = *related.list;
      // The path objects of the walk no longer exist here, so an equivalent one is built from the
      // saved text and offset to let a failure point at the right place in the file.
      const Path path(related.path, &list, related.offset);
      for (std::size_t i = 0; i < list.size(); ++i) {
        const Path at = Index(path, i);
        if (!list[i].is_string()) Fail(at, "expected the key of an annotation node");
        const auto it = keys_.find(list[i].String());
        if (it == keys_.end()) Fail(at, "no annotation node is keyed '" + list[i].String() + "'");
        related.node->related.push_back(it->second);
      }
    }
  }

 private:
  // Enters the node under its key, if it has one. An empty key is refused because an empty string
  // in node.key means "no key" to AnnotationKey and the writer.
  void Key(const Value& object, const Path& path, QORExchangeAnnotationNode& node) {
    if (!object.contains("key")) return;
    node.key = Text(object, path, "key").ToUTF8();
    if (node.key.empty()) Fail(Member(path, "key"), "an empty key");
    // emplace does not replace an entry and reports false when the key exists, which is how a
    // duplicate is found. The map keeps the address of the node, so nodes must not move while the
    // reader is in use.
    if (!keys_.emplace(node.key, &node).second) Fail(Member(path, "key"), "the key '" + node.key + "' is already given");
  }

  std::array<float, 9> Plane(const Value& object, const Path& path) const {
    Keys(object, path, {"origin", "first", "second"});
    // The defaults describe the XY plane through the origin. The result lays out origin, first and
    // second direction one after the other in nine floats, the order in which
    // AnnotationWriter::Plane takes them apart.
    std::array<float, 3> o{0, 0, 0}, u{1, 0, 0}, v{0, 1, 0};
    FloatArray(object, path, "origin", o);
    FloatArray(object, path, "first", u);
    FloatArray(object, path, "second", v);
    return {o[0], o[1], o[2], u[0], u[1], u[2], v[0], v[1], v[2]};
  }

  // A member of a set, an annotation or a sub-group.
  void Node(QORExchangeAnnotationNode& parent, const Value& object, const Path& path) {
    // Reads one node and, through `components`, the tree below it. Whether a geometry field is
    // present decides which fields are allowed and how the node is created; the rest of the method
    // fills in the common fields for both cases.
    std::string geometry;
    for (const char* k : kGeometryKinds)
      if (object.contains(k)) {
        // The scan goes on after the first match so that a second kind of geometry is found and
        // refused, rather than silently dropped.
        if (!geometry.empty()) Fail(Member(path, k), "a component has one kind of geometry only (also '" + geometry + "')");
        geometry = k;
      }
    QORExchangeAnnotationNode* node = nullptr;
    try {
      // Only a node without geometry may have a type, text, a camera, related annotations or
      // components. A node with geometry is thus a leaf of the tree.
      if (geometry.empty()) {
        Keys(object, path,
             {"key", "type", "subtype", "name", "text", "default_view", "skip", "line_width", "colour", "line_pattern",
              "plane", "geometry", "related", "camera", "clipping_plane", "clipping", "components", "raise"});
        node = &rep_.AddMember(parent, Text(object, path, "type").ToUTF8(), Text(object, path, "subtype").ToUTF8());
      } else {
        Keys(object, path, {"key", "name", "default_view", "skip", "line_width", "colour", "line_pattern", "plane",
                            "geometry", "raise", "lines", "loops", "filled", "arc"});
        node = Geometry(parent, object, path, geometry);
      }
    } catch (const std::invalid_argument& e) {
      // Data refused by the representation is reported at the geometry field if there is one,
      // otherwise at the node itself.
      Fail(geometry.empty() ? path : Member(path, geometry), e.what());
    }
    Key(object, path, *node);
    node->name = Text(object, path, "name");
    node->text = Text(object, path, "text");
    node->defaultView = Bool(object, path, "default_view", false);
    node->skip = Bool(object, path, "skip", false);
    // Left alone when absent, so the node keeps the width it was created with. The value must fit
    // a float but is not held to the size box.
    if (object.contains("line_width")) node->lineWidth = Float(object.at("line_width"), Member(path, "line_width"));
    if (const Value* c = Array(object, path, "colour")) {
      if (c->size() != 3 && c->size() != 4) Fail(Member(path, "colour"), "expected 3 or 4 integers from 0 to 255");
      // Alpha starts at 255, so [255,0,0] is stored as 255,0,0,255. The writer drops an alpha of
      // 255 again and gives back three numbers.
      std::array<int, 4> rgba{0, 0, 0, 255};
      for (std::size_t k = 0; k < c->size(); ++k)
        rgba[k] = IntegerIn((*c)[k], Index(path, "colour", k), 0, 255, "an integer");
      node->colour = rgba;
    }
    if (const Value* p = Array(object, path, "line_pattern")) {
      if (p->size() != 2) Fail(Member(path, "line_pattern"), "expected [pattern, repeat factor]");
      node->linePattern = std::array<unsigned short, 2>{
          static_cast<unsigned short>(IntegerIn((*p)[0], Index(path, "line_pattern", 0), 0, 65535, "a pattern")),
          static_cast<unsigned short>(IntegerIn((*p)[1], Index(path, "line_pattern", 1), 0, 65535, "a factor"))};
    }
    if (const Value* p = Object(object, path, "plane")) node->plane = Plane(*p, Member(path, "plane"));
    // The Array call serves only as a presence test. An empty list still sets the field, which
    // keeps it apart from no list at all.
    if (Array(object, path, "geometry"))
      node->geometry = Integers(object, path, "geometry", INT32_MIN, INT32_MAX, "an identifier");
    // The keys cannot be looked up yet, as they may belong to nodes further on. The list is kept
    // together with what Finish needs to report a wrong key.
    if (const Value* r = Array(object, path, "related"))
      related_.push_back({node, r, Member(path, "related").Text(), object.FindEntry("related")->keyOffset});
    if (const Value* c = Object(object, path, "camera")) {
      const Path cp = Member(path, "camera");
      Keys(*c, cp, {"eye", "sight", "up", "target", "type", "angle", "zoom"});
      QORExchangeAnnotationNode::Camera camera;
      // The order fixes the layout of the frame: twelve floats, three per part, so "sight" at t =
      // 1 fills places 3 to 5 and "target" places 9 to 11. A part left out is stored as zeros.
      const char* parts[4] = {"eye", "sight", "up", "target"};
      for (int t = 0; t < 4; ++t) {
        std::array<float, 3> v{0, 0, 0};
        FloatArray(*c, cp, parts[t], v);
        for (int k = 0; k < 3; ++k) camera.frame[3 * t + k] = v[k];
      }
      if (c->contains("type")) camera.type = Text(*c, cp, "type");
      if (c->contains("angle")) camera.angle = Real(*c, cp, "angle", 0);
      if (c->contains("zoom")) camera.zoom = Real(*c, cp, "zoom", 0);
      node->camera = camera;
    }
    if (const Value* p = Object(object, path, "clipping_plane")) {
      // The plane becomes a node of its own in the representation, and this node only points at
      // it. Clipping is on unless the file says otherwise, so the writer mentions the flag only
      // when it is false.
      node->clippingPlane = &rep_.AddPlaneNode(Plane(*p, Member(path, "clipping_plane")));
      node->clipping = Bool(object, path, "clipping", true);
    } else if (object.contains("clipping")) {
      Fail(Member(path, "clipping"), "a clipping flag without a clipping_plane");
    }
    node->raise = Text(object, path, "raise").ToUTF8();
    // Recursion with this node as the parent. It comes last, when the node's own fields are
    // already filled in.
    EachObject(object, path, "components", [&](const Value& c, const Path& at) { Node(*node, c, at); });
  }

  // Creates the leaf for the geometry that Node has found, so the field is known to be present.
  // Points are pairs here, in contrast to the triples of the tessellated nodes.
  QORExchangeAnnotationNode* Geometry(QORExchangeAnnotationNode& parent, const Value& object, const Path& path,
                                      const std::string& kind) {
    const Value* g = Object(object, path, kind.c_str());
    const Path gp = Member(path, kind);
    if (kind == "lines") {
      Keys(*g, gp, {"points", "mode"});
      // Mode 1 is the default, and the writer leaves it out for the same reason.
      return &rep_.AddLines(parent, Tuples(*g, gp, "points", 2, true), IntegerField(*g, gp, "mode", 0, 2, 1, "a mode"));
    }
    if (kind == "loops") {
      Keys(*g, gp, {"points", "sizes"});
      std::vector<float> points = Tuples(*g, gp, "points", 2, true);
      // Integers gives an empty list for a missing key, so without this test a missing `sizes`
      // would look like an empty one.
      if (!g->contains("sizes")) Fail(Member(gp, "sizes"), "missing (required)");
      return &rep_.AddClosedLoops(parent, std::move(points), Integers(*g, gp, "sizes", 1, INT32_MAX, "a loop size"));
    }
    if (kind == "filled") {
      Keys(*g, gp, {"points", "blocks"});
      std::vector<float> points = Tuples(*g, gp, "points", 2, true);
      // Point numbers of filled areas count from 1, so with 4 points 1 to 4 are accepted. Vertex
      // numbers of tessellated faces count from 0 instead.
      const long long count = static_cast<long long>(points.size() / 2);
      std::vector<int> kinds, sizes, indices;
      EachObject(*g, gp, "blocks", [&](const Value& block, const Path& bp) {
        Keys(block, bp, {"kind", "points"});
        const QORUnicodeString k = Text(block, bp, "kind", true);
        // The code is what gets stored for the block: 0 for triangles, 1 for a strip and 2 for a
        // fan. The writer maps the same numbers back to words.
        const int code = k == "triangles" ? 0 : k == "strip" ? 1 : k == "fan" ? 2 : -1;
        if (code < 0) Fail(Member(bp, "kind"), "expected \"triangles\", \"strip\" or \"fan\"");
        if (!block.contains("points")) Fail(Member(bp, "points"), "missing (required)");
        const std::vector<int> numbers = Integers(block, bp, "points", 1, count, "a point number");
        // Each block needs at least three numbers, and separate triangles need a multiple of
        // three. Four numbers are fine for a strip or a fan but not for triangles.
        if (numbers.size() < 3 || (code == 0 && numbers.size() % 3 != 0))
          Fail(Member(bp, "points"), std::to_string(numbers.size()) + " point numbers for a block of " + k.ToUTF8());
        // Three lists run in parallel: a kind and a size per block, and the numbers of all blocks
        // end to end. Three numbers of triangles followed by a strip of 4 give kinds {0,1}, sizes
        // {3,4} and 7 indices.
        kinds.push_back(code);
        sizes.push_back(static_cast<int>(numbers.size()));
        indices.insert(indices.end(), numbers.begin(), numbers.end());
      });
      return &rep_.AddFilledAreas(parent, std::move(points), std::move(kinds), std::move(sizes), std::move(indices));
    }
    // What is left is the arc. All four of its fields are required, and the angles are passed on
    // just as the file gives them.
    Keys(*g, gp, {"centre", "radius", "start", "end"});
    double centre[2];
    if (!Numbers(*g, gp, "centre", centre, 2)) Fail(Member(gp, "centre"), "missing (required)");
    const double radius = Real(*g, gp, "radius", 0, true);
    if (!(radius > 0)) Fail(Member(gp, "radius"), "expected a number above 0");
    return &rep_.AddArc(parent, centre[0], centre[1], radius, Real(*g, gp, "start", 0, true), Real(*g, gp, "end", 0, true));
  }

  // A list of keys, read while the representation's record lives.
  struct Related {
    // The node whose `related` list Finish fills.
    QORExchangeAnnotationNode* node;
    const Value* list;
    // Held as text because the path from which it was taken is a temporary that ends with the
    // call.
    std::string path;
    std::size_t offset;
  };
  QORExchangeMemAnnotationRepresentation& rep_;
  // Every key given so far with its node, over all sets. It serves to refuse duplicates while
  // reading and to look up related nodes in Finish.
  std::unordered_map<std::string, QORExchangeAnnotationNode*> keys_;
  std::vector<Related> related_;
};

}  // namespace

// Builds the representation from one entry of the file. The sets are all read before Finish links
// the related annotations, so links can cross from one set to another.
QORExchangeMemAnnotationRepresentation_var ReadAnnotations(const JsonReader& r, const Value& entry,
                                                           const Path& path, const QORUnicodeString& name) {
  auto rep = QORMake<QORExchangeMemAnnotationRepresentation>(name);
  AnnotationReader reader(r, *rep);
  if (entry.contains("mapping")) rep->SetMappingTable(reader.Mapping(entry, path));
  r.EachObject(entry, path, "sets", [&](const Value& set, const Path& at) { reader.Set(set, at); });
  reader.Finish();
  return rep;
}

// A node without a key of its own is named by its creation number, so node 5 becomes "@5". Writer
// and linker must both pass the position in Nodes(), or a generated key would lead to a different
// node.
std::string AnnotationKey(const QORExchangeAnnotationNode& node, std::size_t creationNumber) {
  return node.key.empty() ? "@" + std::to_string(creationNumber) : node.key;
}

// ---------------------------------------------------------------------------------------------
// Semantic annotations and streams

QORExchangeMemSemanticRepresentation_var ReadSemantics(const JsonReader& base, const Value& entry,
                                                       const Path& path, const QORUnicodeString& name,
                                                       std::vector<SemanticLink>& links) {
  const Reader r(base);
  auto rep = QORMake<QORExchangeMemSemanticRepresentation>(name);
  // The completeness flag qualifies the mapping table, so it is read only along with one. On its
  // own it is refused in the branch below.
  if (entry.contains("mapping")) rep->SetMappingTable(r.Mapping(entry, path), r.Bool(entry, path, "complete", false));
  else if (entry.contains("complete")) r.Fail(Member(path, "complete"), "a completeness flag without a mapping");
  r.EachObject(entry, path, "annotations", [&](const Value& a, const Path& at) {
    r.Keys(a, at, {"kind", "name", "value", "tolerance", "label", "faces", "graphic"});
    QORExchangeMemSemanticAnnotation& made = rep->AddAnnotation(r.Text(a, at, "kind", true), r.Text(a, at, "name"));
    // The optional fields are set only when present, so a value of 0 in the file stays different
    // from no value.
    if (a.contains("value")) made.value = r.Real(a, at, "value", 0);
    std::array<double, 2> t;
    if (r.Numbers(a, at, "tolerance", t.data(), 2)) made.tolerance = t;
    if (a.contains("label")) made.label = r.Text(a, at, "label");
    made.faces = r.Integers(a, at, "faces", INT32_MIN, INT32_MAX, "an identifier");
    if (a.contains("graphic")) {
      made.graphicKey = r.Text(a, at, "graphic").ToUTF8();
      // The node meant by "graphic" belongs to another representation, which may not have been
      // read yet. The link is put aside for LinkSemantics, along with the path and the line for
      // its error message. It points at the annotation, which must therefore stay where it is.
      links.push_back({&made, Member(at, "graphic").Text(), r.LineOf(Member(at, "graphic"))});
    }
  });
  return rep;
}

// Second step of reading semantics, to be called once the document holds its annotation
// representation. It looks up each graphicKey put aside by ReadSemantics and sets the pointer to
// the node.
void LinkSemantics(QORExchangeMemInputDocument& document, const std::vector<SemanticLink>& links) {
  if (links.empty()) return;
  QORIExchangeRepresentation_var found;
  std::unordered_map<std::string, const QORExchangeAnnotationNode*> keys;
  // If the document has no such representation, or one of another class, the map stays empty. The
  // first link then fails with the message below, which is right because the node it names does
  // not exist.
  if (document.GetRepresentation("3dTessellatedAnnotationRepresentation", found) == S_OK)
    if (auto* a = dynamic_cast<const QORExchangeMemAnnotationRepresentation*>(QORGetImplObject(found.Get())))
      for (std::size_t i = 0; i < a->Nodes().size(); ++i)
        keys.emplace(AnnotationKey(*a->Nodes()[i], i), a->Nodes()[i].get());
  for (const SemanticLink& link : links) {
    const auto it = keys.find(link.annotation->graphicKey);
    if (it == keys.end())
      throw DesignError{"line " + std::to_string(link.line) + ": " + link.path + ": no node of the document's " +
                        "3dTessellatedAnnotationRepresentation is keyed '" + link.annotation->graphicKey + "'"};
    link.annotation->graphic = it->second;
  }
}

QORExchangeMemStreamRepresentation_var ReadStream(const JsonReader& r, const Value& entry, const Path& path,
                                                  const QORUnicodeString& name) {
  // The defaults, "stp" for the type and 2 for the state, must agree with those in WriteStream,
  // which leaves out fields that hold them.
  QORUnicodeString type = entry.contains("file_type") ? r.Text(entry, path, "file_type") : QORUnicodeString("stp");
  return QORMake<QORExchangeMemStreamRepresentation>(name, std::move(type), r.Integer(entry, path, "state", 2),
                                                     r.Text(entry, path, "text").ToUTF8());
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

// The shortest text that reads back as the same float.
ojson F(float v) {
  // A float widened directly to double would show its binary rest: 0.1f would be written as
  // 0.10000000149011612. Going through the shortest text gives the double 0.1, which is written as
  // 0.1 and still reads back as the same float.
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
  double d = 0;
  std::from_chars(buffer, end, d);
  return d;
}
ojson Fs(const float* v, std::size_t n) {
  ojson a = ojson::array();
  for (std::size_t i = 0; i < n; ++i) a.push_back(F(v[i]));
  return a;
}
// Tuples of `n` floats.
ojson Tuples(std::span<const float> values, std::size_t n) {
  ojson a = ojson::array();
  // Only whole tuples are written: 7 floats with n = 3 give two tuples, and the last float is left
  // out.
  for (std::size_t i = 0; i + n <= values.size(); i += n) a.push_back(Fs(values.data() + i, n));
  return a;
}
// Doubles go in unchanged. The detour of F is needed only for values held in single precision.
ojson Ds(const double* v, std::size_t n) {
  ojson a = ojson::array();
  for (std::size_t i = 0; i < n; ++i) a.push_back(v[i]);
  return a;
}
ojson Blocks(const std::vector<std::vector<int>>& blocks) {
  ojson a = ojson::array();
  for (const auto& b : blocks) a.push_back(b);
  return a;
}

void Line(std::ostream& out, const std::string& pad, const char* key, const ojson& value) {
  // Starts with a comma, so it is meant for an object that already has a member. The key is
  // written as it stands, without escaping, while the value goes through dump.
  out << ",\n" << pad << "\"" << key << "\": " << value.dump();
}

}  // namespace

void WriteCameras(std::ostream& out, const QORExchangeMemBoundaryRepresentation& representation, int indent) {
  // Without cameras the field is left out altogether, and as the separator is written along with
  // the field, the output stays valid.
  if (representation.cameras.empty()) return;
  ojson cameras = ojson::array();
  for (const QORExchangeMemCamera_var& c : representation.cameras) {
    ojson camera = ojson::object();
    if (!c->name.IsEmpty()) camera["name"] = c->name.ToUTF8();
    ojson views = ojson::array();
    for (const auto& v : c->views) {
      const QORExchangeCameraData& d = v->data;
      ojson view = ojson::object();
      // Only fields that were set are written, so reading the file again gives the same mixture of
      // set and unset fields.
      if (d.location) view["location"] = Ds(d.location->data(), 3);
      if (d.axis) view["axis"] = Ds(d.axis->data(), 3);
      if (d.secondDirection) view["second_direction"] = Ds(d.secondDirection->data(), 3);
      if (d.target) view["target"] = Ds(d.target->data(), 3);
      if (d.projection) view["projection"] = *d.projection;
      if (d.scale) view["scale"] = *d.scale;
      if (d.angle) view["angle"] = *d.angle;
      views.push_back(view);
    }
    // Written even when empty, so a camera without views is kept.
    camera["views"] = views;
    cameras.push_back(camera);
  }
  Line(out, std::string(static_cast<std::size_t>(indent), ' '), "cameras", cameras);
}

void WriteTessellation(std::ostream& out, const QORExchangeMemTessellatedRepresentation& t, int indent) {
  const std::string pad(static_cast<std::size_t>(indent), ' ');
  std::unordered_map<const QORExchangeMemTessNode*, std::size_t> index;
  // The place in Nodes() is the index used in the file. The nodes are written in this same order,
  // which is what TessReader expects, since it accepts references to earlier nodes only.
  for (std::size_t i = 0; i < t.Nodes().size(); ++i) index.emplace(t.Nodes()[i].Get(), i);
  // A null pointer becomes JSON null. For a node that does not belong to this representation, at()
  // throws instead of writing a wrong index.
  const auto ref = [&](const QORExchangeMemTessNode* n) { return n ? ojson(index.at(n)) : ojson(nullptr); };
  if (!t.Nodes().empty()) {
    out << ",\n" << pad << "\"nodes\": [";
    for (std::size_t i = 0; i < t.Nodes().size(); ++i) {
      const QORExchangeMemTessNode& n = *t.Nodes()[i];
      const QORExchangeMemTessNode::Extras* e = n.ExtrasIfAny();
      ojson o = {{"kind", NodeKindName(n)}};
      if (n.IsFace()) {
        o["vertices"] = Tuples(t.PointsOf(n), 3);
        if (!t.NormalsOf(n).empty()) o["normals"] = Tuples(t.NormalsOf(n), 3);
        const std::vector<int> triangles = t.TrianglesOf(n);
        ojson tris = ojson::array();
        // Takes the flat list three at a time; the bound k + 2 keeps the last access within it.
        for (std::size_t k = 0; k + 2 < triangles.size(); k += 3)
          tris.push_back({triangles[k], triangles[k + 1], triangles[k + 2]});
        if (!tris.empty()) o["triangles"] = tris;
        if (const auto strips = t.StripsOf(n); !strips.empty()) o["strips"] = Blocks(strips);
        if (const auto fans = t.FansOf(n); !fans.empty()) o["fans"] = Blocks(fans);
        if (e && e->canonical != QORExchangeMemTessNode::Canonical::None) {
          // Places 0 to 2 hold the point, apex or centre, 3 to 5 the normal or axis, and 6 the
          // radius or the semi-angle. A sphere has no direction, so only 0 to 2 and 6 are written
          // for it.
          const double* s = e->surface.data();
          ojson surface = ojson::object();
          switch (e->canonical) {
            case QORExchangeMemTessNode::Canonical::Plane:
              surface["plane"] = {{"point", Ds(s, 3)}, {"normal", Ds(s + 3, 3)}};
              break;
            case QORExchangeMemTessNode::Canonical::Cylinder:
              surface["cylinder"] = {{"point", Ds(s, 3)}, {"axis", Ds(s + 3, 3)}, {"radius", s[6]}};
              break;
            case QORExchangeMemTessNode::Canonical::Cone:
              surface["cone"] = {{"apex", Ds(s, 3)}, {"axis", Ds(s + 3, 3)}, {"semi_angle", s[6]}};
              break;
            // The sphere is the only case left, as None is excluded before the switch. A new
            // canonical surface would need its own case, or it would be written as a sphere.
            default:
              surface["sphere"] = {{"centre", Ds(s, 3)}, {"radius", s[6]}};
          }
          o["surface"] = surface;
        }
      } else if (n.Primitive() == QORExchangeTess::kEdge) {
        // Can write [null, null]: the edge was then given a faces array without faces, and the
        // reader needs the field to restore that.
        if (t.AnswersEdge(n)) o["faces"] = {ref(e ? e->face1 : nullptr), ref(e ? e->face2 : nullptr)};
        // Writes one of the two fields and never both, as the reader demands. Points lying on the
        // first face are written as its vertex numbers, which keeps the link between edge and
        // face.
        if (t.EdgeOnFace(n))
          o["face_vertices"] = t.EdgeVerticesOf(n);
        else
          o["points"] = Tuples(t.PointsOf(n), 3);
      } else if (n.Kind() == QORExchangeTess::kPrimitive) {
        o["points"] = Tuples(t.PointsOf(n), 3);
        // An open line is the reader's default, so only another closure is mentioned.
        if (n.Primitive() == QORExchangeTess::kLine && n.Closure() != QORExchangeTess::kOpen) o["closure"] = n.Closure();
      } else if (!t.Children(n).empty()) {
        ojson children = ojson::array();
        for (const QORExchangeMemTessNode* c : t.Children(n)) children.push_back(index.at(c));
        o["children"] = children;
      }
      const std::array<int, 4> colour = n.Colour();
      // Colour and transparency are separate settings, each with its own flag, though Colour()
      // returns them together with the transparency in the fourth place.
      if (n.HasRGB()) o["colour"] = {colour[0], colour[1], colour[2]};
      if (n.HasTransparency()) o["transparency"] = colour[3];
      if (e && e->matrix)
        o["position"] = {{"matrix", Fs(e->matrix->data(), 9)}, {"translation", Fs(e->translation.data(), 3)}};
      if (n.ModellerId()) o["modeller_id"] = n.ModellerId();
      if (e && e->curveStyle)
        o["line_style"] = {{"pattern", static_cast<int>((*e->curveStyle)[0])},
                           {"factor", static_cast<int>((*e->curveStyle)[1])},
                           {"width", F((*e->curveStyle)[2])}};
      if (e && e->marker) o["marker"] = *e->marker;
      if (e && !e->raise.empty()) o["raise"] = e->raise;
      // The separator goes before each node, so the last one is not followed by a comma. Each node
      // takes one line, which keeps the file readable and lets a node be found by counting lines.
      out << (i ? ",\n" : "\n") << pad << "  " << o.dump();
    }
    out << "\n" << pad << "]";
  }
  // Roots are written only if they were set explicitly. Listing others would turn them into
  // explicit ones on the next read.
  if (t.HasExplicitRoots()) {
    ojson roots = ojson::array();
    for (const QORExchangeMemTessNode* r : t.Roots()) roots.push_back(index.at(r));
    Line(out, pad, "roots", roots);
  }
}

namespace {

// Turns annotation sets into JSON, in the form that AnnotationReader takes. Values equal to the
// reader's defaults are left out, so a default changed there must be changed here too. It holds
// references to the representation and to the set of referenced nodes, and both must outlive it.
class AnnotationWriter {
 public:
  AnnotationWriter(const QORExchangeMemAnnotationRepresentation& rep,
                   const std::unordered_set<const QORExchangeAnnotationNode*>& referenced)
      : rep_(rep), referenced_(referenced) {
    // The position in Nodes() serves twice: as the number in generated keys and as the test of
    // whether a node belongs to this representation.
    for (std::size_t i = 0; i < rep.Nodes().size(); ++i) number_.emplace(rep.Nodes()[i].get(), i);
  }

  std::string Key(const QORExchangeAnnotationNode& n) const { return AnnotationKey(n, number_.at(&n)); }

  ojson Set(const QORExchangeAnnotationNode& set) const {
    ojson o = ojson::object();
    if (!set.name.IsEmpty()) o["name"] = set.name.ToUTF8();
    // A generated key is written only if something refers to the node. Otherwise the node stays
    // without a key, as it was in the file.
    if (!set.key.empty() || referenced_.contains(&set)) o["key"] = Key(set);
    if (set.defaultView) o["default_view"] = true;
    if (!set.raise.empty()) o["raise"] = set.raise;
    ojson members = ojson::array();
    for (const QORExchangeAnnotationNode* m : set.members) members.push_back(Node(*m));
    if (!members.empty()) o["members"] = members;
    return o;
  }

 private:
  static ojson Plane(const std::array<float, 9>& p) {
    return {{"origin", Fs(p.data(), 3)}, {"first", Fs(p.data() + 3, 3)}, {"second", Fs(p.data() + 6, 3)}};
  }

  // Writes a node and, by recursion, its components. The counterpart of AnnotationReader::Node.
  ojson Node(const QORExchangeAnnotationNode& n) const {
    ojson o = ojson::object();
    if (!n.key.empty() || referenced_.contains(&n)) o["key"] = Key(n);
    if (!n.type.empty()) o["type"] = n.type;
    if (!n.subtype.empty()) o["subtype"] = n.subtype;
    if (!n.name.IsEmpty()) o["name"] = n.name.ToUTF8();
    if (!n.text.IsEmpty()) o["text"] = n.text.ToUTF8();
    if (n.defaultView) o["default_view"] = true;
    if (n.skip) o["skip"] = true;
    // An exact comparison is enough here, because it only has to recognise the untouched default.
    // A width that differs in the last bit is written out.
    if (n.lineWidth != 0.13f) o["line_width"] = F(n.lineWidth);
    if (n.colour) {
      const auto& c = *n.colour;
      o["colour"] = c[3] == 255 ? ojson{c[0], c[1], c[2]} : ojson{c[0], c[1], c[2], c[3]};
    }
    if (n.linePattern) o["line_pattern"] = {(*n.linePattern)[0], (*n.linePattern)[1]};
    if (n.plane) o["plane"] = Plane(*n.plane);
    if (n.geometry) o["geometry"] = *n.geometry;
    if (!n.related.empty()) {
      ojson keys = ojson::array();
      // A node of another representation cannot be named in this one's file.
      for (const QORExchangeAnnotationNode* r : n.related)
        if (number_.contains(r)) keys.push_back(Key(*r));
      o["related"] = keys;
    }
    if (n.camera) {
      const auto& c = *n.camera;
      // The frame is cut at 0, 3, 6 and 9, in the order in which the reader fills it: eye, sight,
      // up, target.
      ojson camera = {{"eye", Fs(c.frame.data(), 3)}, {"sight", Fs(c.frame.data() + 3, 3)},
                      {"up", Fs(c.frame.data() + 6, 3)}, {"target", Fs(c.frame.data() + 9, 3)},
                      {"type", c.type.ToUTF8()}};
      if (c.angle) camera["angle"] = *c.angle;
      if (c.zoom) camera["zoom"] = *c.zoom;
      o["camera"] = camera;
    }
    // The plane is written in place rather than as a node of its own. The reader creates a new
    // plane node from it.
    if (n.clippingPlane && n.clippingPlane->plane) {
      o["clipping_plane"] = Plane(*n.clippingPlane->plane);
      if (!n.clipping) o["clipping"] = false;
    }
    if (!n.raise.empty()) o["raise"] = n.raise;
    switch (n.geometryKind) {
      case QORExchangeAnnotation::kLines: {
        ojson g = {{"points", Tuples(n.points, 2)}};
        if (n.mode != 1) g["mode"] = n.mode;
        o["lines"] = g;
        break;
      }
      case QORExchangeAnnotation::kClosedLoops:
        o["loops"] = {{"points", Tuples(n.points, 2)}, {"sizes", n.sizes}};
        break;
      case QORExchangeAnnotation::kFilledAreas: {
        ojson blocks = ojson::array();
        // Start of the current block within the joined indices. For sizes {3,4} the blocks cover
        // places 0 to 2 and 3 to 6, so `at` must advance by the size of each block, whatever its
        // kind.
        std::size_t at = 0;
        for (std::size_t b = 0; b < n.blockKinds.size(); ++b) {
          const char* kind = n.blockKinds[b] == 0 ? "triangles" : n.blockKinds[b] == 1 ? "strip" : "fan";
          const auto size = static_cast<std::size_t>(n.sizes[b]);
          blocks.push_back({{"kind", kind},
                            {"points", std::vector<int>(n.indices.begin() + static_cast<long>(at),
                                                        n.indices.begin() + static_cast<long>(at + size))}});
          at += size;
        }
        o["filled"] = {{"points", Tuples(n.points, 2)}, {"blocks", blocks}};
        break;
      }
      case QORExchangeAnnotation::kArc:
        // The arc array holds the centre in its first two places, then the radius, the start and
        // the end.
        o["arc"] = {{"centre", {n.arc[0], n.arc[1]}}, {"radius", n.arc[2]}, {"start", n.arc[3]}, {"end", n.arc[4]}};
        break;
      default:
        break;
    }
    // A negative kind means that the node has no geometry. Only such a node may have components,
    // as the reader refuses them next to geometry.
    if (n.geometryKind < 0 && !n.members.empty()) {
      ojson components = ojson::array();
      for (const QORExchangeAnnotationNode* m : n.members) components.push_back(Node(*m));
      o["components"] = components;
    }
    return o;
  }

  const QORExchangeMemAnnotationRepresentation& rep_;
  // Nodes that need a key in the file because another node or a semantic annotation names them.
  // Collected by WriteAnnotations before anything is written.
  const std::unordered_set<const QORExchangeAnnotationNode*>& referenced_;
  std::unordered_map<const QORExchangeAnnotationNode*, std::size_t> number_;
};

ojson MappingOf(const std::vector<int>& table) {
  ojson pairs = ojson::array();
  // The reverse of Reader::Mapping: {5,1,7,0} becomes [[5,1],[7,0]]. A number without a partner at
  // the end is not written.
  for (std::size_t i = 0; i + 1 < table.size(); i += 2) pairs.push_back({table[i], table[i + 1]});
  return pairs;
}

}  // namespace

void WriteAnnotations(std::ostream& out, const QORExchangeMemAnnotationRepresentation& rep, int indent,
                      const QORExchangeMemSemanticRepresentation* semantics) {
  const std::string pad(static_cast<std::size_t>(indent), ' ');
  // Collected over the whole representation beforehand, because a node may be written before the
  // one that refers to it, and by then it must already show its key.
  std::unordered_set<const QORExchangeAnnotationNode*> referenced;
  for (const auto& n : rep.Nodes()) referenced.insert(n->related.begin(), n->related.end());
  // The semantics written to the same document must be passed in. Otherwise a node that only they
  // refer to would get no key, and their "graphic" field would name a node that the file does not
  // mark.
  if (semantics)
    for (const auto& a : semantics->Annotations())
      if (a->graphic) referenced.insert(a->graphic);
  const AnnotationWriter writer(rep, referenced);
  if (rep.MappingTable()) Line(out, pad, "mapping", MappingOf(*rep.MappingTable()));
  if (!rep.Sets().empty()) {
    out << ",\n" << pad << "\"sets\": [";
    for (std::size_t i = 0; i < rep.Sets().size(); ++i)
      out << (i ? ",\n" : "\n") << pad << "  " << writer.Set(*rep.Sets()[i]).dump();
    out << "\n" << pad << "]";
  }
}

void WriteSemantics(std::ostream& out, const QORExchangeMemSemanticRepresentation& rep,
                    const QORExchangeMemAnnotationRepresentation* graphics, int indent) {
  const std::string pad(static_cast<std::size_t>(indent), ' ');
  std::unordered_map<const QORExchangeAnnotationNode*, std::size_t> number;
  if (graphics)
    for (std::size_t i = 0; i < graphics->Nodes().size(); ++i) number.emplace(graphics->Nodes()[i].get(), i);
  if (rep.MappingTable()) {
    Line(out, pad, "mapping", MappingOf(*rep.MappingTable()));
    // Kept inside the mapping branch, because the reader refuses a completeness flag without a
    // mapping.
    if (rep.IsComplete()) Line(out, pad, "complete", true);
  }
  if (rep.Annotations().empty()) return;
  out << ",\n" << pad << "\"annotations\": [";
  for (std::size_t i = 0; i < rep.Annotations().size(); ++i) {
    const QORExchangeMemSemanticAnnotation& a = *rep.Annotations()[i];
    ojson o = {{"kind", a.kind.ToUTF8()}};
    if (!a.name.IsEmpty()) o["name"] = a.name.ToUTF8();
    // Optional fields are tested for being set, not for their value, so a value of 0 is written.
    if (a.value) o["value"] = *a.value;
    if (a.tolerance) o["tolerance"] = {(*a.tolerance)[0], (*a.tolerance)[1]};
    if (a.label) o["label"] = a.label->ToUTF8();
    if (!a.faces.empty()) o["faces"] = a.faces;
    // A presentation outside the document's annotations cannot be named in the file.
    if (a.graphic && number.contains(a.graphic)) o["graphic"] = AnnotationKey(*a.graphic, number.at(a.graphic));
    out << (i ? ",\n" : "\n") << pad << "  " << o.dump();
  }
  out << "\n" << pad << "]";
}

void WriteStream(std::ostream& out, const QORExchangeMemStreamRepresentation& rep, int indent) {
  const std::string pad(static_cast<std::size_t>(indent), ' ');
  // Each field is left out when it equals the default that ReadStream would fill in, so a stream
  // with type "stp", state 2 and no text adds nothing here.
  if (rep.FileType() != "stp") Line(out, pad, "file_type", rep.FileType().ToUTF8());
  if (rep.State() != 2) Line(out, pad, "state", rep.State());
  if (!rep.Text().empty()) Line(out, pad, "text", rep.Text());
}

}  // namespace qor_design
