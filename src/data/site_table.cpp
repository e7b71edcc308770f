#include "data/site_table.h"

#include <algorithm>
#include <limits>

#include "core/constants.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/stats.h"
#include "data/series.h"
#include "data/site_series.h"

namespace orvalis {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A cell without the blanks around it.
std::string_view trimmed(std::string_view cell) {
  while (!cell.empty() && isBlank(cell.front())) cell.remove_prefix(1);
  while (!cell.empty() && isBlank(cell.back())) cell.remove_suffix(1);
  return cell;
}

// The cells of one row of the table's text, as the row rules read them.
struct TextCells {
  const std::vector<std::string_view>& cells;
  const std::optional<double>& noData;

  bool isVoid(std::size_t c) const {
    const std::string_view cell = trimmed(cells[c]);
    if (cell.empty()) return true;
    if (cell.size() == 3 && NormalisedColumnName(cell) == "nan") return true;
    double v = 0;
    return noData && parseDecimal(cell, v) && v == *noData;
  }
  bool number(std::size_t c, double& v) const { return parseDecimal(trimmed(cells[c]), v); }
  bool blank(std::size_t c) const { return trimmed(cells[c]).empty(); }
  std::string shown(std::size_t c) const { return std::string(cells[c]); }
};

}  // namespace

SiteTableReader::SiteTableReader(const std::string& path, double defaultCloud, const std::vector<std::string>& taken)
    : csv_(path), defaultCloud_(defaultCloud) {
  if (!csv_.next(cells_)) throw IoError(Shown(csv_.name()) + ": the site table is empty (it needs a header row)");
  const std::vector<std::string> header(cells_.begin(), cells_.end());
  columns_ = FindSiteColumns(header, taken, Shown(csv_.name()) + ": ");
  for (std::size_t i : columns_.carried) carriedNames_.emplace_back(cells_[i]);
}

void SiteTableReader::fail(const TableRow& row, std::size_t column, const std::string& what) const {
  std::string where =
      Shown(csv_.name()) + ", row " + std::to_string(row.row) + " (line " + std::to_string(row.line) + ")";
  if (column != kNoColumn) where += ", column " + columns_.header[column];
  throw IoError(where + ": " + what);
}

bool SiteTableReader::readBlock(RowBlock& block, std::size_t count) {
  block.firstRow = rows_ + 1;
  do {
    if (!csv_.readRecords(block.text, block.records, count)) return false;
    // Lines that hold nothing at all (a last line end, say) are no sites.
    std::erase_if(block.records, [](const CsvRecord& r) { return r.length == 0; });
  } while (block.records.empty());
  rows_ += static_cast<long>(block.records.size());
  return true;
}

bool SiteTableReader::next(TableRow& row) {
  if (!readBlock(one_, 1)) return false;
  parse(one_, 0, row, cells_);
  return true;
}

void SiteTableReader::parse(RowBlock& block, std::size_t i, TableRow& row, std::vector<std::string_view>& cells) const {
  const CsvRecord& record = block.records[i];
  row.row = block.firstRow + static_cast<long>(i);
  row.line = record.line;
  SplitCsvRecord(block.text.data() + record.offset, record.length, cells, csv_.name(), record.line);
  if (cells.size() != columns_.header.size())
    fail(row, kNoColumn,
         "the row has " + std::to_string(cells.size()) + " cells, the header " + std::to_string(columns_.header.size()));
  row.carried.resize(columns_.carried.size());
  for (std::size_t c = 0; c < columns_.carried.size(); ++c) row.carried[c].assign(cells[columns_.carried[c]]);
  const TextCells text{cells, noData_};
  row.hasSite = ReadSiteRow(columns_, text, defaultCloud_, row.site, row.flags,
                            [&](std::size_t column, const std::string& what) { fail(row, column, what); });
  row.site.SITENAME.assign(cells[columns_.name]);
}

}  // namespace orvalis
