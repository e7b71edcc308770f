// The three climate classifications on contrasting sites, compared byte for
// byte with sections worked out independently from the published rules (the
// golden files under tests/golden/sections), and the carry-over of their
// results from one site of a batch to the next.

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "app/run_actions.h"
#include "core/format.h"
#include "data/batch_file.h"
#include "run/state.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using test::crlf;
using test::FakeShell;
using test::readFile;
using test::TempDir;
using test::writeFile;

struct Site {
  const char* name;
  double lat;
  double precipData;  // 1: precipitation not provided
  std::array<double, 12> mt, mnt, mpr;
};

// An input data file of the site; the maxima lie 8 degrees above the means.
std::string siteFile(const Site& site) {
  std::string t = std::string(site.name) + "\r\n";
  t += fixed(site.lat, 8, 1) + fixed(20.0, 8, 1) + fixed(100, 7, 0) + "\r\n";
  auto series = [&](auto value) {
    for (int m = 0; m < 12; ++m) t += fixed(value(m), 7, 1);
    t += "\r\n";
  };
  series([&](int m) { return site.mt[m]; });
  series([&](int m) { return site.mt[m] + 8; });
  series([&](int m) { return site.mnt[m]; });
  series([&](int m) { return site.mpr[m]; });
  series([](int) { return 300.0; });
  series([](int) { return 70.0; });
  t += "      0      " + fixed(site.precipData, 1, 0) + "      0      0\r\n";
  return t;
}

const Site kTropical{"Rain Town",
                     1.3,
                     0.0,
                     {26.5, 27.1, 27.5, 27.8, 27.9, 27.7, 27.4, 27.3, 27.2, 27.1, 26.7, 26.3},
                     {21.1, 21.4, 21.6, 22.0, 22.3, 22.4, 22.1, 22.0, 21.9, 21.8, 21.5, 21.2},
                     {243.0, 159.0, 185.0, 179.0, 172.0, 162.0, 158.0, 176.0, 169.0, 193.0, 256.0, 288.0}};

const Site kDesert{"Dry Wells",
                   30.1,
                   0.0,
                   {14.0, 15.5, 18.0, 21.5, 25.0, 27.5, 28.0, 28.0, 26.0, 23.5, 19.0, 15.5},
                   {4.0, 5.0, 6.5, 9.0, 12.5, 16.0, 18.0, 18.5, 16.0, 12.0, 8.5, 5.5},
                   {5.0, 4.0, 3.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 3.0, 5.0}};

const Site kMediterranean{"Olive Bay",
                          38.0,
                          0.0,
                          {10.0, 10.5, 12.5, 16.0, 20.5, 25.0, 28.0, 28.0, 24.5, 19.5, 15.0, 11.5},
                          {-2.0, -1.5, 0.0, 3.0, 8.0, 12.0, 16.0, 15.5, 11.0, 6.5, 2.0, -1.0},
                          {57.0, 47.0, 41.0, 29.0, 15.0, 6.0, 6.0, 7.0, 15.0, 53.0, 69.0, 70.0}};

const Site kBoreal{"Pine Lake",
                   62.0,
                   0.0,
                   {-18.0, -16.0, -9.0, -1.0, 6.0, 13.0, 16.0, 13.0, 7.0, 0.0, -8.0, -15.0},
                   {-45.0, -42.0, -35.0, -22.0, -9.0, -2.0, 2.0, -1.0, -7.0, -20.0, -33.0, -41.0},
                   {30.0, 25.0, 25.0, 30.0, 40.0, 60.0, 75.0, 70.0, 55.0, 50.0, 40.0, 35.0}};

const Site kPolar{"Ice Cape",
                  76.5,
                  0.0,
                  {-24.0, -26.0, -25.0, -18.0, -6.0, 2.0, 5.0, 3.0, -4.0, -13.0, -19.0, -22.0},
                  {-42.0, -44.0, -43.0, -35.0, -20.0, -5.0, -1.0, -3.0, -15.0, -28.0, -35.0, -40.0},
                  {12.0, 10.0, 9.0, 6.0, 5.0, 7.0, 15.0, 17.0, 14.0, 14.0, 13.0, 10.0}};

