// Validation properties of the AP242 XML product structure: numeric quality properties, part
// view bounding boxes with their coordinate spaces, assembly centroids and child counts, written,
// checked against the schemas and read back.
#include <map>

#include "QORExchangeDesign.h"
#include "QORStepXMLWriterPS.h"
#include "XmlTestSupport.h"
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

}  // namespace
