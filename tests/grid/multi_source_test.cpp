// A grid over several NetCDF files, as data sets ship it: a file per
// variable (CRU TS) or per year (TerraClimate), the elevation apart. The set
// runs as the one file holding the same values would; files that do not make
// one grid fail naming both.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "grid/netcdf_reader.h"
#include "run/outputs.h"
#include "series_fixtures.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using test::NcFile;
using test::NcVar;

// Days from 1900-01-01 to a date of the Gregorian calendar (H. Hinnant's
// days_from_civil), to date monthly steps as CRU TS does.
long daysSince1900(int y, int m, int d) {
  const auto civil = [](int y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
  };
  return civil(y, m, d) - civil(1900, 1, 1);
}

const std::vector<double> kLat = {48.25, -3.75}, kLon = {10.25, 11.25, 12.25};
constexpr double kElevation[6] = {300, 1200, 40, 60, 90, 15};

// Monthly temperature (degrees C) and precipitation (mm in the month) of a
// cell, different every year.
double tmpOf(std::size_t cell, int y, int m) {
  const double summer = cell < 3 ? 1 : -0.15;
  return 8 + 3.0 * static_cast<double>(cell) - 9 * summer * std::cos(2 * M_PI * (m - 0.5) / 12) + 0.8 * (y - 2001);
}
double preOf(std::size_t cell, int y, int m) {
  return (20 + 30.0 * static_cast<double>(cell)) * (1.2 + std::sin(m + static_cast<double>(cell))) *
         (1 + 0.3 * (y - 2001));
}

// The months [from, to] (year * 12 + month - 1) of the given variables, as
// CRU TS writes them (tmp in degrees Celsius, pre in mm/month), with the
// elevation when asked.
NcFile monthly(int from, int to, const std::vector<std::string>& vars, bool orog = false) {
  NcFile f;
  f.lat = kLat;
  f.lon = kLon;
  f.calendar = "gregorian";
  for (int k = from; k <= to; ++k) f.time.push_back(static_cast<double>(daysSince1900(k / 12, k % 12 + 1, 16)));
  for (const std::string& name : vars) {
    // TerraClimate's mean daily maximum and minimum about CRU's mean.
    const double spread = name == "tmax" ? 4.5 : name == "tmin" ? -4.5 : 0;
    const bool temperature = name == "tmp" || spread != 0;
    NcVar v{name, temperature ? "degrees Celsius" : "mm/month", {}};
    for (int k = from; k <= to; ++k)
      for (std::size_t cell = 0; cell < 6; ++cell)
        v.values.push_back(temperature ? tmpOf(cell, k / 12, k % 12 + 1) + spread : preOf(cell, k / 12, k % 12 + 1));
    f.vars.push_back(v);
  }
  if (orog) f.vars.push_back({"elevation", "m", std::vector<double>(kElevation, kElevation + 6), false});
  return f;
}
NcFile elevationFile() {
  NcFile f = monthly(0, -1, {}, true);
  f.time.clear();
  return f;
}
constexpr int kJan(int year) { return year * 12; }
constexpr int kDec(int year) { return year * 12 + 11; }

grid::VariableNames cruNames() {
  grid::VariableNames names = grid::DefaultVariableNames();
  names[kTas] = "tmp";
  names[kPr] = "pre";
  names[kOrog] = "elevation";
  return names;
}

// Every map of the default models in a and b, value for value.
void expectSameMaps(const std::string& a, const std::string& b) {
  for (const OutputField* field : SelectedFields(kDefaultModels))
    EXPECT_EQ(test::ReadNcValues(a, field->name), test::ReadNcValues(b, field->name)) << field->name;
}

