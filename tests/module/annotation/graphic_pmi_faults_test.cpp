// The graphic PMI writer against hosts that fail or hand out geometry that does not hold
// together, on the annotated part edited in one place, exported through the export task for the
// protocols that take graphic PMI and read back by the schema check and our PMI reader: a member
// the host raises its modeller error for is left out, named with its set, its representation and
// the error, and the run never ends by a signal; filled areas whose point numbers or blocks do
// not hold together are refused with a message; a sub-group's plane holds for its members only;
// a line of fewer than two points is no curve; an annotation that gives no geometry leaves no
// draughting model behind.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "QORExchangeMemAnnotation.h"
#include "QORTie.h"
#include "QORReport.h"
#include "checks/PmiRead.h"
#include "module/ExampleHost.h"
#include "module/annotation/PmiTestSupport.h"

namespace {

using nlohmann::ordered_json;
using stepcheck::PmiAnnotation;
using stepcheck::PmiPoint;

constexpr const char* kGraphicProtocols[] = {"AP203E2", "AP214E3", "AP242E4"};

// The annotated part with its set's members edited by `edit` (the members array of the one set);
// without its semantic annotations, which name members, when `semantic` is false.
std::string Edited(const std::function<void(ordered_json& members)>& edit, bool semantic = true) {
  ordered_json design = pmitest::AnnotatedPart();
  ordered_json kept = ordered_json::array();
  for (ordered_json& rep : design["products"][0]["representations"]) {
    if (rep["type"] == "3dTessellatedAnnotationRepresentation") edit(rep["sets"][0]["members"]);
    if (semantic || rep["type"] != "3dSemanticAnnotationRepresentation") kept.push_back(rep);
  }
  design["products"][0]["representations"] = kept;
  return design.dump();
}

ordered_json& Member(ordered_json& members, const std::string& key) {
  for (ordered_json& m : members)
    if (m["key"] == key) return m;
  throw std::runtime_error("no member " + key);
}

// Whether the annotation's placed geometry holds a polyline from p to q.
bool HasSegment(const PmiAnnotation& a, const PmiPoint& p, const PmiPoint& q) {
  const auto near = [](const PmiPoint& u, const PmiPoint& v) {
    return std::abs(u[0] - v[0]) < 1e-6 && std::abs(u[1] - v[1]) < 1e-6 && std::abs(u[2] - v[2]) < 1e-6;
  };
  for (const auto& g : a.geometry)
    for (const auto& line : g.polylines)
      if (line.size() == 2 && near(line[0], p) && near(line[1], q)) return true;
  return false;
}

using PmiFaults = pmitest::ReportedPmiExport;

// A member whose query the host raises its modeller error for is left out with all it holds;
// the others are written, and the message names the member, its place and the error.
TEST_F(PmiFaults, AMemberTheHostFailsForIsLeftOutAndNamed) {
  struct Case {
    const char* key;        // the member, or (with `component`) the member holding the raising node
    const char* component;  // a component's name, or null
    const char* request;
    const char* lost;       // the annotation left out, or null for a view
    const char* message;
  };
  const Case cases[] = {
      {"datum-a", "box", "any", "Datum.A",
       "The annotation \"Datum.A\" (set 1, member 2) of representation \"pmi\" is not exported: modeller error "
       "requested on annotation node 'box': QORIExchangeTessellatedAnnotationRepresentation::"},
      {"size", nullptr, "QORIExchangeTessellatedAnnotationRepresentation::GetText", "Linear dimension.1",
       "The annotation \"Linear dimension.1\" (set 1, member 4) of representation \"pmi\" is not exported"},
      {"top-capture", nullptr, "QORIExchangeTessellatedAnnotationRepresentation::GetCameraFrame", nullptr,
       "The capture \"Top capture\" (set 1, member 9) of representation \"pmi\" is not exported"},
  };
  for (const char* protocol : kGraphicProtocols)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(protocol) + " " + c.key);
      Set("protocol", protocol);
      QORExchangeErr::CreateInstance()->Clear();
      const std::string design = Edited([&](ordered_json& members) {
        ordered_json& member = Member(members, c.key);
        if (!c.component) {
          member["raise"] = c.request;
          return;
        }
        for (ordered_json& component : member["components"])
          if (component["name"] == c.component) component["raise"] = c.request;
      });
      ASSERT_EQ(ExportText(design, "raise.stp"), S_OK) << Messages();
      const pmitest::PmiFile read = ReadPmi("raise.stp");
      EXPECT_NE(Messages().find(c.message), std::string::npos) << Messages();
      for (const char* kept : {"Flatness.1", "Datum.A", "Datum target.A1", "Linear dimension.1"}) {
        const bool lost = c.lost && std::string_view(kept) == c.lost;
        EXPECT_EQ(read.pmi.Find(kept) == nullptr, lost) << kept;
      }
      EXPECT_EQ(read.pmi.View("Top capture") == nullptr, c.lost == nullptr);
      // Nothing of what was left out is in the file.
      if (c.lost) EXPECT_EQ(readback::ReadAll(Path("raise.stp")).find(c.lost), std::string::npos);
    }
}

