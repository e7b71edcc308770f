#pragma once
// Site tables: one site per row of a CSV file, with a header row that names
// the columns. The columns are found by name, in any order (case and
// surrounding blanks do not matter): name, lat, lon, elev, an optional cloud,
// and the monthly series mt1..mt12, mxt1..mxt12, mnt1..mnt12, mpr1..mpr12,
// mr1..mr12 and mrh1..mrh12, as the report's listing names them. The name
// and every column that is not one of these is carried through unchanged.
//
// A series is provided when its twelve cells hold numbers and not provided
// when all twelve are empty (or its columns are absent): its values are then
// the missing marker, and radiation is estimated for clear skies as data
// entry estimates it, to one decimal as an input data file would hold it. The
// mean temperature must be given. Numbers are written with a point, whatever
// the locale, and must lie in the ranges a climate can hold.
//
// A row whose twelve mean temperatures are all void (empty, NaN, or the
// table's no-data value when one is set) holds no site: sea and no-data
// cells of a grid written as a table. It is read with its name, its position
// where the cells hold one, and its carried cells, and gets empty results.
// A void cell elsewhere is an empty cell: a series all void is not provided.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/site.h"
#include "data/csv_reader.h"
#include "data/series.h"
#include "data/site_row.h"

namespace orvalis {

struct TableRow {
  long row = 0;   // 1-based number of the site in the table (the header is not counted)
  long line = 0;  // the file line on which it begins
  SiteRecord site;
  DataFlags flags;
  std::vector<std::string> carried;  // the cells of the carried columns, in header order
  // false: the row holds no site. Its lat, lon and elev are NaN where their
  // cells hold no number, and nothing else of site and flags is read.
  bool hasSite = true;
};

// The text of a block of rows, as read in order; parse() turns each into a
// TableRow, on any thread.
struct RowBlock {
  std::string text;
  std::vector<CsvRecord> records;
  long firstRow = 0;  // the row number of records[0]
};

class SiteTableReader {
 public:
  // Opens the table (path "-": standard input) and reads its header. The
  // cloudiness of a row without a cloud cell is defaultCloud. Throws IoError
  // naming the file for a missing or duplicated column, and for a carried
  // column that takes one of the taken names (the fields of the results,
  // which the carried columns join).
  SiteTableReader(const std::string& path, double defaultCloud, const std::vector<std::string>& taken = {});

  // A number that marks a cell without data (-9999, say), as a grid
  // exported to a table writes sea cells.
  void setNoData(double value) { noData_ = value; }

  // The names of the carried columns, as the header gives them.
  const std::vector<std::string>& carriedColumns() const { return carriedNames_; }
  const std::string& name() const { return csv_.name(); }

  // Reads the next site into row; false at the end of the table. Throws
  // IoError naming the file, the row, the line and the column for a cell that
  // is not a number or out of range, a series partly empty, or a row with
  // another number of cells than the header.
  bool next(TableRow& row);

  // The text of the next rows, up to count of them; false at the end. Lines
  // that hold nothing at all are no rows.
  bool readBlock(RowBlock& block, std::size_t count);
  // Row i of a block read into row, with the errors of next(); cells is
  // scratch room. Reads nothing of the reader's own state but the header, so
  // blocks can be parsed on several threads at once.
  void parse(RowBlock& block, std::size_t i, TableRow& row, std::vector<std::string_view>& cells) const;

 private:
  [[noreturn]] void fail(const TableRow& row, std::size_t column, const std::string& what) const;

  CsvReader csv_;
  double defaultCloud_;
  std::optional<double> noData_;
  std::vector<std::string_view> cells_;
  RowBlock one_;
  SiteColumns columns_;
  std::vector<std::string> carriedNames_;
  long rows_ = 0;
};

}  // namespace orvalis
