// Real models round trip: shapes made with OpenCASCADE go through shape2design and the example
// host, and OpenCASCADE's STEP reader reads the file back. Every solid comes back valid with the
// source's shells, faces, edges and vertices and its volume, area and centre of mass within 1e-6
// (of the value; of the model's size for the centre); an assembly comes back with the names of
// its products and components and their placements. Every file passes the schema check.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepFilletAPI_MakeChamfer.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepGProp.hxx>
#include <BRepOffsetAPI_MakePipe.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <GeomAPI_PointsToBSplineSurface.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <STEPCAFControl_Controller.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <gp_Circ.hxx>
#include <gp_Elips.hxx>
#include <gp_Trsf.hxx>

#include "checks/IfcCheck.h"
#include "checks/OcctCheck.h"
#include "checks/OcctSolidFigures.h"
#include "checks/StepCheck.h"
#include "checks/TessRead.h"
#include "module/FileReadBack.h"

// OpenCASCADE keeps its caches until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libTK\n"; }

namespace {

namespace fs = std::filesystem;
using stepcheck::OcctReport;
using stepcheck::OcctSolid;

// ---------------------------------------------------------------------------------------------
// The source's own figures, to compare the read-back with

double ModelSize(const TopoDS_Shape& shape) {
  Bnd_Box box;
  BRepBndLib::Add(shape, box, false);
  return box.IsVoid() ? 1.0 : std::sqrt(box.SquareExtent());
}

// The solids read back against the source's: valid, the same counts, the same mass properties.
void ExpectSameSolids(const std::vector<OcctSolid>& read, const std::vector<OcctSolid>& source, double size) {
  ASSERT_EQ(read.size(), source.size()) << "solids";
  for (std::size_t i = 0; i < source.size(); ++i) {
    SCOPED_TRACE("solid " + std::to_string(i + 1));
    const OcctSolid &r = read[i], &s = source[i];
    ASSERT_TRUE(s.valid) << "the source solid is invalid: the model is wrong";
    EXPECT_TRUE(r.valid) << "BRepCheck";
    EXPECT_EQ(r.shells, s.shells);
    EXPECT_EQ(r.faces, s.faces);
    EXPECT_EQ(r.edges, s.edges);
    EXPECT_EQ(r.vertices, s.vertices);
    EXPECT_NEAR(r.volume, s.volume, 1e-6 * std::abs(s.volume));
    EXPECT_NEAR(r.area, s.area, 1e-6 * s.area);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(r.centroid[k], s.centroid[k], 1e-6 * size) << "centroid " << k;
  }
}

// ---------------------------------------------------------------------------------------------
// The models

TopoDS_Wire WireOf(const TopoDS_Edge& edge) { return BRepBuilderAPI_MakeWire(edge).Wire(); }

Handle(Geom_BSplineCurve) Interpolated(const std::vector<gp_Pnt>& points, bool periodic) {
  Handle(TColgp_HArray1OfPnt) array = new TColgp_HArray1OfPnt(1, static_cast<int>(points.size()));
  for (std::size_t i = 0; i < points.size(); ++i) array->SetValue(static_cast<int>(i) + 1, points[i]);
  GeomAPI_Interpolate interpolation(array, periodic, 1e-9);
  interpolation.Perform();
  return interpolation.Curve();
}

TopoDS_Shape Box() { return BRepPrimAPI_MakeBox(gp_Pnt(-5, -10, 0), 10, 20, 30).Shape(); }
TopoDS_Shape Cylinder() { return BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(1, 2, 3), gp_Dir(0, 1, 1)), 4, 12).Shape(); }
TopoDS_Shape Cone() {
  return BRepPrimAPI_MakeCone(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0.3, -0.2, 1), gp_Dir(1, 0, -0.3)), 4, 1.5, 6).Shape();
}
TopoDS_Shape ConeWithApex() { return BRepPrimAPI_MakeCone(gp_Ax2(gp_Pnt(2, 0, 1), gp_Dir(0, 0, -1)), 3, 0, 5).Shape(); }
TopoDS_Shape Sphere() { return BRepPrimAPI_MakeSphere(gp_Pnt(2, -1, 0.5), 3.5).Shape(); }
TopoDS_Shape Torus() { return BRepPrimAPI_MakeTorus(gp_Ax2(gp_Pnt(0, 2, 0), gp_Dir(1, 1, 1)), 6, 1.5).Shape(); }

// A Bezier curve in the xz plane from (5, 0, 0) to (8, 0, 9).
TopoDS_Edge BezierSide() {
  TColgp_Array1OfPnt poles(1, 4);
  poles(1) = gp_Pnt(5, 0, 0);
  poles(2) = gp_Pnt(9, 0, 3);
  poles(3) = gp_Pnt(6, 0, 6);
  poles(4) = gp_Pnt(8, 0, 9);
  return BRepBuilderAPI_MakeEdge(new Geom_BezierCurve(poles)).Edge();
}

