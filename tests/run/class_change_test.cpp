// How classes move: cell areas on the sphere, the transitions between two
// grid outputs, the vote of an ensemble and the areas of the classes, on
// small outputs written here cell by cell.

#include "run/class_change.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netcdf.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/format.h"
#include "grid/class_grids.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using ::testing::HasSubstr;

constexpr double kR = 6371.0072;

// The area of a cell by the formula, written out again here.
double expectedArea(double lat1, double lat2, double dlon) {
  const double rad = std::numbers::pi / 180;
  return kR * kR * dlon * rad * std::fabs(std::sin(lat2 * rad) - std::sin(lat1 * rad));
}

TEST(CellArea, OneDegreeCellsAgreeWithTheFormula) {
  struct Row {
    double lat1, lat2, lon1, lon2;
  };
  const Row rows[] = {{0, 1, 0, 1}, {-1, 0, 30, 31}, {60, 61, -10, -9}, {61, 60, -9, -10}, {89, 90, 179, 180}};
  for (const Row& r : rows) {
    const double expected = expectedArea(r.lat1, r.lat2, std::fabs(r.lon2 - r.lon1));
    EXPECT_NEAR(CellAreaKm2({r.lat1, r.lat2}, {r.lon1, r.lon2}), expected, 1e-9 * expected) << r.lat1;
  }
  // About 12,364 km² at the equator and half as much at 60 degrees.
  EXPECT_NEAR(CellAreaKm2({0, 1}, {0, 1}), 12364.0, 1.0);
  EXPECT_NEAR(CellAreaKm2({60, 61}, {0, 1}) / CellAreaKm2({0, 1}, {0, 1}), 0.4924, 1e-3);
}

// A global grid of 1-degree cells from its centres covers the sphere
// exactly, whichever way its latitudes run.
TEST(CellArea, GlobalGridCoversTheSphere) {
  std::vector<double> lats, lons;
  for (int i = 0; i < 180; ++i) lats.push_back(-89.5 + i);
  for (int i = 0; i < 360; ++i) lons.push_back(-179.5 + i);
  const double sphere = 4 * std::numbers::pi * kR * kR;
  for (bool northFirst : {false, true}) {
    std::vector<double> l = lats;
    if (northFirst) std::reverse(l.begin(), l.end());
    const CellAreas areas =
        CellAreasOf(grid::CellBoundsFromCentres(l, true), grid::CellBoundsFromCentres(lons, false));
    double sum = 0;
    for (std::size_t r = 0; r < l.size(); ++r)
      for (std::size_t c = 0; c < lons.size(); ++c) sum += areas.at(r, c);
    EXPECT_NEAR(sum / sphere, 1.0, 1e-9);
  }
  // Edges past a pole are held at the pole.
  const auto cells = grid::CellBoundsFromCentres({88.0, 89.5}, true);
  EXPECT_DOUBLE_EQ(cells[1][1], 90.0);
  EXPECT_DOUBLE_EQ(cells[1][0], 88.75);
}

TEST(Transitions, LargestAreaFirstThenByCodes) {
  TransitionTally tally;
  tally.add(0, 0, 100);  // no class on either side: no transition
  tally.add(2, 1, 5);
  tally.add(1, 2, 5);
  tally.add(3, 3, 7);
  tally.add(0, 3, 5);
  tally.add(3, 3, 1);
  tally.add(2, 0, 9);
  const std::vector<Transition> rows = tally.sorted();
  ASSERT_EQ(rows.size(), 5u);
  const int expected[5][3] = {{2, 0, 1}, {3, 3, 2}, {0, 3, 1}, {1, 2, 1}, {2, 1, 1}};
  for (std::size_t k = 0; k < rows.size(); ++k) {
    EXPECT_EQ(rows[k].from, expected[k][0]) << k;
    EXPECT_EQ(rows[k].to, expected[k][1]) << k;
    EXPECT_EQ(rows[k].cells, static_cast<std::uint64_t>(expected[k][2])) << k;
  }
  EXPECT_DOUBLE_EQ(rows[1].areaKm2, 8);
}

