// Volumes in IFC output: the cube, the plate with a through-hole and the coloured part as faceted
// B-reps (by schema, and by "QORDXExportFacetedBrep"), a design of extruded and revolved profiles
// as IFC swept solids, for IFC2X3, IFC4 and IFC4X3_ADD2 as .ifc and .ifcZIP: the schema check
// passes, web-ifc finds one element per product with its name, a closed mesh of the design's
// volume and the solids' colours, and the triangles of differently coloured faces are styled on
// their own; the faceted shell forms give the same volumes.
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "module/DesignFacets.h"
#include "module/ScopedEnv.h"
#include "IfcTestSupport.h"
#include "checks/StepNav.h"
#include "QORExchangeBodyBuilder.h"
#include "QORExchangeDesign.h"
#include "QORExchangeDesignFile.h"
#include "QORMathTransformation.h"

namespace ifctest {
namespace {

namespace fs = std::filesystem;
using stepcheck::IfcColor;

const fs::path kDesigns = fs::path(__FILE__).parent_path() / "../../../examples/designs";
// web-ifc's circles: enough segments that a curved volume is the exact one to 1e-4.
constexpr int kCircleSegments = 512;

using testenv::ScopedEnv;

struct Expected {
  std::string name;  // of the element
  double volume;
  std::vector<IfcColor> colours;  // distinct, red green blue opacity; none for a design without
};


constexpr double kRed[3] = {0.8, 0.1, 0.1};
// A byte's worth of colour: what the faceted form keeps of a colour.
constexpr double kByte = 1.0 / 255;

// The tube (a disk of radius 10 with two holes of radius 2, extruded by 30) and the ring (a
// circle of radius 2 about a point 10 from the axis, revolved once), placed in one assembly.
QORDXDesign SweptDesign() {
  QORExchangeDesignBuilder design("profiles");
  auto& tube = design.AddProduct("tube", "A", "Tube", "an extruded profile with two voids");
  {
    QORExchangeBodyBuilder b(tube, "tube");
    QORExchangeMemVolume& volume = b.Volume({});
    volume.SetColour(0.2, 0.4, 0.6);
    QORExchangeSweptSolid swept;
    swept.kind = QORExchangeSweptSolid::Kind::Extrusion;
    swept.profile = QORMake<QORExchangeMemProfile>(
        b.Circle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 10),
        std::vector<QORExchangeMemCurve_var>{&b.Circle({5, 0, 0}, {0, 0, 1}, {1, 0, 0}, 2),
                                            &b.Circle({-5, 0, 0}, {0, 0, 1}, {1, 0, 0}, 2)});
    swept.direction[2] = 1;
    swept.depth = 30;
    volume.SetSwept(std::move(swept));
    b.Body().AddVolume(volume);
  }
  auto& ring = design.AddProduct("ring", "A", "Ring", "a revolved profile");
  {
    QORExchangeBodyBuilder b(ring, "ring");
    QORExchangeMemVolume& volume = b.Volume({});
    volume.SetColour(0.9, 0.6, 0.0).SetOpacity(0.5);
    QORExchangeSweptSolid swept;
    swept.kind = QORExchangeSweptSolid::Kind::Revolution;
    swept.profile = QORMake<QORExchangeMemProfile>(b.Circle({10, 0, 0}, {0, 0, 1}, {1, 0, 0}, 2),
                                                   std::vector<QORExchangeMemCurve_var>{});
    swept.axisDirection[0] = 0, swept.axisDirection[1] = 1, swept.axisDirection[2] = 0;
    swept.angle = 2 * M_PI;
    volume.SetSwept(std::move(swept));
    b.Body().AddVolume(volume);
  }
  auto& assembly = design.AddProduct("profiles", "A", "Profiles");
  assembly.AddInstance(tube, "tube.1", "tube");
  assembly.AddInstance(ring, "ring.1", "ring", QORMathTransformation(QORMathVector(0, 0, 50)));
  return design.Build();
}

struct Case {
  const char* title;
  std::function<QORDXDesign()> design;
  bool faceted;  // written as faceted B-reps (design transfer view), else as swept solids
  // The colours web-ifc reads: those of the solids (it does not read the styles of faces).
  std::vector<Expected> products;
  // Triangles styled on their own: those of the faces whose colour differs from the solid's.
  std::size_t styledFaces = 0;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> kCases = {
      {"cube", [] { return designfacets::FacetedDesign(kDesigns / "cube.json"); }, true, {{"Cube", 1000.0, {}}}},
      {"plate", [] { return designfacets::FacetedDesign(kDesigns / "plate-with-hole.json"); }, true,
       {{"Plate", 60000.0 - M_PI * 1000, {}}}},
      {"coloured", [] { return designfacets::FacetedDesign(kDesigns / "coloured-part.json"); }, true,
       {{"Coloured block", 6000.0, {{kRed[0], kRed[1], kRed[2], 1}}}},
       6},
      {"profiles", SweptDesign, false,
       {{"Tube", M_PI * (100 - 8) * 30, {{0.2, 0.4, 0.6, 1}}}, {"Ring", 2 * M_PI * M_PI * 10 * 4, {{0.9, 0.6, 0, 0.5}}}}},
  };
  return kCases;
}

class IfcSolids : public IfcExport,
                  public ::testing::WithParamInterface<std::tuple<const char*, const char*, int>> {};

TEST_P(IfcSolids, ElementsWithTheDesignsVolumesAndColours) {
  const auto [schema, extension, index] = GetParam();
  const Case& c = Cases()[std::size_t(index)];
  Set("protocol", schema);
  const bool ifc2x3 = std::string_view(schema) == "IFC2X3";
  if (c.faceted) Set("ifc_design_transfer_view", "1");
  // Faceted B-reps by the schema (IFC2X3) or by the variable (the IFC4 family).
  const ScopedEnv faceted("QORDXExportFacetedBrep", c.faceted && !ifc2x3);
  const std::string name = std::string(c.title) + extension;
  ExportIfc(c.design(), name);
  EXPECT_EQ(Messages(), "");
  const stepcheck::File file = ReadIfc(name);
  EXPECT_EQ(file.ByEntity(c.faceted ? "IFCFACETEDBREP" : "IFCEXTRUDEDAREASOLID").empty(), false);
  const stepcheck::Navigator nav(file);
  std::size_t styledFaces = 0;
  for (const stepcheck::Instance* styled : file.ByEntity("IFCSTYLEDITEM"))
    for (const stepcheck::Instance* item : nav.Refs(*styled, "ITEM")) styledFaces += item->Name() == "IFCFACE";
  EXPECT_EQ(styledFaces, c.styledFaces);

  const stepcheck::IfcReport report = WebIfc(name, kCircleSegments);
  const auto elements = report.ProductsOfType("IFCBUILDINGELEMENTPROXY");
  ASSERT_EQ(elements.size(), c.products.size());
  for (const Expected& e : c.products) {
    SCOPED_TRACE(e.name);
    const stepcheck::IfcProduct* p = nullptr;
    for (const stepcheck::IfcProduct* element : elements)
      if (element->name == e.name) p = element;
    ASSERT_NE(p, nullptr) << report.raw.dump();
    EXPECT_TRUE(p->closed);
    EXPECT_NEAR(p->volume, e.volume, 1e-3 * e.volume);
    // Every colour of the design, none other.
    std::set<std::size_t> found;
    for (const IfcColor& colour : p->colors) {
      std::size_t match = e.colours.size();
      for (std::size_t k = 0; k < e.colours.size(); ++k)
        if (std::abs(colour[0] - e.colours[k][0]) <= kByte && std::abs(colour[1] - e.colours[k][1]) <= kByte &&
            std::abs(colour[2] - e.colours[k][2]) <= kByte && std::abs(colour[3] - e.colours[k][3]) <= kByte)
          match = k;
      EXPECT_LT(match, e.colours.size()) << colour[0] << " " << colour[1] << " " << colour[2] << " " << colour[3];
      found.insert(match);
    }
    EXPECT_EQ(found.size(), e.colours.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Designs, IfcSolids,
                         ::testing::Combine(::testing::Values("IFC2X3", "IFC4", "IFC4X3_ADD2"),
                                            ::testing::Values(".ifc", ".ifcZIP"), ::testing::Range(0, int(Cases().size()))),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param)) + "_" +
                                  std::string(std::get<1>(info.param)).substr(1) + "_" +
                                  Cases()[std::size_t(std::get<2>(info.param))].title;
                         });

