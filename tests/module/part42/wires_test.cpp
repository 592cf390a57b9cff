// Wires and axis systems. A lonely wire of a body becomes a COMPOSITE_CURVE over the trimmed
// curves of its edges, with its curve style, layer, invisibility, validation properties and, for
// the neutral fibre of a composite ply, the CURVE_11 form; a wire that loses a segment is reported
// and not written. An axis system becomes an AXIS2_PLACEMENT_3D of the supplemental geometry with its
// style and layer. Files pass the schema check; OpenCASCADE reads the wires back.
#include <cmath>
#include <map>
#include <string>

#include "QORDXApplicativeDataMapping.h"
#include "QORExchangeErr.h"
#include "QORStepCoordinateSystem.h"
#include "QORStepWire.h"
#include "module/part42/BodyTestSupport.h"
#include "module/part42/Part42TestSupport.h"

namespace bodytest {
namespace {

using stepcheck::Instance;
using stepcheck::Navigator;
using stepcheck::Number;
using stepcheck::Text;
using part42test::Messages;
using part42test::StyleOf;

class Wires : public BodyTest {
 protected:
  void SetUp() override {
    BodyTest::SetUp();
    QORExchangeErr::CreateInstance()->Clear();
  }
  void TearDown() override {
    QORExchangeErr::DeleteInstance();
    QORDXApplicativeDataMapping::DeleteInstance();
    BodyTest::TearDown();
  }

  // A body of one lonely wire of three straight edges, 10 mm each, the middle one used against
  // its direction: from (0, 0, 0) to (10, 0, 0), (10, 10, 0) and (0, 10, 0).
  struct Route {
    QORExchangeMemBody* body = nullptr;
    QORExchangeMemWire* wire = nullptr;
    std::vector<QORExchangeMemEdge*> edges;
  };
  static Route MakeRoute(QORExchangeBodyBuilder& b) {
    QORExchangeMemVertex* v[4] = {&b.Vertex({0, 0, 0}), &b.Vertex({10, 0, 0}), &b.Vertex({10, 10, 0}),
                                  &b.Vertex({0, 10, 0})};
    Route r;
    r.edges = {&b.LineEdge(*v[0], *v[1]), &b.LineEdge(*v[2], *v[1]), &b.LineEdge(*v[2], *v[3])};
    r.wire = &b.Wire({b.Use(*r.edges[0]), b.Use(*r.edges[1], true), b.Use(*r.edges[2])});
    r.wire->SetName("route");
    r.body = &b.Body();
    r.body->AddLonelyWire(*r.wire);
    return r;
  }

