// The IFC tessellation converter: faceted geometry (IFC2X3) and the face-primitive walk.
#include <algorithm>
#include <cmath>
#include <span>

#include "QORDXError.h"
#include "QORDXTrace.h"
#include "QORSdaiCreatorHelper.h"
#include "QORStepGeometryCreators.h"
#include "QORStepTools.h"
#include "VornTessToIFCTessImpl.h"

using namespace vorn_ifc;

namespace {

// The run-time's duplicate check of aggregates, off while a shell is built: every face, bound
// and point is added once, and the check would cost a search of the aggregate per member.
class NoDuplicateCheck {
 public:
  // The former setting is remembered so that guards can be nested.
  NoDuplicateCheck() : was_(DXSdaiAggrInstance::IsDuplicateCheckEnabled()) {
    DXSdaiAggrInstance::DXSdaiDisableDuplicateCheck();
  }
  // A guard created while the check was already off leaves it off for the outer one.
  ~NoDuplicateCheck() {
    if (was_) DXSdaiAggrInstance::DXSdaiEnableDuplicateCheck();
  }
  // A copy would turn the check on again at its own end, while the first guard still needs it off.
  NoDuplicateCheck(const NoDuplicateCheck&) = delete;
  NoDuplicateCheck& operator=(const NoDuplicateCheck&) = delete;

 private:
  bool was_;
};

// Compares exactly and ignores `present`, so the caller must test that first.
bool SameColour(const Colour& a, const Colour& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.transparency == b.transparency;
}

// Triangulated mode: the colour index of a primitive in the colour table, the entry added when
// it is new. An uncoloured primitive takes the node's colour, else black; the index it gets is
// the default that later uncoloured primitives of the walk take.
int ColourIndexOf(State& s, const Colour& primitive, const Colour& node, int& defaultIndex) {
  // Indices count from 1, so 0 means that no uncoloured primitive has come yet.
  if (!primitive.present && defaultIndex) return defaultIndex;
  const Colour& c = primitive.present ? primitive : node.present ? node : Colour{};
  // The transparency is keyed as 0, so colours that differ in transparency alone share one entry;
  // the list has no column for it.
  int index = s.colourTable.Find(c.red, c.green, c.blue, 0);
  if (!index) {
    s._ListGP_Red.Append(c.red);
    s._ListGP_Green.Append(c.green);
    s._ListGP_Blue.Append(c.blue);
    // Taken after the appends, the size is the new row's number from 1.
    index = s._ListGP_Red.Size();
    s.colourTable.Insert(c.red, c.green, c.blue, 0, index);
  }
  // With a red node and the primitives blue, uncoloured, uncoloured, blue gets 1, the second adds
  // red as 2, and the third takes 2 without a search.
  if (!primitive.present) defaultIndex = index;
  return index;
}

// The shell's faces as its CFSFACES.
void PutFaces(QORSdaiCreatorHelper& shell, const std::vector<DXSdaiAppInstance*>& faces) {
  NoDuplicateCheck unchecked;
  shell.Members("CFSFACES", std::span<DXSdaiAppInstance* const>(faces.data(), faces.size()));
}

}  // namespace