// A raising annotation run by the example host under every protocol that takes graphic PMI:
// the run ends with its file and the message, never by a signal.
TEST_F(PmiFaults, NoExampleHostRunEndsByASignal) {
  const std::string design = Path("raising.json").string();
  std::ofstream(design) << Edited([](ordered_json& members) { Member(members, "flatness")["raise"] = "any"; });
  for (const char* protocol : kGraphicProtocols) {
    SCOPED_TRACE(protocol);
    const std::string out = Path(std::string("raising_") + protocol + ".stp").string();
    const hosttest::HostRun run = hosttest::RunHost("", std::string("--set protocol=") + protocol + " " + design + " " + out);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("The annotation (set 1, member 1) of representation \"pmi\" is not exported: "
                              "modeller error requested on annotation node 'Flatness.1'"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(ReadPmi(std::string("raising_") + protocol + ".stp").pmi.Find("Flatness.1"), nullptr);
  }
}

// Filled areas whose point numbers are none of their points, or whose blocks are of no size they
// can have, are refused with a message that names them and why; the annotation keeps its other
// components.
TEST_F(PmiFaults, FilledAreasThatDoNotHoldTogetherAreRefused) {
  Set("protocol", "AP242E4");
  struct Case {
    std::vector<int> sizes, indices, kinds;
    const char* cause;
  };
  const Case cases[] = {
      {{6}, {1, 2, 3, 1, 3, 2000000000}, {0}, "point number 2000000000 is none of its 4 points"},
      {{6}, {0, 2, 3, 1, 3, 4}, {0}, "point number 0 is none of its 4 points"},
      {{-6}, {1, 2, 3, 1, 3, 4}, {0}, "block 1 of -6 points"},
      {{3, 2}, {1, 2, 3, 1, 3}, {0, 1}, "block 2 is a strip or fan of 2 points (three at least)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    QORExchangeErr::CreateInstance()->Clear();
    std::string error;
    const QORDXDesign design = ReadDesignText(pmitest::AnnotatedPart().dump(), error);
    ASSERT_TRUE(design) << error;
    // The host hands the symbol's blocks out as they are.
    auto* document = dynamic_cast<QORExchangeMemInputDocument*>(QORGetImplObject(design.Get()));
    ASSERT_NE(document, nullptr);
    QORIExchangeRepresentation_var representation;
    ASSERT_EQ(document->DesignProducts().at(0)->Document().GetRepresentation("3dTessellatedAnnotationRepresentation",
                                                                            representation),
              S_OK);
    auto* pmi = dynamic_cast<QORExchangeMemAnnotationRepresentation*>(QORGetImplObject(representation.Get()));
    ASSERT_NE(pmi, nullptr);
    QORExchangeAnnotationNode* symbol = nullptr;
    for (const auto& node : pmi->Nodes())
      if (node->name.ToUTF8() == "symbol") symbol = node.get();
    ASSERT_NE(symbol, nullptr);
    symbol->sizes = c.sizes;
    symbol->indices = c.indices;
    symbol->blockKinds = c.kinds;

    ASSERT_EQ(Export(design, "filled.stp"), S_OK) << Messages();
    const pmitest::PmiFile read = ReadPmi("filled.stp");
    EXPECT_NE(Messages().find(std::string("The filled area \"symbol\" of annotation \"Flatness.1\" (set 1, member 1) of "
                                          "representation \"pmi\" is not exported: ") +
                              c.cause),
              std::string::npos)
        << Messages();
    const PmiAnnotation* flatness = read.pmi.Find("Flatness.1");
    ASSERT_NE(flatness, nullptr);
    EXPECT_EQ(std::count_if(flatness->geometry.begin(), flatness->geometry.end(),
                            [](const auto& g) { return g.triangles > 0; }),
              0);
    EXPECT_TRUE(HasSegment(*flatness, {4, 2, 10}, {4, 4, 10}));  // the separator stays
  }
}

// A sub-group's plane holds for its members only: a component after it is in its annotation's
// plane again, and a first sub-group in a plane of its own places its members there.
TEST_F(PmiFaults, ASubGroupsPlaneHoldsForItsMembersOnly) {
  for (const bool leaderFirst : {false, true})
    for (const char* protocol : kGraphicProtocols) {
      SCOPED_TRACE(std::string(protocol) + (leaderFirst ? " leader first" : " leader second"));
      Set("protocol", protocol);
      // The flatness's leader (a sub-group in its own plane) before its separator, or first.
      const std::string design = Edited([&](ordered_json& members) {
        ordered_json& components = Member(members, "flatness")["components"];
        ordered_json frame = components[0], separator = components[1], leader = components[3];
        components = leaderFirst ? ordered_json::array({leader, frame, separator})
                                 : ordered_json::array({frame, leader, separator});
      });
      ASSERT_EQ(ExportText(design, "planes.stp"), S_OK) << Messages();
      const pmitest::PmiFile read = ReadPmi("planes.stp");
      const PmiAnnotation* flatness = read.pmi.Find("Flatness.1");
      ASSERT_NE(flatness, nullptr);
      EXPECT_TRUE(HasSegment(*flatness, {4, 2, 10}, {4, 4, 10})) << "the separator, in the top face's plane";
      EXPECT_TRUE(HasSegment(*flatness, {2, 2, 10}, {0.5, 0.5, 10})) << "the leader, in its own plane";
    }
}

// Lines and loops of one point are no curves; the annotation's other components are written.
TEST_F(PmiFaults, ALineOfFewerThanTwoPointsIsNoCurve) {
  for (const char* protocol : kGraphicProtocols) {
    SCOPED_TRACE(protocol);
    Set("protocol", protocol);
    const std::string design = Edited([](ordered_json& members) {
      ordered_json& components = Member(members, "target-a1")["components"];
      components.push_back({{"name", "dot"}, {"lines", {{"points", {{1, 1}}}, {"mode", 1}}}});
      components.push_back({{"name", "ring"}, {"lines", {{"points", {{1, 1}}}, {"mode", 2}}}});
      components.push_back({{"name", "speck"}, {"loops", {{"points", {{1, 1}}}, {"sizes", {1}}}}});
    });
    ASSERT_EQ(ExportText(design, "points.stp"), S_OK) << Messages();
    const pmitest::PmiFile read = ReadPmi("points.stp");  // the schema check: every curve of two points at least
    const PmiAnnotation* target = read.pmi.Find("Datum target.A1");
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(target->geometry.size(), 2u) << "the cross's two strokes only";
    for (const auto& g : target->geometry)
      for (const auto& line : g.polylines) EXPECT_EQ(line.size(), 2u);
  }
}

// An annotation that gives no geometry (no components, or only a line of one point) is one
// without visualisation: no draughting model is made for it, and a capture alone is related to
// none.
TEST_F(PmiFaults, AnAnnotationOfNoGeometryLeavesNoDraughtingModel) {
  const ordered_json empty = {{"key", "empty"},
                              {"type", "Vorn_Nux_NonSemantic"},
                              {"subtype", "Vorn_Nux_SUBTYPE_Text"},
                              {"name", "Empty.1"},
                              {"plane", {{"origin", {0, 0, 0}}, {"first", {1, 0, 0}}, {"second", {0, 0, 1}}}}};
  ordered_json dot = empty;
  dot["key"] = "dot";
  dot["name"] = "Dot.1";
  dot["components"] = ordered_json::array({{{"lines", {{"points", {{1, 1}}}}}}});
  for (const char* protocol : kGraphicProtocols) {
    SCOPED_TRACE(protocol);
    Set("protocol", protocol);
    QORExchangeErr::CreateInstance()->Clear();
    const std::string design = Edited([&](ordered_json& members) {
      ordered_json capture = Member(members, "top-capture");
      capture["related"] = ordered_json::array();
      members = ordered_json::array({empty, dot, capture});
    }, false);
    ASSERT_EQ(ExportText(design, "none.stp"), S_OK) << Messages();
    const pmitest::PmiFile read = ReadPmi("none.stp");
    const stepcheck::Navigator nav(read.file);
    // The capture's own draughting model only.
    const auto models = nav.OfType("DRAUGHTING_MODEL");
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(stepcheck::Text(nav.Attr(*models[0], "NAME")), "Top capture");
    EXPECT_TRUE(read.file.ByEntity("MECHANICAL_DESIGN_AND_DRAUGHTING_RELATIONSHIP").empty());
    EXPECT_TRUE(read.pmi.annotations.empty());
    for (const char* name : {"Empty.1", "Dot.1"})
      EXPECT_NE(Messages().find(std::string("Annotation ") + name + " has no visualisation"), std::string::npos)
          << Messages();
  }
}

}  // namespace
