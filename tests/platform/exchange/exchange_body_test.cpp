// Bodies of the in-memory exchange model: topology and lists, properties, the modeller-error
// request, the element mapping and the modeller-key lookups of the STEP tools.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "QORDXError.h"
#include "QORExchangeBodyBuilder.h"
#include "QORExchangeMapping.h"
#include "QORStepTools.h"

namespace {

using V3 = std::array<double, 3>;

V3 PointOf(QORIExchangeVertex* vertex) {
  V3 p{};
  EXPECT_EQ(vertex->GetPoint(p.data()), S_OK);
  return p;
}

// The start and end vertices of a use in the direction its loop runs.
std::pair<QORIExchangeVertex_var, QORIExchangeVertex_var> Ends(const QORIExchangeEdgeUse_var& use) {
  QORIExchangeEdge_var edge;
  int orientation = 0;
  EXPECT_EQ(use->GetEdge(edge), S_OK);
  use->GetOrientation(orientation);
  QORIExchangeVertex_var a, b;
  edge->GetStartVertex(a);
  edge->GetEndVertex(b);
  return orientation == 0 ? std::pair{a, b} : std::pair{b, a};
}

TEST(ExchangeBody, BoxIsClosedAndOutward) {
  QORExchangeDesignBuilder design("box");
  QORExchangeBodyBuilder b(design.AddProduct("block"), "block");
  QORExchangeMemBody& box = b.Box({0, 0, 0}, {10, 20, 30});
  EXPECT_EQ(b.Vertices().size(), 8u);
  EXPECT_EQ(b.Edges().size(), 12u);
  EXPECT_EQ(b.Faces().size(), 6u);

  QORIExchangeSurfaceBody_var body(static_cast<QORIExchangeSurfaceBody*>(&box));
  QORListValQORIExchangeVolume_var* volumes = nullptr;
  ASSERT_EQ(body->GetVolumes(volumes), S_OK);
  ASSERT_EQ(volumes->Size(), 1);
  QORListValQORIExchangeShell_var* shells = nullptr;
  ASSERT_EQ((*volumes)[1]->GetShells(shells), S_OK);
  QORListValQORIExchangeFace_var* faces = nullptr;
  ASSERT_EQ((*shells)[1]->GetFaces(faces), S_OK);
  ASSERT_EQ(faces->Size(), 6);

  std::map<const void*, int> uses;  // edge -> signed count of uses (+1 along, -1 against)
  for (const QORIExchangeFace_var& face : *faces) {
    QORListValQORIExchangeLoop_var* loops = nullptr;
    ASSERT_EQ(face->GetLoops(loops), S_OK);
    ASSERT_EQ(loops->Size(), 1);
    short outer = 0;
    (*loops)[1]->IsOuter(outer);
    EXPECT_EQ(outer, 1);
    QORListValQORIExchangeEdgeUse_var* edgeUses = nullptr;
    ASSERT_EQ((*loops)[1]->GetEdgeUses(edgeUses), S_OK);
    ASSERT_EQ(edgeUses->Size(), 4);
    // The loop is closed and its area vector (Newell) points along the face's outward normal.
    V3 area{0, 0, 0};
    for (int i = 1; i <= 4; ++i) {
      auto [from, to] = Ends((*edgeUses)[i]);
      auto [nextFrom, nextTo] = Ends((*edgeUses)[i % 4 + 1]);
      EXPECT_EQ(to.Get(), nextFrom.Get()) << "loop broken after use " << i;
      const V3 p = PointOf(from.Get()), q = PointOf(to.Get());
      area[0] += (p[1] - q[1]) * (p[2] + q[2]);
      area[1] += (p[2] - q[2]) * (p[0] + q[0]);
      area[2] += (p[0] - q[0]) * (p[1] + q[1]);
      QORIExchangeEdge_var edge;
      int orientation = 0;
      (*edgeUses)[i]->GetEdge(edge);
      (*edgeUses)[i]->GetOrientation(orientation);
      uses[QORExchangeIdentity(edge.Get())] += orientation == 0 ? 1 : -1;
    }
    QORIExchangeSurface_var surface;
    ASSERT_EQ(face->GetSurface(surface), S_OK);
    int reversed = -1;
    face->GetOrientation(reversed);
    EXPECT_EQ(reversed, 0);
    const double uv[2] = {1, 1};
    V3 normal{};
    ASSERT_EQ(surface->Evaluate(1, uv, normal.data()), S_OK);
    EXPECT_GT(area[0] * normal[0] + area[1] * normal[1] + area[2] * normal[2], 0.0);
    QORExchangeDisposeList((*loops)[1].Get(), edgeUses);
    QORExchangeDisposeList(face.Get(), loops);
  }
  // Every edge is used twice, once in each direction.
  EXPECT_EQ(uses.size(), 12u);
  for (const auto& [edge, balance] : uses) EXPECT_EQ(balance, 0);
  QORExchangeDisposeList((*shells)[1].Get(), faces);
  QORExchangeDisposeList((*volumes)[1].Get(), shells);
  QORExchangeDisposeList(body.Get(), volumes);
}

TEST(ExchangeBody, ListsGoBackThroughTheReleaseManagerAsTheElementSays) {
  QORExchangeDesignBuilder design("lists");
  QORExchangeBodyBuilder b(design);
  QORExchangeMemBody& box = b.Box({0, 0, 0}, {1, 1, 1});
  const QORExchangeReleaseMode modes[] = {QORExchangeReleaseMode::Take, QORExchangeReleaseMode::Refuse,
                                          QORExchangeReleaseMode::None};
  for (const QORExchangeReleaseMode mode : modes) {
    box.SetReleaseMode(mode);
    QORIExchangeReleaseManager_var manager(static_cast<QORIExchangeProperty*>(&box));
    EXPECT_EQ(static_cast<bool>(manager), mode != QORExchangeReleaseMode::None);
    QORListValQORIExchangeVolume_var* volumes = nullptr;
    ASSERT_EQ(box.GetVolumes(volumes), S_OK);
    if (manager) {
      const HRESULT hr = manager->ReleaseList(volumes);
      EXPECT_EQ(hr, mode == QORExchangeReleaseMode::Take ? S_OK : E_FAIL);
      if (hr == S_OK) volumes = nullptr;
    }
    // Whatever the manager did, disposing leaves nothing behind (the sanitizer build checks).
    QORExchangeDisposeList(static_cast<QORIExchangeProperty*>(&box), volumes);
    EXPECT_EQ(volumes, nullptr);
  }
  QORIExchangeReleaseManager_var manager(static_cast<QORIExchangeProperty*>(&box));
  EXPECT_FALSE(manager);
}

TEST(ExchangeBody, PropertiesAnswerOnlyWhatIsSet) {
  QORExchangeDesignBuilder design("props");
  QORExchangeBodyBuilder b(design);
  QORExchangeMemVertex& bare = b.Vertex({1, 2, 3});
  QORIExchangeProperty_var property(static_cast<QORIExchangeVertex*>(&bare));
  ASSERT_TRUE(property);
  double r = 7, g = 7, bl = 7;
  EXPECT_EQ(property->GetColor(r, g, bl), S_FALSE);
  EXPECT_EQ(r, 7);
  short show = -1;
  EXPECT_EQ(property->GetShow(show), S_OK);
  EXPECT_EQ(show, 1);
  int layer = 5, id = 5, type = 5;
  EXPECT_EQ(property->GetLayer(layer), S_FALSE);
  EXPECT_EQ(layer, -1);
  EXPECT_EQ(property->GetModelerId(id), E_FAIL);
  EXPECT_EQ(property->GetLineType(type), E_FAIL);
  double width = 3;
  EXPECT_EQ(property->GetLineWidth(width), E_FAIL);
  QORIExchangeExtendedGraphicProperty_var graphic(property);
  double opacity = 0;
  EXPECT_EQ(graphic->GetOpacity(opacity), S_FALSE);
  EXPECT_EQ(opacity, 1.0);
  EXPECT_FALSE(QORIExchangeGroupProperty_var(property));
  EXPECT_FALSE(QORIExchangeIdProperty_var(property));
  EXPECT_FALSE(QORIExchangeUserProperties_var(property));
  QORIExchangePropertyOnGeometricalElement_var flags(property);
  bool construction = true, compose = false;
  short tessellated = 1;
  flags->IsConstruction(construction);
  flags->CanComposeGeometricProperties(compose);
  flags->GetTessellated(tessellated);
  EXPECT_FALSE(construction);
  EXPECT_TRUE(compose);
  EXPECT_EQ(tessellated, 0);

  QORExchangeMemVertex& dressed = b.Vertex({0, 0, 0});
  dressed.SetName("tip").SetColour(0.1, 0.2, 0.3).SetOpacity(0.25).SetShow(false).SetLayer(12).AddGroup("pins");
  dressed.SetIdentifier("V-1").SetModelerId(-7).SetConstruction(true).SetMarkerType(8);
  dressed.AddUserProperty("mass", "2", "mass");
  property = static_cast<QORIExchangeVertex*>(&dressed);
  QORUnicodeString text;
  property->GetName(text);
  EXPECT_EQ(text, "tip");
  EXPECT_EQ(property->GetColor(r, g, bl), S_OK);
  EXPECT_EQ(bl, 0.3);
  property->GetShow(show);
  EXPECT_EQ(show, 0);
  EXPECT_EQ(property->GetLayer(layer), S_OK);
  EXPECT_EQ(layer, 12);
  EXPECT_EQ(property->GetModelerId(id), S_OK);
  EXPECT_EQ(id, -7);
  EXPECT_EQ(property->GetMarkerType(type), S_OK);
  EXPECT_EQ(type, 8);
  EXPECT_EQ(QORIExchangeExtendedGraphicProperty_var(property)->GetOpacity(opacity), S_OK);
  EXPECT_EQ(opacity, 0.25);
  QORListValQORUnicodeString groups;
  ASSERT_TRUE(QORIExchangeGroupProperty_var(property));
  QORIExchangeGroupProperty_var(property)->GetGroups(groups);
  EXPECT_EQ(groups, QORListValQORUnicodeString({"pins"}));
  QORIExchangeIdProperty_var(property)->GetIdentifier(text);
  EXPECT_EQ(text, "V-1");
  ASSERT_TRUE(QORIExchangeUserProperties_var(property));
  QORIExchangePropertyOnGeometricalElement_var(property)->IsConstruction(construction);
  EXPECT_TRUE(construction);
  // Groups, identifier and user properties are answered apart from the element: through them the
  // element is the same one, and its other interfaces are reached.
  const QORIExchangeIdProperty_var identified(property);
  EXPECT_EQ(QORExchangeIdentity(identified.Get()), QORExchangeIdentity(property.Get()));
  const QORIExchangeVertex_var vertex(identified);
  ASSERT_TRUE(vertex);
  EXPECT_EQ(vertex.Get(), static_cast<QORIExchangeVertex*>(&dressed));
  EXPECT_TRUE(QORIExchangeGroupProperty_var(identified));
  EXPECT_TRUE(QORIExchangeUserProperties_var(QORIExchangeGroupProperty_var(vertex)));
}

// Elements live in their representation's memory. A handle kept past the design keeps its
// element, and what that refers to, whole (the sanitizer build checks every read); the last
// handle's release frees them all. Elements made outside a representation behave the same.
TEST(ExchangeBody, ElementsHeldPastTheirDesignStayWhole) {
  const std::size_t before = QORBaseUnknown::LiveObjects();
  QORIExchangeFace_var top;
  QORIExchangeVertex_var last;
  {
    QORExchangeDesignBuilder design("held");
    QORExchangeBodyBuilder b(design.AddProduct("part"), "part");
    b.Box({0, 0, 0}, {1, 2, 3});
    // Enough elements for the representation's memory to take several chunks.
    for (int i = 0; i < 50000; ++i) b.Vertex({double(i), 0.5, 0.25});
    top = static_cast<QORIExchangeFace*>(b.Faces()[1].Get());
    last = static_cast<QORIExchangeVertex*>(b.Vertices().back().Get());
  }
  EXPECT_GT(QORBaseUnknown::LiveObjects(), before);
  EXPECT_EQ(PointOf(last.Get()), (V3{49999, 0.5, 0.25}));
  last = nullptr;
  QORListValQORIExchangeLoop_var* loops = nullptr;
  ASSERT_EQ(top->GetLoops(loops), S_OK);
  ASSERT_EQ(loops->Size(), 1);
  QORListValQORIExchangeEdgeUse_var* uses = nullptr;
  ASSERT_EQ((*loops)[1]->GetEdgeUses(uses), S_OK);
  ASSERT_EQ(uses->Size(), 4);
  for (const QORIExchangeEdgeUse_var& use : *uses) EXPECT_EQ(PointOf(Ends(use).first.Get())[2], 3.0);
  QORExchangeDisposeList((*loops)[1].Get(), uses);
  QORExchangeDisposeList(top.Get(), loops);
  top = nullptr;
  EXPECT_EQ(QORBaseUnknown::LiveObjects(), before);

  // Loose elements, beyond one chunk of their memory, released in another order than made.
  {
    std::vector<QORVar<QORExchangeMemVertex>> loose;
    for (int i = 0; i < 2000; ++i) {
      const double p[3] = {double(i), 0, 0};
      loose.push_back(QORMake<QORExchangeMemVertex>(p));
    }
    QORVar<QORExchangeMemEdge> edge = QORMake<QORExchangeMemEdge>(nullptr, loose[7].Get(), loose[1999].Get());
    QORVar<QORExchangeMemFace> face = QORMake<QORExchangeMemFace>(nullptr, false);
    face->AddLoop({{edge, false}});
    for (std::size_t i = 0; i < loose.size(); i += 2) loose[i] = nullptr;
    EXPECT_EQ(PointOf(edge->Start()), (V3{7, 0, 0}));
    loose.clear();
    edge = nullptr;
    ASSERT_EQ(face->Loops().size(), 1u);
    EXPECT_EQ(PointOf(face->Loops()[0]->Uses()[0].edge->End()), (V3{1999, 0, 0}));
  }
  EXPECT_EQ(QORBaseUnknown::LiveObjects(), before);
}

TEST(ExchangeBody, ValidationValuesComeFromTheDesignOrTheGeometry) {
  QORExchangeDesignBuilder design("gvp");
  QORExchangeBodyBuilder b(design);
  // A quarter of a circle of radius 2 about z, from (2, 0, 0) to (0, 2, 0).
  QORExchangeMemCircle& circle = b.Circle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 2.0);
  QORExchangeMemEdge& arc = b.Edge(&circle, &b.Vertex({2, 0, 0}), &b.Vertex({0, 2, 0}),
                                   std::array<double, 2>{0.0, std::numbers::pi / 2});
  QORIExchangeEdge_var edge(static_cast<QORIExchangeEdge*>(&arc));
  double length = 0;
  ASSERT_EQ(edge->GetLength(length), S_OK);
  EXPECT_NEAR(length, std::numbers::pi, 1e-12);
  QORIExchangeValidationProperties_var values(edge);
  double v[3];
  ASSERT_EQ(values->GetValidationProperty(QORIExchangeValidationProperties::kCentre, nullptr, v), S_OK);
  // The centroid of a quarter circle lies at 2r/(pi/2) x (sin, 1 - cos) of the half angle... along
  // the bisector at distance r sin(a)/a with a = pi/4.
  const double d = 2.0 * std::sin(std::numbers::pi / 4) / (std::numbers::pi / 4);
  EXPECT_NEAR(v[0], d / std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(v[1], d / std::sqrt(2.0), 1e-12);
  ASSERT_EQ(values->GetValidationProperty(QORIExchangeValidationProperties::kBoxMaximum, nullptr, v), S_OK);
  EXPECT_NEAR(v[0], 2.0, 1e-12);
  EXPECT_NEAR(v[1], 2.0, 1e-12);
  EXPECT_EQ(values->GetValidationProperty(QORIExchangeValidationProperties::kArea, nullptr, v), E_FAIL);
  EXPECT_EQ(values->GetValidationProperty(99, nullptr, v), E_INVALIDARG);

  // A face asked through another element's handle (as an annotation asks its representation).
  QORExchangeMemFace& face = b.Face(&b.Plane({0, 0, 0}, {0, 0, 1}), {});
  face.SetValidation({.area = 12.5});
  ASSERT_EQ(values->GetValidationProperty(QORIExchangeValidationProperties::kArea,
                                          static_cast<QORIExchangeFace*>(&face), v),
            S_OK);
  EXPECT_EQ(v[0], 12.5);
  double area = 0;
  EXPECT_EQ(face.GetArea(area), S_OK);
  EXPECT_EQ(area, 12.5);
}

TEST(ExchangeBody, ModellerErrorIsRaisedOnTheRequestedQueries) {
  QORExchangeDesignBuilder design("raise");
  QORExchangeBodyBuilder b(design);
  QORExchangeMemEdge& edge = b.LineEdge(b.Vertex({0, 0, 0}), b.Vertex({1, 0, 0}));
  QORIExchangeEdge_var e(static_cast<QORIExchangeEdge*>(&edge));
  QORIExchangeProperty_var p(e);
  QORIExchangeCurve_var curve;
  QORUnicodeString name;
  struct Case {
    const char* request;
    bool curveRaises, nameRaises;
  } cases[] = {{"", false, false},
               {"any", true, true},
               {"QORIExchangeEdge", true, false},
               {"QORIExchangeEdge::GetCurve", true, false},
               {"QORIExchangeEdge::GetStartVertex", false, false},
               {"QORIExchangeProperty::GetName", false, true}};
  for (const Case& c : cases) {
    edge.SetRaise(c.request);
    bool raised = false;
    try {
      e->GetCurve(curve);
    } catch (const QORDXError& error) {
      raised = true;
      EXPECT_EQ(error.GetId(), QORDXError::kModeller);
      EXPECT_NE(std::string(error.what()).find("GetCurve"), std::string::npos) << error.what();
    }
    EXPECT_EQ(raised, c.curveRaises) << c.request;
    raised = false;
    try {
      p->GetName(name);
    } catch (const QORDXError&) {
      raised = true;
    }
    EXPECT_EQ(raised, c.nameRaises) << c.request;
    // Casting never raises: a writer reaches its catch path through a query.
    EXPECT_TRUE(QORIExchangeProperty_var(e));
  }
}

TEST(ExchangeBody, FacetsAndSweptFormsAreAnsweredWhenGiven) {
  QORExchangeDesignBuilder design("forms");
  QORExchangeBodyBuilder b(design);
  QORExchangeMemVolume& volume = b.Volume({});
  QORIExchangeVolume_var v(static_cast<QORIExchangeVolume*>(&volume));
  EXPECT_FALSE(QORIExchangeFacetedEntity_var(v));
  EXPECT_FALSE(QORIExchangeExtrudedSolid_var(v));
  volume.SetFacets({{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 2, 1, 0, 1, 3}, {255, 0, 0, 255, -1, 0, 0, 0}});
  QORIExchangeFacetedEntity_var facets(v);
  ASSERT_TRUE(facets);
  int count = 0;
  double* points = nullptr;
  ASSERT_EQ(facets->GetPoints(count, points), S_OK);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(points[3], 1.0);
  delete[] points;
  int corners[3], colour[4] = {300, 300, 300, 300};
  ASSERT_EQ(facets->GetTriangle(1, corners, colour), S_OK);
  EXPECT_EQ(corners[1], 3);  // numbers from 1
  EXPECT_EQ(colour[0], 255);
  colour[0] = 300;
  ASSERT_EQ(facets->GetTriangle(2, corners, colour), S_OK);
  EXPECT_EQ(colour[0], 300);  // no colour: left as the caller set it
  EXPECT_EQ(facets->GetTriangle(3, corners, colour), E_INVALIDARG);

  QORExchangeSweptSolid swept;
  swept.kind = QORExchangeSweptSolid::Kind::Extrusion;
  swept.profile = QORMake<QORExchangeMemProfile>(b.Circle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 5),
                                                 std::vector<QORExchangeMemCurve_var>{});
  swept.depth = 40;
  volume.SetSwept(swept);
  QORIExchangeExtrudedSolid_var extruded(v);
  ASSERT_TRUE(extruded);
  EXPECT_FALSE(QORIExchangeRevolvedSolid_var(v));
  double direction[3], depth = 0;
  QORIExchangeBldProfileDef_var profile;
  ASSERT_EQ(extruded->GetExtrusion(direction, depth, profile), S_OK);
  EXPECT_EQ(depth, 40);
  QORIExchangeCurve_var outer;
  QORListValQORIExchangeCurve_var inner;
  ASSERT_EQ(profile->GetCurves(outer, inner), S_OK);
  EXPECT_TRUE(QORIExchangeCircle_var(outer));
  EXPECT_TRUE(inner.IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// The element mapping

class Writer : public virtual QORIExchangeElement {
 public:
  explicit Writer(int kind) : kind(kind) {}
  static const QORMetaClass* MetaObject() {
    static QORMetaSlot slot;
    return slot.Get({"TestWriter", QORBaseUnknown::MetaObject()});
  }
  const QORMetaClass* GetMetaObject() const override { return MetaObject(); }
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (out && iid == QORIExchangeElement::kIID) {
      AddRef();
      *out = static_cast<QORIExchangeElement*>(this);
      return S_OK;
    }
    return QORBaseUnknown::QueryInterface(iid, out);
  }
  QORBaseUnknown_var Create(QORBaseUnknown_var&, QORIExchangeInterface_var&) override { return {}; }
  HRESULT GetCreationInfo(QORBaseUnknown_var&) override { return E_NOINTERFACE; }
  HRESULT SetCreationInfo(QORBaseUnknown_var) override { return S_OK; }
  const int kind;
};

template <int Kind>
QORIExchangeElement_var Make() {
  return QORIExchangeElement_var::Adopt(new Writer(Kind));
}

int KindOf(const QORBaseUnknown_var& writer) { return writer ? dynamic_cast<Writer*>(writer.Get())->kind : 0; }

TEST(ExchangeMapping, ConstructChoosesTheFirstFittingEntryAndRemembersIt) {
  QORExchangeMapping_var mapping = QORMake<QORExchangeMapping>();
  mapping->Add({QORIExchangeOffsetSurface::kIID, &Make<1>});
  mapping->Add({QORIExchangeCone::kIID, &Make<2>});
  mapping->Add({QORIExchangeBSplineSurface::kIID, &Make<3>});
  mapping->Add({QORIExchangePlane::kIID, &Make<4>});
  EXPECT_EQ(mapping->Add({QORIExchangeLine::kIID, nullptr}), E_INVALIDARG);
  EXPECT_EQ(mapping->Count(), 4);

  QORExchangeDesignBuilder design("mapping");
  QORExchangeBodyBuilder b(design);
  QORExchangeMemPlane& plane = b.Plane({0, 0, 0}, {0, 0, 1});
  QORExchangeMemOffset& offset = b.Offset(plane, 2.0);  // answers offset and B-spline
  QORExchangeMemCone& cone = b.Cone({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1, 0.3);
  const QORBaseUnknown_var offsetElement(static_cast<QORIExchangeSurface*>(&offset));
  const QORBaseUnknown_var coneElement(static_cast<QORIExchangeSurface*>(&cone));
  const QORBaseUnknown_var planeElement(static_cast<QORIExchangeSurface*>(&plane));

  EXPECT_EQ(KindOf(mapping->Construct(offsetElement)), 1);  // probing: entry order
  EXPECT_EQ(KindOf(mapping->Construct(coneElement, QORIExchangeBSplineSurface::kIID)), 3);  // by identifier
  EXPECT_EQ(KindOf(mapping->Construct(planeElement, QORIExchangeTorus::kIID)), 0);  // no such entry
  // The first writer constructed is the element's result, whatever interface it is asked through.
  QORBaseUnknown_var first;
  int code = 0;
  ASSERT_EQ(mapping->GetResult(QORBaseUnknown_var(static_cast<QORIExchangeOffsetSurface*>(&offset)), first, code), S_OK);
  EXPECT_EQ(KindOf(first), 1);
  EXPECT_EQ(code, QORExchangeMapping::kConstructed);
  QORIExchangeElement_var second = mapping->Construct(offsetElement);
  EXPECT_EQ(mapping->GetResult(offsetElement).Get(), first.Get());
  // PutResult replaces the writer and the code.
  mapping->PutResult(offsetElement, QORBaseUnknown_var(second), 1);
  mapping->GetResult(offsetElement, first, code);
  EXPECT_EQ(first.Get(), static_cast<QORBaseUnknown*>(second.Get()));
  EXPECT_EQ(code, 1);
  EXPECT_EQ(mapping->PutResult(nullptr, first, 1), S_FALSE);
  EXPECT_EQ(mapping->ResultCount(), 2u);

  // The free functions work on the installed mapping only.
  EXPECT_EQ(GetResult(offsetElement), nullptr);
  QORExchangeMapping::SetStaticMapping(mapping.Get());
  EXPECT_EQ(GetResult(offsetElement).Get(), first.Get());
  PutResult(planeElement, nullptr, 0);
  EXPECT_EQ(mapping->GetResult(planeElement, first, code), S_OK);
  EXPECT_EQ(code, 0);
  RemoveResults();
  EXPECT_EQ(mapping->ResultCount(), 0u);
  QORExchangeMapping::SetStaticMapping(nullptr);
  EXPECT_EQ(QORExchangeMapping::StaticMapping(), nullptr);
}

// A result is its element's alone and does not keep it: once the recorded point is released,
// points made after it, at its address too (the allocator hands that back first), have none.
TEST(ExchangeMapping, AReleasedElementsResultIsNoLaterElementsResult) {
  QORExchangeMapping_var mapping = QORMake<QORExchangeMapping>();
  const double p[3] = {0, 0, 0};
  const std::size_t before = QORBaseUnknown::LiveObjects();
  const void* address = nullptr;
  {
    QORVar<QORExchangeMemPoint> point = QORMake<QORExchangeMemPoint>(p);
    const QORBaseUnknown_var element(static_cast<QORIExchangePoint*>(point.Get()));
    mapping->PutResult(element, nullptr, 1);
    address = QORExchangeIdentity(element.Get());
  }
  EXPECT_EQ(QORBaseUnknown::LiveObjects(), before);  // the result held no reference
  EXPECT_EQ(mapping->ResultCount(), 1u);
  std::vector<QORVar<QORExchangeMemPoint>> later;
  for (int i = 0; i < 16; ++i) {
    later.push_back(QORMake<QORExchangeMemPoint>(p));
    const QORBaseUnknown_var element(static_cast<QORIExchangeProperty*>(later.back().Get()));
    QORBaseUnknown_var writer;
    int code = -1;
    EXPECT_EQ(mapping->GetResult(element, writer, code), S_FALSE)
        << i << (QORExchangeIdentity(element.Get()) == address ? " (at the released point's address)" : "");
    EXPECT_EQ(code, 0);
  }
  mapping->RemoveResults();
}

// Two mappings alive at once each keep their own result for the same element, through any of its
// interfaces, and one emptied or gone leaves the other's; a third mapping records the element anew.
TEST(ExchangeMapping, MappingsAliveTogetherKeepTheirOwnResults) {
  QORExchangeDesignBuilder design("two mappings");
  QORExchangeBodyBuilder b(design);
  QORExchangeMemPlane& plane = b.Plane({0, 0, 0}, {0, 0, 1});
  QORExchangeMemPlane& other = b.Plane({0, 0, 1}, {0, 0, 1});
  const QORBaseUnknown_var asSurface(static_cast<QORIExchangeSurface*>(&plane));
  const QORBaseUnknown_var asProperty(static_cast<QORIExchangeProperty*>(&plane));
  const QORBaseUnknown_var otherElement(static_cast<QORIExchangeSurface*>(&other));
  const auto codeIn = [](QORExchangeMapping* mapping, const QORBaseUnknown_var& element) {
    QORBaseUnknown_var writer;
    int code = -1;
    return mapping->GetResult(element, writer, code) == S_OK ? code : -1;
  };

  QORExchangeMapping_var first = QORMake<QORExchangeMapping>();
  auto second = std::make_unique<QORExchangeMapping_var>(QORMake<QORExchangeMapping>());
  first->PutResult(asSurface, nullptr, 1);
  (*second)->PutResult(asProperty, nullptr, 2);  // numbered by the first: kept aside
  (*second)->PutResult(otherElement, nullptr, 3);
  first->PutResult(otherElement, nullptr, 4);  // numbered by the second
  EXPECT_EQ(codeIn(first.Get(), asProperty), 1);
  EXPECT_EQ(codeIn(second->Get(), asSurface), 2);
  EXPECT_EQ(codeIn(first.Get(), otherElement), 4);
  EXPECT_EQ(codeIn(second->Get(), otherElement), 3);
  (*second)->PutResult(asSurface, nullptr, 5);  // replaces the second's own
  EXPECT_EQ(codeIn(first.Get(), asSurface), 1);
  EXPECT_EQ(codeIn(second->Get(), asProperty), 5);

  first->RemoveResults();
  EXPECT_EQ(codeIn(first.Get(), asSurface), -1);
  EXPECT_EQ(codeIn(second->Get(), asSurface), 5);
  EXPECT_EQ(codeIn(second->Get(), otherElement), 3);
  QORExchangeMapping_var third = QORMake<QORExchangeMapping>();
  third->PutResult(asSurface, nullptr, 6);
  EXPECT_EQ(codeIn(third.Get(), asProperty), 6);
  EXPECT_EQ(codeIn(second->Get(), asProperty), 5);
  second.reset();  // gone with its results
  EXPECT_EQ(codeIn(third.Get(), asSurface), 6);
  EXPECT_EQ(codeIn(third.Get(), otherElement), -1);
  first->PutResult(otherElement, nullptr, 7);
  EXPECT_EQ(codeIn(first.Get(), otherElement), 7);
  EXPECT_EQ(first->ResultCount(), 1u);
}

// The numbers an emptied mapping gave its elements name nothing in the mappings that reuse its
// chunks, smaller ones too.
TEST(ExchangeMapping, TheNumbersOfAnEmptiedMappingNameNothingLater) {
  std::vector<QORVar<QORExchangeMemPoint>> points;
  for (int i = 0; i < 300; ++i) {
    const double p[3] = {double(i), 0, 0};
    points.push_back(QORMake<QORExchangeMemPoint>(p));
  }
  const auto element = [&](int i) { return QORBaseUnknown_var(static_cast<QORIExchangePoint*>(points[i].Get())); };
  {
    QORExchangeMapping_var first = QORMake<QORExchangeMapping>();
    for (int i = 0; i < 300; ++i) first->PutResult(element(i), nullptr, 1);
    EXPECT_EQ(first->ResultCount(), 300u);
  }
  for (int round = 0; round < 2; ++round) {
    QORExchangeMapping_var later = QORMake<QORExchangeMapping>();
    later->PutResult(element(299 - round), nullptr, 2);
    for (int i = 0; i < 300; ++i) {
      QORBaseUnknown_var writer;
      int code = -1;
      EXPECT_EQ(later->GetResult(element(i), writer, code), i == 299 - round ? S_OK : S_FALSE) << round << " " << i;
    }
  }
}

// Many results: the table grows past its first sizes and chunks, each element keeps its own
// result whatever interface it is reached through, and a second record replaces the first.
TEST(ExchangeMapping, ManyResultsStayTheirElements) {
  QORExchangeMapping_var mapping = QORMake<QORExchangeMapping>();
  constexpr int kCount = 20000;
  std::vector<QORVar<QORExchangeMemPoint>> points;
  points.reserve(kCount);
  for (int i = 0; i < kCount; ++i) {
    const double p[3] = {double(i), 0, 0};
    points.push_back(QORMake<QORExchangeMemPoint>(p));
    mapping->PutResult(QORBaseUnknown_var(static_cast<QORIExchangePoint*>(points.back().Get())), nullptr, i % 7);
  }
  for (int i = 0; i < kCount; i += 3)
    mapping->PutResult(QORBaseUnknown_var(static_cast<QORIExchangeProperty*>(points[i].Get())), nullptr, 100 + i);
  EXPECT_EQ(mapping->ResultCount(), std::size_t(kCount));
  for (int i = 0; i < kCount; ++i) {
    QORBaseUnknown_var writer;
    int code = -1;
    ASSERT_EQ(mapping->GetResult(QORBaseUnknown_var(static_cast<QORIExchangeProperty*>(points[i].Get())), writer, code), S_OK);
    EXPECT_EQ(code, i % 3 == 0 ? 100 + i : i % 7) << i;
  }
  const double elsewhere[3] = {-1, 0, 0};
  QORVar<QORExchangeMemPoint> other = QORMake<QORExchangeMemPoint>(elsewhere);
  EXPECT_EQ(mapping->GetResult(QORBaseUnknown_var(static_cast<QORIExchangePoint*>(other.Get()))), nullptr);
  mapping->RemoveResults();
  EXPECT_EQ(mapping->ResultCount(), 0u);
  QORBaseUnknown_var writer;
  int code = 0;
  EXPECT_EQ(mapping->GetResult(QORBaseUnknown_var(static_cast<QORIExchangePoint*>(points[0].Get())), writer, code), S_FALSE);
}

TEST(ExchangeMapping, InstanceMappingRemembersInstancesUntilDeleted) {
  const double p[3] = {0, 0, 0};
  QORVar<QORExchangeMemPoint> point = QORMake<QORExchangeMemPoint>(p);
  auto* instance = reinterpret_cast<DXSdaiAppInstance*>(0x1234);
  const QORBaseUnknown_var element(static_cast<QORIExchangePoint*>(point.Get()));
  EXPECT_EQ(PutInstanceMapping(element, instance), S_OK);
  EXPECT_EQ(GetInstanceMapping(QORBaseUnknown_var(static_cast<QORIExchangeProperty*>(point.Get()))), instance);
  DeleteInstanceMapping();
  EXPECT_EQ(GetInstanceMapping(element), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Modeller keys of the STEP tools

TEST(ExchangeModellerKeys, TablesGeometryAndLookups) {
  QORStepTools::CleanMapping();
  const int table[] = {42, 0, 43, 1};
  EXPECT_EQ(QORStepTools::InitMapping(table, 4), 1);
  EXPECT_EQ(QORStepTools::InitMapping(table, 3), 0);
  EXPECT_EQ(QORStepTools::InitMapping(nullptr, 0), 0);
  EXPECT_TRUE(QORStepTools::ZorbGeometryKeyIdExists(42));
  EXPECT_FALSE(QORStepTools::ZorbGeometryKeyIdExists(44));
  EXPECT_FALSE(QORStepTools::GetIsGeometryFromAnnotationSetByZorbId(42));
  EXPECT_TRUE(QORStepTools::GetIsGeometryFromAnnotationSetByZorbId(43));

  QORBaseUnknown* faceElement = nullptr;
  {
    QORExchangeDesignBuilder design("keys");
    QORExchangeBodyBuilder b(design);
    b.Box({0, 0, 0}, {1, 1, 1});
    b.Faces()[3]->SetModelerId(42);
    faceElement = static_cast<QORIExchangeFace*>(b.Faces()[3].Get());
    // The modeller finds the element of a live design by its identifier.
    EXPECT_EQ(QORExchangeIdentity(QORStepTools::GetZorbGeoByZorbId(42).Get()), QORExchangeIdentity(faceElement));
    EXPECT_EQ(QORStepTools::GetZorbGeoByZorbId(7), nullptr);
    // Registered geometry comes first.
    auto* item = reinterpret_cast<DXSdaiAppInstance*>(0x10);
    const QORBaseUnknown_var other(static_cast<QORIExchangeFace*>(b.Faces()[0].Get()));
    QORStepTools::SetGeometry(42, item, other);
    EXPECT_EQ(QORStepTools::GetSTEPGeoByZorbId(42), item);
    EXPECT_EQ(QORStepTools::GetZorbGeoByZorbId(42).Get(), other.Get());
    QORStepTools::CleanMapping();
    EXPECT_EQ(QORStepTools::GetSTEPGeoByZorbId(42), nullptr);
    EXPECT_FALSE(QORStepTools::ZorbGeometryKeyIdExists(42));
  }
  // A design that is gone is no longer searched.
  EXPECT_EQ(QORStepTools::GetZorbGeoByZorbId(42), nullptr);
}

}  // namespace

namespace {

// A volume or shell the design gives no box for answers the box of its edges; a box the design
// gives wins.
TEST(ExchangeBody, AVolumeWithoutABoxAnswersTheBoxOfItsEdges) {
  QORExchangeDesignBuilder design("box");
  QORExchangeBodyBuilder b(design);
  b.Box({1, 2, 3}, {4, 6, 8});
  const double expected[2][3] = {{1, 2, 3}, {4, 6, 8}};
  for (QORExchangeMemElement* element : {static_cast<QORExchangeMemElement*>(b.Representation().volumes[0].Get()),
                                         static_cast<QORExchangeMemElement*>(b.Representation().shells[0].Get())}) {
    double corner[3];
    for (int c = 0; c < 2; ++c) {
      const int code = c ? QORIExchangeValidationProperties::kBoxMaximum : QORIExchangeValidationProperties::kBoxMinimum;
      ASSERT_EQ(element->GetValidationProperty(code, nullptr, corner), S_OK);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(corner[k], expected[c][k], 1e-12);
    }
  }
  QORExchangeMemVolume& volume = *b.Representation().volumes[0];
  volume.SetValidation({.box = std::array<double, 6>{0, 0, 0, 9, 9, 9}});
  double corner[3];
  ASSERT_EQ(volume.GetValidationProperty(QORIExchangeValidationProperties::kBoxMaximum, nullptr, corner), S_OK);
  EXPECT_EQ(corner[0], 9);
  // Neither gives a volume of its own.
  EXPECT_EQ(volume.GetValidationProperty(QORIExchangeValidationProperties::kVolume, nullptr, corner), E_FAIL);
}

}  // namespace
