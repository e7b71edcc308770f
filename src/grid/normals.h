#pragma once
// Monthly and daily time series reduced to the twelve monthly normals that
// the models take. The years are whole years of the period asked for, or by
// default every complete year of the series: a year counts when each of its
// months is there (every day of each month, for a daily series, in the file's
// own calendar). A period with a month missing is an error naming it, never a
// normal of fewer years.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grid/cf_time.h"

namespace orvalis::grid {

// The years whose months make the normals, both included.
struct Period {
  int first = 0, last = 0;
};

// Which time steps make each month's normal.
struct NormalSteps {
  Period years;        // the first and last year used
  int yearCount = 0;   // the years used: without a period, those complete
  bool daily = false;
  // Monthly series: the steps of each month (one per year). Daily series: the
  // steps of each month of each year, a month-year after another, in the
  // order of the years.
  std::array<std::vector<std::vector<std::size_t>>, 12> months;
};

// The steps of a series whose time steps fall on dates (decoded in the
// calendar), of one step per month or one per day. Throws IoError naming file
// and variable when the steps are neither, when a step repeats a month (or a
// day), when period asks for a year the series lacks in part or in whole, and
// when no year is complete.
NormalSteps SelectNormalSteps(const std::vector<CfDate>& dates, Calendar calendar, std::optional<Period> period,
                              std::string_view file, std::string_view variable);

// Whether dates are daily steps rather than monthly: some month holds more
// than one of them.
bool IsDaily(const std::vector<CfDate>& dates);

// "1981-2010", or "1981-2010 (its 28 complete years)" when years left out of
// the span were incomplete: the period of normals, as an output records it.
std::string PeriodText(const NormalSteps& steps);

// How a month's values of one year become one number: their mean (a
// temperature, a rate), their sum (a daily amount), or their greatest or
// least (the absolute extremes of a month: the mean over the years of each
// month's highest maximum is TXx, of its lowest minimum TNn).
enum class MonthReduction { Mean, Sum, Max, Min };

// The twelve normals (1..12 in out[1..12]; out[0] unused) of one cell whose
// value at step i is value(i): the mean over the years of each year's month,
// reduced as asked. A missing value (NaN) anywhere in the steps used makes
// the cell's normals NaN: a cell is a site with its whole record or none.
template <class Value>
std::array<double, 13> Normals(const NormalSteps& steps, MonthReduction reduce, const Value& value) {
  std::array<double, 13> out{};
  for (std::size_t m = 0; m < 12; ++m) {
    double sum = 0;
    for (const std::vector<std::size_t>& month : steps.months[m]) {
      double v = value(month.front());
      for (std::size_t k = 1; k < month.size(); ++k) {
        const double x = value(month[k]);
        switch (reduce) {
          case MonthReduction::Mean:
          case MonthReduction::Sum: v += x; break;
          case MonthReduction::Max: v = x > v || x != x ? x : v; break;
          case MonthReduction::Min: v = x < v || x != x ? x : v; break;
        }
      }
      if (reduce == MonthReduction::Mean) v /= static_cast<double>(month.size());
      sum += v;
    }
    out[m + 1] = sum / static_cast<double>(steps.months[m].size());
  }
  return out;
}

}  // namespace orvalis::grid
