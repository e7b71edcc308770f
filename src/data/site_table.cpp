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

constexpr std::size_t npos = static_cast<std::size_t>(-1);

std::string normalised(std::string_view name) {
  const std::size_t first = name.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  name = name.substr(first, name.find_last_not_of(" \t") - first + 1);
  std::string out(name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool blank(std::string_view cell) {
  for (char c : cell)
    if (!isBlank(c)) return false;
  return true;
}

// A cell without the blanks around it.
std::string_view trimmed(std::string_view cell) {
  while (!cell.empty() && isBlank(cell.front())) cell.remove_prefix(1);
  while (!cell.empty() && isBlank(cell.back())) cell.remove_suffix(1);
  return cell;
}

}  // namespace

SiteTableReader::SiteTableReader(const std::string& path, double defaultCloud, const std::vector<std::string>& taken)
    : csv_(path), defaultCloud_(defaultCloud) {
  if (!csv_.next(cells_)) throw IoError(Shown(csv_.name()) + ": the site table is empty (it needs a header row)");
  columns_ = cells_.size();
  for (std::string_view c : cells_) header_.push_back(normalised(c));

  const auto twice = [&](std::size_t first, std::size_t second) {
    throw IoError(Shown(csv_.name()) + ": the column " + Quoted(header_[first], header_[first].size()) +
                  " appears twice (columns " + std::to_string(first + 1) + " and " + std::to_string(second + 1) + ")");
  };
  auto find = [&](const std::string& column, bool required) {
    std::size_t at = npos;
    for (std::size_t i = 0; i < header_.size(); ++i) {
      if (header_[i] != column) continue;
      if (at != npos) twice(at, i);
      at = i;
    }
    if (at == npos && required) throw IoError(Shown(csv_.name()) + ": the site table has no column \"" + column + "\"");
    return at;
  };
  name_ = find("name", true);
  for (std::size_t v = 0; v < kSiteValues.size(); ++v)  // every one is required but the cloudiness
    site_[v] = find(InputOf(kSiteValues[v]).column, kSiteValues[v] != kClt);
  for (std::size_t k = 0; k < series_.size(); ++k) {
    const std::string prefix = InputOf(static_cast<int>(k)).column;
    std::size_t present = 0;
    for (int m = 1; m <= 12; ++m) {
      series_[k][static_cast<std::size_t>(m - 1)] = find(prefix + std::to_string(m), k == kTas);
      if (series_[k][static_cast<std::size_t>(m - 1)] != npos) ++present;
    }
    // A series is there with its twelve months or not at all.
    if (present != 0 && present != 12)
      for (int m = 1; m <= 12; ++m)
        if (series_[k][static_cast<std::size_t>(m - 1)] == npos)
          throw IoError(Shown(csv_.name()) + ": the site table has columns of " + prefix + " but no column \"" +
                        prefix + std::to_string(m) + "\"");
  }
  // The name is the site's and is carried as well, so that each result
  // shows whose it is.
  std::vector<bool> used(columns_, false);
  for (std::size_t c : site_)
    if (c != npos) used[c] = true;
  for (const auto& months : series_)
    for (std::size_t c : months)
      if (c != npos) used[c] = true;
  // A carried column is found by its name as the others are: one given
  // twice, or named as a field of the results, would be two fields of one
  // name in the results.
  for (std::size_t i = 0; i < columns_; ++i)
    if (!used[i]) {
      for (std::size_t earlier : carried_)
        if (header_[earlier] == header_[i]) twice(earlier, i);
      if (std::find(taken.begin(), taken.end(), header_[i]) != taken.end())
        throw IoError(Shown(csv_.name()) + ": the column " + Quoted(header_[i], header_[i].size()) +
                      " has the name of a field of the results; rename it");
      carried_.push_back(i);
      carriedNames_.emplace_back(cells_[i]);
    }
}

void SiteTableReader::fail(const TableRow& row, std::size_t column, const std::string& what) const {
  std::string where =
      Shown(csv_.name()) + ", row " + std::to_string(row.row) + " (line " + std::to_string(row.line) + ")";
  if (column != npos) where += ", column " + header_[column];
  throw IoError(where + ": " + what);
}

bool SiteTableReader::isVoid(std::string_view cell) const {
  cell = trimmed(cell);
  if (cell.empty()) return true;
  if (cell.size() == 3 && normalised(cell) == "nan") return true;
  double v = 0;
  return noData_ && parseDecimal(cell, v) && v == *noData_;
}

void SiteTableReader::readNoSite(const std::vector<std::string_view>& cells, TableRow& row) const {
  row.hasSite = false;
  row.site = SiteRecord{};
  row.flags = DataFlags{};
  row.site.SITENAME.assign(cells[name_]);
  for (std::size_t v = 0; v < kSiteValues.size(); ++v) {
    const InputRow& info = InputOf(kSiteValues[v]);
    const std::size_t column = site_[v];
    double value = std::numeric_limits<double>::quiet_NaN();
    if (column != npos && !isVoid(cells[column]) && parseDecimal(trimmed(cells[column]), value) &&
        !InRange(info.range, value))
      value = std::numeric_limits<double>::quiet_NaN();
    row.site.*info.value = value;
  }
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
  if (cells.size() != columns_)
    fail(row, npos, "the row has " + std::to_string(cells.size()) + " cells, the header " + std::to_string(columns_));

  // A number in place in the block's text, as from_chars reads it.
  auto number = [&](std::size_t column, const ValueRange& range) {
    const std::string_view cell = cells[column];
    double v = 0;
    if (!parseDecimal(trimmed(cell), v)) {
      if (blank(cell)) fail(row, column, "the cell is empty; a number is needed here");
      fail(row, column, Quoted(cell) + " is not a number (numbers are written with a point)");
    }
    if (!InRange(range, v)) fail(row, column, Quoted(cell) + " is out of range: " + RangeExplanation(range));
    return v;
  };

  row.carried.resize(carried_.size());
  for (std::size_t c = 0; c < carried_.size(); ++c) row.carried[c].assign(cells[carried_[c]]);
  if (std::all_of(series_[kTas].begin(), series_[kTas].end(), [&](std::size_t c) { return isVoid(cells[c]); })) {
    readNoSite(cells, row);
    return;
  }
  row.hasSite = true;
  SiteRecord& s = row.site;
  s.SITENAME.assign(cells[name_]);
  for (std::size_t v = 0; v < kSiteValues.size(); ++v) {
    const InputRow& info = InputOf(kSiteValues[v]);
    const std::size_t column = site_[v];
    if (kSiteValues[v] == kClt && (column == npos || isVoid(cells[column])))
      s.CLOUD = defaultCloud_;
    else
      s.*info.value = number(column, info.range);
  }

  row.flags = DataFlags{};
  bool absTempsGiven[2] = {true, true};
  for (std::size_t k = 0; k < series_.size(); ++k) {
    const InputRow& info = InputOf(static_cast<int>(k));
    Monthly& values = s.*info.series;
    const auto& columns = series_[k];
    int empty = 0;
    if (columns[0] == npos) {
      empty = 12;
    } else {
      for (std::size_t c : columns) empty += isVoid(cells[c]) ? 1 : 0;
    }
    if (empty == 12 && k != kTas) {
      values.fill(MISSING_MONTH);
      row.flags.*info.flag = 1;
      if (k == kTxx || k == kTnn) absTempsGiven[k - kTxx] = false;
      continue;
    }
    if (empty > 0) {
      const auto gap = std::find_if(columns.begin(), columns.end(), [&](std::size_t c) { return isVoid(cells[c]); });
      fail(row, *gap, std::string("the series ") + info.column + " is partly empty: give all twelve months or none");
    }
    for (int m = 1; m <= 12; ++m) values[m] = number(columns[static_cast<std::size_t>(m - 1)], info.range);
  }
  // The absolute temperatures share one flag: both are given or neither.
  if (absTempsGiven[0] != absTempsGiven[1]) {
    const std::size_t given = series_[absTempsGiven[0] ? kTxx : kTnn][0];
    fail(row, given, "the absolute maximum and minimum temperatures are given together or not at all");
  }
  if (const auto markers = SeriesOfMarkers(s, ProvidedInputs(row.flags)))
    fail(row, series_[*markers][0], SeriesOfMarkersExplanation(*markers));
  CompleteSite(s, row.flags);
}

}  // namespace orvalis
