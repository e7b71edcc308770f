#include "models/thornthwaite.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>
#include <regex>
#include <string>

#include "core/stats.h"
#include "models/biome.h"
#include "models/ecosieve.h"
#include "models/mather_yoshioka_stephenson.h"
#include "models/thornthwaite_tables.h"
#include "run/compute_site.h"
#include "run/model_inputs.h"
#include "run/state.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

constexpr ModelSelection kThornthwaiteOnly{false, false, false, false, true, false};

using test::readFile;
using test::TempDir;

// Expected storages are the published fits evaluated by hand (and, for the
// join segment, the exponential through 18.88 mm at 800 and 4.56 mm at 1200).
TEST(RetainedStorage, EachSegmentAppliesUpToItsBoundAndTheNextJustAbove) {
  struct Row {
    double loss, storage;
  };
  const Row rows[] = {
      {1.0, 297.979},
      {200.0, 152.29315899968168},       // 300 - 2.021 A^0.81
      {200.000001, 151.51699702576647},  // 300 - 6.181 A^0.6
      {400.0, 74.941853221916},
      {400.000001, 77.37264599610978},  // 300 - 20 A^0.4022
      {600.0, 37.93897908943177},
      {600.000001, 39.1599998986},  // 100 - 0.1014 A
      {800.0, 18.88},
      {800.000001, 18.879999932939157},  // the join segment
      {1000.0, 9.278620587134705},       // the geometric mean of its ends
      {1200.0, 4.56},
      {1200.000001, 4.5599999938},  // 12 - 0.0062 A
      {1850.0, 0.53},
      {1850.000001, 1.0},
      {1899.999, 1.0},
      {1900.0, 0.0},
      {5000.0, 0.0},
  };
  for (const Row& r : rows) EXPECT_NEAR(thornthwaite::RetainedStorage(r.loss), r.storage, 1e-9) << "loss " << r.loss;
}

TEST(RetainedStorage, TheJoinFrom800To1200StaysBetweenItsEndsAndNeverRises) {
  double previous = thornthwaite::RetainedStorage(800.0);
  for (double loss = 800.25; loss <= 1200.0; loss += 0.25) {
    const double storage = thornthwaite::RetainedStorage(loss);
    EXPECT_LE(storage, previous) << loss;
    EXPECT_GE(storage, 4.56 - 1e-12) << loss;
    EXPECT_LE(storage, 18.88 + 1e-12) << loss;
    previous = storage;
  }
}

// A site computed for its latitude as a run computes it (every series
// provided), with the sections of the Thornthwaite group.
struct Loaded {
  TempDir dir;
  SiteRecord site;
  SiteResult r;
  Loaded(double lat, const Monthly& mt, const Monthly& mpr) {
    site.LAT = lat;
    site.MT = mt;
    site.MPR = mpr;
    r = ComputeSite(site, DataFlags{}, kThornthwaiteOnly);
  }
  const ThornthwaiteResult& waterBalance() const { return *r.thornthwaite; }
  // The five sections of the group.
  std::string runGroup() const {
    std::string text = test::section(WriteThornthwaite, ThornthwaiteInputOf(site, r), *r.thornthwaite);
    text += test::section(WriteBiome, BiomeInputOf(site, r), *r.biome);
    text += test::section(WriteEcosieve, EcosieveInputOf(site, r), *r.ecosieve);
    text += test::section(WriteMatherYoshioka, MatherYoshiokaInputOf(site, r), *r.matherYoshioka);
    text += test::section(WriteStephenson, StephensonInputOf(site, r), *r.stephenson);
    return text;
  }
};

// A number field that holds no number.
const std::regex kNonNumber(R"([ =\-](nan|inf)[ \r])", std::regex::icase);

Monthly constant(double v) {
  Monthly m;
  m.fill(v);
  return m;
}

TEST(ThornthwaiteWaterBalance, AMonthAtOrBelowZeroNeedsNoWaterAndItsRainFillsTheStoreThenRunsOff) {
  Monthly mt = constant(15.0);
  mt[1] = 0.0;  // exactly 0 has no heat either
  mt[2] = -6.0;
  Monthly mpr = constant(150.0);
  Loaded site(45.0, mt, mpr);
  const ThornthwaiteResult& s = site.waterBalance();
  for (int m : {1, 2}) {
    EXPECT_EQ(s.HEAT_I[m], 0.0);
    EXPECT_EQ(s.CWTMOPOTEVAP[m], 0.0);
    EXPECT_EQ(s.CWTMOACTEVAP[m], 0.0);
    EXPECT_EQ(s.MODEF[m], 0.0);
  }
  // wet all year: the store is full and everything not evaporated runs off
  for (int m = 0; m <= 12; ++m) EXPECT_EQ(s.STOR[m], 300.0) << m;
  EXPECT_DOUBLE_EQ(s.MOSURPLUS[1], 150.0);
  EXPECT_NEAR(s.SURPLUS, site.r.stats.PRECIPSUM - s.CWTPOTEVAP, 1e-9);
  EXPECT_EQ(s.DEF, 0.0);
  EXPECT_EQ(s.ARIDINDEX, 0.0);
  EXPECT_GT(s.CWTPOTEVAP, 0.0);
}

