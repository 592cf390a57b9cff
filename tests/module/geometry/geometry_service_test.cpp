// The geometry writer service as a component: its lifecycle through the STEP tools, the facades
// without a service or a model, the operations it does not provide, and its traces and timer.
#include <fstream>
#include <functional>
#include <sstream>

#include "GeometryTestSupport.h"
#include "QORDXStats.h"
#include "QORDXTrace.h"
#include "QORDictionary.h"
#include "STEPCreateGeometry.h"

namespace geometrytest {
namespace {

constexpr double kOrigin[3] = {0, 0, 0};
constexpr double kZ[3] = {0, 0, 1};
constexpr double kX[3] = {1, 0, 0};
constexpr double kLine[6] = {0, 0, 0, 1, 0, 0};
constexpr double kKnots[4] = {0, 0, 1, 1};
constexpr double kNet[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
constexpr double kKnots2[4] = {0, 0, 1, 1};
constexpr double kWeights[4] = {1, 1, 1, 1};

// One call of every served facade, on the model given.
const std::vector<std::pair<const char*, std::function<DXSdaiAppInstance*(DXSdaiModel*)>>>& ServedFacades() {
  static const std::vector<std::pair<const char*, std::function<DXSdaiAppInstance*(DXSdaiModel*)>>> kCalls = {
      {"point", [](DXSdaiModel* m) { return CreateSdaiCartesianPoint(m, "p", kOrigin); }},
      {"direction", [](DXSdaiModel* m) { return CreateSdaiDirection(m, "d", kZ); }},
      {"vector", [](DXSdaiModel* m) { return CreateSdaiVector(m, "v", kZ); }},
      {"axis1", [](DXSdaiModel* m) { return CreateSdaiAxis1Placement(m, "a", kOrigin, kZ); }},
      {"axis2", [](DXSdaiModel* m) { return CreateSdaiAxis2Placement3D(m, "a", kOrigin, kZ, kX); }},
      {"axis2 instance", [](DXSdaiModel* m) { return CreateSdaiAxis2Placement3D(m, "a", nullptr); }},
      {"line", [](DXSdaiModel* m) { return CreateSdaiLine(m, "l", kOrigin, kX); }},
      {"circle", [](DXSdaiModel* m) { return CreateSdaiCircle(m, "c", 1.0, kOrigin, kZ, kX); }},
      {"ellipse", [](DXSdaiModel* m) { return CreateSdaiEllipse(m, "e", 2.0, 1.0, kOrigin, kZ, kX); }},
      {"polyline",
       [](DXSdaiModel* m) {
         DXSdaiAggrInstance* points = nullptr;
         return CreateSdaiPolyline(m, "pl", points);
       }},
      {"trimmed by points", [](DXSdaiModel* m) { return CreateSdaiTrimmedCurve(m, "t", nullptr, nullptr, nullptr, 1); }},
      {"trimmed by parameters", [](DXSdaiModel* m) { return CreateSdaiTrimmedCurve(m, "t", nullptr, 0.0, 1.0, 1); }},
      {"plane", [](DXSdaiModel* m) { return CreateSdaiPlane(m, "pl", kOrigin, kZ, kX); }},
      {"cylinder", [](DXSdaiModel* m) { return CreateSdaiCylinder(m, "cy", 1.0, kOrigin, kZ, kX); }},
      {"cone", [](DXSdaiModel* m) { return CreateSdaiCone(m, "co", 1.0, 0.5, kOrigin, kZ, kX); }},
      {"sphere", [](DXSdaiModel* m) { return CreateSdaiSphere(m, "s", 1.0, kOrigin, kZ, kX); }},
      {"torus", [](DXSdaiModel* m) { return CreateSdaiTorus(m, "to", 3.0, 1.0, kOrigin, kZ, kX, 0); }},
      {"extrusion", [](DXSdaiModel* m) { return CreateSdaiSurfaceOfExtrusion(m, "ex", nullptr, kZ); }},
      {"revolution", [](DXSdaiModel* m) { return CreateSdaiSurfaceOfRevolution(m, "re", nullptr, kOrigin, kZ); }},
      {"offset", [](DXSdaiModel* m) { return CreateSdaiOffsetSurface(m, "of", nullptr, 1.0); }},
      {"b-spline curve", [](DXSdaiModel* m) { return CreateSdaiBSplineCurve(m, "bc", 1, 2, kLine, 0, 4, kKnots); }},
      {"nurbs curve",
       [](DXSdaiModel* m) { return CreateSdaiNurbsCurve(m, "nc", 1, 2, kLine, kWeights, 0, 4, kKnots); }},
      {"b-spline surface",
       [](DXSdaiModel* m) { return CreateSdaiBSplineSurface(m, "bs", 1, 1, 2, 2, kNet, 0, 0, 4, 4, kKnots, kKnots2); }},
      {"nurbs surface",
       [](DXSdaiModel* m) {
         return CreateSdaiNurbsSurface(m, "ns", 1, 1, 2, 2, kNet, kWeights, 0, 0, 4, 4, kKnots, kKnots2);
       }},
  };
  return kCalls;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using GeometryService = GeometryTest;

TEST_F(GeometryService, FacadesNeedTheServiceAndAModel) {
  DXSdaiModel*& m = Open("AP214");
  ASSERT_EQ(QORStepTools::DeleteWriteGeometryService(), S_OK);
  EXPECT_EQ(QORStepTools::GetWriteGeometryService(), nullptr);
  for (const auto& [what, call] : ServedFacades()) EXPECT_EQ(call(m), nullptr) << what << " without a service";
  EXPECT_EQ(m->GetInstanceCount(), 0u);

  ASSERT_EQ(QORStepTools::CreateWriteGeometryService(), S_OK);
  EXPECT_EQ(QORStepTools::CreateWriteGeometryService(), S_FALSE);  // the save's service stays
  for (const auto& [what, call] : ServedFacades()) EXPECT_EQ(call(nullptr), nullptr) << what << " without a model";
  // With both, every served facade writes its entity (the trims and the offset refer to nothing,
  // which the run-time reports; that is not what is tested here).
  for (const auto& [what, call] : ServedFacades()) EXPECT_NE(call(m), nullptr) << what;
  TakeEvents();
}

TEST_F(GeometryService, ComponentIsMadeByNameAndAnswersTheInterface) {
  QORISDAIWriteGeometry_var service = QORStepTools::GetWriteGeometryService();
  ASSERT_NE(service, nullptr);
  EXPECT_STREQ(service->IsA(), "STEPCreateGeometry");
  EXPECT_STREQ(service->GetMetaObject()->Library(), "Tervalon");
  EXPECT_STREQ(service->GetMetaObject()->Base()->Name(), "QORBaseUnknown");
  EXPECT_EQ(QORISDAIWriteGeometry::MetaObject()->Kind(), QORMetaKind::Interface);
  // The pair is registered with its tie, so the dictionary can also hand out the interface.
  void* answer = nullptr;
  ASSERT_EQ(QORDictionary::CreateImplementation("STEPCreateGeometry", QORISDAIWriteGeometry::kIID, &answer), S_OK);
  auto tied = QORISDAIWriteGeometry_var::Adopt(static_cast<QORISDAIWriteGeometry*>(answer));
  DXSdaiModel*& m = Open("AP214");
  DXSdaiAppInstance* point = nullptr;
  EXPECT_EQ(tied->CreateSdaiCartesianPoint(point, m, kOrigin, "tied"), S_OK);
  EXPECT_NE(point, nullptr);
}

TEST_F(GeometryService, OperationsNotProvidedLeaveTheirOutInstanceAlone) {
  DXSdaiModel*& m = Open("AP214");
  QORISDAIWriteGeometry_var s = QORStepTools::GetWriteGeometryService();
  DXSdaiAppInstance* const sentinel = reinterpret_cast<DXSdaiAppInstance*>(0x10);
  DXSdaiAppInstance* out = sentinel;
  QORListPtrDXSdaiAppInstance voids;
  const double depth = 1.0;
  const std::vector<std::pair<const char*, std::function<HRESULT()>>> calls = {
      {"2D point", [&] { return s->CreateSdaiCartesianPoint2D(out, m, kOrigin, "p"); }},
      {"14", [&] { return s->Reserved14(out, m, 1, 1, kOrigin, 1, "x"); }},
      {"extrusion 2", [&] { return s->CreateSdaiSurfaceOfExtrusion(out, m, nullptr, kZ, kZ, kZ, kZ, 1.0, kZ, "x"); }},
      {"revolution 2", [&] { return s->CreateSdaiSurfaceOfRevolution(out, m, nullptr, kZ, kZ, kZ, kZ, kZ, "x"); }},
      {"28", [&] { return s->Reserved28(out, m, 1, 1, kOrigin, 1, "x"); }},
      {"29", [&] { return s->Reserved29(out, m, 1, 1, kOrigin, 1, kOrigin, "x"); }},
      {"31", [&] { return s->Reserved31(out, m, 1, 1, kOrigin, 1, 1, kOrigin, kOrigin, "x"); }},
      {"32", [&] { return s->Reserved32(out, m); }},
      {"33", [&] { return s->Reserved33(out, m); }},
      {"34", [&] { return s->Reserved34(out, m); }},
      {"35", [&] { return s->Reserved35(out, m, "a", "b"); }},
      {"IFC closed profile", [&] { return s->CreateSdaiIFCArbitraryClosedProfileDef(out, m, nullptr, "x"); }},
      {"IFC extruded",
       [&] { return s->CreateSdaiIFCExtrudedAreaSolid(out, m, nullptr, kZ, depth, kOrigin, kZ, kX, "x"); }},
      {"IFC voids", [&] { return s->CreateSdaiIFCArbitraryProfileDefWithVoids(out, m, nullptr, voids, "x"); }},
      {"IFC revolved",
       [&] { return s->CreateSdaiIFCRevolvedAreaSolid(out, m, nullptr, kZ, kZ, depth, kOrigin, kZ, kX, "x"); }},
      {"IFC swept disk",
       [&] { return s->CreateSdaiIFCSweptDiskSolid(out, m, nullptr, depth, depth, depth, depth, "x"); }},
      {"IFC point list", [&] { return s->CreateSdaiIFCCartesianPointList3D(m, 1, kOrigin, out); }},
      {"42", [&] { return s->Reserved42(out, m, "a", "b"); }},
      {"43", [&] { return s->Reserved43(out, m); }},
      {"44", [&] { return s->Reserved44(out, m, "a", "b"); }},
  };
  for (const auto& [what, call] : calls) {
    EXPECT_EQ(call(), E_NOTIMPL) << what;
    EXPECT_EQ(out, sentinel) << what;
  }
  // Their facades return null and write nothing.
  DXSdaiAppInstance* result = nullptr;
  EXPECT_EQ(CreateSdaiCartesianPoint2D(m, "p", kOrigin), nullptr);
  EXPECT_EQ(CreateSdaiSurfaceOfExtrusion(m, nullptr, kZ, kZ, kZ, kZ, 1.0, kZ, "x"), nullptr);
  EXPECT_EQ(CreateSdaiSurfaceOfRevolution(m, nullptr, kZ, kZ, kZ, kZ, kZ, "x"), nullptr);
  EXPECT_EQ(CreateSdaiTrimmedSurface(m, "x", nullptr, 0, 1, 0, 1, 1, 1), nullptr);
  EXPECT_EQ(CreateSdaiIFCArbitraryClosedProfileDef(m, nullptr, "x"), nullptr);
  EXPECT_EQ(CreateSdaiIFCArbitraryProfileDefWithVoids(m, nullptr, voids, "x"), nullptr);
  EXPECT_EQ(CreateSdaiIFCExtrudedAreaSolid(m, nullptr, kZ, depth, kOrigin, kZ, kX, "x"), nullptr);
  EXPECT_EQ(CreateSdaiIFCRevolvedAreaSolid(m, nullptr, kZ, kZ, depth, kOrigin, kZ, kX, "x"), nullptr);
  EXPECT_EQ(CreateSdaiIFCSweptDiskSolid(m, nullptr, depth, depth, depth, depth, "x"), nullptr);
  EXPECT_EQ(CreateSdaiIFCCartesianPointList3D(m, 1, kOrigin, result), nullptr);
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(m->GetInstanceCount(), 0u);
}

// Traces the operations of one call into a file and returns the text.
template <class Call>
std::string Traced(const std::string& path, Call&& call) {
  QORDXTrace& trace = GetStepTrace();
  const std::string previousTarget = trace.GetTarget();
  const int previousLevel = trace.GetLevel();
  EXPECT_EQ(trace.SetTarget(path), S_OK);
  trace.SetLevel(10);
  call();
  trace.Flush();
  trace.SetTarget(previousTarget);
  trace.SetLevel(previousLevel);
  return ReadText(path);
}

TEST_F(GeometryService, StartAndEndLinesNameEachOperationAndOnlyTheCurvesAndSurfacesAreTimed) {
  DXSdaiModel*& m = Open("AP214");
  const std::string path = (dir_ / "trace.txt").string();
  QORDXStats stats;
  ASSERT_EQ(QORDXStats::QORDXStatsCurrent, &stats);
  DXSdaiAppInstance* circle = nullptr;
  const std::string circleTrace = Traced(path, [&] { circle = CreateSdaiCircle(m, "c", 1.0, kOrigin, kZ, nullptr); });
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circleTrace,
            "Start STEPCreateGeometry::CreateSdaiCircle\n"
            "Start STEPCreateGeometry::CreateSdaiAxis2Placement3D\n"
            "Start STEPCreateGeometry::CreateSdaiCartesianPoint\n"
            "End STEPCreateGeometry::CreateSdaiCartesianPoint\n"
            "Start STEPCreateGeometry::CreateSdaiDirection\n"
            "End STEPCreateGeometry::CreateSdaiDirection\n"
            "End STEPCreateGeometry::CreateSdaiAxis2Placement3D\n"
            "End STEPCreateGeometry::CreateSdaiCircle\n");
  EXPECT_EQ(stats.GetTimerCount(23), 1);  // the placement, point and direction are not timed

  const std::string trimTrace =
      Traced(path, [&] { CreateSdaiTrimmedCurve(m, "t", circle, 0.0, 1.0, 1); });
  EXPECT_EQ(trimTrace,
            "Start STEPCreateGeometry::CreateSdaiTrimmedCurve\n"
            "\n End STEPCreateGeometry::CreateSdaiTrimmedCurve\n");
  EXPECT_EQ(stats.GetTimerCount(23), 2);

  // A failing operation still ends its line; a missing definition of the rational surface is
  // also reported at level 6.
  DXSdaiModel*& ifc = OpenSchema("IFC4");
  const std::string failed = Traced(path, [&] {
    EXPECT_EQ(CreateSdaiNurbsSurface(ifc, "ns", 1, 1, 2, 2, kNet, kWeights, 0, 0, 4, 4, kKnots, kKnots2), nullptr);
  });
  EXPECT_EQ(failed,
            "Start STEPCreateGeometry::CreateSdaiNurbsSurface\n"
            "<E> CreateSdaiNurbsSurface: erreur dans SdaiModel->GetEntityDefinition\n"
            "End STEPCreateGeometry::CreateSdaiNurbsSurface\n");
  EXPECT_EQ(ifc->GetInstanceCount(), 0u);
}

TEST_F(GeometryService, WithoutStatisticsTheLinesAreStillWritten) {
  ASSERT_EQ(QORDXStats::QORDXStatsCurrent, nullptr);
  DXSdaiModel*& m = Open("AP214");
  const std::string text = Traced((dir_ / "trace.txt").string(), [&] { CreateSdaiDirection(m, "d", kZ); });
  EXPECT_EQ(text, "Start STEPCreateGeometry::CreateSdaiDirection\nEnd STEPCreateGeometry::CreateSdaiDirection\n");
}

}  // namespace
}  // namespace geometrytest
