#include "QORExchangeNurbs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kMaxDegree = 25;  // the checks refuse more; evaluation works on fixed arrays

// The span i with knots[i] <= t < knots[i + 1], kept inside [degree, n - 1] so that the ends
// evaluate on their last proper span.
int FindSpan(int n, int p, double t, const std::vector<double>& U) {
  if (t >= U[static_cast<std::size_t>(n)]) {
    int i = n - 1;
    while (i > p && U[static_cast<std::size_t>(i)] >= U[static_cast<std::size_t>(n)]) --i;
    return i;
  }
  if (t <= U[static_cast<std::size_t>(p)]) return p;
  const auto it = std::upper_bound(U.begin() + p, U.begin() + n + 1, t);
  return static_cast<int>(it - U.begin()) - 1;
}

// ders[k][j]: the k-th derivative of basis function span - p + j at t (k <= order).
void DersBasisFuns(int span, double t, int p, int order, const std::vector<double>& U,
                   double ders[3][kMaxDegree + 1]) {
  double ndu[kMaxDegree + 1][kMaxDegree + 1];
  double left[kMaxDegree + 1], right[kMaxDegree + 1];
  ndu[0][0] = 1.0;
  for (int j = 1; j <= p; ++j) {
    left[j] = t - U[static_cast<std::size_t>(span + 1 - j)];
    right[j] = U[static_cast<std::size_t>(span + j)] - t;
    double saved = 0.0;
    for (int r = 0; r < j; ++r) {
      ndu[j][r] = right[r + 1] + left[j - r];
      const double temp = ndu[j][r] != 0.0 ? ndu[r][j - 1] / ndu[j][r] : 0.0;
      ndu[r][j] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    ndu[j][j] = saved;
  }
  for (int j = 0; j <= p; ++j) ders[0][j] = ndu[j][p];
  double a[2][kMaxDegree + 1];
  for (int r = 0; r <= p; ++r) {
    int s1 = 0, s2 = 1;
    a[0][0] = 1.0;
    for (int k = 1; k <= order; ++k) {
      double d = 0.0;
      const int rk = r - k, pk = p - k;
      if (r >= k) {
        a[s2][0] = ndu[pk + 1][rk] != 0.0 ? a[s1][0] / ndu[pk + 1][rk] : 0.0;
        d = a[s2][0] * ndu[rk][pk];
      }
      const int j1 = rk >= -1 ? 1 : -rk;
      const int j2 = (r - 1 <= pk) ? k - 1 : p - r;
      for (int j = j1; j <= j2; ++j) {
        a[s2][j] = ndu[pk + 1][rk + j] != 0.0 ? (a[s1][j] - a[s1][j - 1]) / ndu[pk + 1][rk + j] : 0.0;
        d += a[s2][j] * ndu[rk + j][pk];
      }
      if (r <= pk) {
        a[s2][k] = ndu[pk + 1][r] != 0.0 ? -a[s1][k - 1] / ndu[pk + 1][r] : 0.0;
        d += a[s2][k] * ndu[r][pk];
      }
      ders[k][r] = d;
      std::swap(s1, s2);
    }
  }
  double factor = p;
  for (int k = 1; k <= order; ++k) {
    for (int j = 0; j <= p; ++j) ders[k][j] *= factor;
    factor *= (p - k);
  }
}

void Cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

void QORNurbsBasisRow(const std::vector<double>& knots, int degree, double t, double* row) {
  const int n = static_cast<int>(knots.size()) - degree - 1;
  if (n < 1 || degree < 0 || degree > kMaxDegree) return;
  std::fill(row, row + n, 0.0);
  const int span = FindSpan(n, degree, t, knots);
  double ders[3][kMaxDegree + 1];
  DersBasisFuns(span, t, degree, 0, knots, ders);
  for (int j = 0; j <= degree; ++j) row[span - degree + j] = ders[0][j];
}

void QORNurbsCurve::Evaluate(double t, int order, double d[][3]) const {
  const int n = PoleCount(), p = degree;
  order = std::clamp(order, 0, 2);
  const int span = FindSpan(n, p, t, knots);
  double N[3][kMaxDegree + 1];
  DersBasisFuns(span, t, p, order, knots, N);
  // Homogeneous derivatives A (weighted points) and w, then the rational quotient rule.
  double A[3][3] = {}, W[3] = {};
  for (int k = 0; k <= order; ++k)
    for (int j = 0; j <= p; ++j) {
      const std::size_t i = static_cast<std::size_t>(span - p + j);
      const double w = IsRational() ? weights[i] : 1.0;
      for (int c = 0; c < 3; ++c) A[k][c] += N[k][j] * w * poles[3 * i + static_cast<std::size_t>(c)];
      W[k] += N[k][j] * w;
    }
  for (int c = 0; c < 3; ++c) {
    const double c0 = A[0][c] / W[0];
    d[0][c] = c0;
    if (order >= 1) d[1][c] = (A[1][c] - W[1] * c0) / W[0];
    if (order >= 2) d[2][c] = (A[2][c] - 2.0 * W[1] * d[1][c] - W[2] * c0) / W[0];
  }
}

void QORNurbsSurface::Evaluate(double u, double v, double p[3], double du[3], double dv[3], double duu[3],
                               double dvv[3], double duv[3]) const {
  const int su = FindSpan(uCount, uDegree, u, uKnots), sv = FindSpan(vCount, vDegree, v, vKnots);
  double Nu[3][kMaxDegree + 1], Nv[3][kMaxDegree + 1];
  DersBasisFuns(su, u, uDegree, 2, uKnots, Nu);
  DersBasisFuns(sv, v, vDegree, 2, vKnots, Nv);
  // A[k][l]: homogeneous derivative k times in u and l times in v (k + l <= 2).
  double A[3][3][3] = {}, W[3][3] = {};
  for (int l = 0; l <= vDegree; ++l)
    for (int k = 0; k <= uDegree; ++k) {
      const std::size_t i = static_cast<std::size_t>(sv - vDegree + l) * static_cast<std::size_t>(uCount) +
                            static_cast<std::size_t>(su - uDegree + k);
      const double w = IsRational() ? weights[i] : 1.0;
      for (int a = 0; a <= 2; ++a)
        for (int b = 0; a + b <= 2; ++b) {
          const double f = Nu[a][k] * Nv[b][l] * w;
          for (int c = 0; c < 3; ++c) A[a][b][c] += f * poles[3 * i + static_cast<std::size_t>(c)];
          W[a][b] += f;
        }
    }
  double S[3][3][3];
  for (int c = 0; c < 3; ++c) {
    S[0][0][c] = A[0][0][c] / W[0][0];
    S[1][0][c] = (A[1][0][c] - W[1][0] * S[0][0][c]) / W[0][0];
    S[0][1][c] = (A[0][1][c] - W[0][1] * S[0][0][c]) / W[0][0];
    S[2][0][c] = (A[2][0][c] - 2.0 * W[1][0] * S[1][0][c] - W[2][0] * S[0][0][c]) / W[0][0];
    S[0][2][c] = (A[0][2][c] - 2.0 * W[0][1] * S[0][1][c] - W[0][2] * S[0][0][c]) / W[0][0];
    S[1][1][c] = (A[1][1][c] - W[1][0] * S[0][1][c] - W[0][1] * S[1][0][c] - W[1][1] * S[0][0][c]) / W[0][0];
  }
  for (int c = 0; c < 3; ++c) {
    if (p) p[c] = S[0][0][c];
    if (du) du[c] = S[1][0][c];
    if (dv) dv[c] = S[0][1][c];
    if (duu) duu[c] = S[2][0][c];
    if (dvv) dvv[c] = S[0][2][c];
    if (duv) duv[c] = S[1][1][c];
  }
}

std::string QORNurbsCheck(int degree, std::size_t poleValues, std::size_t weights, const std::vector<double>& knots) {
  if (degree < 1 || degree > kMaxDegree) return "degree " + std::to_string(degree) + " is not in 1.." + std::to_string(kMaxDegree);
  if (poleValues % 3 != 0) return "poles do not hold 3 coordinates each";
  const std::size_t n = poleValues / 3;
  if (n < static_cast<std::size_t>(degree) + 1)
    return std::to_string(n) + " poles are too few for degree " + std::to_string(degree);
  if (weights != 0 && weights != n)
    return std::to_string(weights) + " weights for " + std::to_string(n) + " poles";
  const std::size_t expected = n + static_cast<std::size_t>(degree) + 1;
  if (knots.size() != expected)
    return std::to_string(knots.size()) + " knots where " + std::to_string(n) + " poles of degree " +
           std::to_string(degree) + " need " + std::to_string(expected);
  std::size_t run = 1;
  for (std::size_t i = 0; i < knots.size(); ++i) {
    if (!std::isfinite(knots[i])) return "knot " + std::to_string(i) + " is not a finite number";
    if (i == 0) continue;
    if (knots[i] < knots[i - 1]) return "knots decrease at knot " + std::to_string(i);
    run = knots[i] == knots[i - 1] ? run + 1 : 1;
    if (run > static_cast<std::size_t>(degree) + 1) return "a knot is repeated more than degree + 1 times";
  }
  if (!(knots[static_cast<std::size_t>(degree)] < knots[n])) return "the knots leave an empty parameter range";
  return {};
}

QORNurbsCurve QORNurbsArc(const double c[3], const double x[3], const double y[3], double r, double a0, double a1) {
  return QORNurbsEllipseArc(c, x, y, r, r, a0, a1);
}

QORNurbsCurve QORNurbsEllipseArc(const double c[3], const double x[3], const double y[3], double a, double b,
                                 double a0, double a1) {
  const double sweep = a1 - a0;
  const int arcs = std::max(1, static_cast<int>(std::ceil(sweep / (std::numbers::pi / 2.0) - 1e-9)));
  const double step = sweep / arcs, half = step / 2.0, w1 = std::cos(half);
  QORNurbsCurve curve;
  curve.degree = 2;
  auto put = [&](double angle, double scale, double w) {
    const double cu = scale * std::cos(angle), su = scale * std::sin(angle);
    for (int k = 0; k < 3; ++k) curve.poles.push_back(c[k] + a * cu * x[k] + b * su * y[k]);
    curve.weights.push_back(w);
  };
  put(a0, 1.0, 1.0);
  for (int i = 0; i < arcs; ++i) {
    const double start = a0 + i * step;
    put(start + half, 1.0 / w1, w1);
    put(start + step, 1.0, 1.0);
  }
  curve.knots = {a0, a0, a0};
  for (int i = 1; i < arcs; ++i) {
    curve.knots.push_back(a0 + i * step);
    curve.knots.push_back(a0 + i * step);
  }
  curve.knots.insert(curve.knots.end(), {a1, a1, a1});
  return curve;
}

QORNurbsCurve QORNurbsSegment(const double p0[3], const double p1[3]) {
  QORNurbsCurve curve;
  curve.degree = 1;
  curve.poles = {p0[0], p0[1], p0[2], p1[0], p1[1], p1[2]};
  curve.knots = {0.0, 0.0, 1.0, 1.0};
  return curve;
}

QORNurbsSurface QORNurbsRevolve(const QORNurbsCurve& profile, const double axisPoint[3], const double axisDirection[3],
                                double a0, double a1) {
  QORNurbsSurface surface;
  const int n = profile.PoleCount();
  surface.vDegree = profile.degree;
  surface.vKnots = profile.knots;
  surface.vCount = n;
  for (int j = 0; j < n; ++j) {
    const double* P = &profile.poles[3 * static_cast<std::size_t>(j)];
    double along = 0.0;
    for (int k = 0; k < 3; ++k) along += (P[k] - axisPoint[k]) * axisDirection[k];
    double O[3], X[3], Y[3];
    for (int k = 0; k < 3; ++k) {
      O[k] = axisPoint[k] + along * axisDirection[k];
      X[k] = P[k] - O[k];
    }
    const double r = std::sqrt(X[0] * X[0] + X[1] * X[1] + X[2] * X[2]);
    if (r > 0.0)
      for (double& x : X) x /= r;
    else
      X[0] = 1.0, X[1] = X[2] = 0.0;  // a pole on the axis: any direction, the radius is 0
    Cross(axisDirection, X, Y);
    const QORNurbsCurve arc = QORNurbsArc(O, X, Y, r, a0, a1);
    if (j == 0) {
      surface.uDegree = arc.degree;
      surface.uKnots = arc.knots;
      surface.uCount = arc.PoleCount();
      surface.poles.resize(3 * static_cast<std::size_t>(surface.uCount) * static_cast<std::size_t>(n));
      surface.weights.resize(static_cast<std::size_t>(surface.uCount) * static_cast<std::size_t>(n));
    }
    const double wj = profile.IsRational() ? profile.weights[static_cast<std::size_t>(j)] : 1.0;
    for (int i = 0; i < surface.uCount; ++i) {
      const std::size_t at = static_cast<std::size_t>(j) * static_cast<std::size_t>(surface.uCount) +
                             static_cast<std::size_t>(i);
      for (int k = 0; k < 3; ++k)
        surface.poles[3 * at + static_cast<std::size_t>(k)] = arc.poles[3 * static_cast<std::size_t>(i) + static_cast<std::size_t>(k)];
      surface.weights[at] = arc.weights[static_cast<std::size_t>(i)] * wj;
    }
  }
  return surface;
}

QORNurbsSurface QORNurbsExtrude(const QORNurbsCurve& profile, const double direction[3], double v0, double v1) {
  QORNurbsSurface surface;
  const int n = profile.PoleCount();
  surface.uDegree = profile.degree;
  surface.uKnots = profile.knots;
  surface.uCount = n;
  surface.vDegree = 1;
  surface.vCount = 2;
  surface.vKnots = {v0, v0, v1, v1};
  for (const double v : {v0, v1})
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < 3; ++k)
        surface.poles.push_back(profile.poles[3 * static_cast<std::size_t>(i) + static_cast<std::size_t>(k)] +
                                v * direction[k]);
  if (profile.IsRational()) {
    surface.weights = profile.weights;
    surface.weights.insert(surface.weights.end(), profile.weights.begin(), profile.weights.end());
  }
  return surface;
}

