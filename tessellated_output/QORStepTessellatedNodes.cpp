// The node walk of the tessellated shape writer: item nodes become one surface item, wire and
// point set at most, positioned containers repositioned items around their children, and an item
// node met again is written once and re-used.
#include <cmath>
#include <cstdio>

#include "QORExchangeErr.h"
#include "QORMathConstants.h"
#include "QORStepOptions.h"
#include "QORReport.h"
#include "QORStepTessCoordinates.h"
#include "QORStepTessItems.h"
#include "QORStepTessellatedWriter.h"
#include "QORStepTools.h"

using QORStepTessWriter::State;
using QORStepTessWriter::TheState;

namespace {

// The placement of a container: rotation and translation only. A matrix that scales, shears or
// mirrors cannot be written in STEP: its rotation part is dropped and the text says why.
struct Placement {
  // Three vectors of three components one after another: component i of vector j is matrix[3 * j +
  // i]. The default is the identity, so a fresh Placement moves nothing.
  float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float translation[3] = {0, 0, 0};
  const char* refused = nullptr;  // "Scaling" or "Mirroring"

  QORMathTransformation Transformation() const {
    const auto column = [this](int j) {
      return QORMathVector(matrix[3 * j], matrix[3 * j + 1], matrix[3 * j + 2]);
    };
    return QORMathTransformation(QORMath3x3Matrix(column(0), column(1), column(2)),
                                 QORMathVector(translation[0], translation[1], translation[2]));
  }
  bool IsFinite() const {
    for (float v : matrix)
      if (!std::isfinite(v)) return false;
    for (float v : translation)
      if (!std::isfinite(v)) return false;
    return true;
  }
  // A pure rotation has a positive determinant and a similitude ratio of 1 within the tolerance.
  // Twice the identity has determinant 8 and ratio 2, so it is refused as Scaling. Turning one
  // axis round gives determinant -1, which fails the rotation test too; asking for a reflection
  // first is what gets it reported as Mirroring.
  void Check() {
    const QORMathTransformation t = Transformation();
    double ratio = 0.0;
    const bool rotation = t.GetMatrix().Determinant() > 0.0 && t.IsSimilitude(ratio) &&
                          std::fabs(ratio - 1.0) <= QORMathRelativeTolerance;
    if (t.IsReflection()) refused = "Mirroring";
    else if (!rotation) refused = "Scaling";
    if (!refused) return;
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) matrix[i] = identity[i];
  }
};

// Writes the validation properties of the current surface item and wire, if any, and hands their
// records back.
void CloseValidation(const QORMathTransformation& transformation,
                     std::unique_ptr<TessellatedItemValidation>* surfaceRecord,
                     std::unique_ptr<TessellatedItemValidation>* curveRecord) {
  // Both sums are cleared whether or not validation is on, and only after the properties are
  // written, so the next item starts from zero. Either record pointer may be null, as when a
  // container that keeps no record calls through ExportTessellatedItemChildren.
  State& s = TheState();
  if (s.surface && s.validation) {
    auto record = WriteTessellatedItemValidationProperties(s.surface, 0, transformation);
    if (surfaceRecord) *surfaceRecord = std::move(record);
  }
  s.surfaceSums.Clear();
  if (s.wire && s.validation) {
    auto record = WriteTessellatedItemValidationProperties(s.wire, 1, transformation);
    if (curveRecord) *curveRecord = std::move(record);
  }
  s.curveSums.Clear();
}

// The part of the item box that the part box lacks.
void CloseItemBox() {
  State& s = TheState();
  s.partBox.Add(s.itemBox);
}

