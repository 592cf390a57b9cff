// The IFC tessellation converter: a tessellated representation converted into IFC2X3 faceted
// B-reps and shell-based surface models or IFC4 triangulated face sets, the written model read
// back by the schema check; the points that the point map merges whatever their order; models
// kept apart; what a host's inconsistent counts and colours give.
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "QORExchangeMemTessellation.h"
#include "VornTessPointGrid.h"
#include "VornTessToIFCTess.h"
#include "checks/StepNav.h"
#include "module/geometry/GeometryTestSupport.h"
#include "module/ifc/IfcTestSupport.h"

namespace {

using stepcheck::Navigator;
using ifctest::LoopPoints;

// A tessellated representation whose answers a test can spoil: the face data of one primitive,
// and the colour of every item node.
class SpoiltTessellation : public QORExchangeMemTessellatedRepresentation {
 public:
  struct Mesh {
    int& vertexCount;
    const float*& vertices;
    int& normalCount;
    const float*& normals;
    int& triangleCount;
    const int*& triangles;
    int& stripCount;
    const int*& strips;
    const int*& stripLengths;
    int& fanCount;
    const int*& fans;
    const int*& fanLengths;
  };
  SpoiltTessellation() : QORExchangeMemTessellatedRepresentation(QORUnicodeString("spoilt")) {}

  const void* spoilt = nullptr;  // the primitive whose face data `spoil` changes
  std::function<void(Mesh&)> spoil;
  std::optional<std::array<int, 4>> itemColour;  // answered for item nodes, with `colourAnswer`
  HRESULT colourAnswer = S_OK;

  HRESULT GetFaceMesh(const QORBaseUnknown_var& node, int& vertexCount, const float*& vertices, int& normalCount,
                      const float*& normals, int& triangleCount, const int*& triangles, int& stripCount,
                      const int*& strips, const int*& stripLengths, int& fanCount, const int*& fans,
                      const int*& fanLengths) override {
    const HRESULT hr = QORExchangeMemTessellatedRepresentation::GetFaceMesh(
        node, vertexCount, vertices, normalCount, normals, triangleCount, triangles, stripCount, strips,
        stripLengths, fanCount, fans, fanLengths);
    if (spoil && node.Get() == spoilt) {
      Mesh m{vertexCount, vertices,   normalCount, normals, triangleCount, triangles,
             stripCount,  strips,     stripLengths, fanCount, fans,         fanLengths};
      spoil(m);
    }
    return hr;
  }
  HRESULT GetColour(const QORBaseUnknown_var& node, int& red, int& green, int& blue, int& transparency) override {
    int kind = 0;
    if (itemColour && SUCCEEDED(GetNodeKind(node, kind)) && kind >= QORExchangeTess::kSolid &&
        kind <= QORExchangeTess::kCustom) {
      red = (*itemColour)[0], green = (*itemColour)[1], blue = (*itemColour)[2], transparency = (*itemColour)[3];
      return colourAnswer;
    }
    return QORExchangeMemTessellatedRepresentation::GetColour(node, red, green, blue, transparency);
  }

