// Curves and surfaces of the in-memory exchange model: parametrisations, evaluation, inverse
// parameters and B-spline forms.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "QORExchangeMemSupport.h"
#include "QORTie.h"
#include "QORTolerance.h"

using qor_mem::Answer;
using qor_mem::Copy;
using qor_mem::Cross;
using qor_mem::Dot;
using qor_mem::Norm;

namespace {

// Evaluates curves and surfaces from their own parameters and turns them into B-spline forms. Each
// concrete curve supplies a natural range and derivatives, each surface natural limits and
// derivatives, and the two base classes build points, normals and interface answers on those.
// Ranges or limits set explicitly replace the natural ones. Swept and offset surfaces hold another
// curve or surface and evaluate through it, so their natural limits follow it. For the B-spline
// form of a face, ParameterBoxOf first bounds the part in use, ToNurbs is tried on that box, and
// CubicGridForm interpolates where it declines; GetDescription keeps the result, which GetData
// then copies out.
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The half-extent of an unbounded direction: the model size of the modeller's tolerances.
double Unbounded() { return QORTolerance().GetModelSize(); }

// out = a X + b Y + c Z (+ o when given)
void Combine(double out[3], double a, const double X[3], double b, const double Y[3], double c = 0.0,
             const double* Z = nullptr, const double* o = nullptr) {
  // A null Z drops the third term and a null o leaves out the origin, so one helper serves points
  // (with o) and derivatives, which must not include the origin.
  for (int k = 0; k < 3; ++k) out[k] = (o ? o[k] : 0.0) + a * X[k] + b * Y[k] + (Z ? c * Z[k] : 0.0);
}

// Skips a null target. The surface Derivatives methods rely on this: a caller passes null for each
// result it does not need.
void Put(double* out, const double v[3]) {
  if (out) Copy(v, out);
}

// Moves the result of atan2 from the range -pi..pi to 0..2 pi, the natural limits of the angular
// parameters. For y = -1, x = 0 atan2 gives -pi/2 and the answer is 3 pi/2.
double Angle(double y, double x) {
  const double a = std::atan2(y, x);
  return a < 0.0 ? a + kTwoPi : a;
}

// Rodrigues: w turned by angle u about the unit axis d.
void Rotate(const double w[3], const double d[3], double u, double out[3]) {
  double dxw[3];
  Cross(d, w, dxw);
  // The axis must have unit length, since neither term divides by it. Turning (1,0,0) about
  // (0,0,1) by a quarter turn gives c = 0, s = 1, along = 0 and so (0,1,0). Turning a derivative
  // vector works the same way, because the rotation is linear.
  const double c = std::cos(u), s = std::sin(u), along = Dot(d, w) * (1.0 - c);
  for (int k = 0; k < 3; ++k) out[k] = w[k] * c + dxw[k] * s + d[k] * along;
}

// The smallest range holding the angles (a full period when they go all round), with a margin.
void AngularCover(std::vector<double>& angles, double& first, double& second) {
  // The list must not be empty, as front and back are read straight away. It is sorted in place,
  // so the caller's order is lost. The cover is found as the complement of the widest gap between
  // neighbouring angles.
  std::sort(angles.begin(), angles.end());
  // The first candidate is the gap across the seam, from the largest angle round to the smallest.
  // If none inside is wider, the cover simply runs from the smallest angle to the largest.
  double gap = angles.front() + kTwoPi - angles.back();
  std::size_t after = 0;  // the cover starts at angles[after]
  for (std::size_t i = 1; i < angles.size(); ++i)
    if (angles[i] - angles[i - 1] > gap) gap = angles[i] - angles[i - 1], after = i;
  // The margin is 2 percent of the span, but at least 1e-6, so a single angle still yields a range
  // of positive width.
  const double span = kTwoPi - gap, margin = std::max(0.02 * span, 1e-6);
  // Once the margins close the remaining gap the range would overlap itself, so it becomes exactly
  // one period starting at 0.
  if (span + 2.0 * margin >= kTwoPi) {
    first = 0.0, second = kTwoPi;
    return;
  }
  // The range may run past 2 pi rather than being split at the seam. For the angles 0.1, 0.2 and
  // 6.2 the widest gap is 6.0, after 0.2, so the cover starts at 6.2: span 0.283, margin 0.0057,
  // giving about 6.194 to 6.489. Likewise first can be slightly negative when the smallest angle
  // is near 0.
  first = angles[after] - margin;
  second = first + span + 2.0 * margin;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Curves

QOR_MEM_META(QORExchangeMemCurve, QORExchangeMemElement)

HRESULT QORExchangeMemCurve::QueryInterface(const IID& iid, void** out) {
  // The pattern of the QueryInterface methods here: a class answers its own interface and passes
  // anything else to its base, so a circle is also found as a curve and as an exchange element.
  if (out && iid == QORIExchangeCurve::kIID) return Answer<QORIExchangeCurve>(this, out);
  return QORExchangeMemElement::QueryInterface(iid, out);
}

// The default declines. A swept surface over such a curve then has no exact form either, and its
// generatrix cannot be cut.
bool QORExchangeMemCurve::ToNurbs(double, double, QORNurbsCurve&) const { return false; }

// Accepts the ends in either order and stores them ascending. They are not clamped to the natural
// range, so an arc may be given across the seam, for example from 6 to 7 radians. Returns the
// curve itself so that calls can be chained.
QORExchangeMemCurve& QORExchangeMemCurve::SetRange(double first, double second) {
  _Range[0] = std::min(first, second);
  _Range[1] = std::max(first, second);
  _HasRange = true;
  return *this;
}

// The range in force: the one given to SetRange, else the curve's natural one. The natural range
// is asked for anew each time, not stored.
void QORExchangeMemCurve::Range(double& first, double& second) const {
  if (_HasRange)
    first = _Range[0], second = _Range[1];
  else
    NaturalRange(first, second);
}

// Order 0 asks Derivatives for the point alone, so only d[0] is filled and the other two rows must
// not be read.
void QORExchangeMemCurve::PointAt(double t, double point[3]) const {
  double d[3][3];
  Derivatives(t, 0, d);
  Copy(d[0], point);
}

HRESULT QORExchangeMemCurve::GetTypeIdentifier(IID& type) {
  Guard("QORIExchangeCurve", "GetTypeIdentifier");
  type = TypeIdentifier();
  return S_OK;
}

HRESULT QORExchangeMemCurve::GetParameterRange(double& first, double& second) {
  Guard("QORIExchangeCurve", "GetParameterRange");
  Range(first, second);
  return S_OK;
}

HRESULT QORExchangeMemCurve::Evaluate(int order, double t, double value[3]) {
  Guard("QORIExchangeCurve", "Evaluate");
  // Orders 0, 1 and 2 are the point, the first and the second derivative; the buffer below has
  // just three rows, so a higher order would write past it.
  if (!value || order < 0 || order > 2) return E_INVALIDARG;
  double d[3][3];
  // Derivatives fills the rows 0 to order, and only the row asked for goes out. The parameter is
  // not checked against the range.
  Derivatives(t, order, d);
  Copy(d[order], value);
  return S_OK;
}

QOR_MEM_META(QORExchangeMemLine, QORExchangeMemCurve)

QORExchangeMemLine::QORExchangeMemLine(const double point[3], const double direction[3]) {
  Copy(point, _Point);
  Copy(direction, _Direction);
}

HRESULT QORExchangeMemLine::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeLine::kIID) return Answer<QORIExchangeLine>(this, out);
  return QORExchangeMemCurve::QueryInterface(iid, out);
}

// The direction is kept with the length it was given, so the parameter counts multiples of it and
// the natural range runs from the point to the point plus the direction. With a direction of
// length 5, t = 1 lies 5 units away.
void QORExchangeMemLine::NaturalRange(double& first, double& second) const { first = 0.0, second = 1.0; }

void QORExchangeMemLine::Derivatives(double t, int order, double d[][3]) const {
  for (int k = 0; k < 3; ++k) {
    d[0][k] = _Point[k] + t * _Direction[k];
    if (order >= 1) d[1][k] = _Direction[k];
    if (order >= 2) d[2][k] = 0.0;
  }
}

bool QORExchangeMemLine::ToNurbs(double first, double second, QORNurbsCurve& form) const {
  double p0[3], p1[3];
  PointAt(first, p0);
  PointAt(second, p1);
  form = QORNurbsSegment(p0, p1);
  // The knots are set to the real ends of the span so that the B-spline keeps the line's own
  // parameter: the form at t is the line at t, for any t between first and second.
  form.knots = {first, first, second, second};
  // An empty or reversed span is refused only here, after form has been written, so form must not
  // be used when the answer is false.
  return second > first;
}

HRESULT QORExchangeMemLine::GetLine(double point[3], double direction[3]) {
  Guard("QORIExchangeLine", "GetLine");
  if (!point || !direction) return E_INVALIDARG;
  Copy(_Point, point);
  Copy(_Direction, direction);
  return S_OK;
}

QOR_MEM_META(QORExchangeMemCircle, QORExchangeMemCurve)

QORExchangeMemCircle::QORExchangeMemCircle(const double centre[3], const double axis[3], const double x[3],
                                           double radius)
    : _Radius(radius) {
  Copy(centre, _Centre);
  // The given x direction only guides the frame; the vectors that evaluation uses, and that
  // GetCircle and GetReferenceDirection hand out, are those that Frame leaves in _X, _Y and _Z.
  qor_mem::Frame(axis, x, _X, _Y, _Z);
}

HRESULT QORExchangeMemCircle::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeCircle::kIID) return Answer<QORIExchangeCircle>(this, out);
  return QORExchangeMemCurve::QueryInterface(iid, out);
}

void QORExchangeMemCircle::NaturalRange(double& first, double& second) const { first = 0.0, second = kTwoPi; }

void QORExchangeMemCircle::Derivatives(double t, int order, double d[][3]) const {
  const double c = std::cos(t), s = std::sin(t), r = _Radius;
  // The parameter is the angle from _X towards _Y in radians. Only the point adds the centre; each
  // derivative is the previous one differentiated, so its length is the radius at every order.
  Combine(d[0], r * c, _X, r * s, _Y, 0.0, nullptr, _Centre);
  if (order >= 1) Combine(d[1], -r * s, _X, r * c, _Y);
  if (order >= 2) Combine(d[2], -r * c, _X, -r * s, _Y);
}

bool QORExchangeMemCircle::ToNurbs(double first, double second, QORNurbsCurve& form) const {
  // Written as a negated comparison so that a NaN end is refused as well as an empty or reversed
  // span.
  if (!(second > first)) return false;
  form = QORNurbsArc(_Centre, _X, _Y, _Radius, first, second);
  return true;
}

HRESULT QORExchangeMemCircle::GetCircle(double centre[3], double axis[3], double& radius) {
  Guard("QORIExchangeCircle", "GetCircle");
  if (!centre || !axis) return E_INVALIDARG;
  Copy(_Centre, centre);
  Copy(_Z, axis);
  radius = _Radius;
  return S_OK;
}

