// PDM and life-cycle data and the properties of parts, occurrences and documents in AP242 XML:
// typed property values by value type, schema level and unit mode; whole exports of the shipped
// properties design and of the PDM design under levels 1 and 3, with and without PDM data,
// checked against the ISO schemas by xmllint, read back by the tests' own reader and held
// against the Part 21 export of the same design.
#include <fstream>
#include <map>
#include <set>

#include "QORBrylToStep.h"
#include "QORExchangeDesign.h"
#include "QORExchangeDesignFile.h"
#include "QORExchangeErr.h"
#include "QORExchangeMemory.h"
#include "QORStepOptions.h"
#include "QORTie.h"
#include "checks/StepCheck.h"
#include "checks/StepNav.h"
#include "checks/XsdCheck.h"
#include "module/ScopedEnv.h"
#include "XmlTestSupport.h"

namespace {

namespace fs = std::filesystem;
using xmlcheck::Element;

const fs::path kDesigns = fs::path(__FILE__).parent_path() / "../../../examples/designs";
constexpr const char* kLevels[] = {"QORSTEPXML_AP242Ed1", "QORSTEPXML_AP242Ed1TC1", "QORSTEPXML_AP242Ed3",
                                   "QORSTEPXML_AP242Ed4"};

QORDXDesign Design(const std::string& name) {
  std::string error;
  QORDXDesign design = LoadDesignFile((kDesigns / (name + ".json")).string(), error);
  EXPECT_TRUE(design) << error;
  return design;
}

QORExchangeMemInputDocument& Memory(const QORDXDesign& design) {
  return *dynamic_cast<QORExchangeMemInputDocument*>(QORGetImplObject(design.Get()));
}

QORExchangeMemProduct& ProductOf(const QORDXDesign& design, const char* id) {
  for (const QORExchangeMemProduct_var& p : Memory(design).DesignProducts())
    if (p->Identifier() == id) return *p;
  throw std::runtime_error(std::string("no product ") + id);
}

using Options = std::vector<std::pair<std::string, std::string>>;

HRESULT Export(const QORDXDesign& design, const std::string& path, const Options& options = {}) {
  QORBaseUnknown_var input(design.Get()), none;
  auto task = QORMake<QORBrylToStep>();
  task->Initialize(input, none, {}, path.c_str());
  QORListValQORUnicodeString keys, values;
  for (const auto& [k, v] : options) keys.Append(QORUnicodeString(k)), values.Append(QORUnicodeString(v));
  if (!keys.IsEmpty()) task->AddConversionOptions(keys, values);
  const HRESULT hr = task->PerformDXTask();
  QORStepOptionsFromVorn::DeleteInstance();
  return hr;
}

// Every element of the tree, with its parent.
void Walk(const Element& e, const Element* parent, const std::function<void(const Element&, const Element*)>& f) {
  f(e, parent);
  for (const Element& c : e.children) Walk(c, &e, f);
}

std::vector<const Element*> All(const Element& root, std::string_view name) {
  std::vector<const Element*> out;
  Walk(root, nullptr, [&](const Element& e, const Element*) {
    if (e.name == name) out.push_back(&e);
  });
  return out;
}

std::string ClassText(const Element* e) {
  const Element* c = e ? e->Child("ClassString") : nullptr;
  return c ? c->text : std::string();
}

// One property value as the file has it.
struct Value {
  std::string type, text, unit, prefix;  // the value component's text (a string's characters)
  std::vector<Value> values;            // of a list
  int definitions = 0;                  // "Definition" children
  std::string definitionKind;           // the kind text of its (outer) definition
};

struct File {
  xmlcheck::Document doc;
  std::map<std::string, const Element*> byUid;
  const Element& DataContainer() const { return *doc.root.Child("DataContainer"); }
  const Element* Uid(const std::string& uid) const {
    const auto it = byUid.find(uid);
    return it == byUid.end() ? nullptr : it->second;
  }

  Value Read(const Element& pv) const {
    Value v;
    v.type = pv.AttrOr("xsi:type");
    if (const Element* c = pv.Child("ValueComponent")) v.text = c->Child("CharacterString") ? c->Child("CharacterString")->text : c->text;
    if (const Element* u = pv.Child("Unit"); u && Uid(u->AttrOr("uidRef"))) {
      const Element* unit = Uid(u->AttrOr("uidRef"));
      v.unit = ClassText(unit->Child("Name"));
      v.prefix = ClassText(unit->Child("Prefix"));
    }
    for (const Element* d : pv.ChildrenNamed("Definition")) {
      ++v.definitions;
      if (const Element* def = Uid(d->Child("PropertyDefinition")->AttrOr("uidRef")))
        v.definitionKind = ClassText(def->Child("PropertyType"));
    }
    if (const Element* list = pv.Child("Values"))
      for (const Element& inner : list->children) v.values.push_back(Read(inner));
    return v;
  }

