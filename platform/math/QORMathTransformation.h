#pragma once
// An affine transformation of 3D space: p -> M p + t, M a 3x3 matrix (rotation, possibly scaled
// or mirrored), t the translation.
#include "QORMath3x3Matrix.h"
#include "QORMathPoint.h"
#include "QORMathVector.h"

class QOR_EXPORT QORMathTransformation {
 public:
  // The identity.
  QORMathTransformation() = default;
  QORMathTransformation(const QORMath3x3Matrix& matrix, const QORMathVector& translation)
      : matrix_(matrix), translation_(translation) {}
  explicit QORMathTransformation(const QORMath3x3Matrix& matrix) : matrix_(matrix) {}
  explicit QORMathTransformation(const QORMathVector& translation) : translation_(translation) {}

  const QORMath3x3Matrix& GetMatrix() const { return matrix_; }
  void GetMatrix(QORMath3x3Matrix& matrix) const { matrix = matrix_; }
  // The translation t.
  const QORMathVector& GetVector() const { return translation_; }
  void SetMatrix(const QORMath3x3Matrix& matrix) { matrix_ = matrix; }
  void SetVector(const QORMathVector& translation) { translation_ = translation; }

  // E_FAIL, and `inverse` unchanged, when the matrix is singular.
  HRESULT GetInverse(QORMathTransformation& inverse) const;

  // Matrix and translation within `tolerance` of the identity's.
  bool IsIdentity(double tolerance = 1e-12) const;
  // The matrix reverses orientation (determinant below 0).
  bool IsReflection() const { return matrix_.Determinant() < 0.0; }
  // True when a column of the matrix is not of unit length (relative tolerance
  // QORMathRelativeTolerance). `ratio` receives the mean length of the columns, `centre` the fixed
  // point of the transformation (the origin when it has no single one).
  bool IsScaling(QORMathPoint& centre, double& ratio) const;
  // True when the matrix is a scalar multiple k of an orthogonal matrix (rotation or mirror, same
  // scale in every direction). `ratio` receives k, negative for a mirror; unchanged when false.
  bool IsSimilitude(double& ratio) const;

  // Composition: (a * b)(p) = a(b(p)).
  friend QORMathTransformation operator*(const QORMathTransformation& a, const QORMathTransformation& b) {
    return {a.matrix_ * b.matrix_, a.matrix_ * b.translation_ + a.translation_};
  }
  friend QORMathPoint operator*(const QORMathTransformation& t, const QORMathPoint& p) {
    return QORMathPoint() + (t.matrix_ * p.ToVector() + t.translation_);
  }
  // Vectors are not translated.
  friend QORMathVector operator*(const QORMathTransformation& t, const QORMathVector& v) { return t.matrix_ * v; }
  friend bool operator==(const QORMathTransformation&, const QORMathTransformation&) = default;

 private:
  QORMath3x3Matrix matrix_;
  QORMathVector translation_;
};
