// The AP242 XML export of a whole product structure, as a host runs it (export task, XML output
// document, product-structure writer, ".stpx" file at schema level 3), without geometry
// conversion: the data container written in slices on the platform's thread pool, and with the
// pool's suggested thread count forced to 1 (the sequential write).
//
// The two product structures of bench_product_export, built in memory before the clock starts:
//   parts   a root placing N parts, each used once
//   shared  a root placing one part N times
// N = 10^3 to 10^6.
//
// Counters: products_per_second (N placed products, exported and written, per second),
// peak_bytes_per_product (the rise of the process's peak resident memory during one export,
// divided by N) and file_bytes_per_product. At the end a table puts the parallel and the
// sequential write of each case side by side (medians of three runs up to N = 10^4, single runs
// beyond). BENCH_KEEP_DIR, when set, names a directory where the files written are kept.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BenchExport.h"
#include "BenchPeakMemory.h"
#include "QORDXThreadPool.h"

namespace fs = std::filesystem;

namespace {

enum Shape : int { kParts = 0, kShared = 1 };
const char* const kShapes[] = {"parts", "shared"};

std::string Number(int i) { return std::to_string(i); }

bool ExportWithoutGeometry(const QORDXDesign& design, const std::string& path) {
  QORBaseUnknown_var document(design.Get()), none;
  auto task = QORMake<QORBrylToStep>();
  task->Initialize(document, none, {}, path.c_str());
  task->AddConversionOptions({"NO_Geometry_Conversion"}, {"True"});
  const bool done = SUCCEEDED(task->PerformDXTask());
  QORStepOptionsFromVorn::DeleteInstance();
  return done;
}

// Args: shape, n, sequential (1: the pool's suggested count forced to 1).
void BM_XmlProductExport(benchmark::State& state) {
  const Shape shape = Shape(state.range(0));
  const int n = int(state.range(1));
  const bool sequential = state.range(2) == 1;
  const QORDXDesign design = bench::ProductStructure(shape == kShared, n);
  const fs::path folder =
      fs::temp_directory_path() / ("bench_xml_product_export_" + std::to_string(::getpid()));
  const fs::path file = folder / "root.stpx";
  QORDXThreadPool::SetSuggestedThreadCount(sequential ? 1 : 0);
  const auto [peak, failed] = bench::MeasurePeak(
      state,
      [&] {
        fs::remove_all(folder);
        fs::create_directories(folder);
        bench::ResetSettings("AP242E4");
        QORStepSettings::Instance().Set("xml_schema", "QORSTEPXML_AP242Ed4");
      },
      [&] { return ExportWithoutGeometry(design, file.string()) && fs::exists(file); });
  QORDXThreadPool::SetSuggestedThreadCount(0);
  std::error_code ec;
  const double bytes = double(fs::file_size(file, ec));
  bench::Keep(folder, std::string(kShapes[shape]) + "_" + Number(n) + (sequential ? "_sequential" : "_parallel"));
  fs::remove_all(folder);
  if (failed) state.SkipWithError("export failed");
  state.counters["products_per_second"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_bytes_per_product"] = double(peak) / double(n);
  state.counters["file_bytes_per_product"] = bytes / double(n);
}

template <int MinN, int MaxN>
void Cases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"shape", "n", "sequential"});
  for (int shape : {kParts, kShared})
    for (int n : {1000, 10000, 100000, 1000000})
      if (n >= MinN && n <= MaxN)
        for (int sequential : {0, 1}) b->Args({shape, n, sequential});
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
  if (MaxN <= 10000) b->Repetitions(3)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_XmlProductExport)->Apply(Cases<1000, 10000>);
BENCHMARK(BM_XmlProductExport)->Apply(Cases<100000, 1000000>);

// Keeps the medians and prints, per case, the parallel and the sequential write side by side.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  TableReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")) continue;
      if (run.run_type == Run::RT_Iteration && run.repetitions > 1) continue;
      // BM_XmlProductExport/shape:S/n:N/sequential:Q...
      int shape = 0, n = 0, sequential = 0;
      if (std::sscanf(run.run_name.str().c_str(), "BM_XmlProductExport/shape:%d/n:%d/sequential:%d", &shape, &n,
                      &sequential) != 3)
        continue;
      Figures& f = rows_[{shape, n}][sequential];
      f.seconds = run.GetAdjustedRealTime() / 1000.0;
      f.peak = run.counters.at("peak_bytes_per_product");
      f.file = run.counters.at("file_bytes_per_product");
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n| structure | products | parallel: products/s | sequential: products/s | speed-up | "
                "peak bytes/product (parallel, sequential) | file bytes/product |\n|---|---:|---:|---:|---:|---:|---:|\n");
    for (const auto& [key, figures] : rows_) {
      const auto p = figures.find(0), s = figures.find(1);
      if (p == figures.end() || s == figures.end()) continue;
      const int n = key.second;
      std::printf("| %s | %d | %.0f | %.0f | %.2f | %.0f, %.0f | %.0f |\n", kShapes[key.first], n, n / p->second.seconds,
                  n / s->second.seconds, s->second.seconds / p->second.seconds, p->second.peak, s->second.peak,
                  p->second.file);
    }
  }

 private:
  struct Figures {
    double seconds = 0, peak = 0, file = 0;
  };
  std::map<std::pair<int, int>, std::map<int, Figures>> rows_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
