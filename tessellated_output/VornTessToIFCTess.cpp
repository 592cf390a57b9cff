// The IFC tessellation converter: entry and node walk.
#include "VornTessToIFCTess.h"

#include <algorithm>

#include "QORDXError.h"
#include "QORDXStats.h"
#include "QORDXTrace.h"
#include "QORMath3x3Matrix.h"
#include "QORStepColour.h"
#include "QORStepTools.h"
#include "QORTolerance.h"
#include "VornTessToIFCTessImpl.h"
#include "ZorbTkCompatCtx.h"

namespace vorn_ifc {

// The state is constructed on the first call, so code that runs while other static objects are
// being built still gets a complete one.
State& TheState() {
  static State state;
  return state;
}

// Built when the library is loaded, so that the vertex map is there before the first export.
const State& g_loaded = TheState();

// Both the address and the name must match for the caches to be kept: an address can be reused by
// a later model, and the caches hold instances that belong to one model. A null model leaves them
// as they are.
void BindModel(DXSdaiModel* model) {
  State& s = TheState();
  if (!model || (s.modelAddress == model && s.model == model->GetName())) return;
  s.ForgetModel();
  s.model = std::string(model->GetName());
  s.modelAddress = model;
}

}  // namespace vorn_ifc

using namespace vorn_ifc;

namespace {

// A kind that is neither one of these nor a container is passed over by Convert and ProcessNode,
// with nothing written and no message.
bool IsItemKind(int kind) { return kind == NOD_SolidNode || kind == NOD_SurfacicNode || kind == NOD_CustomNode; }

bool IsByte(int value) { return value >= 0 && value <= 255; }

}  // namespace

// The class works through static functions on process-wide state, so destroying an object of it
// empties the point map for all later conversions. The bound model stays recorded, and the style
// cache is not touched here.
VornTessToIFCTess::~VornTessToIFCTess() {
  State& s = TheState();
  s.points.RemoveAll();
  s.pointInstances.clear();
}

// Without a valid colour the result has zeros and `present` false, so callers must test `present`:
// black has the same zeros. A bad transparency drops the whole colour: 255, 0, 0 with transparency
// 300 and S_OK gives none.
VornTessToIFCTess::Colour VornTessToIFCTess::ReadColour(const QORStepTess::Representation& representation,
                                                        const QORBaseUnknown_var& node) {
  const QORStepTess::NodeColour c = QORStepTess::ReadNodeColour(representation, node);
  Colour colour;
  // All four given: all four must be bytes. Colour only: opaque.
  if (!c.HasRGB() || !IsByte(c.red) || !IsByte(c.green) || !IsByte(c.blue) ||
      (c.answer == S_OK && !IsByte(c.transparency)))
    return colour;
  c.Bytes().ToDoubles(colour.red, colour.green, colour.blue, colour.transparency);
  colour.present = true;
  return colour;
}

