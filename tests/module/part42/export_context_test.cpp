// The export context, the element writer base and the application-protocol interface: where a
// written item lands for each representation name and protocol (read back from the file with the
// schema check), what the writer template files, the IFC colour styling and its cache, and the
// process-wide holders.
#include <gtest/gtest.h>

#include <algorithm>

#include "QORDXError.h"
#include "QORExchangeMemBody.h"
#include "QORSTEPExportInterface.h"
#include "QORStepElement.h"
#include "QORStepExportHolders.h"
#include "QORStepShapeCreators.h"
#include "checks/StepNav.h"
#include "module/presentation/PresentationTestSupport.h"

namespace {

using presentationtest::MakeCube;
using presentationtest::SolidContext;

// A writer that writes a given item under a given representation name.
class FixedWriter final : public QORStepElement {
 public:
  FixedWriter(DXSdaiAppInstance* item, QORUnicodeString name, bool raise = false)
      : item_(item), name_(std::move(name)), raise_(raise) {}
  DXSdaiAppInstance* CreateInStep(QORBaseUnknown_var&, QORSTEPExportInterface*) override {
    if (raise_) throw QORDXError(QORDXError::kSdai, "refused");
    return item_;
  }
  QORUnicodeString GetRepName() override { return name_; }
  DXSdaiAppInstance* GetSdaiInstance() const override { return item_; }

 private:
  DXSdaiAppInstance* item_;
  QORUnicodeString name_;
  bool raise_;
};

class ExportContextTest : public creatortest::CreatorTest {
 protected:
  // The product of a model: its context and a shape representation holding a placement.
  void OpenProduct(const char* protocol) {
    DXSdaiModel*& m = Open(protocol);
    context_ = SolidContext(m);
    const double origin[3] = {0, 0, 0};
    DXSdaiAppInstance* point = QORSdaiCreatorHelper(m, "CARTESIAN_POINT").String("NAME", "").Reals("COORDINATES", origin).Instance();
    DXSdaiAppInstance* placement = QORSdaiCreatorHelper(m, "AXIS2_PLACEMENT_3D").String("NAME", "").Entity("LOCATION", point).Instance();
    shape_ = CreateSdaiShapeRepresentation(m, "part", placement, context_);
    export_ = QORMake<QORSTEPExportInterface>();
    ASSERT_EQ(export_->InitializeAsOutput(m, context_, shape_, nullptr), S_OK) << protocol;
  }
  DXSdaiAppInstance* Point(double x) {
    const double p[3] = {x, 0, 0};
    return QORSdaiCreatorHelper(model_, "CARTESIAN_POINT").String("NAME", "p").Reals("COORDINATES", p).Instance();
  }
  // Files `item` through the writer template, for an element that may be construction geometry.
  void File(DXSdaiAppInstance* item, const char* name, bool construction = false) {
    const double origin[3] = {0, 0, 0};
    auto element = QORMake<QORExchangeMemVertex>(origin);
    element->SetConstruction(construction);
    QORBaseUnknown_var handle(static_cast<QORIExchangeVertex*>(element.Get()));
    QORIExchangeInterface_var exchangeInterface(export_.Get());
    auto writer = QORMake<FixedWriter>(item, name);
    EXPECT_FALSE(writer->Create(handle, exchangeInterface));
  }

