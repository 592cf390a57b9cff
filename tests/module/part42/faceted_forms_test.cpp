// The faceted forms in Part 21 output, read back by the schema check and OpenCASCADE (valid closed
// solids): with
// "QORDXExportFacetedBrep" a volume is a FACETED_BREP of the host's triangles; with
// "QORDXExportFacetedEntity" a surface body's shell is an OPEN_SHELL of them and a volume's shells
// closed shells of them (a void oriented inside out). Each gives the design's volume or area; the
// triangles' colours become overrides of the solid's style where they differ from it.
#include <array>
#include <cmath>
#include <set>

#include "QORExchangeBodyBuilder.h"
#include "QORExchangeDesign.h"
#include "checks/OcctCheck.h"
#include "checks/StepNav.h"
#include "module/DesignFacets.h"
#include "module/ScopedEnv.h"
#include "module/part42/Part42TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testenv::ScopedEnv;

const fs::path kDesigns = fs::path(__FILE__).parent_path() / "../../../examples/designs";

bool Near(double a, double b, double relative) { return std::fabs(a - b) <= relative * std::fabs(b); }

class FacetedForms : public part42test::Part42Export {};

TEST_F(FacetedForms, VolumesAndShellsReadBackWithTheDesignsVolumeAndArea) {
  struct Case {
    const char* design;
    const char* protocol;
    const char* variable;
    bool colours;
    // What the file holds: the entity of the solid, and how many closed and oriented shells.
    const char* solid;
    std::size_t closedShells, orientedShells;
    double volume;
    // Relative: exact for planar designs; the plate's hole is a polygon of 128 sides.
    double tolerance = 1e-9;
  };
  const Case cases[] = {
      {"cube", "AP214", "QORDXExportFacetedBrep", true, "FACETED_BREP", 1, 0, 1000.0},
      {"solid-with-void", "AP203", "QORDXExportFacetedBrep", true, "FACETED_BREP", 1, 0, 7000.0},
      {"plate-with-hole", "AP214", "QORDXExportFacetedBrep", true, "FACETED_BREP", 1, 0, 60000.0 - M_PI * 1000, 1e-3},
      // Faceted shells: the exact solid over closed shells of triangles (the styled solid's shells
      // keep their exact form, so colours are off).
      // Over one shell the solid is a faceted B-rep.
      {"cube", "AP214", "QORDXExportFacetedEntity", false, "FACETED_BREP", 1, 0, 1000.0},
      {"cube", "AP203", "QORDXExportFacetedEntity", false, "FACETED_BREP", 1, 0, 1000.0},
      {"solid-with-void", "AP242E4", "QORDXExportFacetedEntity", false, "BREP_WITH_VOIDS", 2, 1, 7000.0},
      {"plate-with-hole", "AP242E4", "QORDXExportFacetedEntity", false, "FACETED_BREP", 1, 0,
       60000.0 - M_PI * 1000, 1e-3},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.design) + "_" + c.protocol + "_" + c.variable + ".stp";
    SCOPED_TRACE(name);
    Reset();
    Set("protocol", c.protocol);
    Set("colors_layers", c.colours ? "1" : "0");
    const ScopedEnv variable(c.variable, true);
    QORExchangeErr::CreateInstance()->Clear();
    ASSERT_EQ(Export(designfacets::FacetedDesign(kDesigns / (std::string(c.design) + ".json")), name), S_OK)
        << Messages();
    EXPECT_EQ(Messages().find("could not be exported"), std::string::npos) << Messages();
    const stepcheck::File file = Read(name);
    EXPECT_EQ(file.ByEntity(c.solid).size(), 1u);
    EXPECT_EQ(file.ByEntity("CLOSED_SHELL").size(), c.closedShells);
    EXPECT_EQ(file.ByEntity("ORIENTED_CLOSED_SHELL").size(), c.orientedShells);
    EXPECT_TRUE(file.ByEntity("ADVANCED_FACE").empty());
    const std::size_t triangles = file.ByEntity("FACE_SURFACE").size();
    EXPECT_GE(triangles, 12u);
    EXPECT_EQ(file.ByEntity("POLY_LOOP").size(), triangles);

    const stepcheck::OcctReport occt = stepcheck::RunOcctCheck(Path(name).string());
    EXPECT_TRUE(occt.fails.empty()) << occt.FailText();
    EXPECT_EQ(occt.solids, 1);
    EXPECT_TRUE(occt.valid);
    EXPECT_EQ(occt.faces, int(triangles));
    EXPECT_TRUE(Near(occt.volume, c.volume, c.tolerance)) << occt.volume << " " << c.volume;
  }
}

