// What-if deltas: how --delta is read, how it moves a site's series, and a
// site table run with them against the same table with its values moved by
// hand.

#include "data/deltas.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/constants.h"
#include "core/errors.h"
#include "core/format.h"
#include "run/table_run.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using ::testing::HasSubstr;

std::array<double, 12> all(double v) {
  std::array<double, 12> a;
  a.fill(v);
  return a;
}

TEST(Deltas, TextsReadAsShiftsFactorsMonthsAndRasters) {
  struct Case {
    const char* text;
    Input key;
    std::array<double, 12> months;
    const char* file;
  };
  const Case cases[] = {
      {"tas=+2", kTas, all(2), ""},
      {"tas=-1.5", kTas, all(-1.5), ""},
      {"tas=2", kTas, all(2), ""},
      {"hurs=-5", kHurs, all(-5), ""},
      {"pr=*0.9", kPr, all(0.9), ""},
      {"pr=*0", kPr, all(0), ""},
      {"rsds=*1.05", kRsds, all(1.05), ""},
      {"tas=1,1.2,1.4,1.6,1.8,2,2.2,2.4,2.6,2.8,3,-0.8", kTas, {1, 1.2, 1.4, 1.6, 1.8, 2, 2.2, 2.4, 2.6, 2.8, 3, -0.8},
       ""},
      {"pr=*1,0.9,0.8,0.7,0.6,0.5,0.4,0.3,0.2,0.1,0,2", kPr, {1, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1, 0, 2},
       ""},
      {"tas=dtas.nc", kTas, all(0), "dtas.nc"},
      {"pr=ratio.TIF", kPr, all(0), "ratio.TIF"},
      {"pr=*ratio.tif", kPr, all(0), "ratio.tif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Delta d = ParseDelta(c.text);
    EXPECT_EQ(d.key, c.key);
    EXPECT_EQ(d.file, c.file);
    EXPECT_EQ(d.text, c.text);
    if (d.file.empty()) EXPECT_EQ(d.months, c.months);
  }
}

TEST(Deltas, BadTextsAreRefusedWithWhatIsWrong) {
  struct Case {
    const char* text;
    const char* why;
  };
  const Case cases[] = {
      {"tas", "write KEY=VALUE"},
      {"=2", "write KEY=VALUE"},
      {"tas=", "write KEY=VALUE"},
      {"elev=+100", "\"elev\" is no series a delta moves: use tas, pr, rsds, hurs"},
      {"orog=+100", "\"orog\" is no series a delta moves (it is no monthly series)"},
      {"txx=+1", "\"txx\" is no series a delta moves (it moves with tas)"},
      {"pr=*-0.1", "a factor below 0 (-0.1) makes no precipitation; it must be 0 or more"},
      {"rsds=*1,1,1,1,1,-1,1,1,1,1,1,1", "a factor below 0 (-1)"},
      {"pr=0.9", "precipitation changes by a factor, written with *: e.g. pr=*0.9"},
      {"pr=+10", "precipitation changes by a factor"},
      {"tas=*1.1", "mean temperature changes by a shift, not a factor: e.g. tas=+2"},
      {"hurs=*0.9", "relative humidity changes by a shift"},
      {"tas=two", "\"two\" is not a number"},
      {"tas=1,2", "give one value or twelve monthly values, not 2"},
      {"tas=1,,3", "\"\" is not a number"},
      {"tas=nan", "\"nan\" is not a number"},
      {"tas=inf", "\"inf\" is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseDelta(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const IoError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.why));
      EXPECT_THAT(e.what(), HasSubstr(std::string("--delta \"") + c.text + "\""));
    }
  }
}

TEST(Deltas, AKeyTakesOneDeltaAndTheSetIsRecordedInOrder) {
  const DeltaSet set = ParseDeltas({"tas=+2", "pr=*0.9", "hurs=-5"});
  EXPECT_EQ(DeltasText(set), "tas=+2; pr=*0.9; hurs=-5");
  EXPECT_FALSE(set.hasFiles());
  EXPECT_TRUE(ParseDeltas({"tas=d.nc"}).hasFiles());
  try {
    ParseDeltas({"tas=+2", "pr=*0.9", "tas=-1"});
    ADD_FAILURE() << "a second delta of tas was taken";
  } catch (const IoError& e) {
    EXPECT_THAT(e.what(), HasSubstr("tas=-1: tas has a delta already (tas=+2)"));
  }
}

// A site's six series, each month m (1..12) given a value of its own.
struct Series {
  std::array<std::array<double, 12>, kMonthlyCount> v;
  SiteSeries pointers() {
    SiteSeries s{};
    for (std::size_t k = 0; k < v.size(); ++k) s[k] = v[k].data();
    return s;
  }
};

Series aSite() {
  Series s;
  for (std::size_t m = 0; m < 12; ++m) {
    const double x = static_cast<double>(m);
    s.v[kTas][m] = x;
    s.v[kTxx][m] = x + 15;
    s.v[kTnn][m] = x - 15;
    s.v[kPr][m] = 10 * x;
    s.v[kRsds][m] = 100 + x;
    s.v[kHurs][m] = 80 + x;
  }
  return s;
}

TEST(Deltas, ShiftsAndFactorsMoveEachSeriesMonthByMonth) {
  Series s = aSite();
  const DeltaSet set = ParseDeltas({"tas=1,2,3,4,5,6,7,8,9,10,11,12", "pr=*0.5", "rsds=*2", "hurs=+15"});
  ASSERT_FALSE(ApplyDeltas(ConstantDeltas(set), s.pointers()));
  for (std::size_t m = 0; m < 12; ++m) {
    SCOPED_TRACE(m + 1);
    const double x = static_cast<double>(m);
    // The mean temperature and both extremes move alike.
    EXPECT_EQ(s.v[kTas][m], x + x + 1);
    EXPECT_EQ(s.v[kTxx][m], x + 15 + x + 1);
    EXPECT_EQ(s.v[kTnn][m], x - 15 + x + 1);
    EXPECT_EQ(s.v[kPr][m], 5 * x);
    EXPECT_EQ(s.v[kRsds][m], 200 + 2 * x);
    // 80..91 % moved by 15 points: held at 100 from the sixth month on.
    EXPECT_EQ(s.v[kHurs][m], std::min(95 + x, 100.0));
  }
}

TEST(Deltas, HumidityIsHeldWithinItsRangeAndMarkersStayMarkers) {
  Series s = aSite();
  s.v[kHurs] = all(3);
  s.v[kPr][4] = MISSING_MONTH;
  s.v[kTas][6] = MISSING_MONTH;
  ASSERT_FALSE(ApplyDeltas(ConstantDeltas(ParseDeltas({"hurs=-5", "pr=*2", "tas=+1"})), s.pointers()));
  EXPECT_EQ(s.v[kHurs], all(0));
  EXPECT_EQ(s.v[kPr][4], MISSING_MONTH);
  EXPECT_EQ(s.v[kPr][5], 100);
  EXPECT_EQ(s.v[kTas][6], MISSING_MONTH);
  EXPECT_EQ(s.v[kTas][7], 8);
}

TEST(Deltas, SeriesNotGivenAreLeftAndDeltasNotGivenMoveNothing) {
  Series s = aSite();
  const Series before = s;
  SiteSeries pointers = s.pointers();
  pointers[kPr] = nullptr;
  ASSERT_FALSE(ApplyDeltas(ConstantDeltas(ParseDeltas({"pr=*3", "hurs=+0"})), pointers));
  EXPECT_EQ(s.v, before.v);
}

TEST(Deltas, AValueMovedOutOfItsRangeIsAFailureNamingMonthAndValues) {
  struct Case {
    const char* delta;
    Input series;
    int month;
    double value;
    const char* text;
  };
  const Case cases[] = {
      // The border itself is a value a climate holds.
      {"tas=+74", kTas, 0, 0, ""},
      {"tas=+75", kTxx, 12, 0,
       "the delta tas=+75 takes the absolute maximum temperature of month 12 from 26 to 101 degrees C: it must lie "
       "between -100 and 100 degrees C"},
      {"tas=-85", kTas, 0, 0, ""},
      {"tas=-86", kTnn, 1, 0,
       "the delta tas=-86 takes the absolute minimum temperature of month 1 from -15 to -101 degrees C"},
      {"pr=*182", kPr, 12, 0, "the delta pr=*182 takes the precipitation of month 12 from 110 to 20020 mm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delta);
    Series s = aSite();
    const DeltaSet set = ParseDeltas({c.delta});
    const auto failure = ApplyDeltas(ConstantDeltas(set), s.pointers());
    if (*c.text == '\0') {
      EXPECT_FALSE(failure);
      continue;
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->series, c.series);
    EXPECT_EQ(failure->month, c.month);
    EXPECT_THAT(DeltaFailureText(*failure, set), HasSubstr(c.text));
  }
}

// ---- Site tables ----

// A tundra site whose warmest month is 9 degrees C, just below the 10
// degrees that end the polar climates, and a temperate one.
constexpr std::array<double, 12> kTundra{-20, -19, -15, -8, 0, 5, 9, 8, 3, -4, -12, -17};
constexpr std::array<double, 12> kTemperate{1, 2, 6, 10, 15, 18, 20, 19, 15, 10, 5, 2};

std::string siteTable(const std::array<double, 12>& shift, double prFactor, double firstTundraMonth = -20) {
  std::string text = "name,lat,lon,elev";
  for (const char* series : {"mt", "mpr"})
    for (int m = 1; m <= 12; ++m) text += std::string(",") + series + std::to_string(m);
  text += "\r\n";
  const auto row = [&](const char* name, const std::array<double, 12>& mt, double lat) {
    text += std::string(name) + "," + NumberText(lat) + ",20,100";
    for (std::size_t m = 0; m < 12; ++m) text += "," + NumberText(mt[m] + shift[m]);
    for (std::size_t m = 0; m < 12; ++m) text += "," + NumberText(40 * prFactor);
    text += "\r\n";
  };
  std::array<double, 12> tundra = kTundra;
  tundra[0] = firstTundraMonth;
  row("tundra", tundra, 69);
  row("temperate", kTemperate, 48);
  return text;
}

std::string runTable(const std::string& table, const std::vector<std::string>& deltas, const std::string& output) {
  test::writeFile("in.csv", table);
  TableOptions o;
  o.input = "in.csv";
  o.output = output;
  o.deltas = ParseDeltas(deltas);
  RunTable(o, {});
  return test::readFile(output);
}

TEST(DeltasTable, ATableRunWithDeltasIsTheTableWithItsValuesMoved) {
  test::TempDir dir;
  const std::array<double, 12> monthly{1, 1.2, 1.4, 1.6, 1.8, 2, 2.2, 2.4, 2.6, 2.8, 3, 0.8};
  EXPECT_EQ(runTable(siteTable(all(0), 1), {"tas=+2", "pr=*0.9"}, "a.csv"),
            runTable(siteTable(all(2), 0.9), {}, "b.csv"));
  EXPECT_EQ(runTable(siteTable(all(0), 1), {"tas=1,1.2,1.4,1.6,1.8,2,2.2,2.4,2.6,2.8,3,0.8"}, "c.csv"),
            runTable(siteTable(monthly, 1), {}, "d.csv"));
}

// The Koeppen-Geiger class of the first row of results in JSON Lines.
std::string firstClass(const std::string& jsonl) {
  const std::string key = "\"koeppen_geiger\":\"";
  const std::size_t at = jsonl.find(key);
  if (at == std::string::npos || at > jsonl.find('\n')) return "(none)";
  const std::size_t from = at + key.size();
  return jsonl.substr(from, jsonl.find('"', from) - from);
}

TEST(DeltasTable, TwoDegreesTakeTheTundraOutOfThePolarClimates) {
  test::TempDir dir;
  const std::string before = firstClass(runTable(siteTable(all(0), 1), {}, "before.jsonl"));
  const std::string after = firstClass(runTable(siteTable(all(0), 1), {"tas=+2"}, "after.jsonl"));
  EXPECT_EQ(before, "ET");
  EXPECT_EQ(after.substr(0, 1), "D") << after;
  // A shift in July alone is enough: it is the warmest month that counts.
  std::array<double, 12> july = all(0);
  july[6] = 1.5;
  std::string julyOnly = "tas=";
  for (std::size_t m = 0; m < 12; ++m) julyOnly += (m ? "," : "") + NumberText(july[m]);
  EXPECT_EQ(firstClass(runTable(siteTable(all(0), 1), {julyOnly}, "july.jsonl")), after);
}

TEST(DeltasTable, ARowMovedOutOfRangeIsNamedAndARasterIsRefused) {
  test::TempDir dir;
  try {
    runTable(siteTable(all(0), 1, 99), {"tas=+2"}, "out.csv");
    ADD_FAILURE() << "the run went on";
  } catch (const IoError& e) {
    EXPECT_THAT(e.what(), HasSubstr("in.csv, row 1 (line 2): the delta tas=+2 takes the mean temperature of month 1 "
                                    "from 99 to 101 degrees C"));
  }
  EXPECT_FALSE(std::filesystem::exists("out.csv"));
  try {
    runTable(siteTable(all(0), 1), {"tas=dtas.nc"}, "out.csv");
    ADD_FAILURE() << "a raster was taken";
  } catch (const IoError& e) {
    EXPECT_THAT(e.what(), HasSubstr("tas=dtas.nc: a raster of deltas is for grids"));
  }
}

}  // namespace
}  // namespace orvalis
