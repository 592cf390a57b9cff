// The tessellated shape writer in a whole export, as a host runs it: a part whose tessellated
// representation holds one solid of N triangles, written as AP242E4 with shared points, edges
// between faces and tessellated validation properties, and saved.
//   patches   N / 200 faces, each a 10 x 10 grid of quads, each with an edge to the face before
//   sheet     one face of N triangles (a grid of quads) and a second face along one side, with the
//             edge between them: the edge's points are looked up among the big face's vertices
// Counters: triangles_per_second (written and saved), file_bytes. The design is built before the
// clock starts.
#include <cmath>
#include <vector>

#include "BenchExport.h"
#include "BenchMeshedDesign.h"
#include "QORExchangeMemTessellation.h"
#include "QORStepSettings.h"

namespace {

enum Kind : int { kPatches = 0, kSheet = 1 };

QORDXDesign MakeDesign(Kind kind, int n) {
  QORExchangeDesignBuilder design("tessellated");
  auto& part = design.AddProduct("part");
  QORExchangeTessellationBuilder t(part, "mesh");
  std::vector<QORExchangeMemTessNode*> children;
  std::vector<float> vertices;
  std::vector<int> triangles;
  if (kind == kPatches) {
    QORExchangeMemTessNode* before = nullptr;
    for (int f = 0; f < n / 200; ++f) {
      bench::Grid(10, 10.0 * (f % 1000), 10.0 * (f / 1000), 1.0, vertices, triangles);
      QORExchangeMemTessNode& face = t.Face(vertices, {}, triangles);
      children.push_back(&face);
      if (before && f % 1000 != 0) children.push_back(&t.Edge(before, &face, {10, 21, 32, 43, 54, 65, 76, 87, 98, 109, 120}));
      before = &face;
    }
  } else {
    const int k = int(std::sqrt(n / 2.0));
    bench::Grid(k, 0, 0, 1.0, vertices, triangles);
    QORExchangeMemTessNode& sheet = t.Face(vertices, {}, triangles);
    // A strip along the side y = 0, sharing its points with the sheet.
    std::vector<float> side;
    std::vector<int> sideTriangles, edge;
    for (int i = 0; i <= k; ++i) side.insert(side.end(), {float(i), 0, 0, float(i), 0, -1});
    for (int i = 0; i < k; ++i) sideTriangles.insert(sideTriangles.end(), {2 * i, 2 * i + 3, 2 * i + 2, 2 * i, 2 * i + 1, 2 * i + 3});
    for (int i = 0; i <= k; ++i) edge.push_back(i);
    QORExchangeMemTessNode& wall = t.Face(side, {}, sideTriangles);
    children = {&sheet, &wall, &t.Edge(&sheet, &wall, edge)};
  }
  t.AddRoot(t.Item(QORExchangeTess::kSolid, children));
  design.AddRoot(part);
  return design.Build();
}

void BM_Tessellated(benchmark::State& state) {
  const Kind kind = Kind(state.range(0));
  const int n = int(state.range(1));
  QORStepSettings& settings = QORStepSettings::Instance();
  settings.Reset();
  settings.Set("protocol", "AP242E4");
  settings.Set("tess_mode", "2");
  settings.Set("validation_level", "2");
  bench::ExportEach(state, MakeDesign(kind, n), "mesh.stp", "triangles_per_second", n);
}

}  // namespace

BENCHMARK(BM_Tessellated)
    ->ArgNames({"kind", "n"})
    ->ArgsProduct({{kPatches, kSheet}, {10000, 100000, 1000000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
