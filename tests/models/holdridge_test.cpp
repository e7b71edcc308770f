#include "models/holdridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "models/holdridge_tables.h"
#include "run/state.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using test::readFile;
using test::TempDir;

TEST(HoldridgeTables, RegionAndBeltByBiotemperatureAndFrost) {
  const struct {
    double biotemp, minAbs;
    const char* region;
    const char* belt;
  } rows[] = {
      {24.1, 5, "Tropical", "Does not apply"},
      {30.0, -3, "Tropical", "Does not apply"},  // frost does not matter there
      {24.0, -0.1, "Subtropical", "Premontane"},
      {24.0, 0.0, "Warm Temperate", "Lower Montane"},
      {12.1, -0.1, "Subtropical", "Premontane"},
      {12.1, 0.0, "Warm Temperate", "Lower Montane"},
      {12.0, 0.0, "Cool Temperate", "Montane"},
      {6.1, 3, "Cool Temperate", "Montane"},
      {6.0, 3, "Boreal", "Subalpine"},
      {3.1, -20, "Boreal", "Subalpine"},
      {3.0, -20, "Subpolar", "Alpine"},
      {1.6, -30, "Subpolar", "Alpine"},
      {1.5, -30, "Polar", "Nival"},
      {0.0, -50, "Polar", "Nival"},
  };
  for (const auto& r : rows) {
    const HoldridgeRegion& got = holdridge::RegionOf(r.biotemp, r.minAbs);
    EXPECT_EQ(got.region, r.region) << r.biotemp << " " << r.minAbs;
    EXPECT_EQ(got.belt, r.belt) << r.biotemp << " " << r.minAbs;
  }
}

TEST(HoldridgeTables, HumidityProvinceTakesTheWetterSideOfEachBound) {
  const struct {
    double ratio;
    const char* province;
  } rows[] = {
      {64.01, "Parched"},       {64.0, "Semiparched"},    {32.01, "Semiparched"},  {32.0, "Superarid"},
      {16.01, "Superarid"},     {16.0, "Perarid"},        {8.01, "Perarid"},       {8.0, "Arid"},
      {4.01, "Arid"},           {4.0, "Semiarid"},        {2.01, "Semiarid"},      {2.0, "Subhumid"},
      {1.01, "Subhumid"},       {1.0, "Humid"},           {0.51, "Humid"},         {0.5, "Perhumid"},
      {0.26, "Perhumid"},       {0.25, "Superhumid"},     {0.13, "Superhumid"},    {0.125, "Semisaturated"},
      {0.063, "Semisaturated"}, {0.0625, "Subsaturated"}, {0.032, "Subsaturated"}, {0.03125, "Saturated"},
      {0.0, "Saturated"},
  };
  for (const auto& r : rows) EXPECT_EQ(holdridge::ProvinceOf(r.ratio), r.province) << r.ratio;
}

