// Faces and edges of the tessellated shape writer. With shared points (the default) the faces
// and edges of one item index one coordinates list, so that neighbouring faces share their
// boundary points and the item is watertight; without, every face carries a list of its own
// points and every edge not on a face a list of its own.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "QORExchangeErr.h"
#include "QORTolerance.h"
#include "QORStepOptions.h"
#include "QORStepPresentationCreators.h"
#include "QORStepTessCoordinates.h"
#include "QORStepTessDegenerate.h"
#include "QORStepTessItems.h"
#include "QORStepTessellatedWriter.h"
#include "QORStepTools.h"

using QORStepTessWriter::State;
using QORStepTessWriter::TheState;

namespace {

// Arrays that the degenerate-triangle cleaning hands out, freed with the face.
struct Kept {
  int triangleCount = 0, stripCount = 0, fanCount = 0;
  int* triangles = nullptr;
  int* strips = nullptr;
  int* stripLengths = nullptr;
  int* fans = nullptr;
  int* fanLengths = nullptr;

  Kept(const QORStepTess::FaceMesh& m, int* mergeMap) {
    CleanSingleTriangleData(m.triangleCount, const_cast<int*>(m.triangles), &triangleCount, &triangles, mergeMap);
    CleanStripTriangleData(m.stripCount, const_cast<int*>(m.strips), const_cast<int*>(m.stripLengths), &stripCount,
                           &strips, &stripLengths, mergeMap);
    CleanFanTriangleData(m.fanCount, const_cast<int*>(m.fans), const_cast<int*>(m.fanLengths), &fanCount, &fans,
                         &fanLengths, mergeMap);
  }
  ~Kept() {
    delete[] triangles;
    delete[] strips;
    delete[] stripLengths;
    delete[] fans;
    delete[] fanLengths;
  }
  Kept(const Kept&) = delete;
  Kept& operator=(const Kept&) = delete;
  bool IsEmpty() const { return triangleCount == 0 && stripCount == 0 && fanCount == 0; }

