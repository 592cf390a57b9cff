// What a body keeps when one of its elements cannot be written: no EDGE_CURVE without its vertex,
// no face, shell or solid that lost a member; the failure is recorded up the chain and reported,
// the file stays valid and the body's other solids, and the other bodies, are written.
#include <gtest/gtest.h>

#include "BodyTestSupport.h"
#include "QORExchangeErr.h"
#include "module/part42/Part42TestSupport.h"

namespace bodytest {
namespace {

using BodyFailure = BodyTest;

int Reported(QORExchangeMemElement& element, int status) {
  return static_cast<int>(QORReportAdapter::GetInstance()->GetPropertyCount(
      static_cast<const void*>(static_cast<QORIExchangeProperty*>(&element)), status));
}

TEST_F(BodyFailure, AnEdgeWithoutItsVertexLeavesItsSolidOut) {
  OpenPart("AP214");
  QORExchangeDesignBuilder design("tetra");
  QORExchangeBodyBuilder b(design.AddProduct("tetra"), "tetra");
  const Tetrahedron broken = MakeTetrahedron(b, 10, /*open=*/true);
  QORExchangeMemBody& box = b.Box({20, 0, 0}, {30, 10, 10});
  WriteBodies(b.Representation());

  const stepcheck::File file = Write("edge_without_vertex");
  EXPECT_EQ(file.ByEntity("MANIFOLD_SOLID_BREP").size(), 1u);
  EXPECT_EQ(file.ByEntity("CLOSED_SHELL").size(), 1u);
  EXPECT_EQ(ResultOf(*broken.edges[0]), QORStepElement::kSubElementMissing);
  EXPECT_EQ(ResultOf(*broken.faces[0]), QORStepElement::kSubElementMissing);  // its first face uses the edge
  EXPECT_EQ(ResultOf(*broken.shell), QORStepElement::kSubElementMissing);
  EXPECT_EQ(ResultOf(*broken.volume), QORStepElement::kSubElementMissing);
  EXPECT_EQ(ResultOf(*broken.body), QORStepElement::kSubElementMissing);
  EXPECT_EQ(Reported(*broken.volume, QORStepElement::kSubElementMissing), 1);
  EXPECT_EQ(ResultOf(box), QORStepElement::kWritten);

  const stepcheck::OcctReport occt = ReadBack("edge_without_vertex");
  EXPECT_TRUE(occt.fails.empty()) << occt.FailText();
  EXPECT_EQ(occt.solids, 1);
  EXPECT_TRUE(occt.valid);
  EXPECT_TRUE(Near(occt.volume, 1000)) << occt.volume;
}

TEST_F(BodyFailure, AModellerErrorOnOneFaceLeavesItsSolidOut) {
  OpenPart("AP242E1");
  QORExchangeDesignBuilder design("boxes");
  QORExchangeBodyBuilder b(design.AddProduct("boxes"), "boxes");
  QORExchangeMemBody& first = b.Box({0, 0, 0}, {10, 10, 10});
  QORExchangeMemFace& failing = *b.Faces()[2];
  failing.SetRaise("any");
  QORExchangeMemBody& second = b.Box({20, 0, 0}, {40, 10, 10});
  WriteBodies(b.Representation());

  const stepcheck::File file = Write("modeller_error");
  EXPECT_EQ(file.ByEntity("MANIFOLD_SOLID_BREP").size(), 1u);
  EXPECT_EQ(ResultOf(failing), QORStepElement::kNotWritten);
  EXPECT_EQ(Reported(failing, QORStepElement::kNotWritten), 1);
  EXPECT_EQ(ResultOf(*b.Representation().volumes[0]), QORStepElement::kSubElementMissing);
  EXPECT_EQ(ResultOf(first), QORStepElement::kSubElementMissing);
  EXPECT_EQ(ResultOf(second), QORStepElement::kWritten);

  const stepcheck::OcctReport occt = ReadBack("modeller_error");
  EXPECT_TRUE(occt.fails.empty()) << occt.FailText();
  EXPECT_EQ(occt.solids, 1);
  EXPECT_TRUE(occt.valid);
  EXPECT_TRUE(Near(occt.volume, 2000)) << occt.volume;
  EXPECT_EQ(occt.faces, 6) << "roots " << occt.roots << " shapes " << occt.shapes;
}

// An open shell that loses a face is written with the faces it kept, each of which the file
// holds in the shell (none is left outside it); the shell is recorded and reported as missing a
// sub-element and the export says how many faces it lost. Colours on and off: the styled surface
// model collects its faces' overrides the same way.
TEST_F(BodyFailure, AnOpenShellThatLosesAFaceIsWrittenWithTheOthers) {
  // Each pass starts with an empty report: the report counts by element address, and a pass's
  // elements may take the addresses of the last pass's, which are gone.
  struct Sink {
    Sink() {
      QORExchangeErr::CreateInstance()->Clear();
      QORReportAdapter::CreateInstance()->Clear();
    }
    ~Sink() { QORExchangeErr::DeleteInstance(); }
  };
  for (const char* protocol : {"AP214", "AP242E4"})
    for (const char* colours : {"0", "1"}) {
      SCOPED_TRACE(std::string(protocol) + " colours " + colours);
      const Sink sink;
      OpenPart(protocol, {{"colors_layers", colours}});
      QORExchangeDesignBuilder design("sheet");
      QORExchangeBodyBuilder b(design.AddProduct("sheet"), "sheet");
      b.Box({0, 0, 0}, {10, 10, 10});
      QORExchangeMemFace& kept = *b.Faces()[0];
      QORExchangeMemFace& failing = *b.Faces()[1];
      kept.SetColour(0, 0, 1);
      failing.SetRaise("any");
      QORExchangeMemShell& shell = b.Shell({&kept, &failing, b.Faces()[2].Get()});
      shell.SetName("sheet");
      QORExchangeMemBody& body = b.Body();
      body.AddOpenShell(shell);
      WriteBodies({&body});

      const std::string name = std::string("open_") + protocol + "_" + colours;
      const stepcheck::File file = Write(name);
      const stepcheck::Navigator nav(file);
      const auto shells = file.ByEntity("OPEN_SHELL");
      ASSERT_EQ(shells.size(), 1u);
      EXPECT_EQ(nav.Refs(*shells[0], "CFS_FACES").size(), 2u);
      const auto faces = file.ByEntity("ADVANCED_FACE");
      EXPECT_EQ(faces.size(), 2u);
      for (const stepcheck::Instance* face : faces) EXPECT_EQ(nav.Users(*face, "OPEN_SHELL", "CFS_FACES").size(), 1u);
      EXPECT_EQ(ResultOf(shell), QORStepElement::kSubElementMissing);
      EXPECT_EQ(Reported(shell, QORStepElement::kSubElementMissing), 1);
      EXPECT_EQ(ResultOf(failing), QORStepElement::kNotWritten);
      EXPECT_NE(part42test::Messages().find("Shell 'sheet' is exported without 1 of its 3 faces"), std::string::npos)
          << part42test::Messages();
      if (std::string_view(colours) == "1") {
        EXPECT_EQ(file.ByEntity("OVER_RIDING_STYLED_ITEM").size(), 1u) << "the blue face";
      }

      const stepcheck::OcctReport occt = ReadBack(name);
      EXPECT_TRUE(occt.fails.empty()) << occt.FailText();
      EXPECT_EQ(occt.faces, 2);
      EXPECT_TRUE(Near(occt.area, 200)) << occt.area;
    }
}

}  // namespace
}  // namespace bodytest
