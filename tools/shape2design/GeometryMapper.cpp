/*
 * Turns the curves and surfaces beneath OpenCASCADE edges and faces into elements of the exchange
 * body builder, and throws the reason when the modeller could not hold them. Geometry is looked up
 * by its pointer and location first; on a miss it is placed, then built as an exact counterpart
 * where there is one and as a B-spline otherwise. A result cut or fitted to one edge or face is
 * not shared with others. Faces on swept surfaces also widen a parameter range kept per surface,
 * which must be applied after the last face has been mapped.
 */
#include "GeometryMapper.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include <BRepBndLib.hxx>
#include <BRepLib.hxx>
#include <Bnd_Box.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <GeomConvert.hxx>
#include <GeomConvert_ApproxCurve.hxx>
#include <GeomConvert_ApproxSurface.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Line.hxx>
#include <Geom_OffsetCurve.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfReal.hxx>

#include "ModellerRules.h"

namespace {

using P3 = QORExchangeBodyBuilder::P3;

P3 Xyz(const gp_XYZ& v) { return {v.X(), v.Y(), v.Z()}; }
P3 Xyz(const gp_Pnt& p) { return Xyz(p.XYZ()); }
P3 Xyz(const gp_Dir& d) { return Xyz(d.XYZ()); }
P3 Minus(const gp_Dir& d) { return {-d.X(), -d.Y(), -d.Z()}; }

// Trims can nest, hence the loop. A trimmed curve has the parametrisation of its basis, so the
// range of the edge still holds on what is returned.
Handle(Geom_Curve) Unwrapped(Handle(Geom_Curve) curve) {
  while (auto trimmed = Handle(Geom_TrimmedCurve)::DownCast(curve)) curve = trimmed->BasisCurve();
  return curve;
}

Handle(Geom_Surface) Unwrapped(Handle(Geom_Surface) surface) {
  while (auto trimmed = Handle(Geom_RectangularTrimmedSurface)::DownCast(surface)) surface = trimmed->BasisSurface();
  return surface;
}

// Clamped means that both end knots have multiplicity degree + 1, four for a cubic, so that the
// curve starts and ends at its first and last pole.
bool Clamped(const Handle(Geom_BSplineCurve)& c) {
  return c->Multiplicity(1) == c->Degree() + 1 && c->Multiplicity(c->NbKnots()) == c->Degree() + 1;
}

bool Clamped(const Handle(Geom_BSplineSurface)& s) {
  return s->UMultiplicity(1) == s->UDegree() + 1 && s->UMultiplicity(s->NbUKnots()) == s->UDegree() + 1 &&
         s->VMultiplicity(1) == s->VDegree() + 1 && s->VMultiplicity(s->NbVKnots()) == s->VDegree() + 1;
}

// Reorders the bounds into {uMin, vMin, uMax, vMax}: u sits at 0 and 2, v at 1 and 3. The code
// below relies on this layout wherever it reads a box.
void UVBounds(const TopoDS_Face& face, double box[4]) {
  BRepTools::UVBounds(face, box[0], box[2], box[1], box[3]);
}

// ---------------------------------------------------------------------------------------------
// What the modeller refuses, checked before anything of the geometry is built: the reason is
// thrown, and the edge or face that needs the geometry is left out.

using Modeller = QORExchangeBodyBuilder;
using modeller_rules::BeyondTheBox;
using modeller_rules::InBox;
using modeller_rules::Shown;

[[noreturn]] void Refuse(const std::string& why) { throw std::runtime_error(why); }

// `what` ("a circle centred at") `p`.
P3 Placed(const P3& p, const char* what) {
  // Hands the point back so that the check can stand inside the argument of a builder call: a
  // refusal is thrown before the call is made, and no element is left over.
  if (std::string why = modeller_rules::PointRefusal(p, what); !why.empty()) Refuse(why);
  return p;
}

// A radius, semi-axis or offset, `what` ("a circle of radius"); 0 where `zero` allows it.
double Length(double v, const char* what, bool zero = false) {
  const std::string shown = std::string(what) + " " + Shown(v) + " mm";
  // Size is tested first, then smallness by absolute value, so an offset may be negative. With
  // `zero` set, exactly 0 passes, as for a cone whose reference circle is its apex, while a tiny
  // value other than 0 is still refused.
  if (!InBox(v)) Refuse(shown + BeyondTheBox(" mm"));
  if ((v != 0 || !zero) && std::fabs(v) < Modeller::kResolution)
    Refuse(shown + " lies below the modeller's resolution (" + Shown(Modeller::kResolution) + " mm)");
  return v;
}

void CheckPoles(const std::vector<double>& poles) {
  // Poles lie flat as x, y, z, so the loop steps by three.
  for (std::size_t i = 0; i + 2 < poles.size(); i += 3) Placed({poles[i], poles[i + 1], poles[i + 2]}, "a B-spline pole at");
}

void CheckWeights(const std::vector<double>& weights) {
  // Written as a negated range test so that a NaN weight, which fails both comparisons, is refused
  // too. The list is empty for a form that is not rational, and then passes.
  for (const double w : weights)
    if (!(w >= Modeller::kMinWeight && w <= Modeller::kMaxWeight))
      Refuse("a B-spline weight of " + Shown(w) + " lies outside the modeller's range (" + Shown(Modeller::kMinWeight) +
             " to " + Shown(Modeller::kMaxWeight) + ")");
}

void CheckKnots(const std::vector<double>& knots) {
  for (std::size_t i = 0; i < knots.size(); ++i) {
    if (!InBox(knots[i])) Refuse("a B-spline knot at " + Shown(knots[i]) + BeyondTheBox(""));
    // Equal neighbours are the multiplicity of one knot and are allowed, as in 0, 0, 0, 1, 1, 1.
    // Knots that differ must keep their distance; a falling sequence gives a negative difference
    // and is refused as well.
    if (i > 0 && knots[i] != knots[i - 1] && knots[i] - knots[i - 1] < Modeller::kKnotResolution)
      Refuse("B-spline knots " + Shown(knots[i] - knots[i - 1]) + " apart, closer than the modeller's knot resolution (" +
             Shown(Modeller::kKnotResolution) + ")");
  }
}

// Takes the form and gives it back, so that it can wrap the argument of a builder call. All poles,
// weights and knots are tested before the curve is built.
QORNurbsCurve Checked(QORNurbsCurve form) {
  CheckPoles(form.poles);
  CheckWeights(form.weights);
  CheckKnots(form.knots);
  return form;
}

QORNurbsSurface Checked(QORNurbsSurface form) {
  CheckPoles(form.poles);
  CheckWeights(form.weights);
  CheckKnots(form.uKnots);
  CheckKnots(form.vKnots);
  return form;
}

// What Surface checks only once it has built part of the surface (the basis of an offset, the
// swept curve of a revolution), checked before: offset distances and axes of revolution.
void CheckComposed(Handle(Geom_Surface) surface) {
  // Follows a chain of offsets down to what they are offset from, dropping trims on each level. It
  // stops at the first surface that is no offset, whose own position and size are checked when it
  // is built.
  for (;;) {
    surface = Unwrapped(surface);
    if (auto offset = Handle(Geom_OffsetSurface)::DownCast(surface)) {
      Length(offset->Offset(), "an offset of", true);
      surface = offset->BasisSurface();
      continue;
    }
    if (auto revolution = Handle(Geom_SurfaceOfRevolution)::DownCast(surface))
      Placed(Xyz(revolution->Axis().Location()), "an axis of revolution through");
    return;
  }
}

// Whether an edge over [first, last] of `curve` placed by `location` lies within the modeller's
// resolution of its start (sampled): too short for the modeller to hold.
bool Tiny(const Handle(Geom_Curve)& curve, const TopLoc_Location& location, double first, double last) {
  // The quarter points are tested as well as the end, because a closed edge ends where it starts:
  // on a full circle of radius 10 the first sample is already about 14.1 away, so the edge is not
  // tiny. The curve is measured unplaced, so distances are multiplied by the scale of its
  // location.
  const gp_Pnt start = curve->Value(first);
  const double scale = std::abs(location.Transformation().ScaleFactor());
  for (int i = 1; i <= 4; ++i)
    if (!(curve->Value(first + (last - first) * i / 4).Distance(start) * scale < Modeller::kResolution)) return false;
  return true;
}

}  // namespace