  // The properties under the element of that uid, by group ("" unnamed) and name, in order.
  std::vector<std::tuple<std::string, std::string, Value>> Properties(const std::string& holderUid) const {
    std::vector<std::tuple<std::string, std::string, Value>> out;
    const Element* holder = Uid(holderUid);
    if (!holder) return out;
    for (const Element* pva : holder->ChildrenNamed("PropertyValueAssignment")) {
      const std::string group = pva->Child("Id") ? pva->Child("Id")->AttrOr("id") : "";
      for (const Element& pv : pva->Child("AssignedPropertyValues")->children)
        out.emplace_back(group, pv.Child("Name")->Child("CharacterString")->text, Read(pv));
    }
    return out;
  }
  std::map<std::string, Value> PropertyMap(const std::string& holderUid, const std::string& group = "") const {
    std::map<std::string, Value> out;
    for (const auto& [g, name, value] : Properties(holderUid))
      if (g == group) out[name] = value;
    return out;
  }
  std::vector<std::string> Statuses() const {
    std::vector<std::string> out;
    // A status that is no reference data is a class of the document.
    for (const Element* a : DataContainer().ChildrenNamed("Approval")) {
      const Element* status = a->Child("Status");
      const Element* c = status->Child("Class") ? Uid(status->Child("Class")->AttrOr("uidRef")) : nullptr;
      out.push_back(c ? c->Child("Id")->AttrOr("id") : ClassText(status));
    }
    return out;
  }
};

// The file checked against the schema of its level, its references resolved, and read back.
File Checked(const std::string& path, int level) {
  const xmlcheck::Validation v = xmlcheck::ValidateAgainstSchema(path, level);
  EXPECT_TRUE(v.valid) << v.output;
  File f{xmlcheck::ReadFile(path), {}};
  EXPECT_EQ(xmlcheck::CheckReferences(f.doc), std::vector<std::string>{});
  Walk(f.doc.root, nullptr, [&](const Element& e, const Element*) {
    if (const std::string* uid = e.Attr("uid")) f.byUid[*uid] = &e;
  });
  return f;
}

std::vector<const Element*> Documents(const File& f) { return f.DataContainer().ChildrenNamed("Document"); }

std::string IdOf(const Element& e) {
  const Element* id = e.Child("Id");
  if (!id) return {};
  if (const Element* i = id->Child("Identifier")) return i->AttrOr("id");
  return id->AttrOr("id");
}

// The uid of the part view of the part with that identifier.
std::string ViewOf(const File& f, const std::string& partId) {
  for (const Element* part : f.DataContainer().ChildrenNamed("Part")) {
    const Element* id = part->Child("Id");
    bool match = id->AttrOr("id") == partId;
    for (const Element* i : id->ChildrenNamed("Identifier")) match = match || i->AttrOr("id") == partId;
    if (match) return part->Child("Versions")->Child("PartVersion")->Child("Views")->Child("PartView")->AttrOr("uid");
  }
  return {};
}

// The user-defined attributes of the Part 21 file: the number and unit entity of each measure.
struct Measure {
  double value = 0;
  std::string unitKind;  // "LENGTH_UNIT", "AREA_UNIT", "MASS_UNIT" ...
};
std::map<std::string, Measure> Part21Measures(const std::string& path) {
  const stepcheck::File file = stepcheck::ReadFile(path);
  EXPECT_TRUE(stepcheck::Check(file).empty());
  const stepcheck::Navigator nav(file);
  std::map<std::string, Measure> out;
  for (const stepcheck::Instance* pd : nav.OfType("PROPERTY_DEFINITION"))
    for (const stepcheck::Instance* link : nav.Users(*pd, "PROPERTY_DEFINITION_REPRESENTATION", "DEFINITION"))
      for (const stepcheck::Instance* item : nav.Refs(*nav.Ref(*link, "USED_REPRESENTATION"), "ITEMS")) {
        if (!nav.IsKindOf(*item, "MEASURE_REPRESENTATION_ITEM")) continue;
        Measure m{stepcheck::Number(nav.Attr(*item, "VALUE_COMPONENT")), {}};
        const stepcheck::Instance* unit = nav.Ref(*item, "UNIT_COMPONENT");
        for (const char* kind : {"LENGTH_UNIT", "AREA_UNIT", "MASS_UNIT", "VOLUME_UNIT"})
          if (nav.IsKindOf(*unit, kind)) m.unitKind = kind;
        out[stepcheck::Text(nav.Attr(*pd, "NAME"))] = m;
      }
  return out;
}

class XmlPDM : public xmltest::XmlTest {};

// ---------------------------------------------------------------------------------------------
// Property values, one service per case: the schema level is that of the document.

TEST_F(XmlPDM, PropertyValuesByTypeLevelAndUnitMode) {
  struct Case {
    const char* value;
    const char* type;
    int level;
    bool withoutUnit;
    const char* xsiType;
    const char* text;
    const char* unit;  // empty: none
  };
  const Case cases[] = {
      {"12.5", "length", 1, false, "n0:NumericalValue", "12.5", "metre"},
      {"12.5", "LENGTH", 3, true, "n0:NumericalValue", "12.5", "metre"},
      {"true", "boolean", 1, false, "n0:NumericalValue", "1", "boolean representation"},
      {"no", "bool", 3, true, "n0:BooleanValue", "false", ""},
      {"yes", "boolean", 3, false, "n0:NumericalValue", "1", "boolean representation"},
      {"maybe", "boolean", 1, false, "n0:StringValue", "maybe", ""},
      {"42", "integer", 3, true, "n0:IntegerValue", "42", ""},
      {"42", "integer", 2, true, "n0:NumericalValue", "42", "integer representation"},
      {"-7", "Integer", 1, false, "n0:NumericalValue", "-7", "integer representation"},
      // Not exactly a number of its type: the text, as in the Part 21 file.
      {"ACME", "Integer", 1, false, "n0:StringValue", "ACME", ""},
      {"12abc", "integer", 3, true, "n0:StringValue", "12abc", ""},
      {"1e999", "real", 1, false, "n0:StringValue", "1e999", ""},
      {"wide", "length", 1, false, "n0:StringValue", "wide", ""},
      {"0.75", "real", 3, true, "n0:RealValue", "0.75", ""},
      {"3.5", "double", 1, false, "n0:NumericalValue", "3.5", "real representation"},
      {"3.5", "", 1, false, "n0:NumericalValue", "3.5", "real representation"},
      {"abc", "unknown", 1, false, "n0:StringValue", "abc", ""},
      {"2.5", "mass", 1, false, "n0:NumericalValue", "2.5", "gram"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " " + c.type + " level " + std::to_string(c.level) + (c.withoutUnit ? " W" : ""));
    Set("xml_schema", kLevels[c.level]);
    const testenv::ScopedEnv env("QORSTEPXML_UDA_WOUT_UNIT", c.withoutUnit);
    auto s = xmltest::Service();
    const QORStepXMLNode holder("AssignedPropertyValues");
    ASSERT_EQ(s->CreatePropertyValue(holder, 3, QORDXProperty("p", c.value, c.type, "", "")), S_OK);
    const Element written = xmltest::Written(holder);
    ASSERT_EQ(written.children.size(), 1u);
    const Element& pv = written.children[0];
    EXPECT_EQ(pv.AttrOr("xsi:type"), c.xsiType);
    const Element* component = pv.Child("ValueComponent");
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->Child("CharacterString") ? component->Child("CharacterString")->text : component->text, c.text);
    const Element* unit = pv.Child("Unit");
    EXPECT_EQ(unit != nullptr, *c.unit != 0);
    if (unit) {
      std::string name;
      for (const QORStepXMLNode& u : s->GetDataContainerNode().GetChildren("Unit"))
        if (u.GetAttribute("uid") == QORUnicodeString(unit->AttrOr("uidRef")))
          name = u.GetChild("Name").GetChild("ClassString").GetText().ToUTF8();
      EXPECT_EQ(name, c.unit);
    }
    EXPECT_EQ(pv.ChildrenNamed("Definition").size(), 1u);
    EXPECT_EQ(pv.Child("Name")->Child("CharacterString")->text, "p");
  }
  auto s = xmltest::Service();
  EXPECT_EQ(s->CreatePropertyValue(QORStepXMLNode(), 3, QORDXProperty("p", "1", "integer", "", "")), E_INVALIDARG);
  EXPECT_EQ(s->CreatePropertyValue(QORStepXMLNode("x"), 3, QORDXProperty("", "1", "integer", "", "")), E_INVALIDARG);
}

