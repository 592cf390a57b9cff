// The tessellated shape writer's behaviours on small designs, each exported through the export
// task under AP242 and read back by the schema check and the tests' reader of tessellated
// geometry: representations per root, items met twice, placements, colours and their scope,
// wires and their fonts, point sets, edges by the edge setting, validation figures, and host data
// that does not hold together.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <set>

#include "QORDXTvp.h"
#include "QORExchangeDesign.h"
#include "module/ExampleHost.h"
#include "module/tessellation/TessExportSupport.h"

namespace {

using namespace tesstest;
using stepcheck::Navigator;
using stepcheck::TessItem;
using stepcheck::TessReport;
using stepcheck::TessStyle;
using Rep = QORExchangeMemTessellatedRepresentation;

// A design of one part whose tessellated representation `build` fills.
struct Built {
  QORExchangeDesignBuilder design{"tessellated"};
  // Null until Make runs; from then on the representation that was handed to `build`.
  Rep* rep = nullptr;
  // The representation is filled before the part becomes a root and the design is built. One call
  // per object is meant: a second would add another product "part" to the same builder and point
  // `rep` at the newer representation.
  QORDXDesign Make(const std::function<void(Rep&)>& build) {
    QORExchangeMemProduct& part = design.AddProduct("part");
    QORExchangeTessellationBuilder t(part, "mesh");
    rep = &t.Representation();
    build(*rep);
    design.AddRoot(part);
    return design.Build();
  }
};

// Nine floats given column by column, not row by row. The quarter turn in the placement test shows
// it: {0, 1, 0, -1, 0, 0, 0, 0, 1} sends x to y and y to -x, which is what puts its cube between x
// = 4 and x = 5 after a shift of 5.
const std::array<float, 9> kIdentityMatrix = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Fixture of small designs built in code. A test may Set further options before it calls Write;
// after the call `file_` holds the file just read back, so a second Write in the same test
// replaces what the first one left there and checks on the first file must come before it.
class TessWriter : public TessExport {
 protected:
  // The base class sets up first, then these two options are laid over it. A test that needs
  // another value, such as tess_mode 1, sets it again in its own body.
  void SetUp() override {
    TessExport::SetUp();
    Set("protocol", "AP242E4");
    Set("tess_mode", "2");
  }
  // Builds, exports and reads back in one step. `b` is declared before the design and so outlives
  // it and the export. Tests that write several files pass a name for each.
  TessReport Write(const std::function<void(Rep&)>& build, const std::string& name = "part.stp") {
    Built b;
    const QORDXDesign design = b.Make(build);
    return ExportAndRead(design, name);
  }
  // Gives the first style of kind "surface", or null where there is none; tests use the null to
  // show that a face has no style of its own. The pointer goes into `styles`, so that vector has
  // to outlive its use.
  const TessStyle* Surface(const std::vector<TessStyle>& styles) {
    for (const TessStyle& s : styles)
      if (s.kind == "surface") return &s;
    return nullptr;
  }
};

TEST_F(TessWriter, EachRootThatWritesSomethingGetsItsRepresentation) {
  const TessReport r = Write([](Rep& rep) {
    const Cube cube = MakeCube(rep);
    Node& axes = rep.Node(QORExchangeTess::kCoordinateSystem, {});
    // A container whose one child is a coordinate system, which puts no geometry in the file. It
    // stands between the two other roots so that a skipped root in the middle is covered.
    Node& nothing = rep.Container({&axes});
    Node& line = rep.Polyline({0, 0, 0, 1, 0, 0});
    Node& wire = rep.Item(QORExchangeTess::kCustom, {&line});
    rep.AddRoot(*cube.solid);
    rep.AddRoot(nothing);
    rep.AddRoot(wire);
  });
  // The root of nothing has no representation: an empty one would hold no item, which no
  // representation may.
  ASSERT_EQ(r.representations.size(), 2u);
  // The representations follow the order of the roots, and the skipped root leaves no gap: index 1
  // belongs to the third root.
  EXPECT_EQ(file_.Get(r.representations[0].items.at(0)).Name(), "TESSELLATED_SOLID");
  EXPECT_EQ(file_.Get(r.representations[1].items.at(0)).Name(), "TESSELLATED_WIRE");
  // One relationship for each of the two representations written, none for the root of nothing.
  EXPECT_EQ(Navigator(file_).OfType("SHAPE_REPRESENTATION_RELATIONSHIP").size(), 2u);
}

TEST_F(TessWriter, AnItemMetTwiceIsWrittenOnceAndAtOneLevelRefused) {
  // The facet, area and box figures checked below, and the item's own properties, are written at
  // this validation level.
  Set("validation_level", "2");
  const TessReport r = Write([](Rep& rep) {
    const Cube cube = MakeCube(rep);
    // One solid under two containers, at x = 0 and x = 5. These are different levels of the tree,
    // so both occurrences stay.
    Node& left = rep.Container({cube.solid}).SetPosition(kIdentityMatrix, {0, 0, 0});
    Node& right = rep.Container({cube.solid}).SetPosition(kIdentityMatrix, {5, 0, 0});
    rep.AddRoot(rep.Container({&left, &right}));
    // Here the same solid is twice a child of one container. The second occurrence is refused with
    // a message, which leaves three in total instead of four.
    rep.AddRoot(rep.Container({cube.solid, cube.solid}));
  });
  const auto solids = r.OfType("TESSELLATED_SOLID");
  ASSERT_EQ(solids.size(), 3u) << "two repositioned occurrences and one under the second root";
  // Three occurrences share one entity id, and the file holds a single TESSELLATED_SOLID: reuse
  // refers to the item again and does not copy it.
  EXPECT_EQ(solids[0]->id, solids[1]->id);
  EXPECT_EQ(solids[0]->id, solids[2]->id);
  // The fourth entry of the placement is the shift along x, 5 for the right-hand container.
  EXPECT_EQ(solids[1]->placement[3], 5.0);
  EXPECT_EQ(file_.ByEntity("TESSELLATED_SOLID").size(), 1u);
  EXPECT_NE(Messages().find("A solid item (#" + std::to_string(solids[0]->id) + ") occurs twice at the same level"),
            std::string::npos)
      << Messages();
  // The totals count every occurrence; the item's own properties are written once.
  const stepcheck::TessValidation* whole = r.ValidationOf(Navigator(file_).OfType("PRODUCT_DEFINITION_SHAPE").at(0)->id);
  ASSERT_NE(whole, nullptr);
  // A cube has 6 faces of 2 triangles, so 12 facets, and an area of 6. Three occurrences give 36
  // facets and an area of 18; the refused fourth is not counted.
  EXPECT_EQ(whole->Find("number of facets")->value, 36);
  EXPECT_NEAR(whole->Find("tessellated surface area")->value, 18, 1e-9);
  // The unit cube shifted by 5 ends at x = 5 + 1 = 6.
  EXPECT_NEAR(whole->Find("bounding box corner point", 1)->point[0], 6, 1e-9);
  std::size_t itemProperties = 0;
  // Adds one for each set of properties attached to a shape aspect, that is to an item and not to
  // the whole part.
  for (const auto& v : r.validation) itemProperties += v.definitionType == "SHAPE_ASPECT";
  EXPECT_EQ(itemProperties, 1u);
}

TEST_F(TessWriter, APlacementThatMirrorsOrScalesKeepsItsTranslationOnly) {
  // `refused` is the word the message uses for the cause, or null for a placement that is taken as
  // it is.
  struct Row {
    std::array<float, 9> matrix;
    const char* refused;
  };
  // The first matrix has determinant -1, the second doubles every length. In the sheared one the
  // second column is (0.5, 1, 0), of length about 1.118, and this too is reported as scaling.
  const Row rows[] = {{{1, 0, 0, 0, -1, 0, 0, 0, 1}, "Mirroring"},
                      {{2, 0, 0, 0, 2, 0, 0, 0, 2}, "Scaling"},
                      {{1, 0, 0, 0.5f, 1, 0, 0, 0, 1}, "Scaling"},  // sheared, columns of length 1 and more
                      {{0, 1, 0, -1, 0, 0, 0, 0, 1}, nullptr}};      // a quarter turn about z
  for (const Row& row : rows) {
    SCOPED_TRACE(row.refused ? row.refused : "rotation");
    // Messages of the previous row would otherwise still be there: the rotation expects an empty
    // text, and the second scaling row could pass on the message of the first.
    QORExchangeErr::CreateInstance()->Clear();
    const TessReport r = Write([&](Rep& rep) {
      // The container is the design's first root, which is why the message below speaks of node 1.
      rep.AddRoot(rep.Container({MakeCube(rep).solid}).SetPosition(row.matrix, {5, 0, 0}));
    }, std::string(row.refused ? row.refused : "rotation") + ".stp");
    ASSERT_EQ(r.OfType("TESSELLATED_SOLID").size(), 1u);
    const std::array<double, 6> box = r.OfType("TESSELLATED_SOLID")[0]->mesh.bbox;
    if (row.refused) {
      // The unit cube moved by 5 along x and otherwise untouched. The matrix is dropped as a
      // whole, not corrected, so the doubled cube does not reach x = 7.
      EXPECT_EQ(box, (std::array<double, 6>{5, 0, 0, 6, 1, 1}));
      EXPECT_NE(Messages().find(std::string("(") + row.refused + " at node 1 of representation \"mesh\")"),
                std::string::npos)
          << Messages();
    } else {
      // The turn takes the cube's x range from 0..1 to -1..0, and the shift of 5 makes that 4..5.
      // The y range stays 0..1.
      for (int k = 0; k < 6; ++k) EXPECT_NEAR(box[std::size_t(k)], (std::array<double, 6>{4, 0, 0, 5, 1, 1})[std::size_t(k)], 1e-6);
      EXPECT_EQ(Messages(), "");
    }
  }
}

TEST_F(TessWriter, FacesOfAnotherColourOverrideTheirItemsAndAContainerColoursOnlyItsOwn) {
  const TessReport r = Write([](Rep& rep) {
    // Faces red, blue, then unset: unset counts as white and opaque.
    const Cube own = MakeCube(rep, 0, {{255, 0, 0}, {0, 0, 255}});
    // Puts the transparency on the blue face alone, so that the check of the white face after it
    // shows that it does not carry over.
    own.faces[1]->SetTransparency(128);
    // Under a green container the faces of another colour keep the container's.
    const Cube green = MakeCube(rep, 2, {{255, 0, 0}, {0, 0, 255}});
    // The placement is the identity, so this container differs from a plain one by its colour and
    // not by where its solid lies.
    Node& coloured = rep.Container({green.solid}).SetPosition(kIdentityMatrix, {0, 0, 0});
    coloured.SetColour(0, 255, 0);
    // Its sibling, and a later root, get nothing of it.
    const Cube sibling = MakeCube(rep, 4);
    Node& plain = rep.Container({sibling.solid}).SetPosition(kIdentityMatrix, {0, 0, 0});
    // This cube goes under a second root, so a colour kept from the first root's tree would show
    // on it.
    const Cube later = MakeCube(rep, 6);
    rep.AddRoot(rep.Container({own.solid, &coloured, &plain}));
    rep.AddRoot(rep.Container({later.solid}).SetPosition(kIdentityMatrix, {0, 0, 0}));
  });
  const auto solids = r.OfType("TESSELLATED_SOLID");
  ASSERT_EQ(solids.size(), 4u);
  // A missing style becomes a colour no file can hold, so the comparison fails with both values
  // printed instead of reading through a null pointer.
  const auto rgb = [](const TessStyle* s) { return s ? s->rgb : TessPoint{-1, -1, -1}; };
  // The first face gives the solid its colour; the others override it where they differ.
  EXPECT_EQ(rgb(Surface(solids[0]->styles)), (TessPoint{1, 0, 0}));
  // The red face gave the solid its colour, so it equals the solid's style and gets no override.
  EXPECT_EQ(Surface(solids[0]->faces[0].styles), nullptr);
  EXPECT_EQ(rgb(Surface(solids[0]->faces[1].styles)), (TessPoint{0, 0, 1}));
  EXPECT_NEAR(Surface(solids[0]->faces[1].styles)->transparency, 128 / 255.0, 1e-12);
  // The third cube face has no colour, yet it still needs an override: without one it would be
  // shown in the solid's red.
  EXPECT_EQ(rgb(Surface(solids[0]->faces[2].styles)), (TessPoint{1, 1, 1}));
  EXPECT_EQ(Surface(solids[0]->faces[2].styles)->transparency, 0);
  EXPECT_EQ(rgb(Surface(solids[1]->styles)), (TessPoint{0, 1, 0}));
  // Red and blue faces under the green container carry no style: the container's colour is on the
  // solid and the faces' own colours are left out.
  for (const auto& face : solids[1]->faces) EXPECT_EQ(Surface(face.styles), nullptr);
  for (const TessItem* solid : {solids[2], solids[3]}) {
    EXPECT_EQ(rgb(Surface(solid->styles)), (TessPoint{1, 1, 1}));
    for (const auto& face : solid->faces) EXPECT_EQ(Surface(face.styles), nullptr);
  }
}

// A colour the host gives an item node is the colour of its primitives that give none (white
// only where neither does), so that an item coloured as a whole keeps its colour in the file.
TEST_F(TessWriter, AnItemNodesColourColoursItsUncolouredFaces) {
  const TessReport r = Write([](Rep& rep) {
    const Cube cube = MakeCube(rep);
    // One face of six has its own colour; the other five should fall back on the solid's green and
    // so need no style in the file.
    cube.faces[1]->SetColour(255, 0, 0);
    cube.solid->SetColour(0, 255, 0);
    rep.AddRoot(*cube.solid);
  });
  const auto solids = r.OfType("TESSELLATED_SOLID");
  ASSERT_EQ(solids.size(), 1u);
  ASSERT_NE(Surface(solids[0]->styles), nullptr);
  EXPECT_EQ(Surface(solids[0]->styles)->rgb, (TessPoint{0, 1, 0}));
  std::size_t red = 0, others = 0;
  // Counts the faces that have a style of their own, red ones apart from others. A stray override
  // in white or green would land in `others`.
  for (const auto& face : solids[0]->faces)
    if (const TessStyle* style = Surface(face.styles)) (style->rgb == TessPoint{1, 0, 0} ? red : others) += 1;
  EXPECT_EQ(red, 1u) << "the face of its own colour overrides the item's";
  EXPECT_EQ(others, 0u);
}

TEST_F(TessWriter, AContainersColourDoesNotReachTheNextExport) {
  Write([](Rep& rep) {
    Node& coloured = rep.Container({MakeCube(rep).solid}).SetPosition(kIdentityMatrix, {0, 0, 0});
    // Both colour and transparency are set, as either could stay behind in the writer after the
    // first export.
    coloured.SetColour(0, 255, 0).SetTransparency(200);
    rep.AddRoot(coloured);
  }, "first.stp");
  // The second design gives no colour anywhere and has one solid, one wire and one point set, so
  // surface, curve and point styles are each checked for remains of the first export.
  const TessReport r = Write([](Rep& rep) {
    Node& plain = rep.Container({MakeCube(rep).solid}).SetPosition(kIdentityMatrix, {0, 0, 0});
    Node& lines = rep.Item(QORExchangeTess::kCustom, {&rep.Polyline({0, 0, 0, 1, 0, 0})});
    Node& points = rep.Item(QORExchangeTess::kCustom, {&rep.Points({0, 0, 0})});
    rep.AddRoot(rep.Container({&plain, &lines, &points}).SetPosition(kIdentityMatrix, {0, 0, 0}));
  }, "second.stp");
  for (const TessItem& item : r.items) {
    SCOPED_TRACE(item.type);
    // Stops here if an item has no style, since the next lines read the first one.
    ASSERT_FALSE(item.styles.empty());
    EXPECT_EQ(item.styles[0].rgb, (TessPoint{1, 1, 1}));
    EXPECT_EQ(item.styles[0].transparency, 0);
  }
}

TEST_F(TessWriter, WiresTakeTheirFontFromTheLinePattern) {
  struct Row {
    unsigned short pattern, factor;
    const char* font;
  };
  // Pattern and factor decide the font together: 0x3333 is dotted with factor 4 but continuous
  // with factor 1, while 0xCCCC is dotted with factor 1 already. When the mapping changes, keep
  // such pairs in the table.
  const Row rows[] = {{0x3333, 4, "dotted"}, {0xCCCC, 1, "dotted"},  {0x3333, 1, "continuous"},
                      {0x7777, 4, "dashed"}, {0x0C3F, 2, "chain"},   {0x7FFB, 4, "chain"},
                      {0x5757, 8, "chain double dash"}, {0xFFFF, 1, "continuous"}};
  Set("validation_level", "2");
  const TessReport r = Write([&](Rep& rep) {
    std::vector<Node*> items;
    for (const Row& row : rows) {
      Node& line = rep.Polyline({0, 0, 0, 1, 0, 0});
      // Each line goes into an item of its own, so every row gives one wire and the wires can be
      // compared with the rows by index.
      line.SetCurveStyle(row.pattern, row.factor, 0.5f).SetColour(255, 0, 0);
      items.push_back(&rep.Item(QORExchangeTess::kCustom, {&line}));
    }
    // A closed polyline of four points, then a blue one of separate segments, in one wire.
    Node& square = rep.Polyline({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, QORExchangeTess::kClosed);
    // Read as separate segments, the five points make the pairs 1-2 and 3-4; the fifth has no
    // partner and is dropped. This gives two edges of length 1.
    Node& pairs = rep.Polyline({0, 0, 1, 1, 0, 1, 2, 0, 1, 3, 0, 1, 4, 0, 1}, QORExchangeTess::kSegments);
    pairs.SetColour(0, 0, 255);
    // A polyline of one point has no length to draw and must give no edge, without spoiling the
    // wire it belongs to.
    Node& lone = rep.Polyline({9, 9, 9});
    items.push_back(&rep.Item(QORExchangeTess::kCustom, {&square, &pairs, &lone}));
    rep.AddRoot(rep.Container(items));
  });
  const auto wires = r.OfType("TESSELLATED_WIRE");
  // One wire per table row, and the mixed one after them.
  ASSERT_EQ(wires.size(), std::size(rows) + 1);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].font);
    ASSERT_EQ(wires[i]->styles.size(), 1u);
    EXPECT_EQ(wires[i]->styles[0].font, rows[i].font);
    EXPECT_NEAR(wires[i]->styles[0].width, 0.5, 1e-9);
  }
  const TessItem& mixed = *wires.back();
  ASSERT_EQ(mixed.polylines.size(), 3u) << "one closed edge and two segment pairs; no edge of one point";
  // Four points become five, because the closing segment is written by repeating the first point
  // at the end.
  EXPECT_EQ(mixed.polylines[0].points.size(), 5u);
  EXPECT_EQ(mixed.polylines[0].points.front(), mixed.polylines[0].points.back());
  // The expected value is 0.13 stored as a float and widened to a double, hence the long decimal
  // and the very small tolerance.
  EXPECT_NEAR(mixed.styles.at(0).width, 0.12999999523162842, 1e-15) << "the default width";
  EXPECT_EQ(mixed.styles.at(0).font, "continuous");
  for (std::size_t e = 1; e < 3; ++e) {
    ASSERT_EQ(mixed.polylines[e].styles.size(), 1u);
    // The wire takes its style from its first polyline, the uncoloured square, so the two blue
    // edges must override it.
    EXPECT_TRUE(mixed.polylines[e].styles[0].overriding);
    EXPECT_EQ(mixed.polylines[e].styles[0].rgb, (TessPoint{0, 0, 1}));
  }
  EXPECT_TRUE(mixed.polylines[0].styles.empty());
  const stepcheck::TessValidation* v = r.ValidationOf(mixed.id);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->entries.at(0).name, "tessellated curve centre point");
  // Four sides of the square and two separate segments make 6; each has length 1, so the length is
  // 6 as well. The single point adds nothing to either.
  EXPECT_EQ(v->Find("number of segments")->value, 6);
  EXPECT_NEAR(v->Find("tessellated curve length")->value, 6, 1e-9);
}