HRESULT QORExchangeMemCircle::GetReferenceDirection(double direction[3]) {
  Guard("QORIExchangeCircle", "GetReferenceDirection");
  if (!direction) return E_INVALIDARG;
  Copy(_X, direction);
  return S_OK;
}

HRESULT QORExchangeMemCircle::GetEndPoint(int end, double& parameter, double point[3]) {
  Guard("QORIExchangeCircle", "GetEndPoint");
  if (!point || (end != 1 && end != 2)) return E_INVALIDARG;
  // The ends come from the range in force, so on a circle without a set range end 1 and end 2 are
  // the same place, at the parameters 0 and 2 pi.
  double first, second;
  Range(first, second);
  parameter = end == 1 ? first : second;
  PointAt(parameter, point);
  return S_OK;
}

QOR_MEM_META(QORExchangeMemEllipse, QORExchangeMemCurve)

QORExchangeMemEllipse::QORExchangeMemEllipse(const double centre[3], const double axis[3], const double x[3],
                                             double firstSemiAxis, double secondSemiAxis)
    : _A(firstSemiAxis), _B(secondSemiAxis) {
  Copy(centre, _Centre);
  qor_mem::Frame(axis, x, _X, _Y, _Z);
}

HRESULT QORExchangeMemEllipse::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeEllipse::kIID) return Answer<QORIExchangeEllipse>(this, out);
  return QORExchangeMemCurve::QueryInterface(iid, out);
}

void QORExchangeMemEllipse::NaturalRange(double& first, double& second) const { first = 0.0, second = kTwoPi; }

void QORExchangeMemEllipse::Derivatives(double t, int order, double d[][3]) const {
  // The parameter is not the polar angle of the point unless the semi-axes are equal. With
  // semi-axes 4 and 2, t = pi/4 gives about (2.83, 1.41), which is seen from the centre at about
  // 26.6 degrees rather than 45.
  const double c = std::cos(t), s = std::sin(t);
  Combine(d[0], _A * c, _X, _B * s, _Y, 0.0, nullptr, _Centre);
  if (order >= 1) Combine(d[1], -_A * s, _X, _B * c, _Y);
  if (order >= 2) Combine(d[2], -_A * c, _X, -_B * s, _Y);
}

bool QORExchangeMemEllipse::ToNurbs(double first, double second, QORNurbsCurve& form) const {
  if (!(second > first)) return false;
  form = QORNurbsEllipseArc(_Centre, _X, _Y, _A, _B, first, second);
  return true;
}

HRESULT QORExchangeMemEllipse::GetEllipse(double centre[3], double u[3], double v[3], double& firstSemiAxis,
                                          double& secondSemiAxis) {
  Guard("QORIExchangeEllipse", "GetEllipse");
  if (!centre || !u || !v) return E_INVALIDARG;
  Copy(_Centre, centre);
  Copy(_X, u);
  Copy(_Y, v);
  firstSemiAxis = _A;
  secondSemiAxis = _B;
  return S_OK;
}

QOR_MEM_META(QORExchangeMemBSplineCurve, QORExchangeMemCurve)

QORExchangeMemBSplineCurve::QORExchangeMemBSplineCurve(QORNurbsCurve form) : _Form(std::move(form)) {}

HRESULT QORExchangeMemBSplineCurve::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeBSplineCurve::kIID) return Answer<QORIExchangeBSplineCurve>(this, out);
  return QORExchangeMemCurve::QueryInterface(iid, out);
}

bool QORExchangeMemBSplineCurve::IsClosed() const {
  const std::size_t n = _Form.poles.size();
  // Poles are stored as x, y, z triples, so six numbers mean two poles. The first and the last
  // triple are compared exactly: ends that differ by rounding count as open.
  return n >= 6 && std::equal(_Form.poles.begin(), _Form.poles.begin() + 3, _Form.poles.end() - 3);
}

void QORExchangeMemBSplineCurve::NaturalRange(double& first, double& second) const {
  first = _Form.First(), second = _Form.Last();
}

void QORExchangeMemBSplineCurve::Derivatives(double t, int order, double d[][3]) const { _Form.Evaluate(t, order, d); }

// Ignores the span asked for and gives the whole form. Callers that need the narrower span must
// keep it themselves, as CutGeneratrix does with SetRange.
bool QORExchangeMemBSplineCurve::ToNurbs(double, double, QORNurbsCurve& form) const {
  form = _Form;
  return true;
}

HRESULT QORExchangeMemBSplineCurve::GetDescription(int& degree, int& poleCount, int& knotCount, short& rational,
                                                   short& closed, short& periodic, int& distinctKnotCount,
                                                   int& dimension) {
  Guard("QORIExchangeBSplineCurve", "GetDescription");
  degree = _Form.degree;
  poleCount = _Form.PoleCount();
  knotCount = static_cast<int>(_Form.knots.size());
  rational = _Form.IsRational() ? 1 : 0;
  closed = IsClosed() ? 1 : 0;
  periodic = 0;
  distinctKnotCount = 0;
  // Counts a knot when it differs from the one before it, which relies on equal knots being
  // neighbours. The knots 0,0,0,0,1,2,2,2,2 give a knotCount of 9 and a distinctKnotCount of 3.
  for (std::size_t i = 0; i < _Form.knots.size(); ++i)
    if (i == 0 || _Form.knots[i] != _Form.knots[i - 1]) ++distinctKnotCount;
  dimension = 3;
  return S_OK;
}

HRESULT QORExchangeMemBSplineCurve::GetData(int poleCount, int knotCount, int weightCount, double* poles,
                                            double* knots, double* weights) {
  Guard("QORIExchangeBSplineCurve", "GetData");
  const int n = _Form.PoleCount();
  // The counts must match those of GetDescription exactly, so that the copies below fill the
  // caller's arrays without overrunning them. One weight per pole is required even when the curve
  // is not rational.
  if (poleCount != n || knotCount != static_cast<int>(_Form.knots.size()) || weightCount != n || !poles || !knots ||
      !weights)
    return E_INVALIDARG;
  std::copy(_Form.poles.begin(), _Form.poles.end(), poles);
  std::copy(_Form.knots.begin(), _Form.knots.end(), knots);
  // A non-rational form has no weights to read, so 1.0 is written for each pole; the caller can
  // treat both kinds alike.
  for (int i = 0; i < n; ++i) weights[i] = _Form.IsRational() ? _Form.weights[static_cast<std::size_t>(i)] : 1.0;
  return S_OK;
}

QOR_MEM_META(QORExchangeMemPolyLine, QORExchangeMemCurve)

QORExchangeMemPolyLine::QORExchangeMemPolyLine(std::vector<double> points) : _Points(std::move(points)) {}

HRESULT QORExchangeMemPolyLine::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangePolyLine::kIID) return Answer<QORIExchangePolyLine>(this, out);
  return QORExchangeMemCurve::QueryInterface(iid, out);
}

void QORExchangeMemPolyLine::NaturalRange(double& first, double& second) const {
  // Each segment takes one unit of the parameter whatever its length: four points run from 0 to 3.
  // The inner max keeps the range at 0..0 when there are no points.
  first = 0.0, second = std::max(0, PointCount() - 1);
}

void QORExchangeMemPolyLine::Derivatives(double t, int order, double d[][3]) const {
  const int n = PointCount();
  // Picks the segment that holds t. Clamping to n - 2 puts the end of the range on the last
  // segment: with 4 points, t = 3 gives i = 2 and s = 1, the last point. Values outside the range
  // extend the first or last segment in a straight line.
  const int i = std::clamp(static_cast<int>(std::floor(t)), 0, std::max(0, n - 2));
  const double* a = &_Points[3 * static_cast<std::size_t>(i)];
  // With a single point both ends of the segment are that point, so the position is constant and
  // the derivatives are zero.
  const double* b = n > 1 ? a + 3 : a;
  const double s = t - i;
  for (int k = 0; k < 3; ++k) {
    d[0][k] = a[k] + s * (b[k] - a[k]);
    // The derivative is the whole step between the two points, since a segment is one unit long.
    // It jumps at the inner points, where the segment that starts there is used.
    if (order >= 1) d[1][k] = b[k] - a[k];
    if (order >= 2) d[2][k] = 0.0;
  }
}

bool QORExchangeMemPolyLine::ToNurbs(double, double, QORNurbsCurve& form) const {
  const int n = PointCount();
  if (n < 2) return false;
  form = QORNurbsCurve();
  form.degree = 1;
  form.poles = _Points;
  // The end knots are doubled, as a clamped form of degree 1 needs, and the inner ones are the
  // point numbers, so the form keeps the polyline's parameter. Three points give 0,0,1,2,2: the
  // number of poles plus two. The span asked for is ignored, as for B-spline curves.
  form.knots.push_back(0.0);
  for (int i = 0; i < n; ++i) form.knots.push_back(i);
  form.knots.push_back(n - 1);
  return true;
}

HRESULT QORExchangeMemPolyLine::GetPointCount(int& count, short& closed, double& length) {
  Guard("QORIExchangePolyLine", "GetPointCount");
  count = PointCount();
  // Closed needs at least three points and an exact match of the first and the last. Two equal
  // points are therefore not closed.
  closed = count > 2 && std::equal(_Points.begin(), _Points.begin() + 3, _Points.end() - 3) ? 1 : 0;
  length = 0.0;
  // Sums the distances between neighbouring points; with one point or none the loop does not run
  // and the length stays 0.
  for (int i = 0; i + 1 < count; ++i) {
    const double* a = &_Points[3 * static_cast<std::size_t>(i)];
    const double d[3] = {a[3] - a[0], a[4] - a[1], a[5] - a[2]};
    length += Norm(d);
  }
  return S_OK;
}

HRESULT QORExchangeMemPolyLine::GetPoints(int count, double* points) {
  Guard("QORIExchangePolyLine", "GetPoints");
  if (!points || count != PointCount()) return E_INVALIDARG;
  std::copy(_Points.begin(), _Points.end(), points);
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Surfaces

QOR_MEM_META(QORExchangeMemSurface, QORExchangeMemElement)

HRESULT QORExchangeMemSurface::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeSurface::kIID) return Answer<QORIExchangeSurface>(this, out);
  return QORExchangeMemElement::QueryInterface(iid, out);
}

// The default says that the surface has no inverse. ParameterBoxOf then falls back on the limits,
// since it cannot place the face's edges in the parameter plane.
bool QORExchangeMemSurface::Parameters(const double[3], double[2]) const { return false; }
// Declining here sends QORExchangeMemBSplineForm::GetDescription to the interpolation on a grid.
bool QORExchangeMemSurface::ToNurbs(const double[4], QORNurbsSurface&) const { return false; }

