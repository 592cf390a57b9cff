// The presentation of a written solid as OpenCASCADE reads it back: the solid's colour, the colour
// and transparency of faces that differ from it, the solid's layer, groups, and no layer or
// invisibility of a face; and a host that gives no opacity gives an opaque solid.
#include <gtest/gtest.h>

#include "BodyTestSupport.h"

namespace bodytest {
namespace {

using BodyPresentation = BodyTest;

// The coloured block: a red solid on layer 3 in group "solids"; its top face blue on layer 7, its
// front face 60 % transparent, its right face green and half transparent on layer 7, its left
// face hidden on layer 8; faces in groups "visible faces" and "see-through". The faces' layers and
// the hidden face stay the host's: a face is written with neither.
QORExchangeMemBody& ColouredBlock(QORExchangeBodyBuilder& b) {
  QORExchangeMemBody& body = b.Box({0, 0, 0}, {30, 20, 10});
  QORExchangeMemVolume& volume = *b.Representation().volumes[0];
  volume.SetName("block").SetColour(0.8, 0.1, 0.1).SetLayer(3).AddGroup("solids");
  const auto& faces = b.Faces();  // -z, +z, -y, +x, +y, -x
  faces[1]->SetColour(0, 0, 1).SetLayer(7).AddGroup("visible faces");
  faces[2]->SetOpacity(0.4).AddGroup("visible faces").AddGroup("see-through");
  faces[3]->SetColour(0, 0.8, 0).SetOpacity(0.5).SetLayer(7);
  faces[5]->SetShow(false).SetLayer(8);
  return body;
}

TEST_F(BodyPresentation, SolidAndFaceStylesTheSolidsLayerAndGroupsReadBack) {
  for (const char* protocol : {"AP214", "AP242E1", "AP242E4"}) {
    SCOPED_TRACE(protocol);
    OpenPart(protocol);
    QORExchangeDesignBuilder design("coloured");
    QORExchangeBodyBuilder b(design.AddProduct("coloured"), "coloured");
    WriteBodies({&ColouredBlock(b)});
    CreateMDGPROfListOfSIBrep(model_, context_);
    CreateMDGPROfListOfSIFace(model_, context_);

    const std::string name = std::string("coloured_") + protocol;
    const stepcheck::File file = Write(name);
    EXPECT_EQ(file.ByEntity("OVER_RIDING_STYLED_ITEM").size(), 3u);  // top, front, right
    EXPECT_TRUE(file.ByEntity("INVISIBILITY").empty());
    for (const stepcheck::Instance* layer : file.ByEntity("PRESENTATION_LAYER_ASSIGNMENT"))
      EXPECT_EQ(layer->Param(0).As<std::string>(), "3");

    ExpectColouredBlock(ReadBack(name));
  }
}

// A host that sets a colour but no opacity gives an opaque solid: no transparency is written.
TEST_F(BodyPresentation, NoOpacityMeansOpaque) {
  OpenPart("AP214");
  QORExchangeDesignBuilder design("opaque");
  QORExchangeBodyBuilder b(design.AddProduct("opaque"), "opaque");
  b.Box({0, 0, 0}, {10, 10, 10});
  b.Representation().volumes[0]->SetColour(0.2, 0.4, 0.6);
  WriteBodies(b.Representation());
  CreateMDGPROfListOfSIBrep(model_, context_);

  const stepcheck::File file = Write("opaque");
  EXPECT_TRUE(file.ByEntity("SURFACE_STYLE_TRANSPARENT").empty());
  const stepcheck::OcctReport occt = ReadBack("opaque");
  EXPECT_NE(FindStyled(occt, "SOLID", {0.2, 0.4, 0.6, 1.0}), nullptr);
}

}  // namespace
}  // namespace bodytest
