/*
 * Both constructors get orthonormal directions by taking away from a vector its part along a unit
 * vector; an early return leaves the XY directions of the member initializers.
 */
#include "QORMathPlane.h"

#include <cmath>

QORMathPlane::QORMathPlane(const QORMathPoint& origin, const QORMathVector& normal) : origin_(origin) {
  QORMathVector n = normal;
  if (FAILED(n.Normalize())) return;
  // Start from the axis least aligned with the normal, so the cross product is well conditioned.
  const QORMathVector axis = std::fabs(n.GetX()) <= std::fabs(n.GetY()) && std::fabs(n.GetX()) <= std::fabs(n.GetZ())
                                 ? QORMathVector(1, 0, 0)
                                 : (std::fabs(n.GetY()) <= std::fabs(n.GetZ()) ? QORMathVector(0, 1, 0) : QORMathVector(0, 0, 1));
  first_ = axis - (axis * n) * n;
  first_.Normalize();
  // This order makes first_ ^ second_ equal n again.
  second_ = n ^ first_;
}

QORMathPlane::QORMathPlane(const QORMathPoint& origin, const QORMathVector& first, const QORMathVector& second)
    : origin_(origin) {
  QORMathVector u = first;
  if (FAILED(u.Normalize())) return;
  QORMathVector v = second - (second * u) * u;
  // The limit is relative to `second`, and <= also catches a zero `second`.
  if (v.Norm() <= 1e-12 * second.Norm() || FAILED(v.Normalize())) return;
  first_ = u;
  second_ = v;
}
