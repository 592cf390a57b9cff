/*
 * Keeps annotation, stream and camera data in memory and answers the exchange interfaces from it.
 * Callers build a representation with the Add methods, several of which throw
 * std::invalid_argument on bad input, then read it back through getters that return HRESULT codes.
 * Tessellated nodes belong to their representation and go out as void* handles, which NodeOf
 * checks when they come back. AnsweredKind then decides how geometry is presented, so two document
 * options can turn arcs into polylines and filled areas into outlines at read time. Arrays leave
 * as malloc'ed copies, while semantic annotations may point at a tessellated node.
 */
#include "QORExchangeMemAnnotation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>

#include "QORDXError.h"
#include "QORDXFileServices.h"
#include "QORDXFileSystem.h"
#include "QORExchangeMemSupport.h"
#include "QORDXTempFile.h"

using qor_mem::Answer;

namespace {

// A malloc'ed copy of `values` for the caller, who frees it; null for none.
template <class T>
T* Handed(const T* values, std::size_t n) {
  // Zero elements give null rather than the result of malloc(0), which varies between C libraries,
  // so callers see one form of an empty array.
  if (n == 0) return nullptr;
  auto* out = static_cast<T*>(std::malloc(n * sizeof(T)));
  if (!out) throw std::bad_alloc();
  // This copies raw bytes, so T has to be trivially copyable; the element types passed in here are
  // int, float, double and void*.
  std::memcpy(out, values, n * sizeof(T));
  return out;
}
template <class T>
T* Handed(const std::vector<T>& values) {
  return Handed(values.data(), values.size());
}

// Identifier pairs (identifier, 0), each identifier once, in the order first met.
std::vector<int> DefaultTable(const std::vector<int>& identifiers) {
  std::vector<int> table;
  std::set<int> seen;
  // The second part of insert's result tells whether the identifier is new, so identifiers 7, 3, 7
  // give the table 7, 0, 3, 0.
  for (int id : identifiers)
    if (seen.insert(id).second) table.insert(table.end(), {id, 0});
  return table;
}

// An arc's points, 5 degrees apart at most: (u, v) pairs from its start to its end angle.
std::vector<float> ArcPoints(const std::array<double, 5>& arc) {
  // The array holds centre u, centre v, radius, start angle and end angle, the angles in radians
  // since they go straight into cos and sin. The sweep keeps its sign, so an end angle below the
  // start makes the points run the other way round.
  const double start = arc[3], sweep = arc[4] - arc[3];
  // acos(-1) is pi, so pi / 36 is 5 degrees. A sweep of 92 degrees gives ceil(18.4) = 19 segments
  // and so 20 points. The minimum of 2 also covers a zero sweep, which yields three equal points.
  const int segments = std::max(2, int(std::ceil(std::abs(sweep) / (std::acos(-1.0) / 36.0))));
  std::vector<float> points;
  // The bound is inclusive because a chain of n segments has n + 1 ends; the last round lands on
  // the end angle, up to rounding.
  for (int i = 0; i <= segments; ++i) {
    const double a = start + sweep * i / segments;
    points.push_back(float(arc[0] + arc[2] * std::cos(a)));
    points.push_back(float(arc[1] + arc[2] * std::sin(a)));
  }
  return points;
}

// The outlines of filled areas: each triangle, and each strip and fan along its border, as a
// loop of 0-based point numbers.
std::vector<std::vector<int>> Outlines(const QORExchangeAnnotationNode& n) {
  std::vector<std::vector<int>> loops;
  std::size_t next = 0;
  // Kinds and sizes are walked side by side up to the shorter of the two, while next marks where
  // the current block begins in indices.
  for (std::size_t b = 0; b < n.blockKinds.size() && b < n.sizes.size(); ++b) {
    const std::size_t size = std::size_t(std::max(n.sizes[b], 0));
    // next is captured by reference, so at(0) is the first point of whichever block the loop has
    // reached. Stored point numbers start at 1, hence the minus 1.
    auto at = [&](std::size_t i) { return n.indices[next + i] - 1; };
    // A block that would read past the end of indices stops the walk, and the loops collected up
    // to then are still returned.
    if (next + size > n.indices.size()) break;
    if (n.blockKinds[b] == QORExchangeAnnotation::kTriangles) {
      // Neighbouring triangles are not merged, so an edge they share appears in both loops. One or
      // two points left over at the end of a block form no triangle and are passed over.
      for (std::size_t t = 0; t + 3 <= size; t += 3) loops.push_back({at(t), at(t + 1), at(t + 2)});
    } else if (n.blockKinds[b] == QORExchangeAnnotation::kStrip && size >= 3) {
      std::vector<int> loop;
      // A strip zigzags between its two sides, so the even positions run up one side and the odd
      // ones come back down the other. Five points give the order 0, 2, 4, 3, 1 and six give 0, 2,
      // 4, 5, 3, 1.
      for (std::size_t i = 0; i < size; i += 2) loop.push_back(at(i));
      // The walk starts at the highest odd position. After position 1 the unsigned i wraps round
      // to a huge value, which fails i < size and ends the loop; a test for i >= 0 would never end
      // it.
      for (std::size_t i = size % 2 == 0 ? size - 1 : size - 2; i < size; i -= 2) loop.push_back(at(i));
      loops.push_back(loop);
    } else if (n.blockKinds[b] == QORExchangeAnnotation::kFan && size >= 3) {
      std::vector<int> loop;
      for (std::size_t i = 0; i < size; ++i) loop.push_back(at(i));
      loops.push_back(loop);
    }
    // This step also runs for blocks that gave no loop, because the next block's points begin
    // after theirs.
    next += size;
  }
  return loops;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tessellated annotations

QOR_MEM_META(QORExchangeMemAnnotationRepresentation, QORExchangeMemRepresentation)

QORExchangeMemAnnotationRepresentation::QORExchangeMemAnnotationRepresentation(QORUnicodeString name)
    : QORExchangeMemRepresentation("3dTessellatedAnnotationRepresentation", std::move(name)) {}

QORExchangeMemAnnotationRepresentation::~QORExchangeMemAnnotationRepresentation() = default;

// A null out never enters this branch and is left to the base class, as are the identifiers of
// other interfaces.
HRESULT QORExchangeMemAnnotationRepresentation::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeTessellatedAnnotationRepresentation::kIID)
    return Answer<QORIExchangeTessellatedAnnotationRepresentation>(this, out);
  return QORExchangeMemRepresentation::QueryInterface(iid, out);
}

