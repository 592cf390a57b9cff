// Configuration data in AP242 XML: effectivities and variant choices as the writer service builds
// them, the configuration-management document, and whole exports of the shipped configuration
// design (every file through the schema check and the uid check, read back by the tests' own
// reader).
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "QORBrylToStep.h"
#include "QORExchangeDesignFile.h"
#include "QORExchangeErr.h"
#include "QORExchangeMemConfiguration.h"
#include "QORReport.h"
#include "QORStepOptions.h"
#include "QORStepXMLWriterConfig.h"
#include "QORStepXMLWriterPDMInfo.h"
#include "checks/XsdCheck.h"
#include "module/FileReadBack.h"
#include "module/ScopedEnv.h"
#include "XmlTestSupport.h"

namespace {

namespace fs = std::filesystem;
using xmlcheck::Element;

const fs::path kDesigns = fs::path(__FILE__).parent_path() / "../../../examples/designs";
constexpr const char* kLevels[] = {"QORSTEPXML_AP242Ed1", "QORSTEPXML_AP242Ed1TC1", "QORSTEPXML_AP242Ed3",
                                   "QORSTEPXML_AP242Ed4"};

QORIExchangeEffectivityElement_var Eff(int kind, const char* context, std::string start = {}, std::string end = {}) {
  const QORExchangeMemEffectivity_var e = QORMake<QORExchangeMemEffectivity>();
  e->kind = kind;
  e->context = context;
  e->start = QORUnicodeString(start);
  e->end = QORUnicodeString(end);
  return QORIExchangeEffectivityElement_var(e.Get());
}

QORIExchangeEffectivityElement_var Spec(const char* context, const char* category, std::vector<const char*> variants,
                                        int kind = 1) {
  const QORExchangeMemEffectivity_var e = QORMake<QORExchangeMemEffectivity>();
  e->kind = kQOREffSpecification;
  e->context = context;
  e->category = category;
  e->choiceKind = kind;
  for (const char* v : variants) e->variantNames.Append(QORUnicodeString(v));
  return QORIExchangeEffectivityElement_var(e.Get());
}

QORIExchangeEffectivityElement_var Condition(int kind, int op, const char* context,
                                             std::vector<QORIExchangeEffectivityElement_var> children) {
  const QORExchangeMemEffectivity_var e = QORMake<QORExchangeMemEffectivity>();
  e->kind = kind;
  e->op = op;
  e->context = context;
  for (auto& c : children) e->children.Append(c);
  return QORIExchangeEffectivityElement_var(e.Get());
}

// Every element of the tree named `name`, depth first.
void Collect(const Element& e, std::string_view name, std::vector<const Element*>& out) {
  if (e.name == name) out.push_back(&e);
  for (const Element& c : e.children) Collect(c, name, out);
}
std::vector<const Element*> All(const Element& e, std::string_view name) {
  std::vector<const Element*> out;
  Collect(e, name, out);
  return out;
}
std::map<std::string, const Element*> ByUid(const Element& root) {
  std::map<std::string, const Element*> index;
  std::function<void(const Element&)> walk = [&](const Element& e) {
    if (const std::string* uid = e.Attr("uid")) index[*uid] = &e;
    for (const Element& c : e.children) walk(c);
  };
  walk(root);
  return index;
}
std::string IdOf(const Element& e) {
  const Element* id = e.Child("Id");
  if (!id) return {};
  if (const Element* identifier = id->Child("Identifier")) return identifier->AttrOr("id");
  return id->AttrOr("id");
}
std::string ClassString(const Element* e) {
  const Element* c = e ? e->Child("ClassString") : nullptr;
  return c ? c->text : std::string();
}

// Each variant choice's category and its own identifier: the domain model writes a variant choice
// in its category, the business object model in the data container with a reference to it.
std::multiset<std::pair<std::string, std::string>> SpecificationsByCategory(const Element& root) {
  const auto index = ByUid(root);
  std::multiset<std::pair<std::string, std::string>> found;
  for (const Element* category : All(root, "SpecificationCategory"))
    for (const Element* choice : category->ChildrenNamed("Specification"))
      found.insert({IdOf(*category), IdOf(*choice)});
  for (const Element* choice : All(root, "Specification"))
    if (const Element* category = choice->Child("Category"))
      found.insert({IdOf(*index.at(category->AttrOr("uidRef"))), IdOf(*choice)});
  return found;
}

// What a reader finds of an object's life cycle: its dates, its approval's status and the person
// and organisation of each role ("owner=amartin@BIKEWORKS").
std::set<std::string> LifeCycleOf(const Element& e, const std::map<std::string, const Element*>& index) {
  std::set<std::string> found;
  const auto at = [&](const Element* ref) { return index.at(ref->AttrOr("uidRef")); };
  for (const Element* d : e.ChildrenNamed("DateTimeAssignment"))
    found.insert(ClassString(d->Child("Role")) + "=" + d->Child("AssignedDate")->text);
  for (const Element* a : e.ChildrenNamed("ApprovalAssignment"))
    found.insert("approval=" + ClassString(at(a->Child("AssignedApproval"))->Child("Status")));
  for (const Element* a : e.ChildrenNamed("OrganizationOrPersonInOrganizationAssignment")) {
    const Element* link = at(a->Child("AssignedPersonOrOrganization"));
    found.insert(ClassString(a->Child("Role")) + "=" + at(link->Child("AssociatedPerson"))->Child("LastName")->text + "@" +
                 IdOf(*at(link->Child("AssociatedOrganization"))));
  }
  return found;
}

// The document's data container with the service's elements, as written and read back.
Element Container(QORStepXMLWriterService& s) { return xmltest::Written(s.GetDataContainerNode()); }

class XmlEffectivity : public xmltest::XmlTest {
 protected:
  void SetUp() override {
    xmltest::XmlTest::SetUp();
    Set("xml_schema", kLevels[3]);
    err_ = QORExchangeErr::CreateInstance();
  }
  void TearDown() override {
    QORExchangeErr::DeleteInstance();
    xmltest::XmlTest::TearDown();
  }
  QORExchangeErr* err_ = nullptr;
};

// Dated and serial effectivities: the end before the start, only the dates given; serial numbers
// under the names of the level's schema; a serial range without start is no effectivity, and
// says so.
TEST_F(XmlEffectivity, DatedAndSerialRangesAsTheLevelNamesThem) {
  struct Case {
    int level, kind;
    const char *start, *end;
    std::vector<std::string> children;  // after "EffectivityContext"
  };
  const Case cases[] = {
      {3, kQOREffDated, "2024-01-01", "2025-01-01", {"EndDefinition", "StartDefinition"}},
      {3, kQOREffDated, "2024-01-01", "", {"StartDefinition"}},
      {3, kQOREffDated, "", "", {}},
      {3, kQOREffSerial, "10", "20", {"EndId", "StartId"}},
      {2, kQOREffSerial, "10", "", {"StartId"}},
      {1, kQOREffSerial, "10", "20", {"EndNumber", "StartNumber"}},
      {0, kQOREffSerial, "10", "", {"StartNumber"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.kind) + " " + c.start + "-" + c.end);
    Set("xml_schema", kLevels[c.level]);
    auto s = xmltest::Service();
    const QORStepXMLNode e = s->CreateEffectivity(Eff(c.kind, "M", c.start, c.end));
    ASSERT_FALSE(e.IsNull());
    const Element w = xmltest::Written(e);
    EXPECT_EQ(w.AttrOr("xsi:type"), c.kind == kQOREffDated ? "n0:DatedEffectivity" : "n0:SerialEffectivity");
    std::vector<std::string> expected = {"EffectivityContext"};
    expected.insert(expected.end(), c.children.begin(), c.children.end());
    EXPECT_EQ(w.ChildNames(), expected);
    for (const Element& child : w.children)
      if (child.name != "EffectivityContext")
        EXPECT_EQ(child.children.at(0).text, child.name.starts_with("End") ? c.end : c.start);
  }
  auto s = xmltest::Service();
  EXPECT_TRUE(s->CreateEffectivity(Eff(kQOREffSerial, "M", "", "20")).IsNull());
  ASSERT_EQ(err_->GetMessages().size(), 1u);
  EXPECT_EQ(err_->GetMessages()[0].key, "QORStepMsg.Exp.SerialEffectivityWithoutStart");
  EXPECT_TRUE(s->CreateEffectivity(Eff(kQOREffNone, "M")).IsNull());
  EXPECT_TRUE(s->CreateEffectivity(nullptr).IsNull());
}

// One effectivity per key in a document, however many elements carry it; the key of a condition
// holds its children's.
TEST_F(XmlEffectivity, EachDistinctEffectivityIsWrittenOnce) {
  auto s = xmltest::Service();
  const QORStepXMLNode* a = s->FindOrCreateEffectivity(Eff(kQOREffDated, "M", "2024", "2025"));
  const QORStepXMLNode* b = s->FindOrCreateEffectivity(Eff(kQOREffDated, "M", "2024", "2025"));
  const QORStepXMLNode* c = s->FindOrCreateEffectivity(Eff(kQOREffDated, "N", "2024", "2025"));
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(*a, *b);
  EXPECT_NE(*a, *c);
  EXPECT_EQ(All(Container(*s), "Effectivity").size(), 2u);
  // Kind 1 is registered as none and not asked again.
  const QORStepXMLNode* none = s->FindOrCreateEffectivity(Eff(kQOREffNone, "M"));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->IsNull());

