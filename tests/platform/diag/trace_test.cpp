#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "QORDXTrace.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string TracePath(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("trace_test_") + name + ".txt")).string();
}

// Sets or clears an environment variable for the scope of a test.
class EnvGuard {
 public:
  EnvGuard(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old, had_ = true;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~EnvGuard() {
    if (had_) ::setenv(name_, saved_.c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::string saved_;
  bool had_ = false;
};

void PutEveryLevel(QORDXTrace& trace) {
  for (int level = 1; level <= 11; ++level) trace.Print(level, "level %d\n", level);
}

}  // namespace

TEST(StepTrace, SilentWithoutTarget) {
  EnvGuard target("QORSTEP_TRACE", nullptr);
  EnvGuard level("QORSTEP_TRACE_LEVEL", "10");
  QORDXTrace trace;
  ASSERT_EQ(trace.ConfigureFromEnvironment("QORSTEP_TRACE", "QORSTEP_TRACE_LEVEL"), S_OK);
  for (int l = 0; l <= 10; ++l) EXPECT_FALSE(trace.IsOn(l));
  testing::internal::CaptureStderr();
  PutEveryLevel(trace);
  trace.Put(1, "text\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The module's channel follows the same variables.
  EXPECT_EQ(&GetStepTrace(), &GetStepTrace());
}

TEST(StepTrace, FileTargetWritesLevelsUpToTheMaximum) {
  const std::string path = TracePath("file");
  {
    EnvGuard target("QORSTEP_TRACE", path.c_str());
    EnvGuard level("QORSTEP_TRACE_LEVEL", "3");
    QORDXTrace trace;
    ASSERT_EQ(trace.ConfigureFromEnvironment("QORSTEP_TRACE", "QORSTEP_TRACE_LEVEL"), S_OK);
    EXPECT_TRUE(trace.IsOn(3));
    EXPECT_FALSE(trace.IsOn(4));
    PutEveryLevel(trace);
    trace.Put(2, " ===> QORStepTopology::Create\n");
  }
  EXPECT_EQ(ReadFile(path), "level 1\nlevel 2\nlevel 3\n ===> QORStepTopology::Create\n");
  std::filesystem::remove(path);
}

TEST(StepTrace, DefaultLevelIsTenWhenOnlyTheTargetIsSet) {
  const std::string path = TracePath("default");
  for (const char* levelText : {static_cast<const char*>(nullptr), "", "many"}) {
    SCOPED_TRACE(levelText ? levelText : "(unset)");
    EnvGuard target("QORSTEP_TRACE", path.c_str());
    EnvGuard level("QORSTEP_TRACE_LEVEL", levelText);
    QORDXTrace trace;
    ASSERT_EQ(trace.ConfigureFromEnvironment("QORSTEP_TRACE", "QORSTEP_TRACE_LEVEL"), S_OK);
    EXPECT_EQ(trace.GetLevel(), 10);
    trace.Put(10, "Start CreateSdaiCartesianPoint\n");
    trace.Put(11, "too deep\n");
    trace.Flush();
    EXPECT_EQ(ReadFile(path), "Start CreateSdaiCartesianPoint\n");
  }
  std::filesystem::remove(path);
}

TEST(StepTrace, SetFromCode) {
  QORDXTrace trace;
  testing::internal::CaptureStderr();
  ASSERT_EQ(trace.SetTarget("stderr"), S_OK);
  trace.SetLevel(2);
  trace.Put(2, "<E> Exception capturee dans QORStepElement::Create\n");
  trace.Put(3, "hidden\n");
  const std::string longText(5000, 'x');
  trace.Print(1, "%s|%d|%.2f\n", longText.c_str(), 42, 0.5);
  ASSERT_EQ(trace.SetTarget(""), S_OK);
  trace.Put(1, "after\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "<E> Exception capturee dans QORStepElement::Create\n" + longText + "|42|0.50\n");

  // A file that cannot be opened leaves the channel silent.
  EXPECT_EQ(trace.SetTarget("/nonexistent-folder/trace.txt"), E_FAIL);
  EXPECT_FALSE(trace.IsOn(1));
  EXPECT_TRUE(trace.GetTarget().empty());
}
