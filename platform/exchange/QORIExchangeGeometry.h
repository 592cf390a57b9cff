#pragma once
// Curves, surfaces, points and axis systems of the host's exchange model, with the evaluation
// queries that the writers call. Operations are listed in slot order ("the first operation" is the
// first after those of QORBaseUnknown). Triples are x, y, z; parameter pairs are u, v.
//
// A curve element answers QORIExchangeCurve and the interface of its type (QORIExchangeLine, ...);
// a surface element answers QORIExchangeSurface and the interface of its type. The type query of
// either gives the identifier of that type interface, which the element mapping uses to choose a
// writer. Parametrisations (X, Y, Z the placement's axes, Y = Z x X unless an axis system is not
// direct, angles in radians):
//   line          P(t) = P0 + t D                         (D as given, not normalised)
//   circle        P(t) = C + r (cos t X + sin t Y)
//   ellipse       P(t) = C + a cos t U + b sin t V        (U, V unit; a along U)
//   B-spline      the rational or polynomial B-spline of its poles, weights and flat knots
//   polyline      P(t) = the point at t on the chord from point floor(t) to the next, t in [0, n-1]
//   plane         S(u, v) = O + u X + v Y
//   cylinder      S(u, v) = O + r (cos u X + sin u Y) + v Z
//   cone          S(u, v) = O + (r + v sin a)(cos u X + sin u Y) + v cos a Z   (v along the
//                 generatrix; a < 0 narrows along Z)
//   sphere        S(u, v) = O + R cos v (cos u X + sin u Y) + R sin v Z
//   torus         S(u, v) = O + (R + r cos v)(cos u X + sin u Y) + r sin v Z
//   revolution    S(u, v) = the point C(u) of the swept curve turned by v about the axis (u
//                 along the curve, v the angle: the normal is the opposite of that of a
//                 parametrisation by the angle first)
//   extrusion     S(u, v) = C(u) + v D                     (D as given)
//   offset        S(u, v) = B(u, v) + d N(u, v)            (N the unit normal of the basis)
//   B-spline      the rational or polynomial tensor-product B-spline
// The normal of a surface is dS/du x dS/dv, normalised.
//
// Answers: S_OK; E_FAIL when the element cannot give the value (nothing is written to the out
// arguments); E_INVALIDARG for a null array or sizes that do not match the element.
#include "QORIExchange.h"

class QORIExchangeCurve;
class QORIExchangeSurface;
class QORIExchangeBSplineCurve;
class QORIExchangeFace;
using QORIExchangeCurve_var = QORVar<QORIExchangeCurve>;
using QORIExchangeSurface_var = QORVar<QORIExchangeSurface>;
using QORIExchangeBSplineCurve_var = QORVar<QORIExchangeBSplineCurve>;
using QORIExchangeFace_var = QORVar<QORIExchangeFace>;

// ---------------------------------------------------------------------------------------------
// Curves

class QOR_EXPORT QORIExchangeCurve : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeCurve, "{F42DF8FD-C118-4D66-9D5B-372808111FF5}")

  // The type query (first): the identifier of the curve's type interface (QORIExchangeLine::kIID,
  // ..., QORIExchangeWire::kIID for a wire).
  virtual HRESULT GetTypeIdentifier(IID& type) = 0;
  // The parameter range query: the curve's own limits, first below or at second (a closed curve:
  // its period, a line: the range the design gives it, else 0 to 1).
  virtual HRESULT GetParameterRange(double& first, double& second) = 0;
  // The evaluation query: order 0 the point at t, 1 the first derivative, 2 the second.
  // E_INVALIDARG for another order.
  virtual HRESULT Evaluate(int order, double t, double value[3]) = 0;
};

class QOR_EXPORT QORIExchangeLine : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeLine, "{08DD3DC3-FE37-451B-AD68-2E5161252A36}")

  // First: a point and the direction.
  virtual HRESULT GetLine(double point[3], double direction[3]) = 0;
};
using QORIExchangeLine_var = QORVar<QORIExchangeLine>;

class QOR_EXPORT QORIExchangeCircle : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeCircle, "{8C80791F-3F6C-4E44-95EC-C70073AD60E2}")

  // First: centre, axis (unit) and radius.
  virtual HRESULT GetCircle(double centre[3], double axis[3], double& radius) = 0;
  // Second: the unit direction X of parameter 0.
  virtual HRESULT GetReferenceDirection(double direction[3]) = 0;
  // Third, the point query: for end 1 the parameter and the point at the start of the parameter
  // range, for end 2 at its end; E_INVALIDARG for another end.
  virtual HRESULT GetEndPoint(int end, double& parameter, double point[3]) = 0;
};
using QORIExchangeCircle_var = QORVar<QORIExchangeCircle>;

