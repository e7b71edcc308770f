/*
 * Picks which time steps of a series make each of the twelve monthly normals. Steps are grouped by
 * year and month. The series counts as daily if any month repeats, and then a repeated day is an
 * error. The years come either from the period asked for, where every year must have all twelve
 * months complete, or from every complete year between the series' first and last. Each month's
 * list then gets one entry per year. Every error is an IoError prefixed with the file and
 * variable.
 */
#include "grid/normals.h"

#include <map>
#include <set>
#include <string>
#include <utility>

#include "core/errors.h"

namespace orvalis::grid {

namespace {

std::string monthText(int year, int month) {
  // Zero-pads the month: monthText(1981, 3) gives "1981-03".
  return std::to_string(year) + (month < 10 ? "-0" : "-") + std::to_string(month);
}

std::string dayText(const CfDate& d) {
  return monthText(d.year, d.month) + (d.day < 10 ? "-0" : "-") + std::to_string(d.day);
}

}  // namespace

bool IsDaily(const std::vector<CfDate>& dates) {
  std::set<std::pair<int, int>> months;
  for (const CfDate& d : dates)
    if (!months.emplace(d.year, d.month).second) return true;
  return false;
}

std::string PeriodText(const NormalSteps& steps) {
  std::string t = std::to_string(steps.years.first) + "-" + std::to_string(steps.years.last);
  // Only the default path can skip years: 1981-2010 spans 30 years, so using 28 appends "(its 28
  // complete years)".
  if (steps.yearCount != steps.years.last - steps.years.first + 1)
    t += " (its " + std::to_string(steps.yearCount) + " complete years)";
  return t;
}

NormalSteps SelectNormalSteps(const std::vector<CfDate>& dates, Calendar calendar, std::optional<Period> period,
                              std::string_view file, std::string_view variable) {
  const std::string where = std::string(file) + ", variable " + std::string(variable) + ": ";
  // The steps of each month of each year, in the order of the file.
  std::map<std::pair<int, int>, std::vector<std::size_t>> byMonth;
  // The map is sorted by (year, month), so begin and rbegin give the series' first and last years;
  // each list keeps the file's step order.
  for (std::size_t i = 0; i < dates.size(); ++i) byMonth[{dates[i].year, dates[i].month}].push_back(i);
  NormalSteps out;
  out.daily = IsDaily(dates);
  if (out.daily) {
    for (const auto& [key, steps] : byMonth) {
      std::map<int, std::size_t> days;
      for (std::size_t i : steps)
        if (!days.emplace(dates[i].day, i).second)
          throw IoError(where + "the time axis holds the day " + dayText(dates[i]) + " twice");
    }
  }
  // A month is there when it has its step, or every one of its days.
  auto complete = [&](int year, int month) {
    const auto it = byMonth.find({year, month});
    if (it == byMonth.end()) return false;
    // A daily month must hold exactly DaysInMonth steps in the file's calendar; repeated days were
    // already refused above.
    return !out.daily || static_cast<int>(it->second.size()) == DaysInMonth(year, month, calendar);
  };
  auto missing = [&](int year, int month) {
    const auto it = byMonth.find({year, month});
    if (it == byMonth.end()) return "the series has no " + monthText(year, month);
    return monthText(year, month) + " has " + std::to_string(it->second.size()) + " of its " +
           std::to_string(DaysInMonth(year, month, calendar)) + " days";
  };

  std::vector<int> years;
  if (period) {
    if (period->first > period->last)
      throw IoError(where + "the period " + std::to_string(period->first) + "-" + std::to_string(period->last) +
                    " ends before it begins");
    for (int y = period->first; y <= period->last; ++y) {
      for (int m = 1; m <= 12; ++m)
        if (!complete(y, m))
          throw IoError(where + missing(y, m) + " (the period " + std::to_string(period->first) + "-" +
                        std::to_string(period->last) + " needs every month)");
      years.push_back(y);
    }
  } else {
    if (dates.empty()) throw IoError(where + "the time axis is empty");
    // Years with any gap are skipped, so the chosen years need not be consecutive.
    for (int y = byMonth.begin()->first.first; y <= byMonth.rbegin()->first.first; ++y) {
      bool whole = true;
      for (int m = 1; m <= 12 && whole; ++m) whole = complete(y, m);
      if (whole) years.push_back(y);
    }
    if (years.empty()) {
      const int first = byMonth.begin()->first.first;
      int m = 1;
      while (complete(first, m)) ++m;
      throw IoError(where + "no year of the series is complete (in the first, " + missing(first, m) +
                    "), so it gives no monthly normals");
    }
  }
  // Years were pushed in ascending order.
  out.years = {years.front(), years.back()};
  out.yearCount = static_cast<int>(years.size());
  for (int y : years)
    for (int m = 1; m <= 12; ++m) {
      // The lookup always succeeds, since every chosen year passed complete() for all twelve
      // months.
      const std::vector<std::size_t>& steps = byMonth.at({y, m});
      auto& month = out.months[static_cast<std::size_t>(m - 1)];
      if (out.daily)
        month.push_back(steps);
      else
        month.push_back({steps.front()});
    }
  return out;
}

}  // namespace orvalis::grid