  DXSdaiAppInstance* context_ = nullptr;
  DXSdaiAppInstance* shape_ = nullptr;
  QORSTEPExportInterface_var export_;
};

std::vector<std::string> Names(const std::vector<const stepcheck::Instance*>& items) {
  std::vector<std::string> names;
  for (const stepcheck::Instance* i : items) names.push_back(i->Name());
  std::sort(names.begin(), names.end());
  return names;
}

// Every representation name under every protocol: AP203 fills its conformance-class
// representations, related once each to the product's; the other protocols the product's own
// representation, curves, surfaces and points inside one GEOMETRIC_SET and edges inside one
// EDGE_BASED_WIREFRAME_MODEL; construction geometry goes to the supplemental geometry where the
// schema has it; an unknown name files nothing.
TEST_F(ExportContextTest, FilesEachItemIntoTheRepresentationOfItsNameAndProtocol) {
  for (const char* protocol : {"AP203", "AP214", "AP242E1", "AP242E4"}) {
    SCOPED_TRACE(protocol);
    OpenProduct(protocol);
    const presentationtest::Cube cube = MakeCube(model_);
    DXSdaiAppInstance* shellModel =
        QORSdaiCreatorHelper(model_, "SHELL_BASED_SURFACE_MODEL")
            .String("NAME", "")
            .Members("SBSM_BOUNDARY", {QORSdaiCreatorHelper(model_, "OPEN_SHELL").String("NAME", "").Members("CFS_FACES", {cube.faces[0]}).Instance()})
            .Instance();
    DXSdaiAppInstance* edgeSet =
        QORSdaiCreatorHelper(model_, "CONNECTED_EDGE_SET").String("NAME", "").Members("CES_EDGES", {cube.edges[0]}).Instance();
    DXSdaiAppInstance* axes = QORSdaiCreatorHelper(model_, "AXIS2_PLACEMENT_3D").String("NAME", "axes").Entity("LOCATION", Point(9)).Instance();

    File(Point(1), QORStepElement::kGeometricallyBoundedSurface);
    File(Point(2), "SURFACE_CURVE");
    File(cube.solid, QORStepElement::kAdvancedBrep);
    File(edgeSet, QORStepElement::kEdgeBasedWireframe);
    File(shellModel, QORStepElement::kManifoldSurface);
    File(Point(3), QORStepElement::kManifoldSurface);  // no shell model: dropped under AP203
    File(axes, "GEOMETRICALLY_BOUNDED_WIREFRAME_SHAPE_REPRESENTATION");
    File(Point(4), "lower case");
    File(Point(5), "");
    File(nullptr, QORStepElement::kGeometricallyBoundedSurface);

    const stepcheck::File file = Write(protocol);
    const stepcheck::Navigator nav(file);
    const stepcheck::Instance& product = file.Get(shape_->GetInstanceId());
    const auto setOf = [&](const stepcheck::Instance& representation, const char* setType, const char* attr) {
      std::vector<const stepcheck::Instance*> members;
      for (const stepcheck::Instance* item : nav.Refs(representation, "ITEMS"))
        if (nav.IsKindOf(*item, setType)) {
          EXPECT_EQ(stepcheck::Text(nav.Attr(*item, "NAME")), "NONE");
          for (const stepcheck::Instance* member : nav.Refs(*item, attr)) members.push_back(member);
        }
      return members;
    };
    const bool ap203 = creatortest::IsAP203(protocol);
    if (ap203) {
      const auto relationships = file.ByEntity("SHAPE_REPRESENTATION_RELATIONSHIP");
      EXPECT_EQ(relationships.size(), 4u) << "one per conformance-class representation";
      std::vector<const stepcheck::Instance*> related;
      for (const stepcheck::Instance* r : relationships) {
        EXPECT_EQ(nav.Ref(*r, "REP_1"), &product);
        EXPECT_EQ(stepcheck::Text(nav.Attr(*r, "NAME")), " ");
        related.push_back(nav.Ref(*r, "REP_2"));
      }
      EXPECT_EQ(Names(related),
                (std::vector<std::string>{"ADVANCED_BREP_SHAPE_REPRESENTATION", "EDGE_BASED_WIREFRAME_SHAPE_REPRESENTATION",
                                          "GEOMETRICALLY_BOUNDED_SURFACE_SHAPE_REPRESENTATION",
                                          "MANIFOLD_SURFACE_SHAPE_REPRESENTATION"}));
      for (const stepcheck::Instance* r : related) EXPECT_EQ(stepcheck::Text(nav.Attr(*r, "NAME")), "NONE");
      const stepcheck::Instance& gbssr = *file.ByEntity("GEOMETRICALLY_BOUNDED_SURFACE_SHAPE_REPRESENTATION").at(0);
      EXPECT_EQ(setOf(gbssr, "GEOMETRIC_SET", "ELEMENTS").size(), 2u);
      EXPECT_EQ(nav.Refs(*file.ByEntity("ADVANCED_BREP_SHAPE_REPRESENTATION").at(0), "ITEMS").size(), 1u);
      EXPECT_EQ(nav.Refs(*file.ByEntity("MANIFOLD_SURFACE_SHAPE_REPRESENTATION").at(0), "ITEMS").size(), 1u);
      EXPECT_EQ(setOf(*file.ByEntity("EDGE_BASED_WIREFRAME_SHAPE_REPRESENTATION").at(0), "EDGE_BASED_WIREFRAME_MODEL",
                      "EBWM_BOUNDARY").size(), 1u);
      EXPECT_EQ(nav.Refs(product, "ITEMS").size(), 1u) << "only its placement";
    } else {
      EXPECT_TRUE(file.ByEntity("SHAPE_REPRESENTATION_RELATIONSHIP").empty());
      EXPECT_EQ(setOf(product, "GEOMETRIC_SET", "ELEMENTS").size(), 2u);
      EXPECT_EQ(setOf(product, "EDGE_BASED_WIREFRAME_MODEL", "EBWM_BOUNDARY").size(), 1u);
      // The placement, the solid, the shell model, the point under the manifold name, the set and
      // the wireframe model.
      EXPECT_EQ(nav.Refs(product, "ITEMS").size(), 6u);
    }
    const auto supplemental = file.ByEntity("CONSTRUCTIVE_GEOMETRY_REPRESENTATION");
    if (protocol == std::string_view("AP203")) {
      EXPECT_TRUE(supplemental.empty()) << "the first edition has no supplemental geometry";
    } else {
      ASSERT_EQ(supplemental.size(), 1u);
      EXPECT_EQ(stepcheck::Text(nav.Attr(*supplemental[0], "NAME")), "supplemental geometry");
      EXPECT_EQ(nav.Refs(*supplemental[0], "ITEMS"), std::vector<const stepcheck::Instance*>{&file.Get(axes->GetInstanceId())});
      const auto related = file.ByEntity("CONSTRUCTIVE_GEOMETRY_REPRESENTATION_RELATIONSHIP");
      ASSERT_EQ(related.size(), 1u);
      EXPECT_EQ(nav.Ref(*related[0], "REP_1"), &product);
    }
    for (const stepcheck::Instance* p : file.ByEntity("CARTESIAN_POINT")) {
      const double x = stepcheck::Numbers(nav.Attr(*p, "COORDINATES"))[0];
      if (stepcheck::Text(nav.Attr(*p, "NAME")) == "p" && (x == 4.0 || x == 5.0)) {
        EXPECT_TRUE(nav.UsedIn(*p).empty()) << "point " << x << " is filed nowhere";
      }
    }
    export_ = nullptr;
  }
}

// The lookup answers the representation an item of a name would go into, without making one.
TEST_F(ExportContextTest, LooksUpTheRepresentationOfANameWithoutMakingIt) {
  for (const char* protocol : {"AP203", "AP242E1"}) {
    SCOPED_TRACE(protocol);
    OpenProduct(protocol);
    EXPECT_EQ(export_->GetShapeRepresentation(QORStepElement::kGeometricallyBoundedSurface), nullptr);
    File(Point(1), QORStepElement::kGeometricallyBoundedSurface);
    DXSdaiAppInstance* found = export_->GetShapeRepresentation(QORStepElement::kGeometricallyBoundedSurface);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found == shape_, !creatortest::IsAP203(protocol));
    EXPECT_EQ(export_->GetShapeRepresentation("SURFACE"), nullptr) << "no lookup for 'S'";
    EXPECT_EQ(export_->GetShapeRepresentation(""), nullptr);
    EXPECT_EQ(export_->GetShapeRepresentation(QORStepElement::kAdvancedBrep) != nullptr, !creatortest::IsAP203(protocol));
    Write(protocol);
    export_ = nullptr;
  }
}