// From a full store, dry months of 100, 90 and 120 mm shortfall follow the
// retention curve as one accumulated loss: 300 - 2.021 * 100^0.81 mm after
// the first, 300 - 2.021 * 190^0.81 after the second, then 300 - 6.181 *
// 310^0.6 after the third.
TEST(ThornthwaiteWaterBalance, ADrySpellGoesOnFromTheStorageThatTheMonthBeforeLeft) {
  ThornthwaiteInput in;
  in.MT.fill(20.0);
  in.DAYLENGTH.fill(12.0);
  ThornthwaiteResult need = Thornthwaite(in);
  // Rain below the need in April, May and June, and 150 mm above it in the
  // other months, which fill the store again.
  const double shortfall[] = {100.0, 90.0, 120.0};
  for (int m = 1; m <= 12; ++m)
    in.MPR[m] = need.CWTMOPOTEVAP[m] + (m >= 4 && m <= 6 ? -shortfall[m - 4] : 150.0);
  const ThornthwaiteResult r = Thornthwaite(in);
  EXPECT_EQ(r.STOR[3], 300.0);
  EXPECT_NEAR(r.STOR[4], 300.0 - 2.021 * std::pow(100.0, 0.81), 1e-9);
  EXPECT_NEAR(r.STOR[5], 300.0 - 2.021 * std::pow(190.0, 0.81), 1e-9);
  EXPECT_NEAR(r.STOR[6], 300.0 - 6.181 * std::pow(310.0, 0.6), 1e-9);
  // What the store gives evaporates with the rain; the rest of the need is
  // the deficit.
  EXPECT_NEAR(r.CWTMOACTEVAP[5], in.MPR[5] + (r.STOR[4] - r.STOR[5]), 1e-9);
  EXPECT_NEAR(r.MODEF[5], 90.0 - (r.STOR[4] - r.STOR[5]), 1e-9);
  // July's 150 mm refill the store to 300 mm at most; the rest runs off.
  EXPECT_NEAR(r.STOR[7], std::min(r.STOR[6] + 150.0, 300.0), 1e-9);
}

// The first dry months take less from the store than their shortfall only
// where the curve falls faster than 1:1: below about 13 mm of loss the store
// would otherwise give more water than the month lacks.
TEST(ThornthwaiteWaterBalance, TheStoreNeverGivesMoreThanTheMonthLacks) {
  ThornthwaiteInput in;
  in.MT.fill(20.0);
  in.DAYLENGTH.fill(12.0);
  const ThornthwaiteResult need = Thornthwaite(in);
  for (int m = 1; m <= 12; ++m) in.MPR[m] = need.CWTMOPOTEVAP[m] + (m == 8 ? -5.0 : 40.0);
  const ThornthwaiteResult r = Thornthwaite(in);
  ASSERT_GT(300.0 - thornthwaite::RetainedStorage(5.0), 5.0);  // the curve alone would lose water
  EXPECT_DOUBLE_EQ(r.STOR[8], 295.0);
  EXPECT_NEAR(r.CWTMOACTEVAP[8], need.CWTMOPOTEVAP[8], 1e-9);
  EXPECT_NEAR(r.MODEF[8], 0.0, 1e-9);
}

// A dry December and January, and a dry year around them: the store never
// rises at the turn of the year, and the year ends as it began.
TEST(ThornthwaiteWaterBalance, ADrySpellCarriesAcrossTheTurnOfTheYear) {
  const Monthly mt{{14.0, 15.2, 17.6, 21.2, 24.6, 27.3, 28.0, 28.0, 26.4, 23.8, 19.5, 15.6}};
  const Monthly mpr{{5, 4, 4, 1, 0.5, 0, 0, 0, 0, 1, 3, 6}};
  Loaded site(30.0, mt, mpr);
  const ThornthwaiteResult& s = site.waterBalance();
  ASSERT_LT(s.PPEDIFF[12], 0);
  ASSERT_LT(s.PPEDIFF[1], 0);
  EXPECT_LE(s.STOR[1], s.STOR[0]);
  EXPECT_EQ(s.STOR[12], s.STOR[0]);
  // Hardly any water is left to evaporate beyond the rain.
  EXPECT_NEAR(s.CWTACTEVAP, site.r.stats.PRECIPSUM, 1e-9);
  EXPECT_NEAR(s.DEF, s.CWTPOTEVAP - site.r.stats.PRECIPSUM, 1e-9);
}

