#pragma once
// A reader of CSV files as RFC 4180 describes them: fields separated by
// commas, records by CR LF (LF, or a CR alone, are taken as well), fields in
// double quotes that may hold commas, line ends and doubled quotes. A UTF-8
// byte-order mark at the start is skipped.
//
// It hands out whole records in blocks, copied out of its buffer, so that
// other threads can split and read them while it reads on; splitting a
// record into fields allocates nothing.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace orvalis {

// A record of a block: where its text lies and the file line it began on.
struct CsvRecord {
  std::size_t offset = 0, length = 0;
  long line = 0;
};

class CsvReader {
 public:
  // Reads the file at path; "-" reads standard input. Throws IoError naming
  // the file when it cannot be opened (or is a folder, a device).
  explicit CsvReader(const std::string& path);
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // Reads up to maxRecords whole records: their text into text (replaced),
  // where each lies into records. False at the end of the file. Throws
  // IoError naming the file and line for a quote that is never closed.
  bool readRecords(std::string& text, std::vector<CsvRecord>& records, std::size_t maxRecords);

  // The next record split into fields, valid until the next call; false at
  // the end. For the header row.
  bool next(std::vector<std::string_view>& fields);

  const std::string& name() const { return name_; }

 private:
  // The end of the record that starts at pos_ in the buffer, reading more
  // as needed; false at the end of the file.
  bool findRecord(std::size_t& recordEnd, std::size_t& nextStart, long& lines);
  bool readMore();

  std::string name_;
  std::FILE* file_ = nullptr;
  bool ownsFile_ = false;
  bool eof_ = false, first_ = true;
  std::string buf_;
  std::size_t pos_ = 0, end_ = 0;
  long nextLine_ = 1;
  std::string header_;
};

// Splits a record's text into fields, in place: a quoted field loses its
// quotes and its doubled quotes become single ones. Throws IoError naming
// file and line for text after the closing quote of a field.
void SplitCsvRecord(char* data, std::size_t length, std::vector<std::string_view>& fields, const std::string& file,
                    long line);

}  // namespace orvalis
