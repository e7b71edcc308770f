// The three climate classifications on contrasting sites, compared byte for
// byte with sections worked out independently from the published rules, and
// the carry-over of their results from one site of a batch to the next.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/stats.h"
#include "models/holdridge.h"
#include "models/koeppen.h"
#include "models/lieth_whittaker.h"
#include "run/model_inputs.h"
#include "run/run_driver.h"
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

const std::vector<std::string> kTropicalKoeppen{
    " ",
    "===========================================================================",
    " ",
    "RESULTS OF KOEPPEN CLIMATE CLASSIFICATION: ",
    " ",
    "Mean annual precipitation =            234.0 cm",
    "Mean annual temperature =               27.2 degrees C",
    "Maximum average monthly temperature =   27.9 degrees C",
    "Minimum average monthly temperature =   26.3 degrees C",
    " ",
    "Warm season precipitation averages: ",
    "Mean =  101.6 cm; Maximum =   17.9 cm; Minimum =   15.8 cm",
    " ",
    "Cool season precipitation averages: ",
    "Mean =  132.4 cm; Maximum =   28.8 cm; Minimum =   15.9 cm",
    " ",
    "Border between humid and arid climates (original method): ",
    "Region has evenly distributed precipitation.",
    "B climate cutoff value =   68.4 cm per year",
    " ",
    "The Koeppen climate classification (original method) is:   Af",
    "i.e., a tropical rainforest climate",
    " ",
    "The dominant vegetation type is: ",
    "evergreen tropical rain forest",
    " ",
    "Boundary between humid and arid climates (modified method): ",
    "B climate cutoff value =   94.3 cm per year",
    " ",
    "The Koeppen climate classification (modified method) is:   Af",
    "i.e., a tropical rainforest climate",
    " ",
    "The dominant vegetation type is: ",
    "evergreen tropical rain forest",
};

const std::vector<std::string> kTropicalHoldridge{
    " ",
    "===========================================================================",
    " ",
    "RESULTS OF HOLDRIDGE LIFE-ZONE CLASSIFICATION: ",
    " ",
    "Mean annual precipitation =                          2340 mm",
    "Mean annual biotemperature =                           27 degrees C",
    "Mean annual potential evapotranspiration =           1628 mm",
    "Potential evapotranspiration/precipitation ratio =     0.70",
    " ",
    "Latitudinal region: Tropical",
    "Altitudinal belt: Does not apply",
    "Humidity province: Humid",
    " ",
    "Vegetation type: Moist Forest",
};

const std::vector<std::string> kTropicalLiethWhittaker{
    " ",
    "===========================================================================",
    " ",
    "RESULTS OF LIETH-WHITTAKER MODEL: ",
    " ",
    "Mean annual precipitation =  234.0 cm",
    "Mean annual temperature =       27 degrees C",
    " ",
    "Lieth-Whittaker vegetation type is: ",
    "Tropical Seasonal Forest",
};

const std::vector<std::string> kDesertKoeppen{
    " ",
    "===========================================================================",
    " ",
    "RESULTS OF KOEPPEN CLIMATE CLASSIFICATION: ",
    " ",
    "Mean annual precipitation =              2.2 cm",
    "Mean annual temperature =               21.8 degrees C",
    "Maximum average monthly temperature =   28.0 degrees C",
    "Minimum average monthly temperature =   14.0 degrees C",
    " ",
    "Summer precipitation averages: ",
    "Mean =    0.0 cm; Maximum =    0.0 cm; Minimum =    0.0 cm",
    " ",
    "Winter precipitation averages: ",
    "Mean =    1.4 cm; Maximum =    0.5 cm; Minimum =    0.4 cm",
    " ",
    "Border between humid and arid climates (original method): ",
    "Region has winter precipitation maximum.",
    "B climate cutoff value =   43.6 cm per year",
    " ",
    "The Koeppen climate classification (original method) is:  BWh",
    "i.e., a hot desert climate",
    " ",
    "The dominant vegetation type is: ",
    "subtropical desert vegetation",
    " ",
    "Boundary between humid and arid climates (modified method): ",
    "B climate cutoff value =   63.4 cm per year",
    " ",
    "The Koeppen climate classification (modified method) is:  BWh",
    "i.e., a hot desert climate",
    " ",
    "The dominant vegetation type is: ",
    "subtropical desert vegetation",
};

const std::vector<std::string> kDesertHoldridge{
    " ",
    "===========================================================================",
    " ",
    "RESULTS OF HOLDRIDGE LIFE-ZONE CLASSIFICATION: ",
    " ",
    "Mean annual precipitation =                            22 mm",
    "Mean annual biotemperature =                           22 degrees C",
    "Mean annual potential evapotranspiration =           1304 mm",
    "Potential evapotranspiration/precipitation ratio =    59.26",
    " ",
    "Latitudinal region: Warm Temperate",
    "Altitudinal belt: Lower Montane",
    "Humidity province: Semiparched",
    " ",
    "Vegetation type: Desert",
};

