// Byte-exact sections of the five models of the Thornthwaite group for
// contrasting sites. The expected texts were worked out independently from the
// published formulas and tables, not taken from the program's output.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "core/stats.h"
#include "models/biome.h"
#include "models/ecosieve.h"
#include "models/mather_yoshioka_stephenson.h"
#include "models/thornthwaite.h"
#include "run/compute_site.h"
#include "run/model_inputs.h"
#include "run/run_driver.h"
#include "run/state.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

constexpr ModelSelection kThornthwaiteOnly{false, false, false, false, true, false};

using test::crlf;
using test::FakeShell;
using test::readFile;
using test::TempDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

struct Site {
  const char* name;
  double lat;
  Monthly mt, mpr;
};

// Rain above the water need in every month, on the equator.
const Site kWet{"Wet Equator", 0.0, Monthly{{26.6, 27.0, 27.3, 27.6, 27.8, 27.7, 27.4, 27.5, 27.3, 27.2, 26.9, 26.7}},
                Monthly{{270.0, 215.0, 250.0, 280.0, 270.0, 210.0, 180.0, 215.0, 245.0, 350.0, 390.0, 320.0}}};
// Tropical savanna: five dry months.
const Site kSavanna{"Savanna Town", 12.0,
                    Monthly{{21.4, 24.0, 27.6, 30.4, 29.6, 27.2, 25.4, 24.7, 25.6, 26.6, 24.6, 22.0}},
                    Monthly{{0.0, 0.0, 2.0, 8.0, 70.0, 120.0, 200.0, 310.0, 140.0, 14.0, 0.0, 0.0}}};
// Hot desert: almost no rain.
const Site kDesert{"Desert Oasis", 30.0,
                   Monthly{{14.0, 15.2, 17.6, 21.2, 24.6, 27.3, 28.0, 28.0, 26.4, 23.8, 19.5, 15.6}},
                   Monthly{{5.0, 4.0, 4.0, 1.0, 0.5, 0.0, 0.0, 0.0, 0.0, 1.0, 3.0, 6.0}}};
// Ice sheet: no month above 0 degrees.
const Site kFrost{"Ice Sheet", 72.6,
                  Monthly{{-41.5, -43.0, -40.3, -32.6, -21.9, -13.5, -10.4, -14.8, -22.7, -31.2, -37.4, -40.1}},
                  Monthly{{10.0, 10.0, 12.0, 10.0, 8.0, 10.0, 12.0, 14.0, 12.0, 12.0, 10.0, 10.0}}};
// Mediterranean climate of the southern hemisphere: dry in its summer (December to February).
const Site kSouth{"Southern Cape", -33.9,
                  Monthly{{21.4, 21.6, 20.3, 17.9, 15.6, 13.6, 12.9, 13.4, 14.7, 16.6, 18.7, 20.3}},
                  Monthly{{15.0, 17.0, 20.0, 41.0, 69.0, 93.0, 82.0, 77.0, 40.0, 30.0, 14.0, 17.0}}};

// One model of the group as a run writes it: its input gathered from the
// site and its results, its progress lines and its section.
template <auto InputOf, auto Result, auto Log, auto Write>
std::string step(const SiteRecord& site, const SiteResult& r, ProgressLog& log) {
  const auto in = InputOf(site, r);
  Log(log, site.SITENAME, in, *(r.*Result));
  return test::section(Write, in, *(r.*Result));
}

// The site (every series provided) with its common statistics, and what the
// five models of the group write for it; log receives the group's progress.
std::string groupSections(const Site& site, ProgressLog& log) {
  SiteRecord s;
  s.SITENAME = site.name;
  s.LAT = site.lat;
  s.MT = site.mt;
  s.MPR = site.mpr;
  const SiteResult r = ComputeSite(s, DataFlags{}, kThornthwaiteOnly);
  std::string text = step<ThornthwaiteInputOf, &SiteResult::thornthwaite, LogThornthwaite, WriteThornthwaite>(s, r, log);
  text += step<BiomeInputOf, &SiteResult::biome, LogBiome, WriteBiome>(s, r, log);
  text += step<EcosieveInputOf, &SiteResult::ecosieve, LogEcosieve, WriteEcosieve>(s, r, log);
  text += step<MatherYoshiokaInputOf, &SiteResult::matherYoshioka, LogMatherYoshioka, WriteMatherYoshioka>(s, r, log);
  text += step<StephensonInputOf, &SiteResult::stephenson, LogStephenson, WriteStephenson>(s, r, log);
  return text;
}

