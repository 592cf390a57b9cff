// A representation that is tessellated only, outside AP242, goes to the host's XML mesh file
// "<product>_Rep.qrml" beside the STEP files: written in every assembly mode, compressed with
// the save, a member of its archive, referred to by the STEP files that refer to per-part files,
// and read back by xmllint (well-formed, with the design's faces, vertices and re-used nodes).
#include <zlib.h>

#include <fstream>

#include "QORExchangeDesign.h"
#include "checks/RunProgram.h"
#include "module/FileReadBack.h"
#include "module/tessellation/TessExportSupport.h"

namespace {

using namespace tesstest;

class XmlMesh : public TessExport {
 protected:
  // xmllint's answer to an XPath expression over a file.
  static std::string XPath(const fs::path& file, const std::string& expression) {
    std::string text = stepcheck::RunProgram({"xmllint", "--xpath", expression, file.string()}).text;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  static bool WellFormed(const fs::path& file) {
    return stepcheck::RunProgram({"xmllint", "--noout", file.string()}).exitCode == 0;
  }
};

TEST_F(XmlMesh, ALonePartWritesItsMeshBesideItsStepFileInEveryMode) {
  const QORDXDesign design = Load("tessellated-part.json");
  const DesignTessellation expected = Analyse(*TessellationOf(design));
  std::size_t faces = 0;
  for (const auto& [node, item] : expected.items) faces += item.faces.size();
  for (const char* mode : {"0", "1", "2", "3", "4", "5", "6"}) {
    SCOPED_TRACE(mode);
    Reset();
    QORReport::CreateInstance()->Clear();
    Set("protocol", "AP214");
    Set("assembly_mode", mode);
    const fs::path folder = Path(std::string("mode") + mode);
    fs::create_directories(folder);
    QORBaseUnknown_var document(design.Get()), none;
    auto task = QORMake<QORBrylToStep>();
    task->Initialize(document, none, {}, (folder / "part.stp").string().c_str());
    ASSERT_EQ(task->PerformDXTask(), S_OK) << Messages();

    const fs::path mesh = folder / "tessellated-part_Rep.qrml";
    ASSERT_TRUE(fs::exists(mesh));
    EXPECT_TRUE(WellFormed(mesh));
    EXPECT_EQ(XPath(mesh, "count(//face)"), std::to_string(faces));
    EXPECT_EQ(XPath(mesh, "string(/xmlmesh/@name)"), "tessellated-part");
    // The block stands twice: written once, then used.
    EXPECT_EQ(XPath(mesh, "count(//use)"), "1");
    EXPECT_EQ(XPath(mesh, "string(//face[1]/vertices/@count)"), "4");
    EXPECT_EQ(XPath(mesh, "string(//polyline[@closure='closed']/points)"), "0 0 0 20 0 0 20 10 0 0 10 0");

    // The part's own STEP file is the output; where the modes refer to per-part files, it names
    // the mesh file.
    const stepcheck::File step = stepcheck::ReadFile((folder / "part.stp").string());
    for (const std::string& fault : stepcheck::Check(step)) ADD_FAILURE() << fault;
    const bool refers = std::string_view(mode) >= "2";
    EXPECT_EQ(step.ByEntity("DOCUMENT_FILE").size(), refers ? 1u : 0u);
    if (refers) EXPECT_EQ(stepcheck::Text(step.ByEntity("DOCUMENT_FILE")[0]->Param(0)), "tessellated-part_Rep.qrml");
    EXPECT_NE(ReportText().find("written to a separate mesh file"), std::string::npos) << ReportText();
  }
}

TEST_F(XmlMesh, AssembliesReferToTheMeshFilesOfTheirParts) {
  QORExchangeDesignBuilder design("assembly");
  QORExchangeMemProduct& part = design.AddProduct("bolt");
  {
    QORExchangeTessellationBuilder t(part, "bolt mesh");
    Node& face = t.Face({0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, {0, 1, 2});
    t.AddRoot(t.Item(QORExchangeTess::kSurfacic, {&face}));
  }
  QORExchangeMemProduct& assembly = design.AddProduct("frame");
  assembly.AddInstance(part, "bolt.1");
  assembly.AddInstance(part, "bolt.2");
  design.AddRoot(assembly);
  Set("protocol", "AP214");
  Set("assembly_mode", "2");
  Set("compress", "1");
  ASSERT_EQ(ExportDesign(design.Build(), "frame.stp"), S_OK) << Messages();
  // One mesh file for the part, compressed like every file of the save.
  EXPECT_FALSE(fs::exists(Path("bolt_Rep.qrml")));
  ASSERT_TRUE(fs::exists(Path("bolt_Rep.qrmlZ")));
  const std::string text = readback::Gunzip(Path("bolt_Rep.qrmlZ"));
  EXPECT_NE(text.find("<xmlmesh version=\"1\" name=\"bolt mesh\" unit=\"mm\">"), std::string::npos) << text;
  std::ofstream(Path("bolt.xml")) << text;
  EXPECT_TRUE(WellFormed(Path("bolt.xml")));
  const stepcheck::File root = stepcheck::ReadText(readback::Gunzip(Path("frame.stpZ")));
  for (const std::string& fault : stepcheck::Check(root)) ADD_FAILURE() << fault;
  ASSERT_EQ(root.ByEntity("DOCUMENT_FILE").size(), 1u);
  EXPECT_EQ(stepcheck::Text(root.ByEntity("DOCUMENT_FILE")[0]->Param(0)), "bolt_Rep.qrmlZ");
  std::size_t formats = 0;
  for (const auto* item : root.ByEntity("DESCRIPTIVE_REPRESENTATION_ITEM"))
    formats += stepcheck::Text(item->Param(1)) == "xmlmesh";
  EXPECT_EQ(formats, 1u);
}

TEST_F(XmlMesh, AnArchiveHoldsTheMeshFile) {
  Set("protocol", "AP203");
  Set("assembly_mode", "2");
  ASSERT_EQ(ExportDesign(Load("tessellated-part.json"), "part.stpa"), S_OK) << Messages();
  const std::map<std::string, std::string> members = readback::Unzip(Path("part.stpa"));
  ASSERT_TRUE(members.count("tessellated-part_Rep.qrml"));
  EXPECT_EQ(members.at("tessellated-part_Rep.qrml").rfind("<?xml", 0), 0u);
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_NE(entry.path().extension(), ".qrml") << "only inside the archive";
}

}  // namespace
