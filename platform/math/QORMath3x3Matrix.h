#pragma once
// A 3x3 real matrix acting on column vectors. Rows and columns are numbered from 1.
#include "QORMathPoint.h"
#include "QORMathVector.h"

class QOR_EXPORT QORMath3x3Matrix {
 public:
  // The identity.
  QORMath3x3Matrix() = default;
  // Nine coefficients row by row: a11 a12 a13 a21 ... a33.
  explicit QORMath3x3Matrix(const double rowByRow[9]);
  QORMath3x3Matrix(double a11, double a12, double a13, double a21, double a22, double a23, double a31, double a32,
                   double a33);
  // From its three columns (the images of the x, y and z axes).
  QORMath3x3Matrix(const QORMathVector& first, const QORMathVector& second, const QORMathVector& third);

  static QORMath3x3Matrix Zero() { return QORMath3x3Matrix(0, 0, 0, 0, 0, 0, 0, 0, 0); }

  // Coefficient of row i, column j (1 to 3); 0.0 outside.
  double GetCoef(int i, int j) const;
  void SetCoef(int i, int j, double value);
  void GetCoef(double rowByRow[9]) const;
  QORMathVector GetColumn(int j) const { return {GetCoef(1, j), GetCoef(2, j), GetCoef(3, j)}; }
  QORMathVector GetFirstColumn() const { return GetColumn(1); }
  QORMathVector GetSecondColumn() const { return GetColumn(2); }
  QORMathVector GetThirdColumn() const { return GetColumn(3); }
  QORMathVector GetRow(int i) const { return {GetCoef(i, 1), GetCoef(i, 2), GetCoef(i, 3)}; }

  double Determinant() const;
  QORMath3x3Matrix Transpose() const;
  // E_FAIL, and `inverse` unchanged, when the matrix is singular (|det| below 1e-15 times the
  // cube of its largest coefficient) or not finite.
  HRESULT GetInverse(QORMath3x3Matrix& inverse) const;
  // Every coefficient within `tolerance` of the identity's.
  bool IsIdentity(double tolerance = 1e-12) const;

  friend QORMath3x3Matrix operator*(const QORMath3x3Matrix& a, const QORMath3x3Matrix& b);
  friend QORMathVector operator*(const QORMath3x3Matrix& m, const QORMathVector& v) {
    return {m.a_[0] * v.GetX() + m.a_[1] * v.GetY() + m.a_[2] * v.GetZ(),
            m.a_[3] * v.GetX() + m.a_[4] * v.GetY() + m.a_[5] * v.GetZ(),
            m.a_[6] * v.GetX() + m.a_[7] * v.GetY() + m.a_[8] * v.GetZ()};
  }
  friend QORMath3x3Matrix operator*(double k, const QORMath3x3Matrix& m);
  friend bool operator==(const QORMath3x3Matrix&, const QORMath3x3Matrix&) = default;

 private:
  double a_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // row by row
};
