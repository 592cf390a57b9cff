/*
 * Rebuilds an OpenCASCADE shape as exchange elements from the bottom up: vertices, edges, faces,
 * shells, volumes and then the bodies that hold them. Indexed maps number the sub-shapes from 1,
 * and the arrays of results use the same numbers, so each stage finds the elements of the one
 * before by index. An element that could not be made stays null with a recorded fate, from which
 * later stages decide whether its users can still be built. Colours, names and visibility go
 * through the same maps, so Convert has to run before Apply and ApplyToAll.
 */
#include "PartConverter.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include <BRepClass3d.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Vertex.hxx>

#include "ModellerRules.h"

namespace {

// False for internal and external sub-shapes, which lie in or on a shape without bounding it.
bool Oriented(TopAbs_Orientation o) { return o == TopAbs_FORWARD || o == TopAbs_REVERSED; }

// A shell of a solid that bounds it: the outer one or a void. Internal shells of non-manifold
// solids stay open shells.
bool BoundsVolume(const TopoDS_Shape& shape) {
  return shape.ShapeType() == TopAbs_SHELL && Oriented(shape.Orientation());
}

}  // namespace

PartConverter::PartConverter(QORExchangeMemProduct& product, const TopoDS_Shape& shape, DesignSummary& summary)
    : _Product(product),
      _Shape(shape),
      _Builder(product, QORUnicodeString(product.Name())),
      _Geometry(_Builder, shape),
      _Summary(summary) {}

// The order is fixed: every stage reads arrays filled by the one before. Void faces are marked
// before faces are drafted because the mark turns the face, and the parameter boxes are applied
// last, when all faces have been mapped.
void PartConverter::Convert() {
  // These maps compare shapes without their orientation, so an edge that two faces use in opposite
  // directions gets one number and becomes one exchange edge.
  TopExp::MapShapes(_Shape, TopAbs_VERTEX, _VertexMap);
  TopExp::MapShapes(_Shape, TopAbs_EDGE, _EdgeMap);
  TopExp::MapShapes(_Shape, TopAbs_FACE, _FaceMap);
  TopExp::MapShapes(_Shape, TopAbs_SHELL, _ShellMap);
  TopExp::MapShapes(_Shape, TopAbs_SOLID, _SolidMap);
  _Geometry.Reserve(_EdgeMap.Extent(), _FaceMap.Extent());
  Classify(_Shape);
  MakeVertices();
  MakeEdges();
  MarkVoidFaces();
  MakeFaces();
  MakeShellsAndVolumes();
  MakeBodies();
  _Geometry.ApplyFaceLimits();
}

// Gathers what lies directly in compounds, at any depth, or is the shape itself. It does not
// descend into solids, shells, faces or wires, so their parts do not count as free.
void PartConverter::Classify(const TopoDS_Shape& shape) {
  // Each free sub-shape once, however often the compounds hold it.
  switch (shape.ShapeType()) {
    case TopAbs_COMPOUND:
      for (TopoDS_Iterator it(shape); it.More(); it.Next()) Classify(it.Value());
      break;
    case TopAbs_FACE:
      if (_Free.Add(shape)) _FreeFaces.push_back(_FaceMap.FindIndex(shape));
      break;
    case TopAbs_WIRE:
      if (_Free.Add(shape)) _FreeWires.push_back(TopoDS::Wire(shape));
      break;
    case TopAbs_EDGE:
      if (_Free.Add(shape)) _FreeEdges.push_back(_EdgeMap.FindIndex(shape));
      break;
    case TopAbs_VERTEX:
      if (_Free.Add(shape)) _FreeVertices.push_back(_VertexMap.FindIndex(shape));
      break;
    default:  // solids, compound solids and shells are found through their maps
      break;
  }
}

void PartConverter::MakeVertices() {
  // Slot 0 stays unused so that map numbers, which start at 1, index the array directly. The edge,
  // face, shell and solid arrays are laid out the same way.
  _Vertices.assign(static_cast<std::size_t>(_VertexMap.Extent()) + 1, nullptr);
  for (int i = 1; i <= _VertexMap.Extent(); ++i) {
    const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(_VertexMap(i)));
    // A refused vertex keeps its null slot, and MakeEdges then leaves out the edges that end on
    // it.
    if (const std::string why = modeller_rules::PointRefusal({p.X(), p.Y(), p.Z()}, "its point"); !why.empty()) {
      Warn("vertex", i, why);
      continue;
    }
    _Vertices[static_cast<std::size_t>(i)] = &_Builder.Vertex({p.X(), p.Y(), p.Z()});
    ++_Summary.vertices;
  }
}

