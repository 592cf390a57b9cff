// The product export of a whole design, as a host runs it (export task, output document, save
// service, Part 21 files), side by side with OpenCASCADE's XCAF STEP writer on the same product
// structures in the same run.
//
// Two shapes of product structure, built in memory before the clock starts:
//   parts   a root placing N parts, each used once
//   shared  a root placing one part N times
// N = 10^3 to 10^6, protocols AP214 and AP242E4, assembly modes 0 (one file) and 2 (one file per
// part with geometry, and the root file referring to them; OpenCASCADE's counterpart is its
// multi-file mode with external references).
//
// Counters: products_per_second (N placed products, exported and written, per second) and
// peak_bytes_per_product (the rise of the process's peak resident memory during one export,
// divided by N). At the end the ratio of OpenCASCADE's time to ours is printed for every case
// both ran (medians of three runs up to N = 10^4, single runs beyond). OpenCASCADE runs up to
// N = 10^5 unless BENCH_OCCT_MAX_N says otherwise, and writes N part files up to a tenth of that
// (its time grows with the square of N there: 2 s for 10^3 files, 107 s for 10^4).
// BENCH_KEEP_DIR, when set, names a directory where the files written are kept.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BenchExport.h"
#include "BenchPeakMemory.h"

#include <BRep_Builder.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Controller.hxx>
#include <TDF_Label.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS_Compound.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <gp_Trsf.hxx>

namespace fs = std::filesystem;

