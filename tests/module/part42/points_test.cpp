// The vertex and point writers: what each writes and records for an element, the marker table,
// the reuse of written instances within their own model; and whole exports of lonely points,
// free points and vertices for every protocol in assembly modes 0, 2 and 6, read back by the
// schema check and OpenCASCADE; an interrupted export.
#include <array>
#include <climits>
#include <map>
#include <memory>
#include <set>

#include "QORDXGvp.h"
#include "QORDisplayAdvController.h"
#include "QORExchangeMapping.h"
#include "QORStepElementMapping.h"
#include "QORExchangeMemBody.h"
#include "QORSTEPExportInterface.h"
#include "QORStepPointMarkers.h"
#include "QORStepVertex.h"
#include "checks/OcctCheck.h"
#include "module/FileReadBack.h"
#include "module/part42/Part42TestSupport.h"
#include "module/presentation/PresentationTestSupport.h"

namespace {

namespace fs = std::filesystem;
using stepcheck::Navigator;
using stepcheck::Text;

// --- Writers on their own ------------------------------------------------------------------

class PointWriters : public presentationtest::PresentationTest {
 protected:
  void SetUp() override {
    PresentationTest::SetUp();
    QORStepTools::CreateWriteGeometryService();
    QORStepTools::CreateWriteTopologyService();
    mapping_ = QORMake<QORExchangeMapping>();
    InitializeP42Mapping(mapping_.Get());
    QORExchangeMapping::SetStaticMapping(mapping_.Get());
  }
  void TearDown() override {
    mapping_->RemoveResults();
    QORExchangeMapping::SetStaticMapping(nullptr);
    export_ = nullptr;
    QORStepTools::DeleteWriteGeometryService();
    QORStepTools::DeleteWriteTopologyService();
    PresentationTest::TearDown();
  }
  void OpenProduct(const char* protocol) {
    DXSdaiModel*& m = Open(protocol);
    context_ = presentationtest::SolidContext(m);
    const double origin[3] = {0, 0, 0};
    DXSdaiAppInstance* point = QORSdaiCreatorHelper(m, "CARTESIAN_POINT").String("NAME", "").Reals("COORDINATES", origin).Instance();
    DXSdaiAppInstance* placement = QORSdaiCreatorHelper(m, "AXIS2_PLACEMENT_3D").String("NAME", "").Entity("LOCATION", point).Instance();
    shape_ = CreateSdaiShapeRepresentation(m, "part", placement, context_);
    export_ = QORMake<QORSTEPExportInterface>();
    ASSERT_EQ(export_->InitializeAsOutput(m, context_, shape_, nullptr), S_OK);
  }
  static QORVar<QORExchangeMemVertex> Vertex(double x, double y, double z) {
    const double p[3] = {x, y, z};
    return QORMake<QORExchangeMemVertex>(p);
  }
  static int Code(QORBaseUnknown* element) {
    QORBaseUnknown_var writer;
    int code = -99;
    return GetResult(QORBaseUnknown_var(element), writer, code) == S_OK ? code : -99;
  }