TEST_F(TessWriter, PointSetsShareOneListAndTakeTheirMarkers) {
  const TessReport r = Write([](Rep& rep) {
    Node& plus = rep.Points({0, 0, 0, 1, 0, 0, 2, 0, 0});
    // Markers are set by number: 2 is expected back as "plus" and 7 as "asterisk". The third set
    // gives none and is expected to come back as "X".
    plus.SetMarker(2).SetColour(0, 160, 0);
    Node& asterisk = rep.Points({0, 5, 0, 1, 5, 0});
    asterisk.SetMarker(7);
    Node& none = rep.Points({0, 9, 0});
    rep.AddRoot(rep.Container({&rep.Item(QORExchangeTess::kCustom, {&plus}), &rep.Item(QORExchangeTess::kCustom, {&asterisk}),
                               &rep.Item(QORExchangeTess::kCustom, {&none})}));
  });
  const auto sets = file_.ByEntity("TESSELLATED_POINT_SET");
  ASSERT_EQ(sets.size(), 3u);
  // Parameter 1 is the reference to the coordinates list, the same one for all three sets.
  for (const auto* set : sets) EXPECT_EQ(set->Param(1).As<stepcheck::Ref>(), sets[0]->Param(1).As<stepcheck::Ref>());
  // Indices count from 1 and run on through the shared list: the first set has points 1 to 3, so
  // the second one's two points are 4 and 5.
  EXPECT_EQ(stepcheck::Integers(sets[1]->Param(2)), (std::vector<std::int64_t>{4, 5}));
  const auto items = r.OfType("TESSELLATED_POINT_SET");
  ASSERT_EQ(items.size(), 3u);
  const char* markers[] = {"plus", "asterisk", "X"};
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(items[i]->styles.size(), 1u);
    EXPECT_EQ(items[i]->styles[0].marker, markers[i]);
  }
  EXPECT_EQ(items[0]->styles[0].rgb, (TessPoint{0, 160 / 255.0, 0}));
  // The shared list holds six points, but the reader must give this item only the two it refers
  // to.
  EXPECT_EQ(items[1]->points.size(), 2u);
}

