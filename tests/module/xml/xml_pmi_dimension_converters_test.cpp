// The annotation-set engine's dimensions and geometric tolerances through the AP242 XML
// annotation-set writer, on the files the product-structure writers save: every element once,
// in the file of its part, every reference resolving there, values as the host gives them,
// cycles reported and the run complete.
#include <map>

#include "QORExchangeAnnotationSetEngineTmp.h"
#include "QORExchangeDesign.h"
#include "QORExchangeErr.h"
#include "QORExchangeMemPMI.h"
#include "QORExchangeMemPMIDimensions.h"
#include "QORStepXMLAnnotationSetWriter.h"
#include "XmlTestSupport.h"
#include "checks/XsdCheck.h"
#include "module/ScopedEnv.h"

namespace {

using xmlcheck::Element;

// The decimals set how many digits the file shows, not the stored value: 12.5 with 2 is expected
// back as "12.50", and 0.785398 with 4 as "0.7854".
QORExchangePMIMeasure Measure(double value, const char* unit, int decimals) { return {value, unit, decimals}; }

QORListValQORUnicodeString Texts(std::initializer_list<const char*> texts) {
  QORListValQORUnicodeString list;
  for (const char* t : texts) list.Append(t);
  return list;
}

// Gives an element with just a value in mm. Datum systems, modifiers, zones and a segment are set
// on it afterwards by the test that needs them.
QORVar<QORExchangeMemPMIToleranceElement> ToleranceElement(double value, int decimals) {
  auto e = QORMake<QORExchangeMemPMIToleranceElement>();
  e->value = Measure(value, "mm", decimals);
  return e;
}

// Carries one conversion from host data to files. A test calls MakeWriters so that the parts
// exist, lists faces and items in rep_ through Face and Add, runs the engine, then reads the files
// back with Saved. The part name ties the steps together: it is the key in writers_ and the
// part.key of each face and item.
class XmlPmiConverters : public xmltest::XmlTest {
 protected:
  void SetUp() override {
    XmlTest::SetUp();
    Set("xml_schema", "QORSTEPXML_AP242Ed4");
    // The tests compare the whole log with an exact list, so messages left from earlier work have
    // to be cleared before a test starts.
    sink_ = QORExchangeErr::CreateInstance();
    sink_->Clear();
    rep_ = QORMake<QORExchangeMemAnnotationSetRepresentation>("pmi");
  }
  void TearDown() override {
    // Ends what CreateInstance began in SetUp; sink_ must not be used after this.
    QORExchangeErr::DeleteInstance();
    XmlTest::TearDown();
  }

