// The IFC checker (web-ifc) on hand-written IFC2X3 and IFC4 files whose volumes, areas, boxes
// and colours are worked out by hand; an .ifcZIP archive; files and set-ups it must refuse.
#include <gtest/gtest.h>
#include <zip.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "IfcCheck.h"
#include "StepCheck.h"

namespace stepcheck {
namespace {

namespace fs = std::filesystem;

std::string Data(const std::string& name) { return std::string(STEPCHECK_DATA_DIR) + "/" + name; }

struct Expected {
  const char* file;
  const char* schema;
  double lengthUnit;
  const char* globalId;
  const char* name;
  const char* itemType;
  int triangles;
  bool closed;
  double volume, area;  // in the file's length unit
  std::array<double, 6> bbox;
  IfcColor color;
};

const Expected kFixtures[] = {
    {"ifc4_faceted_cube.ifc", "IFC4", 0.001, "3cUkl32yn9qRSPvBJVyWYp", "cube", "IFCFACETEDBREP", 12, true, 8, 24,
     {10, 20, 30, 12, 22, 32}, {0.2, 0.4, 0.6, 0.75}},
    // Inch units through a conversion-based unit; colour through a presentation style assignment.
    {"ifc2x3_faceted_cube.ifc", "IFC2X3", 0.0254, "1k9Yp6DxX0QRd4Wl6KcLwO", "cube", "IFCFACETEDBREP", 12, true, 27, 54,
     {0, 0, 0, 3, 3, 3}, {0, 0.8, 0, 1}},
    // Placement turned a quarter about Z: the rectangle 3 x 4 lands on x 96..100, y 0..3.
    {"ifc2x3_extruded_box.ifc", "IFC2X3", 0.001, "2ZtA9fK3j1cWs0Xp5LmNvB", "box", "IFCEXTRUDEDAREASOLID", 12, true, 60,
     94, {96, 0, 0, 100, 3, 5}, {1, 0.5, 0, 0.5}},
    {"ifc4_extruded_box.ifc", "IFC4", 0.001, "2Gd5Kx0Zq3MbYw9Ra7CtVh", "box", "IFCEXTRUDEDAREASOLID", 12, true, 60, 94,
     {-1.5, -2, 10, 1.5, 2, 15}, {1, 1, 1, 1}},
    // Legs of 6: three right triangles of 18 and an equilateral one of side 6 sqrt 2.
    {"ifc4_triangulated_tetrahedron.ifc", "IFC4", 0.001, "3M5b_3pWz2lQ8E7n6xZuaR", "tetrahedron",
     "IFCTRIANGULATEDFACESET", 4, true, 36, 54 + 18 * std::sqrt(3.0), {0, 0, 0, 6, 6, 6}, {0.5, 0.5, 0.5, 1}},
    // The cube of 2 without its top face: the signed volume of an open mesh still counts the
    // five faces about the box centre (8 - 8/6).
    {"ifc4_open_box.ifc", "IFC4", 0.001, "3cUkl32yn9qRSPvBJVyWYp", "open box", "IFCOPENSHELL", 10, false, 8 - 8.0 / 6, 20,
     {10, 20, 30, 12, 22, 32}, {0.2, 0.4, 0.6, 0.75}},
};

void ExpectFixture(const IfcReport& r, const Expected& e) {
  SCOPED_TRACE(e.file);
  EXPECT_TRUE(r.ok) << r.MessageText();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.schema, e.schema);
  EXPECT_NEAR(r.lengthUnit, e.lengthUnit, 1e-12);
  EXPECT_EQ(r.Count("IFCPROJECT"), 1);
  EXPECT_EQ(r.Count("IFCSTYLEDITEM"), 1);
  EXPECT_EQ(r.Count("IFCNOSUCHTHING"), 0);
  ASSERT_EQ(r.ProductsOfType("IFCSITE").size(), 1u);
  EXPECT_TRUE(r.ProductsOfType("IFCSITE")[0]->geometries.empty());

