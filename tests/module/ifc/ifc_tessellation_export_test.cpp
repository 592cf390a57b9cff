// Tessellated representations exported to IFC for every IFC schema, as .ifc: the schema check
// reads each file back and web-ifc finds the design's triangles, area, volume and colours (the
// shipped tessellated part, a coloured tessellated part and a closed mesh of 10,000 triangles);
// an exact body that fails is written as its tessellation, with the message that says so.
#include <cmath>
#include <optional>

#include "IfcTestSupport.h"
#include "QORExchangeDesignFile.h"
#include "QORExchangeMemTessellation.h"
#include "module/tessellation/TessExportSupport.h"

namespace ifctest {
namespace {

bool Near(double a, double b, double relative = 1e-6) { return std::fabs(a - b) <= relative * std::max(1.0, std::fabs(b)); }

// What a design's tessellation holds, placed: its triangles, their area, and the volume of its
// solid items, from the in-memory representation.
struct Figures {
  int triangles = 0;
  double area = 0, volume = 0;
};
Figures FiguresOf(const QORDXDesign& design) {
  Figures f;
  QORExchangeMemTessellatedRepresentation* rep = tesstest::TessellationOf(design);
  EXPECT_NE(rep, nullptr);
  if (!rep) return f;
  for (const tesstest::DesignOccurrence& o : tesstest::Analyse(*rep).occurrences) {
    f.triangles += o.item->triangles;
    f.area += o.item->area;
    if (o.item->node->Kind() == QORExchangeTess::kSolid) f.volume += o.item->volume;
  }
  return f;
}

// The closed box [0, 30] x [0, 20] x [0, 38] of 10,000 triangles: each side one face primitive of
// its own grid (30, 20 and 38 divisions along x, y and z), so that the sides meet only through
// the points the converter merges.
QORExchangeMemTessNode& GridBox(QORExchangeTessellationBuilder& t) {
  const double size[3] = {30, 20, 38};
  const int divisions[3] = {30, 20, 38};
  struct Side {
    int u, v;     // axes along the grid, u x v the outward normal
    int fixed;    // the axis the side is normal to
    bool high;    // at the box's high end of it
  };
  const Side sides[6] = {{1, 0, 2, false}, {0, 1, 2, true}, {0, 2, 1, false},
                         {2, 0, 1, true},  {2, 1, 0, false}, {1, 2, 0, true}};
  std::vector<QORExchangeMemTessNode*> faces;
  for (const Side& s : sides) {
    const int nu = divisions[s.u], nv = divisions[s.v];
    std::vector<float> vertices;
    for (int j = 0; j <= nv; ++j)
      for (int i = 0; i <= nu; ++i) {
        double p[3] = {0, 0, 0};
        p[s.u] = size[s.u] * i / nu;
        p[s.v] = size[s.v] * j / nv;
        p[s.fixed] = s.high ? size[s.fixed] : 0;
        vertices.insert(vertices.end(), {float(p[0]), float(p[1]), float(p[2])});
      }
    std::vector<float> normal = {0, 0, 0};
    normal[s.fixed] = s.high ? 1.0f : -1.0f;
    std::vector<int> triangles;
    for (int j = 0; j < nv; ++j)
      for (int i = 0; i < nu; ++i) {
        const int a = j * (nu + 1) + i, b = a + 1, c = a + nu + 2, d = a + nu + 1;
        triangles.insert(triangles.end(), {a, b, c, a, c, d});
      }
    faces.push_back(&t.Face(vertices, normal, triangles));
  }
  return t.Item(QORExchangeTess::kSolid, faces);
}

class IfcTessellation : public IfcExport, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    IfcExport::SetUp();
    Set("protocol", GetParam());
  }
  // The one element's report of web-ifc; null when the schema is one web-ifc does not read. The
  // caller reads the file back with the schema check (ReadIfc).
  std::optional<stepcheck::IfcProduct> Element(const std::string& name) {
    if (!WebIfcReads(GetParam())) return std::nullopt;
    const stepcheck::IfcReport report = WebIfc(name);
    const auto elements = report.ProductsOfType("IFCBUILDINGELEMENTPROXY");
    EXPECT_EQ(elements.size(), 1u);
    if (elements.empty()) return std::nullopt;
    return *elements[0];
  }
  bool FaceSets() const { return std::string_view(GetParam()) != "IFC2X3"; }
};

bool HasColour(const std::vector<stepcheck::IfcColor>& colours, double r, double g, double b, double opacity) {
  for (const stepcheck::IfcColor& c : colours)
    if (std::fabs(c[0] - r) < 1e-6 && std::fabs(c[1] - g) < 1e-6 && std::fabs(c[2] - b) < 1e-6 &&
        std::fabs(c[3] - opacity) < 1e-6)
      return true;
  return false;
}