// Writes one IFCFACE per triangle, each with a single bound over a three-point loop, and appends
// it to `faces`; the caller puts them into a shell. Triangles that cannot make a face are left
// out, and the answer is still S_OK.
HRESULT VornTessToIFCTess::CreateIFCFaceMesh(DXSdaiModel* model, std::vector<DXSdaiAppInstance*>& faces,
                                             const QORMathTransformation& transformation, const FaceMesh& mesh,
                                             const Colour& colour) {
  if (!model || !model->GetEntityDefinition("IFCFACE") || !model->GetEntityDefinition("IFCFACEBOUND") ||
      !model->GetEntityDefinition("IFCPOLYLOOP"))
    return E_FAIL;
  State& s = TheState();
  NoDuplicateCheck unchecked;
  // Each vertex placed once, its point looked up once.
  s.placed.resize(static_cast<std::size_t>(mesh.vertexCount));
  // Null marks a point not asked for yet. Points are made on demand, so a vertex used by dropped
  // colinear triangles alone writes none.
  s.pointOf.assign(static_cast<std::size_t>(mesh.vertexCount), nullptr);
  for (int v = 0; v < mesh.vertexCount; ++v) {
    const float* p = mesh.vertices + 3 * v;
    s.placed[v] = transformation * QORMathPoint(p[0], p[1], p[2]);
  }
  const auto point = [&](int v) {
    DXSdaiAppInstance*& known = s.pointOf[v];
    if (!known) known = CreateSdaiIfcCartesianPoint(model, s.placed[v]);
    return known;
  };
  const bool mirror = transformation.IsReflection();  // keeps the faces turned outwards
  ForEachTriangle(mesh, [&](int a, int b, int c, bool separate) {
    // Entries are float offsets: 0, 3, 6 become the vertices 0, 1, 2.
    a /= 3, b /= 3, c /= 3;
    if (mirror) std::swap(b, c);
    try {
      // The return leaves the lambda, so just this triangle is skipped. Strip and fan triangles
      // are not measured; they drop out only when two corners share a point.
      if (separate && IsColinear(s.placed[a], s.placed[b], s.placed[c], s.resolution)) return;
      DXSdaiAppInstance* pa = point(a);
      DXSdaiAppInstance* pb = point(b);
      DXSdaiAppInstance* pc = point(c);
      // The loop is null when two corners coincide, and CreateIfcFaceBound passes that null on.
      DXSdaiAppInstance* bound = CreateIfcFaceBound(model, CreateTriangleIfcPolyLoop(model, pa, pb, pc));
      if (!bound) return;
      DXSdaiAppInstance* face = QORSdaiCreatorHelper(model, "IFCFACE").Members("BOUNDS", {bound}).Instance();
      if (!face) return;
      faces.push_back(face);
      if (colour.present)
        SetIfcGraphicProperty(model, face, colour.red, colour.green, colour.blue, colour.transparency);
    } catch (const QORDXError&) {
      // An error in a strip or fan ends the mesh and goes up to the caller; for a separate
      // triangle it is traced and the next one follows.
      if (!separate) throw;
      GetStepTrace().Put(3, "Error: Collinear points encountered, cannot create Plane");
    }
  });
  return S_OK;
}

// The bound is always written with ORIENTATION true, so the order of the loop's points alone
// decides which way the face looks. Any mirroring must already be in that order.
DXSdaiAppInstance* VornTessToIFCTess::CreateIfcFaceBound(DXSdaiModel* model, DXSdaiAppInstance* loop) {
  if (!model || !loop) return nullptr;
  return QORSdaiCreatorHelper(model, "IFCFACEBOUND").Entity("BOUND", loop).Boolean("ORIENTATION", true).Instance();
}

// Comparing instances is enough to find coinciding corners, because CreateSdaiIfcCartesianPoint
// gives positions within the grid's tolerance the same instance.
DXSdaiAppInstance* VornTessToIFCTess::CreateTriangleIfcPolyLoop(DXSdaiModel* model, DXSdaiAppInstance* a,
                                                                DXSdaiAppInstance* b, DXSdaiAppInstance* c) {
  if (!model || !a || !b || !c || a == b || b == c || a == c) return nullptr;
  return QORSdaiCreatorHelper(model, "IFCPOLYLOOP").Members("POLYGON", {a, b, c}).Instance();
}

// Returns the point already written for this position, else makes and records one. The map
// outlives a single mesh and is not checked against `model` here, so BindModel must have emptied
// it when the model changed.
DXSdaiAppInstance* VornTessToIFCTess::CreateSdaiIfcCartesianPoint(DXSdaiModel* model, const QORMathPoint& point) {
  if (!model) return nullptr;
  State& s = TheState();
  double xyz[3];
  point.GetCoord(xyz);
  if (const int known = s.points.Locate(xyz); known >= 0) return s.pointInstances[known];
  DXSdaiAppInstance* made = CreateSdaiCartesianPoint(model, QORUnicodeString(), xyz);
  // A failed creation is not recorded, so a later call for the same position tries again.
  if (made) {
    // The size before the push is the slot the new point takes; the order of these two lines
    // matters.
    s.points.Insert(xyz, static_cast<int>(s.pointInstances.size()));
    s.pointInstances.push_back(made);
  }
  return made;
}

