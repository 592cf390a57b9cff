// The whole road a user takes, beside OpenCASCADE's STEP writer: a model of N/9 boxes and as many
// cylinders is made with OpenCASCADE and written by it as a STEP file, which shape2design turns
// into a design file, before the clock starts:
//   part   the compound written as one product (OpenCASCADE's "write.step.assembly" off): one
//          part of N/9 boxes and N/9 cylinders, 10^4 and 10^5 faces
//   parts  the compound written as OpenCASCADE writes it by default, each solid a product of its
//          own: 2N/9 parts under one assembly, 10^4 faces (BENCH_PARTS_MAX_FACES; OpenCASCADE's
//          reader, which shape2design reads through, takes some 45 minutes for such a file of
//          10^5 faces)
// Then, in one run:
//   host   the example host as a user runs it, a process of its own
//          (`stepexport --set protocol=P model.json out.stp`): process start, design load,
//          module load, export, file written, exit
//   occt   OpenCASCADE's STEP writer (STEPControl_Writer, transfer and write, in the model's
//          assembly mode) on the shapes read back from that STEP file, in this process (the read
//          is not timed)
// for AP214 and AP242 (OpenCASCADE's AP242DIS).
//
// Counters: faces_per_second, peak_bytes_per_face (the host: the peak resident memory of its
// process; OpenCASCADE: the rise of this process's peak during the write), file_bytes_per_face.
// At the end a table gives both with their ratio, and the host's time taken apart: the export
// (the export task, as the host times it) and the module load, as it prints them, the design
// load (the same design loaded once in this process before the runs), and the rest (process
// start, exit). BENCH_MAX_FACES bounds the models (default 10^5);
// BENCH_KEEP_DIR, when set, names a directory where the files written are kept.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "BenchExport.h"
#include "BenchOcctModels.h"
#include "BenchPeakMemory.h"
#include "QORExchangeDesignFile.h"
#include "ShapeSource.h"

#include <BRepPrimAPI_MakeCylinder.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <STEPControl_Controller.hxx>
#include <STEPControl_Writer.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>

extern char** environ;

namespace fs = std::filesystem;

namespace {

enum Model : int { kPart, kParts };
const char* const kModelNames[] = {"part", "parts"};
// OpenCASCADE's "write.step.assembly" for each: off, and its default (automatic).
const int kAssemblyModes[] = {0, 2};
const char* const kProtocols[] = {"AP214", "AP242E4"};
const char* const kOcctSchemas[] = {"AP214IS", "AP242DIS"};
const int kSizes[] = {10000, 100000};

fs::path WorkDir() {
  static const fs::path dir = fs::temp_directory_path() / ("bench_example_host_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

// faces / 9 unit boxes and as many cylinders beside them on a square grid (a box has six faces,
// a cylinder three).
TopoDS_Shape BoxesAndCylinders(int faces) {
  TopoDS_Compound compound = bench::NewCompound();
  BRep_Builder builder;
  const int pairs = faces / 9, side = bench::Side(pairs);
  for (int i = 0; i < pairs; ++i) {
    const double x = 4.0 * (i % side), y = 2.0 * (i / side);
    builder.Add(compound, BRepPrimAPI_MakeBox(gp_Pnt(x, y, 0), 1, 1, 1).Shape());
    builder.Add(compound, BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x + 2.5, y + 0.5, 0), gp_Dir(0, 0, 1)), 0.5, 1).Shape());
  }
  return compound;
}

