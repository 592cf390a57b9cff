// Curves and surfaces of the in-memory exchange model: every parametrisation agrees with its own
// derivatives, the inverse parameters land back on the surface, and the B-spline forms lie on the
// surfaces they stand for.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "QORExchangeBodyBuilder.h"

namespace {

using V3 = std::array<double, 3>;
constexpr double kPi = std::numbers::pi;

double Distance(const double a[3], const double b[3]) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Five poles of degree 3 need 5 + 3 + 1 = 9 knots. The fourfold end knots clamp the curve to its
// first and last pole over [0, 1], and the simple knot at 0.4 keeps second derivatives continuous.
QORNurbsCurve CubicCurve(bool rational) {
  QORNurbsCurve c;
  c.degree = 3;
  c.poles = {0, 0, 0, 1, 2, 0, 3, 3, 1, 5, 1, 2, 6, -1, 0};
  c.knots = {0, 0, 0, 0, 0.4, 1, 1, 1, 1};
  // The weights are positive, so the denominator cannot vanish, and unequal, so the quotient
  // rule's extra terms take part in the derivative checks.
  if (rational) c.weights = {1, 0.5, 2, 1.5, 1};
  return c;
}

// Three by four poles of degrees 2 and 3, hence 3 + 2 + 1 = 6 knots in u and 4 + 3 + 1 = 8 in v.
// The domain is [0, 1] by [0, 2], so that swapping u and v would show.
QORNurbsSurface Patch(bool rational) {
  QORNurbsSurface s;
  s.uDegree = 2, s.vDegree = 3, s.uCount = 3, s.vCount = 4;
  // u runs fastest: pole (i, j) sits at index 3 * j + i, and the weights follow the same order.
  // Pole (1, 2), the eighth, is (1, 2, 0.6 - 0.8 = -0.2).
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 3; ++i) s.poles.insert(s.poles.end(), {double(i), double(j), 0.3 * i * j - 0.2 * j * j});
  s.uKnots = {0, 0, 0, 1, 1, 1};
  s.vKnots = {0, 0, 0, 0, 2, 2, 2, 2};
  if (rational)
    for (int k = 0; k < 12; ++k) s.weights.push_back(1.0 + 0.1 * k);
  return s;
}

// The builder is constructed from the design, so the design must be declared first; members are
// built in this order and destroyed in reverse.
struct Fixture {
  QORExchangeDesignBuilder design{"geometry"};
  QORExchangeBodyBuilder b{design};
};

// Central differences of the point (and of the first derivative) against the analytic values.
void CheckCurve(const QORExchangeMemCurve& curve, const char* what) {
  double a, b;
  curve.Range(a, b);
  for (int i = 1; i < 8; ++i) {
    // The samples are the inner eighths, so t - h and t + h stay inside the range. For the range
    // -2 to 3 the first t is -1.375, and h scales with the length to 5e-6.
    const double t = a + (b - a) * i / 8.0, h = 1e-6 * (b - a);
    double d[3][3], plus[3][3], minus[3][3];
    curve.Derivatives(t, 2, d);
    curve.Derivatives(t + h, 2, plus);
    curve.Derivatives(t - h, 2, minus);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(d[1][k], (plus[0][k] - minus[0][k]) / (2 * h), 1e-5) << what << " at " << t;
      // The second derivative is compared with differences of the analytic first one, not with
      // second differences of points, whose rounding error would be divided by h squared. It
      // therefore relies on the check of d[1] above.
      EXPECT_NEAR(d[2][k], (plus[1][k] - minus[1][k]) / (2 * h), 1e-4) << what << " at " << t;
    }
  }
}

