// The product installed under a prefix, as a host outside the project builds on it: the files an
// install puts there, a host project built against the CMake package and against the pkg-config
// file that exports a design with a body to STEP and IFC (read back by the schema check,
// OpenCASCADE and web-ifc), and the installed example host, which finds the installed module
// without being told where.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>

#include "checks/IfcCheck.h"
#include "checks/OcctCheck.h"
#include "checks/StepCheck.h"

namespace fs = std::filesystem;

namespace {

using stepcheck::ShellRun;

ShellRun Shell(const std::string& command) { return stepcheck::RunShell(command); }

std::string Q(const fs::path& p) { return stepcheck::ShellQuote(p.string()); }

// One install for the whole suite, removed at its end.
class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = fs::temp_directory_path() / ("stepexport-install-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    install_ = Shell(std::string(STEPEXPORT_CMAKE) + " --install " + Q(STEPEXPORT_BUILD_DIR) + " --prefix " +
                     Q(Prefix()));
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }
  void SetUp() override { ASSERT_EQ(install_.exitCode, 0) << install_.output; }

  static fs::path Prefix() { return root_ / "prefix"; }
  static fs::path Scratch(const std::string& name) {
    const fs::path dir = root_ / name;
    fs::create_directories(dir);
    return dir;
  }

  // The module's files as the readers no one here wrote see them: a valid AP214 file with one
  // valid solid of the pin's volume, and an IFC4 file whose one product holds a closed mesh.
  static void ExpectPinFiles(const fs::path& stp, const fs::path& ifc) {
    const stepcheck::File file = stepcheck::ReadFile(stp.string());
    const std::vector<std::string> faults = stepcheck::Check(file);
    EXPECT_TRUE(faults.empty()) << faults.front();
    const stepcheck::OcctReport occt = stepcheck::RunOcctCheck(stp.string());
    ASSERT_TRUE(occt.ok) << occt.FailText();
    EXPECT_EQ(occt.solids, 1);
    EXPECT_TRUE(occt.valid);
    EXPECT_NEAR(occt.volume, std::numbers::pi * 25 * 40, 1e-6 * std::numbers::pi * 25 * 40);
    const stepcheck::IfcReport web = stepcheck::RunIfcCheck(ifc.string());
    ASSERT_TRUE(web.ok) << web.MessageText();
    EXPECT_EQ(web.schema, "IFC4");
    int closed = 0;
    for (const stepcheck::IfcProduct& p : web.products) closed += p.triangles > 0 && p.closed;
    EXPECT_EQ(closed, 1);
  }

  static fs::path root_;
  static ShellRun install_;
};
fs::path Installed::root_;
ShellRun Installed::install_;

TEST_F(Installed, HoldsTheLibrariesProgramsHeadersAndPackageFiles) {
  for (const char* file : {"lib/libQORStepExport.so", "lib/libQORPlatform.so", "lib/libQORHostComponents.so",
                           "bin/stepexport", "bin/shape2design", "include/stepexport/QORBrylToStep.h",
                           "include/stepexport/QORStepSettings.h", "include/stepexport/QORExchangeBodyBuilder.h",
                           "include/stepexport/QORIExchangeTopology.h", "lib/cmake/StepExport/StepExportConfig.cmake",
                           "lib/cmake/StepExport/StepExportConfigVersion.cmake", "lib/pkgconfig/stepexport.pc"})
    EXPECT_TRUE(fs::exists(Prefix() / file)) << file;
  // Nothing installed refers back to the build tree.
  const ShellRun grep = Shell("grep -rl " + Q(STEPEXPORT_BUILD_DIR) + " " + Q(Prefix() / "lib/cmake") + " " +
                         Q(Prefix() / "lib/pkgconfig"));
  EXPECT_NE(grep.exitCode, 0) << grep.output;
}

// Whether ldd's `report` resolves `library` in `folder`.
bool LinkedFrom(const std::string& report, const std::string& library, const fs::path& folder) {
  const std::string arrow = library + " => ";
  const std::size_t at = report.find(arrow);
  if (at == std::string::npos) return false;
  const std::size_t start = at + arrow.size();
  const std::string path = report.substr(start, report.find(' ', start) - start);
  std::error_code ec;
  return fs::equivalent(path, folder / library, ec);
}

// The same host source built both ways a host project finds a package.
struct HostBuild {
  const char* name;
  std::string (*commands)(const fs::path& work);
};