// The representation a solid is filed into, per protocol: a faceted B-rep (of the volume's
// triangles, or over one shell of triangles) in a FACETED_BREP_SHAPE_REPRESENTATION of its own
// related to the product's shape representation (an advanced B-rep representation refuses it: it
// wants advanced faces), the exact solid as before (AP203's advanced B-rep representation, the
// product's own elsewhere).
TEST_F(FacetedForms, AFacetedBrepGoesIntoAFacetedBrepShapeRepresentation) {
  constexpr const char* kBrep = "QORDXExportFacetedBrep";
  constexpr const char* kShells = "QORDXExportFacetedEntity";
  struct Case {
    const char* protocol;
    const char* faceted;         // the variable set, if any
    const char* representation;  // the type of the representation whose ITEMS hold the solid
    bool related;                // related to the product's shape representation
  };
  const Case cases[] = {
      {"AP203", kBrep, "FACETED_BREP_SHAPE_REPRESENTATION", true},
      {"AP203E2", kBrep, "FACETED_BREP_SHAPE_REPRESENTATION", true},
      {"AP214", kBrep, "FACETED_BREP_SHAPE_REPRESENTATION", true},
      {"AP242E1", kBrep, "FACETED_BREP_SHAPE_REPRESENTATION", true},
      {"AP242E4", kBrep, "FACETED_BREP_SHAPE_REPRESENTATION", true},
      // A solid over one shell of triangles is a faceted B-rep too.
      {"AP203", kShells, "FACETED_BREP_SHAPE_REPRESENTATION", true},
      {"AP203E2", kShells, "FACETED_BREP_SHAPE_REPRESENTATION", true},
      {"AP242E4", kShells, "FACETED_BREP_SHAPE_REPRESENTATION", true},
      {"AP203", nullptr, "ADVANCED_BREP_SHAPE_REPRESENTATION", true},
      {"AP203E2", nullptr, "ADVANCED_BREP_SHAPE_REPRESENTATION", true},
      {"AP214", nullptr, "SHAPE_REPRESENTATION", false},
      {"AP242E4", nullptr, "SHAPE_REPRESENTATION", false},
  };
  for (const Case& c : cases) {
    const std::string name = std::string("cube_") + c.protocol + "_" + (c.faceted ? c.faceted : "exact") + ".stp";
    SCOPED_TRACE(name);
    Reset();
    Set("protocol", c.protocol);
    // Faceted shells are taken by a solid without colours only.
    Set("colors_layers", "0");
    const ScopedEnv variable(c.faceted ? c.faceted : kBrep, c.faceted != nullptr);
    ASSERT_EQ(Export(designfacets::FacetedDesign(kDesigns / "cube.json"), name), S_OK) << Messages();
    const stepcheck::File file = Read(name);
    const stepcheck::Navigator nav(file);
    const auto solids = nav.OfType("MANIFOLD_SOLID_BREP");
    ASSERT_EQ(solids.size(), 1u);
    EXPECT_EQ(solids[0]->Name(), c.faceted ? "FACETED_BREP" : "MANIFOLD_SOLID_BREP");
    const auto holders = nav.Users(*solids[0], "REPRESENTATION", "ITEMS");
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0]->Name(), c.representation);
    // A representation of its own holds nothing else (the product's holds its placement too).
    if (c.related) EXPECT_EQ(nav.Refs(*holders[0], "ITEMS").size(), 1u);
    const auto relationships = nav.Users(*holders[0], "SHAPE_REPRESENTATION_RELATIONSHIP");
    ASSERT_EQ(relationships.size(), c.related ? 1u : 0u);
    if (c.related) {
      const stepcheck::Instance* product = nav.Ref(*relationships[0], "REP_1");
      ASSERT_NE(product, nullptr);
      EXPECT_EQ(product->Name(), "SHAPE_REPRESENTATION");
      EXPECT_FALSE(nav.Users(*product, "SHAPE_DEFINITION_REPRESENTATION").empty());
    }
    EXPECT_TRUE(file.ByEntity(c.faceted ? "ADVANCED_BREP_SHAPE_REPRESENTATION" : "FACETED_BREP_SHAPE_REPRESENTATION")
                    .empty());

    const stepcheck::OcctReport occt = stepcheck::RunOcctCheck(Path(name).string());
    EXPECT_TRUE(occt.fails.empty()) << occt.FailText();
    EXPECT_EQ(occt.solids, 1);
    EXPECT_TRUE(occt.valid);
    EXPECT_TRUE(Near(occt.volume, 1000.0, 1e-9)) << occt.volume;
  }
}