GeometryMapper::GeometryMapper(QORExchangeBodyBuilder& builder, const TopoDS_Shape& model)
    : _Builder(builder), _Model(model) {}

// Saves rehashing while the caches fill; the numbers are estimates of size and not limits.
void GeometryMapper::Reserve(int edges, int faces) {
  _Curves.reserve(static_cast<std::size_t>(edges));
  _Surfaces.reserve(static_cast<std::size_t>(faces));
}

// Worked out on the first call and kept. Zero can stand for "not yet known" because the result is
// at least 1e-10.
double GeometryMapper::Tolerance() {
  if (_Tolerance == 0.0) {
    Bnd_Box box;
    // The last argument leaves triangulations out of the box, so the tolerance does not depend on
    // whether the shape has been meshed.
    BRepBndLib::Add(_Model, box, false);
    // Grows with the diagonal of the model: 500 mm gives 5e-8. Models smaller than 1 mm, and those
    // with an empty box, get 1e-10.
    _Tolerance = 1e-10 * std::max(box.IsVoid() ? 1.0 : std::sqrt(box.SquareExtent()), 1.0);
  }
  return _Tolerance;
}

// Copies a B-spline into the flat arrays of the exchange form. Callers bring it to a clamped form
// that is not periodic first, which the size of the knot array below depends on.
QORNurbsCurve GeometryMapper::Form(const Handle(Geom_BSplineCurve)& curve) {
  QORNurbsCurve form;
  form.degree = curve->Degree();
  const int n = curve->NbPoles();
  form.poles.reserve(3 * static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    const gp_Pnt& p = curve->Pole(i);
    form.poles.insert(form.poles.end(), {p.X(), p.Y(), p.Z()});
  }
  // The weights stay empty for a curve that is not rational; the form has no other mark for it.
  if (curve->IsRational())
    for (int i = 1; i <= n; ++i) form.weights.push_back(curve->Weight(i));
  // The flat sequence repeats each knot by its multiplicity and has poles + degree + 1 entries: a
  // cubic with 4 poles has 8, such as 0, 0, 0, 0, 1, 1, 1, 1.
  TColStd_Array1OfReal knots(1, n + form.degree + 1);
  curve->KnotSequence(knots);
  form.knots.assign(knots.begin(), knots.end());
  return form;
}

