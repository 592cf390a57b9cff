// The tessellated shape writer against hosts that fail: each design is exported through the export
// task under AP242 and read back by the schema check and the tests' reader of tessellated
// geometry. An element the host raises its modeller error for is left out with what it holds,
// and a message names it, its representation and the error, under every AP242 edition and
// through the example host (no run ends by a signal); an item that writes nothing says which and
// why; a vertex far beyond any modeller's size box is matched between faces without undefined
// behaviour; a container's transparency reaches its faces' styles without hiding their colours;
// an item met again widens the box with all its children; a wire keeps its polyline's style.
#include <array>
#include <fstream>
#include <functional>
#include <string>

#include "QORDXError.h"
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

constexpr const char* kRaise = "modeller error requested on a tessellated node: QORIExchangeTessellatedRepresentation::";

// A design of one part whose tessellated representation ("mesh") `build` fills.
QORDXDesign Design(const std::function<void(Rep&)>& build, QORExchangeMemTessellatedRepresentation_var* rep = nullptr,
                   const QORExchangeMemTessellatedRepresentation_var& own = {}) {
  QORExchangeDesignBuilder design("faults");
  QORExchangeMemProduct& part = design.AddProduct("part");
  QORExchangeMemTessellatedRepresentation_var r = own;
  if (r) {
    part.Document().SetRepresentation(kQORTessellatedRepresentation,
                                      QORIExchangeRepresentation_var(static_cast<QORIExchangeRepresentation*>(r.Get())));
  } else {
    QORExchangeTessellationBuilder t(part, "mesh");
    r = QORExchangeMemTessellatedRepresentation_var(&t.Representation());
  }
  build(*r);
  if (rep) *rep = r;
  design.AddRoot(part);
  return design.Build();
}

class TessFaults : public TessExport {
 protected:
  void SetUp() override {
    TessExport::SetUp();
    Set("protocol", "AP242E4");
    Set("tess_mode", "2");
  }
  std::size_t Count(std::string_view entity) const { return file_.ByEntity(std::string(entity)).size(); }
};

// Where the host raises its modeller error, and what the message names for it.
struct RaiseCase {
  const char* what;
  const char* request;  // the query, without its interface
  const char* message;  // what is left out, as the message names it
  int solids, wires, pointSets;  // what the file still holds
};

// Roots: a cube (its first face may raise), a wire of one polyline, a point set, and a container
// at x = 10 holding a second cube.
void RaisingDesign(Rep& r, const RaiseCase& c) {
  const Cube cube = MakeCube(r);
  Node& first = *cube.solid;
  Node& line = r.Polyline({0, 0, 2, 1, 0, 2, 1, 1, 2});
  line.SetCurveStyle(0x7777, 4, 0.5f);
  Node& wire = r.Item(QORExchangeTess::kCustom, {&line});
  Node& points = r.Points({0, 0, 3, 1, 1, 3});
  Node& cloud = r.Item(QORExchangeTess::kCustom, {&points});
  Node& second = *MakeCube(r).solid;
  Node& container = r.Container({&second}).SetPosition({1, 0, 0, 0, 1, 0, 0, 0, 1}, {10, 0, 0});
  const std::string what = c.what;
  const std::string request = std::string("QORIExchangeTessellatedRepresentation::") + c.request;
  if (what == "face") cube.faces[0]->SetRaise(request);
  if (what == "solid") first.SetRaise(request);
  if (what == "line") line.SetRaise(request);
  if (what == "points") points.SetRaise(request);
  if (what == "container") container.SetRaise(request);
  for (Node* root : {&first, &wire, &cloud, &container}) r.AddRoot(*root);
}

class RaisingHost : public TessFaults, public ::testing::WithParamInterface<const char*> {};

