#pragma once
// Building bodies in a few lines. A body builder fills one boundary representation: every call
// makes one element, keeps it in the representation's pools and hands it back by reference (valid
// as long as the representation lives); elements refer to each other by reference, so one edge
// serves two faces.
//
//   QORExchangeDesignBuilder design("plate");
//   auto& part = design.AddProduct("plate");
//   QORExchangeBodyBuilder b(part, "plate");            // the product's "BoundaryRepresentation"
//   QORExchangeMemBody& cube = b.Box({0, 0, 0}, {10, 10, 10});
//   cube.SetColour(0.8, 0.1, 0.1);
//   b.Faces()[2]->SetColour(0, 0, 1).SetName("blue face");
//
//   // or element by element:
//   auto& v0 = b.Vertex({0, 0, 0});  auto& v1 = b.Vertex({10, 0, 0});
//   auto& e = b.LineEdge(v0, v1);                       // a line from v0 to v1, range 0 to 1
//   auto& f = b.Face(b.Plane({0, 0, 0}, {0, 0, 1}, {1, 0, 0}), {{b.Use(e), b.Use(e2), ...}});
//   b.Body().AddOpenShell(b.Shell({&f}));
//
// Positions are {x, y, z}. Orientations: a face is reversed when its normal opposes its
// surface's; an edge is reversed when it runs from start to end against its curve; a use is
// reversed when its loop or wire runs against the edge. Invalid data (B-spline knots, degree and
// poles that disagree, a mesh whose counts do not match) throws std::invalid_argument.
#include <array>
#include <optional>
#include <vector>

#include "QORExchangeDesign.h"
#include "QORExchangeMemBody.h"

class QOR_EXPORT QORExchangeBodyBuilder {
 public:
  using P3 = std::array<double, 3>;

  // The modeller's size box and resolution, which designs are checked against when they are
  // loaded (docs/DESIGN-FORMAT.md): every coordinate, length and parameter lies within ±kSizeBox
  // (millimetres); a length, or a direction's, that is not 0 is at least kResolution; successive
  // knots are equal or kKnotResolution apart; weights lie from kMinWeight to kMaxWeight; loops
  // close within kTolerance.
  static constexpr double kSizeBox = 1e9, kResolution = 1e-6, kKnotResolution = 1e-12, kTolerance = 1e-3;
  static constexpr double kMinWeight = 1e-9, kMaxWeight = 1e9;

  explicit QORExchangeBodyBuilder(QORExchangeMemBoundaryRepresentation& representation);
  // The "BoundaryRepresentation" of the product's document, made (with `name`) when it has none.
  QORExchangeBodyBuilder(QORExchangeMemProduct& product, const QORUnicodeString& name = {});
  // The "BoundaryRepresentation" of the design's input document itself (geometry without product
  // structure), made when it has none.
  QORExchangeBodyBuilder(QORExchangeDesignBuilder& design, const QORUnicodeString& name = {});

  QORExchangeMemBoundaryRepresentation& Representation() const { return *_Representation; }

  // Geometry
  QORExchangeMemPoint& Point(P3 position);
  QORExchangeMemAxisSystem& AxisSystem(P3 origin, P3 axis = {0, 0, 1}, P3 xDirection = {1, 0, 0});
  QORExchangeMemLine& Line(P3 point, P3 direction);
  QORExchangeMemCircle& Circle(P3 centre, P3 axis, P3 xDirection, double radius);
  QORExchangeMemEllipse& Ellipse(P3 centre, P3 axis, P3 xDirection, double firstSemiAxis, double secondSemiAxis);
  QORExchangeMemBSplineCurve& BSplineCurve(QORNurbsCurve form);
  QORExchangeMemPolyLine& PolyLine(std::vector<double> points);
  QORExchangeMemPlane& Plane(P3 origin, P3 normal, P3 xDirection = {1, 0, 0});
  QORExchangeMemCylinder& Cylinder(P3 origin, P3 axis, P3 xDirection, double radius);
  QORExchangeMemCone& Cone(P3 origin, P3 axis, P3 xDirection, double radius, double semiAngle);
  QORExchangeMemSphere& Sphere(P3 centre, P3 axis, P3 xDirection, double radius);
  QORExchangeMemTorus& Torus(P3 centre, P3 axis, P3 xDirection, double majorRadius, double minorRadius);
  QORExchangeMemRevolution& Revolution(QORExchangeMemCurve& sweptCurve, P3 axisPoint, P3 axisDirection);
  QORExchangeMemExtrusion& Extrusion(QORExchangeMemCurve& sweptCurve, P3 direction);
  QORExchangeMemOffset& Offset(QORExchangeMemSurface& basis, double distance);
  QORExchangeMemBSplineSurface& BSplineSurface(QORNurbsSurface form);
  QORExchangeMemMeshSurface& MeshSurface(std::vector<double> points, std::vector<double> normals,
                                          std::vector<int> triangles, std::vector<int> normalOfPoint);

  // Topology
  QORExchangeMemVertex& Vertex(P3 position);
  // Any of curve, start and end may be null.
  QORExchangeMemEdge& Edge(QORExchangeMemCurve* curve, QORExchangeMemVertex* start, QORExchangeMemVertex* end,
                           std::optional<std::array<double, 2>> range = {}, bool reversed = false);
  // A straight edge from `start` to `end` on a new line, range 0 to 1.
  QORExchangeMemEdge& LineEdge(QORExchangeMemVertex& start, QORExchangeMemVertex& end);
  static QORExchangeEdgeUseData Use(QORExchangeMemEdge& edge, bool reversed = false) { return {&edge, reversed}; }
  // A face with its loops, the first one outer.
  QORExchangeMemFace& Face(QORExchangeMemSurface* surface, std::vector<std::vector<QORExchangeEdgeUseData>> loops,
                           bool reversed = false);
  QORExchangeMemShell& Shell(const std::vector<QORExchangeMemFace*>& faces);
  // The outer shell first, then the voids.
  QORExchangeMemVolume& Volume(const std::vector<QORExchangeMemShell*>& shells);
  QORExchangeMemWire& Wire(std::vector<QORExchangeEdgeUseData> uses);
  QORExchangeMemBody& Body();
  QORExchangeMemBodyStructure& Structure(QORUnicodeString type, QORUnicodeString name = {});
  // Makes `element` a top-level element of the representation (see Items).
  QORExchangeBodyBuilder& AddItem(QORExchangeMemElement& element);

  // A closed box body from `minimum` to `maximum`: 8 vertices, 12 line edges, 6 planar faces with
  // outward normals, one shell, one volume; the faces are -z, +z, -y, +x, +y, -x in that order.
  QORExchangeMemBody& Box(P3 minimum, P3 maximum);

  const std::vector<QORExchangeMemFace_var>& Faces() const { return _Representation->faces; }
  const std::vector<QORExchangeMemEdge_var>& Edges() const { return _Representation->edges; }
  const std::vector<QORExchangeMemVertex_var>& Vertices() const { return _Representation->vertices; }

 private:
  // A new element in the representation's memory.
  template <class T, class... Args>
  QORVar<T> Make(Args&&... args);
  template <class T, class Pool>
  T& Keep(Pool& pool, QORVar<T> element);

  QORExchangeMemBoundaryRepresentation_var _Representation;
};
