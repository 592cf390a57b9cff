// stepexport: a small host that loads the export module and runs one export task per output.
//
//   stepexport [--set KEY=VALUE ...] DESIGN OUTPUT
//
// DESIGN is the name of a built-in design or a design-description file (JSON). OUTPUT is a file
// path, whose extension picks the format, or a folder, into which the design is written once in
// every format the module writes.
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "QORBrylToStep.h"
#include "QORDisplayAdvController.h"
#include "QORExchangeDesignFile.h"
#include "QORExchangeErr.h"
#include "QORModule.h"
#include "QORStepSettings.h"

namespace fs = std::filesystem;

namespace {

// The output formats whose writers have landed; a folder output gets one file of each.
constexpr std::array<const char*, 3> kLandedFormats{".stp", ".stpZ", ".stpa"};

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

// Draws the task's progress on standard error: a bar of the fraction done and the step the
// writer names (the product being written).
void DrawProgress(const QORDisplayAdvController& progress) {
  const int width = 30;
  const int filled = int(progress.GetFraction() * width + 0.5);
  std::string text = progress.GetText().ToUTF8();
  if (text.size() > 40) text.resize(40);
  std::fprintf(stderr, "\r[%.*s%*s] %3d%% %-40s", filled, "##############################", width - filled, "",
               int(progress.GetFraction() * 100 + 0.5), text.c_str());
}

// Runs one export task of `input` into `output`; 0 when the file was saved.
int RunExportTask(const QORDXDesign& input, const std::string& output) {
  QORExchangeErr* sink = QORExchangeErr::CreateInstance();
  sink->Clear();
  QORDisplayAdvController progress;
  progress.SetCallback(DrawProgress);
  QORDisplayAdvController::SetCurrentController(&progress);

  const auto start = std::chrono::steady_clock::now();
  HRESULT hr = S_OK;
  int status = 1;
  {
    auto task = QORMake<QORBrylToStep>();
    QORBaseUnknown_var main(input.Get()), annotations;
    task->Initialize(main, annotations, {}, QORUnicodeString(output));
    task->AddConversionOptions(QORListValQORUnicodeString{}, QORListValQORUnicodeString{});
    hr = task->PerformDXTask();
    status = task->ConversionStatus();
  }
  if (status == 0) {
    progress.SetText("done");
    progress.SetProgress(progress.GetMaximum());
  }
  QORDisplayAdvController::SetCurrentController(nullptr);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "\n");
  for (const auto& m : sink->GetMessages()) std::fprintf(stderr, "stepexport: %s\n", m.Render().c_str());
  if (status != 0 || FAILED(hr)) {
    std::fprintf(stderr, "stepexport: '%s': nothing saved (the writer answered 0x%08X)\n", output.c_str(), unsigned(hr));
    return 1;
  }
  std::error_code ec;
  const auto size = fs::file_size(output, ec);
  std::printf("%s\t%llu bytes\t%.3f s\n", output.c_str(), ec ? 0ull : (unsigned long long)size, seconds);
  return 0;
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

  int failures = 0;
  std::error_code ec;
  if (fs::is_directory(output, ec) || output.back() == '/') {
    fs::create_directories(output, ec);
    const std::string base = fs::path(design).stem().string();
    int written = 0;
    for (const char* ext : kLandedFormats) {
      failures += RunExportTask(input, (fs::path(output) / (base + ext)).string());
      ++written;
    }
    if (written == 0) std::printf("stepexport: no output format has landed yet; nothing written into '%s'\n", output.c_str());
  } else {
    failures += RunExportTask(input, output);
  }

  input = nullptr;  // the design's objects go before the module that may hold references
  QORUnloadModule(module);
  return failures == 0 ? 0 : 1;
}