void PartConverter::MakeEdges() {
  _Edges.assign(static_cast<std::size_t>(_EdgeMap.Extent()) + 1, nullptr);
  // Lost is the starting point, so an edge that leaves the loop early by any way not given a fate
  // of its own counts as missing for the faces on it.
  _EdgeFate.assign(_Edges.size(), Fate::Lost);
  for (int i = 1; i <= _EdgeMap.Extent(); ++i) {
    // Taken forward, the edge has its first vertex at the first parameter. The direction in which
    // a wire runs along it is kept in the edge use instead.
    const TopoDS_Edge edge = TopoDS::Edge(_EdgeMap(i).Oriented(TopAbs_FORWARD));
    Fate& fate = _EdgeFate[static_cast<std::size_t>(i)];
    // A degenerated edge, such as the pole of a sphere, is a point in space. Its own fate lets
    // faces drop it from their loops without being left out.
    if (BRep_Tool::Degenerated(edge)) {
      fate = Fate::Degenerated;
      continue;
    }
    Guarded("edge", i, [&] {
      TopoDS_Vertex ends[2];
      TopExp::Vertices(edge, ends[0], ends[1]);
      QORExchangeMemVertex* made[2] = {nullptr, nullptr};
      for (int k = 0; k < 2; ++k) {
        // An edge may lack a vertex at an end. The null is passed on to the builder, and
        // LoopRefusal then takes the point there from the curve.
        if (ends[k].IsNull()) continue;
        const int v = _VertexMap.FindIndex(ends[k]);
        made[k] = _Vertices[static_cast<std::size_t>(v)];
        if (!made[k]) return Warn("edge", i, "its vertex " + std::to_string(v) + " was left out");
      }
      // Asked for only after both vertices are known to exist, so an edge left out for a vertex
      // maps no curve.
      const GeometryMapper::EdgeGeometry geometry = _Geometry.EdgeCurve(edge);
      if (geometry.tiny) {
        fate = Fate::Tiny;
        return Warn("edge", i,
                    "shorter than the modeller's resolution (" + modeller_rules::Shown(QORExchangeBodyBuilder::kResolution) +
                        " mm)");
      }
      if (!geometry.curve) return Warn("edge", i, "no 3D curve");
      _Edges[static_cast<std::size_t>(i)] =
          &_Builder.Edge(geometry.curve, made[0], made[1], std::array{geometry.first, geometry.last});
      fate = Fate::Made;
      ++_Summary.edges;
    });
  }
}

// Only solids with two or more bounding shells have voids. For those the outer shell is recorded,
// and the faces of every other bounding shell are marked; a solid with one shell keeps a null
// outer shell.
void PartConverter::MarkVoidFaces() {
  _VoidFace.assign(static_cast<std::size_t>(_FaceMap.Extent()) + 1, false);
  _OuterShell.assign(static_cast<std::size_t>(_SolidMap.Extent()) + 1, TopoDS_Shell());
  for (int i = 1; i <= _SolidMap.Extent(); ++i) {
    const TopoDS_Solid& solid = TopoDS::Solid(_SolidMap(i));
    int shells = 0;
    TopoDS_Shell first;
    for (TopoDS_Iterator it(solid); it.More(); it.Next())
      if (BoundsVolume(it.Value()) && shells++ == 0) first = TopoDS::Shell(it.Value());
    if (shells < 2) continue;
    TopoDS_Shell outer;
    try {
      outer = BRepClass3d::OuterShell(solid);
    } catch (const Standard_Failure&) {  // on edges without curves, say
    }
    // When the classifier fails or finds nothing, the first bounding shell stands in, so the
    // choice is always one of the solid's shells.
    if (outer.IsNull()) outer = first;
    _OuterShell[static_cast<std::size_t>(i)] = outer;
    for (TopoDS_Iterator it(solid); it.More(); it.Next()) {
      // IsSame ignores orientation, so the outer shell is recognised even when the classifier
      // hands it back turned the other way.
      if (!BoundsVolume(it.Value()) || it.Value().IsSame(outer)) continue;
      for (TopoDS_Iterator f(it.Value()); f.More(); f.Next())
        if (f.Value().ShapeType() == TopAbs_FACE) _VoidFace[static_cast<std::size_t>(_FaceMap.FindIndex(f.Value()))] = true;
    }
  }
}