  // Writes an element as the transcription does (its writer's Create: written and filed).
  void WriteElement(QORExchangeMemElement& element) {
    QORBaseUnknown_var handle(static_cast<QORIExchangeProperty*>(&element));
    QORIExchangeElement_var writer = QORStepElement::ConstructWriter(handle);
    ASSERT_TRUE(writer);
    QORIExchangeInterface_var exchangeInterface(export_.Get());
    writer->Create(handle, exchangeInterface);
  }
};

// The curve style of an item: its font name and width; "" and 0 when the item is not styled.
std::pair<std::string, double> CurveStyleOf(const Navigator& nav, const Instance& item) {
  const auto styled = nav.Users(item, "STYLED_ITEM", "ITEM");
  if (styled.empty()) return {"", 0.0};
  const Instance* style = StyleOf(nav, *styled[0]);
  return {Text(nav.Attr(*nav.Ref(*style, "CURVE_FONT"), "NAME")), Number(nav.Attr(*style, "CURVE_WIDTH"))};
}

TEST_F(Wires, ALonelyWireIsACompositeCurveOfItsEdgesInOrder) {
  OpenPart("AP214");
  QORExchangeDesignBuilder design("route");
  QORExchangeBodyBuilder b(design.AddProduct("route"), "route");
  const Route route = MakeRoute(b);
  WriteBodies({route.body});

  const stepcheck::File file = Write("route");
  const Navigator nav(file);
  const auto curves = file.ByEntity("COMPOSITE_CURVE");
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_EQ(Text(nav.Attr(*curves[0], "NAME")), "route");
  EXPECT_EQ(nav.Attr(*curves[0], "SELF_INTERSECT").As<stepcheck::Enum>().item, "U");
  const auto segments = nav.Refs(*curves[0], "SEGMENTS");
  ASSERT_EQ(segments.size(), 3u);
  const char* transitions[] = {"CONTINUOUS", "CONTINUOUS", "DISCONTINUOUS"};
  const char* senses[] = {"T", "F", "T"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(nav.Attr(*segments[i], "TRANSITION").As<stepcheck::Enum>().item, transitions[i]) << i;
    EXPECT_EQ(nav.Attr(*segments[i], "SAME_SENSE").As<stepcheck::Enum>().item, senses[i]) << i;
    EXPECT_EQ(nav.Ref(*segments[i], "PARENT_CURVE")->Name(), "TRIMMED_CURVE") << i;
  }
  // A curve of the product's geometric set, and nothing of topology.
  const auto sets = file.ByEntity("GEOMETRIC_SET");
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(nav.Refs(*sets[0], "ELEMENTS"), std::vector<const Instance*>{curves[0]});
  EXPECT_TRUE(file.ByEntity("EDGE_CURVE").empty());
  EXPECT_EQ(ResultOf(*route.wire), QORStepElement::kWritten);
  EXPECT_EQ(ResultOf(*route.body), QORStepElement::kWritten);

  const stepcheck::OcctReport occt = ReadBack("route");
  EXPECT_TRUE(occt.fails.empty()) << occt.FailText();
  ASSERT_EQ(occt.wireLengths.size(), 1u) << occt.raw.dump();
  EXPECT_TRUE(Near(occt.wireLengths[0], 30.0, 1e-9)) << occt.wireLengths[0];
  for (const auto& p : {std::array<double, 3>{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}})
    EXPECT_TRUE(occt.HasPoint(p[0], p[1], p[2], 1e-9)) << p[0] << " " << p[1];
}

// The curve style follows the wire's line type and width (defaults: continuous, 0.13), in its
// colour; a line type without font leaves the wire unstyled but on its layer; a hidden wire is
// styled and invisible.
TEST_F(Wires, LineTypeWidthColourLayerAndVisibility) {
  struct Case {
    const char* name;
    std::optional<int> lineType;
    std::optional<double> width;
    bool hidden;
    const char* font;  // "" none
    double writtenWidth;
  };
  const Case cases[] = {
      {"dashed 0.5", 3, 0.5, false, "dashed", 0.5},
      {"nothing set", {}, {}, false, "continuous", 0.13},
      {"type 6", 6, 1.0, false, "dotted", 1.0},
      {"type 7", 7, 1.0, false, "chain", 1.0},
      {"type 5", 5, 1.0, false, "chain double dash", 1.0},
      {"type 0, width 0", 0, 0.0, false, "continuous", 0.13},
      {"type 1", 1, 1.0, false, "continuous", 1.0},
      {"type 4", 4, 1.0, false, "chain", 1.0},
      {"type -3", -3, 1.0, false, "continuous", 1.0},
      {"type 8", 8, 1.0, false, "", 0},
      {"type 8, hidden", 8, 1.0, true, "", 0},
      {"hidden", 2, 0.25, true, "dotted", 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenPart("AP242E1", {{"hidden_bodies", "1"}});
    QORExchangeDesignBuilder design("styled");
    QORExchangeBodyBuilder b(design.AddProduct("styled"), "styled");
    const Route route = MakeRoute(b);
    route.wire->SetColour(0, 0.5, 1).SetLayer(5).SetShow(!c.hidden);
    if (c.lineType) route.wire->SetLineType(*c.lineType);
    if (c.width) route.wire->SetLineWidth(*c.width);
    WriteBodies({route.body});

    const stepcheck::File file = Write("styled");
    const Navigator nav(file);
    const auto curves = file.ByEntity("COMPOSITE_CURVE");
    ASSERT_EQ(curves.size(), 1u);
    const auto [font, width] = CurveStyleOf(nav, *curves[0]);
    EXPECT_EQ(font, c.font);
    EXPECT_DOUBLE_EQ(width, c.writtenWidth);
    if (*c.font) {
      const Instance* style = StyleOf(nav, *nav.Users(*curves[0], "STYLED_ITEM", "ITEM")[0]);
      EXPECT_EQ(nav.Ref(*style, "CURVE_FONT")->Name(), "DRAUGHTING_PRE_DEFINED_CURVE_FONT");
      const Instance* colour = nav.Ref(*style, "CURVE_COLOUR");
      ASSERT_EQ(colour->Name(), "COLOUR_RGB");
      EXPECT_DOUBLE_EQ(Number(nav.Attr(*colour, "GREEN")), 0.5);
      EXPECT_DOUBLE_EQ(Number(nav.Attr(*colour, "BLUE")), 1.0);
    }
    const auto layers = file.ByEntity("PRESENTATION_LAYER_ASSIGNMENT");
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(Text(nav.Attr(*layers[0], "NAME")), "5");
    EXPECT_EQ(nav.Refs(*layers[0], "ASSIGNED_ITEMS"), std::vector<const Instance*>{curves[0]});
    // Hidden through its styled item: an unstyled curve cannot be invisible.
    EXPECT_EQ(file.ByEntity("INVISIBILITY").size(), c.hidden && *c.font ? 1u : 0u);
  }
}

// Without colours and layers the wire is written bare.
TEST_F(Wires, WithoutColoursAndLayersTheWireIsBare) {
  OpenPart("AP214", {{"colors_layers", "0"}});
  QORExchangeDesignBuilder design("bare");
  QORExchangeBodyBuilder b(design.AddProduct("bare"), "bare");
  const Route route = MakeRoute(b);
  route.wire->SetColour(1, 0, 0).SetLayer(5).SetLineType(3);
  WriteBodies({route.body});
  const stepcheck::File file = Write("bare");
  EXPECT_EQ(file.ByEntity("COMPOSITE_CURVE").size(), 1u);
  for (const char* entity : {"STYLED_ITEM", "CURVE_STYLE", "PRESENTATION_LAYER_ASSIGNMENT"})
    EXPECT_TRUE(file.ByEntity(entity).empty()) << entity;
}

// A wire that would lose a segment writes no curve and says so, naming it: every edge fails
// (no segment at all), one edge fails (its segments would say CONTINUOUS across the gap), an edge
// use without edge. Each is recorded as missing a sub-element; a whole wire beside them is
// written.
TEST_F(Wires, AWireThatLosesASegmentIsReportedAndNotWritten) {
  OpenPart("AP214");
  QORExchangeDesignBuilder design("broken");
  QORExchangeBodyBuilder b(design.AddProduct("broken"), "broken");
  QORExchangeMemVertex& v0 = b.Vertex({0, 0, 0});
  QORExchangeMemVertex& v1 = b.Vertex({5, 0, 0});
  QORExchangeMemVertex& v2 = b.Vertex({5, 5, 0});
  QORExchangeMemVertex& v3 = b.Vertex({0, 5, 0});
  QORExchangeMemEdge& bare1 = b.Edge(nullptr, &v0, &v1);
  QORExchangeMemEdge& bare2 = b.Edge(nullptr, &v1, &v2);
  QORExchangeMemWire& none = b.Wire({b.Use(bare1), b.Use(bare2)});
  none.SetName("no segment");
  QORExchangeMemWire& partly = b.Wire({b.Use(b.LineEdge(v3, v0)), b.Use(bare1), b.Use(b.LineEdge(v1, v2))});
  partly.SetName("gap");
  QORExchangeMemWire& broken = b.Wire({QORExchangeEdgeUseData{nullptr, false}, b.Use(b.LineEdge(v0, v2))});
  broken.SetName("broken use");
  QORExchangeMemWire& whole = b.Wire({b.Use(b.LineEdge(v2, v3)), b.Use(b.LineEdge(v3, v1))});
  whole.SetName("whole");
  QORExchangeMemBody& body = b.Body();
  body.AddLonelyWire(none).AddLonelyWire(partly).AddLonelyWire(broken).AddLonelyWire(whole);
  WriteBodies({&body});

  const stepcheck::File file = Write("broken");
  const Navigator nav(file);
  const auto curves = file.ByEntity("COMPOSITE_CURVE");
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_EQ(Text(nav.Attr(*curves[0], "NAME")), "whole");
  EXPECT_EQ(nav.Refs(*curves[0], "SEGMENTS").size(), 2u);
  EXPECT_NE(Messages().find("Wire no segment has no segment"), std::string::npos) << Messages();
  EXPECT_NE(Messages().find("Wire 'gap' is not exported: 1 of its 3 edges give no curve"), std::string::npos)
      << Messages();
  EXPECT_EQ(Messages().find("broken use"), std::string::npos) << Messages();
  for (QORExchangeMemWire* lost : {&none, &partly, &broken}) {
    EXPECT_EQ(ResultOf(*lost), QORStepElement::kSubElementMissing) << lost->Name().ToUTF8();
    EXPECT_EQ(QORReportAdapter::GetInstance()->GetPropertyCount(static_cast<QORIExchangeProperty*>(lost),
                                                                QORStepElement::kSubElementMissing),
              1);
  }
  EXPECT_EQ(ResultOf(whole), QORStepElement::kWritten);
  EXPECT_EQ(ResultOf(body), QORStepElement::kSubElementMissing);
}

// The neutral fibre of a composite ply is a CURVE_11 from the second edition of AP242 on, while
// composites data is exported; a plain composite curve otherwise.
TEST_F(Wires, TheNeutralFibreOfACompositePlyIsACurve11) {
  struct Case {
    const char* protocol;
    const char* composites;
    bool registered;
    bool curve11;
  };
  const Case cases[] = {
      {"AP242E2", "1", true, true},  {"AP242E3", "1", true, true},  {"AP242E4", "1", true, true},
      {"AP242E1", "1", true, false}, {"AP242E4", "0", true, false}, {"AP242E4", "1", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.protocol) + " composites " + c.composites + (c.registered ? "" : " unregistered"));
    OpenPart(c.protocol, {{"composites", c.composites}});
    QORDXApplicativeDataMapping::DeleteInstance();
    QORDXApplicativeDataMapping* mapping = QORDXApplicativeDataMapping::CreateInstance();
    mapping->StoreNeutralFiberID(c.registered ? 41 : 40);
    QORExchangeDesignBuilder design("ply");
    QORExchangeBodyBuilder b(design.AddProduct("ply"), "ply");
    const Route route = MakeRoute(b);
    route.wire->SetModelerId(41);
    WriteBodies({route.body});

    const stepcheck::File file = Write("ply");
    const Navigator nav(file);
    const auto curves = nav.OfType("COMPOSITE_CURVE");
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0]->complex, c.curve11) << curves[0]->Name();
    if (c.curve11) {
      EXPECT_EQ(curves[0]->Name(),
                "BOUNDED_CURVE+COMPOSITE_CURVE+CURVE+CURVE_11+GEOMETRIC_REPRESENTATION_ITEM+"
                "MEASURE_REPRESENTATION_ITEM+MEASURE_WITH_UNIT+REPRESENTATION_ITEM");
      EXPECT_EQ(nav.Refs(*curves[0], "SEGMENTS").size(), 3u);
    }
  }
}