// A list type gives one value list with one definition and one name; below level 2 every value
// carries its own definition; a piece that is not a number keeps its text; a value that is not
// a boolean turns the rest of its list into texts.
TEST_F(XmlPDM, ListValuesAreValueLists) {
  struct Case {
    const char* value;
    const char* type;
    int level;
    bool withoutUnit;
    std::vector<std::string> types, texts;
    std::size_t innerDefinitions;
  };
  const Case cases[] = {
      {"1|||2|||x", "List_Integer", 3, true, {"n0:IntegerValue", "n0:IntegerValue", "n0:StringValue"}, {"1", "2", "x"}, 0},
      {"1|||2|||x", "list_integer", 1, false, {"n0:NumericalValue", "n0:NumericalValue", "n0:StringValue"}, {"1", "2", "x"}, 1},
      {"true|||maybe|||false", "list_boolean", 3, true, {"n0:BooleanValue", "n0:StringValue", "n0:StringValue"},
       {"true", "maybe", "false"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " level " + std::to_string(c.level));
    Set("xml_schema", kLevels[c.level]);
    const testenv::ScopedEnv env("QORSTEPXML_UDA_WOUT_UNIT", c.withoutUnit);
    auto s = xmltest::Service();
    const QORStepXMLNode holder("AssignedPropertyValues");
    ASSERT_EQ(s->CreatePropertyValue(holder, 3, QORDXProperty("bores", c.value, c.type, "", "")), S_OK);
    const Element written = xmltest::Written(holder);
    ASSERT_EQ(written.children.size(), 1u);
    const Element& list = written.children[0];
    EXPECT_EQ(list.AttrOr("xsi:type"), "n0:ValueList");
    EXPECT_TRUE(list.AttrOr("uid").starts_with("VList__"));
    EXPECT_EQ(list.ChildrenNamed("Definition").size(), 1u);
    EXPECT_EQ(list.ChildrenNamed("Name").size(), 1u);
    const Element* values = list.Child("Values");
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->children.size(), c.types.size());
    for (std::size_t i = 0; i < c.types.size(); ++i) {
      const Element& v = values->children[i];
      EXPECT_EQ(v.AttrOr("xsi:type"), c.types[i]) << i;
      const Element* component = v.Child("ValueComponent");
      EXPECT_EQ(component->Child("CharacterString") ? component->Child("CharacterString")->text : component->text,
                c.texts[i]);
      EXPECT_EQ(v.ChildrenNamed("Definition").size(), c.innerDefinitions) << i;
      EXPECT_EQ(v.Child("Name"), nullptr);
    }
  }
}

