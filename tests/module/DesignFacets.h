#pragma once
// The faceted forms a CAD host gives of its volumes and shells (QORIExchangeFacetedEntity), made
// for the tests from a design's own faces: each planar or cylindrical face cut into triangles in
// its parameter plane (its loops sampled along their edges, inner loops bridged to the outer one,
// ears clipped, the shortest new side first), the triangles counter-clockwise seen from outside,
// the points shared by the faces that share an edge or a vertex (the mesh is closed), each
// triangle in its face's colour. Read only through the exchange interfaces; the result goes into
// the in-memory elements (SetFacets).
#include <array>
#include <filesystem>
#include <string>
#include <cmath>
#include <map>
#include <stdexcept>
#include <vector>

#include "QORExchangeBodyBuilder.h"
#include "QORExchangeDesign.h"
#include "QORExchangeDesignFile.h"
#include "QORExchangeMemBody.h"
#include "QORIExchangeGeometry.h"
#include "QORIExchangeProperties.h"
#include "QORIExchangeTopology.h"
#include "QORTie.h"

namespace designfacets {

namespace facets_detail {

using P3 = std::array<double, 3>;
struct UV {
  double u, v;
};

inline P3 Sub(const P3& a, const P3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline double Dot(const P3& a, const P3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline P3 Cross(const P3& a, const P3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The members of a list the owner handed out, the list handed back.
template <class List>
std::vector<typename List::value_type> Take(QORBaseUnknown* owner, List* list) {
  std::vector<typename List::value_type> out;
  if (list)
    for (const auto& item : *list) out.push_back(item);
  QORExchangeDisposeList(owner, list);
  return out;
}

// The points of one loop, in loop order, each edge sampled from its start (its end is the next
// edge's start). An edge is always sampled in its own direction, so that two faces get the same
// points of it, and ends on its vertices.
inline std::vector<P3> LoopPoints(QORIExchangeLoop* loop, int segments) {
  QORListValQORIExchangeEdgeUse_var* uses = nullptr;
  loop->GetEdgeUses(uses);
  std::vector<P3> points;
  for (const auto& use : Take(loop, uses)) {
    QORIExchangeEdge_var edge;
    int useReversed = 0, edgeReversed = 0;
    use->GetEdge(edge);
    use->GetOrientation(useReversed);
    edge->GetReversed(edgeReversed);
    QORIExchangeCurve_var curve;
    edge->GetCurve(curve);
    double first = 0, second = 1;
    edge->GetParameterRange(first, second);
    IID type{};
    curve->GetTypeIdentifier(type);
    const int n = type == QORIExchangeLine::kIID ? 1 : std::max(2, int(std::ceil(segments * (second - first) / (2 * M_PI))));
    std::vector<P3> samples(std::size_t(n) + 1);
    for (int k = 0; k <= n; ++k) curve->Evaluate(0, first + (second - first) * k / n, samples[std::size_t(k)].data());
    // The ends are the edge's vertices, not the curve evaluated there (a circle's end at 2 pi is
    // off its start by rounding): the faces that meet at a vertex share its point.
    QORIExchangeVertex_var start, end;
    edge->GetStartVertex(start);
    edge->GetEndVertex(end);
    if (edgeReversed) std::swap(start, end);
    if (start) start->GetPoint(samples.front().data());
    if (end) end->GetPoint(samples.back().data());
    if ((edgeReversed != 0) != (useReversed != 0)) std::reverse(samples.begin(), samples.end());
    points.insert(points.end(), samples.begin(), samples.end() - 1);
  }
  return points;
}

// (u, v) of a point on a plane or cylinder, in lengths: a cylinder's u is the arc length, its
// angle following on from `previous`.
struct SurfaceMap {
  P3 origin, x, y, z;
  bool cylinder = false;
  double radius = 1;
  UV Map(const P3& p, const UV* previous) const {
    const P3 d = Sub(p, origin);
    if (!cylinder) return {Dot(d, x), Dot(d, y)};
    double u = std::atan2(Dot(d, y), Dot(d, x));
    if (previous) {
      const double before = previous->u / radius;
      while (u - before > M_PI) u -= 2 * M_PI;
      while (before - u > M_PI) u += 2 * M_PI;
    }
    return {u * radius, Dot(d, z)};
  }
};

inline SurfaceMap MapOf(QORIExchangeSurface* surface) {
  SurfaceMap m;
  double origin[3], axis[3], x[3], radius = 0;
  if (const QORIExchangePlane_var plane{surface}) {
    plane->GetPlane(origin, axis, x);
  } else if (const QORIExchangeCylinder_var cylinder{surface}) {
    cylinder->GetCylinder(origin, axis, radius, x);
    m.cylinder = true;
    m.radius = radius;
  } else {
    throw std::invalid_argument("facets: only planes and cylinders are cut into triangles");
  }
  m.origin = {origin[0], origin[1], origin[2]};
  m.z = {axis[0], axis[1], axis[2]};
  m.x = {x[0], x[1], x[2]};
  m.y = Cross(m.z, m.x);
  return m;
}

inline double Area(const std::vector<UV>& polygon, const std::vector<int>& ring) {
  double a = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const UV& p = polygon[std::size_t(ring[i])];
    const UV& q = polygon[std::size_t(ring[(i + 1) % ring.size()])];
    a += p.u * q.v - q.u * p.v;
  }
  return a / 2;
}

inline double Orient(const UV& a, const UV& b, const UV& c) { return (b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u); }

inline bool SegmentsCross(const UV& a, const UV& b, const UV& c, const UV& d) {
  const double d1 = Orient(c, d, a), d2 = Orient(c, d, b), d3 = Orient(a, b, c), d4 = Orient(a, b, d);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Triangles (indices into `uv`) of the outer ring (counter-clockwise) with its holes (clockwise).
inline std::vector<std::array<int, 3>> Triangulate(const std::vector<UV>& uv, std::vector<int> ring,
                                                   std::vector<std::vector<int>> holes) {
  // Each hole joins the ring through a bridge from its rightmost point to a ring point it sees.
  std::sort(holes.begin(), holes.end(), [&](const auto& a, const auto& b) {
    const auto right = [&](const std::vector<int>& h) {
      double best = -1e300;
      for (int i : h) best = std::max(best, uv[std::size_t(i)].u);
      return best;
    };
    return right(a) > right(b);
  });
  for (std::vector<int>& hole : holes) {
    std::size_t h = 0;
    for (std::size_t i = 1; i < hole.size(); ++i)
      if (uv[std::size_t(hole[i])].u > uv[std::size_t(hole[h])].u) h = i;
    const UV& from = uv[std::size_t(hole[h])];
    std::size_t best = ring.size();
    double bestDistance = 1e300;
    for (std::size_t r = 0; r < ring.size(); ++r) {
      const UV& to = uv[std::size_t(ring[r])];
      const double distance = std::hypot(to.u - from.u, to.v - from.v);
      if (distance >= bestDistance) continue;
      bool seen = true;
      const auto blocks = [&](const std::vector<int>& loop) {
        for (std::size_t i = 0; i < loop.size() && seen; ++i)
          seen = !SegmentsCross(from, to, uv[std::size_t(loop[i])], uv[std::size_t(loop[(i + 1) % loop.size()])]);
      };
      blocks(ring);
      blocks(hole);
      if (seen) {
        best = r;
        bestDistance = distance;
      }
    }
    if (best == ring.size()) throw std::runtime_error("facets: a hole sees no point of its face's outer loop");
    std::vector<int> joined(ring.begin(), ring.begin() + long(best) + 1);
    for (std::size_t i = 0; i <= hole.size(); ++i) joined.push_back(hole[(h + i) % hole.size()]);
    joined.insert(joined.end(), ring.begin() + long(best), ring.end());
    ring = std::move(joined);
  }
  // Of the ears, the one whose new side is shortest goes first: on a cylinder's strip between two
  // circles that zig-zags along the strip, where the first ear found would fan out from a corner
  // into chords through the hole.
  std::vector<std::array<int, 3>> triangles;
  while (ring.size() > 3) {
    std::size_t chosen = ring.size();
    double shortest = 1e300;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const std::size_t ia = (i + ring.size() - 1) % ring.size(), ic = (i + 1) % ring.size();
      const UV &a = uv[std::size_t(ring[ia])], &b = uv[std::size_t(ring[i])], &c = uv[std::size_t(ring[ic])];
      if (Orient(a, b, c) <= 1e-12) continue;
      bool empty = true;
      for (std::size_t j = 0; j < ring.size() && empty; ++j) {
        if (j == ia || j == i || j == ic) continue;
        const UV& p = uv[std::size_t(ring[j])];
        // Bridge copies of a corner do not count.
        if ((p.u == a.u && p.v == a.v) || (p.u == b.u && p.v == b.v) || (p.u == c.u && p.v == c.v)) continue;
        empty = !(Orient(a, b, p) >= 0 && Orient(b, c, p) >= 0 && Orient(c, a, p) >= 0);
      }
      if (!empty) continue;
      const double side = std::hypot(c.u - a.u, c.v - a.v);
      if (side < shortest) {
        shortest = side;
        chosen = i;
      }
    }
    if (chosen == ring.size()) throw std::runtime_error("facets: no ear left to clip");
    const std::size_t ia = (chosen + ring.size() - 1) % ring.size(), ic = (chosen + 1) % ring.size();
    triangles.push_back({ring[ia], ring[chosen], ring[ic]});
    ring.erase(ring.begin() + long(chosen));
  }
  triangles.push_back({ring[0], ring[1], ring[2]});
  return triangles;
}

// A face's colour as four integers 0 to 255, or none (-1 first).
inline std::array<int, 4> ColourOf(QORBaseUnknown* face, const std::array<double, 4>& solid) {
  double rgb[3] = {solid[0], solid[1], solid[2]}, opacity = solid[3];
  bool given = false;
  if (const QORIExchangeProperty_var property{face}) given = property->GetColor(rgb[0], rgb[1], rgb[2]) == S_OK;
  if (const QORIExchangeExtendedGraphicProperty_var graphic{face}) given = (graphic->GetOpacity(opacity) == S_OK) || given;
  if (!given) return {-1, -1, -1, -1};
  const auto byte = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return {byte(rgb[0]), byte(rgb[1]), byte(rgb[2]), byte(opacity)};
}

inline QORExchangeFacets FacetsOf(const std::vector<QORIExchangeFace_var>& faces, const std::array<double, 4>& solid,
                                  int segments) {
  QORExchangeFacets out;
  std::map<P3, int> numbers;
  const auto number = [&](const P3& p) {
    const auto [at, added] = numbers.emplace(p, int(numbers.size()));
    if (added) out.points.insert(out.points.end(), p.begin(), p.end());
    return at->second;
  };
  for (const QORIExchangeFace_var& face : faces) {
    QORIExchangeSurface_var surface;
    face->GetSurface(surface);
    int reversed = 0;
    face->GetOrientation(reversed);
    const SurfaceMap map = MapOf(surface.Get());
    QORListValQORIExchangeLoop_var* loops = nullptr;
    face->GetLoops(loops);
    std::vector<int> ids;
    std::vector<UV> uv;
    std::vector<std::vector<int>> rings;
    for (const auto& loop : Take(face.Get(), loops)) {
      std::vector<int> ring;
      for (const P3& p : LoopPoints(loop.Get(), segments)) {
        uv.push_back(map.Map(p, uv.empty() || ring.empty() ? nullptr : &uv.back()));
        ids.push_back(number(p));
        ring.push_back(int(uv.size()) - 1);
      }
      rings.push_back(std::move(ring));
    }
    // The outer ring counter-clockwise in (u, v), the holes the other way.
    if (Area(uv, rings[0]) < 0) std::reverse(rings[0].begin(), rings[0].end());
    for (std::size_t i = 1; i < rings.size(); ++i)
      if (Area(uv, rings[i]) > 0) std::reverse(rings[i].begin(), rings[i].end());
    std::vector<std::vector<int>> holes(rings.begin() + 1, rings.end());
    const std::array<int, 4> colour = ColourOf(face.Get(), solid);
    for (std::array<int, 3> t : Triangulate(uv, rings[0], holes)) {
      // Counter-clockwise in (u, v) faces along the surface's normal; a reversed face the other way.
      if (reversed) std::swap(t[1], t[2]);
      for (int k : t) out.triangles.push_back(ids[std::size_t(k)]);
      out.colours.insert(out.colours.end(), colour.begin(), colour.end());
    }
  }
  return out;
}

inline std::array<double, 4> SolidColour(QORBaseUnknown* element) {
  std::array<double, 4> c{1, 1, 1, 1};
  if (const QORIExchangeProperty_var property{element}) property->GetColor(c[0], c[1], c[2]);
  if (const QORIExchangeExtendedGraphicProperty_var graphic{element}) graphic->GetOpacity(c[3]);
  return c;
}

inline std::vector<QORIExchangeFace_var> FacesOf(QORExchangeMemShell& shell) {
  QORListValQORIExchangeFace_var* faces = nullptr;
  shell.GetFaces(faces);
  return Take(&shell, faces);
}

}  // namespace facets_detail

// Gives every volume and shell of the representation its faceted form; a circle gets `segments`
// segments per full turn.
inline void AddFacets(QORExchangeMemBoundaryRepresentation& representation, int segments = 128) {
  using namespace facets_detail;
  for (const QORExchangeMemShell_var& shell : representation.shells)
    shell->SetFacets(FacetsOf(FacesOf(*shell), SolidColour(shell.Get()), segments));
  for (const QORExchangeMemVolume_var& volume : representation.volumes) {
    QORExchangeFacets all;
    bool outer = true;
    for (const QORExchangeMemShell_var& shell : volume->Shells()) {
      QORExchangeFacets part = FacetsOf(FacesOf(*shell), SolidColour(volume.Get()), segments);
      // A void's faces point into the material: the boundary of the volume runs the other way.
      if (!outer)
        for (std::size_t t = 0; t + 2 < part.triangles.size(); t += 3) std::swap(part.triangles[t + 1], part.triangles[t + 2]);
      const int offset = int(all.points.size() / 3);
      all.points.insert(all.points.end(), part.points.begin(), part.points.end());
      for (int n : part.triangles) all.triangles.push_back(n + offset);
      all.colours.insert(all.colours.end(), part.colours.begin(), part.colours.end());
      outer = false;
    }
    volume->SetFacets(std::move(all));
  }
}

// A design file with the faceted form of every volume and shell of its products.
inline QORDXDesign FacetedDesign(const std::filesystem::path& file, int segments = 128) {
  std::string error;
  QORDXDesign design = LoadDesignFile(file.string(), error);
  if (!design) throw std::runtime_error(file.string() + ": " + error);
  auto* document = dynamic_cast<QORExchangeMemInputDocument*>(QORGetImplObject(design.Get()));
  for (const QORExchangeMemProduct_var& product : document->DesignProducts()) {
    QORIExchangeInputDocument_var own;
    product->GetDocument(own);
    QORIExchangeRepresentation_var representation;
    if (!own || own->GetRepresentation("BoundaryRepresentation", representation) != S_OK) continue;
    if (auto* brep = dynamic_cast<QORExchangeMemBoundaryRepresentation*>(QORGetImplObject(representation.Get())))
      AddFacets(*brep, segments);
  }
  return design;
}

// A design whose one product "Skin" is a surface body: the open shell of the box
// [0, 10] x [0, 20] x [0, 30] (area 2200), with its faceted form.
inline QORDXDesign SkinDesign() {
  QORExchangeDesignBuilder design("skin");
  auto& part = design.AddProduct("skin", "A", "Skin");
  QORExchangeBodyBuilder b(part, "skin");
  QORExchangeMemBody& solid = b.Box({0, 0, 0}, {10, 20, 30});
  QORExchangeMemBody& surface = b.Body();
  surface.AddOpenShell(*solid.Volumes()[0]->Shells()[0]);
  b.AddItem(surface);
  AddFacets(b.Representation());
  return design.Build();
}

}  // namespace designfacets
