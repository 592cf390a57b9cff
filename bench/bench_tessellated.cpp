// The tessellated shape writer in a whole export, as a host runs it: a part whose tessellated
// representation holds one solid of N triangles, written as AP242E4 with shared points, edges
// between faces and tessellated validation properties, and saved.
//   patches   N / 200 faces, each a 10 x 10 grid of quads, each with an edge to the face before
//   sheet     one face of N triangles (a grid of quads) and a second face along one side, with the
//             edge between them: the edge's points are looked up among the big face's vertices
// Counter: triangles_per_second (written and saved). The design is built before the clock starts.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "QORBrylToStep.h"
#include "QORExchangeDesign.h"
#include "QORExchangeMemTessellation.h"
#include "QORStepSettings.h"

namespace fs = std::filesystem;

namespace {

enum Kind : int { kPatches = 0, kSheet = 1 };

// A grid of k x k quads at (x0, y0), two triangles each; its vertices row by row.
void Grid(int k, double x0, double y0, double step, std::vector<float>& vertices, std::vector<int>& triangles) {
  vertices.clear();
  triangles.clear();
  for (int j = 0; j <= k; ++j)
    for (int i = 0; i <= k; ++i)
      vertices.insert(vertices.end(), {float(x0 + i * step), float(y0 + j * step), float(0.01 * ((i * j) % 7))});
  for (int j = 0; j < k; ++j)
    for (int i = 0; i < k; ++i) {
      const int a = j * (k + 1) + i, b = a + 1, c = a + k + 1, d = c + 1;
      triangles.insert(triangles.end(), {a, b, d, a, d, c});
    }
}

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
      Grid(10, 10.0 * (f % 1000), 10.0 * (f / 1000), 1.0, vertices, triangles);
      QORExchangeMemTessNode& face = t.Face(vertices, {}, triangles);
      children.push_back(&face);
      if (before && f % 1000 != 0) children.push_back(&t.Edge(before, &face, {10, 21, 32, 43, 54, 65, 76, 87, 98, 109, 120}));
      before = &face;
    }
  } else {
    const int k = int(std::sqrt(n / 2.0));
    Grid(k, 0, 0, 1.0, vertices, triangles);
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
  const QORDXDesign design = MakeDesign(kind, n);
  const fs::path dir = fs::temp_directory_path() / ("bench_tessellated_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "mesh.stp").string();
  for (auto _ : state) {
    QORBaseUnknown_var document(design.Get()), none;
    auto task = QORMake<QORBrylToStep>();
    task->Initialize(document, none, {}, path.c_str());
    if (task->PerformDXTask() != S_OK) state.SkipWithError("export failed");
  }
  state.counters["triangles_per_second"] = benchmark::Counter(double(n) * state.iterations(), benchmark::Counter::kIsRate);
  fs::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_Tessellated)
    ->ArgNames({"kind", "n"})
    ->ArgsProduct({{kPatches, kSheet}, {10000, 100000, 1000000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
