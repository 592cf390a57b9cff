// The structure the writers give a body: solids with voids, open shells in shell-based surface
// models, the one kind of content a body is written as, the names of several solids, the oriented
// edges of a loop (also reversed), the outer bound the host marks, and which hidden elements are
// written. Read back with the schema check and, where a shape results, OpenCASCADE.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "BodyTestSupport.h"
#include "QORDXExternalMapping.h"
#include "QORExchangeErr.h"
#include "QORStepTessellatedEntities.h"
#include "module/part42/Part42TestSupport.h"

namespace bodytest {
namespace {

using BodyTopology = BodyTest;
using stepcheck::Navigator;
using stepcheck::Text;

// The square loop of straight edges through the corners in order, at height z.
std::vector<QORExchangeEdgeUseData> Ring(QORExchangeBodyBuilder& b, std::vector<std::array<double, 2>> corners,
                                         double z = 0) {
  std::vector<QORExchangeMemVertex*> v;
  for (const auto& c : corners) v.push_back(&b.Vertex({c[0], c[1], z}));
  std::vector<QORExchangeEdgeUseData> uses;
  for (std::size_t i = 0; i < v.size(); ++i)
    uses.push_back(QORExchangeBodyBuilder::Use(b.LineEdge(*v[i], *v[(i + 1) % v.size()])));
  return uses;
}

// A 10 mm square plate face at z = 0 (normal +z) with a 2 mm square hole, the hole's loop given
// first; `outer` says which loops the host marks as outer (hole, boundary).
QORExchangeMemFace& HoledFace(QORExchangeBodyBuilder& b, bool holeOuter, bool boundaryOuter) {
  QORExchangeMemFace& face = b.Face(&b.Plane({0, 0, 0}, {0, 0, 1}), {});
  face.AddLoop(Ring(b, {{4, 4}, {4, 6}, {6, 6}, {6, 4}}), holeOuter);  // clockwise seen from +z
  face.AddLoop(Ring(b, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}), boundaryOuter);
  return face;
}

TEST_F(BodyTopology, AVolumeWithAVoidIsABrepWithVoidsOverAnOrientedClosedShell) {
  for (const char* protocol : {"AP203", "AP214", "AP242E4"}) {
    SCOPED_TRACE(protocol);
    OpenPart(protocol);
    QORExchangeDesignBuilder design("hollow");
    QORExchangeBodyBuilder b(design.AddProduct("hollow"), "hollow");
    b.Box({0, 0, 0}, {20, 20, 20});
    b.Box({5, 5, 5}, {15, 15, 15});
    QORExchangeMemVolume& volume = b.Volume({b.Representation().shells[0].Get(), b.Representation().shells[1].Get()});
    volume.SetName("hollow block");
    QORExchangeMemBody& body = b.Body();
    body.AddVolume(volume);
    WriteBodies({&body});

    const stepcheck::File file = Write(std::string("void_") + protocol);
    const Navigator nav(file);
    ASSERT_EQ(file.ByEntity("BREP_WITH_VOIDS").size(), 1u);
    const stepcheck::Instance& solid = *file.ByEntity("BREP_WITH_VOIDS")[0];
    EXPECT_EQ(Text(nav.Attr(solid, "NAME")), "hollow block");
    EXPECT_EQ(Text(nav.Attr(*nav.Ref(solid, "OUTER"), "NAME")), "Closed Shell");
    const auto voids = nav.Refs(solid, "VOIDS");
    ASSERT_EQ(voids.size(), 1u);
    EXPECT_EQ(voids[0]->Name(), "ORIENTED_CLOSED_SHELL");
    EXPECT_EQ(Text(nav.Attr(*voids[0], "NAME")), "Oriented Closed Shell");
    EXPECT_EQ(creatortest::Render(nav.Attr(*voids[0], "ORIENTATION")), ".F.");

    const stepcheck::OcctReport occt = ReadBack(std::string("void_") + protocol);
    EXPECT_TRUE(occt.fails.empty()) << occt.FailText();
    EXPECT_EQ(occt.solids, 1);
    EXPECT_EQ(occt.shells, 2);
    EXPECT_EQ(occt.faces, 12);
    EXPECT_TRUE(occt.valid);
    EXPECT_TRUE(Near(occt.volume, 7000)) << occt.volume;
  }
}

TEST_F(BodyTopology, AnOpenShellIsAShellBasedSurfaceModelFiledForItsProtocol) {
  for (const char* protocol : {"AP203", "AP214", "AP242E2"}) {
    SCOPED_TRACE(protocol);
    OpenPart(protocol);
    QORExchangeDesignBuilder design("sheet");
    QORExchangeBodyBuilder b(design.AddProduct("sheet"), "sheet");
    QORExchangeMemFace& face = HoledFace(b, false, true);
    QORExchangeMemShell& shell = b.Shell({&face});
    shell.SetName("sheet");
    QORExchangeMemBody& body = b.Body();
    body.AddOpenShell(shell);
    WriteBodies({&body});

    const stepcheck::File file = Write(std::string("open_") + protocol);
    const Navigator nav(file);
    ASSERT_EQ(file.ByEntity("SHELL_BASED_SURFACE_MODEL").size(), 1u);
    const stepcheck::Instance& model = *file.ByEntity("SHELL_BASED_SURFACE_MODEL")[0];
    EXPECT_EQ(Text(nav.Attr(model, "NAME")), "NONE");
    const auto shells = nav.Refs(model, "SBSM_BOUNDARY");
    ASSERT_EQ(shells.size(), 1u);
    EXPECT_EQ(shells[0]->Name(), "OPEN_SHELL");
    EXPECT_EQ(Text(nav.Attr(*shells[0], "NAME")), "sheet");
    const char* holder =
        creatortest::IsAP203(protocol) ? "MANIFOLD_SURFACE_SHAPE_REPRESENTATION" : "SHAPE_REPRESENTATION";
    bool filed = false;
    for (const stepcheck::Instance* user : nav.Users(model)) filed = filed || user->Name() == holder;
    EXPECT_TRUE(filed);
    EXPECT_EQ(ResultOf(shell), QORStepElement::kWritten);

    const stepcheck::OcctReport occt = ReadBack(std::string("open_") + protocol);
    EXPECT_TRUE(occt.fails.empty()) << occt.FailText();
    EXPECT_EQ(occt.solids, 0);
    EXPECT_EQ(occt.faces, 1);
    EXPECT_EQ(occt.edges, 8);
    EXPECT_TRUE(Near(occt.area, 96)) << occt.area;
  }
}

// The loop the host marks as outer is the outer bound, whichever comes first; a face with no
// outer loop has plain bounds.
TEST_F(BodyTopology, TheOuterBoundIsTheLoopTheHostMarks) {
  struct Case {
    bool holeOuter, boundaryOuter;
    int outerBounds;
  };
  for (const Case c : {Case{false, true, 1}, Case{false, false, 0}, Case{true, true, 1}}) {
    SCOPED_TRACE(std::to_string(c.holeOuter) + std::to_string(c.boundaryOuter));
    OpenPart("AP214");
    QORExchangeDesignBuilder design("plate");
    QORExchangeBodyBuilder b(design.AddProduct("plate"), "plate");
    QORExchangeMemFace& face = HoledFace(b, c.holeOuter, c.boundaryOuter);
    QORExchangeMemBody& body = b.Body();
    body.AddOpenShell(b.Shell({&face}));
    WriteBodies({&body});

    const stepcheck::File file = Write("outer");
    const Navigator nav(file);
    const auto outer = file.ByEntity("FACE_OUTER_BOUND");
    ASSERT_EQ(outer.size(), std::size_t(c.outerBounds));
    EXPECT_EQ(file.ByEntity("FACE_BOUND").size(), std::size_t(2 - c.outerBounds));
    if (c.outerBounds == 0) continue;
    // The outer bound is the loop the host marked first: the hole's when both are marked.
    const stepcheck::Instance& loop = *nav.Ref(*outer[0], "BOUND");
    const auto edges = nav.Refs(loop, "EDGE_LIST");
    const auto start = nav.Ref(*nav.Ref(*edges[0], "EDGE_ELEMENT"), "EDGE_START");
    const auto point = nav.Ref(*start, "VERTEX_GEOMETRY");
    EXPECT_EQ(creatortest::Render(nav.Attr(*point, "COORDINATES")), c.holeOuter ? "(4.,4.,0.)" : "(0.,0.,0.)");
  }
}

// Each edge use gives one ORIENTED_EDGE over the shared edge, true when the loop runs along the
// edge; a reversed face runs its loops backwards and turns its sense.
TEST_F(BodyTopology, OrientedEdgesFollowTheLoopAndTurnWithAReversedFace) {
  for (const bool reverse : {false, true}) {
    SCOPED_TRACE(reverse);
    OpenPart("AP214", {{"reverse_faces", reverse ? "1" : "0"}});
    QORExchangeDesignBuilder design("tetra");
    QORExchangeBodyBuilder b(design.AddProduct("tetra"), "tetra");
    const Tetrahedron t = MakeTetrahedron(b, 10);
    WriteBodies({t.body});

    const stepcheck::File file = Write("oriented");
    const Navigator nav(file);
    EXPECT_EQ(file.ByEntity("EDGE_CURVE").size(), 6u);
    // The first face runs edges 02, 12 (backwards), 01 (backwards).
    const stepcheck::Instance& face = *file.ByEntity("ADVANCED_FACE")[0];
    EXPECT_EQ(creatortest::Render(nav.Attr(face, "SAME_SENSE")), reverse ? ".F." : ".T.");
    const auto edges = nav.Refs(*nav.Ref(*nav.Refs(face, "BOUNDS")[0], "BOUND"), "EDGE_LIST");
    std::vector<std::string> orientations;
    std::vector<std::string> starts;
    for (const stepcheck::Instance* oriented : edges) {
      orientations.push_back(creatortest::Render(nav.Attr(*oriented, "ORIENTATION")));
      const auto* vertex = nav.Ref(*nav.Ref(*oriented, "EDGE_ELEMENT"), "EDGE_START");
      starts.push_back(creatortest::Render(nav.Attr(*nav.Ref(*vertex, "VERTEX_GEOMETRY"), "COORDINATES")));
    }
    if (!reverse) {
      EXPECT_EQ(orientations, (std::vector<std::string>{".T.", ".F.", ".F."}));
      EXPECT_EQ(starts, (std::vector<std::string>{"(0.,0.,0.)", "(10.,0.,0.)", "(0.,0.,0.)"}));
    } else {
      EXPECT_EQ(orientations, (std::vector<std::string>{".T.", ".T.", ".F."}));
      EXPECT_EQ(starts, (std::vector<std::string>{"(0.,0.,0.)", "(10.,0.,0.)", "(0.,0.,0.)"}));
    }
    if (!reverse) {
      const stepcheck::OcctReport occt = ReadBack("oriented");
      EXPECT_TRUE(occt.valid);
      EXPECT_TRUE(Near(occt.volume, 1000.0 / 6)) << occt.volume;
    }
  }
}

// A body is written as one kind of content, the first it has: its solids, named apart when
// there are several; its open shells and wires then wait.
// A volume that lists a shell twice (its outer shell again as a void, or one void twice): a void
// is never the outer shell nor another void, so the shell bounds the solid once. Left with no
// void, the solid is a MANIFOLD_SOLID_BREP; the export says what it merged.
TEST_F(BodyTopology, AShellListedTwiceInAVolumeBoundsItOnce) {
  struct Case {
    const char* name;
    std::vector<int> shells;  // of the two boxes: the outer one, the inner one
    const char* solid;
    std::size_t voids;
    double volume;
  };
  const Case cases[] = {
      {"outer_as_void", {0, 0}, "MANIFOLD_SOLID_BREP", 0, 8000},
      {"void_twice", {0, 1, 1}, "BREP_WITH_VOIDS", 1, 7000},
      {"outer_and_void_again", {0, 1, 0}, "BREP_WITH_VOIDS", 1, 7000},
  };
  // The export's error sink, for this test only.
  struct Sink {
    ~Sink() { QORExchangeErr::DeleteInstance(); }
  } sink;
  for (const char* protocol : {"AP203", "AP214", "AP242E4"})
    for (const Case& c : cases) {
      const std::string name = std::string(c.name) + "_" + protocol;
      SCOPED_TRACE(name);
      OpenPart(protocol);
      QORExchangeErr::CreateInstance()->Clear();
      QORExchangeDesignBuilder design("hollow");
      QORExchangeBodyBuilder b(design.AddProduct("hollow"), "hollow");
      b.Box({0, 0, 0}, {20, 20, 20});
      b.Box({5, 5, 5}, {15, 15, 15});
      std::vector<QORExchangeMemShell*> shells;
      for (const int i : c.shells) shells.push_back(b.Representation().shells[std::size_t(i)].Get());
      QORExchangeMemVolume& volume = b.Volume(shells);
      volume.SetName("block");
      QORExchangeMemBody& body = b.Body();
      body.AddVolume(volume);
      WriteBodies({&body});

      const stepcheck::File file = Write(name);
      const Navigator nav(file);
      const auto solids = nav.OfType("MANIFOLD_SOLID_BREP");
      ASSERT_EQ(solids.size(), 1u);
      EXPECT_EQ(solids[0]->Name(), c.solid);
      if (c.voids > 0) {
        EXPECT_EQ(nav.Refs(*solids[0], "VOIDS").size(), c.voids);
      }
      EXPECT_EQ(file.ByEntity("CLOSED_SHELL").size(), c.voids + 1);
      EXPECT_NE(part42test::Messages().find("Volume 'block' lists one of its shells twice"), std::string::npos)
          << part42test::Messages();
      EXPECT_EQ(ResultOf(volume), QORStepElement::kWritten);

      const stepcheck::OcctReport occt = ReadBack(name);
      EXPECT_TRUE(occt.fails.empty()) << occt.FailText();
      EXPECT_EQ(occt.solids, 1);
      EXPECT_EQ(occt.shells, int(c.voids + 1));
      EXPECT_TRUE(occt.valid);
      EXPECT_TRUE(Near(occt.volume, c.volume)) << occt.volume;
    }
}

TEST_F(BodyTopology, ABodyIsWrittenAsItsFirstKindOfContent) {
  OpenPart("AP214");
  QORExchangeDesignBuilder design("two");
  QORExchangeBodyBuilder b(design.AddProduct("two"), "two");
  b.Box({0, 0, 0}, {10, 10, 10});
  b.Box({20, 0, 0}, {30, 10, 10});
  b.Box({40, 0, 0}, {50, 10, 10});
  QORExchangeMemBody& body = b.Body();
  for (int i = 0; i < 2; ++i) {
    b.Representation().volumes[i]->SetName("block");
    body.AddVolume(*b.Representation().volumes[i]);
  }
  body.AddOpenShell(*b.Representation().shells[2]);
  WriteBodies({&body});

  const stepcheck::File file = Write("kinds");
  const Navigator nav(file);
  std::vector<std::string> names;
  for (const stepcheck::Instance* solid : file.ByEntity("MANIFOLD_SOLID_BREP"))
    names.push_back(Text(nav.Attr(*solid, "NAME")));
  EXPECT_EQ(names, (std::vector<std::string>{"block.1", "block.2"}));
  EXPECT_TRUE(file.ByEntity("SHELL_BASED_SURFACE_MODEL").empty());
  EXPECT_EQ(ResultOf(body), QORStepElement::kWritten);
}

// Hidden elements are left out unless hidden bodies are exported, their modeller key is known or,
// for open shells, annotations are exported; a body whose one solid is left out still counts as
// written.
TEST_F(BodyTopology, HiddenElementsAreWrittenOnlyWhenSomethingKeepsThem) {
  struct Case {
    const char* name;
    bool shell;
    const char* hiddenBodies;
    const char* annotations;
    bool keyKnown;
    bool written;
  };
  const Case cases[] = {
      {"hidden solid", false, "0", "1", false, false},
      {"hidden solid, hidden bodies on", false, "1", "1", false, true},
      {"hidden solid, key known", false, "0", "1", true, true},
      {"hidden shell, annotations on", true, "0", "1", false, true},
      {"hidden shell, annotations off", true, "0", "0", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenPart("AP214", {{"hidden_bodies", c.hiddenBodies}, {"annotations", c.annotations}});
    QORExchangeDesignBuilder design("hidden");
    QORExchangeBodyBuilder b(design.AddProduct("hidden"), "hidden");
    b.Box({0, 0, 0}, {10, 10, 10});
    QORExchangeMemBody& body = b.Body();
    QORExchangeMemElement& element = c.shell ? static_cast<QORExchangeMemElement&>(*b.Representation().shells[0])
                                             : static_cast<QORExchangeMemElement&>(*b.Representation().volumes[0]);
    if (c.shell)
      body.AddOpenShell(*b.Representation().shells[0]);
    else
      body.AddVolume(*b.Representation().volumes[0]);
    element.SetShow(false).SetModelerId(77);
    const int table[2] = {77, 0};
    if (c.keyKnown) ASSERT_EQ(QORStepTools::InitMapping(table, 2), 1);
    WriteBodies({&body});

    const stepcheck::File file = Write("hidden");
    const std::size_t items = file.ByEntity(c.shell ? "SHELL_BASED_SURFACE_MODEL" : "MANIFOLD_SOLID_BREP").size();
    EXPECT_EQ(items, c.written ? 1u : 0u);
    EXPECT_EQ(ResultOf(body), QORStepElement::kWritten);
    QORStepTools::CleanMapping();
  }
}

// With polyhedral geometry allowed, a body of meshes and polylines keeps its topology over
// tessellated geometry: one shared coordinates list per shell, its faces, edges and vertices
// indexing the same points.
TEST_F(BodyTopology, APolyhedralSolidIndexesOneSharedCoordinatesList) {
  OpenPart("AP242E4", {{"polyhedral", "1"}});
  QORExchangeDesignBuilder design("mesh");
  QORExchangeBodyBuilder b(design.AddProduct("mesh"), "mesh");
  const P3 p[4] = {P3{0, 0, 0}, P3{10, 0, 0}, P3{0, 10, 0}, P3{0, 0, 10}};
  QORExchangeMemVertex* v[4];
  for (int i = 0; i < 4; ++i) v[i] = &b.Vertex(p[i]);
  constexpr int kEnds[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  QORExchangeMemEdge* e[6];
  for (int k = 0; k < 6; ++k) {
    const P3& a = p[kEnds[k][0]];
    const P3& c = p[kEnds[k][1]];
    e[k] = &b.Edge(&b.PolyLine({a[0], a[1], a[2], c[0], c[1], c[2]}), v[kEnds[k][0]], v[kEnds[k][1]],
                   std::array<double, 2>{0, 1});
  }
  // Each face: its corners, outward, and its loop.
  struct Side {
    int corners[3];
    P3 normal;
    std::vector<QORExchangeEdgeUseData> loop;
  };
  using B = QORExchangeBodyBuilder;
  const double s = 1 / std::sqrt(3.0);
  const Side sides[4] = {{{0, 2, 1}, {0, 0, -1}, {B::Use(*e[1]), B::Use(*e[3], true), B::Use(*e[0], true)}},
                         {{0, 1, 3}, {0, -1, 0}, {B::Use(*e[0]), B::Use(*e[4]), B::Use(*e[2], true)}},
                         {{0, 3, 2}, {-1, 0, 0}, {B::Use(*e[2]), B::Use(*e[5], true), B::Use(*e[1], true)}},
                         {{1, 2, 3}, {s, s, s}, {B::Use(*e[3]), B::Use(*e[5]), B::Use(*e[4], true)}}};
  std::vector<QORExchangeMemFace*> faces;
  for (const Side& side : sides) {
    std::vector<double> points;
    for (int c : side.corners) points.insert(points.end(), p[c].begin(), p[c].end());
    QORExchangeMemMeshSurface& mesh =
        b.MeshSurface(points, {side.normal[0], side.normal[1], side.normal[2]}, {0, 1, 2}, {0, 0, 0});
    faces.push_back(&b.Face(&mesh, {side.loop}));
  }
  QORExchangeMemBody& body = b.Body();
  body.AddVolume(b.Volume({&b.Shell(faces)}));
  WriteBodies({&body});

  const stepcheck::File file = Write("polyhedral");
  const Navigator nav(file);
  ASSERT_EQ(file.ByEntity("MANIFOLD_SOLID_BREP").size(), 1u);
  EXPECT_EQ(nav.Ref(*file.ByEntity("MANIFOLD_SOLID_BREP")[0], "OUTER")->Name(), "TESSELLATED_CLOSED_SHELL");
  EXPECT_EQ(file.ByEntity("TESSELLATED_FACE_SURFACE").size(), 4u);
  EXPECT_EQ(file.ByEntity("TRIANGULATED_FACE").size(), 4u);
  EXPECT_EQ(file.ByEntity("TESSELLATED_EDGE_CURVE").size(), 6u);
  EXPECT_EQ(file.ByEntity("TESSELLATED_VERTEX_POINT").size(), 4u);
  ASSERT_EQ(file.ByEntity("COORDINATES_LIST").size(), 1u);
  EXPECT_EQ(creatortest::Render(nav.Attr(*file.ByEntity("COORDINATES_LIST")[0], "NPOINTS")), "4");
  // An edge's strip runs between the positions of its vertices.
  for (const stepcheck::Instance* edge : file.ByEntity("TESSELLATED_EDGE_CURVE")) {
    const auto strip = stepcheck::Integers(nav.Attr(*nav.Ref(*edge, "TESSELLATED_EDGE_GEOMETRY"), "LINE_STRIP"));
    const auto index = [&](const char* end) {
      return std::int64_t(
          stepcheck::Number(nav.Attr(*nav.Ref(*nav.Ref(*edge, end), "TESSELLATED_VERTEX_GEOMETRY"), "POINT_INDEX")));
    };
    ASSERT_EQ(strip.size(), 2u);
    EXPECT_EQ(strip.front(), index("EDGE_START"));
    EXPECT_EQ(strip.back(), index("EDGE_END"));
  }
  EXPECT_EQ(ResultOf(body), QORStepElement::kWritten);
}

// A tessellated item registered under a body's or a face's modeller identifier links to the
// exact solid or face written for it; each written item is registered in its place.
TEST_F(BodyTopology, TessellatedItemsLinkToTheExactItemsOfTheirIdentifier) {
  OpenPart("AP242E4", {{"tess_mode", "1"}});
  QORExchangeDesignBuilder design("linked");
  QORExchangeBodyBuilder b(design.AddProduct("linked"), "linked");
  QORExchangeMemBody& body = b.Box({0, 0, 0}, {10, 10, 10});
  body.SetModelerId(7);
  b.Faces()[0]->SetModelerId(8);
  // The tessellated forms the tessellated writer registered earlier.
  ResetSharedCoordinatesList(model_);
  const double corner[3] = {0, 0, 0}, normals[9] = {0, 0, -1, 0, 0, -1, 0, 0, -1};
  const double triangle[9] = {0, 0, 0, 0, 10, 0, 10, 0, 0};
  const int points[3] = {0, 1, 2};
  DXSdaiAppInstance* tessellatedFace = CreateSdaiSharedTriangulatedFace(model_, 3, triangle, normals, 1, points);
  DXSdaiAppInstance* tessellatedSolid = QORSdaiCreatorHelper(model_, "TESSELLATED_SOLID")
                                            .String("NAME", "")
                                            .Members("ITEMS", {CreateSdaiTessellatedVertex(model_, "", corner)})
                                            .Instance();
  ASSERT_TRUE(tessellatedFace && tessellatedSolid);
  QORStepTools::SetGeometry(7, tessellatedSolid, nullptr);
  QORStepTools::SetGeometry(8, tessellatedFace, nullptr);
  WriteBodies({&body});

  const stepcheck::File file = Write("linked");
  const Navigator nav(file);
  const stepcheck::Instance& solid = *file.ByEntity("MANIFOLD_SOLID_BREP").at(0);
  EXPECT_EQ(nav.Ref(file.Get(tessellatedSolid->GetInstanceId()), "GEOMETRIC_LINK"), &solid);
  const stepcheck::Instance* face = nav.Ref(file.Get(tessellatedFace->GetInstanceId()), "GEOMETRIC_LINK");
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->Name(), "ADVANCED_FACE");
  EXPECT_EQ(QORStepTools::GetSTEPGeoByZorbId(7)->GetInstanceId(), solid.id);
  EXPECT_EQ(QORStepTools::GetSTEPGeoByZorbId(8)->GetInstanceId(), face->id);
}

// A face's sampling points at validation level 3, and the entity number an external mapping asks
// for its tag.
TEST_F(BodyTopology, AFaceWritesItsSamplingPointsAndTheNumberItsMappingAsks) {
  OpenPart("AP214", {{"gvp", "1"}, {"validation_level", "3"}});
  QORExchangeDesignBuilder design("sampled");
  QORExchangeBodyBuilder b(design.AddProduct("sampled"), "sampled");
  QORExchangeMemBody& body = b.Box({0, 0, 0}, {10, 10, 10});
  QORExchangeMemFace& face = *b.Faces()[1];  // +z
  face.SetModelerId(12);
  face.Attributes().smoothPoints = {{0, 5, 5, 10}, {0, 2, 3, 10}};
  face.Attributes().sharpPoints = {{0, 0, 0, 10}};
  QORDXExternalMapping::ActivateExternalMapping()->MapTag(12);
  WriteBodies({&body});
  const std::vector<int> numbers = *QORDXExternalMapping::GetActiveExternalMapping()->GetMappedElements(12);
  QORDXExternalMapping::DeactivateExternalMapping();

  const stepcheck::File file = Write("sampled");
  const Navigator nav(file);
  ASSERT_EQ(numbers.size(), 1u);
  EXPECT_EQ(file.Get(std::uint64_t(numbers[0])).Name(), "ADVANCED_FACE");
  std::map<std::string, std::size_t> sampled;
  for (const stepcheck::Instance* r : file.ByEntity("REPRESENTATION"))
    sampled[Text(nav.Attr(*r, "NAME"))] = nav.Refs(*r, "ITEMS").size();
  EXPECT_EQ(sampled["smooth sampling points"], 2u);
  EXPECT_EQ(sampled["sharp sampling points"], 1u);
}

}  // namespace
}  // namespace bodytest
