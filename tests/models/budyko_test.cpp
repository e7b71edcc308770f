#include "models/budyko.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "core/stats.h"
#include "run/model_inputs.h"
#include "run/state.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using test::crlf;
using test::FakeShell;
using test::TempDir;

// Sites as input data files. Their expected sections (the golden files under
// tests/golden/sections) were computed independently of this program, from
// the published formulas, and checked line by line against the report layout.
const std::vector<std::string>& kTemperateSite = test::temperateSiteLines();

const std::vector<std::string>& kHumidSite = test::humidTropicalSiteLines();

const std::vector<std::string> kArcticSite = {
    "High Arctic",
    "    78.2    15.6     28",
    "  -15.3  -16.2  -15.7  -12.2   -4.5    2.2    6.2    5.3    1.1   -4.9   -9.8  -13.0",
    "    3.0    3.5    2.5    4.0    9.0   15.0   21.0   19.0   13.0    8.0    5.0    4.0",
    "  -38.0  -39.5  -36.0  -32.0  -20.0   -6.0   -1.0   -2.0  -10.0  -22.0  -31.0  -36.0",
    "   15.0   19.0   23.0   11.0    6.0   10.0   22.0   28.0   23.0   14.0   16.0   19.0",
    "    0.0    5.0   70.0  260.0  480.0  570.0  480.0  300.0  110.0   20.0    0.0    0.0",
    "   73.0   72.0   72.0   73.0   78.0   82.0   84.0   84.0   80.0   75.0   74.0   73.0",
    "      0      0      0      0",
};

const std::vector<std::string> kDesertSite = {
    "Desert Well",
    "    23.5     5.5   1400",
    "   14.8   17.3   21.1   25.7   29.9   32.3   32.7   32.3   30.5   26.2   20.6   16.2",
    "   30.0   34.0   39.0   43.0   46.0   48.0   48.0   47.0   45.0   41.0   36.0   31.0",
    "    1.0    3.0    6.0   11.0   15.0   20.0   21.0   21.0   18.0   12.0    6.0    2.0",
    "    0.5    0.2    0.1    0.0    0.5    0.0    0.0    0.0    0.0    0.2    0.1    0.4",
    "  380.0  460.0  560.0  640.0  690.0  700.0  680.0  640.0  580.0  490.0  400.0  350.0",
    "   38.0   31.0   24.0   19.0   17.0   18.0   21.0   24.0   25.0   29.0   36.0   40.0",
    "      0      0      1      0",
};

const std::vector<std::string> kNorainSite = {
    "Rainless Reg",
    "    23.5     5.5   1400",
    "   14.8   17.3   21.1   25.7   29.9   32.3   32.7   32.3   30.5   26.2   20.6   16.2",
    "   30.0   34.0   39.0   43.0   46.0   48.0   48.0   47.0   45.0   41.0   36.0   31.0",
    "    1.0    3.0    6.0   11.0   15.0   20.0   21.0   21.0   18.0   12.0    6.0    2.0",
    "    0.0    0.0    0.0    0.0    0.0    0.0    0.0    0.0    0.0    0.0    0.0    0.0",
    "  380.0  460.0  560.0  640.0  690.0  700.0  680.0  640.0  580.0  490.0  400.0  350.0",
    "   38.0   31.0   24.0   19.0   17.0   18.0   21.0   24.0   25.0   29.0   36.0   40.0",
    "      0      0      1      0",
};

// The Budyko input of a site file with the common statistics, as a run
// gathers it.
BudykoInput budykoInput(const std::vector<std::string>& site, double cloud) {
  auto s = test::siteWithStatistics(crlf(site));
  s->CLOUD = cloud;
  return BudykoInputOf(*s, s->result);
}

struct SectionCase {
  const char* what;
  const std::vector<std::string>* site;
  double cloud;
  const char* golden;  // under tests/golden
};

void PrintTo(const SectionCase& c, std::ostream* os) { *os << c.golden; }

const SectionCase kSectionCases[] = {
    {"temperate, measured radiation", &kTemperateSite, 0.5, "sections/temperate_town.budyko.out"},
    {"hot desert, estimated radiation, cloudless batch site", &kDesertSite, 0.0, "sections/desert_well.budyko.out"},
    {"humid tropics", &kHumidSite, 0.5, "sections/humid_atoll.budyko.out"},
    {"no month reaches 10 degrees", &kArcticSite, 0.5, "sections/high_arctic.budyko.out"},
    {"no precipitation at all", &kNorainSite, 0.5, "sections/rainless_reg.budyko.out"},
};