TEST(EnsembleVote, MostFrequentClassAndSmallestCodeOnATie) {
  struct Row {
    std::vector<std::uint16_t> codes;
    std::uint16_t code;
    int votes, members;
  };
  const Row rows[] = {
      {{4, 4, 2}, 4, 2, 3},        // a 2-1 split
      {{2, 4, 4}, 4, 2, 3},        // the same, the majority last
      {{5, 3, 7}, 3, 1, 3},        // 1-1-1: the smallest code
      {{7, 0, 5}, 5, 1, 2},        // 1-1 among the members with a class
      {{0, 0, 0}, 0, 0, 0},        // no member has a class
      {{6, 6, 6}, 6, 3, 3},        //
      {{1, 9, 9, 1, 2}, 1, 2, 5},  // 2-2-1: the smaller of the two
  };
  std::vector<std::uint16_t> scratch;
  for (const Row& r : rows) {
    const Vote v = EnsembleVote(r.codes, scratch);
    EXPECT_EQ(v.code, r.code) << ::testing::PrintToString(r.codes);
    EXPECT_EQ(v.votes, r.votes) << ::testing::PrintToString(r.codes);
    EXPECT_EQ(v.members, r.members) << ::testing::PrintToString(r.codes);
  }
}

// The levels break at exactly 50, 70 and 90 %: 7 of 10 is 70 % and no less.
TEST(EnsembleVote, AgreementLevelsBreakAtWholeShares) {
  const std::array<std::array<std::size_t, 3>, 9> rows{{
      {1, 3, 1}, {1, 2, 2}, {2, 3, 2}, {69, 100, 2}, {7, 10, 3}, {8, 9, 3}, {9, 10, 4}, {3, 3, 4}, {1, 1, 4},
  }};
  for (const auto& [votes, members, level] : rows)
    EXPECT_EQ(AgreementLevel(votes, members), level) << votes << " of " << members;
}

TEST(EnsembleStats, PopulationStatisticsOverMembersWithData) {
  const float nan = std::nanf("");
  const MemberStats s = StatsOf(std::vector<float>{1, nan, 2, 6});
  EXPECT_EQ(s.count, 3);
  EXPECT_DOUBLE_EQ(s.mean, 3);
  EXPECT_DOUBLE_EQ(s.min, 1);
  EXPECT_DOUBLE_EQ(s.max, 6);
  EXPECT_DOUBLE_EQ(s.std, std::sqrt((4.0 + 1.0 + 9.0) / 3));  // ddof 0
  EXPECT_EQ(StatsOf(std::vector<float>{nan, nan}).count, 0);
  EXPECT_DOUBLE_EQ(StatsOf(std::vector<float>{5}).std, 0);
}

// ---- Grid outputs written cell by cell ----

void ok(int status) { ASSERT_EQ(status, NC_NOERR) << nc_strerror(status); }

struct ClassMap {
  std::string name, meanings;
  std::vector<unsigned char> codes;  // 0: no class
};
struct NumberMap {
  std::string name, units;
  std::vector<float> values;  // NaN: the fill value
};

void writeOutput(const std::string& path, const std::vector<double>& lats, const std::vector<double>& lons,
                 const std::vector<ClassMap>& classes, const std::vector<NumberMap>& numbers = {}) {
  int nc = -1, dims[2], latVar = -1, lonVar = -1;
  ok(nc_create(path.c_str(), NC_NETCDF4 | NC_CLOBBER, &nc));
  ok(nc_def_dim(nc, "lat", lats.size(), &dims[0]));
  ok(nc_def_dim(nc, "lon", lons.size(), &dims[1]));
  ok(nc_def_var(nc, "lat", NC_DOUBLE, 1, &dims[0], &latVar));
  ok(nc_put_att_text(nc, latVar, "units", 13, "degrees_north"));
  ok(nc_def_var(nc, "lon", NC_DOUBLE, 1, &dims[1], &lonVar));
  ok(nc_put_att_text(nc, lonVar, "units", 12, "degrees_east"));
  std::vector<int> classIds, numberIds;
  for (const ClassMap& m : classes) {
    int id = -1;
    ok(nc_def_var(nc, m.name.c_str(), NC_UBYTE, 2, dims, &id));
    const unsigned char fill = 0;
    ok(nc_def_var_fill(nc, id, 0, &fill));
    std::vector<unsigned char> values;
    for (std::size_t k = 1, words = 1; k <= m.meanings.size(); ++k)
      if (k == m.meanings.size() || m.meanings[k] == ' ') values.push_back(static_cast<unsigned char>(words++));
    ok(nc_put_att_uchar(nc, id, "flag_values", NC_UBYTE, values.size(), values.data()));
    ok(nc_put_att_text(nc, id, "flag_meanings", m.meanings.size(), m.meanings.data()));
    classIds.push_back(id);
  }
  for (const NumberMap& m : numbers) {
    int id = -1;
    ok(nc_def_var(nc, m.name.c_str(), NC_FLOAT, 2, dims, &id));
    ok(nc_put_att_text(nc, id, "units", m.units.size(), m.units.data()));
    numberIds.push_back(id);
  }
  ok(nc_enddef(nc));
  ok(nc_put_var_double(nc, latVar, lats.data()));
  ok(nc_put_var_double(nc, lonVar, lons.data()));
  for (std::size_t k = 0; k < classes.size(); ++k) ok(nc_put_var_uchar(nc, classIds[k], classes[k].codes.data()));
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    std::vector<float> v = numbers[k].values;
    for (float& x : v)
      if (std::isnan(x)) x = NC_FILL_FLOAT;
    ok(nc_put_var_float(nc, numberIds[k], v.data()));
  }
  ok(nc_close(nc));
}