struct GoldenRow {
  const char* what;
  const Site* site;
  std::string expected;  // all five sections, or the first section alone
  bool wholeGroup;
};

TEST(ThornthwaiteSections, ContrastingSitesAreExactToTheByte) {
  const GoldenRow rows[] = {
      // Seasonally dry tropics: a long dry season empties the store; Mather-
      // Yoshioka's last text keeps its leading blank.
      {"seasonally dry", &kSavanna,
       crlf({
           " ",
           "===========================================================================",
           " ",
           "RESULTS OF THORNTHWAITE 1948 CLIMATE CLASSIFICATION: ",
           " ",
           "Moisture surplus =                                 33 mm",
           "Moisture deficit =                                576 mm",
           "Mean annual potential evapotranspiration =       1548 mm",
           " ",
           "Humidity index =                                    2",
           "Aridity index =                                    37",
           "Thornthwaite 1948 moisture index =                -20",
           "Thornthwaite and Mather 1955 moisture index =     -44",
           "The Wilmott and Feddema 1992 moisture index =   -0.44",
           "The Wilmott and Feddema index ranges from -1 (very dry) to 1 (very wet).",
           " ",
           "The climate type is: SemiArid (D)",
           "The seasonal moisture regime is: ",
           "Little or no water surplus (r)",
           "The thermal efficiency is: Megathermal (A')",
           "Summer concentration of thermal effeciency is:   39.2 percent",
           "Summer concentration of thermal efficiency type is: (a')",
           " ",
           "===========================================================================",
           " ",
           "RESULTS OF THE BIOME MODEL: ",
           " ",
           "Mean temperature of the coolest month =        21.4 degrees C",
           "Mean temperature of the warmest month =        30.4 degrees C",
           "Growing degree days (5 degree cutoff) =      7577.3",
           "Growing degree days (0 degree cutoff) =      9402.3",
           "Mean annual actual evapotranspiration =       972 mm",
           "Mean annual potential evapotranspiration =   1548 mm",
           "Priestley-Taylor alpha coefficient =            0.63",
           " ",
           "BIOME model vegetation type is: ",
           "Tropical dry forest/savanna",
           " ",
           "===========================================================================",
           " ",
           "RESULTS OF THE ECOSIEVE MODEL: ",
           " ",
           "Mean temperature of the warmest month (TMAX) =         30.4 degrees C",
           "Mean temperature of the coolest month (TMIN) =         21.4 degrees C",
           "Annual temperature range (DTY) =                        9.0 degrees C",
           "Mean annual potential evapotranspiration =           1548 mm",
           "Box moisture index (MI) =                               0.56",
           "Mean annual precipitation (PRCP) =                    864 mm",
           "Maximum average monthly precipitation (PMAX) =        310 mm",
           "Minimum average monthly precipitation (PMIN) =          0 mm",
           "Mean precipitation of the warmest month (PMTMAX) =      8 mm",
           " ",
           "Possible ECOSIEVE model vegetation types are: ",
           " ",
           "Num  ECOSIEVE vegetation type               Dom  LimVar  Fit ",
           "---  -------------------------------------  ---  ------  ----",
           "  1  Evergreen giant-scrub                  4.0  TMAX    0.17",
           "  2  Short bunch-grasses                    4.0  MI      0.65",
           "  3  Xeric thallophytes                     1.0  MULT.   1.00",
           " ",
           "MI values less than 0.90, site is in arid or semiarid",
           "climate.  Closed forest types not likely to be dominant.",
           "Other vegetation types, such as grassland or shrubland",
           "most likely dominant type.  Check for non-forest vegetation",
           "with highest fitness values.",
           " ",
           " ",
           "===========================================================================",
           " ",
           "RESULTS OF MATHER-YOSHIOKA WATER-BALANCE MODEL: ",
           " ",
           "Mean annual precipitation =                      864 mm",
           "Mean annual potential evapotranspiration =      1548 mm",
           "Thornthwaite and Mather 1955 moisture index =    -44",
           " ",
           "Mather and Yoshioka vegetation type is: ",
           " Outside calibration range",
           " ",
           "===========================================================================",
           " ",
           "RESULTS OF STEPHENSON WATER-BALANCE MODEL: ",
           " ",
           "Mean annual actual evapotranspiration =          972 mm",
           "Mean annual water deficit =                      576 mm",
           " ",
           "Stephenson vegetation type is: ",
           "Outside calibration range",
       }),
       true},
      // No month above 0 degrees: no water need, every ratio divides by 1 mm;
      // a perhumid frost climate, a polar biome, no forest form.
      {"all months below 0", &kFrost,
       crlf({
           " ",
           "===========================================================================",
           " ",
           "RESULTS OF THORNTHWAITE 1948 CLIMATE CLASSIFICATION: ",
           " ",
           "Moisture surplus =                                130 mm",
           "Moisture deficit =                                  0 mm",
           "Mean annual potential evapotranspiration =          0 mm",
           " ",
           "Humidity index =                                13000",
           "Aridity index =                                     0",
           "Thornthwaite 1948 moisture index =              13000",
           "Thornthwaite and Mather 1955 moisture index =   12900",
           "The Wilmott and Feddema 1992 moisture index =    1.00",
           "The Wilmott and Feddema index ranges from -1 (very dry) to 1 (very wet).",
           " ",
           "The climate type is: Perhumid (A)",
           "The seasonal moisture regime is: ",
           "Little or no water deficiency (r)",
           "The thermal efficiency is: Frost (E')",
           "Summer concentration of thermal effeciency is:  251.1 percent",
           "Summer concentration of thermal efficiency type is: (d')",
           " ",
           "===========================================================================",
           " ",
           "RESULTS OF THE BIOME MODEL: ",
           " ",
           "Mean temperature of the coolest month =       -43.0 degrees C",
           "Mean temperature of the warmest month =       -10.4 degrees C",
           "Growing degree days (5 degree cutoff) =         0.0",
           "Growing degree days (0 degree cutoff) =         0.0",
           "Mean annual actual evapotranspiration =         0 mm",
           "Mean annual potential evapotranspiration =      0 mm",
           "Priestley-Taylor alpha coefficient =            1.00",
           " ",
           "BIOME model vegetation type is: ",
           "Ice/polar desert",
           " ",
           "===========================================================================",
           " ",
           "RESULTS OF THE ECOSIEVE MODEL: ",
           " ",
           "Mean temperature of the warmest month (TMAX) =        -10.4 degrees C",
           "Mean temperature of the coolest month (TMIN) =        -43.0 degrees C",
           "Annual temperature range (DTY) =                       32.6 degrees C",
           "Mean annual potential evapotranspiration =              0 mm",
           "Box moisture index (MI) =                             130.00",
           "Mean annual precipitation (PRCP) =                    130 mm",
           "Maximum average monthly precipitation (PMAX) =         14 mm",
           "Minimum average monthly precipitation (PMIN) =          8 mm",
           "Mean precipitation of the warmest month (PMTMAX) =     12 mm",
           " ",
           "Possible ECOSIEVE model vegetation types are: ",
           " ",
           "Num  ECOSIEVE vegetation type               Dom  LimVar  Fit ",
           "---  -------------------------------------  ---  ------  ----",
           "  1  Ice desert                             0.0  MULT.   1.00",
           " ",
           "MI values 0.90 or better.  Sufficient moisture available to",
           "support closed forest types.  Check for forest vegetation",
           "with hightest fitness values.",
           " ",
           " ",
           "===========================================================================",
           " ",
           "RESULTS OF MATHER-YOSHIOKA WATER-BALANCE MODEL: ",
           " ",
           "Mean annual precipitation =                      130 mm",
           "Mean annual potential evapotranspiration =         0 mm",
           "Thornthwaite and Mather 1955 moisture index =  12900",
           " ",
           "Mather and Yoshioka vegetation type is: ",
           "Tundra",
           " ",
           "===========================================================================",
           " ",
           "RESULTS OF STEPHENSON WATER-BALANCE MODEL: ",
           " ",
           "Mean annual actual evapotranspiration =            0 mm",
           "Mean annual water deficit =                        0 mm",
           " ",
           "Stephenson vegetation type is: ",
           "Tundra",
       }),
       true},
      // A desert passes no plant form: the column titles and the advice remain.
      {"desert", &kDesert,
       crlf({
           " ",
           "===========================================================================",
           " ",
           "RESULTS OF THORNTHWAITE 1948 CLIMATE CLASSIFICATION: ",
           " ",
           "Moisture surplus =                                  0 mm",
           "Moisture deficit =                                871 mm",
           "Mean annual potential evapotranspiration =       1187 mm",
           " ",
           "Humidity index =                                    0",
           "Aridity index =                                    73",
           "Thornthwaite 1948 moisture index =                -44",
           "Thornthwaite and Mather 1955 moisture index =     -98",
           "The Wilmott and Feddema 1992 moisture index =   -0.98",
           "The Wilmott and Feddema index ranges from -1 (very dry) to 1 (very wet).",
           " ",
           "The climate type is: Arid (E)",
           "The seasonal moisture regime is: ",
           "Little or no water surplus (r)",
           "The thermal efficiency is: Megathermal (A')",
           "Summer concentration of thermal effeciency is:   46.8 percent",
           "Summer concentration of thermal efficiency type is: (a')",
           " ",
           "===========================================================================",
           " ",
           "RESULTS OF THE BIOME MODEL: ",
           " ",
           "Mean temperature of the coolest month =        14.0 degrees C",
           "Mean temperature of the warmest month =        28.0 degrees C",
           "Growing degree days (5 degree cutoff) =      6132.2",
           "Growing degree days (0 degree cutoff) =      7957.2",
           "Mean annual actual evapotranspiration =       316 mm",
           "Mean annual potential evapotranspiration =   1187 mm",
           "Priestley-Taylor alpha coefficient =            0.27",
           " ",
           "BIOME model vegetation type is: ",
           "Warm grass/shrub",
           " ",
           "===========================================================================",
           " ",
           "RESULTS OF THE ECOSIEVE MODEL: ",
           " ",
           "Mean temperature of the warmest month (TMAX) =         28.0 degrees C",
           "Mean temperature of the coolest month (TMIN) =         14.0 degrees C",
           "Annual temperature range (DTY) =                       14.0 degrees C",
           "Mean annual potential evapotranspiration =           1187 mm",
           "Box moisture index (MI) =                               0.02",
           "Mean annual precipitation (PRCP) =                     24 mm",
           "Maximum average monthly precipitation (PMAX) =          6 mm",
           "Minimum average monthly precipitation (PMIN) =          0 mm",
           "Mean precipitation of the warmest month (PMTMAX) =      0 mm",
           " ",
           "Possible ECOSIEVE model vegetation types are: ",
           " ",
           "Num  ECOSIEVE vegetation type               Dom  LimVar  Fit ",
           "---  -------------------------------------  ---  ------  ----",
           " ",
           "MI values less than 0.90, site is in arid or semiarid",
           "climate.  Closed forest types not likely to be dominant.",
           "Other vegetation types, such as grassland or shrubland",
           "most likely dominant type.  Check for non-forest vegetation",
           "with highest fitness values.",
           " ",
           " ",
           "===========================================================================",
           " ",
           "RESULTS OF MATHER-YOSHIOKA WATER-BALANCE MODEL: ",
           " ",
           "Mean annual precipitation =                       24 mm",
           "Mean annual potential evapotranspiration =      1187 mm",
           "Thornthwaite and Mather 1955 moisture index =    -98",
           " ",
           "Mather and Yoshioka vegetation type is: ",
           "Creosote Bush",
           " ",
           "===========================================================================",
           " ",
           "RESULTS OF STEPHENSON WATER-BALANCE MODEL: ",
           " ",
           "Mean annual actual evapotranspiration =          316 mm",
           "Mean annual water deficit =                      871 mm",
           " ",
           "Stephenson vegetation type is: ",
           "Shortgrass Prairie/Shrub (Cold Desert)",
       }),
       true},
      // Wet all year: the store stays full and the deficit is 0.
      {"wet all year", &kWet,
       crlf({
           " ",
           "===========================================================================",
           " ",
           "RESULTS OF THORNTHWAITE 1948 CLIMATE CLASSIFICATION: ",
           " ",
           "Moisture surplus =                               1407 mm",
           "Moisture deficit =                                  0 mm",
           "Mean annual potential evapotranspiration =       1788 mm",
           " ",
           "Humidity index =                                   79",
           "Aridity index =                                     0",
           "Thornthwaite 1948 moisture index =                 79",
           "Thornthwaite and Mather 1955 moisture index =      79",
           "The Wilmott and Feddema 1992 moisture index =    0.44",
           "The Wilmott and Feddema index ranges from -1 (very dry) to 1 (very wet).",
           " ",
           "The climate type is: Humid (B3)",
           "The seasonal moisture regime is: ",
           "Little or no water deficiency (r)",
           "The thermal efficiency is: Megathermal (A')",
           "Summer concentration of thermal effeciency is:   35.0 percent",
           "Summer concentration of thermal efficiency type is: (a')",
       }),
       false},
      // Southern hemisphere: the same formulas, months as given.
      {"southern hemisphere", &kSouth,
       crlf({
           " ",
           "===========================================================================",
           " ",
           "RESULTS OF THORNTHWAITE 1948 CLIMATE CLASSIFICATION: ",
           " ",
           "Moisture surplus =                                  0 mm",
           "Moisture deficit =                                212 mm",
           "Mean annual potential evapotranspiration =        810 mm",
           " ",
           "Humidity index =                                    0",
           "Aridity index =                                    26",
           "Thornthwaite 1948 moisture index =                -16",
           "Thornthwaite and Mather 1955 moisture index =     -36",
           "The Wilmott and Feddema 1992 moisture index =   -0.36",
           "The Wilmott and Feddema index ranges from -1 (very dry) to 1 (very wet).",
           " ",
           "The climate type is: Dry subhumid (C1)",
           "The seasonal moisture regime is: ",
           "Little or no water surplus (r)",
           "The thermal efficiency is: Mesothermal (B'2)",
           "Summer concentration of thermal effeciency is:   57.9 percent",
           "Summer concentration of thermal efficiency type is: (b'2)",
       }),
       false},
  };
  for (const GoldenRow& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    SilentLog log;
    const std::string text = groupSections(*row.site, log);
    if (row.wholeGroup)
      EXPECT_EQ(text, row.expected);
    else
      EXPECT_EQ(text.substr(0, row.expected.size()), row.expected);
  }
}

