// The IFC tessellation converter in a whole export, as a host runs it: a part whose only
// representation is tessellated, written as IFC2X3 faceted geometry (a face and three shared
// points per triangle) or as IFC4 triangulated face sets, and saved to an .ifc file.
//   layout 0   one surfacic node: a sheet of N triangles over a square grid
//   layout 1   one sheet of N / 2 triangles, then N / 2 triangles as sheets of 12 each (the
//              per-node work of small nodes after a large one)
// Counters: triangles_per_second (converted and saved), file_bytes. The design is built before
// the clock starts.
#include <cmath>
#include <vector>

#include "BenchExport.h"
#include "BenchMeshedDesign.h"
#include "QORExchangeMemTessellation.h"
#include "QORStepSettings.h"

namespace {

// A sheet of 2 k^2 triangles, its corner at (x, y).
QORExchangeMemTessNode& Sheet(QORExchangeTessellationBuilder& t, int k, float x, float y) {
  std::vector<float> vertices;
  std::vector<int> triangles;
  bench::Grid(k, x, y, 1.0, vertices, triangles);
  return t.Item(QORExchangeTess::kSurfacic, {&t.Face(vertices, {0, 0, 1}, triangles)});
}

QORDXDesign MakeDesign(int layout, int n) {
  QORExchangeDesignBuilder design("tessellated");
  auto& part = design.AddProduct("part");
  QORExchangeTessellationBuilder t(part, "mesh");
  std::vector<QORExchangeMemTessNode*> items;
  const int big = layout == 0 ? n : n / 2;
  items.push_back(&Sheet(t, int(std::lround(std::sqrt(big / 2.0))), 0, 0));
  if (layout == 1)
    for (int s = 0; s < n / 2 / 12; ++s) items.push_back(&Sheet(t, 2, 10.0f * float(s % 1000), -10.0f - 10.0f * float(s / 1000)));
  t.AddRoot(t.Container(items));
  design.AddRoot(part);
  return design.Build();
}

void BM_IfcTessellation(benchmark::State& state) {
  const char* schema = state.range(0) == 0 ? "IFC2X3" : "IFC4";
  const int layout = int(state.range(1));
  const int n = int(state.range(2));
  QORStepSettings::Instance().Reset();
  QORStepSettings::Instance().Set("protocol", schema);
  bench::ExportEach(state, MakeDesign(layout, n), "mesh.ifc", "triangles_per_second", n);
}

}  // namespace

BENCHMARK(BM_IfcTessellation)
    ->ArgNames({"ifc4", "layout", "n"})
    ->ArgsProduct({{0, 1}, {0, 1}, {10000, 100000, 1000000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
