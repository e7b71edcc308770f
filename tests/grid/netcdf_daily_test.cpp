// Daily series as CMIP's day tables give them (tas, tasmax, tasmin in K, pr
// in kg m-2 s-1, in every CF calendar) reduced to monthly normals: means of
// the days, the precipitation's sums, and each month's highest maximum and
// lowest minimum, worked out here from the values written; the cells then run
// as sites of those normals.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "grid/netcdf_reader.h"
#include "series_fixtures.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using test::NcFile;
using test::NcVar;

// The days of a month in a CF calendar, as the calendars are defined (the
// years here are past 1582, where standard is Gregorian).
int monthDays(const std::string& calendar, int year, int month) {
  static constexpr int kCommon[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (calendar == "360_day") return 30;
  if (month != 2) return kCommon[month - 1];
  const bool gregorianLeap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  const bool leap = calendar == "all_leap"                          ? true
                    : calendar == "noleap" || calendar == "365_day" ? false
                    : calendar == "julian"                          ? year % 4 == 0
                                                                    : gregorianLeap;
  return leap ? 29 : 28;
}

constexpr int kFirstYear = 2003, kYears = 3;  // 2004 is a leap year but in noleap and 360_day
const std::vector<double> kLat = {52.25, -12.75}, kLon = {10.25, 11.25, 12.25};
constexpr double kOffset[6] = {-2, 4, 9, 24, 26, 18};    // degrees C, per cell
constexpr double kSeason[6] = {11, 9, 7, -2, -1.5, -6};  // half the annual range, degrees C
constexpr double kRain[6] = {1.5, 0.4, 2.5, 8, 3, 0.2};  // mm a day, mean
constexpr double kElevation[6] = {120, 850, 15, 40, 300, 1650};

// One day of a cell: mean, maximum and minimum temperature (degrees C) and
// the day's precipitation (mm), varying from day to day and year to year.
struct Day {
  double tas, tasmax, tasmin, pr;
};
Day dayOf(std::size_t cell, int year, int month, int day) {
  const double c = static_cast<double>(cell), d = day, y = year - kFirstYear;
  const double tas = kOffset[cell] - kSeason[cell] * std::cos(2 * std::numbers::pi * (month - 0.5) / 12) +
                     2.5 * std::sin(0.9 * d + c) + 0.7 * y;
  return {tas, tas + 4 + 3 * std::fabs(std::sin(1.7 * d + y)), tas - 5 - 2 * std::fabs(std::cos(1.3 * d + c)),
          kRain[cell] * (1 + std::sin(2 * std::numbers::pi * month / 12 + c)) * (day % 3 == 0 ? 2.5 : 0.25)};
}

// Years kFirstYear on of every day in calendar, as a CMIP day file holds
// them, with the dates of its steps.
NcFile dailyFile(const std::string& calendar, bool extremes = true) {
  NcFile f;
  f.lat = kLat;
  f.lon = kLon;
  f.calendar = calendar;
  f.timeUnits = "days since 2003-01-01 00:00:00";
  NcVar tas{"tas", "K", {}}, tasmax{"tasmax", "K", {}}, tasmin{"tasmin", "K", {}}, pr{"pr", "kg m-2 s-1", {}};
  double t = 0.5;  // noon
  for (int y = kFirstYear; y < kFirstYear + kYears; ++y)
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= monthDays(calendar, y, m); ++d, t += 1) {
        f.time.push_back(t);
        for (std::size_t cell = 0; cell < 6; ++cell) {
          const Day day = dayOf(cell, y, m, d);
          tas.values.push_back(day.tas + 273.15);
          tasmax.values.push_back(day.tasmax + 273.15);
          tasmin.values.push_back(day.tasmin + 273.15);
          pr.values.push_back(day.pr / 86400);
        }
      }
  f.vars = {tas, pr};
  if (extremes) f.vars.insert(f.vars.end(), {tasmax, tasmin});
  f.vars.push_back({"orog", "m", std::vector<double>(kElevation, kElevation + 6), false});
  return f;
}

