// Dates and month lengths in every CF calendar, against the table that
// cftime works out (tests/grid/cftime_dates.py), and the units and calendar
// names that are refused.

#include "grid/cf_time.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"

namespace orvalis::grid {
namespace {

using ::testing::HasSubstr;

std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
  return fields;
}

int toInt(const std::string& s) {
  int v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

TEST(CfTime, DatesAndMonthLengthsAgreeWithCftimeInEveryCalendar) {
  std::ifstream table(ORVALIS_GRID_FIXTURES "/cftime_dates.csv");
  ASSERT_TRUE(table) << "the calendar table is missing";
  int dates = 0, months = 0;
  for (std::string line; std::getline(table, line);) {
    const std::vector<std::string> f = fieldsOf(line);
    SCOPED_TRACE(line);
    const Calendar c = ParseCalendar(f[1], "table", "time");
    if (f[0] == "date") {
      ASSERT_EQ(f.size(), 10u);
      double value = 0;
      std::from_chars(f[3].data(), f[3].data() + f[3].size(), value);
      const CfDate expected{toInt(f[4]), toInt(f[5]), toInt(f[6]), toInt(f[7]), toInt(f[8]), toInt(f[9])};
      const CfDate got = DateOf(value, ParseTimeUnits(f[2], "table", "time"), c);
      EXPECT_EQ(got, expected) << got.year << "-" << got.month << "-" << got.day << " " << got.hour << ":"
                               << got.minute << ":" << got.second;
      ++dates;
    } else {
      ASSERT_EQ(f.size(), 5u);
      EXPECT_EQ(DaysInMonth(toInt(f[2]), toInt(f[3]), c), toInt(f[4]));
      ++months;
    }
  }
  // The table covers every calendar: six of them, in dates and months.
  EXPECT_GT(dates, 6 * 100);
  EXPECT_EQ(months, 6 * 9 * 12);
}

TEST(CfTime, CalendarNamesReadInAnyCaseAndTheMissingOneIsStandard) {
  const std::pair<const char*, Calendar> names[] = {
      {"", Calendar::Standard},        {"Gregorian", Calendar::Standard},     {"STANDARD", Calendar::Standard},
      {"proleptic_gregorian", Calendar::ProlepticGregorian},                  {"julian", Calendar::Julian},
      {"365_day", Calendar::NoLeap},   {"noleap", Calendar::NoLeap},          {"366_day", Calendar::AllLeap},
      {"all_leap", Calendar::AllLeap}, {" 360_day ", Calendar::Day360},
  };
  for (const auto& [name, calendar] : names) EXPECT_EQ(ParseCalendar(name, "f.nc", "time"), calendar) << name;
}

TEST(CfTime, UnknownCalendarsAndUnitsAreRefusedNamingFileAndVariable) {
  const std::pair<const char*, const char*> badUnits[] = {
      {"months since 1900-01-01", "a month or a year is no fixed length of time"},
      {"years since 0-1-1", "a month or a year is no fixed length of time"},
      {"fortnights since 1900-01-01", "\"fortnights\" is no length of time"},
      {"days after 1900-01-01", "not written as \"UNIT since DATE\""},
      {"days since 1900/01/01", "the reference date is not written year-month-day"},
      {"days since 1900-13-01", "the reference date is not written year-month-day"},
      {"hours since 1900-01-01 25:00", "the time of day is out of range"},
      {"hours since 1900-01-01 00:00 +05:00", "the time zone \"+05:00\" is not UTC"},
  };
  for (const auto& [units, why] : badUnits) {
    try {
      ParseTimeUnits(units, "tas.nc", "time");
      ADD_FAILURE() << units << " was read";
    } catch (const IoError& e) {
      EXPECT_THAT(e.what(), HasSubstr("tas.nc, variable time: the time units")) << units;
      EXPECT_THAT(e.what(), HasSubstr(why)) << units;
    }
  }
  EXPECT_THROW(ParseCalendar("lunar", "tas.nc", "time"), IoError);
  EXPECT_THROW(ParseCalendar("none", "tas.nc", "time"), IoError);
  // A file or variable named with control characters is shown quoted.
  try {
    ParseCalendar("lunar", "new\nline.nc", "ti\x01me");
    ADD_FAILURE() << "a lunar calendar was read";
  } catch (const IoError& e) {
    EXPECT_THAT(e.what(), ::testing::StartsWith("\"new\\nline.nc\", variable \"ti\\x01me\": the calendar \"lunar\""));
  }
}

}  // namespace
}  // namespace orvalis::grid
