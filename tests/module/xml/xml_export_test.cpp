// Whole AP242 XML exports through the export task, as a host runs them: every file checked
// against the ISO schemas by xmllint and read back by the tests' own reader, and its placements
// held against the Part 21 export of the same design.
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "QORBrylToStep.h"
#include "QORExchangeDesign.h"
#include "QORExchangeDesignFile.h"
#include "QORExchangeErr.h"
#include "QORExchangeMemAnnotation.h"
#include "QORExchangeMemory.h"
#include "QORStepOptions.h"
#include "QORStepXMLOutputDocument.h"
#include "QORTie.h"
#include "checks/StepCheck.h"
#include "checks/StepNav.h"
#include "checks/XsdCheck.h"
#include "checks/OcctCheck.h"
#include "module/ExampleHost.h"
#include "module/FileReadBack.h"
#include "module/ScopedEnv.h"
#include "module/WriteFaults.h"
#include "XmlTestSupport.h"

namespace {

namespace fs = std::filesystem;

const fs::path kDesigns = fs::path(__FILE__).parent_path() / "../../../examples/designs";

constexpr const char* kLevels[] = {"QORSTEPXML_AP242Ed1", "QORSTEPXML_AP242Ed1TC1", "QORSTEPXML_AP242Ed3",
                                   "QORSTEPXML_AP242Ed4"};
constexpr const char* kDocumentation[] = {"1.2.0---2017-06-30", "2.2---2020-09-30", "3.2---2024-01-11",
                                          "4.0---2025-10-20"};

QORDXDesign Design(const std::string& name) {
  if (name == "demo") return BuildBuiltInDesign("demo");
  std::string error;
  QORDXDesign design = LoadDesignFile((kDesigns / (name + ".json")).string(), error);
  EXPECT_TRUE(design) << error;
  return design;
}

QORExchangeMemInputDocument& Memory(const QORDXDesign& design) {
  return *dynamic_cast<QORExchangeMemInputDocument*>(QORGetImplObject(design.Get()));
}

HRESULT Export(const QORDXDesign& design, const std::string& path, QORListValQORUnicodeString keys = {},
               QORListValQORUnicodeString values = {}) {
  QORBaseUnknown_var input(design.Get()), none;
  auto task = QORMake<QORBrylToStep>();
  task->Initialize(input, none, {}, path.c_str());
  if (!keys.IsEmpty()) task->AddConversionOptions(keys, values);
  const HRESULT hr = task->PerformDXTask();
  QORStepOptionsFromVorn::DeleteInstance();
  return hr;
}

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file checked as the issue's schema check asks, and its product structure.
xmlcheck::ProductStructure CheckedFile(const std::string& path, int level) {
  const xmlcheck::Validation v = xmlcheck::ValidateAgainstSchema(path, level);
  EXPECT_TRUE(v.valid) << v.output;
  const xmlcheck::Document doc = xmlcheck::ReadFile(path);
  EXPECT_EQ(xmlcheck::CheckReferences(doc), std::vector<std::string>{});
  return xmlcheck::ReadProductStructure(doc);
}

// The placement of each usage occurrence of a Part 21 file, by the occurrence's identifier: its
// AXIS2_PLACEMENT_3D's location, axis and reference direction as written.
struct Part21Placement {
  std::vector<double> location, axis, reference;
};
std::map<std::string, Part21Placement> Part21Placements(const std::string& path) {
  const stepcheck::File file = stepcheck::ReadFile(path);
  EXPECT_TRUE(stepcheck::Check(file).empty());
  const stepcheck::Navigator nav(file);
  std::map<std::string, Part21Placement> placements;
  for (const stepcheck::Instance* nauo : nav.OfType("NEXT_ASSEMBLY_USAGE_OCCURRENCE")) {
    const auto shapes = nav.Users(*nauo, "PRODUCT_DEFINITION_SHAPE", "DEFINITION");
    if (shapes.size() != 1) throw std::runtime_error("no shape of an occurrence");
    const auto contexts = nav.Users(*shapes[0], "CONTEXT_DEPENDENT_SHAPE_REPRESENTATION", "REPRESENTED_PRODUCT_RELATION");
    if (contexts.size() != 1) throw std::runtime_error("no placement of an occurrence");
    const stepcheck::Instance* relation = nav.Ref(*contexts[0], "REPRESENTATION_RELATION");
    const stepcheck::Instance* transformation = nav.Ref(*relation, "TRANSFORMATION_OPERATOR");
    const stepcheck::Instance* axis = nav.Ref(*transformation, "TRANSFORM_ITEM_2");
    const auto ratios = [&](const char* attribute, std::vector<double> unset) {
      const stepcheck::Instance* direction = nav.Ref(*axis, attribute);
      return direction ? stepcheck::Numbers(nav.Attr(*direction, "DIRECTION_RATIOS")) : unset;
    };
    placements[stepcheck::Text(nav.Attr(*nauo, "ID"))] = {
        stepcheck::Numbers(nav.Attr(*nav.Ref(*axis, "LOCATION"), "COORDINATES")), ratios("AXIS", {0, 0, 1}),
        ratios("REF_DIRECTION", {1, 0, 0})};
  }
  return placements;
}

class XmlExport : public xmltest::XmlTest {};

// The shipped two-level assembly and the built-in demo under each XML schema level: schema-valid,
// every reference resolved, one part, version and view per product and one occurrence per
// instance with the design's texts, each placement that of the Part 21 export, the header naming
// the file and the level's version and date.
TEST_F(XmlExport, WritesTheWholeProductStructureUnderEachSchemaLevel) {
  for (const char* name : {"two-level-assembly", "demo"}) {
    const QORDXDesign design = Design(name);
    ASSERT_TRUE(design);
    ASSERT_EQ(Export(design, Path("p21.stp")), S_OK);
    const std::map<std::string, Part21Placement> part21 = Part21Placements(Path("p21.stp"));
    for (int level = 0; level < 4; ++level) {
      SCOPED_TRACE(std::string(name) + " " + kLevels[level]);
      Set("xml_schema", kLevels[level]);
      ASSERT_EQ(Export(design, Path("x.stpx")), S_OK);
      const xmlcheck::ProductStructure ps = CheckedFile(Path("x.stpx"), level);
      EXPECT_EQ(ps.header.name, "x.stpx");
      ASSERT_EQ(ps.header.documentation.size(), 1u);
      EXPECT_TRUE(ps.header.documentation[0].ends_with(kDocumentation[level])) << ps.header.documentation[0];

      std::size_t instances = 0;
      for (const QORExchangeMemProduct_var& product : Memory(design).DesignProducts()) {
        SCOPED_TRACE(product->Identifier().ToUTF8());
        const xmlcheck::Part* part = ps.PartById(product->Identifier().ToUTF8());
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->name, product->Name().ToUTF8());
        EXPECT_EQ(part->types, std::vector<std::string>{product->Instances().empty() ? "piece part" : "assembly"});
        ASSERT_EQ(part->versions.size(), 1u);
        EXPECT_EQ(part->versions[0].id, product->Version().ToUTF8());
        EXPECT_EQ(part->versions[0].description, product->Description().ToUTF8());
        ASSERT_EQ(part->versions[0].views.size(), 1u);
        const xmlcheck::PartView& view = part->versions[0].views[0];
        EXPECT_EQ(view.type, product->Instances().empty() ? "" : "n0:AssemblyDefinition");
        EXPECT_EQ(view.assemblyType, product->Instances().empty() ? "" : "design assembly");
        for (const QORExchangeMemProductInstance_var& instance : product->Instances()) {
          ++instances;
          const std::string id = instance->Identifier().ToUTF8();
          SCOPED_TRACE(id);
          const auto usage = std::find_if(ps.usages.begin(), ps.usages.end(), [&](const xmlcheck::Usage& u) {
            return ps.OccurrenceByUid(u.occurrence) && ps.OccurrenceByUid(u.occurrence)->id == id;
          });
          ASSERT_NE(usage, ps.usages.end());
          EXPECT_EQ(usage->parentView, view.uid);
          EXPECT_EQ(ps.OwnerOfView(usage->childView).first->id, instance->Product().Identifier().ToUTF8());
          EXPECT_EQ(usage->description, instance->Name().ToUTF8());
          EXPECT_EQ(usage->relationType, "next assembly occurrence");
          ASSERT_TRUE(usage->placed);
          const Part21Placement& p = part21.at(id);
          for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(usage->rotation[i], p.reference[i], 1e-12) << "first column " << i;
            EXPECT_NEAR(usage->rotation[6 + i], p.axis[i], 1e-12) << "third column " << i;
            EXPECT_NEAR(usage->translation[i], p.location[i], 1e-12) << "translation " << i;
          }
        }
      }
      EXPECT_EQ(ps.parts.size(), Memory(design).DesignProducts().size());
      EXPECT_EQ(ps.usages.size(), instances);
    }
  }
}

