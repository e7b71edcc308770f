#include "core/stats.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/state.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using test::FakeShell;
using test::readFile;
using test::TempDir;

// Runs MonthlyData into a fresh report and returns what it wrote.
std::string statisticsLines(State& s, ProgressLog& log) {
  s.OUTFILE.create("stats.out");
  MonthlyData(s, s.OUTFILE, log);
  s.OUTFILE.close();
  return readFile("stats.out");
}

TEST(Statistics, TemperateSiteGivesItsStatisticsAndReportLines) {
  TempDir dir;
  State s;
  test::loadSite(s, test::temperateSiteFile());
  FakeShell shell;
  EXPECT_EQ(statisticsLines(s, shell), test::crlf({
                                           " ",
                                           "Mean annual temperature =        10.2 degrees C",
                                           "Absolute maximum temperature =   35.5 degrees C",
                                           "Absolute minimum temperature =  -17.4 degrees C",
                                           "Annual precipitation =          619.6 mm",
                                           "Mean monthly radiation =        290.4 ly/day",
                                           "Mean relative humidity =         72 percent",
                                       }));
  EXPECT_DOUBLE_EQ(s.MAXAVGTEMP, 20.2);
  EXPECT_DOUBLE_EQ(s.MINAVGTEMP, -0.4);
  EXPECT_DOUBLE_EQ(s.AVGTEMPRANGE, 20.6);
  EXPECT_DOUBLE_EQ(s.MAXPRECIP, 70.2);
  EXPECT_DOUBLE_EQ(s.MINPRECIP, 37.2);
  EXPECT_DOUBLE_EQ(s.MAXTEMPPRECIP, 68.3);
  EXPECT_EQ(s.WARMCOUNT, 7);  // April (10.4) to October (10.1)
  ASSERT_EQ(shell.progress.size(), 17u);
  EXPECT_EQ(shell.progress[0], "Now calculating climate statistics");
  EXPECT_EQ(shell.progress[1], "common to the classication models.");
  EXPECT_EQ(shell.progress[3], "Calculating values for January");
  EXPECT_EQ(shell.progress[14], "Calculating values for December");
  EXPECT_EQ(shell.progress[15], " ");
  EXPECT_EQ(shell.progress[16], "Now calculating average daylength for Thornthwaite PE adjustment.");
}

TEST(Statistics, SeriesNotProvidedLeaveTheirLinesOutAndTheirStatisticsAtStartValues) {
  TempDir dir;
  State s;
  test::loadSite(s, test::temperateSiteFile());
  s.ABSTEMPDATA = s.PRECIPDATA = s.RHDATA = 1;
  s.BATCH_MODE = true;
  FakeShell shell;
  EXPECT_EQ(statisticsLines(s, shell), test::crlf({
                                           " ",
                                           "Mean annual temperature =        10.2 degrees C",
                                           "Mean monthly radiation =        290.4 ly/day",
                                       }));
  EXPECT_EQ(s.PRECIPSUM, 0);
  EXPECT_DOUBLE_EQ(s.MAXPRECIP, 37.2);  // all three keep January's value
  EXPECT_DOUBLE_EQ(s.MINPRECIP, 37.2);
  EXPECT_DOUBLE_EQ(s.MAXTEMPPRECIP, 37.2);
  EXPECT_EQ(s.MAXABSTEMP, -999.9);
  EXPECT_EQ(s.MINABSTEMP, -999.9);
  EXPECT_EQ(s.AVGRH, 0);
  EXPECT_TRUE(shell.progress.empty());  // batch runs log nothing here
}

TEST(Statistics, TiesAndBoundaries) {
  TempDir dir;
  State s;
  test::loadSite(s, test::temperateSiteFile());
  s.MT[6] = s.MT[7] = 25.0;  // two equally warm months: the later one's rain
  s.MT[1] = 10.0;            // exactly 10 degrees counts as warm
  s.MT[12] = 9.99;
  HeadlessShell log;
  statisticsLines(s, log);
  EXPECT_DOUBLE_EQ(s.MAXTEMPPRECIP, s.MPR[7]);
  EXPECT_EQ(s.WARMCOUNT, 8);

  struct Rh {
    double sum;
    double mean;
  };
  for (Rh c : {Rh{870, 72}, Rh{882, 74}, Rh{869, 72}, Rh{875, 73}}) {
    for (int m = 1; m <= 12; ++m) s.MRH[m] = c.sum / 12.0;
    statisticsLines(s, log);
    EXPECT_EQ(s.AVGRH, c.mean) << c.sum;  // halves go to the even neighbour
  }
}

TEST(Statistics, DayLengthFromTheEquatorToThePole) {
  TempDir dir;
  State s;
  HeadlessShell log;
  s.LAT = 0;
  statisticsLines(s, log);
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(s.DAYLENGTH[m], 12) << m;
  s.LAT = 90;
  statisticsLines(s, log);
  for (int m = 1; m <= 12; ++m) {
    if (DECL[m] > 0) {
      EXPECT_EQ(s.DAYLENGTH[m], 24) << m;
    }
    if (DECL[m] < 0) {
      EXPECT_EQ(s.DAYLENGTH[m], 0) << m;
    }
  }
  s.LAT = 48.2;
  statisticsLines(s, log);
  EXPECT_EQ(s.DAYLENGTH[6], 16);
  EXPECT_EQ(s.DAYLENGTH[12], 8);
}

TEST(Statistics, ClearSkyRadiation) {
  // Expected values summed independently from the hourly formula.
  EXPECT_NEAR(SolarRad(0, 0, 0, 1), 676.26595, 1e-4);
  EXPECT_NEAR(SolarRad(48.2, -20, 203, 0.98), 155.17959, 1e-4);
  EXPECT_NEAR(SolarRad(-33.9, 23.3, 1500, 1.02), 266.81214, 1e-4);
  EXPECT_EQ(SolarRad(90, -7.5, 0, 1), 0);  // polar night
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