// A profile with a Bezier side, turned about the z axis by `angle`.
TopoDS_Shape Revolution(double angle) {
  BRepBuilderAPI_MakeWire wire(BezierSide(),
                               BRepBuilderAPI_MakeEdge(gp_Pnt(8, 0, 9), gp_Pnt(0, 0, 9)).Edge(),
                               BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 9), gp_Pnt(0, 0, 0)).Edge(),
                               BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(5, 0, 0)).Edge());
  const TopoDS_Face profile = BRepBuilderAPI_MakeFace(wire.Wire()).Face();
  return BRepPrimAPI_MakeRevol(profile, gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), angle).Shape();
}
TopoDS_Shape FullRevolution() { return Revolution(2 * std::numbers::pi); }
TopoDS_Shape PartRevolution() { return Revolution(0.6 * std::numbers::pi); }

// An arc of a circle of radius 3 about a point 2 from the z axis, which it crosses, turned about
// that axis between two flat caps: a surface of revolution of a circle.
TopoDS_Shape RevolvedArc() {
  const double r = 3, t = 1.2;
  const gp_Pnt top(2 + r * std::cos(t), 0, r * std::sin(t)), bottom(2 + r * std::cos(t), 0, -r * std::sin(t));
  const gp_Circ tube(gp_Ax2(gp_Pnt(2, 0, 0), gp_Dir(0, -1, 0), gp_Dir(1, 0, 0)), r);
  BRepBuilderAPI_MakeWire wire(BRepBuilderAPI_MakeEdge(tube, bottom, top).Edge(),
                               BRepBuilderAPI_MakeEdge(top, gp_Pnt(0, 0, top.Z())).Edge(),
                               BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, top.Z()), gp_Pnt(0, 0, bottom.Z())).Edge(),
                               BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, bottom.Z()), bottom).Edge());
  const TopoDS_Face profile = BRepBuilderAPI_MakeFace(wire.Wire()).Face();
  return BRepPrimAPI_MakeRevol(profile, gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 2 * std::numbers::pi).Shape();
}

// A closed periodic B-spline profile pushed along a slant: surfaces of linear extrusion.
TopoDS_Shape Extrusion() {
  std::vector<gp_Pnt> points;
  for (int i = 0; i < 5; ++i) points.emplace_back(5 * std::cos(1.2 * i), 4 * std::sin(1.2 * i) + 0.3 * i, 0);
  const TopoDS_Face profile = BRepBuilderAPI_MakeFace(WireOf(BRepBuilderAPI_MakeEdge(Interpolated(points, true)).Edge())).Face();
  return BRepPrimAPI_MakePrism(profile, gp_Vec(1, 2, 7)).Shape();
}

Handle(Geom_BSplineSurface) Patch() {
  TColgp_Array2OfPnt points(1, 5, 1, 4);
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 4; ++j) points(i, j) = gp_Pnt(4 * i, 5 * j, std::sin(i) * std::cos(j) * 2);
  return GeomAPI_PointsToBSplineSurface(points).Surface();
}

// A face on the offset of a B-spline patch, extruded: offset surfaces on both ends.
TopoDS_Shape OffsetSlab() {
  const TopoDS_Face face = BRepBuilderAPI_MakeFace(new Geom_OffsetSurface(Patch(), -0.75), 1e-7).Face();
  return BRepPrimAPI_MakePrism(face, gp_Vec(0, 0, 3)).Shape();
}

// A lofted solid through a circle, a tilted ellipse and a smaller circle: B-spline surfaces.
TopoDS_Shape Loft() {
  BRepOffsetAPI_ThruSections loft(true, false);
  loft.AddWire(WireOf(BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 10)).Edge()));
  loft.AddWire(WireOf(BRepBuilderAPI_MakeEdge(gp_Elips(gp_Ax2(gp_Pnt(2, 0, 15), gp_Dir(0, 0.1, 1)), 14, 6)).Edge()));
  loft.AddWire(WireOf(BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(0, 3, 30), gp_Dir(0, 0, 1)), 5)).Edge()));
  loft.Build();
  return loft.Shape();
}

// A circle swept along a B-spline spine.
TopoDS_Shape Sweep() {
  const Handle(Geom_BSplineCurve) spine =
      Interpolated({gp_Pnt(0, 0, 0), gp_Pnt(10, 5, 10), gp_Pnt(20, 0, 25), gp_Pnt(30, -5, 30)}, false);
  gp_Pnt start;
  gp_Vec tangent;
  spine->D1(spine->FirstParameter(), start, tangent);
  const TopoDS_Face profile =
      BRepBuilderAPI_MakeFace(WireOf(BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(start, gp_Dir(tangent)), 2)).Edge())).Face();
  return BRepOffsetAPI_MakePipe(WireOf(BRepBuilderAPI_MakeEdge(spine).Edge()), profile).Shape();
}

