/*
 * Pins down the contracts of the platform's containers: lists of values and of pointers, the
 * contiguous numeric collection, the text dictionary, the ordered key-value block and the map from
 * float tuples to numbers. The lists and the numeric collection count positions from one, use 0
 * for "not found" and answer reads outside their range with a default value instead of failing.
 * The dictionary and the float map refuse to insert a key twice and keep the first entry. Several
 * tests edit a container step by step, so each expected result depends on the calls above it.
 */
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "QORHashDico.h"
#include "QORListPtr.h"
#include "QORListValQORUnicodeString.h"
#include "QORMapOfNFloatsToInt.h"
#include "QOROmxKeyValueBlock.h"
#include "QORRawColl.h"

namespace {

// A pointee that stays incomplete here, as SDAI instances are for most users of pointer lists.
struct Opaque;
using QORListPtrOpaque = QORListPtr<Opaque>;

QORListValQORUnicodeString Abc() { return {"a", "b", "c"}; }

TEST(ListVal, IsNumberedFromOne) {
  const QORListValQORUnicodeString list = Abc();
  EXPECT_EQ(list.Size(), 3);
  EXPECT_EQ(list.Length(), 3);
  EXPECT_EQ(list[1], "a");
  EXPECT_EQ(list.GetItem(3), "c");
  EXPECT_EQ(list.Locate("a"), 1);
  EXPECT_EQ(list.Locate("c"), 3);
  EXPECT_EQ(list.Locate("z"), 0);
  // The second argument is the position where the search starts; "a" stands at 1, so a search from
  // 2 misses it.
  EXPECT_EQ(list.Locate("a", 2), 0);
}

TEST(ListVal, OutOfRangeReadsDefaultAndWritesNowhere) {
  QORListValQORUnicodeString list = Abc();
  for (int i : {0, -1, 4, 1000}) {
    EXPECT_TRUE(std::as_const(list)[i].IsEmpty()) << i;
    // The writable index must hand out some reference even when the position is outside the list.
    // What is assigned to it has to be lost: the next read at the same position is empty again,
    // and the list still equals Abc().
    list[i] = "written";
    EXPECT_TRUE(list[i].IsEmpty()) << i;
  }
  EXPECT_EQ(list, Abc());
  EXPECT_EQ(list.SetItem(4, "x"), E_INVALIDARG);
  EXPECT_EQ(list.RemoveAt(0), E_INVALIDARG);
  // Inserting is allowed up to one past the end, which is 4 for three elements, so 5 is the first
  // position refused.
  EXPECT_EQ(list.InsertAt(5, "x"), E_INVALIDARG);
  EXPECT_EQ(list, Abc());
}

TEST(ListVal, EditsKeepTheNumbering) {
  QORListValQORUnicodeString list = Abc();
  // Positions refer to the list as it stands at each call: "first" makes four elements, so 5
  // appends "last", and inserting at 3 then puts "mid" between "a" and "b".
  EXPECT_EQ(list.InsertAt(1, "first"), S_OK);
  EXPECT_EQ(list.InsertAt(5, "last"), S_OK);
  EXPECT_EQ(list.InsertAt(3, "mid"), S_OK);
  EXPECT_EQ(list, (QORListValQORUnicodeString{"first", "a", "mid", "b", "c", "last"}));
  EXPECT_EQ(list.RemoveAt(3), S_OK);
  EXPECT_EQ(list.RemoveValue("first"), 1);
  EXPECT_EQ(list.RemoveValue("absent"), 0);
  // After the two removals the list is a, b, c, last, so position 4 is "last".
  EXPECT_EQ(list.SetItem(4, "z"), S_OK);
  EXPECT_EQ(list, (QORListValQORUnicodeString{"a", "b", "c", "z"}));

  list.Append(Abc());
  EXPECT_EQ(list.Size(), 7);
  // The source grows while it is being read, so the length has to be fixed beforehand: 7 becomes
  // 14, and the last element is again "c".
  list.Append(list);  // appending itself doubles it
  EXPECT_EQ(list.Size(), 14);
  EXPECT_EQ(list[14], "c");
  // The argument refers into the list's own storage, which may move when the list grows; the value
  // must still arrive intact as element 15.
  list.Append(list[1]);  // an element of the list itself
  EXPECT_EQ(list[15], "a");

  std::vector<std::string> seen;
  for (const QORUnicodeString& s : Abc()) seen.push_back(s.ToUTF8());
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
  list.Clear();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_TRUE(list[1].IsEmpty());
}

TEST(ListVal, HoldsHandlesAndReadsNullOutOfRange) {
  QORListVal<std::shared_ptr<int>> handles;
  handles.Append(std::make_shared<int>(5));
  EXPECT_EQ(*handles[1], 5);
  // The default for a handle is null, so a read past the end can be tested like a missing object.
  EXPECT_EQ(handles[2], nullptr);
  EXPECT_EQ(handles.Locate(handles[1]), 1);
}

TEST(ListPtr, WorksWithAnIncompleteTypeAndReadsNullOutOfRange) {
  // Only the addresses matter here: three distinct pointers that are compared and stored but not
  // dereferenced, because Opaque has no definition.
  alignas(8) static char storage[3];
  auto* p1 = reinterpret_cast<Opaque*>(&storage[0]);
  auto* p2 = reinterpret_cast<Opaque*>(&storage[1]);
  auto* p3 = reinterpret_cast<Opaque*>(&storage[2]);
  QORListPtrOpaque list;
  list.Append(p1);
  list.Append(p2);
  // Null is an ordinary element and counts in the size. list[3] is therefore null within the range
  // and list[4] null outside it; only Size tells them apart.
  list.Append(nullptr);
  EXPECT_EQ(list.Size(), 3);
  EXPECT_EQ(list[1], p1);
  EXPECT_EQ(list[3], nullptr);
  EXPECT_EQ(list[0], nullptr);
  EXPECT_EQ(list[4], nullptr);
  EXPECT_EQ(list.Locate(p2), 2);
  EXPECT_EQ(list.Locate(p3), 0);
  // The order is now p3, p1, p2, null. Removing position 4 drops the null, and the same call again
  // fails because only three elements remain.
  EXPECT_EQ(list.InsertAt(1, p3), S_OK);
  EXPECT_EQ(list.Locate(p1), 2);
  EXPECT_EQ(list.RemoveAt(4), S_OK);
  EXPECT_EQ(list.RemoveAt(4), E_INVALIDARG);
  EXPECT_EQ(list.RemoveValue(p3), 1);
  EXPECT_EQ(list, (QORListPtrOpaque{p1, p2}));
  const QORListPtrOpaque copy = list;  // copies share the pointees
  EXPECT_EQ(copy[2], p2);
}

TEST(RawColl, ContiguousNumberedFromOneAndResizable) {
  QORRawCollfloat xyz;
  const float points[] = {0, 1, 2, 3, 4, 5};
  xyz.Append(points, 6);
  xyz.Append(6.5f);
  EXPECT_EQ(xyz.Size(), 7);
  EXPECT_EQ(xyz[1], 0.0f);
  EXPECT_EQ(xyz[7], 6.5f);
  // Data() is the plain array and counts from zero, so Data()[3] is the element that xyz[4] names.
  EXPECT_EQ(xyz.Data()[3], 3.0f);
  EXPECT_EQ(std::as_const(xyz)[8], 0.0f);
  xyz[8] = 9.0f;  // out of range: no effect
  EXPECT_EQ(xyz.Size(), 7);
  xyz.Resize(3);
  EXPECT_EQ(xyz.Size(), 3);
  // Growing from 3 to 5 fills the new places with the given value. The negative size below counts
  // as zero and empties the collection.
  xyz.Resize(5, -1.0f);
  EXPECT_EQ(xyz[5], -1.0f);
  xyz.Resize(-2);
  EXPECT_TRUE(xyz.IsEmpty());

  QORRawCollint ints{4, 5, 6};
  EXPECT_EQ(ints.Locate(6), 3);
  EXPECT_EQ(ints.Locate(7), 0);
  // The contents go from 4, 50, 6 to 50, 6 after the removal; inserting at 3, one past the end,
  // then appends the 7.
  EXPECT_EQ(ints.Set(2, 50), S_OK);
  EXPECT_EQ(ints.Set(4, 1), E_INVALIDARG);
  EXPECT_EQ(ints.RemoveAt(1), S_OK);
  EXPECT_EQ(ints.InsertAt(3, 7), S_OK);
  EXPECT_EQ(std::vector<int>(ints.begin(), ints.end()), (std::vector<int>{50, 6, 7}));

  // A single number in parentheses does not create elements: the collection starts empty, unlike
  // the braced list above.
  QORRawColldouble reals(100);
  EXPECT_TRUE(reals.IsEmpty());
  QORRawCollPV pointers;
  pointers.Append(&reals);
  EXPECT_EQ(pointers[1], &reals);
  EXPECT_EQ(pointers[2], nullptr);
}

TEST(HashDico, MapsTextsToPointersWithoutOwningThem) {
  int a = 1, b = 2;
  QORHashDico dico(10);
  EXPECT_TRUE(dico.Insert("anim_1", &a));
  EXPECT_FALSE(dico.Insert("anim_1", &b));
  EXPECT_EQ(dico.Locate("anim_1"), &a);
  EXPECT_EQ(dico.Locate("ANIM_1"), nullptr);  // exact keys
  // Insert left the first pointer in place, so Replace returns it. For a key that is not there
  // yet, Replace adds it and returns null, which is why the size becomes 2.
  EXPECT_EQ(dico.Replace("anim_1", &b), &a);
  EXPECT_EQ(dico.Replace("anim_2", &a), nullptr);
  EXPECT_EQ(dico.Size(), 2);
  // Keys are gathered into a set so that the test does not depend on the order in which ForEach
  // visits them.
  std::set<std::string> keys;
  dico.ForEach([&](std::string_view key, void*) { keys.insert(std::string(key)); });
  EXPECT_EQ(keys, (std::set<std::string>{"anim_1", "anim_2"}));
  EXPECT_EQ(dico.Remove("anim_2"), &a);
  EXPECT_EQ(dico.Remove("anim_2"), nullptr);
  EXPECT_FALSE(dico.Contains("anim_2"));
  dico.RemoveAll();
  EXPECT_EQ(dico.Size(), 0);
  EXPECT_EQ(b, 2);
}

TEST(KeyValueBlock, KeepsInsertionOrderAndTypedValues) {
  QOROmxKeyValueBlock block;
  block.Set("BodyStructure", true);
  block.Set("Count", 12);
  block.Set("Scale", 0.1);
  // A string literal converts to bool more readily than to a class type in C++, so this call also
  // guards against the text being filed as True; kind 5 below confirms that it stays text.
  block.Set("Mode", "MergeVisible");
  block.Set("Hidden", false);
  block.Set("Count", 13);  // replaced in place
  ASSERT_EQ(block.Size(), 5);

  struct Expected {
    const char* key;
    int kind;
    const char* text;
  };
  const Expected expected[] = {{"BodyStructure", 3, "True"}, {"Count", 1, "13"}, {"Scale", 2, "0.1"},
                               {"Mode", 5, "MergeVisible"},   {"Hidden", 3, "False"}};
  int i = 0;
  for (const auto& entry : block) {
    EXPECT_EQ(entry.key, expected[i].key);
    EXPECT_EQ(entry.value.GetKindCode(), expected[i].kind) << expected[i].key;
    EXPECT_EQ(entry.value.ToText(), expected[i].text) << expected[i].key;
    ++i;
  }
  bool flag = false;
  ASSERT_NE(block.Get("BodyStructure"), nullptr);
  EXPECT_TRUE(block.Get("BodyStructure")->GetBoolean(flag));
  EXPECT_TRUE(flag);
  // A getter of the wrong type returns false and leaves the caller's variable untouched, here at
  // -1.
  std::int64_t n = -1;
  EXPECT_FALSE(block.Get("Mode")->GetInteger(n));
  EXPECT_EQ(n, -1);
  EXPECT_EQ(block.Get("mode"), nullptr);
  EXPECT_EQ(QOROmxValue().GetKind(), QOROmxValueKind::Empty);
  EXPECT_TRUE(QOROmxValue().ToText().IsEmpty());
  EXPECT_EQ(QOROmxValue(1.0 / 3.0).ToText(), "0.333333333333333");
  EXPECT_TRUE(block.Remove("Count"));
  EXPECT_FALSE(block.Remove("Count"));
  EXPECT_EQ(block.Size(), 4);
}

TEST(MapOfNFloatsToInt, NumbersDistinctTuplesByExactEquality) {
  QORMapOfNFloatsToInt map(3, 1000000);
  EXPECT_EQ(map.GetKeyLength(), 3);
  const float p[] = {1.0f, 2.0f, 3.0f};
  // The next float above 3 must count as a different tuple: there is no tolerance that merges
  // nearly equal points.
  const float near[] = {1.0f, 2.0f, std::nextafter(3.0f, 4.0f)};
  const float zero[] = {0.0f, 0.0f, 0.0f};
  // Minus zero equals zero although the bits differ, so hashing the raw bits would file these two
  // as separate keys. The insert must fail and the lookup must find the value 3 of the zero tuple.
  const float minusZero[] = {-0.0f, 0.0f, -0.0f};
  int v = -1;
  EXPECT_FALSE(map.Locate(p, v));
  EXPECT_TRUE(map.Insert(p, 1));
  EXPECT_FALSE(map.Insert(p, 2));
  EXPECT_TRUE(map.Insert(near, 2));
  EXPECT_TRUE(map.Insert(zero, 3));
  EXPECT_FALSE(map.Insert(minusZero, 4));
  EXPECT_TRUE(map.Locate(p, v));
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(map.Locate(minusZero, v));
  EXPECT_EQ(v, 3);
  EXPECT_EQ(map.Size(), 3);
  EXPECT_FALSE(map.Insert(nullptr, 5));
  EXPECT_FALSE(map.Locate(nullptr, v));
}

TEST(MapOfNFloatsToInt, GrowsAndEmptiesForReuse) {
  QORMapOfNFloatsToInt map(6, 16);
  // Far more keys than the 16 given to the constructor, so the map has to grow many times and
  // still find the earlier entries.
  constexpr int kCount = 20000;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kCount; ++i) {
      const float key[6] = {static_cast<float>(i), 0.5f, -1.0f, 0.0f, 0.0f, static_cast<float>(round)};
      // Size is read before the insert takes place, so key i receives the value i + 1, which the
      // sampling below relies on.
      ASSERT_TRUE(map.Insert(key, map.Size() + 1));
    }
    EXPECT_EQ(map.Size(), kCount);
    for (int i = 0; i < kCount; i += 997) {
      const float key[6] = {static_cast<float>(i), 0.5f, -1.0f, 0.0f, 0.0f, static_cast<float>(round)};
      int v = 0;
      ASSERT_TRUE(map.Locate(key, v));
      EXPECT_EQ(v, i + 1);
    }
    map.RemoveAll();
    EXPECT_EQ(map.Size(), 0);
    const float first[6] = {0, 0.5f, -1.0f, 0, 0, static_cast<float>(round)};
    int v = 0;
    EXPECT_FALSE(map.Locate(first, v));
  }
}

