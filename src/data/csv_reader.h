#pragma once
// A reader of CSV files as RFC 4180 describes them: fields separated by
// commas, records by CR LF (LF, or a CR alone, are taken as well), fields in
// double quotes that may hold commas, line ends and doubled quotes. A UTF-8
// byte-order mark at the start is skipped. It reads in large blocks and hands
// out each record's fields as views into its buffer, so reading allocates
// nothing per record.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace orvalis {

class CsvReader {
 public:
  // Reads the file at path; "-" reads standard input. Throws IoError naming
  // the file when it cannot be opened (or is a folder, a device).
  explicit CsvReader(const std::string& path);
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // The next record's fields, valid until the next call; false at the end.
  // Throws IoError naming the file and line for a quote left open or text
  // after a closing quote.
  bool next(std::vector<std::string_view>& fields);

  // The line of the file on which the last record began (1-based).
  long line() const { return recordLine_; }
  const std::string& name() const { return name_; }

 private:
  // Makes sure [pos_, end) holds a whole record; false at the end of input.
  bool fillRecord(std::size_t& recordEnd);
  bool readMore();

  std::string name_;
  std::FILE* file_ = nullptr;
  bool ownsFile_ = false;
  bool eof_ = false;
  std::string buf_;
  std::size_t pos_ = 0, end_ = 0;
  long nextLine_ = 1, recordLine_ = 0;
  bool first_ = true;
};

}  // namespace orvalis