 protected:
  ~SpoiltTessellation() override = default;
};

using P3 = std::array<double, 3>;

class TessToIfc : public geometrytest::GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    VornTessToIFCTess::InitializeIfcTessColors();
    NewRepresentation();
  }
  void TearDown() override {
    VornTessToIFCTess::InitializeIfcTessColors();
    GeometryTest::TearDown();
  }
  void NewRepresentation() { rep_ = QORMake<SpoiltTessellation>(); }
  QORExchangeMemTessellatedRepresentation& T() { return *rep_.Get(); }

  // Converts the representation into the current model; the items aggregate.
  DXSdaiAggrInstance* Convert() {
    DXSdaiAggrInstance* items = model_->CreateAggrInstance();
    QORIExchangeTessellatedRepresentation_var r(rep_);
    EXPECT_EQ(VornTessToIFCTess::Convert(r, model_, items), 1);
    return items;
  }

  // The corners of every face of a written IFC2X3 shell, in loop order.
  static std::vector<std::vector<P3>> FaceCorners(const Navigator& nav) {
    std::vector<std::vector<P3>> faces;
    for (const stepcheck::Instance* face : nav.OfType("IFCFACE")) {
      std::vector<P3> corners;
      for (const stepcheck::Instance* bound : nav.Refs(*face, "BOUNDS"))
        for (const stepcheck::Instance* point : nav.Refs(*nav.Ref(*bound, "BOUND"), "POLYGON")) {
          const std::vector<double> xyz = stepcheck::Numbers(nav.Attr(*point, "COORDINATES"));
          corners.push_back({xyz[0], xyz[1], xyz[2]});
        }
      faces.push_back(corners);
    }
    return faces;
  }
  // The triangles of the one face set as point triples, and its vertex count.
  static std::vector<std::array<P3, 3>> FaceSetTriangles(const Navigator& nav, std::size_t* vertices = nullptr) {
    std::vector<std::array<P3, 3>> out;
    const auto sets = nav.OfType("IFCTRIANGULATEDFACESET");
    EXPECT_EQ(sets.size(), 1u);
    if (sets.empty()) return out;
    const auto points = stepcheck::NumberLists(nav.Attr(*nav.Ref(*sets[0], "COORDINATES"), "COORDLIST"));
    if (vertices) *vertices = points.size();
    for (const std::vector<double>& t : stepcheck::NumberLists(nav.Attr(*sets[0], "COORDINDEX"))) {
      std::array<P3, 3> tri;
      for (int k = 0; k < 3; ++k) {
        const std::vector<double>& p = points.at(std::size_t(t[k]) - 1);
        tri[k] = {p[0], p[1], p[2]};
      }
      out.push_back(tri);
    }
    return out;
  }
  // The rendering transparency and colour of every style chain of the file.
  static std::vector<std::array<double, 4>> Renderings(const Navigator& nav) {
    std::vector<std::array<double, 4>> out;
    for (const stepcheck::Instance* r : nav.OfType("IFCSURFACESTYLERENDERING")) {
      const stepcheck::Instance* c = nav.Ref(*r, "SURFACECOLOUR");
      out.push_back({stepcheck::Number(nav.Attr(*c, "RED")), stepcheck::Number(nav.Attr(*c, "GREEN")),
                     stepcheck::Number(nav.Attr(*c, "BLUE")), stepcheck::Number(nav.Attr(*r, "TRANSPARENCY"))});
    }
    return out;
  }

  QORVar<SpoiltTessellation> rep_;
};

// The unit square's two triangles in the z = 0 plane, normal up.
QORExchangeMemTessNode& Square(QORExchangeMemTessellatedRepresentation& t, float x = 0) {
  return t.Face({x, 0, 0, x + 1, 0, 0, x + 1, 1, 0, x, 1, 0}, {0, 0, 1}, {0, 1, 2, 0, 2, 3});
}

bool SameCycle(const std::vector<P3>& a, const std::vector<P3>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t shift = 0; shift < a.size(); ++shift) {
    bool same = true;
    for (std::size_t i = 0; same && i < a.size(); ++i)
      for (int k = 0; k < 3; ++k) same = same && std::fabs(a[(i + shift) % a.size()][k] - b[i][k]) < 1e-9;
    if (same) return true;
  }
  return false;
}

