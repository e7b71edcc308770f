#include "data/csv_reader.h"

#include <cerrno>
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
      throw IoError(name_ + ", line " + std::to_string(nextLine_) + ": a record longer than " +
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
  if (first_ && end_ >= 3 && std::memcmp(buf_.data(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
  if (end_ >= 3 || eof_) first_ = false;
  return true;
}

// Scans for the end of the record that starts at pos_, quotes respected;
// recordEnd is the offset of its line end (or of the end of input).
bool CsvReader::fillRecord(std::size_t& recordEnd) {
  for (;;) {
    bool quoted = false;
    std::size_t i = pos_;
    for (; i < end_; ++i) {
      const char c = buf_[i];
      if (c == '"')
        quoted = !quoted;
      else if (!quoted && (c == '\n' || c == '\r'))
        break;
    }
    // A CR that ends the block might be the first half of CR LF.
    const bool complete = i < end_ && !(buf_[i] == '\r' && i + 1 == end_ && !eof_);
    if (complete || (eof_ && i == end_)) {
      if (pos_ == end_ && eof_) return false;
      if (quoted && i == end_)
        throw IoError(name_ + ", line " + std::to_string(nextLine_) + ": a quoted field is never closed");
      recordEnd = i;
      return true;
    }
    if (!readMore() && pos_ == end_) return false;
  }
}

bool CsvReader::next(std::vector<std::string_view>& fields) {
  if (first_ && end_ == 0) readMore();
  std::size_t recordEnd = 0;
  if (!fillRecord(recordEnd)) return false;
  recordLine_ = nextLine_;
  fields.clear();
  char* const data = buf_.data();
  std::size_t i = pos_;
  for (;;) {
    std::size_t start = i;
    std::size_t stop;
    if (i < recordEnd && data[i] == '"') {
      // A quoted field: "" stands for one quote; the text is unescaped in
      // place, which never makes it longer.
      std::size_t out = i;
      ++i;
      start = out;
      for (;;) {
        if (data[i] == '"') {
          if (i + 1 < recordEnd && data[i + 1] == '"') {
            data[out++] = '"';
            i += 2;
            continue;
          }
          ++i;  // the closing quote
          break;
        }
        if (data[i] == '\n') ++nextLine_;
        if (data[i] == '\r' && data[i + 1] != '\n') ++nextLine_;
        data[out++] = data[i++];
      }
      stop = out;
      if (i < recordEnd && data[i] != ',')
        throw IoError(name_ + ", line " + std::to_string(recordLine_) +
                      ": text after the closing quote of a field (a quote inside a field is written twice)");
    } else {
      while (i < recordEnd && data[i] != ',') ++i;
      stop = i;
    }
    fields.emplace_back(data + start, stop - start);
    if (i >= recordEnd) break;
    ++i;                   // the comma
    if (i == recordEnd) {  // a comma at the end: one more, empty field
      fields.emplace_back();
      break;
    }
  }
  // Past the line end: CR LF, LF or CR.
  pos_ = recordEnd;
  if (pos_ < end_ && buf_[pos_] == '\r') ++pos_;
  if (pos_ < end_ && buf_[pos_] == '\n' && (pos_ == recordEnd || buf_[pos_ - 1] == '\r')) ++pos_;
  ++nextLine_;
  return true;
}

}  // namespace orvalis