// The open shell of a surface body, in faceted form: an OPEN_SHELL of the triangles inside a
// SHELL_BASED_SURFACE_MODEL, with the shell's area.
TEST_F(FacetedForms, AnOpenShellIsAShellOfTriangles) {
  Set("protocol", "AP214");
  const ScopedEnv variable("QORDXExportFacetedEntity", true);
  ASSERT_EQ(Export(designfacets::SkinDesign(), "skin.stp"), S_OK) << Messages();
  const stepcheck::File file = Read("skin.stp");
  EXPECT_EQ(file.ByEntity("SHELL_BASED_SURFACE_MODEL").size(), 1u);
  EXPECT_EQ(file.ByEntity("OPEN_SHELL").size(), 1u);
  EXPECT_EQ(file.ByEntity("FACE_SURFACE").size(), 12u);
  const stepcheck::OcctReport occt = stepcheck::RunOcctCheck(Path("skin.stp").string());
  EXPECT_TRUE(occt.fails.empty()) << occt.FailText();
  EXPECT_EQ(occt.faces, 12);
  EXPECT_TRUE(Near(occt.area, 2200.0, 1e-9)) << occt.area;
}

// A coloured open shell in faceted form, written with colours: one STYLED_ITEM, on the shell-based
// surface model that holds it, and the triangles whose colour differs override that style (the
// open shell itself carries no style of its own). OpenCASCADE reads the shell's and the
// triangles' colours back.
TEST_F(FacetedForms, AFacetedOpenShellIsStyledOnceOnItsSurfaceModel) {
  for (const char* protocol : {"AP214", "AP242E1", "AP242E4"}) {
    SCOPED_TRACE(protocol);
    Reset();
    Set("protocol", protocol);
    QORExchangeDesignBuilder design("skin");
    auto& part = design.AddProduct("skin", "A", "Skin");
    QORExchangeBodyBuilder b(part, "skin");
    QORExchangeMemBody& solid = b.Box({0, 0, 0}, {10, 20, 30});
    QORExchangeMemShell& shell = *solid.Volumes()[0]->Shells()[0];
    shell.SetColour(1, 0, 0);
    b.Faces()[1]->SetColour(0, 0, 1);
    QORExchangeMemBody& surface = b.Body();
    surface.AddOpenShell(shell);
    b.AddItem(surface);
    designfacets::AddFacets(b.Representation());
    const ScopedEnv variable("QORDXExportFacetedEntity", true);
    const std::string name = std::string("skin_") + protocol + ".stp";
    ASSERT_EQ(Export(design, name), S_OK) << Messages();
    const stepcheck::File file = Read(name);
    const stepcheck::Navigator nav(file);
    const auto styled = file.ByEntity("STYLED_ITEM");
    ASSERT_EQ(styled.size(), 1u);
    const stepcheck::Instance* item = nav.Ref(*styled[0], "ITEM");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Name(), "SHELL_BASED_SURFACE_MODEL");
    const auto overrides = file.ByEntity("OVER_RIDING_STYLED_ITEM");
    EXPECT_FALSE(overrides.empty());
    for (const stepcheck::Instance* o : overrides) {
      EXPECT_EQ(nav.Ref(*o, "OVER_RIDDEN_STYLE"), styled[0]);
      EXPECT_EQ(nav.Ref(*o, "ITEM")->Name(), "FACE_SURFACE");
    }

    const stepcheck::OcctReport occt = stepcheck::RunOcctCheck(Path(name).string());
    EXPECT_TRUE(occt.fails.empty()) << occt.FailText();
    std::set<std::array<long, 3>> colours;
    for (const stepcheck::OcctStyled& s : occt.styled)
      if (s.coloured) colours.insert({std::lround(s.colour[0]), std::lround(s.colour[1]), std::lround(s.colour[2])});
    EXPECT_EQ(colours, (std::set<std::array<long, 3>>{{1, 0, 0}, {0, 0, 1}}));
  }
}

