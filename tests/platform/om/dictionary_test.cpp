// The dictionary: creation by component name and by class/interface pair, and ties.
#include <gtest/gtest.h>

#include "QORDictionary.h"
#include "QORUnicodeString.h"

namespace {

// An interface with operations of every shape a tie has to carry.
class QORITestCounter : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{A4C1D1E0-2B1F-4F3C-8D2E-6B9F0C1A2B01}");
  virtual HRESULT Add(int amount) = 0;
  virtual int Total() const = 0;
  virtual HRESULT Split(int parts, int& each, int& rest) const = 0;
  virtual void Rename(const QORUnicodeString& name) = 0;
  virtual QORUnicodeString Name() const = 0;
};
using QORITestCounter_var = QORVar<QORITestCounter>;

class QORITestReset : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{A4C1D1E0-2B1F-4F3C-8D2E-6B9F0C1A2B02}");
  virtual void Reset() = 0;
};
using QORITestReset_var = QORVar<QORITestReset>;

class QORITestNever : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{A4C1D1E0-2B1F-4F3C-8D2E-6B9F0C1A2B03}");
};

class QORTestCounter : public QORITestCounter, public QORITestReset {
 public:
  static const QORMetaClass* MetaObject() {
    static QORMetaSlot slot;
    return slot.Get({"QORTestCounter", QORBaseUnknown::MetaObject()});
  }
  const QORMetaClass* GetMetaObject() const override { return MetaObject(); }
  static QORBaseUnknown* CreateItself() { return new QORTestCounter; }

  HRESULT Add(int amount) override {
    if (amount < 0) return E_INVALIDARG;
    total_ += amount;
    return S_OK;
  }
  int Total() const override { return total_; }
  HRESULT Split(int parts, int& each, int& rest) const override {
    if (parts <= 0) return E_INVALIDARG;
    each = total_ / parts;
    rest = total_ % parts;
    return total_ % parts ? S_FALSE : S_OK;
  }
  void Rename(const QORUnicodeString& name) override { name_ = name; }
  QORUnicodeString Name() const override { return name_; }
  void Reset() override { total_ = 0; }

 private:
  int total_ = 0;
  QORUnicodeString name_;
};

// A class registered by tie only, the way a module's forwarding creator is declared.
class QORTestTied : public QORTestCounter {
 public:
  static const QORMetaClass* MetaObject() {
    static QORMetaSlot slot;
    return slot.Get({"QORTestTied", QORTestCounter::MetaObject()});
  }
  const QORMetaClass* GetMetaObject() const override { return MetaObject(); }
  static QORBaseUnknown* CreateItself() { return new QORTestTied; }
};

QORBaseUnknown* CreateTIEQORITestCounterQORTestTied(QORBaseUnknown* impl) {
  return QORCreateTIE<QORITestCounter, QORTestTied>(impl);
}
QORBaseUnknown* CreateBOAQORITestCounterQORTestCounter(QORBaseUnknown* impl) {
  return QORCreateBOA<QORITestCounter, QORTestCounter>(impl);
}

class DictionaryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ((QORRegisterBOA<QORITestCounter, QORTestCounter>(&CreateBOAQORITestCounterQORTestCounter,
                                                               &QORTestCounter::CreateItself)),
              S_OK);
    ASSERT_EQ((QORRegisterBOA<QORITestReset, QORTestCounter>()), S_OK);
    ASSERT_EQ((QORRegisterTie<QORITestCounter, QORTestTied>(&CreateTIEQORITestCounterQORTestTied,
                                                            &QORTestTied::CreateItself)),
              S_OK);
    ASSERT_EQ(QORDictionary::RegisterCreator("QORTestCounterComponent", &QORTestCounter::CreateItself), S_OK);
    ASSERT_EQ(QORDictionary::RegisterCreator("QORTestNullComponent", [] { return (QORBaseUnknown*)nullptr; }), S_OK);
  }
  void TearDown() override { EXPECT_EQ(QORBaseUnknown::LiveObjects(), live_) << "a component leaked"; }
  std::size_t live_ = QORBaseUnknown::LiveObjects();
};