// Strips and fans keep one orientation; a collinear separate triangle gives no face, the same
// corners inside a strip do.
TEST_F(TessToIfc, StripsFansAndCollinearTrianglesAsFaces) {
  OpenWithService("IFC2X3");
  // P0..P4 of a strip, C and P1..P3 of a fan; the separate triangle's corners lie on a line.
  const std::vector<float> strip = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 2, 0};
  auto& s = T().Face(strip, {0, 0, 1}, {}, {{0, 1, 2, 3, 4}});
  const std::vector<float> fan = {10, 0, 0, 11, 0, 0, 11, 1, 0, 10, 1, 0};
  auto& f = T().Face(fan, {0, 0, 1}, {}, {}, {{0, 1, 2, 3}});
  auto& line = T().Face({20, 0, 0, 21, 0, 0, 22, 0, 0}, {0, 0, 1}, {0, 1, 2}, {{0, 1, 2, 0}});
  T().AddRoot(T().Item(QORExchangeTess::kSurfacic, {&s, &f, &line}));
  Convert();
  const stepcheck::File file = Write("strips");
  const Navigator nav(file);
  const std::vector<std::vector<P3>> faces = FaceCorners(nav);
  const std::vector<std::vector<P3>> expected = {
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},    {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}},  {{0, 1, 0}, {1, 1, 0}, {0, 2, 0}},
      {{10, 0, 0}, {11, 0, 0}, {11, 1, 0}}, {{10, 0, 0}, {11, 1, 0}, {10, 1, 0}},
  };
  ASSERT_GE(faces.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(SameCycle(faces[i], expected[i])) << "face " << i;
  // The separate collinear triangle gives none; the strip's two triangles over the same three
  // corners are written (no collinearity test there).
  EXPECT_EQ(faces.size(), expected.size() + 2);
  EXPECT_EQ(nav.OfType("IFCSHELLBASEDSURFACEMODEL").size(), 1u);
  EXPECT_EQ(nav.OfType("IFCOPENSHELL").size(), 1u);
}