TopoDS_Shape Block() { return BRepPrimAPI_MakeBox(20, 20, 20).Shape(); }
TopoDS_Shape Drill() { return BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(10, 10, -5), gp_Dir(0, 0, 1)), 4, 30).Shape(); }
TopoDS_Shape Cut() { return BRepAlgoAPI_Cut(Block(), Drill()).Shape(); }
// A corner of the block cut away by a sphere.
TopoDS_Shape CutCorner() { return BRepAlgoAPI_Cut(Block(), BRepPrimAPI_MakeSphere(gp_Pnt(20, 20, 20), 6).Shape()).Shape(); }
// A boss on the block's top.
TopoDS_Shape Fuse() {
  return BRepAlgoAPI_Fuse(Block(), BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(10, 10, 15), gp_Dir(0, 0, 1)), 5, 12).Shape())
      .Shape();
}
// The block's vertical edges cut off by a cylinder about its axis.
TopoDS_Shape Common() {
  return BRepAlgoAPI_Common(Block(), BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(10, 10, -5), gp_Dir(0, 0, 1)), 12, 30).Shape())
      .Shape();
}
// A cavity: a solid of two shells.
TopoDS_Shape Void() { return BRepAlgoAPI_Cut(Block(), BRepPrimAPI_MakeSphere(gp_Pnt(11, 10, 9), 4).Shape()).Shape(); }

TopoDS_Shape Fillet() {
  const TopoDS_Shape block = Block();
  BRepFilletAPI_MakeFillet fillet(block);
  for (TopExp_Explorer ex(block, TopAbs_EDGE); ex.More(); ex.Next()) fillet.Add(3.0, TopoDS::Edge(ex.Current()));
  return fillet.Shape();
}
TopoDS_Shape Chamfer() {
  const TopoDS_Shape block = Block();
  BRepFilletAPI_MakeChamfer chamfer(block);
  for (TopExp_Explorer ex(block, TopAbs_EDGE); ex.More(); ex.Next()) chamfer.Add(2.0, TopoDS::Edge(ex.Current()));
  return chamfer.Shape();
}
// The drilled block with both rims of its hole rounded: toroidal fillets.
TopoDS_Shape RoundedHole() {
  const TopoDS_Shape drilled = Cut();
  BRepFilletAPI_MakeFillet fillet(drilled);
  for (TopExp_Explorer ex(drilled, TopAbs_EDGE); ex.More(); ex.Next()) {
    double first, last;
    const Handle(Geom_Curve) curve = BRep_Tool::Curve(TopoDS::Edge(ex.Current()), first, last);
    if (!curve.IsNull() && curve->IsKind(STANDARD_TYPE(Geom_Circle))) fillet.Add(1.5, TopoDS::Edge(ex.Current()));
  }
  return fillet.Shape();
}

// A cylinder mirrored: its geometry on an indirect axis system.
TopoDS_Shape Mirrored() {
  gp_Trsf mirror;
  mirror.SetMirror(gp_Ax2(gp_Pnt(0, 1, 0), gp_Dir(0, 1, 0.2)));
  return BRepBuilderAPI_Transform(BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 3, 5).Shape(),
                                  mirror, true)
      .Shape();
}

// A plate with `holes` round holes of slightly different radii, on a square grid.
TopoDS_Shape Plate(int holes) {
  const int side = static_cast<int>(std::ceil(std::sqrt(holes)));
  const double width = 10.0 * side;
  BRepBuilderAPI_MakeFace face(BRepBuilderAPI_MakePolygon(gp_Pnt(0, 0, 0), gp_Pnt(width, 0, 0), gp_Pnt(width, width, 0),
                                                          gp_Pnt(0, width, 0), true)
                                   .Wire());
  for (int i = 0; i < holes; ++i) {
    // Clockwise seen from above: an inner loop of the face.
    const gp_Circ rim(gp_Ax2(gp_Pnt(5 + 10 * (i % side), 5 + 10 * (i / side), 0), gp_Dir(0, 0, -1)), 2 + 0.001 * i);
    face.Add(WireOf(BRepBuilderAPI_MakeEdge(rim).Edge()));
  }
  return BRepPrimAPI_MakePrism(face.Face(), gp_Vec(0, 0, 5)).Shape();
}
TopoDS_Shape PlateWithHoles() { return Plate(1000); }

struct Model {
  const char* name;
  std::function<TopoDS_Shape()> make;
  // Variables the example host runs with.
  std::string environment = {};
};
void PrintTo(const Model& model, std::ostream* out) { *out << model.name; }

const Model kModels[] = {
    {"box", Box},
    {"cylinder", Cylinder},
    {"cone", Cone},
    {"cone_apex", ConeWithApex},
    {"sphere", Sphere},
    {"torus", Torus},
    {"revolution", FullRevolution},
    {"revolution_part", PartRevolution},
    {"revolved_arc", RevolvedArc},
    {"extrusion", Extrusion},
    // Faces on offset surfaces take the host's B-spline form of them, even where free offset
    // surfaces are written as such.
    {"offset", OffsetSlab},
    {"offset_free_offsets_asked", OffsetSlab, "QORDXExportOffsetSurf=1"},
    {"mirrored", Mirrored},
    {"cut", Cut},
    {"cut_corner", CutCorner},
    {"fuse", Fuse},
    {"common", Common},
    {"void", Void},
    {"fillet", Fillet},
    {"chamfer", Chamfer},
    {"rounded_hole", RoundedHole},
    {"loft", Loft},
    {"sweep", Sweep},
    {"plate_1000_holes", PlateWithHoles},
};