TEST_P(RaisingHost, AnElementTheHostFailsForIsLeftOutWithAMessageNamingItAndTheError) {
  Set("protocol", GetParam());
  const RaiseCase cases[] = {
      {"face", "GetFaceMesh", "The TESSELLATED SOLID (node 1) of representation \"mesh\"", 1, 1, 1},
      {"face", "GetColour", "The TESSELLATED SOLID (node 1) of representation \"mesh\"", 1, 1, 1},
      {"solid", "GetChild", "The TESSELLATED SOLID (node 1) of representation \"mesh\"", 1, 1, 1},
      {"solid", "GetNodeKind", "The tessellated node (node 1) of representation \"mesh\"", 1, 1, 1},
      {"line", "GetPolyline", "The TESSELLATED ITEM (node 2) of representation \"mesh\"", 2, 0, 1},
      {"line", "GetNodeCurveStyle", "The TESSELLATED ITEM (node 2) of representation \"mesh\"", 2, 0, 1},
      {"points", "GetPoints", "The TESSELLATED ITEM (node 3) of representation \"mesh\"", 2, 1, 0},
      {"container", "GetPosition", "The tessellated node (node 4) of representation \"mesh\"", 1, 1, 1},
  };
  for (const RaiseCase& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + c.request);
    QORExchangeErr::CreateInstance()->Clear();
    const QORDXDesign design = Design([&](Rep& r) { RaisingDesign(r, c); });
    const TessReport r = ExportAndRead(design, "raise.stp");
    EXPECT_EQ(r.OfType("TESSELLATED_SOLID").size(), std::size_t(c.solids));
    EXPECT_EQ(r.OfType("TESSELLATED_WIRE").size(), std::size_t(c.wires));
    EXPECT_EQ(r.OfType("TESSELLATED_POINT_SET").size(), std::size_t(c.pointSets));
    // Nothing of what was left out is in the file.
    EXPECT_EQ(Count("TESSELLATED_SOLID"), std::size_t(c.solids));
    EXPECT_EQ(Count("COMPLEX_TRIANGULATED_FACE"), 6u * std::size_t(c.solids));
    EXPECT_EQ(Count("TESSELLATED_WIRE"), std::size_t(c.wires));
    EXPECT_EQ(Count("TESSELLATED_POINT_SET"), std::size_t(c.pointSets));
    EXPECT_NE(Messages().find(std::string(c.message) + " is not exported: " + kRaise), std::string::npos) << Messages();
  }
}

INSTANTIATE_TEST_SUITE_P(EveryAP242Edition, RaisingHost, ::testing::Values("AP242E1", "AP242E2", "AP242E3", "AP242E4"));

// The host's own root count failing: nothing of the representation, said once.
TEST_F(TessFaults, ARepresentationWhoseRootsTheHostCannotTellIsNamed) {
  class NoRoots final : public Rep {
   public:
    NoRoots() : Rep(QORUnicodeString("mesh")) {}
    HRESULT GetRootNodeCount(unsigned&) override { throw QORDXError(QORDXError::kModeller, "no roots today"); }
  };
  const QORDXDesign design = Design([](Rep& r) { r.AddRoot(*MakeCube(r).solid); }, nullptr,
                                    QORExchangeMemTessellatedRepresentation_var(QORMake<NoRoots>().Get()));
  ASSERT_EQ(ExportDesign(design, "roots.stp"), S_OK) << Messages();
  file_ = Read("roots.stp");
  EXPECT_EQ(Count("TESSELLATED_SHAPE_REPRESENTATION"), 0u);
  EXPECT_NE(Messages().find("The tessellated representation \"mesh\" is not exported: no roots today"), std::string::npos)
      << Messages();
}

// A design file with a raising face, run by the example host under every protocol that writes
// tessellated geometry: the run ends with its file and the message, never by a signal.
TEST_F(TessFaults, NoExampleHostRunEndsByASignal) {
  const std::string design = Path("raising.json").string();
  std::ofstream(design) << R"({"name": "raising", "products": [{"id": "part", "name": "Part", "representations": [
      {"type": "TessellatedRepresentation", "name": "mesh", "nodes": [
        {"kind": "face", "vertices": [[0,0,0],[1,0,0],[1,1,0]], "triangles": [[0,1,2]],
         "raise": "QORIExchangeTessellatedRepresentation::GetFaceMesh"},
        {"kind": "solid", "children": [0]},
        {"kind": "face", "vertices": [[5,0,0],[6,0,0],[6,1,0]], "triangles": [[0,1,2]]},
        {"kind": "shell", "children": [2]}]}]}]})";
  for (const char* protocol : {"AP242E1", "AP242E2", "AP242E3", "AP242E4", "IFC2X3", "IFC4"}) {
    SCOPED_TRACE(protocol);
    const std::string ifc = std::string_view(protocol).starts_with("IFC") ? ".ifc" : ".stp";
    const std::string out = Path(std::string("raising_") + protocol + ifc).string();
    const hosttest::HostRun run =
        hosttest::RunHost("", std::string("--set tess_mode=2 --set protocol=") + protocol + " " + design + " " + out);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("The TESSELLATED SOLID (node 1) of representation \"mesh\" is not exported: " +
                              std::string(kRaise) + "GetFaceMesh"),
              std::string::npos)
        << run.output;
    const stepcheck::File written = Read(std::string("raising_") + protocol + ifc);
    EXPECT_EQ(written.ByEntity(ifc == ".ifc" ? (std::string_view(protocol) == "IFC4" ? "IFCTRIANGULATEDFACESET"
                                                                                     : "IFCSHELLBASEDSURFACEMODEL")
                                             : "TESSELLATED_SHELL")
                  .size(),
              1u);
  }
}