template <class T>
std::vector<T> readVar(const std::string& path, const std::string& name) {
  int nc = -1, id = -1;
  EXPECT_EQ(nc_open(path.c_str(), NC_NOWRITE, &nc), NC_NOERR);
  EXPECT_EQ(nc_inq_varid(nc, name.c_str(), &id), NC_NOERR) << name;
  std::size_t len = 0;
  int ndims = 0, dims[2];
  nc_inq_varndims(nc, id, &ndims);
  nc_inq_vardimid(nc, id, dims);
  std::size_t cells = 1;
  for (int d = 0; d < ndims; ++d) {
    nc_inq_dimlen(nc, dims[d], &len);
    cells *= len;
  }
  std::vector<T> out(cells);
  if constexpr (std::is_same_v<T, float>)
    EXPECT_EQ(nc_get_var_float(nc, id, out.data()), NC_NOERR);
  else
    EXPECT_EQ(nc_get_var_ushort(nc, id, out.data()), NC_NOERR);
  nc_close(nc);
  return out;
}

std::string textAttribute(const std::string& path, const std::string& var, const std::string& att) {
  int nc = -1, id = -1;
  std::size_t len = 0;
  EXPECT_EQ(nc_open(path.c_str(), NC_NOWRITE, &nc), NC_NOERR);
  EXPECT_EQ(nc_inq_varid(nc, var.c_str(), &id), NC_NOERR);
  EXPECT_EQ(nc_inq_attlen(nc, id, att.c_str(), &len), NC_NOERR);
  std::string text(len, '\0');
  nc_get_att_text(nc, id, att.c_str(), text.data());
  nc_close(nc);
  return text;
}

const std::vector<double> kLats{10, 11}, kLons{0, 1, 2};
const std::string kZones = "cold mild hot";

std::string csvArea(double area) { return fixed(area, 0, 3); }

// Six cells, each a different pair: unchanged, moved, a class only after,
// a class only before. Row 0 (10 N) has larger cells than row 1 (11 N).
class ChangeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    writeOutput(before, kLats, kLons, {{"zone", kZones, {1, 1, 2, 0, 3, 2}}, {"other", "a b", {1, 1, 1, 1, 1, 1}}});
    writeOutput(after, kLats, kLons, {{"zone", kZones, {1, 2, 3, 1, 3, 0}}, {"other", "a b", {1, 2, 1, 1, 1, 1}}});
  }
  TempDir tmp;
  std::string before = tmp.file("before.nc"), after = tmp.file("after.nc"), dir = tmp.file("change");
};

