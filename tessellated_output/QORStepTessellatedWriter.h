#pragma once
// Inside the AP242 tessellated shape writer: its state and the functions its files share. The
// entry (QORStepTessellatedShapeWriter.cpp) resets the state around each representation; the
// node walk (QORStepTessellatedNodes.cpp) opens and closes items; faces and edges
// (QORStepTessellatedFaces.cpp), wires and point sets (QORStepTessellatedWires.cpp) write into
// the item that is open; the validation properties (QORStepTessellatedValidation.cpp) are summed
// while they write.
//
// One representation at a time, on the export thread, without locks.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "DXSdai.h"
#include "QORMapOfNFloatsToInt.h"
#include "QORMathTransformation.h"
#include "QORRawColl.h"
#include "QORStepTessellatedWalk.h"

using QORStepTess::InheritedColour;
using TessRepresentation = QORStepTess::Representation;

// The validation values of one written surface or curve item, kept so that an item met again
// (under another root or container) joins the totals again.
struct TessellatedItemValidation {
  int kind = 0;  // 0 surface, 1 curve
  int count = 0;  // facets or segments
  double measure = 0.0;  // area or length
  double centre[3] = {0, 0, 0};  // in the item node's own coordinates
  double box[6] = {0, 0, 0, 0, 0, 0};  // in the representation's coordinates
};

// The items written at one level (a root, a repositioned container), in order, each once.
class TessItemList {
 public:
  bool Contains(const DXSdaiAppInstance* item) const { return members_.contains(item); }
  // False, and nothing appended, for a null item or one the list holds.
  bool Append(DXSdaiAppInstance* item) {
    if (!item || !members_.insert(item).second) return false;
    items_.push_back(item);
    return true;
  }
  bool IsEmpty() const { return items_.empty(); }
  const std::vector<DXSdaiAppInstance*>& Items() const { return items_; }

 private:
  std::vector<DXSdaiAppInstance*> items_;
  std::unordered_set<const DXSdaiAppInstance*> members_;
};

namespace QORStepTessWriter {

// Minimum x, y, z, then maximum x, y, z; empty while nothing was added.
struct Box {
  double v[6];
  Box() { Clear(); }
  void Clear();
  bool IsEmpty() const { return !(v[0] <= v[3]); }
  void Add(double x, double y, double z);
  void Add(const Box& other);
};

struct Sums {
  int count = 0;  // facets or segments
  double measure = 0.0;  // area or length
  double weighted[3] = {0, 0, 0};  // centre times measure
  void Clear() { *this = Sums(); }
};

struct Totals {
  int count = 0;
  double measure = 0.0;
  double centre[3] = {0, 0, 0};
  // Adds an item of that count and measure centred at `centre` (representation coordinates).
  void Join(int itemCount, double itemMeasure, const double centre[3]);
};

// One item node written, with what it wrote and its validation records.
struct WrittenItem {
  DXSdaiAppInstance* surface = nullptr;
  DXSdaiAppInstance* wire = nullptr;
  DXSdaiAppInstance* pointSet = nullptr;
  std::unique_ptr<TessellatedItemValidation> surfaceRecord, curveRecord;
};

// A face of the current surface item, for the edges that connect faces.
struct FaceEntry {
  DXSdaiAppInstance* face = nullptr;
  DXSdaiAppInstance* coordinates = nullptr;
  // The face's vertices by cell of the matching tolerance, sorted, made on the first edge that
  // looks for a vertex of this face: (cell key, vertex number).
  std::vector<std::pair<std::uint64_t, int>> cells;
};

struct State {
  // Settings read when the library is loaded.
  bool edgeLengthTrace = false;
  bool canonicalLink = true;
  bool sharedPoints = true;

  int validation = 0;  // 1: tessellated validation properties are written
  // What messages name: the representation, and the place of the node being walked (its index
  // from 1 under its root, then under each parent: NodePlace).
  QORUnicodeString representationName;
  std::vector<unsigned> path;
  DXSdaiModel* model = nullptr;
  DXSdaiAppInstance* context = nullptr;
  DXSdaiAppInstance* productDefinitionShape = nullptr;
  DXSdaiAppInstance* shapeRepresentation = nullptr;  // the product's
  // The tessellated shape representation of the root walked, made when it gets its first item.
  DXSdaiAppInstance* representation = nullptr;
  DXSdaiAggrInstance* representationItems = nullptr;