// Tells whether the triangle's smallest height is below the resolution. For (0,0,0), (10,0,0),
// (5,0.0005,0) the cross product has length 0.005; divided by the longest side, 10, it gives
// 0.0005, which is colinear at a resolution of 0.001.
bool VornTessToIFCTess::IsColinear(const QORMathPoint& a, const QORMathPoint& b, const QORMathPoint& c,
                                   double resolution) {
  const QORMathVector ab = b - a, ac = c - a, bc = c - b;
  const double longest = std::sqrt(std::max({ab.SquareNorm(), ac.SquareNorm(), bc.SquareNorm()}));
  // Three coinciding points have no side to divide by. The negated test also catches a length that
  // is not a number.
  if (!(longest > 0)) return true;
  // Twice the area over the longest side: the height on it.
  return (ab ^ ac).Norm() / longest < resolution;
}

// Walks the face primitives of a node in one of two modes. With `faces`, the meshes are gathered
// first and written as IFC faces afterwards; with `lists`, triangles go straight into the index
// lists and the colour table. `common` is set only when all the face primitives read have one and
// the same colour.
HRESULT VornTessToIFCTess::Process_child_GP_Node(const QORStepTess::Representation& representation,
                                                 const QORBaseUnknown_var& node, DXSdaiModel* model,
                                                 std::vector<DXSdaiAppInstance*>* faces,
                                                 const QORMathTransformation& transformation,
                                                 const Colour& nodeColour, Colour& common, FaceSetLists* lists) {
  common = Colour{};
  if (!model || !node) return E_FAIL;
  State& s = TheState();
  // Emptied before the first return that follows, so that a node without children does not show
  // the colours of the node before.
  s._ListGP_Red.Clear();
  s._ListGP_Green.Clear();
  s._ListGP_Blue.Clear();
  s._ListColor_index.Clear();
  s.colourTable.Clear();
  s._Opacity = -1.0;
  if (lists) lists->Clear();
  unsigned children = 0;
  const HRESULT answer = representation->GetChildCount(node, children);
  if (FAILED(answer) || children == 0) return answer;

  // Vertex numbers start again from 1 for each node, matching the emptied lists.
  s.ClearVertices();
  s.meshes.clear();
  HRESULT result = answer;
  Colour first;
  bool differ = false, lastValid = true;
  int defaultIndex = 0;
  for (unsigned i = 0; i < children; ++i) {
    QORBaseUnknown_var child;
    int primitive = GP_Unknown;
    // Children that cannot be read or are not faces are passed over and leave the result as it is.
    if (FAILED(representation->GetChild(node, i, child)) || !child ||
        !QORStepTess::PrimitiveKind(representation, child, primitive) || !QORStepTess::IsFaceKind(primitive))
      continue;
    const Colour colour = ReadColour(representation, child);
    // Set before the comparison below, so the first coloured primitive is compared with itself.
    if (!first.present && colour.present) first = colour;
    // One uncoloured primitive is enough to rule out a common colour: red, none, red gives none.
    if (!colour.present || !SameColour(colour, first)) differ = true;
    // A transparency of 0.25 gives an opacity of 0.75; a later coloured primitive replaces it.
    if (colour.present) s._Opacity = 1.0 - colour.transparency;
    const FaceMesh mesh = QORStepTess::ReadFaceMesh(representation, child);
    lastValid = mesh.valid;
    // The colour has been counted by now, so an invalid mesh still bears on the common colour and
    // the opacity.
    if (!mesh.valid) {
      result = E_FAIL;
      continue;
    }
    // Faces are written once the host has answered for every primitive of the node.
    if (faces)
      s.meshes.emplace_back(mesh, colour);
    else if (lists)
      result = CreateTriangles(mesh, *lists, ColourIndexOf(s, colour, nodeColour, defaultIndex));
  }
  // `meshes` is filled only when `faces` is given, so the pointer is not dereferenced in the other
  // mode.
  for (const auto& [mesh, colour] : s.meshes) result = CreateIFCFaceMesh(model, *faces, transformation, mesh, colour);
  // The loop above has overwritten an earlier E_FAIL. As in the other mode, the last face
  // primitive decides: valid, invalid, valid succeeds, while valid, invalid fails.
  if (!s.meshes.empty() && !lastValid) result = E_FAIL;
  s.meshes.clear();
  if (!differ && first.present) common = first;
  s.ClearVertices();
  // Every triangle of the default colour: no colour map.
  if (defaultIndex &&
      std::all_of(s._ListColor_index.begin(), s._ListColor_index.end(), [&](int k) { return k == defaultIndex; })) {
    // A primitive whose own colour equals the default has the same index and counts as default
    // here. With the lists empty, the face set is left with the node's colour alone.
    s._ListGP_Red.Clear();
    s._ListGP_Green.Clear();
    s._ListGP_Blue.Clear();
    s._ListColor_index.Clear();
  }
  return result;
}