// The template: construction geometry goes to the supplemental geometry whatever the writer's
// name; errors of the platform are absorbed; without a context nothing is written.
TEST_F(ExportContextTest, TheWriterTemplateNamesFilesAndAbsorbsErrors) {
  OpenProduct("AP242E1");
  File(Point(1), QORStepElement::kGeometricallyBoundedSurface, /*construction=*/true);
  ASSERT_NE(export_->GetShapeRepresentation(QORStepElement::kConstructionGeometry), nullptr);
  EXPECT_EQ(export_->GetShapeRepresentation(QORStepElement::kGeometricallyBoundedSurface), nullptr)
      << "nothing went into a geometric set";

  QORBaseUnknown_var element;
  QORIExchangeInterface_var exchangeInterface(export_.Get()), none;
  auto raising = QORMake<FixedWriter>(Point(2), QORStepElement::kGeometricallyBoundedSurface, true);
  EXPECT_FALSE(raising->Create(element, exchangeInterface));
  auto writer = QORMake<FixedWriter>(Point(3), QORStepElement::kGeometricallyBoundedSurface);
  EXPECT_FALSE(writer->Create(element, none));
  EXPECT_EQ(export_->GetShapeRepresentation(QORStepElement::kGeometricallyBoundedSurface), nullptr);
  QORBaseUnknown_var info;
  EXPECT_EQ(writer->GetCreationInfo(info), E_NOINTERFACE);
  EXPECT_EQ(writer->SetCreationInfo(info), S_OK);
  Write("template");
}

