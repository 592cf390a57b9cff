#pragma once
// What the AP242 XML tests share: a service with its document, elements written as text and read
// back by the tests' own reader, and a folder of their own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "QORBrylToStep.h"
#include "QORExchangeDesign.h"
#include "QORStepOptions.h"
#include "QORStepSettings.h"
#include "QORStepXMLWriterService.h"
#include "checks/XmlRead.h"

namespace xmltest {

namespace fs = std::filesystem;

// A new service; with `document`, its skeleton built.
inline QORVar<QORStepXMLWriterService> Service(bool document = true) {
  QORVar<QORStepXMLWriterService> s = QORMake<QORStepXMLWriterService>();
  if (document) {
    EXPECT_EQ(s->InitDocument(), S_OK);
  }
  return s;
}

// The element as written, read back.
inline xmlcheck::Element Written(const QORStepXMLNode& element) {
  QORListValQORStepXMLNode one;
  one.Append(element);
  const QORDXUnicodeString text = QORStepXMLWriterService::WriteNodesToText(one);
  EXPECT_FALSE(text.IsEmpty());
  // The element may use prefixes it does not declare: read it inside a root that declares them.
  const std::string wrapped = "<w xmlns:n0=\"urn:n0\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                              "xmlns:bom=\"urn:bom\">" + text.ToUTF8() + "</w>";
  const xmlcheck::Document doc = xmlcheck::ReadText(wrapped);
  EXPECT_EQ(doc.root.children.size(), 1u);
  return doc.root.children.empty() ? xmlcheck::Element() : doc.root.children.front();
}

// One export of the design to `path` through the export task, as a host runs it.
inline HRESULT ExportDesign(const QORDXDesign& design, const std::string& path) {
  QORBaseUnknown_var input(design.Get()), none;
  auto task = QORMake<QORBrylToStep>();
  task->Initialize(input, none, {}, path.c_str());
  const HRESULT hr = task->PerformDXTask();
  QORStepOptionsFromVorn::DeleteInstance();
  return hr;
}

// The settings back to their defaults around each test, and a folder of its own.
class XmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QORStepSettings::Instance().Reset();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(::testing::TempDir()) /
           ("xml_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    QORStepSettings::Instance().Reset();
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Set(const char* key, const std::string& value) { ASSERT_EQ(QORStepSettings::Instance().Set(key, value), S_OK); }

  fs::path dir_;
};

}  // namespace xmltest