// The box is ordered u minimum, v minimum, u maximum, v maximum, as are SetLimits, ParameterBoxOf
// and the argument of ToNurbs.
void CheckSurface(const QORExchangeMemSurface& s, std::array<double, 4> box, const char* what) {
  for (int i = 1; i < 5; ++i)
    for (int j = 1; j < 5; ++j) {
      // Samples lie at the inner fifths of the box. For 0.3, -0.8, 5.5, 1.2 the first is u = 0.3 +
      // 5.2 / 5 = 1.34 and v = -0.8 + 2 / 5 = -0.4.
      const double u = box[0] + (box[2] - box[0]) * i / 5.0, v = box[1] + (box[3] - box[1]) * j / 5.0;
      const double h = 1e-6;
      double p[3], du[3], dv[3], duu[3], dvv[3], duv[3];
      s.Derivatives(u, v, p, du, dv, duu, dvv, duv);
      double pu[3], mu[3], pv[3], mv[3], dup[3], dum[3], dvp[3], dvm[3], tmp[3];
      // Null pointers leave out the second derivatives, which are not needed at the shifted
      // points; tmp takes the first derivative in the direction that is not being differenced.
      s.Derivatives(u + h, v, pu, dup, tmp, nullptr, nullptr, nullptr);
      s.Derivatives(u - h, v, mu, dum, tmp, nullptr, nullptr, nullptr);
      s.Derivatives(u, v + h, pv, tmp, dvp, nullptr, nullptr, nullptr);
      s.Derivatives(u, v - h, mv, tmp, dvm, nullptr, nullptr, nullptr);
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(du[k], (pu[k] - mu[k]) / (2 * h), 1e-5) << what;
        EXPECT_NEAR(dv[k], (pv[k] - mv[k]) / (2 * h), 1e-5) << what;
        EXPECT_NEAR(duu[k], (dup[k] - dum[k]) / (2 * h), 1e-3) << what;
        EXPECT_NEAR(dvv[k], (dvp[k] - dvm[k]) / (2 * h), 1e-3) << what;
      }
      double uv[2];
      // A false result means no inverse is given, and the round trip is then skipped rather than
      // failed.
      if (s.Parameters(p, uv)) {
        double back[3];
        s.PointAt(uv[0], uv[1], back);
        // The points are compared, not the parameters: an angle may come back a full turn away and
        // still name the same point.
        EXPECT_LT(Distance(p, back), 1e-9) << what << ": inverse of (" << u << ", " << v << ")";
      }
    }
}

TEST(ExchangeGeometry, CurvesAgreeWithTheirDerivatives) {
  Fixture f;
  QORExchangeMemLine& line = f.b.Line({1, 2, 3}, {2, -1, 0.5});
  // CheckCurve divides the range into eighths, so the line is given a finite one.
  line.SetRange(-2, 3);
  CheckCurve(line, "line");
  // The reference direction is not perpendicular to the axis here. CheckCurve only asks that
  // points and derivatives agree with one another; where the points lie is checked on the simpler
  // circle below.
  CheckCurve(f.b.Circle({1, 0, 0}, {1, 1, 1}, {1, 0, 0}, 2.5), "circle");
  CheckCurve(f.b.Ellipse({0, 0, 1}, {0, 1, 0}, {0, 0, 1}, 3, 1), "ellipse");
  CheckCurve(f.b.BSplineCurve(CubicCurve(false)), "B-spline");
  CheckCurve(f.b.BSplineCurve(CubicCurve(true)), "rational B-spline");

  // Known points: the circle's parameter pi/2 lies along Z x X from the centre.
  QORExchangeMemCircle& circle = f.b.Circle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 2);
  double p[3];
  circle.PointAt(kPi / 2, p);
  // kPi / 2 is not exactly a quarter turn in double precision, so the cosine is about 6e-17 and x
  // about 1.2e-16 instead of zero.
  EXPECT_NEAR(p[0], 0, 1e-15);
  EXPECT_NEAR(p[1], 2, 1e-15);
  // A rational B-spline of a quarter circle is exactly on the circle.
  const double c[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  QORExchangeMemBSplineCurve& arc = f.b.BSplineCurve(QORNurbsArc(c, x, y, 3.0, 0.2, 2.9));
  for (int i = 0; i <= 20; ++i) {
    arc.PointAt(0.2 + 2.7 * i / 20, p);
    // Only the radius is checked. The form starts and ends at the angles 0.2 and 2.9, but a
    // rational curve cannot run at the constant speed of the angle, so the points between need not
    // lie at the angle equal to their parameter.
    EXPECT_NEAR(std::hypot(p[0], p[1]), 3.0, 1e-12);
  }
}