const std::vector<std::string> kDesertLiethWhittaker{
    " ",
    "===========================================================================",
    " ",
    "RESULTS OF LIETH-WHITTAKER MODEL: ",
    " ",
    "Mean annual precipitation =    2.2 cm",
    "Mean annual temperature =       22 degrees C",
    " ",
    "Lieth-Whittaker vegetation type is: ",
    "Semi-desert/Desert",
};

const std::vector<std::string> kMediterraneanKoeppen{
    " ",
    "===========================================================================",
    " ",
    "RESULTS OF KOEPPEN CLIMATE CLASSIFICATION: ",
    " ",
    "Mean annual precipitation =             41.5 cm",
    "Mean annual temperature =               18.4 degrees C",
    "Maximum average monthly temperature =   28.0 degrees C",
    "Minimum average monthly temperature =   10.0 degrees C",
    " ",
    "Summer precipitation averages: ",
    "Mean =    1.9 cm; Maximum =    0.7 cm; Minimum =    0.6 cm",
    " ",
    "Winter precipitation averages: ",
    "Mean =   17.4 cm; Maximum =    7.0 cm; Minimum =    4.7 cm",
    " ",
    "Border between humid and arid climates (original method): ",
    "Region has winter precipitation maximum.",
    "B climate cutoff value =   36.8 cm per year",
    " ",
    "The Koeppen climate classification (original method) is:  Csa",
    "i.e., a mild humid climate with dry summer (hot summer)",
    " ",
    "The dominant vegetation type is: ",
    "sclerophyllous woody plants",
    " ",
    "Boundary between humid and arid climates (modified method): ",
    "B climate cutoff value =   61.8 cm per year",
    " ",
    "The Koeppen climate classification (modified method) is:  BSh",
    "i.e., a hot steppe climate",
    " ",
    "The dominant vegetation type is: ",
    "tropical deciduous forest or savanna",
};

const std::vector<std::string> kBorealKoeppen{
    " ",
    "===========================================================================",
    " ",
    "RESULTS OF KOEPPEN CLIMATE CLASSIFICATION: ",
    " ",
    "Mean annual precipitation =             53.5 cm",
    "Mean annual temperature =               -1.0 degrees C",
    "Maximum average monthly temperature =   16.0 degrees C",
    "Minimum average monthly temperature =  -18.0 degrees C",
    " ",
    "Summer precipitation averages: ",
    "Mean =   20.5 cm; Maximum =    7.5 cm; Minimum =    6.0 cm",
    " ",
    "Winter precipitation averages: ",
    "Mean =    9.0 cm; Maximum =    3.5 cm; Minimum =    2.5 cm",
    " ",
    "Border between humid and arid climates (original method): ",
    "Region has evenly distributed precipitation.",
    "B climate cutoff value =   12.0 cm per year",
    " ",
    "The Koeppen climate classification (original method) is:  Dfc",
    "i.e., a snowy-forest climate with no dry season (cool summer)",
    " ",
    "The dominant vegetation type is: ",
    "boreal coniferous forest (taiga)",
    " ",
    "Boundary between humid and arid climates (modified method): ",
    "B climate cutoff value =   35.0 cm per year",
    " ",
    "The Koeppen climate classification (modified method) is:  Dfc",
    "i.e., a snowy-forest climate with no dry season (cool summer)",
    " ",
    "The dominant vegetation type is: ",
    "boreal coniferous forest (taiga)",
};

const std::vector<std::string> kBorealHoldridge{
    " ",
    "===========================================================================",
    " ",
    "RESULTS OF HOLDRIDGE LIFE-ZONE CLASSIFICATION: ",
    " ",
    "Mean annual precipitation =                           535 mm",
    "Mean annual biotemperature =                            5 degrees C",
    "Mean annual potential evapotranspiration =            274 mm",
    "Potential evapotranspiration/precipitation ratio =     0.51",
    " ",
    "Latitudinal region: Boreal",
    "Altitudinal belt: Subalpine",
    "Humidity province: Humid",
    " ",
    "Vegetation type: Moist Forest/Wet Forest",
};

const std::vector<std::string> kBorealLiethWhittaker{
    " ",
    "===========================================================================",
    " ",
    "RESULTS OF LIETH-WHITTAKER MODEL: ",
    " ",
    "Mean annual precipitation =   53.5 cm",
    "Mean annual temperature =       -1 degrees C",
    " ",
    "Lieth-Whittaker vegetation type is: ",
    "Taiga",
};