QORNurbsSurface GeometryMapper::Form(const Handle(Geom_BSplineSurface)& surface) {
  QORNurbsSurface form;
  form.uDegree = surface->UDegree();
  form.vDegree = surface->VDegree();
  form.uCount = surface->NbUPoles();
  form.vCount = surface->NbVPoles();
  // Rational in one direction is enough to need a weight for every pole.
  const bool rational = surface->IsURational() || surface->IsVRational();
  form.poles.reserve(3 * static_cast<std::size_t>(form.uCount) * static_cast<std::size_t>(form.vCount));
  // The u index runs fastest: with 4 poles along u, pole (2, 3) is number 2 * 4 + 1 = 9 counted
  // from 0, and its coordinates start at 27. Weights follow the same order.
  for (int j = 1; j <= form.vCount; ++j)
    for (int i = 1; i <= form.uCount; ++i) {
      const gp_Pnt& p = surface->Pole(i, j);
      form.poles.insert(form.poles.end(), {p.X(), p.Y(), p.Z()});
      if (rational) form.weights.push_back(surface->Weight(i, j));
    }
  TColStd_Array1OfReal uKnots(1, form.uCount + form.uDegree + 1), vKnots(1, form.vCount + form.vDegree + 1);
  surface->UKnotSequence(uKnots);
  surface->VKnotSequence(vKnots);
  form.uKnots.assign(uKnots.begin(), uKnots.end());
  form.vKnots.assign(vKnots.begin(), vKnots.end());
  return form;
}

// ---------------------------------------------------------------------------------------------
// Curves