  // Calls f(entry) for every corner that the kept triangles, strips and fans use.
  template <class F>
  void ForEachCorner(F f) const {
    for (int i = 0; i < 3 * triangleCount; ++i) f(triangles[i]);
    for (int s = 0, at = 0; s < stripCount; at += stripLengths[s++])
      for (int i = 0; i < stripLengths[s]; ++i) f(strips[at + i]);
    for (int s = 0, at = 0; s < fanCount; at += fanLengths[s++])
      for (int i = 0; i < fanLengths[s]; ++i) f(fans[at + i]);
  }
};

constexpr const char* kNoTriangle = "every one of its triangles is degenerate";
constexpr const char* kNoItem = "the item that holds it could not be made";

void Corrupted(unsigned identifier, const char* why) {
  QORStepTessWriter::PutCorrupted("TESSELLATED_FACE", identifier, why, 1);
}

// The list that the open item's faces and edges index, made empty on first use; its points
// come when the item ends.
DXSdaiAppInstance* SharedList() {
  State& s = TheState();
  if (!s.sharedList) s.sharedList = CreateEmptySdaiCoordinatesList(s.model);
  return s.sharedList;
}

// The shared point of each of `count` points: its entry in the shared values (3 × (number − 1)),
// in s.remap. A point met for the first time gets the next number.
bool RemapPoints(const float* points, int count) {
  State& s = TheState();
  s.remap.resize(std::size_t(count > 0 ? count : 0));
  if (count < 1 || !points) return false;
  for (int i = 0; i < count; ++i) {
    const float* p = points + 3 * i;
    int number = 0;
    if (!s.pointTable.Locate(p, number)) {
      number = s.pointTable.Size() + 1;
      s.pointTable.Insert(p, number);
      s.sharedValues.Append(p, 3);
    }
    s.remap[std::size_t(i)] = 3 * (number - 1);
  }
  return true;
}

// Widens the item box with every corner the face's kept triangles use.
void WidenBox(const QORStepTess::FaceMesh& m, const Kept& kept, const QORMathTransformation& t) {
  State& s = TheState();
  kept.ForEachCorner([&](int entry) {
    double p[3];
    QORStepTessWriter::Transform(t, m.vertices + entry, p);
    s.itemBox.Add(p[0], p[1], p[2]);
  });
}

DXSdaiAppInstance* Style(const StepColourRGBA& colour) {
  State& s = TheState();
  double r = 0, g = 0, b = 0, transparency = 0;
  colour.ToDoubles(r, g, b, transparency);
  return Create_Colour(nullptr, r, g, b, transparency, s.model, s.context, nullptr);
}

// The surface style of the open item: its colour, on the surface item.
void MakeSurfaceStyle(const StepColourRGBA& colour) {
  State& s = TheState();
  s.surfaceColour = colour;
  DXSdaiAppInstance* style = Style(colour);
  if (!style || !s.surface) return;
  s.surfaceStyle = CreateSdaiStyledItem(s.model, " ", {style}, 1, s.surface);
  Ajoute_ListOfSIBrep(s.surfaceStyle);
}

// The face's own colour where it differs from its item's.
void StyleFace(DXSdaiAppInstance* face, const StepColourRGBA& colour, const InheritedColour* inherited) {
  State& s = TheState();
  if (!s.surfaceStyle) {
    MakeSurfaceStyle(colour);
    return;
  }
  // Under a container that colours its items the faces keep its colour.
  if ((inherited && inherited->hasRGB) || colour == s.surfaceColour) return;
  if (DXSdaiAppInstance* style = Style(colour))
    Ajoute_ListOfSIBrep(CreateSdaiOverRidingSI(s.model, " ", {style}, 1, face, s.surfaceStyle));
}

// Normals of a surface set hold for all its points or for none: a face without normals in a set
// that has them takes them from the whole set.
void AddToSurfaceSet(const QORStepTess::FaceMesh& m, const Kept& kept) {
  State& s = TheState();
  const bool given = m.normalCount > 0;
  if (s.setNormals < 0) s.setNormals = given ? 1 : 0;
  if (s.setNormals == 1 && !given) {
    s.surface->CreateAggrInstance("NORMALS");
    s.setNormals = 0;
  }
  const float* normals = nullptr;
  if (s.setNormals == 1 && m.normalCount == m.vertexCount) {
    normals = m.normals;
  } else if (s.setNormals == 1) {
    // One normal for all the face's vertices: repeated for each, as the set holds one per point.
    s.points.resize(3 * std::size_t(m.vertexCount));
    for (int v = 0; v < m.vertexCount; ++v) std::copy(m.normals, m.normals + 3, s.points.begin() + 3 * v);
    normals = s.points.data();
  }
  DXSdaiAppInstance* none = nullptr;
  AddFaceToSurfSet(s.surface, m.vertexCount, const_cast<float*>(m.vertices), 0, const_cast<float*>(normals),
                   kept.triangleCount, kept.triangles, kept.stripCount, kept.strips, kept.stripLengths, kept.fanCount,
                   kept.fans, kept.fanLengths, nullptr, none);
}

// A face of a solid or shell: over the shared list with its points remapped, or over a list of
// its own.
DXSdaiAppInstance* MakeFace(const QORStepTess::FaceMesh& m, const Kept& kept, DXSdaiAppInstance*& coordinates) {
  State& s = TheState();
  DXSdaiModel* model = s.model;
  int* offsets = nullptr;
  if (s.sharedPoints) {
    offsets = s.remap.data();
    coordinates = SharedList();
    if (!coordinates) return nullptr;
  } else {
    coordinates = CreateSdaiCoordinatesList(model, m.vertexCount, const_cast<float*>(m.vertices));
  }
  return CreateSdaiFaceMesh(model, "", m.vertexCount, nullptr, m.normalCount, const_cast<float*>(m.normals),
                            kept.triangleCount, kept.triangles, kept.stripCount, kept.strips, kept.stripLengths,
                            kept.fanCount, kept.fans, kept.fanLengths, offsets, coordinates);
}

bool RegistersGeometry() { return QORStepTools::AreAnnotationsExported() || QORStepTools::GetStepTessMode() == 1; }

// ---- edges between faces ------------------------------------------------------------------

// The cell of a coordinate on the grid of the matching tolerance. Cells beyond +-2^62 (points
// further out than any modeller's size box, or not a number) are clamped to the last one, so that
// no real outside the integers' range becomes an integer and neighbours stay neighbours; the
// distance test decides the match.
std::int64_t Cell(double value) {
  constexpr double kLast = 4611686018427387904.0;  // 2^62: a neighbour's cell still fits
  const double cell = std::floor(value / QOREpsg);
  if (!(cell > -kLast)) return cell == cell ? -std::int64_t(kLast) : 0;
  if (!(cell < kLast)) return std::int64_t(kLast);
  return std::int64_t(cell);
}

std::uint64_t CellKey(std::int64_t x, std::int64_t y, std::int64_t z) {
  std::uint64_t h = std::uint64_t(x) * 0x9E3779B97F4A7C15ULL;
  h ^= std::uint64_t(y) * 0xC2B2AE3D27D4EB4FULL + (h << 6) + (h >> 2);
  h ^= std::uint64_t(z) * 0x165667B19E3779F9ULL + (h << 6) + (h >> 2);
  return h;
}

// The first vertex of the face (in vertex order) nearer than the tolerance to p; -1 when none.
// The face's cells are sorted once, so that an edge costs its points, not the face's vertices.
int FindVertex(QORStepTessWriter::FaceEntry& face, const QORStepTess::FaceMesh& m, const float* p) {
  if (face.cells.empty() && m.vertexCount > 0) {
    face.cells.reserve(std::size_t(m.vertexCount));
    for (int v = 0; v < m.vertexCount; ++v) {
      const float* q = m.vertices + 3 * v;
      face.cells.emplace_back(CellKey(Cell(q[0]), Cell(q[1]), Cell(q[2])), v);
    }
    std::sort(face.cells.begin(), face.cells.end());
  }
  const std::int64_t cx = Cell(p[0]), cy = Cell(p[1]), cz = Cell(p[2]);
  int best = -1;
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dz = -1; dz <= 1; ++dz) {
        const std::uint64_t key = CellKey(cx + dx, cy + dy, cz + dz);
        auto it = std::lower_bound(face.cells.begin(), face.cells.end(), std::make_pair(key, INT32_MIN));
        for (; it != face.cells.end() && it->first == key; ++it) {
          if (best >= 0 && it->second >= best) break;
          const float* q = m.vertices + 3 * it->second;
          const double d[3] = {double(q[0]) - p[0], double(q[1]) - p[1], double(q[2]) - p[2]};
          if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < QOREpsg * QOREpsg) best = it->second;
        }
      }
  return best;
}