namespace {

// Whether each edge ends where the next one starts, the last where the first starts.
bool Chained(const std::vector<TopoDS_Edge>& edges) {
  // A single edge passes only if it is closed on itself, and an empty list passes, which spares an
  // empty wire the explorer.
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const TopoDS_Vertex end = TopExp::LastVertex(edges[i], true);
    const TopoDS_Vertex next = TopExp::FirstVertex(edges[(i + 1) % edges.size()], true);
    if (end.IsNull() || !end.IsSame(next)) return false;
  }
  return true;
}

// Puts a short wire's edges in the order they chain in, when at every vertex only one edge goes
// on; leaves them as they are otherwise.
void ChainUniquely(std::vector<TopoDS_Edge>& edges) {
  // The search compares every edge with the end of the chain at each step, so its cost grows with
  // the square of the count. The limit also sizes `used`, so the two must change together.
  constexpr std::size_t kShort = 16;
  const std::size_t n = edges.size();
  if (n < 2 || n > kShort) return;
  std::vector<TopoDS_Edge> chain{edges[0]};
  std::array<bool, kShort> used{};
  used[0] = true;
  while (chain.size() < n) {
    const TopoDS_Vertex end = TopExp::LastVertex(chain.back(), true);
    if (end.IsNull()) return;
    // `n` stands for no successor found yet, as it is not a valid index.
    std::size_t next = n;
    for (std::size_t j = 0; j < n; ++j) {
      if (used[j] || !TopExp::FirstVertex(edges[j], true).IsSame(end)) continue;
      if (next != n) return;  // two ways on: the explorer decides
      next = j;
    }
    // On a dead end the caller's order is untouched, since `edges` is replaced only once the chain
    // holds all of them.
    if (next == n) return;
    used[next] = true;
    chain.push_back(edges[next]);
  }
  edges = std::move(chain);
}

}  // namespace

// Gives the wire's made edges in running order. `edges`, if given, receives their map numbers in
// step with the result, and `lost` the first edge that failed. Degenerated and tiny edges are
// dropped without being reported, as their neighbours are expected to meet within tolerance;
// whether they do is for the caller to check.
std::vector<QORExchangeEdgeUseData> PartConverter::Uses(const TopoDS_Wire& wire, const TopoDS_Face* face, int* lost,
                                                        std::vector<int>* edges) const {
  std::vector<TopoDS_Edge> ordered;
  bool other = false;
  for (TopoDS_Iterator it(wire); it.More(); it.Next()) {
    if (it.Value().ShapeType() == TopAbs_EDGE)
      ordered.push_back(TopoDS::Edge(it.Value()));
    else
      other = true;
  }
  // Wires are mostly stored in order, run backwards when the wire is reversed, or can be chained
  // one way only; the explorer, slower, chains the others.
  if (other || !Chained(ordered)) {
    // A reversed wire hands out its edges turned round but still in stored order: A, B, C come as
    // A', B', C', which only chain as C', B', A'.
    std::reverse(ordered.begin(), ordered.end());
    if (!other && !Chained(ordered)) ChainUniquely(ordered);
    if (other || !Chained(ordered)) {
      std::vector<TopoDS_Edge> explored;
      explored.reserve(ordered.size());
      // With the face at hand the explorer can also use the edges' curves in its parameter space
      // to choose the way on where several edges meet, as at a seam.
      if (face)
        for (BRepTools_WireExplorer ex(wire, *face); ex.More(); ex.Next()) explored.push_back(ex.Current());
      else
        for (BRepTools_WireExplorer ex(wire); ex.More(); ex.Next()) explored.push_back(ex.Current());
      // A wire the explorer cannot chain either (gaps, branches) keeps its stored order.
      if (explored.size() == ordered.size())
        ordered = std::move(explored);
      else
        std::reverse(ordered.begin(), ordered.end());
    }
  }
  std::vector<QORExchangeEdgeUseData> uses;
  uses.reserve(ordered.size());
  for (const TopoDS_Edge& edge : ordered) {
    if (!Oriented(edge.Orientation())) continue;  // internal edges bound nothing
    const int e = _EdgeMap.FindIndex(edge);
    // The null slot alone does not say why the edge is missing; its fate separates a real loss
    // from an edge that shrinks to a point.
    if (QORExchangeMemEdge* made = _Edges[static_cast<std::size_t>(e)]) {
      uses.push_back({made, edge.Orientation() == TopAbs_REVERSED});
      if (edges) edges->push_back(e);
    } else if (lost && !*lost && _EdgeFate[static_cast<std::size_t>(e)] == Fate::Lost) {
      *lost = e;
    }
  }
  return uses;
}