HRESULT VornTessToIFCTess::CreateSdaiFacetedBrep(const QORStepTess::Representation& representation,
                                                 const QORBaseUnknown_var& node, DXSdaiModel* model,
                                                 DXSdaiAggrInstance* items,
                                                 const QORMathTransformation& transformation,
                                                 const Colour& nodeColour, const Colour& container) {
  return CreateShellItem(representation, node, model, items, transformation, nodeColour, container, true);
}

HRESULT VornTessToIFCTess::CreateSdaiShellBasedSurfaceModel(const QORStepTess::Representation& representation,
                                                            const QORBaseUnknown_var& node, DXSdaiModel* model,
                                                            DXSdaiAggrInstance* items,
                                                            const QORMathTransformation& transformation,
                                                            const Colour& nodeColour, const Colour& container) {
  return CreateShellItem(representation, node, model, items, transformation, nodeColour, container, false);
}

// Makes a closed shell in a brep or an open shell in a surface model. The faces come from the
// walk, are put into the shell, and the shell into the item, which is then added to `items` and
// coloured.
HRESULT VornTessToIFCTess::CreateShellItem(const QORStepTess::Representation& representation,
                                           const QORBaseUnknown_var& node, DXSdaiModel* model,
                                           DXSdaiAggrInstance* items, const QORMathTransformation& transformation,
                                           const Colour& nodeColour, const Colour& container, bool solid) {
  const char* shellEntity = solid ? "IFCCLOSEDSHELL" : "IFCOPENSHELL";
  const char* itemEntity = solid ? "IFCFACETEDBREP" : "IFCSHELLBASEDSURFACEMODEL";
  // The schema is asked before the walk, since the walk already writes faces into the model.
  if (!model || !items || !node || !model->GetEntityDefinition(itemEntity) ||
      !model->GetEntityDefinition(shellEntity))
    return E_FAIL;
  std::vector<DXSdaiAppInstance*>& faces = TheState().faces;
  faces.clear();
  Colour common;
  HRESULT result = Process_child_GP_Node(representation, node, model, &faces, transformation, nodeColour, common,
                                         nullptr);
  // A shell without faces is not written; the caller gets the walk's answer.
  if (faces.empty()) return result;
  QORSdaiCreatorHelper shell(model, shellEntity);
  PutFaces(shell, faces);
  faces.clear();
  QORSdaiCreatorHelper made(model, itemEntity);
  // OUTER takes one shell, SBSMBOUNDARY a list, here of one member.
  if (solid)
    made.Entity("OUTER", shell.Instance());
  else
    made.Members("SBSMBOUNDARY", {shell.Instance()});
  DXSdaiAppInstance* item = made.Instance();
  if (!item) return E_FAIL;
  // An item that was added counts as success even if a primitive failed.
  if (items->AddMember(item) == S_OK) result = S_OK;
  // The node's own colour on its shell, else (a solid) the colour all its faces share on the item
  // (with their transparency: they all give it); the container's colour on the item as well. A
  // shell's faces carry their colours themselves.
  if (nodeColour.present)
    SetIfcGraphicProperty(model, shell.Instance(), nodeColour.red, nodeColour.green, nodeColour.blue,
                          nodeColour.transparency);
  else if (solid && common.present)
    SetIfcGraphicProperty(model, item, common.red, common.green, common.blue, common.transparency);
  if (container.present)
    SetIfcGraphicProperty(model, item, container.red, container.green, container.blue, container.transparency);
  return result;
}