const Site kPolarNoprecip{"Ice Cape Station",
                          76.5,
                          1.0,
                          {-24.0, -26.0, -25.0, -18.0, -6.0, 2.0, 5.0, 3.0, -4.0, -13.0, -19.0, -22.0},
                          {-42.0, -44.0, -43.0, -35.0, -20.0, -5.0, -1.0, -3.0, -15.0, -28.0, -35.0, -40.0},
                          {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}};

const Site kSouthern{"Cape Point",
                     -33.9,
                     0.0,
                     {21.0, 21.0, 20.0, 17.5, 15.5, 13.5, 13.0, 13.5, 14.5, 16.5, 18.5, 20.0},
                     {10.0, 10.0, 8.5, 6.0, 4.0, 2.0, 1.5, 2.0, 3.0, 5.0, 7.5, 9.0},
                     {15.0, 17.0, 20.0, 41.0, 69.0, 93.0, 82.0, 77.0, 40.0, 30.0, 14.0, 17.0}};

const Site kSubarcticNoprecip{
    "Lichen Flats",
    65.0,
    1.0,
    {-25.0, -23.0, -16.0, -6.0, 3.0, 9.0, 10.5, 8.0, 2.0, -7.0, -17.0, -22.0},
    {-50.0, -48.0, -40.0, -30.0, -12.0, -3.0, -1.0, -4.0, -12.0, -30.0, -42.0, -48.0},
    {-999.9, -999.9, -999.9, -999.9, -999.9, -999.9, -999.9, -999.9, -999.9, -999.9, -999.9, -999.9}};

const char* const kKoeppen = "RESULTS OF KOEPPEN CLIMATE CLASSIFICATION: ";
const char* const kHoldridge = "RESULTS OF HOLDRIDGE LIFE-ZONE CLASSIFICATION: ";
const char* const kLiethWhittaker = "RESULTS OF LIETH-WHITTAKER MODEL: ";

struct SectionCase {
  const Site* site;
  const char* title;
  const char* golden;  // under tests/golden
};

void PrintTo(const SectionCase& c, std::ostream* os) { *os << c.golden; }

const SectionCase kSectionCases[] = {
    {&kTropical, kKoeppen, "sections/rain_town.koeppen.out"},              // Af, half-year averages
    {&kDesert, kKoeppen, "sections/dry_wells.koeppen.out"},                // BWh, rainless summer months
    {&kMediterranean, kKoeppen, "sections/olive_bay.koeppen.out"},         // Csa, the modified border makes it BSh
    {&kBoreal, kKoeppen, "sections/pine_lake.koeppen.out"},                // Dfc
    {&kPolar, kKoeppen, "sections/ice_cape.koeppen.out"},                  // ET with a negative original border
    {&kPolarNoprecip, kKoeppen, "sections/ice_cape_station.koeppen.out"},  // ET without precipitation data
    {&kSouthern, kKoeppen, "sections/cape_point.koeppen.out"},             // Csb, winter in June to August
    {&kTropical, kHoldridge, "sections/rain_town.holdridge.out"},
    {&kDesert, kHoldridge, "sections/dry_wells.holdridge.out"},
    {&kBoreal, kHoldridge, "sections/pine_lake.holdridge.out"},
    {&kPolar, kHoldridge, "sections/ice_cape.holdridge.out"},
    {&kSouthern, kHoldridge, "sections/cape_point.holdridge.out"},
    {&kTropical, kLiethWhittaker, "sections/rain_town.lieth_whittaker.out"},
    {&kDesert, kLiethWhittaker, "sections/dry_wells.lieth_whittaker.out"},
    {&kBoreal, kLiethWhittaker, "sections/pine_lake.lieth_whittaker.out"},
    {&kPolar, kLiethWhittaker, "sections/ice_cape.lieth_whittaker.out"},
    {&kSouthern, kLiethWhittaker, "sections/cape_point.lieth_whittaker.out"},
};

class ClimateClassificationSections : public ::testing::TestWithParam<SectionCase> {};