// In a face set, a strip of four vertices with one normal gives four vertices and the triangles
// (1, 2, 3), (4, 3, 2); one point with two normals gives two vertices.
TEST_F(TessToIfc, FaceSetVerticesAndTriangles) {
  OpenWithService("IFC4");
  auto& s = T().Face({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {0, 0, 1}, {}, {{0, 1, 2, 3}});
  T().AddRoot(T().Item(QORExchangeTess::kSolid, {&s}));
  Convert();
  {
    const stepcheck::File file = Write("strip");
    const Navigator nav(file);
    const auto sets = nav.OfType("IFCTRIANGULATEDFACESET");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(stepcheck::NumberLists(nav.Attr(*sets[0], "COORDINDEX")),
              (std::vector<std::vector<double>>{{1, 2, 3}, {4, 3, 2}}));
    EXPECT_EQ(stepcheck::NumberLists(nav.Attr(*nav.Ref(*sets[0], "COORDINATES"), "COORDLIST")).size(), 4u);
    EXPECT_EQ(stepcheck::NumberLists(nav.Attr(*sets[0], "NORMALS")).size(), 4u);
  }
  OpenWithService("IFC4");
  NewRepresentation();
  auto& a = T().Face({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 1}, {0, 1, 2});
  auto& b = T().Face({0, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0}, {0, 1, 2});
  T().AddRoot(T().Item(QORExchangeTess::kSolid, {&a, &b}));
  Convert();
  const stepcheck::File file = Write("normals");
  std::size_t vertices = 0;
  EXPECT_EQ(FaceSetTriangles(Navigator(file), &vertices).size(), 2u);
  EXPECT_EQ(vertices, 6u);  // the origin twice, (0, 1, 0) twice: their normals differ
}

// Positions: the root's and the containers' composed from the outside in; an item's own
// position is not read below a container, a root item's is.
TEST_F(TessToIfc, ItemsPlacedByTheirContainers) {
  for (const char* schema : {"IFC2X3", "IFC4"}) {
    SCOPED_TRACE(schema);
    OpenWithService(schema);
    NewRepresentation();
    const std::array<float, 9> quarter = {0, 1, 0, -1, 0, 0, 0, 0, 1};  // x to y
    const std::array<float, 9> identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    auto& solid = T().Item(QORExchangeTess::kSolid, {&Square(T())});
    solid.SetPosition(identity, {0, 0, 1000});  // below a container: not read
    auto& inner = T().Container({&solid}).SetPosition(identity, {10, 0, 0});
    T().AddRoot(T().Container({&inner}).SetPosition(quarter, {0, 0, 5}));
    auto& root = T().Item(QORExchangeTess::kSolid, {&Square(T())});
    root.SetPosition(identity, {0, 0, -3});
    T().AddRoot(root);
    Convert();
    const stepcheck::File file = Write(std::string("placed_") + schema);
    const Navigator nav(file);
    std::vector<P3> points;
    if (std::string_view(schema) == "IFC2X3") {
      for (const auto& face : FaceCorners(nav)) points.insert(points.end(), face.begin(), face.end());
    } else {
      for (const stepcheck::Instance* list : nav.OfType("IFCCARTESIANPOINTLIST3D"))
        for (const auto& p : stepcheck::NumberLists(nav.Attr(*list, "COORDLIST"))) points.push_back({p[0], p[1], p[2]});
    }
    // (x, y) of the square, 10 along x inside, then turned a quarter and raised 5: (-y, x + 10, 5).
    for (const P3 p : {P3{0, 10, 5}, P3{0, 11, 5}, P3{-1, 11, 5}, P3{-1, 10, 5}, P3{0, 0, -3}, P3{1, 1, -3}})
      EXPECT_TRUE(std::any_of(points.begin(), points.end(), [&](const P3& q) {
        return std::fabs(q[0] - p[0]) < 1e-9 && std::fabs(q[1] - p[1]) < 1e-9 && std::fabs(q[2] - p[2]) < 1e-9;
      })) << p[0] << " " << p[1] << " " << p[2];
    for (const P3& q : points) EXPECT_LT(std::fabs(q[2]), 6) << "placed twice or by the item's own position";
  }
}

// Corners closer than the tolerance are one point, corners twice the tolerance apart two,
// whatever order the primitives and their vertices come in.
TEST_F(TessToIfc, CloseCornersMergeWhateverTheirOrder) {
  // Two triangles over the edge from the origin to (0, 1, 0); the second's copy of the origin is
  // moved by `offset` along x.
  for (const char* schema : {"IFC2X3", "IFC4"})
    for (const float offset : {5e-9f, 2e-8f})
      for (int order = 0; order < 4; ++order) {
        SCOPED_TRACE(std::string(schema) + " offset " + std::to_string(offset) + " order " + std::to_string(order));
        OpenWithService(schema);
        NewRepresentation();
        VornTessToIFCTess::InitializeIfcTessColors();
        const bool swapVertices = order & 1, swapPrimitives = order & 2;
        std::vector<float> a = {0, 0, 0, 0, 1, 0, -1, 0, 0};
        std::vector<float> b = {offset, 0, 0, 1, 0, 0, 0, 1, 0};
        std::vector<int> ta = {0, 2, 1}, tb = {0, 1, 2};
        if (swapVertices) {
          std::swap_ranges(b.begin(), b.begin() + 3, b.begin() + 6);  // (0,1,0), (1,0,0), offset origin
          tb = {2, 1, 0};
        }
        auto& fa = T().Face(a, {0, 0, 1}, ta);
        auto& fb = T().Face(b, {0, 0, 1}, tb);
        T().AddRoot(T().Item(QORExchangeTess::kSolid, swapPrimitives ? std::vector{&fb, &fa} : std::vector{&fa, &fb}));
        Convert();
        const stepcheck::File file = Write("close_" + std::to_string(order));
        const Navigator nav(file);
        const std::size_t expected = offset < 1e-8f ? 4 : 5;
        if (std::string_view(schema) == "IFC2X3") {
          EXPECT_EQ(LoopPoints(nav), expected);
        } else {
          std::size_t vertices = 0;
          EXPECT_EQ(FaceSetTriangles(nav, &vertices).size(), 2u);
          EXPECT_EQ(vertices, expected);
        }
      }
}

// The point grid on its own: positions scattered about many centres, each filed with a
// companion within the tolerance and one twice the tolerance away, in shuffled orders and next
// to cell borders: every centre and its close companion give one value, the far one its own.
TEST(VornTessPointGrid, MergesWithinTheToleranceWhateverTheOrder) {
  constexpr double tol = 1e-8;
  struct Filed {
    P3 xyz;
    int centre;
    bool close;
  };
  std::vector<Filed> filed;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (int c = 0; c < 400; ++c) {
    // Centres 1e-6 apart, every fourth exactly on a cell border (the grid's cells are 4e-8 wide).
    const double base = c * 1e-6 + (c % 4 == 0 ? 0 : unit(random) * 1e-7);
    const P3 centre = {base, -base / 2, c % 3 == 0 ? 4e-8 * c : base * 3};
    const P3 close = {centre[0] + unit(random) * 0.9 * tol, centre[1] + unit(random) * 0.9 * tol,
                      centre[2] - 0.9 * tol};
    const P3 far = {centre[0] + 2 * tol, centre[1], centre[2]};
    filed.push_back({centre, c, true});
    filed.push_back({close, c, true});
    filed.push_back({far, c, false});
  }
  for (int shuffle = 0; shuffle < 5; ++shuffle) {
    SCOPED_TRACE(shuffle);
    std::shuffle(filed.begin(), filed.end(), random);
    VornTessPointGrid grid(tol);
    std::vector<int> value(filed.size());
    for (std::size_t i = 0; i < filed.size(); ++i) {
      value[i] = grid.Locate(filed[i].xyz.data());
      if (value[i] < 0) grid.Insert(filed[i].xyz.data(), value[i] = int(i));
    }
    std::map<std::pair<int, bool>, std::set<int>> values;
    for (std::size_t i = 0; i < filed.size(); ++i) values[{filed[i].centre, filed[i].close}].insert(value[i]);
    std::set<int> all;
    for (const auto& [key, v] : values) {
      EXPECT_EQ(v.size(), 1u) << "centre " << key.first << (key.second ? " close" : " far");
      all.insert(v.begin(), v.end());
    }
    EXPECT_EQ(all.size(), values.size());  // no two groups share a value
    EXPECT_EQ(grid.Size(), int(values.size()));
  }
  // Positions the grid does not hold are never merged, and emptying forgets every position.
  VornTessPointGrid grid(tol);
  const double nan[3] = {std::nan(""), 0, 0}, huge[3] = {1e300, 0, 0}, origin[3] = {0, 0, 0};
  grid.Insert(nan, 1);
  grid.Insert(huge, 2);
  EXPECT_EQ(grid.Locate(nan), -1);
  EXPECT_EQ(grid.Locate(huge), -1);
  grid.Insert(origin, 3);
  EXPECT_EQ(grid.Locate(origin), 3);
  grid.RemoveAll();
  EXPECT_EQ(grid.Locate(origin), -1);

  // Grown by a large fill, then refilled with a few positions at a time: each emptying forgets
  // exactly what was filed.
  const auto at = [](int i) { return P3{i * 1e-6, 0, 0}; };
  for (int i = 0; i < 20000; ++i) grid.Insert(at(i).data(), i);
  grid.RemoveAll();
  for (int round = 0; round < 100; ++round) {
    for (int i = 0; i < 10; ++i) grid.Insert(at(round * 10 + i).data(), i);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(grid.Locate(at(round * 10 + i).data()), i);
    ASSERT_EQ(grid.Locate(at(round * 10 + 10).data()), -1);
    grid.RemoveAll();
    for (int i = 0; i < 10; ++i) ASSERT_EQ(grid.Locate(at(round * 10 + i).data()), -1);
  }
}

// A representation converted into one model, then into another: the second model gets points
// and styles of its own, none of the first's.
TEST_F(TessToIfc, NoInstanceHandedToAnotherModel) {
  for (const char* schema : {"IFC2X3", "IFC4"}) {
    SCOPED_TRACE(schema);
    std::vector<std::size_t> points, styles;
    for (int run = 0; run < 2; ++run) {
      OpenWithService(schema);
      NewRepresentation();
      auto& solid = T().Item(QORExchangeTess::kSolid, {&Square(T()), &Square(T(), 1)});
      solid.SetColour(255, 0, 0);
      T().AddRoot(solid);
      Convert();
      const stepcheck::File file = Write(std::string("model_") + schema + std::to_string(run));
      const Navigator nav(file);
      points.push_back(file.ByEntity("IFCCARTESIANPOINT").size() + file.ByEntity("IFCCARTESIANPOINTLIST3D").size());
      styles.push_back(nav.OfType("IFCSURFACESTYLE").size());
      for (const stepcheck::Instance* styled : nav.OfType("IFCSTYLEDITEM"))
        for (const stepcheck::Instance* style : nav.Refs(*styled, "STYLES"))
          EXPECT_TRUE(nav.IsKindOf(*style, "IFCPRESENTATIONSTYLEASSIGNMENT")) << style->Name();
    }
    EXPECT_EQ(points[1], points[0]);
    EXPECT_EQ(styles[1], 1u);
    EXPECT_EQ(styles[0], 1u);
  }
}

// Counts of the host that do not fit its arrays or one another: nothing is read from that
// primitive, its sibling is written.
TEST_F(TessToIfc, InconsistentFaceDataIsNotRead) {
  static const int kNotAPosition[6] = {0, 4, 6, 0, 6, 9};
  static const int kShortStrip[1] = {2};
  static const int kNegativeLength[1] = {-4};
  struct Case {
    const char* what;
    std::function<void(SpoiltTessellation::Mesh&)> spoil;
  };
  const Case cases[] = {
      {"an entry beyond the vertices", [](auto& m) { m.vertexCount = 2; }},
      {"an entry that is no vertex position", [](auto& m) { m.triangles = kNotAPosition; }},
      {"a negative triangle count", [](auto& m) { m.triangleCount = -1; }},
      {"triangles without their array", [](auto& m) { m.triangles = nullptr; }},
      {"a strip of two entries", [](auto& m) { m.stripLengths = kShortStrip; }},
      {"a strip of negative length", [](auto& m) { m.stripLengths = kNegativeLength; }},
      {"a fan without its array", [](auto& m) { m.fans = nullptr; }},
      {"a normal count of neither one nor one per vertex", [](auto& m) { m.normalCount = 2; }},
      {"a negative vertex count", [](auto& m) { m.vertexCount = -3; }},
      {"a vertex count whose entries overflow", [](auto& m) { m.vertexCount = 0x7fffffff; }},
      {"a negative strip count", [](auto& m) { m.stripCount = -1; }},
  };
  for (const char* schema : {"IFC2X3", "IFC4"})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(schema) + ": " + c.what);
      OpenWithService(schema);
      NewRepresentation();
      auto& bad = T().Face({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 0, 1}, {0, 1, 2, 0, 2, 3}, {{0, 1, 2, 3}},
                           {{0, 1, 2, 3}});
      auto& good = Square(T(), 5);
      T().AddRoot(T().Item(QORExchangeTess::kSurfacic, {&bad, &good}));
      rep_->spoilt = &bad;
      rep_->spoil = c.spoil;
      Convert();
      const stepcheck::File file = Write("spoilt");
      const Navigator nav(file);
      if (std::string_view(schema) == "IFC2X3") {
        const auto faces = FaceCorners(nav);
        EXPECT_EQ(faces.size(), 2u);
        for (const auto& f : faces)
          for (const P3& p : f) EXPECT_GE(p[0], 5);
      } else {
        const auto triangles = FaceSetTriangles(nav);
        EXPECT_EQ(triangles.size(), 2u);
        for (const auto& t : triangles)
          for (const P3& p : t) EXPECT_GE(p[0], 5);
      }
    }
}