// Asks the host, of the node and of every node below it, each query the writer asks of them in
// an item of that kind, so that an item the host cannot answer for is known before anything of it
// is written. The host's error goes on to the caller.
void ProbeNode(const TessRepresentation& representation, const QORBaseUnknown_var& node, int itemKind, bool canonical,
               int edgeSetting) {
  // The answers are thrown away; the calls matter only for the error the host may raise. Because
  // nothing is created here, the queries have to follow those of the export functions: a query
  // added there and not here could fail halfway through an item.
  const int kind = QORStepTess::NodeKind(representation, node);
  QORStepTess::ReadNodeColour(representation, node);
  QORStepTess::NodeIdentifier(representation, node);
  int primitive = 0;
  if (kind == NOD_GP && QORStepTess::PrimitiveKind(representation, node, primitive)) {
    if (QORStepTess::IsFaceKind(primitive)) {
      QORStepTess::AskFaceMesh(representation, node);
      if (canonical) {
        double point[3], axis[3], value = 0.0;
        representation->GetFacePlane(node.Get(), point, axis);
        representation->GetFaceCylinder(node.Get(), point, axis, value);
        representation->GetFaceCone(node.Get(), point, axis, value);
        representation->GetFaceSphere(node.Get(), point, value);
      }
    } else if (primitive == GP_Edge && edgeSetting != 0 &&
               (itemKind == NOD_SolidNode || itemKind == NOD_SurfacicNode)) {
      // A failed GetEdge is no error by itself: it marks an edge known only as a polyline, and
      // ExportTessellatedEdge takes the same fallback. Otherwise the meshes of both neighbours are
      // asked for, as the edge's points are matched against them.
      QORBaseUnknown_var face1, face2;
      const float* points = nullptr;
      const int* entries = nullptr;
      int count = 0;
      if (FAILED(representation->GetEdge(node, face1, face2, points, count, entries))) {
        QORStepTess::ReadPolyline(representation, node);
      } else {
        if (face1) QORStepTess::AskFaceMesh(representation, face1);
        if (face2) QORStepTess::AskFaceMesh(representation, face2);
      }
    } else if (primitive == GP_Line) {
      QORStepTess::AskCall(representation, "GetNodeCurveStyle", node);
      QORStepTess::ReadPolyline(representation, node);
    } else if (primitive == GP_Point) {
      QORStepTess::AskCall(representation, "GetNodePointStyle", node);
      QORStepTess::ReadPoints(representation, node);
    }
  }
  if (kind == NOD_ContainerNode) {
    float matrix[9], translation[3];
    representation->GetPosition(node, matrix, translation);
  }
  unsigned count = 0;
  if (FAILED(representation->GetChildCount(node, count))) return;
  for (unsigned i = 0; i < count; ++i) {
    QORBaseUnknown_var child;
    if (SUCCEEDED(representation->GetChild(node, i, child))) ProbeNode(representation, child, itemKind, canonical, edgeSetting);
  }
}

void ProbeItem(const TessRepresentation& representation, const QORBaseUnknown_var& node, int itemKind) {
  const State& s = TheState();
  const QORStepOptions* options = QORStepTools::GetStepOptions();
  // The canonical condition and the default edge setting of 1 repeat those of
  // ExportTessellatedFace and ExportTessellatedEdge, and must stay equal to them or the probe
  // would ask the wrong questions.
  ProbeNode(representation, node, itemKind, s.canonicalLink && QORStepTools::GetStepTessMode() != 1,
            options ? options->TessellatedEdgeSetting() : 1);
}

}  // namespace

// Dispatches on the node kind: items and containers go to their own functions, which come back
// here for each child through ExportTessellatedItemChildren, and primitives are written on the
// spot into the open item. The child loop does not look at the returned 1 or 100.
int ExportTessellatedNode(const TessRepresentation& representation, const QORBaseUnknown_var& node, TessItemList& items,
                          const InheritedColour* inherited, const QORMathTransformation& transformation) {
  if (!representation) return 100;
  const int kind = QORStepTess::NodeKind(representation, node);
  switch (kind) {
    case NOD_SolidNode:
    case NOD_SurfacicNode:
    case NOD_CustomNode:
      return ExportTessellatedItemNode(representation, node, items, inherited, transformation, kind);
    case NOD_ContainerNode:
      return ExportTessellatedNodeWithPosition(representation, node, items, inherited, transformation);
    case NOD_GP:
      break;
    default:
      return 1;
  }
  int primitive = 0;
  if (!QORStepTess::PrimitiveKind(representation, node, primitive)) return 1;
  State& s = TheState();
  // What a primitive leaves unset comes from its item node, else from the containers above.
  const StepColourRGBA* fallback = s.hasItemColour                  ? &s.itemColour
                                   : inherited && inherited->hasRGB ? &inherited->colour
                                                                    : nullptr;
  StepColourRGBA colour = QORStepTess::ReadNodeColour(representation, node).Bytes(fallback);
  // Laid over last, so what a container gives beats the primitive's own colour, which in turn
  // beats the item's. With a red item, a green face and no container the face is green; under a
  // blue container it is blue.
  if (inherited) colour = inherited->Over(colour);
  const unsigned identifier = QORStepTess::NodeIdentifier(representation, node);
  if (QORStepTess::IsFaceKind(primitive))
    ExportTessellatedFace(representation, node, identifier, transformation, colour, inherited);
  else if (primitive == GP_Edge)
    ExportTessellatedEdge(representation, node, identifier, transformation);
  else if (primitive == GP_Line)
    ExportTessellatedPolyline(representation, node, identifier, colour, inherited, items, transformation);
  else if (primitive == GP_Point)
    AppendTessellatedPoints(representation, node, inherited, transformation);
  return 1;
}

