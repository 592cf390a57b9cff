// The curve writers: free curves of every kind written as top-level elements of a product and
// read back by the schema check and by OpenCASCADE, whose points at its sample parameters must lie
// on the design's curves; reuse of a curve already written; trimming; the result codes; and
// B-spline data that the host hands over wrong, which must leave no trace in a valid file.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "QORExchangeBodyBuilder.h"
#include "QORStepCurve.h"
#include "WriterTestSupport.h"
#include "checks/OcctCheck.h"
#include "checks/StepNav.h"

namespace writertest {
namespace {

constexpr const char* kPartProtocols[] = {"AP214", "AP242E1", "AP242E2", "AP242E3", "AP242E4"};

// The design's curves, with a tolerance of 1e-9 of their size.
constexpr double kTolerance = 1e-9 * 20;

QORNurbsCurve CubicSpline() {
  QORNurbsCurve form;
  form.degree = 3;
  form.poles = {0, 0, 8, 1, 2, 8, 3, 2, 9, 4, 0, 8, 6, 1, 8};
  form.knots = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
  return form;
}

// A quarter of the circle of radius 4 about (0, 0, -3), exactly, as a rational quadratic.
QORNurbsCurve QuarterCircle() {
  QORNurbsCurve form;
  form.degree = 2;
  form.poles = {4, 0, -3, 4, 4, -3, 0, 4, -3};
  form.weights = {1, std::sqrt(0.5), 1};
  form.knots = {0, 0, 0, 1, 1, 1};
  return form;
}

// Whether some edge read back has every sample on the curve (for a line: every sample within
// reach of double precision, OpenCASCADE samples an unbounded line out to 1e100).
bool SomeEdgeLiesOn(const stepcheck::OcctReport& occt, QORIExchangeCurve& curve, bool line = false) {
  for (const auto& samples : occt.edgeSamples) {
    bool all = !samples.empty();
    for (const P3& p : samples) {
      if (line && std::hypot(p[0], p[1], p[2]) > 1e6) continue;
      all = all && DistanceToCurve(curve, p, line) <= kTolerance;
    }
    if (all) return true;
  }
  return false;
}

using CurveWriters = WriterTest;

// Every curve kind, as a free element of a part, under every protocol that writes part
// geometry: one entity each in the product's geometric set, the B-spline knots merged, the
// circle placed as the host places it, and OpenCASCADE's points on the design's curves.
TEST_F(CurveWriters, FreeCurvesOfEveryKindReadBackOnTheDesignsCurves) {
  for (const char* protocol : kPartProtocols) {
    SCOPED_TRACE(protocol);
    DXSdaiModel* m = OpenProduct(protocol);
    auto representation = QORMake<QORExchangeMemBoundaryRepresentation>("curves");
    QORExchangeBodyBuilder b(*representation);
    QORExchangeMemLine& line = b.Line({1, 2, 3}, {2, 0, 0});
    QORExchangeMemCircle& circle = b.Circle({5, 0, 0}, {0, 0, 1}, {0, 1, 0}, 2);
    QORExchangeMemEllipse& ellipse = b.Ellipse({0, 5, 0}, {0, 0, 1}, {1, 1, 0}, 3, 1);
    QORExchangeMemBSplineCurve& spline = b.BSplineCurve(CubicSpline());
    QORExchangeMemBSplineCurve& arc = b.BSplineCurve(QuarterCircle());
    QORExchangeMemCircle& bounded = b.Circle({-5, 0, 0}, {0, 1, 1}, {0, 1, -1}, 1.5);
    bounded.SetRange(0.5, 2.0);

    for (QORExchangeMemCurve* c : std::initializer_list<QORExchangeMemCurve*>{&line, &circle, &ellipse, &spline, &arc})
      File(Handle(*c));
    // A trimmed curve over the curve's range.
    QORIExchangeElement_var trimmedWriter = WriterFor(Handle(bounded));
    auto* curveWriter = dynamic_cast<QORStepCurve*>(QORStepElement::WriterOf(trimmedWriter));
    ASSERT_NE(curveWriter, nullptr);
    curveWriter->SetTrimmedCurve();
    QORBaseUnknown_var boundedHandle = Handle(bounded);
    QORIExchangeInterface_var exchangeInterface(export_.Get());
    trimmedWriter->Create(boundedHandle, exchangeInterface);

    for (QORExchangeMemCurve* c : {static_cast<QORExchangeMemCurve*>(&line), static_cast<QORExchangeMemCurve*>(&circle),
                                   static_cast<QORExchangeMemCurve*>(&ellipse), static_cast<QORExchangeMemCurve*>(&spline),
                                   static_cast<QORExchangeMemCurve*>(&arc), static_cast<QORExchangeMemCurve*>(&bounded)})
      EXPECT_EQ(ResultCode(Handle(*c)), QORStepElement::kWritten) << c->IsA();
    ASSERT_NE(m, nullptr);

    const stepcheck::File file = Write(std::string("curves_") + protocol);
    const stepcheck::Navigator nav(file);
    EXPECT_EQ(file.ByEntity("LINE").size(), 1u);
    EXPECT_EQ(file.ByEntity("CIRCLE").size(), 2u);
    EXPECT_EQ(file.ByEntity("ELLIPSE").size(), 1u);
    EXPECT_EQ(nav.OfType("B_SPLINE_CURVE_WITH_KNOTS").size(), 2u);
    EXPECT_EQ(nav.OfType("RATIONAL_B_SPLINE_CURVE").size(), 1u);
    ASSERT_EQ(file.ByEntity("TRIMMED_CURVE").size(), 1u);
    std::vector<const stepcheck::Instance*> elements;
    for (const stepcheck::Instance* set : nav.OfType("GEOMETRIC_SET"))
      for (const stepcheck::Instance* e : nav.Refs(*set, "ELEMENTS")) elements.push_back(e);
    EXPECT_EQ(elements.size(), 6u) << "each curve filed once; the trimmed curve in place of its circle";

    for (const stepcheck::Instance* s : nav.OfType("B_SPLINE_CURVE_WITH_KNOTS")) {
      EXPECT_EQ(stepcheck::Text(nav.Attr(*s, "NAME")), "");
      EXPECT_EQ(nav.Attr(*s, "CURVE_FORM").As<stepcheck::Enum>().item, "UNSPECIFIED");
      EXPECT_EQ(nav.Attr(*s, "KNOT_SPEC").As<stepcheck::Enum>().item, "UNSPECIFIED");
      EXPECT_EQ(nav.Attr(*s, "SELF_INTERSECT").As<stepcheck::Enum>().item, "U");
      EXPECT_EQ(nav.Attr(*s, "CLOSED_CURVE").As<stepcheck::Enum>().item, "F");
      if (nav.IsKindOf(*s, "RATIONAL_B_SPLINE_CURVE")) continue;
      EXPECT_EQ(stepcheck::Numbers(nav.Attr(*s, "KNOTS")), (std::vector<double>{0, 0.5, 1}));
      EXPECT_EQ(stepcheck::Integers(nav.Attr(*s, "KNOT_MULTIPLICITIES")), (std::vector<std::int64_t>{4, 1, 4}));
    }
    // A circle has no reference direction, but for the one trimmed by its parameters: its
    // parameter 0 lies where the host's does (the arc read back below).
    for (const stepcheck::Instance* c : file.ByEntity("CIRCLE")) {
      const stepcheck::Instance* position = nav.Ref(*c, "POSITION");
      const bool trimmed = nav.Ref(*file.ByEntity("TRIMMED_CURVE")[0], "BASIS_CURVE") == c;
      EXPECT_EQ(nav.Attr(*position, "REF_DIRECTION").Is<stepcheck::Ref>(), trimmed);
    }
    const stepcheck::Instance& trimmed = *file.ByEntity("TRIMMED_CURVE")[0];
    EXPECT_EQ(stepcheck::Text(nav.Attr(trimmed, "NAME")), "Trimmed curve");

    const stepcheck::OcctReport occt = stepcheck::RunOcctCheck((dir_ / (std::string("curves_") + protocol + ".stp")).string());
    EXPECT_TRUE(occt.fails.empty()) << occt.FailText();
    EXPECT_EQ(occt.edges, 6);
    EXPECT_TRUE(SomeEdgeLiesOn(occt, line, true)) << "line";
    EXPECT_TRUE(SomeEdgeLiesOn(occt, circle)) << "circle";
    EXPECT_TRUE(SomeEdgeLiesOn(occt, ellipse)) << "ellipse";
    EXPECT_TRUE(SomeEdgeLiesOn(occt, spline)) << "B-spline";
    EXPECT_TRUE(SomeEdgeLiesOn(occt, arc)) << "rational B-spline";
    // The trimmed circle runs from the host's point at 0.5 to its point at 2.
    double start[3], end[3];
    bounded.Evaluate(0, 0.5, start);
    bounded.Evaluate(0, 2.0, end);
    bool arcFound = false;
    for (const auto& samples : occt.edgeSamples) {
      const P3& a = samples.front();
      const P3& z = samples.back();
      arcFound = arcFound || (std::hypot(a[0] - start[0], a[1] - start[1], a[2] - start[2]) <= kTolerance &&
                              std::hypot(z[0] - end[0], z[1] - end[1], z[2] - end[2]) <= kTolerance);
    }
    EXPECT_TRUE(arcFound) << "the trimmed circle between the host's points at 0.5 and 2";
    export_ = nullptr;
  }
}

// A curve used twice (two edges of it, or an edge and a swept surface) is written once; a trimmed
// curve adds only its TRIMMED_CURVE over the basis, trimmed in increasing order; an element of
// another type, a missing context and an unknown type write nothing.
TEST_F(CurveWriters, ReuseTrimmingAndResults) {
  OpenProduct("AP242E1");
  auto representation = QORMake<QORExchangeMemBoundaryRepresentation>("curves");
  QORExchangeBodyBuilder b(*representation);
  QORExchangeMemCircle& circle = b.Circle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 2);
  QORExchangeMemLine& line = b.Line({0, 0, 0}, {1, 0, 0});
  const QORBaseUnknown_var circleHandle = Handle(circle);