// Under a length unit of its own the Part 21 file is written in that unit; the XML file holds the
// host's millimetres, the unit of its exchange context.
TEST_F(XmlExport, PlacementsStayInMillimetresWhateverTheLengthUnit) {
  Set("unit", "4");  // metre
  const QORDXDesign design = Design("two-level-assembly");
  ASSERT_EQ(Export(design, Path("p21.stp")), S_OK);
  ASSERT_EQ(Export(design, Path("x.stpx")), S_OK);
  const std::map<std::string, Part21Placement> part21 = Part21Placements(Path("p21.stp"));
  const xmlcheck::ProductStructure ps = CheckedFile(Path("x.stpx"), 0);
  ASSERT_EQ(ps.usages.size(), 3u);
  for (const xmlcheck::Usage& u : ps.usages) {
    const std::string id = ps.OccurrenceByUid(u.occurrence)->id;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(u.translation[i], part21.at(id).location[i] * 1000, 1e-9) << id;
  }
}

TEST_F(XmlExport, TwoExportsInOneProcessGiveTheSameFile) {
  const std::regex stamp("<TimeStamp>[^<]*</TimeStamp>");
  for (const char* name : {"demo", "two-level-assembly"}) {
    SCOPED_TRACE(name);
    const QORDXDesign design = Design(name);
    ASSERT_EQ(Export(design, Path("x.stpx")), S_OK);
    const std::string first = Bytes(Path("x.stpx"));
    ASSERT_EQ(Export(design, Path("x.stpx")), S_OK);
    const std::string second = Bytes(Path("x.stpx"));
    EXPECT_NE(first.find("<TimeStamp>"), std::string::npos);
    EXPECT_EQ(std::regex_replace(first, stamp, ""), std::regex_replace(second, stamp, ""));
  }
}

// A target in a missing folder, and a file that cannot be written whole (a full disk), answer a
// failure and leave nothing; the second says so in the error sink.
TEST_F(XmlExport, AFileThatCannotBeWrittenIsAFailureAndLeavesNothing) {
  QORExchangeErr* sink = QORExchangeErr::CreateInstance();
  sink->Clear();
  const QORDXDesign design = Design("demo");
  EXPECT_TRUE(FAILED(Export(design, Path("missing/x.stpx"))));
  {
    const writefaults::FileSizeLimit limit(1024);
    EXPECT_EQ(Export(design, Path("x.stpx")), E_FAIL);
  }
  EXPECT_TRUE(fs::is_empty(dir_));
  // The file that failed first is named: the XML, or a geometry file written before it.
  bool said = false;
  for (const QORExchangeErr::Message& m : sink->GetMessages())
    said = said || m.Render() == "Impossible to save: x.stpx" ||
           m.Render().ToUTF8().find("_Rep.stp could not be written") != std::string::npos;
  EXPECT_TRUE(said);
  QORExchangeErr::DeleteInstance();
}

TEST_F(XmlExport, TheExampleHostWritesAnXmlFile) {
  const std::string output = Path("demo.stpx");
  const hosttest::HostRun run =
      hosttest::RunHost("", "--set xml_schema=QORSTEPXML_AP242Ed4 --set \"ProducerOrganizationName=Société Générale\" demo " + output);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const xmlcheck::ProductStructure ps = CheckedFile(output, 3);
  EXPECT_EQ(ps.header.organization, "Société Générale");
  EXPECT_EQ(ps.parts.size(), 3u);
  EXPECT_EQ(ps.usages.size(), 3u);
}

