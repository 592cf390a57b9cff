// The surface writers: every surface kind written through its writer into a product, read back
// by the schema check and by OpenCASCADE (which makes faces of bounded surfaces only, so each
// written surface is also referenced by a RECTANGULAR_TRIMMED_SURFACE over a patch of its
// parameters), whose points must lie on the design's surfaces; the entities and names each
// protocol gets; reuse of curves and surfaces written before; the swept surfaces' generatrix trim,
// made on a copy; the stand-alone plane's presentation; result codes and invalid B-spline data.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "QORDXStats.h"
#include "QORExchangeBodyBuilder.h"
#include "QORStepCurve.h"
#include "QORStepSurface.h"
#include "WriterTestSupport.h"
#include "checks/OcctCheck.h"
#include "checks/StepNav.h"

namespace writertest {
namespace {

constexpr const char* kPartProtocols[] = {"AP214", "AP242E1", "AP242E2", "AP242E3", "AP242E4"};
constexpr double kTolerance = 1e-9 * 100;  // of the design's size
constexpr double kPi = 3.14159265358979323846;

// "QORDXExportOffsetSurf" present for the life of the scope.
struct OffsetSurfacesExported {
  OffsetSurfacesExported() { setenv("QORDXExportOffsetSurf", "1", 1); }
  ~OffsetSurfacesExported() { unsetenv("QORDXExportOffsetSurf"); }
};

QORNurbsSurface BicubicPatch(double x) {
  QORNurbsSurface form;
  form.uDegree = form.vDegree = 3;
  form.uCount = form.vCount = 4;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) form.poles.insert(form.poles.end(), {x + i, double(j), (i == 1 || i == 2) && j == 2 ? 1.5 : 0.0});
  form.uKnots = form.vKnots = {0, 0, 0, 0, 1, 1, 1, 1};
  return form;
}

// An eighth of the sphere of radius 4 about (x, 0, 0): a rational surface.
QORNurbsSurface SphereOctant(double x) {
  QORNurbsCurve profile;
  profile.degree = 2;
  profile.poles = {x + 4, 0, 0, x + 4, 0, 4, x, 0, 4};
  profile.weights = {1, std::sqrt(0.5), 1};
  profile.knots = {0, 0, 0, 1, 1, 1};
  const double centre[3] = {x, 0, 0}, z[3] = {0, 0, 1};
  return QORNurbsRevolve(profile, centre, z, 0, kPi / 2);
}

bool SomeFaceLiesOn(const stepcheck::OcctReport& occt, QORIExchangeSurface& surface) {
  for (const auto& samples : occt.faceSamples) {
    bool all = !samples.empty();
    for (const P3& p : samples) all = all && DistanceToSurface(surface, p) <= kTolerance;
    if (all) return true;
  }
  return false;
}

using SurfaceWriters = WriterTest;

// Every surface kind under every protocol that writes part geometry.
TEST_F(SurfaceWriters, EverySurfaceKindReadsBackOnTheDesignsSurfaces) {
  const OffsetSurfacesExported offsets;
  for (const char* protocol : kPartProtocols) {
    SCOPED_TRACE(protocol);
    const bool ap214 = std::string_view(protocol) == "AP214";
    DXSdaiModel* m = OpenProduct(protocol);
    auto representation = QORMake<QORExchangeMemBoundaryRepresentation>("surfaces");
    QORExchangeBodyBuilder b(*representation);
    QORExchangeMemPlane& plane = b.Plane({0, 0, 1}, {0, 1, 1}, {1, 0, 0});
    QORExchangeMemCylinder& cylinder = b.Cylinder({10, 0, 0}, {0, 0, 1}, {0, 1, 0}, 2);
    cylinder.SetLimits(1, -5, 1 + 2 * kPi, 5);  // u starts at 1: so does the written reference direction
    QORExchangeMemCone& widening = b.Cone({20, 0, 0}, {0, 0, 1}, {1, 0, 0}, 2, 0.3);
    QORExchangeMemCone& narrowing = b.Cone({30, 0, 0}, {0, 0, 1}, {1, 0, 0}, 2, -0.3);
    QORExchangeMemSphere& sphere = b.Sphere({0, 10, 0}, {0, 0, 1}, {1, 0, 0}, 3);
    QORExchangeMemTorus& torus = b.Torus({0, 20, 0}, {0, 0, 1}, {1, 0, 0}, 4, 1);
    QORExchangeMemTorus& apple = b.Torus({0, 30, 0}, {0, 0, 1}, {1, 0, 0}, 2, 3);
    QORExchangeMemCircle& profile = b.Circle({5, 40, 0}, {0, 1, 0}, {1, 0, 0}, 1);
    QORExchangeMemRevolution& revolution = b.Revolution(profile, {0, 40, 0}, {0, 0, 1});
    QORExchangeMemEllipse& base = b.Ellipse({0, 50, 0}, {0, 0, 1}, {1, 0, 0}, 3, 1);
    QORExchangeMemExtrusion& extrusion = b.Extrusion(base, {0, 1, 3});
    QORExchangeMemCylinder& basis = b.Cylinder({40, 0, 0}, {0, 0, 1}, {1, 0, 0}, 2);
    QORExchangeMemOffset& offset = b.Offset(basis, 0.5);
    QORExchangeMemBSplineSurface& patch = b.BSplineSurface(BicubicPatch(50));
    QORExchangeMemBSplineSurface& octant = b.BSplineSurface(SphereOctant(60));
    QORExchangeMemSurface* surfaces[] = {&plane, &cylinder, &widening, &narrowing, &sphere, &torus, &apple,
                                         &revolution, &extrusion, &offset, &patch, &octant};

    // The degenerate torus outside AP214 sweeps its meridian: the patch goes along the meridian's
    // own parameters.
    double meridianRange[2] = {0.1, 0.9};
    if (!ap214) {
      QORIExchangeBSplineCurve_var meridian;
      ASSERT_EQ(apple.GetMeridian(meridian), S_OK);
      QORIExchangeCurve_var(meridian)->GetParameterRange(meridianRange[0], meridianRange[1]);
    }
    for (QORExchangeMemSurface* s : surfaces) {
      QORIExchangeElement_var writer = File(Handle(*s));
      DXSdaiAppInstance* written = QORStepElement::WriterOf(writer)->GetSdaiInstance();
      ASSERT_NE(written, nullptr) << s->IsA();
      EXPECT_EQ(ResultCode(Handle(*s)), QORStepElement::kWritten) << s->IsA();
      double v0 = 0.1, v1 = 0.9;
      if (s == &apple && !ap214) {
        const double span = meridianRange[1] - meridianRange[0];
        v0 = meridianRange[0] + 0.1 * span, v1 = meridianRange[0] + 0.9 * span;
      }
      DXSdaiAppInstance* patchOf = QORSdaiCreatorHelper(m, "RECTANGULAR_TRIMMED_SURFACE")
                                       .String("NAME", "patch")
                                       .Entity("BASIS_SURFACE", written)
                                       .Real("U1", 0.1)
                                       .Real("U2", 0.9)
                                       .Real("V1", v0)
                                       .Real("V2", v1)
                                       .Boolean("USENSE", true)
                                       .Boolean("VSENSE", true)
                                       .Instance();
      export_->StoreElement(patchOf, QORStepElement::kGeometricallyBoundedSurface);
    }

    const std::string name = std::string("surfaces_") + protocol;
    const stepcheck::File file = Write(name);
    const stepcheck::Navigator nav(file);
    const auto only = [&](const char* entity) -> const stepcheck::Instance& {
      const auto all = file.ByEntity(entity);
      EXPECT_EQ(all.size(), 1u) << entity;
      static const stepcheck::Instance none{};
      return all.empty() ? none : *all[0];
    };
    const auto nameOf = [&](const stepcheck::Instance& i) { return stepcheck::Text(nav.Attr(i, "NAME")); };
    EXPECT_EQ(file.ByEntity("PLANE").size(), 1u);
    EXPECT_EQ(file.ByEntity("CYLINDRICAL_SURFACE").size(), 2u);
    EXPECT_EQ(file.ByEntity("CONICAL_SURFACE").size(), 2u);
    EXPECT_EQ(nameOf(only("SPHERICAL_SURFACE")), "");
    EXPECT_EQ(nameOf(only("OFFSET_SURFACE")), "generated offset surface");
    EXPECT_EQ(nameOf(only("SURFACE_OF_LINEAR_EXTRUSION")), "generated tabulated cylinder");
    for (const stepcheck::Instance* c : file.ByEntity("CYLINDRICAL_SURFACE")) EXPECT_EQ(nameOf(*c), "generated cylinder");
    for (const stepcheck::Instance* c : file.ByEntity("CONICAL_SURFACE")) EXPECT_EQ(nameOf(*c), "Cone");
    if (ap214) {
      EXPECT_EQ(nameOf(only("TOROIDAL_SURFACE")), "homeo Torus");
      const stepcheck::Instance& degenerate = only("DEGENERATE_TOROIDAL_SURFACE");
      EXPECT_EQ(nav.Attr(degenerate, "SELECT_OUTER").As<stepcheck::Enum>().item, "T") << "the outer part";
      EXPECT_EQ(nameOf(only("SURFACE_OF_REVOLUTION")), "Surface of Revolution");
    } else {
      EXPECT_EQ(nameOf(only("TOROIDAL_SURFACE")), "homeo Torus");
      EXPECT_TRUE(file.ByEntity("DEGENERATE_TOROIDAL_SURFACE").empty());
      const auto revolutions = file.ByEntity("SURFACE_OF_REVOLUTION");
      ASSERT_EQ(revolutions.size(), 2u);
      bool meridian = false;
      for (const stepcheck::Instance* r : revolutions)
        if (nameOf(*r) == "homeo Torus") {
          meridian = nav.IsKindOf(*nav.Ref(*r, "SWEPT_CURVE"), "RATIONAL_B_SPLINE_CURVE");
          const stepcheck::Instance* axis = nav.Ref(*r, "AXIS_POSITION");
          EXPECT_EQ(stepcheck::Numbers(nav.Attr(*nav.Ref(*axis, "AXIS"), "DIRECTION_RATIOS")),
                    (std::vector<double>{-0.0, -0.0, -1.0}));
        }
      EXPECT_TRUE(meridian) << "the degenerate torus sweeps its meridian";
    }
    EXPECT_EQ(nav.OfType("B_SPLINE_SURFACE_WITH_KNOTS").size(), 2u);
    const stepcheck::Instance& rational = only("RATIONAL_B_SPLINE_SURFACE");
    EXPECT_EQ(nameOf(rational), "Rational BSpline Surface");
    for (const stepcheck::Instance* s : nav.OfType("B_SPLINE_SURFACE_WITH_KNOTS")) {
      EXPECT_EQ(nav.Attr(*s, "SURFACE_FORM").As<stepcheck::Enum>().item, "UNSPECIFIED");
      EXPECT_EQ(nav.Attr(*s, "KNOT_SPEC").As<stepcheck::Enum>().item, "UNSPECIFIED");
      if (s == &rational) continue;
      EXPECT_EQ(nameOf(*s), "");
      EXPECT_EQ(stepcheck::Numbers(nav.Attr(*s, "U_KNOTS")), (std::vector<double>{0, 1}));
      EXPECT_EQ(stepcheck::Integers(nav.Attr(*s, "V_MULTIPLICITIES")), (std::vector<std::int64_t>{4, 4}));
      // Four lists of four points, the first holding the points of u index 0.
      const stepcheck::Value& rows = nav.Attr(*s, "CONTROL_POINTS_LIST");
      ASSERT_EQ(rows.As<stepcheck::List>().items.size(), 4u);
      const stepcheck::Value& firstRow = rows.As<stepcheck::List>().items[0];
      ASSERT_EQ(firstRow.As<stepcheck::List>().items.size(), 4u);
      const stepcheck::Instance& p01 = file.Deref(firstRow.As<stepcheck::List>().items[1]);
      EXPECT_EQ(stepcheck::Numbers(nav.Attr(p01, "COORDINATES")), (std::vector<double>{50, 1, 0}));
    }
    // The narrowing cone is written widening along its reversed axis.
    std::vector<std::vector<double>> coneAxes;
    for (const stepcheck::Instance* c : file.ByEntity("CONICAL_SURFACE"))
      coneAxes.push_back(stepcheck::Numbers(nav.Attr(*nav.Ref(*nav.Ref(*c, "POSITION"), "AXIS"), "DIRECTION_RATIOS")));
    EXPECT_NE(std::find(coneAxes.begin(), coneAxes.end(), std::vector<double>{-0.0, -0.0, -1.0}), coneAxes.end());
    EXPECT_NE(std::find(coneAxes.begin(), coneAxes.end(), std::vector<double>{0.0, 0.0, 1.0}), coneAxes.end());

    const stepcheck::OcctReport occt = stepcheck::RunOcctCheck((dir_ / (name + ".stp")).string());
    EXPECT_TRUE(occt.fails.empty()) << occt.FailText();
    EXPECT_EQ(occt.faces, int(std::size(surfaces)) + 2) << "the patches, and the two B-spline surfaces themselves";
    for (QORExchangeMemSurface* s : surfaces) EXPECT_TRUE(SomeFaceLiesOn(occt, *s)) << s->IsA();
    export_ = nullptr;
  }
}

// Without "QORDXExportOffsetSurf" an offset surface is written as the B-spline form the host
// gives over its face; OpenCASCADE finds it on the offset.
TEST_F(SurfaceWriters, OffsetSurfacesAreBSplinesUnlessAsked) {
  DXSdaiModel* m = OpenProduct("AP242E2");
  auto representation = QORMake<QORExchangeMemBoundaryRepresentation>("offset");
  QORExchangeBodyBuilder b(*representation);
  QORExchangeMemSphere& basis = b.Sphere({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 3);
  QORExchangeMemOffset& offset = b.Offset(basis, 1);
  offset.SetLimits(0, 0, 1, 1);
  QORIExchangeElement_var writer = File(Handle(offset));
  EXPECT_NE(dynamic_cast<QORStepBSplineSurface*>(QORStepElement::WriterOf(writer)), nullptr);
  ASSERT_NE(m, nullptr);
  const stepcheck::File file = Write("offset_bspline");
  const stepcheck::Navigator nav(file);
  EXPECT_TRUE(file.ByEntity("OFFSET_SURFACE").empty());
  EXPECT_TRUE(file.ByEntity("SPHERICAL_SURFACE").empty());
  ASSERT_EQ(nav.OfType("B_SPLINE_SURFACE_WITH_KNOTS").size(), 1u);
  const stepcheck::OcctReport occt = stepcheck::RunOcctCheck((dir_ / "offset_bspline.stp").string());
  EXPECT_TRUE(occt.fails.empty()) << occt.FailText();
  ASSERT_EQ(occt.faces, 1);
  EXPECT_TRUE(SomeFaceLiesOn(occt, offset));
}

// What was written is referred to again: the circle of an edge as a swept curve, a surface as the
// basis of two offsets; the generatrix trim cuts a duplicate and leaves the host's surface whole.
TEST_F(SurfaceWriters, ReuseAndTheGeneratrixTrimOnACopy) {
  const OffsetSurfacesExported offsets;
  OpenProduct("AP242E1");
  auto representation = QORMake<QORExchangeMemBoundaryRepresentation>("reuse");
  QORExchangeBodyBuilder b(*representation);
  QORExchangeMemCircle& circle = b.Circle({5, 0, 0}, {0, 1, 0}, {1, 0, 0}, 1);
  DXSdaiAppInstance* edgeCircle = Part(Handle(circle));  // as an edge writes it
  ASSERT_NE(edgeCircle, nullptr);
  QORExchangeMemRevolution& revolution = b.Revolution(circle, {0, 0, 0}, {0, 0, 1});
  QORExchangeMemExtrusion& extrusion = b.Extrusion(circle, {0, 1, 0});
  QORExchangeMemPlane& plane = b.Plane({0, 0, 0}, {0, 0, 1});
  DXSdaiAppInstance* facePlane = Part(Handle(plane));  // as a face writes it
  ASSERT_NE(facePlane, nullptr);
  EXPECT_EQ(QORStepElement::ReusableInstance(Handle(plane), export_.Get()), facePlane);
  QORExchangeMemOffset& above = b.Offset(plane, 1);
  QORExchangeMemOffset& below = b.Offset(plane, -1);
  for (QORExchangeMemSurface* s : std::initializer_list<QORExchangeMemSurface*>{&revolution, &extrusion, &above, &below})
    ASSERT_NE(Part(Handle(*s)), nullptr) << s->IsA();

  // Trimmed generatrices: the host's surface keeps its swept curve.
  QORExchangeMemCircle& arc = b.Circle({0, 9, 0}, {0, 1, 0}, {1, 0, 0}, 1);
  QORExchangeMemRevolution& trimmable = b.Revolution(arc, {0, 9, 0}, {0, 0, 1});
  trimmable.SetGeneratrixTrim(true).SetLimits(0, 0.5, 2 * kPi, 2);
  QORExchangeMemFace& face = b.Face(&trimmable, {});
  QORIExchangeElement_var writer = WriterFor(Handle(trimmable));
  auto* surfaceWriter = dynamic_cast<QORStepSurface*>(QORStepElement::WriterOf(writer));
  ASSERT_NE(surfaceWriter, nullptr);
  surfaceWriter->SetFace(QORIExchangeFace_var(&face));
  surfaceWriter->SetFace(nullptr);
  EXPECT_TRUE(surfaceWriter->GetFace()) << "an empty handle keeps the face";
  QORBaseUnknown_var trimmableHandle = Handle(trimmable);
  DXSdaiAppInstance* trimmed = surfaceWriter->CreateInStep(trimmableHandle, export_.Get());
  ASSERT_NE(trimmed, nullptr);
  double axis[3], point[3], start, end;
  QORIExchangeCurve_var swept;
  trimmable.GetRevolution(axis, point, start, end, swept);
  EXPECT_EQ(QORBaseUnknown_var(swept).Get(), Handle(arc).Get()) << "the host's surface is left as it was";
  double limits[2][2];
  trimmable.GetParameterLimits(limits[0], limits[1]);
  EXPECT_EQ(limits[0][1], 0.5);
  EXPECT_EQ(limits[1][1], 2.0);

  const stepcheck::File file = Write("reuse_surfaces");
  const stepcheck::Navigator nav(file);
  EXPECT_EQ(file.ByEntity("CIRCLE").size(), 1u) << "one circle for the edge and both swept surfaces";
  EXPECT_EQ(file.ByEntity("PLANE").size(), 1u) << "one basis for both offsets";
  const auto offsetsWritten = file.ByEntity("OFFSET_SURFACE");
  ASSERT_EQ(offsetsWritten.size(), 2u);
  for (const stepcheck::Instance* o : offsetsWritten)
    EXPECT_EQ(nav.Ref(*o, "BASIS_SURFACE"), &file.Get(facePlane->GetInstanceId()));
  for (const stepcheck::Instance* r : file.ByEntity("SURFACE_OF_REVOLUTION")) {
    const stepcheck::Instance* curve = nav.Ref(*r, "SWEPT_CURVE");
    if (r == &file.Get(trimmed->GetInstanceId()))
      EXPECT_TRUE(nav.IsKindOf(*curve, "B_SPLINE_CURVE")) << "the duplicate's cut generatrix";
    else
      EXPECT_EQ(curve, &file.Get(edgeCircle->GetInstanceId()));
  }
  EXPECT_EQ(nav.Ref(*file.ByEntity("SURFACE_OF_LINEAR_EXTRUSION").at(0), "SWEPT_CURVE"),
            &file.Get(edgeCircle->GetInstanceId()));
}

// A stand-alone plane (construction geometry) gets its style, layer and visibility when colours
// and layers are asked for, nothing of them otherwise; a planar face's plane never does.
TEST_F(SurfaceWriters, StandAlonePlanesCarryTheirPresentation) {
  for (const bool colours : {true, false}) {
    SCOPED_TRACE(colours);
    ASSERT_EQ(QORStepSettings::Instance().Set("colors_layers", colours ? "1" : "0"), S_OK);
    ASSERT_EQ(QORStepSettings::Instance().Set("generic_naming", "1"), S_OK);
    DXSdaiModel* m = OpenProduct("AP242E4");
    auto representation = QORMake<QORExchangeMemBoundaryRepresentation>("planes");
    QORExchangeBodyBuilder b(*representation);
    QORExchangeMemPlane& standAlone = b.Plane({0, 0, 0}, {0, 0, 1});
    standAlone.SetConstruction(true).SetColour(0, 0, 1).SetLayer(7).SetShow(false).SetName("datum plane");
    QORExchangeMemPlane& planar = b.Plane({0, 0, 5}, {0, 0, 1});
    planar.SetColour(1, 0, 0).SetLayer(8).SetModelerId(42).SetIdentifier("face-plane");
    DXSdaiAppInstance* datum = QORStepElement::WriterOf(File(Handle(standAlone)))->GetSdaiInstance();
    DXSdaiAppInstance* face = Part(Handle(planar));
    ASSERT_TRUE(datum && face);
    // Every plane is registered for links and gets its identifier attribute.
    EXPECT_EQ(QORStepTools::GetSTEPGeoByZorbId(42), face);
    CreateUUIDAttribute_apply(m);
    CreateMDGPROfListOfSIFace(m, context_);
    const stepcheck::File file = Write(colours ? "planes_presented" : "planes_bare");
    const stepcheck::Navigator nav(file);
    EXPECT_EQ(stepcheck::Text(nav.Attr(file.Get(datum->GetInstanceId()), "NAME")), "datum plane");
    // A plane is named by its property, an unnamed one too.
    EXPECT_EQ(stepcheck::Text(nav.Attr(file.Get(face->GetInstanceId()), "NAME")), "");
    const auto uuids = file.ByEntity("V5_UUID_ATTRIBUTE");
    ASSERT_EQ(uuids.size(), 1u);
    EXPECT_EQ(nav.Refs(*uuids[0], "IDENTIFIED_ITEM"), std::vector<const stepcheck::Instance*>{&file.Get(face->GetInstanceId())});
    const auto styled = file.ByEntity("STYLED_ITEM");
    const auto layers = file.ByEntity("PRESENTATION_LAYER_ASSIGNMENT");
    const auto invisible = file.ByEntity("INVISIBILITY");
    if (!colours) {
      EXPECT_TRUE(styled.empty() && layers.empty() && invisible.empty());
    } else {
      ASSERT_EQ(styled.size(), 1u);
      EXPECT_EQ(stepcheck::Text(nav.Attr(*styled[0], "NAME")), " ");
      EXPECT_EQ(nav.Ref(*styled[0], "ITEM"), &file.Get(datum->GetInstanceId()));
      ASSERT_EQ(layers.size(), 1u);
      EXPECT_EQ(stepcheck::Text(nav.Attr(*layers[0], "NAME")), "7");
      EXPECT_EQ(nav.Refs(*layers[0], "ASSIGNED_ITEMS"),
                std::vector<const stepcheck::Instance*>{&file.Get(datum->GetInstanceId())});
      ASSERT_EQ(invisible.size(), 1u);
      EXPECT_EQ(nav.Refs(*invisible[0], "INVISIBLE_ITEMS"), std::vector<const stepcheck::Instance*>{styled[0]});
    }
    export_ = nullptr;
    DeleteColourExported();  // as the representation document does at its end
    AllocateColourExported();
  }
}

// The result codes of the surface writers' failures, and what each leaves written.
TEST_F(SurfaceWriters, FailuresRecordTheirCodesAndWriteNothing) {
  QORDXStats stats;
  OpenProduct("AP242E1");
  auto representation = QORMake<QORExchangeMemBoundaryRepresentation>("failures");
  QORExchangeBodyBuilder b(*representation);

  // Not a surface: code 3 from the base; not a cylinder: code 3 from the cylinder writer.
  QORExchangeMemLine& line = b.Line({0, 0, 0}, {1, 0, 0});
  QORBaseUnknown_var lineHandle = Handle(line);
  auto cylinderWriter = QORMake<QORStepCylinder>();
  EXPECT_EQ(cylinderWriter->CreateInStep(lineHandle, export_.Get()), nullptr);
  EXPECT_EQ(ResultCode(lineHandle), QORStepElement::kWrongInterface);
  QORExchangeMemPlane& plane = b.Plane({0, 0, 0}, {0, 0, 1});
  QORBaseUnknown_var planeHandle = Handle(plane);
  EXPECT_EQ(cylinderWriter->CreateSurfaceStep(planeHandle, export_.Get()), nullptr);
  EXPECT_EQ(ResultCode(planeHandle), QORStepElement::kWrongInterface);
  EXPECT_EQ(cylinderWriter->CreateInStep(planeHandle, nullptr), nullptr);
  EXPECT_EQ(ResultCode(planeHandle), QORStepElement::kNotWritten);

  // A failing write clears what an earlier one left.
  auto planeWriter = QORMake<QORStepPlane>();
  ASSERT_NE(planeWriter->CreateInStep(planeHandle, export_.Get()), nullptr);
  EXPECT_EQ(planeWriter->CreateInStep(lineHandle, export_.Get()), nullptr);
  EXPECT_EQ(planeWriter->GetSdaiInstance(), nullptr);

  // A torus whose radii make none.
  auto impossible = QORMake<QORExchangeMemTorus>(std::array<double, 3>{0, 0, 0}.data(),
                                                 std::array<double, 3>{0, 0, 1}.data(),
                                                 std::array<double, 3>{1, 0, 0}.data(), -2.0, -1.0);
  EXPECT_EQ(Part(Handle(*impossible)), nullptr);
  EXPECT_EQ(ResultCode(Handle(*impossible)), QORStepElement::kNotWritten);

  // A swept curve without a writer (a polyline's writer is another's): code 4.
  QORExchangeMemPolyLine& polyline = b.PolyLine({0, 0, 0, 1, 0, 1, 2, 0, 0});
  QORExchangeMemExtrusion& extrusion = b.Extrusion(polyline, {0, 1, 0});
  if (!QORStepElement::ConstructWriter(Handle(polyline))) {
    EXPECT_EQ(Part(Handle(extrusion)), nullptr);
    EXPECT_EQ(ResultCode(Handle(extrusion)), QORStepElement::kSubElementMissing);
  }

  // No B-spline form over its limits (an empty box): code 6.
  QORExchangeMemOffset& flat = b.Offset(b.Sphere({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1), 1);
  flat.SetLimits(1, 1, 1, 1);
  EXPECT_EQ(Part(Handle(flat)), nullptr);
  EXPECT_EQ(ResultCode(Handle(flat)), QORStepElement::kInvalidBSpline);

  // B-spline data that do not make a B-spline: code 6, nothing of them written.
  struct Case {
    const char* what;
    QORNurbsSurface form;
  };
  std::vector<Case> cases;
  {
    QORNurbsSurface f = BicubicPatch(0);
    f.vKnots = {0, 0, 0, 1, 1, 1, 1};
    cases.push_back({"a knot too few in v", f});
    f = BicubicPatch(0);
    f.uKnots = {0, 0, 0, 0, 2, 1, 1, 1};
    cases.push_back({"decreasing u knots", f});
    f = BicubicPatch(0);
    f.poles[7] = std::numeric_limits<double>::infinity();
    cases.push_back({"an infinite point", f});
    f = BicubicPatch(0);
    f.weights.assign(16, 1.0);
    f.weights[5] = 0;
    cases.push_back({"a weight of zero", f});
    f = BicubicPatch(0);
    f.uDegree = 0;
    cases.push_back({"degree 0 in u", f});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto bad = QORMake<QORExchangeMemBSplineSurface>(c.form);
    representation->surfaces.push_back(bad);
    File(Handle(*bad));
    EXPECT_EQ(ResultCode(Handle(*bad)), QORStepElement::kInvalidBSpline);
  }
  // Every CreateInStep was counted, those that failed too.
  EXPECT_EQ(stats.GetCounter(37), 6.0 + double(cases.size()) + (QORStepElement::ConstructWriter(Handle(polyline)) ? 0 : 1));

  const stepcheck::File file = Write("failures");
  const stepcheck::Navigator nav(file);
  EXPECT_TRUE(nav.OfType("B_SPLINE_SURFACE_WITH_KNOTS").empty());
  EXPECT_TRUE(nav.OfType("TOROIDAL_SURFACE").empty());
  for (const stepcheck::Instance* p : file.ByEntity("CARTESIAN_POINT"))
    EXPECT_NE(stepcheck::Text(nav.Attr(*p, "NAME")), "Control Point");
}

}  // namespace
}  // namespace writertest