// The order of limits arrays throughout is u low, v low, u high, v high, so direction dir has its
// ends at dir and dir + 2. Each pair is sorted; nothing is clamped to the natural limits.
QORExchangeMemSurface& QORExchangeMemSurface::SetLimits(double u0, double v0, double u1, double v1) {
  _Limits[0] = std::min(u0, u1), _Limits[1] = std::min(v0, v1);
  _Limits[2] = std::max(u0, u1), _Limits[3] = std::max(v0, v1);
  _HasLimits = true;
  return *this;
}

void QORExchangeMemSurface::Limits(double limits[4]) const {
  if (_HasLimits)
    Copy(_Limits, limits, 4);
  else
    NaturalLimits(limits);
}

// The Derivatives of a surface fills only the results whose pointers are given, so the point alone
// costs no derivative output.
void QORExchangeMemSurface::PointAt(double u, double v, double point[3]) const {
  Derivatives(u, v, point, nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool QORExchangeMemSurface::NormalAt(double u, double v, double normal[3]) const {
  double du[3], dv[3];
  Derivatives(u, v, nullptr, du, dv, nullptr, nullptr, nullptr);
  Cross(du, dv, normal);
  // The cross product is compared with the product of the two lengths, so the test depends on the
  // angle between the derivatives and not on the size of the model. The tiny 1e-300 keeps the
  // right side above zero when a derivative vanishes.
  if (Norm(normal) > 1e-12 * (Norm(du) * Norm(dv) + 1e-300) && qor_mem::Normalize(normal)) return true;
  // A degenerate point (a pole, an apex, a swept curve meeting its axis): the limit from inside
  // the limits, along the parameter whose derivative does not vanish there.
  double limits[4];
  Limits(limits);
  // The parameter to move along is the one with the longer derivative. At a sphere's pole du
  // vanishes, so v moves; moving u would stay on the pole.
  const int along = Norm(du) < Norm(dv) ? 1 : 0;
  // The step is a millionth of the span, but never less than 1e-6 in the parameter. For a full
  // sphere the v span is pi and the step about 3.1e-6.
  const double step = 1e-6 * std::max(1.0, limits[along + 2] - limits[along]);
  double moved[2] = {u, v};
  // Steps forward unless that would leave the limits, and backward then. At v = pi/2 on a sphere
  // it steps down, towards the inside, where the normal has the sign of the neighbouring surface;
  // stepping over the pole would flip it.
  moved[along] += moved[along] + step <= limits[along + 2] ? step : -step;
  Derivatives(moved[0], moved[1], nullptr, du, dv, nullptr, nullptr, nullptr);
  Cross(du, dv, normal);
  // Fails when the derivatives are still parallel or zero after the step, as on a mesh surface,
  // whose derivatives are zero.
  return qor_mem::Normalize(normal);
}

void QORExchangeMemSurface::ParameterBoxOf(const QORIExchangeFace_var& face, double box[4]) const {
  // Starts from the limits in force, which remain the answer when the face is missing or not of
  // this model, when the surface has no inverse, or when no edge yields a usable sample.
  Limits(box);
  auto* memFace = face ? dynamic_cast<QORExchangeMemFace*>(QORGetImplObject(face.Get())) : nullptr;
  double probe[2];
  const double origin[3] = {0, 0, 0};
  // One trial call with an arbitrary point finds out whether the surface has an inverse at all,
  // before the edges are walked and sampled for nothing.
  if (!memFace || !Parameters(origin, probe)) return;
  std::vector<double> us, vs;
  for (const QORExchangeMemLoop_var& loop : memFace->Loops())
    for (const QORExchangeEdgeUseData& use : loop->Uses()) {
      const QORExchangeMemCurve* curve = use.edge ? use.edge->Curve() : nullptr;
      // An edge use without an edge or without a curve adds no samples; the other edges still
      // count.
      if (!curve) continue;
      double a, b;
      use.edge->Range(a, b);
      // Takes 33 points on each edge, both ends included, over the edge's own range, and maps them
      // into the parameter plane. The bulge of a curve between two samples is not seen, which is
      // one reason for the margins below.
      for (int i = 0; i <= 32; ++i) {
        double p[3], uv[2];
        curve->PointAt(a + (b - a) * i / 32.0, p);
        if (!Parameters(p, uv)) continue;
        us.push_back(uv[0]);
        vs.push_back(uv[1]);
      }
    }
  if (us.empty()) return;
  const int periodic = Periodicity();
  for (int dir = 0; dir < 2; ++dir) {
    std::vector<double>& values = dir == 0 ? us : vs;
    double first, second;
    // Bit 0 of the periodicity stands for u and bit 1 for v. A periodic direction needs
    // AngularCover because a face across the seam has samples near both 0 and 2 pi, and a plain
    // minimum and maximum would give nearly the whole turn.
    if (periodic & (1 << dir)) {
      AngularCover(values, first, second);
    } else {
      first = *std::min_element(values.begin(), values.end());
      second = *std::max_element(values.begin(), values.end());
      const double margin = std::max(0.02 * (second - first), 1e-6);
      // A non-periodic direction is cut back to the limits, so the margin cannot push the box off
      // the surface. The periodic branch is not cut back, since its range may properly lie across
      // the seam.
      first = std::max(first - margin, box[dir]);
      second = std::min(second + margin, box[dir + 2]);
    }
    box[dir] = first;
    box[dir + 2] = second;
  }
}

HRESULT QORExchangeMemSurface::GetTypeIdentifier(IID& type) {
  Guard("QORIExchangeSurface", "GetTypeIdentifier");
  type = TypeIdentifier();
  return S_OK;
}

HRESULT QORExchangeMemSurface::GetParameterLimits(double first[2], double second[2]) {
  Guard("QORIExchangeSurface", "GetParameterLimits");
  if (!first || !second) return E_INVALIDARG;
  double limits[4];
  Limits(limits);
  first[0] = limits[0], first[1] = limits[1], second[0] = limits[2], second[1] = limits[3];
  return S_OK;
}

HRESULT QORExchangeMemSurface::Evaluate(int kind, const double uv[2], double value[3]) {
  Guard("QORIExchangeSurface", "Evaluate");
  if (!uv || !value || (kind != 0 && kind != 1)) return E_INVALIDARG;
  // A mesh has no parameters to evaluate at, so it fails here although its Derivatives would
  // return placeholder values. The same test stands in EvaluateDerivatives.
  if (TypeIdentifier() == QORIExchangeMeshSurface::kIID) return E_FAIL;
  if (kind == 0) {
    PointAt(uv[0], uv[1], value);
    return S_OK;
  }
  // Kind 1 is the unit normal, in the sense of du x dv. It fails where NormalAt finds no direction
  // even after its small step.
  return NormalAt(uv[0], uv[1], value) ? S_OK : E_FAIL;
}

HRESULT QORExchangeMemSurface::EvaluateDerivatives(int order, const double uv[2], double du[3], double dv[3]) {
  Guard("QORIExchangeSurface", "EvaluateDerivatives");
  if (!uv || !du || !dv || (order != 1 && order != 2)) return E_INVALIDARG;
  if (TypeIdentifier() == QORIExchangeMeshSurface::kIID) return E_FAIL;
  // Order 1 gives the first derivatives along u and v, order 2 the two pure second derivatives in
  // the same two buffers. The mixed derivative is not available here.
  if (order == 1)
    Derivatives(uv[0], uv[1], nullptr, du, dv, nullptr, nullptr, nullptr);
  else
    Derivatives(uv[0], uv[1], nullptr, nullptr, nullptr, du, dv, nullptr);
  return S_OK;
}

namespace {

constexpr int kMaxGrid = 129;  // points a side of the finest interpolation grid

// LU factors of a square matrix with partial pivoting, to solve for several right-hand sides.
struct LuFactors {
  int n = 0;
  std::vector<double> a;
  std::vector<int> pivot;

  explicit LuFactors(std::vector<double> matrix, int size) : n(size), a(std::move(matrix)), pivot(std::size_t(size)) {
    for (int k = 0; k < n; ++k) {
      // Chooses the row with the largest entry in the column as pivot, which keeps the factors f
      // below at most 1 in size and so limits the growth of rounding errors.
      int best = k;
      for (int i = k + 1; i < n; ++i)
        if (std::abs(At(i, k)) > std::abs(At(best, k))) best = i;
      pivot[std::size_t(k)] = best;
      if (best != k)
        for (int j = 0; j < n; ++j) std::swap(At(k, j), At(best, j));
      // After pivoting a zero here means that the whole column below is zero too, so there is
      // nothing to eliminate and dividing would only give NaN.
      if (At(k, k) == 0.0) continue;
      for (int i = k + 1; i < n; ++i) {
        // The factor is stored in the place of the entry that it eliminates, so one array holds
        // both triangles: the factors below the diagonal and the reduced matrix on and above it.
        const double f = At(i, k) /= At(k, k);
        if (f != 0.0)
          for (int j = k + 1; j < n; ++j) At(i, j) -= f * At(k, j);
      }
    }
  }
  double& At(int i, int j) { return a[std::size_t(i) * std::size_t(n) + std::size_t(j)]; }
  // Solves in place for the values b[0], b[stride], ...
  void Solve(double* b, std::size_t stride) {
    auto B = [&](int i) -> double& { return b[std::size_t(i) * stride]; };
    for (int k = 0; k < n; ++k) {
      std::swap(B(k), B(pivot[std::size_t(k)]));
      for (int i = k + 1; i < n; ++i) B(i) -= At(i, k) * B(k);
    }
    for (int i = n - 1; i >= 0; --i) {
      for (int j = i + 1; j < n; ++j) B(i) -= At(i, j) * B(j);
      // A zero on the diagonal is passed over, as in the factorisation, which keeps infinities out
      // of the poles.
      if (At(i, i) != 0.0) B(i) /= At(i, i);
    }
  }
};

// The bicubic B-spline through the surface's points on an n x n grid of the box (clamped knots,
// the interior ones at the grid's inner parameters); answers its largest distance from the surface
// at the centres of the grid's cells.
double CubicGridForm(const QORExchangeMemSurface& surface, const double box[4], int n, QORNurbsSurface& form) {
  // Starts from an empty form, since the caller passes the same object for each grid and it may
  // still hold a coarser grid's form or one that ToNurbs wrote before declining.
  form = QORNurbsSurface();
  form.uDegree = form.vDegree = 3;
  form.uCount = form.vCount = n;
  std::vector<double> params[2];
  for (int dir = 0; dir < 2; ++dir) {
    for (int i = 0; i < n; ++i) params[dir].push_back(box[dir] + (box[dir + 2] - box[dir]) * i / (n - 1));
    std::vector<double>& knots = dir == 0 ? form.uKnots : form.vKnots;
    // Four equal knots at each end make the form start and stop on the border of the box. The
    // parameters next to the ends are left out as knots, so there are 4 + (n - 4) + 4 = n + 4 of
    // them, just what n poles of degree 3 need. For n = 9 that is 5 inner knots and 13 in all.
    knots.assign(4, box[dir]);
    knots.insert(knots.end(), params[dir].begin() + 2, params[dir].end() - 2);
    knots.insert(knots.end(), 4, box[dir + 2]);
  }
  // The grid's points; then, solved along u for each row and along v for each column, the poles.
  form.poles.resize(3 * std::size_t(n) * std::size_t(n));
  // The sampled points are written into the pole array itself, u running fastest, because the
  // solves below turn them into poles in place.
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      surface.PointAt(params[0][std::size_t(i)], params[1][std::size_t(j)], &form.poles[3 * (std::size_t(j) * n + i)]);
  // The grid splits into one-dimensional problems: the first pass works along u within each row,
  // the second along v on the results of the first. Each direction needs a single matrix, so it is
  // factorised once and used for n lines of 3 coordinates.
  for (int dir = 0; dir < 2; ++dir) {
    const std::vector<double>& knots = dir == 0 ? form.uKnots : form.vKnots;
    std::vector<double> matrix(std::size_t(n) * std::size_t(n));
    // Row i holds the values of the n basis functions at the grid's parameter i, so the matrix
    // times the poles gives the points of the line.
    for (int i = 0; i < n; ++i) QORNurbsBasisRow(knots, 3, params[dir][std::size_t(i)], &matrix[std::size_t(i) * n]);
    LuFactors lu(std::move(matrix), n);
    for (int line = 0; line < n; ++line)
      for (int k = 0; k < 3; ++k) {
        // Along u: the row `line`, stride one pole; along v: the column `line`, stride one row.
        double* first = dir == 0 ? &form.poles[3 * std::size_t(line) * n + k] : &form.poles[3 * std::size_t(line) + k];
        // The stride counts doubles, not poles: the next pole in a row is 3 further on, the next
        // in a column 3 n.
        lu.Solve(first, dir == 0 ? 3 : 3 * std::size_t(n));
      }
  }
  // The cell centres are used because they lie farthest from the grid points, where the form is
  // meant to meet the surface. The result is a sampled distance, not a proven bound.
  double deviation = 0.0;
  for (int j = 0; j + 1 < n; ++j)
    for (int i = 0; i + 1 < n; ++i) {
      const double u = (params[0][std::size_t(i)] + params[0][std::size_t(i) + 1]) / 2;
      const double v = (params[1][std::size_t(j)] + params[1][std::size_t(j) + 1]) / 2;
      double exact[3], made[3];
      surface.PointAt(u, v, exact);
      form.Evaluate(u, v, made, nullptr, nullptr, nullptr, nullptr, nullptr);
      const double d[3] = {exact[0] - made[0], exact[1] - made[1], exact[2] - made[2]};
      deviation = std::max(deviation, Norm(d));
    }
  return deviation;
}

}  // namespace

// The B-spline form: exact when the surface has one over the face's box, else a bicubic
// interpolation of it, on grids refined until it is close enough.
HRESULT QORExchangeMemBSplineForm::GetDescription(const QORIExchangeFace_var& face, int& uDegree, int& vDegree,
                                                  int& uPoleCount, int& vPoleCount, int& uKnotCount,
                                                  int& vKnotCount, short& rational, short& periodic, short& uClosed,
                                                  short& vClosed, short& approximated) {
  GuardForm("GetDescription");
  const QORExchangeMemSurface& surface = FormSurface();
  double box[4];
  surface.ParameterBoxOf(face, box);
  // Checked before the form is touched, so a failure here or on the next line leaves an earlier
  // form and its deviation as they were.
  for (const double b : box)
    if (!std::isfinite(b)) return E_FAIL;
  // Both directions must have positive width, or the knots would collapse. The negated comparison
  // also refuses NaN.
  if (!(box[2] > box[0]) || !(box[3] > box[1])) return E_FAIL;
  // An exact form keeps this zero; GetData hands the value out as its deviation.
  _Deviation = 0.0;
  approximated = 0;
  if (!surface.ToNurbs(box, _Form)) {
    // Finer grids until the form is within a ten-millionth of the patch's size of the surface.
    for (int grid = 9;; grid = 2 * grid - 1) {
      // The grids have 9, 17, 33, 65 and at last 129 points a side. Doubling less one halves the
      // cells and keeps the old grid parameters among the new ones. Each round builds the form
      // anew.
      _Deviation = CubicGridForm(surface, box, grid, _Form);
      double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL}, size[3];
      for (std::size_t i = 0; i < _Form.poles.size(); ++i)
        low[i % 3] = std::min(low[i % 3], _Form.poles[i]), high[i % 3] = std::max(high[i % 3], _Form.poles[i]);
      for (int k = 0; k < 3; ++k) size[k] = high[k] - low[k];
      // The size is the diagonal of the box round the poles, counted as at least 1, so a small
      // patch is not held to a tolerance below 1e-7. A patch with a diagonal of 250 may deviate by
      // 2.5e-5. The finest grid is accepted whatever its deviation, which the caller can read from
      // GetData.
      if (_Deviation <= 1e-7 * std::max(1.0, Norm(size)) || grid >= kMaxGrid) break;
    }
    approximated = 1;
  }
  _Made = true;
  // The caller sizes its arrays for GetData by these counts. Describing another face replaces the
  // form, so the two calls belong together for one face at a time.
  uDegree = _Form.uDegree, vDegree = _Form.vDegree;
  uPoleCount = _Form.uCount, vPoleCount = _Form.vCount;
  uKnotCount = static_cast<int>(_Form.uKnots.size()), vKnotCount = static_cast<int>(_Form.vKnots.size());
  rational = _Form.IsRational() ? 1 : 0;
  periodic = 0;
  uClosed = QORNurbsIsClosed(_Form, true, 1e-12) ? 1 : 0;
  vClosed = QORNurbsIsClosed(_Form, false, 1e-12) ? 1 : 0;
  return S_OK;
}

HRESULT QORExchangeMemBSplineForm::GetData(int poleCount, int uKnotCount, int vKnotCount, int weightCount,
                                           double* poles, double* uKnots, double* vKnots, double* weights,
                                           double& deviation) {
  GuardForm("GetData");
  // GetData has no face to build a form from, so it depends on a GetDescription that succeeded
  // before it on the same object.
  if (!_Made) return E_FAIL;
  if (const HRESULT hr = QORNurbsCopyOut(_Form, poleCount, uKnotCount, vKnotCount, weightCount, poles, uKnots, vKnots,
                                         weights);
      FAILED(hr))
    return hr;
  deviation = _Deviation;
  return S_OK;
}

// Plane

QOR_MEM_META(QORExchangeMemPlane, QORExchangeMemSurface)

QORExchangeMemPlane::QORExchangeMemPlane(const double origin[3], const double normal[3], const double x[3]) {
  Copy(origin, _Origin);
  qor_mem::Frame(normal, x, _X, _Y, _Z);
}

HRESULT QORExchangeMemPlane::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangePlane::kIID) return Answer<QORIExchangePlane>(this, out);
  return QORExchangeMemSurface::QueryInterface(iid, out);
}

