#pragma once
// Fixture of the B-rep export tests: designs exported through the export task as a host runs
// it, with the exchange error sink and the report adapter in place, and the written file read
// back with the schema check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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

  // Exports the design into `name` of the test's folder; the task's answer.
  HRESULT Export(QORExchangeDesignBuilder& design, const std::string& name) { return Export(design.Build(), name); }
  HRESULT Export(const QORIExchangeInputDocument_var& input, const std::string& name) {
    QORBaseUnknown_var document(input.Get()), none;
    auto task = QORMake<QORBrylToStep>();
    task->Initialize(document, none, {}, (dir_ / name).string().c_str());
    return task->PerformDXTask();
  }
  // Reads a written file back and expects the schema check to find no fault.
  stepcheck::File Read(const std::string& name) const {
    stepcheck::File file = stepcheck::ReadFile((dir_ / name).string());
    for (const std::string& fault : stepcheck::Check(file)) ADD_FAILURE() << name << ": " << fault;
    return file;
  }
  fs::path Path(const std::string& name) const { return dir_ / name; }

  // The messages of the sink, rendered.
  static std::string Messages() {
    std::string text;
    for (const QORExchangeErr::Message& m : QORExchangeErr::CreateInstance()->GetMessages()) text += m.Render().ToUTF8() + "\n";
    return text;
  }

  fs::path dir_;
};

}  // namespace part42test