// The sites of the cells with the normals of years [first, last] worked out
// from the days: monthly means, sums and extremes, averaged over the years.
std::vector<SiteRecord> sitesOf(const std::string& calendar, int first, int last) {
  std::vector<SiteRecord> sites(6);
  for (std::size_t cell = 0; cell < 6; ++cell) {
    SiteRecord& s = sites[cell];
    s.SITENAME = "cell " + std::to_string(cell);
    s.LAT = kLat[cell / 3];
    s.LON = kLon[cell % 3];
    s.ELEV = kElevation[cell];
    const double years = last - first + 1;
    for (int m = 1; m <= 12; ++m) {
      double mean = 0, max = 0, min = 0, sum = 0;
      for (int y = first; y <= last; ++y) {
        const int days = monthDays(calendar, y, m);
        double t = 0, hi = -1e9, lo = 1e9;
        for (int d = 1; d <= days; ++d) {
          const Day day = dayOf(cell, y, m, d);
          t += day.tas;
          hi = std::max(hi, day.tasmax);
          lo = std::min(lo, day.tasmin);
          sum += day.pr;
        }
        mean += t / days;
        max += hi;
        min += lo;
      }
      s.MT[m] = mean / years;
      s.MXT[m] = max / years;
      s.MNT[m] = min / years;
      s.MPR[m] = sum / years;
    }
  }
  return sites;
}

// Every calendar of the conventions: the normals of each cell, read from
// the file, are those worked out from its days, and the cells classify as
// sites of those normals do.
TEST(DailySeries, NormalsAndAbsoluteExtremesAreThoseOfTheDays) {
  struct Case {
    const char* calendar;
    std::optional<grid::Period> period;
    int first, last;
    const char* recorded;  // normals_period
  };
  const Case cases[] = {
      {"360_day", std::nullopt, 2003, 2005, "2003-2005"},
      {"noleap", grid::Period{2004, 2005}, 2004, 2005, "2004-2005"},
      {"365_day", std::nullopt, 2003, 2005, "2003-2005"},
      {"standard", grid::Period{2003, 2004}, 2003, 2004, "2003-2004"},
      {"proleptic_gregorian", std::nullopt, 2003, 2005, "2003-2005"},
      {"julian", std::nullopt, 2003, 2005, "2003-2005"},
      {"all_leap", std::nullopt, 2003, 2005, "2003-2005"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.calendar);
    test::TempDir dir;
    test::WriteNc(dir.file("day.nc"), dailyFile(c.calendar));
    const std::vector<SiteRecord> sites = sitesOf(c.calendar, c.first, c.last);

    // The block of normals, 12 per cell.
    grid::NetcdfGridReader reader(dir.file("day.nc"), grid::DefaultVariableNames(), 0.5, 8192, c.period);
    EXPECT_EQ(reader.normalsPeriod(), c.recorded);
    EXPECT_EQ(reader.unusedVariables(), std::vector<std::string>{});
    grid::CellBlock block;
    reader.read(0, 2, 0, 3, block);
    const struct {
      Input input;
      Monthly SiteRecord::*series;
      double tolerance;
    } series[] = {{kTas, &SiteRecord::MT, 1e-9},
                  {kTxx, &SiteRecord::MXT, 1e-9},
                  {kTnn, &SiteRecord::MNT, 1e-9},
                  {kPr, &SiteRecord::MPR, 1e-9}};
    for (std::size_t cell = 0; cell < 6; ++cell) {
      ASSERT_EQ(block.site[cell], 1);
      EXPECT_EQ(block.elev[cell], kElevation[cell]);
      for (const auto& s : series)
        for (int m = 1; m <= 12; ++m)
          EXPECT_NEAR(block.series[s.input][cell * 12 + static_cast<std::size_t>(m - 1)], (sites[cell].*s.series)[m],
                      s.tolerance * std::max(1.0, std::fabs((sites[cell].*s.series)[m])))
              << InputOf(s.input).key << " cell " << cell << " month " << m;
    }

    // The maps are those of the sites.
    const GridSummary summary =
        test::RunGridOn({dir.file("day.nc")}, dir.file("out.nc"), grid::DefaultVariableNames(), c.period);
    EXPECT_EQ(summary.sites, 6u);
    DataFlags flags;
    flags.RADDATA = flags.RHDATA = 1;
    EXPECT_GT(test::ExpectCellsAre(dir.file("out.nc"), sites, flags), 30);
    EXPECT_EQ(test::GlobalNcText(dir.file("out.nc"), "normals_period"), c.recorded);
  }
}