// Both checks come before anything is stored, so a refused parent leaves the representation as it
// was. A null parent makes a node that hangs under no other: AddSet then lists it in _Sets, while
// AddPlaneNode leaves it unlisted. Each node sits in its own heap block behind a unique_ptr, so
// references and handles stay valid while _Nodes grows.
QORExchangeAnnotationNode& QORExchangeMemAnnotationRepresentation::Make(QORExchangeAnnotationNode* parent, int kind) {
  if (parent && !Owns(parent)) throw std::invalid_argument("a node of another representation");
  if (parent && parent->kind != QORExchangeAnnotation::kAnnotation)
    throw std::invalid_argument("a geometric component has no members");
  _Nodes.push_back(std::make_unique<QORExchangeAnnotationNode>());
  QORExchangeAnnotationNode& node = *_Nodes.back();
  node.kind = kind;
  _Known.insert(&node);
  if (parent) parent->members.push_back(&node);
  return node;
}

// _Sets only points at the node, which _Nodes owns. The order of these calls fixes the index that
// GetAnnotationSet takes.
QORExchangeAnnotationNode& QORExchangeMemAnnotationRepresentation::AddSet(QORUnicodeString name) {
  QORExchangeAnnotationNode& set = Make(nullptr, QORExchangeAnnotation::kAnnotation);
  set.name = std::move(name);
  _Sets.push_back(&set);
  return set;
}

QORExchangeAnnotationNode& QORExchangeMemAnnotationRepresentation::AddMember(QORExchangeAnnotationNode& parent,
                                                                             std::string type, std::string subtype) {
  QORExchangeAnnotationNode& member = Make(&parent, QORExchangeAnnotation::kAnnotation);
  member.type = std::move(type);
  member.subtype = std::move(subtype);
  return member;
}

// The geometry Add methods call this after their own value checks, so refused values leave no
// half-filled node under the parent. Only the kind is set here; the caller fills the fields that
// belong to it.
QORExchangeAnnotationNode& QORExchangeMemAnnotationRepresentation::Geometry(QORExchangeAnnotationNode& parent,
                                                                            int geometryKind) {
  QORExchangeAnnotationNode& node = Make(&parent, QORExchangeAnnotation::kGeometry);
  node.geometryKind = geometryKind;
  return node;
}

namespace {
// Takes a flat list u, v, u, v: 8 floats are 4 points, while 7 are refused. An empty list passes,
// and NaN or an infinity anywhere does not.
void CheckPairs(const std::vector<float>& points) {
  if (points.size() % 2 != 0) throw std::invalid_argument("(u, v) values: a count that is no multiple of 2");
  for (float v : points)
    if (!std::isfinite(v)) throw std::invalid_argument("a coordinate that is not a finite number");
}
}  // namespace

QORExchangeAnnotationNode& QORExchangeMemAnnotationRepresentation::AddLines(QORExchangeAnnotationNode& parent,
                                                                            std::vector<float> points, int mode) {
  CheckPairs(points);
  if (mode < 0 || mode > 2) throw std::invalid_argument("a line mode of 0, 1 or 2");
  QORExchangeAnnotationNode& node = Geometry(parent, QORExchangeAnnotation::kLines);
  node.points = std::move(points);
  node.mode = mode;
  return node;
}

