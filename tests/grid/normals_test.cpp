// Monthly and daily series reduced to monthly normals: which years count, in
// which calendar a month is whole, and the errors for gaps and repeats.

#include "grid/normals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/errors.h"

namespace orvalis::grid {
namespace {

using ::testing::HasSubstr;

// One step per month from January of first to December of last.
std::vector<CfDate> monthly(int first, int last) {
  std::vector<CfDate> dates;
  for (int y = first; y <= last; ++y)
    for (int m = 1; m <= 12; ++m) dates.push_back({y, m, 16});
  return dates;
}

// Every day of the years in the calendar.
std::vector<CfDate> daily(int first, int last, Calendar c) {
  std::vector<CfDate> dates;
  for (int y = first; y <= last; ++y)
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= DaysInMonth(y, m, c); ++d) dates.push_back({y, m, d, 12});
  return dates;
}

std::string errorOf(const std::vector<CfDate>& dates, Calendar c, std::optional<Period> period) {
  try {
    SelectNormalSteps(dates, c, period, "pr.nc", "pr");
  } catch (const IoError& e) {
    return e.what();
  }
  return "no error";
}

TEST(Normals, AMonthlySeriesAveragesEachMonthOverTheYearsOfThePeriod) {
  const std::vector<CfDate> dates = monthly(1979, 1985);
  // The value of a step is its year plus a tenth of its month.
  auto value = [&](std::size_t i) { return dates[i].year + dates[i].month / 10.0; };
  const NormalSteps all = SelectNormalSteps(dates, Calendar::Standard, std::nullopt, "f", "v");
  EXPECT_FALSE(all.daily);
  EXPECT_EQ(all.yearCount, 7);
  EXPECT_DOUBLE_EQ(Normals(all, MonthReduction::Mean, value)[3], 1982.3);
  const NormalSteps some = SelectNormalSteps(dates, Calendar::Standard, Period{1981, 1982}, "f", "v");
  EXPECT_EQ(some.yearCount, 2);
  EXPECT_DOUBLE_EQ(Normals(some, MonthReduction::Mean, value)[12], 1981.5 + 1.2);
}

TEST(Normals, WithoutAPeriodOnlyCompleteYearsCount) {
  std::vector<CfDate> dates = monthly(2000, 2003);
  dates.erase(dates.begin() + 12 + 4);  // May 2001
  dates.erase(dates.begin());           // January 2000
  const NormalSteps s = SelectNormalSteps(dates, Calendar::NoLeap, std::nullopt, "f", "v");
  EXPECT_EQ(s.yearCount, 2);
  EXPECT_EQ(s.years.first, 2002);
  EXPECT_EQ(s.years.last, 2003);
}

// A daily month is whole with as many days as its calendar gives it: 30 in a
// 360-day February, 28 in a noleap February of a leap year.
TEST(Normals, DailySeriesAreWholeByTheirOwnCalendar) {
  for (Calendar c : {Calendar::Day360, Calendar::NoLeap, Calendar::AllLeap, Calendar::ProlepticGregorian}) {
    SCOPED_TRACE(CalendarName(c));
    const std::vector<CfDate> dates = daily(2000, 2001, c);
    const NormalSteps s = SelectNormalSteps(dates, c, std::nullopt, "f", "v");
    EXPECT_TRUE(s.daily);
    EXPECT_EQ(s.yearCount, 2);
    // A daily rate of 1 sums to the days of February, averaged over the years.
    const double februaryDays = (DaysInMonth(2000, 2, c) + DaysInMonth(2001, 2, c)) / 2.0;
    EXPECT_DOUBLE_EQ(Normals(s, MonthReduction::Sum, [](std::size_t) { return 1.0; })[2], februaryDays);
  }
  // A 360-day series read as a noleap one misses days of every 31-day month.
  EXPECT_THAT(errorOf(daily(2000, 2000, Calendar::Day360), Calendar::NoLeap, std::nullopt),
              HasSubstr("pr.nc, variable pr: no year of the series is complete (in the first, 2000-01 has 30 of its "
                        "31 days)"));
}

TEST(Normals, TheExtremesAreTheMeanOverTheYearsOfEachMonthsHighestAndLowest) {
  const std::vector<CfDate> dates = daily(1990, 1991, Calendar::NoLeap);
  // Each day's value is its day of the month, plus 10 in 1991.
  auto value = [&](std::size_t i) { return dates[i].day + (dates[i].year == 1991 ? 10.0 : 0.0); };
  const NormalSteps s = SelectNormalSteps(dates, Calendar::NoLeap, std::nullopt, "f", "v");
  EXPECT_DOUBLE_EQ(Normals(s, MonthReduction::Max, value)[1], 36.0);  // (31 + 41) / 2
  EXPECT_DOUBLE_EQ(Normals(s, MonthReduction::Min, value)[2], 6.0);   // (1 + 11) / 2
  EXPECT_DOUBLE_EQ(Normals(s, MonthReduction::Mean, value)[4], 20.5);
}

TEST(Normals, AMissingValueMakesTheCellMissing) {
  const std::vector<CfDate> dates = daily(1990, 1990, Calendar::NoLeap);
  const NormalSteps s = SelectNormalSteps(dates, Calendar::NoLeap, std::nullopt, "f", "v");
  auto value = [&](std::size_t i) { return i == 40 ? std::numeric_limits<double>::quiet_NaN() : 5.0; };
  for (MonthReduction r : {MonthReduction::Mean, MonthReduction::Sum, MonthReduction::Max, MonthReduction::Min}) {
    const auto normals = Normals(s, r, value);
    EXPECT_TRUE(std::isnan(normals[2]));  // step 40 is 10 February
    EXPECT_FALSE(std::isnan(normals[3]));
  }
}

TEST(Normals, GapsRepeatsAndPeriodsOutsideTheSeriesAreErrors) {
  std::vector<CfDate> gap = monthly(1981, 1990);
  gap.erase(gap.begin() + 5 * 12 + 1);  // February 1986
  std::vector<CfDate> repeated = daily(2000, 2000, Calendar::Day360);
  repeated.push_back({2000, 7, 3, 0});
  const struct {
    const char* what;
    std::vector<CfDate> dates;
    std::optional<Period> period;
    const char* message;
  } cases[] = {
      {"a month missing in the period", gap, Period{1981, 1990},
       "pr.nc, variable pr: the series has no 1986-02 (the period 1981-1990 needs every month)"},
      {"a period beyond the series", monthly(1981, 1990), Period{1981, 2010}, "the series has no 1991-01"},
      {"a period backwards", monthly(1981, 1990), Period{1990, 1981}, "the period 1990-1981 ends before it begins"},
      {"a day twice", repeated, std::nullopt, "the time axis holds the day 2000-07-03 twice"},
      {"no time at all", {}, std::nullopt, "the time axis is empty"},
  };
  for (const auto& c : cases) EXPECT_THAT(errorOf(c.dates, Calendar::Day360, c.period), HasSubstr(c.message)) << c.what;
  // Without a period, the gap only drops its year.
  EXPECT_EQ(SelectNormalSteps(gap, Calendar::Standard, std::nullopt, "f", "v").yearCount, 9);
}

}  // namespace
}  // namespace orvalis::grid
