// The geometry writer service of IFC output: the IFC entities of points, placements, curves and
// planes, in three dimensions and, while the curve-dimension holder says so, in two; profiles
// and swept solids always in three; lengths in the unit of the settings; what each schema lacks.
// Every written model passes the schema check.
#include <functional>

#include "GeometryTestSupport.h"
#include "QORStepExportHolders.h"
#include "checks/StepNav.h"

namespace geometrytest {
namespace {

constexpr double kOrigin[3] = {0, 0, 0};
constexpr double kZ[3] = {0, 0, 1};
constexpr double kX[3] = {1, 0, 0};

class IfcGeometryService : public GeometryTest {
 protected:
  void TearDown() override {
    QORStep2D3DCurve::GetInstance()->SetCurveDim(3);
    GeometryTest::TearDown();
  }
  // The instance as written, its references followed one level.
  static std::string Text(const stepcheck::File& file, const DXSdaiAppInstance* instance) {
    return instance ? creatortest::Render(file.Get(instance->GetInstanceId())) : "(null)";
  }
  static std::string Text(const stepcheck::File& file, const stepcheck::Value& ref) {
    return creatortest::Render(file.Deref(ref));
  }
};

// Points, placements and curves in three dimensions, lengths in metres.
TEST_F(IfcGeometryService, ThreeDimensionalEntitiesInTheUnitOfTheSettings) {
  DXSdaiModel* m = OpenWithService("IFC4");
  ASSERT_EQ(QORStepSettings::Instance().Set("unit", "4"), S_OK);
  const double p[3] = {1000, 2000, -3000};
  const double d[3] = {0, 2, 0};
  struct Made {
    const char* what;
    DXSdaiAppInstance* instance;
    const char* text;
  };
  DXSdaiAppInstance* a = CreateSdaiCartesianPoint(m, "a", p);
  DXSdaiAppInstance* b = CreateSdaiCartesianPoint(m, "b", kOrigin);
  DXSdaiAppInstance* circle = CreateSdaiCircle(m, "c", 1000.0, kOrigin, kZ, kX);
  const Made made[] = {
      {"point", a, "IFCCARTESIANPOINT((1.,2.,-3.))"},
      {"direction", CreateSdaiDirection(m, "d", d), "IFCDIRECTION((0.,2.,0.))"},
      {"vector", CreateSdaiVector(m, "v", d), nullptr},
      {"line", CreateSdaiLine(m, "l", p, d), nullptr},
      {"circle", circle, nullptr},
      {"ellipse", CreateSdaiEllipse(m, "e", 2000.0, 1000.0, kOrigin, kZ, kX), nullptr},
      {"axis1", CreateSdaiAxis1Placement(m, "a1", kOrigin, kZ), nullptr},
      {"axis2", CreateSdaiAxis2Placement3D(m, "a2", p, kZ, kX), nullptr},
      {"axis2 at a point", CreateSdaiAxis2Placement3D(m, "a2", a), nullptr},
      {"plane", CreateSdaiPlane(m, "pl", kOrigin, kZ, kX), nullptr},
      {"trimmed by parameters", CreateSdaiTrimmedCurve(m, "t", circle, 0.0, 1.5, 1), nullptr},
      {"trimmed by points", CreateSdaiTrimmedCurve(m, "t", circle, a, b, 0), nullptr},
  };
  const stepcheck::File file = Write("three");
  for (const Made& x : made) {
    SCOPED_TRACE(x.what);
    ASSERT_NE(x.instance, nullptr);
    if (x.text) {
      EXPECT_EQ(Text(file, x.instance), x.text);
    }
  }
  const auto& vector = file.Get(made[2].instance->GetInstanceId()).Params();
  EXPECT_EQ(Text(file, vector[0]), "IFCDIRECTION((0.,1.,0.))");
  EXPECT_DOUBLE_EQ(stepcheck::Number(vector[1]), 0.002);
  const auto& line = file.Get(made[3].instance->GetInstanceId()).Params();
  EXPECT_EQ(Text(file, line[0]), "IFCCARTESIANPOINT((1.,2.,-3.))");
  const auto& c = file.Get(circle->GetInstanceId()).Params();
  EXPECT_EQ(file.Deref(c[0]).Name(), "IFCAXIS2PLACEMENT3D");
  EXPECT_DOUBLE_EQ(stepcheck::Number(c[1]), 1.0);
  EXPECT_EQ(creatortest::Render(file.Get(made[10].instance->GetInstanceId()).Params()[1]),
            "(IFCPARAMETERVALUE(0.))");
  EXPECT_EQ(creatortest::Render(file.Get(made[10].instance->GetInstanceId()).Params()[4]), ".PARAMETER.");
  EXPECT_EQ(creatortest::Render(file.Get(made[11].instance->GetInstanceId()).Params()[4]), ".CARTESIAN.");
  EXPECT_EQ(file.Get(made[7].instance->GetInstanceId()).Params().size(), 3u);

  // Nothing of zero length, and no STEP entity.
  EXPECT_EQ(CreateSdaiDirection(m, "d", kOrigin), nullptr);
  EXPECT_EQ(CreateSdaiCircle(m, "c", 0.0, kOrigin, kZ, kX), nullptr);
  EXPECT_EQ(CreateSdaiCylinder(m, "cy", 1.0, kOrigin, kZ, kX), nullptr);
}

// While a profile is written, points, directions, placements and curves lie in its plane;
// solids and their placements stay three-dimensional.
TEST_F(IfcGeometryService, TwoDimensionsWhileTheHolderSaysSo) {
  for (const char* schema : {"IFC2X3", "IFC4", "IFC4X3_ADD2"}) {
    SCOPED_TRACE(schema);
    DXSdaiModel* m = OpenWithService(schema);
    QORStep2D3DCurve::GetInstance()->SetCurveDim(2);
    const double p[3] = {1, 2, 3};
    DXSdaiAppInstance* point = CreateSdaiCartesianPoint(m, "p", p);
    DXSdaiAppInstance* circle = CreateSdaiCircle(m, "c", 5.0, p, kZ, kX);
    DXSdaiAppInstance* line = CreateSdaiLine(m, "l", p, kX);
    DXSdaiAppInstance* profile = CreateSdaiIFCArbitraryClosedProfileDef(m, circle, "closed profile");
    const double direction[3] = {0, 0, 1};
    DXSdaiAppInstance* solid = CreateSdaiIFCExtrudedAreaSolid(m, profile, direction, -10.0, p, kZ, kX, "e");
    QORStep2D3DCurve::GetInstance()->SetCurveDim(3);
    DXSdaiAppInstance* later = CreateSdaiCartesianPoint(m, "p", p);
    const stepcheck::File file = Write(std::string("two_") + schema);
    EXPECT_EQ(Text(file, point), "IFCCARTESIANPOINT((1.,2.))");
    EXPECT_EQ(Text(file, later), "IFCCARTESIANPOINT((1.,2.,3.))");
    ASSERT_NE(circle, nullptr);
    const auto& placement = file.Deref(file.Get(circle->GetInstanceId()).Params()[0]);
    EXPECT_EQ(placement.Name(), "IFCAXIS2PLACEMENT2D");
    EXPECT_EQ(Text(file, placement.Params()[0]), "IFCCARTESIANPOINT((1.,2.))");
    EXPECT_EQ(Text(file, placement.Params()[1]), "IFCDIRECTION((1.,0.))");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(Text(file, file.Deref(file.Get(line->GetInstanceId()).Params()[1]).Params()[0]), "IFCDIRECTION((1.,0.))");
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(Text(file, profile), "IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,'closed profile'," + creatortest::Ref(circle) + ")");
    // A negative depth extrudes the other way; the placement and direction are three-dimensional.
    ASSERT_NE(solid, nullptr);
    const auto& s = file.Get(solid->GetInstanceId()).Params();
    EXPECT_EQ(file.Deref(s[1]).Name(), "IFCAXIS2PLACEMENT3D");
    EXPECT_EQ(Text(file, file.Deref(s[1]).Params()[0]), "IFCCARTESIANPOINT((1.,2.,3.))");
    EXPECT_EQ(Text(file, s[2]), "IFCDIRECTION((-0.,-0.,-1.))");
    EXPECT_DOUBLE_EQ(stepcheck::Number(s[3]), 10.0);
  }
}

// Profiles with voids, revolved and swept-disk solids, B-splines and point lists, by schema.
TEST_F(IfcGeometryService, ProfilesSolidsAndWhatEachSchemaLacks) {
  constexpr double kLine[6] = {0, 0, 0, 1, 0, 0};
  constexpr double kKnots[4] = {0, 0, 1, 1};
  constexpr double kWeights[2] = {1, 2};
  for (const char* schema : {"IFC2X3", "IFC4", "IFC4X3_ADD2"}) {
    SCOPED_TRACE(schema);
    const bool ifc4 = std::string_view(schema) != "IFC2X3";
    DXSdaiModel* m = OpenWithService(schema);
    QORStep2D3DCurve::GetInstance()->SetCurveDim(2);
    DXSdaiAppInstance* outer = CreateSdaiCircle(m, "c", 10.0, kOrigin, kZ, kX);
    DXSdaiAppInstance* inner = CreateSdaiCircle(m, "c", 4.0, kOrigin, kZ, kX);
    QORListPtrDXSdaiAppInstance voids;
    EXPECT_EQ(CreateSdaiIFCArbitraryProfileDefWithVoids(m, outer, voids, "v"), nullptr);  // no void
    voids.Append(inner);
    DXSdaiAppInstance* tube = CreateSdaiIFCArbitraryProfileDefWithVoids(m, outer, voids, "profile with voids");
    const double axisPoint[3] = {30, 0, 0}, axisDirection[3] = {0, 1, 0};
    DXSdaiAppInstance* revolved =
        CreateSdaiIFCRevolvedAreaSolid(m, tube, axisDirection, axisPoint, 1.5, kOrigin, kZ, kX, "r");
    QORStep2D3DCurve::GetInstance()->SetCurveDim(3);
    DXSdaiAppInstance* directrix = CreateSdaiLine(m, "l", kOrigin, kZ);
    DXSdaiAppInstance* disk = CreateSdaiIFCSweptDiskSolid(m, directrix, 2.0, 0.0, 0.0, 50.0, "d");
    DXSdaiAppInstance* pipe = CreateSdaiIFCSweptDiskSolid(m, directrix, 2.0, 1.0, 0.0, 50.0, "d");
    DXSdaiAppInstance* spline = CreateSdaiBSplineCurve(m, "b", 1, 2, kLine, 0, 4, kKnots);
    DXSdaiAppInstance* nurbs = CreateSdaiNurbsCurve(m, "n", 1, 2, kLine, kWeights, 0, 4, kKnots);
    DXSdaiAppInstance* list = nullptr;
    CreateSdaiIFCCartesianPointList3D(m, 2, kLine, list);
    const stepcheck::File file = Write(std::string("solids_") + schema);

    ASSERT_NE(tube, nullptr);
    EXPECT_EQ(Text(file, tube), "IFCARBITRARYPROFILEDEFWITHVOIDS(.AREA.,'profile with voids'," + creatortest::Ref(outer) +
                                    ",(" + creatortest::Ref(inner) + "))");
    ASSERT_NE(revolved, nullptr);
    const auto& axis = file.Deref(file.Get(revolved->GetInstanceId()).Params()[2]);
    EXPECT_EQ(Text(file, axis.Params()[0]), "IFCCARTESIANPOINT((30.,0.,0.))");
    EXPECT_EQ(Text(file, axis.Params()[1]), "IFCDIRECTION((0.,1.,0.))");
    EXPECT_DOUBLE_EQ(stepcheck::Number(file.Get(revolved->GetInstanceId()).Params()[3]), 1.5);
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(Text(file, disk), "IFCSWEPTDISKSOLID(" + creatortest::Ref(directrix) + ",2.,$,0.,50.)");
    EXPECT_EQ(Text(file, pipe), "IFCSWEPTDISKSOLID(" + creatortest::Ref(directrix) + ",2.,1.,0.,50.)");
    // IFC2X3 has neither B-splines with knots nor point lists.
    EXPECT_EQ(spline != nullptr, ifc4);
    EXPECT_EQ(nurbs != nullptr, ifc4);
    EXPECT_EQ(list != nullptr, ifc4);
    if (!ifc4) continue;
    const auto& b = file.Get(spline->GetInstanceId()).Params();
    EXPECT_EQ(creatortest::Render(b[0]), "1");
    EXPECT_EQ(creatortest::Render(b[5]), "(2,2)");
    EXPECT_EQ(creatortest::Render(b[6]), "(0.,1.)");
    EXPECT_EQ(creatortest::Render(file.Get(nurbs->GetInstanceId()).Params()[8]), "(1.,2.)");
    EXPECT_EQ(creatortest::Render(file.Get(list->GetInstanceId()).Params()[0]), "((0.,0.,0.),(1.,0.,0.))");
  }
}

}  // namespace
}  // namespace geometrytest