// A modeller error while a root is converted ends that root only: the next root is written and
// the model stays valid.
TEST_F(TessToIfc, AModellerErrorEndsItsRootOnly) {
  for (const char* schema : {"IFC2X3", "IFC4"}) {
    SCOPED_TRACE(schema);
    OpenWithService(schema);
    NewRepresentation();
    auto& raising = Square(T());
    raising.SetRaise("QORIExchangeTessellatedRepresentation::GetFaceMesh");
    T().AddRoot(T().Item(QORExchangeTess::kSolid, {&Square(T(), 5), &raising}));
    T().AddRoot(T().Item(QORExchangeTess::kSolid, {&Square(T(), 10)}));
    DXSdaiAggrInstance* items = Convert();
    EXPECT_EQ(items->GetMemberCount(), 1);
    const stepcheck::File file = Write(std::string("raise_") + schema);
    const Navigator nav(file);
    EXPECT_EQ(nav.OfType(std::string_view(schema) == "IFC2X3" ? "IFCFACETEDBREP" : "IFCTRIANGULATEDFACESET").size(),
              1u);
  }
}

// The host's four colour values: red, green, blue 0..255 and a transparency 0 (opaque) to 255,
// written as the rendering's TRANSPARENCY (and as 1 minus it in an indexed colour map's
// OPACITY); a value out of range, or no colour, gives no style.
TEST_F(TessToIfc, ColoursReadAsRedGreenBlueAndTransparency) {
  struct Case {
    HRESULT answer;
    std::array<int, 4> values;
    std::optional<std::array<double, 4>> style;  // red, green, blue, transparency
  };
  const Case cases[] = {
      {S_OK, {255, 0, 0, 0}, std::array<double, 4>{1, 0, 0, 0}},
      {S_OK, {0, 0, 255, 255}, std::array<double, 4>{0, 0, 1, 1}},
      {S_OK, {0, 255, 0, 51}, std::array<double, 4>{0, 1, 0, 0.2}},
      {QORExchangeTess::kColourOnly, {255, 255, 0, 9999}, std::array<double, 4>{1, 1, 0, 0}},
      {S_OK, {256, 0, 0, 0}, std::nullopt},
      {S_OK, {10, 10, 10, 300}, std::nullopt},
      {S_OK, {-1, 10, 10, 0}, std::nullopt},
      {QORExchangeTess::kTransparencyOnly, {9999, 9999, 9999, 100}, std::nullopt},
      {E_FAIL, {255, 0, 0, 0}, std::nullopt},
  };
  for (const char* schema : {"IFC2X3", "IFC4", "IFC4X3_ADD2"})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(schema) + ": " + std::to_string(c.values[0]) + " " + std::to_string(c.values[1]) +
                   " " + std::to_string(c.values[2]) + " " + std::to_string(c.values[3]));
      OpenWithService(schema);
      NewRepresentation();
      VornTessToIFCTess::InitializeIfcTessColors();
      T().AddRoot(T().Item(QORExchangeTess::kSolid, {&Square(T())}));
      rep_->itemColour = c.values;
      rep_->colourAnswer = c.answer;
      Convert();
      const stepcheck::File file = Write("colour");
      const Navigator nav(file);
      const auto renderings = Renderings(nav);
      if (!c.style) {
        EXPECT_TRUE(renderings.empty());
        EXPECT_TRUE(nav.OfType("IFCSTYLEDITEM").empty());
        continue;
      }
      ASSERT_EQ(renderings.size(), 1u);
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(renderings[0][k], (*c.style)[k], 1e-12) << k;
      EXPECT_EQ(nav.OfType("IFCSTYLEDITEM").size(), 1u);
    }

  // A face's own colour in a face set: its colour in the colour map, its opacity the map's
  // (IFC4 has no OPACITY there).
  for (const char* schema : {"IFC4", "IFC4X1", "IFC4X3_ADD2"}) {
    SCOPED_TRACE(schema);
    OpenWithService(schema);
    NewRepresentation();
    auto& red = Square(T());
    red.SetColour(255, 0, 0).SetTransparency(51);
    auto& blue = Square(T(), 2);
    blue.SetColour(0, 0, 255).SetTransparency(102);
    T().AddRoot(T().Item(QORExchangeTess::kSolid, {&red, &blue}));
    Convert();
    const stepcheck::File file = Write("colour_map");
    const Navigator nav(file);
    const auto maps = nav.OfType("IFCINDEXEDCOLOURMAP");
    ASSERT_EQ(maps.size(), 1u);
    if (std::string_view(schema) != "IFC4")
      EXPECT_NEAR(stepcheck::Number(nav.Attr(*maps[0], "OPACITY")), 0.6, 1e-12);  // the last face's
    EXPECT_EQ(stepcheck::Integers(nav.Attr(*maps[0], "COLOURINDEX")), (std::vector<std::int64_t>{1, 1, 2, 2}));
    EXPECT_EQ(stepcheck::NumberLists(nav.Attr(*nav.Ref(*maps[0], "COLOURS"), "COLOURLIST")),
              (std::vector<std::vector<double>>{{1, 0, 0}, {0, 0, 1}}));
    EXPECT_TRUE(nav.OfType("IFCSTYLEDITEM").empty());  // the node has no colour
  }
}

