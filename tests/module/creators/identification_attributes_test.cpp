// Identifier and name attributes, and the UUID-attribute queue with its flush: requests
// gathered over an export, one V5_UUID_ATTRIBUTE per distinct name when the queue is flushed.
#include "CreatorTestSupport.h"
#include "QORExchangeMemory.h"
#include "QORStepDocumentCreators.h"
#include "QORStepIdentificationAttributes.h"

namespace creatortest {
namespace {

// Name-based UUIDs (RFC 4122, version 5) in the export's namespace
// 43f07340-86f8-504a-9f6f-d4b93a72dfa1, computed with Python's uuid.uuid5.
constexpr const char* kUUIDOfPRODUCTA = "1aab2133-8401-5d67-aabd-2d27d39b3ed5";
constexpr const char* kUUIDOfPRODUCTB = "eb7e7cec-437b-51ba-be8a-30b674520b86";
constexpr const char* kUUIDOfproducta = "287f0384-d928-55b1-b1f4-af634e8aac3c";
constexpr const char* kUUIDOfP12 = "5406f027-4f25-5e73-9bb2-f79c40082020";

// The first edition whose schema has V5_UUID_ATTRIBUTE.
constexpr const char* kUUIDProtocol = "AP242E4";

using IdentificationAttributes = CreatorTest;

TEST_F(IdentificationAttributes, IdAndNameAttributes) {
  for (const char* protocol : kProtocols) {
    SCOPED_TRACE(protocol);
    DXSdaiModel*& m = Open(protocol);
    ProductStructure p = MakeProduct(m, "P");
    DXSdaiAppInstance* group = CreateSdaiGroup(m, "G", "");
    DXSdaiAppInstance* id = CreateIDAttribute(m, "42", group);
    DXSdaiAppInstance* name = CreateNameAttribute(m, "bracket", p.definition);
    if (IsAP203(protocol)) {
      EXPECT_EQ(id, nullptr);
      EXPECT_EQ(name, nullptr);
      continue;
    }
    const stepcheck::File file = Write(protocol);
    EXPECT_EQ(Written(file, id), "ID_ATTRIBUTE('42'," + Ref(group) + ")");
    EXPECT_EQ(Written(file, name), "NAME_ATTRIBUTE('bracket'," + Ref(p.definition) + ")");
  }
}

class UUIDQueue : public CreatorTest {
 protected:
  // A model of the UUID protocol with generic naming on (or off).
  DXSdaiModel*& OpenNamed(bool genericNaming = true) {
    DXSdaiModel*& m = Open(kUUIDProtocol);
    QORStepSettings::Instance().Set("generic_naming", genericNaming ? "1" : "0");
    return m;
  }
  // The UUID attributes of a file in file order, each as "identifier:(#a,#b)".
  static std::vector<std::string> Attributes(const stepcheck::File& file) {
    std::vector<std::string> out;
    for (const stepcheck::Instance* i : file.ByEntity("V5_UUID_ATTRIBUTE")) {
      const stepcheck::Value& items = i->Param(1);
      EXPECT_TRUE(items.Is<stepcheck::Typed>() && items.As<stepcheck::Typed>().type == "UUID_SET_ITEM")
          << Render(items);
      out.push_back(i->Param(0).As<std::string>() + ":" +
                    (items.Is<stepcheck::Typed>() ? Render(items.As<stepcheck::Typed>().Inner()) : Render(items)));
    }
    return out;
  }
};

TEST_F(UUIDQueue, OneAttributePerNameInTheOrderOfFirstRequests) {
  DXSdaiModel*& m = OpenNamed();
  ProductStructure a = MakeProduct(m, "A");
  ProductStructure b = MakeProduct(m, "B");
  DXSdaiAppInstance* third = a.formation;
  CreateUUIDAttribute(m, "PRODUCTA", a.product);
  CreateUUIDAttribute(m, "PRODUCTB", b.product);
  CreateUUIDAttribute(m, "PRODUCTA", third);
  CreateUUIDAttribute(m, "producta", b.formation);  // letter case makes another name
  const std::uint32_t before = m->GetInstanceCount();
  CreateUUIDAttribute_apply(m);
  EXPECT_EQ(m->GetInstanceCount(), before + 3);

  const stepcheck::File file = Write("uuids");
  EXPECT_EQ(Attributes(file),
            (std::vector<std::string>{std::string(kUUIDOfPRODUCTA) + ":(" + Ref(a.product) + "," + Ref(third) + ")",
                                      std::string(kUUIDOfPRODUCTB) + ":(" + Ref(b.product) + ")",
                                      std::string(kUUIDOfproducta) + ":(" + Ref(b.formation) + ")"}));

  // The queue is empty after a flush: a second one writes nothing.
  CreateUUIDAttribute_apply(m);
  EXPECT_EQ(m->GetInstanceCount(), before + 3);
}

TEST_F(UUIDQueue, TheSameNameGivesTheSameIdentifierInEveryExport) {
  std::vector<std::string> identifiers;
  for (int run = 0; run < 2; ++run) {
    DXSdaiModel*& m = OpenNamed();
    ProductStructure p = MakeProduct(m, "A");
    CreateUUIDAttribute(m, "PRODUCTA", p.product);
    CreateUUIDAttribute_apply(m);
    const stepcheck::File file = Write("run" + std::to_string(run));
    const auto written = file.ByEntity("V5_UUID_ATTRIBUTE");
    ASSERT_EQ(written.size(), 1u);
    identifiers.push_back(written[0]->Param(0).As<std::string>());
  }
  EXPECT_EQ(identifiers[0], kUUIDOfPRODUCTA);
  EXPECT_EQ(identifiers[1], kUUIDOfPRODUCTA);
}

TEST_F(UUIDQueue, RequestsThatAreNotQueued) {
  // Generic naming off: nothing is queued, the flush writes nothing.
  {
    DXSdaiModel*& m = OpenNamed(false);
    ProductStructure p = MakeProduct(m, "A");
    CreateUUIDAttribute(m, "PRODUCTA", p.product);
    QORStepSettings::Instance().Set("generic_naming", "1");
    const std::uint32_t before = m->GetInstanceCount();
    CreateUUIDAttribute_apply(m);
    EXPECT_EQ(m->GetInstanceCount(), before);
  }
  // An empty name or a null item.
  {
    DXSdaiModel*& m = OpenNamed();
    ProductStructure p = MakeProduct(m, "A");
    DXSdaiAppInstance* none = nullptr;
    CreateUUIDAttribute(m, "", p.product);
    CreateUUIDAttribute(m, "PRODUCTA", none);
    const std::uint32_t before = m->GetInstanceCount();
    CreateUUIDAttribute_apply(m);
    EXPECT_EQ(m->GetInstanceCount(), before);
  }
}

TEST_F(UUIDQueue, TheFirstModelOwnsTheQueueUntilTheFlush) {
  DXSdaiModel*& first = OpenNamed();
  DXSdaiModel* firstModel = first;
  ProductStructure a = MakeProduct(first, "A");
  DXSdaiModel* otherModel = OpenNamed();
  ProductStructure b = MakeProduct(otherModel, "B");

  CreateUUIDAttribute(firstModel, "PRODUCTA", a.product);
  CreateUUIDAttribute(otherModel, "PRODUCTB", b.product);  // another model: dropped
  const std::uint32_t otherBefore = otherModel->GetInstanceCount();

  // A flush with no model keeps the requests.
  DXSdaiModel* none = nullptr;
  CreateUUIDAttribute_apply(none);
  // The attributes go into the model of the queue, whatever model the flush is given.
  CreateUUIDAttribute_apply(otherModel);
  EXPECT_EQ(otherModel->GetInstanceCount(), otherBefore);
  model_ = firstModel;
  EXPECT_EQ(Attributes(Write("first")), (std::vector<std::string>{std::string(kUUIDOfPRODUCTA) + ":(" +
                                                                  Ref(a.product) + ")"}));

  // The dropped request stays dropped after the flush.
  CreateUUIDAttribute_apply(otherModel);
  EXPECT_EQ(otherModel->GetInstanceCount(), otherBefore);

  // After the flush the next request may fix another model.
  CreateUUIDAttribute(otherModel, "PRODUCTB", b.product);
  CreateUUIDAttribute_apply(otherModel);
  model_ = otherModel;
  EXPECT_EQ(Attributes(Write("other")), (std::vector<std::string>{std::string(kUUIDOfPRODUCTB) + ":(" +
                                                                  Ref(b.product) + ")"}));
}

// An identifier property whose query fails, though it fills the text.
class FailingIdProperty : public QORIExchangeIdProperty {
 public:
  HRESULT GetIdentifier(QORUnicodeString& identifier) override {
    identifier = "12";
    return E_FAIL;
  }
};

TEST_F(UUIDQueue, NamesFromIdentifierProperties) {
  DXSdaiModel*& m = OpenNamed();
  ProductStructure p = MakeProduct(m, "A");
  // The prefix and the identifier, without separator.
  CreateUUIDAttributeFromIdProperty(m, "P", QORMake<QORExchangeMemIdProperty>("12"), p.product);
  // No request: an empty prefix, no property, an empty identifier, a failed query.
  CreateUUIDAttributeFromIdProperty(m, "", QORMake<QORExchangeMemIdProperty>("12"), p.formation);
  CreateUUIDAttributeFromIdProperty(m, "P", nullptr, p.formation);
  CreateUUIDAttributeFromIdProperty(m, "P", QORMake<QORExchangeMemIdProperty>(""), p.formation);
  CreateUUIDAttributeFromIdProperty(m, "P", QORMake<FailingIdProperty>(), p.formation);
  CreateUUIDAttribute_apply(m);
  EXPECT_EQ(Attributes(Write("properties")),
            (std::vector<std::string>{std::string(kUUIDOfP12) + ":(" + Ref(p.product) + ")"}));

  QORStepSettings::Instance().Set("generic_naming", "0");
  CreateUUIDAttributeFromIdProperty(m, "P", QORMake<QORExchangeMemIdProperty>("12"), p.product);
  const std::uint32_t before = m->GetInstanceCount();
  QORStepSettings::Instance().Set("generic_naming", "1");
  CreateUUIDAttribute_apply(m);
  EXPECT_EQ(m->GetInstanceCount(), before);
}

TEST_F(UUIDQueue, SchemaWithoutUUIDAttributes) {
  // AP242 second edition has no V5_UUID_ATTRIBUTE: the writing step hands nothing back and the
  // flush still empties the queue.
  DXSdaiModel*& m = Open("AP242E2");
  QORStepSettings::Instance().Set("generic_naming", "1");
  ProductStructure p = MakeProduct(m, "A");
  DXSdaiAggrInstance* const untouched = reinterpret_cast<DXSdaiAggrInstance*>(0x1);
  DXSdaiAggrInstance* items = untouched;
  CreateUUIDAttribute_exec(m, "PRODUCTA", items);
  EXPECT_EQ(items, untouched);
  CreateUUIDAttribute(m, "PRODUCTA", p.product);
  CreateUUIDAttribute(m, "PRODUCTA", p.formation);
  const std::uint32_t before = m->GetInstanceCount();
  CreateUUIDAttribute_apply(m);
  EXPECT_EQ(m->GetInstanceCount(), before);
  Write("without");

  DXSdaiModel*& named = OpenNamed();
  ProductStructure q = MakeProduct(named, "B");
  CreateUUIDAttribute(named, "PRODUCTB", q.product);
  CreateUUIDAttribute_apply(named);
  EXPECT_EQ(Attributes(Write("with")),
            (std::vector<std::string>{std::string(kUUIDOfPRODUCTB) + ":(" + Ref(q.product) + ")"}));
}

TEST_F(UUIDQueue, WritingStepOnItsOwnHandsTheSetBack) {
  DXSdaiModel*& m = OpenNamed();
  ProductStructure p = MakeProduct(m, "A");
  DXSdaiAggrInstance* items = nullptr;
  CreateUUIDAttribute_exec(m, "PRODUCTA", items);
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(items->GetMemberCount(), 0);
  items->AddMember(p.product);
  items->AddMember(p.definition);
  EXPECT_EQ(Attributes(Write("exec")), (std::vector<std::string>{std::string(kUUIDOfPRODUCTA) + ":(" +
                                                                 Ref(p.product) + "," + Ref(p.definition) + ")"}));
}

}  // namespace
}  // namespace creatortest
