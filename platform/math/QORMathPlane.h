#pragma once
// A plane: an origin and two orthonormal directions; the normal is their cross product.
#include "QORMathPoint.h"

class QOR_EXPORT QORMathPlane {
 public:
  // The XY plane through the origin.
  QORMathPlane() = default;
  // Through `origin` with normal `normal`; the first direction is chosen perpendicular to it.
  // A zero normal gives the XY plane through `origin`.
  QORMathPlane(const QORMathPoint& origin, const QORMathVector& normal);
  // Through `origin`, spanned by `first` and `second` (made orthonormal; `first` keeps its
  // direction). Parallel or zero directions give the XY plane through `origin`.
  QORMathPlane(const QORMathPoint& origin, const QORMathVector& first, const QORMathVector& second);

  const QORMathPoint& GetOrigin() const { return origin_; }
  const QORMathVector& GetFirstDirection() const { return first_; }
  const QORMathVector& GetSecondDirection() const { return second_; }
  QORMathVector GetNormal() const { return first_ ^ second_; }

  // Signed distance of p, positive on the side the normal points to.
  double DistanceTo(const QORMathPoint& p) const { return (p - origin_) * GetNormal(); }
  QORMathPoint Project(const QORMathPoint& p) const { return p - DistanceTo(p) * GetNormal(); }

 private:
  QORMathPoint origin_;
  QORMathVector first_{1, 0, 0};
  QORMathVector second_{0, 1, 0};
};
