#include "core/format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <system_error>

#if defined(__EMSCRIPTEN__)
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#endif

namespace orvalis {

#if defined(__EMSCRIPTEN__)
// The browser's C++ library (libc++ 13) has no floating-point to_chars or
// from_chars. Its printf and strtod round correctly (the exact binary value to
// the nearest decimal, ties to even) and the browser has no locale but "C", so
// these give the texts and the doubles that to_chars and from_chars give.
namespace browser {

// "%.*f": to_chars with chars_format::fixed and a precision.
int printFixed(char* out, std::size_t size, double value, int decimals) {
  return std::snprintf(out, size, "%.*f", decimals, value);
}

// The fewest significant digits, in "d.ddde+xx", that read back to value,
// the nearest such decimal to it, as to_chars with chars_format::scientific
// and no precision writes them. At an exact power of two, whose interval of
// reals reading back to it is narrower below than above, a shorter decimal
// above it that is not the nearest is not tried: that value gets one digit
// more than to_chars would give it.
int printShortestScientific(char* out, std::size_t size, double value, bool asFloat) {
  int n = 0;
  for (int digits = 0; digits <= 16; ++digits) {
    n = std::snprintf(out, size, "%.*e", digits, value);
    if (asFloat ? std::strtof(out, nullptr) == static_cast<float>(value) : std::strtod(out, nullptr) == value) break;
  }
  return n;
}

// The decimals from_chars reads with chars_format::general: an optional
// minus, digits with an optional point (one digit at least), an optional
// exponent. Anything else, and a number beyond the range of a double, is
// none.
bool readGeneral(const char* first, const char* last, double& value) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const char* p = first;
  if (p != last && *p == '-') ++p;
  int digits = 0;
  for (; p != last && digit(*p); ++p) ++digits;
  if (p != last && *p == '.')
    for (++p; p != last && digit(*p); ++p) ++digits;
  if (digits == 0) return false;
  if (p != last && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p != last && (*p == '+' || *p == '-')) ++p;
    int exponentDigits = 0;
    for (; p != last && digit(*p); ++p) ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  if (p != last) return false;
  const std::string text(first, last);
  errno = 0;
  const double v = std::strtod(text.c_str(), nullptr);
  if (errno == ERANGE) return false;
  value = v;
  return true;
}

}  // namespace browser
#endif

void appendPadded(std::string& out, std::string_view text, int width) {
  if (static_cast<int>(text.size()) < width) out.append(static_cast<std::size_t>(width) - text.size(), ' ');
  out.append(text);
}