int ExportTessellatedNodeWithPosition(const TessRepresentation& representation, const QORBaseUnknown_var& node,
                                      TessItemList& items, const InheritedColour* inherited,
                                      const QORMathTransformation& transformation) {
  State& s = TheState();
  // The first container that gives a colour, or a transparency, gives it to everything below
  // it: an outer container wins over an inner one for what it gives.
  InheritedColour own = inherited ? *inherited : InheritedColour();
  // Colour and transparency are settled separately. If the outer container gives red without a
  // transparency and this one gives blue with one, everything below gets red with this container's
  // transparency.
  if (!own.hasRGB || !own.hasTransparency) {
    const QORStepTess::NodeColour colour = QORStepTess::ReadNodeColour(representation, node);
    const StepColourRGBA bytes = colour.Bytes();
    if (!own.hasRGB && colour.HasRGB()) {
      own.colour.red = bytes.red, own.colour.green = bytes.green, own.colour.blue = bytes.blue;
      own.hasRGB = true;
    }
    if (!own.hasTransparency && colour.HasTransparency()) {
      own.colour.transparency = bytes.transparency;
      own.hasTransparency = true;
    }
  }
  // The local copy lives on this frame, which is long enough because the children are walked
  // before the function returns. When nothing is given the caller's pointer, possibly null, goes
  // on unchanged.
  if (own.hasRGB || own.hasTransparency) inherited = &own;

  Placement placement;
  HRESULT positioned = representation->GetPosition(node, placement.matrix, placement.translation);
  // A position that is not a number places nothing: it counts as none.
  if (SUCCEEDED(positioned) && !placement.IsFinite()) positioned = E_FAIL;
  // The host may have filled the arrays in part, or with infinities, before the position was
  // rejected, so the defaults are put back.
  if (FAILED(positioned)) placement = Placement();
  else placement.Check();

  // Only S_OK makes a level of its own. With any other answer, a success code such as S_FALSE
  // included, the children go straight into the caller's list under the caller's transformation
  // and no repositioned item is made.
  const bool ownLevel = positioned == S_OK;
  TessItemList children;
  TessItemList& target = ownLevel ? children : items;
  // Accumulates the whole chain of containers for boxes and validation properties. The face
  // coordinates themselves are written as the host gives them, and each repositioned item carries
  // only its own placement, so the chain must not be applied to the points.
  const QORMathTransformation placed = ownLevel ? transformation * placement.Transformation() : transformation;
  const HRESULT walked = ExportTessellatedItemChildren(representation, node, target, inherited, placed, nullptr, nullptr);
  // Primitives met directly in the container may have opened an item: it ends with the container.
  QORStepTessWriter::FlushSharedPoints();
  CloseItemBox();
  s.CloseItem();

  if (FAILED(walked) || !ownLevel || children.IsEmpty()) return 1;
  int status = 0;
  DXSdaiAppInstance* location = CreateSdaiAxis2Placement3D(s.model, placement.matrix, placement.translation);
  DXSdaiAggrInstance* childrenAggregate = nullptr;
  DXSdaiAppInstance* repositioned =
      location ? CreateSdaiTesselatedNode(s.model, "", location, childrenAggregate) : nullptr;
  if (repositioned && childrenAggregate) {
    for (DXSdaiAppInstance* child : children.Items()) childrenAggregate->AddMember(child);
    items.Append(repositioned);
    status = 1;
    // The item is written all the same, with the identity in place of the refused matrix; the
    // message and the status 0 tell that it is not placed as asked.
    if (placement.refused) {
      // What is refused, and where: "Mirroring at node 1.2 of representation "mesh"".
      if (QORExchangeErr* sink = GetExchangeErr())
        sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.InvalidPositionOfComponentTess",
                         {QORUnicodeString(std::string(placement.refused) + " at " + QORStepTess::NodePath(s.path) +
                                           " of representation \"") +
                          s.representationName + "\""});
      status = 0;
    }
  }
  if (QORReport* report = StaticReport()) report->PutReport("NODE WITH POSITION", status, 1);
  return 1;
}