// --- Geometry files beside the XML --------------------------------------------------------

// The names in a folder, files and folders alike.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  if (fs::exists(folder))
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The solid volumes OpenCASCADE reads in a Part 21 file.
double OcctVolume(const std::string& path) {
  const stepcheck::OcctReport report = stepcheck::RunOcctCheck(path);
  EXPECT_EQ(report.read, "done") << path << report.FailText();
  EXPECT_EQ(report.solids, 1) << path;
  return report.volume;
}

class XmlGeometryFiles : public xmltest::XmlTest {
 protected:
  void SetUp() override {
    xmltest::XmlTest::SetUp();
    // The temporary folder of the save, watched for what it leaves.
    fs::create_directories(dir_ / "tmp");
    ::setenv("QORTemp", (dir_ / "tmp").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("QORTemp");
    xmltest::XmlTest::TearDown();
  }
  // The data set written into `folder` (gunzipped when compressed), the XML checked against the
  // schema of `level`, each part's geometry file found through its one "geometry" document
  // assignment and checked by the schema check: by part identifier, the file's name as the
  // assignment names it and its text.
  std::map<std::string, std::pair<std::string, std::string>> GeometryFiles(const fs::path& folder, const std::string& xml,
                                                                          int level) {
    const std::map<std::string, std::string> files = readback::OutputFiles(folder);
    fs::create_directories(dir_ / "read");
    const fs::path plainXml = dir_ / "read" / "data.stpx";
    std::ofstream(plainXml, std::ios::binary) << files.at(xml);
    const xmlcheck::ProductStructure ps = CheckedFile(plainXml.string(), level);
    std::map<std::string, std::pair<std::string, std::string>> geometry;
    std::set<std::string> named = {xml};
    for (const xmlcheck::Part& part : ps.parts) {
      const xmlcheck::PartView& view = part.versions.at(0).views.at(0);
      if (view.documents.empty()) continue;
      EXPECT_EQ(view.documents.size(), 1u) << part.id;
      const xmlcheck::DocumentAssignment& assignment = view.documents[0];
      EXPECT_EQ(assignment.role, "mandatory");
      const xmlcheck::File* file = ps.FileByUid(assignment.assigned);
      if (!file) {
        ADD_FAILURE() << part.id << ": no file " << assignment.assigned;
        continue;
      }
      EXPECT_EQ(file->type, "n0:DigitalFile");
      EXPECT_EQ(file->fileType, "geometry");
      EXPECT_EQ(file->location, ".");
      EXPECT_EQ(file->identifiers.size(), 1u);
      if (!file->identifiers.empty()) EXPECT_EQ(file->identifiers[0].id, file->locationId);
      // A compressed data set names each file as it lies in the folder.
      const std::string name = file->locationId;
      const auto text = files.find(name);
      if (text == files.end()) {
        ADD_FAILURE() << part.id << ": " << name << " is not in the folder";
        continue;
      }
      EXPECT_TRUE(stepcheck::Check(stepcheck::ReadText(text->second)).empty()) << name;
      geometry[part.id] = {name, text->second};
      named.insert(name);
    }
    EXPECT_EQ(ps.files.size(), geometry.size());
    // The folder holds the data set and nothing else.
    std::set<std::string> present;
    for (const auto& [name, text] : files) present.insert(name);
    EXPECT_EQ(present, named);
    return geometry;
  }
  // The volume of a Part 21 text, read by OpenCASCADE from a file of its own.
  double VolumeOf(const std::string& text) {
    const fs::path file = dir_ / "read" / "part.stp";
    std::ofstream(file, std::ios::binary) << text;
    return OcctVolume(file.string());
  }
};

// The geometry files of the Part 21 export in assembly mode 2 (one per part with geometry,
// named as the XML export names them), by name, with the volume OpenCASCADE reads in each.
std::map<std::string, double> Part21PartVolumes(const QORDXDesign& design, const fs::path& folder) {
  QORStepSettings::Instance().Set("assembly_mode", "2");
  fs::create_directories(folder);
  EXPECT_EQ(Export(design, (folder / "root.stp").string()), S_OK);
  std::map<std::string, double> volumes;
  for (const std::string& name : Names(folder))
    if (name.ends_with("_Rep.stp")) volumes[name] = OcctVolume((folder / name).string());
  fs::remove_all(folder);
  QORStepSettings::Instance().Set("assembly_mode", "0");
  return volumes;
}

// The two-level assembly of the demo to ".stpx" and ".stpxZ" under two schema levels and two
// protocols: each part refers to its own geometry file beside the XML, which holds the part's
// solid as the Part 21 export in assembly mode 2 writes it; no temporary folder stays behind and
// the design's own folder gets no file.
TEST_F(XmlGeometryFiles, EachPartRefersToItsGeometryFileBesideTheXml) {
  fs::create_directories(dir_ / "design");
  fs::copy_file(kDesigns / "demo.json", dir_ / "design" / "demo.json");
  std::string error;
  const QORDXDesign design = LoadDesignFile((dir_ / "design" / "demo.json").string(), error);
  ASSERT_TRUE(design) << error;
  for (const char* protocol : {"AP214", "AP242E4"}) {
    Set("protocol", protocol);
    const std::map<std::string, double> part21 = Part21PartVolumes(design, dir_ / "p21");
    ASSERT_EQ(part21.size(), 2u);
    for (const int level : {1, 3})
      for (const std::string extension : {".stpx", ".stpxZ"}) {
        SCOPED_TRACE(std::string(protocol) + " " + kLevels[level] + " " + extension);
        Set("xml_schema", kLevels[level]);
        fs::create_directories(dir_ / "out");
        ASSERT_EQ(Export(design, Path("out/gearbox" + extension)), S_OK);
        const std::string z = extension == ".stpxZ" ? "Z" : "";
        std::set<std::string> expected = {"gearbox" + extension};
        for (const auto& [name, volume] : part21) expected.insert(name + z);
        EXPECT_EQ(Names(dir_ / "out"), expected);
        const auto geometry = GeometryFiles(dir_ / "out", "gearbox" + extension, level);
        ASSERT_EQ(geometry.size(), 2u);
        for (const auto& [part, file] : geometry) {
          ASSERT_TRUE(file.first.ends_with(".stp" + z)) << file.first;
          const std::string plain = file.first.substr(0, file.first.size() - z.size());
          ASSERT_TRUE(part21.contains(plain)) << plain;
          EXPECT_NEAR(VolumeOf(file.second), part21.at(plain), 1e-6 * part21.at(plain)) << part;
        }
        fs::remove_all(dir_ / "out");
        fs::remove_all(dir_ / "read");
        EXPECT_EQ(Names(dir_ / "tmp"), std::set<std::string>{});
      }
  }
  // The compress setting makes a ".stpx" target the compressed data set.
  const std::map<std::string, double> part21 = Part21PartVolumes(design, dir_ / "p21");
  Set("compress", "1");
  fs::create_directories(dir_ / "out");
  ASSERT_EQ(Export(design, Path("out/gearbox.stpx")), S_OK);
  std::set<std::string> expected = {"gearbox.stpxZ"};
  for (const auto& [name, volume] : part21) expected.insert(name + "Z");
  EXPECT_EQ(Names(dir_ / "out"), expected);
  for (const auto& [part, file] : GeometryFiles(dir_ / "out", "gearbox.stpxZ", 3)) {
    const std::string plain = file.first.substr(0, file.first.size() - 1);
    ASSERT_TRUE(part21.contains(plain)) << file.first;
    EXPECT_NEAR(VolumeOf(file.second), part21.at(plain), 1e-6 * part21.at(plain)) << part;
  }
  EXPECT_EQ(Names(dir_ / "tmp"), std::set<std::string>{});
  EXPECT_EQ(Names(dir_ / "design"), std::set<std::string>{"demo.json"});
}

// Two parts whose representations have one name: two files, the second with "_1" before the
// extension, each named by its own part and holding that part's solid.
TEST_F(XmlGeometryFiles, TwoPartsOfOneRepresentationNameGetAFileEach) {
  std::string text = readback::ReadAll(kDesigns / "demo.json");
  const std::string shaft = "\"type\": \"BoundaryRepresentation\",\n          \"name\": \"shaft\",";
  ASSERT_NE(text.find(shaft), std::string::npos);
  text.replace(text.find(shaft), shaft.size(), "\"type\": \"BoundaryRepresentation\",\n          \"name\": \"casing\",");
  std::ofstream(Path("shared.json")) << text;
  std::string error;
  const QORDXDesign design = LoadDesignFile(Path("shared.json"), error);
  ASSERT_TRUE(design) << error;
  const std::map<std::string, double> part21 = Part21PartVolumes(Design("demo"), dir_ / "p21");
  ASSERT_EQ(part21.size(), 2u);
  const std::map<std::string, std::string> fileOfPart = {{"casing", "casing_Rep.stp"}, {"shaft", "shaft_Rep.stp"}};
  fs::create_directories(dir_ / "out");
  ASSERT_EQ(Export(design, Path("out/gearbox.stpx")), S_OK);
  const auto geometry = GeometryFiles(dir_ / "out", "gearbox.stpx", 0);
  ASSERT_EQ(geometry.size(), 2u);
  std::set<std::string> names;
  for (const auto& [part, file] : geometry) {
    names.insert(file.first);
    const double volume = part21.at(fileOfPart.at(part));
    EXPECT_NEAR(VolumeOf(file.second), volume, 1e-6 * volume) << part;
  }
  EXPECT_EQ(names, (std::set<std::string>{"casing_Rep.stp", "casing_Rep_1.stp"}));
}

// In STEP persistence mode each geometry file is the part's stored stream, byte for byte.
TEST_F(XmlGeometryFiles, PersistenceModeCopiesTheStoredStreams) {
  Set("protocol", "AP214");
  ASSERT_EQ(Export(Design("cube"), Path("cube.stp")), S_OK);
  const std::string stream = readback::ReadAll(Path("cube.stp"));
  fs::remove(Path("cube.stp"));
  QORExchangeDesignBuilder b("bike");
  auto& frame = b.AddProduct("frame");
  auto& rim = b.AddProduct("rim");
  for (QORExchangeMemProduct* part : {&frame, &rim})
    part->Document().SetRepresentation(kQORStreamRepresentation,
                                       QORMake<QORExchangeMemStreamRepresentation>(part->Key(), "stp", 2, stream).Get());
  auto& bike = b.AddProduct("bike");
  bike.AddInstance(frame, "frame.1", "Frame");
  bike.AddInstance(rim, "rim.1", "Rim");
  b.AddRoot(bike);
  const QORDXDesign bikeDesign = b.Build();
  Set("persistence", "1");
  for (const std::string extension : {".stpx", ".stpxZ"}) {
    SCOPED_TRACE(extension);
    fs::create_directories(dir_ / "out");
    ASSERT_EQ(Export(bikeDesign, Path("out/bike" + extension)), S_OK);
    const auto geometry = GeometryFiles(dir_ / "out", "bike" + extension, 0);
    ASSERT_EQ(geometry.size(), 2u);
    for (const auto& [part, file] : geometry) EXPECT_EQ(file.second, stream) << part;
    fs::remove_all(dir_ / "out");
  }
}

// "NO_Geometry_Conversion": no geometry file, and the XML names no file.
TEST_F(XmlGeometryFiles, WithoutGeometryConversionNoFileIsWrittenOrNamed) {
  fs::create_directories(dir_ / "out");
  const hosttest::HostRun run =
      hosttest::RunHost("", "--option NO_Geometry_Conversion=True " +
                                (kDesigns / "two-level-assembly.json").string() + " " + Path("out/hinge.stpx"));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(Names(dir_ / "out"), std::set<std::string>{"hinge.stpx"});
  EXPECT_EQ(GeometryFiles(dir_ / "out", "hinge.stpx", 0).size(), 0u);
  fs::remove_all(dir_ / "out");
  fs::create_directories(dir_ / "out");
  QORListValQORUnicodeString keys, values;
  keys.Append(QORUnicodeString("NO_Geometry_Conversion"));
  values.Append(QORUnicodeString("True"));
  ASSERT_EQ(Export(Design("two-level-assembly"), Path("out/hinge.stpxZ"), keys, values), S_OK);
  EXPECT_EQ(Names(dir_ / "out"), std::set<std::string>{"hinge.stpxZ"});
}

// A folder where a file of the save is a folder, or where nothing can be written, fails the save:
// no file of it is left and a file it would have replaced keeps its content.
TEST_F(XmlGeometryFiles, AFailedSaveLeavesNoFileOfIt) {
  QORExchangeErr* sink = QORExchangeErr::CreateInstance();
  sink->Clear();
  const QORDXDesign design = Design("two-level-assembly");
  for (const std::string extension : {".stpx", ".stpxZ"}) {
    SCOPED_TRACE(extension);
    const fs::path out = dir_ / "out";
    fs::create_directories(out / ("pin_Rep.stp" + std::string(extension == ".stpxZ" ? "Z" : "")));
    const std::string kept = "an earlier export's file";
    const std::string plate = "plate_Rep.stp" + std::string(extension == ".stpxZ" ? "Z" : "");
    std::ofstream(out / plate) << kept;
    EXPECT_TRUE(FAILED(Export(design, (out / ("hinge" + extension)).string())));
    EXPECT_EQ(Names(out), (std::set<std::string>{plate, "pin_Rep.stp" + std::string(extension == ".stpxZ" ? "Z" : "")}));
    EXPECT_EQ(readback::ReadAll(out / plate), kept);
    fs::remove_all(out);
  }
  bool said = false;
  for (const QORExchangeErr::Message& m : sink->GetMessages()) said = said || m.Render().ToUTF8().find("pin_Rep.stp") != std::string::npos;
  EXPECT_TRUE(said);
  // A target whose folder is a file.
  std::ofstream(Path("file")) << "x";
  EXPECT_TRUE(FAILED(Export(design, Path("file/hinge.stpx"))));
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"file", "tmp"}));
  EXPECT_EQ(Names(dir_ / "tmp"), std::set<std::string>{});
  QORExchangeErr::DeleteInstance();
}

