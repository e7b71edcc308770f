#include "models/woodward.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "app/run_actions.h"
#include "core/stats.h"
#include "models/woodward_tables.h"
#include "run/model_inputs.h"
#include "run/state.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using test::crlf;
using test::FakeShell;
using test::TempDir;

// Sites as input data files. Their expected sections (the golden files under
// tests/golden/sections) were computed independently of this program, from
// the published formulas (with the canopy store held at its capacity in the
// daytime hours as well), and checked line by line against the report layout.
const std::vector<std::string>& kTemperateSite = test::temperateSiteLines();

const std::vector<std::string>& kHumidSite = test::humidTropicalSiteLines();

const std::vector<std::string> kBorealSite = {
    "Boreal Camp",
    "    62.0   129.7     98",
    "  -38.6  -33.1  -20.4   -6.2    5.3   14.8   18.7   14.9    5.6   -7.8  -26.5  -35.8",
    "   -8.0   -5.0    4.0   14.0   25.0   32.0   34.0   31.0   24.0   12.0    0.0   -6.0",
    "  -60.1  -55.0  -47.2  -35.0  -15.0   -5.0    1.5   -3.5  -12.0  -35.0  -50.0  -58.0",
    "    8.0    6.0    5.0    7.0   13.0   29.0   41.0   37.0   22.0   15.0   12.0    9.0",
    "   10.0   60.0  190.0  360.0  490.0  560.0  530.0  390.0  210.0   90.0   25.0    5.0",
    "   77.0   76.0   72.0   63.0   55.0   57.0   64.0   70.0   74.0   79.0   79.0   78.0",
    "      0      0      0      0",
};

const std::vector<std::string> kArcticSite = {
    "High Arctic",
    "    78.2    15.6     28",
    "  -15.3  -16.2  -15.7  -12.2   -4.5    2.2    6.2    5.3    1.1   -4.9   -9.8  -13.0",
    "    3.0    3.5    2.5    4.0    9.0   15.0   21.0   19.0   13.0    8.0    5.0    4.0",
    "  -38.0  -39.5  -36.0  -32.0  -20.0   -6.0   -1.0   -2.0  -10.0  -22.0  -31.0  -36.0",
    "   15.0   19.0   23.0   11.0    6.0   10.0   22.0   28.0   23.0   14.0   16.0   19.0",
    "    0.0    5.0   70.0  260.0  480.0  570.0  480.0  300.0  110.0   20.0    0.0    0.0",
    "   73.0   72.0   72.0   73.0   78.0   82.0   84.0   84.0   80.0   75.0   74.0   73.0",
    "      0      0      0      0",
};

// A site file with its common statistics run through the model: the input as
// a run gathers it, the result and the section.
struct WoodwardRun {
  WoodwardInput in;
  WoodwardResult r;
  std::string section;
};

WoodwardRun woodwardRun(const std::vector<std::string>& site, double cloud = 0.5) {
  const auto s = test::siteWithStatistics(crlf(site));
  s->CLOUD = cloud;
  WoodwardRun run{WoodwardInputOf(*s, s->result), {}, {}};
  run.r = Woodward(run.in);
  run.section = test::section(WriteWoodward, run.in, run.r);
  return run;
}

struct SectionCase {
  const char* what;
  const std::vector<std::string>* site;
  const char* golden;  // under tests/golden
};

void PrintTo(const SectionCase& c, std::ostream* os) { *os << c.golden; }

const SectionCase kSectionCases[] = {
    // frosty winter: dormant until May; the store never passes 2 mm (its
    // largest is 0.797 mm), so the report is the one the model gives without
    // the daytime overflow
    {"temperate", &kTemperateSite, "sections/temperate_town.woodward.out"},
    // condensation fills the store in the night-cooled morning hours (to
    // 3.908 mm)
    {"humid tropics", &kHumidSite, "sections/humid_atoll.woodward.out"},
    // -60 degrees in January: no month of the year is dormant (store up to
    // 1.492 mm)
    {"boreal", &kBorealSite, "sections/boreal_camp.woodward.out"},
    // polar night and polar day: no daytime hour, no evapotranspiration
    // (store up to 0.624 mm)
    {"high arctic", &kArcticSite, "sections/high_arctic.woodward.out"},
};