// The loops lie one after another in points, and loopSizes counts points rather than floats: sizes
// 3 and 4 need 7 points, which is 14 floats. Two empty vectors are accepted, since both totals are
// then 0.
QORExchangeAnnotationNode& QORExchangeMemAnnotationRepresentation::AddClosedLoops(QORExchangeAnnotationNode& parent,
                                                                                  std::vector<float> points,
                                                                                  std::vector<int> loopSizes) {
  CheckPairs(points);
  // The sum is kept in long long so that large int sizes do not overflow before they are compared.
  long long total = 0;
  for (int size : loopSizes) {
    if (size < 1) throw std::invalid_argument("a loop of no point");
    total += size;
  }
  if (total != static_cast<long long>(points.size() / 2))
    throw std::invalid_argument(std::to_string(points.size() / 2) + " points where the loop sizes add up to " +
                                std::to_string(total));
  QORExchangeAnnotationNode& node = Geometry(parent, QORExchangeAnnotation::kClosedLoops);
  node.points = std::move(points);
  node.sizes = std::move(loopSizes);
  return node;
}

// Each block takes its share of indices in order: sizes 6 and 4 need 10 point numbers, the first 6
// for block one. Points may be shared between blocks, since the blocks refer to them by number.
QORExchangeAnnotationNode& QORExchangeMemAnnotationRepresentation::AddFilledAreas(
    QORExchangeAnnotationNode& parent, std::vector<float> points, std::vector<int> blockKinds,
    std::vector<int> blockSizes, std::vector<int> indices) {
  CheckPairs(points);
  if (blockKinds.size() != blockSizes.size())
    throw std::invalid_argument(std::to_string(blockKinds.size()) + " block kinds for " +
                                std::to_string(blockSizes.size()) + " block sizes");
  long long total = 0;
  for (std::size_t b = 0; b < blockKinds.size(); ++b) {
    if (blockKinds[b] < 0 || blockKinds[b] > 2) throw std::invalid_argument("a block kind of 0, 1 or 2");
    // A strip or fan needs 3 points for its first triangle, and a triangle block uses them up in
    // threes. A size of 4 is therefore fine for a strip or a fan but refused for triangles, where
    // 6 makes two.
    if (blockSizes[b] < 3 || (blockKinds[b] == QORExchangeAnnotation::kTriangles && blockSizes[b] % 3 != 0))
      throw std::invalid_argument("a block of " + std::to_string(blockSizes[b]) + " points");
    total += blockSizes[b];
  }
  if (total != static_cast<long long>(indices.size()))
    throw std::invalid_argument(std::to_string(indices.size()) + " point numbers where the block sizes add up to " +
                                std::to_string(total));
  const long long count = static_cast<long long>(points.size() / 2);
  // Point numbers count from 1, so 8 floats allow the numbers 1 to 4. Zero is refused because the
  // readers subtract 1 to get a position in points.
  for (int i : indices)
    if (i < 1 || i > count) throw std::invalid_argument("point number " + std::to_string(i) + " of " + std::to_string(count) + " points");
  QORExchangeAnnotationNode& node = Geometry(parent, QORExchangeAnnotation::kFilledAreas);
  node.points = std::move(points);
  node.blockKinds = std::move(blockKinds);
  node.sizes = std::move(blockSizes);
  node.indices = std::move(indices);
  return node;
}

// Angles are in radians, as ArcPoints uses them unconverted. Their order is not checked, so an arc
// may run from a larger angle to a smaller one.
QORExchangeAnnotationNode& QORExchangeMemAnnotationRepresentation::AddArc(QORExchangeAnnotationNode& parent,
                                                                          double centreU, double centreV,
                                                                          double radius, double startAngle,
                                                                          double endAngle) {
  for (double v : {centreU, centreV, radius, startAngle, endAngle})
    if (!std::isfinite(v)) throw std::invalid_argument("a value that is not a finite number");
  if (!(radius > 0)) throw std::invalid_argument("a radius above 0");
  QORExchangeAnnotationNode& node = Geometry(parent, QORExchangeAnnotation::kArc);
  node.arc = {centreU, centreV, radius, startAngle, endAngle};
  return node;
}

// The node has no parent and is not entered in _Sets, so walking the sets and their members does
// not reach it. It is still a known node, so its handle works with GetPlane.
QORExchangeAnnotationNode& QORExchangeMemAnnotationRepresentation::AddPlaneNode(const std::array<float, 9>& plane) {
  QORExchangeAnnotationNode& node = Make(nullptr, QORExchangeAnnotation::kAnnotation);
  node.plane = plane;
  return node;
}

// Turns a caller's handle back into a node. The ownership check comes before the cast and before
// any field is read, so a null or foreign handle yields null, which the getters answer with
// E_INVALIDARG. The operation text has to match the calling method's name, because the raise
// setting is compared with it.
QORExchangeAnnotationNode* QORExchangeMemAnnotationRepresentation::NodeOf(void* handle, const char* operation) const {
  if (!handle || !Owns(handle)) return nullptr;
  auto* node = static_cast<QORExchangeAnnotationNode*>(handle);
  if (!node->raise.empty()) {
    static constexpr const char* kInterface = "QORIExchangeTessellatedAnnotationRepresentation";
    // A node can ask for an error in three widths: "any" or the interface name fails each getter
    // that goes through NodeOf, while the interface name followed by "::GetArc" fails GetArc
    // alone. The failure is a thrown QORDXError, not a returned HRESULT.
    if (node->raise == "any" || node->raise == kInterface || node->raise == std::string(kInterface) + "::" + operation)
      throw QORDXError(QORDXError::kModeller, std::string("modeller error requested on annotation node '") +
                                                  node->name.ToUTF8() + "': " + kInterface + "::" + operation);
  }
  return node;
}