void QORExchangeMemPlane::NaturalLimits(double limits[4]) const {
  // The plane has no ends, but finite limits let boxes, steps and knots be computed from them like
  // those of a bounded surface.
  const double e = Unbounded();
  limits[0] = limits[1] = -e;
  limits[2] = limits[3] = e;
}

void QORExchangeMemPlane::Derivatives(double u, double v, double p[3], double du[3], double dv[3], double duu[3],
                                      double dvv[3], double duv[3]) const {
  const double zero[3] = {0, 0, 0};
  if (p) Combine(p, u, _X, v, _Y, 0.0, nullptr, _Origin);
  Put(du, _X);
  Put(dv, _Y);
  Put(duu, zero);
  Put(dvv, zero);
  Put(duv, zero);
}

bool QORExchangeMemPlane::Parameters(const double p[3], double uv[2]) const {
  // The components along the unit axes are the parameters; a point off the plane gives those of
  // its foot on it.
  const double d[3] = {p[0] - _Origin[0], p[1] - _Origin[1], p[2] - _Origin[2]};
  uv[0] = Dot(d, _X);
  uv[1] = Dot(d, _Y);
  return true;
}

bool QORExchangeMemPlane::ToNurbs(const double box[4], QORNurbsSurface& form) const {
  double p00[3], p10[3], p01[3], p11[3];
  PointAt(box[0], box[1], p00);
  PointAt(box[2], box[1], p10);
  PointAt(box[0], box[3], p01);
  PointAt(box[2], box[3], p11);
  form = QORNurbsBilinear(p00, p10, p01, p11);
  // The knots are the box's own ends, so the bilinear form keeps the plane's u and v unchanged,
  // and parameters found with Parameters stay valid on it.
  form.uKnots = {box[0], box[0], box[2], box[2]};
  form.vKnots = {box[1], box[1], box[3], box[3]};
  return true;
}

HRESULT QORExchangeMemPlane::GetPlane(double origin[3], double normal[3], double xDirection[3]) {
  Guard("QORIExchangePlane", "GetPlane");
  if (!origin || !normal || !xDirection) return E_INVALIDARG;
  Copy(_Origin, origin);
  Copy(_Z, normal);
  Copy(_X, xDirection);
  return S_OK;
}

// Cylinder

QOR_MEM_META(QORExchangeMemCylinder, QORExchangeMemSurface)

QORExchangeMemCylinder::QORExchangeMemCylinder(const double origin[3], const double axis[3], const double x[3],
                                               double radius)
    : _Radius(radius) {
  Copy(origin, _Origin);
  qor_mem::Frame(axis, x, _X, _Y, _Z);
}

HRESULT QORExchangeMemCylinder::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeCylinder::kIID) return Answer<QORIExchangeCylinder>(this, out);
  return QORExchangeMemSurface::QueryInterface(iid, out);
}

void QORExchangeMemCylinder::NaturalLimits(double limits[4]) const {
  limits[0] = 0.0, limits[2] = kTwoPi;
  limits[1] = -Unbounded(), limits[3] = Unbounded();
}

void QORExchangeMemCylinder::Derivatives(double u, double v, double p[3], double du[3], double dv[3], double duu[3],
                                         double dvv[3], double duv[3]) const {
  const double c = std::cos(u), s = std::sin(u), r = _Radius, zero[3] = {0, 0, 0};
  if (p) Combine(p, r * c, _X, r * s, _Y, v, _Z, _Origin);
  if (du) Combine(du, -r * s, _X, r * c, _Y);
  Put(dv, _Z);
  if (duu) Combine(duu, -r * c, _X, -r * s, _Y);
  Put(dvv, zero);
  Put(duv, zero);
}

bool QORExchangeMemCylinder::Parameters(const double p[3], double uv[2]) const {
  const double d[3] = {p[0] - _Origin[0], p[1] - _Origin[1], p[2] - _Origin[2]};
  // Only the angle and the height are used, so a point off the cylinder gets the parameters of the
  // point facing it. On the axis the angle carries no meaning.
  uv[0] = Angle(Dot(d, _Y), Dot(d, _X));
  uv[1] = Dot(d, _Z);
  return true;
}