// Outside AP242 the tessellation goes to the host's own mesh document, which does not catch the
// host's errors itself: the save fails cleanly, naming the file and the error, and leaves nothing.
TEST_F(TessFaults, AMeshFileTheHostCannotReadFailsTheSaveCleanly) {
  const std::string design = Path("raising-mesh.json").string();
  std::ofstream(design) << R"({"name": "raising", "products": [{"id": "part", "name": "Part", "representations": [
      {"type": "TessellatedRepresentation", "name": "mesh", "nodes": [
        {"kind": "face", "vertices": [[0,0,0],[1,0,0],[1,1,0]], "triangles": [[0,1,2]],
         "raise": "QORIExchangeTessellatedRepresentation::GetFaceMesh"},
        {"kind": "solid", "children": [0]}]}]}]})";
  for (const char* protocol : {"AP203", "AP203E2", "AP214", "AP214E3"}) {
    SCOPED_TRACE(protocol);
    const std::filesystem::path folder = Path(std::string("mesh_") + protocol);
    std::filesystem::create_directories(folder);
    const hosttest::HostRun run = hosttest::RunHost(
        "", std::string("--set tess_mode=2 --set protocol=") + protocol + " " + design + " " + (folder / "out.stp").string());
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("could not be written"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("the host raised an error while the geometry \"mesh\" was read: " + std::string(kRaise) +
                              "GetFaceMesh"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "a failed save leaves nothing behind";
  }
}

// An item that writes nothing says which item it is and why; so does each face it could not
// write.
TEST_F(TessFaults, AnItemThatWritesNothingIsNamedWithItsCause) {
  const QORDXDesign design = Design([](Rep& r) {
    r.AddRoot(r.Item(QORExchangeTess::kSolid, {}));
    // Three vertices at one point: its one triangle has no area.
    Node& flat = r.Face({0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, {0, 1, 2});
    flat.SetModellerId(7);
    r.AddRoot(r.Item(QORExchangeTess::kSurfacic, {&flat}).SetModellerId(8));
    r.AddRoot(*MakeCube(r).solid);
  });
  const TessReport r = ExportAndRead(design, "empty.stp");
  EXPECT_EQ(r.OfType("TESSELLATED_SOLID").size(), 1u);
  const std::string messages = Messages();
  for (const char* expected :
       {"A TESSELLATED SOLID (node 1) of representation \"mesh\" is corrupted and not exported: it holds no face, line "
        "or point",
        "A TESSELLATED_FACE (node 2.1, modeller identifier 7) of representation \"mesh\" is corrupted and not exported: "
        "every one of its triangles is degenerate",
        "A TESSELLATED SHELL (node 2, modeller identifier 8) of representation \"mesh\" is corrupted and not exported: "
        "none of its children is a face, line or point that could be written"})
    EXPECT_NE(messages.find(expected), std::string::npos) << expected << "\n" << messages;
  EXPECT_EQ(messages.find("A  is"), std::string::npos) << messages;
}

// Faces whose vertices lie far beyond any modeller's size box (10^19 mm: they fit a float): the
// edge between them is matched vertex by vertex without any real becoming an integer out of range.
class FarAway final : public Rep {
 public:
  FarAway() : Rep(QORUnicodeString("far")) {}
  HRESULT GetFaceMesh(const QORBaseUnknown_var& node, int& vertexCount, const float*& vertices, int& normalCount,
                      const float*& normals, int& triangleCount, const int*& triangles, int& stripCount,
                      const int*& strips, const int*& stripLengths, int& fanCount, const int*& fans,
                      const int*& fanLengths) override {
    const HRESULT hr = Rep::GetFaceMesh(node, vertexCount, vertices, normalCount, normals, triangleCount, triangles,
                                        stripCount, strips, stripLengths, fanCount, fans, fanLengths);
    if (SUCCEEDED(hr) && vertexCount > 0) {
      std::vector<float>& far = far_[node.Get()];
      far.assign(vertices, vertices + 3 * vertexCount);
      for (float& v : far) v = v * 1e18f + 1e19f;
      vertices = far.data();
    }
    return hr;
  }

 private:
  std::map<const void*, std::vector<float>> far_;
};

TEST_F(TessFaults, FacesFarBeyondTheSizeBoxAreConnectedVertexByVertex) {
  const auto rep = QORMake<FarAway>();
  const QORDXDesign design = Design(
      [](Rep& r) {
        Node& a = r.Face({0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, {0, 1, 2});
        Node& b = r.Face({1, 0, 0, 0, 1, 0, 1, 1, 0}, {}, {0, 2, 1});
        Node& edge = r.Edge(&a, &b, {1, 2});
        r.AddRoot(r.Item(QORExchangeTess::kSurfacic, {&a, &b, &edge}));
      },
      nullptr, QORExchangeMemTessellatedRepresentation_var(rep.Get()));
  ASSERT_EQ(ExportDesign(design, "far.stp"), S_OK) << Messages();
  file_ = Read("far.stp");
  const Navigator nav(file_);
  const auto edges = nav.OfType("TESSELLATED_CONNECTING_EDGE");
  ASSERT_EQ(edges.size(), 1u);
  // The edge's two points found among the second face's vertices: its first and second.
  EXPECT_EQ(stepcheck::Integers(nav.Attr(*edges[0], "LINE_STRIP_FACE2")), (std::vector<std::int64_t>{1, 2}));
}

// A container that gives a transparency only: its faces keep their own colours (each face of
// another colour its override), all with the container's transparency.
TEST_F(TessFaults, AContainersTransparencyGoesIntoItsFacesStyles) {
  const QORDXDesign design = Design([](Rep& r) {
    Node& red = r.Face({0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, {0, 1, 2});
    red.SetColour(255, 0, 0);
    Node& blue = r.Face({1, 0, 0, 1, 1, 0, 0, 1, 0}, {}, {0, 1, 2});
    blue.SetColour(0, 0, 255);
    Node& shell = r.Item(QORExchangeTess::kSurfacic, {&red, &blue});
    r.AddRoot(r.Container({&shell}).SetPosition({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}).SetTransparency(128));
  });
  const TessReport r = ExportAndRead(design, "clear.stp");
  const auto shells = r.OfType("TESSELLATED_SHELL");
  ASSERT_EQ(shells.size(), 1u);
  const TessItem& shell = *shells[0];
  ASSERT_EQ(shell.faces.size(), 2u);
  const auto surface = [](const std::vector<TessStyle>& styles) -> const TessStyle* {
    for (const TessStyle& s : styles)
      if (s.kind == "surface" && s.hasColour) return &s;
    return nullptr;
  };
  const TessStyle* own = surface(shell.styles);
  const TessStyle* other = surface(shell.faces[1].styles);
  ASSERT_TRUE(own && other);
  EXPECT_EQ(own->rgb, (stepcheck::TessPoint{1, 0, 0}));
  EXPECT_EQ(other->rgb, (stepcheck::TessPoint{0, 0, 1}));
  EXPECT_TRUE(other->overriding);
  for (const TessStyle* s : {own, other}) EXPECT_NEAR(s->transparency, 128.0 / 255, 1e-9);
}

// An item met a second time widens the box of the representation with every child, also those
// after a child whose face the host cannot give.
class NoMesh final : public Rep {
 public:
  NoMesh() : Rep(QORUnicodeString("mesh")) {}
  const void* failing = nullptr;
  HRESULT GetFaceMesh(const QORBaseUnknown_var& node, int& vertexCount, const float*& vertices, int& normalCount,
                      const float*& normals, int& triangleCount, const int*& triangles, int& stripCount,
                      const int*& strips, const int*& stripLengths, int& fanCount, const int*& fans,
                      const int*& fanLengths) override {
    if (node.Get() == failing) return E_FAIL;
    return Rep::GetFaceMesh(node, vertexCount, vertices, normalCount, normals, triangleCount, triangles, stripCount,
                            strips, stripLengths, fanCount, fans, fanLengths);
  }
};

TEST_F(TessFaults, AnItemMetAgainWidensTheBoxWithEveryChild) {
  Set("validation_level", "2");
  const auto rep = QORMake<NoMesh>();
  const QORDXDesign design = Design(
      [&](Rep& r) {
        Node& lost = r.Face({0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, {0, 1, 2});
        rep->failing = static_cast<QORBaseUnknown*>(&lost);
        Node& kept = r.Face({0, 0, 0, 2, 0, 0, 0, 3, 0}, {}, {0, 1, 2});
        Node& shell = r.Item(QORExchangeTess::kSurfacic, {&lost, &kept});
        r.AddRoot(shell);
        r.AddRoot(r.Container({&shell}).SetPosition({1, 0, 0, 0, 1, 0, 0, 0, 1}, {10, 0, 0}));
      },
      nullptr, QORExchangeMemTessellatedRepresentation_var(rep.Get()));
  const TessReport r = ExportAndRead(design, "box.stp");
  const stepcheck::TessValidation* whole =
      r.ValidationOf(Navigator(file_).OfType("PRODUCT_DEFINITION_SHAPE").at(0)->id);
  ASSERT_NE(whole, nullptr);
  ASSERT_NE(whole->Find("bounding box corner point", 1), nullptr);
  EXPECT_EQ(whole->Find("bounding box corner point", 1)->point, (stepcheck::TessPoint{12, 3, 0}));
  EXPECT_EQ(whole->Find("bounding box corner point", 0)->point, (stepcheck::TessPoint{0, 0, 0}));
}

// A wire that its first polyline makes keeps that polyline's style, also under a coloured
// container, and is reported; the wire of an item of lines takes the container's colour and is
// reported under the item's name.
TEST_F(TessFaults, AWireKeepsItsPolylinesStyleAndIsReported) {
  const QORDXDesign design = Design([](Rep& r) {
    Node& face = r.Face({0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, {0, 1, 2});
    Node& line = r.Polyline({0, 0, 1, 1, 0, 1});
    line.SetCurveStyle(0x7777, 4, 0.5f).SetColour(0, 255, 0);
    Node& mixed = r.Item(QORExchangeTess::kCustom, {&face, &line});
    Node& lines = r.Item(QORExchangeTess::kCustom, {&r.Polyline({0, 0, 2, 1, 0, 2})});
    r.AddRoot(r.Container({&mixed, &lines}).SetPosition({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}).SetColour(255, 0, 0));
  });
  const TessReport r = ExportAndRead(design, "wires.stp");
  const auto wires = r.OfType("TESSELLATED_WIRE");
  ASSERT_EQ(wires.size(), 2u);
  const auto curve = [](const TessItem& item) -> const TessStyle* {
    for (const TessStyle& s : item.styles)
      if (s.kind == "curve") return &s;
    return nullptr;
  };
  const TessStyle* own = curve(*wires[0]);
  const TessStyle* container = curve(*wires[1]);
  ASSERT_TRUE(own && container);
  EXPECT_EQ(own->font, "dashed");
  EXPECT_NEAR(own->width, 0.5, 1e-6);
  EXPECT_EQ(own->rgb, (stepcheck::TessPoint{0, 1, 0}));
  EXPECT_EQ(container->font, "continuous");
  EXPECT_EQ(container->rgb, (stepcheck::TessPoint{1, 0, 0}));
  // "TESSELLATED WIRE" for the wire of the mixed item (reported as the item's own name says
  // "TESSELLATED ITEM") and for the item of lines.
  ASSERT_NE(StaticReport(), nullptr);
  EXPECT_EQ(StaticReport()->GetCount("TESSELLATED WIRE", 1), 2);
  EXPECT_EQ(StaticReport()->GetCount("TESSELLATED ITEM", 1), 1);
}

}  // namespace
