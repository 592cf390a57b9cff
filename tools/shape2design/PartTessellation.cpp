// The triangulation of a part (shape2design --tessellate): OpenCASCADE's mesh of the part as the
// product's "TessellatedRepresentation", beside its exact geometry.
//
// One root container holds one item per solid (its faces and the edges between them), per open
// shell and for the free faces (surfacic items), and free content for the free wires and edges
// (polylines) and the free vertices (one point set). A solid with a face the mesher leaves
// without triangles, even meshed again finer, gets a surfacic item: its mesh is no closed shell.
// The items follow the shape's solids also where the exact form gives a solid as open shells (a
// shell the modeller does not call closed, such as one with an edge of four faces). A face node
// holds the face's triangles, turned to run counter-clockwise round the face's normal (out of the
// material: void faces as OpenCASCADE has them, facing the cavity), with one normal per vertex
// and the face's canonical surface; an edge node runs through the vertices of its first face,
// between its two faces. The exact elements and the nodes that stand for them share modeller
// identifiers, so that either form finds the other.
#include <algorithm>
#include <cmath>

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GCPnts_TangentialDeflection.hxx>
#include <Poly_PolygonOnTriangulation.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>

#include "PartConverter.h"
#include "QORExchangeMemTessellation.h"

namespace {

// Linear deflection of the mesh, as a fraction of the part's size; angular deflection (radians).
constexpr double kRelativeDeflection = 1e-3;
constexpr double kAngularDeflection = 0.5;
// The linear deflection of the second mesh, for faces the first left without triangles.
constexpr double kFinerDeflection = 0.1;

void Put(std::vector<float>& values, const gp_XYZ& v) {
  values.push_back(static_cast<float>(v.X()));
  values.push_back(static_cast<float>(v.Y()));
  values.push_back(static_cast<float>(v.Z()));
}

std::array<double, 3> Xyz(const gp_XYZ& v) { return {v.X(), v.Y(), v.Z()}; }

// The colour of an element as the tessellated nodes take it: bytes, and a transparency.
void PaintNode(QORExchangeMemTessNode& node, const QORExchangeMemElement* element) {
  const QORExchangeMemAttributes* attributes = element ? element->AttributesIfAny() : nullptr;
  if (!attributes) return;
  auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
  if (attributes->colour)
    node.SetColour(byte((*attributes->colour)[0]), byte((*attributes->colour)[1]), byte((*attributes->colour)[2]));
  if (attributes->opacity) node.SetTransparency(255 - byte(*attributes->opacity));
}

}  // namespace

