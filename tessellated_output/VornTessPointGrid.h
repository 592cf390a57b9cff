#pragma once
// Positions to numbers, two positions being one when they are within a tolerance: the IFC point
// map of the tessellation converter (one IFC Cartesian point per position of a model) and its
// merging of the vertices of a face set.
//
// Two positions are one when no coordinate differs by more than the tolerance. Positions are
// filed on a grid of cells four times the tolerance wide, so that those within the tolerance of
// a position lie in its own cell or in the neighbours it is that close to: one cell per lookup
// for most positions and at most 8, whatever the number filed. A position within the tolerance
// of several filed ones takes the nearest (the first filed on a tie). So two positions within
// the tolerance of each other are one whichever comes first, as long as no third position lies
// between them; a chain of positions each within the tolerance of the next but spanning more
// than it is split where the order of filing decides, since what was written for a position is
// never merged afterwards.
//
// Positions that are not finite, or too far out for the grid, are never merged. Emptying keeps
// the memory and costs what was filed, so a grid refilled for every face set allocates nothing
// once it has grown.
#include <cstdint>
#include <vector>

#include "QORHResult.h"

class QOR_EXPORT VornTessPointGrid {
 public:
  explicit VornTessPointGrid(double tolerance = 1e-8);

  int Size() const { return static_cast<int>(points_.size()); }

  // The value filed within the tolerance of `xyz`; -1 when there is none.
  int Locate(const double xyz[3]) const;
  // Files `value` (0 or more) at `xyz`.
  void Insert(const double xyz[3], int value);
  void RemoveAll();

 private:
  struct Entry {
    double xyz[3];
    int value;
    std::int32_t next;  // the next entry of the same cell, -1 at the end
  };
  struct Cell {
    std::int64_t key[3];
    std::int32_t head;  // -1: free slot
  };
  // The position's cell; false for a position the grid does not hold.
  bool CellOf(const double xyz[3], std::int64_t cell[3]) const;
  std::size_t Slot(const std::int64_t cell[3]) const;  // the slot holding the cell, or its free slot
  void Grow();

  double tolerance_;
  double width_;  // of a cell
  std::vector<Entry> points_;
  std::vector<Cell> cells_;          // open addressing, a power of two
  std::vector<std::size_t> filled_;  // the slots of the cells in use, in filing order
};
