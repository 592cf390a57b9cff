// Kinematic motions in AP242 XML: the animation keys of the output document, the chains of
// specified occurrences of paths given by instance keys, the motions the product walk writes
// with "QORSTEPXML_AP242Ed2_tmp" set, and whole exports of the shipped motion design read back
// by the tests' own reader and checked by xmllint.
#include <map>
#include <string>
#include <vector>

#include "QORDXAssemblyDataMapping.h"
#include "QORExchangeDesign.h"
#include "QORStepXMLAbstractNode.h"
#include "QORStepXMLAnimationKeys.h"
#include "QORStepXMLOutputDocument.h"
#include "QORStepXMLWriterPS.h"

#include "XmlKinematicsAssembly.h"
#include "XmlTestSupport.h"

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
    if (!c.announced.empty()) EXPECT_TRUE(QORStepXMLAnimationKeys::IsPlaceholder(keys.Get("z.1")));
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

}  // namespace
