// Writing trees: the schema's child order, the text of every element, and files that are written
// whole or not at all.
#include <fstream>

#include "module/WriteFaults.h"
#include "XmlTestSupport.h"

namespace {

using xmltest::Written;

QORStepXMLNode Tree(const char* name, std::initializer_list<const char*> children, const char* type = nullptr) {
  const QORStepXMLNode e(name);
  if (type) e.SetAttribute("xsi:type", type);
  int i = 0;
  for (const char* c : children) {
    const QORStepXMLNode child(c);
    child.SetText(QORUnicodeString(std::to_string(i++)));
    e.AddChild(child);
  }
  return e;
}

// Children are written in the schema's order under the tags and types the order tables know, and
// only those it lists; elsewhere in their own order. Same-name children keep theirs.
TEST(XmlSerialise, WritesChildrenInTheSchemasOrder) {
  struct Case {
    QORStepXMLNode tree;
    std::vector<std::string> names, texts;
  } cases[] = {
      {Tree("PartVersion", {"Views", "Id", "Description", "Id"}), {"Description", "Id", "Id", "Views"}, {"2", "1", "3", "0"}},
      {Tree("RepresentationContext", {"Items", "Description", "Units", "DimensionCount"}),
       {"Units", "Items", "DimensionCount"},
       {"2", "0", "3"}},
      {Tree("PropertyValue", {"Unit", "Name", "ValueComponent"}, "n0:NumericalValue"),
       {"Name", "Unit", "ValueComponent"},
       {"1", "0", "2"}},
      {Tree("PropertyValue", {"Unit", "Name"}, "n0:Other"), {"Unit", "Name"}, {"0", "1"}},
      {Tree("PartView", {"AssemblyType", "ViewOccurrenceRelationship", "Occurrence", "InitialContext", "ClassifiedAs"},
            "n0:AssemblyDefinition"),
       {"ClassifiedAs", "InitialContext", "Occurrence", "ViewOccurrenceRelationship", "AssemblyType"},
       {"4", "3", "2", "1", "0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tree.GetName().ToUTF8());
    const xmlcheck::Element e = Written(c.tree);
    EXPECT_EQ(e.ChildNames(), c.names);
    std::vector<std::string> texts;
    for (const xmlcheck::Element& child : e.children) texts.push_back(child.text);
    EXPECT_EQ(texts, c.texts);
  }
  // The tree itself is not reordered.
  EXPECT_EQ(cases[0].tree.GetFirstChild().GetName(), "Views");
}

TEST(XmlSerialise, WritesEveryElementItsAttributesAndItsText) {
  const QORStepXMLNode root("n0:r");
  root.SetAttribute("xmlns", "");
  root.SetAttribute("b", "x & \"y\"");
  const QORStepXMLNode empty("Empty");
  empty.SetText("");
  root.AddChild(empty);
  const QORStepXMLNode text("Text");
  text.SetText("<&> Ünïcödé");
  root.AddChild(text);
  // Deep enough to break a recursive writer's stack.
  QORStepXMLNode deepest = root;
  for (int i = 0; i < 200000; ++i) {
    const QORStepXMLNode d("d");
    deepest.AddChild(d);
    deepest = d;
  }
  deepest.SetText("bottom");
  QORListValQORStepXMLNode one;
  one.Append(root);
  const std::string written = QORStepXMLWriterService::WriteNodesToText(one).ToUTF8();
  EXPECT_TRUE(written.starts_with("<n0:r xmlns=\"\" b=\"x &amp; &quot;y&quot;\"><Empty/><Text>&lt;&amp;&gt; Ünïcödé</Text><d>"))
      << written.substr(0, 200);
  EXPECT_TRUE(written.ends_with("</d></d></n0:r>"));
  EXPECT_EQ(written.size(), written.find("<d>") + 200000 * 7 + std::string("bottom</n0:r>").size());
  EXPECT_EQ(QORStepXMLWriterService::WriteNodesToText({}), "");
  EXPECT_EQ(QORStepXMLWriterService::WriteNode(nullptr, one), E_INVALIDARG);
  EXPECT_EQ(QORStepXMLWriterService::WriteNode(QORStepXMLWriterService::CreateFileWriter("/nonexistent/a"), one),
            E_INVALIDARG);
}

class XmlWriteFile : public xmltest::XmlTest {};

// A root that is not a header and a data container, a missing folder, and a write that fails on
// the way (a full disk) all answer a failure and leave no file; an older file of that name stays.
TEST_F(XmlWriteFile, AFileIsWrittenWholeOrNotAtAll) {
  auto s = xmltest::Service();
  const QORStepXMLNode root = s->GetRootNode();
  ASSERT_EQ(QORStepXMLWriterService::WriteFile(root, Path("a.stpx")), S_OK);
  const xmlcheck::Document doc = xmlcheck::ReadFile(Path("a.stpx"));
  EXPECT_TRUE(doc.declared);
  EXPECT_EQ(doc.root.ChildNames(), (std::vector<std::string>{"Header", "DataContainer"}));

  const QORStepXMLNode one("n0:Uos"), three("n0:Uos");
  one.AddChild(QORStepXMLNode("Header"));
  for (const char* c : {"Header", "DataContainer", "DataContainer"}) three.AddChild(QORStepXMLNode(c));
  EXPECT_EQ(QORStepXMLWriterService::WriteFile(one, Path("b.stpx")), E_INVALIDARG);
  EXPECT_EQ(QORStepXMLWriterService::WriteFile(three, Path("b.stpx")), E_INVALIDARG);
  EXPECT_EQ(QORStepXMLWriterService::WriteFile(root, Path("missing/b.stpx")), E_INVALIDARG);

  // A document too big for the space left.
  const QORStepXMLNode dc = s->GetDataContainerNode();
  for (int i = 0; i < 5000; ++i) s->AddChildWithNestedValue(dc, "Part", "Name", "a part with a long enough name");
  std::ofstream(Path("full.stpx")) << "older";
  {
    const writefaults::FileSizeLimit limit(64 * 1024);
    EXPECT_EQ(QORStepXMLWriterService::WriteFile(root, Path("full.stpx")), E_FAIL);
  }
  std::ifstream in(Path("full.stpx"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "older");
  std::vector<std::string> files;
  for (const auto& e : xmltest::fs::directory_iterator(dir_)) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"a.stpx", "full.stpx"}));
}

}  // namespace
