#pragma once
// Fixture of the body-export tests: a part's model with its context, product, shape
// representation and export context, the presentation registries and writer services of a save,
// and the element mapping installed as a representation document installs it. The bodies of a
// boundary representation are written through the mapping's body driver, the file is checked
// against the schema, and OpenCASCADE reads it back.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "QORDXGvp.h"
#include "QORExchangeBodyBuilder.h"
#include "QORExchangeMapping.h"
#include "QORIExchangeGeometry.h"
#include "QORISDAIWriteGeometry.h"
#include "QORISDAIWriteTopology.h"
#include "QORReport.h"
#include "QORSTEPExportInterface.h"
#include "QORStepElement.h"
#include "QORStepElementMapping.h"
#include "QORStepExportHolders.h"
#include "QORStepGeometryCreators.h"
#include "QORStepOptions.h"
#include "QORStepProductCreators.h"
#include "QORStepShapeCreators.h"
#include "QORStepTopologyCreators.h"
#include "checks/OcctCheck.h"
#include "checks/StepNav.h"
#include "module/presentation/PresentationTestSupport.h"

namespace bodytest {

using P3 = QORExchangeBodyBuilder::P3;

// The module's mapping, as a representation document fills it.
inline QORExchangeMapping_var MakeMapping() {
  auto mapping = QORMake<QORExchangeMapping>();
  InitializeP42Mapping(mapping.Get());
  return mapping;
}

class BodyTest : public presentationtest::PresentationTest {
 protected:
  void SetUp() override {
    PresentationTest::SetUp();
    ASSERT_EQ(QORStepTools::CreateWriteGeometryService(), S_OK);
    ASSERT_EQ(QORStepTools::CreateWriteTopologyService(), S_OK);
    QORReportAdapter::CreateInstance();
    QORDXGvp::InitLastGeometricProperties();
  }
  void TearDown() override {
    QORExchangeMapping::SetStaticMapping(nullptr);
    mapping_ = nullptr;
    export_ = nullptr;
    QORStepExportBody::GetInstance()->SetCurrentBodyForExport(nullptr);
    QORStepTools::CleanMapping();
    QORStepOptions::DeleteCurrentOptions();
    QORReportAdapter::DeleteInstance();
    EXPECT_EQ(QORStepTools::DeleteWriteTopologyService(), S_OK);
    EXPECT_EQ(QORStepTools::DeleteWriteGeometryService(), S_OK);
    PresentationTest::TearDown();
  }

  // A new part of `protocol` to write into, with the settings given as key and value pairs
  // already set (the options are made from them).
  void OpenPart(const char* protocol, std::initializer_list<std::pair<const char*, const char*>> settings = {}) {
    DXSdaiModel*& m = Open(protocol);
    for (const auto& [key, value] : settings) ASSERT_EQ(QORStepSettings::Instance().Set(key, value), S_OK) << key;
    QORStepOptions::CreateCurrentOptions();
    // The registries start anew for each representation, as its document starts them.
    DeleteColourExported();
    AllocateColourExported();
    QORStepGroups::CloseExport();
    QORStepGroups::InitExport();
    QORStepLayer::InitExport();
    MiseAJoursTabBrep();
    context_ = presentationtest::SolidContext(m);
    const creatortest::ProductStructure product = creatortest::MakeProduct(m, "part");
    DXSdaiAggrInstance* items = nullptr;
    shape_ = CreateSdaiShapeRepresentation(m, "part", items, context_);
    // The product's placement, as the product writer puts it there.
    const double origin[3] = {0, 0, 0}, z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
    items->AddMember(CreateSdaiAxis2Placement3D(m, "", origin, z, x));
    definitionShape_ = CreateSdaiProductDefinitionShape(m, "", "", product.definition);
    CreateSdaiShapeDefinitionRepresentation(m, definitionShape_, shape_);
    export_ = QORMake<QORSTEPExportInterface>();
    ASSERT_EQ(export_->InitializeAsOutput(m, context_, shape_, definitionShape_), S_OK);
    mapping_ = MakeMapping();
    QORExchangeMapping::SetStaticMapping(mapping_.Get());
  }

