// The graphic PMI writer in a whole export, as a host runs it: the annotated part's block with N
// annotations in sets of 100, each a closed frame of 4 points, a leader of 2 and a filled symbol
// of 2 triangles in its own annotation plane, about one of the block's faces; every tenth shown in
// the default view, and a capture per set showing its first ten. Written as AP242E4 (tessellated
// sets in the annotation planes) and as AP214E3 (Part 42 polylines), with the PMI validation
// properties, and saved.
// Counters: annotations_per_second (written and saved), file_bytes. The design is built before
// the clock starts.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "BenchExport.h"
#include "QORExchangeDesignFile.h"
#include "QORStepSettings.h"

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

QORDXDesign MakeDesign(int n) {
  std::ifstream in(fs::path(__FILE__).parent_path() / "../examples/designs/annotated-part.json");
  ordered_json design = ordered_json::parse(in);
  ordered_json sets = ordered_json::array();
  for (int s = 0; s * 100 < n; ++s) {
    ordered_json members = ordered_json::array();
    ordered_json shown = ordered_json::array();
    for (int i = s * 100; i < n && i < (s + 1) * 100; ++i) {
      const double u = (i % 100) * 0.1, v = (i / 100) * 0.1;
      const std::string key = "a" + std::to_string(i);
      members.push_back(
          {{"key", key}, {"type", "Vorn_Nux_Form"}, {"subtype", "Vorn_Nux_SUBTYPE_Flatness"},
           {"name", "Flatness." + std::to_string(i)}, {"text", "0.05"}, {"default_view", i % 10 == 0},
           {"colour", {0, 0, 0}}, {"plane", {{"origin", {u, v, 10}}, {"first", {1, 0, 0}}, {"second", {0, 1, 0}}}},
           {"geometry", {102}},
           {"components",
            {{{"name", "frame"}, {"lines", {{"points", {{0, 0}, {6, 0}, {6, 2}, {0, 2}}}, {"mode", 2}}}},
             {{"name", "leader"}, {"lines", {{"points", {{0, 0}, {-1.5, 1.5}}}}}},
             {{"name", "symbol"},
              {"filled",
               {{"points", {{0.5, 0.5}, {1.5, 0.5}, {1.5, 1.5}, {0.5, 1.5}}},
                {"blocks", {{{"kind", "triangles"}, {"points", {1, 2, 3, 1, 3, 4}}}}}}}}}}});
      if (shown.size() < 10) shown.push_back(key);
    }
    members.push_back({{"key", "capture" + std::to_string(s)}, {"type", "Vorn_Nux_Capture"},
                       {"subtype", "Vorn_Nux_SUBTYPE_Group"}, {"name", "Capture " + std::to_string(s)},
                       {"related", shown},
                       {"camera", {{"eye", {5, 5, 40}}, {"sight", {0, 0, -1}}, {"up", {0, 1, 0}},
                                   {"target", {5, 5, 5}}, {"type", "3D_ORTHOGONAL_CAMERA"}, {"zoom", 2}}}});
    sets.push_back({{"name", "Set " + std::to_string(s)}, {"default_view", true}, {"members", members}});
  }
  ordered_json representations = ordered_json::array();
  for (ordered_json& rep : design["products"][0]["representations"]) {
    if (rep["type"] == "3dSemanticAnnotationRepresentation") continue;  // graphic PMI only
    if (rep["type"] == "3dTessellatedAnnotationRepresentation") {
      rep["sets"] = sets;
      rep.erase("mapping");  // every annotation's face, once
    }
    representations.push_back(rep);
  }
  design["products"][0]["representations"] = representations;
  std::string error;
  QORDXDesign built = ReadDesignText(design.dump(), error);
  if (!built) std::fprintf(stderr, "bench_graphic_pmi: %s\n", error.c_str());
  return built;
}

void BM_GraphicPmi(benchmark::State& state) {
  const bool ap242 = state.range(0) != 0;
  const int n = int(state.range(1));
  QORStepSettings& settings = QORStepSettings::Instance();
  settings.Reset();
  settings.Set("protocol", ap242 ? "AP242E4" : "AP214E3");
  const QORDXDesign design = MakeDesign(n);
  if (!design) return state.SkipWithError("no design");
  bench::ExportEach(state, design, "part.stp", "annotations_per_second", n);
}

}  // namespace

BENCHMARK(BM_GraphicPmi)
    ->ArgNames({"ap242", "n"})
    ->ArgsProduct({{1, 0}, {1000, 10000, 50000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