class QOR_EXPORT QORIExchangeEllipse : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeEllipse, "{C3B73C79-8276-4A1A-873D-FC904E4292A9}")

  // First: centre, the unit first-axis direction U, the unit second-axis direction V, the first
  // semi-axis (along U) and the second.
  virtual HRESULT GetEllipse(double centre[3], double u[3], double v[3], double& firstSemiAxis,
                             double& secondSemiAxis) = 0;
};
using QORIExchangeEllipse_var = QORVar<QORIExchangeEllipse>;

class QOR_EXPORT QORIExchangeBSplineCurve : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeBSplineCurve, "{8CC2B705-B612-489B-8D02-BD20C33F6C86}")

  // First, the description: degree, number of poles n, number of knots k of the flat knot vector
  // (k = n + degree + 1), rational flag (1: the weights count), closed flag (1: the first and last
  // poles coincide), then three values the writers do not use: the periodic flag (always 0: a
  // periodic curve is handed out in its non-periodic form), the number of distinct knots and the
  // dimension of the poles (3).
  virtual HRESULT GetDescription(int& degree, int& poleCount, int& knotCount, short& rational, short& closed,
                                 short& periodic, int& distinctKnotCount, int& dimension) = 0;
  // Second, the data: given n, k and the number of weights (n), fills 3n pole coordinates, k knots
  // and n weights (1.0 each for a polynomial curve). E_INVALIDARG when a count differs from the
  // description's.
  virtual HRESULT GetData(int poleCount, int knotCount, int weightCount, double* poles, double* knots,
                          double* weights) = 0;
};

class QOR_EXPORT QORIExchangePolyLine : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangePolyLine, "{B231985C-6F8E-42EC-B114-684BEA6F1858}")

  // First: the number of points, whether the polyline is closed (its last point equals its first)
  // and its length.
  virtual HRESULT GetPointCount(int& count, short& closed, double& length) = 0;
  // Second: given the number of points, fills 3 reals per point.
  virtual HRESULT GetPoints(int count, double* points) = 0;
};
using QORIExchangePolyLine_var = QORVar<QORIExchangePolyLine>;

// ---------------------------------------------------------------------------------------------
// Points and axis systems

class QOR_EXPORT QORIExchangePoint : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangePoint, "{E89D1C6C-84A6-42D6-933C-FDC3BF9AEFDC}")

  // First: the coordinates.
  virtual HRESULT GetPoint(double point[3]) = 0;
};
using QORIExchangePoint_var = QORVar<QORIExchangePoint>;

class QOR_EXPORT QORIExchangeCoordinateSystem : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeCoordinateSystem, "{A160E28C-0E49-448A-87E9-D0778C08E610}")

  // First: the 3x3 matrix row by row, whose columns are the X, Y and Z axes, and the origin.
  virtual HRESULT GetAxisSystem(double matrix[9], double origin[3]) = 0;
};
using QORIExchangeCoordinateSystem_var = QORVar<QORIExchangeCoordinateSystem>;

// ---------------------------------------------------------------------------------------------
// Surfaces

class QOR_EXPORT QORIExchangeSurface : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeSurface, "{B88B6B98-948E-479F-A2FB-1B48373D071F}")

  // The type query (first): the identifier of the surface's type interface.
  virtual HRESULT GetTypeIdentifier(IID& type) = 0;
  // The parameter limits: the corners (u, v) of the surface's parameter box, minimum first. A
  // periodic direction spans its period unless the design limits it; an unbounded direction the
  // limits the design gives, else -1000 to 1000 (lengths) for the plane, cylinder, cone and
  // extrusion.
  virtual HRESULT GetParameterLimits(double first[2], double second[2]) = 0;
  // The first evaluation query: kind 0 the point at (u, v), kind 1 the unit normal. At a point
  // where the normal is not defined (the pole of a sphere) the normal is the limit along v.
  // E_INVALIDARG for another kind.
  virtual HRESULT Evaluate(int kind, const double uv[2], double value[3]) = 0;
  // The second evaluation query: order 1 the first derivatives dS/du and dS/dv at (u, v), order 2
  // the second derivatives d2S/du2 and d2S/dv2. E_INVALIDARG for another order.
  virtual HRESULT EvaluateDerivatives(int order, const double uv[2], double du[3], double dv[3]) = 0;
};

