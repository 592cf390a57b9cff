// The product-structure writer's builders of semantic PMI dimensions, geometric tolerances and
// their values, on the file it saves: its layout against the edition-5 domain model, every
// reference resolving, values, units and qualifiers as written.
#include <map>

#include "QORExchangeDesign.h"
#include "QORExchangeErr.h"
#include "QORStepXMLWriterPS.h"
#include "XmlTestSupport.h"
#include "checks/XsdCheck.h"
#include "module/ScopedEnv.h"

namespace {

using xmlcheck::Element;

// The last argument sets how many decimals the written text gets, so Measure(2, "inch", 3) ends up
// as "2.000".
QORExchangePMIMeasure Measure(double value, const char* unit, int decimals) { return {value, unit, decimals}; }

// Each test starts with one writer that has already written the part "pin", its view and a face.
// The tests call the writer's PMI builders on them, then either save and read the file back
// through Saved() or look at the nodes in memory.
class XmlPmiValues : public xmltest::XmlTest {
 protected:
  void SetUp() override {
    XmlTest::SetUp();
    // Set before the writer is created, so that Init and the part written below already work under
    // this level.
    Set("xml_schema", "QORSTEPXML_AP242Ed4");  // the domain model: the only level with semantic PMI
    sink_ = QORExchangeErr::CreateInstance();
    sink_->Clear();
    writer_ = QORMake<QORStepXMLWriterPS>();
    ASSERT_EQ(writer_->Init(), S_OK);
    QORExchangeMemProduct& product = design_.AddProduct("pin", "A", "Pin");
    design_.Build();
    QORIExchangeProduct_var pin(&product);
    // The name "pin" given here is the one CreateToleranceZone later uses to find this view again;
    // view_ receives the node of the part view.
    ASSERT_EQ(writer_->WritePart(pin, "pin", view_), S_OK);
    // A face of the part for the PMI to apply to.
    s().CreateChild("ShapeElement", view_, face_, true);
    // This uid is the target of the references the tests add, such as IsAppliedTo, Origin and
    // DatumSystem. The face is part of the document, so those references resolve when Saved()
    // checks them.
    faceUid_ = s().MakeUniqueUid(face_, "");
  }
  void TearDown() override {
    // sink_ dangles after this call, so messages have to be read within the test body.
    QORExchangeErr::DeleteInstance();
    XmlTest::TearDown();
  }
  // The service belongs to the writer, so the reference is good for as long as writer_ is held.
  QORStepXMLWriterService& s() { return *writer_->GetService(); }

  // The document as saved, its references checked and the file validated.
  xmlcheck::Document Saved() {
    writer_->SetFileName("pmi.stpx");
    // EXPECT is used rather than ASSERT because ASSERT returns without a value and so cannot stand
    // in a function that returns a document. A failed save therefore still runs on into the checks
    // below.
    EXPECT_EQ(writer_->Save(dir_.string().c_str()), S_OK);
    const xmlcheck::Validation v = xmlcheck::ValidateAgainstSchema(Path("pmi.stpx"), 3);
    EXPECT_TRUE(v.valid) << v.output;
    xmlcheck::Document doc = xmlcheck::ReadFile(Path("pmi.stpx"));
    // Comparing with an empty list, instead of testing for emptiness, makes a failure print the
    // references that do not resolve.
    EXPECT_EQ(xmlcheck::CheckReferences(doc), std::vector<std::string>{});
    return doc;
  }
  // The data container's elements of that name and type, in order.
  static std::vector<const Element*> Of(const xmlcheck::Document& doc, const char* name, const std::string& type) {
    // The pointers lead into doc, which must outlive the result. The type is compared as written,
    // with its prefix, as in "n0:DiameterSize".
    std::vector<const Element*> found;
    for (const Element* e : doc.root.Child("DataContainer")->ChildrenNamed(name))
      if (e->AttrOr("xsi:type") == type) found.push_back(e);
    return found;
  }
  // Looks at the direct children of the data container and does not descend, so it finds units and
  // qualifiers but not the face, which sits inside the part view. The result is null when no child
  // has the uid.
  static const Element* ByUid(const xmlcheck::Document& doc, const std::string& uid) {
    for (const Element& e : doc.root.Child("DataContainer")->children)
      if (e.AttrOr("uid") == uid) return &e;
    return nullptr;
  }
  // The name of the unit a value refers to.
  static std::string UnitName(const xmlcheck::Document& doc, const Element& value) {
    // A reference that leads to no child of the data container gives "(none)", so the caller's
    // comparison fails with a readable text instead of going through a null pointer.
    const Element* unit = ByUid(doc, value.Child("Unit")->AttrOr("uidRef"));
    return unit ? unit->Child("Name")->Child("ClassString")->text : "(none)";
  }

