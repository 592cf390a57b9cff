#include "QORExchangeBodyBuilder.h"

#include <stdexcept>

#include "QORExchangeModeller.h"

namespace {

QORExchangeMemBoundaryRepresentation& BoundaryRepresentationOf(QORExchangeMemInputDocument& document,
                                                                const QORUnicodeString& name) {
  QORIExchangeRepresentation_var held;
  if (document.GetRepresentation(kQORBoundaryRepresentation, held) == S_OK)
    if (auto* brep = dynamic_cast<QORExchangeMemBoundaryRepresentation*>(held.Get())) return *brep;
  return static_cast<QORExchangeMemBoundaryRepresentation&>(document.AddRepresentation(kQORBoundaryRepresentation, name));
}

}  // namespace

QORExchangeBodyBuilder::QORExchangeBodyBuilder(QORExchangeMemBoundaryRepresentation& representation)
    : _Representation(&representation) {}

QORExchangeBodyBuilder::QORExchangeBodyBuilder(QORExchangeMemProduct& product, const QORUnicodeString& name)
    : _Representation(&BoundaryRepresentationOf(product.Document(), name)) {}

QORExchangeBodyBuilder::QORExchangeBodyBuilder(QORExchangeDesignBuilder& design, const QORUnicodeString& name)
    : _Representation(&BoundaryRepresentationOf(design.Document(), name)) {}

template <class T, class... Args>
QORVar<T> QORExchangeBodyBuilder::Make(Args&&... args) {
  return QORVar<T>::Adopt(new (_Representation->Pool()) T(std::forward<Args>(args)...));
}

template <class T, class Pool>
T& QORExchangeBodyBuilder::Keep(Pool& pool, QORVar<T> element) {
  T& made = *element;
  pool.emplace_back(std::move(element));
  QORExchangeModeller::Touch();
  return made;
}

QORExchangeMemPoint& QORExchangeBodyBuilder::Point(P3 position) {
  return Keep(_Representation->points, Make<QORExchangeMemPoint>(position.data()));
}

QORExchangeMemAxisSystem& QORExchangeBodyBuilder::AxisSystem(P3 origin, P3 axis, P3 xDirection) {
  return Keep(_Representation->axisSystems, Make<QORExchangeMemAxisSystem>(origin.data(), axis.data(), xDirection.data()));
}

QORExchangeMemLine& QORExchangeBodyBuilder::Line(P3 point, P3 direction) {
  return Keep(_Representation->curves, Make<QORExchangeMemLine>(point.data(), direction.data()));
}

QORExchangeMemCircle& QORExchangeBodyBuilder::Circle(P3 centre, P3 axis, P3 xDirection, double radius) {
  return Keep(_Representation->curves, Make<QORExchangeMemCircle>(centre.data(), axis.data(), xDirection.data(), radius));
}

QORExchangeMemEllipse& QORExchangeBodyBuilder::Ellipse(P3 centre, P3 axis, P3 xDirection, double firstSemiAxis,
                                                       double secondSemiAxis) {
  return Keep(_Representation->curves, Make<QORExchangeMemEllipse>(centre.data(), axis.data(), xDirection.data(),
                                                                      firstSemiAxis, secondSemiAxis));
}

QORExchangeMemBSplineCurve& QORExchangeBodyBuilder::BSplineCurve(QORNurbsCurve form) {
  if (const std::string fault = QORNurbsCheck(form.degree, form.poles.size(), form.weights.size(), form.knots);
      !fault.empty())
    throw std::invalid_argument("B-spline curve: " + fault);
  return Keep(_Representation->curves, Make<QORExchangeMemBSplineCurve>(std::move(form)));
}

QORExchangeMemPolyLine& QORExchangeBodyBuilder::PolyLine(std::vector<double> points) {
  if (points.size() % 3 != 0 || points.size() < 6)
    throw std::invalid_argument("polyline: at least 2 points of 3 coordinates each");
  return Keep(_Representation->curves, Make<QORExchangeMemPolyLine>(std::move(points)));
}

QORExchangeMemPlane& QORExchangeBodyBuilder::Plane(P3 origin, P3 normal, P3 xDirection) {
  return Keep(_Representation->surfaces, Make<QORExchangeMemPlane>(origin.data(), normal.data(), xDirection.data()));
}

QORExchangeMemCylinder& QORExchangeBodyBuilder::Cylinder(P3 origin, P3 axis, P3 xDirection, double radius) {
  return Keep(_Representation->surfaces,
              Make<QORExchangeMemCylinder>(origin.data(), axis.data(), xDirection.data(), radius));
}

QORExchangeMemCone& QORExchangeBodyBuilder::Cone(P3 origin, P3 axis, P3 xDirection, double radius, double semiAngle) {
  return Keep(_Representation->surfaces,
              Make<QORExchangeMemCone>(origin.data(), axis.data(), xDirection.data(), radius, semiAngle));
}

QORExchangeMemSphere& QORExchangeBodyBuilder::Sphere(P3 centre, P3 axis, P3 xDirection, double radius) {
  return Keep(_Representation->surfaces,
              Make<QORExchangeMemSphere>(centre.data(), axis.data(), xDirection.data(), radius));
}

