// The IFC tessellation converter: entry and node walk.
#include "VornTessToIFCTess.h"

#include <climits>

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

State& TheState() {
  static State state;
  return state;
}

// Built when the library is loaded, so that the vertex map is there before the first export.
const State& g_loaded = TheState();

void BindModel(DXSdaiModel* model) {
  State& s = TheState();
  if (!model || (s.modelAddress == model && s.model == model->GetName())) return;
  s.ForgetModel();
  s.model = std::string(model->GetName());
  s.modelAddress = model;
}

namespace {

// Entries are vertex positions: 3k with k below the vertex count.
bool Entries(const int* entries, long long count, int vertexCount) {
  if (count > 0 && !entries) return false;
  const long long limit = 3LL * vertexCount;
  for (long long i = 0; i < count; ++i)
    if (entries[i] < 0 || entries[i] >= limit || entries[i] % 3 != 0) return false;
  return true;
}

// Runs (strips, fans) of at least three entries each; their total through `total`.
bool Runs(const int* lengths, int count, long long& total) {
  if (count > 0 && !lengths) return false;
  total = 0;
  for (int i = 0; i < count; ++i) {
    if (lengths[i] < 3) return false;
    total += lengths[i];
    if (total > INT_MAX) return false;
  }
  return true;
}

}  // namespace

FaceMesh ReadFaceMesh(QORIExchangeTessellatedRepresentation& representation, const QORBaseUnknown_var& node) {
  FaceMesh m;
  int vertexCount = 0;
  if (FAILED(representation.GetFaceMesh(node, vertexCount, m.vertices, m.normalCount, m.normals, m.triangleCount,
                                         m.triangles, m.stripCount, m.strips, m.stripLengths, m.fanCount, m.fans,
                                         m.fanLengths)))
    return m;
  m.vertexCount = vertexCount;
  long long stripEntries = 0, fanEntries = 0;
  m.valid = m.vertexCount >= 0 && m.vertexCount <= INT_MAX / 3 && m.normalCount >= 0 && m.triangleCount >= 0 &&
            m.triangleCount <= INT_MAX / 3 && m.stripCount >= 0 && m.fanCount >= 0 &&
            (m.vertexCount == 0 || m.vertices) &&
            (m.normalCount == 0 || m.normalCount == 1 || m.normalCount == m.vertexCount) &&
            (m.normalCount == 0 || m.normals) && Runs(m.stripLengths, m.stripCount, stripEntries) &&
            Runs(m.fanLengths, m.fanCount, fanEntries) &&
            Entries(m.triangles, 3LL * m.triangleCount, m.vertexCount) &&
            Entries(m.strips, stripEntries, m.vertexCount) && Entries(m.fans, fanEntries, m.vertexCount);
  return m;
}

}  // namespace vorn_ifc

using namespace vorn_ifc;

namespace {

int NodeKindOf(QORIExchangeTessellatedRepresentation& representation, const QORBaseUnknown_var& node,
               HRESULT* answer = nullptr) {
  int kind = QORExchangeTess::kCustom;
  const HRESULT hr = representation.GetNodeKind(node, kind);
  if (answer) *answer = hr;
  return FAILED(hr) ? QORExchangeTess::kCustom : kind;
}

bool IsItemKind(int kind) {
  return kind == QORExchangeTess::kSolid || kind == QORExchangeTess::kSurfacic || kind == QORExchangeTess::kCustom;
}

bool IsByte(int value) { return value >= 0 && value <= 255; }

}  // namespace

VornTessToIFCTess::~VornTessToIFCTess() {
  State& s = TheState();
  s.points.RemoveAll();
  s.pointInstances.clear();
}

VornTessToIFCTess::Colour VornTessToIFCTess::ReadColour(QORIExchangeTessellatedRepresentation& representation,
                                                        const QORBaseUnknown_var& node) {
  int red = 9999, green = 9999, blue = 9999, transparency = 9999;
  const HRESULT hr = representation.GetColour(node, red, green, blue, transparency);
  Colour colour;
  if (hr != S_OK && hr != QORExchangeTess::kColourOnly) return colour;
  // All four given: all four must be bytes. Colour only: opaque.
  if (!IsByte(red) || !IsByte(green) || !IsByte(blue) || (hr == S_OK && !IsByte(transparency))) return colour;
  const unsigned clear = hr == S_OK ? unsigned(transparency) : 0u;
  StepColourRGBA(unsigned(red), unsigned(green), unsigned(blue), clear)
      .ToDoubles(colour.red, colour.green, colour.blue, colour.transparency);
  colour.present = true;
  return colour;
}