bool EntriesWithin(const int* entries, int count, int vertexCount) {
  for (int i = 0; i < count; ++i)
    if (entries[i] < 0 || entries[i] % 3 != 0 || entries[i] / 3 >= vertexCount) return false;
  return true;
}

// `outside`: the second face is not one of the item's faces written so far (another item's, or
// one written later), so that the edge belongs to no face pair of this item and is not written.
DXSdaiAppInstance* EdgeBetweenFaces(const TessRepresentation& representation, const QORBaseUnknown_var& face1Node,
                                    const QORBaseUnknown_var& face2Node, const int* entries, int count,
                                    bool& outside) {
  State& s = TheState();
  const auto first = s.faces.find(QORStepTess::NodeIdentity(face1Node));
  outside = false;
  if (!face1Node || first == s.faces.end()) return nullptr;
  const QORStepTess::FaceMesh m1 = QORStepTess::ReadFaceMesh(representation, face1Node);
  if (!m1.valid || !EntriesWithin(entries, count, m1.vertexCount)) return nullptr;

  const auto second = face2Node ? s.faces.find(QORStepTess::NodeIdentity(face2Node)) : s.faces.end();
  outside = face2Node && second == s.faces.end();
  if (outside) return nullptr;
  std::vector<int>& entries2 = s.remap;
  bool matched = false;
  if (second != s.faces.end()) {
    const QORStepTess::FaceMesh m2 = QORStepTess::ReadFaceMesh(representation, face2Node);
    matched = m2.valid;
    entries2.resize(std::size_t(count));
    for (int i = 0; i < count && matched; ++i) {
      const int vertex = FindVertex(second->second, m2, m1.vertices + entries[i]);
      matched = vertex >= 0;
      entries2[std::size_t(i)] = 3 * vertex;
    }
    if (s.edgeLengthTrace) {
      s.edgeLengths[1] += ComputePolylineLength(m1.vertices, entries, count);
      if (matched) s.edgeLengths[2] += ComputePolylineLength(m2.vertices, entries2.data(), count);
    }
  }
  DXSdaiAppInstance* face1 = first->second.face;
  DXSdaiAppInstance* face2 = matched ? second->second.face : nullptr;
  DXSdaiAppInstance* none = nullptr;
  return CreateSdaiConnectingEdgeMesh(s.model, "", face1, first->second.coordinates, count, const_cast<int*>(entries),
                                      face2, none, matched ? count : 0, matched ? entries2.data() : nullptr);
}