// Drafts each face without building it, because MakeShellsAndVolumes may still turn it round.
// Beside the draft it records the face's edge uses as plain numbers, from which NotClosed checks
// shells.
void PartConverter::MakeFaces() {
  const auto n = static_cast<std::size_t>(_FaceMap.Extent());
  _Drafts.assign(n + 1, FaceDraft());
  _FaceFate.assign(n + 1, Fate::Lost);
  // The uses of face f fill _FaceUses from _FaceFirst[f - 1] up to, but not including,
  // _FaceFirst[f]. With 4 uses on face 1 and 3 on face 2 the offsets are 0, 4, 7.
  _FaceFirst.assign(1, 0);
  _FaceFirst.reserve(n + 1);
  for (int i = 1; i <= _FaceMap.Extent(); ++i) {
    TopoDS_Face face = TopoDS::Face(_FaceMap(i));
    if (!Oriented(face.Orientation())) face.Orientation(TopAbs_FORWARD);
    // Turned before its loops are read: iterating a face passes its orientation on to wires and
    // edges, so surface side and loops turn together.
    if (_VoidFace[static_cast<std::size_t>(i)]) face.Reverse();
    // Remembers where this face's uses begin, so that a face that fails halfway can take them
    // back.
    const std::size_t uses = _FaceUses.size();
    Guarded("face", i, [&] {
      // The loops first, so that a face left out for its topology maps no geometry.
      const TopoDS_Wire outer = BRepTools::OuterWire(face);
      FaceDraft& draft = _Drafts[static_cast<std::size_t>(i)];
      bool outerFirst = false;
      int number = 0;
      std::vector<int> edges;
      for (TopoDS_Iterator it(face); it.More(); it.Next()) {
        if (it.Value().ShapeType() != TopAbs_WIRE || !Oriented(it.Value().Orientation())) continue;
        const TopoDS_Wire& wire = TopoDS::Wire(it.Value());
        const auto loop = [&number] { return "its loop " + std::to_string(number); };
        ++number;
        int lost = 0;
        edges.clear();
        std::vector<QORExchangeEdgeUseData> made = Uses(wire, &face, &lost, &edges);
        // One missing edge would leave the loop open, so the whole face is given up rather than
        // written with a gap.
        if (lost) return Warn("face", i, loop() + " lost edge " + std::to_string(lost));
        if (made.empty()) continue;  // degenerated or tiny edges only: a point
        if (const std::string why = modeller_rules::LoopRefusal(made, edges); !why.empty())
          return Warn("face", i, loop() + " does not close: " + why);
        // The lowest bit holds the direction and the rest the edge number: edge 7 is 14 forward
        // and 15 reversed.
        for (std::size_t k = 0; k < made.size(); ++k)
          _FaceUses.push_back(2 * static_cast<std::uint32_t>(edges[k]) + (made[k].reversed ? 1 : 0));
        // The outer loop goes to the front wherever the face stores it, and the others keep their
        // order behind it.
        if (!outerFirst && wire.IsSame(outer)) {
          draft.loops.insert(draft.loops.begin(), std::move(made));
          outerFirst = true;
        } else {
          draft.loops.push_back(std::move(made));
        }
      }
      // Loops can be missing because each shrank to a point or because the face has none. One tiny
      // edge is enough to tell the first case, and the Tiny fate keeps the shell from counting the
      // face as lost.
      if (draft.loops.empty()) {
        // Edges all tiny: the face is too small for the modeller, and bounded by nothing it holds.
        for (TopExp_Explorer ex(face, TopAbs_EDGE); ex.More(); ex.Next())
          if (_EdgeFate[static_cast<std::size_t>(_EdgeMap.FindIndex(ex.Current()))] == Fate::Tiny) {
            _FaceFate[static_cast<std::size_t>(i)] = Fate::Tiny;
            return Warn("face", i,
                        "smaller than the modeller's resolution (" +
                            modeller_rules::Shown(QORExchangeBodyBuilder::kResolution) + " mm)");
          }
        return Warn("face", i, "no loop");
      }
      const GeometryMapper::FaceGeometry geometry = _Geometry.FaceSurface(face);
      if (!geometry.surface) return Warn("face", i, "no surface");
      draft.surface = geometry.surface;
      // The two reversals cancel: a reversed face on a mirrored surface is written as not
      // reversed, a forward face on it as reversed.
      draft.reversed = (face.Orientation() == TopAbs_REVERSED) != geometry.mirrored;
      _FaceFate[static_cast<std::size_t>(i)] = Fate::Made;
    });
    // A failed face must leave no uses and no half-filled draft. Its offset is still pushed below,
    // giving it an empty range, so that later faces keep their places.
    if (_FaceFate[static_cast<std::size_t>(i)] != Fate::Made) {
      _Drafts[static_cast<std::size_t>(i)] = FaceDraft();
      _FaceUses.resize(uses);
    }
    _FaceFirst.push_back(static_cast<std::uint32_t>(_FaceUses.size()));
  }
}

