/*
 * Fixes the behaviour of the platform's text classes: number formatting, hashing, comparison, case
 * mapping, UTF-8 handling, searching and cutting, and the extra services for UUIDs, tokens,
 * booleans and file paths. Texts hold UTF-8 bytes, while lengths and positions are mostly counted
 * in characters. Formatting must give the same text whatever locale the process runs in, so one
 * test switches the locale and puts it back. Many expected values are written as byte escapes so
 * that they do not depend on the encoding of the source.
 */
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QORDXUnicodeString.h"
#include "QORString.h"
#include "QORUnicodeString.h"

namespace {

// Expected texts are those of C printf in the "C" locale (cross-checked with Python's % operator).
struct IntCase {
  // The value is passed as long long in each row, even where the format says %d, so the formatter
  // must take the width from the argument and not from the format.
  const char* format;
  long long value;
  const char* expected;
};

TEST(UnicodeStringBuildFromNum, IntegerFormats) {
  const IntCase cases[] = {
      {"%d", 42, "42"},          {"%d", -7, "-7"},         {"%5d", 42, "   42"},  {"%-5d|", 42, "42   |"},
      {"%05d", -42, "-0042"},    {"%x", 255, "ff"},        {"Name_%d", 0, "Name_0"}, {"%d%%", 50, "50%"},
      {"%ld", 1LL << 40, "1099511627776"}, {"%lld", -(1LL << 40), "-1099511627776"},
  };
  QORUnicodeString s;
  for (const IntCase& c : cases) {
    EXPECT_EQ(s.BuildFromNum(c.value, c.format), S_OK) << c.format;
    EXPECT_EQ(s.ToUTF8(), c.expected) << c.format;
  }
}

TEST(UnicodeStringBuildFromNum, UnsignedConversionsKeepTheSourceWidth) {
  QORUnicodeString s;
  // The bits are read at the width of the argument's type: -1 gives 4294967295 as an int but 65535
  // as a short. The other way round, a 64-bit value is not cut down by a plain %u.
  s.BuildFromNum(-1, "%u");
  EXPECT_EQ(s, "4294967295");
  s.BuildFromNum(-1, "%X");
  EXPECT_EQ(s, "FFFFFFFF");
  s.BuildFromNum(static_cast<short>(-1), "%u");
  EXPECT_EQ(s, "65535");
  s.BuildFromNum(std::numeric_limits<unsigned long long>::max(), "%u");
  EXPECT_EQ(s, "18446744073709551615");
  // Without a format the integer is written in plain decimal; the lowest int is the case where
  // negating the value first would overflow.
  s.BuildFromNum(std::numeric_limits<int>::min());
  EXPECT_EQ(s, "-2147483648");
}

struct RealCase {
  const char* format;
  double value;
  const char* expected;
};

TEST(UnicodeStringBuildFromNum, RealFormats) {
  // Minus zero keeps its sign, and 0.1 shows its binary rounding only at 17 digits.
  const RealCase cases[] = {
      {"%g", 0.1, "0.1"},
      {"%g", 1e20, "1e+20"},
      {"%g", 1234567.0, "1.23457e+06"},
      {"%g", -0.0, "-0"},
      {"%g", 1e-5, "1e-05"},
      {"%G", 1e-10, "1E-10"},
      {"%.15g", 0.1, "0.1"},
      {"%.15g", 1.0 / 3.0, "0.333333333333333"},
      {"%.17g", 0.1, "0.10000000000000001"},
      {"%.3f", 2.0005, "2.001"},
      {"%e", 12345.678, "1.234568e+04"},
      {"%12.4f", 3.14159, "      3.1416"},
      {"%g", std::numeric_limits<double>::infinity(), "inf"},
      {"%g", -std::numeric_limits<double>::infinity(), "-inf"},
  };
  QORUnicodeString s;
  for (const RealCase& c : cases) {
    EXPECT_EQ(s.BuildFromNum(c.value, c.format), S_OK) << c.format;
    EXPECT_EQ(s.ToUTF8(), c.expected) << c.format;
  }
  s.BuildFromNum(2.5f);
  EXPECT_EQ(s, "2.5");
}

TEST(UnicodeStringBuildFromNum, LongResultsAreComplete) {
  QORUnicodeString s;
  // The result is far longer than a typical fixed buffer. Its digits are those of the double
  // nearest to 1e300, so they do not stay zeros.
  ASSERT_EQ(s.BuildFromNum(1e300, "%f"), S_OK);
  EXPECT_EQ(s.ByteLength(), 308u);  // 301 integer digits, '.', 6 decimals
  EXPECT_TRUE(s.StartsWith("100000000000000005250476025520442024870446858110815915491585411551180245798890819578637137"));
  EXPECT_TRUE(s.EndsWith(".000000"));
}

TEST(UnicodeStringBuildFromNum, MismatchedConversionsConvertTheValue) {
  QORUnicodeString s;
  // The value is converted to what the format asks for, since handing printf the wrong type would
  // be undefined. A real loses its fraction towards zero, so -3.9 gives -3, and NaN, which has no
  // integer value, gives 0.
  s.BuildFromNum(7, "%.2f");
  EXPECT_EQ(s, "7.00");
  s.BuildFromNum(-3.9, "%d");
  EXPECT_EQ(s, "-3");
  s.BuildFromNum(std::numeric_limits<double>::quiet_NaN(), "%d");
  EXPECT_EQ(s, "0");
}

TEST(UnicodeStringBuildFromNum, RejectsFormatsWithoutExactlyOneNumber) {
  // Exactly one number must be consumed: "%d %d" and "%*d" would need a second argument, "%n"
  // would write through one, "%" and "%5" are unfinished, and "100%%" holds only a literal percent
  // sign.
  for (const char* format : {"", "abc", "%d %d", "%s", "%*d", "%n", "%", "%5", "100%%"}) {
    // The earlier text shows that a refused format clears the string, so a caller who ignores the
    // result does not go on with an old value.
    QORUnicodeString s("previous");
    EXPECT_EQ(s.BuildFromNum(1, format), E_INVALIDARG) << format;
    EXPECT_TRUE(s.IsEmpty()) << format;
  }
  QORUnicodeString s;
  EXPECT_EQ(s.BuildFromNum(1.0, nullptr), E_INVALIDARG);
}

// Switches the process to a locale with a decimal comma; compiles one with localedef when none is
// installed. Returns false when neither works.
bool UseDecimalCommaLocale() {
  if (std::setlocale(LC_ALL, "de_DE.UTF-8")) return true;
  const std::string dir = ::testing::TempDir() + "qor_locales";
  // glibc looks for compiled locales in the folder named by LOCPATH, so the locale can be built
  // without installing it in the system.
  setenv("LOCPATH", dir.c_str(), 1);
  if (std::setlocale(LC_ALL, "de_DE.UTF-8")) return true;  // compiled by an earlier run
  const std::string command = "mkdir -p '" + dir + "' && localedef -i de_DE -f UTF-8 '" + dir +
                              "/de_DE.UTF-8' >/dev/null 2>&1";
  // A missing localedef or missing locale sources also ends with a non-zero status, and the caller
  // then skips its test.
  if (std::system(command.c_str()) != 0) return false;
  return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

TEST(UnicodeStringBuildFromNum, IgnoresTheProcessLocale) {
  if (!UseDecimalCommaLocale()) GTEST_SKIP() << "no locale with a decimal comma available";
  char plain[16];
  // The C library's own output is taken under the same locale, to prove later that the comma was
  // in use while the strings were built.
  std::snprintf(plain, sizeof plain, "%g", 0.5);
  QORUnicodeString s;
  s.BuildFromNum(0.5, "%g");
  QORUnicodeString big;
  big.BuildFromNum(1234567.25, "%.2f");
  // The locale is put back before the checks: an ASSERT that fails returns at once and would
  // otherwise leave the decimal comma in force for later tests.
  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
  ASSERT_STREQ(plain, "0,5");  // the locale is really in force
  EXPECT_EQ(s, "0.5");
  EXPECT_EQ(big, "1234567.25");
}

TEST(UnicodeStringHash, IsFnv1a32OfTheUtf8Bytes) {
  // Published FNV-1a test vectors, and UTF-8 text hashed by its bytes.
  EXPECT_EQ(QORUnicodeString("").ComputeHashKey(), 0x811c9dc5u);
  EXPECT_EQ(QORUnicodeString("a").ComputeHashKey(), 0xe40c292cu);
  EXPECT_EQ(QORUnicodeString("foobar").ComputeHashKey(), 0xbf9cf968u);
  // The literal is split after the escape because a hex escape takes as many hex digits as follow,
  // and the "c" of "ce" would be read as part of it.
  EXPECT_EQ(QORUnicodeString("Pi\xC3\xA8" "ce").ComputeHashKey(), 0x8ded7d09u);
  QORUnicodeString built;
  built.BuildFromNum(0, "Name_%d");
  EXPECT_EQ(built.ComputeHashKey(), QORUnicodeString("Name_0").ComputeHashKey());
  // The hash tells upper from lower case, while Compare ignores case by default, so two texts that
  // Compare calls equal can have different hashes.
  EXPECT_NE(QORUnicodeString("Name_0").ComputeHashKey(), QORUnicodeString("name_0").ComputeHashKey());
}

// Compare answers 1 for equal and 0 for different. It gives no order, and its result is the
// opposite of strcmp's.
TEST(UnicodeStringCompare, CaseBlindByDefaultAndCaseSensitiveOnRequest) {
  struct Case {
    const char* a;
    const char* b;
    int blind;
    int sensitive;
  };
  const Case cases[] = {
      {"True", "TRUE", 1, 0},
      {"True", "true", 1, 0},
      {"True", "True", 1, 1},
      {"True", "Tru", 0, 0},
      {"", "", 1, 1},
      {"", "a", 0, 0},
      {".STP", ".stp", 1, 0},
      {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", 1, 0},      // ÉTÉ / été
      {"\xD0\x9C\xD0\x98\xD0\xA0", "\xD0\xBC\xD0\xB8\xD1\x80", 1, 0},  // МИР / мир
      {"\xCE\xA3", "\xCF\x83", 1, 0},                        // Σ / σ
      {"\xC3\xA9", "e", 0, 0},                               // é is not e
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QORUnicodeString(c.a).Compare(c.b), c.blind) << c.a << " / " << c.b;
    EXPECT_EQ(QORUnicodeString(c.a).Compare(c.b, true), c.sensitive) << c.a << " / " << c.b;
  }
}

TEST(UnicodeStringCase, UpperAndLowerCoverLatinGreekCyrillic) {
  EXPECT_EQ(QORUnicodeString("Part_21 Ab").ToLower(), "part_21 ab");
  EXPECT_EQ(QORUnicodeString("Part_21 Ab").ToUpper(), "PART_21 AB");
  EXPECT_EQ(QORUnicodeString("\xC3\xA9t\xC3\xA9 \xC5\x93").ToUpper(), "\xC3\x89T\xC3\x89 \xC5\x92");  // été œ
  EXPECT_EQ(QORUnicodeString("\xC3\x9F").ToUpper(), "\xC3\x9F");  // ß has no one-letter capital
  // The capital of this letter lies outside the Latin-1 range, so its case cannot be changed with
  // the fixed offset used for its neighbours.
  EXPECT_EQ(QORUnicodeString("\xC3\xBF").ToUpper().ToLower(), "\xC3\xBF");  // ÿ <-> Ÿ round trip
}

TEST(UnicodeStringUtf8, LengthCountsCharacters) {
  EXPECT_EQ(QORUnicodeString("").GetLengthInChar(), 0u);
  EXPECT_EQ(QORUnicodeString("abc").GetLengthInChar(), 3u);
  // One character each of one, two, three and four bytes: four characters in 1 + 2 + 3 + 4 = 10
  // bytes.
  const QORUnicodeString mixed("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");  // a é € 😀
  EXPECT_EQ(mixed.GetLengthInChar(), 4u);
  EXPECT_EQ(mixed.ByteLength(), 10u);
}

TEST(UnicodeStringUtf8, BuildFromUtf8ReplacesIllFormedSequences) {
  QORUnicodeString s;
  EXPECT_EQ(s.BuildFromUTF8("caf\xC3\xA9"), S_OK);
  EXPECT_EQ(s, "caf\xC3\xA9");
  // With an explicit length a zero byte is ordinary content and does not end the text.
  EXPECT_EQ(s.BuildFromUTF8("ab\0cd", 5), S_OK);
  EXPECT_EQ(s.ByteLength(), 5u);
  // Lone continuation byte, truncated sequence, overlong encoding, surrogate.
  for (const char* bad : {"a\x80z", "a\xC3", "\xC0\xAF", "\xED\xA0\x80"}) {
    // S_FALSE means that the text was built but not as given: each bad case then contains U+FFFD,
    // whose bytes are EF BF BD.
    EXPECT_EQ(s.BuildFromUTF8(bad), S_FALSE) << bad;
    EXPECT_NE(s.Find("\xEF\xBF\xBD"), -1) << bad;
  }
  EXPECT_EQ(s.BuildFromUTF8(nullptr), E_INVALIDARG);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_STREQ(QORUnicodeString("x\xC3\xA9").ConvertToChar(), "x\xC3\xA9");
}

TEST(UnicodeStringPieces, SubStringFindReplaceWorkInCharacters) {
  const QORUnicodeString s("\xC3\xA9t\xC3\xA9-list_real");  // été-list_real
  // Three characters are five bytes here; counting in bytes would cut the second accented letter
  // in half.
  EXPECT_EQ(s.SubString(0, 3), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(s.SubString(4), "list_real");
  // A count that runs past the end stops there, and a start beyond the end gives an empty text.
  EXPECT_EQ(s.SubString(9, 100), "real");
  EXPECT_EQ(s.SubString(50), "");
  EXPECT_EQ(s.Find("list"), 4);
  EXPECT_EQ(s.Find("\xC3\xA9", 1), 2);
  EXPECT_EQ(s.Find("absent"), -1);
  EXPECT_EQ(s.FindLast("\xC3\xA9"), 2);
  EXPECT_TRUE(s.StartsWith("\xC3\x89T", false));
  // StartsWith respects case unless told otherwise, the reverse of Compare's default.
  EXPECT_FALSE(s.StartsWith("\xC3\x89T"));
  EXPECT_TRUE(s.EndsWith("_REAL", false));
  // The suffix is longer than the text, which must answer false before anything in front of the
  // text is read.
  EXPECT_FALSE(QORUnicodeString("a").EndsWith("ba", false));

  QORUnicodeString r("a|||b||||c");
  // The search runs from left to right and goes on after each match, so of the four bars between b
  // and c three are replaced and one stays.
  EXPECT_EQ(r.ReplaceAll("|||", ";"), 2);
  EXPECT_EQ(r, "a;b;|c");
  // An empty search text would match at each position without advancing; it replaces nothing and
  // returns 0.
  EXPECT_EQ(r.ReplaceAll("", "x"), 0);
  QORUnicodeString t("  \t name \r\n");
  t.Trim();
  EXPECT_EQ(t, "name");
  t = "   ";
  t.Trim();
  EXPECT_TRUE(t.IsEmpty());
}

TEST(DXUnicodeString, UuidV5MatchesRfc4122) {
  // Values computed independently with Python's uuid.uuid5.
  EXPECT_EQ(QORDXUnicodeString::GenerateUUIDv5("6ba7b810-9dad-11d1-80b4-00c04fd430c8", "www.example.com"),
            "2ed6657d-e927-568b-95e1-2665a8aea6a2");
  EXPECT_EQ(QORDXUnicodeString::GenerateUUIDv5("6ba7b811-9dad-11d1-80b4-00c04fd430c8", "http://www.example.com/"),
            "fcde3c85-2270-590f-9e7c-ee003d65e0e2");
  static const std::uint8_t kNamespace[16] = {0x43, 0xF0, 0x73, 0x40, 0x86, 0xF8, 0x50, 0x4A,
                                              0x9F, 0x6F, 0xD4, 0xB9, 0x3A, 0x72, 0xDF, 0xA1};
  EXPECT_EQ(QORDXUnicodeString::GenerateUUIDv5(kNamespace, "Zorb_12"), "0b7032e2-7fa9-58d5-8501-0874b705ea9a");
  EXPECT_EQ(QORDXUnicodeString::GenerateUUIDv5(kNamespace, "Pi\xC3\xA8" "ce"), "75e2f33c-78e7-5cda-969a-f532b93a1900");
  // An empty name is valid input and has its own UUID; only an unusable namespace gives an empty
  // text.
  EXPECT_EQ(QORDXUnicodeString::GenerateUUIDv5(kNamespace, ""), "3d66136a-ab7b-5dc1-875e-03534e37d354");
  EXPECT_TRUE(QORDXUnicodeString::GenerateUUIDv5("not a uuid", "x").IsEmpty());
  // The cast selects the overload that takes the namespace as bytes, so the null check of that
  // overload is the one tested.
  EXPECT_TRUE(QORDXUnicodeString::GenerateUUIDv5(static_cast<const std::uint8_t*>(nullptr), "x").IsEmpty());
}

TEST(DXUnicodeString, TokenizeKeepsEmptyPieces) {
  struct Case {
    const char* text;
    std::vector<const char*> pieces;
  };
  // A text with n separators gives n + 1 pieces, so "|||" alone gives two empty ones and an empty
  // text gives one.
  const Case cases[] = {
      {"1|||2|||3", {"1", "2", "3"}},
      {"a||||||b", {"a", "", "b"}},
      {"|||", {"", ""}},
      {"", {""}},
      {"single", {"single"}},
  };
  for (const Case& c : cases) {
    const auto pieces = QORDXUnicodeString(c.text).Tokenize("|||");
    ASSERT_EQ(pieces.Size(), static_cast<int>(c.pieces.size())) << c.text;
    // The pieces are numbered from one and the expected vector from zero.
    for (int i = 1; i <= pieces.Size(); ++i) EXPECT_EQ(pieces[i], c.pieces[i - 1]) << c.text;
  }
  // An empty separator does not split: the whole text comes back as one piece.
  EXPECT_EQ(QORDXUnicodeString("a,b").Tokenize("").Size(), 1);
}

TEST(DXUnicodeString, ReadBoolean) {
  for (const char* t : {"true", "TRUE", "Yes", "1"}) {
    // Starts with the opposite of the expected answer, so the check proves that the call wrote it.
    bool v = false;
    EXPECT_TRUE(QORDXUnicodeString(t).ReadBoolean(v)) << t;
    EXPECT_TRUE(v) << t;
  }
  for (const char* f : {"false", "False", "NO", "0"}) {
    bool v = true;
    EXPECT_TRUE(QORDXUnicodeString(f).ReadBoolean(v)) << f;
    EXPECT_FALSE(v) << f;
  }
  // Only the exact words count, in either case: blanks are not trimmed, and a text that is not
  // recognised leaves the caller's value as it was.
  for (const char* n : {"", " true", "2", "truex", "oui"}) {
    bool v = true;
    EXPECT_FALSE(QORDXUnicodeString(n).ReadBoolean(v)) << n;
    EXPECT_TRUE(v) << n;
  }
}

TEST(DXUnicodeString, PathPieces) {
  struct Case {
    const char* path;
    const char* name;
    const char* dir;
    const char* ext;
    const char* stem;
  };
  // Both slash and backslash separate folders. The extension starts at the last dot of the file
  // name, so dots in a folder name do not count, and a name that begins with its only dot has
  // none. A file directly under the root keeps "/" as its folder.
  const Case cases[] = {
      {"/tmp/out/part.v2.stp", "part.v2.stp", "/tmp/out", ".stp", "part.v2"},
      {"C:\\data\\model.stpZ", "model.stpZ", "C:\\data", ".stpZ", "model"},
      {"file", "file", "", "", "file"},
      {"dir/.hidden", ".hidden", "dir", "", ".hidden"},
      {"/root.ifc", "root.ifc", "/", ".ifc", "root"},
      {"dir.d/noext", "noext", "dir.d", "", "noext"},
  };
  for (const Case& c : cases) {
    const QORDXUnicodeString p(c.path);
    EXPECT_EQ(p.GetFileName(), c.name) << c.path;
    EXPECT_EQ(p.GetDirectory(), c.dir) << c.path;
    EXPECT_EQ(p.GetExtension(), c.ext) << c.path;
    EXPECT_EQ(p.GetFileNameWithoutExtension(), c.stem) << c.path;
  }
  QORDXUnicodeString joined("/tmp");
  joined.AppendPath("a").AppendPath("b_Rep.stp");
  EXPECT_EQ(joined, "/tmp/a/b_Rep.stp");
  QORDXUnicodeString rooted("/");
  // The root already ends with a separator, so none is added and the result is not "//x".
  EXPECT_EQ(rooted.AppendPath("x"), "/x");
}

TEST(DXUnicodeString, ConvertsBothWaysAndHashesLikeItsText) {
  const QORUnicodeString u("key");
  const QORDXUnicodeString dx = u;
  const QORUnicodeString back = dx;
  EXPECT_EQ(back, u);
  // Equal hashes let a key stored under one of the two string types be found with the other.
  EXPECT_EQ(std::hash<QORDXUnicodeString>{}(dx), std::hash<QORUnicodeString>{}(u));
  EXPECT_EQ(dx.Compare("KEY"), 1);
}

TEST(PlainString, HoldsBytesAndConverts) {
  QORString unit;
  EXPECT_TRUE(unit.IsEmpty());
  unit = "MILLIMETRE";
  EXPECT_STREQ(unit.c_str(), "MILLIMETRE");
  // The plain string counts bytes and not characters; for this ASCII text the two agree.
  EXPECT_EQ(unit.GetLengthInByte(), 10);
  EXPECT_EQ(unit.ToUnicode(), "MILLIMETRE");
  EXPECT_EQ(QORString(QORUnicodeString("x")) + "y", "xy");
}

}  // namespace