class QOR_EXPORT QORIExchangePlane : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangePlane, "{6222FA14-FA39-48EA-BED2-886EC11AC38A}")

  // First: origin, unit normal Z and the unit direction X of parameter u.
  virtual HRESULT GetPlane(double origin[3], double normal[3], double xDirection[3]) = 0;
};
using QORIExchangePlane_var = QORVar<QORIExchangePlane>;

class QOR_EXPORT QORIExchangeCylinder : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeCylinder, "{F20DFC47-41E8-4E28-8024-198FA06280FA}")

  // First: origin, unit axis Z, radius and the unit direction X of parameter u = 0.
  virtual HRESULT GetCylinder(double origin[3], double axis[3], double& radius, double xDirection[3]) = 0;
};
using QORIExchangeCylinder_var = QORVar<QORIExchangeCylinder>;

class QOR_EXPORT QORIExchangeCone : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeCone, "{C5B270B6-69B6-45F6-9F26-5B30A66629E5}")

  // First: origin, unit axis Z, the radius at the origin, the semi-angle |a| (radians), the
  // expanding indicator (1 when the cone widens along Z, 0 when it narrows), and the apex.
  virtual HRESULT GetCone(double origin[3], double axis[3], double& radius, double& semiAngle, int& expanding,
                          double apex[3]) = 0;
  // Second: the unit direction X of parameter u = 0.
  virtual HRESULT GetReferenceDirection(double direction[3]) = 0;
  // Third, the direct-axis indicator: 1 when Y = Z x X, 0 when Y = X x Z.
  virtual HRESULT GetDirectAxis(int& direct) = 0;
};
using QORIExchangeCone_var = QORVar<QORIExchangeCone>;

class QOR_EXPORT QORIExchangeSphere : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeSphere, "{9F153804-988D-4E95-A96F-4BB2E4D1E93B}")

  // First: centre, radius, unit axis Z and the direct-axis indicator.
  virtual HRESULT GetSphere(double centre[3], double& radius, double axis[3], int& direct) = 0;
  // Second: the unit direction X of parameter u = 0.
  virtual HRESULT GetReferenceDirection(double direction[3]) = 0;
};
using QORIExchangeSphere_var = QORVar<QORIExchangeSphere>;

class QOR_EXPORT QORIExchangeTorus : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeTorus, "{0A12AC3A-AFC5-4C78-9466-3E93ABE255AC}")

  // First: centre, unit axis Z, major radius R, minor radius r, and whether the torus is
  // degenerate (1 when r > R: the tube crosses the axis).
  virtual HRESULT GetTorus(double centre[3], double axis[3], double& majorRadius, double& minorRadius,
                           short& degenerate) = 0;
  // Second: the direct-axis indicator.
  virtual HRESULT GetDirectAxis(int& direct) = 0;
  // Third: the unit direction X of parameter u = 0.
  virtual HRESULT GetReferenceDirection(double direction[3]) = 0;
  // Fourth, the degeneracy kind of a degenerate torus: 0 the outer part (the apple, which the
  // surface keeps where the meridian lies away from the axis), 1 the inner part (the lemon).
  // E_FAIL for a torus that is not degenerate.
  virtual HRESULT GetDegeneracyKind(int& kind) = 0;
  // Fifth: the meridian of a degenerate torus, the part of the tube's circle that the kind keeps,
  // in the plane of X and Z, as a rational B-spline curve. E_FAIL for a torus that is not
  // degenerate.
  virtual HRESULT GetMeridian(QORIExchangeBSplineCurve_var& meridian) = 0;
};
using QORIExchangeTorus_var = QORVar<QORIExchangeTorus>;

class QOR_EXPORT QORIExchangeSurfaceOfRevolution : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeSurfaceOfRevolution, "{5885058B-430C-4050-A28B-13E595B818D8}")

  // First: the unit axis direction, a point of the axis, the angular range of v (start, end) and
  // the swept curve.
  virtual HRESULT GetRevolution(double axisDirection[3], double axisPoint[3], double& startAngle,
                                double& endAngle, QORIExchangeCurve_var& sweptCurve) = 0;
};
using QORIExchangeSurfaceOfRevolution_var = QORVar<QORIExchangeSurfaceOfRevolution>;

class QOR_EXPORT QORIExchangeTabulatedCylinder : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeTabulatedCylinder, "{BE997A98-6979-42A2-8376-A1FE41F557D6}")

  // First: the extrusion direction D, the range of v (first, second) and the swept curve.
  virtual HRESULT GetExtrusion(double direction[3], double& first, double& second,
                               QORIExchangeCurve_var& sweptCurve) = 0;
};
using QORIExchangeTabulatedCylinder_var = QORVar<QORIExchangeTabulatedCylinder>;