// Runs over the shell's uses three times: to count each edge by direction, to find the first edge
// that breaks the rule, and to set the touched counters back to zero. Returns an empty string for
// a closed shell.
std::string PartConverter::NotClosed(const std::vector<int>& faces) {
  // The counters are kept from call to call and are all zero in between, so a check costs time for
  // the shell's own edges and not for all edges of the part.
  _Forward.resize(_Edges.size(), 0);
  _Backward.resize(_Edges.size(), 0);
  const auto each = [&](auto&& use) {
    for (const int f : faces)
      for (std::uint32_t k = _FaceFirst[static_cast<std::size_t>(f) - 1]; k < _FaceFirst[static_cast<std::size_t>(f)]; ++k)
        use(_FaceUses[k]);
  };
  each([&](std::uint32_t use) {
    std::uint8_t& count = (use & 1 ? _Backward : _Forward)[use >> 1];
    // Held at 255, since a byte that wrapped would make 257 uses look like the single one that is
    // allowed.
    count = static_cast<std::uint8_t>(std::min(count + 1, 255));
  });
  std::string why;
  each([&](std::uint32_t use) {
    const std::uint32_t edge = use >> 1;
    const int forward = _Forward[edge], backward = _Backward[edge];
    // Each edge must be used once each way. The seam of a cylinder passes, as one face runs along
    // it in both directions; two faces using an edge the same way do not fit together.
    if (why.empty() && !(forward == 1 && backward == 1))
      why = "edge " + std::to_string(edge) + " is used " +
            (forward + backward == 1   ? std::string("once")
             : forward + backward == 2 ? std::string("twice the same way")
                                       : std::to_string(forward + backward) + " times");
  });
  each([&](std::uint32_t use) { _Forward[use >> 1] = _Backward[use >> 1] = 0; });
  return why;
}