TEST_F(DictionaryTest, InstantiatesByComponentNameAndIdentifier) {
  struct Case {
    const char* name;
    IID iid;
    HRESULT expected;
  };
  const Case cases[] = {
      {"QORTestCounterComponent", QORITestCounter::kIID, S_OK},
      {"QORTestCounterComponent", QORITestReset::kIID, S_OK},
      {"QORTestCounterComponent", IID_QORBaseUnknown, S_OK},
      {"QORTestCounterComponent", QORITestNever::kIID, E_NOINTERFACE},
      {"QORNoSuchComponent", QORITestCounter::kIID, E_FAIL},
      {"", QORITestCounter::kIID, E_FAIL},
      {"QORTestNullComponent", QORITestCounter::kIID, E_FAIL},
  };
  for (const Case& c : cases) {
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(QORInstantiateComponent(c.name, c.iid, &out), c.expected) << c.name << " " << QORGuidToString(c.iid);
    EXPECT_EQ(out != nullptr, c.expected == S_OK) << c.name;
    if (out && c.expected == S_OK) {
      // Every answer is the pointer of the requested type: release through it.
      if (c.iid == QORITestCounter::kIID) static_cast<QORITestCounter*>(out)->Release();
      if (c.iid == QORITestReset::kIID) static_cast<QORITestReset*>(out)->Release();
      if (c.iid == IID_QORBaseUnknown) static_cast<QORBaseUnknown*>(out)->Release();
    }
  }
  EXPECT_EQ(QORInstantiateComponent("QORTestCounterComponent", QORITestCounter::kIID, nullptr), E_INVALIDARG);
}

TEST_F(DictionaryTest, TypedInstantiationFillsTheHandle) {
  QORITestCounter_var counter;
  ASSERT_EQ(QORInstantiateComponent("QORTestCounterComponent", counter), S_OK);
  ASSERT_TRUE(counter);
  EXPECT_EQ(counter->Add(4), S_OK);
  EXPECT_EQ(counter->Total(), 4);
  EXPECT_STREQ(counter->IsA(), "QORTestCounter");
  EXPECT_EQ(QORInstantiateComponent("QORNoSuchComponent", counter), E_FAIL);
  EXPECT_FALSE(counter);  // a failed creation empties the handle
}

TEST_F(DictionaryTest, RegistrationsKeepTheFirstAndRejectNonsense) {
  EXPECT_EQ(QORDictionary::RegisterCreator("QORTestCounterComponent", &QORTestTied::CreateItself), S_FALSE);
  EXPECT_EQ(QORDictionary::FindCreator("QORTestCounterComponent"), &QORTestCounter::CreateItself);
  EXPECT_EQ(QORDictionary::RegisterCreator("", &QORTestCounter::CreateItself), E_INVALIDARG);
  EXPECT_EQ(QORDictionary::RegisterCreator("QORTestNoFunction", nullptr), E_INVALIDARG);
  EXPECT_EQ(QORDictionary::FindCreator("QORTestNoFunction"), nullptr);
  EXPECT_EQ((QORRegisterBOA<QORITestCounter, QORTestCounter>()), S_FALSE);
}

TEST_F(DictionaryTest, ModuleInterfacesAreRegisteredWithTheirIdentifiers) {
  const IID services = QORParseGuid("{6D399160-E17A-4672-ABF1-2C9E9164F870}");
  EXPECT_EQ(QORDictionary::RegisterInterface("QORITestServices", services), S_OK);
  EXPECT_EQ(QORDictionary::RegisterInterface("QORITestServices", services), S_FALSE);
  EXPECT_EQ(QORDictionary::RegisterInterface("QORITestServices", QORITestNever::kIID), E_FAIL);
  ASSERT_NE(QORDictionary::FindInterface("QORITestServices"), nullptr);
  EXPECT_EQ(*QORDictionary::FindInterface("QORITestServices"), services);
  EXPECT_EQ(QORDictionary::FindInterface("QORITestMissing"), nullptr);
}

