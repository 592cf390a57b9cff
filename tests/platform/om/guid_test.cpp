#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

#include "QORBaseUnknown.h"
#include "QORGuid.h"

namespace {

constexpr IID kServices = QORParseGuid("{6D399160-E17A-4672-ABF1-2C9E9164F870}");
static_assert(kServices.data1 == 0x6D399160u && kServices.data2 == 0xE17A && kServices.data3 == 0x4672);
static_assert(kServices.data4[0] == 0xAB && kServices.data4[1] == 0xF1 && kServices.data4[7] == 0x70);

TEST(QORGuid, IUnknownIdentifierHasTheWellKnownLayout) {
  // {00000000-0000-0000-C000-000000000046}: data4 begins with 0xC0 and ends with 0x46.
  const IID& id = IID_QORBaseUnknown;
  EXPECT_EQ(id.data1, 0u);
  EXPECT_EQ(id.data2, 0u);
  EXPECT_EQ(id.data3, 0u);
  const std::array<std::uint8_t, 8> data4{0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  EXPECT_EQ(id.data4, data4);
}

TEST(QORGuid, TextRoundTripsInUpperCaseWithBraces) {
  const char* texts[] = {"{6D399160-E17A-4672-ABF1-2C9E9164F870}", "{193CC011-8D79-48F5-B9D2-7682E91AC423}",
                         "{55490B1B-C809-4F72-99C6-204B24FED603}", "{CF13C2FB-8EE7-4C3A-8C7B-2412456D332C}",
                         "{00000000-0000-0000-0000-000000000000}", "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"};
  for (const char* text : texts) {
    const std::optional<IID> id = QORTryParseGuid(text);
    ASSERT_TRUE(id) << text;
    EXPECT_EQ(QORGuidToString(*id), text);
  }
}

TEST(QORGuid, AcceptsLowerCaseAndNoBraces) {
  EXPECT_EQ(QORTryParseGuid("6d399160-e17a-4672-abf1-2c9e9164f870"), kServices);
  EXPECT_EQ(QORTryParseGuid("{6d399160-E17A-4672-abf1-2C9E9164F870}"), kServices);
}

TEST(QORGuid, RejectsMalformedText) {
  const char* texts[] = {
      "",
      "{6D399160-E17A-4672-ABF1-2C9E9164F870",    // no closing brace
      "6D399160-E17A-4672-ABF1-2C9E9164F870}",    // no opening brace
      "(6D399160-E17A-4672-ABF1-2C9E9164F870)",   // wrong brackets
      "{6D399160-E17A-4672-ABF12C9E9164F870}",    // missing dash
      "{6D399160-E17A-4672-ABF1-2C9E9164F87}",    // short last group
      "{6D399160E-17A-4672-ABF1-2C9E9164F870}",   // dash misplaced
      "{6D39916G-E17A-4672-ABF1-2C9E9164F870}",   // non-hex digit
      "{6D399160-E17A-4672-ABF1-2C9E9164F87 }",   // blank
  };
  for (const char* text : texts) EXPECT_FALSE(QORTryParseGuid(text)) << text;
  EXPECT_THROW(QORParseGuid("not a guid"), std::invalid_argument);
}

TEST(QORGuid, ComparesAndHashesByValue) {
  const IID a = QORParseGuid("{00000000-0000-0000-0000-000000000001}");
  const IID b = QORParseGuid("{00000000-0000-0000-0000-000000000002}");
  const IID c = QORParseGuid("{00000001-0000-0000-0000-000000000000}");
  EXPECT_NE(a, b);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);  // data1 is the most significant part
  EXPECT_EQ(a, QORParseGuid("{00000000-0000-0000-0000-000000000001}"));
  const std::unordered_set<IID> set{a, b, c, a};
  EXPECT_EQ(set.size(), 3u);
  EXPECT_FALSE(set.contains(kServices));
}

}  // namespace