// Runs `args` (the program first) with its standard output and error into files; its exit
// status, and its resources used in `usage`. -1 when it could not be started.
int Run(const std::vector<std::string>& args, const fs::path& out, const fs::path& err, rusage& usage) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (::wait4(pid, &status, 0, &usage) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const char* const kGnuTime = "/usr/bin/time";

// The peak resident memory GNU time wrote (`-f %M`, kilobytes): its last line.
long PeakKilobytes(const fs::path& path) {
  std::ifstream in(path);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return std::atol(last.c_str());
}

// One model at a time: the design file shape2design made of OpenCASCADE's STEP file, and the
// shapes read back from that file for OpenCASCADE's writer.
struct Prepared {
  Model model{};
  int size = 0, faces = 0;
  fs::path design;
  double loadSeconds = 0;  // LoadDesignFile of the design, once
  std::unique_ptr<ShapeSource> source;
  TopoDS_Shape shape;
  std::string error;
};

// OpenCASCADE's writer set up for `model` in `schema`.
void SetUpOcct(Model model, const char* schema) {
  STEPControl_Controller::Init();
  Message::DefaultMessenger()->ChangePrinters().Clear();
  Interface_Static::SetCVal("write.step.schema", schema);
  Interface_Static::SetIVal("write.step.assembly", kAssemblyModes[model]);
}

Prepared& Prepare(Model model, int size) {
  static std::unique_ptr<Prepared> current;
  if (current && current->model == model && current->size == size) return *current;
  current.reset();
  current = std::make_unique<Prepared>();
  Prepared& p = *current;
  p.model = model;
  p.size = size;
  const std::string stem = std::string(kModelNames[model]) + "_" + std::to_string(size);
  const fs::path step = WorkDir() / (stem + ".stp");
  p.design = WorkDir() / (stem + ".json");
  {
    SetUpOcct(model, "AP214IS");
    STEPControl_Writer writer;
    if (writer.Transfer(BoxesAndCylinders(size), STEPControl_AsIs) != IFSelect_RetDone ||
        writer.Write(step.c_str()) != IFSelect_RetDone) {
      p.error = "OpenCASCADE could not write the model";
      return p;
    }
  }
  rusage usage{};
  if (Run({SHAPE2DESIGN_TOOL, step.string(), p.design.string()}, WorkDir() / "shape2design.out",
          WorkDir() / "shape2design.err", usage) != 0) {
    p.error = "shape2design failed: " + Slurp(WorkDir() / "shape2design.err");
    return p;
  }
  // The best of three loads: the first one also pays for the file's first read from disk and the
  // process's first touch of its heap, which the host, reading a file just written, does not.
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    const QORDXDesign design = LoadDesignFile(p.design.string(), error);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    p.loadSeconds = i == 0 ? seconds : std::min(p.loadSeconds, seconds);
    if (!design) {
      p.error = "the design does not load: " + error;
      return p;
    }
  }
  p.source = std::make_unique<ShapeSource>();
  if (!ReadShapeSource(step.string(), *p.source, p.error)) return p;
  TDF_LabelSequence roots;
  XCAFDoc_DocumentTool::ShapeTool(p.source->document->Main())->GetFreeShapes(roots);
  p.shape = XCAFDoc_ShapeTool::GetShape(roots(1));
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(p.shape, TopAbs_FACE, faces);
  p.faces = faces.Extent();
  return p;
}

// ---------------------------------------------------------------------------------------------
// The runs

// Seconds: elapsed, processor time; for the host also what it reports of its export and module
// load, and the design load in this process.
struct Figures {
  double seconds = 0, cpu = 0, faces = 0, peak = 0, file = 0, exportSeconds = 0, moduleSeconds = 0, loadSeconds = 0;
};
// By model, size, protocol and writer (0 the host, 1 OpenCASCADE).
std::map<std::tuple<int, int, int, int>, Figures> gFigures;

std::string Name(Model model, int size, int protocol, int writer) {
  return std::string(writer == 0 ? "host" : "occt") + "/" + kModelNames[model] + "/" + kProtocols[protocol] + "/" +
         std::to_string(size);
}

// The number after `key` in `text`, 0 when absent.
double After(const std::string& text, const std::string& key) {
  const auto at = text.find(key);
  return at == std::string::npos ? 0 : std::atof(text.c_str() + at + key.size());
}

double Seconds(const timeval& t) { return double(t.tv_sec) + 1e-6 * double(t.tv_usec); }