// Styles: one chain per colour and transparency within a model, each styled item its own
// IFCSTYLEDITEM; the colour of the item's node on its shell, else the colour all its faces share
// on the item, else the colour of the nearest coloured container above it; emptying the cache
// starts new chains.
TEST_F(TessToIfc, OneStyleChainPerColour) {
  OpenWithService("IFC2X3");
  auto& a = T().Item(QORExchangeTess::kSolid, {&Square(T())});
  a.SetColour(255, 0, 0);
  auto& b = T().Item(QORExchangeTess::kSolid, {&Square(T(), 2)});
  b.SetColour(255, 0, 0);
  auto& c = T().Item(QORExchangeTess::kSolid, {&Square(T(), 4)});
  c.SetColour(255, 0, 0).SetTransparency(128);
  auto& d = T().Item(QORExchangeTess::kSolid, {&Square(T(), 6)});
  auto& blueFace = Square(T(), 10);
  blueFace.SetColour(0, 0, 255);
  auto& f = T().Item(QORExchangeTess::kSolid, {&blueFace});
  auto& container = T().Container({&d, &f});
  container.SetColour(0, 255, 0);
  // After the coloured container, a sibling of it: not in its subtree, so not of its colour.
  auto& e = T().Item(QORExchangeTess::kSolid, {&Square(T(), 8)});
  T().AddRoot(T().Container({&a, &b, &c, &container, &e}));
  Convert();
  const stepcheck::File file = Write("styles");
  const Navigator nav(file);
  // Red, half-clear red, blue (f's faces and f), green (d).
  EXPECT_EQ(nav.OfType("IFCCOLOURRGB").size(), 4u);
  EXPECT_EQ(nav.OfType("IFCPRESENTATIONSTYLEASSIGNMENT").size(), 4u);
  auto colours = ifctest::StyleColours(nav);  // by item, the colours styling it
  EXPECT_EQ(colours["IFCCLOSEDSHELL"], (std::multiset<std::string>{"100", "100", "100"}));  // a, b, c
  // d its container's colour; f the colour its faces share, and its container's too.
  EXPECT_EQ(colours["IFCFACETEDBREP"], (std::multiset<std::string>{"010", "001", "010"}));
  EXPECT_EQ(colours["IFCFACE"], (std::multiset<std::string>{"001", "001"}));                 // f's faces

  // A new cache: the same colours get chains of their own.
  VornTessToIFCTess::InitializeIfcTessColors();
  Convert();
  EXPECT_EQ(Write("styles_again").ByEntity("IFCCOLOURRGB").size(), 8u);
}

}  // namespace
