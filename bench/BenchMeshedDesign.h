#pragma once
// What the tessellation benchmarks share: the triangles of a grid of quads.
#include <vector>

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

}  // namespace bench
