// The converters of dimensions and geometric tolerances through the AP242 XML writer's
// operations, on the files the product-structure writers save: every element in the file of its
// part, every reference resolving there, values as the host gives them, cycles reported.
#include <map>

#include "QORExchangeDesign.h"
#include "QORExchangeErr.h"
#include "QORExchangeMemPMIDimensions.h"
#include "QORExchangePMIDimensionConverters.h"
#include "QORStepXMLPMIDimensionWriter.h"
#include "XmlTestSupport.h"
#include "checks/XsdCheck.h"
#include "module/ScopedEnv.h"

namespace {

using xmlcheck::Element;
using Item = QORExchangePMIConversionContext::Item;

// A shape aspect of a part: an object the context knows the shape element of.
class Aspect : public QORBaseUnknown {
 protected:
  ~Aspect() override = default;
};

// The engine's part, over the writers: items and aspects by handle, keys by identifier, the
// converters of the three kinds run on demand; datum systems become a shape element each.
class Engine : public QORExchangePMIConversionContext {
 public:
  Engine(QORStepXMLWritersMap& writers) : writer_(writers), converters_(*this, writer_) {}

  HRESULT ReadItem(const QORBaseUnknown_var& item, Item& out) override {
    const auto it = items_.find(item.Get());
    if (it == items_.end()) return E_FAIL;
    out = it->second.item;
    return S_OK;
  }
  QORUnicodeString FindKey(const QORUnicodeString& identifier) const override {
    const auto it = keys_.find(identifier.ToUTF8());
    return it == keys_.end() ? QORUnicodeString() : it->second;
  }
  void RecordKey(const QORUnicodeString& identifier, const QORUnicodeString& key) override {
    keys_[identifier.ToUTF8()] = key;
  }
  HRESULT AspectKey(const QORBaseUnknown_var& aspect, QORUnicodeString& key, QORUnicodeString& partKey) override {
    const auto it = aspects_.find(aspect.Get());
    if (it == aspects_.end()) return E_FAIL;
    key = it->second.first;
    partKey = it->second.second;
    return S_OK;
  }
  HRESULT ConvertOrFind(const QORBaseUnknown_var& object, const QORUnicodeString& kind, QORUnicodeString& key) override {
    Item item;
    if (FAILED(ReadItem(object, item))) return E_FAIL;
    key = FindKey(item.identifier);
    if (!key.IsEmpty()) return S_OK;
    ++conversions_[item.identifier.ToUTF8()];
    HRESULT hr = E_FAIL;
    if (kind.Compare("QORIExchangePMIDimensionalSize")) hr = converters_.ConvertDimensionalSize(object, key);
    else if (kind.Compare("QORIExchangePMIDimensionalLocation")) hr = converters_.ConvertDimensionalLocation(object, key);
    else if (kind.Compare("QORIExchangePMIGeometricalTolerance")) hr = converters_.ConvertGeometricalTolerance(object, key);
    else if (kind.Compare("QORIExchangePMIDatumSystem")) hr = (key = systemKeys_[object.Get()]).IsEmpty() ? E_FAIL : S_OK;
    if (FAILED(hr)) return E_FAIL;
    RecordKey(item.identifier, key);
    return S_OK;
  }
  QORUnicodeString KindOf(const QORBaseUnknown_var& item) override {
    const auto it = items_.find(item.Get());
    return it == items_.end() ? QORUnicodeString() : it->second.kind;
  }

  // The items in the engine's order of kinds, as its run converts them.
  HRESULT Run() {
    for (const char* kind : {"QORIExchangePMIDimensionalSize", "QORIExchangePMIDimensionalLocation",
                             "QORIExchangePMIGeometricalTolerance"})
      for (const auto& object : order_)
        if (items_[object.Get()].kind.Compare(kind)) {
          QORUnicodeString key;
          if (FAILED(ConvertOrFind(object, kind, key))) return E_FAIL;
        }
    return S_OK;
  }