  // A writer of its own for each part (the per-part modes), or one for all.
  void MakeWriters(std::initializer_list<const char*> parts, bool perPart) {
    // Holds the writer made last. With perPart set it is replaced for each part; otherwise the
    // first one serves them all, and its file is named after the first part: parts a and b would
    // both go to a.stpx.
    QORVar<QORStepXMLWriterPS> shared;
    for (const char* part : parts) {
      QORVar<QORStepXMLWriterPS> writer = shared;
      if (perPart || !shared) {
        writer = QORMake<QORStepXMLWriterPS>();
        ASSERT_EQ(writer->Init(), S_OK);
        writer->SetFileName(std::string(part) + ".stpx");
        shared = writer;
      }
      QORExchangeMemProduct& product = design_.AddProduct(part, "A", part);
      QORStepXMLNode view;
      // The part has to be written before the engine runs, because faces, datum systems and zones
      // end up as shape elements under its view. The view node returned here is not used further.
      ASSERT_EQ(writer->WritePart(QORIExchangeProduct_var(&product), part, view), S_OK);
      writers_.Put(part, writer);
    }
  }
  // A face of the part, listed by the representation: a shape element of the part's view.
  QORBaseUnknown_var Face(const char* identifier, const char* part) {
    // The identifier doubles as the name, since ShapeUid finds the written element by name. The
    // handle returned is what dimensions and tolerances refer to.
    QORExchangeMemPMIShapeAspect& aspect = QORExchangeMemPMIShapeAspect::Make(*rep_, identifier);
    aspect.identification.name = identifier;
    aspect.part.key = part;
    rep_->AddDerivedShapeAspect(aspect.Handle());
    return aspect.Handle();
  }
  // Serves sizes, locations and tolerances alike, as each has a name, an identifier and a part
  // key. The one text is used for both name and identifier, so ById finds the element by either
  // and log lines can be matched to it. Items are listed in the order of the calls, which the
  // cycle and composite cases rely on.
  template <class T>
  void Add(const QORVar<T>& item, const char* name, const char* part) {
    item->name = name;
    item->identifier = name;
    item->part.key = part;
    rep_->AddItem(QORBaseUnknown_var(item.Get()));
  }
  // Expects a run that leaves nothing out: a result of S_FALSE fails here, so a test that expects
  // omissions has to drive the engine itself. The writer gets its part writers and the engine its
  // representation before Run is called.
  void Run() {
    auto engine = QORMake<QORExchangeAnnotationSetEngineTmp>();
    auto writer = QORMake<QORStepXMLAnnotationSetWriter>();
    ASSERT_EQ(writer->SetPMIWriterContext(&writers_), S_OK);
    ASSERT_EQ(engine->Init(QORBaseUnknown_var(rep_.Get())), S_OK);
    EXPECT_EQ(engine->Run(QORBaseUnknown_var(static_cast<QORIExchangeAnnotationSetWriter*>(writer.Get()))), S_OK);
  }
  // Each writer's file, saved, validated and its references checked, by part.
  std::map<std::string, xmlcheck::Document> Saved() {
    std::map<std::string, xmlcheck::Document> files;
    // Maps a writer to the first part saved through it. When parts share a writer, the file is
    // saved and validated once and the later parts get a copy of the same document.
    std::map<const QORStepXMLWriterPS*, std::string> done;
    for (const auto& [part, writer] : writers_) {
      if (done.contains(writer.Get())) {
        files[part.ToUTF8()] = files[done[writer.Get()]];
        continue;
      }
      // EXPECT is used throughout this function because the ASSERT macros return without a value
      // and so do not compile in a function that returns a map.
      EXPECT_EQ(writer->Save(dir_.string().c_str()), S_OK);
      const std::string path = Path(writer->GetFileName().ToUTF8());
      const xmlcheck::Validation v = xmlcheck::ValidateAgainstSchema(path, 3);
      EXPECT_TRUE(v.valid) << part.ToUTF8() << ": " << v.output;
      files[part.ToUTF8()] = xmlcheck::ReadFile(path);
      // Comparing with an empty list, rather than testing a flag, makes a failure print the
      // entries that CheckReferences returned.
      EXPECT_EQ(xmlcheck::CheckReferences(files[part.ToUTF8()]), std::vector<std::string>{}) << part.ToUTF8();
      done[writer.Get()] = part.ToUTF8();
    }
    return files;
  }
  static std::vector<const Element*> Named(const xmlcheck::Document& doc, const char* name) {
    // Looks at direct children of the container. Shape elements lie deeper, under the part views,
    // and need ShapeElements instead. The pointers lead into the document, so it has to stay alive
    // while they are used.
    return doc.root.Child("DataContainer")->ChildrenNamed(name);
  }
  // Returns the first element whose Id or Name matches, or null if there is none, so callers check
  // the result before reading from it.
  static const Element* ById(const xmlcheck::Document& doc, const char* name, const std::string& id) {
    for (const Element* e : Named(doc, name)) {
      const Element* ident = e->Child("Id");
      const Element* label = e->Child("Name");
      if ((ident && ident->AttrOr("id") == id) || (label && label->Child("CharacterString")->text == id)) return e;
    }
    return nullptr;
  }
  // The shape elements of the document's part views.
  static std::vector<const Element*> ShapeElements(const xmlcheck::Document& doc) {
    // Besides faces, this also finds datum systems and tolerance zones, which are written as shape
    // elements too; the tolerance test looks them up this way.
    std::vector<const Element*> found;
    for (const Element* part : Named(doc, "Part"))
      for (const Element* version : part->Child("Versions")->ChildrenNamed("PartVersion"))
        for (const Element* view : version->Child("Views")->ChildrenNamed("PartView"))
          for (const Element* shape : view->ChildrenNamed("ShapeElement")) found.push_back(shape);
    return found;
  }
  // The uid of the shape element named so.
  static std::string ShapeUid(const xmlcheck::Document& doc, const std::string& name) {
    for (const Element* shape : ShapeElements(doc))
      if (const Element* n = shape->Child("Name"); n && n->Child("CharacterString")->text == name)
        return shape->AttrOr("uid");
    // A name that is not found gives a text that shows up plainly in the failed comparison,
    // instead of a null to guard against.
    return "(none)";
  }
  // Rendered texts in the order the sink holds them. Tests compare the full list, so an extra,
  // missing or reworded message fails them.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& m : sink_->GetMessages()) out.push_back(m.Render().ToUTF8());
    return out;
  }

