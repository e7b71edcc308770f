// Units of a grid's variables as UDUNITS-2 reads them, made the models'
// units: every spelling a climatology writes, the units refused with the
// file and variable named, the decimals a shift keeps, and a rate summed over
// the days of each month in the file's own calendar.

#include "grid/grid_units.h"

#include <gtest/gtest.h>
#include <netcdf.h>

#include <clocale>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/constants.h"
#include "core/errors.h"
#include "core/format.h"
#include "grid/cf_time.h"
#include "grid/netcdf_reader.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using grid::Calendar;
using grid::ParseUnits;
using grid::Quantity;

constexpr double kLy = LANGWATTCONV;  // W m-2 per ly/day

double convert(Quantity q, const char* units, double value, int month = 1, Calendar c = Calendar::Standard) {
  return ParseUnits(q, units, "f.nc", "v").apply(value, month, c);
}

TEST(GridUnits, EveryUnitOfAQuantityConvertsToTheModelsUnit) {
  struct Case {
    Quantity q;
    const char* units;
    double value;
    int month;
    Calendar calendar;
    double expected;
  };
  const Case cases[] = {
      // Temperature, in degrees C.
      {Quantity::Temperature, "K", 273.15, 1, Calendar::Standard, 0.0},
      {Quantity::Temperature, "kelvin", 300, 1, Calendar::Standard, 26.85},
      {Quantity::Temperature, "degC", 12.5, 1, Calendar::Standard, 12.5},
      {Quantity::Temperature, " degrees_Celsius ", -3, 1, Calendar::Standard, -3},
      {Quantity::Temperature, "degrees Celsius", 12.5, 1, Calendar::Standard, 12.5},
      {Quantity::Temperature, "degree C", 4, 1, Calendar::Standard, 4},
      {Quantity::Temperature, "C", 4, 1, Calendar::Standard, 4},
      {Quantity::Temperature,
       "\xc2\xb0"
       "C",
       4, 1, Calendar::Standard, 4},
      {Quantity::Temperature, "degF", 53.6, 1, Calendar::Standard, 12},
      // Precipitation, in mm per month: rates over the month's days in its
      // calendar, totals per month as they are.
      {Quantity::Precipitation, "kg m-2 s-1", 1.0 / 86400, 1, Calendar::Standard, 31},
      {Quantity::Precipitation, "kg m**-2 s**-1", 1.0 / 86400, 2, Calendar::Standard, 28},
      {Quantity::Precipitation, "kg/m2/s", 1.0 / 86400, 4, Calendar::Standard, 30},
      {Quantity::Precipitation, "kg m-2 s-1", 1.0 / 86400, 1, Calendar::Day360, 30},
      {Quantity::Precipitation, "kg m-2 s-1", 1.0 / 86400, 2, Calendar::Day360, 30},
      {Quantity::Precipitation, "kg m-2 s-1", 1.0 / 86400, 2, Calendar::AllLeap, 29},
      {Quantity::Precipitation, "kg m-2 s-1", 1.0 / 86400, 2, Calendar::NoLeap, 28},
      {Quantity::Precipitation, "kg m-2 s-1", 1.0 / 86400, 2, Calendar::Julian, 28},
      {Quantity::Precipitation, "mm d-1", 2, 4, Calendar::Standard, 60},
      {Quantity::Precipitation, "mm/day", 2, 7, Calendar::ProlepticGregorian, 62},
      {Quantity::Precipitation, "m d-1", 0.002, 4, Calendar::Standard, 60},
      {Quantity::Precipitation, "inch/day", 1, 1, Calendar::Standard, 25.4 * 31},
      {Quantity::Precipitation, "mm/month", 45, 2, Calendar::Standard, 45},
      {Quantity::Precipitation, "mm/month", 45, 1, Calendar::Day360, 45},
      {Quantity::Precipitation, "mm month-1", 45, 2, Calendar::AllLeap, 45},
      {Quantity::Precipitation, "kg m-2 month-1", 45, 5, Calendar::Standard, 45},
      {Quantity::Precipitation, "cm/month", 4.5, 5, Calendar::Standard, 45},
      {Quantity::Precipitation, "mm", 45, 6, Calendar::Day360, 45},
      {Quantity::Precipitation, "kg m-2", 45, 6, Calendar::Standard, 45},
      // Radiation, in ly per day; J m-2 is a day's sum.
      {Quantity::Radiation, "W m-2", kLy * 300, 7, Calendar::Standard, 300},
      {Quantity::Radiation, "W m**-2", kLy * 300, 7, Calendar::Day360, 300},
      {Quantity::Radiation, "W/m2", kLy * 100, 7, Calendar::Standard, 100},
      {Quantity::Radiation, "J m-2", kLy * 86400 * 250, 7, Calendar::Standard, 250},
      {Quantity::Radiation, "kJ m-2 day-1", kLy * 86.4 * 200, 3, Calendar::Standard, 200},
      {Quantity::Radiation, "MJ m-2 d-1", kLy * 0.0864 * 200, 3, Calendar::Standard, 200},
      {Quantity::Radiation, "ly/day", 420, 3, Calendar::Standard, 420},
      {Quantity::Radiation, "langley/day", 420, 2, Calendar::Day360, 420},
      {Quantity::Radiation, "ly d-1", 420, 3, Calendar::Standard, 420},
      // Relative humidity in percent, cloudiness a fraction.
      {Quantity::Humidity, "%", 70, 1, Calendar::Standard, 70},
      {Quantity::Humidity, "percent", 70, 1, Calendar::Standard, 70},
      {Quantity::Humidity, "1", 0.7, 1, Calendar::Standard, 70},
      {Quantity::Humidity, "fraction", 0.7, 1, Calendar::Standard, 70},
      {Quantity::Cloud, "%", 40, 1, Calendar::Standard, 0.4},
      {Quantity::Cloud, "1", 0.4, 1, Calendar::Standard, 0.4},
      // Elevation in metres.
      {Quantity::Elevation, "m", 1200, 1, Calendar::Standard, 1200},
      {Quantity::Elevation, "metres", 1200, 1, Calendar::Standard, 1200},
      {Quantity::Elevation, "km", 1.2, 1, Calendar::Standard, 1200},
      {Quantity::Elevation, "ft", 1000, 1, Calendar::Standard, 304.8},
      // Coordinates in degrees, as they are.
      {Quantity::Latitude, "degrees_north", -45.5, 1, Calendar::Standard, -45.5},
      {Quantity::Latitude, "degree_N", 10, 1, Calendar::Standard, 10},
      {Quantity::Longitude, "degrees_east", 200, 1, Calendar::Standard, 200},
      {Quantity::Longitude, "degreesE", -10, 1, Calendar::Standard, -10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.units) + ", month " + std::to_string(c.month) + " of a " +
                 grid::CalendarName(c.calendar) + " calendar");
    EXPECT_NEAR(convert(c.q, c.units, c.value, c.month, c.calendar), c.expected, 1e-12 * std::fabs(c.expected) + 1e-12);
    EXPECT_TRUE(grid::IsUnitOf(c.q, c.units));
  }
}

