// The Walter-Lieth diagram's geometry from its data, without widgets: the
// scale change at 100 mm, the arid and humid periods between the crossings
// of the curves, the months of probable frost, the hemisphere and the header.

#include "chart/walter_lieth.h"

#include <gtest/gtest.h>

#include <memory>

#include "run/state.h"

namespace orvalis::chart {
namespace {

TEST(WalterLieth, TenDegreesMatchTwentyMillimetresUpToOneHundredThenTwoHundred) {
  struct Row {
    double mm, height;
  };
  const Row rows[] = {{0, 0}, {20, 10}, {99.8, 49.9}, {100, 50}, {100.2, 50.01}, {110, 50.5}, {300, 60}, {2100, 150}};
  for (const Row& r : rows) {
    EXPECT_NEAR(PrecipHeight(r.mm), r.height, 1e-12) << r.mm;
    EXPECT_NEAR(PrecipAtHeight(r.height), r.mm, 1e-9) << r.height;
  }
}

// A site at 20 degrees C all year, 60 mm a month but 20 mm in June, July
// and August: humid except for a dry summer north of the equator.
std::unique_ptr<State> DrySummerSite(double lat) {
  auto s = std::make_unique<State>();
  s->SITENAME = "Dry Summer";
  s->LAT = lat;
  s->ELEV = 203;
  for (int m = 1; m <= 12; ++m) {
    s->MT[m] = 20;
    s->MPR[m] = (m >= 6 && m <= 8) ? 20 : 60;
    s->MNT[m] = 5;
  }
  return s;
}

void ExpectPeriods(const WalterLiethData& d, const std::vector<ClimatePeriod>& expected) {
  ASSERT_EQ(d.periods.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(d.periods[i].from, expected[i].from, 1e-12) << i;
    EXPECT_NEAR(d.periods[i].to, expected[i].to, 1e-12) << i;
    EXPECT_EQ(d.periods[i].arid, expected[i].arid) << i;
  }
}

TEST(WalterLieth, AridWhereThePrecipitationCurveFallsBelowTheTemperatureCurve) {
  // The curves cross halfway between May (30 against 20) and June (10
  // against 20), and between August and September.
  const WalterLiethData north = BuildWalterLieth(*DrySummerSite(48));
  EXPECT_FALSE(north.southern);
  EXPECT_EQ(north.months[0], 1);
  ExpectPeriods(north, {{0.5, 5.0, false}, {5.0, 8.0, true}, {8.0, 11.5, false}});

  // South of the equator the diagram starts in July: the dry months are the
  // first two and the last.
  const WalterLiethData south = BuildWalterLieth(*DrySummerSite(-33));
  EXPECT_TRUE(south.southern);
  EXPECT_EQ(south.months[0], 7);
  EXPECT_EQ(south.months[11], 6);
  ExpectPeriods(south, {{0.5, 2.0, true}, {2.0, 11.0, false}, {11.0, 11.5, true}});

  // Crossings fall between months where the curves cross unevenly.
  auto s = DrySummerSite(48);
  s->MPR[6] = 30;  // 15 against 20 in June, after 30 against 20 in May: crossing two thirds on
  const WalterLiethData uneven = BuildWalterLieth(*s);
  EXPECT_NEAR(uneven.periods[0].to, 4.5 + 2.0 / 3.0, 1e-12);

  // A year humid throughout is one humid period; a year without
  // precipitation data has none.
  for (int m = 1; m <= 12; ++m) s->MPR[m] = 60;
  ExpectPeriods(BuildWalterLieth(*s), {{0.5, 11.5, false}});
  s->PRECIPDATA = 1;
  const WalterLiethData none = BuildWalterLieth(*s);
  EXPECT_FALSE(none.hasPrecip);
  EXPECT_TRUE(none.periods.empty());
}

TEST(WalterLieth, AboveOneHundredMillimetresTheScaleIsCompressedAndTheAxisGrows) {
  auto s = DrySummerSite(-3);
  s->MPR[1] = 300;  // 60 on the temperature axis
  s->MT[7] = -14;   // the axis reaches down to -20
  const WalterLiethData d = BuildWalterLieth(*s);
  EXPECT_EQ(d.months[6], 1);
  EXPECT_DOUBLE_EQ(d.precipHeight[6], 60);
  EXPECT_DOUBLE_EQ(d.tempLo, -20);
  EXPECT_DOUBLE_EQ(d.tempHi, 60);
  EXPECT_EQ(d.tempTicks, (std::vector<double>{-20, -10, 0, 10, 20, 30, 40, 50, 60}));
  const std::vector<std::pair<double, double>> precipTicks{{0, 0},   {10, 20},  {20, 40}, {30, 60},
                                                           {40, 80}, {50, 100}, {60, 300}};
  EXPECT_EQ(d.precipTicks, precipTicks);
  // An ordinary site keeps the axis to 50 degrees, 100 mm.
  EXPECT_DOUBLE_EQ(BuildWalterLieth(*DrySummerSite(48)).tempHi, 50);
}

TEST(WalterLieth, MonthsWithAnAbsoluteMinimumBelowZeroAreProbableFrost) {
  auto s = DrySummerSite(48);
  s->MNT[1] = -12;
  s->MNT[2] = -0.1;
  s->MNT[3] = 0.0;  // not below zero
  s->MNT[12] = -3;
  const WalterLiethData d = BuildWalterLieth(*s);
  const std::array<bool, 12> frost{true, true, false, false, false, false, false, false, false, false, false, true};
  EXPECT_EQ(d.probableFrost, frost);
  // In drawing order south of the equator: December and January sit in the middle.
  s->LAT = -48;
  const std::array<bool, 12> south{false, false, false, false, false, true, true, true, false, false, false, false};
  EXPECT_EQ(BuildWalterLieth(*s).probableFrost, south);
  // Without absolute temperatures nothing is known of frost.
  s->ABSTEMPDATA = 1;
  EXPECT_EQ(BuildWalterLieth(*s).probableFrost, (std::array<bool, 12>{}));
}

TEST(WalterLieth, HeaderNamesTheSiteElevationMeanTemperatureAndPrecipitation) {
  auto s = DrySummerSite(48);
  s->MT[1] = 18.5;  // mean 19.875
  WalterLiethData d = BuildWalterLieth(*s);
  EXPECT_EQ(d.header, "Dry Summer (203 m)");
  EXPECT_EQ(d.annual, "19.9 \u00B0C  600 mm");
  s->ELEV = -9999.9;  // missing
  s->PRECIPDATA = 1;
  d = BuildWalterLieth(*s);
  EXPECT_EQ(d.header, "Dry Summer");
  EXPECT_EQ(d.annual, "19.9 \u00B0C");
}

}  // namespace
}  // namespace orvalis::chart