QORExchangeMemCurve* GeometryMapper::Exact(const Handle(Geom_Curve)& given) {
  // Builds the exchange curve that has the same points at the same parameters, or returns null
  // when there is none and the caller has to convert over a range. A curve the modeller refuses
  // throws instead of giving null.
  const Handle(Geom_Curve) curve = Unwrapped(given);
  if (auto line = Handle(Geom_Line)::DownCast(curve)) {
    const gp_Lin l = line->Lin();
    return &_Builder.Line(Placed(Xyz(l.Location()), "a line through"), Xyz(l.Direction()));
  }
  if (auto circle = Handle(Geom_Circle)::DownCast(curve)) {
    const gp_Ax2& a = circle->Position();
    const P3 centre = Placed(Xyz(a.Location()), "a circle centred at");
    return &_Builder.Circle(centre, Xyz(a.Direction()), Xyz(a.XDirection()), Length(circle->Radius(), "a circle of radius"));
  }
  if (auto ellipse = Handle(Geom_Ellipse)::DownCast(curve)) {
    const gp_Ax2& a = ellipse->Position();
    const P3 centre = Placed(Xyz(a.Location()), "an ellipse centred at");
    const double major = Length(ellipse->MajorRadius(), "an ellipse of semi-axis");
    return &_Builder.Ellipse(centre, Xyz(a.Direction()), Xyz(a.XDirection()), major,
                             Length(ellipse->MinorRadius(), "an ellipse of semi-axis"));
  }
  if (auto bspline = Handle(Geom_BSplineCurve)::DownCast(curve)) {
    // A periodic curve is cut per edge: an edge may run across its origin.
    if (bspline->IsPeriodic()) return nullptr;
    if (!Clamped(bspline)) {
      // Segment changes the curve in place, so it works on a copy and leaves the source geometry
      // alone. Cutting at the curve's own ends clamps it without changing its shape or parameters.
      bspline = Handle(Geom_BSplineCurve)::DownCast(bspline->Copy());
      bspline->Segment(bspline->FirstParameter(), bspline->LastParameter());
    }
    return &_Builder.BSplineCurve(Checked(Form(bspline)));
  }
  if (auto bezier = Handle(Geom_BezierCurve)::DownCast(curve))
    return &_Builder.BSplineCurve(Checked(Form(GeomConvert::CurveToBSplineCurve(bezier))));
  if (auto offset = Handle(Geom_OffsetCurve)::DownCast(curve)) {
    // P(t) = C(t) + d (C'(t) x V) / |C'(t) x V|: a line stays a line; a circle whose plane is
    // normal to V stays a circle.
    const Handle(Geom_Curve) basis = Unwrapped(offset->BasisCurve());
    const gp_Dir& v = offset->Direction();
    const double d = offset->Offset();
    if (auto line = Handle(Geom_Line)::DownCast(basis)) {
      const gp_Lin l = line->Lin();
      const gp_Vec side = gp_Vec(l.Direction()).Crossed(gp_Vec(v));
      // A line running along the offset's reference direction has no sideways direction to move
      // in.
      if (side.Magnitude() < 1e-12) return nullptr;
      // With a line along X, reference direction Z and d = 2, the side is X x Z = -Y, and the line
      // moves by 2 towards -Y. Moving the origin alone keeps every parameter where it was.
      const gp_Pnt p = l.Location().Translated(side.Normalized() * d);
      return &_Builder.Line(Placed(Xyz(p), "a line through"), Xyz(l.Direction()));
    }
    if (auto circle = Handle(Geom_Circle)::DownCast(basis)) {
      const gp_Ax2& a = circle->Position();
      if (!a.Direction().IsParallel(v, 1e-12)) return nullptr;
      // The tangent crossed with the circle's own normal points outwards, so d adds to the radius
      // when V agrees with that normal and is subtracted when it opposes it: radius 5 and d = 2
      // give 7 or 3.
      const double r = circle->Radius() + (a.Direction().Dot(v) > 0 ? d : -d);
      const P3 centre = Placed(Xyz(a.Location()), "a circle centred at");
      if (r > 0) return &_Builder.Circle(centre, Xyz(a.Direction()), Xyz(a.XDirection()), Length(r, "a circle of radius"));
      // An offset past the centre comes out on the other side: radius 2 and d = -5 give r = -3, a
      // circle of radius 3 whose X direction is turned round so that each parameter still meets
      // its point. At r = 0 nothing is left of the circle, and null is returned.
      if (r < 0) return &_Builder.Circle(centre, Xyz(a.Direction()), Minus(a.XDirection()), Length(-r, "a circle of radius"));
    }
  }
  return nullptr;
}