// The same record twice in one document: one kind definition; the maturity mapping; an ISO
// 8601 check of dates.
TEST_F(XmlPDM, DefinitionsApprovalStatusesAndDates) {
  auto s = xmltest::Service();
  const QORStepXMLNode holder("AssignedPropertyValues");
  for (int i = 0; i < 2; ++i) ASSERT_EQ(s->CreatePropertyValue(holder, 1, QORDXProperty("p", "x", "string", "", "")), S_OK);
  EXPECT_EQ(s->GetDataContainerNode().GetNbChildren("PropertyDefinition"), 1);

  for (const auto& [state, status, found] : std::vector<std::tuple<const char*, const char*, bool>>{
           {"IN_WORK", "in progress", true}, {"waitapp", "in progress", true}, {"Released", "approved", true},
           {"SHARED", "approved", true}, {"REJECTED", "not approved", true}, {"OBSOLETE", "OBSOLETE", false}}) {
    QORUnicodeString text(state);
    EXPECT_EQ(QORStepXMLWriterService::MapMaturityToApproval(text), found ? S_OK : E_FAIL) << state;
    EXPECT_EQ(text, status);
  }

  QORExchangeErr* sink = QORExchangeErr::CreateInstance();
  sink->Clear();
  const QORStepXMLNode version = s->CreateElement(s->GetDataContainerNode(), "DocumentVersion");
  EXPECT_EQ(s->CreateDateTimeAssignment(version, "2024-02-01T09:30:00Z", "update"), S_OK);
  EXPECT_EQ(s->CreateDateTimeAssignment(version, "01/02/2024", "creation"), E_INVALIDARG);
  EXPECT_EQ(version.GetNbChildren("DateTimeAssignment"), 1);
  ASSERT_EQ(sink->GetMessages().size(), 1u);
  EXPECT_EQ(sink->GetMessages()[0].key, "QORStepMsg.Exp.DateTime.NotISO");
  EXPECT_EQ(sink->GetMessages()[0].parameters, std::vector<QORUnicodeString>{"01/02/2024"});
  QORExchangeErr::DeleteInstance();
}

