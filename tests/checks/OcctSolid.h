#pragma once
// One solid as OpenCASCADE figures it: what occt_check reports and what the tests compare.
#include <array>

namespace stepcheck {

struct OcctSolid {
  double volume = 0, area = 0;
  std::array<double, 3> centroid{};
  bool valid = false;  // BRepCheck of the solid alone
  int shells = 0, faces = 0, edges = 0, vertices = 0;
};

}  // namespace stepcheck