  QORExchangeMapping_var mapping_;
  DXSdaiAppInstance* context_ = nullptr;
  DXSdaiAppInstance* shape_ = nullptr;
  QORSTEPExportInterface_var export_;
};

TEST(PointMarkers, OneTableServesThePointsAndTheTessellatedPointSets) {
  const std::map<int, std::string> host = {{-1, "X"}, {0, "X"},      {1, "X"},   {2, "X"},   {3, "plus"},
                                           {4, "circle"}, {5, "circle"}, {6, "dot"}, {7, "square"}, {8, "asterisk"},
                                           {9, "dot"}, {10, "dot"}, {11, "X"}};
  for (const auto& [type, marker] : host) EXPECT_EQ(QORStepVertex::MappingPointType(type), marker) << type;
  // The tessellated codes: the same table one lower.
  const std::map<int, std::string> tessellated = {{1, "X"}, {2, "plus"}, {3, "circle"}, {4, "circle"}, {5, "dot"},
                                                  {6, "square"}, {7, "asterisk"}, {8, "dot"}, {9, "dot"}, {10, "X"}};
  for (const auto& [code, marker] : tessellated) EXPECT_EQ(GetPointMarkerName(code), marker) << code;
  EXPECT_STREQ(GetPointMarkerName(INT_MAX), "X");
}

// Each writer records the code it earned: written only with its entity in the model.
TEST_F(PointWriters, RecordTheCodeEachElementEarned) {
  OpenProduct("AP214");
  auto vertex = Vertex(1, 2, 3);
  auto construction = Vertex(4, 5, 6);
  construction->SetConstruction(true).SetName("axis origin");
  const double xyz[3] = {7, 8, 9};
  auto point = QORMake<QORExchangeMemPoint>(xyz);

  QORStepVertex* vertexWriter = nullptr;
  const auto vertexCase = [&](QORBaseUnknown* element, QORSTEPExportInterface* context) {
    QORBaseUnknown_var handle(element);
    QORIExchangeElement_var writer = QORStepElement::ConstructWriter(QORBaseUnknown_var(vertex.Get()));
    vertexWriter = dynamic_cast<QORStepVertex*>(QORStepElement::WriterOf(QORBaseUnknown_var(writer.Get())));
    return vertexWriter ? vertexWriter->CreateInStep(handle, context) : nullptr;
  };
  DXSdaiAppInstance* written = vertexCase(static_cast<QORIExchangeVertex*>(vertex.Get()), export_.Get());
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->GetEntityName(), "VERTEX_POINT");
  EXPECT_EQ(vertexWriter->GetSdaiInstance(), written);
  EXPECT_EQ(Code(static_cast<QORIExchangeVertex*>(vertex.Get())), QORStepElement::kWritten);
  DXSdaiAppInstance* named = vertexCase(static_cast<QORIExchangeVertex*>(construction.Get()), export_.Get());
  ASSERT_NE(named, nullptr);

  // Not a vertex, no model: not written.
  EXPECT_EQ(vertexCase(static_cast<QORIExchangePoint*>(point.Get()), export_.Get()), nullptr);
  EXPECT_EQ(Code(static_cast<QORIExchangePoint*>(point.Get())), QORStepElement::kNotWritten);
  auto noModel = QORMake<QORSTEPExportInterface>();
  auto other = Vertex(0, 0, 1);
  EXPECT_EQ(vertexCase(static_cast<QORIExchangeVertex*>(other.Get()), noModel.Get()), nullptr);
  EXPECT_EQ(Code(static_cast<QORIExchangeVertex*>(other.Get())), QORStepElement::kNotWritten);

  // A tessellated vertex under polyhedral geometry: its tessellated form is not built yet, and it
  // is not reported written.
  ASSERT_EQ(QORStepSettings::Instance().Set("polyhedral", "1"), S_OK);
  QORStepOptions::CreateCurrentOptions();
  auto polyhedral = QORMake<QORSTEPExportInterface>();
  polyhedral->InitializeAsOutput(model_, context_, shape_, nullptr);
  auto tessellated = Vertex(0, 1, 0);
  tessellated->SetTessellated(true);
  EXPECT_EQ(vertexCase(static_cast<QORIExchangeVertex*>(tessellated.Get()), polyhedral.Get()), nullptr);
  EXPECT_EQ(Code(static_cast<QORIExchangeVertex*>(tessellated.Get())), QORStepElement::kNotWritten);
  polyhedral = nullptr;
  QORStepOptions::DeleteCurrentOptions();

  // The lonely point records only its failures (the body driver records the rest).
  auto lonely = QORMake<QORStepVertex>();
  QORBaseUnknown_var pointAsElement(static_cast<QORIExchangePoint*>(point.Get()));
  EXPECT_EQ(lonely->CreateInStepPoint(pointAsElement, export_.Get()), nullptr);
  auto unwritten = Vertex(2, 2, 2);
  QORBaseUnknown_var unwrittenHandle(static_cast<QORIExchangeVertex*>(unwritten.Get()));
  EXPECT_EQ(lonely->CreateInStepPoint(unwrittenHandle, noModel.Get()), nullptr);
  EXPECT_EQ(Code(static_cast<QORIExchangeVertex*>(unwritten.Get())), QORStepElement::kNotWritten);