// The protocols each model is written in.
const std::string kProtocols[] = {"AP203", "AP214", "AP242E4"};

// ---------------------------------------------------------------------------------------------
// The road: shape2design, the example host, the reader

class RoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "_" + test->name();
    std::replace(name.begin(), name.end(), '/', '_');
    _Dir = fs::temp_directory_path() / ("roundtrip_" + std::to_string(getpid()) + "_" + name);
    fs::remove_all(_Dir);
    fs::create_directories(_Dir);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(_Dir);
  }

  std::string Path(const std::string& name) const { return (_Dir / name).string(); }

  // Runs `program` with `args` (and the variables of `environment`, "NAME=VALUE ..."); fails the
  // test, with what the program said, unless it exits with 0.
  void Run(const std::string& program, const std::vector<std::string>& args, const std::string& environment = {}) const {
    std::string command = environment + " " + stepcheck::ShellQuote(program);
    for (const std::string& a : args) command += " " + stepcheck::ShellQuote(a);
    const fs::path log = _Dir / "run.log";
    command += " >" + stepcheck::ShellQuote(log.string()) + " 2>&1";
    const int status = std::system(command.c_str());
    const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ASSERT_EQ(exitCode, 0) << command << "\n" << readback::ReadAll(log);
  }

  // The model through shape2design and the example host, and the file read back: it passes the
  // schema check, and OpenCASCADE reads and transfers it without a fail.
  OcctReport Export(const std::string& model, const std::string& protocol, const std::vector<std::string>& settings = {},
                    const std::string& environment = {}) {
    const std::string design = Path("design.json"), output = Path("out_" + protocol + ".stp");
    if (!fs::exists(design)) {
      Run(SHAPE2DESIGN_TOOL, {model, design});
      if (::testing::Test::HasFatalFailure()) return {};
    }
    std::vector<std::string> args = {"--set", "protocol=" + protocol};
    for (const std::string& s : settings) args.insert(args.end(), {"--set", s});
    args.insert(args.end(), {design, output});
    Run(STEPEXPORT_HOST, args, environment);
    if (::testing::Test::HasFatalFailure()) return {};
    const std::vector<std::string> faults = stepcheck::Check(stepcheck::ReadFile(output));
    EXPECT_TRUE(faults.empty()) << faults.size() << " schema faults, the first: " << faults.front();
    OcctReport report = stepcheck::RunOcctCheck(output);
    EXPECT_TRUE(report.fails.empty()) << report.FailText();
    EXPECT_EQ(report.transfer, "done");
    EXPECT_EQ(report.undefinedCount, 0);
    return report;
  }

  fs::path _Dir;
};

class Solids : public RoundTrip, public ::testing::WithParamInterface<std::tuple<Model, std::string>> {};

TEST_P(Solids, ComeBackAsTheyWere) {
  const auto& [model, protocol] = GetParam();
  const TopoDS_Shape shape = model.make();
  const std::vector<OcctSolid> source = stepcheck::SolidFigures(shape);
  ASSERT_FALSE(source.empty());
  const std::string path = Path(std::string(model.name) + ".brep");
  ASSERT_TRUE(BRepTools::Write(shape, path.c_str()));
  const OcctReport read = Export(path, protocol, {}, model.environment);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  EXPECT_TRUE(read.valid) << "BRepCheck of the whole shape";
  ExpectSameSolids(read.solidProperties, source, ModelSize(shape));
}

// Settings that change the values written: lengths in other units come back in millimetres.
TEST_F(RoundTrip, OtherUnitsComeBackInMillimetres) {
  struct Row {
    const char* model;
    std::function<TopoDS_Shape()> make;
    std::vector<std::string> settings;
    const char* fileUnit;  // as the reader names it
  };
  const Row rows[] = {
      {"rounded_hole", RoundedHole, {"unit=1"}, "INCH"},
      {"sweep", Sweep, {"unit=4"}, "METRE"},
      {"revolution", PartRevolution, {"unit=5"}, "MICROMETRE"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.model) + " " + row.settings.front());
    const TopoDS_Shape shape = row.make();
    const std::string path = Path(std::string(row.model) + ".brep");
    ASSERT_TRUE(BRepTools::Write(shape, path.c_str()));
    fs::remove(Path("design.json"));
    const OcctReport read = Export(path, "AP242E4", row.settings);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EXPECT_EQ(read.lengthUnit, row.fileUnit);
    ExpectSameSolids(read.solidProperties, stepcheck::SolidFigures(shape), ModelSize(shape));
  }
}

