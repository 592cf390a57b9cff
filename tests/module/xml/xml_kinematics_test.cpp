// Kinematic mechanisms in AP242 XML: the pairs, links, frames and mechanisms the product-structure
// writer builds, the mechanism writer the host's engine drives, and whole exports of the shipped
// linkage with the host's engine, read back by the tests' own reader and checked by xmllint.
#include <algorithm>
#include <fstream>
#include <set>
#include <tuple>

#include "QORBrylToStep.h"
#include "QORDXAssemblyDataMapping.h"
#include "QORDictionary.h"
#include "QORExchangeDesign.h"
#include "QORExchangeDesignFile.h"
#include "QORExchangeErr.h"
#include "QORExchangeMemKinematics.h"
#include "QORModule.h"
#include "QORReport.h"
#include "QORStepOptions.h"
#include "QORStepXMLAbstractNode.h"
#include "QORStepXMLWriterPS.h"
#include "QORStepXMLWritersMap.h"
#include "QORTie.h"
#include <nlohmann/json.hpp>

#include "checks/XmlKinematics.h"
#include "checks/XsdCheck.h"
#include "XmlKinematicsAssembly.h"
#include "XmlTestSupport.h"

namespace {

namespace fs = std::filesystem;
using KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS;
using KinematicsJoint::JOINT_RECORD;

// Built from the path this source was compiled under, so the designs are read from the source
// tree: three levels up from tests/module/xml, then examples/designs.
const fs::path kDesigns = fs::path(__FILE__).parent_path() / "../../../examples/designs";

// The key has to match exactly, while the part may stand anywhere in the rendered text. The sink
// keeps its messages until it is cleared, so a test has to clear it before the step it asks about,
// or a message from an earlier step answers for it.
bool Sent(const char* key, const std::string& part) {
  for (const auto& m : QORExchangeErr::CreateInstance()->GetMessages())
    if (m.key == key && m.Render().ToUTF8().find(part) != std::string::npos) return true;
  return false;
}

// Builds one end of a joint from the keys of its instance path, outermost first. Only the first
// coordinate of the origin is set; the axis and the other coordinates keep the defaults of the
// structure. Different x values let a test give several ends on one occurrence frames of their
// own.
JOINT_OCCURRENCE_AND_AXIS End(std::initializer_list<const char*> path, double x = 0) {
  JOINT_OCCURRENCE_AND_AXIS end;
  for (const char* key : path) end.instancePath.Append(QORUnicodeString(key));
  end.origin[0] = x;
  return end;
}

// One writer's document holding a root assembly with a sub-assembly "sub.1", a middle level
// "mid.1" in it and a part "pin.1" in that, and a part "plate.1" beside "sub.1"; every usage is
// recorded under its instance's key, as the walk records it.
class KinematicsWriter : public xmltest::XmlTest {
 protected:
  // The steps depend on each other: the mapping has to exist before the assembly is written,
  // because the callback stores every usage in it, and the writer needs its document from Init
  // before anything is written. The coordinate space comes last and is what the mechanism tests
  // hand to WriteMechanismWithRelations.
  void SetUp() override {
    XmlTest::SetUp();
    QORExchangeErr::CreateInstance()->Clear();
    // The mapping is shared by the whole process. Deleting it first drops usages an earlier test
    // stored under the same keys, such as "sub.1", whose nodes belong to another document.
    QORDXAssemblyDataMapping::DeleteInstance();
    mapping_ = QORDXAssemblyDataMapping::CreateInstance();
    writer_ = QORMake<QORStepXMLWriterPS>();
    ASSERT_EQ(writer_->Init(), S_OK);
    assembly_.Write(*writer_, [&](const QORIExchangeProductInstance_var& instance, const QORStepXMLNode& usage) {
      // The ends and paths in these tests name instances by key alone, so the usage is stored
      // under the same InternalMapping key that a path carries.
      mapping_->StoreInstanceObject(QORDXAssemblyDataMapping::InternalMappingKey(instance),
                                    QORDXAssemblyDataMapping::kProductInstanceType, QORStepXMLAbstractNode::Wrap(usage));
    });
    writer_->CreateKinematicCoordinateSpace(space_);
  }
  // Deletes the shared mapping so that the next test does not find this document's nodes; mapping_
  // must not be used afterwards.
  void TearDown() override {
    QORDXAssemblyDataMapping::DeleteInstance();
    XmlTest::TearDown();
  }
  // Goes from the usage of an instance to its occurrence: the "Related" child of the usage holds
  // the uid, which the writer's service resolves to a node. A uid that is not found gives a null
  // node, whereas a key the assembly does not have throws from at().
  QORStepXMLNode OccurrenceOf(const std::string& key) {
    const QORStepXMLNode* found = writer_->GetService()->FindNode(
        QORStepXMLKey::Occurrence, usages_.at(key).GetChild("Related").GetAttribute("uidRef"));
    return found ? *found : QORStepXMLNode();
  }
  // A pair written and placed by a mechanism of its own; null when the pair was refused.
  QORStepXMLNode Pair(int code, const JOINT_RECORD& record = {}, const char* end1 = "plate.1",
                      const char* end2 = "sub.1") {
    QORStepXMLNode pair;
    QORStepXMLPairLinks links;
    QORUnicodeString uid;
    // The result code, the links and the uid are dropped; callers judge by the node alone. Every
    // pair made here is called "j", which is the joint name the error messages are searched for.
    writer_->WriteKinematicPair("j", &code, End({end1}), End({end2}), record, pair, links, uid);
    return pair;
  }