// Files a document refers to from other folders: two of one name become two files beside the XML,
// each named by its own digital file; one that does not exist fails the save, says so and leaves
// no file.
TEST_F(XmlGeometryFiles, ReferencedFilesKeepTheirOwnNamesOrFailTheSave) {
  QORExchangeErr* sink = QORExchangeErr::CreateInstance();
  sink->Clear();
  for (const char* folder : {"a", "b"}) {
    fs::create_directories(dir_ / folder);
    std::ofstream(dir_ / folder / "spec.txt") << "from " << folder;
  }
  for (const bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "missing" : "two of one name");
    QORExchangeDesignBuilder b("d");
    b.AddProduct("p", "A", "P");
    QORIExchangeInputDocument_var input = b.Build();
    const auto document = QORMake<QORStepXMLOutputDocument>();
    ASSERT_EQ(document->Initialize(), S_OK);
    ASSERT_EQ(document->Import(input), S_OK);
    QORStepXMLWriterPS* writer = document->GetNonNestedWriter();
    ASSERT_NE(writer, nullptr);
    const QORStepXMLNode view = writer->GetService()->GetDataContainerNode().GetChild("Part").GetChild("Versions")
                                    .GetChild("PartVersion").GetChild("Views").GetChild("PartView");
    ASSERT_FALSE(view.IsNull());
    for (const char* folder : {"a", "b"})
      EXPECT_EQ(writer->AssignDocument(view, (dir_ / folder / "spec.txt").c_str(), "geometry"), S_OK);
    if (missing) EXPECT_EQ(writer->AssignDocument(view, (dir_ / "a" / "gone.txt").c_str(), "geometry"), S_OK);
    fs::create_directories(dir_ / "out");
    const QORUnicodeString target = Path("out/p.stpx").c_str();
    if (missing) {
      EXPECT_EQ(document->SaveAs(&target), E_FAIL);
      EXPECT_EQ(Names(dir_ / "out"), std::set<std::string>{});
      bool said = false;
      for (const QORExchangeErr::Message& m : sink->GetMessages())
        said = said || m.Render().ToUTF8().find("gone.txt, which the data set refers to, does not exist") != std::string::npos;
      EXPECT_TRUE(said);
    } else {
      ASSERT_EQ(document->SaveAs(&target), S_OK);
      EXPECT_EQ(Names(dir_ / "out"), (std::set<std::string>{"p.stpx", "spec.txt", "spec_1.txt"}));
      const xmlcheck::ProductStructure ps = CheckedFile(Path("out/p.stpx"), 0);
      std::map<std::string, std::string> named;
      for (const xmlcheck::File& f : ps.files) {
        EXPECT_EQ(f.location, ".");
        named[f.locationId] = readback::ReadAll(dir_ / "out" / f.locationId);
      }
      EXPECT_EQ(named, (std::map<std::string, std::string>{{"spec.txt", "from a"}, {"spec_1.txt", "from b"}}));
    }
    fs::remove_all(dir_ / "out");
  }
  // With "STEPPDM_OnlyHespaTransfo" the files keep their folders and stay there.
  {
    const testenv::ScopedEnv only("STEPPDM_OnlyHespaTransfo", std::optional<std::string>("1"));
    QORExchangeDesignBuilder b("d");
    b.AddProduct("p", "A", "P");
    QORIExchangeInputDocument_var input = b.Build();
    const auto document = QORMake<QORStepXMLOutputDocument>();
    ASSERT_EQ(document->Import(input), S_OK);
    QORStepXMLWriterPS* writer = document->GetNonNestedWriter();
    const QORStepXMLNode part = writer->GetService()->GetDataContainerNode().GetChild("Part");
    EXPECT_EQ(writer->AssignDocument(part, (dir_ / "a" / "spec.txt").c_str(), "geometry"), S_OK);
    fs::create_directories(dir_ / "out");
    const QORUnicodeString target = Path("out/p.stpx").c_str();
    ASSERT_EQ(document->SaveAs(&target), S_OK);
    EXPECT_EQ(Names(dir_ / "out"), std::set<std::string>{"p.stpx"});
    const xmlcheck::Document doc = xmlcheck::ReadFile(Path("out/p.stpx"));
    const xmlcheck::ProductStructure ps = xmlcheck::ReadProductStructure(doc);
    ASSERT_EQ(ps.files.size(), 1u);
    EXPECT_EQ(ps.files[0].location, (dir_ / "a").string());
    // The geometry files, whose working folder goes with the document, come along all the same.
    fs::create_directories(dir_ / "geometry");
    ASSERT_EQ(Export(Design("two-level-assembly"), Path("geometry/hinge.stpx")), S_OK);
    EXPECT_EQ(Names(dir_ / "geometry"), (std::set<std::string>{"hinge.stpx", "pin_Rep.stp", "plate_Rep.stp"}));
  }
  // The files referred to stay where they were.
  EXPECT_EQ(Names(dir_ / "a"), std::set<std::string>{"spec.txt"});
  QORExchangeErr::DeleteInstance();
}

}  // namespace

