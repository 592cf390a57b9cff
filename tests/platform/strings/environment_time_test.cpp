/*
 * Checks how environment variables are read, copied and set, and how times are broken into local
 * fields, written as ISO 8601 text and parsed back. Both depend on state shared by the whole
 * process, the environment and the time zone, so two fixtures put it back after each of their
 * tests. Readers return whether a value was there and leave the caller's variable alone when it
 * was not.
 */
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "QORDXEnvironmentVariable.h"
#include "QORDXUnicodeString.h"
#include "QORTime.h"

namespace {

constexpr const char* kVar = "QOR_PLATFORM_TEST_VARIABLE";

class Environment : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT as well, so a value set by one test is not seen by the next.
  void TearDown() override { unsetenv(kVar); }
};

TEST_F(Environment, UnsetVariable) {
  unsetenv(kVar);
  EXPECT_EQ(QORGetEnv(kVar), nullptr);
  EXPECT_EQ(QORGetEnvValue(kVar), nullptr);
  EXPECT_FALSE(QORDXEnvironmentVariable::HasBeenSet(kVar));
  int value = 1;  // the caller's default survives
  EXPECT_FALSE(QORDXEnvironmentVariable::GetValue(kVar, value));
  EXPECT_EQ(value, 1);
  QORUnicodeString text("default");
  EXPECT_FALSE(QORDXEnvironmentVariable::GetValue(kVar, text));
  EXPECT_EQ(text, "default");
}

TEST_F(Environment, EmptyValueCountsAsSet) {
  setenv(kVar, "", 1);
  ASSERT_NE(QORGetEnv(kVar), nullptr);
  EXPECT_STREQ(QORGetEnv(kVar), "");
  EXPECT_TRUE(QORDXEnvironmentVariable::HasBeenSet(kVar));
  int value = 1;
  // An empty value is still a value: the read succeeds and overwrites the default 1 with 0,
  // whereas an unset variable would have kept it.
  EXPECT_TRUE(QORDXEnvironmentVariable::GetValue(kVar, value));
  EXPECT_EQ(value, 0);
}

