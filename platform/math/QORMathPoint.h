/*
 * Keeps positions apart from directions by type. The difference of two points is a QORMathVector,
 * a point moved by a vector is a point again, and two points cannot be added. Distances are built
 * on that difference and on the norm of the vector.
 */
#pragma once
// A point of 3D space.
#include <cmath>

#include "QORMathVector.h"

class QORMathPoint {
 public:
  constexpr QORMathPoint() = default;
  constexpr QORMathPoint(double x, double y, double z) : x_(x), y_(y), z_(z) {}
  // Explicit, so that an array is not turned into a point unnoticed; it has to hold three values.
  explicit constexpr QORMathPoint(const double xyz[3]) : x_(xyz[0]), y_(xyz[1]), z_(xyz[2]) {}

  constexpr double GetX() const { return x_; }
  constexpr double GetY() const { return y_; }
  constexpr double GetZ() const { return z_; }
  constexpr void GetCoord(double& x, double& y, double& z) const { x = x_, y = y_, z = z_; }
  constexpr void GetCoord(double xyz[3]) const { xyz[0] = x_, xyz[1] = y_, xyz[2] = z_; }
  constexpr void SetCoord(double x, double y, double z) { x_ = x, y_ = y, z_ = z; }
  // The vector from the origin to this point.
  constexpr QORMathVector ToVector() const { return {x_, y_, z_}; }

  // Spares the square root when distances are only compared: (3, 4, 0) is 25 from the origin here,
  // 5 in DistanceTo.
  constexpr double SquareDistanceTo(const QORMathPoint& o) const { return (*this - o).SquareNorm(); }
  double DistanceTo(const QORMathPoint& o) const { return std::sqrt(SquareDistanceTo(o)); }

  friend constexpr QORMathVector operator-(const QORMathPoint& a, const QORMathPoint& b) {
    return {a.x_ - b.x_, a.y_ - b.y_, a.z_ - b.z_};
  }
  friend constexpr QORMathPoint operator+(const QORMathPoint& p, const QORMathVector& v) {
    return {p.x_ + v.GetX(), p.y_ + v.GetY(), p.z_ + v.GetZ()};
  }
  friend constexpr QORMathPoint operator-(const QORMathPoint& p, const QORMathVector& v) {
    return {p.x_ - v.GetX(), p.y_ - v.GetY(), p.z_ - v.GetZ()};
  }
  // Exact, without tolerance.
  friend constexpr bool operator==(const QORMathPoint&, const QORMathPoint&) = default;

 private:
  double x_ = 0.0, y_ = 0.0, z_ = 0.0;
};
