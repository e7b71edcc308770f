#include "models/koeppen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "models/koeppen_tables.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using test::readFile;
using test::TempDir;

// One case of the decision tree. The defaults describe a humid mid-latitude
// site that both methods call "Cfb"; each row moves one value to a boundary.
struct TreeRow {
  const char* what;
  bool original = true;
  double border = 34.0;  // cm per year; P is 80 cm by default
  double MAXAVGTEMP = 20, MINAVGTEMP = 2, AVGTEMP = 10, PRECIPSUM = 800, MINPRECIP = 50;
  int WARMCOUNT = 6;
  double LAT = 45, PRECIPDATA = 0;
  double COOL = 400, WARM = 400, WINMAX = 80, WINMIN = 50, SUMMAX = 80, SUMMIN = 50;
  const char* code = "";
};

std::string classify(const TreeRow& r) {
  const koeppen::TreeInput in{r.LAT,        r.PRECIPDATA != 1, r.PRECIPSUM, r.AVGTEMP, r.MAXAVGTEMP,
                              r.MINAVGTEMP, r.MINPRECIP,       r.WARMCOUNT, r.COOL,    r.WARM,
                              r.WINMAX,     r.WINMIN,          r.SUMMAX,    r.SUMMIN};
  return std::string(koeppen::Classify(in, r.original ? kKoeppenOriginal : kKoeppenModified, r.border));
}

constexpr bool O = true;   // original method
constexpr bool M = false;  // modified method

TEST(KoeppenTree, PolarGroupsAndMissingPrecipitation) {
  const TreeRow rows[] = {
      {.what = "warmest month 0 is perpetual frost", .original = O, .MAXAVGTEMP = 0, .code = "EF"},
      {.what = "modified: warmest month 0", .original = M, .MAXAVGTEMP = 0, .code = "EF"},
      {.what = "warmest month 0.1 is tundra", .original = O, .MAXAVGTEMP = 0.1, .code = "ET"},
      {.what = "original: 10.0 is tundra", .original = O, .MAXAVGTEMP = 10.0, .code = "ET"},
      {.what = "original: 10.5 is not", .original = O, .MAXAVGTEMP = 10.5, .code = "Cfb"},
      {.what = "modified: 10.5 is tundra", .original = M, .MAXAVGTEMP = 10.5, .code = "ET"},
      {.what = "modified: 11.0 is tundra", .original = M, .MAXAVGTEMP = 11.0, .code = "ET"},
      {.what = "modified: 11.1 is not", .original = M, .MAXAVGTEMP = 11.1, .code = "Cfb"},
      {.what = "no precipitation, not polar: no class", .original = O, .MAXAVGTEMP = 10.5, .PRECIPDATA = 1, .code = ""},
      {.what = "no precipitation, polar: tundra", .original = M, .MAXAVGTEMP = 10.5, .PRECIPDATA = 1, .code = "ET"},
      {.what = "no precipitation, frost", .original = O, .MAXAVGTEMP = -1, .PRECIPDATA = 1, .code = "EF"},
      {.what = "a flag of 2 counts as provided", .original = O, .MAXAVGTEMP = 10.5, .PRECIPDATA = 2, .code = "Cfb"},
  };
  for (const TreeRow& r : rows) EXPECT_EQ(classify(r), r.code) << r.what;
}

TEST(KoeppenTree, DryClimates) {
  const TreeRow rows[] = {
      {.what = "P on the border is dry", .border = 80.0, .code = "BSk"},
      {.what = "P just above the border is humid", .border = 79.9, .code = "Cfb"},
      {.what = "P on half the border is desert", .border = 160.0, .code = "BWk"},
      {.what = "P above half the border is steppe", .border = 159.9, .code = "BSk"},
      {.what = "mean 18 is cool", .border = 160.0, .AVGTEMP = 18.0, .code = "BWk"},
      {.what = "mean above 18 is hot", .border = 160.0, .AVGTEMP = 18.1, .code = "BWh"},
      {.what = "modified method, same tree", .original = M, .border = 100.0, .AVGTEMP = 18.1, .code = "BSh"},
      {.what = "a negative border is never dry", .border = -5.0, .MINAVGTEMP = -30, .AVGTEMP = -10, .code = "Dfb"},
  };
  for (const TreeRow& r : rows) EXPECT_EQ(classify(r), r.code) << r.what;
}