QORExchangeMemTorus& QORExchangeBodyBuilder::Torus(P3 centre, P3 axis, P3 xDirection, double majorRadius,
                                                   double minorRadius) {
  return Keep(_Representation->surfaces,
              Make<QORExchangeMemTorus>(centre.data(), axis.data(), xDirection.data(), majorRadius, minorRadius));
}

QORExchangeMemRevolution& QORExchangeBodyBuilder::Revolution(QORExchangeMemCurve& sweptCurve, P3 axisPoint,
                                                             P3 axisDirection) {
  return Keep(_Representation->surfaces,
              Make<QORExchangeMemRevolution>(sweptCurve, axisPoint.data(), axisDirection.data()));
}

QORExchangeMemExtrusion& QORExchangeBodyBuilder::Extrusion(QORExchangeMemCurve& sweptCurve, P3 direction) {
  return Keep(_Representation->surfaces, Make<QORExchangeMemExtrusion>(sweptCurve, direction.data()));
}

QORExchangeMemOffset& QORExchangeBodyBuilder::Offset(QORExchangeMemSurface& basis, double distance) {
  return Keep(_Representation->surfaces, Make<QORExchangeMemOffset>(basis, distance));
}

QORExchangeMemBSplineSurface& QORExchangeBodyBuilder::BSplineSurface(QORNurbsSurface form) {
  const std::size_t poles = static_cast<std::size_t>(form.uCount) * static_cast<std::size_t>(form.vCount);
  if (form.uCount < 1 || form.vCount < 1 || form.poles.size() != 3 * poles)
    throw std::invalid_argument("B-spline surface: the poles do not make " + std::to_string(form.uCount) + " x " +
                                std::to_string(form.vCount));
  if (!form.weights.empty() && form.weights.size() != poles)
    throw std::invalid_argument("B-spline surface: " + std::to_string(form.weights.size()) + " weights for " +
                                std::to_string(poles) + " poles");
  for (const double w : form.weights)
    if (!(w > 0.0)) throw std::invalid_argument("B-spline surface: a weight is not positive");
  for (const bool inU : {true, false}) {
    const int count = inU ? form.uCount : form.vCount;
    const std::string fault = QORNurbsCheck(inU ? form.uDegree : form.vDegree, 3 * static_cast<std::size_t>(count), 0,
                                            inU ? form.uKnots : form.vKnots);
    if (!fault.empty()) throw std::invalid_argument(std::string("B-spline surface, ") + (inU ? "u" : "v") + ": " + fault);
  }
  return Keep(_Representation->surfaces, Make<QORExchangeMemBSplineSurface>(std::move(form)));
}

QORExchangeMemMeshSurface& QORExchangeBodyBuilder::MeshSurface(std::vector<double> points, std::vector<double> normals,
                                                               std::vector<int> triangles,
                                                               std::vector<int> normalOfPoint) {
  const std::size_t n = points.size() / 3, m = normals.size() / 3;
  if (points.size() % 3 != 0 || normals.size() % 3 != 0 || triangles.size() % 3 != 0)
    throw std::invalid_argument("mesh: points, normals and triangles hold 3 values each");
  if (normalOfPoint.size() != n)
    throw std::invalid_argument("mesh: " + std::to_string(normalOfPoint.size()) + " normal numbers for " +
                                std::to_string(n) + " points");
  for (const int t : triangles)
    if (t < 0 || static_cast<std::size_t>(t) >= n) throw std::invalid_argument("mesh: a triangle names a missing point");
  for (const int k : normalOfPoint)
    if (k < 0 || static_cast<std::size_t>(k) >= m) throw std::invalid_argument("mesh: a point names a missing normal");
  return Keep(_Representation->surfaces, Make<QORExchangeMemMeshSurface>(std::move(points), std::move(normals),
                                                                            std::move(triangles),
                                                                            std::move(normalOfPoint)));
}

QORExchangeMemVertex& QORExchangeBodyBuilder::Vertex(P3 position) {
  return Keep(_Representation->vertices, Make<QORExchangeMemVertex>(position.data()));
}

QORExchangeMemEdge& QORExchangeBodyBuilder::Edge(QORExchangeMemCurve* curve, QORExchangeMemVertex* start,
                                                 QORExchangeMemVertex* end, std::optional<std::array<double, 2>> range,
                                                 bool reversed) {
  QORExchangeMemEdge& edge = Keep(_Representation->edges, Make<QORExchangeMemEdge>(curve, start, end));
  if (range) edge.SetRange((*range)[0], (*range)[1]);
  edge.SetReversed(reversed);
  // The vertices of a tessellated edge index the same coordinates as the edge.
  if (curve && curve->IsTessellatedGeometry())
    for (QORExchangeMemVertex* v : {start, end})
      if (v) v->SetTessellated(true);
  return edge;
}

