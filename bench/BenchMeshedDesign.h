#pragma once
// What the tessellation benchmarks share: the triangles of a grid of quads, and the timed loop of
// whole exports of a design (export task, output document, save service, file), as a host runs
// them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "QORBrylToStep.h"
#include "QORExchangeDesign.h"

namespace bench {

// A grid of k x k quads of side `step` at (x0, y0), two triangles each, over a low wave in z;
// its vertices row by row.
inline void Grid(int k, double x0, double y0, double step, std::vector<float>& vertices, std::vector<int>& triangles) {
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

// Exports `design` to a file named `file` in a directory of its own, once per iteration, and
// counts `triangles` per second; the settings are the caller's.
inline void ExportEach(benchmark::State& state, const QORDXDesign& design, const char* file, int triangles) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / (std::string("bench_") + file + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / file).string();
  for (auto _ : state) {
    QORBaseUnknown_var document(design.Get()), none;
    auto task = QORMake<QORBrylToStep>();
    task->Initialize(document, none, {}, path.c_str());
    if (task->PerformDXTask() != S_OK) state.SkipWithError("export failed");
  }
  state.counters["triangles_per_second"] =
      benchmark::Counter(double(triangles) * state.iterations(), benchmark::Counter::kIsRate);
  std::filesystem::remove_all(dir);
}

}  // namespace bench