// An explicit _Mapping wins even when it is empty, in which case the answer is S_FALSE with a null
// table. Without one, the table is derived from the identifiers stored on the nodes.
HRESULT QORExchangeMemAnnotationRepresentation::GetMappingTable(int& count, int*& table) {
  count = 0;
  table = nullptr;
  std::vector<int> pairs;
  if (_Mapping) {
    pairs = *_Mapping;
  } else {
    std::vector<int> identifiers;
    // Nodes are visited in the order they were created, not in tree order, and that decides the
    // order of the derived table.
    for (const auto& node : _Nodes)
      if (node->geometry) identifiers.insert(identifiers.end(), node->geometry->begin(), node->geometry->end());
    pairs = DefaultTable(identifiers);
  }
  if (pairs.empty()) return S_FALSE;
  table = Handed(pairs);
  // The count is of ints, not of pairs: identifiers 7 and 3 make the table 7, 0, 3, 0 and a count
  // of 4.
  count = static_cast<int>(pairs.size());
  return S_OK;
}

HRESULT QORExchangeMemAnnotationRepresentation::GetAnnotationSetCount(unsigned& count) {
  count = static_cast<unsigned>(_Sets.size());
  return S_OK;
}

HRESULT QORExchangeMemAnnotationRepresentation::GetAnnotationSet(unsigned index, void*& set) {
  if (index >= _Sets.size()) return E_INVALIDARG;
  set = _Sets[index];
  return S_OK;
}

HRESULT QORExchangeMemAnnotationRepresentation::GetMemberCount(void* node, unsigned& count) {
  const QORExchangeAnnotationNode* n = NodeOf(node, "GetMemberCount");
  if (!n) return E_INVALIDARG;
  count = static_cast<unsigned>(n->members.size());
  return S_OK;
}

HRESULT QORExchangeMemAnnotationRepresentation::GetMember(void* node, unsigned index, void*& member) {
  const QORExchangeAnnotationNode* n = NodeOf(node, "GetMember");
  if (!n) return E_INVALIDARG;
  if (index >= n->members.size()) return E_INVALIDARG;
  member = n->members[index];
  // A member marked skip is still handed out; only the S_FALSE tells the caller about the mark, so
  // a plain FAILED test does not notice it.
  return n->members[index]->skip ? S_FALSE : S_OK;
}

HRESULT QORExchangeMemAnnotationRepresentation::GetNodeKind(void* node, int& kind) {
  const QORExchangeAnnotationNode* n = NodeOf(node, "GetNodeKind");
  if (!n) return E_INVALIDARG;
  kind = n->kind;
  return S_OK;
}

HRESULT QORExchangeMemAnnotationRepresentation::GetTypeAndSubtype(void* node, const char*& type,
                                                                 const char*& subtype) {
  const QORExchangeAnnotationNode* n = NodeOf(node, "GetTypeAndSubtype");
  if (!n) return E_INVALIDARG;
  // These pointers lead into the node's own strings. The caller must not free them, unlike the
  // arrays from Handed, and they hold only as long as the node lives and its strings are not
  // changed.
  type = n->type.c_str();
  subtype = n->subtype.c_str();
  return S_OK;
}

HRESULT QORExchangeMemAnnotationRepresentation::GetPlane(void* node, float origin[3], float first[3],
                                                        float second[3]) {
  const QORExchangeAnnotationNode* n = NodeOf(node, "GetPlane");
  if (!n) return E_INVALIDARG;
  if (!n->plane) return E_FAIL;
  // The nine floats are three triples: origin at 0 to 2, first at 3 to 5 and second at 6 to 8. A
  // caller who wants only some of them passes null for the rest.
  for (int k = 0; k < 3; ++k) {
    if (origin) origin[k] = (*n->plane)[k];
    if (first) first[k] = (*n->plane)[3 + k];
    if (second) second[k] = (*n->plane)[6 + k];
  }
  return S_OK;
}

// Only three spellings switch an option on; any other value, "1" or "yes" included, switches it
// off. Keys other than these two are ignored.
void QORExchangeMemAnnotationRepresentation::SetDocumentOption(const QORUnicodeString& key,
                                                               const QORUnicodeString& value) {
  const bool on = value.View() == "TRUE" || value.View() == "True" || value.View() == "true";
  if (key.View() == "Nux_Convert_Arc_To_Polyline") _ArcsAsPolylines = on;
  if (key.View() == "Nux_No_Export_2DPolygon_Fill") _FilledAsOutlines = on;
}