  // The free point: written unnamed and reported; a vertex given to it is not.
  auto pointWriter = QORMake<QORStepPoint>();
  QORBaseUnknown_var pointHandle(static_cast<QORIExchangePoint*>(point.Get()));
  DXSdaiAppInstance* free = pointWriter->CreateInStep(pointHandle, export_.Get());
  ASSERT_NE(free, nullptr);
  EXPECT_EQ(pointWriter->GetSdaiInstance(), nullptr);
  EXPECT_EQ(Code(static_cast<QORIExchangePoint*>(point.Get())), QORStepElement::kWritten);
  QORBaseUnknown_var vertexHandle(static_cast<QORIExchangeVertex*>(other.Get()));
  EXPECT_EQ(pointWriter->CreateInStep(vertexHandle, export_.Get()), nullptr);

  const stepcheck::File file = Write("codes");
  const Navigator nav(file);
  EXPECT_EQ(creatortest::Render(file.Get(written->GetInstanceId())),
            "VERTEX_POINT(''," + creatortest::Ref(written->GetAttr("VERTEX_GEOMETRY").GetInstance()) + ")");
  EXPECT_EQ(Text(nav.Attr(*nav.Ref(file.Get(written->GetInstanceId()), "VERTEX_GEOMETRY"), "NAME")), "Vertex");
  EXPECT_EQ(Text(nav.Attr(*nav.Ref(file.Get(named->GetInstanceId()), "VERTEX_GEOMETRY"), "NAME")), "axis origin");
  EXPECT_EQ(creatortest::Render(file.Get(free->GetInstanceId())), "CARTESIAN_POINT('',(7.,8.,9.))");
  EXPECT_TRUE(file.ByEntity("TESSELLATED_VERTEX_POINT").empty());
}

// A written instance is reused only within its own model and only when its writer did not
// record a failure.
TEST_F(PointWriters, ReuseAnInstanceOnlyWithinItsOwnModel) {
  OpenProduct("AP214");
  auto vertex = Vertex(1, 2, 3);
  QORBaseUnknown_var handle(static_cast<QORIExchangeVertex*>(vertex.Get()));
  EXPECT_EQ(QORStepElement::ReusableInstance(handle, export_.Get()), nullptr) << "nothing written yet";
  QORIExchangeElement_var writer = QORStepElement::ConstructWriter(handle);
  auto* vertexWriter = dynamic_cast<QORStepVertex*>(QORStepElement::WriterOf(QORBaseUnknown_var(writer.Get())));
  ASSERT_NE(vertexWriter, nullptr);
  DXSdaiAppInstance* written = vertexWriter->CreateInStep(handle, export_.Get());
  EXPECT_EQ(QORStepElement::ReusableInstance(handle, export_.Get()), written);

  QORSTEPExportInterface_var first = export_;
  OpenProduct("AP214");
  EXPECT_EQ(QORStepElement::ReusableInstance(handle, export_.Get()), nullptr) << "another model";
  PutResult(handle, QORBaseUnknown_var(writer.Get()), QORStepElement::kNotWritten);
  EXPECT_EQ(QORStepElement::ReusableInstance(handle, first.Get()), nullptr) << "recorded as failed";
  first = nullptr;
}