// Settles which solids become volumes before any face is built, since a solid that fails turns its
// void faces back. Faces, shells and volumes are then built in that order, each from pointers to
// the one before.
void PartConverter::MakeShellsAndVolumes() {
  // The faces of each shell, once each, and the first face it lost.
  const auto shellCount = static_cast<std::size_t>(_ShellMap.Extent());
  std::vector<std::vector<int>> shellFaces(shellCount + 1);
  std::vector<int> lostFace(shellCount + 1, 0);
  // Holding the shell's number instead of a flag saves clearing the array between shells: a face
  // taken by shell 2 reads as new to shell 3.
  std::vector<int> seen(static_cast<std::size_t>(_FaceMap.Extent()) + 1, 0);  // shell index that took the face
  for (int i = 1; i <= _ShellMap.Extent(); ++i) {
    for (TopoDS_Iterator it(_ShellMap(i)); it.More(); it.Next()) {
      if (it.Value().ShapeType() != TopAbs_FACE) continue;
      const int f = _FaceMap.FindIndex(it.Value());
      if (seen[static_cast<std::size_t>(f)] == i) continue;
      seen[static_cast<std::size_t>(f)] = i;
      // A tiny face is neither kept nor counted as lost. Its neighbours dropped the same tiny
      // edges, so the shell can still pass NotClosed without it.
      const Fate fate = _FaceFate[static_cast<std::size_t>(f)];
      if (fate == Fate::Made)
        shellFaces[static_cast<std::size_t>(i)].push_back(f);
      else if (fate == Fate::Lost && !lostFace[static_cast<std::size_t>(i)])
        lostFace[static_cast<std::size_t>(i)] = f;
    }
  }

  // A solid stays a volume when its shells are whole and closed; else its shells are open
  // shells, their faces as OpenCASCADE turns them (void faces out of the material again).
  std::vector<std::vector<int>> volumeShells(static_cast<std::size_t>(_SolidMap.Extent()) + 1);
  _ShellOfSolid.assign(shellCount + 1, false);
  for (int i = 1; i <= _SolidMap.Extent(); ++i) {
    std::vector<int>& shells = volumeShells[static_cast<std::size_t>(i)];
    const TopoDS_Shell& outer = _OuterShell[static_cast<std::size_t>(i)];
    for (TopoDS_Iterator it(_SolidMap(i)); it.More(); it.Next()) {
      if (!BoundsVolume(it.Value())) continue;
      const int s = _ShellMap.FindIndex(it.Value());
      _ShellOfSolid[static_cast<std::size_t>(s)] = true;
      // The outer shell leads the list handed to the builder. With a null outer shell there is
      // only one bounding shell, and order does not matter.
      if (!outer.IsNull() && it.Value().IsSame(outer))
        shells.insert(shells.begin(), s);
      else
        shells.push_back(s);
    }
    std::string why;
    bool any = false;
    for (const int s : shells) {
      const std::vector<int>& faces = shellFaces[static_cast<std::size_t>(s)];
      // The loop goes on after the first fault only for this: whether any face is left decides
      // between open shells and nothing at all in the warning.
      any = any || !faces.empty();
      if (!why.empty()) continue;
      const auto shell = [s] { return "its shell " + std::to_string(s); };
      if (const int f = lostFace[static_cast<std::size_t>(s)])
        why = "face " + std::to_string(f) + " of " + shell() + " was left out";
      else if (faces.empty())
        why = shell() + " has no face left";
      else if (const std::string fault = NotClosed(faces); !fault.empty())
        why = shell() + " is not closed: " + fault;
    }
    if (why.empty()) continue;
    Warn("solid", i, why, any ? "written as open shells" : "left out");
    // An empty list is what later marks the solid as not a volume. Its shells then stay out of
    // _ShellInVolume and reach MakeBodies as open ones.
    shells.clear();
    for (TopoDS_Iterator it(_SolidMap(i)); it.More(); it.Next()) {
      if (!BoundsVolume(it.Value())) continue;
      for (const int f : shellFaces[static_cast<std::size_t>(_ShellMap.FindIndex(it.Value()))]) {
        if (!_VoidFace[static_cast<std::size_t>(f)]) continue;
        // Clearing the mark makes sure that a face met again, through another shell or solid, is
        // not turned a second time.
        _VoidFace[static_cast<std::size_t>(f)] = false;
        FaceDraft& draft = _Drafts[static_cast<std::size_t>(f)];
        draft.reversed = !draft.reversed;
        for (std::vector<QORExchangeEdgeUseData>& loop : draft.loops) {
          // To run a loop backwards, both the order and each use have to turn: a, b, c become c',
          // b', a'. Doing only one would break the chain.
          std::reverse(loop.begin(), loop.end());
          for (QORExchangeEdgeUseData& use : loop) use.reversed = !use.reversed;
        }
      }
    }
  }

  _Faces.assign(static_cast<std::size_t>(_FaceMap.Extent()) + 1, nullptr);
  for (int i = 1; i <= _FaceMap.Extent(); ++i) {
    FaceDraft& draft = _Drafts[static_cast<std::size_t>(i)];
    if (!draft.surface) continue;
    // Built only now that its direction is final. The draft's loops are moved out, so the draft is
    // spent afterwards.
    _Faces[static_cast<std::size_t>(i)] = &_Builder.Face(draft.surface, std::move(draft.loops), draft.reversed);
    ++_Summary.faces;
  }
  _Drafts = {};

  _Shells.assign(shellCount + 1, nullptr);
  _ShellInVolume.assign(shellCount + 1, false);
  for (const std::vector<int>& shells : volumeShells)
    for (const int s : shells) _ShellInVolume[static_cast<std::size_t>(s)] = true;
  for (int i = 1; i <= _ShellMap.Extent(); ++i) {
    const std::vector<int>& faces = shellFaces[static_cast<std::size_t>(i)];
    if (faces.empty()) {
      // Those of a solid are told of with the solid.
      if (!_ShellOfSolid[static_cast<std::size_t>(i)]) Warn("shell", i, "no face left");
      continue;
    }
    std::vector<QORExchangeMemFace*> made;
    made.reserve(faces.size());
    // shellFaces lists only faces whose fate is Made, and those all have a surface in their draft,
    // so none of these pointers is null.
    for (const int f : faces) made.push_back(_Faces[static_cast<std::size_t>(f)]);
    _Shells[static_cast<std::size_t>(i)] = &_Builder.Shell(made);
  }
  _Volumes.assign(static_cast<std::size_t>(_SolidMap.Extent()) + 1, nullptr);
  for (int i = 1; i <= _SolidMap.Extent(); ++i) {
    const std::vector<int>& shells = volumeShells[static_cast<std::size_t>(i)];
    if (shells.empty()) continue;
    std::vector<QORExchangeMemShell*> made;
    // A solid with an empty shell failed above, so every shell listed here was built.
    for (const int s : shells) made.push_back(_Shells[static_cast<std::size_t>(s)]);
    _Volumes[static_cast<std::size_t>(i)] = &_Builder.Volume(made);
    ++_Summary.solids;
  }
}