// The host's three identifier lists need not reach the same length: only what all three give
// is written, the rest is reported.
TEST_F(XmlPDM, IdentifierListsOfUnequalLengthsAreReadAsFarAsAllReach) {
  auto s = xmltest::Service();
  QORListValQORUnicodeString values, roles, organizations;
  for (const char* v : {"A", "B", "C"}) values.Append(QORUnicodeString(v));
  for (int i = 0; i < 2; ++i) roles.Append(QORUnicodeString("identification information"));
  for (int i = 0; i < 3; ++i) organizations.Append(QORUnicodeString("acme.example"));
  QORExchangeErr* sink = QORExchangeErr::CreateInstance();
  sink->Clear();
  const QORStepXMLNode id = s->CreateElement(s->GetDataContainerNode(), "Id");
  EXPECT_EQ(s->CreateIdentificationByRole(id, values, roles, organizations, false), S_OK);
  EXPECT_EQ(id.GetNbChildren("Identifier"), 2);
  ASSERT_EQ(sink->GetMessages().size(), 1u);
  EXPECT_EQ(sink->GetMessages()[0].key, "QORStepMsg.Exp.IdentifierWithoutRole");
  EXPECT_EQ(sink->GetMessages()[0].parameters, (std::vector<QORUnicodeString>{"1", "C"}));
  QORExchangeErr::DeleteInstance();
}

// ---------------------------------------------------------------------------------------------
// Whole exports

// A design of geometry without products: its own representation is its document, whose file is
// the geometry file the save wrote.
TEST_F(XmlPDM, ARepresentationOfTheRootIsItsDocument) {
  QORExchangeDesignBuilder b("supplemental");
  b.Header().identifier = "SUP-1";
  b.Header().formationIdentifier = "A";
  b.Header().name = "Supplemental geometry";
  b.AddRepresentation("BoundaryRepresentation", "loose");
  ASSERT_EQ(Export(b.Build(), Path("s.stpx")), S_OK);
  const File f = Checked(Path("s.stpx"), 0);
  const std::vector<const Element*> documents = Documents(f);
  ASSERT_EQ(documents.size(), 1u);
  EXPECT_EQ(IdOf(*documents[0]), "SUP-1");
  EXPECT_EQ(documents[0]->Child("Name")->Child("CharacterString")->text, "Supplemental geometry");
  const std::vector<const Element*> files = f.DataContainer().ChildrenNamed("File");
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0]->Child("Locations")->Child("ExternalItem")->Child("Id")->AttrOr("id");
  EXPECT_EQ(name, "loose_Rep.stp");
  EXPECT_TRUE(fs::exists(dir_ / name));
}