// tasmax and tasmin are the absolute extremes only as days: a monthly
// series' or normals' tasmax is the mean of the daily maxima, which no model
// may take for the absolute maximum, so they are left unused there. Named
// with --var they are what the user says.
TEST(DailySeries, TasmaxAndTasminAreAbsoluteExtremesOnlyAsDays) {
  test::TempDir dir;
  NcFile monthly;
  monthly.lat = kLat;
  monthly.lon = kLon;
  monthly.timeUnits = "days since 2003-01-01";
  monthly.calendar = "noleap";
  for (int y = 0; y < 2; ++y)
    for (int m = 0; m < 12; ++m) monthly.time.push_back(365.0 * y + 30.0 * m + 15);
  const auto series = [](double base) {
    std::vector<double> v;
    for (int step = 0; step < 24; ++step)
      for (std::size_t cell = 0; cell < 6; ++cell) v.push_back(base + static_cast<double>(step % 12));
    return v;
  };
  monthly.vars = {{"tas", "degC", series(5)},
                  {"tasmax", "degC", series(11)},
                  {"tasmin", "degC", series(-1)},
                  {"orog", "m", std::vector<double>(6, 100.0), false}};
  test::WriteNc(dir.file("monthly.nc"), monthly);
  NcFile normals = monthly;
  normals.time.resize(12);
  for (NcVar& v : normals.vars)
    if (v.timed) v.values.resize(12 * 6);
  test::WriteNc(dir.file("normals.nc"), normals);
  for (const char* file : {"monthly.nc", "normals.nc"}) {
    SCOPED_TRACE(file);
    grid::NetcdfGridReader reader(dir.file(file), grid::DefaultVariableNames(), 0.5);
    EXPECT_FALSE(reader.provided(kTxx));
    EXPECT_FALSE(reader.provided(kTnn));
    EXPECT_EQ(reader.unusedVariables(), (std::vector<std::string>{"tasmax (units degC)", "tasmin (units degC)"}));
    grid::VariableNames names = grid::DefaultVariableNames();
    names[kTxx] = "tasmax";
    names[kTnn] = "tasmin";
    grid::NetcdfGridReader named(dir.file(file), names, 0.5);
    EXPECT_TRUE(named.provided(kTxx));
    EXPECT_EQ(named.unusedVariables(), std::vector<std::string>{});
  }
  // A daily file with only one of the two reads neither.
  NcFile day = dailyFile("noleap");
  day.vars.erase(day.vars.begin() + 3);  // tasmin
  test::WriteNc(dir.file("day.nc"), day);
  grid::NetcdfGridReader reader(dir.file("day.nc"), grid::DefaultVariableNames(), 0.5);
  EXPECT_FALSE(reader.provided(kTxx));
  EXPECT_EQ(reader.unusedVariables(), std::vector<std::string>{"tasmax (units K)"});
}

