// Degenerate triangle cleaning of single triangles, strips and fans, with and without a merge
// map: what is kept, how strips and fans are cut, and that nothing is handed back when nothing
// is kept.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "QORStepTessDegenerate.h"

namespace {

using Ints = std::vector<int>;

struct Runs {
  Ints indices;
  Ints lengths;
  bool operator==(const Runs&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Runs& r) {
  os << "{";
  std::size_t at = 0;
  for (int length : r.lengths) {
    os << "(";
    for (int i = 0; i < length; ++i) os << (i ? "," : "") << r.indices[at++];
    os << ")";
  }
  return os << "}";
}

using Cleaner = void (*)(int, int*, int*, int*, int**, int**, int*);

// Runs the cleaner and takes ownership of what it hands back.
Runs Clean(Cleaner clean, Runs in, int* map = nullptr) {
  int count = -1;
  int* indices = nullptr;
  int* lengths = nullptr;
  clean(int(in.lengths.size()), in.indices.data(), in.lengths.data(), &count, &indices, &lengths, map);
  std::unique_ptr<int[]> ownIndices(indices), ownLengths(lengths);
  Runs out;
  if (count == 0) {
    EXPECT_EQ(indices, nullptr);
    EXPECT_EQ(lengths, nullptr);
    return out;
  }
  out.lengths.assign(lengths, lengths + count);
  std::size_t total = 0;
  for (int l : out.lengths) total += std::size_t(l);
  out.indices.assign(indices, indices + total);
  return out;
}

TEST(TessDegenerate, SingleTrianglesKeepOnlyProperOnes) {
  const struct {
    const char* what;
    Ints in;
    Ints map;
    Ints out;
  } cases[] = {
      {"two flat among three", {0, 3, 6, 0, 0, 3, 3, 6, 3}, {}, {0, 3, 6}},
      {"first and last corner", {0, 3, 0, 6, 9, 12}, {}, {6, 9, 12}},
      {"merged points 1 and 2", {0, 3, 6, 0, 3, 9}, {0, 5, 5, 3}, {0, 3, 9}},
      {"offsets within one point's triple coincide", {0, 1, 6}, {0, 1, 2}, {}},
      {"all flat", {0, 0, 0, 3, 3, 6}, {}, {}},
  };
  for (const auto& c : cases) {
    Ints in = c.in, map = c.map;
    int count = -1;
    int sentinel = 0;
    int* out = &sentinel;
    CleanSingleTriangleData(int(in.size() / 3), in.data(), &count, &out, map.empty() ? nullptr : map.data());
    EXPECT_EQ(count, int(c.out.size() / 3)) << c.what;
    if (c.out.empty()) {
      EXPECT_EQ(out, &sentinel) << c.what << ": the reference is left as it was";
    } else {
      std::unique_ptr<int[]> own(out);
      EXPECT_EQ(Ints(out, out + c.out.size()), c.out) << c.what;
    }
  }
}

TEST(TessDegenerate, StripsAreCutAroundFlatTriangles) {
  const struct {
    const char* what;
    Runs in;
    Runs out;
  } cases[] = {
      {"proper strip comes back whole", {{0, 3, 6, 9, 12}, {5}}, {{0, 3, 6, 9, 12}, {5}}},
      {"repeat of the predecessor is skipped", {{0, 3, 3, 6, 9}, {5}}, {{0, 3, 6, 9}, {4}}},
      {"repeat two back cuts the strip", {{0, 3, 6, 3, 9, 12}, {6}}, {{0, 3, 6, 6, 3, 9, 12}, {3, 4}}},
      {"leading repeats of the first entry", {{0, 0, 3, 6}, {4}}, {{0, 3, 6}, {3}}},
      {"first corner repeated moves the pair on", {{0, 3, 0, 6}, {4}}, {{3, 0, 6}, {3}}},
      {"fewer than three distinct points", {{0, 3, 3, 0}, {4}}, {}},
      {"all one point", {{6, 6, 6}, {3}}, {}},
      {"too short", {{0, 3}, {2}}, {}},
      {"each strip starts after the last",
       {{0, 3, 6, 9, 9, 9, 12, 15, 18}, {3, 3, 3}},
       {{0, 3, 6, 12, 15, 18}, {3, 3}}},
      {"an empty strip between two", {{0, 3, 6, 9, 12, 15}, {3, 0, 3}}, {{0, 3, 6, 9, 12, 15}, {3, 3}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Clean(CleanStripTriangleData, c.in), c.out) << c.what;
}

TEST(TessDegenerate, FansAreCutAtTheCentre) {
  const struct {
    const char* what;
    Runs in;
    Runs out;
  } cases[] = {
      {"proper fan comes back whole", {{0, 3, 6, 9}, {4}}, {{0, 3, 6, 9}, {4}}},
      {"return to the centre cuts the fan", {{0, 3, 6, 0, 9, 12}, {6}}, {{0, 3, 6, 0, 9, 12}, {3, 3}}},
      {"leading duplicate of the centre", {{0, 0, 3, 6}, {4}}, {{0, 3, 6}, {3}}},
      {"repeat of the predecessor is skipped", {{0, 3, 6, 6, 9}, {5}}, {{0, 3, 6, 9}, {4}}},
      {"second corner repeated", {{0, 3, 3, 6}, {4}}, {{0, 3, 6}, {3}}},
      {"centre before the first triangle", {{0, 3, 0, 6, 9}, {5}}, {{0, 6, 9}, {3}}},
      {"no flat first triangle after runs of the centre", {{0, 3, 0, 0, 6, 9}, {6}}, {{0, 6, 9}, {3}}},
      {"short piece after the cut is dropped", {{0, 3, 6, 0, 9}, {5}}, {{0, 3, 6}, {3}}},
      {"fewer than three distinct points", {{0, 3, 0, 3}, {4}}, {}},
      {"all the centre", {{3, 3, 3, 3}, {4}}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Clean(CleanFanTriangleData, c.in), c.out) << c.what;
}

TEST(TessDegenerate, MergeMapDecidesCoincidence) {
  // Points 1 and 2 (offsets 3 and 6) are one point after merging; 3 and 4 stay apart.
  Ints map = {0, 7, 7, 3, 4};
  EXPECT_EQ(Clean(CleanStripTriangleData, {{0, 3, 6, 9, 12}, {5}}, map.data()), (Runs{{0, 3, 9, 12}, {4}}));
  EXPECT_EQ(Clean(CleanFanTriangleData, {{0, 3, 6, 9, 12}, {5}}, map.data()), (Runs{{0, 3, 9, 12}, {4}}));
  // Without the map the same entries are all distinct.
  EXPECT_EQ(Clean(CleanFanTriangleData, {{0, 3, 6, 9, 12}, {5}}), (Runs{{0, 3, 6, 9, 12}, {5}}));
}

TEST(TessDegenerate, NothingToCleanHandsNothingBack) {
  int count = -1;
  int sentinel = 0;
  int* indices = &sentinel;
  int* lengths = &sentinel;
  CleanStripTriangleData(0, nullptr, nullptr, &count, &indices, &lengths, nullptr);
  EXPECT_EQ(count, 0);
  count = -1;
  Ints fan = {0, 3, 6};
  CleanFanTriangleData(-1, fan.data(), nullptr, &count, &indices, &lengths, nullptr);
  EXPECT_EQ(count, 0);
  count = -1;
  CleanSingleTriangleData(1, nullptr, &count, &indices, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(indices, &sentinel);
  EXPECT_EQ(lengths, &sentinel);
}

}  // namespace
