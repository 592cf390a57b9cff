// occt_check and its helper on hand-written files: a valid cube reads back with its geometry,
// product, colour and layer; broken files give OpenCASCADE's fail messages and exit code 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "OcctCheck.h"

namespace stepcheck {
namespace {


// STEPCHECK_DATA_DIR must be a string defined by the build, without a trailing slash.
std::string Data(const char* name) { return std::string(STEPCHECK_DATA_DIR) + "/" + name; }

// The counts are of distinct sub-shapes: 12 edges and 8 vertices, although neighbouring faces
// share them.
TEST(OcctCheck, ValidCubeReadsBackWithItsGeometryAndPresentation) {
  OcctReport r = RunOcctCheck(Data("cube_ap214.stp"));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.read, "done");
  EXPECT_EQ(r.transfer, "done");
  EXPECT_TRUE(r.fails.empty()) << r.FailText();
  EXPECT_EQ(r.roots, 1);
  EXPECT_EQ(r.solids, 1);
  EXPECT_EQ(r.shells, 1);
  EXPECT_EQ(r.faces, 6);
  EXPECT_EQ(r.edges, 12);
  EXPECT_EQ(r.vertices, 8);
  EXPECT_TRUE(r.valid);
  EXPECT_NEAR(r.volume, 1.0, 1e-9);
  EXPECT_NEAR(r.area, 6.0, 1e-9);
  EXPECT_TRUE(r.HasPoint(1, 1, 1)) << r.raw.dump();
  EXPECT_TRUE(r.HasPoint(0, 1, 0));
  // A point off the cube makes sure that HasPoint can say no.
  EXPECT_FALSE(r.HasPoint(2, 0, 0));
  EXPECT_EQ(r.undefinedCount, 0);
  ASSERT_EQ(r.products.size(), 1u);
  EXPECT_EQ(r.products[0].name, "cube");
  EXPECT_FALSE(r.products[0].assembly);
  // The solid of the whole shape and of its part, each checked and counted alone.
  ASSERT_EQ(r.solidProperties.size(), 1u);
  ASSERT_EQ(r.products[0].solids.size(), 1u);
  // The whole shape and the part hold the same solid, so one set of expectations serves both. The
  // centroid lies at half the edge length of 1.
  for (const OcctSolid& solid : {r.solidProperties[0], r.products[0].solids[0]}) {
    EXPECT_TRUE(solid.valid);
    EXPECT_EQ(solid.shells, 1);
    EXPECT_EQ(solid.faces, 6);
    EXPECT_EQ(solid.edges, 12);
    EXPECT_EQ(solid.vertices, 8);
    EXPECT_NEAR(solid.volume, 1.0, 1e-9);
    EXPECT_NEAR(solid.area, 6.0, 1e-9);
    EXPECT_NEAR(solid.centroid[2], 0.5, 1e-9);
  }
  ASSERT_EQ(r.colors.size(), 1u);
  // Colours are held in single precision and converted to and from sRGB, hence a wider tolerance
  // than for the geometry.
  EXPECT_NEAR(r.colors[0][0], 1.0, 1e-6);
  EXPECT_NEAR(r.colors[0][1], 0.0, 1e-6);
  EXPECT_EQ(r.layers, std::vector<std::string>{"layer one"});
}

// Each face's normals are those it faces with: out of the cube everywhere; on two lone squares
// over planes of normal +z, +z for the one of the same sense and -z for the other.
TEST(OcctCheck, ReportsTheNormalsFacesFaceWith) {
  const OcctReport cube = RunOcctCheck(Data("cube_ap214.stp"));
  // An ASSERT and not an EXPECT, because the loop below indexes all six faces.
  ASSERT_EQ(cube.faceNormals.size(), 6u);
  for (std::size_t f = 0; f < 6; ++f) {
    ASSERT_EQ(cube.faceNormals[f].size(), cube.faceSamples[f].size());
    for (std::size_t k = 0; k < cube.faceSamples[f].size(); ++k) {
      ASSERT_TRUE(cube.faceNormals[f][k].has_value());
      const auto& p = cube.faceSamples[f][k];
      const auto& n = *cube.faceNormals[f][k];
      // The distance from the cube's centre to the point, measured along the normal. On the face x
      // = 1 with normal (1, 0, 0) it is (1 - 0.5) * 1 = 0.5, and on x = 0 with (-1, 0, 0) it is (0
      // - 0.5) * -1 = 0.5. A normal pointing inwards would give -0.5.
      EXPECT_NEAR((p[0] - 0.5) * n[0] + (p[1] - 0.5) * n[1] + (p[2] - 0.5) * n[2], 0.5, 1e-9) << "face " << f;
    }
  }
  const OcctReport faces = RunOcctCheck(Data("open_faces_ap214.stp"));
  EXPECT_TRUE(faces.fails.empty()) << faces.FailText();
  ASSERT_EQ(faces.faceNormals.size(), 2u);
  for (std::size_t f = 0; f < 2; ++f)
    for (std::size_t k = 0; k < faces.faceSamples[f].size(); ++k) {
      // The height tells the two squares apart, so the test does not depend on the order in which
      // faces are reported.
      const double z = faces.faceSamples[f][k][2];
      ASSERT_TRUE(faces.faceNormals[f][k].has_value());
      EXPECT_NEAR((*faces.faceNormals[f][k])[2], z < 1 ? 1.0 : -1.0, 1e-12) << "at z = " << z;
    }
}

// A composite curve becomes a wire: each is reported with its length.
TEST(OcctCheck, ReportsTheLengthOfEachWire) {
  OcctReport r = RunOcctCheck(Data("composite_wire_ap214.stp"));
  EXPECT_TRUE(r.fails.empty()) << r.FailText();
  std::vector<double> lengths = r.wireLengths;
  // Sorted so that the order of the wires does not matter: 2 * pi, about 6.28, comes before 7.
  std::sort(lengths.begin(), lengths.end());
  ASSERT_EQ(lengths.size(), 2u) << r.raw.dump();
  EXPECT_NEAR(lengths[0], 2 * M_PI, 1e-9);
  EXPECT_NEAR(lengths[1], 7.0, 1e-9);
  EXPECT_TRUE(r.HasPoint(3, 4, 0));
}

TEST(OcctCheck, BrokenFilesGiveFailMessages) {
  struct Case {
    const char* file;
    int entity;  // 0: a global message
    const char* message;
  };
  // dangling.stp appears twice because one file has to give both a global message and one on
  // entity 31. The program runs once for each row.
  const Case cases[] = {
      {"bad_count.stp", 21, "Count of Parameters is not 2"},
      {"dangling.stp", 0, "Unresolved Reference"},
      {"dangling.stp", 31, "illegal type"},
  };
  for (const Case& c : cases) {
    OcctReport r = RunOcctCheck(Data(c.file));
    EXPECT_EQ(r.exitCode, 1) << c.file;
    EXPECT_FALSE(r.ok) << c.file;
    EXPECT_TRUE(r.HasFailOn(c.entity, c.message)) << c.file << "\n" << r.FailText();
  }
}

TEST(OcctCheck, CountsEntitiesItDoesNotKnow) {
  OcctReport r = RunOcctCheck(Data("unknown_entity.stp"));
  EXPECT_EQ(r.undefinedCount, 1);
  EXPECT_EQ(r.undefinedTypes, std::vector<std::string>{"NOT_AN_AP214_ENTITY"});
  // The solid is still there, so an unknown entity is counted without stopping the transfer of the
  // rest.
  EXPECT_EQ(r.solids, 1);
}

TEST(OcctCheck, MissingFileAndBadUsage) {
  OcctReport r = RunOcctCheck(Data("no_such_file.stp"));
  // A file that cannot be read gives 1; 2 is kept for a wrong command line, tested below.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.read, "done");
  // Runs the program without its argument. The quotes keep a path with spaces together.
  std::string cmd = std::string("'") + OcctCheckProgram() + "' >/dev/null 2>&1";
  int status = std::system(cmd.c_str());
  // system returns a wait status and not the exit code, so WEXITSTATUS has to extract it.
  EXPECT_EQ(WEXITSTATUS(status), 2);
}


// Tests the parser alone, without running the program. The text leaves out keys such as "faces"
// and "area", so it also shows that a partial report can be parsed.
TEST(OcctCheck, ParsesAReport) {
  OcctReport r = ParseOcctReport(
      R"({"ok":false,"read":"done","transfer":"done","solids":2,"volume":2.5,"points":[[1,2,3]],)"
      R"("fails":[{"source":"model","entity":7,"type":"StepGeom_Line","message":"Count of Parameters is not 3"}],)"
      R"("products":[{"name":"p","assembly":true,"placement":[1,0,0,0,0,1,0,0,0,0,1,5],)"
      R"("components":[{"name":"c","product":"q","placement":[1,0,0,1,0,1,0,2,0,0,1,3]}]}]})",
      1);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.solids, 2);
  EXPECT_EQ(r.volume, 2.5);
  EXPECT_TRUE(r.HasPoint(1, 2, 3));
  EXPECT_TRUE(r.HasFailOn(7, "Count of Parameters"));
  // The text matches but the entity does not, so HasFailOn must compare both.
  EXPECT_FALSE(r.HasFailOn(0, "Count of Parameters"));
  ASSERT_EQ(r.products.size(), 1u);
  // Placements are 3 by 4 by rows, so index 11 ends the third row and is the shift in z. Index 7,
  // tested below, is the shift in y.
  EXPECT_EQ(r.products[0].placement[11], 5.0);
  ASSERT_EQ(r.products[0].components.size(), 1u);
  EXPECT_EQ(r.products[0].components[0].first, "q");
  EXPECT_EQ(r.products[0].components[0].second[7], 2.0);
  EXPECT_EQ(r.products[0].componentNames, std::vector<std::string>{"c"});
}

}  // namespace
}  // namespace stepcheck
