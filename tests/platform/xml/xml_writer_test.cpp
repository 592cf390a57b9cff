// The platform's XML writer, read back by libxml2's parser (tests/checks XmlRead).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "QORIXMLPPWriter.h"
#include "checks/XmlRead.h"
#include "module/WriteFaults.h"

namespace fs = std::filesystem;

namespace {

// Drives the XML writer through its factory and output sources, and judges it by the HRESULTs, the
// files left on disk and what a separate parser reads back. One helper writes a fixed sample and a
// matching one checks the parsed result, so memory and file output face the same expectations. The
// sample leaves its root element open, and each test decides how the document ends: EndElement and
// Flush, EndDocument, or release without an end.
const QORUnicodeString kNone;

QORIXMLPPFactory_var Factory() {
  QORIXMLPPFactory_var factory;
  // ASSERT_EQ only compiles in functions returning void, so the helpers that return a value use
  // EXPECT_EQ and carry on after a failure.
  EXPECT_EQ(CreateQORIXMLPPFactory(CLSID_XML4C5_PP, factory), S_OK);
  return factory;
}

QORIXMLPPWriter_var WriterOn(const QORIXMLPPOutputSource_var& source) {
  QORIXMLPPWriter_var writer;
  EXPECT_EQ(Factory()->CreateWriter(source, {"QOREncoding"}, {"UTF-8"}, writer), S_OK);
  return writer;
}

QORIXMLPPWriter_var FileWriter(const std::string& path) {
  QORIXMLPPOutputSource_var source;
  EXPECT_EQ(Factory()->CreateFileOutputSource(path.c_str(), source), S_OK);
  return WriterOn(source);
}

// <r a="..." b=""> text <e/> raw </r> with texts that need escaping.
void WriteSample(QORIXMLPPWriter& w, const QORUnicodeString& text) {
  ASSERT_EQ(w.StartDocument(kNone, kNone), S_OK);
  ASSERT_EQ(w.StartElement(kNone, kNone, "n0:r"), S_OK);
  // "z" goes before "a" so that a writer sorting its attributes would fail the order check.
  ASSERT_EQ(w.WriteAttribute("z", "1 < 2 & \"3\"", kNone, kNone), S_OK);
  ASSERT_EQ(w.WriteAttribute("a", "", kNone, kNone), S_OK);
  ASSERT_EQ(w.StartElement(kNone, kNone, "t"), S_OK);
  ASSERT_EQ(w.WriteText(text), S_OK);
  ASSERT_EQ(w.EndElement(), S_OK);
  ASSERT_EQ(w.StartElement(kNone, kNone, "e"), S_OK);
  ASSERT_EQ(w.EndElement(), S_OK);
  // Raw text brings its own markup: escaped again, it would come back as characters instead of a
  // child element. The root is still open after this.
  ASSERT_EQ(w.WriteRawText("<raw k=\"v\">as is &amp; kept</raw>"), S_OK);
}

void ExpectSample(const xmlcheck::Document& doc, const std::string& text) {
  EXPECT_EQ(doc.root.name, "n0:r");
  // Stops here on a wrong count, as the next lines index both attributes.
  ASSERT_EQ(doc.root.attributes.size(), 2u);
  EXPECT_EQ(doc.root.attributes[0], (std::pair<std::string, std::string>{"z", "1 < 2 & \"3\""}));
  EXPECT_EQ(doc.root.attributes[1], (std::pair<std::string, std::string>{"a", ""}));
  EXPECT_EQ(doc.root.ChildNames(), (std::vector<std::string>{"t", "e", "raw"}));
  EXPECT_EQ(doc.root.Child("t")->text, text);
  // The parser undoes one level of escaping, so "&amp;amp;" in the output would show up here as
  // "&amp;".
  EXPECT_EQ(doc.root.Child("raw")->text, "as is & kept");
  EXPECT_EQ(doc.root.Child("raw")->AttrOr("k"), "v");
}

class XmlWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("xml_writer_" + std::to_string(::getpid()));
    // A process id can recur, and an aborted run skips TearDown, so leftovers are removed first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  // Bare file names in no guaranteed order; the tests compare with one name at most.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    return names;
  }
  fs::path dir_;
};

