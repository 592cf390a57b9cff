#include "VornTessPointGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// Cells further out than this are off the grid (their keys would not fit).
constexpr double kMaxCell = 4.0e18;

std::uint64_t Mix(std::uint64_t h, std::int64_t v) {
  h ^= static_cast<std::uint64_t>(v) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  h *= 0xFF51AFD7ED558CCDull;
  return h ^ (h >> 32);
}

}  // namespace

VornTessPointGrid::VornTessPointGrid(double tolerance)
    : tolerance_(tolerance > 0 ? tolerance : 0), width_(tolerance > 0 ? 4 * tolerance : 1) {}

bool VornTessPointGrid::CellOf(const double xyz[3], std::int64_t cell[3]) const {
  if (!(tolerance_ > 0)) return false;
  for (int k = 0; k < 3; ++k) {
    const double c = std::floor(xyz[k] / width_);
    if (!(std::fabs(c) < kMaxCell)) return false;  // NaN, infinite or too far out
    cell[k] = static_cast<std::int64_t>(c);
  }
  return true;
}

std::size_t VornTessPointGrid::Slot(const std::int64_t cell[3]) const {
  const std::size_t mask = cells_.size() - 1;
  std::size_t s = Mix(Mix(Mix(0, cell[0]), cell[1]), cell[2]) & mask;
  for (;; s = (s + 1) & mask) {
    const Cell& c = cells_[s];
    if (c.head < 0 || (c.key[0] == cell[0] && c.key[1] == cell[1] && c.key[2] == cell[2])) return s;
  }
}

int VornTessPointGrid::Locate(const double xyz[3]) const {
  std::int64_t cell[3];
  if (cells_.empty() || !CellOf(xyz, cell)) return -1;
  // Per axis the own cell and, when the position is that close to a side, the cell beyond it.
  // The margin covers the rounding of the cell's bounds.
  const double reach = 1.5 * tolerance_;
  int from[3], to[3];
  for (int k = 0; k < 3; ++k) {
    const double low = xyz[k] - static_cast<double>(cell[k]) * width_;
    from[k] = low <= reach ? -1 : 0;
    to[k] = width_ - low <= reach ? 1 : 0;
  }
  const Entry* best = nullptr;
  double bestDistance = 0;
  std::int32_t bestIndex = 0;
  for (int dx = from[0]; dx <= to[0]; ++dx)
    for (int dy = from[1]; dy <= to[1]; ++dy)
      for (int dz = from[2]; dz <= to[2]; ++dz) {
        const std::int64_t near[3] = {cell[0] + dx, cell[1] + dy, cell[2] + dz};
        const Cell& c = cells_[Slot(near)];
        for (std::int32_t e = c.head; e >= 0; e = points_[e].next) {
          const Entry& p = points_[e];
          const double d[3] = {p.xyz[0] - xyz[0], p.xyz[1] - xyz[1], p.xyz[2] - xyz[2]};
          if (std::fabs(d[0]) > tolerance_ || std::fabs(d[1]) > tolerance_ || std::fabs(d[2]) > tolerance_) continue;
          const double distance = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
          if (!best || distance < bestDistance || (distance == bestDistance && e < bestIndex))
            best = &p, bestDistance = distance, bestIndex = e;
        }
      }
  return best ? best->value : -1;
}

void VornTessPointGrid::Grow() {
  const std::size_t capacity = cells_.empty() ? std::size_t{1024} : cells_.size() * 2;
  std::vector<Cell> old = std::move(cells_);
  cells_.assign(capacity, Cell{{0, 0, 0}, -1});
  for (std::size_t& slot : filled_) {
    const Cell& c = old[slot];
    slot = Slot(c.key);
    cells_[slot] = c;
  }
}

void VornTessPointGrid::Insert(const double xyz[3], int value) {
  std::int64_t cell[3];
  if (!CellOf(xyz, cell)) return;  // never merged: nothing to file
  if ((filled_.size() + 1) * 2 > cells_.size()) Grow();  // load factor at most 1/2
  const std::size_t slot = Slot(cell);
  Cell& c = cells_[slot];
  if (c.head < 0) {
    std::copy(cell, cell + 3, c.key);
    filled_.push_back(slot);
  }
  points_.push_back(Entry{{xyz[0], xyz[1], xyz[2]}, value, c.head});
  c.head = static_cast<std::int32_t>(points_.size() - 1);
}

void VornTessPointGrid::RemoveAll() {
  if (points_.empty()) return;
  points_.clear();
  // The cells in use alone when they are few, so that a grid grown once for a large face set
  // costs each small one only what it filed.
  if (filled_.size() * 8 < cells_.size())
    for (const std::size_t slot : filled_) cells_[slot].head = -1;
  else
    std::fill(cells_.begin(), cells_.end(), Cell{{0, 0, 0}, -1});
  filled_.clear();
}