class WoodwardSections : public ::testing::TestWithParam<SectionCase> {};

TEST_P(WoodwardSections, MatchTheIndependentlyComputedReports) {
  const SectionCase& c = GetParam();
  SCOPED_TRACE(c.what);
  EXPECT_EQ(
      test::reportSection(test::siteReport(crlf(*c.site)), "LISTING OF OUTPUT FROM WOODWARD WATER-BALANCE MODEL:"),
      test::golden(c.golden));
  // FIWAET is the sum of the December row's evapotranspiration
  TempDir dir;
  const WoodwardRun w = woodwardRun(*c.site);
  double december = 0;
  for (int x = 1; x <= 9; x += 2) december += w.r.MAET[x];
  EXPECT_DOUBLE_EQ(w.r.FIWAET, december);
}

INSTANTIATE_TEST_SUITE_P(Sites, WoodwardSections, ::testing::ValuesIn(kSectionCases),
                         [](const ::testing::TestParamInfo<SectionCase>& info) {
                           return test::goldenTestName(info.param.golden);
                         });

TEST(Woodward, ProgressLines) {
  TempDir dir;
  const WoodwardRun w = woodwardRun(kTemperateSite);
  std::vector<std::string> expected{" ", "Now running Woodward water balance model for site:", "Temperate Town.", " "};
  for (const char* month : {"January", "February", "March", "April", "May", "June", "July", "August", "September",
                            "October", "November", "December"})
    expected.push_back(std::string("Estimating values for ") + month);
  EXPECT_EQ(test::progressLines(LogWoodward, "Temperate Town", w.in, w.r), expected);
}

TEST(Woodward, CanopyStoreOverflowsInDaylightSoNoWaterIsCreated) {
  // Without the overflow, dew added to a full store made the exponential
  // drainage return thousands of millimetres in this climate.
  TempDir dir;
  const WoodwardRun w = woodwardRun(kHumidSite);
  for (int x = 1; x <= 9; x += 2) {
    EXPECT_LT(w.r.AVAILW[x], 1.1 * w.in.PRECIPSUM) << x;
    EXPECT_GT(w.r.AET[x], 0) << x;
  }
}

TEST(Woodward, FrostFlagsCarryOverBetweenMonths) {
  struct Row {
    const char* what;
    std::vector<double> minima;
    std::vector<bool> dormant;
  };
  const Row rows[] = {
      {"hard frost lasts until a month of -3 or above",
       {-20, -10, -5, -3.1, -3.0, -10},
       {true, true, true, true, false, false}},
      {"the -15 bound belongs to the hard frost", {-15.0, -14.9}, {true, true}},
      {"a mild frost alone is never dormant", {-14.9, -10, -3.1}, {false, false, false}},
      {"-40 (AC) ends dormancy for the rest of the run", {-40, -20, -10, 5, -20}, {false, false, false, false, false}},
      {"just above -40 is a hard frost", {-39.9, -20}, {true, true}},
      {"-55 and below (AD) ends dormancy for good", {-55, -20, 0, -16}, {false, false, false, false}},
      {"-2.9 clears at once", {-16, -2.9, -4}, {true, false, false}},
  };
  for (const Row& r : rows) {
    woodward::FrostFlags f;
    for (std::size_t m = 0; m < r.minima.size(); ++m)
      EXPECT_EQ(f.update(r.minima[m]), r.dormant[m]) << r.what << ", month " << m + 1;
  }
}

TEST(Woodward, FrostSequenceInTheReport) {
  // A month at -20 followed by milder months: dormant (no evapotranspiration,
  // the month's rain as available water) until the first month of -3 or above.
  TempDir dir;
  std::vector<std::string> site = kTemperateSite;
  site[4] = "   -2.0  -20.0  -10.0   -5.0   -3.0    5.4    8.3    7.4    2.8   -3.3   -8.6   -1.0";
  const std::string report = woodwardRun(site).section;
  EXPECT_NE(report.find("\r\n  2     39.4    0.0   39.4    0.0   39.4    0.0   39.4    0.0   39.4    0.0\r\n"),
            std::string::npos);
  EXPECT_NE(report.find("\r\n  4     51.7    0.0   51.7    0.0   51.7    0.0   51.7    0.0   51.7    0.0\r\n"),
            std::string::npos);
  EXPECT_EQ(report.find("\r\n  5     61.8    0.0"), std::string::npos);  // -3.0 clears the flag
  EXPECT_EQ(report.find("\r\n  1     37.2    0.0"), std::string::npos);  // before the frost
}

