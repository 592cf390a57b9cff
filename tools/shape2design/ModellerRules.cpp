/*
 * Words the reasons for which the modeller would turn data down, with an empty string meaning that
 * it is taken. Numbers and points are formatted by one pair of helpers. The loop check walks the
 * uses in order, wraps from the last to the first, and compares positions only where two
 * neighbours share no vertex.
 */
#include "ModellerRules.h"

#include <cmath>
#include <cstdio>

namespace modeller_rules {

std::string Shown(double value, int digits) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  return text;
}

std::string Shown(const P3& point) {
  return "(" + Shown(point[0]) + ", " + Shown(point[1]) + ", " + Shown(point[2]) + ")";
}

std::string BeyondTheBox(const char* unit) {
  return " lies beyond the modeller's size box (±" + Shown(QORExchangeBodyBuilder::kSizeBox) + unit + ")";
}

std::string PointRefusal(const P3& point, const char* what) {
  if (InBox(point[0]) && InBox(point[1]) && InBox(point[2])) return {};
  return std::string(what) + " " + Shown(point) + BeyondTheBox(" mm");
}

namespace {

// The vertex at the end (or the start) of a use, as its loop runs.
const QORExchangeMemVertex* UseVertex(const QORExchangeEdgeUseData& use, bool end) {
  // The two flags cancel out: the end of a reversed use is the edge's start, and the start of a
  // reversed use is the edge's end.
  return end != use.reversed ? use.edge->End() : use.edge->Start();
}

// The point there: the vertex's, else the curve's at that end of the edge's range.
bool UsePoint(const QORExchangeEdgeUseData& use, bool end, P3& point) {
  if (const QORExchangeMemVertex* v = UseVertex(use, end)) {
    point = {v->Position()[0], v->Position()[1], v->Position()[2]};
    return true;
  }
  const QORExchangeMemEdge& edge = *use.edge;
  if (!edge.Curve()) return false;
  double first, second;
  // The range is in curve parameters, so an edge's own reversal counts here on top of the use's:
  // the end of a reversed use of a reversed edge is at `second` again.
  edge.Range(first, second);
  // A reversed edge runs from the second parameter to the first.
  edge.Curve()->PointAt((end != use.reversed) != edge.IsReversed() ? second : first, point.data());
  return true;
}

}  // namespace

std::string LoopRefusal(const std::vector<QORExchangeEdgeUseData>& uses, const std::vector<int>& edges) {
  for (std::size_t k = 0; k < uses.size(); ++k) {
    // A single use is its own successor, so a lone edge must end where it starts.
    const std::size_t next = (k + 1) % uses.size();
    const QORExchangeMemVertex* end = UseVertex(uses[k], true);
    if (end && end == UseVertex(uses[next], false)) continue;
    P3 a, b;
    if (!UsePoint(uses[k], true, a)) return "edge " + std::to_string(edges[k]) + " has neither a vertex nor a curve at its end";
    if (!UsePoint(uses[next], false, b))
      return "edge " + std::to_string(edges[next]) + " has neither a vertex nor a curve at its start";
    const double gap = std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
    if (gap <= QORExchangeBodyBuilder::kTolerance) continue;
    return "edge " + std::to_string(edges[k]) + " ends " + Shown(gap) + " mm from where edge " +
           std::to_string(edges[next]) + " starts (the modeller's tolerance is " +
           Shown(QORExchangeBodyBuilder::kTolerance) + " mm)";
  }
  return {};
}

}  // namespace modeller_rules
