// The skeleton of every AP242 XML document, under each XML schema level and header setting,
// written and read back.
#include <regex>

#include "QORStepXMLVocabulary.h"
#include "VyxSysPackaging.h"
#include "XmlTestSupport.h"

namespace {

// Fixture for tests that judge the document as it lies on disk: what they compare has gone through
// the writer and the tests' own reader, not just the writer's node tree.
class XmlDocument : public xmltest::XmlTest {
 protected:
  // Names the header, writes the service's whole tree under that name in the test's folder, and
  // reads it back. Repeated calls with the default name write to the same path, so a result has to
  // be used before the next case writes.
  xmlcheck::ProductStructure WriteAndRead(QORStepXMLWriterService& s, const char* name = "doc.stpx") {
    // The header is part of the tree being written, so its name has to be set before the write.
    s.SetHeaderName(name);
    EXPECT_EQ(QORStepXMLWriterService::WriteFile(s.GetRootNode(), Path(name)), S_OK);
    const xmlcheck::Document doc = xmlcheck::ReadFile(Path(name));
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // entries that were reported.
    EXPECT_EQ(xmlcheck::CheckReferences(doc), std::vector<std::string>{});
    return xmlcheck::ReadProductStructure(doc);
  }
};

// The setting alone selects the namespaces, schema location and documentation text; the rest of
// the header is the same at each level.
TEST_F(XmlDocument, EachSchemaLevelHasItsNamespacesSchemaAndDocumentation) {
  const std::string bom1 = "http://standards.iso.org/iso/ts/10303/-3001/-ed-1/tech/xml-schema/bo_model";
  const std::string bom2 = "http://standards.iso.org/iso/ts/10303/-3001/-ed-2/tech/xml-schema/bo_model";
  const std::string dm3 = "http://standards.iso.org/iso/ts/10303/-4442/ed-3/tech/xml-schema/domain_model";
  // These strings are compared character by character. This one differs from the edition 3 name in
  // its scheme as well as its edition, and neither has the hyphen before "ed" that the bo_model
  // and common names carry.
  const std::string dm5 = "https://standards.iso.org/iso/ts/10303/-4442/ed-5/tech/xml-schema/domain_model";
  const std::string cmn1 = "http://standards.iso.org/iso/ts/10303/-3000/-ed-1/tech/xml-schema/common";
  const std::string cmn2 = "http://standards.iso.org/iso/ts/10303/-3000/-ed-2/tech/xml-schema/common";
  using Attributes = std::vector<std::pair<std::string, std::string>>;
  const std::string xsi = "http://www.w3.org/2001/XMLSchema-instance";
  struct Case {
    const char* setting;
    // A vector of pairs, so the order of the root's attributes is tested too. The last case
    // expects no "cmn" prefix at all.
    Attributes root;
    const char* versionAndDate;
  } cases[] = {
      {"QORSTEPXML_AP242Ed1",
       {{"xmlns:xsi", xsi}, {"xmlns:n0", bom1}, {"xmlns:cmn", cmn1}, {"xsi:schemaLocation", bom1 + " " + bom1 + "/bom.xsd"}},
       "1.2.0---2017-06-30"},
      {"QORSTEPXML_AP242Ed1TC1",
       {{"xmlns:xsi", xsi}, {"xmlns:n0", bom2}, {"xmlns:cmn", cmn2}, {"xsi:schemaLocation", bom2 + " " + bom2 + "/bom.xsd"}},
       "2.2---2020-09-30"},
      {"QORSTEPXML_AP242Ed3",
       {{"xmlns:xsi", xsi}, {"xmlns:n0", dm3}, {"xmlns:cmn", cmn2},
        {"xsi:schemaLocation", dm3 + " " + dm3 + "/DomainModel.xsd"}},
       "3.2---2024-01-11"},
      {"QORSTEPXML_AP242Ed4",
       {{"xmlns:xsi", xsi}, {"xmlns:n0", dm5}, {"xsi:schemaLocation", dm5 + " " + dm5 + "/DomainModel.xsd"}},
       "4.0---2025-10-20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    Set("xml_schema", c.setting);
    // Each case gets a new service, made once its setting is in place.
    auto s = xmltest::Service();
    const xmlcheck::ProductStructure ps = WriteAndRead(*s);
    EXPECT_EQ(ps.rootName, "n0:Uos");
    EXPECT_EQ(ps.rootAttributes, c.root);
    // The whole list is compared, so exactly one documentation entry is allowed: the fixed text
    // followed by the case's version and date.
    EXPECT_EQ(ps.header.documentation,
              std::vector<std::string>{std::string("MBx-IF Rec.Pracs.---AP242 Domain Model XML Assembly Structure---") +
                                       c.versionAndDate});
    // Built from the packaging function at run time, so the expectation follows the version of the
    // build.
    const std::string system = std::string("Orvane Platform ") + VyxSysGetPackagingVersionLongName();
    EXPECT_EQ(ps.header.preprocessor, system);
    EXPECT_EQ(ps.header.originatingSystem, system);
    EXPECT_EQ(ps.header.name, "doc.stpx");
    // regex_match has to cover the whole text, so a fraction of a second or an offset in place of
    // "Z" fails. Only the form is tested, not the time itself.
    EXPECT_TRUE(std::regex_match(ps.header.timeStamp, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")))
        << ps.header.timeStamp;
  }
}

// An empty setting and "none" in any of the three spellings used here count as not set. Author and
// Authorization then disappear from the header, while Organization stays and falls back to
// "Example Organisation": the second case gives "None" and "NONE", yet still expects that name.
TEST_F(XmlDocument, TheHeaderNamesWhatTheSettingsName) {
  struct Case {
    const char* author;
    const char* organization;
    const char* authorization;
    // Element names in written order: Author comes before Organization, Authorization just before
    // Documentation.
    std::vector<std::string> children;
    const char* writtenOrganization;
  } cases[] = {
      {"", "", "", {"Name", "TimeStamp", "Organization", "PreprocessorVersion", "OriginatingSystem", "Documentation"},
       "Example Organisation"},
      {"None", "NONE", "x",
       {"Name", "TimeStamp", "Organization", "PreprocessorVersion", "OriginatingSystem", "Authorization", "Documentation"},
       "Example Organisation"},
      {"J. Doe", "Works", "none",
       {"Name", "TimeStamp", "Author", "Organization", "PreprocessorVersion", "OriginatingSystem", "Documentation"},
       "Works"},
  };
  // All three settings are set in each round, so no value carries over from the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.author) + "/" + c.organization + "/" + c.authorization);
    Set("author", c.author);
    Set("organization", c.organization);
    Set("authorization", c.authorization);
    auto s = xmltest::Service();
    const xmlcheck::ProductStructure ps = WriteAndRead(*s);
    EXPECT_EQ(ps.header.children, c.children);
    EXPECT_EQ(ps.header.organization, c.writtenOrganization);
    // Where no author is expected, the list of children above already proves its absence.
    if (std::string(c.author) == "J. Doe") {
      EXPECT_EQ(ps.header.author, "J. Doe");
    }
    if (std::string(c.authorization) == "x") {
      EXPECT_EQ(ps.header.authorization, "x");
    }
  }
}

// The exchange context opens the data container with its millimetre unit and the producing
// organisation of the settings, whose name keeps its accented letters.
TEST_F(XmlDocument, TheDataContainerOpensWithTheExchangeContext) {
  Set("ProducerOrganizationName", "Société d'Études Æsir");
  Set("ProducerOrganizationId", "etudes.example");
  auto s = xmltest::Service();
  // The product structure returned by WriteAndRead is dropped because this test needs the raw
  // elements; the path repeats that method's default name.
  const xmlcheck::Document doc = [&] {
    WriteAndRead(*s);
    return xmlcheck::ReadFile(Path("doc.stpx"));
  }();
  const xmlcheck::Element& dc = *doc.root.Child("DataContainer");
  // The empty default namespace keeps unprefixed child names out of any namespace.
  EXPECT_EQ(dc.attributes, (std::vector<std::pair<std::string, std::string>>{{"xmlns", ""}, {"xsi:type", "n0:AP242DataContainer"}}));
  // This order is what the indexes 0, 1 and 2 into the children below rely on.
  EXPECT_EQ(dc.ChildNames(), (std::vector<std::string>{"ExchangeContext", "Unit", "Organization"}));
  const xmlcheck::Element& context = dc.children[0];
  EXPECT_EQ(context.AttrOr("uid"), "EC__0");
  EXPECT_EQ(context.ChildNames(),
            (std::vector<std::string>{"DefaultLanguage", "DefaultUnit", "Description", "IdentificationContext"}));
  EXPECT_EQ(context.Child("DefaultLanguage")->text, "en-US");
  // The link is tested by comparing the two ends, so the unit's uid may change without breaking
  // the test.
  EXPECT_EQ(context.Child("DefaultUnit")->AttrOr("uidRef"), dc.children[1].AttrOr("uid"));
  EXPECT_EQ(context.Child("Description")->Child("CharacterString")->text,
            "AP242 Domain Model XML Assembly Structure exchange");
  EXPECT_EQ(dc.children[1].ChildNames(), (std::vector<std::string>{"Kind", "Name", "Prefix"}));
  EXPECT_EQ(dc.children[1].Child("Prefix")->Child("ClassString")->text, "milli");
  const xmlcheck::Element& organization = dc.children[2];
  EXPECT_EQ(context.Child("IdentificationContext")->AttrOr("uidRef"), organization.AttrOr("uid"));
  EXPECT_EQ(organization.AttrOr("uid"), "O__3");  // made with a uid, then given its own
  EXPECT_EQ(organization.Child("Id")->AttrOr("id"), "etudes.example");
  EXPECT_EQ(organization.Child("Name")->Child("CharacterString")->text, "Société d'Études Æsir");
  EXPECT_EQ(organization.Child("OrganizationTypes")->Child("ClassString")->text, "company");
  EXPECT_EQ(ProducerOrganizationName(), "Société d'Études Æsir");

  // A second skeleton in the same service starts again at EC__0 and finds the unit and the
  // organisation it made before: a service serves one document.
  ASSERT_EQ(s->InitDocument(), S_OK);
  // Fetched anew, because the container read above belongs to the file of the first skeleton. This
  // part looks at the node tree only and writes nothing.
  const QORStepXMLNode again = s->GetDataContainerNode();
  // Just the exchange context: the unit and organisation are found again but not added to the new
  // container, so the reference to O__3 below has no target inside it.
  EXPECT_EQ(again.GetNbChildren(), 1);
  EXPECT_EQ(again.GetFirstChild().GetAttribute("uid"), "EC__0");
  EXPECT_EQ(again.GetFirstChild().GetChild("IdentificationContext").GetAttribute("uidRef"), "O__3");
}

}  // namespace