TEST(Woodward, SunriseSearch) {
  struct Row {
    const char* what;
    double lat, decl;
    int DL, DI;
    double DQ;
  };
  const Row rows[] = {
      {"equator", 0.0, -20.0, 91, 90, 12.133},
      {"declination 0", 48.2, 0.0, 91, 90, 12.133},
      {"polar night", 80.0, -20.0, 1, 0, 0.133},
      {"polar day", 80.0, 20.0, 1, 0, 0.133},
      {"mid-latitude summer", 48.2, 23.3, 119, 105, 15.866},
      {"latitude on the declination", 23.3, 23.3, 101, 90, 13.466},
  };
  for (const Row& r : rows) {
    const woodward::SunDay d = woodward::FindSunDay(r.lat, r.decl);
    EXPECT_EQ(d.DL, r.DL) << r.what;
    EXPECT_EQ(d.DI, r.DI) << r.what;
    EXPECT_DOUBLE_EQ(d.DQ, r.DQ) << r.what;
  }
}

// The sunrise bracket is the first k of the cosine table with
// cos(k + 1 degrees) < c < cos(k degrees), c the cosine of the sunrise hour
// angle, or 0 when none is (the sun never sets or never rises, or c is a
// table value itself): at every tenth of a degree of latitude, for each
// month's declination and for declinations on the latitude.
TEST(Woodward, SunriseBracketIsTheFirstOfTheTable) {
  auto scan = [](double lat, double decl) {
    if (lat == decl) decl -= woodward::kZenithShift;
    const double c =
        -(std::sin(Radian(decl)) * std::sin(Radian(lat))) / (std::cos(Radian(decl)) * std::cos(Radian(lat)));
    for (int k = 1; k <= 179; ++k)
      if (std::cos(Radian(k + 1)) < c && c < std::cos(Radian(k))) return k;
    return 0;
  };
  for (int tenth = -900; tenth <= 900; ++tenth) {
    const double lat = tenth / 10.0;
    for (double decl : {-23.3, -20.0, -17.5, -12.5, -7.5, 0.0, 2.5, 10.0, 15.0, 20.0, 23.3, lat})
      ASSERT_EQ(woodward::FindSunDay(lat, decl).X7, scan(lat, decl)) << "latitude " << lat << ", declination " << decl;
  }
}

TEST(Woodward, WetCanopyBlend) {
  struct Row {
    const char* what;
    double LE, LZ, C8, ZM, result;
  };
  const Row rows[] = {
      {"store outlasts the hour", 100, 300, 0.5, 0.4, 300},
      {"store dries within the hour", 100, 300, 0.2, 0.4, 200},
      {"empty store", 100, 300, 0.0, 0.4, 100},
      {"no wet evaporation, water held: wet all hour", 100, 0, 0.3, 0.0, 0},
      {"no wet evaporation, empty store: dry", 100, 0, 0.0, 0.0, 100},
      {"no wet evaporation, store drained below 0: dry", 100, 0, -0.0002, 0.0, 100},
  };
  for (const Row& r : rows) EXPECT_DOUBLE_EQ(woodward::BlendWetCanopy(r.LE, r.LZ, r.C8, r.ZM), r.result) << r.what;
}