// At validation level 2 the wire gets its own properties (its length and centre, the sum of its
// edges'), and its edges are composed into the body's running properties unless it says not to.
TEST_F(Wires, ValidationPropertiesOfAWire) {
  for (const bool compose : {true, false}) {
    SCOPED_TRACE(compose);
    OpenPart("AP214", {{"gvp", "1"}, {"validation_level", "2"}});
    QORDXGvp::InitLastGeometricProperties();
    QORReport::CreateInstance()->Clear();
    QORExchangeDesignBuilder design("measured");
    QORExchangeBodyBuilder b(design.AddProduct("measured"), "measured");
    const Route route = MakeRoute(b);
    route.wire->SetComposition(compose);
    WriteBodies({route.body});

    const stepcheck::File file = Write("measured");
    const Navigator nav(file);
    std::map<std::string, const Instance*> items;
    for (const Instance* item : nav.OfType("REPRESENTATION_ITEM")) items[Text(nav.Attr(*item, "NAME"))] = item;
    ASSERT_TRUE(items.count("curve length measure") && items.count("curve centre point"));
    EXPECT_TRUE(Near(Number(nav.Attr(*items["curve length measure"], "VALUE_COMPONENT")), 30.0, 1e-9));
    // The centre of the three edges, weighted by their lengths: (20/3, 5, 0).
    const std::vector<double> centre = stepcheck::Numbers(nav.Attr(*items["curve centre point"], "COORDINATES"));
    ASSERT_EQ(centre.size(), 3u);
    EXPECT_NEAR(centre[0], 20.0 / 3, 1e-9);
    EXPECT_NEAR(centre[1], 5.0, 1e-9);
    EXPECT_NEAR(centre[2], 0.0, 1e-9);
    // The properties describe the curve, through a shape aspect of the product.
    const auto aspects = file.ByEntity("SHAPE_ASPECT");
    ASSERT_EQ(aspects.size(), 1u);

    EXPECT_NEAR(QORDXGvp::GetLastGeometricProperties().GetLength(), compose ? 30.0 : 0.0, 1e-9);
    bool reported = false;
    for (const QORReport::Entry& e : QORReport::CreateInstance()->GetEntries())
      if (e.kind == QORReport::Kind::GeometricProperty && e.status == 1 && e.values.size() > 3)
        reported = Near(e.values[3], 30.0, 1e-9);
    EXPECT_TRUE(reported);
    QORReport::DeleteInstance();
  }
}