TEST(ExchangeGeometry, SurfacesAgreeWithTheirDerivativesAndInverses) {
  Fixture f;
  const std::array<double, 4> angles = {0.3, -0.8, 5.5, 1.2};
  QORExchangeMemPlane& plane = f.b.Plane({1, 2, 3}, {0, 1, 1}, {1, 0, 0});
  CheckSurface(plane, std::array<double, 4>{-3, -2, 4, 5}, "plane");
  CheckSurface(f.b.Cylinder({0, 0, 1}, {1, 0, 1}, {0, 1, 0}, 2), angles, "cylinder");
  CheckSurface(f.b.Cone({0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 2, 0.4), angles, "cone");
  // The radius is 2 + v sin(-0.4), which at v = 1.2 is still about 1.53. The apex, where dS/du
  // vanishes, lies at v = 2 / sin 0.4, about 5.14, well outside the box.
  CheckSurface(f.b.Cone({0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 2, -0.4), angles, "narrowing cone");
  // The latitudes stop short of the poles at pi / 2, about 1.57, where dS/du vanishes; the normal
  // there has its own test.
  CheckSurface(f.b.Sphere({1, 1, 1}, {0, 1, 0}, {1, 0, 0}, 3), std::array<double, 4>{0.3, -1.2, 5.5, 1.2}, "sphere");
  CheckSurface(f.b.Torus({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 5, 1.5), std::array<double, 4>{0.3, 0.2, 5.5, 6.1}, "torus");
  QORExchangeMemCurve& profile = f.b.BSplineCurve(CubicCurve(true));
  // u along the swept curve, v the angle; its B-spline form the same.
  const std::array<double, 4> sweep = {0.1, 0.2, 0.9, 6};
  // The axis runs along x through y = -3. The profile's poles have y from -1 to 3 and positive
  // weights, so the curve stays at least 2 away from the axis and dS/dv does not vanish.
  QORExchangeMemRevolution& revolution = f.b.Revolution(profile, {0, -3, 0}, {1, 0, 0});
  CheckSurface(revolution, sweep, "revolution");
  QORNurbsSurface form;
  ASSERT_TRUE(revolution.ToNurbs(sweep.data(), form));
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j) {
      // The v samples are the quarters of the sweep: 0.2, 1.65, 3.1, 4.55 and 6. A rational form
      // cannot follow the angle exactly all along, so equality at equal (u, v) depends on where
      // the samples fall; a denser grid may fail although the form lies on the surface.
      const double u = sweep[0] + (sweep[2] - sweep[0]) * i / 4, v = sweep[1] + (sweep[3] - sweep[1]) * j / 4;
      double exact[3], made[3];
      revolution.PointAt(u, v, exact);
      form.Evaluate(u, v, made, nullptr, nullptr, nullptr, nullptr, nullptr);
      EXPECT_LT(Distance(exact, made), 1e-12) << "B-spline form at " << u << ", " << v;
    }
  // Where its curve meets the axis (dS/dv vanishes) the normal is the limit along u: a quarter
  // circle from the axis at (0, 0, -2) turned about z has there the normal (0, 0, 1).
  QORExchangeMemCircle& quarter = f.b.Circle({0, 0, 0}, {0, -1, 0}, {1, 0, 0}, 2);
  // With Z = (0, -1, 0) and X = (1, 0, 0), Z x X is (0, 0, 1). Parameter -pi/2 thus gives (0, 0,
  // -2) on the axis, and 0 gives (2, 0, 0).
  quarter.SetRange(-kPi / 2, 0);
  QORExchangeMemRevolution& bowl = f.b.Revolution(quarter, {0, 0, 0}, {0, 0, 1});
  // Every v names the same point here, so the normal must not depend on the angle.
  for (const double v : {0.0, 1.0, 4.0}) {
    const double pole[2] = {-kPi / 2, v};
    double n[3];
    // Selector 1 asks for the normal, 0 for the point. At the pole the cross product of the first
    // derivatives gives no direction, so the call has to find the limit instead of failing.
    ASSERT_EQ(static_cast<QORIExchangeSurface*>(&bowl)->Evaluate(1, pole, n), S_OK) << v;
    EXPECT_NEAR(n[2], 1.0, 1e-9) << v;
  }
  CheckSurface(f.b.Extrusion(profile, {0.2, 0.3, 1}), std::array<double, 4>{0.1, -2, 0.9, 2}, "extrusion");
  CheckSurface(f.b.BSplineSurface(Patch(true)), std::array<double, 4>{0.05, 0.1, 0.95, 1.9}, "B-spline surface");
  // An offset's point already contains the basis's normal, hence its first derivatives. The second
  // derivatives of the offset therefore reach the third derivatives of the basis, which the offset
  // cases put to the test.
  CheckSurface(f.b.Offset(f.b.Sphere({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 2), 0.5), std::array<double, 4>{0.3, -1, 5, 1},
               "offset sphere");
  CheckSurface(f.b.Offset(f.b.BSplineSurface(Patch(false)), -0.3), std::array<double, 4>{0.1, 0.2, 0.9, 1.8},
               "offset B-spline");

  // The offset lies at its distance from the basis, along the basis's normal.
  QORExchangeMemSurface& basis = f.b.Torus({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 5, 1.5);
  QORExchangeMemOffset& offset = f.b.Offset(basis, 0.7);
  double p[3], q[3], n[3];
  offset.PointAt(1.0, 2.0, p);
  basis.PointAt(1.0, 2.0, q);
  ASSERT_TRUE(basis.NormalAt(1.0, 2.0, n));
  // This holds only if NormalAt gives a unit vector, turned to the same side as the offset uses.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], q[k] + 0.7 * n[k], 1e-12);
}

TEST(ExchangeGeometry, TheNormalAtAPoleIsItsLimit) {
  Fixture f;
  QORExchangeMemSphere& sphere = f.b.Sphere({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 2);
  QORIExchangeSurface_var s(static_cast<QORIExchangeSurface*>(&sphere));
  const double north[2] = {0.7, kPi / 2};
  double normal[3];
  ASSERT_EQ(s->Evaluate(1, north, normal), S_OK);
  EXPECT_NEAR(normal[2], 1.0, 1e-6);
  double first[2], second[2];
  ASSERT_EQ(s->GetParameterLimits(first, second), S_OK);
  // Exact comparison is meant: the limits must be the very doubles -kPi / 2 and 2 * kPi, not
  // values close to them.
  EXPECT_EQ(first[1], -kPi / 2);
  EXPECT_EQ(second[0], 2 * kPi);
  EXPECT_EQ(s->Evaluate(2, north, normal), E_INVALIDARG);
}

// Every point of the form, on a grid, lies on `onSurface` (distance below `tolerance`).
void CheckForm(QORIExchangeBSplineSurface* form, const QORIExchangeFace_var& face,
               const std::function<double(const double*)>& distance, double tolerance, bool exact,
               const char* what) {
  int ud, vd, nu, nv, ku, kv;
  short rational, periodic, uc, vc, approximated;
  // The description comes first because its counts size the buffers for GetData. A failed ASSERT
  // leaves only this helper, and the calling test goes on.
  ASSERT_EQ(form->GetDescription(face, ud, vd, nu, nv, ku, kv, rational, periodic, uc, vc, approximated), S_OK) << what;
  EXPECT_EQ(approximated, exact ? 0 : 1) << what;
  // Three coordinates per pole, and one weight per pole even when the form is not rational, since
  // GetData is given a weight count in either case.
  std::vector<double> poles(3 * nu * nv), uk(ku), vk(kv), w(nu * nv);
  double deviation = -1;
  ASSERT_EQ(form->GetData(nu * nv, ku, kv, nu * nv, poles.data(), uk.data(), vk.data(), w.data(), deviation), S_OK);
  // Counts must match the description exactly. One pole too many is refused, although a larger
  // count might seem harmless.
  EXPECT_EQ(form->GetData(nu * nv + 1, ku, kv, nu * nv, poles.data(), uk.data(), vk.data(), w.data(), deviation),
            E_INVALIDARG);
  // The surface is rebuilt from the handed-out arrays alone, so a wrong pole order or knot vector
  // shows up as points off the surface. Weights stay empty for a non-rational form.
  QORNurbsSurface s;
  s.uDegree = ud, s.vDegree = vd, s.uCount = nu, s.vCount = nv;
  s.poles = poles, s.uKnots = uk, s.vKnots = vk;
  if (rational) s.weights = w;
  for (int i = 0; i <= 12; ++i)
    for (int j = 0; j <= 12; ++j) {
      // The grid includes both ends. Taking the first and last knot as the domain relies on
      // clamped knot vectors, whose end knots are repeated degree + 1 times.
      const double u = uk.front() + (uk.back() - uk.front()) * i / 12, v = vk.front() + (vk.back() - vk.front()) * j / 12;
      double p[3];
      s.Evaluate(u, v, p, nullptr, nullptr, nullptr, nullptr, nullptr);
      EXPECT_LT(distance(p), tolerance) << what << " at (" << u << ", " << v << ")";
    }
}

TEST(ExchangeGeometry, BSplineFormsLieOnTheirSurfaces) {
  Fixture f;
  // A cone's form over its face: the face is bounded by two circles of the cone.
  const double a = 0.35, r = 2.0;
  QORExchangeMemCone& cone = f.b.Cone({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, r, a);
  auto& bottom = f.b.Circle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, r);
  // v is the length along the slant, not the height: v = 3 with a = 0.35 gives height 3 cos a,
  // about 2.818, and radius 2 + 3 sin a, about 3.029.
  const double v1 = 3.0;
  auto& top = f.b.Circle({0, 0, v1 * std::cos(a)}, {0, 0, 1}, {1, 0, 0}, r + v1 * std::sin(a));
  auto& p0 = f.b.Vertex({r, 0, 0});
  auto& p1 = f.b.Vertex({r + v1 * std::sin(a), 0, v1 * std::cos(a)});
  auto& seam = f.b.LineEdge(p0, p1);
  // A full circle is a closed edge, so it starts and ends at the same vertex, which is also an end
  // of the seam.
  auto& e0 = f.b.Edge(&bottom, &p0, &p0);
  auto& e1 = f.b.Edge(&top, &p1, &p1);
  // The loop goes round the bottom circle, up the seam, back round the top circle and down the
  // seam to p0. The seam is used twice in opposite directions, which closes the loop on a surface
  // that closes in u.
  QORExchangeMemFace& face = f.b.Face(&cone, {{f.b.Use(e0), f.b.Use(seam), f.b.Use(e1, true), f.b.Use(seam, true)}});
  auto onCone = [&](const double* p) {
    const double rho = std::hypot(p[0], p[1]);
    // Distance to the generatrix line (r + v sin a, v cos a) in the meridian half-plane.
    return std::fabs((rho - r) * std::cos(a) - p[2] * std::sin(a));
  };
  const QORIExchangeFace_var faceHandle(static_cast<QORIExchangeFace*>(&face));
  CheckForm(static_cast<QORIExchangeBSplineSurface*>(&cone), faceHandle, onCone, 1e-9, true, "cone");
  // Over the face, the form spans the face's height (with a small margin), not the model size.
  double box[4];
  cone.ParameterBoxOf(faceHandle, box);
  // The face spans v from 0 to 3. The box must reach slightly beyond both ends, by less than 0.2,
  // so that the boundary circles lie inside the form and not on its rim.
  EXPECT_LT(box[1], 0.0);
  EXPECT_GT(box[1], -0.2);
  EXPECT_GT(box[3], v1);
  EXPECT_LT(box[3], v1 + 0.2);
  // The angle gets no margin: more than one full turn would make the form overlap itself.
  EXPECT_EQ(box[2] - box[0], 2 * kPi);

  // Offsets of elementary surfaces are exact, of others approximated.
  QORExchangeMemOffset& sphere = f.b.Offset(f.b.Sphere({1, 0, 0}, {0, 0, 1}, {1, 0, 0}, 2), -0.5);
  // Without a face the surface's own limits decide the extent. Sphere and torus are bounded by
  // themselves; the plane and the cone below get theirs from SetLimits. The sphere's radius is 2 -
  // 0.5 = 1.5, as its normal points outward.
  CheckForm(static_cast<QORIExchangeBSplineSurface*>(&sphere), nullptr,
            [](const double* p) { return std::fabs(std::hypot(p[0] - 1, p[1], p[2]) - 1.5); }, 1e-9, true,
            "offset sphere");
  QORExchangeMemOffset& torus = f.b.Offset(f.b.Torus({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 5, 1), 0.25);
  CheckForm(static_cast<QORIExchangeBSplineSurface*>(&torus), nullptr,
            [](const double* p) { return std::fabs(std::hypot(std::hypot(p[0], p[1]) - 5, p[2]) - 1.25); }, 1e-9,
            true, "offset torus");
  QORExchangeMemOffset& plane = f.b.Offset(f.b.Plane({0, 0, 1}, {0, 0, 1}).SetLimits(-1, -1, 2, 3), 2);
  CheckForm(static_cast<QORIExchangeBSplineSurface*>(&plane), nullptr,
            [](const double* p) { return std::fabs(p[2] - 3); }, 1e-12, true, "offset plane");
  // At v = 4 the basis radius is 3 - 4 sin 0.3, about 1.82, so the limits end before the apex and
  // the offset does not fold over.
  QORExchangeMemOffset& narrowing = f.b.Offset(f.b.Cone({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 3, -0.3).SetLimits(0, 0, 6, 4), 0.4);
  CheckForm(static_cast<QORIExchangeBSplineSurface*>(&narrowing), nullptr,
            [&](const double* p) {
              double uv[2], q[3];
              // Unlike the closed formulas above, this measures the gap to the point that the
              // offset itself gives at the inverse parameters, so it depends on Parameters and
              // PointAt agreeing.
              narrowing.Parameters(p, uv);
              narrowing.PointAt(uv[0], uv[1], q);
              return Distance(p, q);
            },
            1e-9, true, "offset narrowing cone");

  QORExchangeMemSurface& patch = f.b.BSplineSurface(Patch(false));
  QORExchangeMemOffset& freeform = f.b.Offset(patch, 0.1);
  int ud, vd, nu, nv, ku, kv;
  short rational, periodic, uc, vc, approximated;
  QORIExchangeBSplineSurface_var form(static_cast<QORIExchangeBSplineSurface*>(&freeform));
  ASSERT_EQ(form->GetDescription(nullptr, ud, vd, nu, nv, ku, kv, rational, periodic, uc, vc, approximated), S_OK);
  EXPECT_EQ(approximated, 1);
  std::vector<double> poles(3 * nu * nv), uk(ku), vk(kv), w(nu * nv);
  // The negative start value makes the check below fail if GetData leaves the deviation unset.
  double deviation = -1;
  ASSERT_EQ(form->GetData(nu * nv, ku, kv, nu * nv, poles.data(), uk.data(), vk.data(), w.data(), deviation), S_OK);
  // An approximated form has to own up to a positive deviation, and to one small enough to be of
  // use.
  EXPECT_GT(deviation, 0.0);
  EXPECT_LT(deviation, 1e-2);
}

TEST(ExchangeGeometry, DegenerateTorusMeridianKeepsTheRequestedPart) {
  Fixture f;
  // With the tube radius 2 above the major radius 1, the tube's circle crosses the axis where 1 +
  // 2 cos v = 0, at v = 120 and 240 degrees, z = +-1.732. These points split it into a longer
  // outer arc and a shorter inner one.
  const double R = 1.0, r = 2.0;
  QORExchangeMemTorus& torus = f.b.Torus({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, R, r);
  QORIExchangeTorus_var t(static_cast<QORIExchangeTorus*>(&torus));
  short degenerate = 0;
  double c[3], axis[3], major, minor;
  t->GetTorus(c, axis, major, minor, degenerate);
  EXPECT_EQ(degenerate, 1);
  for (const int kind : {0, 1}) {
    // Kind 0 keeps the outer arc, with x above 0, and kind 1 the inner arc, with x below 0. The
    // meridian has to be fetched anew after each change.
    torus.SetDegeneracyKind(kind);
    int answered = -1;
    ASSERT_EQ(t->GetDegeneracyKind(answered), S_OK);
    EXPECT_EQ(answered, kind);
    QORIExchangeBSplineCurve_var meridian;
    ASSERT_EQ(t->GetMeridian(meridian), S_OK);
    QORIExchangeCurve_var curve(meridian);
    double first, second, p[3];
    curve->GetParameterRange(first, second);
    for (int i = 0; i <= 10; ++i) {
      curve->Evaluate(0, first + (second - first) * i / 10, p);
      EXPECT_NEAR(std::hypot(p[0] - R, p[2]), r, 1e-12);  // on the tube's circle
      EXPECT_NEAR(p[1], 0.0, 1e-15);
      // The two ends are left out because they lie on the axis, where x is zero up to rounding and
      // its sign means nothing.
      if (i > 0 && i < 10) EXPECT_TRUE(kind == 0 ? p[0] > 0 : p[0] < 0) << kind;  // the kept side
      if (i == 0 || i == 10) EXPECT_NEAR(p[0], 0.0, 1e-12);  // ends on the axis
    }
  }
  // Major radius 3 above minor radius 1: the tube does not reach the axis, so there is no part to
  // choose and both questions fail.
  QORExchangeMemTorus& ring = f.b.Torus({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 3, 1);
  QORIExchangeBSplineCurve_var none;
  int kind;
  EXPECT_EQ(static_cast<QORIExchangeTorus*>(&ring)->GetMeridian(none), E_FAIL);
  EXPECT_EQ(static_cast<QORIExchangeTorus*>(&ring)->GetDegeneracyKind(kind), E_FAIL);
}

TEST(ExchangeGeometry, BSplineDataAreCheckedAndHandedOut) {
  Fixture f;
  QORNurbsCurve bad = CubicCurve(false);
  // Leaves 8 knots where 5 poles of degree 3 need 9.
  bad.knots.pop_back();
  EXPECT_THROW(f.b.BSplineCurve(bad), std::invalid_argument);
  QORNurbsSurface badSurface = Patch(true);
  // A zero weight is refused even though the other eleven are positive.
  badSurface.weights[2] = 0;
  EXPECT_THROW(f.b.BSplineSurface(badSurface), std::invalid_argument);
  badSurface = Patch(false);
  // Makes 9 knots in v where 4 poles of degree 3 need 8; the u direction stays right, so both
  // directions must be checked.
  badSurface.vKnots.push_back(2);
  EXPECT_THROW(f.b.BSplineSurface(badSurface), std::invalid_argument);

  QORIExchangeBSplineCurve_var curve(static_cast<QORIExchangeBSplineCurve*>(&f.b.BSplineCurve(CubicCurve(true))));
  int degree, n, k, distinct, dimension;
  short rational, closed, periodic;
  ASSERT_EQ(curve->GetDescription(degree, n, k, rational, closed, periodic, distinct, dimension), S_OK);
  EXPECT_EQ(degree, 3);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(k, 9);
  EXPECT_EQ(rational, 1);
  EXPECT_EQ(closed, 0);
  // Distinct knots count without repeats: 0, 0.4 and 1, against 9 in all.
  EXPECT_EQ(distinct, 3);
  std::vector<double> poles(3 * n), knots(k), weights(n);
  EXPECT_EQ(curve->GetData(n, k - 1, n, poles.data(), knots.data(), weights.data()), E_INVALIDARG);
  ASSERT_EQ(curve->GetData(n, k, n, poles.data(), knots.data(), weights.data()), S_OK);
  // Exact equality, since the data must come back as they were given, without normalising knots or
  // multiplying poles by weights.
  EXPECT_EQ(knots, CubicCurve(true).knots);
  EXPECT_EQ(weights, CubicCurve(true).weights);
  EXPECT_EQ(poles, CubicCurve(true).poles);
}

TEST(ExchangeGeometry, NurbsChecksNameTheFault) {
  const std::vector<double> knots = {0, 0, 0, 0, 1, 1, 1, 1};
  // A valid base case: 12 coordinates are 4 poles, and degree 3 then needs 4 + 3 + 1 = 8 knots.
  // Each line below departs from it.
  EXPECT_EQ(QORNurbsCheck(3, 12, 0, knots), "");
  EXPECT_NE(QORNurbsCheck(3, 12, 3, knots).find("weights"), std::string::npos);
  // 15 coordinates are 5 poles, which need 9 knots.
  EXPECT_NE(QORNurbsCheck(3, 15, 0, knots).find("knots where"), std::string::npos);
  // 3 poles cannot carry degree 3, which needs at least 4. The 8 knots do not fit 3 poles either,
  // yet the message has to speak of the poles.
  EXPECT_NE(QORNurbsCheck(3, 9, 0, knots).find("too few"), std::string::npos);
  EXPECT_NE(QORNurbsCheck(0, 12, 0, knots).find("degree"), std::string::npos);
  EXPECT_NE(QORNurbsCheck(3, 12, 0, {0, 0, 0, 0, 1, 0.5, 1, 1}).find("decrease"), std::string::npos);
  // Five equal knots exceed the degree + 1 = 4 allowed at an end, though the total of 8 is right.
  EXPECT_NE(QORNurbsCheck(3, 12, 0, {0, 0, 0, 0, 0, 1, 1, 1}).find("repeated"), std::string::npos);
  // NaN compares false with everything, so a test for decreasing knots alone would let it pass.
  EXPECT_NE(QORNurbsCheck(3, 12, 0, {0, 0, 0, 0, NAN, 1, 1, 1}).find("finite"), std::string::npos);
}

}  // namespace

namespace {

// The generatrix trim, asked for: the trim cuts the surface's own swept curve to the face's span
// (a new curve on the same points), a duplicate is cut without touching the original, flag 0
// and a missing face cut nothing.
TEST(ExchangeGeometry, GeneratrixTrimCutsTheSurfaceOrItsDuplicate) {
  Fixture f;
  QORExchangeMemCircle& arc = f.b.Circle({5, 0, 0}, {0, 1, 0}, {1, 0, 0}, 1);
  // The arc lies in the xz plane about (5, 0, 0) with radius 1. Turned about z it sweeps a torus
  // of radii 5 and 1, moved along y a cylinder of radius 1; the distances checked below follow
  // from this.
  QORExchangeMemRevolution& revolution = f.b.Revolution(arc, {0, 0, 0}, {0, 0, 1});
  QORExchangeMemExtrusion& extrusion = f.b.Extrusion(arc, {0, 1, 0});
  // A handle made from another interface is empty when the object does not offer the one asked
  // for; the trim is offered only after SetGeneratrixTrim(true).
  EXPECT_FALSE(QORIActiveGeneratrixTrim_var(static_cast<QORIExchangeSurface*>(&revolution))) << "not asked for";
  revolution.SetGeneratrixTrim(true).SetLimits(0.5, 0, 2, 2 * kPi);
  extrusion.SetGeneratrixTrim(true).SetLimits(1, -1, 3, 1);
  QORExchangeMemFace& face = f.b.Face(&revolution, {});
  const QORIExchangeFace_var faceHandle(&face);
  for (QORExchangeMemSurface* s : {static_cast<QORExchangeMemSurface*>(&revolution), static_cast<QORExchangeMemSurface*>(&extrusion)}) {
    SCOPED_TRACE(s->IsA());
    const QORIActiveGeneratrixTrim_var trim(static_cast<QORIExchangeSurface*>(s));
    ASSERT_TRUE(trim);
    EXPECT_EQ(trim->TrimGeneratrix(nullptr, 1), E_INVALIDARG);
    // S_FALSE is a success code, so a caller has to compare with S_OK to learn whether anything
    // was cut.
    EXPECT_EQ(trim->TrimGeneratrix(faceHandle, 0), S_FALSE);
    QORIExchangeSurface_var copy;
    ASSERT_EQ(trim->Duplicate(copy), S_OK);
    // The duplicate must offer the trim too, since the cut is asked of it and not of the original.
    ASSERT_EQ(QORIActiveGeneratrixTrim_var(copy)->TrimGeneratrix(faceHandle, 1), S_OK);
    // The copy sweeps a new curve through the arc's points, turned or moved.
    double lo[2], hi[2];
    // The limits are read after the cut and from the copy, because its new curve may have a
    // parameter range of its own.
    copy->GetParameterLimits(lo, hi);
    for (int i = 0; i <= 4; ++i) {
      const double uv[2] = {lo[0] + (hi[0] - lo[0]) * i / 4, lo[1] + (hi[1] - lo[1]) * i / 4};
      double q[3];
      ASSERT_EQ(copy->Evaluate(0, uv, q), S_OK);
      if (s == &revolution)
        EXPECT_NEAR(std::hypot(std::hypot(q[0], q[1]) - 5, q[2]), 1.0, 1e-12);
      else
        EXPECT_NEAR(std::hypot(q[0] - 5, q[2]), 1.0, 1e-12);
    }
    // The original still sweeps the arc.
    QORIExchangeCurve_var swept;
    double d[3], p[3], a, b;
    if (s == &revolution) static_cast<QORIExchangeSurfaceOfRevolution*>(&revolution)->GetRevolution(d, p, a, b, swept);
    else static_cast<QORIExchangeTabulatedCylinder*>(&extrusion)->GetExtrusion(d, a, b, swept);
    // Pointers to different interfaces of one object may differ, so both sides are brought to the
    // base interface before identity is compared.
    EXPECT_EQ(QORBaseUnknown_var(swept).Get(), QORBaseUnknown_var(static_cast<QORIExchangeCurve*>(&arc)).Get());
  }
  // The trim of the surface itself changes what it answers.
  const QORIActiveGeneratrixTrim_var own(static_cast<QORIExchangeSurface*>(&revolution));
  // The cut in place comes last: the loop above needs the revolution still sweeping the original
  // arc.
  ASSERT_EQ(own->TrimGeneratrix(faceHandle, 1), S_OK);
  QORIExchangeCurve_var swept;
  double d[3], p[3], a, b;
  static_cast<QORIExchangeSurfaceOfRevolution*>(&revolution)->GetRevolution(d, p, a, b, swept);
  IID type{};
  swept->GetTypeIdentifier(type);
  // The swept curve was a circle; after the cut it is answered as a B-spline, which shows that the
  // surface itself was changed.
  EXPECT_EQ(type, QORIExchangeBSplineCurve::kIID);
}

}  // namespace
