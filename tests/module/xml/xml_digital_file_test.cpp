// Digital files and their data formats: the table of formats by kind and version, and the files
// and shared format properties of a data container as written, read back.
#include "QORStepXMLVocabulary.h"
#include "XmlTestSupport.h"

namespace {

using xmltest::Service;
using xmltest::Written;

class XmlDataFormat : public xmltest::XmlTest {};

TEST_F(XmlDataFormat, KindAndVersionGiveNameCodeAndExtension) {
  struct Case {
    const char* kind;
    const char* version;
    bool compress;
    const char *name, *code, *extension;  // "(kept)" where the caller's text stays
  };
  const Case cases[] = {
      {"STEP", "AP203+ext", false, "STEP AP203", "ISO 8859-1", "stp"},
      {"step", "ap214ed3", false, "STEP AP214 E3", "ISO 8859-1", "stp"},
      {"STEP", "AP242Ed2", true, "STEP AP242 E2", "compressed ISO 8859-1", "stpZ"},
      // Edition 4 has no name of its own: the protocol's without edition.
      {"STEP", "AP242Ed4", false, "STEP AP242", "ISO 8859-1", "stp"},
      {"STEP", "AP999", false, "(kept)", "ISO 8859-1", "stp"},
      {"stepxml", "", false, "ISO 10303-242 Domain Model XML", "UTF-8", "stpx"},
      {"STEPXML", "", true, "ISO 10303-242 Domain Model XML", "compressed UTF-8", "stpxZ"},
      {"IFC", "", true, "IFC", "ISO 8859-1", "ifc"},
      {"DOCX", "", false, "MS Word", "binary", "(kept)"},
      {"Bryl_Mosk", "", false, "Orvane Mosk", "binary", "mosk"},
      {"", "", false, "(kept)", "(kept)", "(kept)"},
      {"ZIP", "", false, "(kept)", "(kept)", "(kept)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.version + (c.compress ? " compressed" : ""));
    Set("compress", c.compress ? "1" : "0");
    QORUnicodeString name("(kept)"), code("(kept)"), extension("(kept)");
    EXPECT_EQ(GetStepXMLDataFormat(c.kind, c.version, name, code, extension), S_OK);
    EXPECT_EQ(name.ToUTF8(), c.name);
    EXPECT_EQ(code.ToUTF8(), c.code);
    EXPECT_EQ(extension.ToUTF8(), c.extension);
  }
}

// Two files of one format share its format property; a file's name and folder come from its
// path; without format no property is made; geometry kinds classify the content once per kind.
TEST_F(XmlDataFormat, DigitalFilesShareTheirFormatProperty) {
  auto s = Service();
  const QORStepXMLNode dc = s->GetDataContainerNode();
  const QORStepXMLNode first = s->CreateDigitalFile(dc, "/data/parts/plate_Rep.stp", "geometry", "STEP AP242 E2",
                                                    "ISO 8859-1", {3, 4});
  const QORStepXMLNode second = s->CreateDigitalFile(dc, "pin_Rep.stp", "geometry", "STEP AP242 E2", "ISO 8859-1", {3});
  const QORStepXMLNode bare = s->CreateDigitalFile(dc, "notes.txt", "an own type", "", "", {});
  EXPECT_TRUE(s->CreateDigitalFile(QORStepXMLNode(), "x.stp", "geometry", "", "", {}).IsNull());
  ASSERT_FALSE(first.IsNull() || second.IsNull() || bare.IsNull());

  const xmlcheck::Element container = Written(dc);
  std::vector<const xmlcheck::Element*> files = container.ChildrenNamed("File"), properties =
                                                                                  container.ChildrenNamed("FormatProperty");
  ASSERT_EQ(files.size(), 3u);
  ASSERT_EQ(properties.size(), 1u);
  EXPECT_EQ(properties[0]->Child("DataFormat")->Child("ClassString")->text, "STEP AP242 E2");
  EXPECT_EQ(properties[0]->Child("CharacterCode")->Child("ClassString")->text, "ISO 8859-1");
  const std::string format = properties[0]->AttrOr("uid");
  EXPECT_TRUE(format.starts_with("FP__"));
  struct Expected {
    const char *name, *folder;
    bool formatted;
    std::size_t kinds;
  };
  const Expected expected[] = {{"plate_Rep.stp", "/data/parts", true, 2}, {"pin_Rep.stp", ".", true, 1},
                               {"notes.txt", ".", false, 0}};
  for (std::size_t i = 0; i < 3; ++i) {
    const xmlcheck::Element& f = *files[i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(f.AttrOr("xsi:type"), "n0:DigitalFile");
    EXPECT_TRUE(f.AttrOr("uid").starts_with("DF__"));
    EXPECT_EQ(f.Child("FileFormat") ? f.Child("FileFormat")->AttrOr("uidRef") : "", expected[i].formatted ? format : "");
    EXPECT_EQ(f.Child("Id")->Child("Identifier")->AttrOr("id"), expected[i].name);
    const xmlcheck::Element& item = *f.Child("Locations")->Child("ExternalItem");
    EXPECT_EQ(item.Child("Id")->AttrOr("id"), expected[i].name);
    EXPECT_EQ(item.Child("Source")->Child("IdentifierString")->text, expected[i].folder);
    const xmlcheck::Element* content = f.Child("FileContent");
    EXPECT_EQ(content ? content->Child("GeometryTypes")->ChildrenNamed("Classification").size() : 0u, expected[i].kinds);
  }
  EXPECT_EQ(files[0]->Child("FileType")->Child("ClassString")->text, "geometry");
  EXPECT_NE(files[2]->Child("FileType")->Child("Class"), nullptr);  // no reference data: a class
  // "exact geometry" is classified once, for both files.
  EXPECT_EQ(files[0]->Child("FileContent")->Child("GeometryTypes")->children[0].AttrOr("uidRef"),
            files[1]->Child("FileContent")->Child("GeometryTypes")->children[0].AttrOr("uidRef"));
}

}  // namespace
