// Exact B-rep export: the same shapes written by the module (through the export task, as a host
// runs it) and by OpenCASCADE's STEP writer, side by side in one run, AP214 and AP242, for models
// of 10^3 to 10^6 faces:
//   boxes     a part of N/6 boxes, each edge shared by two planar faces
//   plates    a part of plates of 1,000 faces each, a plate holding 994 round holes
//   patches   a part of N free bicubic B-spline faces
//   assembly  N/10 parts (prisms of ten faces) placed three times each under one root
// Each model is made with OpenCASCADE and turned into the module's in-memory design by
// shape2design's conversion before the clock starts; OpenCASCADE writes the same shapes
// (STEPControl_Writer for a part, STEPCAFControl_Writer for the assembly).
//
// Counters: faces_per_second, peak_bytes_per_face (the rise of the process's peak resident memory
// during the export, over the design or shapes already in memory), file_bytes_per_face. At the
// end a table gives both writers' figures with their ratios (the speed ratio by elapsed time and
// by processor time, which a loaded machine disturbs less), and the growth of the module's time
// and memory per face from 10^4 to 10^6 faces. OpenCASCADE runs up to BENCH_OCCT_MAX_FACES faces
// (default 10^5: it needs minutes per run beyond); BENCH_MAX_FACES bounds every model (default
// 10^6). BENCH_KEEP_DIR, when set, names a directory where the files written are kept.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "BenchExport.h"
#include "BenchOcctModels.h"
#include "BenchPeakMemory.h"
#include "DesignFromShape.h"
#include "ShapeSource.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRep_Builder.hxx>
#include <Geom_BSplineSurface.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Controller.hxx>
#include <STEPControl_Writer.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TDataStd_Name.hxx>
#include <TopoDS_Compound.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <gp_Circ.hxx>

namespace fs = std::filesystem;