// A swept surface (revolution, extrusion) whose modeller can cut the swept curve to the part of
// it that a face uses. The cut changes the surface itself: a writer that must leave the host's
// element as it is cuts a duplicate.
class QOR_EXPORT QORIActiveGeneratrixTrim : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIActiveGeneratrixTrim, "{3E0B8D57-6C2A-4F0E-9B41-7D5A2C8E1F63}")

  // First, the trim: with flag 1 the swept curve becomes the part of it that `face` uses (a new
  // curve; the surface's queries answer it from then on), with flag 0 it stays whole. S_FALSE
  // when there was nothing to cut, E_INVALIDARG without a face.
  virtual HRESULT TrimGeneratrix(const QORIExchangeFace_var& face, int flag) = 0;
  // Second: a new surface equal to this one (same swept curve, axis or direction and limits),
  // which the caller owns and may trim without changing this one.
  virtual HRESULT Duplicate(QORIExchangeSurface_var& copy) = 0;
};
using QORIActiveGeneratrixTrim_var = QORVar<QORIActiveGeneratrixTrim>;

class QOR_EXPORT QORIExchangeOffsetSurface : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeOffsetSurface, "{71E935DD-B068-4F97-8079-FBD2BC00DA93}")

  // First: the basis surface, and whether the offset keeps the basis's normal (1) or the opposite.
  virtual HRESULT GetBasisSurface(QORIExchangeSurface_var& basis, int& sameNormal) = 0;
  // Second: the distance d along the basis's unit normal, then the two offsets the modeller's
  // approximation kept to (the writers do not use them; both 0).
  virtual HRESULT GetOffset(double& distance, double& tolerance, double& approximationError) = 0;
};
using QORIExchangeOffsetSurface_var = QORVar<QORIExchangeOffsetSurface>;

// A B-spline surface; also answered, as their B-spline form, by offset surfaces and cones.
class QOR_EXPORT QORIExchangeBSplineSurface : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeBSplineSurface, "{F58AD81B-19F3-4E16-8977-9236DE41DB50}")

  // First, the description over the face that the surface bounds (null: over the surface's own
  // parameter limits): u and v degrees, numbers of poles nu and nv, numbers of knots ku and kv of
  // the flat knot vectors, the rational flag, the periodic flag (0; not used by the writers),
  // the u-closed and v-closed flags and whether the form is an approximation (1) or exact (0; not
  // used by the writers). E_FAIL exactly when the surface has no valid B-spline form.
  virtual HRESULT GetDescription(const QORIExchangeFace_var& face, int& uDegree, int& vDegree, int& uPoleCount,
                                 int& vPoleCount, int& uKnotCount, int& vKnotCount, short& rational, short& periodic,
                                 short& uClosed, short& vClosed, short& approximated) = 0;
  // Second, the data of the form that the last description gave: given nu x nv, ku, kv and
  // nu x nv again, fills the poles (3 reals each; pole (i, j) at 3 (j nu + i): u varies fastest),
  // the u knots, the v knots and the weights (pole (i, j) at j nu + i), and the largest distance
  // of the form from the surface (0 for an exact form). E_INVALIDARG when a count differs.
  virtual HRESULT GetData(int poleCount, int uKnotCount, int vKnotCount, int weightCount, double* poles,
                          double* uKnots, double* vKnots, double* weights, double& deviation) = 0;
};
using QORIExchangeBSplineSurface_var = QORVar<QORIExchangeBSplineSurface>;

// A triangle mesh used as the surface of a face.
class QOR_EXPORT QORIExchangeMeshSurface : public virtual QORBaseUnknown {
  QOR_EXCHANGE_INTERFACE(QORIExchangeMeshSurface, "{681CB2BB-05FE-4B0C-A8B7-EBDCD05EAEAE}")

  // First: the numbers of points n, normals m and triangles t, and whether the mesh is closed.
  virtual HRESULT GetCounts(int& pointCount, int& normalCount, int& triangleCount, short& closed) = 0;
  // Second: fills 3n coordinates, 3m normal components, 3t point numbers (0-based) and, per
  // point, the number of its normal (0-based, n values).
  virtual HRESULT GetData(double* points, double* normals, int* triangles, int* normalOfPoint) = 0;
};
using QORIExchangeMeshSurface_var = QORVar<QORIExchangeMeshSurface>;