  QORUnicodeString key;
  ASSERT_EQ(QORStepXMLWriterService::BuildEffectivityKey(
                Condition(kQOREffVariant, kQOREffAnd, "M", {Spec("M", "C", {"Red"}), Spec("M", "C", {"Blue"})}), key),
            S_OK);
  EXPECT_EQ(key.ToUTF8(),
            "ctx:Mtype:variant-and-condition[ctx:Mtype:specificationtype:variantcname:Cvnames:[Red]"
            "ctx:Mtype:specificationtype:variantcname:Cvnames:[Blue]]");
  QORUnicodeString dated;
  QORStepXMLWriterService::BuildEffectivityKey(Eff(kQOREffDated, "M", "2024"), dated);
  EXPECT_EQ(dated.ToUTF8(), "ctx:Mtype:dates:2024e:");
  EXPECT_EQ(QORStepXMLWriterService::BuildEffectivityKey(nullptr, key), E_INVALIDARG);
}

// Conditions: their trees and operands; variant-choice conditions only with
// "STEPPDM_Configuration", each variant its category's (a "Red" of two categories is two
// variant choices), categories and contexts apart however they are named; the children of a
// conditional configuration in the order of the level's schema.
TEST_F(XmlEffectivity, ConditionTreesAndTheirSpecifications) {
  const auto tree = [] {
    return Condition(kQOREffVariant, kQOREffAnd, "Red",
                     {Spec("Red", "Frame", {"Red"}), Spec("Red", "Seat", {"Red"}), Spec("Red", "Seat", {"Red"}),
                      Condition(kQOREffVariant, kQOREffNot, "Red",
                                {Eff(kQOREffDated, "Red", "2025"), Eff(kQOREffDated, "Red", "2026")}),
                      Spec("Red", "Red", {"Blue", "Green"}), Spec("Red", "Red", {"Blue"})});
  };
  {
    const testenv::ScopedEnv off("STEPPDM_Configuration", false);
    auto s = xmltest::Service();
    EXPECT_TRUE(s->CreateEffectivity(Spec("M", "C", {"Red"})).IsNull());
    ASSERT_FALSE(s->CreateEffectivity(tree()).IsNull());
    const Element dc = Container(*s);
    EXPECT_TRUE(All(dc, "SpecificationCategory").empty());
    EXPECT_TRUE(All(dc, "Specification").empty());
    EXPECT_EQ(All(dc, "Condition").size(), 2u);  // the effectivity's reference and the nested "not"
  }
  const testenv::ScopedEnv on("STEPPDM_Configuration", true);
  for (int level : {1, 3}) {
    SCOPED_TRACE(level);
    Set("xml_schema", kLevels[level]);
    auto s = xmltest::Service();
    const QORStepXMLNode effectivity = s->CreateEffectivity(tree());
    ASSERT_FALSE(effectivity.IsNull());
    const Element dc = Container(*s);
    const auto index = ByUid(dc);
    const Element* e = index.at(effectivity.GetAttribute("uid").ToUTF8());
    EXPECT_EQ(e->AttrOr("xsi:type"), "n0:ConditionalConfiguration");
    const std::vector<std::string> domainModel = {"ConfigurationType", "EffectivityContext", "InheritanceType", "Condition"},
                                   businessObjects = {"EffectivityContext", "Condition", "ConfigurationType", "InheritanceType"};
    EXPECT_EQ(e->ChildNames(), level == 3 ? domainModel : businessObjects);
    // The context's product concept, and the category named like it a category of its own.
    const Element* context = index.at(e->Child("EffectivityContext")->AttrOr("uidRef"));
    EXPECT_EQ(context->name, "ProductConcept");
    const auto categories = All(dc, "SpecificationCategory");
    ASSERT_EQ(categories.size(), 3u);  // "Frame", "Seat" and "Red"; the two-variant operand names none
    EXPECT_EQ(SpecificationsByCategory(dc),
              (std::multiset<std::pair<std::string, std::string>>{{"Frame", "Red"}, {"Red", "Blue"}, {"Seat", "Red"}}));
    // The tree: "and" of four variant-choice operands (the repeated one again) and a "not" of its
    // first child only.
    const Element* assigned = index.at(e->Child("Condition")->AttrOr("uidRef"));
    EXPECT_EQ(assigned->name, "AssignedCondition");
    EXPECT_EQ(assigned->AttrOr("xsi:type"), "n0:AndCondition");
    EXPECT_EQ(ClassString(assigned->Child("ConditionType")), "and");
    const Element* parameters = assigned->Child("Parameters");
    EXPECT_EQ(parameters->ChildNames(), (std::vector<std::string>{"Specification", "Specification", "Specification", "Condition",
                                                                    "Specification"}));
    const Element* negation = parameters->Child("Condition");
    EXPECT_EQ(negation->AttrOr("xsi:type"), "n0:NotCondition");
    EXPECT_EQ(negation->Child("Parameters")->ChildNames(), std::vector<std::string>{"Effectivity"});
    // Under the product concept: the condition's assignment, one per category and variant choice.
    EXPECT_EQ(context->ChildrenNamed("SpecificationConditionAssignment").size(), 1u);
    EXPECT_EQ(context->ChildrenNamed("SpecificationCategoryAssignment").size(), 3u);
    EXPECT_EQ(context->ChildrenNamed("SpecificationAssignment").size(), 3u);
    for (const Element* a : context->ChildrenNamed("SpecificationAssignment"))
      EXPECT_EQ(index.at(a->Child("AssignedSpecification")->AttrOr("uidRef"))->name, "Specification");
    EXPECT_EQ(xmlcheck::CheckReferences(xmlcheck::Document{false, "", "", dc}), std::vector<std::string>{});
  }
}