class BudykoSections : public ::testing::TestWithParam<SectionCase> {};

// The section of the site's report is the golden one to the byte, and the
// result that other models and outputs read holds the class it shows.
TEST_P(BudykoSections, MatchTheIndependentlyComputedReports) {
  const SectionCase& c = GetParam();
  SCOPED_TRACE(c.what);
  const std::string golden = test::golden(c.golden);
  EXPECT_EQ(test::reportSection(test::siteReport(crlf(*c.site), c.cloud),
                                "RESULTS OF BUDYKO WATER- AND ENERGY-BALANCE MODEL: "),
            golden);
  const BudykoResult r = Budyko(budykoInput(*c.site, c.cloud));
  const std::vector<std::string> lines = test::crlfLines(golden);
  ASSERT_GT(lines.size(), 20u);
  EXPECT_EQ(r.moistureClass, lines[20]);
  EXPECT_TRUE(std::isfinite(r.MIBRADDRYINDEX));
}

INSTANTIATE_TEST_SUITE_P(Sites, BudykoSections, ::testing::ValuesIn(kSectionCases),
                         [](const ::testing::TestParamInfo<SectionCase>& info) {
                           return test::goldenTestName(info.param.golden);
                         });

TEST(Budyko, ProgressLines) {
  const BudykoInput in = budykoInput(kTemperateSite, 0.5);
  EXPECT_EQ(test::progressLines(LogBudyko, "Temperate Town", in, Budyko(in)),
            (std::vector<std::string>{" ", "Budyko climate classification begins for site:", "Temperate Town.", " ",
                                      "Classifying by original Budyko method.", " ",
                                      "Classifying by modified Budyko method."}));
}

TEST(Budyko, RadiationTermsSwitchOnAtTenDegrees) {
  // A month of exactly 10.0 degrees loses longwave radiation but absorbs
  // nothing, so its balance and potential evaporation are negative; colder
  // months add nothing at all.
  std::vector<std::string> site = kTemperateSite;
  site[2] = "    5.0    5.0    5.0    5.0    5.0   10.0    9.9    5.0    5.0    5.0    5.0    5.0";
  const BudykoResult s = Budyko(budykoInput(site, 0.5));
  EXPECT_GT(s.MIBMONETLWRAD[6], 0);
  EXPECT_EQ(s.MIBMOABRAD[6], 0);
  EXPECT_LT(s.MIBRADBALANCE[6], 0);
  EXPECT_LT(s.MIBMOPOTEVAP[6], 0);
  EXPECT_EQ(s.MIBMONETLWRAD[7], 0);
  EXPECT_EQ(s.MIBNETRAD, s.MIBRADBALANCE[6]);
  EXPECT_LT(s.MIBRADDRYINDEX, 0);
  EXPECT_EQ(s.MIBVEGTYPE1, "I -- Eternal Snow");
  EXPECT_EQ(s.ZONE, "High latitudes");
  EXPECT_EQ(s.moistureClass, "Extreme moisture surplus");
  EXPECT_EQ(s.MIBVEGTYPE2, "Taiga");  // E below 50, and a warmest month of 10.0 is not below 10
}

TEST(Budyko, CloudinessReducesOnlyEstimatedRadiation) {
  const BudykoResult clear = Budyko(budykoInput(kTemperateSite, 0.0));
  const BudykoResult cloudy = Budyko(budykoInput(kTemperateSite, 1.0));
  EXPECT_EQ(clear.MIBABRAD, cloudy.MIBABRAD);  // measured radiation already holds the clouds
  EXPECT_GT(clear.MIBNETLWRAD, cloudy.MIBNETLWRAD);

  const BudykoResult clearEst = Budyko(budykoInput(kDesertSite, 0.0));
  const BudykoResult cloudyEst = Budyko(budykoInput(kDesertSite, 1.0));
  EXPECT_GT(clearEst.MIBABRAD, cloudyEst.MIBABRAD);
  for (const BudykoResult* st : {&clear, &clearEst}) EXPECT_TRUE(std::isfinite(st->MIBPOTEVAP));
}