// The shipped properties design under levels 1 and 3, with and without PDM data and the
// without-unit mode, in one process: each file writes its own level's forms; every user
// property with its type, value and unit, in the design's order; the measures as the Part 21
// export writes them.
TEST_F(XmlPDM, ShippedPropertiesDesignUnderLevelsAndModes) {
  const QORDXDesign design = Design("properties-material-pdm");
  ASSERT_TRUE(design);
  // AP242 writes every magnitude as a measure (AP214 only those of geometry).
  Set("protocol", "AP242E4");
  ASSERT_EQ(Export(design, Path("p21.stp")), S_OK);
  const std::map<std::string, Measure> part21 = Part21Measures(Path("p21.stp"));

  for (const int level : {1, 3})
    for (const bool pdm : {false, true})
      for (const bool withoutUnit : {false, true}) {
        SCOPED_TRACE("level " + std::to_string(level) + (pdm ? " PDM" : "") + (withoutUnit ? " W" : ""));
        Set("xml_schema", kLevels[level]);
        const testenv::ScopedEnv env("QORSTEPXML_UDA_WOUT_UNIT", withoutUnit);
        ASSERT_EQ(Export(design, Path("x.stpx"), pdm ? Options{{"Vorn_STP_PDM", "True"}} : Options{}), S_OK);
        const File f = Checked(Path("x.stpx"), level);
        const std::string view = ViewOf(f, "housing");
        ASSERT_FALSE(view.empty());
        const bool w = withoutUnit && level >= 3;
        std::vector<std::string> names;
        for (const auto& [group, name, value] : f.Properties(view))
          if (value.definitionKind == "user defined attribute") names.push_back(name);
        // User-defined attributes are part properties without PDM data only.
        if (pdm) {
          EXPECT_EQ(names, std::vector<std::string>{});
        } else {
          EXPECT_EQ(names, (std::vector<std::string>{"comment", "finish", "batch", "ratio", "scale", "inspected", "wall",
                                                     "surface", "capacity", "draft", "weight", "cure", "load", "rated",
                                                     "supplier"}));
          const std::map<std::string, Value> p = f.PropertyMap(view);
          struct Expected {
            const char* name;
            const char* type;
            const char* text;
            const char* unit;
            const char* prefix;
          };
          const Expected expected[] = {
              {"comment", "n0:StringValue", "deburr all edges", "", ""},
              {"finish", "n0:StringValue", "Ra 3.2", "", ""},
              {"batch", w ? "n0:IntegerValue" : "n0:NumericalValue", "12", w ? "" : "integer representation", ""},
              {"ratio", w ? "n0:RealValue" : "n0:NumericalValue", "0.75", w ? "" : "real representation", ""},
              {"scale", w ? "n0:RealValue" : "n0:NumericalValue", "1.5", w ? "" : "real representation", ""},
              {"inspected", w ? "n0:BooleanValue" : "n0:NumericalValue", w ? "true" : "1", w ? "" : "boolean representation", ""},
              {"wall", "n0:NumericalValue", "4.5", "metre", ""},
              {"surface", "n0:NumericalValue", "1250", "square metre", ""},
              {"capacity", "n0:NumericalValue", "0.25", "cubic metre", ""},
              {"draft", "n0:NumericalValue", "2", "radian", ""},
              {"weight", "n0:NumericalValue", "2.5", "gram", "kilo"},
              {"cure", "n0:NumericalValue", "3600", "second", ""},
              {"load", "n0:NumericalValue", "1200", "newton", ""},
              {"rated", "n0:NumericalValue", "6", "pascal", ""},
              {"supplier", "n0:StringValue", "ACME", "", ""},
          };
          for (const Expected& e : expected) {
            SCOPED_TRACE(e.name);
            ASSERT_TRUE(p.contains(e.name));
            const Value& v = p.at(e.name);
            EXPECT_EQ(v.type, e.type);
            EXPECT_EQ(v.text, e.text);
            EXPECT_EQ(v.unit, e.unit);
            EXPECT_EQ(v.prefix, e.prefix);
          }
          // The measures of the Part 21 export: the same numbers in the same units.
          for (const auto& [name, kind] : std::vector<std::pair<const char*, const char*>>{
                   {"wall", "LENGTH_UNIT"}, {"surface", "AREA_UNIT"}, {"weight", "MASS_UNIT"}}) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(part21.contains(name));
            EXPECT_EQ(std::stod(p.at(name).text), part21.at(name).value);
            EXPECT_EQ(part21.at(name).unitKind, kind);
          }
        }
        // The PLM property, customised (no "ootb" marker), with or without PDM data.
        const std::map<std::string, Value> p = f.PropertyMap(view);
        ASSERT_TRUE(p.contains("cost centre"));
        EXPECT_EQ(p.at("cost centre").definitionKind, "customized PDM property");
        EXPECT_EQ(p.at("cost centre").text, "4711");
      }
}

// The PDM design with its supporting files where the host keeps them and its geometry
// document naming a file of the host.
class PDMDesign : public xmltest::XmlTest {
 protected:
  void SetUp() override {
    XmlTest::SetUp();
    design_ = Design("pdm-lifecycle");
    ASSERT_TRUE(design_);
    QORExchangeMemProduct& housing = ProductOf(design_, "housing");
    QORExchangeHeaderData& spec = housing.ExtraDocuments().front()->Header();
    const fs::path host = dir_ / "host";
    fs::create_directories(host);
    QORListValQORUnicodeString files;
    for (const QORUnicodeString& name : spec.files) {
      std::ofstream(host / name.ToUTF8()) << "datasheet\n";
      files.Append(QORUnicodeString((host / name.ToUTF8()).string()));
    }
    spec.files = files;
    // A host's own file the export never writes: the XML must name the converted file.
    housing.Document().SetPath("/nowhere/housing.CATPart");
    fs::create_directories(dir_ / "out");
  }

  File ExportChecked(int level, const Options& options) {
    Set("xml_schema", kLevels[level]);
    EXPECT_EQ(Export(design_, Path("out/pdm.stpx"), options), S_OK);
    return Checked(Path("out/pdm.stpx"), level);
  }

  QORDXDesign design_;
};

