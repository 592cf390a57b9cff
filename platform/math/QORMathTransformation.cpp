/*
 * Inverts and classifies affine transformations. The tests work on the matrix, through its column
 * lengths or its product with its transpose; the translation counts only for the identity and the
 * fixed point.
 */
#include "QORMathTransformation.h"

#include <cmath>

#include "QORMathConstants.h"

HRESULT QORMathTransformation::GetInverse(QORMathTransformation& inverse) const {
  QORMath3x3Matrix m;
  if (FAILED(matrix_.GetInverse(m))) return E_FAIL;
  // From q = M p + t follows p = M^-1 q - M^-1 t. Doubling with t = (2, 0, 0) gives halving with
  // (-1, 0, 0).
  inverse = QORMathTransformation(m, -(m * translation_));
  return S_OK;
}

bool QORMathTransformation::IsIdentity(double tolerance) const {
  return matrix_.IsIdentity(tolerance) && std::fabs(translation_.GetX()) <= tolerance &&
         std::fabs(translation_.GetY()) <= tolerance && std::fabs(translation_.GetZ()) <= tolerance;
}

// `ratio` and `centre` are set even when the result is false.
bool QORMathTransformation::IsScaling(QORMathPoint& centre, double& ratio) const {
  const double lengths[3] = {matrix_.GetFirstColumn().Norm(), matrix_.GetSecondColumn().Norm(),
                             matrix_.GetThirdColumn().Norm()};
  ratio = (lengths[0] + lengths[1] + lengths[2]) / 3.0;
  bool scaled = false;
  for (double l : lengths)
    if (!(std::fabs(l - 1.0) <= QORMathRelativeTolerance)) scaled = true;
  // Fixed point c = M c + t, i.e. (I - M) c = t.
  QORMath3x3Matrix iMinusM = QORMath3x3Matrix::Zero(), inverse;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) iMinusM.SetCoef(i, j, (i == j ? 1.0 : 0.0) - matrix_.GetCoef(i, j));
  centre = SUCCEEDED(iMinusM.GetInverse(inverse)) ? QORMathPoint() + inverse * translation_ : QORMathPoint();
  return scaled;
}

bool QORMathTransformation::IsSimilitude(double& ratio) const {
  // M^T M = k^2 I for M = k Q, Q orthogonal.
  const QORMath3x3Matrix g = matrix_.Transpose() * matrix_;
  const double k2 = (g.GetCoef(1, 1) + g.GetCoef(2, 2) + g.GetCoef(3, 3)) / 3.0;
  if (!(k2 > 0.0) || !std::isfinite(k2)) return false;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (!(std::fabs(g.GetCoef(i, j) - (i == j ? k2 : 0.0)) <= QORMathRelativeTolerance * k2)) return false;
  // k2 has lost the sign, so the determinant supplies it: diag(-2, 2, 2) gives -2.
  ratio = IsReflection() ? -std::sqrt(k2) : std::sqrt(k2);
  return true;
}
