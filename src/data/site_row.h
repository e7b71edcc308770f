#pragma once
// The rules of a site table's rows, for every reader of rows of cells: a CSV
// site table and an R data frame are two. The columns are found by name, the
// void cells are told apart, and a row is read into a site with the same
// checks and the same words, whatever holds the cells.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/site.h"
#include "data/series.h"
#include "data/site_series.h"

namespace orvalis {

inline constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

// A column's name as columns are compared: without the blanks around it,
// A-Z as a-z.
std::string NormalisedColumnName(std::string_view name);

// Where the values of a site lie among a table's columns.
struct SiteColumns {
  std::vector<std::string> header;  // every column's name, normalised
  std::size_t name = kNoColumn;
  // The site values in kSiteValues order; kNoColumn: absent (the cloudiness
  // may be).
  std::array<std::size_t, kSiteValues.size()> site{};
  // The twelve columns of each series, kNoColumn where the table lacks it.
  std::array<std::array<std::size_t, 12>, kMonthlyCount> series{};
  // Every other column, the name's among them, in the header's order.
  std::vector<std::size_t> carried;
};

// Finds the columns of header (the names as given) by name, in any order:
// name, lat, lon, elev, an optional cloud and mt1..mt12, then any of the
// other series with their twelve months. Throws IoError, its message after
// where ("file: " or nothing), for a missing or duplicated column, a series
// with some of its months, and a carried column that takes one of the taken
// names (the fields of the results, which the carried columns join).
SiteColumns FindSiteColumns(const std::vector<std::string>& header, const std::vector<std::string>& taken,
                            const std::string& where);

// Reads one row into s and flags. Cells gives the row's cells by column:
//   bool isVoid(std::size_t) const: empty, NaN, or the no-data value;
//   bool number(std::size_t, double&) const: false when it holds no number;
//   bool blank(std::size_t) const: nothing is written in it;
//   std::string shown(std::size_t) const: the cell as messages quote it.
// fail(column, what) throws, naming the row, and the column unless it is
// kNoColumn. A series is provided when its twelve cells hold numbers, not
// provided when all twelve are void; the mean temperature must be given.
// Returns false when the row holds no site (its twelve mean temperatures
// void): then only lat, lon, elev and cloud are read, each the cell's number
// where it lies in range, NaN elsewhere. The site's name is the caller's.
template <class Cells, class Fail>
bool ReadSiteRow(const SiteColumns& columns, const Cells& cells, double defaultCloud, SiteRecord& s,
                 DataFlags& flags, const Fail& fail) {
  s = SiteRecord{};
  flags = DataFlags{};
  const auto& tas = columns.series[kTas];
  if (std::all_of(tas.begin(), tas.end(), [&](std::size_t c) { return cells.isVoid(c); })) {
    for (std::size_t v = 0; v < kSiteValues.size(); ++v) {
      const InputRow& info = InputOf(kSiteValues[v]);
      const std::size_t column = columns.site[v];
      double value = std::numeric_limits<double>::quiet_NaN();
      if (column == kNoColumn || cells.isVoid(column) || !cells.number(column, value) || !InRange(info.range, value))
        value = std::numeric_limits<double>::quiet_NaN();
      s.*info.value = value;
    }
    return false;
  }
  const auto number = [&](std::size_t column, const ValueRange& range) {
    double v = 0;
    if (!cells.number(column, v)) {
      if (cells.blank(column)) fail(column, "the cell is empty; a number is needed here");
      fail(column, Quoted(cells.shown(column)) + " is not a number (numbers are written with a point)");
    }
    if (!InRange(range, v))
      fail(column, Quoted(cells.shown(column)) + " is out of range: " + RangeExplanation(range));
    return v;
  };
  for (std::size_t v = 0; v < kSiteValues.size(); ++v) {
    const InputRow& info = InputOf(kSiteValues[v]);
    const std::size_t column = columns.site[v];
    if (kSiteValues[v] == kClt && (column == kNoColumn || cells.isVoid(column)))
      s.CLOUD = defaultCloud;
    else
      s.*info.value = number(column, info.range);
  }
  bool absTempsGiven[2] = {true, true};
  for (std::size_t k = 0; k < columns.series.size(); ++k) {
    const InputRow& info = InputOf(static_cast<int>(k));
    Monthly& values = s.*info.series;
    const auto& months = columns.series[k];
    int empty = 12;
    if (months[0] != kNoColumn) {
      empty = 0;
      for (std::size_t c : months) empty += cells.isVoid(c) ? 1 : 0;
    }
    if (empty == 12 && k != kTas) {
      values.fill(MISSING_MONTH);
      flags.*info.flag = 1;
      if (k == kTxx || k == kTnn) absTempsGiven[k - kTxx] = false;
      continue;
    }
    if (empty > 0) {
      const auto gap = std::find_if(months.begin(), months.end(), [&](std::size_t c) { return cells.isVoid(c); });
      fail(*gap, std::string("the series ") + info.column + " is partly empty: give all twelve months or none");
    }
    for (int m = 1; m <= 12; ++m) values[m] = number(months[static_cast<std::size_t>(m - 1)], info.range);
  }
  // The absolute temperatures share one flag: both are given or neither.
  if (absTempsGiven[0] != absTempsGiven[1])
    fail(columns.series[absTempsGiven[0] ? kTxx : kTnn][0],
         "the absolute maximum and minimum temperatures are given together or not at all");
  if (const auto markers = SeriesOfMarkers(s, ProvidedInputs(flags)))
    fail(columns.series[*markers][0], SeriesOfMarkersExplanation(*markers));
  CompleteSite(s, flags);
  return true;
}

}  // namespace orvalis
