#pragma once
// One part of a model: its shape as the bodies of its product's boundary representation (see
// DesignFromShape.h for the conventions). Internal to shape2design.
//
// What the platform's modeller would refuse (ModellerRules.h) is left out as the part is
// converted, each loss with a warning that names the sub-shape (by its number in TopExp's map of
// its kind) and why, and the rest is kept: a vertex beyond the size box, an edge without a curve,
// on refused geometry or of a vertex left out; a face whose loop lost an edge or does not close,
// on refused geometry, or with no loop left; a shell with no face left. Edges and faces smaller
// than the modeller's resolution are left out too: they bound nothing it can hold. A solid whose
// shells lost a face or are not closed by the modeller's rule (each edge used twice, once each
// way) is written as open shells instead of a volume.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <NCollection_DataMap.hxx>
#include <Quantity_ColorRGBA.hxx>
#include <Standard_Failure.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopTools_ShapeMapHasher.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Wire.hxx>

#include "DesignFromShape.h"
#include "GeometryMapper.h"
#include "QORExchangeBodyBuilder.h"

// What OpenCASCADE says of a failure: its message, else the kind of failure (many come without
// a message).
inline std::string FailureText(const Standard_Failure& failure) {
  const std::string message = failure.GetMessageString() ? failure.GetMessageString() : "";
  return message.empty() ? std::string("OpenCASCADE failed (") + failure.DynamicType()->Name() + ")" : message;
}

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
  void Warn(const std::string& what, int index, const std::string& why, const char* outcome = "left out") {
    _Summary.warnings.push_back(what + " " + std::to_string(index) + ": " + why + " (" + outcome + ")");
  }
  // Runs `make` for the sub-shape `index`; what fails is left out, with a warning.
  template <class Make>
  void Guarded(const char* what, int index, Make&& make) {
    try {
      make();
    } catch (const Standard_Failure& failure) {
      Warn(what, index, FailureText(failure));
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
  // The uses of a wire's edges in the order they chain in; degenerated and tiny edges bound
  // nothing and are skipped. `lost` takes the first edge left out for another reason (0: none),
  // `edges` the uses' edge numbers.
  std::vector<QORExchangeEdgeUseData> Uses(const TopoDS_Wire& wire, const TopoDS_Face* face, int* lost = nullptr,
                                           std::vector<int>* edges = nullptr) const;
  // Why the faces `faces` do not make a closed shell (each edge used twice, once each way).
  std::string NotClosed(const std::vector<int>& faces);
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
  std::vector<bool> _VoidFace, _ShellInVolume, _ShellOfSolid;  // by index; _ShellOfSolid: bounds a solid
  // What became of each edge and face, by map index.
  enum class Fate : std::uint8_t { Made, Degenerated, Tiny, Lost };
  std::vector<Fate> _EdgeFate, _FaceFate;
  // The faces to make, by map index: made once it is known which solids stay volumes.
  struct FaceDraft {
    QORExchangeMemSurface* surface = nullptr;
    std::vector<std::vector<QORExchangeEdgeUseData>> loops;
    bool reversed = false;
  };
  std::vector<FaceDraft> _Drafts;
  // The edge uses of each drafted face (edge number times 2, plus 1 for a use against the edge):
  // face f's from _FaceFirst[f - 1] to _FaceFirst[f].
  std::vector<std::uint32_t> _FaceUses, _FaceFirst;
  std::vector<std::uint8_t> _Forward, _Backward;  // uses per edge, while a shell is checked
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