TEST_F(XmlWriter, WritesUtf8AttributesInOrderEscapedTextAndRawText) {
  const std::string text = "a < b & c > d, \"Société\" 'Ærø'";
  // In memory: the markup alone, no declaration even when the document is started.
  QORXMLPPMemoryBuffer buffer;
  QORIXMLPPOutputSource_var memory;
  ASSERT_EQ(Factory()->CreateMemoryOutputSource(buffer, memory), S_OK);
  const QORIXMLPPWriter_var m = WriterOn(memory);
  WriteSample(*m, text.c_str());
  // Closes the root that WriteSample left open.
  ASSERT_EQ(m->EndElement(), S_OK);
  ASSERT_EQ(m->Flush(), S_OK);
  EXPECT_TRUE(buffer.Bytes().starts_with("<n0:r ")) << buffer.Bytes();
  EXPECT_NE(buffer.Bytes().find("<raw k=\"v\">as is &amp; kept</raw>"), std::string::npos) << buffer.Bytes();
  ExpectSample(xmlcheck::ReadText(buffer.Bytes()), text);

  // In a file: the declaration, and the end of document closes what is open.
  const QORIXMLPPWriter_var f = FileWriter(Path("a.xml"));
  WriteSample(*f, text.c_str());
  // Until EndDocument succeeds, nothing may appear under the target name.
  EXPECT_FALSE(fs::exists(Path("a.xml")));
  ASSERT_EQ(f->EndDocument(), S_OK);
  const xmlcheck::Document doc = xmlcheck::ReadFile(Path("a.xml"));
  EXPECT_TRUE(doc.declared);
  EXPECT_EQ(doc.encoding, "UTF-8");
  ExpectSample(doc, text);
  // The finished file stands alone: no working file stays beside it.
  EXPECT_EQ(Files(), std::vector<std::string>{"a.xml"});
  EXPECT_EQ(f->EndDocument(), E_UNEXPECTED);
}

TEST_F(XmlWriter, AFileIsPutInPlaceOnlyByASuccessfulEnd) {
  std::ofstream(Path("kept.xml")) << "old";
  {  // released before its end
    const QORIXMLPPWriter_var w = FileWriter(Path("kept.xml"));
    WriteSample(*w, "x");
  }
  {  // a write that fails on the way, as on a full disk
    const QORIXMLPPWriter_var w = FileWriter(Path("kept.xml"));
    // The loop below offers up to 200 * 1024 = 204800 bytes against a limit of 65536, so it must
    // run into it.
    const writefaults::FileSizeLimit limit(64 * 1024);
    ASSERT_EQ(w->StartDocument(kNone, kNone), S_OK);
    ASSERT_EQ(w->StartElement(kNone, kNone, "r"), S_OK);
    const QORUnicodeString block(std::string(1024, 'x'));
    HRESULT hr = S_OK;
    for (int i = 0; i < 200 && SUCCEEDED(hr); ++i) hr = w->WriteText(block);
    // The end has to report failure whichever write hit the limit.
    EXPECT_EQ(w->EndDocument(), E_FAIL);
  }
  std::ifstream in(Path("kept.xml"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
  // Neither attempt may leave a partial file next to the old one.
  EXPECT_EQ(Files(), std::vector<std::string>{"kept.xml"});
}

TEST_F(XmlWriter, RefusesWhatItCannotWrite) {
  QORIXMLPPFactory_var none;
  EXPECT_EQ(CreateQORIXMLPPFactory(QORParseGuid("{00000000-0000-0000-0000-000000000001}"), none), E_INVALIDARG);
  EXPECT_FALSE(none);
  QORIXMLPPOutputSource_var source;
  EXPECT_EQ(Factory()->CreateFileOutputSource("", source), E_INVALIDARG);
  // Making the source does not check the directory; the failure surfaces when the writer is
  // created.
  ASSERT_EQ(Factory()->CreateFileOutputSource(Path("missing/a.xml").c_str(), source), S_OK);
  QORIXMLPPWriter_var writer;
  EXPECT_EQ(Factory()->CreateWriter(source, {"QOREncoding"}, {"UTF-8"}, writer), E_FAIL);
  EXPECT_FALSE(writer);
  ASSERT_EQ(Factory()->CreateFileOutputSource(Path("a.xml").c_str(), source), S_OK);
  EXPECT_EQ(Factory()->CreateWriter(source, {"QOREncoding"}, {"ISO-8859-1"}, writer), E_INVALIDARG);
  EXPECT_EQ(Factory()->CreateWriter(nullptr, {}, {}, writer), E_INVALIDARG);
  // Out of order.
  ASSERT_EQ(Factory()->CreateWriter(source, {}, {}, writer), S_OK);
  // No element has been started yet, so there is nothing to close or to give an attribute to.
  EXPECT_EQ(writer->EndElement(), E_UNEXPECTED);
  EXPECT_EQ(writer->WriteAttribute("a", "b", kNone, kNone), E_UNEXPECTED);
  // Releases the unfinished writer before the directory is listed, since only then must no trace
  // of it remain.
  writer = nullptr;
  EXPECT_TRUE(Files().empty());
}

}  // namespace