QORExchangeMemEdge& QORExchangeBodyBuilder::LineEdge(QORExchangeMemVertex& start, QORExchangeMemVertex& end) {
  const double* a = start.Position();
  const double* b = end.Position();
  QORExchangeMemLine& line = Line({a[0], a[1], a[2]}, {b[0] - a[0], b[1] - a[1], b[2] - a[2]});
  return Edge(&line, &start, &end, std::array<double, 2>{0.0, 1.0});
}

QORExchangeMemFace& QORExchangeBodyBuilder::Face(QORExchangeMemSurface* surface,
                                                 std::vector<std::vector<QORExchangeEdgeUseData>> loops,
                                                 bool reversed) {
  QORExchangeMemFace& face = Keep(_Representation->faces, Make<QORExchangeMemFace>(surface, reversed));
  for (auto& loop : loops) face.AddLoop(std::move(loop));
  return face;
}

QORExchangeMemShell& QORExchangeBodyBuilder::Shell(const std::vector<QORExchangeMemFace*>& faces) {
  QORExchangeMemShell& shell = Keep(_Representation->shells, Make<QORExchangeMemShell>());
  for (QORExchangeMemFace* face : faces)
    if (face) shell.AddFace(*face);
  return shell;
}

QORExchangeMemVolume& QORExchangeBodyBuilder::Volume(const std::vector<QORExchangeMemShell*>& shells) {
  QORExchangeMemVolume& volume = Keep(_Representation->volumes, Make<QORExchangeMemVolume>());
  for (QORExchangeMemShell* shell : shells)
    if (shell) volume.AddShell(*shell);
  return volume;
}

QORExchangeMemWire& QORExchangeBodyBuilder::Wire(std::vector<QORExchangeEdgeUseData> uses) {
  return Keep(_Representation->wires, Make<QORExchangeMemWire>(std::move(uses)));
}

QORExchangeMemBody& QORExchangeBodyBuilder::Body() {
  return Keep(_Representation->bodies, Make<QORExchangeMemBody>());
}

QORExchangeMemBodyStructure& QORExchangeBodyBuilder::Structure(QORUnicodeString type, QORUnicodeString name) {
  QORExchangeMemBodyStructure& structure =
      Keep(_Representation->structures, Make<QORExchangeMemBodyStructure>(std::move(type)));
  if (!name.IsEmpty()) structure.SetName(std::move(name));
  return structure;
}

QORExchangeBodyBuilder& QORExchangeBodyBuilder::AddItem(QORExchangeMemElement& element) {
  _Representation->AddItem(element);
  return *this;
}

QORExchangeMemBody& QORExchangeBodyBuilder::Box(P3 minimum, P3 maximum) {
  const double x[2] = {minimum[0], maximum[0]}, y[2] = {minimum[1], maximum[1]}, z[2] = {minimum[2], maximum[2]};
  // Vertex i at (x[i & 1], y[(i >> 1) & 1], z[i >> 2]).
  QORExchangeMemVertex* v[8];
  for (int i = 0; i < 8; ++i) v[i] = &Vertex({x[i & 1], y[(i >> 1) & 1], z[i >> 2]});
  // The 12 edges, each from its lower to its higher vertex number along one axis.
  const int ends[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  QORExchangeMemEdge* e[12];
  for (int i = 0; i < 12; ++i) e[i] = &LineEdge(*v[ends[i][0]], *v[ends[i][1]]);
  // Each face: its plane (origin, outward normal, x direction) and its loop as (edge, reversed),
  // counter-clockwise seen from outside.
  struct FaceDef {
    P3 origin, normal, xDirection;
    int edges[4];
    bool reversed[4];
  };
  const FaceDef defs[6] = {
      {{x[0], y[0], z[0]}, {0, 0, -1}, {0, 1, 0}, {4, 1, 5, 0}, {false, false, true, true}},   // -z
      {{x[0], y[0], z[1]}, {0, 0, 1}, {1, 0, 0}, {2, 7, 3, 6}, {false, false, true, true}},    // +z
      {{x[0], y[0], z[0]}, {0, -1, 0}, {1, 0, 0}, {0, 9, 2, 8}, {false, false, true, true}},   // -y
      {{x[1], y[0], z[0]}, {1, 0, 0}, {0, 1, 0}, {5, 11, 7, 9}, {false, false, true, true}},   // +x
      {{x[0], y[1], z[0]}, {0, 1, 0}, {0, 0, 1}, {10, 3, 11, 1}, {false, false, true, true}},  // +y
      {{x[0], y[0], z[0]}, {-1, 0, 0}, {0, 0, 1}, {8, 6, 10, 4}, {false, false, true, true}},  // -x
  };
  std::vector<QORExchangeMemFace*> faces;
  for (const FaceDef& def : defs) {
    std::vector<QORExchangeEdgeUseData> loop;
    for (int k = 0; k < 4; ++k) loop.push_back(Use(*e[def.edges[k]], def.reversed[k]));
    faces.push_back(&Face(&Plane(def.origin, def.normal, def.xDirection), {std::move(loop)}));
  }
  QORExchangeMemBody& body = Body();
  body.AddVolume(Volume({&Shell(faces)}));
  return body;
}
