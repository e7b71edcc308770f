#include "core/stats.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/constants.h"
#include "run/model_inputs.h"
#include "run/state.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using test::TempDir;

StatisticsInput temperateSite() {
  const auto s = test::siteWithStatistics(test::temperateSiteFile());
  return StatisticsInputOf(*s, *s);
}

TEST(Statistics, TemperateSiteGivesItsStatisticsAndReportLines) {
  TempDir dir;
  const StatisticsInput in = temperateSite();
  const Statistics st = MonthlyData(in);
  EXPECT_EQ(test::section(WriteStatistics, in, st), test::crlf({
                                                        " ",
                                                        "Mean annual temperature =        10.2 degrees C",
                                                        "Absolute maximum temperature =   35.5 degrees C",
                                                        "Absolute minimum temperature =  -17.4 degrees C",
                                                        "Annual precipitation =          619.6 mm",
                                                        "Mean monthly radiation =        290.4 ly/day",
                                                        "Mean relative humidity =         72 percent",
                                                    }));
  EXPECT_DOUBLE_EQ(st.MAXAVGTEMP, 20.2);
  EXPECT_DOUBLE_EQ(st.MINAVGTEMP, -0.4);
  EXPECT_DOUBLE_EQ(st.AVGTEMPRANGE, 20.6);
  EXPECT_DOUBLE_EQ(st.MAXPRECIP, 70.2);
  EXPECT_DOUBLE_EQ(st.MINPRECIP, 37.2);
  EXPECT_DOUBLE_EQ(st.MAXTEMPPRECIP, 68.3);
  EXPECT_EQ(st.WARMCOUNT, 7);  // April (10.4) to October (10.1)
  const std::vector<std::string> progress = test::progressLines(LogStatistics, "Site", in, st);
  ASSERT_EQ(progress.size(), 17u);
  EXPECT_EQ(progress[0], "Now calculating climate statistics");
  EXPECT_EQ(progress[1], "common to the classication models.");
  EXPECT_EQ(progress[3], "Calculating values for January");
  EXPECT_EQ(progress[14], "Calculating values for December");
  EXPECT_EQ(progress[15], " ");
  EXPECT_EQ(progress[16], "Now calculating average daylength for Thornthwaite PE adjustment.");
}

TEST(Statistics, SeriesNotProvidedLeaveTheirLinesOutAndTheirStatisticsAtStartValues) {
  TempDir dir;
  StatisticsInput in = temperateSite();
  in.flags.ABSTEMPDATA = in.flags.PRECIPDATA = in.flags.RHDATA = 1;
  const Statistics st = MonthlyData(in);
  EXPECT_EQ(test::section(WriteStatistics, in, st), test::crlf({
                                                        " ",
                                                        "Mean annual temperature =        10.2 degrees C",
                                                        "Mean monthly radiation =        290.4 ly/day",
                                                    }));
  EXPECT_EQ(st.PRECIPSUM, 0);
  EXPECT_DOUBLE_EQ(st.MAXPRECIP, 37.2);  // all three keep January's value
  EXPECT_DOUBLE_EQ(st.MINPRECIP, 37.2);
  EXPECT_DOUBLE_EQ(st.MAXTEMPPRECIP, 37.2);
  EXPECT_EQ(st.MAXABSTEMP, -999.9);
  EXPECT_EQ(st.MINABSTEMP, -999.9);
  EXPECT_EQ(st.AVGRH, 0);
}

TEST(Statistics, TiesAndBoundaries) {
  StatisticsInput in = temperateSite();
  in.MT[6] = in.MT[7] = 25.0;  // two equally warm months: the later one's rain
  in.MT[1] = 10.0;             // exactly 10 degrees counts as warm
  in.MT[12] = 9.99;
  const Statistics st = MonthlyData(in);
  EXPECT_DOUBLE_EQ(st.MAXTEMPPRECIP, in.MPR[7]);
  EXPECT_EQ(st.WARMCOUNT, 8);

  struct Rh {
    double sum;
    double mean;
  };
  for (Rh c : {Rh{870, 72}, Rh{882, 74}, Rh{869, 72}, Rh{875, 73}}) {
    for (int m = 1; m <= 12; ++m) in.MRH[m] = c.sum / 12.0;
    EXPECT_EQ(MonthlyData(in).AVGRH, c.mean) << c.sum;  // halves go to the even neighbour
  }
}

TEST(Statistics, DayLengthFromTheEquatorToThePole) {
  StatisticsInput in;
  in.LAT = 0;
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(MonthlyData(in).DAYLENGTH[m], 12) << m;
  // At the pole the sun stays up from April to September and away from
  // October to February; in March it stands on the horizon.
  in.LAT = 90;
  const Statistics pole = MonthlyData(in);
  for (int m : {4, 5, 6, 7, 8, 9}) EXPECT_EQ(pole.DAYLENGTH[m], 24) << m;
  for (int m : {1, 2, 10, 11, 12}) EXPECT_EQ(pole.DAYLENGTH[m], 0) << m;
  in.LAT = -90;
  const Statistics southPole = MonthlyData(in);
  for (int m : {4, 5, 6, 7, 8, 9}) EXPECT_EQ(southPole.DAYLENGTH[m], 0) << m;
  for (int m : {1, 2, 10, 11, 12}) EXPECT_EQ(southPole.DAYLENGTH[m], 24) << m;
  in.LAT = 48.2;
  EXPECT_EQ(MonthlyData(in).DAYLENGTH[6], 16);
  EXPECT_EQ(MonthlyData(in).DAYLENGTH[12], 8);
}