TEST(KoeppenTree, TropicalClimates) {
  const TreeRow rows[] = {
      {.what = "original: coldest 18.0 is not tropical", .MINAVGTEMP = 18.0, .code = "Cfb"},
      {.what = "original: coldest 18.1 is tropical", .MINAVGTEMP = 18.1, .code = "Aw"},
      {.what = "modified: coldest 16.0 is not tropical", .original = M, .MINAVGTEMP = 16.0, .code = "Cfb"},
      {.what = "modified: coldest 16.1, driest 50 mm", .original = M, .MINAVGTEMP = 16.1, .code = "Af"},
      {.what = "original: driest 60 is not Af", .MINAVGTEMP = 20, .MINPRECIP = 60, .code = "Aw"},
      {.what = "original: driest 60.1 is Af", .MINAVGTEMP = 20, .MINPRECIP = 60.1, .code = "Af"},
      {.what = "modified: driest 40 is not Af", .original = M, .MINAVGTEMP = 20, .MINPRECIP = 40, .code = "Aw"},
      {.what = "modified: driest 40.1 is Af", .original = M, .MINAVGTEMP = 20, .MINPRECIP = 40.1, .code = "Af"},
      {.what = "1000 mm is not Am", .MINAVGTEMP = 20, .PRECIPSUM = 1000, .MINPRECIP = 60, .code = "Aw"},
      {.what = "1000.5 mm is Am", .MINAVGTEMP = 20, .PRECIPSUM = 1000.5, .MINPRECIP = 60, .code = "Am"},
      {.what = "2000 mm = 2500 - 25 x 20 is not Am",
       .MINAVGTEMP = 20,
       .PRECIPSUM = 2000,
       .MINPRECIP = 20,
       .code = "Aw"},
      {.what = "2000 mm > 2500 - 25 x 20.5 is Am",
       .MINAVGTEMP = 20,
       .PRECIPSUM = 2000,
       .MINPRECIP = 20.5,
       .code = "Am"},
      {.what = "modified never Am", .original = M, .MINAVGTEMP = 20, .PRECIPSUM = 2000, .MINPRECIP = 30, .code = "Aw"},
      {.what = "wetter cool half-year", .MINAVGTEMP = 20, .COOL = 401, .WARM = 399, .code = "As"},
      {.what = "wetter warm half-year", .MINAVGTEMP = 20, .COOL = 399, .WARM = 401, .code = "Aw"},
      {.what = "equal half-years", .MINAVGTEMP = 20, .COOL = 400, .WARM = 400, .code = "Aw"},
  };
  for (const TreeRow& r : rows) EXPECT_EQ(classify(r), r.code) << r.what;
}

TEST(KoeppenTree, MildAndSnowyForestClimates) {
  const TreeRow rows[] = {
      {.what = "original: coldest -3.0 is D", .MINAVGTEMP = -3.0, .code = "Dfb"},
      {.what = "original: coldest -2.9 is C", .MINAVGTEMP = -2.9, .code = "Cfb"},
      {.what = "modified: coldest -3.0 is C", .original = M, .MINAVGTEMP = -3.0, .code = "Cfb"},
      {.what = "modified: coldest -4.9 is C", .original = M, .MINAVGTEMP = -4.9, .code = "Cfb"},
      {.what = "modified: coldest -5.0 is D", .original = M, .MINAVGTEMP = -5.0, .code = "Dfb"},
      // Low latitudes: the half-year shares of the 1000 mm year.
      {.what = "23.5: cool share 0.7 is s", .PRECIPSUM = 1000, .LAT = 23.5, .COOL = 700, .WARM = 300, .code = "Csb"},
      {.what = "23.5: cool share 0.699 is f", .PRECIPSUM = 1000, .LAT = 23.5, .COOL = 699, .WARM = 301, .code = "Cfb"},
      {.what = "23.5: warm share 0.7 is w", .PRECIPSUM = 1000, .LAT = 23.5, .COOL = 300, .WARM = 700, .code = "Cwb"},
      {.what = "-23.5 uses the shares too", .PRECIPSUM = 1000, .LAT = -23.5, .COOL = 700, .WARM = 300, .code = "Csb"},
      {.what = "23.6 uses the monthly ratios", .PRECIPSUM = 1000, .LAT = 23.6, .COOL = 700, .WARM = 300, .code = "Cfb"},
      // Higher latitudes: wettest over driest month.
      {.what = "winter/summer ratio 3 is not s", .WINMAX = 60, .SUMMIN = 20, .code = "Cfb"},
      {.what = "winter/summer ratio above 3 is s", .WINMAX = 60.1, .SUMMIN = 20, .code = "Csb"},
      {.what = "driest summer month 30 is not s", .WINMAX = 100, .SUMMIN = 30, .code = "Cfb"},
      {.what = "driest summer month 29.9 is s", .WINMAX = 100, .SUMMIN = 29.9, .code = "Csb"},
      {.what = "summer/winter ratio 10 is not w", .WINMIN = 50, .SUMMAX = 500, .code = "Cfb"},
      {.what = "summer/winter ratio above 10 is w", .WINMIN = 50, .SUMMAX = 500.5, .code = "Cwb"},
      {.what = "s is tested before w", .WINMAX = 100, .WINMIN = 1, .SUMMAX = 100, .SUMMIN = 10, .code = "Csb"},
      // Temperature letter.
      {.what = "warmest 22 is not hot", .MAXAVGTEMP = 22, .code = "Cfb"},
      {.what = "warmest 22.1 is hot", .MAXAVGTEMP = 22.1, .code = "Cfa"},
      {.what = "4 warm months is b", .WARMCOUNT = 4, .code = "Cfb"},
      {.what = "3 warm months is c", .WARMCOUNT = 3, .code = "Cfc"},
      {.what = "D: coldest -37.9 is c", .MINAVGTEMP = -37.9, .WARMCOUNT = 3, .code = "Dfc"},
      {.what = "D: coldest -38 is d", .MINAVGTEMP = -38, .WARMCOUNT = 3, .code = "Dfd"},
      {.what = "D: warm summer wins over severe winter", .MINAVGTEMP = -40, .WARMCOUNT = 4, .code = "Dfb"},
      {.what = "D: dry winter, hot summer", .MAXAVGTEMP = 25, .MINAVGTEMP = -10, .SUMMAX = 600, .code = "Dwa"},
  };
  for (const TreeRow& r : rows) EXPECT_EQ(classify(r), r.code) << r.what;
}