// The program's one factor between W m-2 and ly per day, and none for what
// is already in the models' units: outputs stay as they were.
TEST(GridUnits, RadiationKeepsTheProgramsFactor) {
  EXPECT_EQ(ParseUnits(Quantity::Radiation, "W m-2", "f.nc", "v").scale, 1.0 / LANGWATTCONV);
  for (const char* units : {"ly/day", "langley/day"}) {
    const grid::UnitConversion c = ParseUnits(Quantity::Radiation, units, "f.nc", "v");
    EXPECT_EQ(c.scale, 1.0) << units;
    EXPECT_EQ(c.offset, 0.0) << units;
    EXPECT_FALSE(c.perDay) << units;
  }
  EXPECT_EQ(convert(Quantity::Temperature, "degC", 12.34), 12.34);
  EXPECT_EQ(convert(Quantity::Precipitation, "mm", 45.6), 45.6);
}

TEST(GridUnits, UnitsOfAnotherQuantityOrNoneAreRefusedNamingTheVariable) {
  struct Case {
    Quantity q;
    std::string_view units;
    const char* message;  // a part of it
  };
  const Case cases[] = {
      {Quantity::Temperature, "kg",
       "f.nc: variable v has units \"kg\", which are not a temperature unit Orvalis knows"},
      {Quantity::Temperature, "degrees_north", "has units \"degrees_north\", which are not a temperature unit"},
      {Quantity::Temperature, "furlongs per fortnight", "which are not a temperature unit Orvalis knows"},
      {Quantity::Temperature, "kelvins@@", "(UDUNITS-2 reads no unit in them)"},
      {Quantity::Temperature, std::string_view("K\0junk", 6), "(UDUNITS-2 reads no unit in them)"},
      {Quantity::Precipitation, "m", "has units \"m\", which are not a precipitation unit"},
      {Quantity::Precipitation, "m", "ERA5 gives a mean daily sum in m"},
      {Quantity::Precipitation, "inches", "has units \"inches\", which are not a precipitation unit"},
      {Quantity::Precipitation, "W m-2", "which are not a precipitation unit"},
      {Quantity::Precipitation, "kg m-3", "which are not a precipitation unit"},
      {Quantity::Radiation, "K", "which are not a radiation unit"},
      {Quantity::Radiation, "J", "which are not a radiation unit"},
      {Quantity::Humidity, "kg kg-1", "which are not a relative humidity unit"},
      {Quantity::Humidity, "degrees", "which are not a relative humidity unit"},
      {Quantity::Cloud, "radian", "which are not a cloudiness unit"},
      {Quantity::Elevation, "m2 s-2", "which are not an elevation unit"},
      {Quantity::Latitude, "degrees_east", "which are not a latitude unit"},
      {Quantity::Longitude, "degrees", "which are not a longitude unit"},
      {Quantity::Radiation, "", "f.nc: variable v has no units attribute; give it one of these units of a radiation"},
      {Quantity::Temperature, "  ", "f.nc: variable v has no units attribute"},
      {Quantity::Humidity, "", "has no units attribute"},
  };
  for (const Case& c : cases) {
    try {
      ParseUnits(c.q, c.units, "f.nc", "v");
      ADD_FAILURE() << Quoted(c.units) << " was taken";
    } catch (const IoError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_FALSE(grid::IsUnitOf(c.q, c.units)) << c.units;
  }
}

// A shift gives the decimals the value was written with (or the offset's,
// when it has more); a scaled conversion is plain arithmetic.
TEST(GridUnits, AShiftKeepsTheDecimalsOfTheValue) {
  // Without the rounding, 300 K would be 26.850000000000023 degrees C and
  // 285.16 K 12.010000000000048.
  ASSERT_NE(300 - 273.15, 26.85);
  struct Case {
    const char* units;
    double value;  // as read: a float is passed as its decimal
    double expected;
  };
  const Case cases[] = {
      {"K", 285.15, 12.0},  // the boundary of a biotemperature of 12 degrees C, and either side
      {"K", FloatDecimal(285.15f), 12.0},
      {"K", 285.16, 12.01},
      {"K", 285.14, 11.99},
      {"K", 273.15, 0.0},
      {"K", 273.16, 0.01},
      {"K", 300, 26.85},
      {"K", 285.1, 11.95},  // the offset's two decimals
      {"K", 250.123, -23.027},
      {"K", 0, -273.15},
      {"K", 285.149994, 11.999994},
      {"K", FloatDecimal(285.149994f), 12.0},  // the float of 285.15: it reads back as 285.15
      {"K", 229.05, -44.1},
      {"degC", 11.999999999999972, 11.999999999999972},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.units) + " " + std::to_string(c.value));
    EXPECT_EQ(convert(Quantity::Temperature, c.units, c.value), c.expected);
  }
  // The float as the library holds it, not as it was written: its shortest
  // double has 14 decimals, which the rounding keeps.
  EXPECT_NEAR(convert(Quantity::Temperature, "K", static_cast<double>(285.15f)), 12.0, 1e-5);
  EXPECT_NE(convert(Quantity::Temperature, "K", static_cast<double>(285.15f)), 12.0);
  // degF is scaled: no rounding to the value's one decimal.
  EXPECT_NEAR(convert(Quantity::Temperature, "degF", 53.7), (53.7 - 32) * 5 / 9, 1e-12);
  EXPECT_NE(convert(Quantity::Temperature, "degF", 53.7), 12.1);
}