  void Add(const QORBaseUnknown_var& object, const char* kind, Item item) {
    items_[object.Get()] = {kind, std::move(item)};
    order_.push_back(object);
  }
  QORBaseUnknown_var AddAspect(const QORUnicodeString& uid, const QORUnicodeString& partKey) {
    QORBaseUnknown_var aspect(QORMake<Aspect>().Get());
    aspects_[aspect.Get()] = {uid, partKey};
    return aspect;
  }
  QORBaseUnknown_var AddDatumSystem(const QORUnicodeString& uid, const QORUnicodeString& partKey) {
    QORBaseUnknown_var system(QORMake<Aspect>().Get());
    items_[system.Get()] = {"QORIExchangePMIDatumSystem", {"A|B", QORUnicodeString("system." + uid.ToUTF8()), partKey, {}}};
    systemKeys_[system.Get()] = uid;
    return system;
  }

  std::map<std::string, int> conversions_;

 private:
  struct Entry {
    QORUnicodeString kind;
    Item item;
  };
  QORStepXMLPMIDimensionWriter writer_;
  QORExchangePMIDimensionConverters converters_;
  std::map<const void*, Entry> items_;
  std::vector<QORBaseUnknown_var> order_;
  std::map<const void*, std::pair<QORUnicodeString, QORUnicodeString>> aspects_;
  std::map<const void*, QORUnicodeString> systemKeys_;
  std::map<std::string, QORUnicodeString> keys_;
};

QORExchangePMIMeasure Measure(double value, const char* unit, int decimals) { return {value, unit, decimals}; }

QORListValQORUnicodeString Texts(std::initializer_list<const char*> texts) {
  QORListValQORUnicodeString list;
  for (const char* t : texts) list.Append(t);
  return list;
}

class XmlPmiConverters : public xmltest::XmlTest {
 protected:
  void SetUp() override {
    XmlTest::SetUp();
    Set("xml_schema", "QORSTEPXML_AP242Ed4");
    sink_ = QORExchangeErr::CreateInstance();
    sink_->Clear();
  }
  void TearDown() override {
    QORExchangeErr::DeleteInstance();
    XmlTest::TearDown();
  }

  // A writer of its own for each part (the per-part modes), or one for all, with a face of each
  // part as a shape element of its view.
  void MakeWriters(std::initializer_list<const char*> parts, bool perPart) {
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
      QORStepXMLNode view, face;
      ASSERT_EQ(writer->WritePart(QORIExchangeProduct_var(&product), part, view), S_OK);
      writer->GetService()->CreateChild("ShapeElement", view, face, true);
      faces_[part] = writer->GetService()->MakeUniqueUid(face, "");
      writers_.Put(part, writer);
    }
  }
  // Each writer's file, saved, validated and its references checked, by part.
  std::map<std::string, xmlcheck::Document> Saved() {
    std::map<std::string, xmlcheck::Document> files;
    std::map<const QORStepXMLWriterPS*, std::string> done;
    for (const auto& [part, writer] : writers_) {
      if (done.contains(writer.Get())) {
        files[part.ToUTF8()] = files[done[writer.Get()]];
        continue;
      }
      EXPECT_EQ(writer->Save(dir_.string().c_str()), S_OK);
      const std::string path = Path(writer->GetFileName().ToUTF8());
      const xmlcheck::Validation v = xmlcheck::ValidateAgainstSchema(path, 3);
      EXPECT_TRUE(v.valid) << part.ToUTF8() << ": " << v.output;
      files[part.ToUTF8()] = xmlcheck::ReadFile(path);
      EXPECT_EQ(xmlcheck::CheckReferences(files[part.ToUTF8()]), std::vector<std::string>{}) << part.ToUTF8();
      done[writer.Get()] = part.ToUTF8();
    }
    return files;
  }
  static std::vector<const Element*> Named(const xmlcheck::Document& doc, const char* name) {
    return doc.root.Child("DataContainer")->ChildrenNamed(name);
  }
  static const Element* ById(const xmlcheck::Document& doc, const char* name, const std::string& id) {
    for (const Element* e : Named(doc, name)) {
      const Element* ident = e->Child("Id");
      const Element* label = e->Child("Name");
      if ((ident && ident->AttrOr("id") == id) || (label && label->Child("CharacterString")->text == id)) return e;
    }
    return nullptr;
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& m : sink_->GetMessages()) out.push_back(m.Render().ToUTF8());
    return out;
  }

  QORExchangeErr* sink_ = nullptr;
  testenv::ScopedEnv pmi_{"QORDXSTEPXML_AssemblyPMI", true};
  QORExchangeDesignBuilder design_{"pmi"};
  QORStepXMLWritersMap writers_;
  std::map<std::string, QORDXUnicodeString> faces_;
};