void Host(benchmark::State& state, Model model, int size, int protocol) {
  Prepared& p = Prepare(model, size);
  if (!p.error.empty()) {
    state.SkipWithError(p.error.c_str());
    return;
  }
  const fs::path output = WorkDir() / "host.stp", out = WorkDir() / "host.out", err = WorkDir() / "host.err",
                 peakFile = WorkDir() / "host.peak";
  Figures figures;
  for (auto _ : state) {
    fs::remove(output);
    rusage usage{};
    const auto start = std::chrono::steady_clock::now();
    // The peak memory of a child spawned from this large process counts this process's memory
    // at the spawn (Linux keeps it through the exec): GNU time, a small process, spawns the host
    // and says the host's own peak.
    std::vector<std::string> args = {STEPEXPORT_HOST, "--set", std::string("protocol=") + kProtocols[protocol],
                                     p.design.string(), output.string()};
    const bool timed = fs::exists(kGnuTime);
    if (timed) args.insert(args.begin(), {kGnuTime, "-f", "%M", "-o", peakFile.string()});
    const int status = Run(args, out, err, usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    if (status != 0 || !fs::exists(output)) {
      state.SkipWithError(("the example host failed: " + Slurp(err)).c_str());
      return;
    }
    // Its own account: "<file>\t<bytes> bytes\t<seconds> s" and "module <path> loaded in <ms> ms".
    const std::string printed = Slurp(out);
    const auto tab = printed.rfind('\t');
    figures = {seconds,
               Seconds(usage.ru_utime) + Seconds(usage.ru_stime),
               double(p.faces),
               double(timed ? PeakKilobytes(peakFile) : usage.ru_maxrss) * 1024,
               double(fs::file_size(output)),
               tab == std::string::npos ? 0 : std::atof(printed.c_str() + tab + 1),
               After(Slurp(err), " loaded in ") / 1e3,
               p.loadSeconds};
  }
  bench::Keep(output, std::string("host_") + kModelNames[model] + "_" + kProtocols[protocol] + "_" + std::to_string(size) + ".stp");
  state.counters["faces_per_second"] = benchmark::Counter(figures.faces, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_bytes_per_face"] = figures.peak / figures.faces;
  state.counters["file_bytes_per_face"] = figures.file / figures.faces;
  gFigures[{model, size, protocol, 0}] = figures;
}

void Occt(benchmark::State& state, Model model, int size, int protocol) {
  Prepared& p = Prepare(model, size);
  if (!p.error.empty()) {
    state.SkipWithError(p.error.c_str());
    return;
  }
  SetUpOcct(model, kOcctSchemas[protocol]);
  const fs::path output = WorkDir() / "occt.stp";
  Figures figures;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(output);
    bench::PeakMemory memory;
    memory.Start();
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    bool written = false;
    {
      STEPControl_Writer writer;
      written = writer.Transfer(p.shape, STEPControl_AsIs) == IFSelect_RetDone &&
                writer.Write(output.c_str()) == IFSelect_RetDone;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    state.PauseTiming();
    ::getrusage(RUSAGE_SELF, &after);
    if (!written || !fs::exists(output)) {
      state.SkipWithError("OpenCASCADE's export failed");
      return;
    }
    figures = {seconds,
               Seconds(after.ru_utime) + Seconds(after.ru_stime) - Seconds(before.ru_utime) - Seconds(before.ru_stime),
               double(p.faces),
               double(memory.Rise()),
               double(fs::file_size(output))};
    state.ResumeTiming();
  }
  bench::Keep(output, std::string("occt_") + kModelNames[model] + "_" + kProtocols[protocol] + "_" + std::to_string(size) + ".stp");
  state.counters["faces_per_second"] = benchmark::Counter(figures.faces, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_bytes_per_face"] = figures.peak / figures.faces;
  state.counters["file_bytes_per_face"] = figures.file / figures.faces;
  gFigures[{model, size, protocol, 1}] = figures;
}

// Both sides with their ratio, and the host's time taken apart.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-6s %-8s %7s | %8s %8s %8s %8s %8s %8s | %8s %8s | %6s %6s %6s | %8s %8s\n", "model", "protocol",
                "faces", "host s", "(cpu)", "export", "load", "module", "rest", "OCCT s", "(cpu)", "speed", "(cpu)",
                "export", "host B/f", "OCCT B/f");
    for (const auto& [key, host] : gFigures) {
      const auto& [model, size, protocol, writer] = key;
      if (writer != 0) continue;
      const auto other = gFigures.find({model, size, protocol, 1});
      const Figures o = other != gFigures.end() ? other->second : Figures{};
      const auto ratio = [](double a, double b) { return b > 0 && a > 0 ? a / b : 0.0; };
      std::printf(
          "%-6s %-8s %7.0f | %8.3f %8.3f %8.3f %8.3f %8.4f %8.3f | %8.3f %8.3f | %5.1fx %5.1fx %5.1fx | %8.0f %8.0f\n",
          kModelNames[model], kProtocols[protocol], host.faces, host.seconds, host.cpu, host.exportSeconds,
          host.loadSeconds, host.moduleSeconds, host.seconds - host.exportSeconds - host.moduleSeconds - host.loadSeconds,
          o.seconds, o.cpu, ratio(o.seconds, host.seconds), ratio(o.cpu, host.cpu), ratio(o.seconds, host.exportSeconds),
          host.peak / host.faces, o.faces > 0 ? o.peak / o.faces : 0.0);
    }
    std::printf("(speed: OpenCASCADE's time over the host's whole process; export: over the host's export alone; "
                "load: the design loaded in this process; rest: process start and exit)\n");
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const int maxFaces = bench::EnvInt("BENCH_MAX_FACES", 100000),
            partsMaxFaces = std::min(maxFaces, bench::EnvInt("BENCH_PARTS_MAX_FACES", 10000));
  // Grouped by model and size, so that each model is made once and freed before the next.
  for (const Model model : {kPart, kParts})
    for (const int size : kSizes) {
      if (size > (model == kParts ? partsMaxFaces : maxFaces)) continue;
      for (int protocol = 0; protocol < 2; ++protocol) {
        benchmark::RegisterBenchmark(Name(model, size, protocol, 0).c_str(),
                                     [=](benchmark::State& state) { Host(state, model, size, protocol); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
        benchmark::RegisterBenchmark(Name(model, size, protocol, 1).c_str(),
                                     [=](benchmark::State& state) { Occt(state, model, size, protocol); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
      }
    }
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  fs::remove_all(WorkDir());
  return 0;
}
