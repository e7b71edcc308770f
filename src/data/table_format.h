#pragma once
// Fields of the tables that Orvalis writes: CSV as RFC 4180 describes it and
// JSON Lines, numbers always with a point (AppendNumber, of the number
// format, which this header brings along).

#include <cstddef>
#include <string>
#include <string_view>

#include "core/format.h"

namespace orvalis {

// A CSV field, in double quotes (with its quotes doubled) when it holds a
// comma, a quote, a line end or blanks at either end.
void AppendCsvField(std::string& out, std::string_view field);

// A JSON string in double quotes. Bytes that are not UTF-8 (a name from a
// file in another code page) become U+FFFD, so that the line stays JSON.
void AppendJsonString(std::string& out, std::string_view text);

// The same written at out, which has room for the most the field can take
// (CsvFieldRoom, JsonStringRoom); they return the end of what was written.
char* WriteCsvField(char* out, std::string_view field);
char* WriteJsonString(char* out, std::string_view text);
constexpr std::size_t CsvFieldRoom(std::string_view field) { return 2 * field.size() + 2; }
// "\u00XX" for each control byte, at most.
constexpr std::size_t JsonStringRoom(std::string_view text) { return 6 * text.size() + 2; }

// The text of many rows in one piece of memory that is kept for the next
// rows: each field is laid out in place after one check of the room left,
// so that once it has grown to a block's size, writing allocates nothing.
class TableText {
 public:
  // Room for n more characters at the end: write them there, then pass the
  // end of what was written to used().
  char* room(std::size_t n) {
    if (bytes_.size() - size_ < n) grow(n);
    return bytes_.data() + size_;
  }
  void used(const char* end) { size_ = static_cast<std::size_t>(end - bytes_.data()); }
  void append(std::string_view text);
  void clear() { size_ = 0; }
  std::size_t size() const { return size_; }
  std::string_view view() const { return {bytes_.data(), size_}; }

 private:
  void grow(std::size_t n);
  std::string bytes_;  // its size is the room; size_ of it is written
  std::size_t size_ = 0;
};

}  // namespace orvalis