TEST(KoeppenRounding, TenthsRoundHalfToEven) {
  const struct {
    double value, tenth;
  } rows[] = {
      {0.25, 0.2},   {0.75, 0.8},   {-0.25, -0.2}, {-0.75, -0.8},  {61.25, 61.2},
      {61.35, 61.4}, {61.26, 61.3}, {61.24, 61.2}, {-10.5, -10.5}, {34.0, 34.0},
  };
  for (const auto& r : rows) EXPECT_EQ(koeppen::RoundTenth(r.value), r.tenth) << r.value;
}

// Classifies a site whose statistics the test sets; each run starts from the
// result of the one before, as the sites of a batch do.
class KoeppenRun : public ::testing::Test {
 protected:
  TempDir dir;
  KoeppenInput in{.LAT = 45, .AVGTEMP = 10, .MAXAVGTEMP = 20, .MINAVGTEMP = 2, .WARMCOUNT = 6, .previous = {}};
  KoeppenResult s;

  // Precipitation only in January (cool) and July (warm).
  void janJul(double jan, double jul) {
    for (int m = 1; m <= 12; ++m) in.MPR[m] = 0;
    in.MPR[1] = jan;
    in.MPR[7] = jul;
    in.PRECIPSUM = jan + jul;
    in.MINPRECIP = 0;
  }

  // Classifies the site and returns its section.
  std::string run() {
    in.previous = s;
    s = Koeppen(in);
    return test::section(WriteKoeppen, in, s);
  }
};

TEST_F(KoeppenRun, HalfYearsFollowTheHemisphereWithTheEquatorNorthern) {
  // Powers of two make every seasonal sum tell its months apart.
  for (int m = 1; m <= 12; ++m) in.MPR[m] = static_cast<double>(1 << (m - 1));
  in.PRECIPSUM = 4095;
  in.LAT = 0;
  run();
  EXPECT_EQ(s.COOLSEASPRECIP, 512 + 1024 + 2048 + 1 + 2 + 4);
  EXPECT_EQ(s.WARMSEASPRECIP, 8 + 16 + 32 + 64 + 128 + 256);
  EXPECT_EQ(s.WINPRECIP, 2048 + 1 + 2);
  EXPECT_EQ(s.SUMPRECIP, 32 + 64 + 128);
  EXPECT_EQ(s.COOLMAXPRECIP, 2048);
  EXPECT_EQ(s.COOLMINPRECIP, 1);
  EXPECT_EQ(s.WINMAXPRECIP, 2048);
  EXPECT_EQ(s.WINMINPRECIP, 1);
  EXPECT_EQ(s.WARMMAXPRECIP, 256);
  EXPECT_EQ(s.WARMMINPRECIP, 8);
  EXPECT_EQ(s.SUMMAXPRECIP, 128);
  EXPECT_EQ(s.SUMMINPRECIP, 32);

  in.LAT = -0.1;
  run();
  EXPECT_EQ(s.COOLSEASPRECIP, 8 + 16 + 32 + 64 + 128 + 256);
  EXPECT_EQ(s.WARMSEASPRECIP, 512 + 1024 + 2048 + 1 + 2 + 4);
  EXPECT_EQ(s.WINPRECIP, 32 + 64 + 128);
  EXPECT_EQ(s.SUMPRECIP, 2048 + 1 + 2);
  EXPECT_EQ(s.COOLMAXPRECIP, 256);
  EXPECT_EQ(s.COOLMINPRECIP, 8);
  EXPECT_EQ(s.WINMAXPRECIP, 128);
  EXPECT_EQ(s.WINMINPRECIP, 32);
  EXPECT_EQ(s.WARMMAXPRECIP, 2048);
  EXPECT_EQ(s.WARMMINPRECIP, 1);
  EXPECT_EQ(s.SUMMAXPRECIP, 2048);
  EXPECT_EQ(s.SUMMINPRECIP, 1);
}

