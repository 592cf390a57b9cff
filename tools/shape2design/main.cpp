// shape2design [--tessellate] MODEL DESIGN.json
//
// Reads MODEL (a STEP file, ".stp" or ".step", or an OpenCASCADE BRep file, ".brep") with
// OpenCASCADE and writes the design file of its products, instances and exact geometry (see
// docs/DESIGN-FORMAT.md). Exit code 0 on success, 1 when the model cannot be read or converted or
// the design cannot be written, 2 on a usage error. With --tessellate each part also gets
// OpenCASCADE's triangulation as a tessellated representation. Messages go to standard error; a
// one-line summary of what was written goes to standard output.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "DesignFromShape.h"
#include "QORExchangeDesignFile.h"
#include "ShapeSource.h"

// OpenCASCADE keeps its caches and singletons until the process ends: not leaks to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libTK\n"; }

namespace {

constexpr const char* kUsage = "usage: shape2design [--tessellate] MODEL DESIGN.json\n"
                               "  MODEL: a STEP file (.stp, .step) or an OpenCASCADE BRep file (.brep)\n";

// OpenCASCADE writes some of its chatter straight to standard output, which is the tool's.
class QuietStdout {
 public:
  QuietStdout() {
    std::cout.flush();
    std::fflush(stdout);
    _Saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      close(null);
    }
  }
  ~QuietStdout() {
    std::cout.flush();
    std::fflush(stdout);
    if (_Saved >= 0) {
      dup2(_Saved, STDOUT_FILENO);
      close(_Saved);
    }
  }
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int _Saved = -1;
};

}  // namespace

int main(int argc, char** argv) {
  DesignOptions options;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--tessellate") {
      options.tessellate = true;
    } else if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::cerr << "shape2design: unknown option '" << arg << "'\n" << kUsage;
      return 2;
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string& model = files[0];
  const std::string& output = files[1];

  ShapeSource source;
  DesignSummary summary;
  QORDXDesign design;
  std::string error;
  bool read = false;
  {
    const QuietStdout quiet;
    read = ReadShapeSource(model, source, error);
    if (read) design = BuildDesign(source, options, summary, error);
  }
  if (!read) {
    std::cerr << "shape2design: " << model << ": " << error << "\n";
    return 1;
  }
  for (const std::string& warning : summary.warnings)
    std::cerr << "shape2design: " << model << ": warning: " << warning << "\n";
  if (!design) {
    std::cerr << "shape2design: " << model << ": " << error << "\n";
    return 1;
  }
  if (!SaveLoadableDesign(design, output, error)) {
    std::cerr << "shape2design: " << error << "\n";
    return 1;
  }
  std::cout << output << ": " << summary.products << " products, " << summary.instances << " instances, "
            << summary.solids << " solids, " << summary.faces << " faces, " << summary.edges << " edges, "
            << summary.vertices << " vertices\n";
  return 0;
}