std::string ByCMake(const fs::path& work) {
  return std::string(STEPEXPORT_CMAKE) + " -S " + Q(STEPEXPORT_HOST_PROJECT) + " -B " + Q(work / "build") + " -G " +
         stepcheck::ShellQuote(STEPEXPORT_GENERATOR) + " -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=" +
         Q(STEPEXPORT_CXX) + " -DCMAKE_CXX_FLAGS=" + stepcheck::ShellQuote(STEPEXPORT_HOST_FLAGS) +
         " -DCMAKE_PREFIX_PATH=" + Q(work.parent_path() / "prefix") + " && " + STEPEXPORT_CMAKE + " --build " +
         Q(work / "build") + " && cp " + Q(work / "build/outside_host") + " " + Q(work / "host");
}

std::string ByPkgConfig(const fs::path& work) {
  return "PKG_CONFIG_PATH=" + Q(work.parent_path() / "prefix/lib/pkgconfig") + " && export PKG_CONFIG_PATH && " +
         Q(STEPEXPORT_CXX) + " -std=c++20 " + STEPEXPORT_HOST_FLAGS + " " +
         Q(fs::path(STEPEXPORT_HOST_PROJECT) / "main.cpp") + " -o " + Q(work / "host") +
         " $(pkg-config --cflags --libs stepexport)";
}

class OutsideHost : public Installed, public ::testing::WithParamInterface<HostBuild> {};

TEST_P(OutsideHost, BuildsAgainstThePackageAndExportsStepAndIfc) {
  const fs::path work = Scratch(GetParam().name);
  const ShellRun build = Shell(GetParam().commands(work));
  ASSERT_EQ(build.exitCode, 0) << build.output;
  // The module comes from the prefix alone: no path in the environment says where.
  const ShellRun run = Shell("env -u STEPEXPORT_MODULE -u LD_LIBRARY_PATH " + Q(work / "host") + " " +
                        Q(work / "pin.stp") + " " + Q(work / "pin.ifc"));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const ShellRun libraries = Shell("ldd " + Q(work / "host"));
  for (const char* library : {"libQORStepExport.so", "libQORPlatform.so"})
    EXPECT_TRUE(LinkedFrom(libraries.output, library, Prefix() / "lib")) << libraries.output;
  ExpectPinFiles(work / "pin.stp", work / "pin.ifc");
}

INSTANTIATE_TEST_SUITE_P(Builds, OutsideHost,
                         ::testing::Values(HostBuild{"cmake", &ByCMake}, HostBuild{"pkgconfig", &ByPkgConfig}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Installed, ExampleHostFindsTheInstalledModule) {
  const fs::path work = Scratch("example");
  const ShellRun run = Shell("env -u STEPEXPORT_MODULE -u STEPEXPORT_HOST_COMPONENTS " + Q(Prefix() / "bin/stepexport") +
                        " demo " + Q(work / "demo.stp"));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("module " + (Prefix() / "lib/libQORStepExport.so").string() + " loaded"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("no host components"), std::string::npos) << run.output;
  const stepcheck::OcctReport occt = stepcheck::RunOcctCheck((work / "demo.stp").string());
  ASSERT_TRUE(occt.ok) << occt.FailText();
  EXPECT_EQ(occt.solids, 3);
}

// The installed programs' usage: on standard output when asked for, on standard error after a
// wrong call.
TEST_F(Installed, ToolsPrintTheirUsageWhereTheCallAsks) {
  struct Row {
    const char* program;
    const char* args;
    int exitCode;
    bool onOutput;  // else on standard error
  };
  const Row rows[] = {
      {"stepexport", "--help", 0, true},   {"stepexport", "-h", 0, true},
      {"stepexport", "", 2, false},        {"stepexport", "--bogus demo x.stp", 2, false},
      {"shape2design", "--help", 0, true}, {"shape2design", "-h", 0, true},
      {"shape2design", "", 2, false},      {"shape2design", "--bogus a.step b.json", 2, false},
  };
  const fs::path work = Scratch("usage");
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.program) + " " + r.args);
    const ShellRun run = Shell("(cd " + Q(work) + " && " + Q(Prefix() / "bin" / r.program) + " " + r.args + " >out 2>err)");
    EXPECT_EQ(run.exitCode, r.exitCode);
    const auto read = [&](const char* name) {
      std::ifstream in(work / name);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string usage = "usage: " + std::string(r.program);
    EXPECT_NE((r.onOutput ? read("out") : read("err")).find(usage), std::string::npos);
    EXPECT_EQ((r.onOutput ? read("err") : read("out")), "");
  }
}

}  // namespace