// An edge through points of its own: on the shared list, or over a list of its own.
DXSdaiAppInstance* FreeEdge(const float* points, int count) {
  State& s = TheState();
  if (count < 1) return nullptr;
  if (!s.sharedPoints) {
    QORListPtrDXSdaiAppInstance edges = CreateSdaiEdgeMesh(s.model, "", count, const_cast<float*>(points), 1);
    return edges.IsEmpty() ? nullptr : edges[1];
  }
  DXSdaiAppInstance* list = SharedList();
  if (!list || !RemapPoints(points, count)) return nullptr;
  return CreateSdaiEdgeMesh(s.model, "", count, s.remap.data(), list);
}

}  // namespace

void GetOrCreateTessellatedTopItem(int nodeKind, const InheritedColour* inherited) {
  State& s = TheState();
  s.faces.clear();
  if (!s.surface) {
    if (nodeKind == NOD_CustomNode) s.surface = CreateSdaiSurfaceSet(s.model, "");
    else if (nodeKind == NOD_SolidNode) s.surface = CreateSdaiSolidMesh(s.model, "", s.surfaceItems);
    else if (nodeKind == NOD_SurfacicNode) s.surface = CreateSdaiSurfacicMesh(s.model, "", s.surfaceItems);
  }
  if (s.surface && inherited && inherited->hasRGB && !s.surfaceStyle) MakeSurfaceStyle(inherited->colour);
}

HRESULT ExportTessellatedFace(const TessRepresentation& representation, const QORBaseUnknown_var& node,
                              unsigned identifier, const QORMathTransformation& transformation,
                              const StepColourRGBA& colour, const InheritedColour* inherited) {
  State& s = TheState();
  const QORStepTess::FaceMesh m = QORStepTess::ReadFaceMesh(representation, node);
  if (FAILED(m.answer)) return m.answer;
  // A face outside any item, or whose data does not hold together, is not written.
  if (!m.valid || m.vertexCount < 1 || s.kind == NOD_Unknown) {
    Corrupted(identifier, !m.valid            ? m.problem
                          : m.vertexCount < 1 ? "it has no vertex"
                                              : "it lies in no tessellated item");
    return E_FAIL;
  }

  HRESULT result = m.answer;
  DXSdaiAppInstance* face = nullptr;
  if (s.kind == NOD_CustomNode) {
    const Kept kept(m, nullptr);
    if (kept.IsEmpty()) {
      Corrupted(identifier, kNoTriangle);
      return E_FAIL;
    }
    if (!s.surface) GetOrCreateTessellatedTopItem(s.kind, inherited);
    if (!s.surface) {
      Corrupted(identifier, kNoItem);
      return E_FAIL;
    }
    AddToSurfaceSet(m, kept);
    face = s.surface;
    WidenBox(m, kept, transformation);
    if (s.validation)
      ComputeTriangleSetAreaAndCentroid(m.vertices, kept.triangleCount, kept.triangles, kept.stripCount, kept.strips,
                                        kept.stripLengths, kept.fanCount, kept.fans, kept.fanLengths);
  } else {
    // Two vertices at one shared point are one corner: a triangle that collapses onto it is dropped.
    if (s.sharedPoints && !RemapPoints(m.vertices, m.vertexCount)) result = E_FAIL;
    const Kept kept(m, s.sharedPoints ? s.remap.data() : nullptr);
    DXSdaiAppInstance* coordinates = nullptr;
    if (!kept.IsEmpty()) face = MakeFace(m, kept, coordinates);
    if (face) {
      if (identifier && RegistersGeometry()) QORStepTools::SetGeometry(identifier, face, node);
      if (!s.surface) GetOrCreateTessellatedTopItem(s.kind, inherited);
      if (s.canonicalLink && QORStepTools::GetStepTessMode() != 1) {
        DXSdaiModel* model = s.model;
        AddCanonicalInfo(model, face, representation, node.Get());
      }
      if (s.surfaceItems) s.surfaceItems->AddMember(face);
      QORStepTessWriter::FaceEntry& entry = s.faces[QORStepTess::NodeIdentity(node)];
      entry = QORStepTessWriter::FaceEntry();
      entry.face = face;
      entry.coordinates = coordinates;
      WidenBox(m, kept, transformation);
      if (s.validation)
        ComputeTriangleSetAreaAndCentroid(m.vertices, kept.triangleCount, kept.triangles, kept.stripCount,
                                          kept.strips, kept.stripLengths, kept.fanCount, kept.fans, kept.fanLengths);
    }
    if (!face || !s.surface) {
      Corrupted(identifier, kept.IsEmpty() ? kNoTriangle : face ? kNoItem : "its entity could not be made");
      return face ? result : E_FAIL;
    }
  }
  StyleFace(face, colour, inherited);
  return result;
}

