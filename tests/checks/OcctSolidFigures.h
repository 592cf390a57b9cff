#pragma once
// The figures OpenCASCADE gives of each solid of a shape: what occt_check reports of a file
// read back, and what the round trip takes of its source shapes to compare with them.
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Shape.hxx>

#include <vector>

#include "OcctSolid.h"

namespace stepcheck {

// The distinct sub-shapes of a kind.
inline int ShapeCount(const TopoDS_Shape& shape, TopAbs_ShapeEnum kind) {
  TopTools_IndexedMapOfShape map;
  TopExp::MapShapes(shape, kind, map);
  return map.Extent();
}

// Volume, area, centre of mass, validity and unique shells, faces, edges and vertices of each
// solid of the shape, in the order of TopExp::MapShapes. The mass properties are integrated
// adaptively to 1e-9 of their value: the fixed Gauss rule of the plain calls is off by 1e-5 and
// more on B-spline and offset faces.
inline std::vector<OcctSolid> SolidFigures(const TopoDS_Shape& shape) {
  std::vector<OcctSolid> solids;
  TopTools_IndexedMapOfShape map;
  TopExp::MapShapes(shape, TopAbs_SOLID, map);
  for (int i = 1; i <= map.Extent(); ++i) {
    GProp_GProps volume, area;
    BRepGProp::VolumeProperties(map(i), volume, 1e-9);
    BRepGProp::SurfaceProperties(map(i), area, 1e-9);
    const gp_Pnt c = volume.CentreOfMass();
    solids.push_back({volume.Mass(), area.Mass(), {c.X(), c.Y(), c.Z()},
                      static_cast<bool>(BRepCheck_Analyzer(map(i)).IsValid()), ShapeCount(map(i), TopAbs_SHELL),
                      ShapeCount(map(i), TopAbs_FACE), ShapeCount(map(i), TopAbs_EDGE),
                      ShapeCount(map(i), TopAbs_VERTEX)});
  }
  return solids;
}

}  // namespace stepcheck