// A file per variable and one per year give the maps of the one file that
// holds it all, in any order of the files, with and without a period.
TEST(MultiSource, FilesPerVariableOrYearRunAsOneFile) {
  test::TempDir dir;
  const auto path = [&](const std::string& name) { return dir.file(name); };
  test::WriteNc(path("all.nc"), monthly(kJan(2001), kDec(2003), {"tmp", "pre"}, true));
  test::WriteNc(path("cru.tmp.dat.nc"), monthly(kJan(2001), kDec(2003), {"tmp"}));
  test::WriteNc(path("cru.pre.dat.nc"), monthly(kJan(2001), kDec(2003), {"pre"}));
  test::WriteNc(path("elevation.nc"), elevationFile());
  for (int y = 2001; y <= 2003; ++y) {
    test::WriteNc(path("tmp_" + std::to_string(y) + ".nc"), monthly(kJan(y), kDec(y), {"tmp"}));
    test::WriteNc(path("pre_" + std::to_string(y) + ".nc"), monthly(kJan(y), kDec(y), {"pre"}));
  }
  // A span of years per file, as CMIP splits a series.
  test::WriteNc(path("both_2001-2002.nc"), monthly(kJan(2001), kDec(2002), {"tmp", "pre"}));
  test::WriteNc(path("both_2003.nc"), monthly(kJan(2003), kDec(2003), {"tmp", "pre"}, true));

  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::optional<grid::Period> period;
  };
  const Case cases[] = {
      {"per variable", {"cru.tmp.dat.nc", "cru.pre.dat.nc", "elevation.nc"}, std::nullopt},
      {"per variable, elevation first", {"elevation.nc", "cru.pre.dat.nc", "cru.tmp.dat.nc"}, grid::Period{2002, 2003}},
      {"per year",
       {"tmp_2001.nc", "tmp_2002.nc", "tmp_2003.nc", "pre_2001.nc", "pre_2002.nc", "pre_2003.nc", "elevation.nc"},
       std::nullopt},
      {"per year, shuffled",
       {"pre_2003.nc", "tmp_2002.nc", "elevation.nc", "pre_2001.nc", "tmp_2003.nc", "tmp_2001.nc", "pre_2002.nc"},
       grid::Period{2001, 2002}},
      {"per span of years", {"both_2003.nc", "both_2001-2002.nc"}, std::nullopt},
      {"a year of files per year", {"tmp_2002.nc", "pre_2002.nc", "elevation.nc"}, grid::Period{2002, 2002}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> files;
    for (const std::string& f : c.files) files.push_back(path(f));
    const std::string period = c.period ? std::to_string(c.period->first) + "-" + std::to_string(c.period->last) : "";
    test::RunGridOn({path("all.nc")}, path("one-" + period + ".nc"), cruNames(), c.period);
    const GridSummary summary = test::RunGridOn(files, path("set.nc"), cruNames(), c.period);
    EXPECT_EQ(summary.sites, 6u);
    EXPECT_EQ(summary.unusedVariables, std::vector<std::string>{});
    expectSameMaps(path("set.nc"), path("one-" + period + ".nc"));
    EXPECT_EQ(test::GlobalNcText(path("set.nc"), "normals_period"), c.period ? period : "2001-2003");
    std::filesystem::remove(path("set.nc"));
  }
}

// TerraClimate as published: a file per variable and year, with no mean
// temperature. The preset is found from the set, and the mean temperature
// derived from the daily extremes of files of their own, as from one file.
TEST(MultiSource, TerraClimateSetDerivesTheMeanTemperatureAcrossFiles) {
  test::TempDir dir;
  const auto path = [&](const std::string& name) { return dir.file(name); };
  test::WriteNc(path("terraclimate.nc"), monthly(kJan(2001), kDec(2002), {"tmax", "tmin", "ppt"}, true));
  std::vector<std::string> files{path("elevation.nc")};
  test::WriteNc(files.back(), elevationFile());
  for (int y = 2001; y <= 2002; ++y)
    for (const char* var : {"ppt", "tmax", "tmin"}) {
      files.push_back(path(std::string("TerraClimate_") + var + "_" + std::to_string(y) + ".nc"));
      test::WriteNc(files.back(), monthly(kJan(y), kDec(y), {var}));
    }
  grid::VariableNames names = grid::DefaultVariableNames();
  names[kOrog] = "elevation";
  test::RunGridOn({path("terraclimate.nc")}, path("one.nc"), names);
  const GridSummary summary = test::RunGridOn(files, path("set.nc"), names);
  EXPECT_EQ(summary.sites, 6u);
  expectSameMaps(path("set.nc"), path("one.nc"));
  EXPECT_EQ(test::GlobalNcText(path("set.nc"), "source_preset"), "terraclimate");
  EXPECT_THAT(test::GlobalNcText(path("set.nc"), "derived_inputs"), testing::HasSubstr("tas = (tmax + tmin) / 2"));
  // The mean temperature is the mean of the extremes, as a site would have it.
  const std::vector<double> mean = test::ReadNcValues(path("set.nc"), "mean_temperature");
  double expected = 0;
  for (int y = 2001; y <= 2002; ++y)
    for (int m = 1; m <= 12; ++m) expected += tmpOf(0, y, m) / 24;
  EXPECT_NEAR(mean.at(0), expected, 1e-4);
}