  DXSdaiAppInstance* first = Part(circleHandle);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Part(circleHandle), first) << "the second use refers to the first circle";
  EXPECT_EQ(ResultCode(circleHandle), QORStepElement::kWritten);

  circle.SetRange(5, 2);
  QORIExchangeElement_var writer = WriterFor(circleHandle);
  auto* curveWriter = dynamic_cast<QORStepCurve*>(QORStepElement::WriterOf(writer));
  ASSERT_NE(curveWriter, nullptr);
  curveWriter->SetTrimmedCurve();
  QORBaseUnknown_var e = circleHandle;
  DXSdaiAppInstance* trimmed = curveWriter->CreateInStep(e, export_.Get());
  ASSERT_NE(trimmed, nullptr);
  EXPECT_NE(trimmed, first);
  EXPECT_EQ(curveWriter->GetSdaiInstance(), first) << "the basis curve, reused";

  // A circle writer given a line: nothing, code 3.
  auto circleWriter = QORMake<QORStepCircle>();
  QORBaseUnknown_var lineHandle = Handle(line);
  EXPECT_EQ(circleWriter->CreateInStep(lineHandle, export_.Get()), nullptr);
  EXPECT_EQ(ResultCode(lineHandle), QORStepElement::kWrongInterface);
  EXPECT_EQ(circleWriter->CreateInStep(e, nullptr), nullptr) << "no context";

