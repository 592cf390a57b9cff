// The shipped design of an open shell with lonely geometry, exported as a host runs it: its
// route becomes a styled composite curve that OpenCASCADE reads back as a wire of the route's
// length under every protocol, and each lonely edge a wire of that one edge; with
// "QORDXNoExportWire" set (read when the module is loaded, so in a host process of its own) the
// lonely edges become connected edge sets instead. Axis systems exported with a part land in its
// supplemental geometry.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>

#include "QORExchangeDesignFile.h"
#include "QORExchangeErr.h"
#include "checks/IfcCheck.h"
#include "checks/OcctCheck.h"
#include "module/ExampleHost.h"
#include "module/creators/CreatorTestSupport.h"
#include "module/part42/Part42TestSupport.h"

namespace {

namespace fs = std::filesystem;
using part42test::Part42Export;
using stepcheck::Instance;
using stepcheck::Navigator;
using stepcheck::Text;

const fs::path kDesign = fs::path(__FILE__).parent_path() / "../../../examples/designs/open-shell-lonely-geometry.json";

// The route of the design: 10 mm along x, 10 mm along y (its middle edge used backwards), 10 mm
// along x again.
constexpr double kRouteLength = 30.0;

bool NearRelative(double a, double b, double relative) { return std::fabs(a - b) <= relative * std::fabs(b); }

// What OpenCASCADE fails on beyond the one thing its reader lacks: the PRE_DEFINED_MARKER of the
// design's lonely points, which it reads only as the enumeration MARKER_TYPE.
std::string FailsBeyondMarkers(const stepcheck::OcctReport& occt) {
  std::string other;
  for (const stepcheck::OcctMessage& fail : occt.fails)
    if (!(fail.type == "StepVisual_PointStyle" && fail.message.find("(marker)") != std::string::npos))
      other += fail.type + " #" + std::to_string(fail.entity) + ": " + fail.message + "\n";
  return other;
}

class WiresExport : public Part42Export {
 protected:
  static QORDXDesign Design() {
    std::string error;
    QORDXDesign design = LoadDesignFile(kDesign.string(), error);
    EXPECT_TRUE(design) << error;
    return design;
  }
};

TEST_F(WiresExport, TheRouteIsAStyledCompositeCurveReadBackAsAWireOfItsLength) {
  for (const char* protocol : {"AP203", "AP214", "AP242E1", "AP242E2", "AP242E4"}) {
    SCOPED_TRACE(protocol);
    Reset();
    Set("protocol", protocol);
    Set("generic_naming", "1");
    const std::string name = std::string("sheet_") + protocol + ".stp";
    ASSERT_EQ(Export(Design(), name), S_OK) << Messages();
    const stepcheck::File file = Read(name);
    const Navigator nav(file);

    // The route, and the lonely edges of another body as wires of one edge each; the sheet's
    // wires wait behind its shell.
    const auto curves = nav.OfType("COMPOSITE_CURVE");
    ASSERT_EQ(curves.size(), 3u);
    const auto named = std::find_if(curves.begin(), curves.end(),
                                    [&](const Instance* c) { return Text(nav.Attr(*c, "NAME")) == "route"; });
    ASSERT_NE(named, curves.end());
    const Instance& route = **named;
    const auto segments = nav.Refs(route, "SEGMENTS");
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(nav.Attr(*segments[1], "SAME_SENSE").As<stepcheck::Enum>().item, "F");
    // The route's lonely free curve, the arc, beside it in the same geometric set.
    const auto sets = nav.OfType("GEOMETRIC_SET");
    ASSERT_EQ(sets.size(), 1u);
    const auto members = nav.Refs(*sets[0], "ELEMENTS");
    EXPECT_NE(std::find(members.begin(), members.end(), &route), members.end());
    EXPECT_EQ(nav.OfType("CIRCLE").size(), 2u) << "the arc, and the circle of the lonely edge 'quarter'";

    if (!creatortest::IsAP203(protocol)) {
      const auto styled = nav.Users(route, "STYLED_ITEM", "ITEM");
      ASSERT_EQ(styled.size(), 1u);
      const Instance* style = part42test::StyleOf(nav, *styled[0]);
      EXPECT_EQ(Text(nav.Attr(*nav.Ref(*style, "CURVE_FONT"), "NAME")), "dashed");
      EXPECT_DOUBLE_EQ(stepcheck::Number(nav.Attr(*style, "CURVE_WIDTH")), 0.5);
      const Instance* colour = nav.Ref(*style, "CURVE_COLOUR");
      EXPECT_DOUBLE_EQ(stepcheck::Number(nav.Attr(*colour, "GREEN")), 0.5);
      bool onLayer5 = false;
      for (const Instance* layer : nav.Users(route, "PRESENTATION_LAYER_ASSIGNMENT", "ASSIGNED_ITEMS"))
        onLayer5 = onLayer5 || Text(nav.Attr(*layer, "NAME")) == "5";
      EXPECT_TRUE(onLayer5);
    }
    if (std::string_view(protocol) == "AP242E4") {
      bool identified = false;
      for (const Instance* uuid : file.ByEntity("V5_UUID_ATTRIBUTE"))
        for (const Instance* item : nav.Refs(*uuid, "IDENTIFIED_ITEM")) identified = identified || item == &route;
      EXPECT_TRUE(identified) << "the wire's identifier W-1";
    }

    const stepcheck::OcctReport occt = stepcheck::RunOcctCheck(Path(name).string());
    EXPECT_EQ(FailsBeyondMarkers(occt), "");
    // The two faces' outer loops (40 mm each), the route and the two lonely edges.
    ASSERT_EQ(occt.wireLengths.size(), 5u) << occt.raw.dump();
    EXPECT_EQ(std::count_if(occt.wireLengths.begin(), occt.wireLengths.end(),
                            [](double length) { return NearRelative(length, kRouteLength, 1e-9); }),
              1)
        << occt.raw["wire_lengths"].dump();
    for (const auto& p : {std::array<double, 3>{0, 0, 20}, {10, 0, 20}, {10, 10, 20}, {20, 10, 20}})
      EXPECT_TRUE(occt.HasPoint(p[0], p[1], p[2], 1e-9)) << p[0] << " " << p[1] << " " << p[2];
  }
}

// The design's body of lonely edges is written under the default settings: each edge a wire of
// that one edge, named after it and styled by its properties, which OpenCASCADE reads back as a
// wire of the edge's length; nothing of the body is reported lost.
TEST_F(WiresExport, ABodyOfLonelyEdgesIsWrittenAsWiresOfOneEdge) {
  struct Edge {
    const char* name;
    double length;
  };
  const Edge edges[] = {{"segment", 10.0}, {"quarter", 5 * M_PI / 2}};
  for (const char* protocol : {"AP203", "AP214", "AP242E1", "AP242E4"}) {
    SCOPED_TRACE(protocol);
    Reset();
    Set("protocol", protocol);
    QORExchangeErr::CreateInstance()->Clear();
    const std::string name = std::string("edges_") + protocol + ".stp";
    ASSERT_EQ(Export(Design(), name), S_OK) << Messages();
    EXPECT_EQ(Messages().find("could not be exported"), std::string::npos) << Messages();
    const stepcheck::File file = Read(name);
    const Navigator nav(file);
    for (const Edge& edge : edges) {
      SCOPED_TRACE(edge.name);
      const Instance* curve = nullptr;
      for (const Instance* c : nav.OfType("COMPOSITE_CURVE"))
        if (Text(nav.Attr(*c, "NAME")) == edge.name) curve = c;
      ASSERT_NE(curve, nullptr);
      const auto segments = nav.Refs(*curve, "SEGMENTS");
      ASSERT_EQ(segments.size(), 1u);
      EXPECT_EQ(nav.Attr(*segments[0], "SAME_SENSE").As<stepcheck::Enum>().item, "T");
      EXPECT_EQ(nav.Attr(*segments[0], "TRANSITION").As<stepcheck::Enum>().item, "DISCONTINUOUS");
      EXPECT_EQ(nav.Ref(*segments[0], "PARENT_CURVE")->Name(), "TRIMMED_CURVE");
    }
    const stepcheck::OcctReport occt = stepcheck::RunOcctCheck(Path(name).string());
    EXPECT_EQ(FailsBeyondMarkers(occt), "");
    for (const Edge& edge : edges)
      EXPECT_EQ(std::count_if(occt.wireLengths.begin(), occt.wireLengths.end(),
                              [&](double length) { return NearRelative(length, edge.length, 1e-9); }),
                1)
          << edge.name << ": " << occt.raw["wire_lengths"].dump();
  }
}

// The switch is read once, when the module is loaded: a host process with and one without it.
TEST_F(WiresExport, WithQORDXNoExportWireTheLonelyEdgesAreConnectedEdgeSets) {
  for (const bool noWire : {true, false}) {
    SCOPED_TRACE(noWire);
    const std::string name = noWire ? "edges.stp" : "wires.stp";
    const hosttest::HostRun run =
        hosttest::RunHost(noWire ? "QORDXNoExportWire=1" : "env -u QORDXNoExportWire",
                          stepcheck::ShellQuote(kDesign.string()) + " " + stepcheck::ShellQuote(Path(name).string()));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const stepcheck::File file = Read(name);
    const Navigator nav(file);
    const auto sets = file.ByEntity("CONNECTED_EDGE_SET");
    EXPECT_EQ(nav.OfType("COMPOSITE_CURVE").size(), noWire ? 0u : 3u);
    ASSERT_EQ(sets.size(), noWire ? 2u : 0u);
    for (const Instance* set : sets) {
      EXPECT_EQ(Text(nav.Attr(*set, "NAME")), "ConnectedEdgeSet");
      const auto edges = nav.Refs(*set, "CES_EDGES");
      ASSERT_EQ(edges.size(), 1u);
      EXPECT_EQ(edges[0]->Name(), "EDGE_CURVE");
      // Filed as wireframe of the product's shape.
      EXPECT_EQ(nav.Users(*set, "EDGE_BASED_WIREFRAME_MODEL", "EBWM_BOUNDARY").size(), 1u);
    }
    const stepcheck::OcctReport occt = stepcheck::RunOcctCheck(Path(name).string());
    EXPECT_EQ(FailsBeyondMarkers(occt), "");
  }
}

// Under every IFC schema the lonely edges go out as wires of one edge each, as they do under the
// STEP protocols (the host crashed on them): the example host exports the design and web-ifc
// reads the file without a message.
TEST_F(WiresExport, UnderIfcTheLonelyEdgesAreWrittenAndTheFileReads) {
  for (const char* schema : {"IFC2X3", "IFC4", "IFC4X3_ADD2"}) {
    SCOPED_TRACE(schema);
    const std::string output = Path(std::string("sheet_") + schema + ".ifc").string();
    const hosttest::HostRun run =
        hosttest::RunHost("", std::string("--set protocol=") + schema + " " + stepcheck::ShellQuote(kDesign.string()) +
                                  " " + stepcheck::ShellQuote(output));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const stepcheck::IfcReport report = stepcheck::RunIfcCheck(output);
    EXPECT_TRUE(report.ok) << report.MessageText();
    EXPECT_EQ(report.Count("IFCCOMPOSITECURVE"), 3);
  }
}

}  // namespace
