#pragma once
// One part of a model: its shape as the bodies of its product's boundary representation (see
// DesignFromShape.h for the conventions). Internal to shape2design.
#include <optional>
#include <string>
#include <vector>

#include <NCollection_DataMap.hxx>
#include <Quantity_ColorRGBA.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopTools_ShapeMapHasher.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Wire.hxx>

#include "DesignFromShape.h"
#include "GeometryMapper.h"
#include "QORExchangeBodyBuilder.h"

// What an XCAF label says of the look of a shape.
struct Look {
  std::optional<Quantity_ColorRGBA> surface, curve;
  std::string name;
  bool hidden = false;
};

// One part: its shape as the bodies of its product's boundary representation.
class PartConverter {
 public:
  PartConverter(QORExchangeMemProduct& product, const TopoDS_Shape& shape, DesignSummary& summary);

  void Convert();
  // The part's triangulation as its product's "TessellatedRepresentation" (PartTessellation.cpp).
  // The exact elements and the nodes that stand for them take the same modeller identifiers,
  // counted on from `identifiers` (the last one given so far).
  void Tessellate(int& identifiers);
  // Gives the part's own look to everything in it.
  void ApplyToAll(const Look& look);
  // Gives a sub-shape's look to its elements (a compound's to those of its members).
  void Apply(const TopoDS_Shape& shape, const Look& look);

 private:
  void Warn(const std::string& what, int index, const std::string& why) {
    _Summary.warnings.push_back(what + " " + std::to_string(index) + ": " + why + " (left out)");
  }
  // Runs `make` for the sub-shape `index`; what fails is left out, with a warning.
  template <class Make>
  void Guarded(const char* what, int index, Make&& make) {
    try {
      make();
    } catch (const Standard_Failure& failure) {
      Warn(what, index, failure.GetMessageString());
    } catch (const std::exception& failure) {
      Warn(what, index, failure.what());
    }
  }
  void Classify(const TopoDS_Shape& shape);
  void MakeVertices();
  void MakeEdges();
  void MarkVoidFaces();
  void MakeFaces();
  void MakeShellsAndVolumes();
  void MakeBodies();
  std::vector<QORExchangeEdgeUseData> Uses(const TopoDS_Wire& wire, const TopoDS_Face* face) const;
  static void Paint(QORExchangeMemElement* element, const std::optional<Quantity_ColorRGBA>& colour);

  QORExchangeMemProduct& _Product;
  const TopoDS_Shape _Shape;
  QORExchangeBodyBuilder _Builder;
  GeometryMapper _Geometry;
  DesignSummary& _Summary;
  TopTools_IndexedMapOfShape _VertexMap, _EdgeMap, _FaceMap, _ShellMap, _SolidMap;
  // The elements, by map index (0 unused); null where a sub-shape gave none.
  std::vector<QORExchangeMemVertex*> _Vertices;
  std::vector<QORExchangeMemEdge*> _Edges;
  std::vector<QORExchangeMemFace*> _Faces;
  std::vector<QORExchangeMemShell*> _Shells;
  std::vector<QORExchangeMemVolume*> _Volumes;
  std::vector<bool> _VoidFace, _ShellInVolume;
  std::vector<TopoDS_Shell> _OuterShell;  // by solid index
  // Sub-shapes that belong to nothing bigger.
  TopTools_MapOfShape _Free;
  std::vector<int> _FreeFaces, _FreeEdges, _FreeVertices;
  std::vector<TopoDS_Wire> _FreeWires;
  // The lonely wires, by the free wire or edge each stands for.
  NCollection_DataMap<TopoDS_Shape, QORExchangeMemWire*, TopTools_ShapeMapHasher> _WireOf;
  std::vector<QORExchangeMemBody*> _Bodies;
  QORExchangeMemShell* _FreeFaceShell = nullptr;
};