TEST_F(PDMDesign, LifeCycleDataUnderLevelsAndPDMOption) {
  QORExchangeErr* sink = QORExchangeErr::CreateInstance();
  for (const int level : {1, 3})
    for (const bool pdm : {false, true}) {
      SCOPED_TRACE("level " + std::to_string(level) + (pdm ? " PDM" : ""));
      sink->Clear();
      const File f = ExportChecked(level, pdm ? Options{{"Vorn_STP_PDM", "True"}} : Options{});
      const Element& dc = f.DataContainer();

      // One approval per status: the products' maturities always, the documents' with PDM data.
      const std::vector<std::string> statuses = f.Statuses();
      EXPECT_EQ(std::multiset<std::string>(statuses.begin(), statuses.end()),
                (std::multiset<std::string>{"approved", "in progress"}));
      EXPECT_EQ(All(dc, "ApprovalAssignment").size(), pdm ? 5u : 3u);

      // Persons and their organisations once each however often they own something.
      EXPECT_EQ(dc.ChildrenNamed("Person").size(), pdm ? 2u : 0u);
      EXPECT_EQ(dc.ChildrenNamed("PersonInOrganization").size(), pdm ? 2u : 0u);
      // The housing, its two documents and the cover.
      EXPECT_EQ(All(dc, "OrganizationOrPersonInOrganizationAssignment").size(), pdm ? 4u : 0u);
      std::set<std::string> organizations;
      for (const Element* o : dc.ChildrenNamed("Organization")) organizations.insert(o->Child("Id")->AttrOr("id"));
      EXPECT_EQ(organizations.size(), dc.ChildrenNamed("Organization").size());

      // The documents once each, with their versions and files, every file present beside the XML.
      const std::vector<const Element*> documents = Documents(f);
      ASSERT_EQ(documents.size(), 2u);
      std::map<std::string, std::size_t> filesOf;
      for (const Element* d : documents) {
        const Element* definition = d->Child("Versions")->Child("DocumentVersion")->Child("Views")->Child("DocumentDefinition");
        filesOf[IdOf(*d)] = definition->Child("Files") ? definition->Child("Files")->children.size() : 0;
        for (const Element* ref : definition->Child("Files")->ChildrenNamed("DigitalFile")) {
          const Element* file = f.Uid(ref->AttrOr("uidRef"));
          ASSERT_NE(file, nullptr);
          const Element* item = file->Child("Locations")->Child("ExternalItem");
          const std::string folder = item->Child("Source")->Child("IdentifierString")->text;
          EXPECT_EQ(folder, ".");
          EXPECT_TRUE(fs::exists(dir_ / "out" / item->Child("Id")->AttrOr("id"))) << item->Child("Id")->AttrOr("id");
        }
      }
      EXPECT_EQ(filesOf, (std::map<std::string, std::size_t>{{"DOC-HSG", 1}, {"SPEC-HSG", 2}}));
      const std::string housing = ViewOf(f, "HSG-100");
      ASSERT_FALSE(housing.empty());
      std::vector<std::string> roles;
      for (const Element* a : f.Uid(housing)->ChildrenNamed("DocumentAssignment")) roles.push_back(ClassText(a->Child("Role")));
      EXPECT_EQ(roles, (std::vector<std::string>{"mandatory", "description"}));

      // Identifiers in every role asked for, with PDM data; the identification one without.
      for (const Element* p : dc.ChildrenNamed("Part"))
        if (IdOf(*p) == "HSG-100") EXPECT_EQ(p->Child("Id")->ChildrenNamed("Identifier").size(), pdm ? 3u : 1u);

      // Dates: creation with PDM data, update always; the date that is no ISO 8601 text is
      // reported and not written.
      std::multiset<std::string> dates;
      for (const Element* d : All(dc, "DateTimeAssignment")) dates.insert(ClassText(d->Child("Role")));
      EXPECT_EQ(dates.count("creation"), pdm ? 2u : 0u);
      EXPECT_EQ(dates.count("update"), 3u);
      bool reported = false;
      for (const QORExchangeErr::Message& m : sink->GetMessages())
        reported = reported || (m.key == "QORStepMsg.Exp.DateTime.NotISO" && m.parameters == std::vector<QORUnicodeString>{"01/02/2024"});
      EXPECT_TRUE(reported);
      for (const Element* d : All(dc, "AssignedDate")) EXPECT_NE(d->text, "01/02/2024");

      // Customised type, extensions as named groups, the "Project" attribute.
      const std::map<std::string, Value> unnamed = f.PropertyMap(housing);
      ASSERT_TRUE(unnamed.contains("project"));
      EXPECT_EQ(unnamed.at("project").text, "Gearbox");
      EXPECT_EQ(f.PropertyMap(housing, "Pset_Housing").at("FireRating").definitionKind, "customized PDM property");
      EXPECT_EQ(f.PropertyMap(housing, "Supplier data").at("lead time").definitionKind, "PDM property");
      EXPECT_TRUE(f.PropertyMap(housing, "Geolocation").empty());
    }
  QORExchangeErr::DeleteInstance();
}