// The shipped tessellated part: its block placed twice (once in a grey container), its boss as
// a transparent blue open shell; lines and points are not converted.
TEST_P(IfcTessellation, TheTessellatedPart) {
  std::string error;
  const QORDXDesign design = LoadDesignFile((tesstest::kDesigns / "tessellated-part.json").string(), error);
  ASSERT_TRUE(design) << error;
  ExportIfc(design, "part.ifc");
  const Figures expected = FiguresOf(design);
  ASSERT_EQ(expected.triangles, 72);

  const stepcheck::File file = ReadIfc("part.ifc");
  const stepcheck::Navigator nav(file);
  EXPECT_EQ(nav.OfType(FaceSets() ? "IFCTRIANGULATEDFACESET" : "IFCFACETEDBREP").size(), FaceSets() ? 3u : 2u);
  const auto element = Element("part.ifc");
  if (!element) return;
  EXPECT_EQ(element->triangles, expected.triangles);
  EXPECT_TRUE(Near(element->area, expected.area)) << element->area << " " << expected.area;
  double volume = 0;
  for (const stepcheck::IfcGeometry& g : element->geometries)
    if (g.closed) volume += g.volume;
  EXPECT_TRUE(Near(volume, expected.volume)) << volume << " " << expected.volume;
  EXPECT_TRUE(HasColour(element->colors, 120 / 255.0, 120 / 255.0, 120 / 255.0, 1)) << "the grey container";
  EXPECT_TRUE(HasColour(element->colors, 40 / 255.0, 90 / 255.0, 200 / 255.0, 1 - 64 / 255.0)) << "the boss";
  if (FaceSets()) {
    // The block's faces' own colours, one per triangle, in both its face sets.
    int red = 0, grey = 0;
    for (const stepcheck::IfcGeometry& g : element->geometries)
      for (const stepcheck::IfcColor& c : g.indexedColors) {
        red += std::fabs(c[0] - 220 / 255.0) < 1e-6 && std::fabs(c[1] - 30 / 255.0) < 1e-6;
        grey += std::fabs(c[0] - 200 / 255.0) < 1e-6 && std::fabs(c[2] - 200 / 255.0) < 1e-6;
      }
    EXPECT_EQ(red, 2 * 2);
    EXPECT_EQ(grey, 2 * 10);
  }
}

// A coloured tessellated part: a solid of its own colour, a solid in a coloured container, a
// solid whose faces all share one colour and a half-transparent solid; web-ifc finds each
// colour on its geometry.
TEST_P(IfcTessellation, AColouredTessellatedPart) {
  QORExchangeDesignBuilder design("coloured");
  QORExchangeMemProduct& part = design.AddProduct("coloured", "A", "Coloured tessellated part");
  QORExchangeTessellationBuilder t(part, "coloured");
  auto cube = [&](float x) {
    std::vector<QORExchangeMemTessNode*> faces;
    const float a = x, b = x + 10;
    // Six sides of the cube [x, x + 10] x [0, 10] x [0, 10], two triangles each, outward.
    const std::vector<std::vector<float>> quads = {
        {a, 0, 0, a, 10, 0, b, 10, 0, b, 0, 0},   {a, 0, 10, b, 0, 10, b, 10, 10, a, 10, 10},
        {a, 0, 0, b, 0, 0, b, 0, 10, a, 0, 10},   {a, 10, 0, a, 10, 10, b, 10, 10, b, 10, 0},
        {a, 0, 0, a, 0, 10, a, 10, 10, a, 10, 0}, {b, 0, 0, b, 10, 0, b, 10, 10, b, 0, 10}};
    for (const auto& q : quads) faces.push_back(&t.Face(q, {}, {0, 1, 2, 0, 2, 3}));
    return faces;
  };
  auto& own = t.Item(QORExchangeTess::kSolid, cube(0));
  own.SetColour(255, 0, 0);
  auto& inContainer = t.Item(QORExchangeTess::kSolid, cube(20));
  auto& container = t.Container({&inContainer});
  container.SetColour(0, 255, 0);
  const auto blueFaces = cube(40);
  for (QORExchangeMemTessNode* f : blueFaces) f->SetColour(0, 0, 255);
  auto& blue = t.Item(QORExchangeTess::kSolid, blueFaces);
  auto& clear = t.Item(QORExchangeTess::kSolid, cube(60));
  clear.SetColour(255, 255, 0).SetTransparency(153);
  t.AddRoot(t.Container({&own, &container, &blue, &clear}));
  ExportIfc(design, "coloured.ifc");
  ReadIfc("coloured.ifc");
  const auto element = Element("coloured.ifc");
  if (!element) return;
  ASSERT_EQ(element->geometries.size(), 4u);
  EXPECT_EQ(element->triangles, 48);
  EXPECT_TRUE(Near(element->volume, 4000)) << element->volume;
  EXPECT_TRUE(Near(element->area, 2400)) << element->area;
  for (const stepcheck::IfcGeometry& g : element->geometries) EXPECT_TRUE(g.closed) << g.itemType;
  EXPECT_TRUE(HasColour(element->colors, 1, 0, 0, 1));
  EXPECT_TRUE(HasColour(element->colors, 0, 1, 0, 1));
  EXPECT_TRUE(HasColour(element->colors, 1, 1, 0, 0.4));
  if (FaceSets()) {
    // The blue faces as the face set's colour map.
    int blueTriangles = 0;
    for (const stepcheck::IfcGeometry& g : element->geometries)
      for (const stepcheck::IfcColor& c : g.indexedColors) blueTriangles += c[2] == 1 && c[0] == 0;
    EXPECT_EQ(blueTriangles, 12);
  } else {
    EXPECT_TRUE(HasColour(element->colors, 0, 0, 1, 1));
  }
}

