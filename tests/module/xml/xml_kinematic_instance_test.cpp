// Mechanisms of a product's kinematics in AP242 XML without the host's engine (kinematics=1):
// the geometry data mapping that gives the contact geometry of high-order pairs the entity
// numbers of the part's geometry file, and whole exports of the shipped mechanism design, read
// back by the tests' own readers (XML and Part 21) and checked by xmllint.
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

#include "QORDXApplicativeDataMapping.h"
#include "QORExchangeDesignFile.h"
#include "QORExchangeErr.h"
#include "QORModule.h"
#include "QORStepOptions.h"
#include "QORStepXMLGeomDataMapping.h"
#include <nlohmann/json.hpp>

#include "checks/StepNav.h"
#include "checks/XmlKinematics.h"
#include "checks/XsdCheck.h"
#include "module/ScopedEnv.h"
#include "XmlTestSupport.h"

namespace {

namespace fs = std::filesystem;

const fs::path kDesigns = fs::path(__FILE__).parent_path() / "../../../examples/designs";
constexpr const char* kVariable = "QORSTEPXML_AP242Ed2_tmp";

bool Sent(const char* key, const std::string& part) {
  for (const auto& m : QORExchangeErr::CreateInstance()->GetMessages())
    if (m.key == key && m.Render().ToUTF8().find(part) != std::string::npos) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// The geometry data mapping, over the host's applicative data mapping.

class GeomDataMapping : public ::testing::Test {
 protected:
  void SetUp() override {
    QORStepXMLGeomDataMapping::DeleteInstance();
    QORDXApplicativeDataMapping::DeleteInstance();
    mapping_ = QORStepXMLGeomDataMapping::CreateInstance();
  }
  void TearDown() override {
    QORStepXMLGeomDataMapping::DeleteInstance();
    QORDXApplicativeDataMapping::DeleteInstance();
  }
  static QORStepXMLGeomDataMapping::Identifiers Ids(std::initializer_list<int> ids) {
    QORStepXMLGeomDataMapping::Identifiers list;
    for (int id : ids) list.Append(id);
    return list;
  }
  // What a Part 21 write records for the identifiers registered before it.
  static void Written(std::initializer_list<std::pair<int, int>> numbers) {
    QORDXApplicativeDataMapping* applicative = QORDXApplicativeDataMapping::GetInstance();
    ASSERT_TRUE(applicative);
    for (const auto& [identifier, number] : numbers) {
      if (FAILED(applicative->LocateInputID(identifier, nullptr, nullptr))) continue;
      QORDXApplicativeDataMapping::Numbers list;
      list.Append(number);
      applicative->StoreInputID(identifier, &list, nullptr);
    }
  }
  QORStepXMLNode* Slot(const char* instance, int identifier) {
    QORStepXMLNode* slot = nullptr;
    EXPECT_EQ(mapping_->LocateCurveOrSurface(instance, identifier, slot), S_OK);
    return slot;
  }

  QORStepXMLGeomDataMapping* mapping_ = nullptr;
};

TEST_F(GeomDataMapping, RecordsKeepTheirFirstEntry) {
  EXPECT_EQ(mapping_->InsertGeomInstancePair(nullptr, "A"), E_FAIL);
  const auto first = Ids({3, 5}), second = Ids({5, 7});
  ASSERT_EQ(mapping_->InsertGeomInstancePair(&first, "A"), S_OK);
  ASSERT_EQ(mapping_->InsertGeomInstancePair(&second, "A"), S_OK);
  EXPECT_EQ(Slot("A", 3), Slot("A", 5));
  EXPECT_NE(Slot("A", 7), Slot("A", 5));
  QORStepXMLNode* untouched = nullptr;
  EXPECT_EQ(mapping_->LocateCurveOrSurface("A", 4, untouched), E_FAIL);
  EXPECT_EQ(mapping_->LocateCurveOrSurface("B", 3, untouched), E_FAIL);
  EXPECT_EQ(untouched, nullptr);

  // Part 4 stays P; an instance never given geometry joins no part.
  mapping_->InsertEquivalentIDPart(4, "P");
  mapping_->InsertEquivalentIDPart(4, "Q");
  mapping_->InsertEquivalentIDPart(9, "R");
  mapping_->InsertInstancePartPair("A", "P");
  mapping_->InsertInstancePartPair("lonely", "R");
  EXPECT_EQ(mapping_->TriggerQORDXApplicativeDataMappingByIDPart(4), S_OK);
  EXPECT_EQ(mapping_->TriggerQORDXApplicativeDataMappingByIDPart(5), E_FAIL);
  // Without applicative data mapping there is nothing to read.
  QORDXApplicativeDataMapping::DeleteInstance();
  EXPECT_EQ(mapping_->UpdateAfterQORDXApplicativeDataMappingFill(4), E_FAIL);
}

TEST_F(GeomDataMapping, NumbersGoToTheSlotsOfEveryInstanceOfThePart) {
  const auto a = Ids({3, 5}), b = Ids({8});
  mapping_->InsertGeomInstancePair(&a, "A");
  mapping_->InsertGeomInstancePair(&b, "B");
  mapping_->InsertEquivalentIDPart(4, "P");
  mapping_->InsertInstancePartPair("A", "P");
  mapping_->InsertInstancePartPair("B", "P");
  auto service = xmltest::Service();
  *Slot("A", 3) = service->CreateElement(service->GetDataContainerNode(), "Id");
  service->SetAttribute(*Slot("A", 3), "id", "12");
  ASSERT_EQ(mapping_->TriggerQORDXApplicativeDataMappingByIDPart(4), S_OK);
  Written({{3, 40}, {5, 41}});
  // B's slot is filled only after the file was written: it gets its number once filled.
  EXPECT_EQ(mapping_->UpdateAfterQORDXApplicativeDataMappingFill(4), S_OK);
  EXPECT_EQ(Slot("A", 3)->GetAttribute("id"), "12 40 41");
  EXPECT_TRUE(Slot("B", 8)->IsNull());
  *Slot("B", 8) = service->CreateElement(service->GetDataContainerNode(), "Id");
  mapping_->ApplyPendingNumbers();
  EXPECT_EQ(Slot("B", 8)->GetAttribute("id"), "");  // no number was written for 8
}

// The host's mapping keeps the numbers of every file written before: a file's slots take only
// the number that file gave.
TEST_F(GeomDataMapping, OnlyTheNumbersOfTheFileWrittenCount) {
  const auto a = Ids({3});
  mapping_->InsertGeomInstancePair(&a, "A");
  mapping_->InsertEquivalentIDPart(4, "P");
  mapping_->InsertInstancePartPair("A", "P");
  QORDXApplicativeDataMapping* applicative = QORDXApplicativeDataMapping::CreateInstance();
  QORDXApplicativeDataMapping::Numbers earlier;
  earlier.Append(77);
  applicative->StoreInputID(3, &earlier, nullptr);
  auto service = xmltest::Service();
  *Slot("A", 3) = service->CreateElement(service->GetDataContainerNode(), "Id");
  mapping_->TriggerQORDXApplicativeDataMappingByIDPart(4);
  Written({{3, 40}});
  mapping_->UpdateAfterQORDXApplicativeDataMappingFill(4);
  EXPECT_EQ(Slot("A", 3)->GetAttribute("id"), "40");
}

// The walk meets an instance after its part's file is written: the identifiers of instances of
// no part yet are registered with any part's file, and go to the part whose file numbered them.
TEST_F(GeomDataMapping, InstancesMetAfterTheirPartsFileGetItsNumbers) {
  const auto a = Ids({3});
  mapping_->InsertGeomInstancePair(&a, "A");
  mapping_->InsertEquivalentIDPart(4, "P");
  mapping_->InsertEquivalentIDPart(6, "Q");
  auto service = xmltest::Service();
  mapping_->TriggerQORDXApplicativeDataMappingByIDPart(6);
  Written({});  // Q's file has no face 3
  EXPECT_EQ(mapping_->UpdateAfterQORDXApplicativeDataMappingFill(6), E_FAIL);
  mapping_->TriggerQORDXApplicativeDataMappingByIDPart(4);
  Written({{3, 40}});
  EXPECT_EQ(mapping_->UpdateAfterQORDXApplicativeDataMappingFill(4), S_OK);
  mapping_->InsertInstancePartPair("A", "P");
  *Slot("A", 3) = service->CreateElement(service->GetDataContainerNode(), "Id");
  mapping_->ApplyPendingNumbers();
  EXPECT_EQ(Slot("A", 3)->GetAttribute("id"), "40");
}

TEST_F(GeomDataMapping, OnlyItsOwnerDeletesIt) {
  int owner = 0, other = 0;
  mapping_->SetOwner(&owner);
  QORStepXMLGeomDataMapping::DeleteInstanceOf(&other);
  EXPECT_EQ(QORStepXMLGeomDataMapping::GetInstance(), mapping_);
  QORStepXMLGeomDataMapping::DeleteInstanceOf(&owner);
  EXPECT_EQ(QORStepXMLGeomDataMapping::GetInstance(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Whole exports of the shipped mechanism design.

class MechanismExport : public xmltest::XmlTest {
 protected:
  void SetUp() override {
    XmlTest::SetUp();
    QORExchangeErr::CreateInstance()->Clear();
    QORStepOptions::DeleteCurrentOptions();
    std::ifstream in(kDesigns / "kinematic-mechanism.json");
    design_ = nlohmann::ordered_json::parse(in);
    Set("kinematics", "1");
  }
  QORDXDesign Load(const nlohmann::ordered_json& design) {
    std::string error;
    QORDXDesign loaded = ReadDesignText(design.dump(), error);
    EXPECT_TRUE(loaded) << error;
    return loaded;
  }
  void Level(int level) {
    Set("xml_schema", level == 1 ? "QORSTEPXML_AP242Ed1TC1" : level == 2 ? "QORSTEPXML_AP242Ed3" : "QORSTEPXML_AP242Ed4");
  }
  // The export as written: checked against the schema of its level and for its references.
  xmlcheck::Document ExportedAndChecked(const nlohmann::ordered_json& design, const std::string& path, int level) {
    EXPECT_EQ(xmltest::ExportDesign(Load(design), path), S_OK);
    const xmlcheck::Validation v = xmlcheck::ValidateAgainstSchema(path, level);
    EXPECT_TRUE(v.valid) << v.output;
    xmlcheck::Document doc = xmlcheck::ReadFile(path);
    EXPECT_EQ(xmlcheck::CheckReferences(doc), std::vector<std::string>{});
    return doc;
  }
  static std::string Text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return std::regex_replace(s.str(), std::regex("<TimeStamp>[^<]*</TimeStamp>"), "<TimeStamp/>");
  }
  nlohmann::ordered_json& Joints(const char* product) {
    for (auto& p : design_["products"])
      if (p["id"] == product) return p["mechanisms"][0]["joints"];
    throw std::runtime_error(product);
  }

  nlohmann::ordered_json design_;
};

// The id of each occurrence, by its uid.
std::map<std::string, std::string> OccurrenceIds(const xmlcheck::ProductStructure& ps) {
  std::map<std::string, std::string> ids;
  for (const xmlcheck::Part& part : ps.parts)
    for (const xmlcheck::PartVersion& version : part.versions)
      for (const xmlcheck::PartView& view : version.views)
        for (const xmlcheck::Occurrence& o : view.occurrences) ids[o.uid] = o.id;
  return ids;
}

// The surface items of the file: each with its "id" and the file its source names.
struct ContactItem {
  std::string uid, type, id, file;
};
std::vector<ContactItem> ContactItems(const xmlcheck::Element& e) {
  std::vector<ContactItem> items;
  const std::string type = e.AttrOr("xsi:type");
  if (e.name == "RepresentationItem" && (type == "n0:Surface" || type == "n0:Curve")) {
    ContactItem item;
    item.uid = e.AttrOr("uid");
    item.type = type;
    if (const xmlcheck::Element* external = e.Child("External")) {
      if (const xmlcheck::Element* id = external->Child("Id")) item.id = id->AttrOr("id");
      if (const xmlcheck::Element* source = external->Child("Source"))
        if (const xmlcheck::Element* file = source->Child("DigitalFile")) item.file = file->AttrOr("uidRef");
    }
    items.push_back(item);
  }
  for (const xmlcheck::Element& c : e.children)
    for (ContactItem& item : ContactItems(c)) items.push_back(std::move(item));
  return items;
}

TEST_F(MechanismExport, PairsLinksAssociationsAndTheContactSurfaceAreWrittenUnderLevelsOneAndThree) {
  const testenv::ScopedEnv on(kVariable, true);
  for (int level : {1, 3}) {
    SCOPED_TRACE("level " + std::to_string(level));
    Level(level);
    const std::string path = Path("cell.stpx");
    const xmlcheck::Document doc = ExportedAndChecked(design_, path, level);
    const xmlcheck::ProductStructure ps = xmlcheck::ReadProductStructure(doc);
    const xmlcheck::Kinematics k = xmlcheck::ReadKinematics(doc);

    // One space per product with mechanisms, in millimetres and degrees.
    ASSERT_EQ(k.spaces.size(), 2u);
    for (const xmlcheck::KinematicSpace& space : k.spaces)
      EXPECT_EQ(space.units, (std::vector<std::string>{"milli metre", "degree"}));
    std::map<std::string, std::string> occurrenceIds = OccurrenceIds(ps);

    ASSERT_EQ(k.pairs.size(), 3u);
    const xmlcheck::KinematicPair* hinge = k.PairNamed("hinge");
    const xmlcheck::KinematicPair* probe = k.PairNamed("probe on top");
    const xmlcheck::KinematicPair* jaw = k.PairNamed("jaw slide");
    ASSERT_TRUE(hinge && probe && jaw);
    EXPECT_EQ(hinge->type, "n0:LowOrderKinematicPair");
    EXPECT_EQ(hinge->kind, "revolute_pair");
    EXPECT_EQ(hinge->values,
              (std::map<std::string, double>{{"LowerLimitActualRotationZ", -90}, {"UpperLimitActualRotationZ", 90}}));
    EXPECT_EQ(hinge->actuated, (std::map<std::string, std::string>{{"Rz", "bidirectional"}}));
    EXPECT_EQ(probe->type, "n0:HighOrderKinematicPair");
    EXPECT_EQ(probe->kind, "point_on_surface_pair");
    EXPECT_EQ(probe->actuated, (std::map<std::string, std::string>{{"Ty", "bidirectional"}}));
    EXPECT_EQ(jaw->kind, "prismatic_pair");
    EXPECT_EQ(jaw->values,
              (std::map<std::string, double>{{"LowerLimitActualTranslationZ", 0}, {"UpperLimitActualTranslationZ", 20}}));
    // Frames as the design gives them, links on the occurrences of the ends' instances.
    const std::map<std::string, std::pair<std::string, std::string>> ends = {
        {"hinge", {"base.1", "arm.1"}}, {"probe on top", {"arm.1", "base.1"}}, {"jaw slide", {"palm.1", "jaw.1"}}};
    for (const xmlcheck::KinematicPair* pair : {hinge, probe, jaw}) {
      const xmlcheck::KinematicLink* l1 = k.LinkByUid(pair->link1);
      const xmlcheck::KinematicLink* l2 = k.LinkByUid(pair->link2);
      ASSERT_TRUE(l1 && l2) << pair->name;
      EXPECT_EQ(occurrenceIds[l1->holder], ends.at(pair->name).first);
      EXPECT_EQ(occurrenceIds[l2->holder], ends.at(pair->name).second);
      EXPECT_NE(std::find(l1->frames.begin(), l1->frames.end(), pair->frame1), l1->frames.end());
    }
    const xmlcheck::KinematicFrame* probeFrame = k.FrameByUid(probe->frame2);
    ASSERT_TRUE(probeFrame);
    EXPECT_EQ(probeFrame->position, (std::vector<double>{8, 5, 10}));
    // One link per occurrence.
    std::set<std::string> linked;
    for (const xmlcheck::KinematicLink& l : k.links) linked.insert(occurrenceIds[l.holder]);
    EXPECT_EQ(linked, (std::set<std::string>{"base.1", "arm.1", "palm.1", "jaw.1"}));
    EXPECT_EQ(k.links.size(), 4u);

    // Each mechanism under the view of the assembly holding its product's instance, with the
    // link of its fixed part as base link; the arm imports the gripper.
    const xmlcheck::Mechanism* arm = k.MechanismNamed("arm");
    const xmlcheck::Mechanism* gripper = k.MechanismNamed("gripper");
    ASSERT_TRUE(arm && gripper);
    EXPECT_EQ(arm->holder, ps.PartById("cell")->versions.at(0).views.at(0).uid);
    EXPECT_EQ(gripper->holder, ps.PartById("arm-assembly")->versions.at(0).views.at(0).uid);
    for (const xmlcheck::Mechanism* m : {arm, gripper}) EXPECT_EQ(m->holderType, "n0:AssemblyDefinition");
    EXPECT_EQ(occurrenceIds[k.LinkByUid(arm->baseLink)->holder], "base.1");
    EXPECT_EQ(occurrenceIds[k.LinkByUid(gripper->baseLink)->holder], "palm.1");
    EXPECT_EQ(arm->pairs, (std::vector<std::string>{hinge->uid, probe->uid}));
    EXPECT_EQ(gripper->pairs, std::vector<std::string>{jaw->uid});
    EXPECT_EQ(arm->imports, std::vector<std::string>{gripper->uid});

    // The surface the probe runs on: the "top" face of the base, named by its entity number in
    // the base's geometry file, which its source names.
    const std::vector<ContactItem> contacts = ContactItems(doc.root);
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].type, "n0:Surface");
    const xmlcheck::File* file = ps.FileByUid(contacts[0].file);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->locationId, "base_Rep.stp");
    ASSERT_FALSE(contacts[0].id.empty());
    const stepcheck::File geometry = stepcheck::ReadFile((dir_ / file->locationId).string());
    const stepcheck::Instance& face = geometry.Get(std::stoull(contacts[0].id));
    EXPECT_EQ(face.Name(), "ADVANCED_FACE");
    EXPECT_EQ(stepcheck::Text(face.Param(0)), "top");
  }
}

// The records of one export never reach another: the same export twice, and after an export of
// another design whose part numbers its faces otherwise, give the same file.
TEST_F(MechanismExport, ExportsOfOneProcessDoNotShareTheirGeometryRecords) {
  const testenv::ScopedEnv on(kVariable, true);
  Level(3);
  const std::string first = Path("first/cell.stpx"), again = Path("again/cell.stpx"), other = Path("other/cell.stpx"),
                    after = Path("after/cell.stpx");
  for (const char* folder : {"first", "again", "other", "after"}) fs::create_directories(dir_ / folder);
  ASSERT_EQ(xmltest::ExportDesign(Load(design_), first), S_OK);
  ASSERT_EQ(xmltest::ExportDesign(Load(design_), again), S_OK);
  // The other design writes the base's faces in another order.
  nlohmann::ordered_json shuffled = design_;
  for (auto& p : shuffled["products"])
    if (p["id"] == "base") p["representations"][0]["shells"][0]["faces"] = {5, 4, 3, 2, 1, 0};
  ASSERT_EQ(xmltest::ExportDesign(Load(shuffled), other), S_OK);
  ASSERT_EQ(xmltest::ExportDesign(Load(design_), after), S_OK);
  const std::string expected = Text(first);
  ASSERT_FALSE(ContactItems(xmlcheck::ReadFile(first).root).at(0).id.empty());
  EXPECT_EQ(Text(again), expected);
  EXPECT_NE(ContactItems(xmlcheck::ReadFile(other).root).at(0).id, ContactItems(xmlcheck::ReadFile(first).root).at(0).id);
  EXPECT_EQ(Text(after), expected);
}

TEST_F(MechanismExport, WithoutTheVariableNothingKinematicIsWritten) {
  const testenv::ScopedEnv off(kVariable, false);
  Level(3);
  const xmlcheck::Document doc = ExportedAndChecked(design_, Path("cell.stpx"), 3);
  const xmlcheck::Kinematics k = xmlcheck::ReadKinematics(doc);
  EXPECT_TRUE(k.mechanisms.empty());
  EXPECT_TRUE(k.pairs.empty());
  EXPECT_TRUE(k.links.empty());
  EXPECT_TRUE(ContactItems(doc.root).empty());
}

// A coupled pair, a joint of no pair kind and an actuated pair: each as both schemas take it.
TEST_F(MechanismExport, CoupledPairsJointsOfNoKindAndActuationsTakeTheSchemasForms) {
  const testenv::ScopedEnv on(kVariable, true);
  Joints("arm-assembly").push_back(nlohmann::ordered_json::parse(R"({"key": "drive", "name": "drive gear", "type": 9,
      "gear_ratio": 2.5, "ends": [{"instances": ["arm.1"]}, {"instances": ["gripper.1"]}],
      "z": {"rotation_lower": -45, "rotation_upper": 45}})"));
  Joints("arm-assembly").push_back(nlohmann::ordered_json::parse(R"({"key": "weld", "name": "welded stop", "type": 13,
      "ends": [{"instances": ["base.1"]}, {"instances": ["arm.1"]}]})"));
  for (int level : {1, 2, 3}) {
    SCOPED_TRACE("level " + std::to_string(level));
    Level(level);
    QORExchangeErr::CreateInstance()->Clear();
    const xmlcheck::Kinematics k = xmlcheck::ReadKinematics(ExportedAndChecked(design_, Path("cell.stpx"), level));
    const xmlcheck::KinematicPair* drive = k.PairNamed("drive gear");
    ASSERT_TRUE(drive);
    EXPECT_EQ(drive->type, "n0:LowOrderKinematicPairWithMotionCoupling");
    EXPECT_EQ(drive->kind, "gear_pair");
    EXPECT_EQ(drive->values, (std::map<std::string, double>{
                                 {"GearRatio", 2.5}, {"LowerLimitActualRotation", -45}, {"UpperLimitActualRotation", 45}}));
    EXPECT_FALSE(k.PairNamed("welded stop"));
    EXPECT_EQ(k.pairs.size(), 4u);
    EXPECT_EQ(k.MechanismNamed("arm")->pairs.size(), 3u);
    EXPECT_TRUE(Sent("QORStepMsg.Exp.KinematicJointWithoutPairKind", "welded stop"));
    const xmlcheck::KinematicPair* hinge = k.PairNamed("hinge");
    ASSERT_TRUE(hinge);
    EXPECT_EQ(hinge->actuated, (std::map<std::string, std::string>{{"Rz", "bidirectional"}}));
    if (level == 3) {
      EXPECT_EQ(hinge->commands.at("Rz"), "hinge");
    } else {
      EXPECT_EQ(hinge->actuationType, "n0:ActuatedPair");
    }
  }
}

// A part whose geometry is a PDM document: the contact surface names the file of that document.
TEST_F(MechanismExport, TheContactSurfaceNamesTheFileOfThePartsGeometryDocument) {
  const testenv::ScopedEnv on(kVariable, true);
  for (auto& p : design_["products"])
    if (p["id"] == "base")
      p["document"] = nlohmann::ordered_json::parse(
          R"({"id": "DOC-BASE", "formation_id": "A", "name": "Base model", "type": "STEP", "format": "AP242"})");
  Level(3);
  const xmlcheck::Document doc = ExportedAndChecked(design_, Path("cell.stpx"), 3);
  const xmlcheck::ProductStructure ps = xmlcheck::ReadProductStructure(doc);
  const std::vector<ContactItem> contacts = ContactItems(doc.root);
  ASSERT_EQ(contacts.size(), 1u);
  const xmlcheck::File* file = ps.FileByUid(contacts[0].file);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->locationId, "base_Rep.stp");
  const stepcheck::File geometry = stepcheck::ReadFile((dir_ / file->locationId).string());
  EXPECT_EQ(geometry.Get(std::stoull(contacts[0].id)).Name(), "ADVANCED_FACE");
}