TEST_F(PDMDesign, SwitchesOfMaturitiesLifeCycleAndGeolocation) {
  {
    SCOPED_TRACE("native maturity");
    const File f = ExportChecked(3, {{"Vorn_STP_PDM", "True"}, {"STEPPDM_ExportNativeMaturity", "TRUE"}});
    const std::vector<std::string> s = f.Statuses();
    EXPECT_EQ(std::set<std::string>(s.begin(), s.end()),
              (std::set<std::string>{"IN_WORK", "RELEASED", "PRIVATE", "FROZEN"}));
  }
  {
    SCOPED_TRACE("QORSTEPPDM_NOMATURITY");
    const testenv::ScopedEnv env("QORSTEPPDM_NOMATURITY", true);
    const File f = ExportChecked(1, {{"Vorn_STP_PDM", "True"}});
    EXPECT_TRUE(f.Statuses().empty());
    EXPECT_TRUE(All(f.DataContainer(), "ApprovalAssignment").empty());
  }
  {
    SCOPED_TRACE("QORStepXMLExport_NoLifecycle");
    const testenv::ScopedEnv env("QORStepXMLExport_NoLifecycle", true);
    const File f = ExportChecked(3, {{"Vorn_STP_PDM", "True"}});
    for (const char* name : {"Approval", "Person", "PersonInOrganization", "Document", "DateTimeAssignment",
                             "ApprovalAssignment", "OrganizationOrPersonInOrganizationAssignment"})
      EXPECT_TRUE(All(f.DataContainer(), name).empty()) << name;
    // The geometry files are still assigned to their parts.
    EXPECT_EQ(f.DataContainer().ChildrenNamed("File").size(), 2u);
  }
  {
    SCOPED_TRACE("QORStepXMLExportPDMData");
    const testenv::ScopedEnv env("QORStepXMLExportPDMData", true);
    const File f = ExportChecked(1, {});
    EXPECT_EQ(f.DataContainer().ChildrenNamed("Person").size(), 2u);
  }
  // The datasheet given by reference: its document without properties, dates, owner or
  // files, unless "QORStepXMLExportDocumentAsReference_withFile" asks for its files.
  ProductOf(design_, "housing").ExtraDocuments().front()->LifeCycle().AddAttribute("ExportMode", "reference");
  for (const bool withFile : {false, true}) {
    SCOPED_TRACE(withFile ? "reference with file" : "reference");
    const testenv::ScopedEnv env("QORStepXMLExportDocumentAsReference_withFile", withFile);
    const File f = ExportChecked(3, {{"Vorn_STP_PDM", "True"}});
    for (const Element* d : Documents(f)) {
      if (IdOf(*d) != "SPEC-HSG") continue;
      const Element* version = d->Child("Versions")->Child("DocumentVersion");
      EXPECT_EQ(version->Child("DateTimeAssignment"), nullptr);
      EXPECT_EQ(version->Child("OrganizationOrPersonInOrganizationAssignment"), nullptr);
      const Element* definition = version->Child("Views")->Child("DocumentDefinition");
      EXPECT_NE(definition->Child("ClassifiedAs"), nullptr);
      EXPECT_EQ(definition->Child("Files") != nullptr, withFile);
    }
    EXPECT_EQ(f.DataContainer().ChildrenNamed("Person").size(), 1u);
  }
  {
    SCOPED_TRACE("geolocation and the occurrences' PDM data");
    const testenv::ScopedEnv env("QORSTEPPDM_PDMAllObj", true);
    const File f = ExportChecked(3, {{"Vorn_STP_PDM", "True"}, {"Exchange_Geo_Location_Properties", "True"}});
    const std::map<std::string, Value> geo = f.PropertyMap(ViewOf(f, "HSG-100"), "Geolocation");
    EXPECT_EQ(geo.at("CRSAuthority").text, "EPSG");
    EXPECT_EQ(geo.at("CRSCode").text, "4326");
    EXPECT_EQ(geo.at("CRSDescription").text, "WGS 84");
    EXPECT_EQ(geo.at("Elevation").text, "520");
    EXPECT_EQ(geo.at("Elevation").unit, "metre");
    EXPECT_EQ(geo.at("Latitude").text, "48.137");
    // The occurrence of the cover gets its approval ("WAIT_APP": in progress) and identifier.
    bool approved = false;
    for (const Element* usage : All(f.DataContainer(), "ViewOccurrenceRelationship"))
      if (IdOf(*usage) == "OCC-C1") approved = usage->Child("ApprovalAssignment") != nullptr;
    EXPECT_TRUE(approved);
  }
}

}  // namespace
