#pragma once
// Fixture of the B-rep export tests: designs exported through the export task as a host runs
// it, with the exchange error sink and the report adapter in place, and the written file read
// back with the schema check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "QORBrylToStep.h"
#include "QORExchangeBodyBuilder.h"
#include "QORExchangeDesign.h"
#include "QORExchangeErr.h"
#include "QORMsgCatalog.h"
#include "QORReport.h"
#include "QORStepOptions.h"
#include "QORStepSettings.h"
#include "QORStepTools.h"
#include "checks/StepCheck.h"
#include "checks/StepNav.h"

namespace part42test {

namespace fs = std::filesystem;

// The messages of the exchange error sink, rendered, one a line.
inline std::string Messages() {
  std::string text;
  for (const QORExchangeErr::Message& m : QORExchangeErr::CreateInstance()->GetMessages()) text += m.Render().ToUTF8() + "\n";
  return text;
}

// The style a styled item gives first (the first style of its first presentation style
// assignment): a curve's CURVE_STYLE.
inline const stepcheck::Instance* StyleOf(const stepcheck::Navigator& nav, const stepcheck::Instance& styled) {
  return nav.Refs(*nav.Refs(styled, "STYLES").at(0), "STYLES").at(0);
}

class Part42Export : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("part42_" + std::to_string(::getpid()) + "_" + test->test_suite_name() + "_" + test->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Reset();
    QORExchangeErr::CreateInstance()->Clear();
    QORReportAdapter::CreateInstance()->Clear();
  }
  void TearDown() override {
    QORExchangeErr::DeleteInstance();
    QORReportAdapter::DeleteInstance();
    Reset();
    if (!std::getenv("SAVE_TEST_KEEP_FILES")) fs::remove_all(dir_);
  }
  static void Reset() {
    QORStepSettings::Instance().Reset();
    QORStepOptions::DeleteCurrentOptions();
    QORStepOptionsFromVorn::DeleteInstance();
    QORStepTools::InitFlags(0);
  }
  static void Set(const char* key, const std::string& value) {
    ASSERT_EQ(QORStepSettings::Instance().Set(key, value.c_str()), S_OK) << key << "=" << value;
  }

  // Exchange options handed to the export task (key, value), such as the host's engine choice.
  using Options = std::vector<std::pair<std::string, std::string>>;

  // Exports the design into `name` of the test's folder; the task's answer.
  HRESULT Export(QORExchangeDesignBuilder& design, const std::string& name, const Options& options = {}) {
    return Export(design.Build(), name, options);
  }
  HRESULT Export(const QORIExchangeInputDocument_var& input, const std::string& name, const Options& options = {}) {
    QORBaseUnknown_var document(input.Get()), none;
    auto task = QORMake<QORBrylToStep>();
    task->Initialize(document, none, {}, (dir_ / name).string().c_str());
    if (!options.empty()) {
      QORListValQORUnicodeString keys, values;
      for (const auto& [key, value] : options) {
        keys.Append(QORUnicodeString(key));
        values.Append(QORUnicodeString(value));
      }
      task->AddConversionOptions(keys, values);
    }
    return task->PerformDXTask();
  }
  // Reads a written file back and expects the schema check to find no fault.
  stepcheck::File Read(const std::string& name) const {
    stepcheck::File file = stepcheck::ReadFile((dir_ / name).string());
    for (const std::string& fault : stepcheck::Check(file)) ADD_FAILURE() << name << ": " << fault;
    return file;
  }
  fs::path Path(const std::string& name) const { return dir_ / name; }

  static std::string Messages() { return part42test::Messages(); }

  fs::path dir_;
};

}  // namespace part42test
