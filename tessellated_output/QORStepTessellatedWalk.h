#pragma once
// What every reader of a tessellated representation of the host shares (the AP242 tessellated
// writer, the IFC tessellation converter, the graphic PMI writer): the node and primitive kinds,
// the reading of a node's colour, and the primitives' data checked once against the counts that
// come with them, so that no writer reads beyond what the host handed out.
//
// Colours: the host answers red, green and blue 0..255 and a transparency 0 (opaque) to 255; a
// component it leaves unset (preset above 255) counts as white and opaque. That transparency is
// the one reading of the fourth value from the host to the file: StepColourRGBA keeps it as its
// fourth byte, ToDoubles gives it in 0..1 as Create_Colour and StoreColour take it.
#include <string>
#include <vector>

#include "QORDXError.h"
#include "QORIExchangeRepresentationKinds.h"
#include "QORStepColour.h"

// Node kinds (GetNodeKind).
enum KindOfNode : int {
  NOD_ContainerNode = 1,  // its children, repositioned when it has a placement
  NOD_SolidNode = 2,      // item: its faces form a solid
  NOD_SurfacicNode = 3,   // item: its faces form a shell
  NOD_CustomNode = 4,     // item: free content
  NOD_CoordinateSystem = 5,
  NOD_GP = 6,  // a geometric primitive, by its KindOfGP
  NOD_Unknown = 7
};

// Primitive kinds (GetPrimitiveKind).
enum KindOfGP : int {
  GP_Face = 1,
  GP_Plane = 2,
  GP_Cylinder = 3,
  GP_Cone = 4,
  GP_Sphere = 5,
  GP_Edge = 6,
  GP_Line = 7,
  GP_Circle = 8,
  GP_Point = 9,
  GP_Unknown = 10
};

namespace QORStepTess {

using Representation = QORIExchangeTessellatedRepresentation_var;

inline bool IsFaceKind(int primitive) { return primitive >= GP_Face && primitive <= GP_Sphere; }

// The node's kind; NOD_CustomNode when the host cannot tell.
QOR_EXPORT int NodeKind(const Representation& representation, const QORBaseUnknown_var& node);
// The primitive's kind; false when the request fails.
QOR_EXPORT bool PrimitiveKind(const Representation& representation, const QORBaseUnknown_var& node, int& kind);

// A node's colour as the host gives it, components preset unset. `answer` is the host's answer
// (S_OK, QORExchangeTess::kColourOnly, kTransparencyOnly, or a failure).
struct NodeColour {
  HRESULT answer = E_FAIL;
  int red = kUnset, green = kUnset, blue = kUnset, transparency = kUnset;
  static constexpr int kUnset = 9999;