// Two mechanisms of one product that share a joint: one pair, which both refer to.
TEST_F(MechanismExport, AJointTwoMechanismsOfAProductShareIsOnePair) {
  const testenv::ScopedEnv on(kVariable, true);
  for (auto& p : design_["products"])
    if (p["id"] == "arm-assembly") {
      nlohmann::ordered_json second = p["mechanisms"][0];
      second["key"] = "hinge-mech";
      second["name"] = "hinge only";
      second["joints"] = nlohmann::ordered_json::array({second["joints"][0]});
      second.erase("references");
      p["mechanisms"].push_back(second);
    }
  Level(3);
  const xmlcheck::Kinematics k = xmlcheck::ReadKinematics(ExportedAndChecked(design_, Path("cell.stpx"), 3));
  const xmlcheck::KinematicPair* hinge = k.PairNamed("hinge");
  ASSERT_TRUE(hinge);
  EXPECT_EQ(k.pairs.size(), 3u);
  EXPECT_EQ(k.MechanismNamed("hinge only")->pairs, std::vector<std::string>{hinge->uid});
  EXPECT_EQ(k.MechanismNamed("arm")->pairs.at(0), hinge->uid);
}

// Both schemas want a mechanism to hold one pair at least: a mechanism that ends the walk with
// none is left out, with what refers to it, and reported; the rest is written as before.
TEST_F(MechanismExport, AMechanismLeftWithoutPairsIsLeftOutWithWhatRefersToIt) {
  const testenv::ScopedEnv on(kVariable, true);
  auto gripperJointOfNoKind = [](nlohmann::ordered_json& d, bool fixedPart) {
    for (auto& p : d["products"])
      if (p["id"] == "gripper") {
        p["mechanisms"][0]["joints"][0]["type"] = 13;
        if (!fixedPart) p["mechanisms"][0].erase("fixed_part");
      }
  };
  struct Case {
    const char* what;
    std::function<void(nlohmann::ordered_json&)> change;
    const char* leftOut;  // the mechanism reported and not written
    std::size_t armImports;
    std::set<std::string> linked;  // the occurrences with a link
  };
  const Case cases[] = {
      {"the root product's mechanism, which no instance places",
       [](nlohmann::ordered_json& d) {
         d["products"][0]["mechanisms"] = nlohmann::ordered_json::parse(R"([{"key": "cell-mech", "name": "cell",
             "fixed_part": ["assembly.1"], "joints": [{"key": "turn", "name": "turntable", "type": 4,
             "ends": [{"instances": ["assembly.1"]}, {"instances": ["assembly.1"]}]}]}])");
       },
       "cell", 1, {"base.1", "arm.1", "palm.1", "jaw.1"}},
      // The link of its fixed part stays, as the host gave it.
      {"the gripper, whose only joint is of no pair kind", [&](nlohmann::ordered_json& d) { gripperJointOfNoKind(d, true); },
       "gripper", 0, {"base.1", "arm.1", "palm.1"}},
      // Its space is left with neither representations nor items.
      {"the gripper without fixed part, whose only joint is of no pair kind",
       [&](nlohmann::ordered_json& d) { gripperJointOfNoKind(d, false); }, "gripper", 0, {"base.1", "arm.1"}},
  };
  for (const Case& c : cases) {
    nlohmann::ordered_json design = design_;
    c.change(design);
    for (int level : {1, 3}) {
      SCOPED_TRACE(std::string(c.what) + ", level " + std::to_string(level));
      Level(level);
      QORExchangeErr::CreateInstance()->Clear();
      const xmlcheck::Document doc = ExportedAndChecked(design, Path("cell.stpx"), level);
      const xmlcheck::Kinematics k = xmlcheck::ReadKinematics(doc);
      EXPECT_FALSE(k.MechanismNamed(c.leftOut));
      EXPECT_TRUE(Sent("QORStepMsg.Exp.KinematicMechanismWithoutPairs", std::string("Mechanism ") + c.leftOut + " "));
      // The arm keeps its pairs, association and base link.
      const xmlcheck::Mechanism* arm = k.MechanismNamed("arm");
      ASSERT_TRUE(arm);
      std::vector<std::string> pairs;
      for (const std::string& uid : arm->pairs)
        if (const xmlcheck::KinematicPair* pair = k.PairByUid(uid)) pairs.push_back(pair->name);
      EXPECT_EQ(pairs, (std::vector<std::string>{"hinge", "probe on top"}));
      EXPECT_EQ(arm->imports.size(), c.armImports);
      EXPECT_FALSE(arm->holder.empty());
      EXPECT_FALSE(arm->baseLink.empty());
      const std::map<std::string, std::string> occurrenceIds = OccurrenceIds(xmlcheck::ReadProductStructure(doc));
      std::set<std::string> linked;
      for (const xmlcheck::KinematicLink& l : k.links) linked.insert(occurrenceIds.at(l.holder));
      EXPECT_EQ(linked, c.linked);
    }
  }
}