// Files that do not make one grid, or one series, fail naming the files
// and what is wrong.
TEST(MultiSource, FilesThatMakeNoOneGridFailNamingThem) {
  test::TempDir dir;
  const auto path = [&](const std::string& name) { return dir.file(name); };
  test::WriteNc(path("tmp.nc"), monthly(kJan(2001), kDec(2003), {"tmp"}));
  test::WriteNc(path("pre.nc"), monthly(kJan(2001), kDec(2003), {"pre"}));
  test::WriteNc(path("elevation.nc"), elevationFile());
  {
    NcFile wide = monthly(kJan(2001), kDec(2003), {"pre"});
    wide.lon.push_back(13.25);
    for (NcVar& v : wide.vars) {
      std::vector<double> values;
      for (std::size_t k = 0; k < v.values.size(); ++k) {
        values.push_back(v.values[k]);
        if (k % 3 == 2) values.push_back(v.values[k]);
      }
      v.values = values;
    }
    test::WriteNc(path("wide.nc"), wide);
  }
  {
    NcFile flipped = monthly(kJan(2001), kDec(2003), {"pre"});
    flipped.lat = {kLat[1], kLat[0]};
    test::WriteNc(path("flipped.nc"), flipped);
    NcFile shifted = monthly(kJan(2001), kDec(2003), {"pre"});
    shifted.lon[1] = 11.5;
    test::WriteNc(path("shifted.nc"), shifted);
    NcFile noleap = monthly(kJan(2001), kDec(2001), {"tmp"});
    noleap.calendar = "noleap";
    test::WriteNc(path("tmp_2001_noleap.nc"), noleap);
  }
  test::WriteNc(path("tmp_2001.nc"), monthly(kJan(2001), kDec(2001), {"tmp"}));
  test::WriteNc(path("tmp_2002.nc"), monthly(kJan(2002), kDec(2002), {"tmp"}));
  test::WriteNc(path("tmp_2002_again.nc"), monthly(kJan(2002), kDec(2002), {"tmp"}));
  test::WriteNc(path("tmp_2003.nc"), monthly(kJan(2003), kDec(2003), {"tmp"}));
  test::WriteNc(path("tmp_2003_h1.nc"), monthly(kJan(2003), kJan(2003) + 5, {"tmp"}));
  test::WriteNc(path("tmp_2003_h2.nc"), monthly(kJan(2003) + 6, kDec(2003), {"tmp"}));
  test::WriteNc(path("elevation_too.nc"), monthly(kJan(2001), kDec(2003), {"pre"}, true));

  struct Case {
    std::vector<std::string> files;
    std::optional<grid::Period> period;
    std::vector<std::string> message;
  };
  const Case cases[] = {
      {{"tmp.nc", "wide.nc", "elevation.nc"},
       std::nullopt,
       {"tmp.nc and ", "wide.nc are not on the same grid: 3 vs 4 longitudes"}},
      {{"tmp.nc", "flipped.nc", "elevation.nc"},
       std::nullopt,
       {"tmp.nc and ",
        "flipped.nc are not on the same grid: latitudes in opposite orders (48.25 to -3.75 vs -3.75 "
        "to 48.25)"}},
      {{"tmp.nc", "shifted.nc", "elevation.nc"},
       std::nullopt,
       {"shifted.nc are not on the same grid: the 2nd of the longitudes is 11.25 vs 11.5"}},
      {{"tmp_2001.nc", "tmp_2002.nc", "tmp_2002_again.nc", "elevation.nc"},
       std::nullopt,
       {"tmp_2002.nc and ", "tmp_2002_again.nc both hold 2002 of the mean temperature (tmp)"}},
      {{"tmp_2003_h1.nc", "tmp_2003_h2.nc", "elevation.nc"},
       std::nullopt,
       {"tmp_2003_h1.nc and ", "tmp_2003_h2.nc both hold 2003 of the mean temperature", "split year"}},
      {{"tmp_2001.nc", "tmp_2002.nc", "tmp_2001_noleap.nc", "elevation.nc"},
       std::nullopt,
       {"tmp_2001.nc and ",
        "tmp_2001_noleap.nc date the mean temperature (tmp) in different calendars (standard vs "
        "noleap)"}},
      // 2002 missing from the set: an error with a period, left out without.
      {{"tmp_2003.nc", "tmp_2001.nc", "elevation.nc"},
       grid::Period{2001, 2003},
       {"tmp_2001.nc, ",
        "tmp_2003.nc, variable tmp: the series has no 2002-01 (the period 2001-2003 needs every month)"}},
      {{"pre.nc", "elevation.nc"},
       std::nullopt,
       {"pre.nc, ", "the mean temperature is required", "in any of the files"}},
      {{"tmp.nc", "pre.nc"}, std::nullopt, {"tmp.nc, ", "pre.nc: the elevation is required"}},
      {{"tmp.nc", "elevation.nc", "elevation_too.nc"},
       std::nullopt,
       {"elevation.nc and ", "elevation_too.nc both hold the elevation"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> files;
    for (const std::string& f : c.files) files.push_back(path(f));
    SCOPED_TRACE(c.files.front() + " ... " + c.files.back());
    const std::string failure = test::GridFailure(files, path("out.nc"), cruNames(), c.period);
    for (const std::string& part : c.message) EXPECT_THAT(failure, ::testing::HasSubstr(part));
    EXPECT_FALSE(std::filesystem::exists(path("out.nc")));
  }
  // Without a period, the years the set holds whole make the normals.
  test::RunGridOn({path("tmp_2001.nc"), path("tmp_2003.nc"), path("elevation.nc")}, path("out.nc"), cruNames());
  EXPECT_EQ(test::GlobalNcText(path("out.nc"), "normals_period"), "2001-2003 (its 2 complete years)");
  // The elevation may come from --elev rather than from any of the files.
  GridOptions o;
  o.input = path("tmp.nc");
  o.moreInputs = {path("pre.nc")};
  o.output = path("elev.nc");
  o.names = cruNames();
  o.names[kOrog] = grid::DefaultVariableNames()[kOrog];
  o.elevation = "250";
  o.history = "test";
  EXPECT_EQ(RunGrid(o).sites, 6u);
}

}  // namespace
}  // namespace orvalis