// Lone faces, which a reader cannot turn to agree with neighbours: each faces where its source
// faces in every protocol. A surface of revolution (a Bezier profile turned half round) and a
// torus that crosses its axis (major radius 2, minor 3: written where the protocol has no
// degenerate torus as the surface of revolution of its meridian), each once as made and once
// reversed, moved apart.
TEST_F(RoundTrip, LoneRevolvedFacesFaceTheirWay) {
  const TopoDS_Shape revolved =
      BRepPrimAPI_MakeRevol(BezierSide(), gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), std::numbers::pi).Shape();
  const TopoDS_Shape crossing =
      BRepBuilderAPI_MakeFace(new Geom_ToroidalSurface(gp_Ax3(gp_Pnt(30, 0, 0), gp_Dir(0, 0, 1)), 2, 3), 0,
                              2 * std::numbers::pi, -1.2, 1.2, 1e-7)
          .Face();
  std::vector<TopoDS_Face> faces;
  for (const TopoDS_Shape& shape : {revolved, crossing}) {
    gp_Trsf away;
    away.SetTranslation(gp_Vec(0, 40, 0));
    for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
      faces.push_back(TopoDS::Face(ex.Current()));
      faces.push_back(TopoDS::Face(ex.Current().Reversed().Moved(TopLoc_Location(away))));
    }
  }
  TopoDS_Compound compound;
  BRep_Builder builder;
  builder.MakeCompound(compound);
  for (const TopoDS_Face& f : faces) builder.Add(compound, f);
  const std::string path = Path("faces.brep");
  ASSERT_TRUE(BRepTools::Write(compound, path.c_str()));
  const double tolerance = 1e-6 * ModelSize(compound);
  for (const std::string& protocol : kProtocols) {
    SCOPED_TRACE(protocol);
    const OcctReport read = Export(path, protocol);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_EQ(read.faceSamples.size(), faces.size());
    for (std::size_t i = 0; i < faces.size(); ++i) {
      SCOPED_TRACE("face " + std::to_string(i));
      // The source face's point and normal at the middle of its parameters.
      const BRepAdaptor_Surface source(faces[i]);
      double u0, u1, v0, v1;
      BRepTools::UVBounds(faces[i], u0, u1, v0, v1);
      gp_Pnt p;
      gp_Vec du, dv;
      source.D1((u0 + u1) / 2, (v0 + v1) / 2, p, du, dv);
      gp_Vec n = du.Crossed(dv).Normalized();
      if (faces[i].Orientation() == TopAbs_REVERSED) n.Reverse();
      bool found = false;
      for (std::size_t f = 0; f < read.faceSamples.size() && !found; ++f)
        for (std::size_t k = 0; k < read.faceSamples[f].size() && !found; ++k) {
          const auto& q = read.faceSamples[f][k];
          if (p.Distance(gp_Pnt(q[0], q[1], q[2])) > tolerance || !read.faceNormals[f][k]) continue;
          found = true;
          const auto& m = *read.faceNormals[f][k];
          EXPECT_GT(n.X() * m[0] + n.Y() * m[1] + n.Z() * m[2], 1 - 1e-9) << "the face is turned round";
        }
      EXPECT_TRUE(found) << "no face read back through (" << p.X() << ", " << p.Y() << ", " << p.Z() << ")";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Models, Solids, ::testing::Combine(::testing::ValuesIn(kModels), ::testing::ValuesIn(kProtocols)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
                         });

// ---------------------------------------------------------------------------------------------
// Free wires and edges in IFC: each a composite curve that web-ifc reads back along the wire

struct FreeCurve {
  TopoDS_Shape shape;  // a wire, or an edge on its own
  gp_Pnt start, end;
  bool bspline;  // on a B-spline curve, which IFC2X3 has no form for
};

// Unnamed, as in the parts of a real model: a polygon, a path of lines and a half circle, two
// B-spline wires and a free arc.
std::vector<FreeCurve> FreeCurves() {
  std::vector<FreeCurve> curves;
  const TopoDS_Wire polygon =
      BRepBuilderAPI_MakePolygon(gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0), gp_Pnt(10, 5, 0), gp_Pnt(10, 5, 8)).Wire();
  curves.push_back({polygon, gp_Pnt(0, 0, 0), gp_Pnt(10, 5, 8), false});
  const gp_Circ round(gp_Ax2(gp_Pnt(25, 3, 0), gp_Dir(0, 0, 1)), 3);
  BRepBuilderAPI_MakeWire path(BRepBuilderAPI_MakeEdge(gp_Pnt(20, 0, 0), gp_Pnt(25, 0, 0)).Edge(),
                               BRepBuilderAPI_MakeEdge(round, gp_Pnt(25, 0, 0), gp_Pnt(25, 6, 0)).Edge(),
                               BRepBuilderAPI_MakeEdge(gp_Pnt(25, 6, 0), gp_Pnt(20, 6, 0)).Edge());
  curves.push_back({path.Wire(), gp_Pnt(20, 0, 0), gp_Pnt(20, 6, 0), false});
  for (const double y : {20.0, 30.0}) {
    const std::vector<gp_Pnt> points = {gp_Pnt(0, y, 0), gp_Pnt(4, y + 3, 1), gp_Pnt(8, y - 1, 2),
                                        gp_Pnt(12, y + 2, 0)};
    const TopoDS_Wire spline = WireOf(BRepBuilderAPI_MakeEdge(Interpolated(points, false)).Edge());
    curves.push_back({spline, points.front(), points.back(), true});
  }
  const gp_Circ free(gp_Ax2(gp_Pnt(40, 0, 0), gp_Dir(0, 1, 1)), 2);
  const TopoDS_Edge arc = BRepBuilderAPI_MakeEdge(free, 0, 2).Edge();
  curves.push_back({arc, BRep_Tool::Pnt(TopExp::FirstVertex(arc)), BRep_Tool::Pnt(TopExp::LastVertex(arc)), false});
  return curves;
}

