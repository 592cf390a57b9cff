// The IFC tessellation converter: triangulated face sets (the IFC4 family).
#include <algorithm>
#include <limits>

#include "QORSdaiCreatorHelper.h"
#include "QORStepGeometryCreators.h"
#include "VornTessToIFCTessImpl.h"

using namespace vorn_ifc;

// Numbers a vertex in two stages: its position is first replaced by the earliest one met within
// the tolerance, then that position and the normal together are looked up in s.vertices. A corner
// whose faces have different normals thus becomes several points, while a smooth one stays single.
// The index counts from 1, and `entry` is an offset into the floats, three per vertex.
int VornTessToIFCTess::GetVertexIndex(const FaceMesh& mesh, int entry, FaceSetLists& lists) {
  State& s = TheState();
  const float* p = mesh.vertices + entry;
  // The position: the first one met within the tolerance.
  const double xyz[3] = {p[0], p[1], p[2]};
  int position = s.positions.Locate(xyz);
  if (position < 0) {
    position = static_cast<int>(s.canonical.size());
    s.positions.Insert(xyz, position);
    // The slot in canonical must equal the number just stored in the grid, so the two grow
    // together.
    s.canonical.push_back({p[0], p[1], p[2]});
  }
  const std::array<float, 3>& at = s.canonical[position];
  // A vertex without normal is keyed apart from every normal.
  constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
  // The key takes the merged position, not p, so that vertices a hair apart give the same first
  // three floats.
  float key[6] = {at[0], at[1], at[2], kNone, kNone, kNone};
  // A single normal serves the whole mesh; otherwise the normals run parallel to the vertices and
  // share their entry offset.
  if (mesh.normalCount > 0) std::copy_n(mesh.normalCount == 1 ? mesh.normals : mesh.normals + entry, 3, key + 3);
  int index = 0;
  if (s.vertices.Locate(key, index)) return index;
  index = s.vertices.Size() + 1;
  s.vertices.Insert(key, index);
  // The point lands at lists.points[index - 1]; this holds because Process_child_GP_Node empties
  // the map and the lists before it numbers the vertices of a node.
  lists.points.emplace_back(at[0], at[1], at[2]);
  if (mesh.normalCount > 0) lists.normals.insert(lists.normals.end(), key + 3, key + 6);
  return index;
}

HRESULT VornTessToIFCTess::CreateTriangles(const FaceMesh& mesh, FaceSetLists& lists, int colourIndex) {
  State& s = TheState();
  // 0 marks a vertex not numbered yet, as indices start at 1. Vertex numbers are local to a
  // primitive, hence the reset; s.vertices joins vertices across primitives.
  s.vertexOf.assign(static_cast<std::size_t>(mesh.vertexCount), 0);
  const auto vertex = [&](int entry) {
    int& known = s.vertexOf[entry / 3];
    if (!known) known = GetVertexIndex(mesh, entry, lists);
    return known;
  };
  ForEachTriangle(mesh, [&](int a, int b, int c, bool) {
    const int ia = vertex(a), ib = vertex(b), ic = vertex(c);
    lists.indices.Append(ia);
    lists.indices.Append(ib);
    lists.indices.Append(ic);
    s._ListColor_index.Append(colourIndex);
  });
  return S_OK;
}

