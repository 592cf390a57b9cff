// The memory of in-memory elements: the small chunks of many representations share slabs, and an
// element stays whole while it is held, whatever becomes of its representation and of the
// representations whose chunks lie beside its own.
#include <gtest/gtest.h>

#include <vector>

#include "QORExchangeBodyBuilder.h"

namespace {

TEST(ExchangeMemPool, ElementsOfManySmallRepresentationsOutliveThemInAnyOrder) {
  // Enough representations of one to sixty points for their chunks to fill several slabs, small
  // chunks and chunks cut at a slab's end among them.
  constexpr int kRepresentations = 3000;
  std::vector<QORExchangeMemBoundaryRepresentation_var> representations;
  std::vector<QORVar<QORExchangeMemPoint>> held;  // the last point of each
  const auto position = [](int r, int i) { return QORExchangeBodyBuilder::P3{double(r), double(i), double(r + i)}; };
  const auto points = [](int r) { return 1 + (r * 37) % 60; };
  for (int r = 0; r < kRepresentations; ++r) {
    auto representation = QORMake<QORExchangeMemBoundaryRepresentation>(QORUnicodeString("r"));
    QORExchangeBodyBuilder builder(*representation);
    for (int i = 0; i < points(r); ++i) builder.Point(position(r, i));
    held.emplace_back(representation->points.back().Get());
    representations.push_back(representation);
  }
  const auto intact = [&](int r) {
    const double* p = held[std::size_t(r)]->Position();
    const auto expected = position(r, points(r) - 1);
    return p[0] == expected[0] && p[1] == expected[1] && p[2] == expected[2];
  };
  // Every other representation goes, and new ones take chunks where they can.
  for (int r = 0; r < kRepresentations; r += 2) representations[std::size_t(r)] = nullptr;
  std::vector<QORExchangeMemBoundaryRepresentation_var> later;
  for (int r = 0; r < kRepresentations / 2; ++r) {
    auto representation = QORMake<QORExchangeMemBoundaryRepresentation>(QORUnicodeString("later"));
    QORExchangeBodyBuilder builder(*representation);
    for (int i = 0; i < 40; ++i) builder.Point({-1.0, -2.0, -3.0});
    later.push_back(representation);
  }
  for (int r = 0; r < kRepresentations; ++r) ASSERT_TRUE(intact(r)) << "representation " << r;
  // The rest go, then the held points one by one, and the later representations last.
  representations.clear();
  for (int r = 0; r < kRepresentations; ++r) {
    ASSERT_TRUE(intact(r)) << "representation " << r;
    held[std::size_t(r)] = nullptr;
  }
  for (const auto& representation : later)
    for (const auto& point : representation->points) ASSERT_EQ(point->Position()[2], -3.0);
}

}  // namespace