// The lonely point: a CARTESIAN_POINT named after the element with its marker style (the
// host's marker, "X" when it has none), its layer, its invisibility and its groups, composed into
// the running validation properties.
TEST_F(PointWriters, ALonelyPointCarriesItsStyleLayerInvisibilityAndGroups) {
  for (const char* protocol : {"AP203", "AP214", "AP242E1"}) {
    SCOPED_TRACE(protocol);
    OpenProduct(protocol);
    AllocateColourExported();
    QORDXGvp::InitLastGeometricProperties();
    auto styled = Vertex(1, 2, 3);
    styled->SetName("p1").SetColour(1, 0, 0).SetMarkerType(8).SetLayer(5).AddGroup("pins");
    auto hidden = Vertex(4, 5, 6);
    hidden->SetName("p2").SetShow(false);
    auto writer = QORMake<QORStepVertex>();
    QORBaseUnknown_var first(static_cast<QORIExchangeVertex*>(styled.Get()));
    QORBaseUnknown_var second(static_cast<QORIExchangeVertex*>(hidden.Get()));
    DXSdaiAppInstance* p1 = writer->CreateInStepPoint(first, export_.Get());
    DXSdaiAppInstance* p2 = writer->CreateInStepPoint(second, export_.Get());
    ASSERT_TRUE(p1 && p2);
    export_->StoreElement(p1, QORStepElement::kGeometricallyBoundedSurface);
    export_->StoreElement(p2, QORStepElement::kGeometricallyBoundedSurface);
    double box[6];
    QORDXGvp::GetLastGeometricProperties().GetBoundingBox(box);
    EXPECT_EQ(std::vector<double>(box, box + 6), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    CreateMDGPROfListOfSIEdgeWire(model_, context_);
    DeleteColourExported();
    QORStepVisibilityMngr::CloseSdaiModel(model_);

    const stepcheck::File file = Write(protocol);
    const Navigator nav(file);
    const stepcheck::Instance& point1 = file.Get(p1->GetInstanceId());
    const stepcheck::Instance& point2 = file.Get(p2->GetInstanceId());
    EXPECT_EQ(creatortest::Render(point1), "CARTESIAN_POINT('p1',(1.,2.,3.))");
    if (creatortest::IsAP203(protocol)) {
      EXPECT_TRUE(nav.UsedIn(point1).size() == 1u) << "the first edition of AP203 has no presentation: the point alone";
    } else {
      const auto markerOf = [&](const stepcheck::Instance& point) {
        const auto styles = nav.Users(point, "STYLED_ITEM", "ITEM");
        EXPECT_EQ(styles.size(), 1u);
        if (styles.empty()) return std::string();
        const stepcheck::Instance* assignment = nav.Refs(*styles[0], "STYLES").at(0);
        const stepcheck::Instance* style = nav.Refs(*assignment, "STYLES").at(0);
        EXPECT_EQ(style->Name(), "POINT_STYLE");
        return Text(nav.Attr(*nav.Ref(*style, "MARKER"), "NAME"));
      };
      EXPECT_EQ(markerOf(point1), "asterisk");
      EXPECT_EQ(markerOf(point2), "X");
      const auto layers = nav.Users(point1, "PRESENTATION_LAYER_ASSIGNMENT", "ASSIGNED_ITEMS");
      ASSERT_EQ(layers.size(), 1u);
      EXPECT_EQ(Text(nav.Attr(*layers[0], "NAME")), "5");
      EXPECT_EQ(nav.Users(point1, "APPLIED_GROUP_ASSIGNMENT", "ITEMS").size(), 1u);
      const auto invisible = file.ByEntity("INVISIBILITY");
      ASSERT_EQ(invisible.size(), 1u);
      const auto hiddenItems = nav.Refs(*invisible[0], "INVISIBLE_ITEMS");
      ASSERT_EQ(hiddenItems.size(), 1u);
      EXPECT_EQ(nav.Ref(*hiddenItems[0], "ITEM"), &point2);
    }
    export_ = nullptr;
  }
}

// A vertex filed with the geometry goes into a geometric set as its point, the only member of
// its kind a geometric set holds.
TEST_F(PointWriters, AVertexIsFiledIntoAGeometricSetByItsPoint) {
  for (const char* protocol : {"AP203", "AP242E2"}) {
    SCOPED_TRACE(protocol);
    OpenProduct(protocol);
    auto vertex = Vertex(1, 2, 3);
    QORBaseUnknown_var handle(static_cast<QORIExchangeVertex*>(vertex.Get()));
    QORIExchangeInterface_var exchangeInterface(export_.Get());
    QORIExchangeElement_var writer = QORStepElement::ConstructWriter(handle);
    ASSERT_TRUE(writer);
    writer->Create(handle, exchangeInterface);
    const stepcheck::File file = Write(protocol);
    const Navigator nav(file);
    const auto sets = file.ByEntity("GEOMETRIC_SET");
    ASSERT_EQ(sets.size(), 1u);
    const auto members = nav.Refs(*sets[0], "ELEMENTS");
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(creatortest::Render(*members[0]), "CARTESIAN_POINT('Vertex',(1.,2.,3.))");
    export_ = nullptr;
  }
}

// --- Whole exports -------------------------------------------------------------------------

using PointsExport = part42test::Part42Export;

// The pins: a body of three lonely points (one styled on a layer, one hidden, one construction
// geometry), a free point and a free vertex.
QORExchangeDesignBuilder Pins() {
  QORExchangeDesignBuilder design("pins");
  auto& pins = design.AddProduct("pins");
  QORExchangeBodyBuilder b(pins, "pins rep");
  QORExchangeMemBody& body = b.Body();
  body.AddLonelyPoint(static_cast<QORExchangeMemVertex&>(
      b.Vertex({1, 2, 3}).SetName("p1").SetColour(1, 0, 0).SetMarkerType(8).SetLayer(5)));
  body.AddLonelyPoint(static_cast<QORExchangeMemVertex&>(b.Vertex({4, 5, 6}).SetName("p2").SetShow(false)));
  body.AddLonelyPoint(static_cast<QORExchangeMemVertex&>(b.Vertex({7, 8, 9}).SetName("p3").SetConstruction(true)));
  b.AddItem(body);
  b.AddItem(b.Point({10, 11, 12}));
  b.AddItem(b.Vertex({13, 14, 15}));
  design.AddRoot(pins);
  return design;
}

TEST_F(PointsExport, LonelyPointsFreePointsAndVerticesInEveryProtocolAndMode) {
  for (const char* protocol : {"AP203", "AP214", "AP242E1", "AP242E2", "AP242E3", "AP242E4"})
    for (int mode : {0, 2, 6}) {
      SCOPED_TRACE(std::string(protocol) + " mode " + std::to_string(mode));
      Reset();
      Set("protocol", protocol);
      Set("assembly_mode", std::to_string(mode));
      // The hidden point too: the body driver leaves hidden elements out otherwise.
      Set("hidden_bodies", "1");
      const std::string folder = std::string(protocol) + "_" + std::to_string(mode);
      fs::create_directories(Path(folder));
      QORExchangeDesignBuilder design = Pins();
      ASSERT_EQ(Export(design, folder + "/pins.stp"), S_OK) << Messages();
      EXPECT_EQ(Messages().find("could not be exported"), std::string::npos) << Messages();

      // The file that holds the points.
      std::string name;
      for (const auto& entry : fs::directory_iterator(Path(folder)))
        if (readback::ReadAll(entry.path()).find("'p1'") != std::string::npos) name = entry.path().filename().string();
      ASSERT_FALSE(name.empty());
      const stepcheck::File file = Read(folder + "/" + name);
      const Navigator nav(file);
      std::map<std::string, const stepcheck::Instance*> points;
      for (const stepcheck::Instance* p : file.ByEntity("CARTESIAN_POINT")) points[Text(nav.Attr(*p, "NAME"))] = p;
      ASSERT_TRUE(points.count("p1") && points.count("p2") && points.count("p3") && points.count("Vertex"));

      // p1, p2, the free point and the vertex's point in one geometric set of the representation
      // that serves curves, surfaces and points, linked to the product's shape.
      const auto sets = file.ByEntity("GEOMETRIC_SET");
      ASSERT_EQ(sets.size(), 1u);
      const auto members = nav.Refs(*sets[0], "ELEMENTS");
      EXPECT_EQ(members.size(), 4u);
      for (const char* member : {"p1", "p2", "Vertex"})
        EXPECT_NE(std::find(members.begin(), members.end(), points[member]), members.end()) << member;
      const auto holders = nav.Users(*sets[0], "SHAPE_REPRESENTATION", "ITEMS");
      ASSERT_EQ(holders.size(), 1u);
      const stepcheck::Instance* product = holders[0];
      if (creatortest::IsAP203(protocol)) {
        EXPECT_EQ(holders[0]->Name(), "GEOMETRICALLY_BOUNDED_SURFACE_SHAPE_REPRESENTATION");
        const auto relationships = nav.Users(*holders[0], "SHAPE_REPRESENTATION_RELATIONSHIP", "REP_2");
        ASSERT_EQ(relationships.size(), 1u);
        product = nav.Ref(*relationships[0], "REP_1");
      }
      ASSERT_NE(product, nullptr);
      EXPECT_EQ(nav.Users(*product, "SHAPE_DEFINITION_REPRESENTATION", "USED_REPRESENTATION").size(), 1u)
          << "linked to the product";

      // Marker styles and the hidden point, where the protocol has presentation.
      if (!creatortest::IsAP203(protocol)) {
        for (const auto& [point, marker] : {std::pair{"p1", "asterisk"}, std::pair{"p2", "X"}}) {
          const auto styled = nav.Users(*points[point], "STYLED_ITEM", "ITEM");
          ASSERT_EQ(styled.size(), 1u) << point;
          const stepcheck::Instance* style = nav.Refs(*nav.Refs(*styled[0], "STYLES").at(0), "STYLES").at(0);
          EXPECT_EQ(Text(nav.Attr(*nav.Ref(*style, "MARKER"), "NAME")), marker);
        }
        EXPECT_EQ(file.ByEntity("INVISIBILITY").size(), 1u);
      }
      // The construction point goes to the supplemental geometry where the schema has it.
      if (std::string_view(protocol) != "AP203") {
        const auto supplemental = file.ByEntity("CONSTRUCTIVE_GEOMETRY_REPRESENTATION");
        ASSERT_EQ(supplemental.size(), 1u);
        EXPECT_EQ(nav.Refs(*supplemental[0], "ITEMS"), std::vector<const stepcheck::Instance*>{points["p3"]});
      }

      const stepcheck::OcctReport occt = stepcheck::RunOcctCheck(Path(folder + "/" + name).string());
      // OpenCASCADE reads a marker only as the enumeration MARKER_TYPE and refuses the
      // PRE_DEFINED_MARKER that the schema allows as well: that one refusal is its own.
      for (const stepcheck::OcctMessage& fail : occt.fails)
        EXPECT_TRUE(fail.type == "StepVisual_PointStyle" &&
                    fail.message.find("(marker) : Entity has illegal type") != std::string::npos &&
                    file.Get(std::uint64_t(fail.entity)).Params().size() > 1 &&
                    nav.Ref(file.Get(std::uint64_t(fail.entity)), "MARKER")->Name() == "PRE_DEFINED_MARKER")
            << fail.type << " #" << fail.entity << ": " << fail.message;
      for (const auto& p : {std::array<double, 3>{1, 2, 3}, {4, 5, 6}, {10, 11, 12}, {13, 14, 15}})
        EXPECT_TRUE(occt.HasPoint(p[0], p[1], p[2])) << p[0] << " " << p[1] << " " << p[2];
    }
}

// Under IFC (design transfer view, where exact geometry is tried) the point writers write
// through the IFC geometry writer service: the free point and the vertex become
// IFCCARTESIANPOINTs of the product's body, and the file stays valid.
TEST_F(PointsExport, UnderIfcPointsAreIfcPoints) {
  for (const char* schema : {"IFC2X3", "IFC4"}) {
    SCOPED_TRACE(schema);
    Reset();
    QORExchangeErr::CreateInstance()->Clear();
    Set("protocol", schema);
    Set("ifc_design_transfer_view", "1");
    QORExchangeDesignBuilder design = Pins();
    const std::string name = std::string("pins_") + schema + ".ifc";
    ASSERT_EQ(Export(design, name), S_OK);
    const stepcheck::File file = Read(name);
    std::set<std::vector<double>> points;
    for (const stepcheck::Instance* p : file.ByEntity("IFCCARTESIANPOINT")) points.insert(stepcheck::Numbers(p->Param(0)));
    EXPECT_TRUE(points.contains({10, 11, 12}));
    EXPECT_TRUE(points.contains({13, 14, 15}));
    EXPECT_TRUE(file.ByEntity("CARTESIAN_POINT").empty());
  }
}

// An export interrupted while its geometry is written stops, answers the failure and leaves no
// output file.
TEST_F(PointsExport, AnInterruptedExportLeavesNoFile) {
  QORExchangeDesignBuilder design("dots");
  auto& dots = design.AddProduct("dots");
  QORExchangeBodyBuilder b(dots, "dots rep");
  for (int i = 0; i < 300; ++i) b.AddItem(b.Point({double(i), 0, 0}));
  design.AddRoot(dots);
  QORDisplayAdvController controller;
  int steps = 0;
  controller.SetCallback([&steps](const QORDisplayAdvController& c) {
    // Once the geometry of the representation is under way.
    if (c.GetText() == "dots rep" && ++steps == 5) const_cast<QORDisplayAdvController&>(c).RequestInterrupt();
  });
  QORDisplayAdvController::SetCurrentController(&controller);
  const HRESULT hr = Export(design, "dots.stp");
  QORDisplayAdvController::SetCurrentController(nullptr);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_FALSE(fs::exists(Path("dots.stp")));
  EXPECT_TRUE(fs::is_empty(dir_));
}

}  // namespace