TEST(HoldridgeTables, VegetationByBandProvinceAndRegion) {
  const struct {
    double precip;
    const char* province;
    const char* region;
    const char* vegetation;
  } rows[] = {
      // A value on a band bound belongs to the lower band.
      {125, "Perarid", "Tropical", "Desert/Desert Bush"},
      {125.1, "Perarid", "Tropical", "Desert Bush"},
      {250, "Arid", "Tropical", "Desert Bush/Thorn Woodland"},
      {250.1, "Arid", "Tropical", "Thorn Woodland"},
      {500, "Semiarid", "Tropical", "Thorn Woodland/Very Dry Forest/Thorn Woodland"},
      {500.1, "Semiarid", "Tropical", "Very Dry Forest"},
      {1000, "Subhumid", "Tropical", "Very Dry Forest/Dry Forest"},
      {1000.1, "Subhumid", "Tropical", "Dry Forest"},
      {2000, "Humid", "Tropical", "Dry Forest/Moist Forest"},
      {2000.1, "Humid", "Tropical", "Moist Forest"},
      {4000, "Perhumid", "Tropical", "Moist Forest/Wet Forest"},
      {4000.1, "Perhumid", "Tropical", "Wet Forest"},
      {8000, "Perhumid", "Tropical", "Wet Forest"},
      {8000.1, "Perhumid", "Tropical", "Wet Forest/Rain Forest"},
      {9000, "Superhumid", "Tropical", "Rain Forest"},
      // Named regions anywhere in a row, and the row's value for the others.
      {100, "Perarid", "Cool Temperate", "Desert"},
      {100, "Perarid", "Boreal", "Desert/Desert Bush"},
      {300, "Semiarid", "Warm Temperate", "Thorn Steppe"},
      {300, "Semiarid", "Subtropical", "Thorn Woodland"},
      {100, "Subhumid", "Polar", "Dry Tundra/No Vegetation"},
      // Provinces without a row of their own take the band's closing value.
      {100, "Saturated", "Polar", "No Vegetation"},
      {700, "Semisaturated", "Subpolar", "Wet Forest/Rain Forest/Rain Tundra"},
      {1500, "Semisaturated", "Boreal", "Wet Forest/Rain Forest"},
      {300, "Parched", "Tropical", "No Vegetation"},
      // The superhumid cells the published tables leave open.
      {800, "Superhumid", "Boreal", "Wet Forest/Rain Forest/Rain Tundra"},
      {800, "Superhumid", "Subpolar", "Rain Tundra"},
      {1500, "Superhumid", "Cool Temperate", "Wet Forest/Rain Forest"},
      {1500, "Superhumid", "Boreal", "Rain Forest"},
      {3000, "Superhumid", "Subtropical", "Wet Forest/Rain Forest"},
      {3000, "Superhumid", "Warm Temperate", "Wet Forest/Rain Forest"},
      {3000, "Superhumid", "Cool Temperate", "Rain Forest"},
      {6000, "Superhumid", "Tropical", "Wet Forest/Rain Forest"},
      {6000, "Superhumid", "Subtropical", "Rain Forest"},
      {6000, "Superhumid", "Warm Temperate", "Rain Forest"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(holdridge::VegetationOf(r.precip, r.province, r.region), r.vegetation)
        << r.precip << " " << r.province << " " << r.region;
}

// The superhumid cells that no row names can only be reached in the bands and
// regions the model documents: a sweep over the climates that can occur.
TEST(HoldridgeTables, OnlyTheDocumentedSuperhumidCellsAreOpen) {
  using Cell = std::tuple<double, std::string>;  // band upper bound, region
  std::set<Cell> open;
  for (double bio = 0.05; bio < 36; bio *= 1.01)
    for (double precip = 60; precip < 20000; precip *= 1.01)
      for (double minAbs : {-1.0, 1.0}) {
        const double ratio = holdridge::Ratio(kHoldridgePetPerDegree * bio, precip);
        if (holdridge::ProvinceOf(ratio) != "Superhumid") continue;
        const std::string region(holdridge::RegionOf(bio, minAbs).region);
        for (const HoldridgeVegetation& row : kHoldridgeVegetation) {
          if (!(precip <= row.precipUpTo) || row.province != "Superhumid") continue;
          bool named = false;
          for (const auto& n : row.byRegion) named = named || n.region == region;
          // Only from 500 to 8000 mm do the published rows leave other regions open.
          if (!named && row.precipUpTo > 500 && row.precipUpTo <= 8000) open.insert({row.precipUpTo, region});
          break;
        }
      }
  const std::set<Cell> expected{{1000, "Boreal"},
                                {2000, "Cool Temperate"},
                                {4000, "Subtropical"},
                                {4000, "Warm Temperate"},
                                {8000, "Tropical"}};  // Subtropical 4000-8000 is named "Rain Forest"
  EXPECT_EQ(open, expected);
}

class HoldridgeRun : public ::testing::Test {
 protected:
  TempDir dir;
  HoldridgeInput in{.MINABSTEMP = -5};
  HoldridgeResult s;

  void months(std::initializer_list<double> mt) {
    int m = 1;
    for (double t : mt) in.MT[m++] = t;
  }

  // Classifies the site and returns its section.
  std::string run() {
    s = Holdridge(in);
    return test::section(WriteHoldridge, in, s);
  }
};

TEST_F(HoldridgeRun, BiotemperatureCountsMonthsFromZeroWithoutUpperLimit) {
  months({-5, 0, 35, 12, -0.1, 1, 1, 1, 1, 1, 1, 1});
  in.PRECIPSUM = 1000;
  run();
  EXPECT_DOUBLE_EQ(s.BIOTEMP, 54.0);
  EXPECT_DOUBLE_EQ(s.AVGBIOTEMP, 4.5);
  EXPECT_DOUBLE_EQ(s.AVGPOTEVAP, 59.83 * 4.5);
  EXPECT_DOUBLE_EQ(s.PEMPRRAT, 59.83 * 4.5 / 1000);
}

// A year without warmth has no potential evapotranspiration and is polar and
// saturated, whatever its rain; a warm year without rain is the driest
// province. The ratio stays a number in every case.
TEST_F(HoldridgeRun, YearsWithoutWarmthOrRainGiveFiniteRatios) {
  struct Row {
    const char* what;
    double mt[12];
    double precip;
    double biotemp, pet;
    std::optional<double> ratio;
    const char *region, *belt, *province, *vegetation;
    const char* ratioLine;  // "" when not checked
  };
  const Row rows[] = {
      {"frozen",
       {-30, -28, -25, -18, -8, -2, -0.5, -1, -6, -15, -22, -27},
       100,
       0,
       0,
       0.0,
       "Polar",
       "Nival",
       "Saturated",
       "No Vegetation",
       ""},
      {"warm and rainless",
       {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
       0,
       10,
       59.83 * 10,
       std::nullopt,
       "Cool Temperate",
       "Montane",
       "Parched",
       "Desert",
       "Potential evapotranspiration/precipitation ratio =   598300.00\r\n"},
      {"frozen and rainless",
       {-10, -10, -10, -10, -10, -10, -10, -10, -10, -10, -10, -10},
       0,
       0,
       0,
       0.0,
       "Polar",
       "Nival",
       "Saturated",
       "No Vegetation",
       ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    for (int m = 1; m <= 12; ++m) in.MT[m] = r.mt[m - 1];
    in.PRECIPSUM = r.precip;
    const std::string report = run();
    EXPECT_EQ(s.AVGBIOTEMP, r.biotemp);
    EXPECT_DOUBLE_EQ(s.AVGPOTEVAP, r.pet);
    EXPECT_TRUE(std::isfinite(s.PEMPRRAT));
    if (r.ratio) {
      EXPECT_EQ(s.PEMPRRAT, *r.ratio);
    }
    EXPECT_EQ(s.HLATREGION, r.region);
    EXPECT_EQ(s.HALTBELT, r.belt);
    EXPECT_EQ(s.HUMIDPROVINCE, r.province);
    EXPECT_EQ(s.HVEGTYPE, r.vegetation);
    EXPECT_NE(report.find(r.ratioLine), std::string::npos);
    EXPECT_FALSE(std::regex_search(report, std::regex(R"(\b(nan|inf)\b)", std::regex::icase))) << report;
  }
}

TEST_F(HoldridgeRun, ReportShowsWholeBiotemperatureWhileTheExactValueClassifies) {
  // 12.4 degrees of biotemperature: shown as 12, classified above 12.
  months({12.4, 12.4, 12.4, 12.4, 12.4, 12.4, 12.4, 12.4, 12.4, 12.4, 12.4, 12.4});
  in.PRECIPSUM = 1500;
  in.MINABSTEMP = -0.1;
  const std::string report = run();
  EXPECT_EQ(report, test::golden("sections/biotemperature_12_4.holdridge.out"));
}

TEST_F(HoldridgeRun, ProgressLines) {
  months({5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5});
  in.PRECIPSUM = 600;
  const std::vector<std::string> expected{" ",
                                          "Obtaining input parameters for Holdridge Life Zone classification for site:",
                                          "Test Site.",
                                          "Beginning of latitude and altitude classification",
                                          "Beginning of humidity province classification",
                                          "Beginning of vegetation classification"};
  EXPECT_EQ(test::progressLines(LogHoldridge, "Test Site", in, Holdridge(in)), expected);
}

}  // namespace
}  // namespace orvalis