// The design fields of a product's mechanisms: faults name the line and the field.
TEST(DesignMechanisms, BadDataNamesTheField) {
  struct Case {
    const char* mechanism;
    const char* message;
  };
  const Case cases[] = {
      {R"({"name": "m"})", "mechanisms[0].key: missing (required)"},
      {R"({"key": "m", "joints": [{"key": "j", "ends": [{"instances": ["a"]}]}]})", "expected an array of 2 ends"},
      {R"({"key": "m", "joints": [{"key": "j", "ends": [{"instances": []}, {"instances": ["b"]}]}]})",
       "an end lies on one instance at least"},
      {R"({"key": "m", "joints": [{"key": "j", "ends": [{"instances": ["a"], "contact": {"curve": [1], "surface": [2]}},
          {"instances": ["b"]}]}]})", "a contact lies on a curve or on a surface"},
      {R"({"key": "m", "joints": [{"key": "j", "ends": [{"instances": ["a"], "contact": {"surface": ["top"]}},
          {"instances": ["b"]}]}]})", "expected a modeller identifier"},
      {R"({"key": "m", "joints": [{"key": "j", "ends": [{"instances": ["a"]}, {"instances": ["b"]}],
          "z": {"rotation_lower": 0}}]})", "a limit comes with its other end"},
      {R"({"key": "m", "references": [[]]})", "expected a mechanism key followed by the instances down to it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mechanism);
    const std::string design =
        std::string(R"({"name": "d", "products": [{"id": "p", "mechanisms": [)") + c.mechanism + "]}]}";
    std::string error;
    EXPECT_FALSE(ReadDesignText(design, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

}  // namespace