  // Writes every body of the representation (or those given) through its writer from the
  // mapping, as the transcription does.
  void WriteBodies(QORExchangeMemBoundaryRepresentation& representation) {
    std::vector<QORExchangeMemBody*> bodies;
    for (const auto& body : representation.bodies) bodies.push_back(body.Get());
    WriteBodies(bodies);
  }
  void WriteBodies(const std::vector<QORExchangeMemBody*>& bodies) {
    QORIExchangeInterface_var exchangeInterface(export_.Get());
    for (QORExchangeMemBody* body : bodies) {
      QORBaseUnknown_var element(static_cast<QORIExchangeSurfaceBody*>(body));
      QORIExchangeElement_var writer = QORStepElement::ConstructWriter(element);
      ASSERT_TRUE(writer);
      writer->Create(element, exchangeInterface);
      QORStepExportBody::GetInstance()->SetCurrentBodyForExport(nullptr);
    }
  }

  // The result code recorded for an element, -2 when none.
  static int ResultOf(QORExchangeMemElement& element) {
    QORBaseUnknown_var writer;
    int code = -2;
    return ::GetResult(QORBaseUnknown_var(static_cast<QORIExchangeProperty*>(&element)), writer, code) == S_OK ? code
                                                                                                               : -2;
  }

  // OpenCASCADE's report of the file written last.
  stepcheck::OcctReport ReadBack(const std::string& name) {
    return stepcheck::RunOcctCheck((dir_ / (name + ".stp")).string());
  }

