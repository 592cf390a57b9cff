// The data container of an AP242 XML file written in slices on the platform's thread pool: the
// same bytes as the sequential write, for whole exports and for containers of every size.
#include <fstream>
#include <regex>

#include "QORDXThreadPool.h"
#include "QORExchangeDesign.h"
#include "QORMathTransformation.h"
#include "XmlTestSupport.h"
#include "checks/XsdCheck.h"
#include "module/ScopedEnv.h"

namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class XmlParallelWrite : public xmltest::XmlTest {};

// The suggested thread count of the platform's pool, set for the life of the guard.
struct SuggestedThreads {
  explicit SuggestedThreads(std::size_t n) { QORDXThreadPool::SetSuggestedThreadCount(n); }
  ~SuggestedThreads() { QORDXThreadPool::SetSuggestedThreadCount(0); }
};

// A root placing N parts, each used once, without geometry.
QORDXDesign ManyParts(int n) {
  QORExchangeDesignBuilder b("many");
  std::vector<QORExchangeMemProduct*> parts;
  for (int i = 0; i < n; ++i) parts.push_back(&b.AddProduct("part" + std::to_string(i), "A", "Part " + std::to_string(i)));
  QORExchangeMemProduct& root = b.AddProduct("root", "A", "Root");
  for (int i = 0; i < n; ++i)
    root.AddInstance(*parts[std::size_t(i)], "i" + std::to_string(i), "instance",
                     QORMathTransformation(QORMathVector(10.0 * (i % 100), 10.0 * (i / 100), 0.0)));
  b.AddRoot(root);
  return b.Build();
}

// A large data container is written in slices on the pool: the file is the one the sequential
// write gives, whatever the suggested count.
TEST_F(XmlParallelWrite, AWholeExportGivesTheSequentialFile) {
  Set("xml_schema", "QORSTEPXML_AP242Ed4");
  const QORDXDesign design = ManyParts(10000);
  const std::regex stamp("<TimeStamp>[^<]*</TimeStamp>");
  std::string sequential;
  for (const std::size_t threads : {1, 2, 3, 8, 16}) {
    SCOPED_TRACE(threads);
    const SuggestedThreads suggested(threads);
    ASSERT_EQ(xmltest::ExportDesign(design, Path("x.stpx")), S_OK);
    const std::string text = std::regex_replace(FileText(Path("x.stpx")), stamp, "");
    if (threads == 1) {
      sequential = text;
      EXPECT_NE(text.find("<Part uid=\"Pa__"), std::string::npos);
    } else {
      EXPECT_TRUE(text == sequential) << "the files differ from byte " << std::distance(text.begin(),
                                            std::mismatch(text.begin(), text.end(), sequential.begin(), sequential.end()).first);
    }
  }
  const xmlcheck::Validation v = xmlcheck::ValidateAgainstSchema(Path("x.stpx"), 3);
  EXPECT_TRUE(v.valid) << v.output;
}

// Data containers of every size under several suggested counts: the same bytes as written on the
// calling thread alone; with "QORDXTHREADPOOL_DEBUG" set the number of children is printed first,
// also for a container written sequentially.
TEST_F(XmlParallelWrite, ADataContainerWrittenInSlicesIsTheSequentialOne) {
  for (const int children : {0, 3, 4, 10, 16, 97}) {
    const auto s = xmltest::Service();
    for (int i = 0; i < children; ++i) {
      const QORStepXMLNode part = s->CreateElement(s->GetDataContainerNode(), "Part", "Pa");
      s->AddChildWithNestedValue(part, "Name", "CharacterString", "p & <" + std::to_string(i) + ">");
      s->AddChildWithValue(part, "Versions", "");
      s->AddChildWithAttribute(part, "Id", "id", std::to_string(i));
    }
    const std::size_t total = std::size_t(s->GetDataContainerNode().GetNbChildren());
    std::string sequential;
    for (const std::size_t threads : {1, 3, 4, 5, 8, 16}) {
      SCOPED_TRACE(std::to_string(children) + " children, " + std::to_string(threads) + " threads");
      const SuggestedThreads suggested(threads);
      const testenv::ScopedEnv debug("QORDXTHREADPOOL_DEBUG", threads == 4);
      testing::internal::CaptureStderr();
      ASSERT_EQ(QORStepXMLWriterService::WriteFile(s->GetRootNode(), Path("d.stpx").c_str()), S_OK);
      const std::string printed = testing::internal::GetCapturedStderr();
      EXPECT_EQ(printed, threads == 4 ? "\n\n<DataContainer> is composed of " + std::to_string(total) + " sub-nodes.\n" : "");
      const std::string text = FileText(Path("d.stpx"));
      if (threads == 1) sequential = text;
      else EXPECT_EQ(text, sequential);
    }
  }
}

}  // namespace