TEST_P(ClimateClassificationSections, AreTheGoldenSectionsToTheByte) {
  const SectionCase& c = GetParam();
  EXPECT_EQ(test::reportSection(test::siteReport(siteFile(*c.site)), c.title), test::golden(c.golden));
}

INSTANTIATE_TEST_SUITE_P(Sites, ClimateClassificationSections, ::testing::ValuesIn(kSectionCases),
                         [](const ::testing::TestParamInfo<SectionCase>& info) {
                           return test::goldenTestName(info.param.golden);
                         });

// Two sites in one batch: the second has no precipitation data and a warmest
// month of 10.5 degrees, so the original Koeppen method cannot classify it,
// Holdridge and Lieth-Whittaker do not run, and what they found for the first
// site stays in the state.
TEST(ClimateClassificationSites, BatchCarriesResultsOverToASiteWithoutPrecipitation) {
  TempDir dir;
  writeFile("cape.dat", siteFile(kSouthern));
  writeFile("lichen.dat", siteFile(kSubarcticNoprecip));
  writeFile("sites.ini",
            crlf({"/cape.dat", "/cape.out", "/cape.png", "0.5", "/lichen.dat", "/lichen.out", "/lichen.png", "0.4"}));
  State s;
  s.ORVALISPATH = dir.path().string();
  FakeShell shell;
  OpenBatchFile(s, dir.file("sites.ini"));
  RunBatch(s, shell);

  const std::string cape = readFile("cape.out");
  const std::string lichen = readFile("lichen.out");
  // The first site's sections, in the order of the model table.
  const auto holdridge = cape.find(test::golden("sections/cape_point.holdridge.out"));
  const auto koeppen = cape.find(test::golden("sections/cape_point.koeppen.out"));
  const auto lieth = cape.find(test::golden("sections/cape_point.lieth_whittaker.out"));
  ASSERT_NE(holdridge, std::string::npos);
  ASSERT_NE(koeppen, std::string::npos);
  ASSERT_NE(lieth, std::string::npos);
  EXPECT_LT(holdridge, koeppen);
  EXPECT_LT(koeppen, lieth);

  // The second site: the original block says why it has no class.
  EXPECT_NE(lichen.find(test::golden("sections/lichen_flats.koeppen.out")), std::string::npos);
  EXPECT_NE(lichen.find("The minimum data requirements for the Holdridge model\r\n"), std::string::npos);
  EXPECT_NE(lichen.find("The minimum data requirements for the Lieth-Whittaker model\r\n"), std::string::npos);

  // The original method kept the first site's class, the seasonal parameters
  // and borders are the first site's, the modified method classified afresh.
  EXPECT_EQ(s.result.koeppen->KGCLASS1, "Csb");
  EXPECT_EQ(s.result.koeppen->KGCLIMNAME1, "mild humid climate with dry summer (warm summer)");
  EXPECT_EQ(s.result.koeppen->KGVEGTYPE1, "sclerophyllous woody plants");
  EXPECT_EQ(s.result.koeppen->KGCLASS2, "ET");
  EXPECT_EQ(s.result.koeppen->WARMSEASPRECIP, 30 + 14 + 17 + 15 + 17 + 20);  // October to March at the southern site
  EXPECT_EQ(s.result.koeppen->WINMAXPRECIP, 93);
  EXPECT_EQ(s.result.koeppen->SUMMINPRECIP, 15);
  EXPECT_EQ(s.result.koeppen->OLDPRECIPLINE, 34.1);
  EXPECT_EQ(s.result.koeppen->NEWPRECIPLINE, 60.0);
  EXPECT_EQ(s.result.holdridge->HVEGTYPE, "Dry Forest");
  EXPECT_EQ(s.result.liethWhittaker->LWVEGTYPE, "Temperate Shrubland/Grassland");

  // A batch run writes no model progress lines.
  const std::vector<std::string> progress{
      "Running in batch mode.", "Now running models for site:", "Cape Point", "Lichen Flats", " ", "We're done!"};
  EXPECT_EQ(shell.progress, progress);
}

}  // namespace
}  // namespace orvalis