// The options are applied when a node is read and the stored geometry stays as it was, so they may
// be set before or after the nodes are built. With arcs as polylines, an arc node reports kLines,
// GetLines serves it and GetArc returns E_FAIL. A change of option between asking for the kind and
// fetching the data makes the two disagree.
int QORExchangeMemAnnotationRepresentation::AnsweredKind(const QORExchangeAnnotationNode& n) const {
  if (n.geometryKind == QORExchangeAnnotation::kArc && _ArcsAsPolylines) return QORExchangeAnnotation::kLines;
  if (n.geometryKind == QORExchangeAnnotation::kFilledAreas && _FilledAsOutlines)
    return QORExchangeAnnotation::kClosedLoops;
  return n.geometryKind;
}

HRESULT QORExchangeMemAnnotationRepresentation::GetGeometryKind(void* node, int& kind) {
  const QORExchangeAnnotationNode* n = NodeOf(node, "GetGeometryKind");
  if (!n) return E_INVALIDARG;
  // A negative geometryKind marks a node that carries no geometry.
  if (n->geometryKind < 0) return E_FAIL;
  kind = AnsweredKind(*n);
  return S_OK;
}

HRESULT QORExchangeMemAnnotationRepresentation::GetLines(void* node, float*& points, int& pointCount, int& mode) {
  const QORExchangeAnnotationNode* n = NodeOf(node, "GetLines");
  if (!n) return E_INVALIDARG;
  if (AnsweredKind(*n) != QORExchangeAnnotation::kLines) return E_FAIL;
  // Reaching this point with an arc means the polyline option is on, since AnsweredKind would
  // otherwise have reported kArc. AddArc stores no line mode, so a fixed 1 is answered.
  if (n->geometryKind == QORExchangeAnnotation::kArc) {
    const std::vector<float> arc = ArcPoints(n->arc);
    points = Handed(arc);
    pointCount = static_cast<int>(arc.size() / 2);
    mode = 1;
    return S_OK;
  }
  points = Handed(n->points);
  pointCount = static_cast<int>(n->points.size() / 2);
  mode = n->mode;
  return S_OK;
}

HRESULT QORExchangeMemAnnotationRepresentation::GetClosedLoops(void* node, float*& points, int& loopCount,
                                                              int*& loopSizes) {
  const QORExchangeAnnotationNode* n = NodeOf(node, "GetClosedLoops");
  if (!n) return E_INVALIDARG;
  if (AnsweredKind(*n) != QORExchangeAnnotation::kClosedLoops) return E_FAIL;
  // Outlines yields point numbers, while the caller expects coordinates laid end to end, so each
  // loop is written out in full. A point used by several loops is therefore repeated.
  if (n->geometryKind == QORExchangeAnnotation::kFilledAreas) {
    std::vector<float> outline;
    std::vector<int> sizes;
    int before = 0;  // the points of the loops already handed
    for (const std::vector<int>& loop : Outlines(*n)) {
      for (int i : loop) {
        // The node that AddFilledAreas returns can still be altered by its holder, so each number
        // is checked again before it is used. The upper test is on the v position, 2 * i + 1,
        // which covers u as well.
        if (i < 0 || std::size_t(2 * i + 1) >= n->points.size()) continue;
        outline.push_back(n->points[std::size_t(2 * i)]);
        outline.push_back(n->points[std::size_t(2 * i + 1)]);
      }
      const int total = static_cast<int>(outline.size() / 2);
      // Each size is the growth of the running total, so it counts only points that were really
      // copied and the sizes always add up to the outline. Two triangles take the total from 0 to
      // 3 to 6 and give sizes 3 and 3.
      sizes.push_back(total - before);
      before = total;
    }
    points = Handed(outline);
    loopCount = static_cast<int>(sizes.size());
    loopSizes = Handed(sizes);
    return S_OK;
  }
  points = Handed(n->points);
  loopCount = static_cast<int>(n->sizes.size());
  loopSizes = Handed(n->sizes);
  return S_OK;
}

// The arrays go out as they are stored, so the point numbers in indices still count from 1. This
// fails with E_FAIL while the outline option is on; GetClosedLoops serves the node then.
HRESULT QORExchangeMemAnnotationRepresentation::GetFilledAreas(void* node, float*& points, int& pointCount,
                                                              int& unused, int& blockCount, int*& blockKinds,
                                                              int*& blockSizes, int*& indices) {
  const QORExchangeAnnotationNode* n = NodeOf(node, "GetFilledAreas");
  if (!n) return E_INVALIDARG;
  if (AnsweredKind(*n) != QORExchangeAnnotation::kFilledAreas) return E_FAIL;
  points = Handed(n->points);
  pointCount = static_cast<int>(n->points.size() / 2);
  unused = 0;
  blockCount = static_cast<int>(n->blockKinds.size());
  blockKinds = Handed(n->blockKinds);
  blockSizes = Handed(n->sizes);
  indices = Handed(n->indices);
  return S_OK;
}