const std::vector<std::string> kPolarKoeppen{
    " ",
    "===========================================================================",
    " ",
    "RESULTS OF KOEPPEN CLIMATE CLASSIFICATION: ",
    " ",
    "Mean annual precipitation =             13.2 cm",
    "Mean annual temperature =              -12.2 degrees C",
    "Maximum average monthly temperature =    5.0 degrees C",
    "Minimum average monthly temperature =  -26.0 degrees C",
    " ",
    "Summer precipitation averages: ",
    "Mean =    3.9 cm; Maximum =    1.7 cm; Minimum =    0.7 cm",
    " ",
    "Winter precipitation averages: ",
    "Mean =    3.2 cm; Maximum =    1.2 cm; Minimum =    1.0 cm",
    " ",
    "Border between humid and arid climates (original method): ",
    "Region has evenly distributed precipitation.",
    "B climate cutoff value =  -10.5 cm per year",
    " ",
    "The Koeppen climate classification (original method) is:   ET",
    "i.e., a tundra climate",
    " ",
    "The dominant vegetation type is: ",
    "tundra vegetation (treeless)",
    " ",
    "Boundary between humid and arid climates (modified method): ",
    "B climate cutoff value =    1.9 cm per year",
    " ",
    "The Koeppen climate classification (modified method) is:   ET",
    "i.e., a tundra climate",
    " ",
    "The dominant vegetation type is: ",
    "tundra vegetation (treeless)",
};

const std::vector<std::string> kPolarHoldridge{
    " ",
    "===========================================================================",
    " ",
    "RESULTS OF HOLDRIDGE LIFE-ZONE CLASSIFICATION: ",
    " ",
    "Mean annual precipitation =                           132 mm",
    "Mean annual biotemperature =                            1 degrees C",
    "Mean annual potential evapotranspiration =             50 mm",
    "Potential evapotranspiration/precipitation ratio =     0.38",
    " ",
    "Latitudinal region: Polar",
    "Altitudinal belt: Nival",
    "Humidity province: Perhumid",
    " ",
    "Vegetation type: No Vegetation",
};

const std::vector<std::string> kPolarLiethWhittaker{
    " ",
    "===========================================================================",
    " ",
    "RESULTS OF LIETH-WHITTAKER MODEL: ",
    " ",
    "Mean annual precipitation =   13.2 cm",
    "Mean annual temperature =      -12 degrees C",
    " ",
    "Lieth-Whittaker vegetation type is: ",
    "Tundra, etc.",
};

const std::vector<std::string> kPolarNoprecipKoeppen{
    " ",
    "===========================================================================",
    " ",
    "RESULTS OF KOEPPEN CLIMATE CLASSIFICATION: ",
    " ",
    "No precipitation data available.",
    "Mean annual temperature =              -12.2 degrees C",
    "Maximum average monthly temperature =    5.0 degrees C",
    "Minimum average monthly temperature =  -26.0 degrees C",
    " ",
    "The Koeppen climate classification (original method) is:   ET",
    "i.e., a tundra climate",
    " ",
    "The dominant vegetation type is: ",
    "tundra vegetation (treeless)",
    " ",
    "The Koeppen climate classification (modified method) is:   ET",
    "i.e., a tundra climate",
    " ",
    "The dominant vegetation type is: ",
    "tundra vegetation (treeless)",
};

const std::vector<std::string> kSouthernKoeppen{
    " ",
    "===========================================================================",
    " ",
    "RESULTS OF KOEPPEN CLIMATE CLASSIFICATION: ",
    " ",
    "Mean annual precipitation =             51.5 cm",
    "Mean annual temperature =               17.0 degrees C",
    "Maximum average monthly temperature =   21.0 degrees C",
    "Minimum average monthly temperature =   13.0 degrees C",
    " ",
    "Summer precipitation averages: ",
    "Mean =    4.9 cm; Maximum =    1.7 cm; Minimum =    1.5 cm",
    " ",
    "Winter precipitation averages: ",
    "Mean =   25.2 cm; Maximum =    9.3 cm; Minimum =    7.7 cm",
    " ",
    "Border between humid and arid climates (original method): ",
    "Region has winter precipitation maximum.",
    "B climate cutoff value =   34.1 cm per year",
    " ",
    "The Koeppen climate classification (original method) is:  Csb",
    "i.e., a mild humid climate with dry summer (warm summer)",
    " ",
    "The dominant vegetation type is: ",
    "sclerophyllous woody plants",
    " ",
    "Boundary between humid and arid climates (modified method): ",
    "B climate cutoff value =   60.0 cm per year",
    " ",
    "The Koeppen climate classification (modified method) is:  BSk",
    "i.e., a cool steppe climate",
    " ",
    "The dominant vegetation type is: ",
    "steppe to desert with cold winters",
};