TEST(Woodward, VegetationTypeBounds) {
  struct Row {
    double tmin, heat, precip, fiwaet;
    const char* type;
  };
  const Row rows[] = {
      {-40.1, 599, 1000, 0, "Tundra (grassland/shrub)"},
      {-40.1, 600, 399, 0, "Tundra (grassland/shrub)"},
      {-40.1, 600, 400, 0, "Deciduous, needle leaf"},
      {-40.1, 949, 400, 0, "Deciduous, needle leaf"},
      {-40.1, 950, 400, 0, "Evergreen, needle leaf"},
      {-40.0, 100, 599, 0, "Grassland/shrub"},
      {-40.0, 100, 600, 0, "Deciduous, broadleaf"},
      {-15.1, 100, 600, 0, "Deciduous, broadleaf"},
      {-15.0, 100, 599, 0, "Grassland/shrub"},
      {-15.0, 100, 600, 0, "Evergreen, frost-resistant, broadleaf"},
      {-0.1, 100, 600, 900, "Evergreen, frost-resistant, broadleaf"},
      {0.0, 100, 599, 0, "Grassland/shrub"},
      {0.0, 100, 600, 600, "Evergreen, broadleaf"},
      {0.0, 100, 600, 600.1, "Deciduous, broadleaf"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(woodward::VegetationType(r.tmin, r.heat, r.precip, r.fiwaet), r.type)
        << r.tmin << " " << r.heat << " " << r.precip << " " << r.fiwaet;
}

TEST(Woodward, ExtremeLatitudesAndCloudinessGiveNumbers) {
  // Poles, latitudes equal to a declination or a hair beside one (where the
  // noon sun's elevation sine rounds to just above 1) and the cloudiness
  // limits with estimated radiation: every value stays finite.
  const char* lats[] = {"90.0", "-90.0", "23.3", "-23.3", "20.0", "20.000000099", "-19.999999976", "0.0"};
  const double clouds[] = {0.0, 1.0};
  for (const char* lat : lats) {
    for (double cloud : clouds) {
      TempDir dir;
      std::vector<std::string> site = kHumidSite;
      site[1] = std::string("    ") + lat + "  -142.8    228";
      site[8] = "      0      0      1      0";
      const WoodwardRun w = woodwardRun(site, cloud);
      EXPECT_EQ(w.section.find("nan"), std::string::npos) << lat;
      EXPECT_EQ(w.section.find("inf"), std::string::npos) << lat;
      for (int x = 1; x <= 9; x += 2) {
        EXPECT_TRUE(std::isfinite(w.r.AVAILW[x]) && std::isfinite(w.r.AET[x])) << lat << " " << cloud;
        EXPECT_LT(w.r.AVAILW[x], 1.1 * w.in.PRECIPSUM) << lat << " " << cloud;
      }
    }
  }
}

TEST(Woodward, NoonSunInTheZenithAtALatitudeBesideTheDeclination) {
  // At 20.000000099 degrees the noon elevation sine of May and July rounds to
  // just above 1; the sun then stands in the zenith, as it does a hair
  // further away where the sine is below 1, and the reports agree.
  TempDir dir;
  std::vector<std::string> beside = kHumidSite, near = kHumidSite;
  beside[1] = "    20.000000099  -142.8    228";
  near[1] = "    20.00001  -142.8    228";
  EXPECT_EQ(woodwardRun(beside).section, woodwardRun(near).section);
}

TEST(Woodward, CloudinessScalesEstimatedRadiation) {
  TempDir dir;
  std::vector<std::string> site = kTemperateSite;
  site[8] = "      0      0      1      0";
  const WoodwardRun clear = woodwardRun(site, 0.0);
  const WoodwardRun overcast = woodwardRun(site, 1.0);
  const WoodwardRun measured = woodwardRun(kTemperateSite);
  EXPECT_DOUBLE_EQ(clear.r.MRC[6], 0.803 * clear.in.MR[6]);
  EXPECT_NEAR(overcast.r.MRC[6], 0.005 * overcast.in.MR[6], 1e-9);
  EXPECT_EQ(measured.r.MRC[6], measured.in.MR[6]);
}

TEST(Woodward, RunDriverWritesTheSectionAfterTheOtherModels) {
  TempDir dir;
  State s;
  FakeShell shell;
  test::loadSite(s, crlf(kTemperateSite));
  s.OFILE = "run.out";
  s.OUTFILE.create(s.OFILE);
  shell.ticked = {false, false, false, false, false, true};
  RunInteractive(s, shell, false);
  const std::string report = test::readFile("run.out");
  const std::string section = test::golden("sections/temperate_town.woodward.out");
  ASSERT_GE(report.size(), section.size());
  EXPECT_EQ(report.substr(report.size() - section.size()), section);
}

}  // namespace
}  // namespace orvalis
