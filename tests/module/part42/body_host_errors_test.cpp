// A modeller error the host raises while the export reads a volume, an open shell, a body, a
// lonely wire, a vertex of that wire or a lonely point: the example host never ends by a signal,
// under every STEP protocol and IFC4. The element (and what needs it) is left out with a message
// that names it and the error, the other bodies are written, the file passes its checks and no
// staging folder stays behind.
#include <filesystem>
#include <string>

#include "QORExchangeDesignFile.h"
#include "QORExchangeMemBody.h"
#include "checks/IfcCheck.h"
#include "module/ExampleHost.h"
#include "module/part42/Part42TestSupport.h"

namespace {

namespace fs = std::filesystem;
using part42test::Part42Export;

constexpr const char* kProtocols[] = {"AP203",   "AP203Ext", "AP214",   "AP203E2", "AP214E3",
                                      "AP242E1", "AP242E2",  "AP242E3", "AP242E4", "IFC4"};

// The element of the design that raises.
enum class Fault { Volume, OpenShell, Body, Wire, WireVertex, Point };

// Two solid bodies, an open shell, a lonely wire of two edges and two lonely points, one body
// each; `fault` makes one element raise on every query.
QORDXDesign FaultyDesign(Fault fault) {
  QORExchangeDesignBuilder design("faults");
  QORExchangeMemProduct& part = design.AddProduct("part");
  QORExchangeBodyBuilder b(part, "faults");
  QORExchangeMemBody& first = b.Box({0, 0, 0}, {10, 10, 10});
  QORExchangeMemVolume& volume = *b.Representation().volumes.back();
  QORExchangeMemBody& second = b.Box({20, 0, 0}, {30, 10, 10});
  first.SetName("first");
  second.SetName("second");

  using P3 = QORExchangeBodyBuilder::P3;
  const P3 corners[4] = {P3{0, 20, 0}, P3{10, 20, 0}, P3{10, 30, 0}, P3{0, 30, 0}};
  QORExchangeMemVertex* v[4];
  for (int i = 0; i < 4; ++i) v[i] = &b.Vertex(corners[i]);
  std::vector<QORExchangeEdgeUseData> loop;
  for (int i = 0; i < 4; ++i) loop.push_back(QORExchangeBodyBuilder::Use(b.LineEdge(*v[i], *v[(i + 1) % 4])));
  QORExchangeMemShell& shell = b.Shell({&b.Face(&b.Plane({0, 20, 0}, {0, 0, 1}), {loop})});
  shell.SetName("sheet");
  b.Body().AddOpenShell(shell).SetName("sheet");

  QORExchangeMemVertex& start = b.Vertex({0, 40, 0});
  QORExchangeMemVertex& middle = b.Vertex({10, 40, 0});
  QORExchangeMemVertex& end = b.Vertex({10, 50, 0});
  QORExchangeMemWire& wire = b.Wire({QORExchangeBodyBuilder::Use(b.LineEdge(start, middle)),
                                     QORExchangeBodyBuilder::Use(b.LineEdge(middle, end))});
  wire.SetName("route");
  b.Body().AddLonelyWire(wire).SetName("route");

  QORExchangeMemVertex& mark = b.Vertex({0, 60, 0});
  mark.SetName("mark");
  b.Body().AddLonelyPoint(mark).AddLonelyPoint(b.Vertex({5, 60, 0})).SetName("marks");

  QORExchangeMemElement* raising = nullptr;
  switch (fault) {
    case Fault::Volume: raising = &volume; break;
    case Fault::OpenShell: raising = &shell; break;
    case Fault::Body: raising = &second; break;
    case Fault::Wire: raising = &wire; break;
    case Fault::WireVertex: raising = &middle; break;
    case Fault::Point: raising = &mark; break;
  }
  raising->SetRaise("any");
  design.AddRoot(part);
  return design.Build();
}

struct Case {
  const char* name;
  Fault fault;
  const char* message;  // how the message names what was left out
  std::size_t solids, openShells, wires, points;  // what the STEP file keeps
};

class BodyHostErrors : public Part42Export {};

TEST_F(BodyHostErrors, AnElementThatRaisesIsLeftOutWithAMessageUnderEveryProtocol) {
  const Case cases[] = {
      {"volume", Fault::Volume, "reading Volume 1 of Body 'first'", 1, 1, 1, 2},
      {"open_shell", Fault::OpenShell, "reading Shell 1 of Body 'sheet'", 2, 0, 1, 2},
      {"body", Fault::Body, "reading Body 2 of Representation 'faults'", 1, 1, 1, 2},
      {"wire", Fault::Wire, "reading Wire 1 of Body 'route'", 2, 1, 0, 2},
      {"wire_vertex", Fault::WireVertex, "reading Wire 'route'", 2, 1, 0, 2},
      {"point", Fault::Point, "reading Vertex 1 of Body 'marks'", 2, 1, 1, 1},
  };
  for (const Case& c : cases) {
    const fs::path designFile = Path(std::string(c.name) + ".json");
    std::string error;
    ASSERT_TRUE(SaveDesignFile(FaultyDesign(c.fault), designFile.string(), error)) << error;
    for (const char* protocol : kProtocols) {
      SCOPED_TRACE(std::string(c.name) + " " + protocol);
      const bool ifc = std::string_view(protocol) == "IFC4";
      const std::string folder = std::string(c.name) + "_" + protocol;
      fs::create_directories(Path(folder));
      const std::string output = folder + (ifc ? "/faults.ifc" : "/faults.stp");
      // IFC4's design transfer view takes the exact bodies, so that the writers read them there too.
      const hosttest::HostRun run = hosttest::RunHost(
          "", std::string("--set protocol=") + protocol + (ifc ? " --set ifc_design_transfer_view=1 " : " ") +
                  stepcheck::ShellQuote(designFile.string()) + " " + stepcheck::ShellQuote(Path(output).string()));
      ASSERT_EQ(run.exitCode, 0) << run.output;
      EXPECT_NE(run.output.find(std::string("The host raised an error ") + c.message), std::string::npos)
          << run.output;
      EXPECT_NE(run.output.find("modeller error requested on"), std::string::npos) << run.output;
      // The save moved its one file into place: nothing staged stays beside it.
      std::vector<std::string> left;
      for (const auto& entry : fs::directory_iterator(Path(folder))) left.push_back(entry.path().filename().string());
      EXPECT_EQ(left, std::vector<std::string>{fs::path(output).filename().string()});
      if (ifc) {
        const stepcheck::IfcReport report = stepcheck::RunIfcCheck(Path(output).string());
        EXPECT_TRUE(report.ok) << report.MessageText();
        continue;
      }
      const stepcheck::File file = Read(output);
      const stepcheck::Navigator nav(file);
      EXPECT_EQ(file.ByEntity("MANIFOLD_SOLID_BREP").size(), c.solids);
      EXPECT_EQ(file.ByEntity("OPEN_SHELL").size(), c.openShells);
      EXPECT_EQ(nav.OfType("COMPOSITE_CURVE").size(), c.wires);
      std::size_t points = 0;
      for (const stepcheck::Instance* set : nav.OfType("GEOMETRIC_SET"))
        for (const stepcheck::Instance* element : nav.Refs(*set, "ELEMENTS"))
          points += element->Name() == "CARTESIAN_POINT";
      // AP203 files lonely points into its geometric sets of bounded surfaces too.
      EXPECT_EQ(points, c.points);
    }
  }
}

}  // namespace