  // Item nodes written in this representation, by node identity.
  std::vector<WrittenItem> written;
  std::unordered_map<const void*, std::size_t> writtenIndex;

  // The item open: what it wrote so far, its styles and their colours.
  DXSdaiAppInstance* surface = nullptr;
  DXSdaiAggrInstance* surfaceItems = nullptr;  // ITEMS of a solid or shell made for this item
  DXSdaiAppInstance* wire = nullptr;
  DXSdaiAggrInstance* wireItems = nullptr;
  DXSdaiAppInstance* pointSet = nullptr;
  DXSdaiAppInstance* surfaceStyle = nullptr;
  DXSdaiAppInstance* wireStyle = nullptr;
  int kind = NOD_Unknown;
  QORBaseUnknown_var itemNode;
  int content = 0;  // of the item node: 1 lines, 2 points only (GetTessellatedNodeContentKind)
  // The colour the item node itself gives, for its primitives that give none.
  StepColourRGBA itemColour;
  bool hasItemColour = false;
  StepColourRGBA surfaceColour, curveColour;
  int setNormals = -1;  // free content: -1 no face yet, 1 its surface set has normals, 0 it has none

  // The faces of the current surface item, by node identity.
  std::unordered_map<const void*, FaceEntry> faces;

  // Shared points of the open item: a point's number (1-based), the points in number order
  // (three values each), and the list that the item's faces and edges index, filled when the
  // item ends.
  QORMapOfNFloatsToInt pointTable{3, 1000000};
  QORRawCollfloat sharedValues;
  DXSdaiAppInstance* sharedList = nullptr;
  // The list that every point set of the representation shares.
  DXSdaiAppInstance* pointSetList = nullptr;

  // Validation: the open item's box (representation coordinates) and sums (item coordinates),
  // the totals of the representation, the summed edge lengths of the trace.
  Box itemBox;
  Sums surfaceSums, curveSums;
  Totals surfaceTotals, curveTotals;
  Box partBox;
  double edgeLengths[3] = {0, 0, 0};

  // Scratch arrays, kept between faces so that no face allocates them again.
  std::vector<int> remap;
  std::vector<float> points;

  // Forgets the open item (not what it wrote).
  void CloseItem() {
    surface = wire = pointSet = surfaceStyle = wireStyle = nullptr;
    surfaceItems = wireItems = nullptr;
    kind = NOD_Unknown;
    itemNode = nullptr;
    content = 0;
    hasItemColour = false;
    setNormals = -1;
  }
};
State& TheState();

// Applies a transformation to a single-precision point.
inline void Transform(const QORMathTransformation& t, const float* p, double out[3]) {
  const QORMathVector v = t.GetMatrix() * QORMathVector(p[0], p[1], p[2]) + t.GetVector();
  out[0] = v.GetX(), out[1] = v.GetY(), out[2] = v.GetZ();
}

// Appends the shared points gathered for the open item to its list and forgets them with the
// list.
void FlushSharedPoints();

// Forgets an item that a host error left open: its points still reach its list (no list stays
// empty), nothing else of it is finished.
void AbandonOpenItem();

// The node being walked as messages name it: `(node 1.2, modeller identifier 17) of
// representation "mesh"` (the identifier when it has one).
QORUnicodeString Place(unsigned identifier);
// "A <what> <place> is corrupted and not exported: <why>", to the exchange error sink with the
// codes given.
void PutCorrupted(const QORUnicodeString& what, unsigned identifier, const char* why, int code);
// "The <what> <place> is not exported: <why>", for an element the host could not answer for.
void PutNotExported(const char* what, unsigned identifier, const std::string& why);

// The tessellated shape representation of the root walked, linked to the product, made on the
// first request: a root that writes nothing has none (a representation holds one item at least).
DXSdaiAppInstance* EnsureRepresentation();

}  // namespace QORStepTessWriter