TEST(GridUnits, AMonthOfANormalHasTheDaysOfItsCalendar) {
  struct Case {
    Calendar calendar;
    int january, february, april, year;
  };
  const Case cases[] = {
      {Calendar::Standard, 31, 28, 30, 365}, {Calendar::ProlepticGregorian, 31, 28, 30, 365},
      {Calendar::Julian, 31, 28, 30, 365},   {Calendar::NoLeap, 31, 28, 30, 365},
      {Calendar::AllLeap, 31, 29, 30, 366},  {Calendar::Day360, 30, 30, 30, 360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(grid::CalendarName(c.calendar));
    EXPECT_EQ(grid::DaysInNormalMonth(1, c.calendar), c.january);
    EXPECT_EQ(grid::DaysInNormalMonth(2, c.calendar), c.february);
    EXPECT_EQ(grid::DaysInNormalMonth(4, c.calendar), c.april);
    int year = 0;
    for (int m = 1; m <= 12; ++m) year += grid::DaysInNormalMonth(m, c.calendar);
    EXPECT_EQ(year, c.year);
  }
}

// Files open on several threads at once; UDUNITS is called under one lock.
TEST(GridUnits, UnitsAreReadOnManyThreadsAlike) {
  const std::vector<std::pair<Quantity, const char*>> units{{Quantity::Temperature, "K"},
                                                            {Quantity::Precipitation, "kg m-2 s-1"},
                                                            {Quantity::Radiation, "J m-2"},
                                                            {Quantity::Precipitation, "mm/month"},
                                                            {Quantity::Elevation, "km"}};
  std::vector<double> expected;
  for (const auto& [q, u] : units) expected.push_back(ParseUnits(q, u, "f.nc", "v").scale);
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < mismatches.size(); ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        const std::size_t k = (t + static_cast<std::size_t>(i)) % units.size();
        if (ParseUnits(units[k].first, units[k].second, "f.nc", "v").scale != expected[k]) ++mismatches[t];
      }
    });
  for (std::thread& t : threads) t.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
}

