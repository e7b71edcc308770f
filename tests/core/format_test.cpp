#include "core/format.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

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

// The leading number is the first word, read as a whole token is: a number
// that runs into other characters ("0x1" read as 0, "0.5abc" as 0.5) is none.
TEST(Format, LeadingNumberIsTheFirstWordAndIgnoresTheRest) {
  struct Case {
    const char* text;
    bool ok;
    double value;
    std::size_t used;
  };
  const Case cases[] = {
      {"   0.7   cloudy", true, 0.7, 6},
      {"0.5\tclear", true, 0.5, 3},
      {"1", true, 1, 1},
      {"1.0e-1x", false, 0, 0},
      {"0x1", false, 0, 0},
      {"0X1", false, 0, 0},
      {"0.5abc", false, 0, 0},
      {"0,5", false, 0, 0},
      {"1e", false, 0, 0},
      {"", false, 0, 0},
      {"  nan", false, 0, 0},
      {"abc", false, 0, 0},
  };
  for (const Case& c : cases) {
    double v = -1;
    std::size_t used = 99;
    EXPECT_EQ(parseLeadingDecimal(c.text, v, &used), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
      EXPECT_EQ(used, c.used) << c.text;
    } else {
      EXPECT_EQ(v, -1) << c.text;
    }
  }
}