TEST_F(Environment, IntegerReading) {
  struct Case {
    const char* text;
    int value;
  };
  // Leading blanks and a sign are taken, reading stops at the first character that is not a digit,
  // and text without digits gives 0. Numbers too large for an int stop at its limits. The lowest
  // one is written as a subtraction because 2147483648 itself does not fit an int.
  const Case cases[] = {{"1", 1}, {"  42abc", 42}, {"-7", -7}, {"+3", 3}, {"abc", 0}, {"99999999999", 2147483647},
                        {"-99999999999", -2147483647 - 1}};
  for (const Case& c : cases) {
    setenv(kVar, c.text, 1);
    // A start value that appears in no case, so that the 0 expected for "abc" must have been
    // written by the call.
    int value = 12345;
    EXPECT_TRUE(QORDXEnvironmentVariable::GetValue(kVar, value)) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST_F(Environment, ValueCopyAndSetUnset) {
  ASSERT_EQ(QORDXEnvironmentVariable::SetValue(kVar, "7 digits"), S_OK);
  char* copy = QORGetEnvValue(kVar);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "7 digits");
  EXPECT_NE(copy, QORGetEnv(kVar));  // a copy the caller owns
  // The copy has its own release function and must not be left to the environment, which owns only
  // the text from QORGetEnv.
  QORFreeEnvValue(copy);
  QORUnicodeString text;
  EXPECT_TRUE(QORDXEnvironmentVariable::GetValue(kVar, text));
  EXPECT_EQ(text, "7 digits");
  EXPECT_EQ(QORDXEnvironmentVariable::Unset(kVar), S_OK);
  EXPECT_FALSE(QORDXEnvironmentVariable::HasBeenSet(kVar));
  // The environment stores entries as NAME=value, so a name that is empty or contains an equals
  // sign cannot be represented and is refused.
  EXPECT_EQ(QORDXEnvironmentVariable::SetValue("A=B", "x"), E_INVALIDARG);
  EXPECT_EQ(QORDXEnvironmentVariable::SetValue("", "x"), E_INVALIDARG);
  EXPECT_FALSE(QORDXEnvironmentVariable::HasBeenSet(nullptr));
  EXPECT_EQ(QORGetEnv(""), nullptr);
}

// Runs a body with TZ set, restoring the previous zone afterwards.
class TimeZone : public ::testing::Test {
 protected:
  void SetZone(const char* zone) {
    setenv("TZ", zone, 1);
    // Changing TZ alone is not enough for every C time function; tzset makes the library read it
    // again.
    tzset();
  }
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    hadZone_ = tz != nullptr;
    // The text is copied because the pointer from getenv may no longer be valid once SetZone
    // changes the variable.
    if (tz) saved_ = tz;
  }
  void TearDown() override {
    // An unset TZ and an empty one are different states, so the flag decides whether to restore
    // the text or remove the variable.
    if (hadZone_) setenv("TZ", saved_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool hadZone_ = false;
  std::string saved_;
};

// 2024-02-29T13:45:07Z
constexpr std::chrono::sys_seconds kLeapDay{std::chrono::seconds{1709214307}};

TEST_F(TimeZone, FieldsAndIsoTextInUtc) {
  SetZone("UTC0");
  const QORTime t(kLeapDay);
  EXPECT_EQ(t.GetYear(), 2024);
  EXPECT_EQ(t.GetMonth(), 2);
  EXPECT_EQ(t.GetDay(), 29);
  EXPECT_EQ(t.GetHour(), 13);
  EXPECT_EQ(t.GetMinute(), 45);
  EXPECT_EQ(t.GetSecond(), 7);
  EXPECT_EQ(t.GetUTCOffsetMinutes(), 0);
  EXPECT_EQ(t.ToISO8601(), "2024-02-29T13:45:07+00:00");
}

TEST_F(TimeZone, IsoTextCarriesTheLocalOffset) {
  // 13:45:07 UTC plus 5:30 gives 19:15:07. The zone has to be set before the time is turned into
  // fields.
  SetZone("<+0530>-5:30");  // POSIX sign: east of UTC is negative
  EXPECT_EQ(QORTime(kLeapDay).ToISO8601(), "2024-02-29T19:15:07+05:30");
  SetZone("<-03>3");
  const QORTime west(kLeapDay);
  EXPECT_EQ(west.ToISO8601(), "2024-02-29T10:45:07-03:00");
  EXPECT_EQ(west.GetUTCOffsetMinutes(), -180);
  // Text written is read back.
  EXPECT_TRUE(QORTime::ParseISO8601(west.ToISO8601().View()));
}

TEST(Time, NowAndElapsed) {
  const QORTime start;
  EXPECT_GE(start.GetYear(), 2024);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const double elapsed = start.ElapsedSeconds();
  // The limit lies a little below the 20 ms slept to leave room for clock rounding, and the upper
  // one is wide enough for a busy machine.
  EXPECT_GE(elapsed, 0.019);
  EXPECT_LT(elapsed, 10.0);
  EXPECT_TRUE(QORDXUnicodeString(QORTime::Now().ToISO8601()).IsISO8601DateTime());
}

TEST(Time, ParseIso8601) {
  // Covers the forms with and without separators, times without seconds, and offsets given as
  // hours only. 24:00:00 is valid as the end of a day, and second 60 as a leap second.
  const char* valid[] = {"2024-03-01",          "20240301",           "2024-03-01T10:20",     "2024-03-01T10:20:30",
                         "2024-03-01T10:20:30Z", "2024-03-01T10:20:30.25+01:00", "2024-02-29T00:00:00-05",
                         "20240301T102030+0100", "2024-12-31T24:00:00", "2024-06-30T23:59:60Z"};
  for (const char* text : valid) EXPECT_TRUE(QORTime::ParseISO8601(text)) << text;
  // Each text breaks one rule: among them a day the month does not have, 24:00:01 past the end of
  // the day, a space in place of the T, a one-digit offset, a decimal point without digits, and
  // trailing text after a complete time.
  const char* invalid[] = {"",
                           "2024",
                           "2024-3-01",
                           "2023-02-29",
                           "2024-13-01",
                           "2024-04-31",
                           "2024-03-01 10:20",
                           "2024-03-01T25:00",
                           "2024-03-01T24:00:01",
                           "2024-03-01T10:60",
                           "2024-03-01T10:20:30+1",
                           "2024-03-01T10:20:30.",
                           "2024-03-0110:20",
                           "2024-03-01T10:20:30Zjunk",
                           "01/03/2024"};
  for (const char* text : invalid) EXPECT_FALSE(QORTime::ParseISO8601(text)) << text;

  QORISO8601Fields f;
  ASSERT_TRUE(QORTime::ParseISO8601("1999-12-31T23:59:58.5-02:30", &f));
  EXPECT_EQ(f.year, 1999);
  EXPECT_EQ(f.month, 12);
  EXPECT_EQ(f.day, 31);
  EXPECT_EQ(f.hour, 23);
  EXPECT_EQ(f.minute, 59);
  EXPECT_DOUBLE_EQ(f.second, 58.5);
  EXPECT_TRUE(f.hasTime);
  EXPECT_TRUE(f.hasZone);
  // The sign covers the minutes too: -02:30 is -(2 * 60 + 30) = -150, not -120 + 30.
  EXPECT_EQ(f.zoneOffsetMinutes, -150);
  // Years divisible by 100 are leap years only when 400 divides them, so 2000 has a 29 February
  // and 1900 has not.
  EXPECT_TRUE(QORDXUnicodeString("2000-02-29").IsISO8601DateTime());
  EXPECT_FALSE(QORDXUnicodeString("1900-02-29").IsISO8601DateTime());
}

}  // namespace