// Makes a B-spline for [first, last] of the curve and replaces both values by the range of the
// result. Callers have to use the changed values with the returned curve.
QORExchangeMemCurve* GeometryMapper::Converted(const Handle(Geom_Curve)& given, double& first, double& last) {
  const Handle(Geom_Curve) curve = Unwrapped(given);
  Handle(Geom_BSplineCurve) bspline = Handle(Geom_BSplineCurve)::DownCast(curve);
  if (bspline) {
    // The uncut curve is kept to compare the cut copy with.
    const Handle(Geom_BSplineCurve) source = bspline;
    bspline = Handle(Geom_BSplineCurve)::DownCast(bspline->Copy());
    // A whole period exactly: OpenCASCADE cuts a periodic curve wrongly a hair short of one.
    if (bspline->IsPeriodic() && last - first > bspline->Period() - 1e-9) last = first + bspline->Period();
    // Clamped over the range, with the curve's own parametrisation.
    bspline->Segment(first, last);
    // Compares start, middle and end of the cut piece with the source at the same parameters, so a
    // piece cut from the wrong part of the period is refused and not built.
    for (const double t : {first, (first + last) / 2, last})
      if (bspline->Value(t).Distance(source->Value(t)) > Tolerance())
        throw std::runtime_error("a periodic B-spline that OpenCASCADE does not cut to its edge");
  } else {
    const Handle(Geom_TrimmedCurve) piece = new Geom_TrimmedCurve(curve, first, last);
    if (!curve->IsKind(STANDARD_TYPE(Geom_OffsetCurve))) {
      try {
        bspline = GeomConvert::CurveToBSplineCurve(piece);
      } catch (const Standard_Failure&) {
      }
    }
    // Offset curves and whatever OpenCASCADE cannot convert exactly: approximated.
    for (const double scale : {1.0, 1e2, 1e4}) {
      // An exact conversion ends the loop before it approximates anything. Otherwise each round
      // allows a tolerance a hundred times wider, 1e-10, 1e-8 and 1e-6 in a small model, and the
      // first result is taken.
      if (bspline) break;
      GeomConvert_ApproxCurve approximation(piece, Tolerance() * scale, GeomAbs_C2, 1000, 14);
      if (approximation.HasResult()) bspline = approximation.Curve();
    }
    if (!bspline) throw std::runtime_error("a curve that cannot be converted to a B-spline");
  }
  first = bspline->FirstParameter();
  last = bspline->LastParameter();
  return &_Builder.BSplineCurve(Checked(Form(bspline)));
}

// Gives the curve of an edge with its range on that curve. An edge without any curve yields an
// empty result, one too short to hold yields no curve but a raised last flag, and refused geometry
// throws.
GeometryMapper::EdgeGeometry GeometryMapper::EdgeCurve(const TopoDS_Edge& edge) {
  TopLoc_Location location;
  double first = 0.0, last = 0.0;
  Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, location, first, last);
  // An edge known only by its curves on surfaces: give it its 3D curve. OpenCASCADE throws when
  // it has none of those either.
  if (curve.IsNull()) {
    try {
      // BuildCurve3d stores the new curve in the edge itself, so the curve, its location and its
      // range are read again.
      if (BRepLib::BuildCurve3d(edge)) curve = BRep_Tool::Curve(edge, location, first, last);
    } catch (const Standard_Failure&) {
    }
  }
  if (curve.IsNull()) return {};
  // A scaling location can change parameters: at scale 2 a line's range [0, 3] becomes [0, 6].
  // Tiny evaluates the unplaced curve and so needs the range from before.
  const double ownFirst = first, ownLast = last;
  if (!location.IsIdentity()) {
    const gp_Trsf& t = location.Transformation();
    first = curve->TransformedParameter(first, t);
    last = curve->TransformedParameter(last, t);
  }
  if (!InBox(first) || !InBox(last))
    Refuse("its range [" + Shown(first, 12) + ", " + Shown(last, 12) + "] on its curve" + BeyondTheBox(""));
  if (Tiny(curve, location, ownFirst, ownLast)) return {nullptr, first, last, true};
  // One exchange curve per curve and location; a curve without counterpart is converted anew
  // for each edge, over its range.
  auto [it, made] = _Curves.try_emplace(Key{curve.get(), location}, nullptr);
  // Three cases follow from the cache. A new entry is tried with Exact; an entry holding null
  // records that Exact found no counterpart, and goes straight to conversion; an entry with a
  // curve is shared, and the placed copy is not needed.
  Handle(Geom_Curve) placed;
  if (made || !it->second)
    placed = location.IsIdentity() ? curve : Handle(Geom_Curve)::DownCast(curve->Transformed(location.Transformation()));
  if (made) {
    try {
      it->second = Exact(placed);
    } catch (...) {
      _Curves.erase(it);  // refused: each edge on the curve is told so
      throw;
    }
  }
  if (it->second) return {it->second, first, last};
  // Converted rewrites first and last, so the result is put together after it. The curve is not
  // cached, because it covers the range of this edge alone.
  QORExchangeMemCurve* converted = Converted(placed, first, last);
  return {converted, first, last};
}