TEST(ThornthwaiteSections, TheGroupLogsTheStoreAtTheStartOfEachSimulatedYear) {
  TempDir dir;
  FakeShell interactive;
  groupSections(kSavanna, interactive);
  EXPECT_THAT(
      interactive.progress,
      ElementsAre(" ", "Thornthwaite climate classification begins for site:", "Savanna Town.", " ",
                  "Now calculating a_coefficient for Thornthwaite PE.", " ",
                  "Now calculating parameters for Thornthwaite water balance.", " ", "Simulation year: 1",
                  "Soil storage at start of year: 300.00", "Simulation year: 2", "Soil storage at start of year: 9.74",
                  "Simulation year: 3", "Soil storage at start of year: 9.74", "Simulation year: 4",
                  "Soil storage at start of year: 9.74", "Simulation year: 5", "Soil storage at start of year: 9.74",
                  " ", "Now running BIOME model.", " ", "Now running ECOSIEVE model."));
}

TEST(ThornthwaiteSections, TheRunDriverWritesTheFiveSectionsInOrder) {
  TempDir dir;
  State s;
  test::loadSite(s, test::temperateSiteFile());
  s.OFILE = "report.out";
  s.OUTFILE.create(s.OFILE);
  FakeShell shell;
  shell.ticked = {false, false, false, false, true, false};
  RunInteractive(s, shell, false);
  const std::string report = readFile("report.out");
  std::size_t at = 0;
  for (const char* title :
       {"RESULTS OF THORNTHWAITE 1948 CLIMATE CLASSIFICATION: \r\n", "RESULTS OF THE BIOME MODEL: \r\n",
        "RESULTS OF THE ECOSIEVE MODEL: \r\n", "RESULTS OF MATHER-YOSHIOKA WATER-BALANCE MODEL: \r\n",
        "RESULTS OF STEPHENSON WATER-BALANCE MODEL: \r\n"}) {
    const std::size_t found = report.find(title, at);
    ASSERT_NE(found, std::string::npos) << title;
    at = found + 1;
  }
  EXPECT_EQ(s.result.thornthwaite->moistureRegion, "Dry subhumid (C1)");
}

}  // namespace
}  // namespace orvalis
