#include "models/woodward.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/stats.h"
#include "models/woodward_tables.h"
#include "run/model_inputs.h"
#include "run/run_driver.h"
#include "run/state.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using test::crlf;
using test::FakeShell;
using test::TempDir;

// Sites as input data files. Their expected sections below were computed
// independently of this program, from the published formulas (with the
// canopy store held at its capacity in the daytime hours as well), and
// checked line by line against the report layout.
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

// temperate: largest canopy store 0.797 mm
const std::vector<std::string> kTemperateWoodward = {
    " ",
    "===========================================================================",
    " ",
    "LISTING OF OUTPUT FROM WOODWARD WATER-BALANCE MODEL:",
    " ",
    "Monthly summary:",
    "      LAI = 1       LAI = 3       LAI = 5       LAI = 7       LAI = 9",
    "Month availw aet    availw aet    availw aet    availw aet    availw aet",
    "----- ------ ------ ------ ------ ------ ------ ------ ------ ------ ------",
    "  1     37.2    0.0   37.2    0.0   37.2    0.0   37.2    0.0   37.2    0.0",
    "  2     39.4    0.0   39.4    0.0   39.4    0.0   39.4    0.0   39.4    0.0",
    "  3     46.1    0.0   46.1    0.0   46.1    0.0   46.1    0.0   46.1    0.0",
    "  4     51.7    0.0   51.7    0.0   51.7    0.0   51.7    0.0   51.7    0.0",
    "  5     57.0   50.8   55.2  102.2   53.5  125.7   51.7  138.1   50.0  149.2",
    "  6     63.2   59.2   61.3  118.5   59.3  146.3   57.4  160.8   55.4  173.8",
    "  7     62.9   62.7   61.0  125.6   59.0  154.5   57.0  169.3   55.1  182.6",
    "  8     53.2   54.2   51.6  108.6   50.0  132.1   48.3  143.8   46.6  154.7",
    "  9     48.7   34.4   47.3   65.5   45.8   76.2   44.3   81.6   42.8   87.7",
    " 10     36.2   17.4   35.1   30.0   34.0   33.1   32.9   34.8   31.8   37.8",
    " 11     46.4    8.5   45.0   12.6   43.6   13.9   42.1   15.1   40.7   17.1",
    " 12     40.2    5.7   39.0    7.9   37.8    8.9   36.5    9.9   35.3   11.5",
    " ",
    "Annual summary: ",
    "LAI    availw  aet",
    "------ ------ ------",
    "  1       582    293",
    "  3       570    571",
    "  5       557    691",
    "  7       545    753",
    "  9       532    814",
    " ",
    "Maximum LAI =      2",
    " ",
    "Absolute minimum temperature =    -17 degrees C",
    "Annual heat sum =                3721 degree days",
    "Maximum soil water deficit =      127 mm",
    " ",
    "The Woodward vegetation type is: Deciduous, broadleaf",
};