  bool HasRGB() const { return answer == S_OK || answer == QORExchangeTess::kColourOnly; }
  bool HasTransparency() const { return answer == S_OK || answer == QORExchangeTess::kTransparencyOnly; }
  // The bytes. A component the node leaves unset (or all four, for a failed request) comes from
  // `fallback` when one is given, else red, green and blue are white and the transparency opaque.
  StepColourRGBA Bytes(const StepColourRGBA* fallback = nullptr) const;
};
QOR_EXPORT NodeColour ReadNodeColour(const Representation& representation, const QORBaseUnknown_var& node);

// The colour of the positioned containers that holds for the items below them: each part from
// the outermost container that gives it. Passed down the walk by value: a container's colour
// never outlives its subtree.
struct InheritedColour {
  StepColourRGBA colour;
  bool hasRGB = false;           // only a container that gave red, green and blue colours its items
  bool hasTransparency = false;  // a container's transparency holds for every colour below it
  // A primitive's own colour under the containers: their transparency where they gave one.
  StepColourRGBA Over(StepColourRGBA own) const {
    if (hasTransparency) own.transparency = colour.transparency;
    return own;
  }
};

// What an item node holds: 0 faces (or nothing to tell), 1 lines and no faces, 2 points only; -1
// for no children, a failed child count or a failed primitive-kind query.
QOR_EXPORT int NodeContentKind(const Representation& representation, const QORBaseUnknown_var& node);

// The numeric identifier of a node (QORIExchangeTessellatedRepresentationPlus); 0 when none.
QOR_EXPORT unsigned NodeIdentifier(const Representation& representation, const QORBaseUnknown_var& node);

// The identity of a node, the pointer it answers for the base interface (itself when it answers
// none): the same node under two parents, or handed out twice, is one item.
QOR_EXPORT const void* NodeIdentity(const QORBaseUnknown_var& node);

// The triangles of a face primitive, checked: every count non-negative and backed by its array,
// every entry a vertex position (3k, k below the vertex count), every strip and fan of at least
// three entries, the normals none, one or one per vertex. `valid` is false, and nothing may be
// read, when any of that fails; `problem` then says what failed.
struct FaceMesh {
  HRESULT answer = E_FAIL;
  bool valid = false;
  const char* problem = nullptr;
  int vertexCount = 0, normalCount = 0, triangleCount = 0, stripCount = 0, fanCount = 0;
  const float* vertices = nullptr;
  const float* normals = nullptr;
  const int* triangles = nullptr;
  const int* strips = nullptr;
  const int* stripLengths = nullptr;
  const int* fans = nullptr;
  const int* fanLengths = nullptr;
  int stripEntries = 0, fanEntries = 0;  // the entries of all strips, of all fans
};
QOR_EXPORT FaceMesh ReadFaceMesh(const Representation& representation, const QORBaseUnknown_var& node);
// The host's answer to the face-mesh query, its data left unread.
QOR_EXPORT HRESULT AskFaceMesh(const Representation& representation, const QORBaseUnknown_var& node);
// Asks the call by name of QORIExchangeImplementationEscapeRepresentation about the node and frees
// what it answered (nothing when the representation does not answer that interface).
QOR_EXPORT void AskCall(const Representation& representation, const char* name, const QORBaseUnknown_var& node);

// How ForEachTriangle hands out the triangles of a strip: as the strip lists them, or with every
// other one turned so that all keep the strip's orientation.
enum class StripWinding { AsListed, Turned };

// Calls f(a, b, c, separate) for every triangle, as entries, in order: the separate triangles,
// the strips, the fans about their first entry. `separate` tells the first kind from the others.
// A missing array counts as no triangles of its kind.
template <class F>
void ForEachTriangle(int triangleCount, const int* triangles, int stripCount, const int* strips,
                     const int* stripLengths, int fanCount, const int* fans, const int* fanLengths,
                     StripWinding winding, F&& f) {
  for (int t = 0; triangles && t < triangleCount; ++t)
    f(triangles[3 * t], triangles[3 * t + 1], triangles[3 * t + 2], true);
  const int* s = strips;
  for (int k = 0; strips && stripLengths && k < stripCount; s += stripLengths[k++])
    for (int t = 0; t + 2 < stripLengths[k]; ++t)
      if (winding == StripWinding::Turned && t % 2 == 1)
        f(s[t + 2], s[t + 1], s[t], false);
      else
        f(s[t], s[t + 1], s[t + 2], false);
  const int* fan = fans;
  for (int k = 0; fans && fanLengths && k < fanCount; fan += fanLengths[k++])
    for (int t = 0; t + 2 < fanLengths[k]; ++t) f(fan[0], fan[t + 1], fan[t + 2], false);
}

// Points of a polyline or a point set, checked: a non-negative count backed by its array.
struct PointList {
  HRESULT answer = E_FAIL;
  bool valid = false;
  const float* points = nullptr;
  int count = 0;
  int closure = QORExchangeTess::kOpen;  // polylines only
};
QOR_EXPORT PointList ReadPolyline(const Representation& representation, const QORBaseUnknown_var& node);
QOR_EXPORT PointList ReadPoints(const Representation& representation, const QORBaseUnknown_var& node);

// The name of an item node of that kind, as the report and the messages give it: "TESSELLATED
// SOLID", "TESSELLATED SHELL", "TESSELLATED ITEM" (free content).
QOR_EXPORT const char* ItemName(int nodeKind);

// Where a node stands, for messages: `(node 1.3.2, modeller identifier 17) of representation
// "mesh"`, node 1.3.2 being the second child of the third child of root 1 (each number from 1);
// the identifier when it is not 0.
QOR_EXPORT QORUnicodeString NodePlace(const std::vector<unsigned>& path, unsigned identifier,
                                      const QORUnicodeString& representation);
// "node 1.3.2" alone.
QOR_EXPORT std::string NodePath(const std::vector<unsigned>& path);
// "The <what> <place> is not exported: <why>", to the exchange error sink: an element the host
// could not answer for.
QOR_EXPORT void PutNotExported(const char* what, const QORUnicodeString& place, const std::string& why);
// "The tessellated representation "<name>" is not exported: <why>", when the host could not
// even tell its roots.
QOR_EXPORT void PutRepresentationNotExported(const QORUnicodeString& representation, const std::string& why);

// Runs `ask`, which queries the host; a host error raised meanwhile is caught and its text goes
// to `error` (false). The host raises the platform's error exception (QORDXError); the caller
// decides what the element it was asking for takes with it.
template <class F>
bool HostAnswers(F&& ask, std::string& error) {
  try {
    ask();
    return true;
  } catch (const QORDXError& e) {
    error = e.what();
    if (error.empty()) error = "the host raised an error";
    return false;
  }
}

}  // namespace QORStepTess