const std::vector<std::string> kSouthernHoldridge{
    " ",
    "===========================================================================",
    " ",
    "RESULTS OF HOLDRIDGE LIFE-ZONE CLASSIFICATION: ",
    " ",
    "Mean annual precipitation =                           515 mm",
    "Mean annual biotemperature =                           17 degrees C",
    "Mean annual potential evapotranspiration =           1020 mm",
    "Potential evapotranspiration/precipitation ratio =     1.98",
    " ",
    "Latitudinal region: Warm Temperate",
    "Altitudinal belt: Lower Montane",
    "Humidity province: Subhumid",
    " ",
    "Vegetation type: Dry Forest",
};

const std::vector<std::string> kSouthernLiethWhittaker{
    " ",
    "===========================================================================",
    " ",
    "RESULTS OF LIETH-WHITTAKER MODEL: ",
    " ",
    "Mean annual precipitation =   51.5 cm",
    "Mean annual temperature =       17 degrees C",
    " ",
    "Lieth-Whittaker vegetation type is: ",
    "Temperate Shrubland/Grassland",
};

const std::vector<std::string> kSubarcticNoprecipKoeppen{
    " ",
    "===========================================================================",
    " ",
    "RESULTS OF KOEPPEN CLIMATE CLASSIFICATION: ",
    " ",
    "No precipitation data available.",
    "Mean annual temperature =               -7.0 degrees C",
    "Maximum average monthly temperature =   10.5 degrees C",
    "Minimum average monthly temperature =  -25.0 degrees C",
    " ",
    "The minimum data requirements for the original Koeppen classification",
    "are not available for this site.",
    " ",
    "The Koeppen climate classification (modified method) is:   ET",
    "i.e., a tundra climate",
    " ",
    "The dominant vegetation type is: ",
    "tundra vegetation (treeless)",
};

// The section of one model for a site, from its input as a run gathers it.
template <auto InputOf, auto Compute, auto Write>
std::string section(const Site& site) {
  const auto s = test::siteWithStatistics(siteFile(site));
  const auto in = InputOf(*s, s->result);
  return test::section(Write, in, Compute(in));
}

TEST(ClimateClassificationSites, KoeppenSections) {
  TempDir dir;
  const struct {
    const Site& site;
    const std::vector<std::string>& golden;
  } rows[] = {
      {kTropical, kTropicalKoeppen},            // Af, half-year averages
      {kDesert, kDesertKoeppen},                // BWh, rainless summer months
      {kMediterranean, kMediterraneanKoeppen},  // Csa, the modified border makes it BSh
      {kBoreal, kBorealKoeppen},                // Dfc
      {kPolar, kPolarKoeppen},                  // ET with a negative original border
      {kPolarNoprecip, kPolarNoprecipKoeppen},  // ET without precipitation data
      {kSouthern, kSouthernKoeppen},            // Csb, winter in June to August
  };
  for (const auto& r : rows)
    EXPECT_EQ((section<KoeppenInputOf, Koeppen, WriteKoeppen>(r.site)), crlf(r.golden)) << r.site.name;
}

TEST(ClimateClassificationSites, HoldridgeSections) {
  TempDir dir;
  const struct {
    const Site& site;
    const std::vector<std::string>& golden;
  } rows[] = {
      {kTropical, kTropicalHoldridge}, {kDesert, kDesertHoldridge},     {kBoreal, kBorealHoldridge},
      {kPolar, kPolarHoldridge},       {kSouthern, kSouthernHoldridge},
  };
  for (const auto& r : rows)
    EXPECT_EQ((section<HoldridgeInputOf, Holdridge, WriteHoldridge>(r.site)), crlf(r.golden)) << r.site.name;
}

TEST(ClimateClassificationSites, LiethWhittakerSections) {
  TempDir dir;
  const struct {
    const Site& site;
    const std::vector<std::string>& golden;
  } rows[] = {
      {kTropical, kTropicalLiethWhittaker}, {kDesert, kDesertLiethWhittaker},     {kBoreal, kBorealLiethWhittaker},
      {kPolar, kPolarLiethWhittaker},       {kSouthern, kSouthernLiethWhittaker},
  };
  for (const auto& r : rows)
    EXPECT_EQ((section<LiethWhittakerInputOf, LiethWhittaker, WriteLiethWhittaker>(r.site)), crlf(r.golden))
        << r.site.name;
}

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
  const auto holdridge = cape.find(crlf(kSouthernHoldridge));
  const auto koeppen = cape.find(crlf(kSouthernKoeppen));
  const auto lieth = cape.find(crlf(kSouthernLiethWhittaker));
  ASSERT_NE(holdridge, std::string::npos);
  ASSERT_NE(koeppen, std::string::npos);
  ASSERT_NE(lieth, std::string::npos);
  EXPECT_LT(holdridge, koeppen);
  EXPECT_LT(koeppen, lieth);

  // The second site: the original block says why it has no class.
  EXPECT_NE(lichen.find(crlf(kSubarcticNoprecipKoeppen)), std::string::npos);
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
