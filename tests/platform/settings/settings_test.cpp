#include <gtest/gtest.h>

#include "QORStepSettings.h"

TEST(StepSettings, DefaultsAndUnknownKeys) {
  auto& s = QORStepSettings::Instance();
  s.Reset();
  EXPECT_EQ(s.Value("protocol"), "AP214");
  EXPECT_EQ(s.IntValue("unit"), 0);
  EXPECT_EQ(s.Set("no_such_key", "1"), E_INVALIDARG);
  EXPECT_EQ(s.Set("protocol", "AP242E2"), S_OK);
  EXPECT_EQ(s.Value("protocol"), "AP242E2");
  EXPECT_TRUE(s.IsSet("protocol"));
  s.Reset();
  EXPECT_FALSE(s.IsSet("protocol"));
}
