/*
 * Queries the host's tessellated representation node by node and hands back plain values that the
 * writers can use without further bounds checks. Each reader starts from a failed or neutral
 * default, asks the host once, then checks the counts against the arrays before marking the result
 * valid. The arrays stay pointers as the host gave them; nothing is copied here. The rest turns a
 * node into what a report needs: an identity to compare, a content kind, a path text and the
 * messages sent to the exchange error sink. No state is kept between calls.
 */
#include "QORStepTessellatedWalk.h"

#include <cstdint>

#include "QORExchangeErr.h"

namespace QORStepTess {
namespace {

// A component of the host's colour as a byte; `unset` for what the host left unset.
unsigned Byte(int value, unsigned unset) { return value < 0 || value > 255 ? unset : unsigned(value); }

// Entries are vertex positions: 3k with k below the vertex count.
bool Entries(const int* entries, long long count, int vertexCount) {
  if (count > 0 && !entries) return false;
  // With 4 vertices the limit is 12, so 0, 3, 6 and 9 pass while 4 and 12 are refused; with no
  // vertices every entry is refused.
  const long long limit = 3LL * vertexCount;
  for (long long i = 0; i < count; ++i)
    if (entries[i] < 0 || entries[i] >= limit || entries[i] % 3 != 0) return false;
  return true;
}

// Runs of at least three entries; their total through `total`.
bool Runs(const int* lengths, int count, int& total) {
  long long sum = 0;
  if (count > 0 && !lengths) return false;
  for (int i = 0; i < count; ++i) {
    if (lengths[i] < 3) return false;
    sum += lengths[i];
    // Testing after each addition keeps the later cast to int lossless. On any refusal `total` is
    // left as the caller set it.
    if (sum > INT32_MAX) return false;
  }
  total = int(sum);
  return true;
}

// An empty list is valid without an array. A bad list gets count 0, so a caller that looks only at
// the count never reads `points`; the host's answer is kept for it to return.
PointList Checked(PointList list) {
  list.valid = SUCCEEDED(list.answer) && list.count >= 0 && (list.count == 0 || list.points);
  if (!list.valid) list.count = 0;
  return list;
}

}  // namespace

int NodeKind(const Representation& representation, const QORBaseUnknown_var& node) {
  int kind = NOD_CustomNode;
  if (!representation || FAILED(representation->GetNodeKind(node, kind))) return NOD_CustomNode;
  return kind;
}

bool PrimitiveKind(const Representation& representation, const QORBaseUnknown_var& node, int& kind) {
  // One past the last known kind, so a host that succeeds without writing `kind` matches neither a
  // face nor any other GP_ value.
  kind = GP_Unknown + 1;
  return representation && SUCCEEDED(representation->GetPrimitiveKind(node, kind));
}

StepColourRGBA NodeColour::Bytes(const StepColourRGBA* fallback) const {
  const StepColourRGBA unset = fallback ? *fallback : StepColourRGBA(255u, 255u, 255u, 0u);
  // A successful answer may still fill only some components. The others keep their preset of 9999,
  // which Byte replaces: without a fallback, red 200 alone gives 200, 255, 255, 0.
  const bool given = SUCCEEDED(answer);
  return StepColourRGBA(given ? Byte(red, unset.red) : unset.red, given ? Byte(green, unset.green) : unset.green,
                        given ? Byte(blue, unset.blue) : unset.blue,
                        given ? Byte(transparency, unset.transparency) : unset.transparency);
}

NodeColour ReadNodeColour(const Representation& representation, const QORBaseUnknown_var& node) {
  NodeColour colour;
  if (representation)
    colour.answer = representation->GetColour(node, colour.red, colour.green, colour.blue, colour.transparency);
  return colour;
}

const void* NodeIdentity(const QORBaseUnknown_var& node) {
  if (!node) return nullptr;
  void* base = nullptr;
  if (node->QueryInterface(IID_QORBaseUnknown, &base) != S_OK || !base) return node.Get();
  // Gives back the reference QueryInterface added. The pointer returned therefore keeps nothing
  // alive: it serves for comparison only, and only while the node itself exists.
  static_cast<QORBaseUnknown*>(base)->Release();
  return base;
}

int NodeContentKind(const Representation& representation, const QORBaseUnknown_var& node) {
  unsigned count = 0;
  if (!representation || FAILED(representation->GetChildCount(node, count)) || count == 0) return -1;
  bool lines = false, points = false;
  for (unsigned i = 0; i < count; ++i) {
    QORBaseUnknown_var child;
    if (FAILED(representation->GetChild(node, i, child))) return 0;
    int primitive = 0;
    if (!PrimitiveKind(representation, child, primitive)) return -1;
    // One face settles the kind, so the children after it are not asked.
    if (IsFaceKind(primitive)) return 0;
    lines = lines || primitive == GP_Line;
    points = points || primitive == GP_Point;
  }
  // Lines win over points: a point, a line and a point give 1. Children that are only circles or
  // edges set neither flag and give 0.
  return lines ? 1 : points ? 2 : 0;
}

unsigned NodeIdentifier(const Representation& representation, const QORBaseUnknown_var& node) {
  const QORIExchangeTessellatedRepresentationPlus_var plus(representation.Get());
  unsigned identifier = 0;
  if (!plus || FAILED(plus->GetNodeIdentifier(node, identifier))) return 0;
  return identifier;
}

FaceMesh ReadFaceMesh(const Representation& representation, const QORBaseUnknown_var& node) {
  FaceMesh m;
  if (!representation) return m;
  m.answer = representation->GetFaceMesh(node, m.vertexCount, m.vertices, m.normalCount, m.normals, m.triangleCount,
                                          m.triangles, m.stripCount, m.strips, m.stripLengths, m.fanCount, m.fans,
                                          m.fanLengths);
  // `problem` stays null here, so a caller tells a failed query by `answer`. The tests below rely
  // on their order: the counts are bounded first, and Runs must sum the lengths before Entries
  // walks strips and fans, because those sums are their only array lengths. Strip lengths 4 and 3
  // make 7 entries to check.
  if (FAILED(m.answer)) return m;
  // Entries are 32-bit: a vertex count whose entries would not fit is no count.
  if (m.vertexCount < 0 || m.normalCount < 0 || m.triangleCount < 0 || m.stripCount < 0 || m.fanCount < 0)
    m.problem = "a count is negative";
  else if (m.vertexCount > INT32_MAX / 3 || m.triangleCount > INT32_MAX / 3)
    m.problem = "a count is beyond what entries can number";
  else if ((m.vertexCount > 0 && !m.vertices) || (m.normalCount > 0 && !m.normals))
    m.problem = "a count comes without its array";
  else if (m.normalCount != 0 && m.normalCount != 1 && m.normalCount != m.vertexCount)
    m.problem = "its normals are neither one for all vertices nor one per vertex";
  else if (!Runs(m.stripLengths, m.stripCount, m.stripEntries) || !Runs(m.fanLengths, m.fanCount, m.fanEntries))
    m.problem = "a strip or fan has fewer than three entries, or comes without its lengths";
  else if (!Entries(m.triangles, 3LL * m.triangleCount, m.vertexCount) || !Entries(m.strips, m.stripEntries, m.vertexCount) ||
           !Entries(m.fans, m.fanEntries, m.vertexCount))
    m.problem = "a triangle, strip or fan entry is no vertex of the face";
  // The first failing test sets `problem`. Counts and pointers keep the host's values even then,
  // so `valid` must be tested before any of them is used.
  m.valid = m.problem == nullptr;
  return m;
}

HRESULT AskFaceMesh(const Representation& representation, const QORBaseUnknown_var& node) {
  FaceMesh m;
  if (!representation) return E_FAIL;
  return representation->GetFaceMesh(node, m.vertexCount, m.vertices, m.normalCount, m.normals, m.triangleCount,
                                      m.triangles, m.stripCount, m.strips, m.stripLengths, m.fanCount, m.fans,
                                      m.fanLengths);
}

void AskCall(const Representation& representation, const char* name, const QORBaseUnknown_var& node) {
  const QORIExchangeImplementationEscapeRepresentation_var escape(representation.Get());
  if (!escape) return;
  const void* inputs[1] = {node.Get()};
  int count = 0;
  void** values = nullptr;
  escape->CallByName(name, 1, inputs, count, values);
  // Freed whether or not the call succeeded; a negative count is passed as 0, and a call that
  // wrote nothing leaves 0 and null.
  QORExchangeFreeValues(count > 0 ? count : 0, values);
}

const char* ItemName(int nodeKind) {
  switch (nodeKind) {
    case NOD_SolidNode: return "TESSELLATED SOLID";
    case NOD_SurfacicNode: return "TESSELLATED SHELL";
    case NOD_CustomNode: return "TESSELLATED ITEM";
    default: return "tessellated node";
  }
}

std::string NodePath(const std::vector<unsigned>& path) {
  std::string text = "node ";
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i) text += '.';
    text += std::to_string(path[i]);
  }
  return text;
}