// Faceted forms by the schema and by the two variables, each one closed mesh of the design's
// volume: the plate's volume under every IFC schema with neither, either or both of
// "QORDXExportFacetedBrep" and "QORDXExportFacetedEntity" set is an IFCFACETEDBREP (IFC has no
// exact B-rep of ours, so faceted shells make no other solid); the shell of a surface body made of
// a box's shell is a faceted IFCOPENSHELL by the schema (IFC2X3) or by the variable.
TEST_F(IfcExport, FacetedFormsByTheSchemaAndTheVariablesGiveTheDesignsVolume) {
  const auto plate = [] { return designfacets::FacetedDesign(kDesigns / "plate-with-hole.json"); };
  constexpr double kPlate = 60000.0 - M_PI * 1000;
  struct Form {
    const char* schema;
    bool facetedBrep, facetedEntity;  // the variables set
    bool shell;                       // the box's shell, else the plate's volume
    const char* item;                 // what web-ifc meshes
    const char* product;
    double volume;
  };
  std::vector<Form> forms;
  for (const char* schema : {"IFC2X3", "IFC4", "IFC4X3_ADD2"})
    for (const bool facetedEntity : {false, true})
      for (const bool facetedBrep : {false, true})
        forms.push_back({schema, facetedBrep, facetedEntity, false, "IFCFACETEDBREP", "Plate", kPlate});
  forms.push_back({"IFC2X3", false, false, true, "IFCOPENSHELL", "Skin", 6000.0});
  forms.push_back({"IFC4", false, true, true, "IFCOPENSHELL", "Skin", 6000.0});
  forms.push_back({"IFC4X3_ADD2", false, true, true, "IFCOPENSHELL", "Skin", 6000.0});
  for (const Form& f : forms) {
    const std::string name = std::string(f.schema) + (f.shell ? "_shell" : "_volume") + (f.facetedBrep ? "_brep" : "") +
                             (f.facetedEntity ? "_entity" : "") + ".ifc";
    SCOPED_TRACE(name);
    Reset();
    Set("protocol", f.schema);
    Set("ifc_design_transfer_view", "1");
    const ScopedEnv brep("QORDXExportFacetedBrep", f.facetedBrep);
    const ScopedEnv entity("QORDXExportFacetedEntity", f.facetedEntity);
    ExportIfc(f.shell ? designfacets::SkinDesign() : plate(), name);
    EXPECT_EQ(Messages(), "");
    const stepcheck::File file = ReadIfc(name);
    if (f.shell) {
      EXPECT_EQ(file.ByEntity("IFCSHELLBASEDSURFACEMODEL").size(), 1u);
      EXPECT_EQ(file.ByEntity("IFCOPENSHELL").size(), 1u);
      EXPECT_EQ(file.ByEntity("IFCFACE").size(), 12u);
    } else {
      EXPECT_EQ(file.ByEntity("IFCFACETEDBREP").size(), 1u);
      EXPECT_EQ(file.ByEntity("IFCCLOSEDSHELL").size(), 1u);
    }
    const stepcheck::IfcReport report = WebIfc(name);
    const auto elements = report.ProductsOfType("IFCBUILDINGELEMENTPROXY");
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0]->name, f.product);
    ASSERT_EQ(elements[0]->geometries.size(), 1u);
    EXPECT_EQ(elements[0]->geometries[0].itemType, f.item);
    EXPECT_TRUE(elements[0]->closed);
    EXPECT_NEAR(elements[0]->volume, f.volume, 1e-3 * f.volume);
  }
}

}  // namespace
}  // namespace ifctest