bool QORExchangeMemCylinder::ToNurbs(const double box[4], QORNurbsSurface& form) const {
  double p0[3], p1[3], axis[3];
  // The profile is the generatrix at u = 0, from the low to the high v of the box. Its knots are
  // then set to those v values, so that the form's v remains the height.
  Combine(p0, _Radius, _X, 0.0, _Y, box[1], _Z, _Origin);
  Combine(p1, _Radius, _X, 0.0, _Y, box[3], _Z, _Origin);
  QORNurbsCurve profile = QORNurbsSegment(p0, p1);
  profile.knots = {box[1], box[1], box[3], box[3]};
  // The axis is taken from _X and _Y rather than from _Z so that the sweep turns from _X towards
  // _Y, the way in which u grows.
  Cross(_X, _Y, axis);
  form = QORNurbsRevolve(profile, _Origin, axis, box[0], box[2]);
  // A radius that is zero or negative is refused. QORExchangeMemOffset::ToNurbs can make such a
  // cylinder: with radius 5 and an inward offset of 8 the candidate's radius is -3, and the grid
  // takes over.
  return _Radius > 0.0;
}

HRESULT QORExchangeMemCylinder::GetCylinder(double origin[3], double axis[3], double& radius, double xDirection[3]) {
  Guard("QORIExchangeCylinder", "GetCylinder");
  if (!origin || !axis || !xDirection) return E_INVALIDARG;
  Copy(_Origin, origin);
  Copy(_Z, axis);
  radius = _Radius;
  Copy(_X, xDirection);
  return S_OK;
}

// Cone

QOR_MEM_META(QORExchangeMemCone, QORExchangeMemSurface)

QORExchangeMemCone::QORExchangeMemCone(const double origin[3], const double axis[3], const double x[3], double radius,
                                       double semiAngle)
    : _Radius(radius), _Angle(semiAngle) {
  Copy(origin, _Origin);
  qor_mem::Frame(axis, x, _X, _Y, _Z);
}

HRESULT QORExchangeMemCone::QueryInterface(const IID& iid, void** out) {
  // A cone answers the B-spline surface interface beside its own, as does an offset surface, so a
  // client may choose which description to read.
  if (out) {
    if (iid == QORIExchangeCone::kIID) return Answer<QORIExchangeCone>(this, out);
    if (iid == QORIExchangeBSplineSurface::kIID) return Answer<QORIExchangeBSplineSurface>(this, out);
  }
  return QORExchangeMemSurface::QueryInterface(iid, out);
}

QORExchangeMemCone& QORExchangeMemCone::SetDirect(bool direct) {
  // Turns _Y round only when the value changes, so setting the same value twice does not undo it.
  // With _Y reversed u runs the other way about the axis and du x dv points to the other side.
  if (direct != _Direct)
    for (double& y : _Y) y = -y;
  _Direct = direct;
  return *this;
}

void QORExchangeMemCone::NaturalLimits(double limits[4]) const {
  limits[0] = 0.0, limits[2] = kTwoPi;
  limits[1] = -Unbounded(), limits[3] = Unbounded();
}

void QORExchangeMemCone::Derivatives(double u, double v, double p[3], double du[3], double dv[3], double duu[3],
                                     double dvv[3], double duv[3]) const {
  const double c = std::cos(u), s = std::sin(u), sa = std::sin(_Angle), ca = std::cos(_Angle);
  // The parameter v is measured along the generatrix, not along the axis: the radius grows by sin
  // and the height by cos of the semi-angle for each unit of v. With radius 10 and 30 degrees, v =
  // 4 gives a radius of 12 and a height of about 3.46.
  const double rho = _Radius + v * sa, zero[3] = {0, 0, 0};
  if (p) Combine(p, rho * c, _X, rho * s, _Y, v * ca, _Z, _Origin);
  if (du) Combine(du, -rho * s, _X, rho * c, _Y);
  if (dv) Combine(dv, sa * c, _X, sa * s, _Y, ca, _Z);
  if (duu) Combine(duu, -rho * c, _X, -rho * s, _Y);
  Put(dvv, zero);
  if (duv) Combine(duv, -sa * s, _X, sa * c, _Y);
}

bool QORExchangeMemCone::Parameters(const double p[3], double uv[2]) const {
  const double d[3] = {p[0] - _Origin[0], p[1] - _Origin[1], p[2] - _Origin[2]};
  const double x = Dot(d, _X), y = Dot(d, _Y), z = Dot(d, _Z);
  uv[0] = Angle(y, x);
  // The nearest point of the generatrix in the meridian half-plane.
  uv[1] = (std::sqrt(x * x + y * y) - _Radius) * std::sin(_Angle) + z * std::cos(_Angle);
  return true;
}

bool QORExchangeMemCone::ToNurbs(const double box[4], QORNurbsSurface& form) const {
  double p0[3], p1[3], axis[3];
  const double sa = std::sin(_Angle), ca = std::cos(_Angle);
  Combine(p0, _Radius + box[1] * sa, _X, 0.0, _Y, box[1] * ca, _Z, _Origin);
  Combine(p1, _Radius + box[3] * sa, _X, 0.0, _Y, box[3] * ca, _Z, _Origin);
  QORNurbsCurve profile = QORNurbsSegment(p0, p1);
  profile.knots = {box[1], box[1], box[3], box[3]};
  // Here the cross product matters: after SetDirect has reversed _Y it points against _Z, and the
  // sweep still follows the surface's own u.
  Cross(_X, _Y, axis);
  form = QORNurbsRevolve(profile, _Origin, axis, box[0], box[2]);
  return true;
}

HRESULT QORExchangeMemCone::GetCone(double origin[3], double axis[3], double& radius, double& semiAngle,
                                    int& expanding, double apex[3]) {
  Guard("QORIExchangeCone", "GetCone");
  if (!origin || !axis || !apex) return E_INVALIDARG;
  Copy(_Origin, origin);
  Copy(_Z, axis);
  radius = _Radius;
  // The sign of the angle is handed out separately: the angle itself is never negative and
  // expanding tells whether the radius grows along the axis.
  semiAngle = std::fabs(_Angle);
  expanding = _Angle >= 0.0 ? 1 : 0;
  // With radius 10 and 45 degrees this is -10, behind the origin; with -45 degrees it is +10,
  // since the cone then narrows along the axis.
  const double along = -_Radius / std::tan(_Angle);  // where the radius reaches 0
  for (int k = 0; k < 3; ++k) apex[k] = _Origin[k] + along * _Z[k];
  return S_OK;
}

HRESULT QORExchangeMemCone::GetReferenceDirection(double direction[3]) {
  Guard("QORIExchangeCone", "GetReferenceDirection");
  if (!direction) return E_INVALIDARG;
  Copy(_X, direction);
  return S_OK;
}

HRESULT QORExchangeMemCone::GetDirectAxis(int& direct) {
  Guard("QORIExchangeCone", "GetDirectAxis");
  direct = _Direct ? 1 : 0;
  return S_OK;
}

// Sphere

QOR_MEM_META(QORExchangeMemSphere, QORExchangeMemSurface)

QORExchangeMemSphere::QORExchangeMemSphere(const double centre[3], const double axis[3], const double x[3],
                                           double radius)
    : _Radius(radius) {
  Copy(centre, _Centre);
  qor_mem::Frame(axis, x, _X, _Y, _Z);
}

HRESULT QORExchangeMemSphere::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeSphere::kIID) return Answer<QORIExchangeSphere>(this, out);
  return QORExchangeMemSurface::QueryInterface(iid, out);
}

void QORExchangeMemSphere::NaturalLimits(double limits[4]) const {
  limits[0] = 0.0, limits[2] = kTwoPi;
  limits[1] = -std::numbers::pi / 2.0, limits[3] = std::numbers::pi / 2.0;
}

void QORExchangeMemSphere::Derivatives(double u, double v, double p[3], double du[3], double dv[3], double duu[3],
                                       double dvv[3], double duv[3]) const {
  const double cu = std::cos(u), su = std::sin(u), cv = std::cos(v), sv = std::sin(v), R = _Radius;
  // u is the longitude about _Z and v the latitude, from -pi/2 to pi/2. The factor cos v makes du
  // vanish at both poles, the case for which NormalAt takes its step inside the limits.
  if (p) Combine(p, R * cv * cu, _X, R * cv * su, _Y, R * sv, _Z, _Centre);
  if (du) Combine(du, -R * cv * su, _X, R * cv * cu, _Y);
  if (dv) Combine(dv, -R * sv * cu, _X, -R * sv * su, _Y, R * cv, _Z);
  if (duu) Combine(duu, -R * cv * cu, _X, -R * cv * su, _Y);
  if (dvv) Combine(dvv, -R * cv * cu, _X, -R * cv * su, _Y, -R * sv, _Z);
  if (duv) Combine(duv, R * sv * su, _X, -R * sv * cu, _Y);
}

bool QORExchangeMemSphere::Parameters(const double p[3], double uv[2]) const {
  const double d[3] = {p[0] - _Centre[0], p[1] - _Centre[1], p[2] - _Centre[2]};
  const double x = Dot(d, _X), y = Dot(d, _Y), z = Dot(d, _Z);
  uv[0] = Angle(y, x);
  // The second argument is a distance and so never negative, which keeps the latitude between
  // -pi/2 and pi/2 without further correction.
  uv[1] = std::atan2(z, std::sqrt(x * x + y * y));
  return true;
}

bool QORExchangeMemSphere::ToNurbs(const double box[4], QORNurbsSurface& form) const {
  double axis[3];
  // The profile is the meridian at u = 0: an arc in the plane of _X and _Z over the box's
  // latitudes, swept about the axis over its longitudes.
  const QORNurbsCurve profile = QORNurbsArc(_Centre, _X, _Z, _Radius, box[1], box[3]);
  Cross(_X, _Y, axis);
  form = QORNurbsRevolve(profile, _Centre, axis, box[0], box[2]);
  // Declines a radius of zero or less, which an inward offset larger than the sphere's radius
  // produces.
  return _Radius > 0.0;
}

HRESULT QORExchangeMemSphere::GetSphere(double centre[3], double& radius, double axis[3], int& direct) {
  Guard("QORIExchangeSphere", "GetSphere");
  if (!centre || !axis) return E_INVALIDARG;
  Copy(_Centre, centre);
  radius = _Radius;
  Copy(_Z, axis);
  direct = 1;
  return S_OK;
}

HRESULT QORExchangeMemSphere::GetReferenceDirection(double direction[3]) {
  Guard("QORIExchangeSphere", "GetReferenceDirection");
  if (!direction) return E_INVALIDARG;
  Copy(_X, direction);
  return S_OK;
}

// Torus

QOR_MEM_META(QORExchangeMemTorus, QORExchangeMemSurface)

