#include "data/table_format.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/errors.h"

namespace orvalis {

namespace {

bool special(char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; }

bool needsQuotes(std::string_view field) {
  if (field.empty()) return false;
  if (field.front() == ' ' || field.back() == ' ') return true;
  // Eight bytes at a time: (x - ones) & ~x & highs is not 0 exactly when
  // some byte of x is 0, and x = w ^ (c in every byte) has a 0 byte where w
  // holds c.
  constexpr std::uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
  auto zeroByte = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
  std::size_t i = 0;
  for (; i + 8 <= field.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, field.data() + i, 8);
    if ((zeroByte(w ^ (ones * ',')) | zeroByte(w ^ (ones * '"')) | zeroByte(w ^ (ones * '\r')) |
         zeroByte(w ^ (ones * '\n'))) != 0)
      return true;
  }
  for (; i < field.size(); ++i)
    if (special(field[i])) return true;
  return false;
}

}  // namespace

char* WriteCsvField(char* out, std::string_view field) {
  if (!needsQuotes(field)) {
    return std::copy(field.begin(), field.end(), out);
  }
  *out++ = '"';
  for (char c : field) {
    if (c == '"') *out++ = '"';
    *out++ = c;
  }
  *out++ = '"';
  return out;
}

void AppendCsvField(std::string& out, std::string_view field) {
  if (!needsQuotes(field)) {
    out.append(field);
    return;
  }
  const std::size_t at = out.size();
  out.resize(at + CsvFieldRoom(field));
  out.resize(static_cast<std::size_t>(WriteCsvField(out.data() + at, field) - out.data()));
}

char* WriteJsonString(char* out, std::string_view text) {
  constexpr char kHex[] = "0123456789abcdef";
  *out++ = '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      *out++ = '\\';
      *out++ = static_cast<char>(c);
    } else if (c == '\n') {
      *out++ = '\\', *out++ = 'n';
    } else if (c == '\r') {
      *out++ = '\\', *out++ = 'r';
    } else if (c == '\t') {
      *out++ = '\\', *out++ = 't';
    } else if (c < 0x20) {
      out = std::copy_n("\\u00", 4, out);
      *out++ = kHex[c >> 4];
      *out++ = kHex[c & 0x0F];
    } else if (c < 0x80) {
      *out++ = static_cast<char>(c);
    } else if (const std::size_t n = Utf8Sequence(text.substr(i)); n > 0) {
      out = std::copy_n(text.data() + i, n, out);
      i += n;
      continue;
    } else {
      out = std::copy_n("\xEF\xBF\xBD", 3, out);  // U+FFFD REPLACEMENT CHARACTER
    }
    ++i;
  }
  *out++ = '"';
  return out;
}

void AppendJsonString(std::string& out, std::string_view text) {
  const std::size_t at = out.size();
  out.resize(at + JsonStringRoom(text));
  out.resize(static_cast<std::size_t>(WriteJsonString(out.data() + at, text) - out.data()));
}

void TableText::append(std::string_view text) { used(std::copy(text.begin(), text.end(), room(text.size()))); }

void TableText::grow(std::size_t n) { bytes_.resize(std::max(2 * bytes_.size(), size_ + n)); }

}  // namespace orvalis