// A context counts the representation items of its model; one given the product's shape
// representation leaves the model to its owner, one given a model alone deletes it.
TEST_F(ExportContextTest, CountsItemsAndOwnsOnlyAModelGivenAlone) {
  auto empty = QORMake<QORSTEPExportInterface>();
  int count = 0;
  EXPECT_EQ(empty->GetNbOfAllElements(count), S_OK);
  EXPECT_EQ(count, 100000);
  EXPECT_EQ(empty->Close(), S_OK) << "never initialised";

  OpenProduct("AP214");
  EXPECT_EQ(export_->GetNbOfAllElements(count), S_OK);
  EXPECT_EQ(count, 2) << "the point and the placement";
  export_ = nullptr;
  EXPECT_NE(repo_->FindModel(model_->GetName()), nullptr);

  DXSdaiModel* owned = repo_->CreateModel("Owned", QORStepTools::GetWriteSchemaName());
  auto owner = QORMake<QORSTEPExportInterface>();
  DXSdaiAggrInstance* items = nullptr;
  EXPECT_EQ(owner->InitializeAsOutput(owned, items), S_OK);
  owner = nullptr;
  EXPECT_EQ(repo_->FindModel("Owned"), nullptr);
}

// IFC colours: one style assignment per colour within a model (colours closer than 1e-11 are
// one), one styled item per item; a model never gets the styles of another; IFC4X3, which has no
// style assignment, styles with the surface style itself.
TEST_F(ExportContextTest, StylesIfcItemsWithOneAssignmentPerColourAndModel) {
  QORStepElement::InitializeIfcColors();
  auto writer = QORMake<FixedWriter>(nullptr, "");
  const auto ifcModel = [&](const char* schema) {
    DXSdaiModel*& m = Open(schema);
    auto context = QORMake<QORSTEPExportInterface>();
    context->InitializeAsOutput(m, nullptr, nullptr, nullptr);
    return context;
  };
  const auto point = [](DXSdaiModel* m) {
    const double p[3] = {1, 2, 3};
    return QORSdaiCreatorHelper(m, "IFCCARTESIANPOINT").Reals("COORDINATES", p).Instance();
  };
  {
    auto first = ifcModel("IFC4");
    DXSdaiModel* m = model_;
    EXPECT_EQ(writer->SetIfcGraphicProperty(first.Get(), point(m), 0.5, 0.25, 1.0, 0.0), 1);
    EXPECT_EQ(writer->SetIfcGraphicProperty(first.Get(), point(m), 0.5 + 1e-12, 0.25, 1.0, 0.0), 1);
    EXPECT_EQ(writer->SetIfcGraphicProperty(first.Get(), point(m), 0.5, 0.25, 1.0, 0.5), 1);
    EXPECT_EQ(QORStepElement::IfcStyleCount(), 2);
    EXPECT_EQ(writer->SetIfcGraphicProperty(nullptr, point(m), 0.5, 0.25, 1.0, 0.0), 0);
    const stepcheck::File file = Write("ifc_styles");
    EXPECT_EQ(file.ByEntity("IFCSTYLEDITEM").size(), 3u);
    EXPECT_EQ(file.ByEntity("IFCPRESENTATIONSTYLEASSIGNMENT").size(), 2u);
    EXPECT_EQ(file.ByEntity("IFCSURFACESTYLERENDERING").size(), 2u);
  }
  {
    auto second = ifcModel("IFC4");
    EXPECT_EQ(writer->SetIfcGraphicProperty(second.Get(), point(model_), 0.5, 0.25, 1.0, 0.0), 1);
    EXPECT_EQ(QORStepElement::IfcStyleCount(), 1) << "the other model's styles are not reused";
    const stepcheck::File file = Write("ifc_styles_second");
    EXPECT_EQ(file.ByEntity("IFCPRESENTATIONSTYLEASSIGNMENT").size(), 1u);
  }
  {
    // IFC4X3 has no style assignment: the styled item holds the surface style itself.
    auto add2 = ifcModel("IFC4X3_ADD2");
    EXPECT_EQ(writer->SetIfcGraphicProperty(add2.Get(), point(model_), 0.5, 0.25, 1.0, 0.0), 1);
    const stepcheck::File file = Write("ifc_styles_add2");
    EXPECT_EQ(file.ByEntity("IFCSURFACESTYLE").size(), 1u);
    EXPECT_EQ(file.ByEntity("IFCSTYLEDITEM").size(), 1u);
    // The no-colour marker styles nothing.
    EXPECT_EQ(writer->SetIfcGraphicProperty(add2.Get(), point(model_), 2.0, 2.0, 2.0, 2.0), 0);
  }
  QORStepElement::InitializeIfcColors();
  EXPECT_EQ(QORStepElement::IfcStyleCount(), 0);
}