void appendFixed(std::string& out, double value, int width, int decimals) {
  assert(std::isfinite(value) && "a non-finite number must never reach a report");
  assert(decimals >= 0 && decimals <= 17);
  std::array<char, 400> buf{};
#if defined(__EMSCRIPTEN__)
  std::string_view text(buf.data(),
                        static_cast<std::size_t>(browser::printFixed(buf.data(), buf.size(), value, decimals)));
#else
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
  assert(res.ec == std::errc());
  std::string_view text(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
#endif
  if (!text.empty() && text.front() == '-' && text.find_first_not_of("-0.") == std::string_view::npos)
    text.remove_prefix(1);  // a value that rounds to zero carries no sign
  appendPadded(out, text, width);
}

std::string fixed(double value, int width, int decimals) {
  std::string s;
  appendFixed(s, value, width, decimals);
  return s;
}

double RoundedToTenth(double value) {
  const double tenths = value * 10.0;
  const double below = std::floor(tenths);
  // value * 10 is rounded to a double: a value whose tenths lie close to a
  // half is decided on its written digits, as fixed() decides it. Elsewhere
  // the nearest whole number of tenths is the one written, and dividing it
  // by ten rounds as reading the decimal text does.
  const double gap = std::fabs(tenths - below - 0.5);
  if (!(std::fabs(tenths) < 1e15) || gap < 1e-9 * (1.0 + std::fabs(tenths))) {
    double read = 0;
    parseDecimal(fixed(value, 0, 1), read);
    return read;
  }
  const double whole = tenths - below < 0.5 ? below : below + 1.0;
  return whole == 0.0 ? 0.0 : whole / 10.0;  // no "-0.0", as fixed() writes none
}

void appendInt(std::string& out, long long value, int width) {
  std::array<char, 32> buf{};
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  appendPadded(out, std::string_view(buf.data(), static_cast<std::size_t>(res.ptr - buf.data())), width);
}

namespace {

// 10^k for k = 0..22, every one a double exactly.
constexpr std::array<double, 23> kPowersOfTen = [] {
  std::array<double, 23> p{};
  double v = 1.0;
  for (double& x : p) x = v, v *= 10.0;
  return p;
}();

// The shortest digits of a positive double that is a short decimal: at most
// 15 digits, at most three of them after the point (sums of tenths and the
// like). No other decimal of 15 digits or fewer reads back to the same
// double (a double holds 15 digits through the round trip), so this one is
// the shortest that does, as to_chars would find it. It is found by scaling
// and proven by reading it back: one exact division, as parseDecimal reads
// it. Writes the digits without trailing zeros and gives their count and
// the digits before the point; false for any other number.
bool shortDecimalDigits(double a, char* digits, int& n, int& point) {
  if (!(a < 1e14)) return false;
  for (std::size_t decimals = 0; decimals <= 3; ++decimals) {
    const double scaled = a * kPowersOfTen[decimals];
    const auto whole = static_cast<std::int64_t>(scaled + 0.5);
    // Most numbers are not near a whole number at any scale: only a near
    // one is worth the division.
    if (std::fabs(scaled - static_cast<double>(whole)) > 1e-6 * scaled) continue;
    if (whole <= 0 || whole >= 1'000'000'000'000'000 || static_cast<double>(whole) / kPowersOfTen[decimals] != a)
      continue;
    const int length = static_cast<int>(std::to_chars(digits, digits + 20, whole).ptr - digits);
    n = length;
    while (digits[n - 1] == '0') --n;
    point = length - static_cast<int>(decimals);
    return true;
  }
  return false;
}

// The shortest digits of a positive double as to_chars writes them in
// "d.ddde+x", with their count and the digits before the point (none or
// fewer than none for a value below 0.1).
void shortestDigits(double a, char* digits, int& n, int& point) {
  std::array<char, 32> sci;
#if defined(__EMSCRIPTEN__)
  const struct { char* ptr; } written{sci.data() + browser::printShortestScientific(sci.data(), sci.size(), a, false)};
#else
  const auto written = std::to_chars(sci.data(), sci.data() + sci.size(), a, std::chars_format::scientific);
  assert(written.ec == std::errc());
#endif
  // One digit, then the others after the point when there are others.
  const char* const e =
      static_cast<const char*>(std::memchr(sci.data(), 'e', static_cast<std::size_t>(written.ptr - sci.data())));
  digits[0] = sci[0];
  n = 1;
  if (sci[1] == '.') {
    std::memcpy(digits + 1, sci.data() + 2, static_cast<std::size_t>(e - sci.data() - 2));
    n += static_cast<int>(e - sci.data() - 2);
  }
  // The exponent: a sign and two or three digits.
  int exponent = 0;
  for (const char* x = e + 2; x != written.ptr; ++x) exponent = exponent * 10 + (*x - '0');
  if (e[1] == '-') exponent = -exponent;
  point = exponent + 1;
}

}  // namespace

char* WriteNumber(char* out, double value) {
  assert(std::isfinite(value) && "a non-finite number must never reach a table");
  if (value == 0.0) {  // no "-0"
    *out++ = '0';
    return out;
  }
  // The shortest digits that read back to the same double, laid out: point
  // digits before the decimal point.
  std::array<char, 20> digitsBuf;
  char* const digits = digitsBuf.data();
  int n = 0, point = 0;
  const double a = std::fabs(value);
  if (!shortDecimalDigits(a, digits, n, point)) shortestDigits(a, digits, n, point);

  if (value < 0) *out++ = '-';
  if (point > 21 || point < -5) {
    // Far from 1: an exponent, as "1.5e-7".
    *out++ = digits[0];
    if (n > 1) {
      *out++ = '.';
      out = std::copy(digits + 1, digits + n, out);
    }
    *out++ = 'e';
    return std::to_chars(out, out + 8, point - 1).ptr;
  }
  if (point >= n) return std::fill_n(std::copy(digits, digits + n, out), point - n, '0');
  if (point > 0) {
    out = std::copy(digits, digits + point, out);
    *out++ = '.';
    return std::copy(digits + point, digits + n, out);
  }
  *out++ = '0';
  *out++ = '.';
  return std::copy(digits, digits + n, std::fill_n(out, -point, '0'));
}

void AppendNumber(std::string& out, double value) {
  std::array<char, kMaxNumberChars> buf;
  out.append(buf.data(), static_cast<std::size_t>(WriteNumber(buf.data(), value) - buf.data()));
}

std::string NumberText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  std::string text;
  AppendNumber(text, value);
  return text;
}

namespace {

// For each binade of floats from 2^-10 to 2^22 (by the biased exponent of
// its bits), the least k at which the interval of a float there, a unit in
// the last place wide (three quarters of one at a power of two), is at
// least 1 when scaled by 10^k.
constexpr unsigned kFloatDecimalsFirstBinade = 127 - 10;
constexpr std::array<int, 32> kFloatDecimals = [] {
  std::array<int, 32> k{};
  for (std::size_t b = 0; b < k.size(); ++b) {
    const int exponent = static_cast<int>(b) - 10;
    // A unit in the last place: 2^(exponent - 23).
    double width = 0.75;
    for (int e = exponent - 23; e < 0; ++e) width /= 2;
    for (int e = exponent - 23; e > 0; --e) width *= 2;
    while (width < 1) width *= 10, ++k[b];
  }
  return k;
}();

// FloatDecimal for the floats of climate data, without the text: the
// shortest decimal that reads back to a float lies in the interval of the
// reals that round to it (halfway to each neighbour), and has the fewest
// decimals of any decimal there. Scaled by 10^k the interval's bounds stay
// exact doubles (25 bits of the bounds and 28 of 5^12 fit in 53); the least
// k at which it holds a whole number m gives the digits, and m / 10^k, one
// exact division, the double nearest them, as from_chars gives it. Where
// to_chars must choose otherwise than by the nearest (a bound that is
// itself such a number, which reads back only for an even float, or a tie)
// it is left to the text. From 0.001 up to 2^22: there the digits need at
// most 12 decimals.
bool floatDecimalByScaling(float f, double& value) {
  const float a = std::fabs(f);
  if (!(a >= 1e-3f && a < 4194304.0f)) return false;
  // Its neighbours: floats of one sign are ordered as their bits.
  const auto bits = std::bit_cast<std::uint32_t>(a);
  const double x = a;
  const double lo = (x + static_cast<double>(std::bit_cast<float>(bits - 1))) / 2;
  const double hi = (x + static_cast<double>(std::bit_cast<float>(bits + 1))) / 2;
  // The highest whole number of the interval scaled by 10^k, which holds
  // one when that is not below the interval; an interval that holds one at
  // k holds one at every k after. The whole numbers below 2^22 * 10^12 fit
  // in 63 bits.
  const auto highest = [&](int k) { return static_cast<std::int64_t>(hi * kPowersOfTen[static_cast<std::size_t>(k)]); };
  const auto holds = [&](int k) {
    return static_cast<double>(highest(k)) >= lo * kPowersOfTen[static_cast<std::size_t>(k)];
  };
  // At the k of its binade the interval is a whole number wide or more, so
  // it holds one; most floats need that k or the one before, which is
  // chosen without a branch (the choice is a coin toss).
  const int binade = kFloatDecimals[(bits >> 23) - kFloatDecimalsFirstBinade];
  int some = binade - static_cast<int>(holds(binade - 1));
  if (some < binade && some > 0 && holds(some - 1)) {
    int none = -1;  // the least k lies in (none, some]
    while (some - none > 1) {
      const int mid = (none + some) / 2;
      (holds(mid) ? some : none) = mid;
    }
  }
  // Of the whole numbers there, all of as many digits, to_chars takes the
  // nearest to the float (scaled exactly: 24 bits and 28); a tie, or one
  // on a bound, is left to it.
  const double p = kPowersOfTen[static_cast<std::size_t>(some)];
  const double scaled = x * p;
  const auto m = static_cast<double>(static_cast<std::int64_t>(scaled + 0.5));
  if (m - scaled == 0.5 || !(m > lo * p && m < hi * p)) return false;
  value = m / p;
  if (f < 0) value = -value;
  return true;
}

}  // namespace

double FloatDecimal(float f) {
  if (f == 0.0f) return static_cast<double>(f);  // keeps the sign of -0, as the text does
  double scaled = 0;
  if (floatDecimalByScaling(f, scaled)) return scaled;
  double d = static_cast<double>(f);  // NaN and the infinities read back as such
#if defined(__EMSCRIPTEN__)
  if (std::isfinite(f)) {
    std::array<char, 32> text{};
    browser::printShortestScientific(text.data(), text.size(), static_cast<double>(f), true);
    d = std::strtod(text.data(), nullptr);
  }
#else
  std::array<char, 32> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), f).ptr;
  std::from_chars(text.data(), end, d);