// The PDM writer assigns an effectivity also without PDM data, writes it once however many
// elements it governs, and writes nothing for one that is no effectivity.
TEST_F(XmlEffectivity, ThePDMWriterAssignsEachEffectivityWrittenOnce) {
  auto s = xmltest::Service();
  auto pdm = QORMake<QORStepXMLWriterPDMInfo>(s.Get());
  const QORStepXMLNode a = s->CreateElement(s->GetDataContainerNode(), "A"), b = s->CreateElement(s->GetDataContainerNode(), "B");
  const QORIExchangeEffectivityElement_var dated = Eff(kQOREffDated, "M", "2024-01-01T00:00:00Z");
  EXPECT_EQ(QORMake<QORStepXMLWriterPDMInfo>()->AssignEffectivity(a, dated), E_FAIL);
  EXPECT_EQ(pdm->AssignEffectivity(QORStepXMLNode(), dated), E_INVALIDARG);
  EXPECT_EQ(pdm->AssignEffectivity(a, nullptr), E_INVALIDARG);
  EXPECT_EQ(pdm->AssignEffectivity(a, dated), S_OK);
  EXPECT_EQ(pdm->AssignEffectivity(b, Eff(kQOREffDated, "M", "2024-01-01T00:00:00Z")), S_OK);
  EXPECT_EQ(pdm->AssignEffectivity(b, Eff(kQOREffNone, "M")), S_FALSE);
  const Element dc = Container(*s);
  const auto effectivities = All(dc, "Effectivity");
  ASSERT_EQ(effectivities.size(), 1u);
  for (const char* name : {"A", "B"}) {
    const auto assignments = dc.Child(name)->ChildrenNamed("EffectivityAssignment");
    ASSERT_EQ(assignments.size(), 1u) << name;
    EXPECT_EQ(assignments[0]->Child("AssignedEffectivity")->AttrOr("uidRef"), effectivities[0]->AttrOr("uid"));
  }
}

