// The representation output document through whole exports: elements that no writer handles are
// counted as not written and the export goes on and says so; the user properties of a product
// with a representation are written once; what an import opened is closed also when the
// semantic-PMI writer is missing (the save then fails); geometrical sets and user features become
// shape aspects and instanced features.
#include <algorithm>

#include "QORExchangeMemBody.h"
#include "QORSTEPOutputDocGeo.h"
#include "module/part42/Part42TestSupport.h"

namespace {

using part42test::Part42Export;
namespace fs = std::filesystem;
using stepcheck::Navigator;
using stepcheck::Text;

class RepresentationDocument : public Part42Export {};

std::vector<std::string> Names(const Navigator& nav, const std::vector<const stepcheck::Instance*>& instances,
                               std::string_view attribute = "NAME") {
  std::vector<std::string> names;
  for (const stepcheck::Instance* i : instances) names.push_back(Text(nav.Attr(*i, attribute)));
  std::sort(names.begin(), names.end());
  return names;
}

// A structure (which no writer handles) as the only element: it is recorded and reported as not
// written, the sink says how many of the representation's elements were lost, and the file is
// still written.
TEST_F(RepresentationDocument, AnElementWithoutWriterIsCountedNotWrittenAndTheExportGoesOn) {
  QORExchangeDesignBuilder design("plate");
  auto& plate = design.AddProduct("plate");
  QORExchangeBodyBuilder b(plate, "plate rep");
  QORExchangeMemBodyStructure& lost = b.Structure("GS", "lost");
  b.AddItem(lost);
  design.AddRoot(plate);
  ASSERT_EQ(Export(design, "plate.stp"), S_OK);
  Read("plate.stp");
  EXPECT_NE(Messages().find("1 of the 1 elements of representation plate rep could not be exported"), std::string::npos)
      << Messages();
  const QORIExchangeProperty* property = static_cast<QORIExchangeProperty*>(&lost);
  EXPECT_EQ(QORReportAdapter::GetInstance()->GetPropertyCount(property, 0), 1);
  EXPECT_EQ(QORReportAdapter::GetInstance()->GetPropertyCount(property, 1), 0);
}

// The user properties of a part with a representation are written once in a file, in every
// assembly mode: into the file that holds its geometry (and, in modes 5 and 6, the save's own copy
// into the root file).
TEST_F(RepresentationDocument, WritesTheUserPropertiesOfAProductWithARepresentationOnce) {
  for (int mode : {0, 2, 3, 5, 6}) {
    SCOPED_TRACE(mode);
    Reset();
    Set("assembly_mode", std::to_string(mode));
    QORExchangeDesignBuilder design("rack");
    auto& bolt = design.AddProduct("bolt");
    bolt.AddRepresentation("BoundaryRepresentation", "bolt");
    bolt.AddUserProperty("painted", "true", "boolean");
    bolt.AddUserProperty("grade", "8.8", "string");
    auto& rack = design.AddProduct("rack");
    rack.AddInstance(bolt, "bolt.1", "Bolt");
    rack.AddInstance(bolt, "bolt.2", "Bolt");
    design.AddRoot(rack);
    const std::string folder = "mode" + std::to_string(mode);
    fs::create_directories(Path(folder));
    ASSERT_EQ(Export(design, folder + "/rack.stp"), S_OK);
    const std::string geometryFile = mode == 0 ? "rack.stp" : "bolt_Rep.stp";
    for (const auto& entry : fs::directory_iterator(Path(folder))) {
      const std::string name = entry.path().filename().string();
      const stepcheck::File file = Read(folder + "/" + name);
      const Navigator nav(file);
      int painted = 0;
      for (const stepcheck::Instance* p : file.ByEntity("PROPERTY_DEFINITION"))
        if (Text(nav.Attr(*p, "NAME")) == "painted") {
          ++painted;
          EXPECT_EQ(Text(nav.Attr(*p, "DESCRIPTION")), "user defined attribute");
          const stepcheck::Instance* definition = nav.Ref(*p, "DEFINITION");
          ASSERT_NE(definition, nullptr);
          EXPECT_EQ(Text(nav.Attr(*nav.Ref(*nav.Ref(*definition, "FORMATION"), "OF_PRODUCT"), "ID")), "bolt");
        }
      EXPECT_LE(painted, 1) << name;
      if (name == geometryFile) {
        EXPECT_EQ(painted, 1) << name;
      }
    }
    // The document that closes the part's own file reports it.
    const bool reported =
        QORReportAdapter::GetInstance()->GetText().ToUTF8().find("Creation of the representation of bolt") != std::string::npos;
    EXPECT_EQ(reported, mode >= 2);
    QORReportAdapter::GetInstance()->Clear();
  }
}

// The table by which a product gets its user properties once belongs to one save: saves of the
// same design in a row each write every product's properties, and the table never holds more
// than one save's products (it grew with every save before).
TEST_F(RepresentationDocument, TheProductsWithUserPropertiesAreRememberedForOneSave) {
  const auto build = [](QORExchangeDesignBuilder& design) {
    auto& rack = design.AddProduct("rack");
    for (const char* id : {"bolt", "nut"}) {
      auto& part = design.AddProduct(id);
      part.AddRepresentation("BoundaryRepresentation", id);
      part.AddUserProperty("grade", "8.8", "string");
      rack.AddInstance(part, std::string(id) + ".1", id);
    }
    design.AddRoot(rack);
  };
  for (int save = 1; save <= 3; ++save) {
    SCOPED_TRACE(save);
    QORExchangeDesignBuilder design("rack");
    build(design);
    const std::string name = "rack" + std::to_string(save) + ".stp";
    ASSERT_EQ(Export(design, name), S_OK);
    const stepcheck::File file = Read(name);
    const Navigator nav(file);
    std::vector<std::string> owners;
    for (const stepcheck::Instance* p : file.ByEntity("PROPERTY_DEFINITION"))
      if (Text(nav.Attr(*p, "NAME")) == "grade")
        owners.push_back(Text(nav.Attr(*nav.Ref(*nav.Ref(*nav.Ref(*p, "DEFINITION"), "FORMATION"), "OF_PRODUCT"), "ID")));
    std::sort(owners.begin(), owners.end());
    EXPECT_EQ(owners, (std::vector<std::string>{"bolt", "nut"}));
    EXPECT_EQ(QORSTEPOutputDocGeo::CountProductsWithUserProperties(), 2u);
  }
}

// With semantic annotations asked for and no semantic-PMI writer on this platform, the import
// fails and so does the save, which writes no file; yet what the import opened is closed: the
// next export of the design, without semantic annotations, finds nothing of it left and writes
// the attribute validation property once.
TEST_F(RepresentationDocument, ClosesWhatItOpenedWhenTheSemanticWriterIsMissing) {
  const auto build = [](QORExchangeDesignBuilder& design) {
    auto& plate = design.AddProduct("plate");
    plate.AddUserProperty("mass", "2.5", "string");
    QORExchangeBodyBuilder b(plate, "plate rep");
    b.AddItem(b.Structure("GS", "lost"));
    design.AddRoot(plate);
  };
  Set("protocol", "AP242E1");
  Set("semantic_annotations", "1");
  QORExchangeDesignBuilder failing("plate");
  build(failing);
  EXPECT_EQ(Export(failing, "failed.stp"), E_FAIL);
  EXPECT_FALSE(fs::exists(Path("failed.stp")));

  Set("semantic_annotations", "0");
  QORExchangeDesignBuilder design("plate");
  build(design);
  ASSERT_EQ(Export(design, "plate.stp"), S_OK);
  const stepcheck::File file = Read("plate.stp");
  const Navigator nav(file);
  EXPECT_EQ(Names(nav, file.ByEntity("PROPERTY_DEFINITION")),
            (std::vector<std::string>{"attribute validation property", "mass"}));
}

// The one body's structures: "GS" and "OGS" as shape aspects, "UdfFeature" as an instanced
// feature (where the protocol has it), each with a property definition and a shape
// representation of its items; a parent relates to its child sets; a structure of another type
// gives nothing but its children; empty sets share one placement; a set none of whose elements
// was written holds that placement too.
TEST_F(RepresentationDocument, WritesGeometricalSetsAndUserFeatures) {
  for (const char* protocol : {"AP203", "AP214", "AP242E4"}) {
    SCOPED_TRACE(protocol);
    Reset();
    Set("protocol", protocol);
    QORExchangeDesignBuilder design("plate");
    auto& plate = design.AddProduct("plate");
    QORExchangeBodyBuilder b(plate, "plate rep");
    QORExchangeMemBody& body = b.Body();
    auto& outer = b.Structure("GS", "outer");
    auto& inner = b.Structure("OGS", "inner");
    auto& feature = b.Structure("UdfFeature", "hole");
    auto& other = b.Structure("Folder", "folder");
    auto& nested = b.Structure("GS", "nested");
    auto& empty = b.Structure("GS", "empty");
    outer.AddChild(inner);
    other.AddChild(nested);
    inner.AddElement(b.Structure("GS", "unwritten"));
    body.AddStructure(outer).AddStructure(feature).AddStructure(other).AddStructure(empty);
    b.AddItem(body);
    design.AddRoot(plate);
    ASSERT_EQ(Export(design, "plate.stp"), S_OK);
    const stepcheck::File file = Read("plate.stp");
    const Navigator nav(file);

    const bool features = std::string_view(protocol) != "AP203";
    std::vector<std::string> aspects = {"empty", "inner", "nested", "outer"};
    if (features) aspects.insert(aspects.begin() + 1, "hole");
    EXPECT_EQ(Names(nav, nav.OfType("SHAPE_ASPECT"), "SHAPE_ASPECT.NAME"), aspects);
    if (features) {
      ASSERT_EQ(file.ByEntity("INSTANCED_FEATURE").size(), 1u);
    }
    const stepcheck::Instance* placement = nullptr;
    for (const stepcheck::Instance* aspect : nav.OfType("SHAPE_ASPECT")) {
      SCOPED_TRACE(Text(nav.Attr(*aspect, "SHAPE_ASPECT.NAME")));
      EXPECT_EQ(Text(nav.Attr(*aspect, "SHAPE_ASPECT.DESCRIPTION")), "Velmora Geometric Set");
      const auto definitions = nav.Users(*aspect, "PROPERTY_DEFINITION", "DEFINITION");
      ASSERT_EQ(definitions.size(), 1u);
      const auto links = nav.Users(*definitions[0], "SHAPE_DEFINITION_REPRESENTATION", "DEFINITION");
      ASSERT_EQ(links.size(), 1u);
      const auto items = nav.Refs(*nav.Ref(*links[0], "USED_REPRESENTATION"), "ITEMS");
      ASSERT_EQ(items.size(), 1u) << "nothing was written for the elements: the shared placement";
      if (!placement) placement = items[0];
      EXPECT_EQ(items[0], placement);
      EXPECT_EQ(items[0]->Name(), "AXIS2_PLACEMENT_3D");
    }
    const auto relationships = file.ByEntity("SHAPE_ASPECT_RELATIONSHIP");
    ASSERT_EQ(relationships.size(), 1u) << "outer holds inner; nested belongs to no set";
    EXPECT_EQ(Text(nav.Attr(*relationships[0], "NAME")), "outer Relationship");
    EXPECT_EQ(Text(nav.Attr(*nav.Ref(*relationships[0], "RELATING_SHAPE_ASPECT"), "NAME")), "outer");
    EXPECT_EQ(Text(nav.Attr(*nav.Ref(*relationships[0], "RELATED_SHAPE_ASPECT"), "NAME")), "inner");
  }
}

// A set holding lonely elements of the body lists the items written for them, and only those: a
// wire's composite curve, a lonely edge's wire of one edge, a lonely point (of another body, in an
// export of its own, since a body is written as one kind of content).
TEST_F(RepresentationDocument, AGeometricalSetListsTheItemsOfItsLonelyElements) {
  struct Items {
    std::string set;
    std::vector<std::string> items;  // entity and name of each, sorted
  };
  const auto itemsOf = [](const stepcheck::File& file) {
    const Navigator nav(file);
    std::vector<Items> sets;
    for (const stepcheck::Instance* aspect : nav.OfType("SHAPE_ASPECT")) {
      Items entry{Text(nav.Attr(*aspect, "SHAPE_ASPECT.NAME")), {}};
      for (const stepcheck::Instance* definition : nav.Users(*aspect, "PROPERTY_DEFINITION", "DEFINITION"))
        for (const stepcheck::Instance* link : nav.Users(*definition, "SHAPE_DEFINITION_REPRESENTATION", "DEFINITION"))
          for (const stepcheck::Instance* item : nav.Refs(*nav.Ref(*link, "USED_REPRESENTATION"), "ITEMS"))
            entry.items.push_back(item->Name() + " " + Text(nav.Attr(*item, "NAME")));
      std::sort(entry.items.begin(), entry.items.end());
      sets.push_back(entry);
    }
    std::sort(sets.begin(), sets.end(), [](const Items& a, const Items& b) { return a.set < b.set; });
    return sets;
  };
  for (const char* protocol : {"AP203", "AP214", "AP242E4"}) {
    SCOPED_TRACE(protocol);
    Reset();
    Set("protocol", protocol);
    {
      QORExchangeDesignBuilder design("frame");
      auto& frame = design.AddProduct("frame");
      QORExchangeBodyBuilder b(frame, "frame rep");
      QORExchangeMemVertex& a = b.Vertex({0, 0, 0});
      QORExchangeMemVertex& c = b.Vertex({10, 0, 0});
      QORExchangeMemVertex& d = b.Vertex({10, 10, 0});
      QORExchangeMemWire& route = b.Wire({b.Use(b.LineEdge(a, c)), b.Use(b.LineEdge(c, d))});
      route.SetName("route");
      QORExchangeMemWire& other = b.Wire({b.Use(b.LineEdge(d, a))});
      other.SetName("other");
      QORExchangeMemEdge& segment = b.LineEdge(b.Vertex({0, 20, 0}), b.Vertex({10, 20, 0}));
      segment.SetName("segment");
      QORExchangeMemBody& body = b.Body();
      body.AddLonelyWire(route).AddLonelyWire(other).AddLonelyEdge(segment);
      body.AddStructure(b.Structure("GS", "routes").AddElement(route));
      body.AddStructure(b.Structure("GS", "edges").AddElement(segment));
      b.AddItem(body);
      design.AddRoot(frame);
      ASSERT_EQ(Export(design, "frame.stp"), S_OK) << Messages();
      const std::vector<Items> sets = itemsOf(Read("frame.stp"));
      ASSERT_EQ(sets.size(), 2u);
      EXPECT_EQ(sets[0].set, "edges");
      EXPECT_EQ(sets[0].items, std::vector<std::string>{"COMPOSITE_CURVE segment"});
      EXPECT_EQ(sets[1].set, "routes");
      EXPECT_EQ(sets[1].items, std::vector<std::string>{"COMPOSITE_CURVE route"});
    }
    {
      QORExchangeDesignBuilder design("marks");
      auto& part = design.AddProduct("marks");
      QORExchangeBodyBuilder b(part, "marks rep");
      QORExchangeMemVertex& mark = b.Vertex({0, 0, 0});
      mark.SetName("mark");
      QORExchangeMemVertex& other = b.Vertex({5, 0, 0});
      other.SetName("other");
      QORExchangeMemBody& body = b.Body();
      body.AddLonelyPoint(mark).AddLonelyPoint(other);
      body.AddStructure(b.Structure("OGS", "marked").AddElement(mark));
      b.AddItem(body);
      design.AddRoot(part);
      ASSERT_EQ(Export(design, "marks.stp"), S_OK) << Messages();
      const std::vector<Items> sets = itemsOf(Read("marks.stp"));
      ASSERT_EQ(sets.size(), 1u);
      EXPECT_EQ(sets[0].items, std::vector<std::string>{"CARTESIAN_POINT mark"});
    }
  }
}

// Geometrical sets are written only when the settings manage them, and only for one body.
TEST_F(RepresentationDocument, WritesNoGeometricalSetWhenNotManagedOrForTwoBodies) {
  for (bool twoBodies : {false, true}) {
    Reset();
    if (!twoBodies) Set("geometrical_sets", "0");
    QORExchangeDesignBuilder design("plate");
    auto& plate = design.AddProduct("plate");
    QORExchangeBodyBuilder b(plate, "plate rep");
    QORExchangeMemBody& body = b.Body();
    body.AddStructure(b.Structure("GS", "set"));
    b.AddItem(body);
    if (twoBodies) b.AddItem(b.Body());
    ASSERT_EQ(Export(design, "plate.stp"), S_OK);
    EXPECT_TRUE(Read("plate.stp").ByEntity("SHAPE_ASPECT").empty()) << twoBodies;
  }
}

}  // namespace