  // Not owned through this pointer: SetUp obtains the instance and TearDown deletes it.
  QORExchangeErr* sink_ = nullptr;
  // As a member it is constructed before SetUp runs, so the setting is in place before a writer is
  // created.
  testenv::ScopedEnv pmi_{"QORDXSTEPXML_AssemblyPMI", true};
  QORExchangeDesignBuilder design_{"pmi"};
  // Filled by MakeWriters, handed by address to the annotation-set writer in Run, and walked again
  // by Saved.
  QORStepXMLWritersMap writers_;
  QORExchangeMemAnnotationSetRepresentation_var rep_;
};

// Dimensions of every form in the per-part files of two parts: each once, in the file of its
// part, referring there to the face it applies to, its value with the host's number, decimals
// and unit, the qualifiers of a plain value present.
TEST_F(XmlPmiConverters, DimensionsGoIntoTheFileOfTheirPart) {
  MakeWriters({"plate", "shaft"}, true);
  const auto plate = Face("plate.top", "plate");
  const auto plateSide = Face("plate.side", "plate");
  const auto shaft = Face("shaft.mantle", "shaft");

  // Belongs to the plate but also names a face of the shaft, which lies in another file.
  auto bore = QORMake<QORExchangeMemPMIDimensionalSize>();
  bore->type = "DiameterSize";
  // The first text list is expected back as Qualifiers, the word in the second as a
  // TheoreticalExact element with the text "true".
  bore->values.push_back({{}, Measure(12.5, "mm", 2), Texts({"NR2 2.2"}), Texts({"TheoreticalExact"}), {}});
  // The lower deviation comes first and keeps its sign: -0.1 becomes LowerLimit and 0.2
  // UpperLimit.
  bore->tolerances.push_back({Measure(-0.1, "mm", 1), Measure(0.2, "mm", 1)});
  bore->appliesTo = {plate, shaft};
  Add(bore, "Bore", "plate");

  auto fit = QORMake<QORExchangeMemPMIDimensionalSize>();
  fit->type = "DiameterSize";
  // A measure without a unit: the file is expected to refer to metre for it, and zero decimals
  // give "20" without a point.
  fit->values.push_back({{}, Measure(20, "", 0), {}, {}, {}});
  // The entries "h" and "7" come back as Deviation and Grade, and the fit makes the value a
  // LimitsAndFits instead of a plain one.
  fit->fits.push_back({{"h", "7", "", "unused"}});
  fit->appliesTo = {shaft};
  Add(fit, "Fit", "shaft");

  auto degrees = QORMake<QORExchangeMemPMIDimensionalSize>();
  // An angular size sets no type; the flag alone leads to AngularSize in the file.
  degrees->angular = true;
  degrees->angleSelection = "equal";
  degrees->values.push_back({{}, Measure(45, "degree", 1), {}, {}, {}});
  degrees->appliesTo = {plate};
  Add(degrees, "Cone", "plate");

  auto radians = QORMake<QORExchangeMemPMIDimensionalSize>();
  radians->angular = true;
  radians->angleSelection = "small";
  // Four decimals round 0.785398 to 0.7854. The unit is given with a capital and expected back as
  // "radian".
  radians->values.push_back({{}, Measure(0.785398, "Radian", 4), {}, {}, {}});
  radians->appliesTo = {shaft};
  Add(radians, "Taper", "shaft");

  auto inches = QORMake<QORExchangeMemPMIDimensionalSize>();
  inches->type = "ThicknessSize";
  // The value stays in the host's unit: 0.25 inch is written as 0.250 with the unit inch, not
  // converted to millimetres.
  inches->values.push_back({{}, Measure(0.25, "inch", 3), {}, {}, {}});
  inches->appliesTo = {plate};
  Add(inches, "Wall", "plate");

  auto gap = QORMake<QORExchangeMemPMIDimensionalLocation>();
  auto first = QORMake<QORExchangeMemPMILocationElement>();
  first->directed = true;
  first->type = "LinearDistance";
  first->origin = plate;
  first->target = plateSide;
  first->values.push_back({{}, Measure(30, "mm", 1), Texts({"NR2 2.1", "basic"}), {}, {}});
  // The second element is empty, with no origin, target or value. It must add no dimension and no
  // message, so Gap still counts once.
  gap->elements = {first, QORMake<QORExchangeMemPMILocationElement>()};
  Add(gap, "Gap", "plate");

  Run();
  const auto files = Saved();
  const xmlcheck::Document& p = files.at("plate");
  const xmlcheck::Document& s = files.at("shaft");
  // Four for the plate are Bore, Cone, Wall and Gap; two for the shaft are Fit and Taper. A
  // dimension written to both files, or to the wrong one, changes these counts.
  EXPECT_EQ(Named(p, "GeometricDimension").size(), 4u);
  EXPECT_EQ(Named(s, "GeometricDimension").size(), 2u);

  const Element* b = ById(p, "GeometricDimension", "Bore");
  ASSERT_NE(b, nullptr);
  // Of the two faces given, just plate.top remains: shaft.mantle is in the other file, and a
  // reference to it could not resolve here.
  EXPECT_EQ(b->ChildrenNamed("IsAppliedTo").size(), 1u);
  EXPECT_EQ(b->Child("IsAppliedTo")->AttrOr("uidRef"), ShapeUid(p, "plate.top"));
  EXPECT_EQ(b->Child("TheoreticalExact")->text, "true");
  const Element* v = b->Child("DimensionValue");
  // The tolerance changes the form of the value: the number is in TolerancedValue, where a plain
  // value has ValueComponent.
  EXPECT_EQ(v->AttrOr("xsi:type"), "n0:ValueWithTolerances");
  EXPECT_EQ(v->Child("TolerancedValue")->text, "12.50");
  EXPECT_EQ(v->Child("LowerLimit")->text, "-0.1");
  EXPECT_EQ(v->Child("UpperLimit")->text, "0.2");
  ASSERT_NE(v->Child("Qualifiers"), nullptr);

  const Element* f = ById(s, "GeometricDimension", "Fit");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Child("IsAppliedTo")->AttrOr("uidRef"), ShapeUid(s, "shaft.mantle"));
  EXPECT_EQ(f->Child("DimensionValue")->AttrOr("xsi:type"), "n0:LimitsAndFits");
  EXPECT_EQ(f->Child("DimensionValue")->Child("LimitedValue")->text, "20");
  EXPECT_EQ(f->Child("DimensionValue")->Child("Deviation")->text, "h");
  EXPECT_EQ(f->Child("DimensionValue")->Child("Grade")->text, "7");

  const Element* c = ById(p, "GeometricDimension", "Cone");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->AttrOr("xsi:type"), "n0:AngularSize");
  EXPECT_EQ(c->Child("AngleSelection")->text, "equal");
  EXPECT_EQ(c->Child("DimensionValue")->Child("ValueComponent")->text, "45.0");
  const Element* t = ById(s, "GeometricDimension", "Taper");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Child("DimensionValue")->Child("ValueComponent")->text, "0.7854");
  const Element* w = ById(p, "GeometricDimension", "Wall");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Child("DimensionValue")->Child("ValueComponent")->text, "0.250");
  // Follows the uidRef of the value to the Unit element with that uid, so the document passed must
  // be the one the dimension came from. Both returns have to be std::string, or the lambda's
  // return type could not be deduced.
  auto unitOf = [](const xmlcheck::Document& doc, const Element* dimension) {
    const std::string uid = dimension->Child("DimensionValue")->Child("Unit")->AttrOr("uidRef");
    for (const Element* u : Named(doc, "Unit"))
      if (u->AttrOr("uid") == uid) return u->Child("Name")->Child("ClassString")->text;
    return std::string("(none)");
  };
  EXPECT_EQ(unitOf(p, c), "degree");
  EXPECT_EQ(unitOf(s, t), "radian");
  EXPECT_EQ(unitOf(p, w), "inch");
  EXPECT_EQ(unitOf(s, f), "metre");

  const Element* g = ById(p, "GeometricDimension", "Gap");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->AttrOr("xsi:type"), "n0:LinearDistance");
  EXPECT_EQ(g->Child("Directed")->text, "true");
  EXPECT_EQ(g->Child("Origin")->AttrOr("uidRef"), ShapeUid(p, "plate.top"));
  EXPECT_EQ(g->Child("Target")->AttrOr("uidRef"), ShapeUid(p, "plate.side"));
  EXPECT_EQ(g->Child("DimensionValue")->Child("ValueComponent")->text, "30.0");
  ASSERT_NE(g->Child("DimensionValue")->Child("Qualifiers"), nullptr);
  EXPECT_EQ(g->Child("DimensionValue")->Child("Qualifiers")->ChildrenNamed("ValueFormatTypeQualifier").size(), 2u);
  // Neither the shaft face dropped from Bore nor the empty element of Gap leaves a line in the
  // log.
  EXPECT_EQ(Messages(), std::vector<std::string>{});
}

