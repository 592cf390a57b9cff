// The IFC project structure of a save: project, units and context, site, one element per
// placement of a product with geometry (a product placed twice shares one representation map),
// GlobalIds stable across runs, for every IFC schema, as .ifc and .ifcZIP, read back by the
// schema check and web-ifc.
#include <cmath>
#include <set>

#include "IfcTestSupport.h"
#include "QORExchangeBodyBuilder.h"
#include "QORExchangeDesign.h"
#include "QORMath3x3Matrix.h"
#include "QORMathTransformation.h"
#include "QORStepIfcProject.h"

namespace ifctest {
namespace {

using stepcheck::Navigator;

// A frame placing the marker twice (translated, and turned a quarter about Z); the marker's
// geometry is two free points.
struct TwoMarkers {
  QORExchangeDesignBuilder design{"markers"};
  TwoMarkers() {
    auto& marker = design.AddProduct("marker", "A", "Marker", "two points");
    QORExchangeBodyBuilder b(marker, "marker");
    b.AddItem(b.Point({1, 2, 3}));
    b.AddItem(b.Point({4, 5, 6}));
    auto& frame = design.AddProduct("frame", "A", "Frame");
    frame.AddInstance(marker, "m.1", "first", QORMathTransformation(QORMathVector(100, 0, 0)));
    frame.AddInstance(marker, "m.2", "second",
                      QORMathTransformation(QORMath3x3Matrix(0, -1, 0, 1, 0, 0, 0, 0, 1), QORMathVector(0, 50, 0)));
  }
};

std::set<std::string> GlobalIds(const stepcheck::File& file) {
  std::set<std::string> ids;
  const Navigator nav(file);
  for (const stepcheck::Instance* root : nav.OfType("IFCROOT")) ids.insert(stepcheck::Text(nav.Attr(*root, "GLOBALID")));
  return ids;
}

class IfcProject : public IfcExport, public ::testing::WithParamInterface<std::tuple<const char*, const char*>> {};

TEST_P(IfcProject, ProjectSiteAndOneElementPerPlacement) {
  const auto [schema, extension] = GetParam();
  Set("protocol", schema);
  Set("ifc_design_transfer_view", "1");
  TwoMarkers markers;
  const std::string name = std::string("markers") + extension;
  ExportIfc(markers.design, name);
  const stepcheck::File file = ReadIfc(name);
  ASSERT_EQ(file.Schemas(), std::vector<std::string>{schema});
  const Navigator nav(file);

  ASSERT_EQ(nav.OfType("IFCPROJECT").size(), 1u);
  const stepcheck::Instance& project = *nav.OfType("IFCPROJECT")[0];
  EXPECT_EQ(stepcheck::Text(nav.Attr(project, "NAME")), "frame");
  ASSERT_EQ(nav.Refs(project, "REPRESENTATIONCONTEXTS").size(), 1u);
  const stepcheck::Instance* units = nav.Ref(project, "UNITSINCONTEXT");
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(nav.Refs(*units, "UNITS").size(), 2u);  // length and plane angle
  ASSERT_EQ(nav.OfType("IFCSITE").size(), 1u);
  ASSERT_EQ(nav.OfType("IFCRELAGGREGATES").size(), 1u);
  EXPECT_EQ(nav.Ref(*nav.OfType("IFCRELAGGREGATES")[0], "RELATINGOBJECT"), &project);

  // The marker is placed twice: two elements over one representation map.
  const auto elements = nav.OfType("IFCBUILDINGELEMENTPROXY");
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(nav.OfType("IFCREPRESENTATIONMAP").size(), 1u);
  EXPECT_EQ(nav.OfType("IFCMAPPEDITEM").size(), 2u);
  std::set<std::string> tags;
  for (const stepcheck::Instance* e : elements) {
    EXPECT_EQ(stepcheck::Text(nav.Attr(*e, "NAME")), "Marker");
    EXPECT_EQ(stepcheck::Text(nav.Attr(*e, "DESCRIPTION")), "two points");
    tags.insert(stepcheck::Text(nav.Attr(*e, "TAG")));
    EXPECT_NE(nav.Ref(*e, "OWNERHISTORY"), nullptr);
  }
  EXPECT_EQ(tags, (std::set<std::string>{"m.1", "m.2"}));
  const auto contained = nav.OfType("IFCRELCONTAINEDINSPATIALSTRUCTURE");
  ASSERT_EQ(contained.size(), 1u);
  EXPECT_EQ(nav.Refs(*contained[0], "RELATEDELEMENTS").size(), 2u);
  EXPECT_EQ(nav.Ref(*contained[0], "RELATINGSTRUCTURE"), nav.OfType("IFCSITE")[0]);
  const auto body = nav.Ref(*nav.OfType("IFCREPRESENTATIONMAP")[0], "MAPPEDREPRESENTATION");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(stepcheck::Text(nav.Attr(*body, "REPRESENTATIONTYPE")), "Point");
  EXPECT_EQ(nav.Refs(*body, "ITEMS").size(), 2u);

  // Every GlobalId differs, and a second run of the same design writes the same ones.
  const std::set<std::string> ids = GlobalIds(file);
  EXPECT_EQ(ids.size(), nav.OfType("IFCROOT").size());
  for (const std::string& id : ids) EXPECT_EQ(id.size(), 22u) << id;
  const std::string again = std::string("again") + extension;
  ExportIfc(markers.design, again);
  EXPECT_EQ(GlobalIds(ReadIfc(again)), ids);

  if (!WebIfcReads(schema)) return;
  const stepcheck::IfcReport report = WebIfc(name);
  EXPECT_EQ(report.schema, schema);
  EXPECT_NEAR(report.lengthUnit, 0.001, 1e-15);
  EXPECT_EQ(report.Count("IFCPROJECT"), 1);
  ASSERT_EQ(report.ProductsOfType("IFCSITE").size(), 1u);
  const auto products = report.ProductsOfType("IFCBUILDINGELEMENTPROXY");
  ASSERT_EQ(products.size(), 2u);
  for (const stepcheck::IfcProduct* p : products) {
    ASSERT_TRUE(p->hasPlacement);
    const bool turned = std::abs(p->placement[0]) < 1e-12;  // its X axis is the world's Y
    EXPECT_NEAR(p->placement[12], turned ? 0 : 100, 1e-9);
    EXPECT_NEAR(p->placement[13], turned ? 50 : 0, 1e-9);
    if (turned) EXPECT_NEAR(p->placement[1], 1, 1e-12);
  }
  if (std::string(extension) == ".ifcZIP") EXPECT_EQ(report.archiveMembers, std::vector<std::string>{"markers.ifc"});
}

INSTANTIATE_TEST_SUITE_P(Schemas, IfcProject,
                         ::testing::Combine(::testing::ValuesIn(kIfcSchemas), ::testing::Values(".ifc", ".ifcZIP")),
                         SchemaAndExtensionName());

// The length unit of the settings is the project's, and placements are written in it.
TEST_F(IfcExport, LengthUnitOfTheSettings) {
  struct Case {
    const char* unit;
    double metres;
  };
  const Case cases[] = {{"0", 0.001}, {"1", 0.0254}, {"2", 0.3048}, {"3", 0.01}, {"4", 1.0}, {"5", 1e-6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    Reset();
    Set("protocol", "IFC4");
    Set("ifc_design_transfer_view", "1");
    Set("unit", c.unit);
    TwoMarkers markers;
    const std::string name = std::string("unit") + c.unit + ".ifc";
    ExportIfc(markers.design, name);
    ReadIfc(name);
    const stepcheck::IfcReport report = WebIfc(name);
    EXPECT_NEAR(report.lengthUnit, c.metres, c.metres * 1e-12);
    bool found = false;
    for (const stepcheck::IfcProduct* p : report.ProductsOfType("IFCBUILDINGELEMENTPROXY"))
      if (std::abs(p->placement[12]) > 1e-12) {
        found = true;
        EXPECT_NEAR(p->placement[12] * report.lengthUnit, 0.1, 1e-12);  // 100 mm
      }
    EXPECT_TRUE(found);
  }
}

// A product placed once carries its body itself; a product without geometry, and a design
// without any, get no element, and the file stays valid.
TEST_F(IfcExport, PlacedOnceAndWithoutGeometry) {
  Set("protocol", "IFC2X3");
  Set("ifc_design_transfer_view", "1");
  QORExchangeDesignBuilder design("single");
  auto& part = design.AddProduct("part", "A", "Part");
  QORExchangeBodyBuilder b(part, "part");
  b.AddItem(b.Point({1, 2, 3}));
  design.AddProduct("loose", "A", "Loose");
  ExportIfc(design, "single.ifc");
  const stepcheck::File file = ReadIfc("single.ifc");
  const Navigator nav(file);
  ASSERT_EQ(nav.OfType("IFCBUILDINGELEMENTPROXY").size(), 1u);
  EXPECT_EQ(stepcheck::Text(nav.Attr(*nav.OfType("IFCBUILDINGELEMENTPROXY")[0], "NAME")), "Part");
  EXPECT_TRUE(nav.OfType("IFCREPRESENTATIONMAP").empty());
  const stepcheck::Instance* shape = nav.Ref(*nav.OfType("IFCBUILDINGELEMENTPROXY")[0], "REPRESENTATION");
  ASSERT_NE(shape, nullptr);
  ASSERT_EQ(nav.Refs(*shape, "REPRESENTATIONS").size(), 1u);
  EXPECT_EQ(stepcheck::Text(nav.Attr(*nav.Refs(*shape, "REPRESENTATIONS")[0], "REPRESENTATIONIDENTIFIER")), "Body");
  WebIfc("single.ifc");

  QORExchangeDesignBuilder empty("empty");
  empty.AddProduct("nothing", "A", "Nothing");
  ExportIfc(empty, "empty.ifc");
  const stepcheck::File bare = ReadIfc("empty.ifc");
  const Navigator bareNav(bare);
  EXPECT_EQ(bareNav.OfType("IFCPROJECT").size(), 1u);
  EXPECT_EQ(bareNav.OfType("IFCSITE").size(), 1u);
  EXPECT_TRUE(bareNav.OfType("IFCBUILDINGELEMENTPROXY").empty());
  EXPECT_TRUE(bareNav.OfType("IFCRELCONTAINEDINSPATIALSTRUCTURE").empty());
  WebIfc("empty.ifc");
}

// The GlobalId of a key: 22 digits of IFC's base 64, the first one 0 to 3 (128 bits).
TEST(IfcGlobalId, TwentyTwoDigitsOfOneHundredTwentyEightBits) {
  const std::string id = QORStepIfcProject::GlobalId("frame/element/marker@1").ToUTF8();
  ASSERT_EQ(id.size(), 22u);
  EXPECT_NE(std::string("0123").find(id[0]), std::string::npos);
  for (const char c : id)
    EXPECT_NE(std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$").find(c),
              std::string::npos);
  EXPECT_EQ(QORStepIfcProject::GlobalId("frame/element/marker@1").ToUTF8(), id);
  EXPECT_NE(QORStepIfcProject::GlobalId("frame/element/marker@2").ToUTF8(), id);
}

}  // namespace
}  // namespace ifctest
