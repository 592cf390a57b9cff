#include "QORStepTessellatedEntities.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QORDXByteEater.h"
#include "QORSdaiCreatorHelper.h"

namespace {

using Point = std::array<double, 3>;

// The digest of the point's coordinates, x, y then z, eight bytes each as they are held. 0.0 and
// -0.0 compare equal, so they must hash alike: adding 0.0 turns -0.0 into 0.0 first.
std::uint64_t PointKeyHash(const Point& p) {
  QORDXByteEater eater;
  for (double v : p) {
    const double value = v + 0.0;
    eater.Eat(&value, sizeof value);
  }
  return eater.Digest();
}

// The points of the shared list and their positions: an open-addressing table of positions into
// the point array, so that a lookup costs one hash and a short probe and a new point allocates
// nothing but amortised growth.
class PointIndex {
 public:
  void Clear() {
    points_.clear();
    slots_.assign(kInitialSlots, 0);
  }
  int Size() const { return static_cast<int>(points_.size()); }

  // The 1-based position of `p`, and whether it was added.
  std::pair<int, bool> Insert(const Point& p) {
    if (slots_.empty()) slots_.assign(kInitialSlots, 0);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Hash(p) & mask;; i = (i + 1) & mask) {
      const std::uint32_t at = slots_[i];
      if (at == 0) {
        points_.push_back(p);
        slots_[i] = static_cast<std::uint32_t>(points_.size());
        if (points_.size() * 2 > slots_.size()) Grow();
        return {Size(), true};
      }
      if (points_[at - 1] == p) return {static_cast<int>(at), false};
    }
  }
  // Forgets the last point added (it could not be written).
  void DropLast() {
    points_.pop_back();
    Rehash();
  }

 private:
  static constexpr std::size_t kInitialSlots = 64;

  static std::size_t Hash(const Point& p) { return static_cast<std::size_t>(PointKeyHash(p)); }
  void Grow() {
    slots_.assign(slots_.size() * 2, 0);
    Rehash();
  }
  void Rehash() {
    std::fill(slots_.begin(), slots_.end(), 0u);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t k = 0; k < points_.size(); ++k) {
      std::size_t i = Hash(points_[k]) & mask;
      while (slots_[i] != 0) i = (i + 1) & mask;
      slots_[i] = static_cast<std::uint32_t>(k + 1);
    }
  }

  std::vector<Point> points_;
  std::vector<std::uint32_t> slots_;
};

struct SharedList {
  DXSdaiModel* model = nullptr;
  std::string modelName;  // addresses of deleted models come back: the name tells them apart
  DXSdaiAppInstance* list = nullptr;
  DXSdaiAggrInstance* coords = nullptr;
  PointIndex points;
  std::vector<int> positions;  // the answer of the last AddPoints
  bool current = false;
};

SharedList& Shared() {
  static SharedList shared;
  return shared;
}

bool IsSharedModel(const DXSdaiModel* model) {
  const SharedList& s = Shared();
  return s.current && model && model == s.model && model->GetName() == s.modelName;
}

// The list instance, made with the first point.
bool EnsureList() {
  SharedList& s = Shared();
  if (s.list) return s.coords != nullptr;
  QORSdaiCreatorHelper list(s.model, "COORDINATES_LIST");
  if (!list) return false;
  list.String("NAME", " ").Integer("NPOINTS", 0).Aggregate("POSITION_COORDS", s.coords);
  s.list = list.Instance();
  return s.coords != nullptr;
}

// A new aggregate of the attribute holding the integers, each plus `offset`.
bool PutIntegers(DXSdaiAppInstance* instance, DXSdaiName attr, std::span<const int> values, int offset = 0) {
  DXSdaiAggrInstance* aggr = instance->CreateAggrInstance(attr);
  if (!aggr) return false;
  for (int v : values) aggr->AddMember(v + offset);
  return true;
}

// NAME, the geometry and SAME_SENSE of a tessellated edge curve or face surface, or nothing when
// the model lacks the entity or the geometry is missing.
QORSdaiCreatorHelper TopologyOver(DXSdaiModel* model, DXSdaiName entity, const QORUnicodeString& name,
                                  DXSdaiName geometryAttr, DXSdaiAppInstance* geometry, bool sameSense) {
  QORSdaiCreatorHelper item(geometry ? model : nullptr, entity);
  item.String("NAME", name).Entity(geometryAttr, geometry).Boolean("SAME_SENSE", sameSense);
  return item;
}