TEST_F(ChangeRun, TransitionsTableListsEveryPairWithItsArea) {
  const ChangeSummary summary = RunChange({before, after, dir, {}, false, "test"});
  EXPECT_EQ(summary.variables, (std::vector<std::string>{"zone", "other"}));
  const double a0 = expectedArea(9.5, 10.5, 1), a1 = expectedArea(10.5, 11.5, 1), total = 3 * a0 + 3 * a1;
  const auto row = [&](int code, const char* from, const char* to, double area) {
    return std::to_string(code) + ",zone," + from + "," + to + ",1," + csvArea(area) + "," + fixed(area / total, 0, 6) +
           "\r\n";
  };
  EXPECT_EQ(readFile(dir + "/zone_transitions.csv"),
            "code,variable,from,to,cells,area_km2,share\r\n" + row(1, "cold", "cold", a0) +
                row(2, "cold", "mild", a0) + row(3, "mild", "hot", a0) + row(4, "", "cold", a1) +
                row(5, "mild", "", a1) + row(6, "hot", "hot", a1));
  // The map holds each cell's row of the table, and whether it changed.
  EXPECT_EQ(readVar<std::uint16_t>(dir + "/change.nc", "zone_transition"),
            (std::vector<std::uint16_t>{1, 2, 3, 4, 6, 5}));
  EXPECT_EQ(readVar<std::uint16_t>(dir + "/change.nc", "zone_changed"),
            (std::vector<std::uint16_t>{0, 1, 1, 255, 0, 255}));
  EXPECT_EQ(textAttribute(dir + "/change.nc", "zone_transition", "flag_meanings"),
            "cold_to_cold cold_to_mild mild_to_hot no_class_to_cold mild_to_no_class hot_to_hot");
  // The other variable: one cell moved; the unchanged cells' area first.
  EXPECT_THAT(readFile(dir + "/other_transitions.csv"), HasSubstr("\r\n1,other,a,a,5,"));
  EXPECT_THAT(readFile(dir + "/other_transitions.csv"), HasSubstr("\r\n2,other,a,b,1,"));
}

TEST_F(ChangeRun, OneVariableWhenNamed) {
  RunChange({before, after, dir, {"other"}, false, ""});
  EXPECT_TRUE(fs::exists(dir + "/other_transitions.csv"));
  EXPECT_FALSE(fs::exists(dir + "/zone_transitions.csv"));
}

// Each error names both files and leaves nothing behind.
TEST_F(ChangeRun, ErrorsNameBothFilesAndLeaveNothing) {
  const std::string shifted = tmp.file("shifted.nc"), renamed = tmp.file("renamed.nc"), wider = tmp.file("wider.nc"),
                    plain = tmp.file("plain.nc"), text = tmp.file("text.nc");
  writeOutput(shifted, kLats, {0, 1, 2.5}, {{"zone", kZones, {1, 1, 1, 1, 1, 1}}});
  writeOutput(wider, kLats, {0, 1, 2, 3}, {{"zone", kZones, {1, 1, 1, 1, 1, 1, 1, 1}}});
  writeOutput(renamed, kLats, kLons, {{"zone", "cold warm hot", {1, 1, 1, 1, 1, 1}}});
  writeOutput(plain, kLats, kLons, {}, {{"orog", "m", {1, 2, 3, 4, 5, 6}}});
  test::writeFile(text, "not a NetCDF file\n");
  struct Case {
    std::string other;
    std::vector<std::string> variables;
    const char* message;
  };
  const Case cases[] = {
      {shifted, {}, "are not on the same grid: the longitudes differ at index 2"},
      {wider, {}, "are not on the same grid: 3 longitudes against 4"},
      {renamed, {}, "the classes of zone differ"},
      {renamed, {"other"}, "there is no class variable other"},
      {plain, {}, "not a grid output"},
      {text, {}, "text.nc"},
  };
  for (const Case& c : cases) {
    try {
      RunChange({before, c.other, dir, c.variables, false, ""});
      ADD_FAILURE() << c.message;
    } catch (const IoError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
      EXPECT_THAT(e.what(), HasSubstr("before.nc"));
      EXPECT_THAT(e.what(), HasSubstr(fs::path(c.other).filename().string()));
    }
    EXPECT_TRUE(!fs::exists(dir) || fs::is_empty(dir)) << c.message;
  }
}