  DXSdaiAppInstance* context_ = nullptr;
  DXSdaiAppInstance* shape_ = nullptr;
  DXSdaiAppInstance* definitionShape_ = nullptr;
  QORSTEPExportInterface_var export_;
  QORExchangeMapping_var mapping_;
};

// The validation values of a box from `lo` to `hi`.
inline QORExchangeValidationData BoxValidation(P3 lo, P3 hi) {
  const double a = hi[0] - lo[0], b = hi[1] - lo[1], c = hi[2] - lo[2];
  QORExchangeValidationData v;
  v.volume = a * b * c;
  v.area = 2 * (a * b + b * c + a * c);
  v.centre = std::array<double, 3>{(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
  v.box = std::array<double, 6>{lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
  return v;
}

// A tetrahedron of straight edges from the origin to (a, 0, 0), (0, a, 0) and (0, 0, a), faces
// turned outwards, as one volume of a new body. With `open` its edge from the first corner to the
// second has no end vertex.
struct Tetrahedron {
  QORExchangeMemBody* body = nullptr;
  QORExchangeMemVolume* volume = nullptr;
  QORExchangeMemShell* shell = nullptr;
  std::vector<QORExchangeMemFace*> faces;
  std::vector<QORExchangeMemEdge*> edges;  // 01, 02, 03, 12, 13, 23
};
inline Tetrahedron MakeTetrahedron(QORExchangeBodyBuilder& b, double a, bool open = false) {
  const P3 p[4] = {P3{0, 0, 0}, P3{a, 0, 0}, P3{0, a, 0}, P3{0, 0, a}};
  QORExchangeMemVertex* v[4];
  for (int i = 0; i < 4; ++i) v[i] = &b.Vertex(p[i]);
  Tetrahedron t;
  constexpr int kEnds[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  for (int k = 0; k < 6; ++k) {
    const P3& from = p[kEnds[k][0]];
    const P3& to = p[kEnds[k][1]];
    QORExchangeMemLine& line = b.Line(from, {to[0] - from[0], to[1] - from[1], to[2] - from[2]});
    t.edges.push_back(
        &b.Edge(&line, v[kEnds[k][0]], open && k == 0 ? nullptr : v[kEnds[k][1]], std::array<double, 2>{0.0, 1.0}));
  }
  auto use = [&](int k, bool reversed) { return QORExchangeBodyBuilder::Use(*t.edges[k], reversed); };
  struct Side {
    P3 origin, normal, x;
    std::vector<QORExchangeEdgeUseData> loop;
  };
  const Side sides[4] = {
      {p[0], {0, 0, -1}, {0, 1, 0}, {use(1, false), use(3, true), use(0, true)}},
      {p[0], {0, -1, 0}, {1, 0, 0}, {use(0, false), use(4, false), use(2, true)}},
      {p[0], {-1, 0, 0}, {0, 0, 1}, {use(2, false), use(5, true), use(1, true)}},
      {p[1], {1, 1, 1}, {-1, 1, 0}, {use(3, false), use(5, false), use(4, true)}},
  };
  for (const Side& side : sides) t.faces.push_back(&b.Face(&b.Plane(side.origin, side.normal, side.x), {side.loop}));
  t.shell = &b.Shell(t.faces);
  t.volume = &b.Volume({t.shell});
  t.body = &b.Body();
  t.body->AddVolume(*t.volume);
  return t;
}

inline bool Near(double a, double b, double relative = 1e-6) {
  return std::fabs(a - b) <= relative * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// The shape or sub-shape of that kind OpenCASCADE coloured so (red, green, blue, alpha), null when
// none.
inline const stepcheck::OcctStyled* FindStyled(const stepcheck::OcctReport& occt, std::string_view type,
                                               std::array<double, 4> colour) {
  for (const stepcheck::OcctStyled& s : occt.styled)
    if (s.type == type && s.coloured &&
        std::equal(colour.begin(), colour.end(), s.colour.begin(),
                   [](double a, double b) { return std::fabs(a - b) < 1e-3; }))
      return &s;
  return nullptr;
}

// What OpenCASCADE reads of the coloured block (the shipped design coloured-part.json): a red
// opaque solid on layer 3 in group "solids"; its top face blue, its front face 60 % transparent in
// the solid's colour, its right face green and half transparent; faces in groups "visible faces"
// and "see-through". A face has no layer and no invisibility of its own: the host's layers of
// the faces and its hidden face are not written.
inline void ExpectColouredBlock(const stepcheck::OcctReport& occt) {
  EXPECT_TRUE(occt.fails.empty()) << occt.FailText();
  EXPECT_TRUE(occt.valid);
  const stepcheck::OcctStyled* solid = FindStyled(occt, "SOLID", {0.8, 0.1, 0.1, 1.0});
  ASSERT_NE(solid, nullptr) << "red opaque solid";
  EXPECT_EQ(solid->layers, std::vector<std::string>{"3"});
  EXPECT_NE(FindStyled(occt, "FACE", {0, 0, 1, 1}), nullptr) << "blue top";
  // The front face sets its opacity alone: it keeps the solid's colour.
  EXPECT_NE(FindStyled(occt, "FACE", {0.8, 0.1, 0.1, 0.4}), nullptr) << "see-through front";
  EXPECT_NE(FindStyled(occt, "FACE", {0, 0.8, 0, 0.5}), nullptr) << "green half-transparent right";
  for (const stepcheck::OcctStyled& s : occt.styled) {
    if (s.type != "FACE") continue;
    EXPECT_TRUE(s.visible) << "a hidden face";
    EXPECT_TRUE(s.layers.empty()) << "a face on layer " << s.layers.front();
  }
  EXPECT_EQ(occt.layers, std::vector<std::string>{"3"});
  std::map<std::string, std::vector<std::string>> groups;
  for (const stepcheck::OcctGroup& g : occt.groups) groups[g.name] = g.items;
  EXPECT_EQ(groups["solids"], std::vector<std::string>{"SOLID"});
  EXPECT_EQ(groups["visible faces"], (std::vector<std::string>{"FACE", "FACE"}));
  EXPECT_EQ(groups["see-through"], std::vector<std::string>{"FACE"});
}

}  // namespace bodytest