// The configuration document: three versions of a model in sequence, classes and variants with
// their assignments to the latest version, a relationship before any version reported and left
// out, the save once per content.
class XmlConfigDocument : public XmlEffectivity {};

TEST_F(XmlConfigDocument, ModelsVersionsVariantsAndTheirAssignments) {
  QORStepOptionsFromVorn::GetInstance();
  using Kind = QORExchangeMemConfigObject::Kind;
  const auto object = [](Kind kind, const char* id) {
    auto o = QORMake<QORExchangeMemConfigObject>(kind);
    o->identifier = id;
    o->versionIdentifier = id;
    o->name = id;
    o->key = id;
    return o;
  };
  auto w = QORMake<QORStepXMLWriterConfig>();
  ASSERT_EQ(w->Initialize(), S_OK);
  QORStepXMLNode colour, red, early;
  ASSERT_EQ(w->CreateVariantClass(QORIExchangeConfigVariantClass_var(object(Kind::VariantClass, "Colour").Get()), colour), S_OK);
  // Before any version: nothing to assign it to.
  auto kind0 = object(Kind::VariantClassRelationship, "r0");
  kind0->kindValue = 0;
  EXPECT_EQ(w->CreateVariantClassRelationship(colour, colour, QORIExchangeConfigVariantClassRelationship_var(kind0.Get()), early),
            S_FALSE);
  EXPECT_TRUE(early.IsNull());
  ASSERT_EQ(err_->GetMessages().size(), 1u);
  EXPECT_EQ(err_->GetMessages()[0].key, "QORStepMsg.Exp.ConfigurationWithoutModelVersion");
  ASSERT_EQ(w->CreateVariant(QORIExchangeConfigVariant_var(object(Kind::Variant, "Red").Get()), "Colour", red), S_OK);
  QORStepXMLNode model, version;
  ASSERT_EQ(w->CreateModel(QORIExchangeConfigModel_var(object(Kind::Model, "BIKE").Get()), model), S_OK);
  std::vector<std::string> uids;
  for (const char* v : {"V1", "V2", "V3"}) {
    ASSERT_EQ(w->CreateModelVersion(model, QORIExchangeConfigModelVersion_var(object(Kind::ModelVersion, v).Get()), version), S_OK);
    uids.push_back(version.GetAttribute("uid").ToUTF8());
  }
  QORStepXMLNode a, b;
  EXPECT_EQ(w->CreateVariantClassRelationship(model, colour, QORIExchangeConfigVariantClassRelationship_var(kind0.Get()), a), S_OK);
  EXPECT_EQ(w->CreateVariantRelationship(model, red,
                                         QORIExchangeConfigVariantRelationship_var(object(Kind::VariantRelationship, "r").Get()), b),
            S_OK);
  EXPECT_EQ(w->CreateVariantRelationship(model, red, nullptr, b), S_OK);
  EXPECT_TRUE(b.IsNull());

  ASSERT_EQ(w->Save(dir_.string(), "bike_config.stpx", false), S_OK);
  EXPECT_EQ(w->Save(dir_.string(), "other.stpx", false), S_FALSE);
  EXPECT_FALSE(fs::exists(dir_ / "other.stpx"));
  const std::string path = Path("bike_config.stpx");
  const xmlcheck::Validation v = xmlcheck::ValidateAgainstSchema(path, 3);
  EXPECT_TRUE(v.valid) << v.output;
  const xmlcheck::Document doc = xmlcheck::ReadFile(path);
  EXPECT_EQ(xmlcheck::CheckReferences(doc), std::vector<std::string>{});
  const auto index = ByUid(doc.root);
  // "hierarchy" from the model to each version, "version sequence" V1 -> V2 -> V3.
  std::vector<std::pair<std::string, std::string>> hierarchy, sequence;
  for (const auto& [uid, e] : index)
    for (const Element* r : e->ChildrenNamed("ProductClassRelationship")) {
      const std::pair<std::string, std::string> link = {uid, r->Child("Related")->AttrOr("uidRef")};
      (ClassString(r->Child("RelationType")) == "hierarchy" ? hierarchy : sequence).push_back(link);
    }
  const std::string m = model.GetAttribute("uid").ToUTF8();
  EXPECT_EQ(hierarchy, (std::vector<std::pair<std::string, std::string>>{{m, uids[0]}, {m, uids[1]}, {m, uids[2]}}));
  EXPECT_EQ(sequence, (std::vector<std::pair<std::string, std::string>>{{uids[0], uids[1]}, {uids[1], uids[2]}}));
  const Element* latest = index.at(uids[2]);
  ASSERT_EQ(latest->ChildrenNamed("SpecificationCategoryAssignment").size(), 1u);
  EXPECT_EQ(latest->Child("SpecificationCategoryAssignment")->Child("Mandatory")->text, "true");
  EXPECT_EQ(latest->ChildrenNamed("SpecificationAssignment").size(), 1u);
  EXPECT_EQ(SpecificationsByCategory(doc.root), (std::multiset<std::pair<std::string, std::string>>{{"Colour", "Red"}}));
  QORStepOptionsFromVorn::DeleteInstance();
}