namespace {

using bench::kAssembly;
using bench::kModelNames;
using bench::MakeDocument;
using bench::Model;
const char* const kProtocols[] = {"AP214", "AP242E4"};
const char* const kOcctSchemas[] = {"AP214IS", "AP242DIS"};
const int kSizes[] = {1000, 10000, 100000, 1000000};

// OpenCASCADE writes models up to this many faces; see main.
int gOcctMaxFaces = 100000;

// One model at a time in memory: its OpenCASCADE document, while OpenCASCADE is to write it, and
// the design made of it. The document is closed beyond OpenCASCADE's sizes: a million B-spline
// faces take some 10 GB there, over the design.
struct Prepared {
  Model model{};
  int size = 0, faces = 0;
  std::unique_ptr<ShapeSource> source;
  QORDXDesign design;
};

Prepared& Prepare(Model model, int size) {
  static std::unique_ptr<Prepared> current;
  if (current && current->model == model && current->size == size) return *current;
  current.reset();
  current = std::make_unique<Prepared>();
  current->model = model;
  current->size = size;
  current->source = std::make_unique<ShapeSource>();
  current->source->name = kModelNames[model];
  current->source->document = MakeDocument(model, size);
  DesignSummary summary;
  std::string error;
  current->design = BuildDesign(*current->source, {}, summary, error);
  current->faces = summary.faces;  // those of each part's geometry, once per part
  if (!current->design) std::fprintf(stderr, "bench_brep_export: %s\n", error.c_str());
  if (size > gOcctMaxFaces) current->source.reset();
  return *current;
}

// ---------------------------------------------------------------------------------------------
// The runs

// Times in seconds: elapsed and the process's processor time (the fairer one on a shared machine).
struct Figures {
  double seconds = 0, cpu = 0, faces = 0, peak = 0, file = 0;
};
// By model, size, protocol and writer (0 ours, 1 OpenCASCADE).
std::map<std::tuple<int, int, int, int>, Figures> gFigures;

fs::path OutputFile(const char* writer) {
  const fs::path dir = fs::temp_directory_path() / ("bench_brep_export_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir / (std::string(writer) + ".stp");
}

// Times one export (`write` answers whether it wrote `path`) and records its figures.
template <class Write>
void TimeExport(benchmark::State& state, Model model, int size, int protocol, int writer, const fs::path& path,
                int faces, Write write) {
  const auto [peak, failed] =
      bench::MeasurePeak(state, [&] { fs::remove(path); }, [&] { return write() && fs::exists(path); });
  if (failed) {
    state.SkipWithError("export failed");
    return;
  }
  const double bytes = double(fs::file_size(path));
  bench::Keep(path, std::string(writer == 0 ? "ours" : "occt") + "_" + kModelNames[model] + "_" + kProtocols[protocol] +
                       "_" + std::to_string(size) + ".stp");
  fs::remove(path);
  state.counters["faces_per_second"] = benchmark::Counter(double(faces), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_bytes_per_face"] = double(peak) / faces;
  state.counters["file_bytes_per_face"] = bytes / faces;
  gFigures[{model, size, protocol, writer}] = {0, 0, double(faces), double(peak), bytes};
}

void Ours(benchmark::State& state, Model model, int size, int protocol) {
  Prepared& p = Prepare(model, size);
  if (!p.design) {
    state.SkipWithError("no design");
    return;
  }
  bench::ResetSettings(kProtocols[protocol]);
  const fs::path path = OutputFile("ours");
  TimeExport(state, model, size, protocol, 0, path, p.faces, [&] { return bench::ExportOnce(p.design, path.string()); });
}

void Occt(benchmark::State& state, Model model, int size, int protocol) {
  Prepared& p = Prepare(model, size);
  if (!p.source) {
    state.SkipWithError("no shapes");
    return;
  }
  STEPControl_Controller::Init();
  Message::DefaultMessenger()->ChangePrinters().Clear();
  Interface_Static::SetCVal("write.step.schema", kOcctSchemas[protocol]);
  const fs::path path = OutputFile("occt");
  TimeExport(state, model, size, protocol, 1, path, p.faces, [&] {
    if (model == kAssembly) {
      STEPCAFControl_Writer writer;
      return writer.Transfer(p.source->document, STEPControl_AsIs) && writer.Write(path.string().c_str()) == IFSelect_RetDone;
    }
    TDF_LabelSequence roots;
    XCAFDoc_DocumentTool::ShapeTool(p.source->document->Main())->GetFreeShapes(roots);
    STEPControl_Writer writer;
    return writer.Transfer(XCAFDoc_ShapeTool::GetShape(roots(1)), STEPControl_AsIs) == IFSelect_RetDone &&
           writer.Write(path.string().c_str()) == IFSelect_RetDone;
  });
}

// Both writers' figures with their ratios, and how the module's figures per face grow.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.run_name.function_name;
      for (auto& [key, figures] : gFigures)
        if (figures.seconds == 0 && name == Name(key)) {
          figures.seconds = run.GetAdjustedRealTime() / 1e3;
          figures.cpu = run.GetAdjustedCPUTime() / 1e3;
        }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-9s %-7s %8s | %10s %10s %6s %6s | %9s %9s %6s | %8s %8s %6s\n", "model", "protocol", "faces",
                "ours f/s", "OCCT f/s", "speed", "(cpu)", "ours B/f", "OCCT B/f", "memory", "file B/f", "OCCT", "file");
    for (const auto& [key, ours] : gFigures) {
      const auto& [model, size, protocol, writer] = key;
      if (writer != 0 || ours.seconds == 0) continue;
      const auto other = gFigures.find({model, size, protocol, 1});
      const bool occt = other != gFigures.end() && other->second.seconds > 0;
      const Figures& o = occt ? other->second : Figures{};
      std::printf("%-9s %-7s %8.0f | %10.0f", kModelNames[model], kProtocols[protocol], ours.faces, ours.faces / ours.seconds);
      if (occt)
        std::printf(" %10.0f %5.1fx %5.1fx | %9.0f %9.0f %5.2fx | %8.0f %8.0f %5.2fx\n", o.faces / o.seconds,
                    o.seconds / ours.seconds, o.cpu / ours.cpu, ours.peak / ours.faces, o.peak / o.faces,
                    o.peak > 0 ? ours.peak / o.peak : 0.0, ours.file / ours.faces, o.file / o.faces, ours.file / o.file);
      else
        std::printf(" %10s %6s %6s | %9.0f %9s %6s | %8.0f %8s %6s\n", "-", "-", "-", ours.peak / ours.faces, "-", "-",
                    ours.file / ours.faces, "-", "-");
    }
    std::printf("\nThe module's growth from 10^4 to 10^6 faces (per face, 10^6 over 10^4):\n");
    for (int model = 0; model < 4; ++model)
      for (int protocol = 0; protocol < 2; ++protocol) {
        const auto small = gFigures.find({model, 10000, protocol, 0}), large = gFigures.find({model, 1000000, protocol, 0});
        if (small == gFigures.end() || large == gFigures.end() || small->second.seconds == 0 || large->second.seconds == 0)
          continue;
        const Figures &a = small->second, &b = large->second;
        std::printf("  %-9s %-7s time %+6.1f %% (cpu %+6.1f %%)  memory %+6.1f %%\n", kModelNames[model],
                    kProtocols[protocol], 100 * ((b.seconds / b.faces) / (a.seconds / a.faces) - 1),
                    100 * ((b.cpu / b.faces) / (a.cpu / a.faces) - 1), 100 * ((b.peak / b.faces) / (a.peak / a.faces) - 1));
      }
  }

  static std::string Name(const std::tuple<int, int, int, int>& key) {
    const auto& [model, size, protocol, writer] = key;
    return std::string(writer == 0 ? "ours" : "occt") + "/" + kModelNames[model] + "/" + kProtocols[protocol] + "/" +
           std::to_string(size);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const int maxFaces = bench::EnvInt("BENCH_MAX_FACES", 1000000),
            occtMaxFaces = bench::EnvInt("BENCH_OCCT_MAX_FACES", 100000);
  gOcctMaxFaces = occtMaxFaces;
  // Grouped by model and size, so that each model is made once and freed before the next.
  for (int model = 0; model < 4; ++model)
    for (const int size : kSizes) {
      if (size > maxFaces) continue;
      for (int protocol = 0; protocol < 2; ++protocol) {
        const Model m = Model(model);
        benchmark::RegisterBenchmark(TableReporter::Name({model, size, protocol, 0}).c_str(),
                                     [=](benchmark::State& state) { Ours(state, m, size, protocol); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1);
        if (size <= occtMaxFaces)
          benchmark::RegisterBenchmark(TableReporter::Name({model, size, protocol, 1}).c_str(),
                                       [=](benchmark::State& state) { Occt(state, m, size, protocol); })
              ->Unit(benchmark::kMillisecond)
              ->UseRealTime()
              ->Iterations(1);
      }
    }
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  fs::remove_all(OutputFile("ours").parent_path());
  return 0;
}