// humid: largest canopy store 3.908 mm
const std::vector<std::string> kHumidWoodward = {
    " ",
    "===========================================================================",
    " ",
    "LISTING OF OUTPUT FROM WOODWARD WATER-BALANCE MODEL:",
    " ",
    "Monthly summary:",
    "      LAI = 1       LAI = 3       LAI = 5       LAI = 7       LAI = 9",
    "Month availw aet    availw aet    availw aet    availw aet    availw aet",
    "----- ------ ------ ------ ------ ------ ------ ------ ------ ------ ------",
    "  1     63.9   45.9   62.0   88.1   60.1  108.9   58.1  120.3   56.1  130.0",
    "  2     91.9   50.5   89.2   99.5   86.4  126.0   83.6  140.9   80.9  153.1",
    "  3    145.1   56.2  141.8  109.4  138.6  138.8  134.5  156.3  131.6  169.7",
    "  4    216.4   62.8  220.7  112.9  223.3  139.0  218.2  158.0  217.1  170.6",
    "  5    282.8   67.8  312.4   98.9  316.4  124.1  309.4  144.5  308.5  157.0",
    "  6    339.4   71.3  387.5   91.1  392.7  116.7  384.1  138.7  383.1  151.7",
    "  7    371.2   71.0  425.3   87.3  431.0  113.8  421.7  137.1  420.6  150.6",
    "  8    355.3   69.4  402.3   87.6  407.2  113.5  398.4  136.1  397.3  149.4",
    "  9    366.6   68.0  392.0   98.9  395.4  124.2  387.6  145.4  385.5  158.7",
    " 10    281.5   61.5  284.3  107.8  286.0  132.1  280.2  150.2  278.2  162.4",
    " 11    206.9   51.5  201.5   95.0  196.5  117.9  191.1  131.8  187.2  142.8",
    " 12    147.5   46.6  143.1   86.9  138.7  107.5  134.2  119.6  130.0  130.2",
    " ",
    "Annual summary: ",
    "LAI    availw  aet",
    "------ ------ ------",
    "  1      2869    722",
    "  3      3062   1164",
    "  5      3072   1462",
    "  7      3001   1679",
    "  9      2976   1826",
    " ",
    "Maximum LAI =     10",
    " ",
    "Absolute minimum temperature =      8 degrees C",
    "Annual heat sum =                9342 degree days",
    "Maximum soil water deficit =       74 mm",
    " ",
    "The Woodward vegetation type is: Evergreen, broadleaf",
};

// boreal: largest canopy store 1.492 mm
const std::vector<std::string> kBorealWoodward = {
    " ",
    "===========================================================================",
    " ",
    "LISTING OF OUTPUT FROM WOODWARD WATER-BALANCE MODEL:",
    " ",
    "Monthly summary:",
    "      LAI = 1       LAI = 3       LAI = 5       LAI = 7       LAI = 9",
    "Month availw aet    availw aet    availw aet    availw aet    availw aet",
    "----- ------ ------ ------ ------ ------ ------ ------ ------ ------ ------",
    "  1      7.5    0.3    7.3    0.6    7.0    0.8    6.8    1.0    6.6    1.3",
    "  2      5.5    1.1    5.4    1.4    5.2    1.5    5.0    1.6    4.9    1.8",
    "  3      4.8    6.4    4.7   10.4    4.6   10.8    4.4   11.0    4.3   11.8",
    "  4      6.5   21.7    6.5   40.0    6.3   44.7    6.1   46.8    5.9   49.8",
    "  5     11.9   42.4   11.5   82.0   11.2   95.7   10.8  102.0   10.5  108.9",
    "  6     26.8   72.1   26.2  141.3   25.5  166.9   24.6  178.5   23.8  190.8",
    "  7     37.0   69.4   36.2  132.5   35.3  154.7   34.1  164.8   33.0  175.9",
    "  8     34.6   48.8   35.1   91.6   35.1  104.3   33.6  110.8   33.1  118.1",
    "  9     20.1   18.7   19.8   30.8   19.3   32.6   18.7   33.5   18.1   36.1",
    " 10     14.1    6.3   13.8    8.5   13.4    8.6   12.9    8.7   12.5    9.7",
    " 11     11.2    0.9   10.9    1.2   10.5    1.5   10.2    1.9    9.8    2.3",
    " 12      8.2    0.3    8.0    0.6    7.7    0.8    7.5    1.1    7.2    1.3",
    " ",
    "Annual summary: ",
    "LAI    availw  aet",
    "------ ------ ------",
    "  1       188    289",
    "  3       185    541",
    "  5       181    623",
    "  7       175    662",
    "  9       170    708",
    " ",
    "Maximum LAI =      1",
    " ",
    "Absolute minimum temperature =    -60 degrees C",
    "Annual heat sum =                1803 degree days",
    "Maximum soil water deficit =      167 mm",
    " ",
    "The Woodward vegetation type is: Tundra (grassland/shrub)",
};