#endif
  return d;
}

namespace {

// The common short decimals, as "-12.5" (digits with an optional point and
// more digits, no exponent), with at most 15 digits in all: their digits make
// a whole number below 2^53 and the point divides it by a power of ten up to
// 10^22, both held exactly, so the one rounding of the division gives the
// double nearest the decimal, as from_chars does. False for anything else.
bool shortDecimal(const char* p, const char* const last, double& value) {
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  std::uint64_t digits = 0;
  int count = 0, decimals = 0;
  for (; p != last && *p >= '0' && *p <= '9'; ++p, ++count) digits = digits * 10 + static_cast<unsigned>(*p - '0');
  if (count == 0) return false;
  if (p != last && *p == '.') {
    ++p;
    for (; p != last && *p >= '0' && *p <= '9'; ++p, ++decimals) digits = digits * 10 + static_cast<unsigned>(*p - '0');
    if (decimals == 0) return false;
  }
  if (p != last || count + decimals > 15) return false;
  const double v = static_cast<double>(digits) / kPowersOfTen[static_cast<std::size_t>(decimals)];
  value = negative ? -v : v;
  return true;
}

}  // namespace

bool parseDecimal(std::string_view token, double& value) {
  const char* first = token.data();
  const char* const last = first + token.size();
  // from_chars takes no plus sign; one before the digits is allowed here.
  if (first != last && *first == '+' && ++first != last && *first == '-') return false;
  if (shortDecimal(first, last, value)) return true;
  double v = 0;
#if defined(__EMSCRIPTEN__)
  if (!browser::readGeneral(first, last, v) || !std::isfinite(v)) return false;
#else
  const auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
  // "nan" and "inf" read as numbers there; they are none here.
  if (ec != std::errc() || ptr != last || !std::isfinite(v)) return false;
#endif
  value = v;
  return true;
}

bool parseWholeNumber(std::string_view token, long long& value) {
  const char* first = token.data();
  const char* const last = first + token.size();
  // from_chars takes no plus sign; one before the digits is allowed here.
  if (first != last && *first == '+' && ++first != last && *first == '-') return false;
  long long v = 0;
  const auto [ptr, ec] = std::from_chars(first, last, v, 10);
  if (ec != std::errc() || ptr != last) return false;
  value = v;
  return true;
}

bool parseLeadingDecimal(std::string_view text, double& value, std::size_t* used) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return false;
  // The number is the whole word: "0x1" or "0.5abc" is none, where reading
  // up to the first character that fits no number would give 0 or 0.5.
  const std::size_t end = std::min(text.find_first_of(" \t", start), text.size());
  if (!parseDecimal(text.substr(start, end - start), value)) return false;
  if (used != nullptr) *used = end;
  return true;
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace orvalis