// A tetrahedron in faceted form whose triangles carry colour integers: a triangle gets its own
// style only when its colour, as bytes, differs from the solid's; a component at 300 means no
// colour; one above 255 counts as 255; a triangle naming a point the host does not have is left
// out, the others are written.
TEST_F(FacetedForms, TrianglesWhoseColourDiffersGetAnOverride) {
  QORExchangeDesignBuilder design("tetra");
  auto& part = design.AddProduct("tetra", "A", "Tetra");
  QORExchangeBodyBuilder b(part, "tetra");
  QORExchangeMemBody& body = b.Box({0, 0, 0}, {10, 10, 10});
  QORExchangeMemVolume& volume = *body.Volumes()[0];
  volume.SetColour(1.0, 0.0, 0.0);
  QORExchangeFacets facets;
  facets.points = {0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0, 10};
  // Counter-clockwise seen from outside.
  facets.triangles = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3, 0, 1, 7};
  facets.colours = {255, 0, 0, 255,    // the solid's red: no override
                    0, 0, 255, 255,    // blue
                    300, 0, 0, 0,      // no colour
                    0, 301, 0, 255,    // green, clamped
                    0, 0, 255, 255};   // names a point the host does not have
  volume.SetFacets(std::move(facets));
  Set("protocol", "AP214");
  const ScopedEnv variable("QORDXExportFacetedBrep", true);
  ASSERT_EQ(Export(design, "tetra.stp"), S_OK) << Messages();
  const stepcheck::File file = Read("tetra.stp");
  EXPECT_EQ(file.ByEntity("FACE_SURFACE").size(), 4u);
  EXPECT_EQ(file.ByEntity("CARTESIAN_POINT").size() >= 4u, true);
  EXPECT_EQ(file.ByEntity("OVER_RIDING_STYLED_ITEM").size(), 2u);

  const stepcheck::OcctReport occt = stepcheck::RunOcctCheck(Path("tetra.stp").string());
  EXPECT_TRUE(occt.fails.empty()) << occt.FailText();
  EXPECT_EQ(occt.solids, 1);
  EXPECT_TRUE(Near(occt.volume, 1000.0 / 6, 1e-9)) << occt.volume;
  // OpenCASCADE's colours, to a hundredth.
  std::set<std::array<long, 3>> faceColours;
  for (const stepcheck::OcctStyled& s : occt.styled)
    if (s.type == "FACE" && s.coloured)
      faceColours.insert({std::lround(s.colour[0] * 100), std::lround(s.colour[1] * 100), std::lround(s.colour[2] * 100)});
  EXPECT_EQ(faceColours, (std::set<std::array<long, 3>>{{0, 0, 100}, {0, 100, 0}}));
}

}  // namespace
