#pragma once
// The OpenCASCADE models the benchmarks of shapes share, made in memory:
//   boxes     a part of N/6 boxes, each edge shared by two planar faces
//   plates    a part of plates of 1,000 faces each, a plate holding 994 round holes
//   patches   a part of N free bicubic B-spline faces
//   assembly  N/10 parts (prisms of ten faces) placed three times each under one root
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRep_Builder.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopoDS_Compound.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <gp_Circ.hxx>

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

enum Model : int { kBoxes, kPlates, kPatches, kAssembly };
inline const char* const kModelNames[] = {"boxes", "plates", "patches", "assembly"};

// A plate of 1,000 faces: 994 holes on a 32 x 32 grid, its 4 sides, top and bottom.
inline TopoDS_Shape Plate(double x, double y) {
  constexpr int kHoles = 994, kSide = 32;
  BRepBuilderAPI_MakeFace face(BRepBuilderAPI_MakePolygon(gp_Pnt(x, y, 0), gp_Pnt(x + 10 * kSide, y, 0),
                                                          gp_Pnt(x + 10 * kSide, y + 10 * kSide, 0),
                                                          gp_Pnt(x, y + 10 * kSide, 0), true)
                                   .Wire());
  for (int i = 0; i < kHoles; ++i) {
    const gp_Circ rim(gp_Ax2(gp_Pnt(x + 5 + 10 * (i % kSide), y + 5 + 10 * (i / kSide), 0), gp_Dir(0, 0, -1)),
                      2 + 0.001 * i);
    face.Add(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(rim).Edge()).Wire());
  }
  return BRepPrimAPI_MakePrism(face.Face(), gp_Vec(0, 0, 5)).Shape();
}

inline TopoDS_Shape Plates(int faces) {
  TopoDS_Compound compound = NewCompound();
  BRep_Builder builder;
  const int plates = std::max(1, faces / 1000), side = Side(plates);
  for (int i = 0; i < plates; ++i) builder.Add(compound, Plate(400.0 * (i % side), 400.0 * (i / side)));
  return compound;
}

// Bicubic patches of 4 x 4 poles, each a face of its own.
inline TopoDS_Shape Patches(int faces) {
  TopoDS_Compound compound = NewCompound();
  BRep_Builder builder;
  const int side = Side(faces);
  TColStd_Array1OfReal knots(1, 2);
  knots(1) = 0, knots(2) = 1;
  TColStd_Array1OfInteger multiplicities(1, 2);
  multiplicities(1) = multiplicities(2) = 4;
  for (int f = 0; f < faces; ++f) {
    const double x = 4.0 * (f % side), y = 4.0 * (f / side);
    TColgp_Array2OfPnt poles(1, 4, 1, 4);
    for (int i = 1; i <= 4; ++i)
      for (int j = 1; j <= 4; ++j) poles(i, j) = gp_Pnt(x + i, y + j, 0.3 * std::sin(0.7 * f + i) * std::cos(j));
    Handle(Geom_BSplineSurface) surface = new Geom_BSplineSurface(poles, knots, knots, multiplicities, multiplicities, 3, 3);
    builder.Add(compound, BRepBuilderAPI_MakeFace(surface, 1e-7).Face());
  }
  return compound;
}

// A part of the assembly: an octagonal prism, ten faces.
inline TopoDS_Shape Prism(int i) {
  BRepBuilderAPI_MakePolygon polygon;
  const double r = 1 + 0.001 * i;
  for (int k = 0; k < 8; ++k) polygon.Add(gp_Pnt(r * std::cos(k * std::numbers::pi / 4), r * std::sin(k * std::numbers::pi / 4), 0));
  polygon.Close();
  return BRepPrimAPI_MakePrism(BRepBuilderAPI_MakeFace(polygon.Wire()).Face(), gp_Vec(0, 0, 1 + 0.002 * i)).Shape();
}

constexpr int kUsesPerPart = 3;

// The XCAF document of a model: one part, or for the assembly N/10 parts used three times each.
inline Handle(TDocStd_Document) MakeDocument(Model model, int faces) {
  Handle(TDocStd_Document) document;
  XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", document);
  const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(document->Main());
  if (model != kAssembly) {
    const TopoDS_Shape shape = model == kBoxes ? Boxes(faces) : model == kPlates ? Plates(faces) : Patches(faces);
    TDataStd_Name::Set(shapes->AddShape(shape, false), kModelNames[model]);
    return document;
  }
  const TDF_Label root = shapes->NewShape();
  TDataStd_Name::Set(root, "root");
  const int parts = faces / 10, side = Side(parts * kUsesPerPart);
  for (int i = 0; i < parts; ++i) {
    const TDF_Label part = shapes->AddShape(Prism(i), false);
    TDataStd_Name::Set(part, TCollection_ExtendedString(("part" + std::to_string(i)).c_str()));
    for (int u = 0; u < kUsesPerPart; ++u) {
      const int k = i * kUsesPerPart + u;
      gp_Trsf move;
      move.SetTranslation(gp_Vec(3.0 * (k % side), 3.0 * (k / side), 0));
      TDataStd_Name::Set(shapes->AddComponent(root, part, TopLoc_Location(move)),
                         TCollection_ExtendedString(("use" + std::to_string(k)).c_str()));
    }
  }
  shapes->UpdateAssemblies();
  return document;
}

}  // namespace bench