HRESULT QORExchangeMemAnnotationRepresentation::GetArc(void* node, double*& centre, double& radius,
                                                      double& startAngle, double& endAngle, int& unused) {
  const QORExchangeAnnotationNode* n = NodeOf(node, "GetArc");
  if (!n) return E_INVALIDARG;
  if (AnsweredKind(*n) != QORExchangeAnnotation::kArc) return E_FAIL;
  // Only the first two of the five values, centre u and v, go into the allocated array; the others
  // are returned by reference.
  centre = Handed(n->arc.data(), 2);
  radius = n->arc[2];
  startAngle = n->arc[3];
  endAngle = n->arc[4];
  unused = 0;
  return S_OK;
}

HRESULT QORExchangeMemAnnotationRepresentation::GetColour(void* node, int& red, int& green, int& blue, int& alpha) {
  const QORExchangeAnnotationNode* n = NodeOf(node, "GetColour");
  if (!n) return E_INVALIDARG;
  if (!n->colour) return E_FAIL;
  red = (*n->colour)[0], green = (*n->colour)[1], blue = (*n->colour)[2], alpha = (*n->colour)[3];
  return S_OK;
}

HRESULT QORExchangeMemAnnotationRepresentation::GetDisplayData(void* node, int& defaultView, float& lineWidth,
                                                              QORUnicodeString& name) {
  const QORExchangeAnnotationNode* n = NodeOf(node, "GetDisplayData");
  if (!n) return E_INVALIDARG;
  defaultView = n->defaultView ? 1 : 0;
  lineWidth = n->lineWidth;
  name = n->name;
  return S_OK;
}

HRESULT QORExchangeMemAnnotationRepresentation::GetGeometryIdentifiers(void* node, int& count, int*& identifiers) {
  const QORExchangeAnnotationNode* n = NodeOf(node, "GetGeometryIdentifiers");
  if (!n) return E_INVALIDARG;
  count = 0;
  identifiers = nullptr;
  // A node without an identifier list answers S_FALSE, whereas an empty list answers S_OK with a
  // count of 0 and a null pointer.
  if (!n->geometry) return S_FALSE;
  identifiers = Handed(*n->geometry);
  count = static_cast<int>(n->geometry->size());
  return S_OK;
}

HRESULT QORExchangeMemAnnotationRepresentation::GetRelatedAnnotations(void* node, int& count, void**& related) {
  const QORExchangeAnnotationNode* n = NodeOf(node, "GetRelatedAnnotations");
  if (!n) return E_INVALIDARG;
  // The nodes are gathered as void* first so that the caller gets an array of handles. The caller
  // frees that array only, as the nodes stay with their owner.
  std::vector<void*> handles(n->related.begin(), n->related.end());
  related = Handed(handles);
  count = static_cast<int>(handles.size());
  return S_OK;
}

HRESULT QORExchangeMemAnnotationRepresentation::GetCameraFrame(void* node, float eye[3], float sight[3], float up[3],
                                                              float target[3]) {
  const QORExchangeAnnotationNode* n = NodeOf(node, "GetCameraFrame");
  if (!n) return E_INVALIDARG;
  if (!n->camera) return E_FAIL;
  // The frame is twelve floats, three for each target in this order: eye starts at 0, sight at 3,
  // up at 6 and target at 9. A null array is passed over without shifting the others.
  float* outs[4] = {eye, sight, up, target};
  for (int t = 0; t < 4; ++t)
    for (int k = 0; outs[t] && k < 3; ++k) outs[t][k] = n->camera->frame[3 * t + k];
  return S_OK;
}

HRESULT QORExchangeMemAnnotationRepresentation::GetCameraType(void* node, QORUnicodeString& type, double& angle,
                                                             double& zoom) {
  const QORExchangeAnnotationNode* n = NodeOf(node, "GetCameraType");
  if (!n) return E_INVALIDARG;
  if (!n->camera) return E_FAIL;
  type = n->camera->type;
  // An angle or zoom that is not set leaves the caller's variable untouched while the result is
  // still S_OK, so callers should give both a starting value.
  if (n->camera->angle) angle = *n->camera->angle;
  if (n->camera->zoom) zoom = *n->camera->zoom;
  return S_OK;
}

HRESULT QORExchangeMemAnnotationRepresentation::GetLinePattern(void* node, unsigned short& pattern,
                                                              unsigned short& factor) {
  const QORExchangeAnnotationNode* n = NodeOf(node, "GetLinePattern");
  if (!n) return E_INVALIDARG;
  // Having no pattern counts as a success code here, and pattern and factor keep the values the
  // caller had in them.
  if (!n->linePattern) return S_FALSE;
  pattern = (*n->linePattern)[0];
  factor = (*n->linePattern)[1];
  return S_OK;
}

HRESULT QORExchangeMemAnnotationRepresentation::GetClippingPlane(void* node, void*& plane, bool& clipping) {
  const QORExchangeAnnotationNode* n = NodeOf(node, "GetClippingPlane");
  if (!n) return E_INVALIDARG;
  plane = n->clippingPlane;
  // Clipping is reported only together with a plane, so a node with the flag set but no plane
  // answers null, false and S_FALSE.
  clipping = n->clippingPlane && n->clipping;
  return n->clippingPlane ? S_OK : S_FALSE;
}