// Node walk.
int ExportTessellatedNode(const TessRepresentation& representation, const QORBaseUnknown_var& node, TessItemList& items,
                          const InheritedColour* inherited, const QORMathTransformation& transformation);
int ExportTessellatedNodeWithPosition(const TessRepresentation& representation, const QORBaseUnknown_var& node,
                                      TessItemList& items, const InheritedColour* inherited,
                                      const QORMathTransformation& transformation);
int ExportTessellatedItemNode(const TessRepresentation& representation, const QORBaseUnknown_var& node,
                              TessItemList& items, const InheritedColour* inherited,
                              const QORMathTransformation& transformation, int nodeKind);
// Records of the item written: for an item node the caller keeps them, else they are dropped.
HRESULT ExportTessellatedItemChildren(const TessRepresentation& representation, const QORBaseUnknown_var& node,
                                      TessItemList& items, const InheritedColour* inherited,
                                      const QORMathTransformation& transformation,
                                      std::unique_ptr<TessellatedItemValidation>* surfaceRecord,
                                      std::unique_ptr<TessellatedItemValidation>* curveRecord);
int CheckTessellatedItemDuplicate(const void* identity, const TessItemList& items);
int GetTessellatedNodeContentKind(const TessRepresentation& representation, const QORBaseUnknown_var& node);
HRESULT GetTessellatedItemName(const TessRepresentation& representation, const QORBaseUnknown_var& node,
                               QORUnicodeString& name);

// Faces and edges.
HRESULT ExportTessellatedFace(const TessRepresentation& representation, const QORBaseUnknown_var& node,
                              unsigned identifier, const QORMathTransformation& transformation,
                              const StepColourRGBA& colour, const InheritedColour* inherited);
HRESULT ExportTessellatedEdge(const TessRepresentation& representation, const QORBaseUnknown_var& node,
                              unsigned identifier, const QORMathTransformation& transformation);
void GetOrCreateTessellatedTopItem(int nodeKind, const InheritedColour* inherited);

// Wires and point sets.
HRESULT ExportTessellatedPolyline(const TessRepresentation& representation, const QORBaseUnknown_var& node,
                                  unsigned identifier, const StepColourRGBA& colour, const InheritedColour* inherited,
                                  TessItemList& items, const QORMathTransformation& transformation);
void CreateStyledTessellatedWire(const InheritedColour* inherited);
// Points go into the point set of an item of points only, made with its first points: a point
// set, like a wire, exists only with something in it.
HRESULT AppendTessellatedPoints(const TessRepresentation& representation, const QORBaseUnknown_var& node,
                                const InheritedColour* inherited, const QORMathTransformation& transformation);
void CreateStyledTessellatedPointSet(const TessRepresentation& representation, const QORBaseUnknown_var& itemNode,
                                     const InheritedColour* inherited, int count, const float* points);
const char* GetCurveFontNameFromLinePattern(unsigned pattern, unsigned repeatFactor);

// Validation properties.
void ExtendTessellatedBoundingBox(double pointBox[6], double point[3], const QORMathTransformation& transformation);
// Sums in the item's own coordinates; the box is the face writer's.
void ComputeTriangleSetAreaAndCentroid(const float* vertices, int triangleCount, const int* triangles, int stripCount,
                                       const int* strips, const int* stripLengths, int fanCount, const int* fans,
                                       const int* fanLengths);
double ComputePolylineLength(const float* values, const int* positions, int count);
std::unique_ptr<TessellatedItemValidation> WriteTessellatedItemValidationProperties(
    DXSdaiAppInstance* item, int kind, const QORMathTransformation& transformation);
void AccumulateTessellatedItemProperties(const TessRepresentation& representation, const QORBaseUnknown_var& node,
                                         const TessellatedItemValidation* surfaceRecord,
                                         const TessellatedItemValidation* curveRecord,
                                         const QORMathTransformation& transformation);
HRESULT ComputeTessellatedNodeBoundingBox(const TessRepresentation& representation, const QORBaseUnknown_var& node,
                                          const QORMathTransformation& transformation);
// The validation representation and the box of the whole representation.
void WriteTessellatedRepresentationProperties();