void PartConverter::Tessellate(int& identifiers) {
  Bnd_Box box;
  BRepBndLib::Add(_Shape, box, false);
  const double size = box.IsVoid() ? 1.0 : std::sqrt(box.SquareExtent());
  const double deflection = std::max(size * kRelativeDeflection, 1e-6);
  BRepMesh_IncrementalMesh(_Shape, deflection, false, kAngularDeflection, true);
  // A face the mesher leaves without triangles (where two of its loops nearly touch, their
  // polygons cross) is meshed again finer, with the whole part so that neighbouring faces keep
  // sharing their edges' points.
  auto unmeshed = [this](int i) {
    TopLoc_Location location;
    const Handle(Poly_Triangulation) triangulation = BRep_Tool::Triangulation(TopoDS::Face(_FaceMap(i)), location);
    return triangulation.IsNull() || triangulation->NbTriangles() == 0;
  };
  for (int i = 1; i <= _FaceMap.Extent(); ++i)
    if (_Faces[static_cast<std::size_t>(i)] && unmeshed(i)) {
      BRepMesh_IncrementalMesh(_Shape, deflection * kFinerDeflection, false, kAngularDeflection, true);
      break;
    }

  QORExchangeTessellationBuilder tessellation(_Product, QORUnicodeString(_Product.Name()));
  auto identify = [&identifiers](QORExchangeMemElement* element, QORExchangeMemTessNode& node) {
    const int identifier = ++identifiers;
    if (element) element->SetModelerId(identifier);
    node.SetModellerId(static_cast<unsigned>(identifier));
  };

  // Faces, with the colour of the face, else of its solid or shell.
  std::vector<QORExchangeMemTessNode*> faceNodes(static_cast<std::size_t>(_FaceMap.Extent()) + 1, nullptr);
  std::vector<const QORExchangeMemElement*> owner(faceNodes.size(), nullptr);
  auto own = [&](const TopoDS_Shape& shell, const QORExchangeMemElement* element) {
    for (TopoDS_Iterator it(shell); it.More(); it.Next())
      if (const int f = _FaceMap.FindIndex(it.Value()); f && !owner[static_cast<std::size_t>(f)])
        owner[static_cast<std::size_t>(f)] = element;
  };
  for (int v = 1; v <= _SolidMap.Extent(); ++v)
    for (TopoDS_Iterator it(_SolidMap(v)); it.More(); it.Next()) own(it.Value(), _Volumes[static_cast<std::size_t>(v)]);
  for (int s = 1; s <= _ShellMap.Extent(); ++s) own(_ShellMap(s), _Shells[static_cast<std::size_t>(s)]);
  for (const int f : _FreeFaces)
    if (!owner[static_cast<std::size_t>(f)]) owner[static_cast<std::size_t>(f)] = _FreeFaceShell;
  for (int i = 1; i <= _FaceMap.Extent(); ++i) {
    QORExchangeMemFace* exact = _Faces[static_cast<std::size_t>(i)];
    if (!exact) continue;
    Guarded("face mesh", i, [&] {
      TopoDS_Face face = TopoDS::Face(_FaceMap(i));
      if (face.Orientation() != TopAbs_REVERSED) face.Orientation(TopAbs_FORWARD);
      TopLoc_Location location;
      const Handle(Poly_Triangulation) triangulation = BRep_Tool::Triangulation(face, location);
      if (triangulation.IsNull() || triangulation->NbTriangles() == 0) {
        Warn("face mesh", i, "OpenCASCADE made no triangles, also ten times finer");
        return;
      }
      const bool reversed = face.Orientation() == TopAbs_REVERSED;
      const gp_Trsf& placement = location.Transformation();
      const BRepAdaptor_Surface surface(face, false);
      const int n = triangulation->NbNodes();
      std::vector<float> vertices, normals;
      vertices.reserve(3 * static_cast<std::size_t>(n));
      normals.reserve(3 * static_cast<std::size_t>(n));
      // The normal at each node: the surface's, out of the material; where it has none (a pole,
      // an apex), the mean of the triangles round the node, summed once for the face.
      std::vector<gp_Vec> meshNormals;
      for (int k = 1; k <= n; ++k) {
        Put(vertices, triangulation->Node(k).Transformed(placement).XYZ());
        gp_Vec normal(0, 0, 0);
        if (triangulation->HasUVNodes()) {
          gp_Pnt p;
          gp_Vec du, dv;
          const gp_Pnt2d uv = triangulation->UVNode(k);
          surface.D1(uv.X(), uv.Y(), p, du, dv);
          normal = du.Crossed(dv);
        }
        if (normal.Magnitude() <= 1e-12) {
          if (meshNormals.empty()) {
            meshNormals.assign(static_cast<std::size_t>(n) + 1, gp_Vec(0, 0, 0));
            for (int t = 1; t <= triangulation->NbTriangles(); ++t) {
              int a, b, c;
              triangulation->Triangle(t).Get(a, b, c);
              const gp_Pnt pa = triangulation->Node(a).Transformed(placement);
              const gp_Vec area = gp_Vec(pa, triangulation->Node(b).Transformed(placement))
                                      .Crossed(gp_Vec(pa, triangulation->Node(c).Transformed(placement)));
              for (const int corner : {a, b, c}) meshNormals[static_cast<std::size_t>(corner)] += area;
            }
          }
          normal = meshNormals[static_cast<std::size_t>(k)];
        }
        if (normal.Magnitude() > 0) normal.Normalize();
        if (reversed) normal.Reverse();
        Put(normals, normal.XYZ());
      }
      std::vector<int> triangles;
      triangles.reserve(3 * static_cast<std::size_t>(triangulation->NbTriangles()));
      for (int t = 1; t <= triangulation->NbTriangles(); ++t) {
        int a, b, c;
        triangulation->Triangle(t).Get(a, b, c);
        if (reversed) std::swap(b, c);
        triangles.insert(triangles.end(), {a - 1, b - 1, c - 1});
      }
      QORExchangeMemTessNode& node = tessellation.Face(vertices, normals, triangles);
      switch (surface.GetType()) {
        case GeomAbs_Plane: {
          gp_Dir normal = surface.Plane().Axis().Direction();
          if (!surface.Plane().Position().Direct()) normal.Reverse();
          if (reversed) normal.Reverse();
          node.SetPlane(Xyz(surface.Plane().Location().XYZ()), Xyz(normal.XYZ()));
          break;
        }
        case GeomAbs_Cylinder:
          node.SetCylinder(Xyz(surface.Cylinder().Location().XYZ()), Xyz(surface.Cylinder().Axis().Direction().XYZ()),
                           surface.Cylinder().Radius());
          break;
        case GeomAbs_Cone:
          node.SetCone(Xyz(surface.Cone().Apex().XYZ()), Xyz(surface.Cone().Axis().Direction().XYZ()),
                       surface.Cone().SemiAngle());
          break;
        case GeomAbs_Sphere:
          node.SetSphere(Xyz(surface.Sphere().Location().XYZ()), surface.Sphere().Radius());
          break;
        default:
          break;
      }
      PaintNode(node, exact->AttributesIfAny() && exact->AttributesIfAny()->colour ? exact : owner[static_cast<std::size_t>(i)]);
      identify(exact, node);
      faceNodes[static_cast<std::size_t>(i)] = &node;
    });
  }

  // Edges: between their faces on the first face's vertices; free ones as polylines of their own.
  TopTools_IndexedDataMapOfShapeListOfShape facesOfEdge;
  TopExp::MapShapesAndAncestors(_Shape, TopAbs_EDGE, TopAbs_FACE, facesOfEdge);
  std::vector<QORExchangeMemTessNode*> edgeNodes(static_cast<std::size_t>(_EdgeMap.Extent()) + 1, nullptr);
  for (int i = 1; i <= _EdgeMap.Extent(); ++i) {
    QORExchangeMemEdge* exact = _Edges[static_cast<std::size_t>(i)];
    if (!exact) continue;
    Guarded("edge mesh", i, [&] {
      const TopoDS_Edge edge = TopoDS::Edge(_EdgeMap(i).Oriented(TopAbs_FORWARD));
      int faces[2] = {0, 0};
      if (const TopTools_ListOfShape* around = facesOfEdge.Seek(edge))
        for (const TopoDS_Shape& face : *around) {
          const int f = _FaceMap.FindIndex(face);
          if (!faceNodes[static_cast<std::size_t>(f)] || f == faces[0]) continue;
          if (!faces[0])
            faces[0] = f;
          else if (!faces[1])
            faces[1] = f;
        }
      QORExchangeMemTessNode* node = nullptr;
      if (faces[0]) {
        TopLoc_Location location;
        const Handle(Poly_Triangulation) triangulation =
            BRep_Tool::Triangulation(TopoDS::Face(_FaceMap(faces[0])), location);
        const Handle(Poly_PolygonOnTriangulation) polygon =
            BRep_Tool::PolygonOnTriangulation(edge, triangulation, location);
        if (polygon.IsNull()) {
          Warn("edge mesh", i, "no polygon on its face's triangles");
          return;
        }
        std::vector<int> numbers;
        numbers.reserve(static_cast<std::size_t>(polygon->NbNodes()));
        for (int k = 1; k <= polygon->NbNodes(); ++k) numbers.push_back(polygon->Node(k) - 1);
        node = &tessellation.Edge(faceNodes[static_cast<std::size_t>(faces[0])],
                                  faces[1] ? faceNodes[static_cast<std::size_t>(faces[1])] : nullptr, numbers);
      } else {
        const BRepAdaptor_Curve curve(edge);
        const GCPnts_TangentialDeflection samples(curve, kAngularDeflection, deflection);
        std::vector<float> points;
        for (int k = 1; k <= samples.NbPoints(); ++k) Put(points, samples.Value(k).XYZ());
        if (points.size() < 6) return;
        node = &tessellation.Polyline(points);
      }
      PaintNode(*node, exact);
      identify(exact, *node);
      edgeNodes[static_cast<std::size_t>(i)] = node;
    });
  }

  // Items: the faces and edges of each solid and shell, then the free content.
  std::vector<QORExchangeMemTessNode*> items;
  std::vector<int> taken(edgeNodes.size(), 0);  // the item that took an edge
  auto item = [&](int kind, const std::vector<TopoDS_Shape>& shapes, QORExchangeMemElement* exact) {
    std::vector<QORExchangeMemTessNode*> children;
    for (const TopoDS_Shape& shape : shapes)
      for (TopoDS_Iterator it(shape); it.More(); it.Next()) {
        const int f = _FaceMap.FindIndex(it.Value());
        if (f && faceNodes[static_cast<std::size_t>(f)]) children.push_back(faceNodes[static_cast<std::size_t>(f)]);
      }
    const int mark = static_cast<int>(items.size()) + 1;
    for (const TopoDS_Shape& shape : shapes)
      for (TopExp_Explorer ex(shape, TopAbs_EDGE); ex.More(); ex.Next()) {
        const auto e = static_cast<std::size_t>(_EdgeMap.FindIndex(ex.Current()));
        if (edgeNodes[e] && taken[e] != mark) {
          taken[e] = mark;
          children.push_back(edgeNodes[e]);
        }
      }
    if (children.empty()) return;
    QORExchangeMemTessNode& made = tessellation.Item(kind, children);
    PaintNode(made, exact);
    identify(exact, made);
    items.push_back(&made);
  };
  for (int v = 1; v <= _SolidMap.Extent(); ++v) {
    std::vector<TopoDS_Shape> shells;
    for (TopoDS_Iterator it(_SolidMap(v)); it.More(); it.Next())
      if (it.Value().ShapeType() == TopAbs_SHELL) shells.push_back(it.Value());
    // A solid's mesh with a face missing has a hole: it is no solid, but an open shell. Faces too
    // small for the modeller leave no hole it can tell; faces left out are told of with the
    // solid's exact form.
    bool whole = true, unmeshed = false;
    for (const TopoDS_Shape& shell : shells)
      for (TopoDS_Iterator it(shell); it.More(); it.Next()) {
        const auto f = static_cast<std::size_t>(_FaceMap.FindIndex(it.Value()));
        if (!f || faceNodes[f] || _FaceFate[f] == Fate::Tiny) continue;
        whole = false;
        unmeshed = unmeshed || _Faces[f];
      }
    if (unmeshed)
      _Summary.warnings.push_back("solid mesh " + std::to_string(v) +
                                  ": a face has no triangles, so its mesh is given as an open shell");
    item(whole ? QORExchangeTess::kSolid : QORExchangeTess::kSurfacic, shells, _Volumes[static_cast<std::size_t>(v)]);
  }
  for (int s = 1; s <= _ShellMap.Extent(); ++s)
    if (!_ShellOfSolid[static_cast<std::size_t>(s)])
      item(QORExchangeTess::kSurfacic, {_ShellMap(s)}, _Shells[static_cast<std::size_t>(s)]);
  if (!_FreeFaces.empty()) {
    TopoDS_Compound faces;
    BRep_Builder builder;
    builder.MakeCompound(faces);
    for (const int f : _FreeFaces) builder.Add(faces, _FaceMap(f));
    item(QORExchangeTess::kSurfacic, {faces}, _FreeFaceShell);
  }
  std::vector<QORExchangeMemTessNode*> lines;
  for (std::size_t e = 1; e < edgeNodes.size(); ++e)
    if (edgeNodes[e] && edgeNodes[e]->Primitive() == QORExchangeTess::kLine) lines.push_back(edgeNodes[e]);
  if (!lines.empty()) items.push_back(&tessellation.Item(QORExchangeTess::kCustom, lines));
  std::vector<float> points;
  for (const int v : _FreeVertices)
    if (_Vertices[static_cast<std::size_t>(v)]) Put(points, BRep_Tool::Pnt(TopoDS::Vertex(_VertexMap(v))).XYZ());
  if (!points.empty()) items.push_back(&tessellation.Item(QORExchangeTess::kCustom, {&tessellation.Points(points)}));
  if (!items.empty()) tessellation.AddRoot(tessellation.Container(items));
}