// The balance conserves water on thousands of generated sites and on rows at
// the edges (no rain, rain far above the need, a frozen year, shortfalls that
// cross every segment of the retention curve): each month and the year,
// rain = evaporation + runoff + change of storage; the store stays within 0
// and 300 mm and never rises in a dry month; evaporation never exceeds the
// need.
TEST(ThornthwaiteWaterBalance, ConservesWaterMonthByMonthAndOverTheYear) {
  std::mt19937 random(20261215);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<ThornthwaiteInput> sites;
  for (int i = 0; i < 5000; ++i) {
    ThornthwaiteInput in;
    const double mean = -25.0 + 55.0 * unit(random), swing = 25.0 * unit(random);
    const double wet = 600.0 * unit(random) * unit(random), season = unit(random);
    for (int m = 1; m <= 12; ++m) {
      const double phase = std::cos((m - 7) * 3.14159265358979 / 6.0);
      in.MT[m] = mean + swing * phase;
      in.MPR[m] = std::max(0.0, wet * (1.0 + 1.5 * season * std::cos((m - 1 - 12 * unit(random)) * 0.52)));
      in.DAYLENGTH[m] = 12.0 + 6.0 * phase * (unit(random) - 0.5);
    }
    sites.push_back(in);
  }
  auto edge = [&](double mt, double mpr) {
    ThornthwaiteInput in;
    in.MT.fill(mt);
    in.MPR.fill(mpr);
    in.DAYLENGTH.fill(12.0);
    sites.push_back(in);
  };
  edge(25.0, 0.0);     // no rain: the store drains to nothing
  edge(25.0, 1000.0);  // rain far above the need
  edge(-10.0, 30.0);   // frozen: no need at all
  for (double shortfall : {1.0, 13.0, 150.0, 199.0, 201.0, 399.0, 401.0, 599.0, 601.0, 799.0, 801.0, 1201.0, 1849.0,
                           1851.0, 1899.0, 1901.0}) {
    ThornthwaiteInput in;
    in.MT.fill(20.0);
    in.DAYLENGTH.fill(12.0);
    const ThornthwaiteResult need = Thornthwaite(in);
    // One wet month refills the store; then the year's shortfall over eleven
    // dry months.
    for (int m = 1; m <= 12; ++m)
      in.MPR[m] = m == 1 ? need.CWTMOPOTEVAP[m] + 400.0 : std::max(0.0, need.CWTMOPOTEVAP[m] - shortfall / 11.0);
    sites.push_back(in);
  }
  int checked = 0;
  for (ThornthwaiteInput& in : sites) {
    in.PRECIPSUM = 0;
    for (int m = 1; m <= 12; ++m) in.PRECIPSUM += in.MPR[m];
    const ThornthwaiteResult r = Thornthwaite(in);
    const double tolerance = 1e-9 * std::max(1.0, in.PRECIPSUM + r.CWTPOTEVAP);
    for (int m = 1; m <= 12; ++m) {
      SCOPED_TRACE("site " + std::to_string(checked) + ", month " + std::to_string(m));
      const double change = r.STOR[m] - r.STOR[m - 1];
      ASSERT_NEAR(in.MPR[m], r.CWTMOACTEVAP[m] + r.MOSURPLUS[m] + change, tolerance);
      ASSERT_GE(r.STOR[m], 0.0);
      ASSERT_LE(r.STOR[m], 300.0);
      ASSERT_LE(r.CWTMOACTEVAP[m], r.CWTMOPOTEVAP[m] + tolerance);
      ASSERT_GE(r.MOSURPLUS[m], -tolerance);
      if (r.PPEDIFF[m] < 0) ASSERT_LE(change, 0.0);
    }
    ASSERT_NEAR(in.PRECIPSUM, r.CWTACTEVAP + r.SURPLUS + (r.STOR[12] - r.STOR[0]), tolerance) << "site " << checked;
    ++checked;
  }
  EXPECT_EQ(checked, 5000 + 3 + 16);
}