TEST(ExportHolders, StartEmptyAndKeepWhatIsSet) {
  QORStep2D3DCurve* curve = QORStep2D3DCurve::GetInstance();
  ASSERT_EQ(curve, QORStep2D3DCurve::GetInstance());
  EXPECT_FALSE(curve->IsCurve2D());
  EXPECT_FALSE(curve->IsSameSense());
  for (short dimension : {0, 2, 3}) {
    curve->SetCurveDim(dimension);
    EXPECT_EQ(curve->IsCurve2D(), dimension == 2) << dimension;
  }
  curve->SetCurveDim(3);
  curve->SetSameSense(true);
  EXPECT_TRUE(curve->IsSameSense());
  curve->SetSameSense(false);

  QORStepExportBody* holder = QORStepExportBody::GetInstance();
  QORIExchangeBody_var body;
  EXPECT_EQ(holder->GetCurrentBodyForExport(body), S_OK);
  EXPECT_FALSE(body);
  auto made = QORMake<QORExchangeMemBody>();
  holder->SetCurrentBodyForExport(QORIExchangeBody_var(made.Get()));
  holder->GetCurrentBodyForExport(body);
  EXPECT_TRUE(body);
  holder->SetCurrentBodyForExport(nullptr);
  holder->GetCurrentBodyForExport(body);
  EXPECT_FALSE(body);
}

}  // namespace