// A tolerance element with the value in millimetres.
QORVar<QORExchangeMemPMIToleranceElement> ToleranceElement(double value, int decimals) {
  auto e = QORMake<QORExchangeMemPMIToleranceElement>();
  e->value = Measure(value, "mm", decimals);
  return e;
}

QORVar<QORExchangeMemPMIGeometricalTolerance> Tolerance(const char* type, double value, int decimals) {
  auto t = QORMake<QORExchangeMemPMIGeometricalTolerance>();
  t->type = type;
  t->elements.push_back(ToleranceElement(value, decimals));
  return t;
}

// Dimensions of every form in the per-part files of two parts: each once, in the file of its
// part, referring there to the face it applies to, its value with the host's number, decimals
// and unit, the qualifiers of a plain value present.
TEST_F(XmlPmiConverters, DimensionsGoIntoTheFileOfTheirPart) {
  MakeWriters({"plate", "shaft"}, true);
  Engine engine(writers_);
  const auto plate = engine.AddAspect(faces_["plate"], "plate");
  const auto shaft = engine.AddAspect(faces_["shaft"], "shaft");

  auto bore = QORMake<QORExchangeMemPMIDimensionalSize>();
  bore->type = "DiameterSize";
  bore->values.push_back({{}, Measure(12.5, "mm", 2), Texts({"NR2 2.2"}), Texts({"TheoreticalExact"}), {}});
  bore->tolerances.push_back({Measure(-0.1, "mm", 1), Measure(0.2, "mm", 1)});
  engine.Add(QORBaseUnknown_var(bore.Get()), "QORIExchangePMIDimensionalSize", {"Bore", "bore", "plate", {plate, shaft}});

  auto fit = QORMake<QORExchangeMemPMIDimensionalSize>();
  fit->type = "DiameterSize";
  fit->values.push_back({{}, Measure(20, "", 0), {}, {}, {}});
  fit->fits.push_back({{"h", "7", "", "unused"}});
  engine.Add(QORBaseUnknown_var(fit.Get()), "QORIExchangePMIDimensionalSize", {"Fit", "fit", "shaft", {shaft}});

  auto degrees = QORMake<QORExchangeMemPMIDimensionalSize>();
  degrees->angular = true;
  degrees->angleSelection = "equal";
  degrees->values.push_back({{}, Measure(45, "degree", 1), {}, {}, {}});
  engine.Add(QORBaseUnknown_var(degrees.Get()), "QORIExchangePMIDimensionalSize", {"Cone", "cone", "plate", {plate}});

  auto radians = QORMake<QORExchangeMemPMIDimensionalSize>();
  radians->angular = true;
  radians->angleSelection = "small";
  radians->values.push_back({{}, Measure(0.785398, "Radian", 4), {}, {}, {}});
  engine.Add(QORBaseUnknown_var(radians.Get()), "QORIExchangePMIDimensionalSize", {"Taper", "taper", "shaft", {shaft}});

  auto inches = QORMake<QORExchangeMemPMIDimensionalSize>();
  inches->type = "ThicknessSize";
  inches->values.push_back({{}, Measure(0.25, "inch", 3), {}, {}, {}});
  engine.Add(QORBaseUnknown_var(inches.Get()), "QORIExchangePMIDimensionalSize", {"Wall", "wall", "plate", {plate}});

  auto gap = QORMake<QORExchangeMemPMIDimensionalLocation>();
  auto first = QORMake<QORExchangeMemPMILocationElement>();
  first->directed = true;
  first->type = "LinearDistance";
  first->origin = plate;
  first->target = engine.AddAspect(faces_["plate"], "plate");
  first->values.push_back({{}, Measure(30, "mm", 1), Texts({"NR2 2.1", "basic"}), {}, {}});
  gap->elements = {first, QORMake<QORExchangeMemPMILocationElement>()};
  engine.Add(QORBaseUnknown_var(gap.Get()), "QORIExchangePMIDimensionalLocation", {"Gap", "gap", "plate", {}});

  ASSERT_EQ(engine.Run(), S_OK);
  const auto files = Saved();
  const xmlcheck::Document& p = files.at("plate");
  const xmlcheck::Document& s = files.at("shaft");
  EXPECT_EQ(Named(p, "GeometricDimension").size(), 4u);
  EXPECT_EQ(Named(s, "GeometricDimension").size(), 2u);
  for (const char* id : {"Bore", "Cone", "Wall", "Gap"}) EXPECT_EQ(ById(s, "GeometricDimension", id), nullptr) << id;

  const Element* b = ById(p, "GeometricDimension", "Bore");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->ChildrenNamed("IsAppliedTo").size(), 1u);
  EXPECT_EQ(b->Child("IsAppliedTo")->AttrOr("uidRef"), faces_["plate"].ToUTF8());
  EXPECT_EQ(b->Child("TheoreticalExact")->text, "true");
  const Element* v = b->Child("DimensionValue");
  EXPECT_EQ(v->AttrOr("xsi:type"), "n0:ValueWithTolerances");
  EXPECT_EQ(v->Child("TolerancedValue")->text, "12.50");
  EXPECT_EQ(v->Child("LowerLimit")->text, "-0.1");
  EXPECT_EQ(v->Child("UpperLimit")->text, "0.2");
  ASSERT_NE(v->Child("Qualifiers"), nullptr);

  const Element* f = ById(s, "GeometricDimension", "Fit");
  ASSERT_NE(f, nullptr);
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
  // The units by name, each in the file that uses it.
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
  EXPECT_EQ(g->Child("Origin")->AttrOr("uidRef"), faces_["plate"].ToUTF8());
  EXPECT_EQ(g->Child("Target")->AttrOr("uidRef"), faces_["plate"].ToUTF8());
  EXPECT_EQ(g->Child("DimensionValue")->Child("ValueComponent")->text, "30.0");
  ASSERT_NE(g->Child("DimensionValue")->Child("Qualifiers"), nullptr);
  EXPECT_EQ(g->Child("DimensionValue")->Child("Qualifiers")->ChildrenNamed("ValueFormatTypeQualifier").size(), 2u);
  for (const auto& [id, count] : engine.conversions_) EXPECT_EQ(count, 1) << id;
  EXPECT_EQ(Messages(), std::vector<std::string>{});
}