  // A mapping that knows no circles writes none, even through a circle writer.
  QORExchangeMapping::SetStaticMapping(QORMake<QORExchangeMapping>().Get());
  QORExchangeMemCircle& unknown = b.Circle({9, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1);
  QORBaseUnknown_var unknownHandle = Handle(unknown);
  EXPECT_EQ(QORMake<QORStepCircle>()->CreateInStep(unknownHandle, export_.Get()), nullptr);

  const stepcheck::File file = Write("reuse");
  ASSERT_EQ(file.ByEntity("CIRCLE").size(), 1u);
  ASSERT_EQ(file.ByEntity("TRIMMED_CURVE").size(), 1u);
  const stepcheck::Navigator nav(file);
  const stepcheck::Instance& t = *file.ByEntity("TRIMMED_CURVE")[0];
  EXPECT_EQ(nav.Ref(t, "BASIS_CURVE"), &file.Get(first->GetInstanceId()));
  EXPECT_EQ(creatortest::Render(nav.Attr(t, "TRIM_1")), "(PARAMETER_VALUE(2.))");
  EXPECT_EQ(creatortest::Render(nav.Attr(t, "TRIM_2")), "(PARAMETER_VALUE(5.))");
  EXPECT_EQ(nav.Attr(t, "SENSE_AGREEMENT").As<stepcheck::Enum>().item, "T");
  EXPECT_EQ(nav.Attr(t, "MASTER_REPRESENTATION").As<stepcheck::Enum>().item, "PARAMETER");
  EXPECT_TRUE(file.ByEntity("LINE").empty());
}

// B-spline data that do not make a B-spline: code 6, no entity, not a single control point,
// and the file stays valid with the good curve written beside them.
TEST_F(CurveWriters, InvalidBSplineDataWritesNothing) {
  struct Case {
    const char* what;
    int degree;
    std::vector<double> poles, weights, knots;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> four = {0, 0, 0, 1, 1, 0, 2, 1, 0, 3, 0, 0};
  const std::vector<double> bezier = {0, 0, 0, 0, 1, 1, 1, 1};
  const Case cases[] = {
      {"one knot too few", 3, four, {}, {0, 0, 0, 0, 1, 1, 1}},
      {"one knot too many", 3, four, {}, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}},
      {"degree 0", 0, four, {}, {0, 1, 2, 3, 4}},
      {"fewer points than the degree needs", 3, {0, 0, 0, 1, 1, 0, 2, 1, 0}, {}, {0, 0, 0, 0, 1, 1, 1}},
      {"decreasing knots", 2, four, {}, {0, 0, 0, 0.7, 0.5, 1, 1}},
      {"an inner knot of multiplicity above the degree", 1, four, {}, {0, 0, 0.5, 0.5, 1, 1}},
      {"an end knot of multiplicity above degree + 1", 1, {0, 0, 0, 1, 0, 0, 2, 0, 0}, {}, {0, 0, 0, 1, 1}},
      {"all knots equal", 3, four, {}, {1, 1, 1, 1, 1, 1, 1, 1}},
      {"an infinite knot", 3, four, {}, {0, 0, 0, 0, inf, inf, inf, inf}},
      {"a point not a number", 3, {0, 0, 0, 1, nan, 0, 2, 1, 0, 3, 0, 0}, {}, bezier},
      {"a weight of zero", 3, four, {1, 0, 1, 1}, bezier},
      {"a negative weight", 3, four, {1, -0.5, 1, 1}, bezier},
  };
  OpenProduct("AP214");
  auto representation = QORMake<QORExchangeMemBoundaryRepresentation>("bad");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QORNurbsCurve form;
    form.degree = c.degree;
    form.poles = c.poles;
    form.weights = c.weights;
    form.knots = c.knots;
    // A host that hands such data out; the design builder would refuse them.
    auto curve = QORMake<QORExchangeMemBSplineCurve>(form);
    representation->curves.push_back(curve);
    const QORBaseUnknown_var handle = Handle(*curve);
    File(handle);
    EXPECT_EQ(ResultCode(handle), QORStepElement::kInvalidBSpline);
  }
  QORExchangeBodyBuilder b(*representation);
  File(Handle(b.BSplineCurve(CubicSpline())));
  const stepcheck::File file = Write("invalid_curves");
  const stepcheck::Navigator nav(file);
  ASSERT_EQ(nav.OfType("B_SPLINE_CURVE_WITH_KNOTS").size(), 1u) << "only the good curve";
  int controlPoints = 0;
  for (const stepcheck::Instance* p : file.ByEntity("CARTESIAN_POINT"))
    controlPoints += stepcheck::Text(nav.Attr(*p, "NAME")) == "Control Point";
  EXPECT_EQ(controlPoints, 5);
}

}  // namespace
}  // namespace writertest