// --- One file per part, and the archive of a data set -----------------------------------------

// What a save wrote, as the folder (or the archive in it) holds it: each XML file through the
// schema check and the uid check, each Part 21 file through the schema check, each file that a
// "DigitalFile" names present. By file name, the product structure of each XML file.
class XmlDataSet : public XmlGeometryFiles {
 protected:
  // With `solids`, OpenCASCADE reads a solid in each Part 21 file.
  std::map<std::string, xmlcheck::ProductStructure> Checked(const std::map<std::string, std::string>& files, int level,
                                                            bool solids = false) {
    std::map<std::string, xmlcheck::ProductStructure> xml;
    fs::create_directories(dir_ / "read");
    for (const auto& [name, text] : files) {
      SCOPED_TRACE(name);
      if (name.ends_with(".stp")) {
        EXPECT_TRUE(stepcheck::Check(stepcheck::ReadText(text)).empty());
        if (solids) EXPECT_GT(VolumeOf(text), 0.0);
      } else if (name.ends_with(".stpx")) {
        const fs::path plain = dir_ / "read" / name;
        std::ofstream(plain, std::ios::binary) << text;
        xml[name] = CheckedFile(plain.string(), level);
      }
    }
    for (const auto& [name, ps] : xml)
      for (const xmlcheck::File& file : ps.files) EXPECT_TRUE(files.contains(file.locationId)) << name << " names " << file.locationId;
    fs::remove_all(dir_ / "read");
    return xml;
  }
  // The files of a folder holding only `archive`: its members, by name.
  static std::map<std::string, std::string> Members(const fs::path& folder, const std::string& archive) {
    std::map<std::string, std::string> members;
    for (const auto& [name, text] : readback::OutputFiles(folder)) {
      EXPECT_TRUE(name.starts_with(archive + "/")) << name;
      members[name.substr(archive.size() + 1)] = text;
    }
    return members;
  }
};