HRESULT ExportTessellatedEdge(const TessRepresentation& representation, const QORBaseUnknown_var& node,
                              unsigned identifier, const QORMathTransformation&) {
  State& s = TheState();
  const QORStepOptions* options = QORStepTools::GetStepOptions();
  const int setting = options ? options->TessellatedEdgeSetting() : 1;
  if (setting == 0) return E_FAIL;
  // Only a solid or a shell holds edges: an edge elsewhere would be referenced by nothing.
  if (!s.surfaceItems) return S_FALSE;

  QORBaseUnknown_var face1, face2;
  const float* points = nullptr;
  int count = 0;
  const int* entries = nullptr;
  HRESULT result = representation->GetEdge(node, face1, face2, points, count, entries);
  DXSdaiAppInstance* edge = nullptr;
  if (FAILED(result)) {
    // An edge given as a polyline only.
    const QORStepTess::PointList line = QORStepTess::ReadPolyline(representation, node);
    if (FAILED(line.answer)) return line.answer;
    edge = line.valid ? FreeEdge(line.points, line.count) : nullptr;
    if (edge && s.edgeLengthTrace) s.edgeLengths[0] += ComputePolylineLength(line.points, nullptr, line.count);
    result = line.answer;
  } else if (count < 1 || !entries || !points) {
    result = E_FAIL;
  } else if (setting == 1) {
    bool outside = false;
    edge = EdgeBetweenFaces(representation, face1, face2, entries, count, outside);
    if (outside) return S_FALSE;
  } else if (setting == 2) {
    // The entries index the first face's vertices when the edge lies on it, else the edge's points.
    int limit = count;
    if (face1) {
      const QORStepTess::FaceMesh m1 = QORStepTess::ReadFaceMesh(representation, face1);
      if (m1.valid && m1.vertices == points) limit = m1.vertexCount;
    }
    if (EntriesWithin(entries, count, limit)) {
      std::vector<float>& gathered = s.points;
      gathered.resize(3 * std::size_t(count));
      for (int i = 0; i < count; ++i) std::copy(points + entries[i], points + entries[i] + 3, gathered.begin() + 3 * i);
      edge = FreeEdge(gathered.data(), count);
      if (edge && s.edgeLengthTrace) s.edgeLengths[0] += ComputePolylineLength(gathered.data(), nullptr, count);
    } else {
      result = E_FAIL;
    }
  }
  if (!edge) return FAILED(result) ? result : E_FAIL;
  if (identifier && RegistersGeometry()) QORStepTools::SetGeometry(identifier, edge, node);
  s.surfaceItems->AddMember(edge);
  return result;
}