  const IfcProduct* p = r.Product(e.globalId);
  ASSERT_NE(p, nullptr) << r.raw.dump();
  EXPECT_EQ(p->type, "IFCBUILDINGELEMENTPROXY");
  EXPECT_EQ(p->name, e.name);
  EXPECT_TRUE(p->hasPlacement);
  EXPECT_EQ(p->triangles, e.triangles);
  EXPECT_EQ(p->closed, e.closed);
  EXPECT_NEAR(p->volume, e.volume, 1e-5 * e.volume);
  EXPECT_NEAR(p->area, e.area, 1e-5 * e.area);
  ASSERT_EQ(p->colors.size(), 1u);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(p->colors[0][k], e.color[k], 1e-6) << k;

  ASSERT_EQ(p->geometries.size(), 1u);
  const IfcGeometry& g = p->geometries[0];
  EXPECT_EQ(g.itemType, e.itemType);
  EXPECT_EQ(g.geomType, 0);
  EXPECT_TRUE(g.hasColor);
  EXPECT_EQ(g.badEdges, e.closed ? 0 : 4);  // the open box: the four edges round its hole
  EXPECT_EQ(g.degenerateTriangles, 0);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(g.bbox[k], e.bbox[k], 1e-5) << k;
}

TEST(IfcCheck, HandWrittenFixturesGiveTheirKnownGeometryAndColours) {
  for (const Expected& e : kFixtures) ExpectFixture(RunIfcCheck(Data(e.file)), e);
}

TEST(IfcCheck, FixturesAreSchemaClean) {
  for (const Expected& e : kFixtures) {
    std::vector<std::string> faults = Check(ReadFile(Data(e.file)));
    EXPECT_TRUE(faults.empty()) << e.file << ": " << (faults.empty() ? "" : faults[0]);
  }
}

TEST(IfcCheck, ReportsPlacementsAndIndexedColours) {
  IfcReport box = RunIfcCheck(Data("ifc2x3_extruded_box.ifc"));
  const IfcProduct* p = box.Product("2ZtA9fK3j1cWs0Xp5LmNvB");
  ASSERT_NE(p, nullptr);
  // Column-major: x axis to +y, y axis to -x, origin at (100, 0, 0).
  const std::array<double, 16> turned = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 100, 0, 0, 1};
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(p->placement[k], turned[k], 1e-12) << k;

  IfcReport tetra = RunIfcCheck(Data("ifc4_triangulated_tetrahedron.ifc"));
  p = tetra.Product("3M5b_3pWz2lQ8E7n6xZuaR");
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->geometries.size(), 1u);
  const std::vector<IfcColor> faces = {{1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  EXPECT_EQ(p->geometries[0].indexedColors, faces);
  EXPECT_EQ(tetra.Count("IFCINDEXEDCOLOURMAP"), 1);

  // A second element without representation has no geometry and is not closed.
  IfcReport two = RunIfcCheck(Data("ifc4_extruded_box.ifc"));
  p = two.Product("0Pj6Ns1Wr8EkXf4Lz2AuBy");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->geometries.empty());
  EXPECT_FALSE(p->closed);
  EXPECT_EQ(p->placement[14], 10);
}

// A wire of two segments (a polyline, then a trimmed line run backwards) placed at (10, 20, 30):
// a line strip of length 7 from the placement's origin to (13, 24, 30), only when curves are
// asked for.
TEST(IfcCheck, GivesCurvesAsLineStripsWhenAsked) {
  const std::string file = Data("ifc4_composite_curve.ifc");
  EXPECT_TRUE(Check(ReadFile(file)).empty());
  for (const bool curves : {false, true}) {
    SCOPED_TRACE(curves);
    const IfcReport r = RunIfcCheck(file, 0, curves);
    EXPECT_TRUE(r.ok) << r.MessageText();
    const IfcProduct* p = r.Product("1xS3BCk291UvhgP2dvNsgp");
    ASSERT_NE(p, nullptr);
    if (!curves) {
      EXPECT_TRUE(p->geometries.empty());
      continue;
    }
    ASSERT_EQ(p->geometries.size(), 1u);
    const IfcGeometry& g = p->geometries[0];
    EXPECT_EQ(g.itemType, "IFCCOMPOSITECURVE");
    EXPECT_EQ(g.geomType, 1);
    EXPECT_NEAR(g.length, 7, 1e-9);
    const std::array<std::array<double, 3>, 2> ends = {{{10, 20, 30}, {13, 24, 30}}};
    for (int e = 0; e < 2; ++e)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(g.ends[e][k], ends[e][k], 1e-9) << e << " " << k;
  }
}

class IfcCheckFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ifc_check_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A zip archive holding `members` (name, contents).
  std::string Zip(const std::string& name, const std::vector<std::pair<std::string, std::string>>& members) {
    std::string path = (dir_ / name).string();
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) throw std::runtime_error("zip_open");
    for (const auto& [member, text] : members) {
      zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
      zip_file_add(z, member.c_str(), src, ZIP_FL_ENC_UTF_8);
    }
    zip_close(z);  // reads the buffers: `members` outlives it
    return path;
  }
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

TEST_F(IfcCheckFiles, ReadsTheIfcMemberOfAnIfcZipArchive) {
  std::string cube = ReadText(Data("ifc4_faceted_cube.ifc"));
  IfcReport r = RunIfcCheck(Zip("cube.ifcZIP", {{"cube.ifc", cube}}));
  EXPECT_EQ(r.archiveMembers, std::vector<std::string>{"cube.ifc"});
  ExpectFixture(r, kFixtures[0]);
  // Member names are not patterns for the unzip tool.
  r = RunIfcCheck(Zip("odd.ifczip", {{"a[1]*.ifc", cube}, {"readme.txt", "x"}}));
  ExpectFixture(r, kFixtures[0]);
}

TEST_F(IfcCheckFiles, RefusesWhatItCannotRead) {
  std::string cube = ReadText(Data("ifc4_faceted_cube.ifc"));
  const std::pair<std::string, std::string> cases[] = {
      {(dir_ / "absent.ifc").string(), "cannot read"},
      {Zip("two.ifcZIP", {{"a.ifc", cube}, {"b.ifc", cube}}), "holds 2 .ifc members"},
      {Zip("none.ifcZIP", {{"a.txt", cube}}), "holds 0 .ifc members"},
  };
  for (const auto& [path, message] : cases) {
    try {
      RunIfcCheck(path);
      ADD_FAILURE() << path << " was read";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

TEST_F(IfcCheckFiles, ReportsWebIfcErrorsOfABrokenFile) {
  // The shell of the brep is missing.
  std::string text = ReadText(Data("ifc4_faceted_cube.ifc"));
  text.replace(text.find("#60=IFCCLOSEDSHELL"), 3, "#90");
  IfcReport r = RunIfcCheck(Write("dangling.ifc", text));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.exitCode, 1);
  ASSERT_FALSE(r.messages.empty());
  EXPECT_NE(r.MessageText().find("60"), std::string::npos) << r.MessageText();
  const IfcProduct* p = r.Product("3cUkl32yn9qRSPvBJVyWYp");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->triangles, 0);
}

TEST_F(IfcCheckFiles, FailsWithoutWebIfc) {
  // The checker copied where no node_modules can be found.
  fs::copy_file(STEPEXPORT_IFC_CHECK, dir_ / "ifc_check.mjs");
  ProgramOutput out = RunProgram({STEPEXPORT_NODE, (dir_ / "ifc_check.mjs").string(), Data("ifc4_faceted_cube.ifc")});
  EXPECT_EQ(out.exitCode, 2);
  EXPECT_THROW(ParseIfcReport(out.text, out.exitCode), std::runtime_error) << out.text;
}

}  // namespace
}  // namespace stepcheck