// A map grown large, then refilled with few keys again and again: each emptying forgets exactly
// those keys, and what is filed next is found. The rounds file more keys than the map has slots,
// so that slots left taken by an emptying would fill it up.
TEST(MapOfNFloatsToInt, FewKeysEmptiedAfterALargeFill) {
  QORMapOfNFloatsToInt map(2, 16);
  for (int i = 0; i < 50000; ++i) {
    const float key[2] = {static_cast<float>(i), 1.0f};
    ASSERT_TRUE(map.Insert(key, i));
  }
  map.RemoveAll();
  for (int round = 0; round < 4000; ++round) {
    for (int i = 0; i < 40; ++i) {
      // The second number is different for each key of the whole test, up to 159999, which a float
      // still holds exactly. The first repeats with period 7, so the keys differ in one component
      // only.
      const float key[2] = {static_cast<float>(i % 7), static_cast<float>(round * 40 + i)};
      ASSERT_TRUE(map.Insert(key, i + 1));
    }
    for (int i = 0; i < 40; ++i) {
      const float key[2] = {static_cast<float>(i % 7), static_cast<float>(round * 40 + i)};
      int v = 0;
      ASSERT_TRUE(map.Locate(key, v));
      ASSERT_EQ(v, i + 1);
    }
    map.RemoveAll();
    // Looks up the keys just removed and those of the round before, so an old entry that comes
    // back is noticed too; max keeps round 0 from asking for round -1.
    for (int r = std::max(0, round - 1); r <= round; ++r)
      for (int i = 0; i < 40; ++i) {
        const float key[2] = {static_cast<float>(i % 7), static_cast<float>(r * 40 + i)};
        int v = 0;
        ASSERT_FALSE(map.Locate(key, v)) << round << " " << i;
      }
  }
}

}  // namespace