HRESULT QORExchangeMemAnnotationRepresentation::GetText(void* node, QORUnicodeString& text) {
  const QORExchangeAnnotationNode* n = NodeOf(node, "GetText");
  if (!n) return E_INVALIDARG;
  text = n->text;
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Semantic annotations

QOR_MEM_META(QORExchangeMemSemanticAnnotation, QORBaseUnknown)

HRESULT QORExchangeMemSemanticAnnotation::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeSemanticAnnotation::kIID) return Answer<QORIExchangeSemanticAnnotation>(this, out);
  return QORBaseUnknown::QueryInterface(iid, out);
}

HRESULT QORExchangeMemSemanticAnnotation::GetKind(QORUnicodeString& out) {
  out = kind;
  return S_OK;
}

HRESULT QORExchangeMemSemanticAnnotation::GetName(QORUnicodeString& out) {
  out = name;
  return S_OK;
}

// Value, tolerance and label are optional. Where one is missing its getter returns E_FAIL and
// leaves the output as it was.
HRESULT QORExchangeMemSemanticAnnotation::GetValue(double& out) {
  if (!value) return E_FAIL;
  out = *value;
  return S_OK;
}

HRESULT QORExchangeMemSemanticAnnotation::GetTolerance(double& lower, double& upper) {
  if (!tolerance) return E_FAIL;
  lower = (*tolerance)[0];
  upper = (*tolerance)[1];
  return S_OK;
}

HRESULT QORExchangeMemSemanticAnnotation::GetLabel(QORUnicodeString& out) {
  if (!label) return E_FAIL;
  out = *label;
  return S_OK;
}

HRESULT QORExchangeMemSemanticAnnotation::GetFaces(int& count, int*& identifiers) {
  identifiers = Handed(faces);
  count = static_cast<int>(faces.size());
  return S_OK;
}

HRESULT QORExchangeMemSemanticAnnotation::GetGraphicAnnotation(void*& node) {
  // The interface hands nodes round as plain void*, so const has to be cast away. The annotation
  // only refers to this node, and its handle is meant for the tessellated representation that owns
  // it.
  node = const_cast<QORExchangeAnnotationNode*>(graphic);
  return graphic ? S_OK : S_FALSE;
}

QOR_MEM_META(QORExchangeMemSemanticRepresentation, QORExchangeMemRepresentation)

QORExchangeMemSemanticRepresentation::QORExchangeMemSemanticRepresentation(QORUnicodeString name)
    : QORExchangeMemRepresentation("3dSemanticAnnotationRepresentation", std::move(name)) {}

HRESULT QORExchangeMemSemanticRepresentation::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeSemanticAnnotationRepresentation::kIID)
    return Answer<QORIExchangeSemanticAnnotationRepresentation>(this, out);
  return QORExchangeMemRepresentation::QueryInterface(iid, out);
}

// The annotation is held through a pointer, so the returned reference stays valid when later calls
// make _Annotations grow.
QORExchangeMemSemanticAnnotation& QORExchangeMemSemanticRepresentation::AddAnnotation(QORUnicodeString kind,
                                                                                      QORUnicodeString name) {
  _Annotations.push_back(QORMake<QORExchangeMemSemanticAnnotation>(std::move(kind), std::move(name)));
  return *_Annotations.back();
}

// Works like the tessellated version, with count again in ints, but the derived table comes from
// the faces of the annotations in the order they were added.
HRESULT QORExchangeMemSemanticRepresentation::GetMappingTable(bool& complete, int& count, int*& table) {
  count = 0;
  table = nullptr;
  std::vector<int> pairs;
  if (_Mapping) {
    pairs = *_Mapping;
    // complete is written only when it is true, and only for an explicit mapping. A caller has to
    // set it to false beforehand to be able to read it.
    if (_Complete) complete = true;
  } else {
    std::vector<int> identifiers;
    for (const auto& a : _Annotations) identifiers.insert(identifiers.end(), a->faces.begin(), a->faces.end());
    pairs = DefaultTable(identifiers);
  }
  if (pairs.empty()) return S_FALSE;
  table = Handed(pairs);
  count = static_cast<int>(pairs.size());
  return S_OK;
}

HRESULT QORExchangeMemSemanticRepresentation::GetAnnotationCount(unsigned& count) {
  count = static_cast<unsigned>(_Annotations.size());
  return S_OK;
}

HRESULT QORExchangeMemSemanticRepresentation::GetAnnotation(unsigned index, QORBaseUnknown_var& annotation) {
  if (index >= _Annotations.size()) return E_INVALIDARG;
  // The cast names the interface base through which the object is turned into a general handle;
  // the caller reaches the typed interface from there.
  annotation = QORBaseUnknown_var(static_cast<QORIExchangeSemanticAnnotation*>(_Annotations[index].Get()));
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Streams

QOR_MEM_META(QORExchangeMemStreamRepresentation, QORExchangeMemRepresentation)

HRESULT QORExchangeMemStreamRepresentation::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeStreamRepresentation::kIID) return Answer<QORIExchangeStreamRepresentation>(this, out);
  return QORExchangeMemRepresentation::QueryInterface(iid, out);
}

