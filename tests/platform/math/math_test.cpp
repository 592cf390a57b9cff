/*
 * Checks vectors, matrices, transformations, planes, scale tolerances and the point list against
 * values worked out by hand. Results built from small integers are mostly compared with EXPECT_EQ,
 * while those that pass through sines, square roots or divisions get a tolerance. A transformation
 * multiplies by its matrix and then adds its translation, and the tests of products, inverses and
 * predicates all rest on that order.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "QORListValQORMathPoint.h"
#include "QORMath3x3Matrix.h"
#include "QORMathConstants.h"
#include "QORMathPlane.h"
#include "QORMathTransformation.h"
#include "QORTolerance.h"

namespace {

// The tolerance is absolute and applies to each coordinate, not to the distance. The default suits
// values of about 1 to 10; much larger coordinates would need a wider one.
void ExpectNear(const QORMathPoint& a, const QORMathPoint& b, double tol = 1e-12) {
  EXPECT_NEAR(a.GetX(), b.GetX(), tol);
  EXPECT_NEAR(a.GetY(), b.GetY(), tol);
  EXPECT_NEAR(a.GetZ(), b.GetZ(), tol);
}

void ExpectNear(const QORMathVector& a, const QORMathVector& b, double tol = 1e-12) {
  // Adding to a default point turns each vector into a point, so the overload above does the
  // comparing.
  ExpectNear(QORMathPoint() + a, QORMathPoint() + b, tol);
}

QORMath3x3Matrix RotationZ(double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  // Coefficients go in row by row, so (1, 0, 0) turns to (c, s, 0), counterclockwise seen from +Z.
  // At a right angle cos gives about 6e-17 instead of 0, hence the near comparisons of rotated
  // results.
  return QORMath3x3Matrix(c, -s, 0, s, c, 0, 0, 0, 1);
}

TEST(MathVector, Basics) {
  const QORMathVector x(1, 0, 0), y(0, 1, 0);
  // The cross product is ^ and the dot product *. In C++ ^ binds more loosely than ==, + and *, so
  // it needs brackets inside a larger expression.
  EXPECT_EQ(x ^ y, QORMathVector(0, 0, 1));
  EXPECT_EQ(x * y, 0.0);
  EXPECT_DOUBLE_EQ(QORMathVector(3, 4, 12).Norm(), 13.0);
  QORMathVector v(0, 3, 4);
  EXPECT_EQ(v.Normalize(), S_OK);
  ExpectNear(v, QORMathVector(0, 0.6, 0.8));
  QORMathVector zero;
  // A zero vector has no direction: the call reports E_FAIL and leaves it unchanged instead of
  // filling it with NaN.
  EXPECT_EQ(zero.Normalize(), E_FAIL);
  EXPECT_EQ(zero, QORMathVector());
  EXPECT_EQ(QORMathPoint(1, 2, 3) - QORMathPoint(1, 1, 1), QORMathVector(0, 1, 2));
  EXPECT_DOUBLE_EQ(QORMathPoint(1, 1, 1).DistanceTo(QORMathPoint(1, 4, 5)), 5.0);
  EXPECT_DOUBLE_EQ(QORPI, std::acos(-1.0));
  EXPECT_DOUBLE_EQ(180 * QORDegreeToRadian, QORPI);
}

TEST(Math3x3Matrix, RowsColumnsDeterminantInverse) {
  const double rows[9] = {1, 2, 3, 0, 1, 4, 5, 6, 0};
  const QORMath3x3Matrix m(rows);
  // Indices start at 1, row before column. Index 0 is out of range and reads as 0.0.
  EXPECT_EQ(m.GetCoef(1, 2), 2.0);
  EXPECT_EQ(m.GetCoef(3, 1), 5.0);
  EXPECT_EQ(m.GetCoef(0, 1), 0.0);
  EXPECT_EQ(m.GetFirstColumn(), QORMathVector(1, 0, 5));
  EXPECT_EQ(m.GetThirdColumn(), QORMathVector(3, 4, 0));
  // Three vectors are taken as columns, while nine numbers are taken as rows; confusing the two
  // gives the transpose.
  EXPECT_EQ(QORMath3x3Matrix(m.GetFirstColumn(), m.GetSecondColumn(), m.GetThirdColumn()), m);
  // Along the first row: 1*(0-24) - 2*(0-20) + 3*(0-5) = -24 + 40 - 15 = 1, which is why the
  // inverse below has whole coefficients.
  EXPECT_DOUBLE_EQ(m.Determinant(), 1.0);
  QORMath3x3Matrix inv;
  ASSERT_EQ(m.GetInverse(inv), S_OK);
  // Known inverse of this matrix.
  EXPECT_EQ(inv, QORMath3x3Matrix(-24, 18, 5, 20, -15, -4, -5, 4, 1));
  EXPECT_TRUE((m * inv).IsIdentity());
  EXPECT_EQ(m.Transpose().GetRow(1), m.GetFirstColumn());

  // The second row is twice the first, so the determinant is 0. A failed inversion must leave the
  // output argument as it was.
  const QORMath3x3Matrix singular(1, 2, 3, 2, 4, 6, 0, 0, 1);
  QORMath3x3Matrix untouched(2, 0, 0, 0, 2, 0, 0, 0, 2);
  EXPECT_EQ(singular.GetInverse(untouched), E_FAIL);
  EXPECT_EQ(untouched, QORMath3x3Matrix(2, 0, 0, 0, 2, 0, 0, 0, 2));
  EXPECT_EQ(QORMath3x3Matrix::Zero().GetInverse(untouched), E_FAIL);
}

TEST(MathTransformation, ProductAppliesRightOperandFirst) {
  const QORMathTransformation rotate(RotationZ(QORPIBY2));
  const QORMathTransformation shift(QORMathVector(10, 0, 0));
  const QORMathPoint p(1, 0, 0);
  // The shift takes (1, 0, 0) to (11, 0, 0) and the quarter turn takes that to (0, 11, 0). In the
  // other order the turn gives (0, 1, 0) and the shift (10, 1, 0).
  ExpectNear((rotate * shift) * p, QORMathPoint(0, 11, 0));  // shift, then rotate
  ExpectNear((shift * rotate) * p, QORMathPoint(10, 1, 0));  // rotate, then shift
  ExpectNear(rotate * (shift * p), (rotate * shift) * p);
  // Vectors ignore the translation.
  ExpectNear((shift * rotate) * QORMathVector(1, 0, 0), QORMathVector(0, 1, 0));
  // The right operand's translation is turned by the left matrix: (10, 0, 0) becomes (0, 10, 0).
  ExpectNear((rotate * shift).GetVector(), QORMathVector(0, 10, 0));
}

TEST(MathTransformation, InverseUndoesTheTransformation) {
  // The matrix is not orthogonal, so transposing it would not pass for inverting it. The
  // translation is not zero either, and the inverse has to send it back through the inverted
  // matrix, not merely negate it.
  const QORMathTransformation t(QORMath3x3Matrix(2, 0, 1, 0, 3, 0, 0, 1, 1), QORMathVector(1, -2, 5));
  QORMathTransformation inv;
  ASSERT_EQ(t.GetInverse(inv), S_OK);
  EXPECT_TRUE((t * inv).IsIdentity(1e-12));
  EXPECT_TRUE((inv * t).IsIdentity(1e-12));
  ExpectNear(inv * (t * QORMathPoint(4, 5, 6)), QORMathPoint(4, 5, 6));
  const QORMathTransformation flat(QORMath3x3Matrix(1, 0, 0, 0, 1, 0, 0, 0, 0));
  EXPECT_EQ(flat.GetInverse(inv), E_FAIL);
}

struct PredicateCase {
  const char* name;
  QORMathTransformation t;
  bool identity;
  bool reflection;
  bool scaling;
  bool similitude;
  double similitudeRatio;  // when a similitude
};

TEST(MathTransformation, Predicates) {
  const QORMath3x3Matrix mirrorX(-1, 0, 0, 0, 1, 0, 0, 0, 1);
  const QORMathVector move(5, 6, 7);
  // A reflection shows in a negative determinant. IsScaling is true for whatever changes lengths,
  // including the shear, whose determinant is 1. A similitude must scale all directions alike, and
  // its ratio turns negative when it mirrors: 0.5 * mirrorX gives -0.5.
  const PredicateCase cases[] = {
      {"identity", QORMathTransformation(), true, false, false, true, 1.0},
      {"translation", QORMathTransformation(move), false, false, false, true, 1.0},
      {"rotation", QORMathTransformation(RotationZ(0.7), move), false, false, false, true, 1.0},
      {"mirror", QORMathTransformation(mirrorX, move), false, true, false, true, -1.0},
      {"rotated mirror", QORMathTransformation(RotationZ(1.1) * mirrorX), false, true, false, true, -1.0},
      {"uniform scale", QORMathTransformation(2.0 * RotationZ(0.3)), false, false, true, true, 2.0},
      {"mirrored scale", QORMathTransformation(0.5 * mirrorX), false, true, true, true, -0.5},
      {"stretch", QORMathTransformation(QORMath3x3Matrix(1, 0, 0, 0, 1, 0, 0, 0, 3)), false, false, true, false, 0},
      {"shear", QORMathTransformation(QORMath3x3Matrix(1, 1, 0, 0, 1, 0, 0, 0, 1)), false, false, true, false, 0},
  };
  for (const PredicateCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.t.IsIdentity(), c.identity);
    EXPECT_EQ(c.t.IsReflection(), c.reflection);
    QORMathPoint centre;
    double ratio = 0;
    EXPECT_EQ(c.t.IsScaling(centre, ratio), c.scaling);
    // The value 99 is a marker: when IsSimilitude returns false, k must still hold it.
    double k = 99;
    EXPECT_EQ(c.t.IsSimilitude(k), c.similitude);
    EXPECT_NEAR(k, c.similitude ? c.similitudeRatio : 99, 1e-12);
  }
}

TEST(MathTransformation, ScalingGivesRatioAndCentre) {
  // Homothety of ratio 3 about (1, 2, 3): p -> 3p - 2c.
  const QORMathPoint c(1, 2, 3);
  // A default matrix is the identity, so this is p -> 3p + v. The fixed point solves c = 3c + v,
  // giving c = -v/2 = (1, 2, 3).
  const QORMathTransformation t(3.0 * QORMath3x3Matrix(), QORMathVector(-2, -4, -6));
  QORMathPoint centre;
  double ratio = 0;
  ASSERT_TRUE(t.IsScaling(centre, ratio));
  EXPECT_DOUBLE_EQ(ratio, 3.0);
  ExpectNear(centre, c);
  ExpectNear(t * c, c);
  // A rotation whose coefficients went through single precision is still not a scaling.
  const QORMath3x3Matrix r = RotationZ(0.4);
  double rows[9];
  r.GetCoef(rows);
  // Narrowing to float shifts these coefficients by up to about 3e-8, so the length test must
  // tolerate more than that.
  for (double& v : rows) v = static_cast<float>(v);
  EXPECT_FALSE(QORMathTransformation(QORMath3x3Matrix(rows)).IsScaling(centre, ratio));
  // The ratio is written even when the answer is false; it held 3.0 from the call before.
  EXPECT_NEAR(ratio, 1.0, 1e-6);
}

TEST(MathPlane, NormalDistanceProjection) {
  const QORMathPlane plane(QORMathPoint(0, 0, 2), QORMathVector(0, 0, 5));
  ExpectNear(plane.GetNormal(), QORMathVector(0, 0, 1));
  EXPECT_NEAR(plane.GetFirstDirection() * plane.GetNormal(), 0.0, 1e-15);
  // The normal, given with length 5, is stored as a unit vector; otherwise the distance would come
  // out as 15 instead of 5 - 2 = 3.
  EXPECT_DOUBLE_EQ(plane.DistanceTo(QORMathPoint(4, 4, 5)), 3.0);
  ExpectNear(plane.Project(QORMathPoint(4, 4, 5)), QORMathPoint(4, 4, 2));
  const QORMathPlane spanned(QORMathPoint(), QORMathVector(2, 0, 0), QORMathVector(1, 1, 0));
  // The second direction is made perpendicular to the first: (1, 1, 0) without its part along X
  // leaves (0, 1, 0).
  ExpectNear(spanned.GetSecondDirection(), QORMathVector(0, 1, 0));
  ExpectNear(spanned.GetNormal(), QORMathVector(0, 0, 1));
  // Parallel directions span no plane and their cross product is zero, so the normal falls back to
  // Z.
  const QORMathPlane degenerate(QORMathPoint(1, 1, 1), QORMathVector(1, 0, 0), QORMathVector(2, 0, 0));
  ExpectNear(degenerate.GetNormal(), QORMathVector(0, 0, 1));
}

TEST(Tolerance, ScaleCategories) {
  struct Case {
    double scale;
    QORScaleCategory category;
    double resolution;
  };
  // Zero, negative and NaN scales fall back to Normal. From Small to ExtremelyLarge each category
  // is ten times coarser than the one before, from 1e-4 up to 1.0.
  const Case cases[] = {
      {-1.0, QORScaleCategory::Normal, 1e-3},   {0.0, QORScaleCategory::Normal, 1e-3},
      {1.0, QORScaleCategory::Normal, 1e-3},    {2.5, QORScaleCategory::Normal, 1e-3},
      {4.0, QORScaleCategory::Large, 1e-2},     {10.0, QORScaleCategory::Large, 1e-2},
      {100.0, QORScaleCategory::ExtraLarge, 0.1}, {1000.0, QORScaleCategory::ExtremelyLarge, 1.0},
      {1e9, QORScaleCategory::ExtremelyLarge, 1.0}, {0.1, QORScaleCategory::Small, 1e-4},
      {1e-6, QORScaleCategory::Small, 1e-4},
      {std::numeric_limits<double>::quiet_NaN(), QORScaleCategory::Normal, 1e-3},
  };
  for (const Case& c : cases) {
    const QORScaleCategory category = QORTolerance::ConvertScaleToScaleCategory(c.scale);
    EXPECT_EQ(category, c.category) << c.scale;
    EXPECT_DOUBLE_EQ(QORTolerance(category).GetResolution(), c.resolution) << c.scale;
  }
  EXPECT_DOUBLE_EQ(QORTolerance().GetResolution(), 1e-3);
}

TEST(ListValQORMathPoint, HoldsPoints) {
  QORListValQORMathPoint points;
  points.Append(QORMathPoint(1, 2, 3));
  EXPECT_EQ(points[1], QORMathPoint(1, 2, 3));
  // Positions start at 1, and reading past the end yields a default point instead of failing.
  EXPECT_EQ(points[2], QORMathPoint());
  EXPECT_EQ(points.Locate(QORMathPoint(1, 2, 3)), 1);
}

}  // namespace