TEST_F(KoeppenRun, DryMonthsStandInAsAThousandthOfAMillimetreButAreReportedAsThey) {
  janJul(1000, 0);  // no rain in any summer month
  const std::string report = run();
  EXPECT_EQ(s.SUMMAXPRECIP, 0.001);
  EXPECT_EQ(s.SUMMINPRECIP, 0.001);
  EXPECT_EQ(s.WINMINPRECIP, 0.001);
  EXPECT_EQ(s.WINMAXPRECIP, 1000);
  EXPECT_EQ(s.SUMPRECIP, 0);  // sums are not replaced
  // 1000 / 0.001 > 3 and 0.001 < 30: dry summer.
  EXPECT_EQ(s.KGCLASS1, "Csb");
  EXPECT_NE(report.find("Mean =    0.0 cm; Maximum =    0.0 cm; Minimum =    0.0 cm\r\n"), std::string::npos);
}

TEST_F(KoeppenRun, OriginalBorderFollowsTheWetterHalfYear) {
  const struct {
    double jan, jul;
    double border, modified;
    const char* line;
  } rows[] = {
      // AVGTEMP 10; modified border 2.4 x 10 - 46 x cool share + 55.
      {700, 300, 20.0, 46.8, "Region has winter precipitation maximum."},      // cool share 0.7
      {699, 301, 34.0, 46.8, "Region has evenly distributed precipitation."},  // 0.699
      {300, 700, 48.0, 65.2, "Region has summer precipitation maximum."},      // warm share 0.7
      {301, 699, 34.0, 65.2, "Region has evenly distributed precipitation."},
  };
  for (const auto& r : rows) {
    janJul(r.jan, r.jul);
    const std::string report = run();
    EXPECT_EQ(s.OLDPRECIPLINE, r.border) << r.jan;
    EXPECT_NE(report.find(std::string(r.line) + "\r\n"), std::string::npos) << r.jan;
    EXPECT_EQ(s.NEWPRECIPLINE, r.modified) << r.jan;
  }
}

TEST_F(KoeppenRun, BothBordersRoundHalfToEvenBeforeTheDryTest) {
  // Winter maximum: border 2 x 0.125 = 0.25, which rounds to 0.2 (not 0.3).
  in.AVGTEMP = 0.125;
  janJul(700, 300);
  run();
  EXPECT_EQ(s.OLDPRECIPLINE, 0.2);
  in.AVGTEMP = 0.375;
  run();
  EXPECT_EQ(s.OLDPRECIPLINE, 0.8);

  // Modified border 2.4 x 5 - 46 x 0.125 + 55 = 61.25 rounds to 61.2: 612 mm
  // (61.2 cm) lies on it and is dry, 612.5 mm lies above it and is humid.
  in.AVGTEMP = 5;
  janJul(76.5, 535.5);
  std::string report = run();
  EXPECT_EQ(s.NEWPRECIPLINE, 61.2);
  EXPECT_EQ(s.KGCLASS2, "BSk");
  EXPECT_NE(report.find("B climate cutoff value =   61.2 cm per year\r\n"), std::string::npos);
  janJul(76.5625, 535.9375);
  run();
  EXPECT_EQ(s.NEWPRECIPLINE, 61.2);
  EXPECT_EQ(s.KGCLASS2, "Csb");
}