TEST(Budyko, CloudCoefficientsInterpolateBetweenKnots) {
  struct Row {
    double lat, a, c;
  };
  const Row rows[] = {
      {0.0, 0.38, 0.50},    {2.5, 0.39, 0.51},    {-2.5, 0.39, 0.51},     {5.0, 0.40, 0.52},
      {62.5, 0.305, 0.77},  {-62.5, 0.305, 0.77}, {74.9, 0.1604, 0.8196}, {75.0, 0.16, 0.82},
      {84.9, 0.1402, 0.82}, {85.0, 0.14, 0.82},   {90.0, 0.14, 0.82},     {-90.0, 0.14, 0.82},
  };
  for (const Row& r : rows) {
    const budyko::CloudCoefficients k = budyko::CloudCoefficientsAt(r.lat);
    EXPECT_NEAR(k.a, r.a, 1e-12) << r.lat;
    EXPECT_NEAR(k.c, r.c, 1e-12) << r.lat;
  }
}

TEST(Budyko, OriginalSchemeBounds) {
  struct Row {
    double I, R;
    const char* zone;
  };
  // Each bound of the dryness index and of the net radiation, on it and just
  // below it.
  const Row rows[] = {
      {-0.01, 150, "I -- Eternal Snow"},
      {0.0, 150, "IIa -- Arctic Desert"},
      {0.19, 20, "IIa -- Arctic Desert"},
      {0.2, 69.99, "IIb -- Tundra and occasional islands of sparse forest"},
      {0.39, 69.99, "IIb -- Tundra and occasional islands of sparse forest"},
      {0.4, 69.99, "IIc -- Northern and middle taiga"},
      {0.59, 50, "IIc -- Northern and middle taiga"},
      {0.6, 50, "IId -- Southern taiga and mixed forest"},
      {0.79, 50, "IId -- Southern taiga and mixed forest"},
      {0.8, 50, "IIe -- Deciduous forest and forest-steppe"},
      {0.99, 50, "IIe -- Deciduous forest and forest-steppe"},
      {1.0, 50, "III -- Steppe"},
      {1.99, 50, "III -- Steppe"},
      {2.0, 50, "IV -- Midlatitude semidesert"},
      {2.99, 50, "IV -- Midlatitude semidesert"},
      {3.0, 50, "V -- Midlatitude desert"},
      {0.39, 70, "VIa -- Subtropical forest and marshland"},
      {0.4, 70, "VIb -- Subtropical rain forest"},
      {0.99, 99.99, "VIb -- Subtropical rain forest"},
      {1.0, 99.99, "VII -- Subtropical sclerophyllous forest and shrubland, deciduous forest"},
      {1.99, 99.99, "VII -- Subtropical sclerophyllous forest and shrubland, deciduous forest"},
      {2.0, 99.99, "VIII -- Subtropical semidesert"},
      {2.99, 99.99, "VIII -- Subtropical semidesert"},
      {3.0, 99.99, "IX -- Subtropical desert"},
      {0.39, 100, "Xa -- Equatorial swamps"},
      {0.4, 100, "Xb -- Strongly superhumid (swampy) equatorial forest"},
      {0.59, 100, "Xb -- Strongly superhumid (swampy) equatorial forest"},
      {0.6, 100, "Xc -- Moderately superhumid (swampy) equatorial forest"},
      {0.79, 100, "Xc -- Moderately superhumid (swampy) equatorial forest"},
      {0.8, 100, "Xd -- Equatorial forest, light tropical forest and forest-savanna"},
      {0.99, 100, "Xd -- Equatorial forest, light tropical forest and forest-savanna"},
      {1.0, 100, "XI -- Dry savanna, deciduous forest"},
      {1.99, 100, "XI -- Dry savanna, deciduous forest"},
      {2.0, 100, "XII -- Semidesert savanna"},
      {2.99, 100, "XII -- Semidesert savanna"},
      {3.0, 100, "XIII -- Tropical desert"},
  };
  for (const Row& r : rows) EXPECT_EQ(budyko::OriginalZone(r.I, r.R), r.zone) << r.I << " " << r.R;
}