// Curve of an extrusion or revolution. An exact one is not bound to the face, and `shared` is left
// as it was; a converted one covers just the face's range, and `shared` is cleared so that the
// surface on it is not given to another face.
QORExchangeMemCurve* GeometryMapper::SweptCurve(const Handle(Geom_Curve)& curve, const TopoDS_Face& face, bool alongU,
                                                bool& shared) {
  if (QORExchangeMemCurve* exact = Exact(curve)) return exact;
  double box[4];
  UVBounds(face, box);
  // The swept curve runs along u on an extrusion and along v on a revolution, so its range comes
  // from entries 0 and 2 or from 1 and 3 of the box.
  double first = alongU ? box[0] : box[1], last = alongU ? box[2] : box[3];
  shared = false;
  return Converted(curve, first, last);
}

// ---------------------------------------------------------------------------------------------
// Surfaces

GeometryMapper::Mapped GeometryMapper::Surface(const Handle(Geom_Surface)& given, const TopoDS_Face& face) {
  // Goes from the special kinds to the general: plane, elementary, swept, offset, then B-spline. A
  // plane is an elementary surface to OpenCASCADE too, so it has to be tested first to stay out of
  // the mirrored handling.
  const Handle(Geom_Surface) surface = Unwrapped(given);
  Mapped m;
  if (auto plane = Handle(Geom_Plane)::DownCast(surface)) {
    // An indirect plane is the direct plane of the opposite normal: same points, same (u, v).
    const gp_Ax3& a = plane->Position();
    m.surface = &_Builder.Plane(Placed(Xyz(a.Location()), "a plane through"),
                                a.Direct() ? Xyz(a.Direction()) : Minus(a.Direction()), Xyz(a.XDirection()));
    return m;
  }
  if (auto elementary = Handle(Geom_ElementarySurface)::DownCast(surface)) {
    const gp_Ax3& a = elementary->Position();
    // An indirect axis system is rebuilt as a direct one with Z reversed. X and Y stay, so the
    // points are the same, but v runs the other way and the natural normal flips; `mirrored` tells
    // the caller so.
    m.mirrored = !a.Direct();
    const P3 o = Placed(Xyz(a.Location()), "a surface placed at"), x = Xyz(a.XDirection());
    const P3 z = m.mirrored ? Minus(a.Direction()) : Xyz(a.Direction());
    if (auto cylinder = Handle(Geom_CylindricalSurface)::DownCast(surface)) {
      m.surface = &_Builder.Cylinder(o, z, x, Length(cylinder->Radius(), "a cylinder of radius"));
    } else if (auto cone = Handle(Geom_ConicalSurface)::DownCast(surface)) {
      // Reversing the axis turns the semi-angle's sign: R + v sin a along Z is R + (-v) sin(-a).
      m.surface = &_Builder.Cone(o, z, x, Length(cone->RefRadius(), "a cone of radius", true),
                                 m.mirrored ? -cone->SemiAngle() : cone->SemiAngle());
    } else if (auto sphere = Handle(Geom_SphericalSurface)::DownCast(surface)) {
      m.surface = &_Builder.Sphere(o, z, x, Length(sphere->Radius(), "a sphere of radius"));
    } else if (auto torus = Handle(Geom_ToroidalSurface)::DownCast(surface)) {
      const double major = Length(torus->MajorRadius(), "a torus of major radius", true),
                   minor = Length(torus->MinorRadius(), "a torus of minor radius");
      QORExchangeMemTorus& made = _Builder.Torus(o, z, x, major, minor);
      if (minor > major) {
        // A tube crossing the axis: the face keeps the outer part (the apple) where the meridian
        // lies away from the axis, else the inner part (the lemon). cos v is even: mirroring
        // does not matter.
        double box[4];
        // The middle of the face's v range decides. For major 2 and minor 5 the bound is -0.4: a
        // face around v = 0 has cosine 1 and gets kind 0, one around v = pi has cosine -1 and gets
        // kind 1.
        UVBounds(face, box);
        made.SetDegeneracyKind(std::cos((box[1] + box[3]) / 2) >= -major / minor ? 0 : 1);
      }
      m.surface = &made;
    }
    // An elementary surface of another kind falls through to the B-spline conversion at the end.
    if (m.surface) return m;
  }
  if (auto revolution = Handle(Geom_SurfaceOfRevolution)::DownCast(surface)) {
    // OpenCASCADE turns by u and runs along the curve by v; the exchange model the other way round.
    const gp_Ax1 axis = revolution->Axis();
    QORExchangeMemCurve* curve = SweptCurve(revolution->BasisCurve(), face, false, m.shared);
    m.surface = &_Builder.Revolution(*curve, Xyz(axis.Location()), Xyz(axis.Direction()));
    // Exchanging the two parameters reverses the natural normal, whatever the directions of axis
    // and curve.
    m.mirrored = true;
    return m;
  }
  if (auto extrusion = Handle(Geom_SurfaceOfLinearExtrusion)::DownCast(surface)) {
    QORExchangeMemCurve* curve = SweptCurve(extrusion->BasisCurve(), face, true, m.shared);
    m.surface = &_Builder.Extrusion(*curve, Xyz(extrusion->Direction()));
    return m;
  }
  if (auto offset = Handle(Geom_OffsetSurface)::DownCast(surface)) {
    // The offset runs along the basis's normal, which a mirrored basis reverses.
    const Mapped basis = Surface(offset->BasisSurface(), face);
    // The offset takes over both flags of its basis: it is mirrored when the basis is, and an
    // offset of a surface made for one face belongs to that face as well. An offset of 3 on a
    // mirrored cylinder is passed on as -3.
    m = basis;
    m.surface = &_Builder.Offset(*basis.surface, basis.mirrored ? -offset->Offset() : offset->Offset());
    return m;
  }
  Handle(Geom_BSplineSurface) bspline = Handle(Geom_BSplineSurface)::DownCast(surface);
  if (bspline) {
    if (bspline->IsUPeriodic() || bspline->IsVPeriodic() || !Clamped(bspline)) {
      // The changes below work in place, so they are made on a copy. Periodicity goes first, and
      // the ends are looked at again afterwards, because Segment is needed only if they are still
      // not clamped.
      bspline = Handle(Geom_BSplineSurface)::DownCast(bspline->Copy());
      if (bspline->IsUPeriodic()) bspline->SetUNotPeriodic();
      if (bspline->IsVPeriodic()) bspline->SetVNotPeriodic();
      if (!Clamped(bspline)) {
        double u0, u1, v0, v1;
        bspline->Bounds(u0, u1, v0, v1);
        bspline->Segment(u0, u1, v0, v1);
      }
    }
  } else if (auto bezier = Handle(Geom_BezierSurface)::DownCast(surface)) {
    bspline = GeomConvert::SurfaceToBSplineSurface(bezier);
  } else {
    try {
      bspline = GeomConvert::SurfaceToBSplineSurface(surface);
    } catch (const Standard_Failure&) {
    }
    if (!bspline) {
      // The approximation reaches no further than this face's parameter box, so it must not enter
      // the cache.
      m.surface = Approximated(surface, face);
      m.shared = false;
      return m;
    }
  }
  m.surface = &_Builder.BSplineSurface(Checked(Form(bspline)));
  return m;
}