// A size that applies to nothing and a location without target are left out, each with a line
// of the log, and the run goes on.
TEST_F(XmlPmiConverters, DimensionsWithoutWhatTheyNeedAreLeftOut) {
  MakeWriters({"plate"}, false);
  const auto plate = Face("plate.top", "plate");
  // Has a type and a value but an empty appliesTo, which is the one thing missing.
  auto size = QORMake<QORExchangeMemPMIDimensionalSize>();
  size->type = "DiameterSize";
  size->values.push_back({{}, Measure(1, "", 0), {}, {}, {}});
  Add(size, "Bare", "plate");
  auto location = QORMake<QORExchangeMemPMIDimensionalLocation>();
  auto element = QORMake<QORExchangeMemPMILocationElement>();
  // The origin is a written face and the target stays unset, so the location fails on one end
  // alone.
  element->origin = plate;
  element->type = "LinearDistance";
  element->values.push_back({{}, Measure(1, "", 0), {}, {}, {}});
  location->elements = {element};
  Add(location, "Half", "plate");
  // The engine is driven here by hand because Run insists on S_OK. S_FALSE is still a success
  // code: the run reached its end, but with items left out.
  auto engine = QORMake<QORExchangeAnnotationSetEngineTmp>();
  auto writer = QORMake<QORStepXMLAnnotationSetWriter>();
  writer->SetPMIWriterContext(&writers_);
  engine->Init(QORBaseUnknown_var(rep_.Get()));
  EXPECT_EQ(engine->Run(QORBaseUnknown_var(static_cast<QORIExchangeAnnotationSetWriter*>(writer.Get()))), S_FALSE);
  // Reads the writer's node tree in memory, so nothing needs to be saved for this check.
  EXPECT_EQ(writers_.First()->GetService()->GetDataContainerNode().GetNbChildren("GeometricDimension"), 0);
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "PMI Bare (QORIExchangePMIDimensionalSize) is not written: it applies to no shape aspect. "
                            "The other PMI is written.",
                            "PMI Half (QORIExchangePMIDimensionalLocation) is not written: its origin or target is not "
                            "a shape aspect written. The other PMI is written."}));
}