// Each product's part (not a reference to it) once, and each occurrence by child part,
// identifier and placement texts, read from `root` and the files its "assembly" document
// assignments name, as a reader of the data set finds them.
struct DataSetContent {
  std::multiset<std::string> parts;
  std::set<std::tuple<std::string, std::string, std::string, std::string>> occurrences;
};
void Walk(const std::map<std::string, xmlcheck::ProductStructure>& xml, const std::string& name,
          std::set<std::string>& visited, DataSetContent& content) {
  if (!visited.insert(name).second) return;
  const auto it = xml.find(name);
  if (it == xml.end()) {
    ADD_FAILURE() << "no file " << name;
    return;
  }
  const xmlcheck::ProductStructure& ps = it->second;
  for (const xmlcheck::Part& part : ps.parts) {
    const xmlcheck::PartView& view = part.versions.at(0).views.at(0);
    bool reference = false;
    for (const xmlcheck::DocumentAssignment& assignment : view.documents)
      if (const xmlcheck::File* file = ps.FileByUid(assignment.assigned); file && file->fileType == "structured product data") {
        reference = true;
        Walk(xml, file->locationId, visited, content);
      }
    if (!reference && view.classifications.empty()) content.parts.insert(part.id);
  }
  for (const xmlcheck::Usage& usage : ps.usages) {
    const xmlcheck::Occurrence* occurrence = ps.OccurrenceByUid(usage.occurrence);
    ASSERT_NE(occurrence, nullptr);
    content.occurrences.insert(
        {ps.OwnerOfView(usage.childView).first->id, occurrence->id, usage.rotationText, usage.translationText});
  }
}