QORExchangeMemSurface* GeometryMapper::Approximated(const Handle(Geom_Surface)& surface, const TopoDS_Face& face) {
  double box[4];
  UVBounds(face, box);
  // Trimming to the face's box gives the approximation a finite patch even where the surface
  // itself is unbounded.
  const Handle(Geom_Surface) piece = new Geom_RectangularTrimmedSurface(surface, box[0], box[2], box[1], box[3]);
  for (const double scale : {1.0, 1e2, 1e4}) {
    GeomConvert_ApproxSurface approximation(piece, Tolerance() * scale, GeomAbs_C1, GeomAbs_C1, 9, 9, 100, 1);
    if (approximation.HasResult()) return &_Builder.BSplineSurface(Checked(Form(approximation.Surface())));
  }
  throw std::runtime_error("a surface that cannot be converted to a B-spline");
}

// Looks up or builds the surface of a face and returns it with its mirrored flag. A refusal throws
// before anything is cached, so the next face on the same surface is checked again and gets its
// own reason.
GeometryMapper::FaceGeometry GeometryMapper::FaceSurface(const TopoDS_Face& face) {
  TopLoc_Location location;
  const Handle(Geom_Surface) surface = BRep_Tool::Surface(face, location);
  if (surface.IsNull()) return {};
  const Key key{surface.get(), location};
  Mapped m;
  if (auto it = _Surfaces.find(key); it != _Surfaces.end()) {
    m = it->second;
  } else {
    const Handle(Geom_Surface) placed =
        location.IsIdentity() ? surface : Handle(Geom_Surface)::DownCast(surface->Transformed(location.Transformation()));
    CheckComposed(placed);
    m = Surface(placed, face);
    if (m.shared) _Surfaces.emplace(key, m);
  }
  // Runs for cached surfaces too, since each further face may reach beyond the range seen so far.
  CollectLimits(m.surface, face);
  return {m.surface, m.mirrored};
}