// --- A climatology in its own calendar ------------------------------------------------

void ok(int status) { ASSERT_EQ(status, NC_NOERR) << nc_strerror(status); }

// A grid of one row of two cells: pr in kg m-2 s-1 (a rate per month and
// cell), tas in K as float, orog; time has the calendar given (none: no
// attribute) or, with timeVariable false, no coordinate variable at all.
std::vector<double> writeClimatology(const std::string& path, std::optional<std::string> calendar,
                                     bool timeVariable = true) {
  std::vector<double> rates;  // month by cell
  for (int m = 0; m < 12; ++m)
    for (int c = 0; c < 2; ++c) rates.push_back((1.0 + m + 0.5 * c) * 1e-5);
  int nc = -1, time = -1, lat = -1, lon = -1;
  ok(nc_create(path.c_str(), NC_NETCDF4 | NC_CLOBBER, &nc));
  ok(nc_def_dim(nc, "time", 12, &time));
  ok(nc_def_dim(nc, "lat", 1, &lat));
  ok(nc_def_dim(nc, "lon", 2, &lon));
  const auto text = [&](int var, const char* name, const std::string& value) {
    ok(nc_put_att_text(nc, var, name, value.size(), value.data()));
  };
  int timeVar = -1, latVar = -1, lonVar = -1, pr = -1, tas = -1, orog = -1;
  if (timeVariable) {
    ok(nc_def_var(nc, "time", NC_DOUBLE, 1, &time, &timeVar));
    text(timeVar, "units", "days since 2000-01-01");
    if (calendar) text(timeVar, "calendar", *calendar);
  }
  ok(nc_def_var(nc, "lat", NC_DOUBLE, 1, &lat, &latVar));
  text(latVar, "units", "degrees_north");
  ok(nc_def_var(nc, "lon", NC_DOUBLE, 1, &lon, &lonVar));
  text(lonVar, "units", "degrees_east");
  const int grid3[] = {time, lat, lon}, grid2[] = {lat, lon};
  ok(nc_def_var(nc, "pr", NC_DOUBLE, 3, grid3, &pr));
  text(pr, "units", "kg m-2 s-1");
  ok(nc_def_var(nc, "tas", NC_FLOAT, 3, grid3, &tas));
  text(tas, "units", "K");
  ok(nc_def_var(nc, "orog", NC_DOUBLE, 2, grid2, &orog));
  text(orog, "units", "m");
  ok(nc_enddef(nc));
  std::vector<double> days(12);
  for (int m = 0; m < 12; ++m) days[static_cast<std::size_t>(m)] = 15 + 30 * m;
  if (timeVariable) ok(nc_put_var_double(nc, timeVar, days.data()));
  const double lats[] = {48.25}, lons[] = {10.0, 11.0}, elevations[] = {200, 300};
  ok(nc_put_var_double(nc, latVar, lats));
  ok(nc_put_var_double(nc, lonVar, lons));
  ok(nc_put_var_double(nc, pr, rates.data()));
  const std::vector<float> kelvin(24, 285.15f);
  ok(nc_put_var_float(nc, tas, kelvin.data()));
  ok(nc_put_var_double(nc, orog, elevations));
  ok(nc_close(nc));
  return rates;
}

