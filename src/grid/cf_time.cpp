#include "grid/cf_time.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "core/errors.h"
#include "core/format.h"

namespace orvalis::grid {

namespace {

std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

std::string_view trimmed(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar (the
// civil algorithm of Howard Hinnant: eras of 400 years of 146,097 days, years
// counted from March so that the leap day ends them).
std::int64_t gregorianDay(std::int64_t y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = floorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CfDate gregorianDate(std::int64_t n) {
  n += 719468;
  const std::int64_t era = floorDiv(n, 146097);
  const std::int64_t doe = n - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  CfDate date;
  date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  date.year = static_cast<int>(yoe + era * 400 + (date.month <= 2 ? 1 : 0));
  return date;
}

// The same for the Julian calendar, in eras of 4 years of 1461 days, counted
// so that Julian 5 October 1582 is Gregorian 15 October 1582.
std::int64_t julianDayUnshifted(std::int64_t y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = floorDiv(y, 4);
  const std::int64_t yoe = y - era * 4;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  return era * 1461 + yoe * 365 + doy;
}

const std::int64_t kJulianShift = gregorianDay(1582, 10, 15) - julianDayUnshifted(1582, 10, 5);
const std::int64_t kGregorianStart = gregorianDay(1582, 10, 15);

std::int64_t julianDay(std::int64_t y, int m, int d) { return julianDayUnshifted(y, m, d) + kJulianShift; }

CfDate julianDate(std::int64_t n) {
  n -= kJulianShift;
  const std::int64_t era = floorDiv(n, 1461);
  const std::int64_t doe = n - era * 1461;
  const std::int64_t yoe = doe == 1460 ? 3 : doe / 365;
  const std::int64_t doy = doe - yoe * 365;
  const std::int64_t mp = (5 * doy + 2) / 153;
  CfDate date;
  date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  date.year = static_cast<int>(yoe + era * 4 + (date.month <= 2 ? 1 : 0));
  return date;
}

constexpr std::array<int, 12> kNoLeapMonths{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr std::array<int, 12> kLeapMonths{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Calendars whose every year is alike: days counted from 1 January of year 0.
std::int64_t fixedYearDay(std::int64_t y, int m, int d, const std::array<int, 12>& months, int yearDays) {
  std::int64_t n = y * yearDays;
  for (int k = 0; k < m - 1; ++k) n += months[static_cast<std::size_t>(k)];
  return n + d - 1;
}

CfDate fixedYearDate(std::int64_t n, const std::array<int, 12>& months, int yearDays) {
  CfDate date;
  const std::int64_t y = floorDiv(n, yearDays);
  int rest = static_cast<int>(n - y * yearDays);
  date.year = static_cast<int>(y);
  date.month = 1;
  while (rest >= months[static_cast<std::size_t>(date.month - 1)]) rest -= months[static_cast<std::size_t>(date.month++ - 1)];
  date.day = rest + 1;
  return date;
}

constexpr std::array<int, 12> k360Months{30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30};

std::int64_t dayNumber(const CfDate& date, Calendar c) {
  switch (c) {
    case Calendar::Standard: {
      const std::int64_t g = gregorianDay(date.year, date.month, date.day);
      return g >= kGregorianStart ? g : julianDay(date.year, date.month, date.day);
    }
    case Calendar::ProlepticGregorian: return gregorianDay(date.year, date.month, date.day);
    case Calendar::Julian: return julianDay(date.year, date.month, date.day);
    case Calendar::NoLeap: return fixedYearDay(date.year, date.month, date.day, kNoLeapMonths, 365);
    case Calendar::AllLeap: return fixedYearDay(date.year, date.month, date.day, kLeapMonths, 366);
    case Calendar::Day360: return fixedYearDay(date.year, date.month, date.day, k360Months, 360);
  }
  return 0;
}

CfDate dateOfDay(std::int64_t n, Calendar c) {
  switch (c) {
    case Calendar::Standard: return n >= kGregorianStart ? gregorianDate(n) : julianDate(n);
    case Calendar::ProlepticGregorian: return gregorianDate(n);
    case Calendar::Julian: return julianDate(n);
    case Calendar::NoLeap: return fixedYearDate(n, kNoLeapMonths, 365);
    case Calendar::AllLeap: return fixedYearDate(n, kLeapMonths, 366);
    case Calendar::Day360: return fixedYearDate(n, k360Months, 360);
  }
  return {};
}

[[noreturn]] void badUnits(std::string_view file, std::string_view variable, std::string_view units,
                           const std::string& why) {
  throw IoError(Shown(file) + ", variable " + Shown(variable) + ": the time units " + Quoted(units) +
                " cannot be read: " + why);
}

// Reads a whole number at the front of text, with an optional minus sign.
bool takeInt(std::string_view& text, int& value) {
  const char* first = text.data();
  const auto [ptr, ec] = std::from_chars(first, first + text.size(), value);
  if (ec != std::errc() || ptr == first) return false;
  text.remove_prefix(static_cast<std::size_t>(ptr - first));
  return true;
}

bool takeChar(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

Calendar ParseCalendar(std::string_view attribute, std::string_view file, std::string_view variable) {
  const std::string name = AsciiLower(trimmed(attribute));
  if (name.empty() || name == "standard" || name == "gregorian") return Calendar::Standard;
  if (name == "proleptic_gregorian") return Calendar::ProlepticGregorian;
  if (name == "julian") return Calendar::Julian;
  if (name == "noleap" || name == "365_day") return Calendar::NoLeap;
  if (name == "all_leap" || name == "366_day") return Calendar::AllLeap;
  if (name == "360_day") return Calendar::Day360;
  throw IoError(Shown(file) + ", variable " + Shown(variable) + ": the calendar " + Quoted(attribute) +
                " is none that this program knows (standard, gregorian, proleptic_gregorian, julian, noleap, "
                "365_day, all_leap, 366_day, 360_day)");
}

const char* CalendarName(Calendar c) {
  switch (c) {
    case Calendar::Standard: return "standard";
    case Calendar::ProlepticGregorian: return "proleptic_gregorian";
    case Calendar::Julian: return "julian";
    case Calendar::NoLeap: return "noleap";
    case Calendar::AllLeap: return "all_leap";
    case Calendar::Day360: return "360_day";
  }
  return "";
}

int DaysInMonth(int year, int month, Calendar c) {
  const auto m = static_cast<std::size_t>(month - 1);
  switch (c) {
    case Calendar::NoLeap: return kNoLeapMonths[m];
    case Calendar::AllLeap: return kLeapMonths[m];
    case Calendar::Day360: return 30;
    default: {
      // The days until the first of the next month, which also counts the ten
      // days that the standard calendar leaves out of October 1582.
      const CfDate first{year, month, 1};
      const CfDate next{month == 12 ? year + 1 : year, month == 12 ? 1 : month + 1, 1};
      return static_cast<int>(dayNumber(next, c) - dayNumber(first, c));
    }
  }
}

TimeUnits ParseTimeUnits(std::string_view units, std::string_view file, std::string_view variable) {
  const std::string text = AsciiLower(trimmed(units));
  const std::size_t since = text.find(" since ");
  if (since == std::string::npos) badUnits(file, variable, units, "they are not written as \"UNIT since DATE\"");
  const std::string unit(trimmed(std::string_view(text).substr(0, since)));
  TimeUnits out;
  if (unit == "days" || unit == "day" || unit == "d")
    out.seconds = 86400;
  else if (unit == "hours" || unit == "hour" || unit == "h" || unit == "hr" || unit == "hrs")
    out.seconds = 3600;
  else if (unit == "minutes" || unit == "minute" || unit == "min" || unit == "mins")
    out.seconds = 60;
  else if (unit == "seconds" || unit == "second" || unit == "s" || unit == "sec" || unit == "secs")
    out.seconds = 1;
  else if (unit == "months" || unit == "month" || unit == "years" || unit == "year")
    badUnits(file, variable, units, "a month or a year is no fixed length of time; days, hours, minutes or seconds are");
  else
    badUnits(file, variable, units, "the unit " + Quoted(unit) + " is no length of time");

  std::string_view rest = trimmed(std::string_view(text).substr(since + 7));
  CfDate& d = out.since;
  if (!takeInt(rest, d.year) || !takeChar(rest, '-') || !takeInt(rest, d.month) || !takeChar(rest, '-') ||
      !takeInt(rest, d.day) || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31)
    badUnits(file, variable, units, "the reference date is not written year-month-day");
  if (!rest.empty() && (rest.front() == ' ' || rest.front() == 't')) {
    rest = trimmed(rest.substr(1));
    if (!rest.empty() && rest.front() >= '0' && rest.front() <= '9') {
      double seconds = 0;
      if (!takeInt(rest, d.hour) || !takeChar(rest, ':') || !takeInt(rest, d.minute))
        badUnits(file, variable, units, "the time of day is not written hours:minutes:seconds");
      if (takeChar(rest, ':')) {
        const char* first = rest.data();
        const auto [ptr, ec] = std::from_chars(first, first + rest.size(), seconds);
        if (ec != std::errc() || ptr == first) badUnits(file, variable, units, "the seconds of the time of day");
        rest.remove_prefix(static_cast<std::size_t>(ptr - first));
      }
      d.second = static_cast<int>(std::lround(seconds));
      if (d.hour < 0 || d.hour > 23 || d.minute < 0 || d.minute > 59 || seconds < 0 || seconds >= 61)
        badUnits(file, variable, units, "the time of day is out of range");
    }
  }
  // A time zone may follow: only UTC, which every climate file uses.
  const std::string_view zone = trimmed(rest);
  if (!(zone.empty() || zone == "z" || zone == "utc" || zone == "gmt" || zone == "+00:00" || zone == "-00:00" ||
        zone == "+0000" || zone == "+00" || zone == "+0:00" || zone == "00:00" || zone == "0"))
    badUnits(file, variable, units, "the time zone " + Quoted(zone) + " is not UTC");
  return out;
}

CfDate DateOf(double value, const TimeUnits& units, Calendar c) {
  const std::int64_t sinceSeconds =
      std::int64_t{units.since.hour} * 3600 + std::int64_t{units.since.minute} * 60 + units.since.second;
  const std::int64_t total = std::llround(value * static_cast<double>(units.seconds)) + sinceSeconds;
  const std::int64_t days = floorDiv(total, 86400);
  const std::int64_t secondOfDay = total - days * 86400;
  CfDate date = dateOfDay(dayNumber(units.since, c) + days, c);
  date.hour = static_cast<int>(secondOfDay / 3600);
  date.minute = static_cast<int>(secondOfDay % 3600 / 60);
  date.second = static_cast<int>(secondOfDay % 60);
  return date;
}

}  // namespace orvalis::grid
