// The AP242 XML reader and the schema validation on hand-written files whose answers are known.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "XmlRead.h"
#include "XsdCheck.h"

namespace {

const std::string kData = STEPCHECK_DATA_DIR;

std::string TempCopy(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + "xmlread_" + std::to_string(::getpid()) + "_" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Replaced(std::string text, const std::string& what, const std::string& by) {
  const auto at = text.find(what);
  EXPECT_NE(at, std::string::npos) << what;
  if (at != std::string::npos) text.replace(at, what.size(), by);
  return text;
}

TEST(XmlReader, ReadsTheProductStructureOfAHandWrittenFile) {
  const xmlcheck::Document doc = xmlcheck::ReadFile(kData + "/assembly_bom_ed2.stpx");
  EXPECT_TRUE(doc.declared);
  EXPECT_EQ(doc.encoding, "UTF-8");
  EXPECT_EQ(xmlcheck::CheckReferences(doc), std::vector<std::string>{});
  const xmlcheck::ProductStructure ps = xmlcheck::ReadProductStructure(doc);
  EXPECT_EQ(ps.rootName, "n0:Uos");
  ASSERT_GE(ps.rootAttributes.size(), 4u);
  EXPECT_EQ(ps.rootAttributes[0].first, "xmlns:xsi");
  EXPECT_EQ(ps.rootAttributes[3].first, "xsi:schemaLocation");
  EXPECT_EQ(ps.header.name, "x.stpx");
  EXPECT_EQ(ps.header.organization, "Org");
  EXPECT_EQ(ps.header.documentation,
            std::vector<std::string>{"MBx-IF Rec.Pracs.---AP242 Domain Model XML Assembly Structure---2.2---2020-09-30"});
  ASSERT_EQ(ps.parts.size(), 2u);
  const xmlcheck::Part* hinge = ps.PartById("hinge");
  ASSERT_NE(hinge, nullptr);
  EXPECT_EQ(hinge->name, "Hinge");
  EXPECT_EQ(hinge->types, std::vector<std::string>{"assembly"});
  ASSERT_EQ(hinge->identifiers.size(), 1u);
  EXPECT_EQ(hinge->identifiers[0].role, "identification information");
  EXPECT_EQ(hinge->identifiers[0].context, "O__3");
  ASSERT_EQ(hinge->versions.size(), 1u);
  EXPECT_EQ(hinge->versions[0].id, "B");
  ASSERT_EQ(hinge->versions[0].views.size(), 1u);
  EXPECT_EQ(hinge->versions[0].views[0].type, "n0:AssemblyDefinition");
  EXPECT_EQ(hinge->versions[0].views[0].assemblyType, "design assembly");
  EXPECT_EQ(hinge->versions[0].views[0].initialContext, "VC__10");

  ASSERT_EQ(ps.usages.size(), 1u);
  const xmlcheck::Usage& u = ps.usages[0];
  EXPECT_EQ(u.description, "Pin left");
  EXPECT_EQ(u.relationType, "next assembly occurrence");
  EXPECT_EQ(u.parentView, "PV__9");
  EXPECT_EQ(u.childView, "PV__15");
  EXPECT_EQ(ps.OwnerOfView(u.childView).first->id, "pin");
  ASSERT_NE(ps.OccurrenceByUid(u.occurrence), nullptr);
  EXPECT_EQ(ps.OccurrenceByUid(u.occurrence)->id, "pin.1");
  EXPECT_TRUE(u.placed);
  EXPECT_EQ(u.rotation, (std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(u.translation, (std::array<double, 3>{-20, 0, 5}));
}

TEST(XmlReader, FindsEveryReferenceFault) {
  const std::string good = Bytes(kData + "/assembly_bom_ed2.stpx");
  struct Case {
    const char* what;
    std::string text;
    const char* fault;
  } cases[] = {
      {"a uidRef to nothing", Replaced(good, "uidRef=\"SO__21\"", "uidRef=\"SO__99\""), "uidRef 'SO__99'"},
      {"an idRoleRef to nothing", Replaced(good, "idRoleRef=\"C__5\" idContextRef=\"O__3\"/></Id><Name><CharacterString>Hinge",
                                           "idRoleRef=\"C__55\" idContextRef=\"O__3\"/></Id><Name><CharacterString>Hinge"),
       "idRoleRef 'C__55'"},
      {"an idContextRef to nothing", Replaced(good, "idContextRef=\"I__6\"", "idContextRef=\"I__66\""),
       "idContextRef 'I__66'"},
      {"a uid twice", Replaced(good, "<Part uid=\"Pa__11\">", "<Part uid=\"Pa__4\">"), "uid 'Pa__4'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> faults = xmlcheck::CheckReferences(xmlcheck::ReadText(c.text));
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
  }
}

TEST(XmlReader, RefusesWhatIsNotWellFormedOrNotANumber) {
  const std::string good = Bytes(kData + "/assembly_bom_ed2.stpx");
  EXPECT_THROW(xmlcheck::ReadText(Replaced(good, "</Header>", "</Headr>")), std::runtime_error);
  EXPECT_THROW(xmlcheck::ReadText(Replaced(good, "<Name>x.stpx</Name>", "<Name>a & b</Name>")), std::runtime_error);
  for (const char* bad : {"-20 0 inf", "-20 0", "-20 0 five"}) {
    SCOPED_TRACE(bad);
    const xmlcheck::Document doc =
        xmlcheck::ReadText(Replaced(good, "<TranslationVector>-20 0 5", std::string("<TranslationVector>") + bad));
    EXPECT_THROW(xmlcheck::ReadProductStructure(doc), std::runtime_error);
  }
}

// Each level's file validates against the schema the level asks for, and a file that breaks the
// schema does not: an element out of its order, a reference of the wrong kind (the business object
// model's keyrefs) and an identifier without its required role.
TEST(XsdCheck, ValidatesEachLevelAgainstItsSchema) {
  ASSERT_TRUE(std::filesystem::exists(STEPEXPORT_XSD_DIR "/bom_3001_ed2.xsd"));
  struct Case {
    const char* file;
    int level;
  } valid[] = {{"assembly_bom_ed1.stpx", 0}, {"assembly_bom_ed2.stpx", 1}, {"assembly_domain_ed3.stpx", 2},
               {"assembly_domain_ed5.stpx", 3}};
  for (const Case& c : valid) {
    SCOPED_TRACE(c.file);
    const xmlcheck::Validation v = xmlcheck::ValidateAgainstSchema(kData + "/" + c.file, c.level);
    EXPECT_TRUE(v.valid) << v.output;
    // A file of another level's namespaces is not valid there.
    EXPECT_FALSE(xmlcheck::ValidateAgainstSchema(kData + "/" + c.file, c.level == 3 ? 1 : 3).valid);
  }
  const std::string bom = Bytes(kData + "/assembly_bom_ed2.stpx");
  struct Broken {
    const char* what;
    std::string text;
    const char* message;
  } broken[] = {
      {"Name after PartTypes", Replaced(bom, "<Name><CharacterString>Pin</CharacterString></Name><PartTypes><ClassString>assembly</ClassString></PartTypes>",
                                        "<PartTypes><ClassString>assembly</ClassString></PartTypes><Name><CharacterString>Pin</CharacterString></Name>"),
       "PartTypes"},
      {"Related names a view", Replaced(bom, "<Related uidRef=\"SO__21\"/>", "<Related uidRef=\"PV__15\"/>"), "keyref"},
      {"an identifier without role", Replaced(bom, "id=\"hinge\" idRoleRef=\"C__5\"", "id=\"hinge\""), "idRoleRef"},
  };
  for (const Broken& b : broken) {
    SCOPED_TRACE(b.what);
    const std::string path = TempCopy("broken.stpx", b.text);
    const xmlcheck::Validation v = xmlcheck::ValidateAgainstSchema(path, 1);
    EXPECT_FALSE(v.valid);
    EXPECT_NE(v.output.find(b.message), std::string::npos) << v.output;
    std::filesystem::remove(path);
  }
}

}  // namespace