TEST_F(TessWriter, EdgesFollowTheEdgeSetting) {
  // The expected number of edges written as a connection between two faces and of those written as
  // plain edges.
  struct Row {
    const char* setting;
    std::size_t connecting, free;
  };
  // Two faces sharing a side, an edge between them, and an edge given only as a polyline.
  for (const Row& row : {Row{"0", 0, 0}, Row{"1", 1, 1}, Row{"2", 0, 2}, Row{"3", 0, 1}}) {
    SCOPED_TRACE(row.setting);
    // Set anew for each row, before the export that is to follow it.
    Set("tess_edges", row.setting);
    Write([](Rep& rep) {
      Node& a = rep.Face({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {}, {0, 1, 2, 0, 2, 3});
      Node& b = rep.Face({1, 0, 0, 2, 0, 0, 2, 1, 0, 1, 1, 0}, {}, {0, 1, 2, 0, 2, 3});
      // The indices are those of the first face: its vertices 1 and 2 are (1, 0, 0) and (1, 1, 0),
      // which the second face holds as its vertices 0 and 3.
      Node& between = rep.Edge(&a, &b, {1, 2});
      // This edge has points of its own and names no face, so it can never become a connecting
      // edge.
      Node& outline = rep.Edge({0, 0, 0, 0, 1, 0}, nullptr, nullptr, false);
      rep.AddRoot(rep.Item(QORExchangeTess::kSurfacic, {&a, &b, &between, &outline}));
    }, std::string("edges_") + row.setting + ".stp");
    // With setting 1 the shared side connects the faces and the outline is a plain edge. Setting 2
    // writes both as plain edges, setting 3 keeps one of the two, and setting 0 writes neither.
    EXPECT_EQ(file_.ByEntity("TESSELLATED_CONNECTING_EDGE").size(), row.connecting);
    EXPECT_EQ(file_.ByEntity("TESSELLATED_EDGE").size(), row.free);
  }
}

// An edge belongs to the faces of its own item written before it: one to a face of another item,
// or to a face written after it, gives no edge at all (neither connecting nor on its first face).
TEST_F(TessWriter, AnEdgeToAFaceOutsideItsItemIsNotWritten) {
  Write([](Rep& rep) {
    Node& a = rep.Face({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {}, {0, 1, 2, 0, 2, 3});
    Node& b = rep.Face({1, 0, 0, 2, 0, 0, 2, 1, 0, 1, 1, 0}, {}, {0, 1, 2, 0, 2, 3});
    Node& c = rep.Face({2, 0, 0, 3, 0, 0, 3, 1, 0, 2, 1, 0}, {}, {0, 1, 2, 0, 2, 3});
    // Vertices 0 and 3 of `b` lie on the side it shares with `a`. The geometry would fit, and `a`
    // is already written, but it belongs to the other item.
    Node& toOtherItem = rep.Edge(&b, &a, {0, 3});
    // Here both faces are in the same item, but `c` comes after the edge in the list of children,
    // so it is not yet written when the edge's turn comes.
    Node& toLaterFace = rep.Edge(&b, &c, {1, 2});
    rep.AddRoot(rep.Container({&rep.Item(QORExchangeTess::kSurfacic, {&a}),
                               &rep.Item(QORExchangeTess::kSurfacic, {&b, &toOtherItem, &toLaterFace, &c})}));
  }, "edges_outside.stp");
  EXPECT_EQ(file_.ByEntity("COMPLEX_TRIANGULATED_FACE").size(), 3u);
  EXPECT_EQ(file_.ByEntity("TESSELLATED_CONNECTING_EDGE").size(), 0u);
  EXPECT_EQ(file_.ByEntity("TESSELLATED_EDGE").size(), 0u);
  // Leaving these edges out is normal behaviour and not an error, so no message may appear.
  EXPECT_EQ(Messages(), "");
}

TEST_F(TessWriter, FacesLinkTheirCanonicalSurfaceOutsideMode1) {
  for (const char* mode : {"1", "2"}) {
    SCOPED_TRACE(mode);
    // Overrides the mode given by SetUp; mode 1 writes the same faces but no link to a surface.
    Set("tess_mode", mode);
    Write([](Rep& rep) {
      Node& flat = rep.Face({0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, {0, 1, 2});
      flat.SetPlane({0, 0, 0}, {0, 0, 1});
      // The three vertices lie on the cylinder of radius 3 about the z axis, so mesh and surface
      // agree.
      Node& round = rep.Face({3, 0, 0, 0, 3, 0, 3, 0, 1}, {}, {0, 1, 2});
      round.SetCylinder({0, 0, 0}, {0, 0, 1}, 3);
      rep.AddRoot(rep.Item(QORExchangeTess::kSurfacic, {&flat, &round}));
    }, std::string("canonical_") + mode + ".stp");
    const Navigator nav(file_);
    const auto faces = nav.OfType("COMPLEX_TRIANGULATED_FACE");
    ASSERT_EQ(faces.size(), 2u);
    const stepcheck::Instance* plane = nav.Ref(*faces[0], "GEOMETRIC_LINK");
    const stepcheck::Instance* cylinder = nav.Ref(*faces[1], "GEOMETRIC_LINK");
    if (std::string_view(mode) == "1") {
      // An attribute left unset is read back as null, which is how a face without a link looks.
      EXPECT_EQ(plane, nullptr);
      EXPECT_EQ(cylinder, nullptr);
    } else {
      ASSERT_TRUE(plane && cylinder);
      EXPECT_EQ(plane->Name(), "PLANE");
      EXPECT_EQ(cylinder->Name(), "CYLINDRICAL_SURFACE");
    }
  }
}

TEST_F(TessWriter, FreeContentIsOneSurfaceSetWhoseNormalsHoldForAllItsPoints) {
  const TessReport r = Write([](Rep& rep) {
    // A single normal for the whole face, while the next two faces give none. The three are merged
    // into one set, so this normal must not be applied to the points of the others.
    Node& up = rep.Face({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 1}, {0, 1, 2});
    up.SetColour(255, 0, 0);
    Node& bare = rep.Face({0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1}, {}, {}, {{0, 1, 2, 3}});
    bare.SetColour(0, 0, 255);
    Node& fan = rep.Face({5, 5, 0, 6, 5, 0, 6, 6, 0, 5, 6, 0, 4, 6, 0}, {}, {}, {}, {{0, 1, 2, 3, 4}});
    rep.AddRoot(rep.Item(QORExchangeTess::kCustom, {&up, &bare, &fan}));
  });
  const auto sets = r.OfType("COMPLEX_TRIANGULATED_SURFACE_SET");
  ASSERT_EQ(sets.size(), 1u);
  // One triangle, then a strip of four entries and a fan of five. A strip or fan of n entries
  // makes n - 2 triangles, so 1 + 2 + 3 = 6.
  EXPECT_EQ(sets[0]->mesh.triangles.size(), 1u + 2u + 3u);
  ASSERT_EQ(sets[0]->faces.size(), 1u);
  EXPECT_EQ(sets[0]->faces[0].normals, 0u) << "a face without normals takes them from the whole set";
  // The set has the first face's colour and an overriding style for the face of another.
  EXPECT_EQ(Surface(sets[0]->styles)->rgb, (TessPoint{1, 0, 0}));
  // Looks up every style attached to the set's id, because the overriding ones belong to parts of
  // the set and have to be counted apart from its main style.
  std::size_t overriding = 0;
  for (const TessStyle& s : r.styles.at(sets[0]->id)) overriding += s.overriding;
  EXPECT_EQ(overriding, 2u) << "blue, and the unset white of the fan";
}

TEST_F(TessWriter, ValidationFiguresOfSquaresStripsFansAndPlacements) {
  Set("validation_level", "2");
  const TessReport r = Write([](Rep& rep) {
    Node& square = rep.Face({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {}, {0, 1, 2, 0, 2, 3});
    Node& strip = rep.Face({0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1}, {}, {}, {{0, 1, 2, 3}});
    // The centre point comes first and four rim points follow, so the fan makes three triangles of
    // area 0.25 and stays open on the side x = 0.
    Node& fan = rep.Face({0.5f, 0.5f, 2, 0, 0, 2, 1, 0, 2, 1, 1, 2, 0, 1, 2}, {}, {}, {}, {{0, 1, 2, 3, 4}});
    // The square alone is placed, 10 along x, so that figures in its own coordinates and in the
    // representation's can be told apart.
    rep.AddRoot(rep.Container({&rep.Item(QORExchangeTess::kSurfacic, {&square})}).SetPosition(kIdentityMatrix, {10, 0, 0}));
    rep.AddRoot(rep.Item(QORExchangeTess::kSurfacic, {&strip}));
    rep.AddRoot(rep.Item(QORExchangeTess::kSurfacic, {&fan}));
  });
  const auto shells = r.OfType("TESSELLATED_SHELL");
  ASSERT_EQ(shells.size(), 3u);
  const int facets[] = {2, 2, 3};
  const double areas[] = {1, 1, 0.75};
  for (std::size_t i = 0; i < 3; ++i) {
    const stepcheck::TessValidation* v = r.ValidationOf(shells[i]->id);
    ASSERT_NE(v, nullptr);
    // At this level a shell has exactly three figures, in this order: facets, area and centre.
    ASSERT_EQ(v->entries.size(), 3u);
    EXPECT_EQ(v->entries[0].name, "number of facets");
    EXPECT_EQ(v->entries[0].value, facets[i]);
    EXPECT_NEAR(v->entries[1].value, areas[i], 1e-9);
  }
  // The square's centre in its own coordinates; the totals in the representation's.
  EXPECT_TRUE(NearPoint(r.ValidationOf(shells[0]->id)->entries[2].point, {0.5, 0.5, 0}, 1e-9));
  const stepcheck::TessValidation* whole = r.ValidationOf(Navigator(file_).OfType("PRODUCT_DEFINITION_SHAPE").at(0)->id);
  ASSERT_NE(whole, nullptr);
  // Sums over the three shells: 2 + 2 + 3 facets, and an area of 1 + 1 + 0.75.
  EXPECT_EQ(whole->Find("number of facets")->value, 7);
  EXPECT_NEAR(whole->Find("tessellated surface area")->value, 2.75, 1e-9);
  // The fan's three triangles round (0.5, 0.5) have their centres at x = 0.5, 5/6 and 0.5.
  const double x = (10.5 * 1 + 0.5 * 1 + (0.5 + 5.0 / 6 + 0.5) / 3 * 0.75) / 2.75;
  // The whole centre is the mean of the shells' centres weighted by area, about 4.167 in x. The
  // square counts with its placed centre 10.5 and not with 0.5.
  EXPECT_NEAR(whole->Find("tessellated surface centre point")->point[0], x, 1e-9);
  EXPECT_TRUE(NearPoint(whole->Find("bounding box corner point", 0)->point, {0, 0, 0}, 1e-9));
  // The far corner joins the placed square, which ends at x = 11, with the fan at z = 2.
  EXPECT_TRUE(NearPoint(whole->Find("bounding box corner point", 1)->point, {11, 1, 2}, 1e-9));
}

TEST_F(TessWriter, WithoutValidationTheRepresentationKeepsItsBoxAndANothingHasNone) {
  Write([](Rep& rep) { rep.AddRoot(*MakeCube(rep, 3).solid); }, "box.stp");
  // Without a validation level no properties are written, so the two box corners counted below do
  // not come from them.
  EXPECT_TRUE(file_.ByEntity("PROPERTY_DEFINITION").empty());
  std::vector<std::string> corners;
  for (const auto* point : file_.ByEntity("CARTESIAN_POINT"))
    if (stepcheck::Text(point->Param(0)) == "bounding box corner point") corners.push_back(stepcheck::Text(point->Param(0)));
  EXPECT_EQ(corners.size(), 2u);

  // The part now has nothing to write, so neither a representation nor box corners may appear. An
  // empty box must not be written with whatever values it started from.
  Write([](Rep& rep) { rep.AddRoot(rep.Container({&rep.Node(QORExchangeTess::kCoordinateSystem, {})})); }, "nothing.stp");
  EXPECT_TRUE(file_.ByEntity("TESSELLATED_SHAPE_REPRESENTATION").empty());
  for (const auto* point : file_.ByEntity("CARTESIAN_POINT"))
    EXPECT_NE(stepcheck::Text(point->Param(0)), "bounding box corner point") << "no box of nothing";
  // The report's title is still printed for such a part, although the file holds no representation
  // of it.
  EXPECT_NE(ReportText().find("Tessellated validation properties of the part:"), std::string::npos) << ReportText();
}

// The report block after the representation: the message, then the totals of every occurrence
// and the box, which the host's accumulator holds too; each item reported under its name.
TEST_F(TessWriter, TheReportBlockAndTheHostsAccumulatorHoldTheTotals) {
  Set("validation_level", "2");
  Write([](Rep& rep) {
    const Cube cube = MakeCube(rep);
    // A line of length 3 up the z axis, which gives the curve figures and raises the box above the
    // cubes.
    Node& line = rep.Polyline({0, 0, 0, 0, 0, 3});
    rep.AddRoot(rep.Container({cube.solid, &rep.Item(QORExchangeTess::kCustom, {&line})}));
    rep.AddRoot(rep.Container({cube.solid}).SetPosition(kIdentityMatrix, {4, 0, 0}));
  });
  const QORReport* report = StaticReport();
  ASSERT_NE(report, nullptr);
  const QORReport::Entry* totals = nullptr;
  std::vector<std::string> texts;
  // Collects the texts in order and keeps the last entry of tessellated totals.
  for (const QORReport::Entry& e : report->GetEntries()) {
    if (e.kind == QORReport::Kind::Text) texts.push_back(e.key.ToUTF8());
    if (e.kind == QORReport::Kind::TessellatedProperties) totals = &e;
  }
  ASSERT_NE(totals, nullptr);
  const std::string separator = "\n" + std::string(54, '=');
  const auto title = std::find(texts.begin(), texts.end(), "Tessellated validation properties of the part:");
  // Guards the iterator steps in the next check, which reads two entries before the title and one
  // after it. If the title is missing, `title` is the end, the second distance is 0 and the test
  // stops here.
  ASSERT_TRUE(title - texts.begin() >= 2 && texts.end() - title >= 2);
  EXPECT_EQ(std::vector<std::string>(title - 2, title + 2),
            (std::vector<std::string>{separator, "", *title, separator}));
  // Facets, segments, surface centre, curve centre, area, length, box.
  const std::vector<double> want = {24, 1, 2.5, 0.5, 0.5, 0, 0, 1.5, 12, 3, 0, 0, 0, 5, 1, 3};
  // Two occurrences of the cube give 24 facets, an area of 12 and a centre at x = (0.5 + 4.5) / 2
  // = 2.5. The line gives one segment, the centre (0, 0, 1.5) and length 3. The box runs from the
  // origin to (5, 1, 3).
  ASSERT_EQ(totals->values.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(totals->values[k], want[k], 1e-9) << k;
  double box[6];
  ASSERT_TRUE(QORDXTvp::GetLastTessellatedProperties().GetBBox(box));
  // The box corners are the last six of the sixteen values, hence the offset of 10.
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(box[k], want[std::size_t(10 + k)], 1e-9) << k;
  // The solid is reported once although it occurs twice, unlike in the totals. Of the three
  // containers and items with children, just the second root was given a position.
  EXPECT_EQ(report->GetCount("TESSELLATED SOLID", 1), 1);
  EXPECT_EQ(report->GetCount("TESSELLATED WIRE", 1), 1);
  EXPECT_EQ(report->GetCount("NODE WITH POSITION", 1), 1);
}

// The example host's arguments that write the tessellated part to `out` in AP242E4, tessellated.
std::string TessPartArgs(const std::string& out) {
  // Options come first and the design and output paths last, so a caller can put further --set
  // options in front.
  return "--set protocol=AP242E4 --set tess_mode=2 " + (kDesigns / "tessellated-part.json").string() + " " + out;
}

// With the edge-length trace on (read when the library loads: the example host runs with it),
// the export logs the summed lengths of its edges; both sides of every connecting edge measure
// the edges read back.
TEST_F(TessWriter, TheEdgeLengthTraceLogsTheLengthsOfTheEdges) {
  for (const bool traced : {true, false}) {
    SCOPED_TRACE(traced);
    const std::string out = Path(traced ? "traced.stp" : "untraced.stp").string();
    // A separate process for each pass: the variable is read at load time, so setting it in this
    // process would come too late.
    const hosttest::HostRun run = hosttest::RunHost(traced ? "QORDXGPEdgeInSTEPTess_Validation=1" : "",
                                                    TessPartArgs(out));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string& text = run.output;
    // Reads the number after a label, or gives -1 if the label is not in the text. A check for 0
    // or more therefore also proves that the line was logged.
    const auto value = [&text](const std::string& label) -> double {
      const std::size_t at = text.find(label);
      return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + label.size());
    };
    // The run without the trace is there to show that nothing is logged by default; its file need
    // not be read.
    if (!traced) {
      EXPECT_EQ(text.find("Length of TESSELLATED"), std::string::npos) << text;
      continue;
    }
    file_ = Read("traced.stp");
    const TessReport r = stepcheck::ReadTessellated(file_);
    // Reading the items can meet the same connecting edge more than once; its length must count
    // once, so edges are told apart by id.
    std::set<std::uint64_t> seen;
    double connecting = 0;
    for (const TessItem& item : r.items)
      for (const auto& line : item.polylines)
        if (line.type == "TESSELLATED_CONNECTING_EDGE" && seen.insert(line.id).second) connecting += line.length;
    // With a sum of 0 the comparisons below would say little, so the part must really have
    // connecting edges.
    ASSERT_GT(connecting, 0);
    EXPECT_TRUE(Near(value("Length of TESSELLATED_CONNECTING_EDGE_FROM_FACE1: "), connecting, 1e-5)) << text;
    EXPECT_TRUE(Near(value("Length of TESSELLATED_CONNECTING_EDGE_FROM_FACE2: "), connecting, 1e-5)) << text;
    EXPECT_GE(value("Length of TESSELLATED_EDGE: "), 0) << text;
  }
}

// The canonical-surface link can be switched off for a whole run (read when the library loads:
// the example host runs with it).
TEST_F(TessWriter, TheCanonicalLinkCanBeSwitchedOffWhenTheModuleLoads) {
  for (const bool off : {false, true}) {
    SCOPED_TRACE(off);
    const std::string name = off ? "unlinked.stp" : "linked.stp";
    // TessPartArgs sets tess_mode 2, in which links are written, so a missing link in the second
    // run is due to the variable alone.
    const hosttest::HostRun run = hosttest::RunHost(off ? "QORDXNoCanonicalInfo=1" : "", TessPartArgs(Path(name).string()));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    file_ = Read(name);
    const Navigator nav(file_);
    std::size_t linked = 0;
    for (const auto* face : nav.OfType("COMPLEX_TRIANGULATED_FACE")) linked += nav.Ref(*face, "GEOMETRIC_LINK") != nullptr;
    // The run with links on matters as much: it shows that the part has canonical surfaces,
    // without which finding none here would prove nothing.
    if (off) EXPECT_EQ(linked, 0u);
    else EXPECT_GT(linked, 0u);
  }
}

// A representation whose face, polyline and point answers do not agree with their counts: the
// writer reads nothing beyond what it was given, says what it left out and writes the rest.
class Inconsistent final : public QORExchangeMemTessellatedRepresentation {
 public:
  using QORExchangeMemTessellatedRepresentation::QORExchangeMemTessellatedRepresentation;
  // The test walks these values from the first to the last by number, so they must stay
  // consecutive. A new one at the end needs the loop's bound and the expected number of corrupted
  // faces changed too.
  enum Fault { kEntryOutOfRange, kNegativeCount, kMissingArray, kShortStrip, kNormalCount, kEntryNotAVertex };
  // Keyed by the node's address as a QORBaseUnknown, the pointer `node.Get()` gives. A key made
  // from the derived pointer directly could be another address, and the fault would never be
  // found.
  std::map<const void*, Fault> faults;

  HRESULT GetFaceMesh(const QORBaseUnknown_var& node, int& vertexCount, const float*& vertices, int& normalCount,
                      const float*& normals, int& triangleCount, const int*& triangles, int& stripCount,
                      const int*& strips, const int*& stripLengths, int& fanCount, const int*& fans,
                      const int*& fanLengths) override {
    // The base class first gives a correct answer; the switch then falsifies one part of it. Its
    // result code is passed on unchanged, so the writer gets no hint and has to find the fault in
    // the data.
    const HRESULT hr = QORExchangeMemTessellatedRepresentation::GetFaceMesh(
        node, vertexCount, vertices, normalCount, normals, triangleCount, triangles, stripCount, strips, stripLengths,
        fanCount, fans, fanLengths);
    // Static, because the caller reads these arrays through the returned pointers after this
    // function has ended. The entry 3000 lies beyond the face's three vertices and nine
    // coordinates alike.
    static const int far[3] = {0, 3, 3000};
    static const int odd[3] = {0, 4, 6};
    static const int two[1] = {2};
    const auto fault = faults.find(node.Get());
    // Nodes without an entry in `faults` keep their correct mesh.
    if (fault == faults.end()) return hr;
    switch (fault->second) {
      case kEntryOutOfRange: triangles = far, triangleCount = 1; break;
      case kNegativeCount: triangleCount = -5; break;
      // The vertex count stays at 3 while the array is gone.
      case kMissingArray: vertices = nullptr; break;
      // The strip's length of 2 is below the three entries a triangle needs. The face's own
      // triangle is still valid, yet the whole face is expected to be left out.
      case kShortStrip: stripCount = 1, stripLengths = two, strips = far; break;
      // Claims two normals on a face of three vertices that was given none.
      case kNormalCount: normalCount = 2; break;
      case kEntryNotAVertex: triangles = odd, triangleCount = 1; break;
    }
    return hr;
  }
  HRESULT GetPolyline(const QORBaseUnknown_var& node, const float*& points, int& count, int& closure) override {
    const HRESULT hr = QORExchangeMemTessellatedRepresentation::GetPolyline(node, points, count, closure);
    // Any fault registered for a polyline has this one effect: the points go missing and their
    // count stays.
    if (faults.count(node.Get())) points = nullptr;
    return hr;
  }
};

TEST_F(TessWriter, HostDataThatDoesNotHoldTogetherIsLeftOut) {
  const auto rep = QORMake<Inconsistent>("mesh");
  std::vector<Node*> faces;
  for (int fault = Inconsistent::kEntryOutOfRange; fault <= Inconsistent::kEntryNotAVertex; ++fault) {
    // Every face gets the same sound triangle, so the registered fault is the one reason to leave
    // it out.
    Node& f = rep->Face({0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, {0, 1, 2});
    rep->faults[static_cast<QORBaseUnknown*>(&f)] = Inconsistent::Fault(fault);
    faces.push_back(&f);
  }
  // Comes after the faulty faces, which shows that the writer goes on after them. It lies at z =
  // 5, apart from the others.
  Node& good = rep->Face({0, 0, 5, 1, 0, 5, 0, 1, 5}, {}, {0, 1, 2});
  faces.push_back(&good);
  Node& line = rep->Polyline({0, 0, 0, 1, 0, 0});
  rep->faults[static_cast<QORBaseUnknown*>(&line)] = Inconsistent::kMissingArray;
  rep->AddRoot(rep->Item(QORExchangeTess::kSurfacic, faces));
  // The faulty line is alone in its item, so once it is refused nothing is left to make a wire of.
  rep->AddRoot(rep->Item(QORExchangeTess::kCustom, {&line}));

  // Built creates its own representation, so the part is put together by hand here to carry the
  // falsified one.
  QORExchangeDesignBuilder design("inconsistent");
  QORExchangeMemProduct& part = design.AddProduct("part");
  part.Document().SetRepresentation(kQORTessellatedRepresentation,
                                    QORIExchangeRepresentation_var(static_cast<QORIExchangeRepresentation*>(rep.Get())));
  design.AddRoot(part);
  const TessReport r = ExportAndRead(design.Build(), "inconsistent.stp");
  const auto shells = r.OfType("TESSELLATED_SHELL");
  ASSERT_EQ(shells.size(), 1u);
  EXPECT_EQ(shells[0]->mesh.triangles.size(), 1u) << "the one face that holds together";
  // Each face named by its place and the cause.
  const std::string messages = Messages();
  // Four texts cover the six faults, as some of them are reported with the same cause; the count
  // further down makes sure that no face was passed over.
  for (const char* cause : {"a triangle, strip or fan entry is no vertex of the face", "a count is negative",
                            "a count comes without its array",
                            "a strip or fan has fewer than three entries, or comes without its lengths"})
    EXPECT_NE(messages.find(std::string("of representation \"mesh\" is corrupted and not exported: ") + cause),
              std::string::npos)
        << cause << "\n"
        << messages;
  std::size_t corrupted = 0;
  // Counts the messages about children of the first root, whose places begin with "node 1.".
  // Moving `at` on by one after a hit keeps the search from finding the same message again.
  for (std::size_t at = 0; (at = messages.find("A TESSELLATED_FACE (node 1.", at)) != std::string::npos; ++at)
    ++corrupted;
  EXPECT_EQ(corrupted, 6u) << messages;
  EXPECT_TRUE(r.OfType("TESSELLATED_WIRE").empty());
}

// With shared points off (the variable is read when the library loads: the example host runs
// with it), every face carries a list of its own points, and the solids still close.
TEST_F(TessWriter, WithoutSharedPointsEveryFaceHasItsOwnPoints) {
  const std::string out = Path("own_points.stp").string();
  const hosttest::HostRun run =
      hosttest::RunHost("QORDXSTEPTessNoWatertightWithSharePoint=1", "--set validation_level=2 " + TessPartArgs(out));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  file_ = Read("own_points.stp");
  const TessReport r = stepcheck::ReadTessellated(file_);
  EXPECT_TRUE(r.problems.empty()) << r.ProblemText();
  const Navigator nav(file_);
  std::set<std::uint64_t> lists;
  for (const auto* face : nav.OfType("COMPLEX_TRIANGULATED_FACE")) {
    const stepcheck::Instance* list = nav.Ref(*face, "COORDINATES");
    // The insert fails if another face has already used the list, so this finds any sharing.
    EXPECT_TRUE(lists.insert(list->id).second) << "a list of its own";
    // No index list: the face uses the points of its own list in their order, and so the list's
    // size must equal the face's highest point number.
    EXPECT_TRUE(stepcheck::Integers(nav.Attr(*face, "PNINDEX")).empty());
    EXPECT_EQ(stepcheck::Number(nav.Attr(*list, "NPOINTS")), stepcheck::Number(nav.Attr(*face, "PNMAX")));
  }
  // Without any face the loop above would pass without having checked anything.
  EXPECT_FALSE(lists.empty());
  // No two faces share a list here, so the solids must close by the positions of their points and
  // not by common point numbers.
  for (const TessItem* solid : r.OfType("TESSELLATED_SOLID")) EXPECT_TRUE(solid->mesh.closed);
  EXPECT_FALSE(file_.ByEntity("TESSELLATED_CONNECTING_EDGE").empty());
}

}  // namespace
