#include "data/table_format.h"

#include <fmt/format.h>

#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>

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

namespace {

// Length of the well-formed UTF-8 sequence at the start of t, or 0.
std::size_t utf8Length(std::string_view t) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(t[i]); };
  const unsigned char c = b(0);
  std::size_t n = 0;
  unsigned cp = 0, min = 0;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF)
    n = 2, cp = c & 0x1Fu, min = 0x80;
  else if (c >= 0xE0 && c <= 0xEF)
    n = 3, cp = c & 0x0Fu, min = 0x800;
  else if (c >= 0xF0 && c <= 0xF4)
    n = 4, cp = c & 0x07u, min = 0x10000;
  else
    return 0;
  if (t.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0u) != 0x80u) return 0;
    cp = (cp << 6) | (b(i) & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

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
    } else if (const std::size_t n = utf8Length(text.substr(i)); n > 0) {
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
  std::array<char, 20> buf{};
  char* const end = buf.data() + buf.size();
  char* p = end;
  for (std::uint64_t d = decimal.significand; d != 0; d /= 10) *--p = static_cast<char>('0' + d % 10);
  const std::string_view digits(p, static_cast<std::size_t>(end - p));
  const int n = static_cast<int>(digits.size()), e = decimal.exponent, point = n + e;  // digits before the point
  if (value < 0) out += '-';
  if (point > 21 || point < -5) {
    // Far from 1: scientific, as "1.5e-07".
    out += digits[0];
    if (n > 1) (out += '.').append(digits.substr(1));
    out += 'e';
    out += std::to_string(point - 1);
  } else if (e >= 0) {
    out.append(digits).append(static_cast<std::size_t>(e), '0');
  } else if (point > 0) {
    out.append(digits.substr(0, static_cast<std::size_t>(point))) += '.';
    out.append(digits.substr(static_cast<std::size_t>(point)));
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0').append(digits);
  }
}

}  // namespace orvalis
