#pragma once
// Fixture of the tessellated export tests: designs with a tessellated representation exported
// through the export task, the file read back with the schema check and the tests' own reader
// of tessellated geometry (checks/TessRead.h), and the figures of the design computed from the
// in-memory representation itself, independently of the writer.
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "QORExchangeDesignFile.h"
#include "QORExchangeMemTessellation.h"
#include "QORTie.h"
#include "checks/TessRead.h"
#include "module/part42/Part42TestSupport.h"

namespace tesstest {

namespace fs = std::filesystem;
using stepcheck::TessPoint;
using Node = QORExchangeMemTessNode;

inline const fs::path kDesigns = fs::path(__FILE__).parent_path() / "../../../examples/designs";

// A rigid placement: row-major 3x4, like TessItem::placement.
using Placement = std::array<double, 12>;
inline constexpr Placement kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

inline TessPoint Apply(const Placement& m, const TessPoint& p) {
  return {m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3], m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7],
          m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11]};
}
inline Placement Compose(const Placement& a, const Placement& b) {  // a after b
  Placement r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) {
      double v = j == 3 ? a[4 * i + 3] : 0;
      for (int k = 0; k < 3; ++k) v += a[4 * i + k] * b[4 * k + j];
      r[4 * i + j] = v;
    }
  return r;
}

// A face of the design: its triangles as vertex triples and the colour it shows: its own, what
// it leaves unset from its item node, else white and opaque.
struct DesignFace {
  const Node* node = nullptr;
  std::vector<std::array<TessPoint, 3>> triangles;
  double area = 0;
  std::array<int, 4> colour{255, 255, 255, 0};
};

// An item node of the design with the figures of its faces, in its own coordinates.
struct DesignItem {
  const Node* node = nullptr;
  std::vector<DesignFace> faces;
  int triangles = 0;
  double area = 0, volume = 0;
  TessPoint centroid{};
  double length = 0;  // of its polylines
  int segments = 0;
};

// One placed occurrence of an item under the roots.
struct DesignOccurrence {
  const DesignItem* item = nullptr;
  Placement placement = kIdentity;
};