void GeometryMapper::CollectLimits(QORExchangeMemSurface* surface, const TopoDS_Face& face) {
  // The range belongs to the swept surface beneath any offsets, so these are peeled off first.
  // Surfaces that are neither revolution nor extrusion are left without limits.
  QORExchangeMemSurface* swept = surface;
  while (auto* offset = dynamic_cast<QORExchangeMemOffset*>(swept)) swept = &offset->Basis();
  const bool revolution = dynamic_cast<QORExchangeMemRevolution*>(swept) != nullptr;
  if (!revolution && !dynamic_cast<QORExchangeMemExtrusion*>(swept)) return;
  double box[4];
  UVBounds(face, box);
  // OpenCASCADE's (angle, curve) is the exchange model's (curve, angle).
  if (revolution) std::swap(box[0], box[1]), std::swap(box[2], box[3]);
  // The first face sets the range and later ones widen it: {0, 0, 1, 5} and {2, -1, 3, 4} together
  // give {0, -1, 3, 5}.
  auto [it, made] = _Limits.try_emplace(swept, std::array<double, 4>{box[0], box[1], box[2], box[3]});
  if (!made) {
    std::array<double, 4>& limits = it->second;
    limits[0] = std::min(limits[0], box[0]);
    limits[1] = std::min(limits[1], box[1]);
    limits[2] = std::max(limits[2], box[2]);
    limits[3] = std::max(limits[3], box[3]);
  }
}

// Has to run after the last FaceSurface call, because a face mapped later would widen a range that
// has already been handed over.
void GeometryMapper::ApplyFaceLimits() {
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  for (auto& [surface, limits] : _Limits) {
    // Faces may describe the same turn from different starting angles: [0, 2 pi] and [pi, 3 pi]
    // unite to [0, 3 pi], which is cut back to one full turn from the lower end.
    if (dynamic_cast<QORExchangeMemRevolution*>(surface)) limits[3] = std::min(limits[3], limits[1] + kTwoPi);
    // A range without extent in either direction is not set, and the surface keeps the limits it
    // was built with.
    if (limits[2] > limits[0] && limits[3] > limits[1]) surface->SetLimits(limits[0], limits[1], limits[2], limits[3]);
  }
}
