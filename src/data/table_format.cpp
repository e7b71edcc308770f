#include "data/table_format.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/errors.h"

namespace orvalis {

void AppendCsvField(std::string& out, std::string_view field) {
  bool quote = !field.empty() && (field.front() == ' ' || field.back() == ' ');
  for (char c : field)
    if (c == ',' || c == '"' || c == '\r' || c == '\n') quote = true;
  if (!quote) {
    out.append(field);
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void AppendJsonString(std::string& out, std::string_view text) {
  constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (const std::size_t n = Utf8Sequence(text.substr(i)); n > 0) {
      out.append(text.substr(i, n));
      i += n;
      continue;
    } else {
      out += "\xEF\xBF\xBD";  // U+FFFD REPLACEMENT CHARACTER
    }
    ++i;
  }
  out += '"';
}

void AppendNumber(std::string& out, double value) {
  assert(std::isfinite(value) && "a non-finite number must never reach a table");
  if (value == 0.0) {  // no "-0"
    out += '0';
    return;
  }
  // The shortest decimal digits that read back to the same double, from fmt's
  // Dragonbox, several times faster than the standard library's conversion,
  // which matters for tables of many sites: value = digits x 10^exponent.
  const auto decimal = fmt::detail::dragonbox::to_decimal(value);
  // The digits, two at a time from the right.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  std::array<char, 20> digitsBuf{};
  char* const digitsEnd = digitsBuf.data() + digitsBuf.size();
  char* d = digitsEnd;
  std::uint64_t rest = decimal.significand;
  for (; rest >= 100; rest /= 100) {
    d -= 2;
    std::memcpy(d, kPairs + 2 * (rest % 100), 2);
  }
  if (rest >= 10) {
    d -= 2;
    std::memcpy(d, kPairs + 2 * rest, 2);
  } else {
    *--d = static_cast<char>('0' + rest);
  }
  const std::string_view digits(d, static_cast<std::size_t>(digitsEnd - d));
  const int n = static_cast<int>(digits.size()), e = decimal.exponent, point = n + e;  // digits before the point

  // The number laid out in a buffer, then appended at once.
  std::array<char, 48> buf{};
  char* p = buf.data();
  if (value < 0) *p++ = '-';
  if (point > 21 || point < -5) {
    // Far from 1: scientific, as "1.5e-07".
    *p++ = digits[0];
    if (n > 1) {
      *p++ = '.';
      p = std::copy(digits.begin() + 1, digits.end(), p);
    }
    *p++ = 'e';
    p = std::to_chars(p, buf.data() + buf.size(), point - 1).ptr;
  } else if (e >= 0) {
    p = std::fill_n(std::copy(digits.begin(), digits.end(), p), e, '0');
  } else if (point > 0) {
    p = std::copy(digits.begin(), digits.begin() + point, p);
    *p++ = '.';
    p = std::copy(digits.begin() + point, digits.end(), p);
  } else {
    *p++ = '0';
    *p++ = '.';
    p = std::copy(digits.begin(), digits.end(), std::fill_n(p, -point, '0'));
  }
  out.append(buf.data(), static_cast<std::size_t>(p - buf.data()));
}

}  // namespace orvalis