// The two-level assembly, the demo and a single part in assembly modes 0, 2, 3 and 4 under two
// schema levels:
// every file valid and every named file there, nothing else in the folder; in mode 3 one file per
// product, the root's named after the target, each other "<part>-<version>.stpx", and the reader
// following the root's references finds every product once and every occurrence with its
// placement as in the one-file export; in mode 4 only the root's file, whose references name no
// file.
TEST_F(XmlDataSet, AssemblyModesGiveOneFileOrOneFilePerProduct) {
  for (const char* name : {"two-level-assembly", "demo", "single-part"}) {
    const QORDXDesign design = Design(name);
    ASSERT_TRUE(design);
    for (const int level : {1, 3}) {
      Set("xml_schema", kLevels[level]);
      DataSetContent single;
      for (const char* mode : {"0", "2", "3", "4"}) {
        SCOPED_TRACE(std::string(name) + " " + kLevels[level] + " mode " + mode);
        Set("assembly_mode", mode);
        fs::create_directories(dir_ / "out");
        ASSERT_EQ(Export(design, Path("out/x.stpx")), S_OK);
        const std::map<std::string, std::string> files = readback::OutputFiles(dir_ / "out");
        const auto xml = Checked(files, level, std::string(name) == "demo");
        // A single part's geometry, deferred in mode 4, is written all the same.
        if (std::string(name) == "single-part") EXPECT_TRUE(files.contains("bracket_Rep.stp"));
        std::set<std::string> xmlNames;
        for (const auto& [file, ps] : xml) xmlNames.insert(file);
        DataSetContent content;
        std::set<std::string> visited;
        Walk(xml, "x.stpx", visited, content);
        EXPECT_EQ(visited, xmlNames);
        std::set<std::string> expectedXml = {"x.stpx"};
        if (std::string(mode) == "3")
          for (const QORExchangeMemProduct_var& product : Memory(design).DesignProducts())
            if (const std::string id = product->Identifier().ToUTF8(); id != xml.at("x.stpx").parts.front().id)
              expectedXml.insert(id + (product->Version().IsEmpty() ? "" : "-" + product->Version().ToUTF8()) + ".stpx");
        EXPECT_EQ(xmlNames, expectedXml);
        if (std::string(mode) == "0") {
          single = content;
          EXPECT_EQ(single.parts.size(), Memory(design).DesignProducts().size());
        } else if (std::string(mode) == "4") {
          // The root's own level: its file, its parts' references without file.
          EXPECT_EQ(content.occurrences, single.occurrences);
          for (const xmlcheck::Part& part : xml.at("x.stpx").parts)
            if (part.id != xml.at("x.stpx").parts.front().id)
              EXPECT_TRUE(part.versions.at(0).views.at(0).documents.empty()) << part.id;
        } else {
          EXPECT_EQ(content.parts, single.parts);
          EXPECT_EQ(content.occurrences, single.occurrences);
        }
        fs::remove_all(dir_ / "out");
        EXPECT_EQ(Names(dir_ / "tmp"), std::set<std::string>{});
      }
    }
  }
}

// The two-level assembly with a second root (an assembly of the same pin) and a second product of
// the pin's identifier and version placed in the first root.
QORDXDesign TwoRootsDesign(const fs::path& file) {
  std::string text = readback::ReadAll(kDesigns / "two-level-assembly.json");
  const std::string products = "\"products\": [";
  text.replace(text.find(products), products.size(),
               "\"roots\": [\"hinge\", \"bracket\"],\n  \"products\": [\n"
               "    { \"id\": \"bracket\", \"version\": \"C\", \"name\": \"Bracket\",\n"
               "      \"instances\": [ { \"id\": \"pin.9\", \"product\": \"pin\", \"translation\": [0, 9, 0] } ] },\n"
               "    { \"key\": \"pin-b\", \"id\": \"pin\", \"version\": \"A\", \"name\": \"Other pin\", \"source\": 1,\n"
               "      \"representations\": [ { \"type\": \"BoundaryRepresentation\", \"name\": \"pinb\" } ] },");
  const std::string lastInstance = "\"translation\": [20.0, 0.0, 5.0]\n        }";
  text.replace(text.find(lastInstance), lastInstance.size(),
               lastInstance + ",\n        { \"id\": \"pin.3\", \"product\": \"pin-b\", \"translation\": [0, 0, 30] }");
  std::ofstream(file) << text;
  std::string error;
  QORDXDesign design = LoadDesignFile(file.string(), error);
  EXPECT_TRUE(design) << error;
  return design;
}

// Two roots in mode 3: with "RootFilePath" each root's file is its identifier, "-" and the
// option's name; without it, its identifier, "-" and the target's name. A second product of one
// identifier and version keeps a file of its own ("_1"), which the report names, and each pin
// occurrence is placed on the reference of its own product's file.
TEST_F(XmlDataSet, RootsAndProductsOfOneIdentifierEachGetAFile) {
  QORExchangeErr* sink = QORExchangeErr::CreateInstance();
  Set("xml_schema", kLevels[3]);
  const QORDXDesign design = TwoRootsDesign(dir_ / "roots.json");
  ASSERT_TRUE(design);
  Set("assembly_mode", "3");
  const std::set<std::string> parts = {"pin-A.stpx", "pin-A_1.stpx", "plate-A.stpx", "pin_Rep.stp", "pinb_Rep.stp",
                                       "plate_Rep.stp"};
  for (const bool option : {true, false}) {
    SCOPED_TRACE(option ? "RootFilePath" : "target");
    sink->Clear();
    fs::create_directories(dir_ / "out");
    QORListValQORUnicodeString keys, values;
    if (option) {
      keys.Append(QORUnicodeString("RootFilePath"));
      values.Append(QORUnicodeString("/elsewhere/top.stp"));
    }
    ASSERT_EQ(Export(design, Path("out/x.stpx"), keys, values), S_OK);
    const std::string root = option ? "top.stpx" : "x.stpx";
    std::set<std::string> expected = parts;
    expected.insert({"hinge-B-" + root, "bracket-C-" + root});
    EXPECT_EQ(Names(dir_ / "out"), expected);
    const auto xml = Checked(readback::OutputFiles(dir_ / "out"), 3);
    DataSetContent content;
    std::set<std::string> visited;
    Walk(xml, "hinge-B-" + root, visited, content);
    Walk(xml, "bracket-C-" + root, visited, content);
    EXPECT_EQ(content.parts, (std::multiset<std::string>{"bracket", "hinge", "pin", "pin", "plate"}));
    EXPECT_EQ(content.occurrences.size(), 5u);
    // pin.3 is placed on the reference of the second pin's file.
    const xmlcheck::ProductStructure& hinge = xml.at("hinge-B-" + root);
    std::map<std::string, std::string> fileOfOccurrence;
    for (const xmlcheck::Usage& usage : hinge.usages) {
      const xmlcheck::PartView* view = nullptr;
      for (const xmlcheck::Part& part : hinge.parts)
        for (const xmlcheck::PartView& v : part.versions.at(0).views)
          if (v.uid == usage.childView) view = &v;
      ASSERT_NE(view, nullptr);
      ASSERT_EQ(view->documents.size(), 1u);
      fileOfOccurrence[hinge.OccurrenceByUid(usage.occurrence)->id] = hinge.FileByUid(view->documents[0].assigned)->locationId;
    }
    EXPECT_EQ(fileOfOccurrence, (std::map<std::string, std::string>{
                                    {"plate.1", "plate-A.stpx"}, {"pin.1", "pin-A.stpx"}, {"pin.2", "pin-A.stpx"}, {"pin.3", "pin-A_1.stpx"}}));
    bool said = false;
    for (const QORExchangeErr::Message& m : sink->GetMessages()) said = said || m.Render().ToUTF8().find("pin-A_1.stpx") != std::string::npos;
    EXPECT_TRUE(said);
    fs::remove_all(dir_ / "out");
  }
  // A folder in the way of a part's file fails the save, which leaves no file of it.
  fs::create_directories(dir_ / "out" / "pin-A_1.stpx");
  EXPECT_TRUE(FAILED(Export(design, Path("out/x.stpx"))));
  EXPECT_EQ(Names(dir_ / "out"), std::set<std::string>{"pin-A_1.stpx"});
  EXPECT_EQ(Names(dir_ / "tmp"), std::set<std::string>{});
  QORExchangeErr::DeleteInstance();
}