QORExchangeMemTorus::QORExchangeMemTorus(const double centre[3], const double axis[3], const double x[3],
                                         double majorRadius, double minorRadius)
    : _Major(majorRadius), _Minor(minorRadius) {
  Copy(centre, _Centre);
  qor_mem::Frame(axis, x, _X, _Y, _Z);
}

HRESULT QORExchangeMemTorus::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeTorus::kIID) return Answer<QORIExchangeTorus>(this, out);
  return QORExchangeMemSurface::QueryInterface(iid, out);
}

QORExchangeMemTorus& QORExchangeMemTorus::SetDegeneracyKind(int kind) {
  _Kind = kind;
  return *this;
}

void QORExchangeMemTorus::NaturalLimits(double limits[4]) const {
  limits[0] = limits[1] = 0.0;
  limits[2] = limits[3] = kTwoPi;
}

void QORExchangeMemTorus::Derivatives(double u, double v, double p[3], double du[3], double dv[3], double duu[3],
                                      double dvv[3], double duv[3]) const {
  const double cu = std::cos(u), su = std::sin(u), cv = std::cos(v), sv = std::sin(v), r = _Minor;
  // The distance of the tube's point from the axis. When the minor radius is the larger it falls
  // below zero for part of v, where the tube has crossed the axis.
  const double rho = _Major + r * cv;
  if (p) Combine(p, rho * cu, _X, rho * su, _Y, r * sv, _Z, _Centre);
  if (du) Combine(du, -rho * su, _X, rho * cu, _Y);
  if (dv) Combine(dv, -r * sv * cu, _X, -r * sv * su, _Y, r * cv, _Z);
  if (duu) Combine(duu, -rho * cu, _X, -rho * su, _Y);
  if (dvv) Combine(dvv, -r * cv * cu, _X, -r * cv * su, _Y, -r * sv, _Z);
  if (duv) Combine(duv, r * sv * su, _X, -r * sv * cu, _Y);
}

bool QORExchangeMemTorus::Parameters(const double p[3], double uv[2]) const {
  const double d[3] = {p[0] - _Centre[0], p[1] - _Centre[1], p[2] - _Centre[2]};
  const double x = Dot(d, _X), y = Dot(d, _Y), z = Dot(d, _Z);
  uv[0] = Angle(y, x);
  // Measures the angle about the tube's centre, which lies at the major radius in the meridian
  // plane. With a major radius of 10, a point 10 from the axis and 2 above the centre plane gives
  // v = pi/2.
  uv[1] = Angle(z, std::sqrt(x * x + y * y) - _Major);
  return true;
}

bool QORExchangeMemTorus::ToNurbs(const double box[4], QORNurbsSurface& form) const {
  double tube[3], axis[3];
  Combine(tube, _Major, _X, 0.0, _Y, 0.0, nullptr, _Centre);
  // The profile is the tube's circle at u = 0, about a centre moved out along _X by the major
  // radius; the sweep then goes round the torus's own centre.
  const QORNurbsCurve profile = QORNurbsArc(tube, _X, _Z, _Minor, box[1], box[3]);
  Cross(_X, _Y, axis);
  form = QORNurbsRevolve(profile, _Centre, axis, box[0], box[2]);
  return _Minor > 0.0;
}

HRESULT QORExchangeMemTorus::GetTorus(double centre[3], double axis[3], double& majorRadius, double& minorRadius,
                                      short& degenerate) {
  Guard("QORIExchangeTorus", "GetTorus");
  if (!centre || !axis) return E_INVALIDARG;
  Copy(_Centre, centre);
  Copy(_Z, axis);
  majorRadius = _Major;
  minorRadius = _Minor;
  degenerate = IsDegenerate() ? 1 : 0;
  return S_OK;
}

HRESULT QORExchangeMemTorus::GetDirectAxis(int& direct) {
  Guard("QORIExchangeTorus", "GetDirectAxis");
  direct = 1;
  return S_OK;
}

HRESULT QORExchangeMemTorus::GetReferenceDirection(double direction[3]) {
  Guard("QORIExchangeTorus", "GetReferenceDirection");
  if (!direction) return E_INVALIDARG;
  Copy(_X, direction);
  return S_OK;
}

HRESULT QORExchangeMemTorus::GetDegeneracyKind(int& kind) {
  Guard("QORIExchangeTorus", "GetDegeneracyKind");
  // The kind has a meaning only for a degenerate torus, so for the others kind is left untouched
  // and the call fails.
  if (!IsDegenerate()) return E_FAIL;
  kind = _Kind;
  return S_OK;
}

HRESULT QORExchangeMemTorus::GetMeridian(QORIExchangeBSplineCurve_var& meridian) {
  Guard("QORIExchangeTorus", "GetMeridian");
  // Cleared first, so a caller never finds an old curve in it after a failure.
  meridian = nullptr;
  if (!IsDegenerate()) return E_FAIL;
  // The tube's circle crosses the axis where R + r cos v = 0; the outer part runs through v = 0.
  const double crossing = std::acos(-_Major / _Minor);
  double tube[3];
  Combine(tube, _Major, _X, 0.0, _Y, 0.0, nullptr, _Centre);
  // Kind 1 takes the arc on the far side of the axis, any other kind the outer one. For a crossing
  // at 120 degrees these are 120 to 240 and -120 to 120 degrees, which together make up the whole
  // circle.
  const QORNurbsCurve arc = _Kind == 1 ? QORNurbsArc(tube, _X, _Z, _Minor, crossing, kTwoPi - crossing)
                                       : QORNurbsArc(tube, _X, _Z, _Minor, -crossing, crossing);
  meridian = QORIExchangeBSplineCurve_var::Adopt(new QORExchangeMemBSplineCurve(arc));
  return S_OK;
}

// Surface of revolution

QOR_MEM_META(QORExchangeMemRevolution, QORExchangeMemSurface)

QORExchangeMemRevolution::QORExchangeMemRevolution(QORExchangeMemCurve& sweptCurve, const double axisPoint[3],
                                                   const double axisDirection[3])
    : _Curve(&sweptCurve) {
  Copy(axisPoint, _Point);
  Copy(axisDirection, _Direction);
  // The rotation needs a unit axis, so the direction is normalised and its length is lost. One
  // that cannot be normalised, such as a zero vector, is replaced by the z axis.
  if (!qor_mem::Normalize(_Direction)) _Direction[0] = 0, _Direction[1] = 0, _Direction[2] = 1;
}

HRESULT QORExchangeMemRevolution::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeSurfaceOfRevolution::kIID) return Answer<QORIExchangeSurfaceOfRevolution>(this, out);
  // The trim interface is offered only while SetGeneratrixTrim has switched it on; otherwise the
  // request goes on to the base class.
  if (out && _Trim && iid == QORIActiveGeneratrixTrim::kIID) return Answer<QORIActiveGeneratrixTrim>(this, out);
  return QORExchangeMemSurface::QueryInterface(iid, out);
}

// u runs along the swept curve, v is the angle about the axis: the normal dS/du x dS/dv is the
// opposite of that of the angle-first parametrisation.
void QORExchangeMemRevolution::NaturalLimits(double limits[4]) const {
  limits[1] = 0.0, limits[3] = kTwoPi;
  _Curve->Range(limits[0], limits[2]);
}

void QORExchangeMemRevolution::Derivatives(double u, double v, double p[3], double du[3], double dv[3], double duu[3],
                                           double dvv[3], double duv[3]) const {
  double c[3][3];
  // Always asks the curve for both derivatives, even when only the point is wanted, so that one
  // call serves the outputs below.
  _Curve->Derivatives(u, 2, c);
  // Only the position is taken relative to the axis point, which is added back at the end. The
  // derivatives are free vectors and are turned as they are.
  const double w[3] = {c[0][0] - _Point[0], c[0][1] - _Point[1], c[0][2] - _Point[2]};
  double turned[3], turnedD1[3], turnedD2[3], t[3];
  Rotate(w, _Direction, v, turned);
  Rotate(c[1], _Direction, v, turnedD1);
  Rotate(c[2], _Direction, v, turnedD2);
  if (p)
    for (int k = 0; k < 3; ++k) p[k] = _Point[k] + turned[k];
  Put(du, turnedD1);
  Put(duu, turnedD2);
  // A point turning about a unit axis moves with the velocity axis x radius vector. It is zero
  // where the swept curve meets the axis, so the surface is degenerate there.
  if (dv) Cross(_Direction, turned, dv);
  if (dvv) {
    // The second derivative by the angle applies the same cross product twice, which gives a
    // vector towards the axis. The step goes through t so that dvv is never both input and output.
    Cross(_Direction, turned, t);
    Cross(_Direction, t, dvv);
  }
  if (duv) Cross(_Direction, turnedD1, duv);
}

namespace {

// The same surface with u and v exchanged.
QORNurbsSurface Transposed(const QORNurbsSurface& form) {
  QORNurbsSurface out;
  out.uDegree = form.vDegree, out.vDegree = form.uDegree;
  out.uCount = form.vCount, out.vCount = form.uCount;
  out.uKnots = form.vKnots, out.vKnots = form.uKnots;
  out.poles.resize(form.poles.size());
  // Sized only for a rational form, so that the transposed form keeps the same kind.
  if (form.IsRational()) out.weights.resize(form.weights.size());
  for (int j = 0; j < form.vCount; ++j)
    for (int i = 0; i < form.uCount; ++i) {
      // Poles lie with u fastest, so exchanging the directions moves them. In a form of 3 by 2
      // poles the one at i = 1, j = 0 goes from place 1 to place 1 x 2 + 0 = 2.
      const std::size_t from = std::size_t(j) * std::size_t(form.uCount) + std::size_t(i);
      const std::size_t to = std::size_t(i) * std::size_t(out.uCount) + std::size_t(j);
      std::copy_n(&form.poles[3 * from], 3, &out.poles[3 * to]);
      if (form.IsRational()) out.weights[to] = form.weights[from];
    }
  return out;
}

}  // namespace

bool QORExchangeMemRevolution::ToNurbs(const double box[4], QORNurbsSurface& form) const {
  QORNurbsCurve profile;
  // The box's u span belongs to the swept curve. If the curve has no B-spline form, form is left
  // alone and the caller interpolates.
  if (!_Curve->ToNurbs(box[0], box[2], profile)) return false;
  // QORNurbsRevolve puts the angle first, as the cylinder and the sphere need, while here the
  // swept curve is u. Without the exchange the form would have its parameters swapped and its
  // normal reversed.
  form = Transposed(QORNurbsRevolve(profile, _Point, _Direction, box[1], box[3]));
  return true;
}

