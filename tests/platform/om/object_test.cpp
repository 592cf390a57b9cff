// Components, QueryInterface, _var handles and meta-classes.
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "QORDictionary.h"
#include "QORMetaClass.h"
#include "QORVar.h"

namespace {

class QORITestShape : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{3B1E2A57-5C0B-4C1B-9E0B-0F7A1D3C9A01}");
  static const QORMetaClass* MetaObject() {
    static QORMetaSlot slot;
    return slot.Get({.name = "QORITestShape", .base = QORBaseUnknown::MetaObject(), .kind = QORMetaKind::Interface,
                     .iid = &kIID});
  }
  virtual double Area() const = 0;
};
using QORITestShape_var = QORVar<QORITestShape>;

class QORITestNamed : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{3B1E2A57-5C0B-4C1B-9E0B-0F7A1D3C9A02}");
  virtual const char* Label() const = 0;
};
using QORITestNamed_var = QORVar<QORITestNamed>;

// Answered by no class.
class QORITestUnknown : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{3B1E2A57-5C0B-4C1B-9E0B-0F7A1D3C9A03}");
};
using QORITestUnknown_var = QORVar<QORITestUnknown>;

// Answers both interfaces by derivation, with one reference count.
class QORTestSquare : public QORITestShape, public QORITestNamed {
 public:
  explicit QORTestSquare(double side = 2) : side_(side) {}
  static const QORMetaClass* MetaObject() {
    static QORMetaSlot slot;
    return slot.Get({"QORTestSquare", QORITestShape::MetaObject()});
  }
  const QORMetaClass* GetMetaObject() const override { return MetaObject(); }
  double Area() const override { return side_ * side_; }
  const char* Label() const override { return "square"; }
  std::uint32_t References() {
    AddRef();
    return Release();
  }

 private:
  double side_;
};

// Inherits the pairs of its base class.
class QORTestTile : public QORTestSquare {
 public:
  static const QORMetaClass* MetaObject() {
    static QORMetaSlot slot;
    return slot.Get({"QORTestTile", QORTestSquare::MetaObject(), "tile"});
  }
  const QORMetaClass* GetMetaObject() const override { return MetaObject(); }
};

class ObjectTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    QORRegisterBOA<QORITestShape, QORTestSquare>();
    QORRegisterBOA<QORITestNamed, QORTestSquare>();
  }
  void TearDown() override { EXPECT_EQ(QORBaseUnknown::LiveObjects(), live_) << "a component leaked"; }
  std::size_t live_ = QORBaseUnknown::LiveObjects();
};

TEST_F(ObjectTest, HandlesReleaseAtScopeExit) {
  auto* raw = new QORTestSquare;
  EXPECT_EQ(QORBaseUnknown::LiveObjects(), live_ + 1);
  {
    QORVar<QORTestSquare> a(raw);  // takes a second reference
    EXPECT_EQ(raw->References(), 2u);
    QORVar<QORTestSquare> b = a;
    EXPECT_EQ(raw->References(), 3u);
    QORVar<QORTestSquare> c = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_EQ(raw->References(), 3u);
    c = nullptr;
    EXPECT_EQ(raw->References(), 2u);
  }
  EXPECT_EQ(raw->References(), 1u);
  EXPECT_EQ(raw->Release(), 0u);
  EXPECT_EQ(QORBaseUnknown::LiveObjects(), live_);
}

TEST_F(ObjectTest, AdoptedCreationReferenceIsTheOnlyOne) {
  QORVar<QORTestSquare> square = QORMake<QORTestSquare>(3.0);
  EXPECT_EQ(square->References(), 1u);
  QORVar<QORTestSquare> other;
  other = square;
  other = other;  // self-assignment keeps the reference
  EXPECT_EQ(square->References(), 2u);
  square.Reset();
  EXPECT_EQ(other->References(), 1u);
  EXPECT_DOUBLE_EQ(other->Area(), 9.0);
}

TEST_F(ObjectTest, QueryInterfaceAnswersRegisteredInterfacesOnly) {
  QORVar<QORTestSquare> square = QORMake<QORTestSquare>();
  struct Case {
    IID iid;
    HRESULT expected;
  };
  const Case cases[] = {{IID_QORBaseUnknown, S_OK},
                        {QORITestShape::kIID, S_OK},
                        {QORITestNamed::kIID, S_OK},
                        {QORITestUnknown::kIID, E_NOINTERFACE}};
  for (const Case& c : cases) {
    void* answer = reinterpret_cast<void*>(1);
    EXPECT_EQ(square->QueryInterface(c.iid, &answer), c.expected) << QORGuidToString(c.iid);
    if (c.expected == S_OK) {
      ASSERT_NE(answer, nullptr);
      EXPECT_EQ(square->References(), 2u);  // the answer holds a reference
      static_cast<QORBaseUnknown*>(square.Get())->Release();
    } else {
      EXPECT_EQ(answer, nullptr);
    }
  }
  EXPECT_EQ(square->QueryInterface(IID_QORBaseUnknown, nullptr), E_INVALIDARG);
}

