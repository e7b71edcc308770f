// Byte-exact sections of the five models of the Thornthwaite group for
// contrasting sites. The expected texts (the golden files under
// tests/golden/sections) were worked out independently from the published
// formulas and tables, not taken from the program's output.

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "app/run_actions.h"
#include "core/site.h"
#include "data/input_file.h"
#include "run/run_driver.h"
#include "run/state.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using test::FakeShell;
using test::readFile;
using test::TempDir;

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

// The input data file of the site: every series provided, those not given
// here hold zeros.
std::string siteFile(const Site& site) {
  SiteRecord record;
  record.SITENAME = site.name;
  record.LAT = site.lat;
  record.MT = site.mt;
  record.MPR = site.mpr;
  return SiteDataText(record, DataFlags{});
}

ModelSelection thornthwaiteGroup() {
  ModelSelection group{};
  group[static_cast<std::size_t>(ModelEntry::Thornthwaite)] = true;
  return group;
}

const char* const kThornthwaite = "RESULTS OF THORNTHWAITE 1948 CLIMATE CLASSIFICATION: ";
const char* const kBiome = "RESULTS OF THE BIOME MODEL: ";
const char* const kEcosieve = "RESULTS OF THE ECOSIEVE MODEL: ";
const char* const kMatherYoshioka = "RESULTS OF MATHER-YOSHIOKA WATER-BALANCE MODEL: ";
const char* const kStephenson = "RESULTS OF STEPHENSON WATER-BALANCE MODEL: ";

struct SectionCase {
  const Site* site;
  const char* title;
  const char* golden;  // under tests/golden
};

void PrintTo(const SectionCase& c, std::ostream* os) { *os << c.golden; }

const SectionCase kSectionCases[] = {
    // Seasonally dry tropics: a long dry season empties the store; Mather-
    // Yoshioka's last text keeps its leading blank.
    {&kSavanna, kThornthwaite, "sections/savanna_town.thornthwaite.out"},
    {&kSavanna, kBiome, "sections/savanna_town.biome.out"},
    {&kSavanna, kEcosieve, "sections/savanna_town.ecosieve.out"},
    {&kSavanna, kMatherYoshioka, "sections/savanna_town.mather_yoshioka.out"},
    {&kSavanna, kStephenson, "sections/savanna_town.stephenson.out"},
    // No month above 0 degrees: no water need, every ratio divides by 1 mm;
    // a perhumid frost climate, a polar biome, no forest form.
    {&kFrost, kThornthwaite, "sections/ice_sheet.thornthwaite.out"},
    {&kFrost, kBiome, "sections/ice_sheet.biome.out"},
    {&kFrost, kEcosieve, "sections/ice_sheet.ecosieve.out"},
    {&kFrost, kMatherYoshioka, "sections/ice_sheet.mather_yoshioka.out"},
    {&kFrost, kStephenson, "sections/ice_sheet.stephenson.out"},
    // A desert passes no plant form: the column titles and the advice remain.
    {&kDesert, kThornthwaite, "sections/desert_oasis.thornthwaite.out"},
    {&kDesert, kBiome, "sections/desert_oasis.biome.out"},
    {&kDesert, kEcosieve, "sections/desert_oasis.ecosieve.out"},
    {&kDesert, kMatherYoshioka, "sections/desert_oasis.mather_yoshioka.out"},
    {&kDesert, kStephenson, "sections/desert_oasis.stephenson.out"},
    // Wet all year: the store stays full and the deficit is 0.
    {&kWet, kThornthwaite, "sections/wet_equator.thornthwaite.out"},
    // Southern hemisphere: the same formulas, months as given.
    {&kSouth, kThornthwaite, "sections/southern_cape.thornthwaite.out"},
};

class ThornthwaiteGroupSections : public ::testing::TestWithParam<SectionCase> {};

TEST_P(ThornthwaiteGroupSections, AreTheGoldenSectionsToTheByte) {
  const SectionCase& c = GetParam();
  EXPECT_EQ(test::reportSection(test::siteReport(siteFile(*c.site), 0.5, thornthwaiteGroup()), c.title),
            test::golden(c.golden));
}

INSTANTIATE_TEST_SUITE_P(ContrastingSites, ThornthwaiteGroupSections, ::testing::ValuesIn(kSectionCases),
                         [](const ::testing::TestParamInfo<SectionCase>& info) {
                           return test::goldenTestName(info.param.golden);
                         });

TEST(ThornthwaiteSections, TheGroupLogsTheStoreAtTheStartOfEachSimulatedYear) {
  TempDir dir;
  State s;
  test::loadSite(s, siteFile(kSavanna));
  s.OUTFILE.createInMemory("report.out");
  FakeShell interactive;
  RunSite(s, interactive, thornthwaiteGroup());
  // The group's lines close the log, after those of the statistics.
  const std::vector<std::string> group{" ",
                                       "Thornthwaite climate classification begins for site:",
                                       "Savanna Town.",
                                       " ",
                                       "Now calculating a_coefficient for Thornthwaite PE.",
                                       " ",
                                       "Now calculating parameters for Thornthwaite water balance.",
                                       " ",
                                       "Simulation year: 1",
                                       "Soil storage at start of year: 300.00",
                                       "Simulation year: 2",
                                       "Soil storage at start of year: 109.56",
                                       "Simulation year: 3",
                                       "Soil storage at start of year: 109.56",
                                       "Simulation year: 4",
                                       "Soil storage at start of year: 109.56",
                                       "Simulation year: 5",
                                       "Soil storage at start of year: 109.56",
                                       " ",
                                       "Now running BIOME model.",
                                       " ",
                                       "Now running ECOSIEVE model."};
  ASSERT_GT(interactive.progress.size(), group.size());
  EXPECT_EQ(std::vector<std::string>(interactive.progress.end() - static_cast<std::ptrdiff_t>(group.size()),
                                     interactive.progress.end()),
            group);
  EXPECT_EQ(interactive.progress.front(), "Now calculating climate statistics");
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