HRESULT QORExchangeMemRevolution::GetRevolution(double axisDirection[3], double axisPoint[3], double& startAngle,
                                                double& endAngle, QORIExchangeCurve_var& sweptCurve) {
  Guard("QORIExchangeSurfaceOfRevolution", "GetRevolution");
  if (!axisDirection || !axisPoint) return E_INVALIDARG;
  Copy(_Direction, axisDirection);
  Copy(_Point, axisPoint);
  double limits[4];
  Limits(limits);
  // The angles are the v limits; the u limits belong to the swept curve and are not reported here.
  startAngle = limits[1];
  endAngle = limits[3];
  sweptCurve = _Curve.Get();
  return S_OK;
}

// The generatrix trim of a swept surface whose swept curve runs along parameter `along` (0: u,
// 1: v): the curve becomes the B-spline form of the span that the face uses, and the surface's
// limits along it the new curve's range.
static HRESULT CutGeneratrix(QORExchangeMemSurface& surface, QORExchangeMemCurve_var& curve, int along,
                             const QORIExchangeFace_var& face, int flag) {
  if (!face) return E_INVALIDARG;
  // S_FALSE counts as success in COM but says that nothing was cut. It is also the answer for an
  // empty span or a curve without a B-spline form, and the surface is unchanged in each of these
  // cases.
  if (flag != 1) return S_FALSE;
  double box[4];
  // The box must be read before the curve is replaced, because the surface's natural limits come
  // from the curve.
  surface.ParameterBoxOf(face, box);
  const double first = box[along], second = box[along + 2];
  QORNurbsCurve form;
  if (!(second > first) || !curve->ToNurbs(first, second, form)) return S_FALSE;
  auto cut = QORMake<QORExchangeMemBSplineCurve>(std::move(form));
  // A B-spline's form is its whole self: only its range narrows.
  if (dynamic_cast<const QORExchangeMemBSplineCurve*>(curve.Get())) cut->SetRange(first, second);
  // Only this surface's pointer changes. The old curve is not modified, so a duplicate or another
  // surface that uses it keeps its shape.
  curve = cut;
  // Reads the range back from the new curve instead of assuming first and second, so that the
  // surface's limits match the curve that it now evaluates. The other direction keeps the face's
  // box and becomes fixed by SetLimits.
  cut->Range(box[along], box[along + 2]);
  surface.SetLimits(box[0], box[1], box[2], box[3]);
  return S_OK;
}

// Hands out `made`, a duplicate of `surface`, with the surface's limits.
template <class Swept>
static HRESULT HandOutDuplicate(const QORExchangeMemSurface& surface, QORVar<Swept> made, QORIExchangeSurface_var& copy) {
  // Limits are copied only if they were set. Otherwise the duplicate goes on deriving them from
  // its curve.
  if (surface.HasLimits()) {
    double limits[4];
    surface.Limits(limits);
    made->SetLimits(limits[0], limits[1], limits[2], limits[3]);
  }
  copy = QORIExchangeSurface_var(made.Get());
  return S_OK;
}

QORExchangeMemRevolution& QORExchangeMemRevolution::SetGeneratrixTrim(bool on) {
  _Trim = on;
  return *this;
}

HRESULT QORExchangeMemRevolution::TrimGeneratrix(const QORIExchangeFace_var& face, int flag) {
  Guard("QORIActiveGeneratrixTrim", "TrimGeneratrix");
  return CutGeneratrix(*this, _Curve, 0, face, flag);
}

HRESULT QORExchangeMemRevolution::Duplicate(QORIExchangeSurface_var& copy) {
  Guard("QORIActiveGeneratrixTrim", "Duplicate");
  // The duplicate shares the swept curve rather than copying it. That is sound as long as trimming
  // replaces the curve and does not change it in place, as CutGeneratrix does.
  auto made = QORMake<QORExchangeMemRevolution>(*_Curve, _Point, _Direction);
  made->SetGeneratrixTrim(_Trim);
  return HandOutDuplicate(*this, std::move(made), copy);
}

// Surface of linear extrusion

QOR_MEM_META(QORExchangeMemExtrusion, QORExchangeMemSurface)

QORExchangeMemExtrusion::QORExchangeMemExtrusion(QORExchangeMemCurve& sweptCurve, const double direction[3])
    : _Curve(&sweptCurve) {
  // Unlike the axis of a revolution, the direction keeps its length, so v counts multiples of it:
  // with a direction of length 2, v = 3 lies 6 units from the swept curve.
  Copy(direction, _Direction);
}

HRESULT QORExchangeMemExtrusion::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeTabulatedCylinder::kIID) return Answer<QORIExchangeTabulatedCylinder>(this, out);
  if (out && _Trim && iid == QORIActiveGeneratrixTrim::kIID) return Answer<QORIActiveGeneratrixTrim>(this, out);
  return QORExchangeMemSurface::QueryInterface(iid, out);
}

void QORExchangeMemExtrusion::NaturalLimits(double limits[4]) const {
  _Curve->Range(limits[0], limits[2]);
  // The swept direction has no natural end, so it gets the modeller's model size both ways, in
  // units of v.
  limits[1] = -Unbounded(), limits[3] = Unbounded();
}

void QORExchangeMemExtrusion::Derivatives(double u, double v, double p[3], double du[3], double dv[3], double duu[3],
                                          double dvv[3], double duv[3]) const {
  double c[3][3];
  _Curve->Derivatives(u, 2, c);
  const double zero[3] = {0, 0, 0};
  if (p)
    for (int k = 0; k < 3; ++k) p[k] = c[0][k] + v * _Direction[k];
  // The curve's derivatives pass through unchanged, since the point is the curve plus a straight
  // shift. For the same reason the second derivatives that involve v are zero.
  Put(du, c[1]);
  Put(dv, _Direction);
  Put(duu, c[2]);
  Put(dvv, zero);
  Put(duv, zero);
}

bool QORExchangeMemExtrusion::ToNurbs(const double box[4], QORNurbsSurface& form) const {
  QORNurbsCurve profile;
  if (!_Curve->ToNurbs(box[0], box[2], profile)) return false;
  // The sweep runs over the v limits of the box along the unnormalised direction, matching the way
  // in which Derivatives uses v.
  form = QORNurbsExtrude(profile, _Direction, box[1], box[3]);
  return true;
}

HRESULT QORExchangeMemExtrusion::GetExtrusion(double direction[3], double& first, double& second,
                                              QORIExchangeCurve_var& sweptCurve) {
  Guard("QORIExchangeTabulatedCylinder", "GetExtrusion");
  if (!direction) return E_INVALIDARG;
  Copy(_Direction, direction);
  double limits[4];
  Limits(limits);
  first = limits[1];
  second = limits[3];
  sweptCurve = _Curve.Get();
  return S_OK;
}

QORExchangeMemExtrusion& QORExchangeMemExtrusion::SetGeneratrixTrim(bool on) {
  // Governs QueryInterface alone; TrimGeneratrix itself does not look at it. Duplicate passes the
  // setting on.
  _Trim = on;
  return *this;
}

HRESULT QORExchangeMemExtrusion::TrimGeneratrix(const QORIExchangeFace_var& face, int flag) {
  Guard("QORIActiveGeneratrixTrim", "TrimGeneratrix");
  return CutGeneratrix(*this, _Curve, 0, face, flag);
}

HRESULT QORExchangeMemExtrusion::Duplicate(QORIExchangeSurface_var& copy) {
  Guard("QORIActiveGeneratrixTrim", "Duplicate");
  auto made = QORMake<QORExchangeMemExtrusion>(*_Curve, _Direction);
  made->SetGeneratrixTrim(_Trim);
  return HandOutDuplicate(*this, std::move(made), copy);
}

// Offset surface

QOR_MEM_META(QORExchangeMemOffset, QORExchangeMemSurface)

QORExchangeMemOffset::QORExchangeMemOffset(QORExchangeMemSurface& basis, double distance)
    : _Basis(&basis), _Distance(distance) {}

HRESULT QORExchangeMemOffset::QueryInterface(const IID& iid, void** out) {
  if (out) {
    if (iid == QORIExchangeOffsetSurface::kIID) return Answer<QORIExchangeOffsetSurface>(this, out);
    if (iid == QORIExchangeBSplineSurface::kIID) return Answer<QORIExchangeBSplineSurface>(this, out);
  }
  return QORExchangeMemSurface::QueryInterface(iid, out);
}

// Takes the limits in force of the basis, set ones included, because the offset uses the basis's
// parameters one to one.
void QORExchangeMemOffset::NaturalLimits(double limits[4]) const { _Basis->Limits(limits); }

void QORExchangeMemOffset::Derivatives(double u, double v, double p[3], double du[3], double dv[3], double duu[3],
                                       double dvv[3], double duv[3]) const {
  // First derivatives of the unit normal from the basis's second derivatives; the second
  // derivatives of the offset by central differences of the first.
  auto first = [this](double a, double b, double P[3], double Su[3], double Sv[3]) {
    double B[3], Bu[3], Bv[3], Buu[3], Bvv[3], Buv[3], n[3], nu[3], nv[3], t1[3], t2[3];
    // Needs all second derivatives of the basis even for a first derivative of the offset, since
    // they tell how the normal turns.
    _Basis->Derivatives(a, b, B, Bu, Bv, Buu, Bvv, Buv);
    Cross(Bu, Bv, n);
    const double len = Norm(n);
    double N[3] = {0, 0, 0};
    if (len > 0.0)
      for (int k = 0; k < 3; ++k) N[k] = n[k] / len;
    else
      _Basis->NormalAt(a, b, N);
    Cross(Buu, Bv, t1);
    Cross(Bu, Buv, t2);
    for (int k = 0; k < 3; ++k) nu[k] = t1[k] + t2[k];
    Cross(Buv, Bv, t1);
    Cross(Bu, Bvv, t2);
    for (int k = 0; k < 3; ++k) nv[k] = t1[k] + t2[k];
    // The part of the change along the normal only alters the length of the cross product.
    // Subtracting it and dividing by the length leaves the derivative of the unit normal.
    const double au = Dot(N, nu), av = Dot(N, nv);
    for (int k = 0; k < 3; ++k) {
      if (P) P[k] = B[k] + _Distance * N[k];
      if (Su) Su[k] = Bu[k] + (len > 0.0 ? _Distance * (nu[k] - N[k] * au) / len : 0.0);
      if (Sv) Sv[k] = Bv[k] + (len > 0.0 ? _Distance * (nv[k] - N[k] * av) / len : 0.0);
    }
  };
  first(u, v, p, du, dv);
  // Skipped unless a second derivative is wanted, because it costs four more evaluations of the
  // basis.
  if (duu || dvv || duv) {
    // A fixed step in the parameter, not scaled to the limits. The samples on either side may lie
    // just outside the limits at a border.
    constexpr double h = 1e-5;
    double a[3], b[3], c[3], d[3];
    first(u + h, v, nullptr, a, b);
    first(u - h, v, nullptr, c, d);
    double e[3], f[3], g[3], i[3];
    first(u, v + h, nullptr, e, f);
    first(u, v - h, nullptr, g, i);
    // The first calls fill a and c with the derivative along u, b and d with that along v, at u +
    // h and u - h; e to i hold the same at v + h and v - h. The mixed derivative is thus the
    // change of the v derivative along u.
    for (int k = 0; k < 3; ++k) {
      if (duu) duu[k] = (a[k] - c[k]) / (2 * h);
      if (dvv) dvv[k] = (f[k] - i[k]) / (2 * h);
      if (duv) duv[k] = (b[k] - d[k]) / (2 * h);
    }
  }
}