TEST_F(ObjectTest, AnswerPointsAtTheInterfaceSubobject) {
  QORVar<QORTestSquare> square = QORMake<QORTestSquare>(4.0);
  void* answer = nullptr;
  ASSERT_EQ(square->QueryInterface(QORITestNamed::kIID, &answer), S_OK);
  auto* named = static_cast<QORITestNamed*>(answer);
  EXPECT_EQ(named, static_cast<QORITestNamed*>(square.Get()));
  EXPECT_STREQ(named->Label(), "square");
  named->Release();
}

TEST_F(ObjectTest, VarCastsBetweenInterfacesByIdentifier) {
  QORBaseUnknown_var unknown = QORMake<QORTestSquare>(5.0);
  QORITestShape_var shape = unknown;
  ASSERT_TRUE(shape);
  EXPECT_DOUBLE_EQ(shape->Area(), 25.0);
  QORITestNamed_var named(shape);  // from another interface's handle
  ASSERT_TRUE(named);
  EXPECT_STREQ(named->Label(), "square");
  QORITestUnknown_var none = named;  // not answered: null, no reference kept
  EXPECT_FALSE(none);
  EXPECT_TRUE(none == nullptr);
  auto* square = dynamic_cast<QORTestSquare*>(unknown.Get());
  EXPECT_EQ(square->References(), 3u);

  // Assignment from a component that does not answer releases the previous object.
  shape = static_cast<QORBaseUnknown*>(nullptr);
  EXPECT_FALSE(shape);
  EXPECT_EQ(square->References(), 2u);
  QORITestShape_var moved = std::move(named);  // a moving cast leaves the source empty
  EXPECT_TRUE(moved);
  EXPECT_FALSE(named);
  EXPECT_EQ(square->References(), 2u);
}

TEST_F(ObjectTest, NullHandlesAreAcceptedEverywhere) {
  QORITestShape_var shape;
  QORITestNamed_var named = shape;
  QORBaseUnknown_var unknown(static_cast<QORBaseUnknown*>(nullptr));
  shape = unknown;
  shape = std::move(named);
  EXPECT_FALSE(shape);
  EXPECT_FALSE(named);
  EXPECT_EQ(shape.Detach(), nullptr);
  EXPECT_TRUE(shape == QORITestShape_var());
}

TEST_F(ObjectTest, DerivedClassAnswersThroughItsBaseClassPairs) {
  QORITestShape_var shape = QORMake<QORTestTile>().Get();
  ASSERT_TRUE(shape);
  EXPECT_STREQ(shape->IsA(), "QORTestTile");
  EXPECT_TRUE(shape->IsAKindOf("QORTestSquare"));
  EXPECT_TRUE(shape->IsAKindOf("QORITestShape"));
  EXPECT_TRUE(shape->IsAKindOf("QORBaseUnknown"));
  EXPECT_FALSE(shape->IsAKindOf("QORITestNamed"));  // answered, but not a base
  EXPECT_FALSE(shape->IsAKindOf("QORTest"));
}

TEST_F(ObjectTest, MetaClassesCarryNamesBaseLateTypeAndLibrary) {
  const QORMetaClass* tile = QORTestTile::MetaObject();
  EXPECT_STREQ(tile->Name(), "QORTestTile");
  EXPECT_EQ(tile->Base(), QORTestSquare::MetaObject());
  EXPECT_STREQ(tile->LateType(), "tile");
  EXPECT_STREQ(tile->Library(), "Tervalon");
  EXPECT_EQ(tile->Kind(), QORMetaKind::Component);
  EXPECT_EQ(tile->InterfaceId(), nullptr);

  const QORMetaClass* square = QORTestSquare::MetaObject();
  EXPECT_STREQ(square->LateType(), "QORNull");
  EXPECT_EQ(square->Base(), QORITestShape::MetaObject());
  const QORMetaClass* shape = QORITestShape::MetaObject();
  EXPECT_EQ(shape->Kind(), QORMetaKind::Interface);
  ASSERT_NE(shape->InterfaceId(), nullptr);
  EXPECT_EQ(*shape->InterfaceId(), QORITestShape::kIID);

  const QORMetaClass* root = QORBaseUnknown::MetaObject();
  EXPECT_STREQ(root->Name(), "QORBaseUnknown");
  EXPECT_EQ(root->Base(), nullptr);
  EXPECT_EQ(QORMetaClass::Find("QORTestTile"), tile);
  EXPECT_EQ(QORMetaClass::Find("QORNoSuchClass"), nullptr);
}

TEST_F(ObjectTest, MetaClassIsCreatedOnceUnderConcurrency) {
  constexpr int kThreads = 8;
  const std::size_t before = QORMetaClass::Count();
  static QORMetaSlot slotA;
  static QORMetaSlot slotB;  // a second class declaring the same name gets the same meta-class
  std::vector<const QORMetaClass*> seen(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      QORMetaSlot& slot = i % 2 ? slotA : slotB;
      seen[i] = slot.Get({"QORTestRacer", QORBaseUnknown::MetaObject()});
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(QORMetaClass::Count(), before + 1);
  for (const QORMetaClass* meta : seen) EXPECT_EQ(meta, seen[0]);
  EXPECT_STREQ(seen[0]->Name(), "QORTestRacer");
  EXPECT_STREQ(seen[0]->Library(), "Tervalon");
  EXPECT_EQ(seen[0]->Base(), QORBaseUnknown::MetaObject());
  EXPECT_TRUE(seen[0]->IsAKindOf("QORBaseUnknown"));
}

}  // namespace