// Walks the node into the shared lists, then writes the point list, the face set and, where
// triangles have colours of their own, an indexed colour map. If nothing was collected, the walk's
// result is returned and no entity is made.
HRESULT VornTessToIFCTess::CreateSdaiTriangulatedFaceSet(const QORStepTess::Representation& representation,
                                                         const QORBaseUnknown_var& node, DXSdaiModel* model,
                                                         DXSdaiAggrInstance* items,
                                                         const QORMathTransformation& transformation,
                                                         Colour nodeColour, const Colour& container) {
  if (!model || !items || !node) return E_FAIL;
  // Done before the walk, so that uncoloured primitives take the container's colour in the colour
  // table too.
  if (!nodeColour.present && container.present) nodeColour = container;
  State& s = TheState();
  FaceSetLists& lists = s.lists;
  Colour common;
  // Points are collected unplaced; the placement is applied below, once per distinct point.
  const HRESULT result = Process_child_GP_Node(representation, node, model, nullptr, QORMathTransformation(),
                                               nodeColour, common, &lists);
  if (lists.indices.IsEmpty() || lists.points.empty()) return result;
  if (lists.indices.Size() % 3 != 0 || !model->GetEntityDefinition("IFCTRIANGULATEDFACESET")) return E_FAIL;

  const std::size_t n = lists.points.size();
  s.coordinates.resize(3 * n);
  for (std::size_t v = 0; v < n; ++v) (transformation * lists.points[v]).GetCoord(s.coordinates.data() + 3 * v);
  DXSdaiAppInstance* pointList = nullptr;
  CreateSdaiIFCCartesianPointList3D(model, static_cast<int>(n), s.coordinates.data(), pointList);
  if (!pointList) return E_FAIL;

  QORSdaiCreatorHelper faceSet(model, "IFCTRIANGULATEDFACESET");
  if (!faceSet) return E_FAIL;
  // Normals are written only if there is one for each point. With 8 points of which 4 came from a
  // mesh without normals, 12 floats are held instead of 24 and NORMALS is left out.
  if (lists.normals.size() == 3 * n) {
    DXSdaiAggrInstance* normals = nullptr;
    faceSet.Aggregate("NORMALS", normals);
    for (std::size_t v = 0; normals && v < n; ++v) {
      const float* f = lists.normals.data() + 3 * v;
      const QORMathVector normal = transformation * QORMathVector(f[0], f[1], f[2]);
      if (DXSdaiAggrInstance* inner = normals->CreateAggrInstance()) {
        inner->AddMember(normal.GetX());
        inner->AddMember(normal.GetY());
        inner->AddMember(normal.GetZ());
      }
    }
  }
  faceSet.Entity("COORDINATES", pointList);
  // A mirroring placement turns the triangles over, so that they keep facing outwards.
  const bool mirror = transformation.IsReflection();
  DXSdaiAggrInstance* triangles = nullptr;
  faceSet.Aggregate("COORDINDEX", triangles);
  // The collection counts from 1: six indices give t = 1 and t = 4.
  for (int t = 1; triangles && t + 2 <= lists.indices.Size(); t += 3)
    if (DXSdaiAggrInstance* inner = triangles->CreateAggrInstance()) {
      inner->AddMember(lists.indices[t]);
      // Swapping the last two corners turns 1, 2, 3 into 1, 3, 2.
      inner->AddMember(lists.indices[mirror ? t + 2 : t + 1]);
      inner->AddMember(lists.indices[mirror ? t + 1 : t + 2]);
    }
  HRESULT answer = result;
  // Once the face set is among the items, a failure of a primitive in the walk no longer counts.
  if (items->AddMember(faceSet.Instance()) == S_OK) answer = S_OK;
  if (nodeColour.present)
    SetIfcGraphicProperty(model, faceSet.Instance(), nodeColour.red, nodeColour.green, nodeColour.blue,
                          nodeColour.transparency);

  // The faces' own colours, one per triangle.
  if (!s._ListColor_index.IsEmpty() && model->GetEntityDefinition("IFCCOLOURRGBLIST") &&
      model->GetEntityDefinition("IFCINDEXEDCOLOURMAP")) {
    QORSdaiCreatorHelper colours(model, "IFCCOLOURRGBLIST");
    DXSdaiAggrInstance* list = nullptr;
    colours.Aggregate("COLOURLIST", list);
    // Row k of the list is the colour that index k in _ListColor_index refers to, so the order
    // must be kept.
    for (int k = 1; list && k <= s._ListGP_Red.Size(); ++k)
      if (DXSdaiAggrInstance* inner = list->CreateAggrInstance()) {
        inner->AddMember(s._ListGP_Red[k]);
        inner->AddMember(s._ListGP_Green[k]);
        inner->AddMember(s._ListGP_Blue[k]);
      }
    QORSdaiCreatorHelper map(model, "IFCINDEXEDCOLOURMAP");
    map.Entity("MAPPEDTO", faceSet.Instance());
    // IFC4 has no opacity of its own there.
    if (s._Opacity != -1.0 && map.Attr("OPACITY")) map.Real("OPACITY", s._Opacity);
    map.Entity("COLOURS", colours.Instance());
    DXSdaiAggrInstance* indices = nullptr;
    map.Aggregate("COLOURINDEX", indices);
    // The colour indices were appended triangle by triangle, in the same order as COORDINDEX.
    for (int k = 1; indices && k <= s._ListColor_index.Size(); ++k) indices->AddMember(s._ListColor_index[k]);
  }
  lists.Clear();
  return answer;
}
