#pragma once
// The curves and surfaces of OpenCASCADE shapes as curves and surfaces of the exchange model.
//
// Each OpenCASCADE type goes to the exchange type that holds it with the same parametrisation:
// lines, circles, ellipses, B-spline curves (Bezier curves as B-splines), planes, cylinders,
// cones, spheres, tori, surfaces of revolution and of linear extrusion, offset surfaces and
// B-spline surfaces (Bezier surfaces as B-splines). Periodic B-splines are handed out in
// non-periodic, clamped form. A type without counterpart (hyperbola, parabola, offset curve, any
// other surface) becomes a B-spline over the edge or face that uses it: exact where OpenCASCADE
// converts exactly, else approximated within a small fraction of the model size.
//
// The exchange model places every surface in a direct axis system. A cylinder, cone, sphere or
// torus on an indirect (mirrored) one is written on the reversed axis, which keeps its points but
// turns OpenCASCADE's (u, v) into (u, -v) and reverses its normal. A surface of revolution runs
// along its curve by u and turns by v, OpenCASCADE's (v, u), which reverses its normal too.
// Offsets of such surfaces follow their basis. Faces carry the reversal in their orientation.
//
// Geometry is shared the way OpenCASCADE shares it: one exchange curve or surface per OpenCASCADE
// curve or surface and location, whatever the number of edges or faces on it, unless it had to
// be converted for one edge or face.
//
// Geometry the modeller refuses (ModellerRules.h: a point, length, knot or range beyond its size
// box, a radius, semi-axis or offset below its resolution, knots closer than its knot resolution,
// a weight out of its range) is not mapped: EdgeCurve and FaceSurface throw std::runtime_error
// with the reason, and nothing of it is built, so that the design holds nothing the platform's
// loader refuses. Directions need no check: OpenCASCADE's are unit vectors.
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Surface.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

#include "QORExchangeBodyBuilder.h"

class GeometryMapper {
 public:
  // The size of `model` (the shape the geometry belongs to) scales the tolerance of
  // approximations; it is measured only when one is needed.
  GeometryMapper(QORExchangeBodyBuilder& builder, const TopoDS_Shape& model);

  // Room for the geometry of that many edges and faces.
  void Reserve(int edges, int faces);

  struct EdgeGeometry {
    QORExchangeMemCurve* curve = nullptr;  // null: the edge has no 3D curve, or is tiny
    double first = 0.0, last = 0.0;        // the edge's range on the curve
    bool tiny = false;                     // it lies within the modeller's resolution of its start
  };
  // The curve of an edge taken forward: its start vertex lies at `first`.
  EdgeGeometry EdgeCurve(const TopoDS_Edge& edge);

  struct FaceGeometry {
    QORExchangeMemSurface* surface = nullptr;
    // The surface's parameters are OpenCASCADE's mirrored, (u, -v) or (v, u), and its normal
    // reversed.
    bool mirrored = false;
  };
  FaceGeometry FaceSurface(const TopoDS_Face& face);

  // Gives surfaces of revolution and extrusion the parameter box of the faces on them (their
  // own limits follow the swept curve, which says nothing of the faces). Call once, at the end.
  void ApplyFaceLimits();

  // The B-spline data of OpenCASCADE curves and surfaces, flat knots and all.
  static QORNurbsCurve Form(const Handle(Geom_BSplineCurve)& curve);
  static QORNurbsSurface Form(const Handle(Geom_BSplineSurface)& surface);

 private:
  struct Key {
    const Standard_Transient* geometry;
    TopLoc_Location location;
    bool operator==(const Key& other) const {
      return geometry == other.geometry && location.IsEqual(other.location);
    }
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<const void*>()(k.geometry) ^ static_cast<std::size_t>(k.location.HashCode(INT_MAX));
    }
  };
  struct Mapped {
    QORExchangeMemSurface* surface = nullptr;
    bool mirrored = false;
    bool shared = true;  // false: converted for the face at hand, not to be reused
  };

  // The exchange curve holding `curve` with its own parametrisation; null when the type has no
  // counterpart (or is periodic) and needs a per-range conversion.
  QORExchangeMemCurve* Exact(const Handle(Geom_Curve)& curve);
  // `curve` over [first, last] as a B-spline; its range comes back in first and last.
  QORExchangeMemCurve* Converted(const Handle(Geom_Curve)& curve, double& first, double& last);
  // A swept curve: exact when possible, else converted over the face's range of its parameter
  // (`shared` turns false).
  QORExchangeMemCurve* SweptCurve(const Handle(Geom_Curve)& curve, const TopoDS_Face& face, bool alongU,
                                  bool& shared);
  Mapped Surface(const Handle(Geom_Surface)& surface, const TopoDS_Face& face);
  QORExchangeMemSurface* Approximated(const Handle(Geom_Surface)& surface, const TopoDS_Face& face);
  void CollectLimits(QORExchangeMemSurface* surface, const TopoDS_Face& face);

  double Tolerance();

  QORExchangeBodyBuilder& _Builder;
  const TopoDS_Shape _Model;
  double _Tolerance = 0.0;  // 0 until measured
  std::unordered_map<Key, QORExchangeMemCurve*, KeyHash> _Curves;
  std::unordered_map<Key, Mapped, KeyHash> _Surfaces;
  // Parameter boxes (u0, v0, u1, v1, exchange parameters) of the faces on surfaces of revolution
  // and extrusion.
  std::unordered_map<QORExchangeMemSurface*, std::array<double, 4>> _Limits;
};