// The result is 1 even when an argument is missing, so it tells nothing about what was written.
// Each root is walked under its own error guard, so a host error in one does not stop the next.
int VornTessToIFCTess::Convert(QORIExchangeTessellatedRepresentation_var representation, DXSdaiModel*& model,
                               DXSdaiAggrInstance*& items) {
  if (!representation || !model || !items) return 1;
  ZorbTkCompatCtx scope;
  const QORStepTess::Representation& r = representation;
  // This comes before any root is walked, so that no cached instance of another model is used in
  // this one.
  BindModel(model);
  TheState().resolution = QORTolerance::FromSettings().GetResolution();

  State& s = TheState();
  s.representationName = QORUnicodeString();
  r->GetName(s.representationName);
  unsigned roots = 0;
  std::string error;
  bool counted = false;
  // `counted` stays false on a failed answer as well as on a host error, and the root loop is then
  // skipped. Only the host error gives a message.
  if (!QORStepTess::HostAnswers([&] { counted = SUCCEEDED(r->GetRootNodeCount(roots)); }, error)) {
    QORStepTess::PutRepresentationNotExported(s.representationName, error);
    GetStepTrace().Put(4, "<E> Exception capturee dans VornTessToIFCTess::Convert\n");
  }
  for (unsigned i = 0; counted && i < roots; ++i) {
    s.path.assign(1, i + 1);
    // A node the host fails for is left out with what it holds (ProcessContainerNode); what is
    // left for here is the root itself.
    if (!QORStepTess::HostAnswers(
            [&] {
              QORBaseUnknown_var root;
              if (FAILED(r->GetRootNode(i, root)) || !root) return;
              NodeStack stack;
              const Colour colour = ReadColour(r, root);
              const int kind = QORStepTess::NodeKind(r, root);
              if (kind == NOD_ContainerNode) {
                ProcessContainerNode(r, root, model, items, stack, colour);
              } else if (IsItemKind(kind)) {
                QORMathTransformation position;
                // If this query fails, `position` keeps the identity it was constructed with.
                GetNodeOrientationMatrix(r, root, position);
                // Only a root item puts its own position on the stack; an item below a container
                // is placed by the frames above it.
                stack.push_back({root, position});
                ProcessRepresentationNode(r, root, kind, model, items, stack, colour, Colour{});
              }
            },
            error)) {
      // The path is set back to the root, so that the message names it whatever depth the walk had
      // reached.
      s.path.assign(1, i + 1);
      QORStepTess::PutNotExported("tessellated node", QORStepTess::NodePlace(s.path, 0, s.representationName), error);
      GetStepTrace().Put(4, "<E> Exception capturee dans VornTessToIFCTess::Convert\n");
    }
  }
  // The path and the vertices end with the conversion; the point map and style cache stay for the
  // next one into the same model.
  s.path.clear();
  s.ClearVertices();
  return 1;
}

void VornTessToIFCTess::InitializeIfcTessColors() {
  TheState().ForgetModel();
}

// A container's own colour replaces the inherited one: under a red container, an uncoloured
// container passes on red and a blue one passes on blue. An item gets its own colour and the
// inherited one separately.
HRESULT VornTessToIFCTess::ProcessNode(const QORStepTess::Representation& representation,
                                       const QORBaseUnknown_var& node, DXSdaiModel* model, DXSdaiAggrInstance* items,
                                       NodeStack& stack, const Colour& container) {
  const Colour colour = ReadColour(representation, node);
  const int kind = QORStepTess::NodeKind(representation, node);
  if (kind == NOD_ContainerNode)
    return ProcessContainerNode(representation, node, model, items, stack, colour.present ? colour : container);
  if (IsItemKind(kind))
    return ProcessRepresentationNode(representation, node, kind, model, items, stack, colour, container);
  return S_OK;
}

// `container` is already the colour for the children, this node's own included. A node without
// children fails before the stack is touched. Otherwise the child count's answer is returned, and
// failures of children do not change it.
HRESULT VornTessToIFCTess::ProcessContainerNode(const QORStepTess::Representation& representation,
                                                const QORBaseUnknown_var& node, DXSdaiModel* model,
                                                DXSdaiAggrInstance* items, NodeStack& stack,
                                                const Colour& container) {
  unsigned children = 0;
  const HRESULT answer = representation->GetChildCount(node, children);
  if (FAILED(answer) || children == 0) return E_FAIL;
  QORMathTransformation position;
  GetNodeOrientationMatrix(representation, node, position);
  const std::size_t depth = stack.size();
  stack.push_back({node, position});
  State& s = TheState();
  for (unsigned c = 0; c < children; ++c) {
    s.path.push_back(c + 1);
    std::string error;
    const bool answered = QORStepTess::HostAnswers(
        [&] {
          QORBaseUnknown_var child;
          if (SUCCEEDED(representation->GetChild(node, c, child)) && child)
            ProcessNode(representation, child, model, items, stack, container);
        },
        error);
    // With `depth` 1 this container's frame makes the size 2; if a failing child left a third, the
    // stack is cut back to 2, so the next sibling is not placed by it. The minimum keeps the
    // resize from adding frames.
    if (!answered) {
      // Everything the child stands for is read before any of it is written: nothing of it stays.
      stack.resize(std::min(stack.size(), depth + 1));
      QORStepTess::PutNotExported("tessellated node", QORStepTess::NodePlace(s.path, 0, s.representationName), error);
    }
    s.path.pop_back();
  }
  stack.pop_back();
  return answer;
}

