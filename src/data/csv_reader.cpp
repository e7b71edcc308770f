#include "data/csv_reader.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "core/errors.h"
#include "core/files.h"

namespace orvalis {

namespace {

constexpr std::size_t kBlock = 1 << 20;
// A record longer than this is not a site: the file is not the table it
// should be (or a quote was never closed).
constexpr std::size_t kMaxRecord = 16 << 20;

}  // namespace

CsvReader::CsvReader(const std::string& path) : name_(path == "-" ? "standard input" : path) {
  if (path == "-") {
    file_ = stdin;
  } else {
    RequireRegularFileIfExists(path, "site table");
    errno = 0;
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) throw IoError(describeSystemError(path, "cannot open the site table"));
    ownsFile_ = true;
  }
  buf_.resize(kBlock);
}

CsvReader::~CsvReader() {
  if (ownsFile_) std::fclose(file_);
}

bool CsvReader::readMore() {
  if (eof_) return false;
  // Keep what is left of the current record at the front, and make room.
  if (pos_ > 0) {
    std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  if (end_ == buf_.size()) {
    if (buf_.size() >= kMaxRecord)
      throw IoError(Shown(name_) + ", line " + std::to_string(nextLine_) + ": a record longer than " +
                    std::to_string(kMaxRecord) + " bytes (is a quote left open?)");
    buf_.resize(buf_.size() * 2);
  }
  errno = 0;
  const std::size_t n = std::fread(buf_.data() + end_, 1, buf_.size() - end_, file_);
  if (n == 0) {
    if (std::ferror(file_)) throw IoError(describeSystemError(name_, "cannot read the site table"));
    eof_ = true;
    return false;
  }
  end_ += n;
  if (first_ && end_ >= 3) {
    if (std::memcmp(buf_.data(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
    first_ = false;
  }
  return true;
}

bool CsvReader::findRecord(std::size_t& recordEnd, std::size_t& nextStart, long& lines) {
  for (;;) {
    const char* const data = buf_.data();
    // Most records are a line without quotes or carriage returns inside.
    if (const void* lf = std::memchr(data + pos_, '\n', end_ - pos_)) {
      const std::size_t nl = static_cast<std::size_t>(static_cast<const char*>(lf) - data);
      std::size_t stop = nl;
      if (stop > pos_ && data[stop - 1] == '\r') --stop;
      if (std::memchr(data + pos_, '"', stop - pos_) == nullptr &&
          std::memchr(data + pos_, '\r', stop - pos_) == nullptr) {
        recordEnd = stop;
        nextStart = nl + 1;
        lines = 1;
        return true;
      }
    }
    // Else quotes decide: a quote opens a quoted field only at the start of
    // a field, and a line end inside a quoted field belongs to the field.
    bool quoted = false, fieldStart = true, needMore = false;
    long newlines = 0;
    std::size_t i = pos_;
    for (; i < end_; ++i) {
      const char c = data[i];
      if (quoted) {
        if (c == '"') {
          if (i + 1 == end_ && !eof_) {
            needMore = true;  // a doubled quote or the closing one: the next byte tells
            break;
          }
          if (i + 1 < end_ && data[i + 1] == '"')
            ++i;
          else
            quoted = false;
        } else if (c == '\n' || (c == '\r' && (i + 1 == end_ || data[i + 1] != '\n'))) {
          ++newlines;
        }
      } else if (c == ',') {
        fieldStart = true;
      } else if (c == '\n' || c == '\r') {
        break;
      } else {
        if (c == '"' && fieldStart) quoted = true;
        fieldStart = false;
      }
    }
    // A CR that ends the buffer might be the first half of CR LF.
    const bool whole = !needMore && i < end_ && !(data[i] == '\r' && i + 1 == end_ && !eof_);
    if (whole || (eof_ && !needMore)) {
      if (i == pos_ && i == end_) return false;
      if (quoted)
        throw IoError(Shown(name_) + ", line " + std::to_string(nextLine_) + ": a quoted field is never closed");
      recordEnd = i;
      nextStart = i;
      if (nextStart < end_ && data[nextStart] == '\r') ++nextStart;
      if (nextStart < end_ && data[nextStart] == '\n' && (nextStart == i || data[nextStart - 1] == '\r')) ++nextStart;
      lines = 1 + newlines;
      return true;
    }
    if (!readMore() && pos_ == end_) return false;
  }
}

bool CsvReader::readRecords(std::string& text, std::vector<CsvRecord>& records, std::size_t maxRecords) {
  text.clear();
  records.clear();
  if (first_ && end_ == 0) readMore();
  while (records.size() < maxRecords) {
    std::size_t recordEnd = 0, nextStart = 0;
    long lines = 0;
    if (!findRecord(recordEnd, nextStart, lines)) break;
    records.push_back({text.size(), recordEnd - pos_, nextLine_});
    text.append(buf_, pos_, recordEnd - pos_);
    pos_ = nextStart;
    nextLine_ += lines;
  }
  return !records.empty();
}

bool CsvReader::next(std::vector<std::string_view>& fields) {
  std::vector<CsvRecord> one;
  if (!readRecords(header_, one, 1)) return false;
  SplitCsvRecord(header_.data(), header_.size(), fields, name_, one[0].line);
  return true;
}

namespace {

// A record without quotes: its fields are what lies between the commas (one
// more field than commas). The commas are found eight bytes at a time: in
// x = w ^ (',' in every byte), ~(((x & low7) + low7) | x | low7) has the
// high bit of each byte of x that is 0 and no other bit set.
void splitPlainRecord(const char* data, std::size_t length, std::vector<std::string_view>& fields) {
  std::size_t start = 0, i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t commas = 0x2C2C2C2C2C2C2C2C, low7 = 0x7F7F7F7F7F7F7F7F;
    for (; i + 8 <= length; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, data + i, 8);
      const std::uint64_t x = w ^ commas;
      for (std::uint64_t at = ~(((x & low7) + low7) | x | low7); at != 0; at &= at - 1) {
        const std::size_t comma = i + static_cast<std::size_t>(std::countr_zero(at)) / 8;
        fields.emplace_back(data + start, comma - start);
        start = comma + 1;
      }
    }
  }
  for (; i < length; ++i)
    if (data[i] == ',') {
      fields.emplace_back(data + start, i - start);
      start = i + 1;
    }
  fields.emplace_back(data + start, length - start);
}

}  // namespace

void SplitCsvRecord(char* data, std::size_t length, std::vector<std::string_view>& fields, const std::string& file,
                    long line) {
  fields.clear();
  if (length == 0 || std::memchr(data, '"', length) == nullptr) {
    splitPlainRecord(data, length, fields);
    return;
  }
  std::size_t i = 0;
  for (;;) {
    std::size_t start = i, stop;
    if (i < length && data[i] == '"') {
      // Unescaped in place, which never makes the text longer.
      std::size_t out = i;
      start = out;
      ++i;
      for (;; ++i) {
        if (data[i] != '"') {
          data[out++] = data[i];
        } else if (i + 1 < length && data[i + 1] == '"') {
          data[out++] = '"';
          ++i;
        } else {
          ++i;  // the closing quote
          break;
        }
      }
      stop = out;
      if (i < length && data[i] != ',')
        throw IoError(Shown(file) + ", line " + std::to_string(line) +
                      ": text after the closing quote of a field (a quote inside a field is written twice)");
    } else {
      // Fields are short: a plain loop beats a call per field.
      while (i < length && data[i] != ',') ++i;
      stop = i;
    }
    fields.emplace_back(data + start, stop - start);
    if (i >= length) break;
    ++i;                // the comma
    if (i == length) {  // a comma at the end: one more, empty field
      fields.emplace_back();
      break;
    }
  }
}

}  // namespace orvalis