TEST_F(DictionaryTest, CreatesByClassAndInterfacePair) {
  struct Case {
    const char* className;
    IID iid;
    HRESULT expected;
  };
  const Case cases[] = {
      {"QORTestCounter", QORITestCounter::kIID, S_OK},  // by derivation
      {"QORTestTied", QORITestCounter::kIID, S_OK},     // through a tie
      {"QORTestCounter", QORITestNever::kIID, E_NOINTERFACE},
      {"QORTestNoSuchClass", QORITestCounter::kIID, E_FAIL},
  };
  for (const Case& c : cases) {
    void* out = nullptr;
    EXPECT_EQ(QORDictionary::CreateImplementation(c.className, c.iid, &out), c.expected) << c.className;
    if (c.expected != S_OK) {
      EXPECT_EQ(out, nullptr);
      continue;
    }
    QORITestCounter_var counter = QORITestCounter_var::Adopt(static_cast<QORITestCounter*>(out));
    ASSERT_TRUE(counter);
    EXPECT_STREQ(counter->IsA(), c.className);
    EXPECT_EQ(counter->Add(2), S_OK);
    EXPECT_EQ(counter->Total(), 2);
  }
}

TEST_F(DictionaryTest, TieForwardsEveryOperationToItsImplementation) {
  QORVar<QORTestTied> impl = QORMake<QORTestTied>();
  QORBaseUnknown_var tie = QORBaseUnknown_var::Adopt(CreateTIEQORITestCounterQORTestTied(impl.Get()));
  ASSERT_TRUE(tie);
  EXPECT_NE(tie.Get(), static_cast<QORBaseUnknown*>(impl.Get()));  // a separate object
  QORTestTied* const object = impl.Get();
  impl.Reset();  // the tie keeps its implementation alive

  QORITestCounter_var counter = tie;
  ASSERT_TRUE(counter);
  EXPECT_EQ(counter->Add(7), S_OK);
  EXPECT_EQ(counter->Add(-1), E_INVALIDARG);
  EXPECT_EQ(counter->Add(3), S_OK);
  EXPECT_EQ(counter->Total(), 10);
  int each = -1;
  int rest = -1;
  EXPECT_EQ(counter->Split(3, each, rest), S_FALSE);
  EXPECT_EQ(each, 3);
  EXPECT_EQ(rest, 1);
  EXPECT_EQ(counter->Split(0, each, rest), E_INVALIDARG);
  counter->Rename("tied counter");
  EXPECT_EQ(counter->Name(), "tied counter");

  // The operations reached the implementation object.
  auto* tieBase = dynamic_cast<QORTieBase*>(tie.Get());
  ASSERT_NE(tieBase, nullptr);
  EXPECT_EQ(tieBase->GetImplObject(), static_cast<QORBaseUnknown*>(object));
  EXPECT_EQ(QORGetImplObject(tie.Get()), static_cast<QORBaseUnknown*>(object));
  EXPECT_EQ(object->Total(), 10);
  EXPECT_EQ(object->Name(), "tied counter");

  // What else the tie is asked for, its implementation answers; it reports the tied class.
  QORITestReset_var reset = tie;
  ASSERT_TRUE(reset);
  reset->Reset();
  EXPECT_EQ(counter->Total(), 0);
  EXPECT_FALSE(QORVar<QORITestNever>(tie));
  EXPECT_STREQ(tie->IsA(), "QORTestTied");
  void* identity = nullptr;
  ASSERT_EQ(tie->QueryInterface(IID_QORBaseUnknown, &identity), S_OK);
  EXPECT_EQ(identity, tie.Get());
  tie->Release();

  // Dropping the tie and every answer destroys the implementation.
  const std::size_t alive = QORBaseUnknown::LiveObjects();
  tie.Reset();
  EXPECT_EQ(QORBaseUnknown::LiveObjects(), alive - 1);  // the tie went, the answers hold the object
  counter.Reset();
  reset.Reset();
  EXPECT_EQ(QORBaseUnknown::LiveObjects(), live_);
}

TEST_F(DictionaryTest, ForwardingCreatorsRefuseObjectsOfAnotherClass) {
  QORVar<QORTestCounter> plain = QORMake<QORTestCounter>();
  EXPECT_EQ(CreateTIEQORITestCounterQORTestTied(plain.Get()), nullptr);
  EXPECT_EQ(CreateTIEQORITestCounterQORTestTied(nullptr), nullptr);
  QORBaseUnknown_var self = QORBaseUnknown_var::Adopt(CreateBOAQORITestCounterQORTestCounter(plain.Get()));
  EXPECT_EQ(self.Get(), static_cast<QORBaseUnknown*>(plain.Get()));  // by derivation the object answers itself
  EXPECT_EQ(QORGetImplObject(self.Get()), self.Get());
}

}  // namespace