grid::CellBlock readAll(const std::string& path) {
  grid::NetcdfGridReader reader(path, grid::DefaultVariableNames(), 0.5);
  grid::CellBlock block;
  reader.read(0, 1, 0, 2, block);
  return block;
}

TEST(GridUnits, ARateIsSummedOverTheDaysOfTheFilesCalendar) {
  struct Case {
    std::optional<std::string> calendar;  // none: no calendar attribute
    bool timeVariable;
    int days[12];
  };
  const Case cases[] = {
      {"360_day", true, {30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30}},
      {"noleap", true, {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}},
      {"366_day", true, {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}},
      {"Gregorian", true, {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}},
      {std::nullopt, true, {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}},
      {"360_day", false, {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}},  // no time variable: standard
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.calendar.value_or("no calendar") + (c.timeVariable ? "" : ", no time variable"));
    const std::string path = dir.file("pr.nc");
    const std::vector<double> rates = writeClimatology(path, c.calendar, c.timeVariable);
    const grid::CellBlock block = readAll(path);
    ASSERT_EQ(block.series[grid::kPr].size(), 24u);
    for (std::size_t cell = 0; cell < 2; ++cell)
      for (std::size_t m = 0; m < 12; ++m)
        EXPECT_DOUBLE_EQ(block.series[grid::kPr][cell * 12 + m], rates[m * 2 + cell] * 86400 * c.days[m])
            << "cell " << cell << ", month " << m + 1;
    // A temperature's months take no days; 285.15 K stored as float is 12.
    for (std::size_t k = 0; k < 24; ++k) EXPECT_EQ(block.series[grid::kTas][k], 12.0) << k;
  }
}

TEST(GridUnits, AnUnknownCalendarIsRefusedNamingTheFileAndTime) {
  test::TempDir dir;
  const std::string path = dir.file("lunar.nc");
  writeClimatology(path, "lunar");
  try {
    readAll(path);
    ADD_FAILURE() << "a lunar calendar was read";
  } catch (const IoError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("lunar.nc"), std::string::npos) << message;
    EXPECT_NE(message.find("variable time: the calendar \"lunar\""), std::string::npos) << message;
  }
}

// A program that sets the user's locale (QGIS does) may load the module
// under a decimal comma: the unit database and the numbers of units are
// still read with a point. ctest runs each test in a process of its own, so
// the database is read here for the first time, under the comma.
TEST(GridUnits, UnitsAreReadUnderADecimalCommaLocale) {
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8 locale on this machine";
  EXPECT_EQ(std::localeconv()->decimal_point, std::string(","));
  EXPECT_EQ(convert(Quantity::Temperature, "K", 273.15), 0.0);
  EXPECT_NEAR(convert(Quantity::Precipitation, "kg m-2 s-1", 0.001), 0.001 * 86400 * 31, 1e-9);
  EXPECT_NEAR(convert(Quantity::Precipitation, "0.001 m/month", 30), 30, 1e-9);
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace orvalis
