// Loading design files: LoadDesignFile on the files that shape2design's conversion makes of the
// benchmark shapes (BenchOcctModels.h: boxes, plates, patches, assembly) at 10^4 to 10^6 faces.
// Each file is made (shapes, conversion, SaveDesignFile) and its design freed before the clock
// starts.
//
// Counters: bytes_per_second (of design JSON), faces_per_second, peak_bytes (the rise of the
// process's peak resident memory during the load), design_bytes (the rise of the resident memory
// the loaded design keeps) and their ratio peak_over_design: what the load needs beyond the
// design it makes. BENCH_MAX_FACES bounds the sizes (default 10^6); BENCH_KEEP_DIR, when set,
// names a directory where the design files are kept.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include "BenchOcctModels.h"
#include "BenchPeakMemory.h"
#include "DesignFromShape.h"
#include "QORExchangeDesignFile.h"
#include "ShapeSource.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libTK\n"; }

namespace fs = std::filesystem;

namespace {

const int kSizes[] = {10000, 100000, 1000000};

struct Figures {
  double seconds = 0, bytes = 0, faces = 0, peak = 0, design = 0, cpu = 0;
};
std::map<std::tuple<int, int>, Figures> gFigures;

// The design file of a model, made once per model and size.
struct File {
  int model = -1, size = 0, faces = 0;
  fs::path path;
  std::string error;
};

File& Current() {
  static File current;
  return current;
}

const File& Prepare(bench::Model model, int size) {
  File& current = Current();
  if (current.model == model && current.size == size) return current;
  if (!current.path.empty()) fs::remove(current.path);
  current = File{model, size, 0, {}, {}};
  current.path = fs::temp_directory_path() /
                 ("bench_design_load_" + std::to_string(::getpid()) + "_" + bench::kModelNames[model] + ".json");
  ShapeSource source;
  source.name = bench::kModelNames[model];
  source.document = bench::MakeDocument(model, size);
  DesignSummary summary;
  const QORDXDesign design = BuildDesign(source, {}, summary, current.error);
  current.faces = summary.faces;
  if (design && !SaveDesignFile(design, current.path.string(), current.error)) current.path.clear();
  if (!design) current.path.clear();
  // BENCH_KEEP_DIR, when set, names a directory where the design files are kept.
  if (const char* keep = std::getenv("BENCH_KEEP_DIR"); keep && *keep && !current.path.empty()) {
    fs::create_directories(keep);
    fs::copy_file(current.path, fs::path(keep) / (std::string(bench::kModelNames[model]) + "_" + std::to_string(size) + ".json"),
                  fs::copy_options::overwrite_existing);
  }
  return current;
}

void Load(benchmark::State& state, bench::Model model, int size) {
  const File& file = Prepare(model, size);
  if (file.path.empty()) {
    state.SkipWithError(file.error.c_str());
    return;
  }
  const double bytes = double(fs::file_size(file.path));
  bench::PeakMemory memory;
  std::size_t peak = 0, kept = 0;
  std::string error;
  for (auto _ : state) {
    state.PauseTiming();
    memory.Start();
    const std::size_t before = bench::StatusBytes("VmRSS:");
    state.ResumeTiming();
    QORDXDesign design = LoadDesignFile(file.path.string(), error);
    state.PauseTiming();
    peak = memory.Rise();
    const std::size_t after = bench::StatusBytes("VmRSS:");
    kept = after > before ? after - before : 0;
    if (!design) state.SkipWithError(error.c_str());
    design = {};
    state.ResumeTiming();
  }
  state.counters["bytes_per_second"] = benchmark::Counter(bytes, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["faces_per_second"] = benchmark::Counter(double(file.faces), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["file_bytes"] = bytes;
  state.counters["peak_bytes"] = double(peak);
  state.counters["design_bytes"] = double(kept);
  state.counters["peak_over_design"] = kept ? double(peak) / double(kept) : 0;
  gFigures[{model, size}] = {0, bytes, double(file.faces), double(peak), double(kept), 0};
}

std::string Name(int model, int size) { return std::string("load/") + bench::kModelNames[model] + "/" + std::to_string(size); }

// The figures of every run in one table.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      for (auto& [key, figures] : gFigures)
        if (!run.error_occurred && run.run_name.function_name == Name(std::get<0>(key), std::get<1>(key))) {
          figures.seconds = run.GetAdjustedRealTime() / 1e3;
          figures.cpu = run.GetAdjustedCPUTime() / 1e3;
        }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // By elapsed time, and by processor time, which a loaded machine disturbs less.
    std::printf("\n%-9s %8s | %10s %8s %8s %10s | %10s %8s %10s %6s\n", "model", "faces", "file MB", "MB/s", "(cpu)",
                "faces/s", "design MB", "B/face", "peak MB", "peak/d");
    for (const auto& [key, f] : gFigures) {
      if (f.seconds == 0) continue;
      std::printf("%-9s %8.0f | %10.1f %8.0f %8.0f %10.0f | %10.1f %8.0f %10.1f %6.2f\n",
                  bench::kModelNames[std::get<0>(key)], f.faces, f.bytes / 1e6, f.bytes / 1e6 / f.seconds,
                  f.cpu > 0 ? f.bytes / 1e6 / f.cpu : 0.0, f.faces / f.seconds, f.design / 1e6,
                  f.faces > 0 ? f.design / f.faces : 0.0, f.peak / 1e6, f.design > 0 ? f.peak / f.design : 0.0);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const char* bound = std::getenv("BENCH_MAX_FACES");
  const int maxFaces = bound && *bound ? std::atoi(bound) : 1000000;
  // Grouped by model and size, so that each file is made once and removed before the next.
  for (int model = 0; model < 4; ++model)
    for (const int size : kSizes) {
      if (size > maxFaces) continue;
      const auto m = bench::Model(model);
      benchmark::RegisterBenchmark(Name(model, size).c_str(), [=](benchmark::State& state) { Load(state, m, size); })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(size >= 1000000 ? 1 : 3);
    }
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (!Current().path.empty()) fs::remove(Current().path);
  return 0;
}