TEST_F(KoeppenRun, AYearWithoutPrecipitationIsEvenlyDistributedDesert) {
  // The shares are undefined for 0 mm; the year counts as evenly distributed.
  in.AVGTEMP = 25;
  in.MAXAVGTEMP = 32;
  in.MINAVGTEMP = 18;
  janJul(0, 0);
  const std::string report = run();
  EXPECT_EQ(s.OLDPRECIPLINE, 64.0);  // 2 (T + 7)
  EXPECT_EQ(s.NEWPRECIPLINE, 92.0);  // 2.4 T - 46 x 0.5 + 55
  EXPECT_EQ(s.KGCLASS1, "BWh");
  EXPECT_EQ(s.KGCLASS2, "BWh");
  EXPECT_NE(report.find("Region has evenly distributed precipitation.\r\n"), std::string::npos);
  EXPECT_FALSE(std::regex_search(report, std::regex(R"(\b(nan|inf)\b)", std::regex::icase))) << report;
}

TEST_F(KoeppenRun, ProgressLinesSayWhenAMethodAssignsNoClass) {
  janJul(500, 300);
  run();
  const std::vector<std::string> interactive{" ",
                                             "Koeppen climate classification begins for site:",
                                             "Test Site.",
                                             " ",
                                             "Now calculating Koeppen seasonal parameters.",
                                             " ",
                                             "Classifying by original Koeppen method.",
                                             " ",
                                             "Classifying by modified Koeppen method."};
  EXPECT_EQ(test::progressLines(LogKoeppen, "Test Site", in, s), interactive);

  // Without precipitation and a warmest month of 10.5 only the original method
  // fails to classify, and says so.
  in.precipProvided = false;
  in.MAXAVGTEMP = 10.5;
  run();
  std::vector<std::string> missing = interactive;
  missing.insert(missing.begin() + 7, {" ", "Insufficient data for Koeppen classification."});
  EXPECT_EQ(test::progressLines(LogKoeppen, "Test Site", in, s), missing);
}

TEST_F(KoeppenRun, WithoutPrecipitationTheSeasonalValuesAndUnassignedClassesCarryOver) {
  janJul(500, 300);
  run();
  ASSERT_EQ(s.KGCLASS1, "Csb");
  const double warm = s.WARMSEASPRECIP, oldLine = s.OLDPRECIPLINE, newLine = s.NEWPRECIPLINE;

  in.precipProvided = false;
  in.MAXAVGTEMP = 10.5;
  janJul(7, 7);  // whatever the months hold, they are not read
  const std::string report = run();
  EXPECT_EQ(s.WARMSEASPRECIP, warm);
  EXPECT_EQ(s.OLDPRECIPLINE, oldLine);
  EXPECT_EQ(s.NEWPRECIPLINE, newLine);
  EXPECT_EQ(s.KGCLASS1, "Csb");
  EXPECT_EQ(s.KGCLIMNAME1, "mild humid climate with dry summer (warm summer)");
  EXPECT_EQ(s.KGCLASS2, "ET");
  EXPECT_EQ(s.KGVEGTYPE2, "tundra vegetation (treeless)");
  // The cutoffs left behind are the modified method's.
  EXPECT_EQ(s.EDCUT, 11.0);
  EXPECT_EQ(s.ACCUT, 16.0);
  EXPECT_EQ(s.CDCUT, -5.0);
  EXPECT_EQ(s.PRECIPCUT, 40.0);
  EXPECT_NE(report.find("The minimum data requirements for the original Koeppen classification\r\n"
                        "are not available for this site.\r\n \r\n"
                        "The Koeppen climate classification (modified method) is:   ET\r\n"),
            std::string::npos);
}

TEST(KoeppenTables, EveryCodeTheTreeCanYieldHasOneRow) {
  int rows = 0;
  for (const char* code : {"Af", "As", "Aw", "Am", "BSh", "BSk", "BWh", "BWk", "ET", "EF"})
    rows += static_cast<int>(std::count_if(kKoeppenClasses.begin(), kKoeppenClasses.end(),
                                           [&](const KoeppenClass& c) { return c.code == code; }));
  for (const char* group : {"C", "D"})
    for (const char* precip : {"f", "w", "s"})
      for (const char* temp : {"a", "b", "c", "d"}) {
        if (std::string(group) == "C" && std::string(temp) == "d") continue;
        const std::string code = std::string(group) + precip + temp;
        const long n = std::count_if(kKoeppenClasses.begin(), kKoeppenClasses.end(),
                                     [&](const KoeppenClass& c) { return c.code == code; });
        EXPECT_EQ(n, 1) << code;
        rows += static_cast<int>(n);
      }
  EXPECT_EQ(rows, static_cast<int>(kKoeppenClasses.size()));
}

}  // namespace
}  // namespace orvalis