int VornTessToIFCTess::Convert(QORIExchangeTessellatedRepresentation_var representation, DXSdaiModel*& model,
                               DXSdaiAggrInstance*& items) {
  if (!representation || !model || !items) return 1;
  ZorbTkCompatCtx scope;
  QORIExchangeTessellatedRepresentation& r = *representation;
  BindModel(model);
  TheState().resolution = QORTolerance::FromSettings().GetResolution();

  unsigned roots = 0;
  if (SUCCEEDED(r.GetRootNodeCount(roots)))
    for (unsigned i = 0; i < roots; ++i) {
      QORBaseUnknown_var root;
      if (FAILED(r.GetRootNode(i, root)) || !root) continue;
      try {
        NodeStack stack;
        QORMathTransformation position;
        GetNodeOrientationMatrix(r, root, position);
        stack.push_back({root, position});
        const Colour colour = ReadColour(r, root);
        const int kind = NodeKindOf(r, root);
        if (kind == QORExchangeTess::kContainer) {
          unsigned children = 0;
          if (SUCCEEDED(r.GetChildCount(root, children)))
            for (unsigned c = 0; c < children; ++c) {
              QORBaseUnknown_var child;
              if (SUCCEEDED(r.GetChild(root, c, child)) && child) ProcessNode(r, child, model, items, stack, colour);
            }
        } else if (IsItemKind(kind)) {
          ProcessRepresentationNode(r, root, kind, model, items, stack, colour, Colour{});
        }
      } catch (const QORDXError&) {
        GetStepTrace().Put(4, "<E> Exception capturee dans VornTessToIFCTess::Convert\n");
      }
    }
  TheState().ClearVertices();
  return 1;
}

void VornTessToIFCTess::InitializeIfcTessColors() {
  TheState().ForgetModel();
}

HRESULT VornTessToIFCTess::ProcessNode(QORIExchangeTessellatedRepresentation& representation,
                                       const QORBaseUnknown_var& node, DXSdaiModel* model, DXSdaiAggrInstance* items,
                                       NodeStack& stack, const Colour& container) {
  const Colour colour = ReadColour(representation, node);
  HRESULT answer = S_OK;
  const int kind = NodeKindOf(representation, node, &answer);
  if (kind == QORExchangeTess::kContainer)
    return ProcessContainerNode(representation, node, model, items, stack, colour.present ? colour : container);
  if (IsItemKind(kind))
    return ProcessRepresentationNode(representation, node, kind, model, items, stack, colour, container);
  return answer;
}

HRESULT VornTessToIFCTess::ProcessContainerNode(QORIExchangeTessellatedRepresentation& representation,
                                                const QORBaseUnknown_var& node, DXSdaiModel* model,
                                                DXSdaiAggrInstance* items, NodeStack& stack,
                                                const Colour& container) {
  unsigned children = 0;
  const HRESULT answer = representation.GetChildCount(node, children);
  if (FAILED(answer) || children == 0) return E_FAIL;
  QORMathTransformation position;
  GetNodeOrientationMatrix(representation, node, position);
  stack.push_back({node, position});
  for (unsigned c = 0; c < children; ++c) {
    QORBaseUnknown_var child;
    if (SUCCEEDED(representation.GetChild(node, c, child)) && child)
      ProcessNode(representation, child, model, items, stack, container);
  }
  stack.pop_back();
  return answer;
}

HRESULT VornTessToIFCTess::ProcessRepresentationNode(QORIExchangeTessellatedRepresentation& representation,
                                                     const QORBaseUnknown_var& node, int kind, DXSdaiModel* model,
                                                     DXSdaiAggrInstance* items, const NodeStack& stack,
                                                     Colour nodeColour, const Colour& container) {
  if (GetRealType(representation, node) != 0) return S_FALSE;
  QORMathTransformation transformation;
  GetAbsoluteTransformation(stack, transformation);
  HRESULT result;
  if (QORStepTools::IsIFC4LikeSchemaRequested())
    result = CreateSdaiTriangulatedFaceSet(representation, node, model, items, transformation, nodeColour, container);
  else if (kind == QORExchangeTess::kSolid)
    result = CreateSdaiFacetedBrep(representation, node, model, items, transformation, nodeColour, container);
  else
    result = CreateSdaiShellBasedSurfaceModel(representation, node, model, items, transformation, nodeColour,
                                              container);
  if (QORDXStats* stats = QORDXStats::QORDXStatsCurrent) stats->StoreMemoryPeak();
  return result;
}

HRESULT VornTessToIFCTess::GetNodeOrientationMatrix(QORIExchangeTessellatedRepresentation& representation,
                                                    const QORBaseUnknown_var& node,
                                                    QORMathTransformation& position) {
  float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float t[3] = {0, 0, 0};
  const HRESULT answer = representation.GetPosition(node, m, t);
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

int VornTessToIFCTess::GetAbsoluteTransformation(const NodeStack& stack, QORMathTransformation& transformation) {
  transformation = QORMathTransformation();
  for (const Frame& frame : stack) transformation = transformation * frame.position;
  return stack.empty() ? 1 : 0;
}

int VornTessToIFCTess::GetRealType(QORIExchangeTessellatedRepresentation& representation,
                                   const QORBaseUnknown_var& node) {
  unsigned children = 0;
  if (FAILED(representation.GetChildCount(node, children)) || children == 0) return -1;
  bool lines = false, points = false;
  for (unsigned c = 0; c < children; ++c) {
    QORBaseUnknown_var child;
    if (FAILED(representation.GetChild(node, c, child))) return 0;
    int primitive = QORExchangeTess::kUnknownPrimitive;
    if (FAILED(representation.GetPrimitiveKind(child, primitive))) return -1;
    if (primitive >= QORExchangeTess::kFace && primitive <= QORExchangeTess::kSphere) return 0;
    if (primitive == QORExchangeTess::kLine) lines = true;
    if (primitive == QORExchangeTess::kPoint) points = true;
  }
  return lines ? 1 : points ? 2 : 0;
}