// The maturity switch counts as it was when the program started; without life-cycle writing no
// approval, owner or creator is written, the dates are.
TEST_F(XmlConfigDocument, ApprovalsFollowTheSwitchesOfTheirTime) {
  QORStepOptionsFromVorn::GetInstance()->SetVornConversionOptionForStep("Vorn_STP_PDM", "True");
  const auto model = QORMake<QORExchangeMemConfigObject>(QORExchangeMemConfigObject::Kind::Model);
  model->identifier = "BIKE";
  model->LifeCycle().maturity = "RELEASED";
  model->LifeCycle().updated = "2024-01-10T08:00:00Z";
  model->PLM().AddAttribute("Organization", "BIKEWORKS");
  model->PLM().AddAttribute("Person", "amartin");
  for (const bool noLifecycle : {false, true}) {
    SCOPED_TRACE(noLifecycle ? "without life-cycle writing" : "with a later QORSTEPPDM_NOMATURITY");
    const testenv::ScopedEnv maturity("QORSTEPPDM_NOMATURITY", true);
    const testenv::ScopedEnv lifecycle("QORStepXMLExport_NoLifecycle", noLifecycle);
    auto w = QORMake<QORStepXMLWriterConfig>();
    ASSERT_EQ(w->Initialize(), S_OK);
    QORStepXMLNode element;
    ASSERT_EQ(w->CreateModel(QORIExchangeConfigModel_var(model.Get()), element), S_OK);
    const Element written = Container(*w->GetService());
    const Element* productConcept = written.Child("ProductConcept");
    ASSERT_NE(productConcept, nullptr);
    const std::set<std::string> dated = {"update=2024-01-10T08:00:00Z"},
                                full = {"update=2024-01-10T08:00:00Z", "approval=approved", "owner=amartin@BIKEWORKS"};
    EXPECT_EQ(LifeCycleOf(*productConcept, ByUid(written)), noLifecycle ? dated : full);
  }
  QORStepOptionsFromVorn::DeleteInstance();
}

// Compressed in the folder it is saved into, and nowhere else.
TEST_F(XmlConfigDocument, ACompressedSaveStaysInItsFolder) {
  fs::create_directories(dir_ / "tmp");
  fs::create_directories(dir_ / "out");
  const testenv::ScopedEnv temp("QORTemp", (dir_ / "tmp").string());
  std::ofstream(dir_ / "tmp" / "c.stpxZ") << "not ours";
  auto w = QORMake<QORStepXMLWriterConfig>();
  ASSERT_EQ(w->Initialize(), S_OK);
  ASSERT_EQ(w->Save((dir_ / "out").string(), "c.stpx", true), S_OK);
  EXPECT_EQ(w->GetSavedFileName().ToUTF8(), "c.stpxZ");
  EXPECT_EQ(readback::OutputFiles(dir_ / "out").size(), 1u);
  EXPECT_TRUE(fs::exists(dir_ / "out" / "c.stpxZ"));
  EXPECT_FALSE(fs::exists(dir_ / "out" / "c.stpx"));
  EXPECT_TRUE(fs::exists(dir_ / "tmp" / "c.stpxZ"));
}

// --- Whole exports of the shipped configuration design ----------------------------------------