namespace {

enum Shape : int { kParts = 0, kShared = 1 };
const char* const kProtocols[] = {"AP214", "AP242E4"};

fs::path Folder(const std::string& tag) {
  return fs::temp_directory_path() / ("bench_product_export_" + std::to_string(::getpid()) + "_" + tag);
}

std::string Number(int i) { return std::to_string(i); }

void SetCounters(benchmark::State& state, int n, std::size_t peak) {
  state.counters["products_per_second"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_bytes_per_product"] = double(peak) / double(n);
}

// Times `write` (true when it wrote its files), each run into an empty folder after `prepare`,
// and keeps the peak memory it added; the last run's folder goes to BENCH_KEEP_DIR, when set,
// named after `tag` (the writer) and the case.
template <class Prepare, class Write>
void TimeExports(benchmark::State& state, int n, const std::string& tag, const fs::path& folder, Prepare prepare,
                 Write write) {
  const auto [peak, failed] = bench::MeasurePeak(
      state,
      [&] {
        fs::remove_all(folder);
        fs::create_directories(folder);
        prepare();
      },
      write);
  bench::Keep(folder, tag + (state.range(0) == kParts ? "_parts_" : "_shared_") + Number(n) + "_" +
                          kProtocols[state.range(2)] + "_mode" + Number(int(state.range(3))));
  fs::remove_all(folder);
  if (failed) state.SkipWithError("export failed");
  SetCounters(state, n, peak);
}

void BM_ProductExport(benchmark::State& state) {
  const Shape shape = Shape(state.range(0));
  const int n = int(state.range(1));
  const char* protocol = kProtocols[state.range(2)];
  const int mode = int(state.range(3));
  const QORDXDesign design = bench::ProductStructure(shape == kShared, n);
  const fs::path folder = Folder("ours");
  const auto prepare = [&] {
    bench::ResetSettings(protocol);
    QORStepSettings::Instance().Set("assembly_mode", std::to_string(mode));
  };
  TimeExports(state, n, "ours", folder, prepare, [&] {
    return bench::ExportOnce(design, (folder / "root.stp").string()) && fs::exists(folder / "root.stp");
  });
}

// OpenCASCADE's side: the same structure as an XCAF document (a part is an empty compound of its
// own, the root an assembly of located components, every label named), written by
// STEPCAFControl_Writer.
struct OcctDocument {
  Handle(TDocStd_Document) doc;
};

OcctDocument BuildOcctDocument(Shape shape, int n) {
  OcctDocument d;
  XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", d.doc);
  Handle(XCAFDoc_ShapeTool) tool = XCAFDoc_DocumentTool::ShapeTool(d.doc->Main());
  BRep_Builder builder;
  std::vector<TDF_Label> parts;
  const int distinct = shape == kParts ? n : 1;
  parts.reserve(std::size_t(distinct));
  for (int i = 0; i < distinct; ++i) {
    TopoDS_Compound compound;
    builder.MakeCompound(compound);
    const TDF_Label label = tool->AddShape(compound, false);
    TDataStd_Name::Set(label, TCollection_ExtendedString(("part" + Number(i)).c_str()));
    parts.push_back(label);
  }
  const TDF_Label root = tool->NewShape();
  TDataStd_Name::Set(root, "root");
  for (int i = 0; i < n; ++i) {
    gp_Trsf move;
    move.SetTranslation(gp_Vec(10.0 * (i % 1000), 10.0 * (i / 1000), 0.0));
    const TDF_Label component = tool->AddComponent(root, parts[std::size_t(shape == kParts ? i : 0)], TopLoc_Location(move));
    TDataStd_Name::Set(component, TCollection_ExtendedString(("i" + Number(i)).c_str()));
  }
  tool->UpdateAssemblies();
  return d;
}

int OcctMaxN() { return bench::EnvInt("BENCH_OCCT_MAX_N", 100000); }

void BM_OcctXcafExport(benchmark::State& state) {
  const Shape shape = Shape(state.range(0));
  const int n = int(state.range(1));
  const bool partFiles = state.range(3) == 2 && shape == kParts;
  if (n > (partFiles ? OcctMaxN() / 10 : OcctMaxN())) {
    state.SkipWithError("beyond BENCH_OCCT_MAX_N");
    for (auto _ : state) {
    }
    return;
  }
  const bool ap242 = state.range(2) == 1;
  const int mode = int(state.range(3));
  STEPControl_Controller::Init();
  Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
  Interface_Static::SetCVal("write.step.schema", ap242 ? "AP242DIS" : "AP214IS");
  OcctDocument d = BuildOcctDocument(shape, n);
  const fs::path folder = Folder("occt");
  TimeExports(state, n, "occt", folder, [] {}, [&] {
    STEPCAFControl_Writer writer;
    // Mode 2's counterpart: one file per part, referred to from the root file.
    const std::string prefix = (folder / "part").string();
    return writer.Transfer(d.doc, STEPControl_AsIs, mode == 2 ? prefix.c_str() : nullptr) &&
           writer.Write((folder / "root.stp").string().c_str()) == IFSelect_RetDone;
  });
  XCAFApp_Application::GetApplication()->Close(d.doc);
}

// One export per run; the median of three runs up to N = 10^4, one run beyond.
template <int MinN, int MaxN>
void Cases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"shape", "n", "ap242", "mode"});
  for (int shape : {kParts, kShared})
    for (int n : {1000, 10000, 100000, 1000000})
      if (n >= MinN && n <= MaxN)
        for (int protocol : {0, 1})
          for (int mode : {0, 2}) b->Args({shape, n, protocol, mode});
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
  if (MaxN <= 10000) b->Repetitions(3)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_ProductExport)->Apply(Cases<1000, 10000>);
BENCHMARK(BM_ProductExport)->Apply(Cases<100000, 1000000>);
BENCHMARK(BM_OcctXcafExport)->Apply(Cases<1000, 10000>);
BENCHMARK(BM_OcctXcafExport)->Apply(Cases<100000, 1000000>);

// Keeps the medians of both writers and prints, per case, OpenCASCADE's time over ours.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")) continue;
      if (run.run_type == Run::RT_Iteration && run.repetitions > 1) continue;
      const std::string name = run.run_name.str();
      const std::size_t slash = name.find('/');
      std::string writer = name.substr(0, slash), args = name.substr(slash + 1);
      if (const std::size_t suffix = args.find("/iterations"); suffix != std::string::npos) args.resize(suffix);
      if (const std::size_t suffix = args.find("/real_time"); suffix != std::string::npos) args.resize(suffix);
      times_[args][writer] = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nOpenCASCADE time / ours (medians):\n");
    for (const auto& [args, times] : times_) {
      const auto ours = times.find("BM_ProductExport"), occt = times.find("BM_OcctXcafExport");
      if (ours == times.end() || occt == times.end() || ours->second <= 0) continue;
      std::printf("  %-40s %10.1f ms  %10.1f ms  %6.1fx\n", args.c_str(), ours->second, occt->second,
                  occt->second / ours->second);
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