double Length(const TopoDS_Shape& curve) {
  GProp_GProps length;
  BRepGProp::LinearProperties(curve, length);
  return length.Mass();
}

// In the IFC4 family every wire is a composite curve that web-ifc reads as a line strip from the
// wire's start to its end, of its length, styled; IFC2X3 has no form for B-spline curves: its two
// B-spline wires are left out, said once for their representation, and the others are written.
TEST_F(RoundTrip, FreeWiresReachIfcAsCompositeCurves) {
  const std::vector<FreeCurve> curves = FreeCurves();
  TopoDS_Compound compound;
  BRep_Builder builder;
  builder.MakeCompound(compound);
  for (const FreeCurve& c : curves) builder.Add(compound, c.shape);
  const std::string model = Path("wires.brep"), design = Path("wires.json");
  ASSERT_TRUE(BRepTools::Write(compound, model.c_str()));
  Run(SHAPE2DESIGN_TOOL, {model, design});
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  for (const char* protocol : {"IFC4", "IFC4X3_ADD2", "IFC2X3"}) {
    SCOPED_TRACE(protocol);
    const bool ifc2x3 = std::string_view(protocol) == "IFC2X3";
    const std::string output = Path(std::string("wires_") + protocol + ".ifc");
    Run(STEPEXPORT_HOST, {"--set", std::string("protocol=") + protocol, design, output});
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const std::string log = readback::ReadAll(_Dir / "run.log");
    EXPECT_EQ(log.find("has no segment"), std::string::npos) << log;
    std::size_t said = 0;
    for (std::size_t at = log.find("cannot hold"); at != std::string::npos; at = log.find("cannot hold", at + 1))
      ++said;
    EXPECT_EQ(said, ifc2x3 ? 1u : 0u) << log;
    if (ifc2x3) EXPECT_NE(log.find("IFC2X3 cannot hold the curve of an edge of wire \"\""), std::string::npos) << log;
    const std::vector<std::string> faults = stepcheck::Check(stepcheck::ReadFile(output));
    EXPECT_TRUE(faults.empty()) << faults.size() << " schema faults, the first: " << faults.front();

    const stepcheck::IfcReport ifc = stepcheck::RunIfcCheck(output, 1000, true);
    EXPECT_TRUE(ifc.ok) << ifc.MessageText();
    const auto proxies = ifc.ProductsOfType("IFCBUILDINGELEMENTPROXY");
    ASSERT_EQ(proxies.size(), 1u);
    std::vector<const stepcheck::IfcGeometry*> strips;
    for (const stepcheck::IfcGeometry& g : proxies[0]->geometries)
      if (g.geomType == 1) strips.push_back(&g);
    std::size_t expected = 0;
    for (const FreeCurve& c : curves) {
      if (ifc2x3 && c.bspline) continue;
      ++expected;
      const auto near = [](const std::array<double, 3>& a, const gp_Pnt& b) {
        return b.Distance(gp_Pnt(a[0], a[1], a[2])) < 1e-6;
      };
      const auto found = std::find_if(strips.begin(), strips.end(), [&](const stepcheck::IfcGeometry* g) {
        return near(g->ends[0], c.start) && near(g->ends[1], c.end);
      });
      ASSERT_NE(found, strips.end()) << "no curve from (" << c.start.X() << ", " << c.start.Y() << ", " << c.start.Z()
                                     << ")";
      EXPECT_EQ((*found)->itemType, "IFCCOMPOSITECURVE");
      EXPECT_TRUE((*found)->hasColor) << "the wire's IFC style";
      // web-ifc cuts circles into the segments asked for, B-splines into a few of its own.
      EXPECT_NEAR((*found)->length, Length(c.shape), (c.bspline ? 5e-2 : 1e-5) * Length(c.shape));
    }
    EXPECT_EQ(strips.size(), expected);
    EXPECT_EQ(ifc.Count("IFCCOMPOSITECURVE"), int(expected));
    EXPECT_EQ(ifc.Count("IFCBSPLINECURVEWITHKNOTS"), ifc2x3 ? 0 : 2);
  }
}

// ---------------------------------------------------------------------------------------------
// An assembly: 50 parts used 500 times, in five bays placed in one rig

constexpr int kParts = 50, kBays = 5, kUsesPerPart = 10;

std::string PartName(int i) { return "Part " + std::to_string(i + 1); }

