// stepexport: a small host that loads the export module and runs one export task per output.
//
//   stepexport [--set KEY=VALUE ...] DESIGN OUTPUT
//
// DESIGN is the name of a built-in design or a design-description file (JSON). OUTPUT is a file
// path, whose extension picks the format, or a folder, into which the design is written once in
// every format the module writes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "QORExchangeDesignFile.h"
#include "QORModule.h"
#include "QORStepSettings.h"

namespace fs = std::filesystem;

namespace {

int Usage(const char* message) {
  if (message) std::fprintf(stderr, "stepexport: %s\n", message);
  std::string builtIns;
  for (std::string_view name : QORExchangeBuiltInDesignNames()) builtIns += (builtIns.empty() ? "" : ", ") + std::string(name);
  std::fprintf(stderr,
               "usage: stepexport [--set KEY=VALUE ...] DESIGN OUTPUT\n"
               "  DESIGN  a built-in design (%s) or a design file (JSON)\n"
               "  OUTPUT  an output file (.stp, .stpZ, .stpa, .ifc, .ifcZIP, .stpx, .stpxZ, .stpA) or a folder\n"
               "settings (KEY=default):\n",
               builtIns.c_str());
  for (const auto& key : QORStepSettings::Keys())
    std::fprintf(stderr, "  %.*s=%.*s\n", int(key.name.size()), key.name.data(), int(key.defaultValue.size()),
                 key.defaultValue.data());
  return 2;
}

// A built-in design by name, else a design file; null with a message when neither.
QORDXDesign LoadDesign(const std::string& name, std::string& error) {
  for (std::string_view builtIn : QORExchangeBuiltInDesignNames())
    if (builtIn == name) return BuildBuiltInDesign(name);
  return LoadDesignFile(name, error);
}

std::string ModulePath() {
  if (const char* env = std::getenv("STEPEXPORT_MODULE")) return env;
  return STEPEXPORT_MODULE_PATH;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return Usage(nullptr), 0;
    if (arg == "--set") {
      if (i + 1 >= argc) return Usage("--set needs KEY=VALUE");
      const std::string kv = argv[++i];
      const auto eq = kv.find('=');
      if (eq == std::string::npos || eq == 0) return Usage(("bad setting '" + kv + "': expected KEY=VALUE").c_str());
      if (FAILED(QORStepSettings::Instance().Set(kv.substr(0, eq), kv.substr(eq + 1))))
        return Usage(("unknown setting '" + kv.substr(0, eq) + "'").c_str());
      continue;
    }
    if (arg.rfind("--", 0) == 0) return Usage(("unknown option '" + arg + "'").c_str());
    positional.push_back(arg);
  }
  if (positional.size() != 2) return Usage("expected DESIGN and OUTPUT");
  const std::string& design = positional[0];
  const std::string& output = positional[1];

  std::string error;
  QORDXDesign input = LoadDesign(design, error);
  if (!input) {
    std::fprintf(stderr, "stepexport: %s\n", error.c_str());
    return 1;
  }

  const auto start = std::chrono::steady_clock::now();
  void* module = QORLoadModule(ModulePath().c_str(), &error);
  if (!module) {
    std::fprintf(stderr, "stepexport: cannot load the export module: %s\n", error.c_str());
    return 1;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "stepexport: module loaded in %.1f ms\n", ms);

  std::error_code ec;
  if (fs::is_directory(output, ec) || output.back() == '/') fs::create_directories(output, ec);
  std::printf("stepexport: design '%s', output '%s': no export task has landed yet; nothing written\n",
              design.c_str(), output.c_str());
  input = nullptr;  // the design's objects go before the module that may hold references
  QORUnloadModule(module);
  return 0;
}
