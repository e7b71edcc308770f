#pragma once
// Time as climate files write it: a number of days (hours, minutes, seconds)
// since a reference date, in one of the calendars of the CF conventions.
// Model calendars differ from the civil one: a 360-day year has twelve months
// of 30 days, a noleap year never has a 29 February, and the "standard"
// calendar is Julian before 15 October 1582 and Gregorian from then on. A
// date is always worked out in the file's own calendar, and so are the days
// of a month over which a rate is summed.

#include <cstdint>
#include <string_view>

namespace orvalis::grid {

enum class Calendar { Standard, ProlepticGregorian, Julian, NoLeap, AllLeap, Day360 };

// The calendar that a time variable's calendar attribute names, in any case:
// standard or gregorian (also when the attribute is missing, as the
// conventions say), proleptic_gregorian, julian, noleap or 365_day, all_leap
// or 366_day, 360_day. Throws IoError naming file and variable for any other.
Calendar ParseCalendar(std::string_view attribute, std::string_view file, std::string_view variable);

// The name the conventions give a calendar ("360_day").
const char* CalendarName(Calendar c);

// The days of month (1..12) of year in the calendar.
int DaysInMonth(int year, int month, Calendar c);

struct CfDate {
  int year = 0, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  friend bool operator==(const CfDate&, const CfDate&) = default;
};

// A time variable's units attribute, "days since 1900-1-1 00:00:00": the
// length of one unit in seconds and the reference date.
struct TimeUnits {
  std::int64_t seconds = 86400;
  CfDate since;
};

// Reads units as the conventions write them: days, hours, minutes or seconds
// (or their short and singular forms), "since", a date of year-month-day and
// optionally a time of day and a time zone of UTC. Throws IoError naming file
// and variable for months and years (whose length the conventions leave
// unclear), a zone other than UTC, and anything else.
TimeUnits ParseTimeUnits(std::string_view units, std::string_view file, std::string_view variable);

// The date that value units after the reference date falls on in the
// calendar, to the nearest second.
CfDate DateOf(double value, const TimeUnits& units, Calendar c);

}  // namespace orvalis::grid