QORUnicodeString NodePlace(const std::vector<unsigned>& path, unsigned identifier,
                           const QORUnicodeString& representation) {
  std::string text = "(" + NodePath(path);
  // Identifier 0 stands for none and is left out: path 1, 3 in "mesh" then reads (node 1.3) of
  // representation "mesh".
  if (identifier) text += ", modeller identifier " + std::to_string(identifier);
  return QORUnicodeString(text + ") of representation \"") + representation + "\"";
}

void PutRepresentationNotExported(const QORUnicodeString& representation, const std::string& why) {
  // Without an error sink the message is dropped silently; the caller is not told.
  if (QORExchangeErr* sink = GetExchangeErr())
    sink->PutUnicodeMessage(QORUnicodeString("The tessellated representation \"") + representation +
                                "\" is not exported: " + QORUnicodeString(why),
                            0, 0);
}

void PutNotExported(const char* what, const QORUnicodeString& place, const std::string& why) {
  if (QORExchangeErr* sink = GetExchangeErr())
    sink->PutUnicodeMessage(QORUnicodeString("The ") + what + " " + place + " is not exported: " + QORUnicodeString(why),
                            0, 0);
}

PointList ReadPolyline(const Representation& representation, const QORBaseUnknown_var& node) {
  PointList list;
  // Without a representation the preset E_FAIL remains, and Checked turns that into an invalid,
  // empty list.
  if (representation) list.answer = representation->GetPolyline(node, list.points, list.count, list.closure);
  return Checked(list);
}

PointList ReadPoints(const Representation& representation, const QORBaseUnknown_var& node) {
  PointList list;
  if (representation) list.answer = representation->GetPoints(node, list.points, list.count);
  return Checked(list);
}

}  // namespace QORStepTess