// A point moved along the normal keeps its parameters on the basis. For a cylinder of radius 5
// offset by 2, a point 7 from the axis has the same angle and height as the one at 5.
bool QORExchangeMemOffset::Parameters(const double p[3], double uv[2]) const { return _Basis->Parameters(p, uv); }

bool QORExchangeMemOffset::ToNurbs(const double box[4], QORNurbsSurface& form) const {
  // The offset of an elementary surface is an elementary surface of the same kind and
  // parametrisation; which radius grows depends on the side of the basis's normal, so both signs
  // are tried against the offset itself at the box's centre.
  const QORExchangeMemSurface& b = *_Basis;
  for (const double sign : {1.0, -1.0}) {
    const double d = sign * _Distance;
    QORExchangeMemSurface_var candidate;
    if (const auto* plane = dynamic_cast<const QORExchangeMemPlane*>(&b)) {
      double o[3], n[3];
      Copy(plane->Normal(), n);
      // A plane only moves its origin along the normal. The axes stay, so u and v keep their
      // meaning.
      for (int k = 0; k < 3; ++k) o[k] = plane->Origin()[k] + d * n[k];
      candidate = QORMake<QORExchangeMemPlane>(o, n, plane->XDirection());
    } else if (const auto* cylinder = dynamic_cast<const QORExchangeMemCylinder*>(&b)) {
      candidate = QORMake<QORExchangeMemCylinder>(cylinder->Origin(), cylinder->Axis(), cylinder->XDirection(),
                                                  cylinder->Radius() + d);
    } else if (const auto* sphere = dynamic_cast<const QORExchangeMemSphere*>(&b)) {
      candidate = QORMake<QORExchangeMemSphere>(sphere->Centre(), sphere->Axis(), sphere->XDirection(),
                                                sphere->Radius() + d);
    } else if (const auto* torus = dynamic_cast<const QORExchangeMemTorus*>(&b)) {
      candidate = QORMake<QORExchangeMemTorus>(torus->Centre(), torus->Axis(), torus->XDirection(),
                                               torus->MajorRadius(), torus->MinorRadius() + d);
    } else if (const auto* cone = dynamic_cast<const QORExchangeMemCone*>(&b)) {
      double o[3];
      const double a = cone->SemiAngle();
      // A cone's normal has the part cos along the radius and -sin along the axis. Moving by d
      // therefore widens the base circle by d cos a and shifts the origin by -d sin a. For d = 2
      // and 30 degrees that is 1.73 wider and 1 further back.
      for (int k = 0; k < 3; ++k) o[k] = cone->Origin()[k] - d * std::sin(a) * cone->Axis()[k];
      auto made = QORMake<QORExchangeMemCone>(o, cone->Axis(), cone->XDirection(), cone->Radius() + d * std::cos(a), a);
      // The direct flag must be copied, or u would run the other way and the comparison at the
      // box's centre would meet a different point.
      made->SetDirect(cone->IsDirect());
      candidate = made;
    } else {
      // Swept, B-spline, mesh and nested offset surfaces have no such equivalent, so they are left
      // to the interpolation.
      return false;
    }
    const double u = (box[0] + box[2]) / 2, v = (box[1] + box[3]) / 2;
    double expected[3], got[3];
    PointAt(u, v, expected);
    candidate->PointAt(u, v, got);
    const double diff[3] = {expected[0] - got[0], expected[1] - got[1], expected[2] - got[2]};
    // The candidate is accepted when it meets the offset within a billionth of the point's
    // distance from the origin, or 1e-9 if that is less than 1. Its own ToNurbs may still decline,
    // for example for a radius that has become negative, and that answer is final.
    if (Norm(diff) <= 1e-9 * std::max(1.0, Norm(expected))) return candidate->ToNurbs(box, form);
  }
  return false;
}

HRESULT QORExchangeMemOffset::GetBasisSurface(QORIExchangeSurface_var& basis, int& sameNormal) {
  Guard("QORIExchangeOffsetSurface", "GetBasisSurface");
  basis = _Basis.Get();
  sameNormal = 1;
  return S_OK;
}

HRESULT QORExchangeMemOffset::GetOffset(double& distance, double& tolerance, double& approximationError) {
  Guard("QORIExchangeOffsetSurface", "GetOffset");
  distance = _Distance;
  tolerance = 0.0;
  approximationError = 0.0;
  return S_OK;
}

// B-spline surface

QOR_MEM_META(QORExchangeMemBSplineSurface, QORExchangeMemSurface)

QORExchangeMemBSplineSurface::QORExchangeMemBSplineSurface(QORNurbsSurface form) : _Form(std::move(form)) {}

HRESULT QORExchangeMemBSplineSurface::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeBSplineSurface::kIID) return Answer<QORIExchangeBSplineSurface>(this, out);
  return QORExchangeMemSurface::QueryInterface(iid, out);
}

void QORExchangeMemBSplineSurface::NaturalLimits(double limits[4]) const {
  // The usable range runs from the knot at the degree to the knot at the pole count, which also
  // holds for knots that are not clamped. With degree 3, 5 poles and the knots 0,0,0,0,1,2,2,2,2
  // these are entries 3 and 5: 0 and 2.
  limits[0] = _Form.uKnots[static_cast<std::size_t>(_Form.uDegree)];
  limits[2] = _Form.uKnots[static_cast<std::size_t>(_Form.uCount)];
  limits[1] = _Form.vKnots[static_cast<std::size_t>(_Form.vDegree)];
  limits[3] = _Form.vKnots[static_cast<std::size_t>(_Form.vCount)];
}

void QORExchangeMemBSplineSurface::Derivatives(double u, double v, double p[3], double du[3], double dv[3],
                                               double duu[3], double dvv[3], double duv[3]) const {
  _Form.Evaluate(u, v, p, du, dv, duu, dvv, duv);
}

bool QORExchangeMemBSplineSurface::ToNurbs(const double[4], QORNurbsSurface& form) const {
  // The box is ignored and the whole surface is given, so the form may reach beyond the face.
  form = _Form;
  return true;
}

HRESULT QORExchangeMemBSplineSurface::GetDescription(const QORIExchangeFace_var&, int& uDegree, int& vDegree,
                                                     int& uPoleCount, int& vPoleCount, int& uKnotCount,
                                                     int& vKnotCount, short& rational, short& periodic,
                                                     short& uClosed, short& vClosed, short& approximated) {
  Guard("QORIExchangeBSplineSurface", "GetDescription");
  uDegree = _Form.uDegree, vDegree = _Form.vDegree;
  uPoleCount = _Form.uCount, vPoleCount = _Form.vCount;
  uKnotCount = static_cast<int>(_Form.uKnots.size()), vKnotCount = static_cast<int>(_Form.vKnots.size());
  rational = _Form.IsRational() ? 1 : 0;
  periodic = 0;
  uClosed = QORNurbsIsClosed(_Form, true) ? 1 : 0;
  vClosed = QORNurbsIsClosed(_Form, false) ? 1 : 0;
  approximated = 0;
  return S_OK;
}

HRESULT QORExchangeMemBSplineSurface::GetData(int poleCount, int uKnotCount, int vKnotCount, int weightCount,
                                              double* poles, double* uKnots, double* vKnots, double* weights,
                                              double& deviation) {
  Guard("QORIExchangeBSplineSurface", "GetData");
  // The form is the surface itself, so no deviation arises, and GetData needs no GetDescription
  // before it except to learn the counts.
  deviation = 0.0;
  return QORNurbsCopyOut(_Form, poleCount, uKnotCount, vKnotCount, weightCount, poles, uKnots, vKnots, weights);
}

// Mesh surface

QOR_MEM_META(QORExchangeMemMeshSurface, QORExchangeMemSurface)

QORExchangeMemMeshSurface::QORExchangeMemMeshSurface(std::vector<double> points, std::vector<double> normals,
                                                     std::vector<int> triangles, std::vector<int> normalOfPoint)
    : _Points(std::move(points)),
      _Normals(std::move(normals)),
      _Triangles(std::move(triangles)),
      _NormalOfPoint(std::move(normalOfPoint)) {}

HRESULT QORExchangeMemMeshSurface::QueryInterface(const IID& iid, void** out) {
  if (out && iid == QORIExchangeMeshSurface::kIID) return Answer<QORIExchangeMeshSurface>(this, out);
  return QORExchangeMemSurface::QueryInterface(iid, out);
}

// A mesh has no parameter plane. The empty limits also make a box that QORExchangeMemBSplineForm
// would refuse.
void QORExchangeMemMeshSurface::NaturalLimits(double limits[4]) const { limits[0] = limits[1] = limits[2] = limits[3] = 0; }

void QORExchangeMemMeshSurface::Derivatives(double, double, double p[3], double du[3], double dv[3], double duu[3],
                                            double dvv[3], double duv[3]) const {
  const double zero[3] = {0, 0, 0};
  // Gives the first mesh point, or the origin for a mesh without points, whatever the parameters
  // are, so that the base class's methods have defined values to work with.
  Put(p, _Points.size() >= 3 ? _Points.data() : zero);
  for (double* d : {du, dv, duu, dvv, duv}) Put(d, zero);
}

HRESULT QORExchangeMemMeshSurface::GetCounts(int& pointCount, int& normalCount, int& triangleCount, short& closed) {
  Guard("QORIExchangeMeshSurface", "GetCounts");
  // The arrays are flat, three numbers to a point, a normal or a triangle, so 12 coordinates are 4
  // points.
  pointCount = static_cast<int>(_Points.size() / 3);
  normalCount = static_cast<int>(_Normals.size() / 3);
  triangleCount = static_cast<int>(_Triangles.size() / 3);
  closed = 0;
  return S_OK;
}

HRESULT QORExchangeMemMeshSurface::GetData(double* points, double* normals, int* triangles, int* normalOfPoint) {
  Guard("QORIExchangeMeshSurface", "GetData");
  // No lengths are passed, so the caller must size the arrays by GetCounts beforehand: 4 points
  // and 2 triangles need 12 doubles and 6 ints. All four pointers are required, even for an array
  // that turns out to be empty.
  if (!points || !normals || !triangles || !normalOfPoint) return E_INVALIDARG;
  std::copy(_Points.begin(), _Points.end(), points);
  std::copy(_Normals.begin(), _Normals.end(), normals);
  std::copy(_Triangles.begin(), _Triangles.end(), triangles);
  std::copy(_NormalOfPoint.begin(), _NormalOfPoint.end(), normalOfPoint);
  return S_OK;
}