TEST(RetainedStorage, TheLossForAStorageLeavesNoMoreThanItAndNoLessLossDoes) {
  EXPECT_EQ(thornthwaite::AccumulatedLossFor(300.0), 0.0);
  for (double storage : {299.0, 250.0, 152.0, 151.9, 100.0, 76.0, 50.0, 38.5, 20.0, 18.88, 10.0, 4.56, 1.0, 0.6,
                         0.3, 0.0}) {
    SCOPED_TRACE(storage);
    const double loss = thornthwaite::AccumulatedLossFor(storage);
    // (at a step of the curve, just beyond the loss)
    EXPECT_LE(thornthwaite::RetainedStorage(loss * (1.0 + 1e-12) + 1e-12), storage + 1e-9);
    EXPECT_GT(thornthwaite::RetainedStorage(loss * (1.0 - 1e-6) - 1e-9), storage - 1e-6);
  }
}

// Without rain the 1948-style index is -100; the bounded index is -1 where
// the site needs water and 0 where it needs none, neither surplus nor
// deficit.
TEST(ThornthwaiteWaterBalance, IndicesOfRainlessSites) {
  struct Row {
    const char* what;
    double lat, mt;
    double moistIndex, revMoistIndex;
    const char* region;
  };
  const Row rows[] = {
      {"warm: water needed all year", 20.0, 22.0, -100.0, -1.0, "Arid (E)"},
      {"frozen: no water need", 72.6, -25.0, -100.0, 0.0, "Moist subhumid (C2)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Loaded site(r.lat, constant(r.mt), constant(0.0));
    const ThornthwaiteResult& s = site.waterBalance();
    EXPECT_EQ(s.MOISTINDEX, r.moistIndex);
    EXPECT_EQ(s.REVMOISTINDEX, r.revMoistIndex);
    EXPECT_EQ(s.moistureRegion, r.region);
  }
}

TEST(ThornthwaiteWaterBalance, ASiteWhoseRainMatchesItsNeedIsBalanced) {
  // Rain equal to the need, month by month, summed in the same order.
  Loaded even(20.0, constant(22.0), constant(0.0));
  ThornthwaiteInput in = ThornthwaiteInputOf(even.site, even.r);
  in.MPR = even.waterBalance().CWTMOPOTEVAP;
  in.PRECIPSUM = 0;
  for (int m = 1; m <= 12; ++m) in.PRECIPSUM += in.MPR[m];
  const ThornthwaiteResult balanced = Thornthwaite(in);
  EXPECT_EQ(balanced.REVMOISTINDEX, 0.0);
  EXPECT_EQ(balanced.DEF, 0.0);
}

// The class tables at their exact bounds and just beside them.
TEST(ThornthwaiteClasses, EveryBoundBelongsToTheClassTheTableNames) {
  struct Row {
    double value;
    const char* expected;
  };
  const Row thermal[] = {{1140.0, "Megathermal (A')"},
                         {1139.99, "Mesothermal (B'4)"},
                         {997.0, "Mesothermal (B'4)"},
                         {996.99, "Mesothermal (B'3)"},
                         {855.0, "Mesothermal (B'3)"},
                         {854.99, "Mesothermal (B'2)"},
                         {712.0, "Mesothermal (B'2)"},
                         {711.99, "Mesothermal (B'1)"},
                         {570.0, "Mesothermal (B'1)"},
                         {569.99, "Microthermal (C'2)"},
                         {427.0, "Microthermal (C'2)"},
                         {426.99, "Microthermal (C'1)"},
                         {285.0, "Microthermal (C'1)"},
                         {284.99, "Tundra (D')"},
                         {142.0, "Tundra (D')"},
                         {141.99, "Frost (E')"},
                         {0.0, "Frost (E')"}};
  for (const Row& r : thermal) EXPECT_EQ(classAtLeast(kThermalRegions, r.value), r.expected) << r.value;

  const Row moisture[] = {{100.0, "Perhumid (A)"},      {99.99, "Humid (B4)"},
                          {80.0, "Humid (B4)"},         {79.99, "Humid (B3)"},
                          {60.0, "Humid (B3)"},         {59.99, "Humid (B2)"},
                          {40.0, "Humid (B2)"},         {39.99, "Humid (B1)"},
                          {20.0, "Humid (B1)"},         {19.99, "Moist subhumid (C2)"},
                          {0.0, "Moist subhumid (C2)"}, {-0.01, "Dry subhumid (C1)"},
                          {-20.0, "Dry subhumid (C1)"}, {-20.01, "SemiArid (D)"},
                          {-40.0, "SemiArid (D)"},      {-40.01, "Arid (E)"}};
  for (const Row& r : moisture) EXPECT_EQ(classAtLeast(kMoistureRegions, r.value), r.expected) << r.value;

  const Row moistSeasons[] = {{33.3, "Large summer or winter water deficiency (s2 or w2)"},
                              {33.29, "Moderate summer or winter water deficiency (s or w)"},
                              {16.7, "Moderate summer or winter water deficiency (s or w)"},
                              {16.69, "Little or no water deficiency (r)"}};
  for (const Row& r : moistSeasons) EXPECT_EQ(classAtLeast(kMoistSeasonalRegimes, r.value), r.expected) << r.value;
  const Row drySeasons[] = {{20.0, "Large summer or winter water surplus (s2 or w2)"},
                            {19.99, "Moderate summer or winter water surplus (s or w)"},
                            {10.0, "Moderate summer or winter water surplus (s or w)"},
                            {9.99, "Little or no water surplus (r)"}};
  for (const Row& r : drySeasons) EXPECT_EQ(classAtLeast(kDrySeasonalRegimes, r.value), r.expected) << r.value;

  const Row summer[] = {{47.99, "(a')"},  {48.0, "(b'4)"},  {51.89, "(b'4)"}, {51.9, "(b'3)"},  {56.29, "(b'3)"},
                        {56.3, "(b'2)"},  {61.59, "(b'2)"}, {61.6, "(b'1)"},  {67.99, "(b'1)"}, {68.0, "(c'2)"},
                        {76.29, "(c'2)"}, {76.3, "(c'1)"},  {87.99, "(c'1)"}, {88.0, "(d')"},   {251.1, "(d')"}};
  for (const Row& r : summer) EXPECT_EQ(classBelow(kSummerConcentrations, r.value), r.expected) << r.value;
}

TEST(ThornthwaiteClasses, TheSeasonalRegimeOfMoistClimatesFollowsAridityAndOfDryClimatesHumidity) {
  // A savanna: the 1948 index just below 0, a large aridity but a small
  // humidity index, so the dry-climate wording applies.
  const Monthly mt{{21.4, 24.0, 27.6, 30.4, 29.6, 27.2, 25.4, 24.7, 25.6, 26.6, 24.6, 22.0}};
  const Monthly mpr{{0, 0, 2, 8, 70, 120, 200, 310, 140, 14, 0, 0}};
  Loaded site(12.0, mt, mpr);
  const ThornthwaiteResult& s = site.waterBalance();
  ASSERT_LT(s.OLDMOISTINDEX, 0);
  ASSERT_GE(s.ARIDINDEX, 33.3);
  EXPECT_EQ(s.SEASMOISREG, "Little or no water surplus (r)");
}

// A water need of 0 happens with no month above 0 degrees, or when the only
// months above 0 lie in the polar night.
TEST(ThornthwaiteWaterBalance, ASiteWithoutWaterNeedGetsFiniteIndicesAndColdClasses) {
  struct Row {
    const char* what;
    double lat;
    Monthly mt, mpr;
    const char* biome;
  };
  Monthly polarNight = constant(-20.0);
  polarNight[12] = 4.0;  // no sun at the pole in December
  const Row rows[] = {
      {"all months frozen", 72.6, constant(-25.0), constant(10.0), "Ice/polar desert"},
      {"frozen and rainless", 72.6, constant(-25.0), constant(0.0), "Ice/polar desert"},
      {"warm only in the polar night", 90.0, polarNight, constant(10.0), "Tundra"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Loaded site(r.lat, r.mt, r.mpr);
    const std::string text = site.runGroup();
    const ThornthwaiteResult& w = *site.r.thornthwaite;
    EXPECT_EQ(w.CWTPOTEVAP, 0.0);
    for (double v : {w.A_COEF, w.ARIDINDEX, w.HUMIDINDEX, w.OLDMOISTINDEX, w.MOISTINDEX, w.REVMOISTINDEX, w.SCTECONC,
                     site.r.biome->PTALPHA, site.r.ecosieve->BOXMOISTINDEX})
      EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(w.THERMREG, "Frost (E')");
    EXPECT_EQ(w.SCTHERMREG, "(d')");
    EXPECT_EQ(site.r.biome->PTALPHA, 1.0);
    EXPECT_EQ(site.r.biome->BIOMETYPE, r.biome);
    EXPECT_EQ(site.r.matherYoshioka->MYVEGTYPE, "Tundra");
    EXPECT_EQ(site.r.stephenson->NSVEGTYPE, "Tundra");
    EXPECT_FALSE(std::regex_search(text, kNonNumber)) << text;
  }
}

}  // namespace
}  // namespace orvalis