// The road's failures: a size that applies to nothing, a location without target, a dimension
// without value fail their conversion and write no element.
TEST_F(XmlPmiConverters, DimensionsWithoutWhatTheyNeedFail) {
  MakeWriters({"plate"}, false);
  Engine engine(writers_);
  const auto plate = engine.AddAspect(faces_["plate"], "plate");
  auto size = QORMake<QORExchangeMemPMIDimensionalSize>();
  size->type = "DiameterSize";
  size->values.push_back({{}, Measure(1, "", 0), {}, {}, {}});
  engine.Add(QORBaseUnknown_var(size.Get()), "QORIExchangePMIDimensionalSize", {"Bare", "bare", "plate", {}});
  QORUnicodeString key;
  EXPECT_EQ(engine.ConvertOrFind(QORBaseUnknown_var(size.Get()), "QORIExchangePMIDimensionalSize", key), E_FAIL);
  auto location = QORMake<QORExchangeMemPMIDimensionalLocation>();
  auto element = QORMake<QORExchangeMemPMILocationElement>();
  element->origin = plate;
  element->type = "LinearDistance";
  element->values.push_back({{}, Measure(1, "", 0), {}, {}, {}});
  location->elements = {element};
  engine.Add(QORBaseUnknown_var(location.Get()), "QORIExchangePMIDimensionalLocation", {"Half", "half", "plate", {}});
  EXPECT_EQ(engine.ConvertOrFind(QORBaseUnknown_var(location.Get()), "QORIExchangePMIDimensionalLocation", key), E_FAIL);
  EXPECT_EQ(writers_.First()->GetService()->GetDataContainerNode().GetNbChildren("GeometricDimension"), 0);
}

