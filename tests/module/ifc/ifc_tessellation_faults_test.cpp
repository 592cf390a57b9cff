// The IFC tessellation converter against a host that raises its modeller error, and the styles of
// its faceted items, exported through the export task and read back by the schema check and
// web-ifc: a node the host fails for is left out with what it holds (none of its faces stays in
// the file) and the exchange error sink names it, its representation and the error, while its
// siblings and the other roots are written; a faceted item carries its node's colour on its
// shell, else the colour its faces share, and its container's colour as well.
#include <map>
#include <set>

#include "IfcTestSupport.h"
#include "QORExchangeMemTessellation.h"

namespace ifctest {
namespace {

using Node = QORExchangeMemTessNode;
using stepcheck::Navigator;

constexpr const char* kRaise =
    "modeller error requested on a tessellated node: QORIExchangeTessellatedRepresentation::GetFaceMesh";

Node& Triangle(QORExchangeTessellationBuilder& t, float x) {
  return t.Face({x, 0, 0, x + 1, 0, 0, x, 1, 0}, {0, 0, 1}, {0, 1, 2});
}

class IfcFaults : public IfcExport, public ::testing::WithParamInterface<const char*> {};

TEST_P(IfcFaults, ANodeTheHostFailsForIsLeftOutAndNamed) {
  const std::string schema = GetParam();
  Set("protocol", schema);
  QORExchangeDesignBuilder design("raising");
  QORExchangeMemProduct& part = design.AddProduct("part");
  QORExchangeTessellationBuilder t(part, "mesh");
  // Root 1: a solid whose second face raises. Root 2: a container whose first child raises as
  // it is asked its kind; its second child, a solid, stays.
  t.AddRoot(t.Item(QORExchangeTess::kSolid, {&Triangle(t, 0), &Triangle(t, 2).SetRaise(
                                                                   "QORIExchangeTessellatedRepresentation::GetFaceMesh")}));
  Node& lost = t.Item(QORExchangeTess::kSolid, {&Triangle(t, 4)});
  lost.SetRaise("QORIExchangeTessellatedRepresentation::GetNodeKind");
  t.AddRoot(t.Container({&lost, &t.Item(QORExchangeTess::kSolid, {&Triangle(t, 6)})}));
  design.AddRoot(part);
  const std::string name = "raising_" + schema + ".ifc";
  ExportIfc(design, name);

  const std::string messages = Messages();
  EXPECT_NE(messages.find(std::string("The TESSELLATED SOLID (node 1) of representation \"mesh\" is not exported: ") +
                          kRaise),
            std::string::npos)
      << messages;
  EXPECT_NE(messages.find("The tessellated node (node 2.1) of representation \"mesh\" is not exported: "
                          "modeller error requested on a tessellated node: "
                          "QORIExchangeTessellatedRepresentation::GetNodeKind"),
            std::string::npos)
      << messages;

  // One item, of the one triangle at x = 6: nothing of the first root stays in the file.
  const stepcheck::File file = ReadIfc(name);
  const Navigator nav(file);
  const bool faceted = schema == "IFC2X3";
  EXPECT_EQ(nav.OfType(faceted ? "IFCFACETEDBREP" : "IFCTRIANGULATEDFACESET").size(), 1u);
  if (faceted) EXPECT_EQ(nav.OfType("IFCFACE").size(), 1u);
  if (WebIfcReads(schema)) {
    const stepcheck::IfcReport report = WebIfc(name);
    int triangles = 0;
    for (const stepcheck::IfcProduct& p : report.products) {
      triangles += p.triangles;
      for (const stepcheck::IfcGeometry& g : p.geometries) EXPECT_GE(g.bbox[0], 6 - 1e-9);
    }
    EXPECT_EQ(triangles, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Schemas, IfcFaults, ::testing::Values("IFC2X3", "IFC4", "IFC4X3_ADD2"));

// IFC2X3 faceted items under a coloured container: a coloured solid node's colour on its
// IFCCLOSEDSHELL and the container's on its IFCFACETEDBREP; a solid whose faces share a colour
// that colour and the container's on the B-rep, with the faces' transparency; a surfacic node's
// colour on its IFCOPENSHELL and the container's on its surface model.
TEST_F(IfcExport, AFacetedItemTakesItsOwnColourAndItsContainers) {
  Set("protocol", "IFC2X3");
  QORExchangeDesignBuilder design("styles");
  QORExchangeMemProduct& part = design.AddProduct("part");
  QORExchangeTessellationBuilder t(part, "mesh");
  Node& red = t.Item(QORExchangeTess::kSolid, {&Triangle(t, 0)});
  red.SetColour(255, 0, 0);
  Node& bluish = t.Item(QORExchangeTess::kSolid, {&Triangle(t, 2).SetColour(0, 0, 255).SetTransparency(51),
                                                  &Triangle(t, 3).SetColour(0, 0, 255).SetTransparency(51)});
  Node& shell = t.Item(QORExchangeTess::kSurfacic, {&Triangle(t, 5)});
  shell.SetColour(255, 255, 0);
  t.AddRoot(t.Container({&red, &bluish, &shell}).SetColour(0, 255, 0));
  design.AddRoot(part);
  ExportIfc(design, "styles.ifc");

  const stepcheck::File file = ReadIfc("styles.ifc");
  const Navigator nav(file);
  // By styled entity, the colours (red, green, blue / transparency) styling it.
  auto styles = StyleColours(nav, true);
  EXPECT_EQ(styles["IFCCLOSEDSHELL"], (std::multiset<std::string>{"100/0"}));
  EXPECT_EQ(styles["IFCFACETEDBREP"], (std::multiset<std::string>{"010/0", "010/0", "001/20"}));
  EXPECT_EQ(styles["IFCOPENSHELL"], (std::multiset<std::string>{"110/0"}));
  EXPECT_EQ(styles["IFCSHELLBASEDSURFACEMODEL"], (std::multiset<std::string>{"010/0"}));
}

}  // namespace
}  // namespace ifctest