TEST(Ensemble, VotesAgreementMembersAndStatistics) {
  TempDir tmp;
  const std::vector<double> lats{0}, lons{0, 1, 2, 3};
  const float nan = std::nanf("");
  // Cell 0 a 2-1 split, cell 1 a 1-1-1 tie, cell 2 no member with a class,
  // cell 3 two members with a class, both alike.
  const std::vector<std::vector<unsigned char>> zones{{2, 3, 0, 0}, {2, 1, 0, 3}, {1, 2, 0, 3}};
  const std::vector<std::vector<float>> temps{{1, 4, nan, 8}, {2, 5, nan, nan}, {6, 9, nan, 8}};
  std::vector<std::string> members;
  for (int m = 0; m < 3; ++m) {
    members.push_back(tmp.file("m" + std::to_string(m) + ".nc"));
    writeOutput(members.back(), lats, lons, {{"zone", kZones, zones[m]}}, {{"mean_temperature", "degC", temps[m]}});
  }
  const std::string out = tmp.file("ensemble.nc");
  const EnsembleSummary summary = RunEnsemble({members, out, {}, ""});
  EXPECT_EQ(summary.variables, (std::vector<std::string>{"zone", "mean_temperature"}));
  EXPECT_EQ(readVar<std::uint16_t>(out, "zone"), (std::vector<std::uint16_t>{2, 1, 0, 3}));
  EXPECT_EQ(readVar<std::uint16_t>(out, "zone_members"), (std::vector<std::uint16_t>{3, 3, 0, 2}));
  const std::vector<float> agreement = readVar<float>(out, "zone_agreement");
  EXPECT_FLOAT_EQ(agreement[0], 2.0f / 3);
  EXPECT_FLOAT_EQ(agreement[1], 1.0f / 3);
  EXPECT_EQ(agreement[2], NC_FILL_FLOAT);
  EXPECT_FLOAT_EQ(agreement[3], 1.0f);
  EXPECT_EQ(textAttribute(out, "zone", "flag_meanings"), kZones);
  const std::vector<float> mean = readVar<float>(out, "mean_temperature_mean");
  const std::vector<float> sd = readVar<float>(out, "mean_temperature_std");
  EXPECT_FLOAT_EQ(mean[0], 3);
  EXPECT_FLOAT_EQ(sd[0], static_cast<float>(std::sqrt((4.0 + 1.0 + 9.0) / 3)));
  EXPECT_EQ(mean[2], NC_FILL_FLOAT);
  EXPECT_FLOAT_EQ(mean[3], 8);
  EXPECT_FLOAT_EQ(sd[3], 0);
  EXPECT_FLOAT_EQ(readVar<float>(out, "mean_temperature_min")[1], 4);
  EXPECT_FLOAT_EQ(readVar<float>(out, "mean_temperature_max")[1], 9);
  EXPECT_EQ(textAttribute(out, "mean_temperature_mean", "units"), "degC");

  // A member with other units or on another grid stops the run.
  const std::string kelvin = tmp.file("kelvin.nc"), other = tmp.file("other.nc");
  writeOutput(kelvin, lats, lons, {{"zone", kZones, zones[0]}}, {{"mean_temperature", "K", temps[0]}});
  writeOutput(other, {1}, lons, {{"zone", kZones, zones[0]}});
  for (const auto& [bad, message] : {std::pair{kelvin, "the units of mean_temperature differ"},
                                     std::pair{other, "are not on the same grid"}}) {
    fs::remove(out);
    EXPECT_THROW(
        try { RunEnsemble({{members[0], members[1], bad}, out, {}, ""}); } catch (const IoError& e) {
          EXPECT_THAT(e.what(), HasSubstr(message));
          EXPECT_THAT(e.what(), HasSubstr("m0.nc"));
          throw;
        },
        IoError);
    EXPECT_FALSE(fs::exists(out));
  }
}

// The rows of a variable cover the land: a class where it has one, and an
// empty class where the site ran but the model gave none.
TEST(ClassAreas, RowsOfAVariableSumToTheLand) {
  TempDir tmp;
  const std::string path = tmp.file("out.nc");
  const float nan = std::nanf("");
  writeOutput(path, kLats, kLons, {{"zone", kZones, {3, 0, 3, 1, 0, 0}}},
              {{"mean_temperature", "degC", {20, 15, 21, 10, nan, 12}}});
  const double a0 = expectedArea(9.5, 10.5, 1), a1 = expectedArea(10.5, 11.5, 1), land = 3 * a0 + 2 * a1;
  const std::string expected = std::string(kClassAreasHeader) + "zone,cold,1," + csvArea(a1) + "," +
                               fixed(a1 / land, 0, 6) + "\r\n" + "zone,hot,2," + csvArea(2 * a0) + "," +
                               fixed(2 * a0 / land, 0, 6) + "\r\n" + "zone,,2," + csvArea(a0 + a1) + "," +
                               fixed((a0 + a1) / land, 0, 6) + "\r\n";
  EXPECT_EQ(ClassAreasCsv(path), expected);
}

}  // namespace
}  // namespace orvalis
