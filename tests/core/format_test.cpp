#include "core/format.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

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

namespace orvalis {
namespace {

// Decimal tokens of the shapes that data files hold read to exactly the
// double that the general conversion gives, last bit included.
TEST(Format, PlainDecimalsReadToTheCorrectlyRoundedDouble) {
  std::mt19937_64 rng(42);
  for (int i = 0; i < 200000; ++i) {
    std::string t = (rng() % 3 == 0) ? "-" : "";
    const int whole = 1 + static_cast<int>(rng() % 8), frac = static_cast<int>(rng() % 9);
    for (int k = 0; k < whole; ++k) t += static_cast<char>('0' + rng() % 10);
    if (frac > 0 || rng() % 2 == 0) t += '.';
    for (int k = 0; k < frac; ++k) t += static_cast<char>('0' + rng() % 10);
    double expected = 0, got = 0;
    std::from_chars(t.data(), t.data() + t.size(), expected);
    ASSERT_TRUE(parseDecimal(t, got)) << t;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(expected)) << t;
  }
}

// A value written to the tenth and read back, without the text: the same
// double as the round trip, also for values whose tenths lie on a half.
TEST(Format, RoundedToTenthIsTheWrittenTenthReadBack) {
  auto roundTrip = [](double v) {
    double read = 0;
    parseDecimal(fixed(v, 0, 1), read);
    return read;
  };
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> any(-2000.0, 2000.0);
  std::vector<double> values = {0.0, -0.0, -0.04, 0.05, 0.25, 0.35, 0.45, 2.5e-1, -0.25, 1e300, -7.75, 1234.55};
  for (int i = 0; i < 200000; ++i) values.push_back(any(rng));
  // Values on or next to a half tenth, where the written digits decide.
  for (int k = -20000; k <= 20000; ++k) {
    const double half = (k + 0.5) / 10.0;
    values.insert(values.end(), {half, std::nextafter(half, 1e9), std::nextafter(half, -1e9)});
  }
  for (double v : values)
    ASSERT_EQ(std::bit_cast<std::uint64_t>(RoundedToTenth(v)), std::bit_cast<std::uint64_t>(roundTrip(v))) << v;
}

}  // namespace
}  // namespace orvalis
