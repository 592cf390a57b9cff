// Bodies written by the body driver and the solid, shell, face, loop and edge writers: the files
// pass the schema check and OpenCASCADE reads each solid back valid, with its faces, edges,
// vertices, volume and area; shared edges and vertices are written once.
#include <gtest/gtest.h>

#include "BodyTestSupport.h"

namespace bodytest {
namespace {

class BodyExport : public BodyTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BodyExport, CubeIsOneValidSolidWithSharedEdgesAndVertices) {
  const char* protocol = GetParam();
  OpenPart(protocol);
  QORExchangeDesignBuilder design("cube");
  QORExchangeBodyBuilder b(design.AddProduct("cube"), "cube");
  QORExchangeMemBody& body = b.Box({0, 0, 0}, {10, 20, 30});
  body.SetName("cube");
  WriteBodies(b.Representation());

  const stepcheck::File file = Write(protocol);
  EXPECT_EQ(file.ByEntity("MANIFOLD_SOLID_BREP").size(), 1u);
  EXPECT_EQ(file.ByEntity("CLOSED_SHELL").size(), 1u);
  EXPECT_EQ(file.ByEntity("ADVANCED_FACE").size(), 6u);
  EXPECT_EQ(file.ByEntity("FACE_OUTER_BOUND").size(), 6u);
  EXPECT_EQ(file.ByEntity("EDGE_CURVE").size(), 12u);
  EXPECT_EQ(file.ByEntity("ORIENTED_EDGE").size(), 24u);
  EXPECT_EQ(file.ByEntity("VERTEX_POINT").size(), 8u);
  EXPECT_EQ(ResultOf(*b.Representation().volumes[0]), QORStepElement::kWritten);
  EXPECT_EQ(ResultOf(*b.Representation().bodies[0]), QORStepElement::kWritten);

  const stepcheck::OcctReport occt = ReadBack(protocol);
  EXPECT_TRUE(occt.fails.empty()) << occt.FailText();
  EXPECT_EQ(occt.solids, 1);
  EXPECT_TRUE(occt.valid) << "BRepCheck";
  EXPECT_EQ(occt.faces, 6);
  EXPECT_EQ(occt.edges, 12);
  EXPECT_EQ(occt.vertices, 8);
  EXPECT_TRUE(Near(occt.volume, 6000)) << occt.volume;
  EXPECT_TRUE(Near(occt.area, 2200)) << occt.area;
}

// A solid of revolution: its side a SURFACE_OF_REVOLUTION of a straight generatrix, bounded by
// the circles of its caps and a seam. The host runs along the generatrix by u and turns by v, so
// the side's outward normal opposes the host surface's (the face is reversed) and agrees with the
// written surface's, which turns by u: SAME_SENSE true, and the solid reads back with its volume,
// not turned inside out.
TEST_P(BodyExport, ASurfaceOfRevolutionKeepsTheSenseOfItsFace) {
  const char* protocol = GetParam();
  OpenPart(protocol);
  QORExchangeDesignBuilder design("turned");
  QORExchangeBodyBuilder b(design.AddProduct("turned"), "turned");
  const double r = 4, h = 10;
  QORExchangeMemVertex& bottom = b.Vertex({r, 0, 0});
  QORExchangeMemVertex& top = b.Vertex({r, 0, h});
  QORExchangeMemLine& generatrix = b.Line({r, 0, 0}, {0, 0, h});
  QORExchangeMemEdge& seam = b.Edge(&generatrix, &bottom, &top, std::array<double, 2>{0, 1});
  constexpr double kTurn = 6.283185307179586;
  QORExchangeMemEdge& lower = b.Edge(&b.Circle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, r), &bottom, &bottom,
                                     std::array<double, 2>{0, kTurn});
  QORExchangeMemEdge& upper =
      b.Edge(&b.Circle({0, 0, h}, {0, 0, 1}, {1, 0, 0}, r), &top, &top, std::array<double, 2>{0, kTurn});
  using B = QORExchangeBodyBuilder;
  QORExchangeMemFace& side = b.Face(&b.Revolution(generatrix, {0, 0, 0}, {0, 0, 1}),
                                    {{B::Use(lower), B::Use(seam), B::Use(upper, true), B::Use(seam, true)}}, true);
  QORExchangeMemFace& lid = b.Face(&b.Plane({0, 0, h}, {0, 0, 1}), {{B::Use(upper)}});
  QORExchangeMemFace& base = b.Face(&b.Plane({0, 0, 0}, {0, 0, -1}), {{B::Use(lower, true)}});
  QORExchangeMemBody& body = b.Body();
  body.AddVolume(b.Volume({&b.Shell({&side, &lid, &base})}));
  WriteBodies({&body});

  const std::string name = std::string("turned_") + protocol;
  const stepcheck::File file = Write(name);
  const stepcheck::Navigator nav(file);
  ASSERT_EQ(file.ByEntity("SURFACE_OF_REVOLUTION").size(), 1u);
  for (const stepcheck::Instance* face : file.ByEntity("ADVANCED_FACE"))
    if (nav.Ref(*face, "FACE_GEOMETRY")->Name() == "SURFACE_OF_REVOLUTION")
      EXPECT_EQ(creatortest::Render(nav.Attr(*face, "SAME_SENSE")), ".T.");
  const stepcheck::OcctReport occt = ReadBack(name);
  EXPECT_TRUE(occt.fails.empty()) << occt.FailText();
  EXPECT_EQ(occt.solids, 1);
  EXPECT_TRUE(occt.valid);
  EXPECT_TRUE(Near(occt.volume, 3.141592653589793 * r * r * h, 1e-6)) << occt.volume;
}

INSTANTIATE_TEST_SUITE_P(Protocols, BodyExport,
                         ::testing::Values("AP203", "AP214", "AP242E1", "AP242E2", "AP242E3", "AP242E4"));

}  // namespace
}  // namespace bodytest
