#pragma once
// Rational and polynomial B-splines as the in-memory modeller needs them: evaluation with
// derivatives, the exact B-spline forms of circular arcs, segments and surfaces of revolution and
// extrusion, and the checks a B-spline's data must pass.
#include <string>
#include <vector>

#include "QORHResult.h"

struct QOR_EXPORT QORNurbsCurve {
  int degree = 1;
  std::vector<double> poles;    // 3 per pole
  std::vector<double> weights;  // one per pole; empty: polynomial
  std::vector<double> knots;    // flat: poles + degree + 1

  int PoleCount() const { return static_cast<int>(poles.size() / 3); }
  bool IsRational() const { return !weights.empty(); }
  double First() const { return knots[static_cast<std::size_t>(degree)]; }
  double Last() const { return knots[knots.size() - 1 - static_cast<std::size_t>(degree)]; }
  // Point and derivatives up to `order` (at most 2) at t; d[k] receives the k-th derivative.
  void Evaluate(double t, int order, double d[][3]) const;
};

struct QOR_EXPORT QORNurbsSurface {
  int uDegree = 1, vDegree = 1;
  int uCount = 0, vCount = 0;   // poles in u and v
  std::vector<double> poles;    // 3 per pole, pole (i, j) at 3 (j uCount + i)
  std::vector<double> weights;  // pole (i, j) at j uCount + i; empty: polynomial
  std::vector<double> uKnots, vKnots;

  bool IsRational() const { return !weights.empty(); }
  // Point, first derivatives and second derivatives (uu, vv, uv) at (u, v); any output may be null.
  void Evaluate(double u, double v, double p[3], double du[3], double dv[3], double duu[3], double dvv[3],
                double duv[3]) const;
};

// The values at t of the basis functions of degree `degree` on `knots`, into row (one per pole,
// knots.size() - degree - 1 values; those outside t's span zero).
QOR_EXPORT void QORNurbsBasisRow(const std::vector<double>& knots, int degree, double t, double* row);

// The reason a B-spline's data is not usable (knots, degree and poles disagree, knots decrease,
// a weight is not positive, a value is not finite); empty when it is.
QOR_EXPORT std::string QORNurbsCheck(int degree, std::size_t poleValues, std::size_t weights,
                                     const std::vector<double>& knots);

// The arc of radius r about centre c in the plane of the unit vectors x and y, from angle a0 to a1
// (a1 > a0, at most 2 pi): rational quadratic, at most a quarter turn per segment.
QOR_EXPORT QORNurbsCurve QORNurbsArc(const double c[3], const double x[3], const double y[3], double r, double a0,
                                     double a1);
// The elliptic arc c + a cos t x + b sin t y, t from a0 to a1.
QOR_EXPORT QORNurbsCurve QORNurbsEllipseArc(const double c[3], const double x[3], const double y[3], double a,
                                            double b, double a0, double a1);
// The segment from p0 to p1 (degree 1).
QOR_EXPORT QORNurbsCurve QORNurbsSegment(const double p0[3], const double p1[3]);
// The surface swept by `profile` (v) turned about the axis (point, unit direction) from angle a0
// to a1 (u).
QOR_EXPORT QORNurbsSurface QORNurbsRevolve(const QORNurbsCurve& profile, const double axisPoint[3],
                                           const double axisDirection[3], double a0, double a1);
// The surface swept by `profile` (u) moved by v D, v from v0 to v1.
QOR_EXPORT QORNurbsSurface QORNurbsExtrude(const QORNurbsCurve& profile, const double direction[3], double v0,
                                           double v1);
// The bilinear patch of the four corners p00, p10 (u), p01 (v), p11.
QOR_EXPORT QORNurbsSurface QORNurbsBilinear(const double p00[3], const double p10[3], const double p01[3],
                                            const double p11[3]);

// Whether the first and last rows of poles across u (inU) or v coincide, within `tolerance`.
QOR_EXPORT bool QORNurbsIsClosed(const QORNurbsSurface& form, bool inU, double tolerance = 0.0);
// Copies a surface into the arrays of a B-spline data query (weights 1.0 for a polynomial one);
// E_INVALIDARG when a count differs from the form's or an array is null.
QOR_EXPORT HRESULT QORNurbsCopyOut(const QORNurbsSurface& form, int poleCount, int uKnotCount, int vKnotCount,
                                   int weightCount, double* poles, double* uKnots, double* vKnots, double* weights);