// The faces 1 to `count`, or nothing when one is missing or there are none.
bool AllFaces(int count, const QORListPtrDXSdaiAppInstance& faces) {
  if (count < 1 || count > faces.Size()) return false;
  for (int i = 1; i <= count; ++i)
    if (!faces[i]) return false;
  return true;
}

std::span<DXSdaiAppInstance* const> Leading(int count, const QORListPtrDXSdaiAppInstance& list) {
  return {std::to_address(list.begin()), static_cast<std::size_t>(count)};
}

}  // namespace

void ResetSharedCoordinatesList(DXSdaiModel* model) {
  SharedList& s = Shared();
  s.points.Clear();
  s.positions.clear();
  s.list = nullptr;
  s.coords = nullptr;
  s.model = model;
  s.modelName = model ? std::string(model->GetName()) : std::string();
  s.current = model != nullptr;
}

DXSdaiAppInstance* GetSharedCoordinatesList() { return Shared().current ? Shared().list : nullptr; }

std::span<const int> AddPointsToSharedCoordinatesList(int n, const double* coordinates) {
  SharedList& s = Shared();
  s.positions.clear();
  if (!s.current || n < 1 || !coordinates || !EnsureList()) return {};
  const double f = GetLengthUnitFactor();
  s.positions.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const Point p{f * coordinates[3 * i], f * coordinates[3 * i + 1], f * coordinates[3 * i + 2]};
    const auto [position, added] = s.points.Insert(p);
    if (added) {
      DXSdaiAggrInstance* triple = s.coords->CreateAggrInstance();
      if (!triple) {
        s.points.DropLast();
        s.list->PutAttr("NPOINTS", sdaiINTEGER, DXSdaiPrimitiveH(s.points.Size()));
        s.positions.clear();
        return {};
      }
      for (double v : p) triple->AddMember(v);
    }
    s.positions.push_back(position);
  }
  s.list->PutAttr("NPOINTS", sdaiINTEGER, DXSdaiPrimitiveH(s.points.Size()));
  return s.positions;
}

double GetLengthUnitFactor() { return QORSdaiCreatorHelper::LengthFactor(); }

bool IsTessellatedGeometry(const QORIExchangePropertyOnGeometricalElement_var& element) {
  short tessellated = 0;
  return element && SUCCEEDED(element->GetTessellated(tessellated)) && tessellated == 1;
}

DXSdaiAppInstance* CreateSdaiEntityByName(DXSdaiModel* model, const char* entity) {
  return QORSdaiCreatorHelper(model, entity).Instance();
}

DXSdaiAppInstance* CreateSdaiSharedTessellatedEdge(DXSdaiModel* model, int n, const double* coordinates) {
  // LINE_STRIP needs two points at least.
  if (!IsSharedModel(model) || n < 2 || !model->GetEntityDefinition("TESSELLATED_EDGE")) return nullptr;
  const std::span<const int> positions = AddPointsToSharedCoordinatesList(n, coordinates);
  if (positions.size() != static_cast<std::size_t>(n)) return nullptr;
  QORSdaiCreatorHelper edge(model, "TESSELLATED_EDGE");
  edge.String("NAME", " ").Entity("COORDINATES", Shared().list);
  if (!edge || !PutIntegers(edge.Instance(), "LINE_STRIP", positions)) return nullptr;
  return edge.Instance();
}

DXSdaiAppInstance* CreateSdaiTessellatedVertex(DXSdaiModel* model, const QORUnicodeString& name,
                                               const double coordinates[3]) {
  if (!IsSharedModel(model) || !model->GetEntityDefinition("TESSELLATED_VERTEX")) return nullptr;
  const std::span<const int> positions = AddPointsToSharedCoordinatesList(1, coordinates);
  if (positions.size() != 1) return nullptr;
  return QORSdaiCreatorHelper(model, "TESSELLATED_VERTEX")
      .String("NAME", name)
      .Entity("COORDINATES", Shared().list)
      .Integer("POINT_INDEX", positions[0])
      .Instance();
}