  // As a member it is set while the fixture is constructed, before SetUp writes the part. Without
  // it the view would not be kept and CreateToleranceZone("pin") would find nothing.
  testenv::ScopedEnv pmi_{"QORDXSTEPXML_AssemblyPMI", true};  // part views kept for PMI
  QORExchangeErr* sink_ = nullptr;
  QORExchangeDesignBuilder design_{"pmi"};
  QORVar<QORStepXMLWriterPS> writer_;
  QORStepXMLNode view_, face_;
  QORDXUnicodeString faceUid_;
};

// Every form of value, every kind of dimension and a tolerance with its zone, in one file that
// the domain model's schema takes: the members each dimension requires in the schema's order,
// the value types with their prefix, the qualifiers of a plain value kept.
TEST_F(XmlPmiValues, DimensionsAndTolerancesFollowTheDomainModel) {
  QORStepXMLNode diameter, value, angular, angleValue, distance, distanceValue, fits, fitsValue, tolerance, zone;
  QORUnicodeString key;
  // ASSERT, because the calls below build on the node this one fills in. The key it hands back is
  // the uid of the new element, as the next check shows.
  ASSERT_EQ(writer_->CreateAnnotationElement("GeometricDimension", "DiameterSize", "Bore.1", "", diameter, key,
                                             "Description"),
            S_OK);
  EXPECT_EQ(key, diameter.GetAttribute("uid"));
  s().AddChildWithAttribute(diameter, "IsAppliedTo", "uidRef", faceUid_);
  // The last argument is false where SetValueWithTolerances or SetLimitsAndFits fills in the value
  // afterwards, and true where it stays a plain number with its own ValueComponent.
  writer_->AddDimensionValue(diameter, value, Measure(12.5, "mm", 2), false);
  // Added before the value gets its tolerances, to show that the Qualifiers member survives the
  // change of type to ValueWithTolerances.
  writer_->AddValueFormatQualifier(value, "NR2 2.2");
  // TheoreticalExact is there without this call too, as the distance below shows; the call turns
  // it to true and must not add a second one.
  writer_->AddTrueFlag(diameter, "TheoreticalExact");
  // The order here is nominal value, lower limit, upper limit, each with its own decimals: 12.5
  // with 2 gives "12.50", -0.1 with 1 gives "-0.1". In the file LowerLimit comes first.
  writer_->SetValueWithTolerances(value, Measure(12.5, "mm", 2), Measure(-0.1, "mm", 1), Measure(0.25, "mm", 2));

  writer_->CreateAnnotationElement("GeometricDimension", "AngularSize", "Chamfer.1", "", angular, key, "Description");
  writer_->AddChildWithText("AngleSelection", "equal", angular);
  s().AddChildWithAttribute(angular, "IsAppliedTo", "uidRef", faceUid_);
  // 0.785398 with four decimals is rounded to "0.7854".
  writer_->AddDimensionValue(angular, angleValue, Measure(0.785398, "Radian", 4), true);
  writer_->AddValueFormatQualifier(angleValue, "NR2 1.4");
  writer_->AddValueFormatQualifier(angleValue, "angle");

  writer_->CreateAnnotationElement("GeometricDimension", "LinearDistance", "Gap.1", "", distance, key, "Description");
  writer_->AddChildWithText("Directed", "true", distance);
  // A distance runs between two elements, so it takes Origin and Target in place of IsAppliedTo.
  // Both may name the same face here, as the checks ask that the references resolve, not that the
  // geometry makes sense.
  s().AddChildWithAttribute(distance, "Origin", "uidRef", faceUid_);
  s().AddChildWithAttribute(distance, "Target", "uidRef", faceUid_);
  writer_->AddDimensionValue(distance, distanceValue, Measure(2, "inch", 3), true);

  writer_->CreateAnnotationElement("GeometricDimension", "DiameterSize", "Shaft.1", "", fits, key, "Description");
  s().AddChildWithAttribute(fits, "IsAppliedTo", "uidRef", faceUid_);
  // An empty unit text stands for millimetres and is not reported, which the empty message list at
  // the end confirms.
  writer_->AddDimensionValue(fits, fitsValue, Measure(20, "", 0), false);
  writer_->SetLimitsAndFits(fitsValue, Measure(20, "", 0), "h", "7", "");

  ASSERT_EQ(writer_->CreateAnnotationElement("GeometricTolerance", "PositionTolerance", "Position.1", "", tolerance,
                                             key, "QualifyingNote"),
            S_OK);
  s().AddChildWithAttribute(tolerance, "DatumSystem", "uidRef", faceUid_);
  s().AddChildWithAttribute(tolerance, "AppliedTo", "uidRef", faceUid_);
  writer_->AddMeasureValue(tolerance, Measure(0.05, "mm", 2), "ToleranceValue", true);
  // key still holds what the call for the tolerance returned, and it goes in here as an input.
  // Another annotation created in between would overwrite it.
  ASSERT_EQ(writer_->CreateToleranceZone("pin", zone, "within_a_cylinder", key), S_OK);
  ASSERT_EQ(writer_->AddProjectedZoneDefinition(zone, faceUid_, Measure(15, "mm", 1)), S_OK);

  // A writer saves its document once, so everything is built before this point and checked from
  // the one file.
  const xmlcheck::Document doc = Saved();
  // Document order is creation order: Bore.1 is first, Shaft.1 second.
  const auto diameters = Of(doc, "GeometricDimension", "n0:DiameterSize");
  ASSERT_EQ(diameters.size(), 2u);
  const Element& d = *diameters[0];
  // The whole list is compared, so a missing, extra or misplaced member fails. IsAppliedTo was
  // added before the value and still comes after TolerancePrinciple, which shows that the schema's
  // order wins over the order of the calls.
  EXPECT_EQ(d.ChildNames(), (std::vector<std::string>{"Auxiliary", "DimensionValue", "Id", "TheoreticalExact",
                                                      "TolerancePrinciple", "IsAppliedTo", "GeometryType"}));
  EXPECT_EQ(d.Child("Id")->AttrOr("id"), "Bore.1");
  EXPECT_EQ(d.Child("Auxiliary")->text, "false");
  EXPECT_EQ(d.Child("TheoreticalExact")->text, "true");
  EXPECT_EQ(d.Child("TolerancePrinciple")->text, "default");
  // No call above sets this member; the writer supplies it for a DiameterSize.
  EXPECT_EQ(d.Child("GeometryType")->text, "circular_or_cylindrical_diameter");
  const Element& toleranced = *d.Child("DimensionValue");
  EXPECT_EQ(toleranced.AttrOr("xsi:type"), "n0:ValueWithTolerances");
  // There is no ValueComponent next to the limits, because the value was added with false as its
  // last argument.
  EXPECT_EQ(toleranced.ChildNames(),
            (std::vector<std::string>{"Qualifiers", "Unit", "LowerLimit", "TolerancedValue", "UpperLimit"}));
  EXPECT_EQ(toleranced.Child("LowerLimit")->text, "-0.1");
  EXPECT_EQ(toleranced.Child("TolerancedValue")->text, "12.50");
  EXPECT_EQ(toleranced.Child("UpperLimit")->text, "0.25");

  const Element& limited = *diameters[1]->Child("DimensionValue");
  EXPECT_EQ(limited.AttrOr("xsi:type"), "n0:LimitsAndFits");
  // The empty last argument of SetLimitsAndFits leaves no member behind.
  EXPECT_EQ(limited.ChildNames(), (std::vector<std::string>{"Unit", "Deviation", "Grade", "LimitedValue"}));
  EXPECT_EQ(limited.Child("Deviation")->text, "h");
  EXPECT_EQ(limited.Child("Grade")->text, "7");
  EXPECT_EQ(limited.Child("LimitedValue")->text, "20");
  // The millimetre's unit element also has "metre" as its name, so this tells the kind of unit and
  // not its scale.
  EXPECT_EQ(UnitName(doc, limited), "metre");

  // The plain value keeps its two qualifiers, each its own element of the data container.
  const Element& a = *Of(doc, "GeometricDimension", "n0:AngularSize").at(0);
  // Full was not set above, so this is the value the writer gives by itself.
  EXPECT_EQ(a.Child("Full")->text, "false");
  const Element& plain = *a.Child("DimensionValue");
  EXPECT_EQ(plain.AttrOr("xsi:type"), "n0:NumericalValue");
  EXPECT_EQ(plain.ChildNames(), (std::vector<std::string>{"Qualifiers", "Unit", "ValueComponent"}));
  EXPECT_EQ(plain.Child("ValueComponent")->text, "0.7854");
  EXPECT_EQ(UnitName(doc, plain), "radian");
  // The value holds references to its qualifiers, so each text is fetched through the uid. The
  // order matters: it must be that of the two AddValueFormatQualifier calls.
  std::vector<std::string> formats;
  for (const Element* q : plain.Child("Qualifiers")->ChildrenNamed("ValueFormatTypeQualifier"))
    formats.push_back(ByUid(doc, q->AttrOr("uidRef"))->Child("ValueFormatType")->Child("ProxyString")->text);
  EXPECT_EQ(formats, (std::vector<std::string>{"NR2 1.4", "angle"}));

  const Element& gap = *Of(doc, "GeometricDimension", "n0:LinearDistance").at(0);
  EXPECT_EQ(gap.ChildNames(), (std::vector<std::string>{"Auxiliary", "DimensionValue", "Id", "TheoreticalExact",
                                                        "TolerancePrinciple", "Directed", "Origin", "Target"}));
  EXPECT_EQ(gap.Child("DimensionValue")->Child("ValueComponent")->text, "2.000");
  EXPECT_EQ(UnitName(doc, *gap.Child("DimensionValue")), "inch");

  const Element& t = *Of(doc, "GeometricTolerance", "n0:PositionTolerance").at(0);
  // QualifyingNote is written although its text is empty, whereas the dimensions above have no
  // Description in their lists.
  EXPECT_EQ(t.ChildNames(),
            (std::vector<std::string>{"AppliedTo", "Name", "QualifyingNote", "ToleranceValue", "DatumSystem"}));
  // A tolerance keeps its name in Name, while a dimension carries it in the id attribute of its
  // Id.
  EXPECT_EQ(t.Child("Name")->Child("CharacterString")->text, "Position.1");
  EXPECT_EQ(t.Child("ToleranceValue")->Child("ValueComponent")->text, "0.05");
  EXPECT_TRUE(sink_->GetMessages().empty());
}

// Unit texts whatever their letter case; a text that names no unit is reported and taken as
// millimetres. Each unit is written once per document.
TEST_F(XmlPmiValues, UnitTextsAreRecognisedWhateverTheirCase) {
  // The map is sorted by text, capitals before small letters. The loop that writes the values and
  // the one that reads them back both follow that order, which is what pairs each value with its
  // case.
  const std::map<std::string, std::string> cases = {
      {"Radian", "radian"}, {"RADIAN", "radian"}, {"degree", "degree"}, {"Degree", "degree"}, {"inch", "inch"},
      {"Inch", "inch"},     {"", "metre"},        {"mm", "metre"},      {"furlong", "metre"}};
  QORStepXMLNode tolerance;
  QORUnicodeString key;
  writer_->CreateAnnotationElement("GeometricTolerance", "FlatnessTolerance", "Flatness.1", "", tolerance, key,
                                   "QualifyingNote");
  s().AddChildWithAttribute(tolerance, "AppliedTo", "uidRef", faceUid_);
  // Repeating one member on a single tolerance is fine here, as this test reads the nodes in
  // memory and does not save the file.
  for (const auto& [text, unit] : cases) writer_->AddMeasureValue(tolerance, Measure(1, text.c_str(), 1), "FirstUnitSize", false);
  const QORListValQORStepXMLNode written = tolerance.GetChildren("FirstUnitSize");
  ASSERT_EQ(static_cast<std::size_t>(written.Size()), cases.size());
  auto it = cases.begin();
  std::map<std::string, std::string> uidOfUnit;
  // The list counts from 1, while the map iterator is moved on by hand at the end of each pass.
  for (int i = 1; i <= written.Size(); ++i) {
    SCOPED_TRACE(it->first);
    const QORDXUnicodeString uid = written[i].GetChild("Unit").GetAttribute("uidRef");
    // The first text of a unit stores its uid; for later ones emplace leaves the entry alone and
    // returns it. "" stores the uid for metre, and "furlong" and "mm" must then refer to the same
    // one.
    const auto [known, added] = uidOfUnit.emplace(it->second, uid.ToUTF8());
    EXPECT_EQ(known->second, uid.ToUTF8());  // one unit element per unit
    ++it;
  }
  // The nine texts come down to radian, degree, inch and metre.
  EXPECT_EQ(uidOfUnit.size(), 4u);
  std::vector<std::string> reported;
  for (const auto& m : sink_->GetMessages()) reported.push_back(m.Render().ToUTF8());
  // A single message is expected: the empty text also becomes millimetres, but without a report.
  EXPECT_EQ(reported, std::vector<std::string>{"The unit furlong of a PMI value names no known unit: the value is "
                                               "written in millimetres."});
}

// Fixed notation with the value's decimals; a value whose fixed text would not fit keeps its
// number in general notation rather than an empty text.
TEST_F(XmlPmiValues, ValueTextsKeepTheirNumber) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  // 12.5 lies exactly between 12 and 13 and goes to the even 12. The small negative value keeps
  // its sign as "-0.00". In fixed notation 1e300 with 300 decimals would need 301 digits, a point
  // and 300 more, 602 characters, so it falls back to general notation.
  const Case cases[] = {{12.5, 2, "12.50"}, {12.5, 0, "12"}, {-0.004, 2, "-0.00"}, {1e300, 300, "1e+300"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    QORStepXMLNode dimension, value;
    QORUnicodeString key;
    writer_->CreateAnnotationElement("GeometricDimension", "ThicknessSize", "Wall", "", dimension, key, "Description");
    writer_->AddDimensionValue(dimension, value, Measure(c.value, "mm", c.decimals), true);
    EXPECT_EQ(value.GetChild("ValueComponent").GetText(), c.text);
    QORStepXMLNode toleranced;
    // An empty measure will do, since SetValueWithTolerances brings the numbers. The same case
    // then goes through all three limits, to show that they are formatted like a plain value.
    writer_->AddDimensionValue(dimension, toleranced, {}, false);
    writer_->SetValueWithTolerances(toleranced, Measure(c.value, "mm", c.decimals), Measure(c.value, "mm", c.decimals),
                                    Measure(c.value, "mm", c.decimals));
    for (const char* member : {"LowerLimit", "TolerancedValue", "UpperLimit"})
      EXPECT_EQ(toleranced.GetChild(member).GetText(), c.text) << member;
  }
}

// A zone needs the part view of its part: without one nothing is written, and a projection has
// nowhere to go.
TEST_F(XmlPmiValues, AZoneOfAPartWithoutViewIsNotWritten) {
  // A zone is added below the part view, so an unchanged number of children shows that the refused
  // call left nothing half built.
  const int before = view_.GetNbChildren();
  QORStepXMLNode zone;
  EXPECT_EQ(writer_->CreateToleranceZone("no such part", zone, "within_a_cylinder", "__1"), E_FAIL);
  EXPECT_TRUE(zone.IsNull());
  EXPECT_EQ(view_.GetNbChildren(), before);
  // The zone is still null after the refusal above, and the projection must report that instead of
  // writing.
  EXPECT_EQ(writer_->AddProjectedZoneDefinition(zone, faceUid_, Measure(1, "", 0)), E_FAIL);
  QORStepXMLNode placed;
  ASSERT_EQ(writer_->CreateToleranceZone("pin", placed, "within_a_cylinder", "__1"), S_OK);
  EXPECT_EQ(placed.GetParent(), view_);
  // This time the zone exists, so it is the empty face uid that makes the call fail.
  EXPECT_EQ(writer_->AddProjectedZoneDefinition(placed, "", Measure(1, "", 0)), E_FAIL);
}

}  // namespace