// Tolerances: on a face, with a datum system, a modifier and a projected zone, composite of two
// segments, on the part itself, and a pair applied to each other; each written once, every
// reference resolving in the file, the cycles reported and the conversion complete.
TEST_F(XmlPmiConverters, TolerancesWithSegmentsZonesAndCycles) {
  MakeWriters({"plate"}, false);
  Engine engine(writers_);
  const auto plate = engine.AddAspect(faces_["plate"], "plate");
  const auto system = engine.AddDatumSystem(faces_["plate"], "plate");
  auto add = [&](const QORVar<QORExchangeMemPMIGeometricalTolerance>& t, const char* name) {
    t->partRecord = Texts({"plate"});
    engine.Add(QORBaseUnknown_var(t.Get()), "QORIExchangePMIGeometricalTolerance", {name, name, "plate", {}});
  };

  auto flatness = Tolerance("FlatnessTolerance", 0.05, 2);
  flatness->appliedAspect = plate;
  add(flatness, "Flatness");

  auto position = Tolerance("PositionTolerance", 0.1, 1);
  position->appliedAspect = plate;
  position->elements[0]->datumSystems = {system};
  position->elements[0]->modifiers = Texts({"maximum_material_requirement"});
  auto zone = QORMake<QORExchangeMemPMIToleranceZone>();
  zone->form = "within_a_cylinder";
  auto projection = QORMake<QORExchangeMemPMIZoneProjection>();
  projection->aspect = plate;
  projection->length = Measure(15, "mm", 1);
  zone->projections = {projection};
  position->elements[0]->zones = {zone};
  add(position, "Position");

  // The composite is listed before its second segment, which it converts first.
  auto composite = Tolerance("PositionTolerance", 0.3, 1);
  composite->appliedAspect = plate;
  auto segment = Tolerance("PositionTolerance", 0.1, 1);
  segment->appliedAspect = plate;
  composite->elements.push_back(ToleranceElement(0.1, 1));
  composite->elements[1]->segment = QORBaseUnknown_var(segment.Get());
  add(composite, "Composite");
  add(segment, "Segment");

  auto whole = Tolerance("FlatnessTolerance", 0.2, 1);  // applies to the part itself
  add(whole, "Whole");

  auto first = Tolerance("FlatnessTolerance", 0.01, 2);
  auto second = Tolerance("FlatnessTolerance", 0.02, 2);
  first->appliedItem = QORBaseUnknown_var(second.Get());
  second->appliedItem = QORBaseUnknown_var(first.Get());
  add(first, "First");
  add(second, "Second");

  auto self = Tolerance("PositionTolerance", 0.4, 1);
  self->appliedAspect = plate;
  self->elements.push_back(ToleranceElement(0.2, 1));
  self->elements[1]->segment = QORBaseUnknown_var(self.Get());
  add(self, "Self");

  ASSERT_EQ(engine.Run(), S_OK);
  const auto files = Saved();
  const xmlcheck::Document& doc = files.at("plate");
  EXPECT_EQ(Named(doc, "GeometricTolerance").size(), 8u);
  for (const auto& [id, count] : engine.conversions_) EXPECT_EQ(count, 1) << id;
  auto uidOf = [&](const char* name) { return ById(doc, "GeometricTolerance", name)->AttrOr("uid"); };

  const Element* f = ById(doc, "GeometricTolerance", "Flatness");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Child("AppliedTo")->AttrOr("uidRef"), faces_["plate"].ToUTF8());
  EXPECT_EQ(f->Child("ToleranceValue")->Child("ValueComponent")->text, "0.05");

  const Element* p = ById(doc, "GeometricTolerance", "Position");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Child("DatumSystem")->AttrOr("uidRef"), faces_["plate"].ToUTF8());
  EXPECT_EQ(p->Child("Modifiers")->Child("GeometricToleranceModifierEnum")->text, "maximum_material_requirement");
  const Element* zoneElement = nullptr;
  for (const Element& e : doc.root.Child("DataContainer")->children)
    if (e.name == "Part")
      for (const Element* version : e.Child("Versions")->ChildrenNamed("PartVersion"))
        for (const Element* view : version->Child("Views")->ChildrenNamed("PartView"))
          for (const Element* shape : view->ChildrenNamed("ShapeElement"))
            if (shape->AttrOr("xsi:type") == "n0:ToleranceZone") zoneElement = shape;
  ASSERT_NE(zoneElement, nullptr);
  EXPECT_EQ(zoneElement->Child("FormType")->text, "within_a_cylinder");
  EXPECT_EQ(zoneElement->Child("ZoneFor")->Child("GeometricTolerance")->AttrOr("uidRef"), p->AttrOr("uid"));
  const Element* definition = zoneElement->Child("ToleranceZoneDefinition");
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(definition->AttrOr("xsi:type"), "n0:ProjectedZoneDefinition");
  EXPECT_EQ(definition->Child("ProjectionEnd")->AttrOr("uidRef"), faces_["plate"].ToUTF8());
  EXPECT_EQ(definition->Child("ProjectionLength")->Child("ValueComponent")->text, "15.0");

  const Element* c = ById(doc, "GeometricTolerance", "Composite");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->ChildrenNamed("GeometricToleranceRelationship").size(), 1u);
  const Element* relation = c->Child("GeometricToleranceRelationship");
  EXPECT_EQ(relation->Child("Related")->AttrOr("uidRef"), uidOf("Segment"));
  EXPECT_EQ(relation->Child("RelationType")->Child("ClassString")->text, "composite");

  EXPECT_EQ(ById(doc, "GeometricTolerance", "Whole")->Child("AppliedTo")->AttrOr("uidRef"),
            doc.root.Child("DataContainer")->Child("Part")->Child("Versions")->Child("PartVersion")->Child("Views")
                ->Child("PartView")->AttrOr("uid"));
  EXPECT_EQ(ById(doc, "GeometricTolerance", "First")->Child("AppliedTo")->AttrOr("uidRef"), uidOf("Second"));
  EXPECT_EQ(ById(doc, "GeometricTolerance", "Second")->Child("AppliedTo")->AttrOr("uidRef"), uidOf("First"));
  EXPECT_EQ(ById(doc, "GeometricTolerance", "Self")->Child("GeometricToleranceRelationship"), nullptr);
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "PMI item First is reached again through Second while it is being converted: the "
                            "cycle is broken there.",
                            "PMI item Self is reached again through Self while it is being converted: the cycle is "
                            "broken there."}));
}

}  // namespace