DXSdaiAppInstance* CreateSdaiSharedTriangulatedFace(DXSdaiModel* model, int n, const double* coordinates,
                                                    const double* normals, int t, const int* triangles) {
  // TRIANGLES needs one triangle at least, each of three of the face's own points.
  if (!IsSharedModel(model) || n < 1 || !coordinates || !normals || t < 1 || !triangles ||
      !model->GetEntityDefinition("TRIANGULATED_FACE"))
    return nullptr;
  for (int k = 0; k < 3 * t; ++k)
    if (triangles[k] < 0 || triangles[k] >= n) return nullptr;
  const std::span<const int> positions = AddPointsToSharedCoordinatesList(n, coordinates);
  if (positions.size() != static_cast<std::size_t>(n)) return nullptr;
  QORSdaiCreatorHelper face(model, "TRIANGULATED_FACE");
  face.String("NAME", " ").Entity("COORDINATES", Shared().list).Integer("PNMAX", n);
  if (!face || !PutIntegers(face.Instance(), "PNINDEX", positions)) return nullptr;
  // Normals are directions: the length unit leaves them alone.
  DXSdaiAggrInstance* normalList = face.Instance()->CreateAggrInstance("NORMALS");
  DXSdaiAggrInstance* triangleList = face.Instance()->CreateAggrInstance("TRIANGLES");
  if (!normalList || !triangleList) return nullptr;
  for (int i = 0; i < n; ++i) {
    DXSdaiAggrInstance* normal = normalList->CreateAggrInstance();
    if (!normal) return nullptr;
    for (int k = 0; k < 3; ++k) normal->AddMember(normals[3 * i + k]);
  }
  for (int i = 0; i < t; ++i) {
    DXSdaiAggrInstance* triangle = triangleList->CreateAggrInstance();
    if (!triangle) return nullptr;
    for (int k = 0; k < 3; ++k) triangle->AddMember(triangles[3 * i + k] + 1);
  }
  return face.Instance();
}

DXSdaiAppInstance* CreateSdaiTessellatedVertexPoint(DXSdaiModel* model, const QORUnicodeString& name,
                                                    DXSdaiAppInstance* geometry) {
  return QORSdaiCreatorHelper(geometry ? model : nullptr, "TESSELLATED_VERTEX_POINT")
      .String("NAME", name)
      .Entity("TESSELLATED_VERTEX_GEOMETRY", geometry)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiTessellatedEdgeCurve(DXSdaiModel* model, const QORUnicodeString& name,
                                                  DXSdaiAppInstance* geometry, bool sameSense, DXSdaiAppInstance* start,
                                                  DXSdaiAppInstance* end) {
  if (!start || !end) return nullptr;
  return TopologyOver(model, "TESSELLATED_EDGE_CURVE", name, "TESSELLATED_EDGE_GEOMETRY", geometry, sameSense)
      .Entity("EDGE_START", start)
      .Entity("EDGE_END", end)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiTessellatedFaceSurface(DXSdaiModel* model, const QORUnicodeString& name,
                                                    DXSdaiAppInstance* geometry, bool sameSense, int count,
                                                    const QORListPtrDXSdaiAppInstance& bounds) {
  if (!AllFaces(count, bounds)) return nullptr;
  return TopologyOver(model, "TESSELLATED_FACE_SURFACE", name, "TESSELLATED_FACE_GEOMETRY", geometry, sameSense)
      .Members("BOUNDS", Leading(count, bounds))
      .Instance();
}

DXSdaiAppInstance* CreateSdaiTessellatedShellUpdate(DXSdaiAppInstance* shell, int count,
                                                    const QORListPtrDXSdaiAppInstance& faces) {
  if (!shell || !AllFaces(count, faces)) return nullptr;
  DXSdaiAggrInstance* aggregate = shell->CreateAggrInstance("CFS_FACES");
  if (!aggregate || FAILED(shell->PutAttr("NAME", sdaiSTRING, DXSdaiPrimitiveH(DXSdaiString(std::string_view(" ")))))) return nullptr;
  for (DXSdaiAppInstance* face : Leading(count, faces)) aggregate->AddMember(sdaiINSTANCE, DXSdaiPrimitiveH(face));
  return shell;
}

DXSdaiAppInstance* CreateSdaiOrientedTessellatedClosedShellUpdate(DXSdaiAppInstance* oriented, DXSdaiModel* model,
                                                                  const char* entity, int count,
                                                                  const QORListPtrDXSdaiAppInstance& faces,
                                                                  bool orientation) {
  if (!oriented || !AllFaces(count, faces)) return nullptr;
  DXSdaiAppInstance* element = CreateSdaiTessellatedShellUpdate(CreateSdaiEntityByName(model, entity), count, faces);
  if (!element) return nullptr;
  oriented->PutAttr("NAME", sdaiSTRING, DXSdaiPrimitiveH(DXSdaiString(std::string_view(" "))));
  oriented->PutAttr("CLOSED_SHELL_ELEMENT", sdaiINSTANCE, DXSdaiPrimitiveH(element));
  oriented->PutAttr("ORIENTATION", sdaiBOOLEAN, DXSdaiPrimitiveH(DXSdaiBoolean(orientation)));
  return oriented;
}
