// Validation properties of the AP242 XML product structure: numeric quality properties, part
// view bounding boxes with their coordinate spaces, assembly centroids and child counts, written,
// checked against the schemas and read back.
#include <algorithm>
#include <array>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "QORBrylToStep.h"
#include "QORExchangeDesign.h"
#include "QORExchangeDesignFile.h"
#include "QORExchangeErr.h"
#include "QORExchangeMemory.h"
#include "QORMathTransformation.h"
#include "QORStepOptions.h"
#include "QORStepXMLWriterPS.h"
#include "QORTie.h"
#include "XmlTestSupport.h"
#include "module/ScopedEnv.h"
#include "checks/StepCheck.h"
#include "checks/StepNav.h"
#include "checks/XsdCheck.h"

namespace {

namespace fs = std::filesystem;

// The elements of the data container by uid.
std::map<std::string, const xmlcheck::Element*> ByUid(const xmlcheck::Document& doc) {
  std::map<std::string, const xmlcheck::Element*> byUid;
  for (const xmlcheck::Element& e : doc.root.Child("DataContainer")->children) byUid[e.AttrOr("uid")] = &e;
  return byUid;
}

// The part view of the part of that identifier, as written.
const xmlcheck::Element* ViewOf(const xmlcheck::Document& doc, const std::string& partId) {
  for (const xmlcheck::Element& e : doc.root.Child("DataContainer")->children) {
    if (e.name != "Part") continue;
    const xmlcheck::Element* id = e.Child("Id");
    const xmlcheck::Element* identifier = id ? id->Child("Identifier") : nullptr;
    if ((id && id->AttrOr("id") == partId) || (identifier && identifier->AttrOr("id") == partId))
      return e.Child("Versions")->Child("PartVersion")->Child("Views")->Child("PartView");
  }
  return nullptr;
}

// A numerical quality value as read back: its name, value text, unit name and the identifier and
// type of its property definition.
struct QualityValue {
  std::string name, value, unit, definitionId, definitionType;
  bool operator==(const QualityValue&) const = default;
};

struct QualityAssignment {
  std::string classification;  // the class string of its classification
  std::vector<QualityValue> values;
};

std::vector<QualityAssignment> QualityAssignments(const xmlcheck::Document& doc, const xmlcheck::Element& holder) {
  const auto byUid = ByUid(doc);
  std::vector<QualityAssignment> found;
  for (const xmlcheck::Element* pva : holder.ChildrenNamed("PropertyValueAssignment")) {
    QualityAssignment a;
    if (const xmlcheck::Element* c = pva->Child("ClassifiedAs"))
      a.classification = byUid.at(c->Child("Classification")->AttrOr("uidRef"))->Child("Class")->Child("ClassString")->text;
    for (const xmlcheck::Element* v : pva->Child("AssignedPropertyValues")->ChildrenNamed("PropertyValue")) {
      if (v->AttrOr("xsi:type") != "n0:NumericalValue") continue;
      const xmlcheck::Element* definition = byUid.at(v->Child("Definition")->Child("PropertyDefinition")->AttrOr("uidRef"));
      a.values.push_back({v->Child("Name")->Child("CharacterString")->text, v->Child("ValueComponent")->text,
                          byUid.at(v->Child("Unit")->AttrOr("uidRef"))->Child("Name")->Child("ClassString")->text,
                          definition->Child("Id")->AttrOr("id"),
                          definition->Child("PropertyType")->Child("ClassString")->text});
    }
    found.push_back(a);
  }
  return found;
}

int Count(const xmlcheck::Document& doc, const std::string& name) {
  int n = 0;
  for (const xmlcheck::Element& e : doc.root.Child("DataContainer")->children) n += e.name == name;
  return n;
}

class XmlValidationProperties : public xmltest::XmlTest {
 protected:
  // The file checked against the schema of the level and for its references.
  xmlcheck::Document Read(const std::string& name, int level) {
    const xmlcheck::Validation v = xmlcheck::ValidateAgainstSchema(Path(name), level);
    EXPECT_TRUE(v.valid) << v.output;
    const xmlcheck::Document doc = xmlcheck::ReadFile(Path(name));
    EXPECT_EQ(xmlcheck::CheckReferences(doc), std::vector<std::string>{});
    return doc;
  }
};

// Two assignments on two views share the document's one property definition per kind and its one
// unit "each"; values come in key order, and a second kind gets a definition of its own.
TEST_F(XmlValidationProperties, QualityPropertiesShareTheirDefinitionAndUnit) {
  Set("xml_schema", "QORSTEPXML_AP242Ed1TC1");
  QORExchangeDesignBuilder b("q");
  auto& a = b.AddProduct("a", "A", "A");
  auto& c = b.AddProduct("c", "A", "C");
  b.Build();
  auto writer = QORMake<QORStepXMLWriterPS>();
  ASSERT_EQ(writer->Init(), S_OK);
  QORStepXMLNode viewA, viewC;
  writer->WritePart(QORIExchangeProduct_var(&a), "a", viewA);
  writer->WritePart(QORIExchangeProduct_var(&c), "c", viewC);
  EXPECT_EQ(writer->WriteQualityProperties(viewA, "validation properties", "assembly validation property",
                                           {{"number of children", "3"}, {"a count", "7"}}),
            S_OK);
  EXPECT_EQ(writer->WriteQualityProperties(viewC, "validation properties", "assembly validation property",
                                           {{"number of children", "0"}}),
            S_OK);
  EXPECT_EQ(writer->WriteQualityProperties(viewC, "validation properties", "kinematic validation property",
                                           {{"number of links", "2"}}),
            S_OK);
  writer->SetFileName("q.stpx");
  ASSERT_EQ(writer->Save(dir_.string().c_str()), S_OK);

  const xmlcheck::Document doc = Read("q.stpx", 1);
  const std::string avp = "assembly validation property";
  const std::vector<QualityAssignment> onA = QualityAssignments(doc, *ViewOf(doc, "a"));
  ASSERT_EQ(onA.size(), 1u);
  EXPECT_EQ(onA[0].classification, "validation properties");
  EXPECT_EQ(onA[0].values, (std::vector<QualityValue>{{"a count", "7", "each", "quality property", avp},
                                                      {"number of children", "3", "each", "quality property", avp}}));
  const std::vector<QualityAssignment> onC = QualityAssignments(doc, *ViewOf(doc, "c"));
  ASSERT_EQ(onC.size(), 2u);
  EXPECT_EQ(onC[1].values, (std::vector<QualityValue>{
                               {"number of links", "2", "each", "quality property", "kinematic validation property"}}));
  EXPECT_EQ(Count(doc, "PropertyDefinition"), 2);
  int eachUnits = 0;
  for (const xmlcheck::Element& e : doc.root.Child("DataContainer")->children)
    eachUnits += e.name == "Unit" && e.Child("Name")->Child("ClassString")->text == "each";
  EXPECT_EQ(eachUnits, 1);
}

// The definition of an identifier and type is made once per document; its uid is handed back.
TEST_F(XmlValidationProperties, APropertyDefinitionIsMadeOncePerIdentifierAndType) {
  const auto s = xmltest::Service();
  QORDXUnicodeString first, again, other;
  EXPECT_EQ(s->CreatePropertyDefinition("quality property", "assembly validation property", first), S_OK);
  EXPECT_EQ(s->CreatePropertyDefinition("quality property", "assembly validation property", again), S_OK);
  EXPECT_EQ(s->CreatePropertyDefinition("quality property", "kinematic validation property", other), S_OK);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  EXPECT_TRUE(first.ToUTF8().starts_with("PD__")) << first;
  const xmlcheck::Element written = xmltest::Written(s->GetDataContainerNode());
  int definitions = 0;
  for (const xmlcheck::Element* d : written.ChildrenNamed("PropertyDefinition")) {
    ++definitions;
    EXPECT_EQ(d->Child("Id")->AttrOr("id"), "quality property");
  }
  EXPECT_EQ(definitions, 2);
}

// ---- Whole exports

const fs::path kDesigns = fs::path(__FILE__).parent_path() / "../../../examples/designs";
constexpr const char* kLevels[] = {"QORSTEPXML_AP242Ed1", "QORSTEPXML_AP242Ed1TC1", "QORSTEPXML_AP242Ed3",
                                   "QORSTEPXML_AP242Ed4"};

QORDXDesign DesignNamed(const std::string& name) {
  if (name == "demo") return BuildBuiltInDesign("demo");
  std::string error;
  QORDXDesign design = LoadDesignFile((kDesigns / (name + ".json")).string(), error);
  EXPECT_TRUE(design) << error;
  return design;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The text without the elements that open with `open` (up to their first `close`).
std::string Without(std::string text, const std::string& open, const std::string& close) {
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
    const std::size_t end = text.find(close, at);
    if (end == std::string::npos) break;
    text.erase(at, end + close.size() - at);
  }
  return text;
}

using Box = std::array<double, 6>;  // minimum x, y, z, maximum x, y, z

// The box of the eight corners of `box` moved by the instance's placement (its matrix row by row).
Box Moved(const Box& box, const QORIExchangeProductInstance_var& instance) {
  double m[9], t[3];
  EXPECT_EQ(instance->GetPosition(m, t), S_OK);
  Box out{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  for (int corner = 0; corner < 8; ++corner) {
    const double p[3] = {box[corner & 1 ? 3 : 0], box[corner & 2 ? 4 : 1], box[corner & 4 ? 5 : 2]};
    for (int i = 0; i < 3; ++i) {
      const double v = m[3 * i] * p[0] + m[3 * i + 1] * p[1] + m[3 * i + 2] * p[2] + t[i];
      out[i] = std::min(out[i], v);
      out[i + 3] = std::max(out[i + 3], v);
    }
  }
  return out;
}

// The box each product of the design should carry: its document's header box, united with the
// moved boxes of the products it places; none for a product where neither gives one.
std::map<std::string, Box> ExpectedBoxes(const QORDXDesign& design) {
  auto& memory = *dynamic_cast<QORExchangeMemInputDocument*>(QORGetImplObject(design.Get()));
  std::map<std::string, Box> boxes;
  std::function<std::optional<Box>(QORExchangeMemProduct&)> boxOf = [&](QORExchangeMemProduct& product) {
    std::optional<Box> box;
    if (product.HasDocument() && product.DocumentHeader().hasBox) {
      box.emplace();
      std::copy(product.DocumentHeader().box, product.DocumentHeader().box + 6, box->begin());
    }
    for (const QORExchangeMemProductInstance_var& instance : product.Instances()) {
      const std::optional<Box> child = boxOf(instance->Product());
      if (!child) continue;
      const Box moved = Moved(*child, QORIExchangeProductInstance_var(instance.Get()));
      if (!box) {
        box = moved;
        continue;
      }
      for (int i = 0; i < 3; ++i) (*box)[i] = std::min((*box)[i], moved[i]), (*box)[i + 3] = std::max((*box)[i + 3], moved[i + 3]);
    }
    if (box) boxes[product.Identifier().ToUTF8()] = *box;
    return box;
  };
  for (const QORExchangeMemProduct_var& product : memory.DesignProducts()) boxOf(*product);
  return boxes;
}

// The product boxes of a Part 21 file by product identifier: the two "bounding box corner point"
// points of each product's "geometric validation property".
std::map<std::string, Box> Part21Boxes(const std::string& path) {
  const stepcheck::File file = stepcheck::ReadFile(path);
  EXPECT_TRUE(stepcheck::Check(file).empty());
  const stepcheck::Navigator nav(file);
  std::map<std::string, std::vector<std::vector<double>>> corners;
  for (const stepcheck::Instance* point : nav.OfType("CARTESIAN_POINT")) {
    if (stepcheck::Text(nav.Attr(*point, "NAME")) != "bounding box corner point") continue;
    for (const stepcheck::Instance* rep : nav.Users(*point, "REPRESENTATION", "ITEMS"))
      for (const stepcheck::Instance* pdr : nav.Users(*rep, "PROPERTY_DEFINITION_REPRESENTATION", "USED_REPRESENTATION")) {
        const stepcheck::Instance* shape = nav.Ref(*nav.Ref(*pdr, "DEFINITION"), "DEFINITION");
        const stepcheck::Instance* definition = nav.Ref(*shape, "DEFINITION");
        const stepcheck::Instance* product = nav.Ref(*nav.Ref(*definition, "FORMATION"), "OF_PRODUCT");
        corners[stepcheck::Text(nav.Attr(*product, "ID"))].push_back(stepcheck::Numbers(nav.Attr(*point, "COORDINATES")));
      }
  }
  std::map<std::string, Box> boxes;
  for (const auto& [id, points] : corners) {
    EXPECT_EQ(points.size(), 2u) << id;
    if (points.size() == 2) boxes[id] = {points[0][0], points[0][1], points[0][2], points[1][0], points[1][1], points[1][2]};
  }
  return boxes;
}

// Every element with a uid, nested ones included.
void IndexUids(const xmlcheck::Element& e, std::map<std::string, const xmlcheck::Element*>& index) {
  if (const std::string* uid = e.Attr("uid")) index[*uid] = &e;
  for (const xmlcheck::Element& c : e.children) IndexUids(c, index);
}

std::vector<double> NumbersOf(const std::string& text) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  std::vector<double> values;
  for (double v; in >> v;) values.push_back(v);
  return values;
}

// A point-valued shape-dependent property of a view, as read back through its coordinate space.
struct PointProperty {
  std::string role, spaceTag, spaceType, unit;
  std::string coordinatesText;
  std::vector<double> point;
};

std::vector<PointProperty> PointProperties(const xmlcheck::Document& doc, const xmlcheck::Element& view,
                                           const std::string& identifier) {
  std::map<std::string, const xmlcheck::Element*> byUid;
  IndexUids(doc.root, byUid);
  std::vector<PointProperty> found;
  for (const xmlcheck::Element* p : view.ChildrenNamed("ShapeDependentProperty")) {
    if (p->Child("Id")->AttrOr("id") != identifier) continue;
    EXPECT_EQ(p->AttrOr("xsi:type"), "n0:CentreOfMass");
    PointProperty pp;
    pp.role = p->Child("Role")->Child("ClassString")->text;
    const xmlcheck::Element* space = byUid.at(p->Child("DefinedIn")->AttrOr("uidRef"));
    pp.spaceTag = space->name;
    pp.spaceType = space->AttrOr("xsi:type");
    EXPECT_EQ(space->Child("DimensionCount")->text, "3");
    const xmlcheck::Element* unit = byUid.at(space->Child("Units")->Child("Unit")->AttrOr("uidRef"));
    pp.unit = unit->Child("Prefix")->Child("ClassString")->text + " " + unit->Child("Name")->Child("ClassString")->text;
    const xmlcheck::Element* centre = p->Child("CentrePoint");
    const xmlcheck::Element* coordinates = centre->Child("Coordinates");
    if (!coordinates) {
      const xmlcheck::Element* item = byUid.at(centre->AttrOr("uidRef"));
      EXPECT_EQ(item->AttrOr("xsi:type"), "n0:CartesianPoint");
      coordinates = item->Child("Coordinates");
    }
    pp.coordinatesText = coordinates->text;
    pp.point = NumbersOf(coordinates->text);
    found.push_back(pp);
  }
  return found;
}

// The file checked as the schema check of its level asks (at level 0 without its centre points
// and their coordinate spaces, whose first-edition form the rewritten check does not take), with
// its references resolved.
xmlcheck::Document CheckedExport(const std::string& path, int level, const std::string& scratch) {
  std::string checked = path;
  if (level == 0) {
    std::ofstream(scratch, std::ios::binary)
        << Without(Without(FileText(path), "<ShapeDependentProperty uid=", "</ShapeDependentProperty>"),
                   "<GeometricCoordinateSpace uid=", "</GeometricCoordinateSpace>");
    checked = scratch;
  }
  const xmlcheck::Validation v = xmlcheck::ValidateAgainstSchema(checked, level);
  EXPECT_TRUE(v.valid) << v.output;
  const xmlcheck::Document doc = xmlcheck::ReadFile(path);
  EXPECT_EQ(xmlcheck::CheckReferences(doc), std::vector<std::string>{});
  return doc;
}

class XmlValidationExport : public XmlValidationProperties {
 protected:
  void SetUp() override {
    XmlValidationProperties::SetUp();
    // As in a process whose first export is this one: no STEP options object yet.
    QORStepOptions::DeleteCurrentOptions();
    sink_ = QORExchangeErr::CreateInstance();
    sink_->Clear();
  }
  void TearDown() override {
    QORExchangeErr::DeleteInstance();
    XmlValidationProperties::TearDown();
  }
  // The box lines of the writers' log.
  std::vector<std::string> BoxLog() const {
    std::vector<std::string> lines;
    for (const QORExchangeErr::Message& m : sink_->GetMessages())
      if (m.text.ToUTF8().find(" bounding box : ") != std::string::npos) {
        EXPECT_EQ(m.kind, 2);
        lines.push_back(m.text.ToUTF8());
      }
    return lines;
  }
  QORExchangeErr* sink_ = nullptr;
};

// The boxed two-level assembly and the demo, with boxes and assembly properties, under each
// schema level: each part carries its document's box, the hinge the union of its own and its
// children's moved boxes (the Part 21 export's box of the same design), each assembly the
// centroid of (10, 10, 10) moved by its placements and its number of children; a product
// without any box gets no corner property.
TEST_F(XmlValidationExport, BoxesAndAssemblyPropertiesUnderEachSchemaLevel) {
  for (const char* name : {"boxed-assembly", "demo"}) {
    const QORDXDesign design = DesignNamed(name);
    ASSERT_TRUE(design);
    const std::map<std::string, Box> expected = ExpectedBoxes(design);
    // The Part 21 save writes the header boxes of parts, and unites its assemblies' boxes with
    // their children's only along with the geometric validation properties (which then leave out
    // the boxes of parts with a representation): its parts' boxes from the one, its assemblies'
    // from the other.
    Set("bounding_box", "1");
    ASSERT_EQ(xmltest::ExportDesign(design, Path("p21.stp")), S_OK);
    std::map<std::string, Box> part21 = Part21Boxes(Path("p21.stp"));
    Set("validation_level", "2");
    Set("gvp", "1");
    ASSERT_EQ(xmltest::ExportDesign(design, Path("p21gvp.stp")), S_OK);
    auto& memory = *dynamic_cast<QORExchangeMemInputDocument*>(QORGetImplObject(design.Get()));
    for (const auto& [id, box] : Part21Boxes(Path("p21gvp.stp")))
      for (const QORExchangeMemProduct_var& product : memory.DesignProducts())
        if (product->Identifier().ToUTF8() == id && !product->Instances().empty()) part21[id] = box;
    EXPECT_EQ(part21.size(), expected.size());
    QORStepSettings::Instance().Reset();
    Set("bounding_box", "1");
    Set("assembly_properties", "1");
    for (int level = 0; level < 4; ++level) {
      SCOPED_TRACE(std::string(name) + " " + kLevels[level]);
      Set("xml_schema", kLevels[level]);
      ASSERT_EQ(xmltest::ExportDesign(design, Path("x.stpx")), S_OK);
      const xmlcheck::Document doc = CheckedExport(Path("x.stpx"), level, Path("level0.stpx"));
      for (const QORExchangeMemProduct_var& product : memory.DesignProducts()) {
        const std::string id = product->Identifier().ToUTF8();
        SCOPED_TRACE(id);
        const xmlcheck::Element* view = ViewOf(doc, id);
        ASSERT_NE(view, nullptr);
        const std::vector<PointProperty> corners = PointProperties(doc, *view, "bounding box corner point");
        const auto box = expected.find(id);
        if (box == expected.end()) {
          EXPECT_TRUE(corners.empty());
        } else {
          ASSERT_EQ(corners.size(), 2u);
          ASSERT_TRUE(part21.count(id));
          for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(corners[c].role, "geometric validation property");
            EXPECT_EQ(corners[c].spaceTag, level == 0 ? "GeometricCoordinateSpace" : "RepresentationContext");
            EXPECT_EQ(corners[c].spaceType, level == 0 ? "" : "n0:GeometricCoordinateSpace");
            EXPECT_EQ(corners[c].unit, "milli metre");
            ASSERT_EQ(corners[c].point.size(), 3u);
            for (int i = 0; i < 3; ++i) {
              const double want = box->second[3 * c + i], scale = std::max(1.0, std::fabs(want));
              EXPECT_NEAR(corners[c].point[i], want, 1e-9 * scale) << c << " " << i;
              EXPECT_NEAR(corners[c].point[i], part21.at(id)[3 * c + i], 1e-9 * scale) << "Part 21, " << c << " " << i;
            }
          }
        }

        const std::vector<PointProperty> centroids = PointProperties(doc, *view, "notional solids centroid");
        // The view's other property groups (the design's part properties) are not validation values.
        std::vector<QualityAssignment> quality = QualityAssignments(doc, *view);
        std::erase_if(quality, [](const QualityAssignment& a) { return a.classification != "validation properties"; });
        if (product->Instances().empty()) {
          EXPECT_TRUE(centroids.empty());
          EXPECT_TRUE(quality.empty());
          continue;
        }
        ASSERT_EQ(centroids.size(), 1u);
        EXPECT_EQ(centroids[0].role, "assembly validation property");
        EXPECT_EQ(centroids[0].unit, "milli metre");
        double mean[3] = {0, 0, 0};
        for (const QORExchangeMemProductInstance_var& instance : product->Instances()) {
          const Box moved = Moved({10, 10, 10, 10, 10, 10}, QORIExchangeProductInstance_var(instance.Get()));
          for (int i = 0; i < 3; ++i) mean[i] += moved[i] / double(product->Instances().size());
        }
        ASSERT_EQ(centroids[0].point.size(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(centroids[0].point[i], mean[i], 1e-9 * std::max(1.0, std::fabs(mean[i])));
        ASSERT_EQ(quality.size(), 1u);
        EXPECT_EQ(quality[0].classification, "validation properties");
        EXPECT_EQ(quality[0].values,
                  (std::vector<QualityValue>{{"number of children", std::to_string(product->Instances().size()), "each",
                                              "quality property", "assembly validation property"}}));
      }
      int eachUnits = 0;
      for (const xmlcheck::Element& e : doc.root.Child("DataContainer")->children)
        eachUnits += e.name == "Unit" && e.Child("Name")->Child("ClassString")->text == "each";
      EXPECT_EQ(eachUnits, 1);
    }
  }
}

// The writer logs each part view's box, as it stood last, when it ends.
TEST_F(XmlValidationExport, TheBoxesAreLoggedWhenTheWriterEnds) {
  Set("bounding_box", "1");
  ASSERT_EQ(xmltest::ExportDesign(DesignNamed("boxed-assembly"), Path("x.stpx")), S_OK);
  EXPECT_EQ(BoxLog(), (std::vector<std::string>{"hinge bounding box : min (-30,-15,-1) max (30,15,21)",
                                                "plate bounding box : min (-25,-15,0) max (25,15,4)",
                                                "pin bounding box : min (-2,-3,-4) max (2.5,3,16)"}));
}

// An assembly without a box of its own takes its first size from a placed child and is written
// then; an assembly whose children have no box either, and a part without header box, get no
// corner property (their corners would be the largest doubles).
TEST_F(XmlValidationExport, ABoxOfNothingIsNotWritten) {
  Set("xml_schema", "QORSTEPXML_AP242Ed1TC1");
  Set("bounding_box", "1");
  QORExchangeDesignBuilder b("boxes");
  auto& boxed = b.AddProduct("boxed", "A", "Boxed");
  boxed.DocumentHeader().SetBox(0, 0, 0, 1, 2, 3);
  auto& bare = b.AddProduct("bare", "A", "Bare");
  bare.Document();
  auto& top = b.AddProduct("top", "A", "Top");
  top.AddInstance(boxed, "boxed.1", "", QORMathTransformation(QORMathVector(10, 0, 0)));
  top.AddInstance(bare, "bare.1", "", QORMathTransformation(QORMathVector(0, 0, 0)));
  auto& empty = b.AddProduct("empty", "A", "Empty");
  empty.AddInstance(bare, "bare.2", "", QORMathTransformation(QORMathVector(0, 0, 0)));
  auto& root = b.AddProduct("root", "A", "Root");
  root.AddInstance(top, "top.1", "", QORMathTransformation(QORMathVector(0, 100, 0)));
  root.AddInstance(empty, "empty.1", "", QORMathTransformation(QORMathVector(0, 0, 0)));
  b.AddRoot(root);
  ASSERT_EQ(xmltest::ExportDesign(b.Build(), Path("x.stpx")), S_OK);
  const xmlcheck::Document doc = CheckedExport(Path("x.stpx"), 1, Path("unused.stpx"));
  const std::map<std::string, std::vector<std::vector<double>>> expected = {
      {"boxed", {{0, 0, 0}, {1, 2, 3}}},   {"top", {{10, 0, 0}, {11, 2, 3}}},  {"root", {{10, 100, 0}, {11, 102, 3}}},
      {"bare", {}},                        {"empty", {}}};
  for (const auto& [id, corners] : expected) {
    SCOPED_TRACE(id);
    std::vector<std::vector<double>> written;
    for (const PointProperty& p : PointProperties(doc, *ViewOf(doc, id), "bounding box corner point"))
      written.push_back(p.point);
    EXPECT_EQ(written, corners);
  }
  EXPECT_EQ(FileText(Path("x.stpx")).find("1.797693134862316e+308"), std::string::npos);
}

// The centroid's text is locale-free, and the export leaves the process's locale as it was.
TEST_F(XmlValidationExport, TheCentroidTextDoesNotDependOnTheLocale) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is not installed";
  Set("xml_schema", "QORSTEPXML_AP242Ed3");
  Set("assembly_properties", "1");
  const HRESULT hr = xmltest::ExportDesign(DesignNamed("boxed-assembly"), Path("x.stpx"));
  const std::string during = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, before.c_str());
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(during.substr(0, 5), "de_DE");
  const xmlcheck::Document doc = xmlcheck::ReadFile(Path("x.stpx"));
  const std::vector<PointProperty> centroid = PointProperties(doc, *ViewOf(doc, "hinge"), "notional solids centroid");
  ASSERT_EQ(centroid.size(), 1u);
  EXPECT_EQ(centroid[0].coordinatesText, "3.333333333333333 10 13.33333333333333 ");
}

}  // namespace