// `pdm`: with the host's PDM option "Vorn_STP_PDM".
HRESULT Export(const QORDXDesign& design, const std::string& path, bool pdm = false) {
  QORBaseUnknown_var input(design.Get()), none;
  auto task = QORMake<QORBrylToStep>();
  task->Initialize(input, none, {}, path.c_str());
  if (pdm) {
    QORListValQORUnicodeString keys, values;
    keys.Append("Vorn_STP_PDM"), values.Append("True");
    task->AddConversionOptions(keys, values);
  }
  const HRESULT hr = task->PerformDXTask();
  QORStepOptionsFromVorn::DeleteInstance();
  return hr;
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  if (fs::exists(folder))
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// What a reader finds of an effectivity: its type, context and texts, and the ids of what it governs.
struct Governed {
  std::string type, children;
  std::multiset<std::string> targets;  // the governed elements' names ("usage:<occurrence id>" for usages)
};

class XmlConfigExport : public XmlEffectivity {
 protected:
  void SetUp() override {
    XmlEffectivity::SetUp();
    fs::create_directories(dir_ / "tmp");
    fs::create_directories(dir_ / "cwd");
    ::setenv("QORTemp", (dir_ / "tmp").c_str(), 1);
    cwd_ = fs::current_path();
    fs::current_path(dir_ / "cwd");
    report_ = QORReport::CreateInstance();
  }
  void TearDown() override {
    QORReport::DeleteInstance();
    fs::current_path(cwd_);
    ::unsetenv("QORTemp");
    XmlEffectivity::TearDown();
  }
  fs::path cwd_;
  QORReport* report_ = nullptr;
};

// The configuration design to ".stpx", ".stpxZ" and an ".stpa" data set under levels 1 to 3,
// with and without variant choices, alternates and advanced filters: every file valid with its
// references resolved, the root and the configuration file apart; the version sequence, each
// "Red" under its category, each effectivity once with an assignment per governed occurrence
// (none at level 1), the end of a dated range before its start, the condition tree of the
// design, the alternates reported, the filter's configuration with its effectivity, the dates
// and approvals of the configuration objects (owners and creators with the switches, which bring
// "Vorn_STP_PDM"); nothing left in the current folder or "QORTemp".
TEST_F(XmlConfigExport, TheConfigurationDesignInEveryFormAndLevel) {
  std::string error;
  const QORDXDesign design = LoadDesignFile((kDesigns / "configuration.json").string(), error);
  ASSERT_TRUE(design) << error;
  // The configuration objects' PDM data is written back with the design.
  const std::string text = WriteDesignText(design);
  for (const char* kept : {"FROZEN", "2023-11-02T09:00:00Z", "2024-02-15T10:30:00Z", "DESIGNLAB", "amartin"})
    EXPECT_NE(text.find(kept), std::string::npos) << kept;
  Set("stpa_with_stpx", "1");
  for (int level : {1, 2, 3})
    for (bool on : {false, true})
      for (const std::string target : {"x.stpx", "x.stpxZ", "x.stpa"}) {
        SCOPED_TRACE(std::to_string(level) + (on ? " with" : " without") + " the switches, " + target);
        Set("xml_schema", kLevels[level]);
        const testenv::ScopedEnv choices("STEPPDM_Configuration", on);
        const testenv::ScopedEnv alternates("STEPPDM_Alternate", on);
        const testenv::ScopedEnv filters("STEPPDM_AdvancedFilter_Definition", on);
        report_->Clear();
        const fs::path out = dir_ / "out";
        fs::create_directories(out);
        ASSERT_EQ(Export(design, (out / target).string(), on), S_OK);
        std::map<std::string, std::string> files;
        if (target == "x.stpa") {
          EXPECT_EQ(Names(out), std::set<std::string>{"x.stpa"});
          for (const auto& [name, text] : readback::OutputFiles(out)) files[name.substr(std::string("x.stpa/").size())] = text;
          files.erase("stpa.ini");
        } else {
          const std::string z = target == "x.stpxZ" ? "Z" : "";
          EXPECT_EQ(Names(out), (std::set<std::string>{"x.stpx" + z, "x_config.stpx" + z}));
          for (const auto& [name, text] : readback::OutputFiles(out)) files[z.empty() ? name : name.substr(0, name.size() - 1)] = text;
        }
        ASSERT_EQ(files.size(), 2u);
        std::map<std::string, xmlcheck::Document> docs;
        for (const auto& [name, text] : files) {
          const fs::path plain = dir_ / ("read_" + name);
          std::ofstream(plain, std::ios::binary) << text;
          const xmlcheck::Validation v = xmlcheck::ValidateAgainstSchema(plain.string(), level);
          EXPECT_TRUE(v.valid) << name << "\n" << v.output;
          docs[name] = xmlcheck::ReadFile(plain.string());
          EXPECT_EQ(xmlcheck::CheckReferences(docs[name]), std::vector<std::string>{}) << name;
          fs::remove(plain);
        }
        ASSERT_TRUE(docs.contains("x.stpx") && docs.contains("x_config.stpx"));

        // The configuration file: V1 -> V2 -> V3, and a "Red" in each category.
        const Element& config = docs["x_config.stpx"].root;
        const auto cindex = ByUid(config);
        std::vector<std::string> sequence;
        for (const Element* r : All(config, "ProductClassRelationship"))
          if (ClassString(r->Child("RelationType")) == "version sequence")
            sequence.push_back(IdOf(*cindex.at(r->Child("Related")->AttrOr("uidRef"))));
        EXPECT_EQ(sequence, (std::vector<std::string>{"BIKE-V2", "BIKE-V3"}));
        EXPECT_EQ(SpecificationsByCategory(config), (std::multiset<std::pair<std::string, std::string>>{
                                {"FrameColour", "Blue"}, {"FrameColour", "Red"}, {"SeatColour", "Black"}, {"SeatColour", "Red"}}));

        // Dates and approvals of models, versions, classes and variants; owners and creators
        // with the option only (the creator in the owner's organisation when it names none).
        std::map<std::string, std::set<std::string>> lifeCycles;
        for (const auto& [uid, e] : cindex)
          if (e->name == "ProductConcept" || e->name == "SpecificationCategory")
            lifeCycles[IdOf(*e)] = LifeCycleOf(*e, cindex);
        for (const Element* category : All(config, "SpecificationCategory"))
          for (const Element* choice : category->ChildrenNamed("Specification"))
            lifeCycles[IdOf(*category) + "/" + IdOf(*choice)] = LifeCycleOf(*choice, cindex);
        for (const Element* choice : All(config, "Specification"))
          if (const Element* category = choice->Child("Category"))
            lifeCycles[IdOf(*cindex.at(category->AttrOr("uidRef"))) + "/" + IdOf(*choice)] =
                LifeCycleOf(*choice, cindex);
        using Texts = std::set<std::string>;
        Texts model = {"creation=2023-10-01T08:00:00Z", "update=2024-01-10T08:00:00Z", "approval=approved"},
            red = {"update=2024-02-15T10:30:00Z", "approval=in progress"};
        if (on) {
          model.insert({"owner=amartin@BIKEWORKS", "creator=lchen@DESIGNLAB"});
          red.insert({"owner=amartin@BIKEWORKS", "creator=lchen@BIKEWORKS"});
        }
        EXPECT_EQ(lifeCycles, (std::map<std::string, Texts>{
                                  {"BIKE", model},
                                  {"BIKE-V1", {"creation=2023-12-01T08:00:00Z", "approval=in progress"}},
                                  {"BIKE-V2", {}},
                                  {"BIKE-V3", {}},
                                  {"FrameColour", {"creation=2023-11-02T09:00:00Z", "approval=approved"}},
                                  {"SeatColour", {}},
                                  {"FrameColour/Red", red},
                                  {"FrameColour/Blue", {}},
                                  {"SeatColour/Red", {}},
                                  {"SeatColour/Black", {}}}));

        // The product structure: each effectivity once, with what it governs.
        const Element& root = docs["x.stpx"].root;
        const auto index = ByUid(root);
        std::map<std::string, std::string> occurrenceOfUsage;
        for (const Element* usage : All(root, "ViewOccurrenceRelationship"))
          occurrenceOfUsage[usage->AttrOr("uid")] = IdOf(*index.at(usage->Child("Related")->AttrOr("uidRef")));
        std::map<std::string, Governed> effectivities;
        std::function<void(const Element&)> walk = [&](const Element& e) {
          for (const Element* a : e.ChildrenNamed("EffectivityAssignment")) {
            Governed& g = effectivities[a->Child("AssignedEffectivity")->AttrOr("uidRef")];
            g.targets.insert(e.name == "ViewOccurrenceRelationship" ? "usage:" + occurrenceOfUsage[e.AttrOr("uid")] : e.name);
          }
          for (const Element& c : e.children) walk(c);
        };
        walk(root);
        for (auto& [uid, g] : effectivities) {
          const Element* e = index.at(uid);
          g.type = e->AttrOr("xsi:type");
          for (const Element& c : e->children)
            if (c.name.starts_with("Start") || c.name.starts_with("End")) g.children += c.name + "=" + c.children.at(0).text + " ";
        }
        const bool filtered = on;
        std::map<std::string, std::multiset<std::string>> expected;
        if (level >= 2) {
          expected["n0:DatedEffectivity EndDefinition=2026-12-31T00:00:00Z StartDefinition=2024-01-01T00:00:00Z "] = {
              "usage:frame.1", "usage:wheel.1"};
          expected["n0:SerialEffectivity EndId=1999 StartId=1000 "] = {"usage:wheel.1", "usage:wheel.2"};
          if (filtered) expected["n0:SerialEffectivity EndId=1999 StartId=1000 "].insert("ProductConfiguration");
          expected["n0:ConditionalConfiguration "] = {"usage:seat.1"};
          // The alternate occurrence of the seat is written for the same instance.
          if (on) expected["n0:ConditionalConfiguration "].insert("usage:seat.1");
        }
        std::map<std::string, std::multiset<std::string>> found;
        for (const auto& [uid, g] : effectivities) {
          EXPECT_FALSE(found.contains(g.type + " " + g.children)) << "twice: " << g.type << " " << g.children;
          found[g.type + " " + g.children] = g.targets;
        }
        EXPECT_EQ(found, expected);
        EXPECT_EQ(All(root, "Effectivity").size() > 0, level >= 2);

        // The condition tree: "and" of the two variant choices (with the switch) and a "not" of a
        // dated effectivity.
        if (level >= 2) {
          const auto assigned = All(root, "AssignedCondition");
          ASSERT_EQ(assigned.size(), 1u);
          EXPECT_EQ(assigned[0]->AttrOr("xsi:type"), "n0:AndCondition");
          std::vector<std::string> operands = assigned[0]->Child("Parameters")->ChildNames();
          const std::vector<std::string> withSpecifications = {"Specification", "Specification", "Condition"},
                                         without = {"Condition"};
          EXPECT_EQ(operands, on ? withSpecifications : without);
          const std::multiset<std::pair<std::string, std::string>> reds = {{"FrameColour", "Red"}, {"SeatColour", "Red"}};
          EXPECT_EQ(SpecificationsByCategory(root), on ? reds : decltype(reds)());
          for (const Element* sp : assigned[0]->Child("Parameters")->ChildrenNamed("Specification"))
            EXPECT_EQ(index.at(sp->AttrOr("uidRef"))->name, "Specification");
        }

        // Alternates: the carbon frame an alternative of the frame, the comfort seat substituting
        // the seat's occurrence, each reported.
        std::vector<std::string> alternatives;
        for (const Element* r : All(root, "PartVersionRelationship"))
          if (ClassString(r->Child("RelationType")) == "alternative") {
            const Element* version = index.at(r->Child("Related")->AttrOr("uidRef"));
            alternatives.push_back(version->name);
          }
        EXPECT_EQ(alternatives.size(), on ? 1u : 0u);
        const auto substitutions = All(root, "AssemblyOccurrenceRelationshipSubstitution");
        ASSERT_EQ(substitutions.size(), on ? 1u : 0u);
        if (on) {
          const Element* alternate = index.at(substitutions[0]->Child("Related")->AttrOr("uidRef"));
          EXPECT_EQ(alternate->name, "ViewOccurrenceRelationship");
          EXPECT_EQ(occurrenceOfUsage[alternate->AttrOr("uid")], "seat.1");
        }
        EXPECT_EQ(report_->GetCount("AlternateProduct", 1), on ? 2 : 0);

        // The filter's configuration of the bike's version.
        const auto configurations = All(root, "ProductConfiguration");
        ASSERT_EQ(configurations.size(), filtered && level >= 2 ? 1u : 0u);
        if (!configurations.empty()) {
          EXPECT_EQ(IdOf(*configurations[0]), "F-1000");
          const Element* design = index.at(configurations[0]->Child("ProductDesignAssociation")->Child("AssociatedDesign")->AttrOr("uidRef"));
          EXPECT_EQ(design->name, "PartVersion");
        }

        fs::remove_all(out);
        EXPECT_EQ(Names(dir_ / "tmp"), std::set<std::string>{});
        EXPECT_EQ(Names(dir_ / "cwd"), std::set<std::string>{});
      }
}

// One file per product: the filter's configuration in the file of the filtered product, and in
// every other file its definition, identified in the producing organisation's context, with a
// "dictionary" reference to that file; the alternate part related through a reference view of
// its file. Every file valid, its references resolved.
TEST_F(XmlConfigExport, FilterDefinitionsNameTheFileThatHoldsTheFilter) {
  std::string error;
  const QORDXDesign design = LoadDesignFile((kDesigns / "configuration.json").string(), error);
  ASSERT_TRUE(design) << error;
  Set("xml_schema", kLevels[3]);
  Set("assembly_mode", "3");
  const testenv::ScopedEnv alternates("STEPPDM_Alternate", true);
  const testenv::ScopedEnv filters("STEPPDM_AdvancedFilter_Definition", true);
  const fs::path out = dir_ / "out";
  fs::create_directories(out);
  ASSERT_EQ(Export(design, (out / "x.stpx").string()), S_OK);
  int definitions = 0, configurations = 0;
  std::string owner;
  for (const auto& [name, text] : readback::OutputFiles(out)) {
    if (name == "x_config.stpx") continue;
    SCOPED_TRACE(name);
    const fs::path plain = dir_ / ("read_" + name);
    std::ofstream(plain, std::ios::binary) << text;
    const xmlcheck::Validation v = xmlcheck::ValidateAgainstSchema(plain.string(), 3);
    EXPECT_TRUE(v.valid) << v.output;
    const xmlcheck::Document doc = xmlcheck::ReadFile(plain.string());
    EXPECT_EQ(xmlcheck::CheckReferences(doc), std::vector<std::string>{});
    const auto index = ByUid(doc.root);
    for (const Element* configuration : All(doc.root, "ProductConfiguration")) {
      if (configuration->Child("ProductDesignAssociation")) {
        ++configurations;
        owner = name;
        continue;
      }
      ++definitions;
      const Element* identifier = configuration->Child("Id")->Child("Identifier");
      const Element* organization = index.at(identifier->AttrOr("idContextRef"));
      EXPECT_EQ(organization->name, "Organization");
      EXPECT_EQ(organization->Child("Id")->AttrOr("id"), "example.org");
      EXPECT_EQ(ClassString(index.at(configuration->Child("ClassifiedAs")->Child("Classification")->AttrOr("uidRef"))->Child("Class")),
                "specified reference");
    }
    // The product concept of a definition names the owner's file (the bike's, a root of several).
    if (name != "bike-A-x.stpx") {
      const xmlcheck::ProductStructure ps = xmlcheck::ReadProductStructure(doc);
      bool names = false;
      for (const Element* productConcept : All(doc.root, "ProductConcept"))
        for (const Element* assignment : productConcept->ChildrenNamed("DocumentAssignment"))
          if (const xmlcheck::File* file = ps.FileByUid(assignment->Child("AssignedDocument")->AttrOr("uidRef")))
            names = names || file->locationId == "bike-A-x.stpx";
      EXPECT_TRUE(names);
    }
    fs::remove(plain);
  }
  EXPECT_EQ(configurations, 1);
  EXPECT_EQ(owner, "bike-A-x.stpx");
  EXPECT_GE(definitions, 1);
}

// An alternate whose context names the assembly but no instance stands for every use of its base
// there: one substitution per such occurrence, the degenerated context reported (status 2 and
// the message), each substitution under status 1.
TEST_F(XmlConfigExport, AnAlternateOfAWholeAssemblySubstitutesEachUseOfItsBase) {
  const testenv::ScopedEnv alternates("STEPPDM_Alternate", true);
  std::string error;
  const QORDXDesign design = ReadDesignText(R"({
    "products": [
      { "id": "bike", "instances": [ { "id": "w.1", "product": "wheel" }, { "id": "w.2", "product": "wheel" },
                                      { "id": "s.1", "product": "seat" } ] },
      { "id": "wheel" }, { "id": "seat" }, { "id": "light" } ],
    "alternates": [ { "base": "wheel", "alternates": [ { "product": "light", "context": "bike" } ] } ] })",
                                            error);
  ASSERT_TRUE(design) << error;
  fs::create_directories(dir_ / "out");
  ASSERT_EQ(Export(design, Path("out/x.stpx")), S_OK);
  const xmlcheck::Validation v = xmlcheck::ValidateAgainstSchema(Path("out/x.stpx"), 3);
  EXPECT_TRUE(v.valid) << v.output;
  const xmlcheck::Document doc = xmlcheck::ReadFile(Path("out/x.stpx"));
  EXPECT_EQ(xmlcheck::CheckReferences(doc), std::vector<std::string>{});
  const auto index = ByUid(doc.root);
  std::multiset<std::string> substituted;
  for (const Element* usage : All(doc.root, "ViewOccurrenceRelationship"))
    if (usage->Child("AssemblyOccurrenceRelationshipSubstitution"))
      substituted.insert(IdOf(*index.at(usage->Child("Related")->AttrOr("uidRef"))));
  EXPECT_EQ(substituted, (std::multiset<std::string>{"w.1", "w.2"}));
  EXPECT_EQ(report_->GetCount("AlternateProduct", 2), 1);
  EXPECT_EQ(report_->GetCount("AlternateProduct", 1), 2);
  int degenerated = 0;
  for (const QORExchangeErr::Message& m : err_->GetMessages())
    degenerated += m.text.ToUTF8().find("assembly context without component") != std::string::npos;
  EXPECT_EQ(degenerated, 1);
}

}  // namespace