// Part i: a box, cylinder, cone, sphere or torus of its own size.
TopoDS_Shape PartShape(int i) {
  const double s = 1 + 0.1 * i;
  switch (i % 5) {
    case 0: return BRepPrimAPI_MakeBox(gp_Pnt(-s, -s / 2, 0), 2 * s, s, 3 * s).Shape();
    case 1: return BRepPrimAPI_MakeCylinder(s, 2 * s).Shape();
    case 2: return BRepPrimAPI_MakeCone(s, s / 3, 2 * s).Shape();
    case 3: return BRepPrimAPI_MakeSphere(s).Shape();
    default: return BRepPrimAPI_MakeTorus(2 * s, s / 2).Shape();
  }
}

// A placement of its own for each use: a turn about a slanted axis and a move.
gp_Trsf Placement(int k, double spacing) {
  gp_Trsf t;
  t.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(1, 0.5 * (k % 3), 1 + k % 2)), 0.1 * (k % 17));
  t.SetTranslationPart(gp_Vec(spacing * (k % 10), spacing * (k / 10), 0.5 * (k % 7)));
  return t;
}

struct Use {
  std::string name, product;
  gp_Trsf placement;
};

// The assembly as built: the parts' shapes and each assembly's uses, by name.
struct AssemblyModel {
  std::map<std::string, TopoDS_Shape> parts;
  std::map<std::string, std::vector<Use>> assemblies;
};

// Builds the assembly in an XCAF document and writes it with OpenCASCADE's XCAF writer.
AssemblyModel WriteAssembly(const std::string& path) {
  AssemblyModel model;
  Handle(TDocStd_Document) document;
  XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", document);
  const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(document->Main());
  std::vector<TDF_Label> parts;
  for (int i = 0; i < kParts; ++i) {
    const TopoDS_Shape shape = PartShape(i);
    parts.push_back(shapes->AddShape(shape, false));
    TDataStd_Name::Set(parts.back(), PartName(i).c_str());
    model.parts[PartName(i)] = shape;
  }
  auto add = [&](const TDF_Label& assembly, const std::string& assemblyName, const TDF_Label& product,
                 const std::string& productName, const std::string& name, const gp_Trsf& placement) {
    TDataStd_Name::Set(shapes->AddComponent(assembly, product, TopLoc_Location(placement)), name.c_str());
    model.assemblies[assemblyName].push_back({name, productName, placement});
  };
  const TDF_Label rig = shapes->NewShape();
  TDataStd_Name::Set(rig, "Rig");
  const int partsPerBay = kParts / kBays;
  for (int b = 0; b < kBays; ++b) {
    const std::string bayName = "Bay " + std::to_string(b + 1);
    const TDF_Label bay = shapes->NewShape();
    TDataStd_Name::Set(bay, bayName.c_str());
    for (int j = 0; j < partsPerBay; ++j)
      for (int u = 0; u < kUsesPerPart; ++u) {
        const int part = b * partsPerBay + j;
        add(bay, bayName, parts[std::size_t(part)], PartName(part), PartName(part) + "." + std::to_string(u + 1),
            Placement(j * kUsesPerPart + u, 20));
      }
    add(rig, "Rig", bay, bayName, bayName, Placement(b, 250));
  }
  shapes->UpdateAssemblies();
  Message::DefaultMessenger()->ChangePrinters().Clear();  // its statistics go to standard output
  STEPCAFControl_Controller::Init();
  STEPCAFControl_Writer writer;
  EXPECT_TRUE(writer.Transfer(document) && writer.Write(path.c_str()) == IFSelect_RetDone);
  XCAFApp_Application::GetApplication()->Close(document);
  return model;
}

// A placement read back, row-major 3 x 4, against the one built.
void ExpectSamePlacement(const std::array<double, 12>& read, const gp_Trsf& built, const std::string& what) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(read[std::size_t(4 * r + c)], built.Value(r + 1, c + 1), c < 3 ? 1e-12 : 1e-9)
          << what << " row " << r << " column " << c;
}

class Assembly : public RoundTrip, public ::testing::WithParamInterface<std::string> {};

TEST_P(Assembly, ComesBackWithItsNamesAndPlacements) {
  const std::string path = Path("rig.stp");
  const AssemblyModel model = WriteAssembly(path);
  const OcctReport read = Export(path, GetParam());
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  EXPECT_TRUE(read.valid) << "BRepCheck of the whole shape";
  EXPECT_EQ(read.solids, kParts * kUsesPerPart);
  ASSERT_EQ(read.products.size(), model.parts.size() + model.assemblies.size());
  int assemblies = 0, parts = 0;
  for (const stepcheck::OcctProduct& product : read.products) {
    SCOPED_TRACE(product.name);
    if (const auto a = model.assemblies.find(product.name); a != model.assemblies.end()) {
      ++assemblies;
      EXPECT_TRUE(product.assembly);
      // Every use, by its name: the product it places and where.
      ASSERT_EQ(product.components.size(), a->second.size());
      std::map<std::string, std::size_t> byName;
      for (std::size_t i = 0; i < product.componentNames.size(); ++i) byName[product.componentNames[i]] = i;
      for (const Use& use : a->second) {
        const auto found = byName.find(use.name);
        ASSERT_NE(found, byName.end()) << "no component " << use.name;
        EXPECT_EQ(product.components[found->second].first, use.product) << use.name;
        ExpectSamePlacement(product.components[found->second].second, use.placement, use.name);
      }
    } else {
      const auto p = model.parts.find(product.name);
      ASSERT_NE(p, model.parts.end()) << "a product that was not built";
      ++parts;
      EXPECT_FALSE(product.assembly);
      ExpectSameSolids(product.solids, stepcheck::SolidFigures(p->second), ModelSize(p->second));
    }
  }
  EXPECT_EQ(assemblies, kBays + 1);
  EXPECT_EQ(parts, kParts);
}