HRESULT QORExchangeMemStreamRepresentation::GetFileType(QORUnicodeString& type) {
  type = _FileType;
  return S_OK;
}

HRESULT QORExchangeMemStreamRepresentation::GetState(int& state) {
  state = _State;
  return S_OK;
}

// Writes the held text to a file in the folder and compresses it for type "stpZ". The state is
// tested before the name, so a wrong state gives E_FAIL even when the name is bad too.
HRESULT QORExchangeMemStreamRepresentation::WriteStream(const QORUnicodeString& folder,
                                                        const QORUnicodeString& fileName) {
  if (_State != 2) return E_FAIL;
  // A file name, never a path that could leave the folder.
  if (fileName.IsEmpty() || QORDXFileSystem::GetFileName(fileName) != fileName ||
      FAILED(QORDXFileServices::IsAValidFileName(fileName, {}, 0)))
    return E_INVALIDARG;
  // With an empty folder the bare name is used, which makes the target relative to the current
  // directory.
  const QORUnicodeString target = folder.IsEmpty() ? fileName : QORDXFileSystem::Join(folder, fileName);
  {
    // The text goes through a temporary file, and a failed open, write or commit returns E_FAIL.
    // The enclosing braces end the file object's life before the compressor below works on the
    // same path.
    QORDXTempFile file(QORDXFileSystem::ToNative(target));
    if (!file.IsOpen() || !file.Write(_Text.data(), _Text.size())) return E_FAIL;
    if (FAILED(file.Commit())) return E_FAIL;
  }
  // Compression works on the target after it has been written as plain text. If it fails, the
  // target is deleted, so that uncompressed text does not stay behind under a name meant for
  // compressed data.
  if (_FileType == "stpZ" && FAILED(QORDXFileServices::CompressFile(target, 5))) {
    QORDXFileSystem::Delete(target);
    return E_FAIL;
  }
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Cameras

QOR_MEM_META(QORExchangeMemCameraProperties, QORBaseUnknown)

HRESULT QORExchangeMemCameraProperties::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeRepCameraProperties::kIID) return Answer<QORIExchangeRepCameraProperties>(this, out);
  return QORBaseUnknown::QueryInterface(iid, out);
}

namespace {
// A missing value is tested before a null pointer, so an unset triple gives E_FAIL whatever the
// caller passes, and E_INVALIDARG means that there was a value but nowhere to put it.
HRESULT Triple(const std::optional<std::array<double, 3>>& from, double* to) {
  if (!from) return E_FAIL;
  if (!to) return E_INVALIDARG;
  std::copy(from->begin(), from->end(), to);
  return S_OK;
}
// The single-value counterpart of Triple: an unset value gives E_FAIL and leaves the caller's
// variable alone.
template <class T>
HRESULT One(const std::optional<T>& from, T& to) {
  if (!from) return E_FAIL;
  to = *from;
  return S_OK;
}
}  // namespace

HRESULT QORExchangeMemCameraProperties::GetLocation(double location[3]) { return Triple(data.location, location); }
HRESULT QORExchangeMemCameraProperties::GetAxis(double axis[3]) { return Triple(data.axis, axis); }
HRESULT QORExchangeMemCameraProperties::GetSecondDirection(double direction[3]) {
  return Triple(data.secondDirection, direction);
}
HRESULT QORExchangeMemCameraProperties::GetTarget(double target[3]) { return Triple(data.target, target); }
HRESULT QORExchangeMemCameraProperties::GetProjectionKind(int& kind) { return One(data.projection, kind); }
HRESULT QORExchangeMemCameraProperties::GetScale(double& scale) { return One(data.scale, scale); }
HRESULT QORExchangeMemCameraProperties::GetAngle(double& degrees) { return One(data.angle, degrees); }

QOR_MEM_META(QORExchangeMemCamera, QORBaseUnknown)

HRESULT QORExchangeMemCamera::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeRepCamera::kIID) return Answer<QORIExchangeRepCamera>(this, out);
  return QORBaseUnknown::QueryInterface(iid, out);
}

// Returns the camera itself so that several views can be added in one chained expression;
// GetCameraProperties lists them in that order.
QORExchangeMemCamera& QORExchangeMemCamera::AddView(QORExchangeCameraData view) {
  views.push_back(QORMake<QORExchangeMemCameraProperties>(std::move(view)));
  return *this;
}

HRESULT QORExchangeMemCamera::GetCameraProperties(QORListVal<QORIExchangeRepCameraProperties_var>& properties) {
  // The list is emptied first, so calling again with the same list does not pile up entries. The
  // entries refer to the camera's own view objects, not to copies of them.
  properties.Clear();
  for (const auto& v : views) properties.Append(QORIExchangeRepCameraProperties_var(v.Get()));
  return S_OK;
}
