#include "core/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvalis {
namespace {

struct FixedCase {
  double value;
  int width, decimals;
  const char* text;
};

TEST(Format, FixedFieldsAreRoundedRightAlignedAndWidenWhenNeeded) {
  const FixedCase cases[] = {
      {33.9, 8, 1, "    33.9"}, {87.6, 7, 0, "     88"},      {-999.9, 6, 1, "-999.9"}, {-1000.0, 6, 1, "-1000.0"},
      {0.0, 6, 1, "   0.0"},    {-0.04, 6, 1, "   0.0"},      {-0.05, 6, 1, "  -0.1"},  {2.25, 6, 1, "   2.2"},
      {12.345, 0, 2, "12.35"},  {1234567.0, 3, 0, "1234567"}, {72.5, 6, 0, "    72"},   {-9999.9, 7, 0, " -10000"},
  };
  for (const auto& c : cases) EXPECT_EQ(fixed(c.value, c.width, c.decimals), c.text) << c.value;
}

TEST(Format, IntegersAndTextsArePaddedOnTheLeft) {
  std::string s;
  appendInt(s, 42, 5);
  appendPadded(s, "N", 2);
  appendInt(s, -12345, 3);
  EXPECT_EQ(s, "   42 N-12345");
}

TEST(Format, DecimalTokensFollowThePlainFileGrammar) {
  struct Case {
    const char* token;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"12.5", true, 12.5}, {"-3", true, -3},  {"+4.25", true, 4.25}, {"1e3", true, 1000}, {"2.5E-1", true, 0.25},
      {".5", true, 0.5},    {"7.", true, 7},   {"nan", false, 0},     {"inf", false, 0},   {"-inf", false, 0},
      {"0x1A", false, 0},   {"1,5", false, 0}, {"", false, 0},        {"-", false, 0},     {"1e", false, 0},
      {"1e999", false, 0},  {"12a", false, 0}, {"e5", false, 0},
  };
  for (const auto& c : cases) {
    double v = -1;
    EXPECT_EQ(parseDecimal(c.token, v), c.ok) << c.token;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.token;
    }
  }
}

TEST(Format, LeadingNumberSkipsBlanksAndIgnoresTheRest) {
  double v = 0;
  EXPECT_TRUE(parseLeadingDecimal("   0.7   cloudy", v));
  EXPECT_DOUBLE_EQ(v, 0.7);
  EXPECT_TRUE(parseLeadingDecimal("1.0e-1x", v));
  EXPECT_DOUBLE_EQ(v, 0.1);
  EXPECT_FALSE(parseLeadingDecimal("", v));
  EXPECT_FALSE(parseLeadingDecimal("  nan", v));
  EXPECT_FALSE(parseLeadingDecimal("abc", v));
}

}  // namespace
}  // namespace orvalis