// "x.stpa" with stpa_with_stpx=1, in the assembly modes and under the compress setting: one archive
// and nothing else in the folder, whose "stpa.ini" names "x.stpx" and which holds every XML and
// geometry file of the save, each valid, none compressed; a failed save leaves no archive.
TEST_F(XmlDataSet, AnStpaTargetIsOneArchiveOfTheDataSet) {
  const QORDXDesign design = Design("two-level-assembly");
  Set("stpa_with_stpx", "1");
  Set("xml_schema", kLevels[3]);
  const std::set<std::string> geometry = {"pin_Rep.stp", "plate_Rep.stp"};
  for (const char* mode : {"0", "3"})
    for (const char* compress : {"0", "1"}) {
      SCOPED_TRACE(std::string("mode ") + mode + " compress " + compress);
      Set("assembly_mode", mode);
      Set("compress", compress);
      fs::create_directories(dir_ / "out");
      ASSERT_EQ(Export(design, Path("out/x.stpa")), S_OK);
      EXPECT_EQ(Names(dir_ / "out"), std::set<std::string>{"x.stpa"});
      const std::map<std::string, std::string> members = Members(dir_ / "out", "x.stpa");
      std::set<std::string> names, expected = geometry;
      for (const auto& [name, text] : members) names.insert(name);
      expected.insert({"stpa.ini", "x.stpx"});
      if (std::string(mode) == "3") expected.insert({"pin-A.stpx", "plate-A.stpx"});
      EXPECT_EQ(names, expected);
      const std::string ini = members.count("stpa.ini") ? members.at("stpa.ini") : "";
      EXPECT_TRUE(std::regex_search(ini, std::regex(R"(\[root files\][\s\S]*Names\s*=\s*x\.stpx)"))) << ini;
      Checked(members, 3);
      fs::remove_all(dir_ / "out");
      EXPECT_EQ(Names(dir_ / "tmp"), std::set<std::string>{});
    }
  // A folder in the archive's way fails the save and leaves only that folder.
  Set("compress", "0");
  fs::create_directories(dir_ / "out" / "x.stpa");
  EXPECT_TRUE(FAILED(Export(design, Path("out/x.stpa"))));
  EXPECT_EQ(Names(dir_ / "out"), std::set<std::string>{"x.stpa"});
  EXPECT_TRUE(fs::is_directory(dir_ / "out" / "x.stpa"));
  EXPECT_EQ(Names(dir_ / "tmp"), std::set<std::string>{});
}

// "QORSTEP_SG": the example host reports the occurrence paths and products of the export.
TEST_F(XmlDataSet, TheAssemblyGraphCountsOccurrencesAndProducts) {
  const std::string design = (kDesigns / "two-level-assembly.json").string();
  for (const char* mode : {"0", "3"}) {
    const hosttest::HostRun run = hosttest::RunHost(
        "QORSTEP_SG=1", std::string("--set assembly_mode=") + mode + " " + design + " " + Path(std::string("sg") + mode + ".stpx"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("nb_occurrences_sg : 4"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("nb_products_sg : 3"), std::string::npos) << run.output;
  }
  const hosttest::HostRun quiet = hosttest::RunHost("", design + " " + Path("quiet.stpx"));
  ASSERT_EQ(quiet.exitCode, 0) << quiet.output;
  EXPECT_EQ(quiet.output.find("nb_products_sg"), std::string::npos) << quiet.output;
}

// "QORStepXMLExport_NoXMLForPart" in mode 3: the parts with geometry get no XML file of their own
// and the assembly's references name their geometry files; in mode 0 it changes nothing.
TEST_F(XmlDataSet, WithoutXmlForPartsAssembliesReferToTheirGeometryFiles) {
  const testenv::ScopedEnv noXml("QORStepXMLExport_NoXMLForPart", true);
  const QORDXDesign design = Design("two-level-assembly");
  Set("xml_schema", kLevels[3]);
  for (const char* mode : {"3", "0"}) {
    SCOPED_TRACE(mode);
    Set("assembly_mode", mode);
    fs::create_directories(dir_ / "out");
    ASSERT_EQ(Export(design, Path("out/x.stpx")), S_OK);
    EXPECT_EQ(Names(dir_ / "out"), (std::set<std::string>{"x.stpx", "pin_Rep.stp", "plate_Rep.stp"}));
    const auto xml = Checked(readback::OutputFiles(dir_ / "out"), 3);
    const xmlcheck::ProductStructure& ps = xml.at("x.stpx");
    EXPECT_EQ(ps.parts.size(), 3u);
    std::set<std::string> named;
    for (const xmlcheck::File& file : ps.files) named.insert(file.locationId);
    EXPECT_EQ(named, (std::set<std::string>{"pin_Rep.stp", "plate_Rep.stp"}));
    fs::remove_all(dir_ / "out");
  }
}