// Tolerances: on a face, with a datum system, a modifier and a projected zone, composite of two
// segments, on the part itself, and a pair applied to each other; each written once, every
// reference resolving in the file, the cycles reported and the run complete.
TEST_F(XmlPmiConverters, TolerancesWithSegmentsZonesAndCycles) {
  MakeWriters({"plate"}, false);
  const auto plate = Face("plate.top", "plate");
  const auto side = Face("plate.side", "plate");
  // The datum and the system are made directly in the representation and held by reference, so
  // they do not pass through Add; their name and part key are set by hand.
  QORExchangeMemPMIItem& datum = QORExchangeMemPMIItem::Make(*rep_, QORExchangeMemPMIItem::kDatum, "A");
  datum.name = "A";
  datum.label = "A";
  datum.part.key = "plate";
  QORExchangeMemPMIItem& system = QORExchangeMemPMIItem::Make(*rep_, QORExchangeMemPMIItem::kDatumSystem, "A|B");
  system.name = "A|B";
  system.part.key = "plate";
  // Just the first compartment is filled, with the datum above; the name "A|B" is a label and does
  // not create a second one.
  system.compartments[0].label = "A";
  system.compartments[0].datum = &datum;
  // Starts a tolerance with one element holding its own value. Composite cases append further
  // elements whose segment points to another tolerance.
  auto tolerance = [&](const char* type, double value, int decimals) {
    auto t = QORMake<QORExchangeMemPMIGeometricalTolerance>();
    t->type = type;
    t->elements.push_back(ToleranceElement(value, decimals));
    return t;
  };

  auto flatness = tolerance("FlatnessTolerance", 0.05, 2);
  flatness->appliedAspect = plate;
  Add(flatness, "Flatness", "plate");

  auto position = tolerance("PositionTolerance", 0.1, 1);
  position->appliedAspect = side;
  position->elements[0]->datumSystems = {system.Handle()};
  position->elements[0]->modifiers = Texts({"maximum_material_requirement"});
  // The zone hangs on the element of the tolerance, but in the file it becomes a shape element of
  // its own that refers back to Position through ZoneFor.
  auto zone = QORMake<QORExchangeMemPMIToleranceZone>();
  zone->form = "within_a_cylinder";
  auto projection = QORMake<QORExchangeMemPMIZoneProjection>();
  projection->aspect = plate;
  projection->length = Measure(15, "mm", 1);
  zone->projections = {projection};
  position->elements[0]->zones = {zone};
  Add(position, "Position", "plate");

  // The composite is listed before its second segment, which it converts first.
  auto composite = tolerance("PositionTolerance", 0.3, 1);
  composite->appliedAspect = side;
  auto segment = tolerance("PositionTolerance", 0.1, 1);
  segment->appliedAspect = side;
  // The second element links to Segment, which is also listed as an item of its own. It is thus
  // reached twice, once through the composite and once from the list, and must still be written
  // once.
  composite->elements.push_back(ToleranceElement(0.1, 1));
  composite->elements[1]->segment = QORBaseUnknown_var(segment.Get());
  Add(composite, "Composite", "plate");
  Add(segment, "Segment", "plate");

  auto whole = tolerance("FlatnessTolerance", 0.2, 1);  // applies to the part itself
  Add(whole, "Whole", "plate");

  // Converting First leads to Second, which leads back to First while that is still under way. The
  // engine has to stop there and report it, yet both elements and both AppliedTo references are
  // expected in the file.
  auto first = tolerance("FlatnessTolerance", 0.01, 2);
  auto second = tolerance("FlatnessTolerance", 0.02, 2);
  first->appliedItem = QORBaseUnknown_var(second.Get());
  second->appliedItem = QORBaseUnknown_var(first.Get());
  Add(first, "First", "plate");
  Add(second, "Second", "plate");

  // The shortest cycle: the second element names its own tolerance as segment.
  auto self = tolerance("PositionTolerance", 0.4, 1);
  self->appliedAspect = side;
  self->elements.push_back(ToleranceElement(0.2, 1));
  self->elements[1]->segment = QORBaseUnknown_var(self.Get());
  Add(self, "Self", "plate");

  Run();
  // The stand-ins hold what they refer to: the cycles of the data go with the test.
  first->appliedItem = nullptr;
  // Cutting one link is enough for each ring, and it has to wait until after Run, which needs the
  // cycles intact. The files are not affected, as the elements already exist in the writers.
  self->elements[1]->segment = nullptr;
  const auto files = Saved();
  const xmlcheck::Document& doc = files.at("plate");
  // Flatness, Position, Composite, Segment, Whole, First, Second and Self. A segment or cycle
  // member converted twice would raise the count.
  EXPECT_EQ(Named(doc, "GeometricTolerance").size(), 8u);
  // Reads the attribute without a null check, so the named tolerance has to be in the document.
  auto uidOf = [&](const char* name) { return ById(doc, "GeometricTolerance", name)->AttrOr("uid"); };

  const Element* f = ById(doc, "GeometricTolerance", "Flatness");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Child("AppliedTo")->AttrOr("uidRef"), ShapeUid(doc, "plate.top"));
  EXPECT_EQ(f->Child("ToleranceValue")->Child("ValueComponent")->text, "0.05");

  const Element* p = ById(doc, "GeometricTolerance", "Position");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Child("AppliedTo")->AttrOr("uidRef"), ShapeUid(doc, "plate.side"));
  EXPECT_EQ(p->Child("DatumSystem")->AttrOr("uidRef"), ShapeUid(doc, "A|B"));
  EXPECT_EQ(p->Child("Modifiers")->Child("GeometricToleranceModifierEnum")->text, "maximum_material_requirement");
  // Position has the one zone in this test, so the type is enough to find it without a name.
  const Element* zoneElement = nullptr;
  for (const Element* shape : ShapeElements(doc))
    if (shape->AttrOr("xsi:type") == "n0:ToleranceZone") zoneElement = shape;
  ASSERT_NE(zoneElement, nullptr);
  EXPECT_EQ(zoneElement->Child("FormType")->text, "within_a_cylinder");
  EXPECT_EQ(zoneElement->Child("ZoneFor")->Child("GeometricTolerance")->AttrOr("uidRef"), p->AttrOr("uid"));
  const Element* definition = zoneElement->Child("ToleranceZoneDefinition");
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(definition->AttrOr("xsi:type"), "n0:ProjectedZoneDefinition");
  EXPECT_EQ(definition->Child("ProjectionEnd")->AttrOr("uidRef"), ShapeUid(doc, "plate.top"));
  EXPECT_EQ(definition->Child("ProjectionLength")->Child("ValueComponent")->text, "15.0");

  const Element* c = ById(doc, "GeometricTolerance", "Composite");
  ASSERT_NE(c, nullptr);
  // One relationship for two elements: the first carries the composite's own value, and just the
  // one with a segment yields a link.
  ASSERT_EQ(c->ChildrenNamed("GeometricToleranceRelationship").size(), 1u);
  const Element* relation = c->Child("GeometricToleranceRelationship");
  EXPECT_EQ(relation->Child("Related")->AttrOr("uidRef"), uidOf("Segment"));
  EXPECT_EQ(relation->Child("RelationType")->Child("ClassString")->text, "composite");

  // With neither an aspect nor an item set, the reference goes to the part's view. Taking the
  // first child at each level is enough because the file holds a single part.
  EXPECT_EQ(ById(doc, "GeometricTolerance", "Whole")->Child("AppliedTo")->AttrOr("uidRef"),
            doc.root.Child("DataContainer")->Child("Part")->Child("Versions")->Child("PartVersion")->Child("Views")
                ->Child("PartView")->AttrOr("uid"));
  EXPECT_EQ(ById(doc, "GeometricTolerance", "First")->Child("AppliedTo")->AttrOr("uidRef"), uidOf("Second"));
  EXPECT_EQ(ById(doc, "GeometricTolerance", "Second")->Child("AppliedTo")->AttrOr("uidRef"), uidOf("First"));
  // Unlike the First and Second pair, whose references both survive, the link of Self to itself is
  // dropped; the tolerance is still written.
  EXPECT_EQ(ById(doc, "GeometricTolerance", "Self")->Child("GeometricToleranceRelationship"), nullptr);
  // Each cycle is reported once, in the order the items were listed. The pair is named from where
  // it closes: First is entered first, so it is the one reached again, through Second.
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "PMI item First is reached again through Second while it is being converted: the "
                            "cycle is broken there.",
                            "PMI item Self is reached again through Self while it is being converted: the cycle is "
                            "broken there."}));
}

}  // namespace