// Sorts the results into at most four bodies: volumes, open shells, wires and lonely points. A
// kind with no content gets no body.
void PartConverter::MakeBodies() {
  // Each body made on its first content.
  auto body = [this](QORExchangeMemBody*& made) -> QORExchangeMemBody& {
    if (!made) _Bodies.push_back(made = &_Builder.Body());
    return *made;
  };
  QORExchangeMemBody *solids = nullptr, *shells = nullptr, *wires = nullptr, *points = nullptr;
  for (QORExchangeMemVolume* volume : _Volumes)
    if (volume) body(solids).AddVolume(*volume);

  std::vector<QORExchangeMemShell*> open;
  // Takes in both shells that belong to no solid and the shells of solids that could not become
  // volumes.
  for (int i = 1; i <= _ShellMap.Extent(); ++i)
    if (!_ShellInVolume[static_cast<std::size_t>(i)] && _Shells[static_cast<std::size_t>(i)])
      open.push_back(_Shells[static_cast<std::size_t>(i)]);
  std::vector<QORExchangeMemFace*> freeFaces;
  for (const int f : _FreeFaces)
    if (QORExchangeMemFace* face = _Faces[static_cast<std::size_t>(f)]) freeFaces.push_back(face);
  // All free faces share one shell. It has no number in _ShellMap, so it is kept in a member of
  // its own for ApplyToAll to reach.
  if (!freeFaces.empty()) open.push_back(_FreeFaceShell = &_Builder.Shell(freeFaces));
  for (QORExchangeMemShell* shell : open) body(shells).AddOpenShell(*shell);

  // Remembers the wire by its source shape, which is how Apply and ApplyToAll find it later. A
  // source with no edge left makes no wire and gets no entry.
  auto addWire = [&](const TopoDS_Shape& source, std::vector<QORExchangeEdgeUseData> uses) {
    if (uses.empty()) return;
    QORExchangeMemWire& wire = _Builder.Wire(std::move(uses));
    body(wires).AddLonelyWire(wire);
    _WireOf.Bind(source, &wire);
  };
  for (const TopoDS_Wire& wire : _FreeWires) addWire(wire, Uses(wire, nullptr));
  // A free edge becomes a wire of a single use, which carries the edge's own orientation.
  for (const int e : _FreeEdges)
    if (QORExchangeMemEdge* edge = _Edges[static_cast<std::size_t>(e)])
      addWire(_EdgeMap(e), {{edge, _EdgeMap(e).Orientation() == TopAbs_REVERSED}});

  for (const int v : _FreeVertices)
    if (QORExchangeMemVertex* vertex = _Vertices[static_cast<std::size_t>(v)]) body(points).AddLonelyPoint(*vertex);
}

