/*
 * Builds, inverts and multiplies 3x3 matrices held as nine doubles row by row. The public
 * accessors count from 1 and check their indices, while the arithmetic here works on the array
 * directly, counting from 0. Determinant decides whether GetInverse can go on.
 */
#include "QORMath3x3Matrix.h"

#include <algorithm>
#include <cmath>

QORMath3x3Matrix::QORMath3x3Matrix(const double rowByRow[9]) { std::copy(rowByRow, rowByRow + 9, a_); }

QORMath3x3Matrix::QORMath3x3Matrix(double a11, double a12, double a13, double a21, double a22, double a23, double a31,
                                   double a32, double a33)
    : a_{a11, a12, a13, a21, a22, a23, a31, a32, a33} {}

// The columns are interleaved into rows: a first column (1, 2, 3) lands in a_[0], a_[3] and a_[6].
QORMath3x3Matrix::QORMath3x3Matrix(const QORMathVector& c1, const QORMathVector& c2, const QORMathVector& c3)
    : a_{c1.GetX(), c2.GetX(), c3.GetX(), c1.GetY(), c2.GetY(), c3.GetY(), c1.GetZ(), c2.GetZ(), c3.GetZ()} {}

// Row 2, column 3 is a_[5]: (2 - 1) * 3 + (3 - 1).
double QORMath3x3Matrix::GetCoef(int i, int j) const {
  if (i < 1 || i > 3 || j < 1 || j > 3) return 0.0;
  return a_[(i - 1) * 3 + (j - 1)];
}

// An index out of range changes nothing and is not reported.
void QORMath3x3Matrix::SetCoef(int i, int j, double value) {
  if (i >= 1 && i <= 3 && j >= 1 && j <= 3) a_[(i - 1) * 3 + (j - 1)] = value;
}

void QORMath3x3Matrix::GetCoef(double rowByRow[9]) const { std::copy(a_, a_ + 9, rowByRow); }

double QORMath3x3Matrix::Determinant() const {
  return a_[0] * (a_[4] * a_[8] - a_[5] * a_[7]) - a_[1] * (a_[3] * a_[8] - a_[5] * a_[6]) +
         a_[2] * (a_[3] * a_[7] - a_[4] * a_[6]);
}

QORMath3x3Matrix QORMath3x3Matrix::Transpose() const {
  return QORMath3x3Matrix(a_[0], a_[3], a_[6], a_[1], a_[4], a_[7], a_[2], a_[5], a_[8]);
}

// The limit grows with the cube of the largest coefficient, as the determinant does, so small
// matrices are not taken for singular: 1e-6 times the identity has determinant 1e-18 against a
// limit of 1e-33.
HRESULT QORMath3x3Matrix::GetInverse(QORMath3x3Matrix& inverse) const {
  const double det = Determinant();
  double largest = 0.0;
  for (double c : a_) largest = std::max(largest, std::fabs(c));
  if (!std::isfinite(det) || largest == 0.0 || std::fabs(det) < 1e-15 * largest * largest * largest) return E_FAIL;
  const double k = 1.0 / det;
  // The transposed cofactors divided by the determinant. The result is complete before it is
  // assigned, so `inverse` may be this matrix itself.
  inverse = QORMath3x3Matrix(k * (a_[4] * a_[8] - a_[5] * a_[7]), k * (a_[2] * a_[7] - a_[1] * a_[8]),
                             k * (a_[1] * a_[5] - a_[2] * a_[4]), k * (a_[5] * a_[6] - a_[3] * a_[8]),
                             k * (a_[0] * a_[8] - a_[2] * a_[6]), k * (a_[2] * a_[3] - a_[0] * a_[5]),
                             k * (a_[3] * a_[7] - a_[4] * a_[6]), k * (a_[1] * a_[6] - a_[0] * a_[7]),
                             k * (a_[0] * a_[4] - a_[1] * a_[3]));
  return S_OK;
}

bool QORMath3x3Matrix::IsIdentity(double tolerance) const {
  static constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Written as a negated <= so that a NaN coefficient gives false.
  for (int i = 0; i < 9; ++i)
    if (!(std::fabs(a_[i] - kIdentity[i]) <= tolerance)) return false;
  return true;
}

QORMath3x3Matrix operator*(const QORMath3x3Matrix& a, const QORMath3x3Matrix& b) {
  QORMath3x3Matrix r = QORMath3x3Matrix::Zero();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.a_[i * 3 + j] = a.a_[i * 3] * b.a_[j] + a.a_[i * 3 + 1] * b.a_[3 + j] + a.a_[i * 3 + 2] * b.a_[6 + j];
  return r;
}

QORMath3x3Matrix operator*(double k, const QORMath3x3Matrix& m) {
  QORMath3x3Matrix r = m;
  for (double& c : r.a_) c *= k;
  return r;
}