// A day missing from the time axis in the period is an error naming it;
// without a period the normals are those of the complete years. A day
// without a value at a cell makes that cell no site.
TEST(DailySeries, AMissingDayLeavesTheYearOrTheCellOut) {
  test::TempDir dir;
  NcFile f = dailyFile("noleap", false);
  // 2004-02-10 (day 365 + 31 + 9) left out of the time axis.
  const std::size_t gone = 365 + 31 + 9;
  f.time.erase(f.time.begin() + static_cast<std::ptrdiff_t>(gone));
  for (NcVar& v : f.vars)
    if (v.timed)
      v.values.erase(v.values.begin() + static_cast<std::ptrdiff_t>(gone * 6),
                     v.values.begin() + static_cast<std::ptrdiff_t>(gone * 6 + 6));
  test::WriteNc(dir.file("gap.nc"), f);
  const std::string failure = test::GridFailure({dir.file("gap.nc")}, dir.file("out.nc"), grid::DefaultVariableNames(),
                                                grid::Period{2003, 2004});
  EXPECT_THAT(failure, ::testing::HasSubstr("gap.nc, variable tas: 2004-02 has 27 of its 28 days"));
  {
    grid::NetcdfGridReader reader(dir.file("gap.nc"), grid::DefaultVariableNames(), 0.5);
    EXPECT_EQ(reader.normalsPeriod(), "2003-2005 (its 2 complete years)");
  }

  NcFile hole = dailyFile("noleap", false);
  hole.vars[1].values[(400 * 2 + 1) * 3 + 2] = test::kNcFill;  // pr, 400th day, second row, third column
  test::WriteNc(dir.file("hole.nc"), hole);
  grid::NetcdfGridReader reader(dir.file("hole.nc"), grid::DefaultVariableNames(), 0.5);
  grid::CellBlock block;
  reader.read(0, 2, 0, 3, block);
  EXPECT_EQ(block.site, (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 0}));
  // Outside the period it does not matter.
  grid::NetcdfGridReader later(dir.file("hole.nc"), grid::DefaultVariableNames(), 0.5, 8192, grid::Period{2005, 2005});
  later.read(0, 2, 0, 3, block);
  EXPECT_EQ(block.site, (std::vector<std::uint8_t>(6, 1)));
}

// The steps [from, to) of the variables of f named in vars (the elevation
// being a map, whole).
NcFile slice(const NcFile& f, std::size_t from, std::size_t to, const std::vector<std::string>& vars) {
  NcFile out = f;
  out.time.assign(f.time.begin() + static_cast<std::ptrdiff_t>(from), f.time.begin() + static_cast<std::ptrdiff_t>(to));
  out.vars.clear();
  for (const NcVar& v : f.vars) {
    if (std::find(vars.begin(), vars.end(), v.name) == vars.end()) continue;
    NcVar part = v;
    if (v.timed)
      part.values.assign(v.values.begin() + static_cast<std::ptrdiff_t>(from * 6),
                         v.values.begin() + static_cast<std::ptrdiff_t>(to * 6));
    out.vars.push_back(part);
  }
  if (std::none_of(out.vars.begin(), out.vars.end(), [](const NcVar& v) { return v.timed; })) out.time.clear();
  return out;
}

// CMIP's files: one per variable, each split into spans of years; the
// extremes come from the daily tasmax and tasmin files as from one file.
TEST(DailySeries, FilesPerVariableAndSpanRunAsOneFile) {
  test::TempDir dir;
  const NcFile all = dailyFile("360_day");
  test::WriteNc(dir.file("all.nc"), all);
  const std::size_t days = all.time.size(), twoYears = 720;
  std::vector<std::string> files;
  for (const char* name : {"tas", "pr", "tasmax", "tasmin"}) {
    const std::string early = dir.file(std::string(name) + "_day_20030101-20041230.nc"),
                      late = dir.file(std::string(name) + "_day_20050101-20051230.nc");
    test::WriteNc(early, slice(all, 0, twoYears, {name}));
    test::WriteNc(late, slice(all, twoYears, days, {name}));
    files.insert(files.end(), {late, early});
  }
  files.push_back(dir.file("orog_fx.nc"));
  test::WriteNc(files.back(), slice(all, 0, 0, {"orog"}));
  test::RunGridOn({dir.file("all.nc")}, dir.file("one.nc"));
  const GridSummary summary = test::RunGridOn(files, dir.file("set.nc"));
  EXPECT_EQ(summary.sites, 6u);
  EXPECT_EQ(summary.unusedVariables, std::vector<std::string>{});
  for (const std::string& entry : summary.entriesNotRun)
    EXPECT_THAT(entry, ::testing::Not(::testing::HasSubstr("absolute")));
  for (const OutputField* field : SelectedFields(kDefaultModels))
    EXPECT_EQ(test::ReadNcValues(dir.file("set.nc"), field->name), test::ReadNcValues(dir.file("one.nc"), field->name))
        << field->name;
  EXPECT_EQ(test::GlobalNcText(dir.file("set.nc"), "normals_period"), "2003-2005");
}

}  // namespace
}  // namespace orvalis
