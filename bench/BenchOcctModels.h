#pragma once
// The OpenCASCADE models the benchmarks of shapes share, made in memory.
#include <cmath>

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>

namespace bench {

inline TopoDS_Compound NewCompound() {
  TopoDS_Compound compound;
  BRep_Builder().MakeCompound(compound);
  return compound;
}

// The side of the smallest square grid of `count` cells.
inline int Side(int count) { return static_cast<int>(std::ceil(std::sqrt(count))); }

// A compound of faces / 6 unit boxes on a square grid: many small solids, each edge shared by two
// planar faces.
inline TopoDS_Shape Boxes(int faces) {
  TopoDS_Compound compound = NewCompound();
  BRep_Builder builder;
  const int boxes = faces / 6, side = Side(boxes);
  for (int i = 0; i < boxes; ++i)
    builder.Add(compound, BRepPrimAPI_MakeBox(gp_Pnt(2.0 * (i % side), 2.0 * (i / side), 0), 1, 1, 1).Shape());
  return compound;
}

}  // namespace bench