TEST(Budyko, ThermalAndMoistureBounds) {
  struct Thermal {
    double netRad, R;
    const char* zone;
  };
  const Thermal thermal[] = {
      {-0.01, 0, "High latitudes"},
      {0.0, 0, "Subpolar and middle latitudes"},
      {30000, 69.99, "Subpolar and middle latitudes"},
      {30000, 70, "Subtropical latitudes"},
      {30000, 99.99, "Subtropical latitudes"},
      {30000, 100, "Tropical latitudes"},
  };
  for (const Thermal& r : thermal) EXPECT_EQ(budyko::ThermalZone(r.netRad, r.R), r.zone) << r.R;

  struct Moisture {
    double I;
    const char* moisture;
  };
  const Moisture moisture[] = {
      {-0.01, "Extreme moisture surplus"}, {0.0, "Moisture surplus"},  {0.79, "Moisture surplus"},
      {0.8, "Optimal moisture"},           {0.99, "Optimal moisture"}, {1.0, "Moderate moisture deficit"},
      {1.99, "Moderate moisture deficit"}, {2.0, "Moisture deficit"},  {2.99, "Moisture deficit"},
      {3.0, "Extreme moisture deficit"},
  };
  for (const Moisture& r : moisture) EXPECT_EQ(budyko::MoistureClass(r.I), r.moisture) << r.I;
}

TEST(Budyko, ModifiedSchemeBounds) {
  struct Row {
    double I, E, warmest;
    const char* zone;
  };
  const Row rows[] = {
      {3.3, 10, -5, "Desert"},
      {3.29, 200, 30, "Tropical steppe"},
      {0.5, 49.9, -0.1, "Ice/polar desert"},
      {0.5, 49.9, 0.0, "Tundra"},
      {0.5, 49.9, 9.99, "Tundra"},
      {1.49, 49.9, 10.0, "Taiga"},
      {1.5, 49.9, 10.0, "Continental taiga"},
      {2.49, 49.9, 10.0, "Continental taiga"},
      {2.5, 49.9, 10.0, "Continental steppe"},
      {1.49, 50, -5, "Temperate mixed and deciduous forest"},
      {1.5, 99.9, 20, "Temperate steppe"},
      {1.49, 100, 20, "Subtropical mixed and deciduous forest"},
      {1.5, 124.9, 20, "Subtropical xerophytic woods and shrubs"},
      {2.49, 124.9, 20, "Subtropical xerophytic woods and shrubs"},
      {2.5, 124.9, 20, "Subtropical steppe"},
      {0.79, 125, 20, "Tropical rain forest"},
      {0.8, 125, 20, "Tropical seasonal forest"},
      {1.19, 125, 20, "Tropical seasonal forest"},
      {1.2, 125, 20, "Tropical savanna"},
      {2.49, 125, 20, "Tropical savanna"},
      {2.5, 125, 20, "Tropical thorn woods/shrubs"},
      {2.99, 125, 20, "Tropical thorn woods/shrubs"},
      {3.0, 125, 20, "Tropical steppe"},
      {-99999.99, -10, 5, "Tundra"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(budyko::ModifiedZone(r.I, r.E, r.warmest), r.zone) << r.I << " " << r.E << " " << r.warmest;
}

TEST(Budyko, IndexWithoutPrecipitationIsTheLimitForVanishingRain) {
  struct Row {
    double potEvap, precip, index;
  };
  const Row rows[] = {
      {71.0, 620.0, 71.0 / 62.0},  // the ordinary ratio, precipitation turned into cm
      {88.1, 0.0, 99999.99},       // dry beyond any scale: desert in both schemes
      {-3.0, 0.0, -99999.99},      // negative balance: wet beyond any scale
      {0.0, 0.0, 0.0},             // no energy and no water, as for any cold site
  };
  for (const Row& r : rows) EXPECT_EQ(budyko::DrynessIndex(r.potEvap, r.precip), r.index) << r.potEvap;
}

TEST(Budyko, NetRadiationLinesShowWholeHundredsCutTowardZero) {
  struct Row {
    double v, shown;
  };
  const Row rows[] = {{150, 100}, {99, 0}, {-150, -100}, {-99, 0}, {41599.9, 41500}, {200, 200}};
  for (const Row& r : rows) EXPECT_EQ(budyko::WholeHundreds(r.v), r.shown) << r.v;
}

}  // namespace
}  // namespace orvalis