struct DesignTessellation {
  std::map<const Node*, DesignItem> items;
  std::vector<DesignOccurrence> occurrences;
  std::array<double, 6> box{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
};

inline TessPoint Vertex(std::span<const float> v, int k) { return {v[3 * k], v[3 * k + 1], v[3 * k + 2]}; }

inline double TriangleArea(const std::array<TessPoint, 3>& t) {
  const TessPoint u{t[1][0] - t[0][0], t[1][1] - t[0][1], t[1][2] - t[0][2]};
  const TessPoint w{t[2][0] - t[0][0], t[2][1] - t[0][1], t[2][2] - t[0][2]};
  const TessPoint n{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
  return 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
}

// The design's own figures: faces, triangles, areas, volumes (divergence theorem), colours,
// polylines, and the items' occurrences with their placements.
inline DesignTessellation Analyse(QORExchangeMemTessellatedRepresentation& rep) {
  DesignTessellation d;
  const auto widen = [&d](const TessPoint& p) {
    for (int k = 0; k < 3; ++k) d.box[k] = std::min(d.box[k], p[k]), d.box[k + 3] = std::max(d.box[k + 3], p[k]);
  };
  const auto face = [&rep](const Node& n, const Node& item) {
    DesignFace f;
    f.node = &n;
    if (item.HasRGB()) {
      const std::array<int, 4> c = item.Colour();
      f.colour = {c[0], c[1], c[2], item.HasTransparency() ? c[3] : 0};
    }
    const auto v = rep.PointsOf(n);
    const std::vector<int> t = rep.TrianglesOf(n);
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) f.triangles.push_back({Vertex(v, t[i]), Vertex(v, t[i + 1]), Vertex(v, t[i + 2])});
    for (const std::vector<int>& s : rep.StripsOf(n))
      for (std::size_t k = 0; k + 2 < s.size(); ++k) {
        // Every other triangle of a strip turns the other way.
        const int a = s[k], b = s[k + 1], c = s[k + 2];
        f.triangles.push_back(k % 2 == 0 ? std::array{Vertex(v, a), Vertex(v, b), Vertex(v, c)}
                                         : std::array{Vertex(v, b), Vertex(v, a), Vertex(v, c)});
      }
    for (const std::vector<int>& fan : rep.FansOf(n))
      for (std::size_t k = 1; k + 1 < fan.size(); ++k)
        f.triangles.push_back({Vertex(v, fan[0]), Vertex(v, fan[k]), Vertex(v, fan[k + 1])});
    for (const auto& tri : f.triangles) f.area += TriangleArea(tri);
    const std::array<int, 4> c = n.Colour();
    if (n.HasRGB()) f.colour[0] = c[0], f.colour[1] = c[1], f.colour[2] = c[2];
    if (n.HasTransparency()) f.colour[3] = c[3];
    return f;
  };
  const auto item = [&](const Node& n) -> const DesignItem& {
    auto [it, added] = d.items.try_emplace(&n);
    DesignItem& i = it->second;
    if (!added) return i;
    i.node = &n;
    TessPoint weighted{};
    for (const Node* child : rep.Children(n)) {
      if (child->IsFace()) {
        DesignFace f = face(*child, n);
        for (const auto& t : f.triangles) {
          const double a = TriangleArea(t);
          for (int k = 0; k < 3; ++k) weighted[k] += (t[0][k] + t[1][k] + t[2][k]) / 3 * a;
          i.volume += (t[0][0] * (t[1][1] * t[2][2] - t[1][2] * t[2][1]) - t[0][1] * (t[1][0] * t[2][2] - t[1][2] * t[2][0]) +
                       t[0][2] * (t[1][0] * t[2][1] - t[1][1] * t[2][0])) / 6;
        }
        i.triangles += int(f.triangles.size());
        i.area += f.area;
        i.faces.push_back(std::move(f));
      } else if (child->Primitive() == QORExchangeTess::kLine) {
        const auto p = rep.PointsOf(*child);
        const int count = int(p.size() / 3);
        const int step = child->Closure() == QORExchangeTess::kSegments ? 2 : 1;
        const auto segment = [&](int a, int b) {
          const TessPoint u = Vertex(p, a), w = Vertex(p, b);
          i.length += std::hypot(w[0] - u[0], w[1] - u[1], w[2] - u[2]);
          ++i.segments;
        };
        for (int k = 0; k + 1 < count; k += step) segment(k, k + 1);
        if (child->Closure() == QORExchangeTess::kClosed && count > 1) segment(count - 1, 0);
      }
    }
    if (i.area > 0)
      for (int k = 0; k < 3; ++k) i.centroid[k] = weighted[k] / i.area;
    return i;
  };
  std::function<void(const Node&, const Placement&)> walk = [&](const Node& n, const Placement& placed) {
    if (n.Kind() >= QORExchangeTess::kSolid && n.Kind() <= QORExchangeTess::kCustom) {
      const DesignItem& i = item(n);
      d.occurrences.push_back({&i, placed});
      for (const Node* child : rep.Children(n)) {
        const auto p = rep.PointsOf(*child);
        if (child->IsFace() || child->Primitive() == QORExchangeTess::kLine || child->Primitive() == QORExchangeTess::kPoint)
          for (std::size_t k = 0; k + 2 < p.size(); k += 3) widen(Apply(placed, {p[k], p[k + 1], p[k + 2]}));
      }
      return;
    }
    if (n.Kind() != QORExchangeTess::kContainer) return;
    Placement own = placed;
    if (const auto* extras = n.ExtrasIfAny(); extras && extras->matrix) {
      const auto& m = *extras->matrix;  // column by column
      const Placement local = {m[0], m[3], m[6], extras->translation[0], m[1], m[4], m[7], extras->translation[1],
                               m[2], m[5], m[8], extras->translation[2]};
      own = Compose(placed, local);
    }
    for (const Node* child : rep.Children(n)) walk(*child, own);
  };
  for (const Node* root : rep.Roots()) walk(*root, kIdentity);
  return d;
}

// The unit cube as six faces of two triangles each, outward, one face per colour given (the
// rest unset), with the twelve edges between them.
struct Cube {
  std::vector<Node*> faces, edges;
  Node* solid = nullptr;
};
inline Cube MakeCube(QORExchangeMemTessellatedRepresentation& r, double x = 0, const std::vector<std::array<int, 3>>& colours = {}) {
  const float a = float(x), b = float(x + 1);
  const std::vector<std::vector<float>> quads = {
      {a, 0, 0, a, 1, 0, b, 1, 0, b, 0, 0}, {a, 0, 1, b, 0, 1, b, 1, 1, a, 1, 1}, {a, 0, 0, b, 0, 0, b, 0, 1, a, 0, 1},
      {b, 0, 0, b, 1, 0, b, 1, 1, b, 0, 1}, {b, 1, 0, a, 1, 0, a, 1, 1, b, 1, 1}, {a, 1, 0, a, 0, 0, a, 0, 1, a, 1, 1}};
  Cube c;
  for (std::size_t i = 0; i < quads.size(); ++i) {
    Node& f = r.Face(quads[i], {}, {0, 1, 2, 0, 2, 3});
    if (i < colours.size()) f.SetColour(colours[i][0], colours[i][1], colours[i][2]);
    c.faces.push_back(&f);
  }
  const int pairs[12][4] = {{0, 2, 0, 3}, {0, 3, 2, 3}, {0, 4, 1, 2}, {0, 5, 0, 1}, {1, 2, 0, 1}, {1, 3, 1, 2},
                            {1, 4, 2, 3}, {1, 5, 0, 3}, {2, 3, 1, 2}, {2, 5, 0, 3}, {3, 4, 1, 2}, {4, 5, 1, 2}};
  for (const auto& p : pairs) c.edges.push_back(&r.Edge(c.faces[std::size_t(p[0])], c.faces[std::size_t(p[1])], {p[2], p[3]}));
  std::vector<Node*> children = c.faces;
  children.insert(children.end(), c.edges.begin(), c.edges.end());
  c.solid = &r.Item(QORExchangeTess::kSolid, children);
  return c;
}

// The tessellated representation of a design's (first) product.
inline QORExchangeMemTessellatedRepresentation* TessellationOf(const QORDXDesign& design) {
  auto* document = dynamic_cast<QORExchangeMemInputDocument*>(QORGetImplObject(design.Get()));
  if (!document) return nullptr;
  for (const QORExchangeMemProduct_var& product : document->DesignProducts()) {
    if (!product->HasDocument()) continue;
    QORIExchangeRepresentation_var representation;
    if (product->Document().GetRepresentation(kQORTessellatedRepresentation, representation) != S_OK) continue;
    return dynamic_cast<QORExchangeMemTessellatedRepresentation*>(QORGetImplObject(representation.Get()));
  }
  return nullptr;
}

inline bool Near(double a, double b, double relative) {
  return std::abs(a - b) <= relative * std::max({std::abs(a), std::abs(b), 1e-300});
}
inline bool NearPoint(const TessPoint& a, const TessPoint& b, double tolerance) {
  return std::abs(a[0] - b[0]) <= tolerance && std::abs(a[1] - b[1]) <= tolerance && std::abs(a[2] - b[2]) <= tolerance;
}

class TessExport : public part42test::Part42Export {
 protected:
  void SetUp() override {
    Part42Export::SetUp();
    QORReport::CreateInstance()->Clear();
  }
  void TearDown() override {
    QORReport::DeleteInstance();
    Part42Export::TearDown();
  }
  HRESULT ExportDesign(const QORDXDesign& design, const std::string& name) {
    QORBaseUnknown_var document(design.Get()), none;
    auto task = QORMake<QORBrylToStep>();
    task->Initialize(document, none, {}, Path(name).string().c_str());
    return task->PerformDXTask();
  }
  static QORDXDesign Load(const std::string& file) {
    std::string error;
    QORDXDesign design = LoadDesignFile((kDesigns / file).string(), error);
    EXPECT_TRUE(design) << error;
    return design;
  }
  // Exports and reads back with both checkers; problems of the reader are failures.
  stepcheck::TessReport ExportAndRead(const QORDXDesign& design, const std::string& name) {
    EXPECT_EQ(ExportDesign(design, name), S_OK) << Messages();
    file_ = Read(name);
    stepcheck::TessReport report = stepcheck::ReadTessellated(file_);
    EXPECT_TRUE(report.problems.empty()) << report.ProblemText();
    EXPECT_TRUE(report.unreached.empty()) << report.unreached.size() << " tessellated items no representation holds";
    return report;
  }
  static std::string ReportText() { return StaticReport() ? StaticReport()->GetText().ToUTF8() : std::string(); }

  stepcheck::File file_;
};

}  // namespace tesstest