// Whole numbers (threads, cells) in decimal digits only, as every number the
// program reads: no hexadecimal or octal prefix, no exponent, no point.
TEST(Format, WholeNumbersAreDecimalDigits) {
  struct Case {
    const char* token;
    bool ok;
    long long value;
  };
  const Case cases[] = {
      {"12", true, 12},   {"+3", true, 3},    {"-4", true, -4},  {"010", true, 10},  {"1024", true, 1024},
      {"0x10", false, 0}, {"0X10", false, 0}, {"1e3", false, 0}, {"12.0", false, 0}, {"", false, 0},
      {"+", false, 0},    {"+-1", false, 0},  {" 1", false, 0},  {"1 ", false, 0},   {"9223372036854775808", false, 0},
  };
  for (const Case& c : cases) {
    long long v = -1;
    EXPECT_EQ(parseWholeNumber(c.token, v), c.ok) << c.token;
    EXPECT_EQ(v, c.ok ? c.value : -1) << c.token;
  }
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

namespace orvalis {
namespace {

TEST(Format, NumbersAreShortestWithAnExponentOnlyFarFromOne) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},  // never "-0"
      {12.3, "12.3"},
      {-42.5, "-42.5"},
      {100.0, "100"},
      {0.1, "0.1"},
      {1.0 / 3, "0.3333333333333333"},
      {-1234567.125, "-1234567.125"},
      // Plain digits from 1e-6 up to below 1e21, an exponent beyond.
      {1e-6, "0.000001"},
      {0.000123, "0.000123"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {1.23e-18, "1.23e-18"},
      {1e20, "100000000000000000000"},
      {9.999999999999999e20, "999999999999999900000"},
      {1.2345678901234568e20, "123456789012345680000"},
      {1e21, "1e21"},
      {1.5e21, "1.5e21"},
      {1e300, "1e300"},
      // The ends of the doubles: the largest, the smallest normal, denormals.
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {-std::numeric_limits<double>::max(), "-1.7976931348623157e308"},
      {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {-std::numeric_limits<double>::denorm_min(), "-5e-324"},
      {2.2250738585072009e-308, "2.225073858507201e-308"},
      // A float widened to a double keeps all the digits of its binary value.
      {static_cast<double>(0.1f), "0.10000000149011612"},
      {static_cast<double>(15.3f), "15.300000190734863"},
  };
  for (const Case& c : cases) {
    std::string s = "x";
    AppendNumber(s, c.value);
    EXPECT_EQ(s, std::string("x") + c.text) << c.value;
    EXPECT_EQ(NumberText(c.value), c.text);
  }
  EXPECT_EQ(NumberText(std::numeric_limits<double>::quiet_NaN()), "nan");
  EXPECT_EQ(NumberText(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(NumberText(-std::numeric_limits<double>::infinity()), "-inf");
}

// Any double reads back from its text, and one digit fewer never would:
// random doubles, values of the size of the tables' numbers, and decimals of
// up to 17 digits with up to four after the point (sums of tenths and the
// like) with their neighbours on either side.
TEST(Format, NumbersReadBackAndNoShorterTextDoes) {
  std::mt19937_64 rng(2024);
  std::uniform_real_distribution<double> tables(-20000.0, 20000.0);
  for (int i = 0; i < 300000; ++i) {
    double v = std::bit_cast<double>(rng());
    if (i % 2 == 0) v = tables(rng);
    if (i % 4 == 0) v = std::round(v * 10) / 10;  // values written to the tenth, as input files hold them
    if (i % 3 == 0) {
      const auto digits = 1 + rng() % 17;
      const double whole = static_cast<double>(rng() % static_cast<std::uint64_t>(std::pow(10.0, digits)));
      v = whole / std::pow(10.0, static_cast<double>(rng() % 5));
      if (i % 9 == 0) v = std::nextafter(v, (i % 2 == 0) ? 1e300 : -1e300);
      if (rng() % 2 == 0) v = -v;
    }
    if (!std::isfinite(v)) continue;
    const std::string text = NumberText(v);
    double back = 0;
    ASSERT_EQ(std::from_chars(text.data(), text.data() + text.size(), back).ec, std::errc()) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(v == 0 ? 0.0 : v)) << text;
    // The digits of the text, without sign, point, leading zeros or exponent.
    const std::string mantissa = text.substr(0, text.find('e'));
    std::string digits;
    for (char c : mantissa)
      if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits += c;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    if (digits.size() < 2) continue;
    std::array<char, 64> shorter{};
    const auto end = std::to_chars(shorter.data(), shorter.data() + shorter.size(), v, std::chars_format::scientific,
                                   static_cast<int>(digits.size()) - 2);
    double near = 0;
    std::from_chars(shorter.data(), end.ptr, near);
    ASSERT_NE(near, v) << text << " is not the shortest";
  }
}

// A float counts as the decimal it was written from, NaN and infinities as
// they are.
TEST(Format, FloatsCountAsTheirShortestDecimal) {
  struct Case {
    float f;
    double value;
  };
  const Case cases[] = {
      {15.3f, 15.3},
      {0.1f, 0.1},
      {-273.15f, -273.15},
      {16777216.0f, 16777216.0},
      {std::numeric_limits<float>::max(), 3.4028235e38},
      {std::numeric_limits<float>::min(), 1.1754944e-38},
      {std::numeric_limits<float>::denorm_min(), 1e-45},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatDecimal(c.f), c.value) << c.f;
  EXPECT_TRUE(std::signbit(FloatDecimal(-0.0f)));
  EXPECT_EQ(FloatDecimal(0.0f), 0.0);
  EXPECT_TRUE(std::isnan(FloatDecimal(std::numeric_limits<float>::quiet_NaN())));
  EXPECT_EQ(FloatDecimal(-std::numeric_limits<float>::infinity()), -std::numeric_limits<double>::infinity());
  // Every float: its decimal is the shortest text that reads back to it.
  std::mt19937 rng(5);
  for (int i = 0; i < 100000; ++i) {
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    if (!std::isfinite(f)) continue;
    const double d = FloatDecimal(f);
    ASSERT_EQ(static_cast<float>(d), f) << f;
    const std::string text = NumberText(d);
    float back = 0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(back, f) << text;
  }
}

// The decimal of a float through its text: to_chars' shortest digits read
// back with from_chars. FloatDecimal must give the very same double.
double DecimalThroughText(float f) {
  std::array<char, 32> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), f).ptr;
  double d = static_cast<double>(f);
  std::from_chars(text.data(), end, d);
  return d;
}

// Compares the bits, so that -0 and 0 differ. Returns how many differ,
// reporting the first few.
int Mismatches(float f, int& reported) {
  const double expected = DecimalThroughText(f), got = FloatDecimal(f);
  if (std::bit_cast<std::uint64_t>(expected) == std::bit_cast<std::uint64_t>(got)) return 0;
  if (reported++ < 5)
    ADD_FAILURE() << "float " << std::bit_cast<std::uint32_t>(f) << " (" << f << "): " << got << " instead of "
                  << expected;
  return 1;
}

TEST(Format, FloatDecimalIsTheDoubleOfTheFloatsText) {
  int reported = 0, wrong = 0;
  // Every 397th float of climate values, from -1000 to 10000 (the floats
  // of one sign are ordered as their bits).
  const std::uint32_t negative = std::bit_cast<std::uint32_t>(-1000.0f),
                      positive = std::bit_cast<std::uint32_t>(10000.0f);
  for (std::uint32_t bits = 0x8000'0000u; bits <= negative; bits += 397)
    wrong += Mismatches(std::bit_cast<float>(bits), reported);
  for (std::uint32_t bits = 0; bits <= positive; bits += 397) wrong += Mismatches(std::bit_cast<float>(bits), reported);
  // The floats of short decimals (thousandths up to 300, hundredths up to
  // 3,000, tenths up to 210,000) and their neighbours, whose own decimals
  // are long.
  for (int i = -300'000; i <= 300'000; ++i)
    for (const double decimal : {i / 1000.0, i / 100.0, i * 7 / 10.0}) {
      const auto f = static_cast<float>(decimal);
      wrong += Mismatches(f, reported);
      wrong += Mismatches(std::nextafter(f, -1e30f), reported) + Mismatches(std::nextafter(f, 1e30f), reported);
    }
  // A power of two is nearer its neighbour below than the one above; the
  // floats next to each, over the whole range of the scaling and beyond.
  for (int e = -40; e <= 40; ++e) {
    const float p = std::ldexp(1.0f, e);
    float f = p;
    for (int step = 0; step < 4; ++step) f = std::nextafter(f, 0.0f);
    for (int step = 0; step < 9; ++step, f = std::nextafter(f, 1e30f)) {
      wrong += Mismatches(f, reported);
      wrong += Mismatches(-f, reported);
    }
  }
  // Any float at all, NaN aside.
  std::mt19937 rng(11);
  for (int i = 0; i < 500'000; ++i) {
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    if (!std::isnan(f)) wrong += Mismatches(f, reported);
  }
  wrong += Mismatches(0.0f, reported) + Mismatches(-0.0f, reported);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace orvalis