// arctic: largest canopy store 0.624 mm
const std::vector<std::string> kArcticWoodward = {
    " ",
    "===========================================================================",
    " ",
    "LISTING OF OUTPUT FROM WOODWARD WATER-BALANCE MODEL:",
    " ",
    "Monthly summary:",
    "      LAI = 1       LAI = 3       LAI = 5       LAI = 7       LAI = 9",
    "Month availw aet    availw aet    availw aet    availw aet    availw aet",
    "----- ------ ------ ------ ------ ------ ------ ------ ------ ------ ------",
    "  1     15.0    0.0   15.0    0.0   15.0    0.0   15.0    0.0   15.0    0.0",
    "  2     19.0    0.0   19.0    0.0   19.0    0.0   19.0    0.0   19.0    0.0",
    "  3     23.0    0.0   23.0    0.0   23.0    0.0   23.0    0.0   23.0    0.0",
    "  4     11.0    0.0   11.0    0.0   11.0    0.0   11.0    0.0   11.0    0.0",
    "  5      6.0    0.0    6.0    0.0    6.0    0.0    6.0    0.0    6.0    0.0",
    "  6     10.0    0.0   10.0    0.0   10.0    0.0   10.0    0.0   10.0    0.0",
    "  7     20.5    0.0   19.9    0.0   19.2    0.0   18.6    0.0   18.0    0.0",
    "  8     26.1    0.0   25.3    0.0   24.5    0.0   23.7    0.0   22.9    0.0",
    "  9     21.0    4.8   20.4    5.6   19.7    6.0   19.1    6.4   18.4    7.3",
    " 10     14.0    0.0   14.0    0.0   14.0    0.0   14.0    0.0   14.0    0.0",
    " 11     16.0    0.0   16.0    0.0   16.0    0.0   16.0    0.0   16.0    0.0",
    " 12     19.0    0.0   19.0    0.0   19.0    0.0   19.0    0.0   19.0    0.0",
    " ",
    "Annual summary: ",
    "LAI    availw  aet",
    "------ ------ ------",
    "  1       201      5",
    "  3       199      6",
    "  5       196      6",
    "  7       194      6",
    "  9       192      7",
    " ",
    "Maximum LAI =     10",
    " ",
    "Absolute minimum temperature =    -40 degrees C",
    "Annual heat sum =                 450 degree days",
    "Maximum soil water deficit =        0 mm",
    " ",
    "The Woodward vegetation type is: Grassland/shrub",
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

TEST(Woodward, SectionsMatchTheIndependentlyComputedReports) {
  struct Case {
    const char* what;
    const std::vector<std::string>* site;
    const std::vector<std::string>* section;
  };
  const Case cases[] = {
      // frosty winter: dormant until May; the store never passes 2 mm, so the
      // report is the one the model gives without the daytime overflow
      {"temperate", &kTemperateSite, &kTemperateWoodward},
      // condensation fills the store in the night-cooled morning hours
      {"humid tropics", &kHumidSite, &kHumidWoodward},
      // -60 degrees in January: no month of the year is dormant
      {"boreal", &kBorealSite, &kBorealWoodward},
      // polar night and polar day: no daytime hour, no evapotranspiration
      {"high arctic", &kArcticSite, &kArcticWoodward},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const WoodwardRun w = woodwardRun(*c.site);
    EXPECT_EQ(w.section, crlf(*c.section)) << c.what;
    // FIWAET is the sum of the December row's evapotranspiration
    double december = 0;
    for (int x = 1; x <= 9; x += 2) december += w.r.MAET[x];
    EXPECT_DOUBLE_EQ(w.r.FIWAET, december) << c.what;
  }
}

TEST(Woodward, ProgressLines) {
  TempDir dir;
  const WoodwardRun w = woodwardRun(kTemperateSite);
  std::vector<std::string> expected{" ", "Now running Woodward water balance model for site:", "Temperate Town.", " "};
  for (int m = 1; m <= 12; ++m) expected.push_back(std::string("Estimating values for ") + MONTH[m]);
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
  const std::string section = crlf(kTemperateWoodward);
  ASSERT_GE(report.size(), section.size());
  EXPECT_EQ(report.substr(report.size() - section.size()), section);
}

}  // namespace
}  // namespace orvalis