HRESULT ExportTessellatedItemChildren(const TessRepresentation& representation, const QORBaseUnknown_var& node,
                                      TessItemList& items, const InheritedColour* inherited,
                                      const QORMathTransformation& transformation,
                                      std::unique_ptr<TessellatedItemValidation>* surfaceRecord,
                                      std::unique_ptr<TessellatedItemValidation>* curveRecord) {
  State& s = TheState();
  unsigned count = 0;
  HRESULT result = representation->GetChildCount(node, count);
  if (FAILED(result)) return result;
  const int open = s.kind;
  for (unsigned i = 0; i < count; ++i) {
    // Child positions count from 1, so the second child of the first child has the path 1.2.
    // HostAnswers returns on failure instead of passing the error on, so the matching pop is
    // reached either way.
    s.path.push_back(i + 1);
    // A child the host fails for is left out with what it holds; its parent goes on.
    std::string error;
    const bool answered = QORStepTess::HostAnswers(
        [&] {
          QORBaseUnknown_var child;
          result = representation->GetChild(node, i, child);
          if (SUCCEEDED(result)) ExportTessellatedNode(representation, child, items, inherited, transformation);
        },
        error);
    if (!answered) {
      // When a primitive fails inside an open item, that item stays open and takes its remaining
      // children. Only an item begun by the failing child itself is abandoned, since nothing would
      // finish it.
      if (open == NOD_Unknown && s.kind != NOD_Unknown) QORStepTessWriter::AbandonOpenItem();
      QORStepTessWriter::PutNotExported("tessellated node", 0, error);
    }
    s.path.pop_back();
  }
  CloseValidation(transformation, surfaceRecord, curveRecord);
  return result;
}

int CheckTessellatedItemDuplicate(const void* identity, const TessItemList& items) {
  State& s = TheState();
  // An earlier writing is looked up by node identity. Returned is 0 for a new node, the index plus
  // one for a usable earlier item, -1 for a refusal: the third item written has index 2, gives 3,
  // and the caller reads written[3 - 1].
  const auto found = s.writtenIndex.find(identity);
  if (found == s.writtenIndex.end()) return 0;
  const QORStepTessWriter::WrittenItem& written = s.written[found->second];
  // These assignments are part of the result: the caller appends s.surface, s.wire and s.pointSet
  // as if it had just made them. The same entities under another container are thus shared, not
  // copied.
  s.surface = written.surface;
  s.wire = written.wire;
  s.pointSet = written.pointSet;
  if (!items.Contains(s.surface) && !items.Contains(s.wire) && !items.Contains(s.pointSet))
    return int(found->second) + 1;

  // The same node twice at one level: the second occurrence is refused.
  const char* word = "solid";
  DXSdaiAppInstance* last = s.surface;
  if (s.wire) last = s.wire, word = "wire";
  if (s.pointSet) last = s.pointSet, word = "point";
  if (QORExchangeErr* sink = GetExchangeErr()) {
    char number[32] = "#";
    if (last) std::snprintf(number, sizeof number, "#%u", unsigned(last->GetInstanceId()));
    sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.Duplication", {word, number});
  }
  s.CloseItem();
  return -1;
}

int GetTessellatedNodeContentKind(const TessRepresentation& representation, const QORBaseUnknown_var& node) {
  return QORStepTess::NodeContentKind(representation, node);
}

HRESULT GetTessellatedItemName(const TessRepresentation& representation, const QORBaseUnknown_var& node,
                               QORUnicodeString& name) {
  int kind = NOD_Unknown;
  if (FAILED(representation->GetNodeKind(node, kind)) || kind < NOD_SolidNode || kind > NOD_CustomNode) return E_FAIL;
  unsigned count = 0;
  if (FAILED(representation->GetChildCount(node, count)) || count == 0) return E_FAIL;
  bool faces = false, lines = false, points = false;
  // One face settles the name, so the search stops there. A child that is no primitive fails the
  // naming if it comes before the first face, and is never seen if it comes after.
  for (unsigned i = 0; i < count && !faces; ++i) {
    QORBaseUnknown_var child;
    int primitive = 0;
    if (FAILED(representation->GetChild(node, i, child)) || !QORStepTess::PrimitiveKind(representation, child, primitive))
      return E_FAIL;
    faces = QORStepTess::IsFaceKind(primitive);
    lines = lines || primitive == GP_Line;
    points = points || primitive == GP_Point;
  }
  if (faces && kind == NOD_SolidNode) name = "TESSELLATED SOLID";
  else if (faces && kind == NOD_SurfacicNode) name = "TESSELLATED SHELL";
  else if (!faces && lines) name = "TESSELLATED WIRE";
  else if (!faces && points) name = "TESSELLATED POINT";
  else name = "TESSELLATED ITEM";
  return S_OK;
}

