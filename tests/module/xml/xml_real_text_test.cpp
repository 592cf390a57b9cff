// The texts of real numbers in AP242 XML documents.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "QORStepXMLRealToString.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(XmlRealText, FollowsThePrintfConversionsWhateverTheLocale) {
  struct Case {
    double value;
    int notation, precision;
    const char* text;
  } cases[] = {
      {1.0, 3, 16, "1"},
      {0.1, 3, 16, "0.1"},
      {1.0 / 3.0, 3, 16, "0.3333333333333333"},
      {1e-7, 3, 16, "1e-07"},
      {1.5e20, 3, 16, "1.5e+20"},
      {-0.0, 3, 16, "-0"},
      {100000.0, 3, 16, "100000"},
      {20.0, 3, 0, "2e+01"},  // precision 0 counts as 1
      {2.5, 2, 2, "2.50"},
      {-0.004, 2, 2, "-0.00"},
      {2.5, 2, 0, "2"},  // half to even of the exact binary value
      {1234.5, 1, -1, "1.234500e+03"},
      {1234.5, 2, -3, "1234.500000"},
      {1.0, 4, -1, "1.0000000000000p+0"},  // hexadecimal, the whole mantissa, without "0x"
      {-1.5, 0, 2, "-1.80p+0"},
  };
  // A decimal comma in the process's locale changes nothing.
  const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(QORStepXMLRealToString(c.value, c.notation, c.precision), c.text);
  }
  if (previous) std::setlocale(LC_NUMERIC, "C");
}

// No text that is not an xs:double is ever made: an infinity or a NaN, and a result longer than
// 512 characters, give an empty text, which no writer puts where a number belongs.
TEST(XmlRealText, WhatIsNoNumberGivesNoText) {
  struct Case {
    const char* what;
    double value;
    int notation, precision;
  } cases[] = {
      {"infinity", kInf, 3, 16},
      {"minus infinity", -kInf, 3, 16},
      {"0/0", std::nan(""), 3, 16},
      {"negative NaN", -std::numeric_limits<double>::quiet_NaN(), 2, 2},
      {"601 characters", 1e300, 2, 300},
      {"huge precision", 1.0, 1, 1000000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(QORStepXMLRealToString(c.value, c.notation, c.precision), "");
  }
  // 512 characters still fit; a precision past any double's digits changes nothing.
  EXPECT_EQ(QORStepXMLRealToString(1.0, 2, 510).ByteLength(), 512u);
  EXPECT_EQ(QORStepXMLRealToString(0.1, 3, 1000000000), QORStepXMLRealToString(0.1, 3, 800));
}

}  // namespace