QORNurbsSurface QORNurbsBilinear(const double p00[3], const double p10[3], const double p01[3], const double p11[3]) {
  QORNurbsSurface surface;
  surface.uCount = surface.vCount = 2;
  surface.uKnots = surface.vKnots = {0.0, 0.0, 1.0, 1.0};
  for (const double* p : {p00, p10, p01, p11}) surface.poles.insert(surface.poles.end(), p, p + 3);
  return surface;
}

bool QORNurbsIsClosed(const QORNurbsSurface& form, bool inU, double tolerance) {
  const int n = inU ? form.uCount : form.vCount, m = inU ? form.vCount : form.uCount;
  const std::size_t stride = static_cast<std::size_t>(form.uCount);
  for (int k = 0; k < m; ++k) {
    const std::size_t first = inU ? static_cast<std::size_t>(k) * stride : static_cast<std::size_t>(k);
    const std::size_t last = inU ? first + static_cast<std::size_t>(n - 1)
                                 : static_cast<std::size_t>(n - 1) * stride + static_cast<std::size_t>(k);
    for (std::size_t c = 0; c < 3; ++c)
      if (std::fabs(form.poles[3 * first + c] - form.poles[3 * last + c]) > tolerance) return false;
  }
  return true;
}

HRESULT QORNurbsCopyOut(const QORNurbsSurface& form, int poleCount, int uKnotCount, int vKnotCount, int weightCount,
                        double* poles, double* uKnots, double* vKnots, double* weights) {
  const int n = form.uCount * form.vCount;
  if (poleCount != n || weightCount != n || uKnotCount != static_cast<int>(form.uKnots.size()) ||
      vKnotCount != static_cast<int>(form.vKnots.size()) || !poles || !uKnots || !vKnots || !weights)
    return E_INVALIDARG;
  std::copy(form.poles.begin(), form.poles.end(), poles);
  std::copy(form.uKnots.begin(), form.uKnots.end(), uKnots);
  std::copy(form.vKnots.begin(), form.vKnots.end(), vKnots);
  for (int i = 0; i < n; ++i) weights[i] = form.IsRational() ? form.weights[static_cast<std::size_t>(i)] : 1.0;
  return S_OK;
}