// 10,000 triangles whose six sides meet through merged points: one closed geometry with the
// box's volume and area.
TEST_P(IfcTessellation, TenThousandTriangles) {
  QORExchangeDesignBuilder design("box");
  QORExchangeMemProduct& part = design.AddProduct("box", "A", "Box of 10,000 triangles");
  QORExchangeTessellationBuilder t(part, "box");
  t.AddRoot(GridBox(t));
  ExportIfc(design, "box.ifc");
  const stepcheck::File file = ReadIfc("box.ifc");
  if (!FaceSets()) {
    // The grid's points on the box's surface, each written once.
    EXPECT_EQ(LoopPoints(stepcheck::Navigator(file)), std::size_t(31 * 21 * 39 - 29 * 19 * 37));
  }
  const auto element = Element("box.ifc");
  if (!element) return;
  ASSERT_EQ(element->geometries.size(), 1u);
  const stepcheck::IfcGeometry& g = element->geometries[0];
  EXPECT_EQ(g.triangles, 10000);
  EXPECT_EQ(g.degenerateTriangles, 0);
  EXPECT_TRUE(g.closed) << g.badEdges << " bad edges";
  EXPECT_TRUE(Near(g.volume, 30.0 * 20 * 38)) << g.volume;
  EXPECT_TRUE(Near(g.area, 2 * (30.0 * 20 + 20.0 * 38 + 30.0 * 38))) << g.area;
}

// An exact body that fails to export: the representation's tessellation is written instead,
// and the export says so.
TEST_P(IfcTessellation, AFailedExactExportFallsBackToTheTessellation) {
  Set("ifc_design_transfer_view", "1");  // exact geometry where it can be written
  QORExchangeDesignBuilder design("fallback");
  QORExchangeMemProduct& part = design.AddProduct("fallback", "A", "Fallback");
  QORExchangeBodyBuilder b(part, "fallback");
  b.Box({0, 0, 0}, {30, 20, 38});
  for (const QORExchangeMemFace_var& face : b.Faces()) face->SetRaise("any");
  QORExchangeTessellationBuilder t(part, "fallback_mesh");
  t.AddRoot(GridBox(t));
  ExportIfc(design, "fallback.ifc");
  ReadIfc("fallback.ifc");
  EXPECT_NE(Messages().find("The exact geometry could not be exported: its tessellated form is exported instead."),
            std::string::npos)
      << Messages();
  const auto element = Element("fallback.ifc");
  if (!element) return;
  EXPECT_EQ(element->triangles, 10000);
  EXPECT_TRUE(Near(element->volume, 30.0 * 20 * 38)) << element->volume;
}

// In the reference view an exact body that is no swept solid is taken from the representation's
// tessellation; without one the element is left out, and the export says so.
TEST_P(IfcTessellation, ABodyTheReferenceViewCannotTakeIsReported) {
  constexpr const char* kNotExported =
      "Representation block has neither swept solids that the IFC reference view takes nor a tessellated form: its "
      "geometry is not exported.";
  for (const bool meshed : {true, false}) {
    SCOPED_TRACE(meshed ? "with a tessellation" : "without a tessellation");
    QORExchangeDesignBuilder design("block");
    QORExchangeMemProduct& part = design.AddProduct("block", "A", "Block");
    QORExchangeBodyBuilder(part, "block").Box({0, 0, 0}, {30, 20, 38});
    if (meshed) {
      QORExchangeTessellationBuilder t(part, "block_mesh");
      t.AddRoot(GridBox(t));
    }
    const std::string name = meshed ? "meshed.ifc" : "bare.ifc";
    ExportIfc(design, name);
    EXPECT_EQ(Messages().find(kNotExported) != std::string::npos, !meshed) << Messages();
    const stepcheck::File file = ReadIfc(name);
    EXPECT_EQ(file.ByEntity("IFCBUILDINGELEMENTPROXY").size(), meshed ? 1u : 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Schemas, IfcTessellation, ::testing::ValuesIn(kIfcSchemas));

}  // namespace
}  // namespace ifctest
