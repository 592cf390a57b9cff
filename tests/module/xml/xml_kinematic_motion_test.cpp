// Kinematic motions in AP242 XML: the animation keys of the output document, the chains of
// specified occurrences of paths given by instance keys, the motions the product walk writes
// with "QORSTEPXML_AP242Ed2_tmp" set, and whole exports of the shipped motion design read back
// by the tests' own reader and checked by xmllint.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "QORDXAssemblyDataMapping.h"
#include "QORExchangeDesign.h"
#include "QORExchangeDesignFile.h"
#include "QORExchangeErr.h"
#include "QORExchangeMemMotion.h"
#include "QORTie.h"
#include "QORStepXMLAbstractNode.h"
#include "QORStepXMLAnimationKeys.h"
#include "QORStepXMLOutputDocument.h"
#include "QORStepXMLWriterPS.h"

#include "XmlKinematicsAssembly.h"
#include "XmlTestSupport.h"
#include "checks/XsdCheck.h"

namespace {

QORListValQORUnicodeString Keys(std::initializer_list<const char*> keys) {
  QORListValQORUnicodeString out;
  for (const char* key : keys) out.Append(QORUnicodeString(key));
  return out;
}

// ---------------------------------------------------------------------------------------------
// The animation keys.

TEST(AnimationKeys, AnnouncedKeysHoldPlaceholdersUntilTheirInstanceIsMet) {
  const std::size_t live = QORBaseUnknown::LiveObjects();
  {
    QORStepXMLAnimationKeys keys;
    EXPECT_EQ(keys.GetState(), QORStepXMLAnimationKeys::kNoKinematics);
    EXPECT_TRUE(keys.Announce("a.1"));
    EXPECT_FALSE(keys.Announce("a.1"));
    EXPECT_FALSE(keys.Announce(""));
    EXPECT_TRUE(keys.Contains("a.1"));
    EXPECT_TRUE(QORStepXMLAnimationKeys::IsPlaceholder(keys.Get("a.1")));
    // A placeholder is no element.
    EXPECT_TRUE(keys.FindElement("a.1").IsNull());

    QORStepXMLNode usage("ViewOccurrenceRelationship");
    const QORBaseUnknown_var carrier = QORStepXMLAbstractNode::Wrap(usage);
    // Without kinematic data no instance registers.
    EXPECT_FALSE(keys.RegisterInstance("a.1", carrier));
    keys.SetState(QORStepXMLAnimationKeys::kAnnouncedOnly);
    EXPECT_TRUE(keys.RegisterInstance("a.1", carrier));
    EXPECT_FALSE(QORStepXMLAnimationKeys::IsPlaceholder(keys.Get("a.1")));
    EXPECT_EQ(keys.FindElement("a.1"), usage);
    // Only announced keys are entered once keys were announced ...
    EXPECT_FALSE(keys.RegisterInstance("b.1", carrier));
    EXPECT_FALSE(keys.Contains("b.1"));
    // ... every instance while animations list none.
    keys.SetState(QORStepXMLAnimationKeys::kEveryInstance);
    EXPECT_TRUE(keys.RegisterInstance("b.1", carrier));
    EXPECT_EQ(keys.FindElement("b.1"), usage);
    EXPECT_FALSE(keys.RegisterInstance("", carrier));
    // A carrier of no element is not an element either.
    keys.Set("c.1", QORStepXMLAbstractNode::Wrap(QORStepXMLNode()));
    EXPECT_FALSE(QORStepXMLAnimationKeys::IsPlaceholder(keys.Get("c.1")));
    EXPECT_TRUE(keys.FindElement("c.1").IsNull());
    EXPECT_EQ(keys.Size(), 3);
    keys.Set("c.1", nullptr);
    EXPECT_FALSE(keys.Contains("c.1"));
  }
  // Every object the keys held went with them.
  EXPECT_EQ(QORBaseUnknown::LiveObjects(), live);
}

// The walk enters the usage of each instance under its "InternalMapping" key, as the state says.
TEST(AnimationKeys, TheWalkEntersTheUsagesOfInstancesAsTheStateSays) {
  QORStepSettings::Instance().Reset();
  QORExchangeDesignBuilder b("walk");
  auto& part = b.AddProduct("part", "A", "Part");
  auto& root = b.AddProduct("root", "A", "Root");
  root.AddInstance(part, "a.1", "A")->AddLifeCycleIdentifier("a.1", "InternalMapping");
  root.AddInstance(part, "b.1", "B")->AddLifeCycleIdentifier("b.1", "InternalMapping");
  root.AddInstance(part, "c.1", "C");  // no key: never entered
  QORDXDesign design = b.Build();
  struct Case {
    const char* what;
    int state;
    std::vector<const char*> announced, entered;
  } cases[] = {
      {"no kinematic data", QORStepXMLAnimationKeys::kNoKinematics, {}, {}},
      {"animations without keys", QORStepXMLAnimationKeys::kEveryInstance, {}, {"a.1", "b.1"}},
      {"keys announced", QORStepXMLAnimationKeys::kAnnouncedOnly, {"b.1", "z.1"}, {"b.1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto document = QORMake<QORStepXMLOutputDocument>();
    ASSERT_EQ(document->Initialize(), S_OK);
    QORStepXMLAnimationKeys& keys = document->GetAnimationKeys();
    for (const char* key : c.announced) keys.Announce(key);
    keys.SetState(c.state);
    ASSERT_EQ(document->Import(design), S_OK);
    std::vector<std::string> entered;
    for (const char* key : {"a.1", "b.1", "c.1", "z.1"})
      if (const QORStepXMLNode usage = keys.FindElement(key); !usage.IsNull()) {
        entered.push_back(key);
        EXPECT_TRUE(usage.HasName("ViewOccurrenceRelationship")) << key;
        EXPECT_FALSE(usage.GetChild("Related").IsNull()) << key;
      }
    EXPECT_EQ(entered, std::vector<std::string>(c.entered.begin(), c.entered.end()));
    // An announced key whose instance the walk did not meet keeps its placeholder.
    if (!c.announced.empty()) {
      EXPECT_TRUE(QORStepXMLAnimationKeys::IsPlaceholder(keys.Get("z.1")));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The kinematics tests' assembly in one writer's document; the animation keys hold every usage,
// as the walk enters them.
class MotionWriter : public xmltest::XmlTest {
 protected:
  void SetUp() override {
    XmlTest::SetUp();
    Build();
  }
  // The document anew (the schema level is read as it is written).
  void Build() {
    keys_.Clear();
    keys_.SetState(QORStepXMLAnimationKeys::kEveryInstance);
    assembly_ = {};
    writer_ = QORMake<QORStepXMLWriterPS>();
    ASSERT_EQ(writer_->Init(), S_OK);
    assembly_.Write(*writer_, [&](const QORIExchangeProductInstance_var& instance, const QORStepXMLNode& usage) {
      keys_.RegisterInstance(QORDXAssemblyDataMapping::InternalMappingKey(instance), QORStepXMLAbstractNode::Wrap(usage));
    });
  }
  QORStepXMLNode OccurrenceOf(const char* key) {
    const QORStepXMLNode* found = writer_->GetService()->FindNode(
        QORStepXMLKey::Occurrence, keys_.FindElement(key).GetChild("Related").GetAttribute("uidRef"));
    return found ? *found : QORStepXMLNode();
  }
  static std::vector<QORStepXMLNode> Specified(const QORStepXMLNode& occurrence) {
    std::vector<QORStepXMLNode> out;
    for (const QORStepXMLNode& child : occurrence.Children())
      if (!child.GetChild("UpperUsage").IsNull()) out.push_back(child);
    return out;
  }

  QORVar<QORStepXMLWriterPS> writer_;
  xmltest::KinematicsAssembly assembly_;
  QORStepXMLAnimationKeys keys_;
};

TEST_F(MotionWriter, APathOfNamesGivesItsChainOfSpecifiedOccurrencesOnce) {
  for (const char* level : {"QORSTEPXML_AP242Ed1TC1", "QORSTEPXML_AP242Ed4"}) {
    SCOPED_TRACE(level);
    Set("xml_schema", level);
    Build();
    QORStepXMLNode last, again, two;
    ASSERT_EQ(writer_->CreateSpecifiedOccurrenceByNames(Keys({"sub.1", "mid.1", "pin.1"}), last, &keys_), S_OK);
    const xmlcheck::Element written = xmltest::Written(last);
    EXPECT_EQ(written.AttrOr("xsi:type"), "n0:SpecifiedOccurrence");
    EXPECT_EQ(written.Child("Id")->AttrOr("id"), "pin.1 in mid.1 in sub.1");
    // The upper usage of pin.1 is mid.1 specified under sub.1.
    const std::vector<QORStepXMLNode> midInSub = Specified(OccurrenceOf("mid.1"));
    ASSERT_EQ(midInSub.size(), 1u);
    EXPECT_EQ(xmltest::Written(midInSub[0]).Child("Id")->AttrOr("id"), "mid.1 in sub.1");
    EXPECT_EQ(written.Child("UpperUsage")->AttrOr("uidRef"), midInSub[0].GetAttribute("uid").ToUTF8());
    EXPECT_EQ(xmltest::Written(midInSub[0]).Child("UpperUsage")->AttrOr("uidRef"),
              OccurrenceOf("sub.1").GetAttribute("uid").ToUTF8());
    // Asked again, or for a path that passes the same way, the same elements.
    ASSERT_EQ(writer_->CreateSpecifiedOccurrenceByNames(Keys({"sub.1", "mid.1", "pin.1"}), again, &keys_), S_OK);
    EXPECT_EQ(again, last);
    ASSERT_EQ(writer_->CreateSpecifiedOccurrenceByNames(Keys({"sub.1", "mid.1"}), two, &keys_), S_OK);
    EXPECT_EQ(two, midInSub[0]);
    EXPECT_EQ(Specified(OccurrenceOf("mid.1")).size(), 1u);
    EXPECT_EQ(Specified(OccurrenceOf("pin.1")).size(), 1u);
  }
}

TEST_F(MotionWriter, APathThatCannotBeFollowedWritesNothing) {
  keys_.Announce("ghost.1");
  struct Case {
    const char* what;
    QORListValQORUnicodeString names;
    bool withKeys;
  } cases[] = {
      {"one name", Keys({"sub.1"}), true},
      {"no name", Keys({}), true},
      {"no keys", Keys({"sub.1", "mid.1"}), false},
      {"an unknown key", Keys({"sub.1", "mid.1", "nowhere.1"}), true},
      {"a key that still holds its placeholder", Keys({"sub.1", "mid.1", "ghost.1"}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QORStepXMLNode out("x");
    EXPECT_EQ(writer_->CreateSpecifiedOccurrenceByNames(c.names, out, c.withKeys ? &keys_ : nullptr), E_FAIL);
    EXPECT_TRUE(out.IsNull());
    EXPECT_TRUE(Specified(OccurrenceOf("mid.1")).empty());
  }
  // Without a document.
  auto bare = QORMake<QORStepXMLWriterPS>();
  QORStepXMLNode out;
  EXPECT_EQ(bare->CreateSpecifiedOccurrenceByNames(Keys({"sub.1", "mid.1"}), out, &keys_), E_FAIL);
}

// ---------------------------------------------------------------------------------------------
// Whole exports of the shipped motion design: a cell with a base and an arm, the arm a
// sub-assembly of a link and a gripper; one animation moves the link and the gripper along two
// paths of three nodes through "arm.1".

namespace fs = std::filesystem;
using xmlcheck::Element;

const fs::path kDesigns = fs::path(__FILE__).parent_path() / "../../../examples/designs";

// Every element of the tree with its parent, by uid.
struct Indexed {
  std::map<std::string, const Element*> byUid;
  std::map<const Element*, const Element*> parent;
  std::vector<const Element*> all;
  explicit Indexed(const Element& root) {
    std::vector<const Element*> stack = {&root};
    while (!stack.empty()) {
      const Element* e = stack.back();
      stack.pop_back();
      all.push_back(e);
      if (const std::string* uid = e->Attr("uid")) byUid[*uid] = e;
      for (const Element& c : e->children) {
        parent[&c] = e;
        stack.push_back(&c);
      }
    }
  }
  std::vector<const Element*> Where(const std::function<bool(const Element&)>& test) const {
    std::vector<const Element*> out;
    for (const Element* e : all)
      if (test(*e)) out.push_back(e);
    return out;
  }
  std::vector<const Element*> Named(const std::string& name) const {
    return Where([&](const Element& e) { return e.name == name; });
  }
  std::vector<const Element*> Typed(const std::string& type) const {
    return Where([&](const Element& e) { return e.AttrOr("xsi:type") == type; });
  }
  const Element* Ref(const Element* e, const char* child) const {
    const Element* c = e ? e->Child(child) : nullptr;
    const auto it = c ? byUid.find(c->AttrOr("uidRef")) : byUid.end();
    return it == byUid.end() ? nullptr : it->second;
  }
};

std::vector<double> Numbers(const std::string& text) {
  std::istringstream in(text);
  std::vector<double> v;
  for (double d; in >> d;) v.push_back(d);
  return v;
}

std::string Id(const Element* e) {
  const Element* id = e ? e->Child("Id") : nullptr;
  return id ? id->AttrOr("id") : std::string();
}

std::string Unstamped(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return std::regex_replace(text.str(), std::regex("<TimeStamp>[^<]*</TimeStamp>"), "");
}

bool Sent(const char* key) {
  for (const auto& m : QORExchangeErr::CreateInstance()->GetMessages())
    if (m.key == key) return true;
  return false;
}

class MotionExport : public xmltest::XmlTest {
 protected:
  void SetUp() override {
    XmlTest::SetUp();
    ::setenv("QORSTEPXML_AP242Ed2_tmp", "1", 1);
    QORExchangeErr::CreateInstance()->Clear();
    std::string error;
    design_ = LoadDesignFile((kDesigns / "kinematic-motion.json").string(), error);
    ASSERT_TRUE(design_) << error;
    Set("kinematics", "0");
  }
  void TearDown() override {
    ::unsetenv("QORSTEPXML_AP242Ed2_tmp");
    XmlTest::TearDown();
  }
  // The design's motion, as the cell's document holds it.
  const QORExchangeMemKinematicMotion& Motion() {
    QORListValQORIExchangeProduct_var roots;
    QORIExchangeRepresentation_var structure;
    design_->GetRepresentation("ProductStructureRepresentation", structure);
    QORIExchangeProductRepresentation_var(structure)->GetRootProducts(roots);
    QORIExchangeInputDocument_var cell;
    roots[1]->GetDocument(cell);
    QORIExchangeRepresentation_var motion;
    cell->GetRepresentation("Vorn_KINEMATIC_REPRESENTATION", motion);
    return *dynamic_cast<QORExchangeMemKinematicMotion*>(QORGetImplObject(motion.Get()));
  }
  xmlcheck::Document ExportedAndChecked(const std::string& path, int level) {
    EXPECT_EQ(xmltest::ExportDesign(design_, path), S_OK);
    const xmlcheck::Validation v = xmlcheck::ValidateAgainstSchema(path, level);
    EXPECT_TRUE(v.valid) << v.output;
    xmlcheck::Document doc = xmlcheck::ReadFile(path);
    EXPECT_EQ(xmlcheck::CheckReferences(doc), std::vector<std::string>{});
    return doc;
  }
  void SetLevel(int level) { Set("xml_schema", level == 1 ? "QORSTEPXML_AP242Ed1TC1" : "QORSTEPXML_AP242Ed4"); }

  QORDXDesign design_;
};

void ExpectTriple(const Element* e, const char* child, const double* design, int first, int stride) {
  ASSERT_TRUE(e && e->Child(child)) << child;
  const std::vector<double> written = Numbers(e->Child(child)->text);
  ASSERT_EQ(written.size(), 3u) << child;
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(written[i], design[first + i * stride]) << child << " " << i;
}

TEST_F(MotionExport, EachAnimationIsAMotionAlongItsPathsUnderLevelsOneAndThree) {
  const QORExchangeMemKinematicMotion& design = Motion();
  ASSERT_EQ(design.Animations().size(), 1u);
  const QORExchangeMemAnimation& animation = *design.Animations()[0];
  for (int level : {1, 3}) {
    SCOPED_TRACE("level " + std::to_string(level));
    SetLevel(level);
    QORExchangeErr::CreateInstance()->Clear();
    const xmlcheck::Document doc = ExportedAndChecked(Path("motion.stpx"), level);
    const Indexed x(doc.root);

    // One motion per animation, in seconds.
    const std::vector<const Element*> motions = x.Typed("n0:LinkMotionAlongPath");
    ASSERT_EQ(motions.size(), 1u);
    const Element* motion = motions[0];
    EXPECT_EQ(Id(motion), "swing");
    const Element* unit = x.Ref(motion, "TimeUnit");
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->Child("Name")->Child("ClassString")->text, "second");
    EXPECT_FALSE(unit->Child("Prefix"));

    // Tied to the cell's view: from the data container in the business object model, under the
    // view in the domain model.
    const xmlcheck::ProductStructure ps = xmlcheck::ReadProductStructure(doc);
    const std::string cellView = ps.PartById("cell")->versions.at(0).views.at(0).uid;
    const std::vector<const Element*> associations = x.Named("MotionModelAssociation");
    ASSERT_EQ(associations.size(), 1u);
    EXPECT_EQ(x.Ref(associations[0], "AssociatedModel"), motion);
    if (level == 1) {
      EXPECT_EQ(x.parent.at(associations[0])->name, "DataContainer");
      EXPECT_EQ(associations[0]->Child("AssociatedTo")->AttrOr("uidRef"), cellView);
    } else {
      EXPECT_EQ(x.parent.at(associations[0])->AttrOr("uid"), cellView);
      EXPECT_FALSE(associations[0]->Child("AssociatedTo"));
    }

    // Its paths, in order, with their nodes.
    std::vector<const Element*> paths;
    for (const Element* item : motion->Child("Items")->ChildrenNamed("RepresentationItem"))
      paths.push_back(x.byUid.at(item->AttrOr("uidRef")));
    ASSERT_EQ(paths.size(), animation.paths.size());
    const std::vector<const Element*> associated = x.Named("ProductStructureKinematicPathAssociation");
    EXPECT_EQ(associated.size(), level == 1 ? 0u : paths.size());
    EXPECT_EQ(Sent("QORStepMsg.Exp.KinematicPathNotAssociated"), level == 1);
    for (std::size_t j = 0; j < paths.size(); ++j) {
      SCOPED_TRACE("path " + std::to_string(j + 1));
      const QORExchangeMemAnimationPath& p = *animation.paths[j];
      const Element* path = paths[j];
      EXPECT_EQ(path->AttrOr("xsi:type"), "n0:KinematicPathDefinedByNodes");
      std::vector<const Element*> placements = {x.Ref(path, "PlacementStart")};
      std::vector<double> times = {std::stod(path->Child("TStart")->text)};
      for (const Element* segment : path->Child("Segments")->ChildrenNamed("PathSegment")) {
        EXPECT_EQ(segment->AttrOr("xsi:type"), "n0:PointToPointPath");
        EXPECT_EQ(segment->Child("Transition")->text, "discontinuous");
        placements.push_back(x.Ref(segment, "PlacementEnd"));
        times.push_back(std::stod(segment->Child("TEnd")->text));
      }
      ASSERT_EQ(placements.size(), p.nodes.size());
      for (std::size_t k = 0; k < p.nodes.size(); ++k) {
        SCOPED_TRACE("node " + std::to_string(k + 1));
        const QORExchangeMemAnimationPath::Node& n = p.nodes[k];
        EXPECT_DOUBLE_EQ(times[k], n.time);
        ASSERT_TRUE(placements[k]);
        EXPECT_EQ(placements[k]->AttrOr("xsi:type"), "n0:AxisPlacement");
        // The axis is the rotation's third column, the reference direction its first.
        ExpectTriple(placements[k], "Axis", n.rotation, 2, 3);
        ExpectTriple(placements[k], "RefDirection", n.rotation, 0, 3);
        ExpectTriple(placements[k], "Position", n.translation, 0, 1);
      }

      // The chain of the path's instances: the moving instance specified under "arm.1".
      const std::string moving = p.instances[2].ToUTF8();
      const std::vector<const Element*> specified = x.Where([&](const Element& e) {
        return e.AttrOr("xsi:type") == "n0:SpecifiedOccurrence" && Id(&e) == moving + " in arm.1";
      });
      ASSERT_EQ(specified.size(), 1u);
      const Element* upper = x.Ref(specified[0], "UpperUsage");
      ASSERT_TRUE(upper);
      EXPECT_EQ(Id(upper), "arm.1");
      EXPECT_EQ(Id(x.parent.at(specified[0])), moving);
      if (level == 3) {
        // The path's association, under the usage of "arm.1".
        const std::vector<const Element*> mine = x.Where([&](const Element& e) {
          return e.name == "ProductStructureKinematicPathAssociation" && x.Ref(&e, "AssociatedMotionPath") == path;
        });
        ASSERT_EQ(mine.size(), 1u);
        EXPECT_EQ(x.Ref(x.parent.at(mine[0]), "Related"), upper);
        EXPECT_EQ(x.Ref(mine[0], "AssociatedMotionRepresentation"), motion);
        EXPECT_EQ(x.Ref(mine[0], "Substructure"), specified[0]);
      }
    }
  }
}

// An animation that lists no instance key finds its instances all the same (the walk then enters
// every instance it meets); a path whose first instance the walk never met keeps its nodes in the
// motion, tied to nothing.
TEST_F(MotionExport, PathsAreTiedToTheInstancesTheWalkMet) {
  struct Case {
    const char* what;
    std::function<void(QORExchangeMemAnimation&)> edit;
    std::size_t associations, specified;
  } cases[] = {
      {"no keys", [](QORExchangeMemAnimation& a) { a.keys.Clear(); }, 2, 2},
      {"an instance not met",
       [](QORExchangeMemAnimation& a) { a.paths[1]->instances = Keys({"nowhere.1", "gripper.1"}); }, 1, 1},
  };
  SetLevel(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    design_ = LoadDesignFile((kDesigns / "kinematic-motion.json").string(), error);
    c.edit(const_cast<QORExchangeMemAnimation&>(*Motion().Animations()[0]));
    const xmlcheck::Document doc = ExportedAndChecked(Path("motion.stpx"), 3);
    const Indexed x(doc.root);
    EXPECT_EQ(x.Typed("n0:LinkMotionAlongPath").size(), 1u);
    EXPECT_EQ(x.Typed("n0:KinematicPathDefinedByNodes").size(), 2u);
    EXPECT_EQ(x.Named("ProductStructureKinematicPathAssociation").size(), c.associations);
    EXPECT_EQ(x.Typed("n0:SpecifiedOccurrence").size(), c.specified);
  }
}

// The design's motion fields, refused where they make no motion.
TEST(MotionDesign, FieldsThatMakeNoMotionAreRefused) {
  const std::string node = R"({ "time": 0 })";
  auto product = [](const std::string& motion) {
    return R"({ "products": [ { "id": "a", "representations": [ )" + motion + R"( ] } ] })";
  };
  auto motion = [](const std::string& paths) {
    return R"({ "type": "Vorn_KINEMATIC_REPRESENTATION", "animations": [ { "name": "m", "paths": [ )" + paths +
           " ] } ] }";
  };
  struct Case {
    const char* what;
    std::string design, error;
  } cases[] = {
      {"a motion of the document itself",
       R"({ "representations": [ { "type": "Vorn_KINEMATIC_REPRESENTATION" } ] })", "a motion moves the instances"},
      {"a path of one node", product(motion(R"({ "instances": ["a.1"], "nodes": [ )" + node + " ] }")),
       "two nodes at least"},
      {"a path of no instance", product(motion(R"({ "nodes": [ )" + node + ", " + node + " ] }")), "one key at least"},
      {"a rotation of six numbers",
       product(motion(R"({ "instances": ["a.1"], "nodes": [ { "time": 0, "rotation": [1, 0, 0, 0, 1, 0] }, )" + node +
                      " ] }")),
       "expected an array of 9 numbers"},
      {"a node without time",
       product(motion(R"({ "instances": ["a.1"], "nodes": [ {}, )" + node + " ] }")), "missing (required)"},
      {"an unknown field", product(motion(R"({ "instances": ["a.1"], "speed": 1, "nodes": [] })")), "speed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(ReadDesignText(c.design, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// Two exports in one process, and one after an export of another design, give the same files.
TEST_F(MotionExport, ExportsOfOneProcessGiveTheSameFiles) {
  for (int level : {1, 3}) {
    SCOPED_TRACE("level " + std::to_string(level));
    SetLevel(level);
    const std::string first = Path("first.stpx"), second = Path("second.stpx"), third = Path("third.stpx");
    ASSERT_EQ(xmltest::ExportDesign(design_, first), S_OK);
    ASSERT_EQ(xmltest::ExportDesign(design_, second), S_OK);
    std::string error;
    const QORDXDesign other = LoadDesignFile((kDesigns / "linkage.json").string(), error);
    ASSERT_TRUE(other) << error;
    ASSERT_EQ(xmltest::ExportDesign(other, Path("other.stpx")), S_OK);
    ASSERT_EQ(xmltest::ExportDesign(design_, third), S_OK);
    const std::string text = Unstamped(first);
    EXPECT_NE(text.find("n0:LinkMotionAlongPath"), std::string::npos);
    // The files are named after their targets.
    auto renamed = [](std::string t, const char* from) {
      return std::regex_replace(t, std::regex(std::string("<Name>") + from + ".stpx</Name>"), "<Name>first.stpx</Name>");
    };
    EXPECT_EQ(renamed(Unstamped(second), "second"), text);
    EXPECT_EQ(renamed(Unstamped(third), "third"), text);
  }
}

// Without the variable, or under another kinematics request, nothing kinematic is written.
TEST_F(MotionExport, NothingKinematicWithoutTheVariableOrUnderAnotherRequest) {
  struct Case {
    const char* what;
    bool variable;
    const char* kinematics;
    const char* mode;
  } cases[] = {
      {"without the variable", false, "0", "0"},
      {"request 1", true, "1", "0"},
      {"request 2", true, "2", "0"},
      {"no request", true, nullptr, "0"},
      // Without a shared writer there is no document to hold the motion.
      {"a writer per product", true, "0", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.variable)
      ::setenv("QORSTEPXML_AP242Ed2_tmp", "1", 1);
    else
      ::unsetenv("QORSTEPXML_AP242Ed2_tmp");
    QORStepSettings::Instance().Reset();
    if (c.kinematics) Set("kinematics", c.kinematics);
    Set("assembly_mode", c.mode);
    SetLevel(3);
    const xmlcheck::Document doc = ExportedAndChecked(Path("motion.stpx"), 3);
    const Indexed x(doc.root);
    EXPECT_TRUE(x.Typed("n0:LinkMotionAlongPath").empty());
    EXPECT_TRUE(x.Typed("n0:KinematicPathDefinedByNodes").empty());
    EXPECT_TRUE(x.Typed("n0:SpecifiedOccurrence").empty());
    EXPECT_TRUE(x.Named("MotionModelAssociation").empty());
    EXPECT_TRUE(x.Named("ProductStructureKinematicPathAssociation").empty());
    EXPECT_TRUE(x.Named("RepresentationContext").empty());
  }
}

}  // namespace
