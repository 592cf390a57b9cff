/*
 * Does the arithmetic of 3D directions and displacements in plain doubles. The compound
 * assignments hold the work, and the binary operators apply them to a copy of their operand.
 * Products are written as operators: * between two vectors is the dot product, * with a number
 * scales, and ^ is the cross product. Only Normalize can fail, and it reports that by its result.
 */
#pragma once
// A vector of 3D space.
#include <cmath>

#include "QORHResult.h"

class QORMathVector {
 public:
  constexpr QORMathVector() = default;
  constexpr QORMathVector(double x, double y, double z) : x_(x), y_(y), z_(z) {}
  explicit constexpr QORMathVector(const double xyz[3]) : x_(xyz[0]), y_(xyz[1]), z_(xyz[2]) {}

  constexpr double GetX() const { return x_; }
  constexpr double GetY() const { return y_; }
  constexpr double GetZ() const { return z_; }
  constexpr void GetCoord(double& x, double& y, double& z) const { x = x_, y = y_, z = z_; }
  constexpr void GetCoord(double xyz[3]) const { xyz[0] = x_, xyz[1] = y_, xyz[2] = z_; }
  constexpr void SetCoord(double x, double y, double z) { x_ = x, y_ = y, z_ = z; }
  // Coordinate 1, 2 or 3 (x, y, z); 0.0 for any other index.
  constexpr double GetCoord(int i) const { return i == 1 ? x_ : i == 2 ? y_ : i == 3 ? z_ : 0.0; }

  constexpr double SquareNorm() const { return x_ * x_ + y_ * y_ + z_ * z_; }
  double Norm() const { return std::sqrt(SquareNorm()); }
  // Makes the vector unit length; E_FAIL, and the vector unchanged, when its length is 0.
  HRESULT Normalize() {
    const double n = Norm();
    // Tested before any coordinate is touched. The negated > also catches NaN. The squares can
    // leave the range of a double: coordinates near 1e200 give an infinite length and those near
    // 1e-200 a length of 0, and both end in E_FAIL.
    if (!(n > 0.0) || !std::isfinite(n)) return E_FAIL;
    x_ /= n, y_ /= n, z_ /= n;
    return S_OK;
  }
  constexpr double DotProduct(const QORMathVector& o) const { return x_ * o.x_ + y_ * o.y_ + z_ * o.z_; }
  // Right-handed: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1). Swapping the operands turns the sign,
  // and parallel vectors give zero.
  constexpr QORMathVector CrossProduct(const QORMathVector& o) const {
    return {y_ * o.z_ - z_ * o.y_, z_ * o.x_ - x_ * o.z_, x_ * o.y_ - y_ * o.x_};
  }

  constexpr QORMathVector& operator+=(const QORMathVector& o) { x_ += o.x_, y_ += o.y_, z_ += o.z_; return *this; }
  constexpr QORMathVector& operator-=(const QORMathVector& o) { x_ -= o.x_, y_ -= o.y_, z_ -= o.z_; return *this; }
  constexpr QORMathVector& operator*=(double k) { x_ *= k, y_ *= k, z_ *= k; return *this; }
  friend constexpr QORMathVector operator+(QORMathVector a, const QORMathVector& b) { return a += b; }
  friend constexpr QORMathVector operator-(QORMathVector a, const QORMathVector& b) { return a -= b; }
  friend constexpr QORMathVector operator-(const QORMathVector& a) { return {-a.x_, -a.y_, -a.z_}; }
  friend constexpr QORMathVector operator*(double k, QORMathVector v) { return v *= k; }
  friend constexpr QORMathVector operator*(QORMathVector v, double k) { return v *= k; }
  friend constexpr QORMathVector operator/(const QORMathVector& v, double k) { return {v.x_ / k, v.y_ / k, v.z_ / k}; }
  // Dot product and cross product.
  friend constexpr double operator*(const QORMathVector& a, const QORMathVector& b) { return a.DotProduct(b); }
  // In C++ ^ binds more loosely than +, * and ==, so it needs brackets in a larger expression: a ^
  // b + c means a ^ (b + c).
  friend constexpr QORMathVector operator^(const QORMathVector& a, const QORMathVector& b) { return a.CrossProduct(b); }
  friend constexpr bool operator==(const QORMathVector&, const QORMathVector&) = default;

 private:
  double x_ = 0.0, y_ = 0.0, z_ = 0.0;
};
