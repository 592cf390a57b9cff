// stepexport: a small host that loads the export module and runs one export task per output.
//
//   stepexport [--set KEY=VALUE ...] [--option KEY=VALUE ...] DESIGN OUTPUT
//
// DESIGN is the name of a built-in design or a design-description file (JSON). OUTPUT is a file
// path, whose extension picks the format, or a folder, into which the design is written once in
// every format the module writes for the protocol of the settings. Without a protocol setting,
// an IFC output is written in IFC4, and a folder gets the STEP formats (AP214) and the IFC ones.
#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DXSdai.h"
#include "QORBrylToStep.h"
#include "QORDisplayAdvController.h"
#include "QORExchangeDesignFile.h"
#include "QORExchangeErr.h"
#include "QORModule.h"
#include "QORReport.h"
#include "QORStepSettings.h"
#include "QORStepTools.h"

namespace fs = std::filesystem;

namespace {

// The extensions an output file may have (the export task picks its writer by them, letter case
// included), by the family of protocols that writes them.
constexpr std::array<const char*, 6> kStepExtensions{".stp", ".stpZ", ".stpa", ".stpx", ".stpxZ", ".stpA"};
constexpr std::array<const char*, 2> kIfcExtensions{".ifc", ".ifcZIP"};
// The output formats whose writers have landed; a folder output gets one file of each for the
// protocol of the settings.
constexpr std::array<const char*, 5> kLandedStepFormats{".stp", ".stpZ", ".stpa", ".stpx", ".stpxZ"};
constexpr std::array<const char*, 2> kLandedIfcFormats{".ifc", ".ifcZIP"};

// The IFC schema of an IFC output when the protocol setting names none.
constexpr const char* kDefaultIfcSchema = "IFC4";

// Whether the user named a protocol (else the default, a STEP one, stands).
bool ProtocolNamed() { return QORStepSettings::Instance().IsSet("protocol"); }

template <std::size_t N>
bool Holds(const std::array<const char*, N>& extensions, const std::string& extension) {
  for (const char* e : extensions)
    if (extension == e) return true;
  return false;
}
template <std::size_t N>
std::string Listed(const std::array<const char*, N>& extensions) {
  std::string list;
  for (const char* e : extensions) list += (list.empty() ? "" : ", ") + std::string(e);
  return list;
}

// Why an output file cannot be written for the protocol of the settings; empty when it can.
std::string OutputRefusal(const std::string& output) {
  const std::string extension = fs::path(output).extension().string();
  const bool ifc = QORStepTools::IsIFC2X3Requested();
  const std::string protocol = QORStepTools::GetProtocolName().ToUTF8();
  if (Holds(kIfcExtensions, extension) && !ifc)
    return "'" + output + "': an IFC file needs an IFC protocol (--set protocol=IFC2X3, IFC4, ...), not " + protocol;
  if (Holds(kStepExtensions, extension) && ifc)
    return "'" + output + "': a STEP file needs a STEP protocol (--set protocol=AP214, ...), not " + protocol;
  if (!Holds(kStepExtensions, extension) && !Holds(kIfcExtensions, extension))
    return "'" + output + "': unknown output extension '" + extension + "' (allowed: " + Listed(kStepExtensions) +
           ", " + Listed(kIfcExtensions) + ", or a folder)";
  return {};
}

// The usage goes to standard output when asked for (exit 0), to standard error after a wrong
// call (exit 2).
int Usage(const char* message) {
  FILE* out = message ? stderr : stdout;
  if (message) std::fprintf(stderr, "stepexport: %s\n", message);
  std::string builtIns;
  for (std::string_view name : QORExchangeBuiltInDesignNames()) builtIns += (builtIns.empty() ? "" : ", ") + std::string(name);
  std::fprintf(out,
               "usage: stepexport [--set KEY=VALUE ...] [--option KEY=VALUE ...] DESIGN OUTPUT\n"
               "  DESIGN  a built-in design (%s) or a design file (JSON)\n"
               "  --option KEY=VALUE  a conversion option of the host handed to the export task\n"
               "          (NO_Geometry_Conversion=True: an AP242 XML file without geometry files)\n"
               "  OUTPUT  an output file (.stp, .stpZ, .stpa, .ifc, .ifcZIP, .stpx, .stpxZ, .stpA) or a folder\n"
               "settings (KEY=default: allowed):\n",
               builtIns.c_str());
  for (const auto& key : QORStepSettings::Keys())
    std::fprintf(out, "  %.*s=%.*s: %.*s\n", int(key.name.size()), key.name.data(), int(key.defaultValue.size()),
                 key.defaultValue.data(), int(key.allowed.size()), key.allowed.data());
  return message ? 2 : 0;
}

// What keeps a file from being written into the output's folder, as far as the host can see by
// trying to write a byte there itself: empty when that works.
std::string FolderProblem(const std::string& output) {
  fs::path folder = fs::path(output).parent_path();
  if (folder.empty()) folder = ".";
  std::error_code ec;
  if (!fs::exists(folder, ec)) return "the folder '" + folder.string() + "' does not exist";
  if (!fs::is_directory(folder, ec)) return "'" + folder.string() + "' is not a folder";
  std::string probe = (folder / ".stepexport-XXXXXX").string();
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return "nothing can be written into '" + folder.string() + "': " + std::strerror(errno);
  const bool written = ::write(fd, "", 1) == 1;
  const int error = errno;
  ::close(fd);
  ::unlink(probe.c_str());
  if (!written) return "nothing can be written into '" + folder.string() + "': " + std::strerror(error);
  return {};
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

// Runs one export task of `input` into `output`; 0 when the file was saved. What the export
// had to say goes to standard error after the progress bar: the messages of its error sink and
// the texts of its report, and for a failed save the errors the SDAI run-time logged during it
// (a file it could not write, and why).
int RunExportTask(const QORDXDesign& input, const std::string& output, const QORListValQORUnicodeString& optionKeys,
                  const QORListValQORUnicodeString& optionValues) {
  QORExchangeErr* sink = QORExchangeErr::CreateInstance();
  sink->Clear();
  QORReport* report = QORReport::CreateInstance();
  report->Clear();
  DXSdaiSession* session = DXSdaiSession::CurrentSession();
  session->ClearEventLog();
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
    task->AddConversionOptions(optionKeys, optionValues);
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
  const std::string reportText = report->GetText().ToUTF8();
  if (!reportText.empty()) std::fprintf(stderr, "stepexport: %s\n", reportText.c_str());
  QORReport::DeleteInstance();
  if (status != 0 || FAILED(hr)) {
    for (const DXSdaiEvent& e : session->GetEventLog())
      std::fprintf(stderr, "stepexport: SDAI error %d: %s\n", e.errorId, e.text.c_str());
    // Nothing said why: what the host sees of the target's folder.
    if (sink->GetMessages().empty() && reportText.empty() && session->GetEventLog().empty())
      if (const std::string problem = FolderProblem(output); !problem.empty())
        std::fprintf(stderr, "stepexport: %s\n", problem.c_str());
    std::fprintf(stderr, "stepexport: '%s': nothing saved (the writer answered 0x%08X)\n", output.c_str(), unsigned(hr));
    return 1;
  }
  // The compress setting turns a ".stp" or ".stpx" target into the ".stpZ" or ".stpxZ" file the
  // save wrote instead.
  std::string written = output;
  if (QORStepTools::IsActiveSTEPCompress())
    for (const char* plain : {".stp", ".stpx"})
      if (const std::size_t n = std::strlen(plain);
          written.size() >= n && strcasecmp(written.c_str() + written.size() - n, plain) == 0) {
        written += "Z";
        break;
      }
  std::error_code ec;
  const auto size = fs::file_size(written, ec);
  std::printf("%s\t%llu bytes\t%.3f s\n", written.c_str(), ec ? 0ull : (unsigned long long)size, seconds);
  return 0;
}

// By default the module beside the platform library, in the build tree as under an install prefix.
std::string ModulePath() {
  if (const char* env = std::getenv("STEPEXPORT_MODULE")) return env;
  return "QORStepExport";
}

// The host's components the export creates by name (semantic PMI, annotation sets, composites).
std::string HostComponentsPath() {
  if (const char* env = std::getenv("STEPEXPORT_HOST_COMPONENTS")) return env;
  return "QORHostComponents";
}

// The file a loaded module came from, for the user to see which one runs.
std::string LoadedFrom(void* handle) {
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return "?";
  std::error_code ec;
  const fs::path file = fs::weakly_canonical(map->l_name, ec);
  return ec ? map->l_name : file.string();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> positional;
  QORListValQORUnicodeString optionKeys, optionValues;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return Usage(nullptr);
    if (arg == "--set") {
      if (i + 1 >= argc) return Usage("--set needs KEY=VALUE");
      const std::string kv = argv[++i];
      const auto eq = kv.find('=');
      if (eq == std::string::npos || eq == 0) return Usage(("bad setting '" + kv + "': expected KEY=VALUE").c_str());
      std::string refusal;
      if (FAILED(QORStepSettings::Instance().Set(kv.substr(0, eq), kv.substr(eq + 1), &refusal)))
        return Usage(refusal.c_str());
      continue;
    }
    if (arg == "--option") {
      if (i + 1 >= argc) return Usage("--option needs KEY=VALUE");
      const std::string kv = argv[++i];
      const auto eq = kv.find('=');
      if (eq == std::string::npos || eq == 0) return Usage(("bad option '" + kv + "': expected KEY=VALUE").c_str());
      optionKeys.Append(QORUnicodeString(kv.substr(0, eq)));
      optionValues.Append(QORUnicodeString(kv.substr(eq + 1)));
      continue;
    }
    if (arg.rfind("--", 0) == 0) return Usage(("unknown option '" + arg + "'").c_str());
    positional.push_back(arg);
  }
  if (positional.size() != 2) return Usage("expected DESIGN and OUTPUT");
  const std::string& design = positional[0];
  const std::string& output = positional[1];
  std::error_code ec;
  const bool folder = !output.empty() && (fs::is_directory(output, ec) || output.back() == '/');
  if (!folder) {
    // Without a protocol named, an IFC file goes out in the default IFC schema.
    if (Holds(kIfcExtensions, fs::path(output).extension().string()) && !ProtocolNamed())
      QORStepSettings::Instance().Set("protocol", kDefaultIfcSchema);
    if (fs::equivalent(design, output, ec)) {
      std::fprintf(stderr, "stepexport: '%s' is the design file: the output must be another file\n", output.c_str());
      return 2;
    }
    if (const std::string refusal = OutputRefusal(output); !refusal.empty()) {
      std::fprintf(stderr, "stepexport: %s\n", refusal.c_str());
      return 2;
    }
  }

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
  std::fprintf(stderr, "stepexport: module %s loaded in %.1f ms\n", LoadedFrom(module).c_str(), ms);
  // Without them the export goes on as a host without those components does.
  void* components = QORLoadModule(HostComponentsPath().c_str(), &error);
  if (!components) std::fprintf(stderr, "stepexport: no host components: %s\n", error.c_str());

  int failures = 0;
  if (folder) {
    fs::create_directories(output, ec);
    const std::string base = fs::path(design).stem().string();
    const auto exportEach = [&](const auto& formats) {
      for (const char* ext : formats) failures += RunExportTask(input, (fs::path(output) / (base + ext)).string(), optionKeys, optionValues);
    };
    if (QORStepTools::IsIFC2X3Requested()) {
      exportEach(kLandedIfcFormats);
    } else {
      exportEach(kLandedStepFormats);
      // Without a protocol named, the design goes out in the IFC formats too.
      if (!ProtocolNamed()) {
        QORStepSettings::Instance().Set("protocol", kDefaultIfcSchema);
        exportEach(kLandedIfcFormats);
      }
    }
  } else {
    failures += RunExportTask(input, output, optionKeys, optionValues);
  }

  input = nullptr;  // the design's objects go before the module that may hold references
  if (components) QORUnloadModule(components);
  QORUnloadModule(module);
  return failures == 0 ? 0 : 1;
}