INSTANTIATE_TEST_SUITE_P(Protocols, Assembly, ::testing::ValuesIn(kProtocols),
                         [](const auto& info) { return info.param; });

// ---------------------------------------------------------------------------------------------
// Meshes of faces that OpenCASCADE's mesher leaves without triangles at shape2design's deflection

// A plate with two holes overlapping by `overlap`: its top and bottom faces get triangles only
// ten times finer (1e-8), or not even then (2e-7).
TopoDS_Shape OverlappingHoles(double overlap) {
  const auto hole = [](double x) { return BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x, 50, -1), gp_Dir(0, 0, 1)), 10, 12).Shape(); };
  return BRepAlgoAPI_Cut(BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(100, 100, 10).Shape(), hole(30)).Shape(), hole(50 - overlap)).Shape();
}

// The tessellated file holds a closed solid of the plate's volume where every face got
// triangles, and an open shell where one did not: never a solid with a hole.
TEST_F(RoundTrip, MeshesOfHardFacesStayClosedOrOpen) {
  struct Row {
    double overlap;
    bool closed;
  };
  for (const Row row : {Row{1e-8, true}, Row{2e-7, false}}) {
    SCOPED_TRACE("overlap " + std::to_string(row.overlap));
    const TopoDS_Shape shape = OverlappingHoles(row.overlap);
    GProp_GProps volume, area;
    BRepGProp::VolumeProperties(shape, volume);
    BRepGProp::SurfaceProperties(shape, area);
    // What a mesh within a thousandth of the model's size can miss.
    const double tolerance = 2e-3 * ModelSize(shape) * area.Mass();
    const std::string brep = Path("plate.brep"), design = Path("plate.json");
    ASSERT_TRUE(BRepTools::Write(shape, brep.c_str()));
    Run(SHAPE2DESIGN_TOOL, {"--tessellate", brep, design});
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    const std::string ap242 = Path("plate.stp"), ifc = Path("plate.ifc");
    Run(STEPEXPORT_HOST, {"--set", "protocol=AP242E4", "--set", "tess_mode=2", design, ap242});
    Run(STEPEXPORT_HOST, {"--set", "protocol=IFC2X3", "--set", "tess_mode=2", design, ifc});
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const stepcheck::File file = stepcheck::ReadFile(ap242);
    const std::vector<std::string> faults = stepcheck::Check(file);
    EXPECT_TRUE(faults.empty()) << faults.front();
    const stepcheck::TessReport mesh = stepcheck::ReadTessellated(file);
    EXPECT_TRUE(mesh.problems.empty()) << mesh.ProblemText();
    const auto solids = mesh.OfType("TESSELLATED_SOLID"), shells = mesh.OfType("TESSELLATED_SHELL");
    ASSERT_EQ(solids.size(), row.closed ? 1u : 0u);
    ASSERT_EQ(shells.size(), row.closed ? 0u : 1u);
    const stepcheck::TessItem& item = *(row.closed ? solids : shells)[0];
    EXPECT_EQ(item.faces.size(), row.closed ? 9u : 7u);
    // Where the holes meet, points of the two circles lie closer than a float tells apart: both
    // readers merge them, so that a few edges there do not pair. The solid's volume tells that
    // no face is missing.
    if (row.closed)
      EXPECT_NEAR(item.mesh.volume, volume.Mass(), tolerance);
    else
      EXPECT_FALSE(item.mesh.closed);

    const stepcheck::IfcReport read = stepcheck::RunIfcCheck(ifc);
    EXPECT_TRUE(read.ok) << read.MessageText();
    EXPECT_EQ(read.Count("IFCCLOSEDSHELL"), row.closed ? 1 : 0);
    EXPECT_EQ(read.Count("IFCOPENSHELL"), row.closed ? 0 : 1);
    const auto products = read.ProductsOfType("IFCBUILDINGELEMENTPROXY");
    ASSERT_EQ(products.size(), 1u);
    ASSERT_EQ(products[0]->geometries.size(), 1u);
    const stepcheck::IfcGeometry& geometry = products[0]->geometries[0];
    const double mm = read.lengthUnit * 1000;
    if (row.closed)
      EXPECT_NEAR(geometry.volume * mm * mm * mm, volume.Mass(), tolerance);
    else
      EXPECT_FALSE(geometry.closed);
  }
}

}  // namespace