// An axis system is a placement of the supplemental geometry under every protocol, its axis the
// third column of the host's matrix and its reference direction the first; with its curve style
// (none for a line type without font), layer and invisibility.
TEST_F(Wires, AxisSystemsArePlacementsOfTheSupplementalGeometry) {
  struct Case {
    const char* protocol;
    std::array<double, 3> axis, x;
    std::optional<int> lineType;
    const char* font;
  };
  const Case cases[] = {
      {"AP203E2", {0, 0, 1}, {1, 0, 0}, {}, "continuous"},
      {"AP214", {1, 0, 0}, {0, 1, 0}, 3, "dashed"},
      {"AP242E1", {0, 0, 1}, {1, 0, 0}, 0, ""},
      {"AP242E4", {0, 1, 0}, {0, 0, 1}, 7, "chain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.protocol);
    OpenPart(c.protocol);
    QORExchangeDesignBuilder design("axes");
    QORExchangeBodyBuilder b(design.AddProduct("axes"), "axes");
    QORExchangeMemAxisSystem& axes = b.AxisSystem({1, 2, 3}, c.axis, c.x);
    axes.SetName("datum axes").SetColour(0, 1, 0).SetLayer(9).SetShow(false).SetLineWidth(0.35);
    if (c.lineType) axes.SetLineType(*c.lineType);
    WriteElement(axes);

    const stepcheck::File file = Write("axes");
    const Navigator nav(file);
    const Instance* placement = nullptr;
    for (const Instance* p : file.ByEntity("AXIS2_PLACEMENT_3D"))
      if (Text(nav.Attr(*p, "NAME")) == "datum axes") placement = p;
    ASSERT_NE(placement, nullptr);
    EXPECT_EQ(stepcheck::Numbers(nav.Attr(*nav.Ref(*placement, "LOCATION"), "COORDINATES")),
              (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(stepcheck::Numbers(nav.Attr(*nav.Ref(*placement, "AXIS"), "DIRECTION_RATIOS")),
              (std::vector<double>{c.axis[0], c.axis[1], c.axis[2]}));
    EXPECT_EQ(stepcheck::Numbers(nav.Attr(*nav.Ref(*placement, "REF_DIRECTION"), "DIRECTION_RATIOS")),
              (std::vector<double>{c.x[0], c.x[1], c.x[2]}));
    const auto supplemental = file.ByEntity("CONSTRUCTIVE_GEOMETRY_REPRESENTATION");
    ASSERT_EQ(supplemental.size(), 1u);
    EXPECT_EQ(Text(nav.Attr(*supplemental[0], "NAME")), "supplemental geometry");
    EXPECT_EQ(nav.Refs(*supplemental[0], "ITEMS"), std::vector<const Instance*>{placement});
    EXPECT_EQ(nav.Users(*placement, "SHAPE_REPRESENTATION", "ITEMS").size(), 0u) << "not in the product's shape";
    const auto [font, width] = CurveStyleOf(nav, *placement);
    EXPECT_EQ(font, c.font);
    if (*c.font) EXPECT_DOUBLE_EQ(width, 0.35);
    const auto layers = file.ByEntity("PRESENTATION_LAYER_ASSIGNMENT");
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(nav.Refs(*layers[0], "ASSIGNED_ITEMS"), std::vector<const Instance*>{placement});
    // Hidden through its styled item; an unstyled placement cannot be invisible.
    EXPECT_EQ(file.ByEntity("INVISIBILITY").size(), *c.font ? 1u : 0u);
    EXPECT_EQ(ResultOf(axes), QORStepElement::kWritten);
  }
}

TEST(WireLineTypes, MapToThePreDefinedFonts) {
  const std::pair<int, const char*> table[] = {{1, "continuous"}, {2, "dotted"}, {3, "dashed"},
                                               {4, "chain"},      {5, "chain double dash"}, {6, "dotted"},
                                               {7, "chain"},      {0, "continuous"},        {8, "continuous"},
                                               {-3, "continuous"}};
  for (const auto& [type, name] : table) EXPECT_EQ(QORStepWire::MappingLineType(type), name) << type;
}

}  // namespace
}  // namespace bodytest