// S_FALSE means that the item holds no faces and nothing was written. A host error is reported
// here and returned as E_FAIL, so the callers' guards do not report it again.
HRESULT VornTessToIFCTess::ProcessRepresentationNode(const QORStepTess::Representation& representation,
                                                     const QORBaseUnknown_var& node, int kind, DXSdaiModel* model,
                                                     DXSdaiAggrInstance* items, const NodeStack& stack,
                                                     Colour nodeColour, const Colour& container) {
  // Every query about the node and its primitives comes before any of it is written: an item the
  // host fails for leaves nothing behind.
  HRESULT result = S_FALSE;
  std::string error;
  const bool answered = QORStepTess::HostAnswers(
      [&] {
        if (GetRealType(representation, node) != 0) return;
        QORMathTransformation transformation;
        // The stack is not empty here: both the root item and the container walk push a frame
        // first.
        GetAbsoluteTransformation(stack, transformation);
        if (QORStepTools::IsIFC4LikeSchemaRequested())
          result = CreateSdaiTriangulatedFaceSet(representation, node, model, items, transformation, nodeColour,
                                                 container);
        else if (kind == NOD_SolidNode)
          result = CreateSdaiFacetedBrep(representation, node, model, items, transformation, nodeColour, container);
        else
          result = CreateSdaiShellBasedSurfaceModel(representation, node, model, items, transformation, nodeColour,
                                                    container);
      },
      error);
  if (!answered) {
    const State& s = TheState();
    QORStepTess::PutNotExported(QORStepTess::ItemName(kind), QORStepTess::NodePlace(s.path, 0, s.representationName),
                                error);
    return E_FAIL;
  }
  if (QORDXStats* stats = QORDXStats::QORDXStatsCurrent) stats->StoreMemoryPeak();
  return result;
}

HRESULT VornTessToIFCTess::GetNodeOrientationMatrix(const QORStepTess::Representation& representation,
                                                    const QORBaseUnknown_var& node,
                                                    QORMathTransformation& position) {
  // A quarter turn about z arrives as 0, 1, 0, -1, 0, 0, 0, 0, 1; its first row is then m[0],
  // m[3], m[6], that is 0, -1, 0.
  float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float t[3] = {0, 0, 0};
  const HRESULT answer = representation->GetPosition(node, m, t);
  // S_FALSE is a success code that FAILED would let through, so it is tested on its own.
  if (answer == S_FALSE) {
    position = QORMathTransformation();
    return answer;
  }
  if (FAILED(answer)) return answer;
  // The values come column by column.
  position = QORMathTransformation(QORMath3x3Matrix(m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]),
                                   QORMathVector(t[0], t[1], t[2]));
  return answer;
}

// Each inner position is multiplied on the right, so a point passes through the innermost one
// first. With a root shift of 10 along x and a container turned a quarter about z, (1, 0, 0)
// becomes (0, 1, 0), then (10, 1, 0); the reverse order would give (0, 11, 0).
int VornTessToIFCTess::GetAbsoluteTransformation(const NodeStack& stack, QORMathTransformation& transformation) {
  transformation = QORMathTransformation();
  for (const Frame& frame : stack) transformation = transformation * frame.position;
  return stack.empty() ? 1 : 0;
}

// ProcessRepresentationNode writes an item for 0 alone, so the -1 of an empty node or a failed
// query also leaves it out.
int VornTessToIFCTess::GetRealType(const QORStepTess::Representation& representation,
                                   const QORBaseUnknown_var& node) {
  return QORStepTess::NodeContentKind(representation, node);
}