void PartConverter::Paint(QORExchangeMemElement* element, const std::optional<Quantity_ColorRGBA>& colour) {
  if (!element || !colour) return;
  double r, g, b;
  // XCAF keeps linear RGB; STEP files and the exchange model speak sRGB.
  colour->GetRGB().Values(r, g, b, Quantity_TOC_sRGB);
  element->SetColour(r, g, b);
  // Opacity is set only for a colour that is partly transparent; an opaque one leaves the
  // element's value alone.
  if (colour->Alpha() < 1.0f) element->SetOpacity(colour->Alpha());
}

// Gives the look to bodies, volumes, open shells and wires, but not to single faces, edges or
// vertices. Hiding works without a colour, as it does not go through Paint.
void PartConverter::ApplyToAll(const Look& look) {
  auto each = [&](QORExchangeMemElement* element, const std::optional<Quantity_ColorRGBA>& colour) {
    if (!element) return;
    Paint(element, colour);
    if (look.hidden) element->SetShow(false);
  };
  // A body may hold wires only, so without a surface colour it falls back on the curve colour.
  for (QORExchangeMemBody* body : _Bodies) each(body, look.surface ? look.surface : look.curve);
  for (QORExchangeMemVolume* volume : _Volumes) each(volume, look.surface);
  for (int i = 1; i <= _ShellMap.Extent(); ++i)
    if (!_ShellInVolume[static_cast<std::size_t>(i)]) each(_Shells[static_cast<std::size_t>(i)], look.surface);
  each(_FreeFaceShell, look.surface);
  for (NCollection_DataMap<TopoDS_Shape, QORExchangeMemWire*, TopTools_ShapeMapHasher>::Iterator it(_WireOf);
       it.More(); it.Next())
    each(it.Value(), look.curve);
}

// Finds the element made from `shape` and gives it colour, name and visibility. Groups pass the
// look down to their members, and a shape with no element is passed over without a warning.
void PartConverter::Apply(const TopoDS_Shape& shape, const Look& look) {
  QORExchangeMemElement* element = nullptr;
  std::optional<Quantity_ColorRGBA> colour = look.surface;
  auto at = [](const auto& elements, const TopTools_IndexedMapOfShape& map, const TopoDS_Shape& s) {
    // FindIndex gives 0 for a shape that is not in the map, which must not be mistaken for the
    // unused slot 0.
    const int i = map.FindIndex(s);
    return i > 0 ? elements[static_cast<std::size_t>(i)] : nullptr;
  };
  switch (shape.ShapeType()) {
    case TopAbs_COMPOUND:
    case TopAbs_COMPSOLID: {
      // The members take the look; the name is the group's own.
      Look members = look;
      members.name.clear();
      for (TopoDS_Iterator it(shape); it.More(); it.Next()) Apply(it.Value(), members);
      return;
    }
    case TopAbs_SOLID:
      element = at(_Volumes, _SolidMap, shape);
      // Being in the map without a volume means that the solid was left out or taken apart. Its
      // shells get the whole look, name included, and any that were not built are skipped in turn.
      if (!element && _SolidMap.Contains(shape)) {
        // Written as open shells: they take its look.
        for (TopoDS_Iterator it(shape); it.More(); it.Next())
          if (it.Value().ShapeType() == TopAbs_SHELL) Apply(it.Value(), look);
        return;
      }
      break;
    case TopAbs_SHELL:
      element = at(_Shells, _ShellMap, shape);
      break;
    case TopAbs_FACE:
      element = at(_Faces, _FaceMap, shape);
      break;
    case TopAbs_WIRE:
      if (QORExchangeMemWire* const* wire = _WireOf.Seek(shape)) element = *wire;
      colour = look.curve;
      break;
    case TopAbs_EDGE:
      element = at(_Edges, _EdgeMap, shape);
      colour = look.curve;
      break;
    case TopAbs_VERTEX:
      element = at(_Vertices, _VertexMap, shape);
      colour = look.curve;
      break;
    default:
      return;
  }
  if (!element) return;
  // The colour for the shape's own kind comes first, then whichever the look has: an edge whose
  // look holds only a surface colour is painted with that.
  Paint(element, colour ? colour : (look.surface ? look.surface : look.curve));
  if (!look.name.empty()) element->SetName(QORUnicodeString(look.name));
  if (look.hidden) element->SetShow(false);
}