int ExportTessellatedItemNode(const TessRepresentation& representation, const QORBaseUnknown_var& node,
                              TessItemList& items, const InheritedColour* inherited,
                              const QORMathTransformation& transformation, int nodeKind) {
  State& s = TheState();
  const void* identity = QORStepTess::NodeIdentity(node);
  const int duplicate = CheckTessellatedItemDuplicate(identity, items);
  if (duplicate < 0) return 100;

  if (duplicate == 0) {
    s.CloseItem();
    // Nothing of an item is written before the host answered every query for it.
    unsigned identifier = 0;
    std::string error;
    if (!QORStepTess::HostAnswers(
            [&] {
              identifier = QORStepTess::NodeIdentifier(representation, node);
              ProbeItem(representation, node, nodeKind);
            },
            error)) {
      QORStepTessWriter::PutNotExported(QORStepTess::ItemName(nodeKind), identifier, error);
      if (QORReport* report = StaticReport()) report->PutReport(QORStepTess::ItemName(nodeKind), 0, 1);
      return 100;
    }
    // Set only after the probe. Until then the kind is unknown, so a refused item leaves nothing
    // open that a caller would have to abandon.
    s.kind = nodeKind;
    // A colour of the item node is the colour of its primitives that give none.
    if (const QORStepTess::NodeColour own = QORStepTess::ReadNodeColour(representation, node); own.HasRGB()) {
      s.itemColour = own.Bytes();
      s.hasItemColour = true;
    }
    // Boxes, sums and the face map belong to one item: a leftover face would let an edge join a
    // face of the previous item.
    s.itemBox.Clear();
    s.surfaceSums.Clear();
    s.curveSums.Clear();
    s.faces.clear();

    // Its wire or point set comes with its first edges or points.
    s.itemNode = node;
    s.content = GetTessellatedNodeContentKind(representation, node);

    QORStepTessWriter::WrittenItem written;
    ExportTessellatedItemChildren(representation, node, items, inherited, transformation, &written.surfaceRecord,
                                  &written.curveRecord);
    QORUnicodeString name;
    const HRESULT named = GetTessellatedItemName(representation, node, name);
    // The item's points reach its list whatever became of it: no list stays empty.
    QORStepTessWriter::FlushSharedPoints();
    const bool wrote = s.surface || s.wire;
    if (!wrote && !s.pointSet) {
      unsigned children = 0;
      representation->GetChildCount(node, children);
      QORStepTessWriter::PutCorrupted(SUCCEEDED(named) ? name : QORUnicodeString(QORStepTess::ItemName(nodeKind)),
                                      identifier,
                                      children == 0 ? "it holds no face, line or point"
                                                    : "none of its children is a face, line or point that could be written",
                                      0);
    } else {
      written.surface = s.surface;
      written.wire = s.wire;
      written.pointSet = s.pointSet;
      // The size is read before the push, so it is the index of the record about to be added.
      s.writtenIndex.emplace(identity, s.written.size());
      s.written.push_back(std::move(written));
    }
    CloseItemBox();
    if (SUCCEEDED(named) && name != "TESSELLATED POINT")
      if (QORReport* report = StaticReport()) report->PutReport(name, wrote ? 1 : 7, 1);
  } else {
    const QORStepTessWriter::WrittenItem& written = s.written[std::size_t(duplicate - 1)];
    // Reuse writes no geometry, but the item now stands elsewhere, so its properties are added
    // again under this transformation. Each stored record is passed only if its entity exists.
    s.itemBox.Clear();
    AccumulateTessellatedItemProperties(representation, node, s.surface ? written.surfaceRecord.get() : nullptr,
                                        s.wire ? written.curveRecord.get() : nullptr, transformation);
  }

  items.Append(s.surface);
  items.Append(s.wire);
  items.Append(s.pointSet);

  // In this mode the identifier of the item itself leads to its surface and wire; a point set is
  // not registered.
  if (const unsigned identifier = QORStepTess::NodeIdentifier(representation, node);
      identifier && QORStepTools::GetStepTessMode() == 1) {
    if (s.surface) QORStepTools::SetGeometry(identifier, s.surface, node);
    if (s.wire) QORStepTools::SetGeometry(identifier, s.wire, node);
  }

  // Has to follow the appends and registrations, which read the members it resets. Dropping the
  // point table, values and list together makes the next item number its points from 1 in a list
  // of its own; keeping only one of them would leave numbers pointing into the wrong list.
  s.CloseItem();
  s.faces.clear();
  s.sharedValues.Clear();
  s.pointTable.RemoveAll();
  s.sharedList = nullptr;
  return 1;
}
