// Whole AP242 XML exports through the export task, as a host runs them: every file checked
// against the ISO schemas by xmllint and read back by the tests' own reader, and its placements
// held against the Part 21 export of the same design.
#include <fstream>
#include <map>
#include <regex>

#include "QORBrylToStep.h"
#include "QORExchangeDesign.h"
#include "QORExchangeDesignFile.h"
#include "QORExchangeErr.h"
#include "QORStepOptions.h"
#include "QORTie.h"
#include "checks/StepCheck.h"
#include "checks/StepNav.h"
#include "checks/XsdCheck.h"
#include "module/ExampleHost.h"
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

// The file checked as the schema check asks, and its product structure.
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
  bool said = false;
  for (const QORExchangeErr::Message& m : sink->GetMessages()) said = said || m.Render() == "Impossible to save: x.stpx";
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

}  // namespace
