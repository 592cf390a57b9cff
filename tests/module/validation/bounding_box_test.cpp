// The product bounding box (both forms of its corner items) and the validation-data
// accumulator it is filled beside: when a box counts as undefined, unions, transformations,
// copies and moves; sums, weighted centroids and united boxes of accumulators.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "QORDXGvp.h"
#include "QORStepBoundingBox.h"

namespace {

using SdaiBox = QORStepBoundingBox<DXSdaiAppInstance*>;
using XmlBox = QORStepBoundingBox<QORStepXMLNode>;
constexpr double kMax = std::numeric_limits<double>::max();

SdaiBox Box(QORMathPoint p1, QORMathPoint p2) {
  SdaiBox b;
  b.SetP1(p1);
  b.SetP2(p2);
  return b;
}

void ExpectCorners(const SdaiBox& b, QORMathPoint p1, QORMathPoint p2) {
  const double tolerance = 1e-12;
  EXPECT_NEAR(b.GetP1().GetX(), p1.GetX(), tolerance);
  EXPECT_NEAR(b.GetP1().GetY(), p1.GetY(), tolerance);
  EXPECT_NEAR(b.GetP1().GetZ(), p1.GetZ(), tolerance);
  EXPECT_NEAR(b.GetP2().GetX(), p2.GetX(), tolerance);
  EXPECT_NEAR(b.GetP2().GetY(), p2.GetY(), tolerance);
  EXPECT_NEAR(b.GetP2().GetZ(), p2.GetZ(), tolerance);
}

TEST(ProductBoundingBox, UndefinedOnlyWhileAWholeCornerIsAtTheLimit) {
  EXPECT_EQ(SdaiBox::MAX_DBL_VAL, kMax);
  EXPECT_EQ(SdaiBox::LOW_DBL_VAL, -kMax);
  const SdaiBox fresh;
  EXPECT_TRUE(fresh.UndefBoundingBox());
  EXPECT_EQ(fresh.GetP1(), QORMathPoint(-kMax, -kMax, -kMax));
  EXPECT_EQ(fresh.GetP2(), QORMathPoint(kMax, kMax, kMax));
  EXPECT_EQ(fresh.GetCoordNode1(), nullptr);
  EXPECT_TRUE(XmlBox().GetCoordNode2().IsNull());

  struct Case {
    QORMathPoint p1, p2;
    bool undefined;
  };
  const Case cases[] = {
      {{0, 0, 0}, {1, 1, 1}, false},
      {{0, 0, 0}, {kMax, kMax, kMax}, true},    // the maximum corner alone
      {{kMax, -kMax, kMax}, {1, 1, 1}, true},   // either sign
      {{0, -kMax, -kMax}, {1, kMax, kMax}, false},  // two coordinates at the limit are not enough
  };
  for (const Case& c : cases) EXPECT_EQ(Box(c.p1, c.p2).UndefBoundingBox(), c.undefined) << c.p1.GetX();
}

TEST(ProductBoundingBox, UnionTakesOrWidensButNeverSpreadsAnUndefinedBox) {
  DXSdaiAppInstance* const node = reinterpret_cast<DXSdaiAppInstance*>(0x10);
  SdaiBox defined = Box({0, 0, 0}, {1, 1, 1});
  defined.SetCoordNode1(node);
  defined.SetProdName("A");

  SdaiBox undefined;
  undefined.SetProdName("U");
  undefined.UnionBoundingBox(defined);
  ExpectCorners(undefined, {0, 0, 0}, {1, 1, 1});
  EXPECT_EQ(undefined.GetCoordNode1(), nullptr);
  EXPECT_EQ(undefined.GetProdName(), "U");

  SdaiBox kept = defined;
  kept.UnionBoundingBox(SdaiBox());
  ExpectCorners(kept, {0, 0, 0}, {1, 1, 1});

  SdaiBox widened = defined;
  widened.UnionBoundingBox(Box({-1, 0.5, 0.2}, {0.5, 3, 0.8}));
  ExpectCorners(widened, {-1, 0, 0}, {1, 3, 1});
  EXPECT_EQ(widened.GetCoordNode1(), node);
  EXPECT_EQ(widened.GetProdName(), "A");

  SdaiBox stillUndefined;
  stillUndefined.UnionBoundingBox(SdaiBox());
  EXPECT_TRUE(stillUndefined.UndefBoundingBox());
}

TEST(ProductBoundingBox, ApplyMatrixBoundsTheEightMovedCorners) {
  struct Case {
    const char* label;
    double m[3][3];
    double t[3];
    QORMathPoint p1, p2;
  };
  const double s = std::sqrt(0.5);
  const Case cases[] = {
      {"quarter turn about z", {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 0, 0}, {-1, 0, 0}, {0, 2, 1}},
      {"translation", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {20, 0, -5}, {20, 0, -5}, {22, 1, -4}},
      {"eighth turn widens", {{s, -s, 0}, {s, s, 0}, {0, 0, 1}}, {0, 0, 0}, {-s, 0, 0}, {2 * s, 3 * s, 1}},
      {"half turn about x and a move", {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {0, 10, 0}, {0, 9, -1}, {2, 10, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SdaiBox b = Box({0, 0, 0}, {2, 1, 1});
    b.SetProdName("P");
    b.ApplyMatrix(c.m, c.t);
    ExpectCorners(b, c.p1, c.p2);
    EXPECT_EQ(b.GetProdName(), "P");
  }
}

TEST(ProductBoundingBox, CopiesKeepAndMovesExchangeTheName) {
  XmlBox source;
  source.SetP1({1, 2, 3});
  source.SetP2({4, 5, 6});
  source.SetProdName("source");

  XmlBox copy(source);
  EXPECT_EQ(copy.GetProdName(), "source");
  EXPECT_EQ(copy.GetP2(), QORMathPoint(4, 5, 6));
  copy = copy;  // self-assignment leaves it whole
  EXPECT_EQ(copy.GetProdName(), "source");

  XmlBox target;
  target.SetProdName("target");
  target = std::move(copy);
  EXPECT_EQ(target.GetProdName(), "source");
  EXPECT_EQ(target.GetP1(), QORMathPoint(1, 2, 3));
  EXPECT_EQ(copy.GetProdName(), "target");  // NOLINT(bugprone-use-after-move): defined to hold the old name
  EXPECT_EQ(copy.GetP1(), QORMathPoint(1, 2, 3));

  XmlBox constructed(std::move(target));
  EXPECT_EQ(constructed.GetProdName(), "source");
  EXPECT_EQ(target.GetProdName(), "");  // NOLINT(bugprone-use-after-move)
}

TEST(ValidationData, SumsMeasuresAndWeighsCentroids) {
  const double c1[3] = {0, 0, 0}, c2[3] = {10, 0, 0};
  QORDXGvp a(1.0, 6.0, c1), b(3.0, 2.0, c2);
  a.SetLength(2.0);
  b.SetLength(2.0);
  const double w1[3] = {0, 4, 0}, w2[3] = {0, 0, 4};
  a.SetWireCentroid(w1);
  b.SetWireCentroid(w2);
  a += b;
  EXPECT_DOUBLE_EQ(a.GetVolume(), 4.0);
  EXPECT_DOUBLE_EQ(a.GetArea(), 8.0);
  EXPECT_DOUBLE_EQ(a.GetLength(), 4.0);
  double c[3];
  ASSERT_TRUE(a.GetCentroid(c));
  EXPECT_DOUBLE_EQ(c[0], 7.5);  // by volume: (0*1 + 10*3) / 4
  ASSERT_TRUE(a.GetWireCentroid(c));
  EXPECT_DOUBLE_EQ(c[1], 2.0);
  EXPECT_DOUBLE_EQ(c[2], 2.0);
  EXPECT_FALSE(a.GetShellCentroid(c));

  // Without volumes the areas weigh; an accumulator without data gives way to the other.
  QORDXGvp surfaces(0.0, 1.0, c1), other(0.0, 3.0, c2), empty;
  surfaces += other;
  ASSERT_TRUE(surfaces.GetCentroid(c));
  EXPECT_DOUBLE_EQ(c[0], 7.5);
  empty += other;
  ASSERT_TRUE(empty.GetCentroid(c));
  EXPECT_DOUBLE_EQ(c[0], 10.0);
}

TEST(ValidationData, BoxesUniteAndOnlyFiniteOnesAreValid) {
  QORDXGvp a, b;
  EXPECT_TRUE(a.IsBoundingBoxEmpty());
  EXPECT_FALSE(a.IsBoundingBoxValid());
  const double box[6] = {0, 0, 0, 1, 1, 1};
  b.SetBoundingBox(box);
  a += b;
  double out[6];
  a.GetBoundingBox(out);
  EXPECT_EQ(std::vector<double>(out, out + 6), std::vector<double>(box, box + 6));
  EXPECT_TRUE(a.IsBoundingBoxValid());
  const double far[3] = {-5, 2, 0.5};
  a.AddToBoundingBox(far);
  a.GetBoundingBox(out);
  EXPECT_EQ(std::vector<double>(out, out + 6), (std::vector<double>{-5, 0, 0, 1, 2, 1}));

  const double bad[][6] = {{0, 0, 0, kMax, 1, 1}, {0, 0, 0, 1, NAN, 1}, {2, 0, 0, 1, 1, 1}};
  for (const auto& values : bad) {
    b.SetBoundingBox(values);
    EXPECT_FALSE(b.IsBoundingBoxValid());
    EXPECT_FALSE(b.IsBoundingBoxEmpty());
  }
}

}  // namespace
