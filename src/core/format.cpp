#include "core/format.h"

#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <system_error>

namespace orvalis {

void appendPadded(std::string& out, std::string_view text, int width) {
  if (static_cast<int>(text.size()) < width) out.append(static_cast<std::size_t>(width) - text.size(), ' ');
  out.append(text);
}

void appendFixed(std::string& out, double value, int width, int decimals) {
  assert(std::isfinite(value) && "a non-finite number must never reach a report");
  assert(decimals >= 0 && decimals <= 17);
  std::array<char, 400> buf{};
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
  assert(res.ec == std::errc());
  std::string_view text(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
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

// Length of the decimal number that starts text, or 0 when none does.
std::size_t scanDecimal(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    std::size_t expDigits = 0;
    while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j, ++expDigits;
    if (expDigits > 0) i = j;
  }
  return i;
}

bool convert(std::string_view t, double& value) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  double v = 0;
  auto res = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
  if (res.ec != std::errc() || res.ptr != t.data() + t.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

}  // namespace

// The common case of data files, read fast: an optional sign, at most 15
// digits with an optional point, no exponent. The digits form an integer
// that a double holds exactly, and so does a power of ten up to 10^22; one
// division of the two is correctly rounded, the very value from_chars gives.
// Anything else returns false and takes the general way.
bool fastDecimal(std::string_view t, double& value) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char* p = t.data();
  const char* const end = p + t.size();
  const bool negative = p != end && *p == '-';
  if (p != end && (*p == '-' || *p == '+')) ++p;
  const auto digit = [](char c) { return static_cast<unsigned>(c - '0') <= 9u; };
  std::uint64_t digits = 0;  // wraps for more than 19 digits, which are refused below
  const char* const first = p;
  while (p != end && digit(*p)) digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
  std::ptrdiff_t count = p - first, decimals = 0;
  if (p != end && *p == '.') {
    const char* const fraction = ++p;
    while (p != end && digit(*p)) digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
    decimals = p - fraction;
    count += decimals;
  }
  if (p != end || count == 0 || count > 15) return false;
  const double v = static_cast<double>(digits) / kPowers[decimals];
  value = negative ? -v : v;
  return true;
}

bool parseDecimal(std::string_view token, double& value) {
  if (fastDecimal(token, value)) return true;
  std::size_t n = scanDecimal(token);
  if (n == 0 || n != token.size()) return false;
  return convert(token, value);
}

bool parseLeadingDecimal(std::string_view text, double& value, std::size_t* used) {
  std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return false;
  text.remove_prefix(start);
  std::size_t n = scanDecimal(text);
  if (n == 0) return false;
  if (used != nullptr) *used = start + n;
  return convert(text.substr(0, n), value);
}

}  // namespace orvalis