// The day length counts the hours whose middle has the sun above the
// horizon, hour by hour, at every latitude: on the polar circles, where a
// month's sun grazes the horizon, and a hundredth of a degree apart between.
TEST(Statistics, DayLengthCountsEveryHourWithTheSunUp) {
  auto hoursOfSun = [](double lat, int m) {
    const double cosLat = std::cos(Radian(lat)), sinLat = std::sin(Radian(lat));
    const double cosDecl = std::cos(Radian(DECL[m])), sinDecl = std::sin(Radian(DECL[m]));
    int hours = 0;
    for (int h = 0; h < 24; ++h)
      if (cosLat * cosDecl * std::cos(Radian(15.0 * ((h + 0.5) - 12.0))) + sinLat * sinDecl > 0) ++hours;
    return hours;
  };
  std::vector<double> latitudes = {-90, -66.7, -66.5, 0, -0.0, 23.3, 66.5, 66.7, 90};
  for (int k = -9000; k <= 9000; ++k) latitudes.push_back(k / 100.0);
  StatisticsInput in;
  for (double lat : latitudes) {
    in.LAT = lat;
    const Statistics st = MonthlyData(in);
    for (int m = 1; m <= 12; ++m)
      ASSERT_EQ(st.DAYLENGTH[m], hoursOfSun(lat, m)) << "latitude " << lat << ", month " << m;
  }
}

TEST(Statistics, ClearSkyRadiation) {
  // Expected values summed independently from the hourly formula.
  EXPECT_NEAR(SolarRad(0, 0, 0, 1), 676.26595, 1e-4);
  EXPECT_NEAR(SolarRad(48.2, -20, 203, 0.98), 155.17959, 1e-4);
  EXPECT_NEAR(SolarRad(-33.9, 23.3, 1500, 1.02), 266.81214, 1e-4);
  EXPECT_EQ(SolarRad(90, -7.5, 0, 1), 0);  // polar night
}

// The estimates are written to the tenth into reports and input data files,
// where one rounding the other way changes a byte: the hourly sum must give
// the very same double as the formula taken literally, hour by hour.
TEST(Statistics, ClearSkyRadiationIsTheHourlyFormulaToTheLastBit) {
  auto literal = [](double lat, double decl, double elev, double radiusVec) {
    const double P = PO * std::exp(-elev / HO);
    const double top = JO / Power(radiusVec, 2.0);
    double atm = 0, dir = 0, total = 0;
    for (double H = 0.5; H <= 24.0; H += 1.0) {
      const double sinPhi = std::cos(Radian(lat)) * std::cos(Radian(decl)) * std::cos(Radian(15.0 * (H - 12.0))) +
                            std::sin(Radian(lat)) * std::sin(Radian(decl));
      if (sinPhi > 0) {
        atm += top * sinPhi / 24.0;
        dir += top * Power(AT, (P / PO) / sinPhi) * sinPhi / 24.0;
        total = (0.91 * atm - dir) / 2.0 + dir;
      }
    }
    return total;
  };
  // A site's twelve months at once (what a grid cell or a site table row
  // takes) give the same doubles as month by month, worked out or kept
  // from a site before (the second round finds most of them kept; -0.0 is
  // another site than 0.0 only to the bit).
  for (int round = 0; round < 2; ++round)
    for (double lat = -90; lat <= 90; lat += 3.7)
      for (double elev : {-400.0, 0.0, -0.0, 203.0, 1500.0, 4300.0, 8800.0}) {
        const Monthly year = SolarRadOfMonths(lat, elev);
        for (int m = 1; m <= 12; ++m) {
          EXPECT_EQ(SolarRad(lat, DECL[m], elev, RADVEC[m]), literal(lat, DECL[m], elev, RADVEC[m]))
              << lat << " " << elev << " " << m;
          EXPECT_EQ(year[m], literal(lat, DECL[m], elev, RADVEC[m])) << round << " " << lat << " " << elev << " " << m;
        }
      }
}

TEST(Statistics, NumericRoutines) {
  EXPECT_DOUBLE_EQ(Radian(180), 3.141592653589793);
  EXPECT_NEAR(Power(2, 10), 1024, 1e-9);
  EXPECT_EQ(Power(0, 2.5), 0);  // a cloudiness of 0 never stops a run
  EXPECT_NEAR(Log(1000, 10), 3, 1e-12);
  EXPECT_DOUBLE_EQ(TempCK(0), 273.15);
  EXPECT_DOUBLE_EQ(LangWatt(100), 48.4583);
  EXPECT_EQ(FloatToStrFn(2.25, 1), "2.3");  // a value on a boundary rounds up
  EXPECT_EQ(FloatToStrFn(-999.9, 1), "-999.9");
}

}  // namespace
}  // namespace orvalis