  // Points at the shared instance and does not own it; valid from SetUp to TearDown.
  QORDXAssemblyDataMapping* mapping_ = nullptr;
  QORVar<QORStepXMLWriterPS> writer_;
  xmltest::KinematicsAssembly assembly_;
  // This and usages_ are references into assembly_, which therefore has to be declared before
  // them. Both maps are filled when SetUp writes the assembly.
  std::map<std::string, QORStepXMLNode>& views_ = assembly_.views;
  std::map<std::string, QORStepXMLNode>& usages_ = assembly_.usages;
  QORStepXMLNode space_;
};

// One record with limits on z is written under several codes to show that the code picks the
// element names. For code 0 the limits become ActualRotationZ and ActualTranslationZ; for code 13
// the same numbers become ActualRotation and RackDisplacement. The lower translation of 0 is a
// real limit, because the "has" flags and not the values say whether a limit is given.
TEST_F(KinematicsWriter, PairsTakeTheTypeKindAndLimitsOfTheirCode) {
  JOINT_RECORD record;
  record.z.hasLowerRotation = record.z.hasUpperRotation = true;
  record.z.lowerRotation = -30, record.z.upperRotation = 45.5;
  record.z.hasLowerTranslation = record.z.hasUpperTranslation = true;
  record.z.lowerTranslation = 0, record.z.upperTranslation = 2;
  JOINT_RECORD rotationOnly;
  rotationOnly.z.hasLowerRotation = rotationOnly.z.hasUpperRotation = true;
  rotationOnly.z.lowerRotation = -1, rotationOnly.z.upperRotation = 1;
  struct Case {
    int code;
    JOINT_RECORD record;
    const char* type;
    const char* kind;
    std::vector<std::string> values;
  } cases[] = {
      {5, rotationOnly, "n0:LowOrderKinematicPair", "revolute_pair",
       {"LowerLimitActualRotationZ", "UpperLimitActualRotationZ"}},
      // As written: in the schema's order.
      {0, record, "n0:LowOrderKinematicPair", "cylindrical_pair",
       {"LowerLimitActualRotationZ", "LowerLimitActualTranslationZ", "UpperLimitActualRotationZ",
        "UpperLimitActualTranslationZ"}},
      {13, record, "n0:LowOrderKinematicPairWithMotionCoupling", "screw_pair",
       {"LowerLimitActualRotation", "LowerLimitRackDisplacement", "UpperLimitActualRotation",
        "UpperLimitRackDisplacement"}},
      {10, {}, "n0:LowOrderKinematicPairWithMotionCoupling", "gear_pair", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const xmlcheck::Element pair = xmltest::Written(Pair(c.code, c.record));
    EXPECT_EQ(pair.AttrOr("xsi:type"), c.type);
    ASSERT_TRUE(pair.Child("Kind"));
    EXPECT_EQ(pair.Child("Kind")->text, c.kind);
    std::vector<std::string> values;
    // ChildNames keeps the order of the document, so comparing the collected names checks the
    // order the schema wants as well as which limits are there.
    for (const std::string& name : pair.ChildNames())
      if (name.find("Limit") != std::string::npos) values.push_back(name);
    EXPECT_EQ(values, c.values);
  }
  // The numbers arrive as they were given, -30 and 45.5, without a change of unit and without
  // padding zeros.
  const xmlcheck::Element screw = xmltest::Written(Pair(13, record));
  EXPECT_EQ(screw.Child("LowerLimitActualRotation")->text, "-30");
  EXPECT_EQ(screw.Child("UpperLimitActualRotation")->text, "45.5");
}

// A joint of no pair kind, or with an end on no occurrence, would give a pair both schemas refuse:
// it is not written, and the error sink says which and why.
TEST_F(KinematicsWriter, AJointOfNoKindOrWithoutOccurrenceIsNotWrittenAndReported) {
  for (int code : {2, 7, 8, 14, -1}) {
    SCOPED_TRACE(code);
    EXPECT_TRUE(Pair(code).IsNull());
    // The messages of earlier codes are still in the sink. Matching the number with its closing
    // parenthesis ties the message to the code of this pass.
    EXPECT_TRUE(Sent("QORStepMsg.Exp.KinematicJointWithoutPairKind", "(type " + std::to_string(code) + ")"));
  }
  // Code 5 is a valid kind and plate.1 exists, so only the second end can cause the refusal. The
  // message has to name the end by its number and show the key that was not found.
  EXPECT_TRUE(Pair(5, {}, "plate.1", "nowhere.1").IsNull());
  EXPECT_TRUE(Sent("QORStepMsg.Exp.KinematicJointEndNotFound", "End 2 of joint j"));
  EXPECT_TRUE(Sent("QORStepMsg.Exp.KinematicJointEndNotFound", "nowhere.1"));
  // Nothing of them reached an occurrence.
  EXPECT_TRUE(OccurrenceOf("plate.1").GetChild("KinematicLinkToOccurrenceAssociation").IsNull());
}

// The same record is written at four schema levels by one writer, so the level has to be taken
// from the settings when the pair is written and not when the writer is initialised. Levels 0 to 2
// give one typed ActuatedPair with a child per direction; level 3 gives a list of
// ActuatedDirection elements.
TEST_F(KinematicsWriter, ActuationTakesTheFormOfTheSchemaLevel) {
  JOINT_RECORD record;
  record.name = "drive";
  record.z.rotationActuation = KinematicsJoint::kActuated;
  record.z.rotationCommand = "turn";
  record.z.translationActuation = KinematicsJoint::kActuated;
  record.z.translationCommand = "push";
  // Set to show that a value other than kActuated adds nothing: the expected directions below are
  // Rz and Tz alone.
  record.x.rotationActuation = 1;  // not actuated
  for (int level = 0; level < 4; ++level) {
    SCOPED_TRACE(level);
    Set("xml_schema", std::vector<std::string>{"QORSTEPXML_AP242Ed1", "QORSTEPXML_AP242Ed1TC1", "QORSTEPXML_AP242Ed3",
                                               "QORSTEPXML_AP242Ed4"}[level]);
    const xmlcheck::Element pair = xmltest::Written(Pair(0, record));
    const xmlcheck::Element* actuation = pair.Child("Actuation");
    ASSERT_TRUE(actuation);
    if (level < 3) {
      EXPECT_EQ(actuation->AttrOr("xsi:type"), "n0:ActuatedPair");
      // rfind with position 0 looks only at the start of the string, so this asks whether the uid
      // begins with "act__".
      EXPECT_EQ(actuation->AttrOr("uid").rfind("act__", 0), 0u);
      std::vector<std::string> expected = {"Rz", "Tz"};
      // The business object model's actuated pair holds its directions only.
      if (level == 2) expected.insert(expected.begin(), "Name");
      EXPECT_EQ(actuation->ChildNames(), expected);
      EXPECT_EQ(actuation->Child("Rz")->text, "bidirectional");
    } else {
      // In this form the actuation has no uid, and the command of each direction becomes its name:
      // "turn" for the rotation and "push" for the translation. In the forms below level 3 the
      // commands are not among the expected children.
      EXPECT_FALSE(actuation->Attr("uid"));
      const auto directions = actuation->ChildrenNamed("ActuatedDirection");
      ASSERT_EQ(directions.size(), 2u);
      EXPECT_EQ(directions[0]->Child("ActuationAlongOrAroundAxis")->text, "Rz");
      EXPECT_EQ(directions[0]->Child("Direction")->text, "bidirectional");
      EXPECT_EQ(directions[0]->Child("Name")->Child("CharacterString")->text, "turn");
      EXPECT_EQ(directions[1]->Child("Name")->Child("CharacterString")->text, "push");
    }
  }
}

// Two pairs on one occurrence share its link, which lists both frames and is placed once; a
// mechanism with a base path is associated under the assembly's part view with its base link.
TEST_F(KinematicsWriter, MechanismsPlaceLinksPairsAndFramesOnce) {
  QORStepXMLNode pairs[2];
  QORStepXMLPairLinks links[2];
  QORUnicodeString uids[2];
  const int code = 5;
  // The two pairs name the same two occurrences in opposite order, so the link of plate.1 is link1
  // of the first pair and link2 of the second. The x values 0, 1, 2 and 3 keep the four frames
  // distinct.
  writer_->WriteKinematicPair("first", &code, End({"plate.1"}), End({"sub.1"}, 1), {}, pairs[0], links[0], uids[0]);
  writer_->WriteKinematicPair("second", &code, End({"sub.1"}, 2), End({"plate.1"}, 3), {}, pairs[1], links[1], uids[1]);
  EXPECT_EQ(links[0].link1, links[1].link2);
  QORStepXMLNode first, second;
  QORUnicodeString firstUid, secondUid;
  QORListValQORUnicodeString base;
  base.Append("plate.1");
  // The base path leads to plate.1, the first end of the first pair, which is why the association
  // further down has to name links[0].link1 as its base link.
  ASSERT_EQ(writer_->WriteMechanismWithRelations("one", "plate.1", base, {pairs[0], pairs[1]}, {links[0], links[1]}, {},
                                                 space_, first, firstUid),
            S_OK);
  // A second mechanism sharing a pair refers to the one item.
  ASSERT_EQ(writer_->WriteMechanismWithRelations("two", "plate.1", {}, {pairs[1]}, {links[1]}, {first}, space_, second,
                                                 secondUid),
            S_OK);
  const xmlcheck::Element s = xmltest::Written(space_);
  // Collects the uid of every item in the space. If the second mechanism placed the shared pair
  // again, its uid would appear twice and the list would be longer than the set made from it.
  std::vector<std::string> items;
  for (const xmlcheck::Element& c : s.Child("Items")->children) items.push_back(c.AttrOr("uid"));
  std::set<std::string> distinct(items.begin(), items.end());
  EXPECT_EQ(items.size(), distinct.size());
  EXPECT_EQ(std::count(items.begin(), items.end(), uids[1].ToUTF8()), 1);
  EXPECT_EQ(items.size(), 2u + 4u);  // two pairs, their four frames
  const xmlcheck::Element* representations = s.Child("Representations");
  int linkCount = 0;
  // Each comparison adds 0 or 1. The two pairs mention a link four times, but only two occurrences
  // are involved, so two links are expected.
  for (const xmlcheck::Element& r : representations->children) linkCount += r.AttrOr("xsi:type") == "n0:KinematicLink";
  EXPECT_EQ(linkCount, 2);
  const xmlcheck::Element plateLink = xmltest::Written(links[0].link1);
  // A link is named after the pair that first needed it and the end it had there. The second pair
  // reuses it as its own end 2, which leaves the name alone and adds a frame, giving two items.
  EXPECT_EQ(plateLink.Child("Name")->Child("CharacterString")->text, "link #1 for first");
  EXPECT_EQ(plateLink.Child("Items")->ChildrenNamed("RepresentationItem").size(), 2u);

  const xmlcheck::Element two = xmltest::Written(second);
  // The list of earlier mechanisms passed with "two" held only the first one, which gives exactly
  // one relation, pointing at it by uid.
  ASSERT_EQ(two.ChildrenNamed("RepresentationRelationship").size(), 1u);
  const xmlcheck::Element* relation = two.Child("RepresentationRelationship");
  EXPECT_EQ(relation->Child("Related")->AttrOr("uidRef"), firstUid.ToUTF8());
  EXPECT_EQ(relation->Child("RelationType")->Child("ClassString")->text, "import");
  EXPECT_EQ(relation->Child("Definitional")->text, "true");

  // The association under the root's view, which holds the usage of plate.1; none for "two".
  const xmlcheck::Element rootView = xmltest::Written(views_.at("root"));
  const auto associations = rootView.ChildrenNamed("KinematicMechanismAssociation");
  ASSERT_EQ(associations.size(), 1u);
  EXPECT_EQ(associations[0]->Child("AssociatedMechanism")->AttrOr("uidRef"), firstUid.ToUTF8());
  EXPECT_EQ(associations[0]->Child("BaseLink")->AttrOr("uidRef"), links[0].link1.GetAttribute("uid").ToUTF8());
  // The association belongs to the view of the assembly that contains the base part, not to the
  // usage of that part. Mechanism "two" had an empty base path and so added none, which keeps the
  // count above at one.
  EXPECT_TRUE(usages_.at("plate.1").GetChild("KinematicMechanismAssociation").IsNull());
}

// A path of one key gives the plain occurrence. Each further key gives a specified occurrence,
// placed under the occurrence of its last key and linked by UpperUsage to the result for the path
// without that key: sub.1, then "mid.1 in sub.1", then "pin.1 in mid.1 in sub.1".
TEST_F(KinematicsWriter, PathsBelowTheFirstLevelGiveSpecifiedOccurrences) {
  QORListValQORUnicodeString one, two, three;
  one.Append("sub.1");
  two = one;
  two.Append("mid.1");
  three = two;
  three.Append("pin.1");
  QORStepXMLNode a, b, c, again;
  ASSERT_EQ(writer_->GetOccurrenceOfPath(one, a), S_OK);
  EXPECT_EQ(a, OccurrenceOf("sub.1"));
  ASSERT_EQ(writer_->GetOccurrenceOfPath(two, b), S_OK);
  EXPECT_EQ(b.GetParent(), OccurrenceOf("mid.1"));
  EXPECT_EQ(b.GetChild("Id").GetAttribute("id"), "mid.1 in sub.1");
  EXPECT_EQ(b.GetChild("UpperUsage").GetAttribute("uidRef"), a.GetAttribute("uid"));
  ASSERT_EQ(writer_->GetOccurrenceOfPath(three, c), S_OK);
  EXPECT_EQ(c.GetChild("Id").GetAttribute("id"), "pin.1 in mid.1 in sub.1");
  EXPECT_EQ(c.GetChild("UpperUsage").GetAttribute("uidRef"), b.GetAttribute("uid"));
  ASSERT_EQ(writer_->GetOccurrenceOfPath(two, again), S_OK);
  EXPECT_EQ(again, b);
  // The two-key path was asked for twice and was also passed on the way to pin.1, yet mid.1 holds
  // a single specified occurrence, so existing ones are found again and not written anew.
  EXPECT_EQ(OccurrenceOf("mid.1").GetNbChildren("SpecifiedOccurrence"), 1);
  QORListValQORUnicodeString unknown;
  unknown.Append("nowhere.1");
  EXPECT_EQ(writer_->GetOccurrenceOfPath(unknown, again), E_FAIL);
  EXPECT_EQ(writer_->GetOccurrenceOfPath({}, again), E_FAIL);
}

// The mechanism writer on its own: its target, the pairs of its records, the parameters.
TEST_F(KinematicsWriter, TheMechanismWriterKeepsItsPairsByUid) {
  // The writer is created by its component name and used only through its interface, as the host's
  // engine would use it.
  QORIExchangeWriteKinematicsMechanism_var writer;
  ASSERT_EQ(QORInstantiateComponent("STEPXMLKinematicsMechanismWriter", writer), S_OK);
  // A null map is refused outright. An empty map is accepted, and only the attempt to write a
  // mechanism fails, since it offers no writer to write into.
  EXPECT_EQ(writer->SetWritersMap(nullptr), E_FAIL);
  const QORStepXMLWritersMap none;
  EXPECT_EQ(writer->SetWritersMap(&none), S_OK);
  // The dereferenced unique_ptr supplies a mechanism to receive the output where the test does not
  // need it; it lives until the end of the statement.
  EXPECT_EQ(writer->WriteMechanism("m", "plate.1", {}, *std::make_unique<EXPORTED_MECHANISM>()), E_FAIL);

  QORStepXMLWritersMap writers;
  writers.Put("root", writer_);
  ASSERT_EQ(writer->SetWritersMap(&writers), S_OK);
  const int revolute = 5, gear = 10;
  EXPECT_EQ(writer->WriteMechanism("m", "plate.1", {}, *std::make_unique<EXPORTED_MECHANISM>()), S_OK);
  EXPORTED_JOINT j1, j2, refused;
  EXPECT_EQ(writer->WriteJoint("one", &revolute, End({"plate.1"}), End({"sub.1"}), {}, j1), S_OK);
  EXPECT_EQ(writer->WriteJoint("two", &gear, End({"plate.1"}), End({"sub.1"}), {}, nullptr, j2), S_OK);
  const int weld = 7;
  // A joint that cannot be written is no failure of the call: the result is still S_OK, and the
  // caller learns of it from the empty name and the null node. Code 7 is one of the codes without
  // a pair kind.
  EXPECT_EQ(writer->WriteJoint("weld", &weld, End({"plate.1"}), End({"sub.1"}), {}, refused), S_OK);
  EXPECT_TRUE(refused.name.IsEmpty());
  EXPECT_FALSE(refused.node);
  const double ratio = 3.25;
  EXPECT_EQ(writer->WriteGearRatio(j2, &ratio), S_OK);
  // The second value, -10, is read back below as the lower rotation limit. The same call on the
  // refused joint fails because it stands for no pair, and so does WritePitch when it gets no
  // value.
  EXPECT_EQ(writer->WriteRotationLimits(j2, {0, -10, 0, 10}), S_OK);
  EXPECT_EQ(writer->WriteRotationLimits(refused, {0, -10, 0, 10}), E_FAIL);
  EXPECT_EQ(writer->WritePitch(j2, nullptr), E_FAIL);

  // Carries the node of a real pair under a uid the writer never gave out. It has to be left out
  // of the mechanism, which shows that pairs are looked up by uid and that the node in the record
  // is not relied on.
  EXPORTED_JOINT stranger{"kpair__999", j1.node};
  EXPORTED_MECHANISM mechanism;
  // Of the four joints, the unknown and the refused one are skipped without failing the call, and
  // the rest keep the order of the list: j2 before j1, although j1 was written first.
  EXPECT_EQ(writer->WriteMechanismWithJoints("m2", "plate.1", {}, {j2, stranger, j1, refused}, {}, mechanism), S_OK);
  const xmlcheck::Element m = xmltest::Written(QORStepXMLAbstractNode::FromHandle(mechanism.node));
  std::vector<std::string> refs;
  for (const xmlcheck::Element* item : m.Child("Items")->ChildrenNamed("RepresentationItem"))
    refs.push_back(item->AttrOr("uidRef"));
  EXPECT_EQ(refs, (std::vector<std::string>{j2.name.ToUTF8(), j1.name.ToUTF8()}));
  // The ratio and the limits were set after the joint had been written, so they have to reach the
  // element that is already in the document.
  const xmlcheck::Element g = xmltest::Written(QORStepXMLAbstractNode::FromHandle(j2.node));
  EXPECT_EQ(g.Child("GearRatio")->text, "3.25");
  EXPECT_EQ(g.Child("LowerLimitActualRotation")->text, "-10");

  // Validation properties only when the settings ask for them; the values are consumed.
  QORKinematicsValidationValues values{{NbKinematicMechanisms, "1"}};
  EXPECT_EQ(writer->WriteMechanismValidationProperties(mechanism, values), E_INVALIDARG);
  EXPECT_TRUE(values.empty());
  Set("kinematics_validation", "1");
  QORReport* report = QORReport::CreateInstance();
  report->Clear();
  // A mechanism without name is reported under its uid; codes without a name are dropped.
  EXPORTED_MECHANISM unnamed;
  ASSERT_EQ(writer->WriteMechanism("", "plate.1", {}, unnamed), S_OK);
  values = {{NbRevolutePairs, "2"}, {static_cast<NameProperty>(52), "9"}};
  EXPECT_EQ(writer->WriteMechanismValidationProperties(unnamed, values), S_FALSE);  // level 0: report only
  ASSERT_EQ(report->GetEntries().size(), 1u);
  // The mechanism was given no name, so its uid serves as the key; otherwise its entry in the
  // report could not be told from that of another unnamed one. Of the two values only the revolute
  // count is left.
  EXPECT_EQ(report->GetEntries()[0].key, unnamed.name);
  EXPECT_EQ(report->GetEntries()[0].named, (std::map<QORUnicodeString, double>{{"number of revolute_pairs", 2}}));
  // The report is shared by the process and would otherwise carry this entry into later tests.
  QORReport::DeleteInstance();
}

// ---------------------------------------------------------------------------------------------
// Whole exports of the linkage, with the host's engine.

class KinematicsExport : public xmltest::XmlTest {
 protected:
  // The component module is loaded before the design and before any export, since the exports run
  // with the host's engine. The messages and the report are cleared because both outlive a single
  // test.
  void SetUp() override {
    XmlTest::SetUp();
    std::string error;
    components_ = QORLoadModule(STEPEXPORT_HOST_COMPONENTS_PATH, &error);
    ASSERT_TRUE(components_) << error;
    QORExchangeErr::CreateInstance()->Clear();
    QORReport::CreateInstance()->Clear();
    // As in a process whose first export is this one: no STEP options object yet.
    QORStepOptions::DeleteCurrentOptions();
    design_ = LoadDesignFile((kDesigns / "linkage.json").string(), error);
    ASSERT_TRUE(design_) << error;
    QORIExchangeRepresentation_var representation;
    ASSERT_EQ(design_->GetRepresentation("KinematicsRepresentation", representation), S_OK);
    // Goes from the interface to the object behind it, so that the test can compare the written
    // file with the joints of the design itself.
    kinematics_ = dynamic_cast<QORExchangeMemKinematicsRepresentation*>(QORGetImplObject(representation.Get()));
    ASSERT_TRUE(kinematics_);
  }
  void TearDown() override {
    QORReport::DeleteInstance();
    XmlTest::TearDown();
  }
  // Runs the whole export as a task, from the design in memory to a file at the given path. The
  // options object is deleted after each run, so a second export in the same test does not start
  // with the settings of the first.
  HRESULT Export(const std::string& path) {
    QORBaseUnknown_var input(design_.Get()), none;
    auto task = QORMake<QORBrylToStep>();
    task->Initialize(input, none, {}, path.c_str());
    const HRESULT hr = task->PerformDXTask();
    QORStepOptionsFromVorn::DeleteInstance();
    return hr;
  }

  // The export as written: checked against the schema of its level and for its references.
  xmlcheck::Document ExportedAndChecked(const std::string& path, int level) {
    // The level given here has to agree with the xml_schema setting made by the caller, because it
    // selects the schema to validate against. The checks are EXPECT and not ASSERT, as ASSERT
    // cannot be used in a function that returns a value; after a failure the file is still read.
    EXPECT_EQ(Export(path), S_OK);
    const xmlcheck::Validation v = xmlcheck::ValidateAgainstSchema(path, level);
    EXPECT_TRUE(v.valid) << v.output;
    xmlcheck::Document doc = xmlcheck::ReadFile(path);
    EXPECT_EQ(xmlcheck::CheckReferences(doc), std::vector<std::string>{});
    return doc;
  }

  void* components_ = nullptr;
  QORDXDesign design_;
  // Not owned: it points into the representation held by the design loaded in SetUp. A test that
  // replaces design_ must not use it any more.
  QORExchangeMemKinematicsRepresentation* kinematics_ = nullptr;
};

// The size is asserted first so that the loop cannot read past the end of what was written. The
// design pointer must lead to at least three numbers. A failed ASSERT leaves only this function,
// not the calling test.
void ExpectTriple(const std::vector<double>& written, const double* design, const char* what) {
  ASSERT_EQ(written.size(), 3u) << what;
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(written[i], design[i]) << what << " " << i;
}

// Makes four exports, two levels by two assembly modes, and compares each with the same
// expectations; only the form of the actuation and the place of the validation properties depend
// on the level.
TEST_F(KinematicsExport, TheLinkageIsWrittenUnderLevelsOneAndThreeInModesZeroAndThree) {
  Set("kinematics", "2");
  Set("kinematics_validation", "1");
  for (int level : {1, 3})
    for (const char* mode : {"0", "3"}) {
      SCOPED_TRACE("level " + std::to_string(level) + " mode " + mode);
      Set("xml_schema", level == 1 ? "QORSTEPXML_AP242Ed1TC1" : "QORSTEPXML_AP242Ed4");
      Set("assembly_mode", mode);
      // Without clearing both, the messages and counts of an earlier pass would satisfy the checks
      // of this one.
      QORExchangeErr::CreateInstance()->Clear();
      QORReport::CreateInstance()->Clear();
      const xmlcheck::Document doc = ExportedAndChecked(Path("linkage.stpx"), level);
      const xmlcheck::ProductStructure ps = xmlcheck::ReadProductStructure(doc);
      const xmlcheck::Kinematics k = xmlcheck::ReadKinematics(doc);

      ASSERT_EQ(k.spaces.size(), 1u);
      EXPECT_EQ(k.spaces[0].units, (std::vector<std::string>{"milli metre", "degree"}));
      // The occurrence of each instance key, by uid.
      std::map<std::string, std::string> occurrenceIds;
      for (const xmlcheck::Part& part : ps.parts)
        for (const xmlcheck::PartVersion& version : part.versions)
          for (const xmlcheck::PartView& view : version.views)
            for (const xmlcheck::Occurrence& o : view.occurrences) occurrenceIds[o.uid] = o.id;

      // One pair per joint of a pair kind, as the design gives it; the weld (code 7) is none.
      ASSERT_EQ(k.pairs.size(), 4u);
      // A set of the uids has to be as large as the list of pairs. "crank pivot" belongs to both
      // mechanisms and must still be a single pair.
      std::set<std::string> pairUids;
      for (const xmlcheck::KinematicPair& p : k.pairs) pairUids.insert(p.uid);
      EXPECT_EQ(pairUids.size(), 4u);
      EXPECT_FALSE(k.PairNamed("welded stop"));
      EXPECT_TRUE(Sent("QORStepMsg.Exp.KinematicJointWithoutPairKind", "welded stop"));
      const std::map<std::string, std::pair<std::string, std::map<std::string, double>>> expected = {
          {"crank pivot", {"revolute_pair", {{"LowerLimitActualRotationZ", -180}, {"UpperLimitActualRotationZ", 180}}}},
          {"slider guide",
           {"prismatic_pair", {{"LowerLimitActualTranslationZ", 0}, {"UpperLimitActualTranslationZ", 120.5}}}},
          {"crank gear",
           {"gear_pair", {{"GearRatio", 2.5}, {"LowerLimitActualRotation", -90}, {"UpperLimitActualRotation", 90}}}},
          {"feed screw",
           {"screw_pair",
            {{"Pitch", 1.5}, {"LowerLimitActualRotation", -720}, {"UpperLimitActualRotation", 720},
             {"LowerLimitRackDisplacement", 0}, {"UpperLimitRackDisplacement", 3}}}},
      };
      // The expected positions and axes come from the loaded design and are not repeated here.
      // Joints outside the table, such as the weld, are passed over. The value maps are compared
      // whole, so an extra limit fails as much as a missing one.
      for (const QORExchangeMemJoint_var& joint : kinematics_->Joints()) {
        const std::string name = joint->Name().ToUTF8();
        if (!expected.count(name)) continue;
        SCOPED_TRACE(name);
        const xmlcheck::KinematicPair* pair = k.PairNamed(name);
        ASSERT_TRUE(pair);
        EXPECT_EQ(pair->kind, expected.at(name).first);
        EXPECT_EQ(pair->values, expected.at(name).second);
        // Index 0 stands for the first end and 1 for the second, in the file as in the design, so
        // a pair written with its ends swapped is noticed.
        const std::string frames[2] = {pair->frame1, pair->frame2}, links[2] = {pair->link1, pair->link2};
        for (int e = 0; e < 2; ++e) {
          const xmlcheck::KinematicFrame* frame = k.FrameByUid(frames[e]);
          const xmlcheck::KinematicLink* link = k.LinkByUid(links[e]);
          ASSERT_TRUE(frame && link);
          ExpectTriple(frame->position, joint->ends[e].origin, "origin");
          ExpectTriple(frame->axis, joint->ends[e].axis, "axis");
          ExpectTriple(frame->refDirection, joint->ends[e].refDirection, "reference direction");
          EXPECT_EQ(link->holderName, "Occurrence");
          EXPECT_EQ(occurrenceIds[link->holder], joint->ends[e].instancePath[1].ToUTF8());
          // The frame has to be listed by the link as well as named by the pair; otherwise it
          // would not be tied to the part that moves with it.
          EXPECT_NE(std::find(link->frames.begin(), link->frames.end(), frames[e]), link->frames.end());
        }
      }
      const xmlcheck::KinematicPair* pivot = k.PairNamed("crank pivot");
      EXPECT_EQ(pivot->actuated, (std::map<std::string, std::string>{{"Rz", "bidirectional"}}));
      if (level == 3) {
        EXPECT_EQ(pivot->commands.at("Rz"), "turn crank");
      } else {
        EXPECT_EQ(pivot->actuationType, "n0:ActuatedPair");
      }
      // Asks that an actuation is written only where the design has one.
      for (const char* unactuated : {"slider guide", "crank gear", "feed screw"})
        EXPECT_TRUE(k.PairNamed(unactuated)->actuated.empty()) << unactuated;

      // One link per occurrence: the base, the crank and the slider.
      ASSERT_EQ(k.links.size(), 3u);
      // Four pairs have eight ends, but these lie on three occurrences, so the links have to be
      // shared between pairs.
      std::set<std::string> linked;
      for (const xmlcheck::KinematicLink& l : k.links) linked.insert(occurrenceIds[l.holder]);
      EXPECT_EQ(linked, (std::set<std::string>{"base.1", "crank.1", "slider.1"}));

      // Both mechanisms, associated under the linkage's view with the base's link.
      const xmlcheck::Part* linkage = ps.PartById("linkage");
      ASSERT_TRUE(linkage);
      const std::string linkageView = linkage->versions.at(0).views.at(0).uid;
      const xmlcheck::Mechanism* m1 = k.MechanismNamed("crank and slider");
      const xmlcheck::Mechanism* m2 = k.MechanismNamed("drive");
      ASSERT_TRUE(m1 && m2);
      ASSERT_EQ(k.mechanisms.size(), 2u);
      auto names = [&](const xmlcheck::Mechanism& m) {
        std::vector<std::string> out;
        // A uid that leads to no pair becomes "?", so a broken reference shows up in the
        // comparison below and not as a null access.
        for (const std::string& uid : m.pairs) out.push_back(k.PairByUid(uid) ? k.PairByUid(uid)->name : "?");
        return out;
      };
      EXPECT_EQ(names(*m1), (std::vector<std::string>{"crank pivot", "slider guide"}));
      // The mechanisms name two and three pairs, five references to four pairs, since "crank
      // pivot" is in both. The order is part of the check.
      EXPECT_EQ(names(*m2), (std::vector<std::string>{"crank gear", "feed screw", "crank pivot"}));
      for (const xmlcheck::Mechanism* m : {m1, m2}) {
        EXPECT_EQ(m->holder, linkageView);
        EXPECT_EQ(m->holderType, "n0:AssemblyDefinition");
        const xmlcheck::KinematicLink* base = k.LinkByUid(m->baseLink);
        ASSERT_TRUE(base);
        EXPECT_EQ(occurrenceIds[base->holder], "base.1");
      }
      // "drive" shares a pair with "crank and slider" and refers to it as an import; the relation
      // runs in this direction only.
      EXPECT_EQ(m2->imports, std::vector<std::string>{m1->uid});
      EXPECT_TRUE(m1->imports.empty());

      // The validation properties, in the export report.
      std::map<std::string, std::map<std::string, double>> reported;
      for (const QORReport::Entry& e : QORReport::CreateInstance()->GetEntries())
        if (e.kind == QORReport::Kind::KinematicsVPs)
          for (const auto& [name, value] : e.named) reported[e.key.ToUTF8()][name.ToUTF8()] = value;
      // The counts for "Linkage" are not sums of the two mechanisms: 2 and 3 low order pairs give
      // 4, because the shared "crank pivot" counts once, and for the same reason there is one
      // revolute pair and one actuation. Of the three links the base does not move, which leaves
      // two.
      const std::map<std::string, std::map<std::string, double>> counts = {
          {"crank and slider",
           {{"number of low order kinematic pairs", 2}, {"number of high order kinematic pairs", 0},
            {"number of moving KinematicLinks", 2}, {"number of actuations", 1}, {"number of revolute_pairs", 1},
            {"number of prismatic_pairs", 1}}},
          {"drive",
           {{"number of low order kinematic pairs", 3}, {"number of high order kinematic pairs", 0},
            {"number of moving KinematicLinks", 2}, {"number of actuations", 1}, {"number of revolute_pairs", 1},
            {"number of gear_pairs", 1}, {"number of screw_pairs", 1}}},
          {"Linkage",
           {{"number of kinematic mechanisms", 2}, {"number of low order kinematic pairs", 4},
            {"number of high order kinematic pairs", 0}, {"number of moving KinematicLinks", 2},
            {"number of actuations", 1}, {"number of revolute_pairs", 1}, {"number of prismatic_pairs", 1},
            {"number of gear_pairs", 1}, {"number of screw_pairs", 1}}},
      };
      EXPECT_EQ(reported, counts);
      // And in the file: under each mechanism, and under the usage of the instance that holds them.
      auto written = [&](const std::string& holder) {
        // A holder without properties gives an empty map, which is what the comparison with "none"
        // relies on. The texts are turned into numbers so that their formatting does not matter.
        std::map<std::string, double> values;
        for (const auto& [name, text] : k.properties.count(holder) ? k.properties.at(holder)
                                                                    : std::map<std::string, std::string>{})
          values[name] = std::stod(text);
        return values;
      };
      // The business object model's representations take none: a mechanism's are in the report only.
      const bool onMechanisms = level >= 2;
      const std::map<std::string, double> none;
      EXPECT_EQ(written(m1->uid), onMechanisms ? counts.at("crank and slider") : none);
      EXPECT_EQ(written(m2->uid), onMechanisms ? counts.at("drive") : none);
      // The totals of the whole linkage are expected on the usage of base.1, the fixed part of
      // both mechanisms, so that usage is found through its occurrence.
      std::string baseUsage;
      for (const xmlcheck::Usage& u : ps.usages)
        if (ps.OccurrenceByUid(u.occurrence) && ps.OccurrenceByUid(u.occurrence)->id == "base.1") baseUsage = u.uid;
      EXPECT_EQ(written(baseUsage), counts.at("Linkage"));
      // Three holders are the two mechanisms and the usage; one is the usage alone. The count
      // shows that nothing else received properties.
      EXPECT_EQ(k.properties.size(), onMechanisms ? 3u : 1u);
    }
}

}  // namespace

namespace {

// Level 2 is checked against the edition-5 domain model without its actuations, whose edition-3
// form the reader checks instead.
TEST_F(KinematicsExport, LevelTwoKeepsTheActuatedPairTheCheckLeavesOut) {
  Set("kinematics", "2");
  Set("xml_schema", "QORSTEPXML_AP242Ed3");
  // The schema check says nothing about the actuation at this level, so the type, name and
  // direction below are the only test of it.
  const xmlcheck::Kinematics k = xmlcheck::ReadKinematics(ExportedAndChecked(Path("linkage.stpx"), 2));
  const xmlcheck::KinematicPair* pivot = k.PairNamed("crank pivot");
  ASSERT_TRUE(pivot);
  EXPECT_EQ(pivot->actuationType, "n0:ActuatedPair");
  EXPECT_EQ(pivot->actuationName, "crank drive");
  EXPECT_EQ(pivot->actuated, (std::map<std::string, std::string>{{"Rz", "bidirectional"}}));
  // Without kinematics_validation, no validation property.
  EXPECT_TRUE(k.properties.empty());
}

}  // namespace

namespace {

// The linkage one level down, in a cell: every end and fixed part lies on a specified occurrence
// of the linkage's instance, in each edition's form.
TEST_F(KinematicsExport, EndsBelowTheFirstLevelLieOnSpecifiedOccurrences) {
  // The shipped design is changed as JSON in memory, so the file stays as it is and both tests use
  // the same mechanisms.
  std::ifstream in(kDesigns / "linkage.json");
  nlohmann::json d = nlohmann::json::parse(in);
  nlohmann::json cell = nlohmann::json::parse(R"({"id": "cell", "version": "A", "instances": [
      {"id": "linkage.1", "product": "linkage", "lifecycle": [{"value": "linkage.1", "role": "InternalMapping"}]}]})");
  // The new product "cell" holds a single instance of the linkage, whose InternalMapping key
  // "linkage.1" is the one put in front of every path below.
  d["products"].insert(d["products"].begin(), cell);
  // Every path gets the new outer key in front, so crank.1 becomes linkage.1, crank.1. The loops
  // need references, since a copy would leave the design unchanged, and the fixed parts must be
  // changed along with the ends or they would no longer lead to an instance.
  for (auto& joint : d["representations"][0]["joints"])
    for (auto& end : joint["ends"]) end["instances"].insert(end["instances"].begin(), "linkage.1");
  for (auto& mechanism : d["representations"][0]["mechanisms"])
    mechanism["fixed_part"].insert(mechanism["fixed_part"].begin(), "linkage.1");
  std::string error;
  design_ = ReadDesignText(d.dump(), error);
  ASSERT_TRUE(design_) << error;
  Set("kinematics", "2");
  for (int level : {1, 3}) {
    SCOPED_TRACE(level);
    Set("xml_schema", level == 1 ? "QORSTEPXML_AP242Ed1TC1" : "QORSTEPXML_AP242Ed4");
    const xmlcheck::Kinematics k = xmlcheck::ReadKinematics(ExportedAndChecked(Path("cell.stpx"), level));
    std::set<std::string> held;
    for (const xmlcheck::KinematicLink& l : k.links) {
      // The element that holds the link is named after its level, but its type is the same in
      // both, so the two are checked separately.
      EXPECT_EQ(l.holderName, level == 1 ? "SpecifiedOccurrence" : "Occurrence");
      EXPECT_EQ(l.holderType, "n0:SpecifiedOccurrence");
      held.insert(l.holderId);
    }
    // The innermost key comes first in these ids, the reverse of the order in the path. The set
    // drops repeats, so it shows that all links lie on these three and none on a plain occurrence.
    EXPECT_EQ(held, (std::set<std::string>{"base.1 in linkage.1", "crank.1 in linkage.1", "slider.1 in linkage.1"}));
    // Moving the linkage down a level must neither lose nor double anything: the counts are those
    // of the linkage exported by itself.
    EXPECT_EQ(k.pairs.size(), 4u);
    EXPECT_EQ(k.mechanisms.size(), 2u);
  }
}

}  // namespace
