#include "models/ecosieve.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "models/ecosieve_tables.h"
#include "run/state.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using test::crlf;
using test::readFile;
using test::TempDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The eight site values in the order of the limit columns.
BoxData values(double tmax, double tmin, double dty, double prcp, double mi, double pmax, double pmin, double pmtmax) {
  BoxData v;
  v[1] = tmax;
  v[2] = tmin;
  v[3] = dty;
  v[4] = prcp;
  v[5] = mi;
  v[6] = pmax;
  v[7] = pmin;
  v[8] = pmtmax;
  return v;
}

const EcosieveListing::Row* find(const EcosieveListing& listing, int form) {
  for (int i = 0; i < listing.count; ++i)
    if (listing.rows[static_cast<std::size_t>(i)].form == form) return &listing.rows[static_cast<std::size_t>(i)];
  return nullptr;
}

TEST(EcosieveTable, HoldsTheNinetyThreeFormsWithTheirLimits) {
  EXPECT_EQ(kBoxForms[0].name, "Tropical rainforest trees");
  EXPECT_EQ(kBoxForms[0].limits[3].lo, 1100.0);  // PRCP >= 1100
  EXPECT_EQ(kBoxForms[0].limits[3].up, kNoLimit);
  const BoxForm& herbs = kBoxForms[77];  // 78, seasonal cold-desert herbs
  EXPECT_EQ(herbs.name, "Seasonal cold-desert herbs");
  EXPECT_EQ(herbs.limits[1].lo, -100.0);
  EXPECT_EQ(herbs.limits[1].up, 0.0);
  const BoxForm& dry = kBoxForms[91];  // 92, dry desert: no limit on TMIN
  EXPECT_EQ(dry.limits[1].lo, kNoLimit);
  EXPECT_EQ(dry.limits[1].up, kNoLimit);
  EXPECT_EQ(dry.limits[4].up, 0.25);
  EXPECT_EQ(kBoxForms[92].name, "Ice desert");
  EXPECT_EQ(kBoxForms[92].limits[0].up, 6.0);
  EXPECT_EQ(kBoxForms[92].dom, 0.0);
  EXPECT_EQ(std::string_view(kBoxForms[24].name).size(), 37u);  // the longest name fills the column
}

TEST(SieveForms, LimitsAreInclusiveOnBothSides) {
  struct Row {
    const char* what;
    BoxData v;
    bool listed;
  };
  // Form 1 (tropical rainforest trees) with its counted variables well inside.
  const Row rows[] = {
      {"inside", values(25, 20, 5, 2000, 2, 200, 100, 150), true},
      {"PRCP on its lower limit", values(25, 20, 5, 1100, 2, 200, 100, 150), true},
      {"PRCP just below", values(25, 20, 5, 1099.99, 2, 200, 100, 150), false},
      {"DTY on its upper limit", values(25, 20, 12, 2000, 2, 200, 100, 150), true},
      {"DTY just above", values(25, 20, 12.01, 2000, 2, 200, 100, 150), false},
      {"PMIN on its lower limit", values(25, 20, 5, 2000, 2, 200, 5, 150), true},
      {"PMIN just below", values(25, 20, 5, 2000, 2, 200, 4.99, 150), false},
  };
  for (const Row& r : rows) {
    EcosieveListing listing;
    ecosieve::SieveForms(r.v, listing);
    EXPECT_EQ(find(listing, 1) != nullptr, r.listed) << r.what;
  }
}

TEST(SieveForms, ALowestFitnessOfExactlyOneTenthIsListedAndJustBelowIsNot) {
  // TMAX one degree above the lower end of form 1's range 20..30: its range
  // fitness is 1/10, the best of its normalised distances.
  EcosieveListing atTenth;
  ecosieve::SieveForms(values(21, 20, 1, 2000, 2, 200, 100, 150), atTenth);
  const EcosieveListing::Row* row = find(atTenth, 1);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->minFit, 0.1);
  EXPECT_EQ(row->limVar, 1);

  EcosieveListing below;
  ecosieve::SieveForms(values(20.99, 20, 0.99, 2000, 2, 200, 100, 150), below);
  EXPECT_EQ(find(below, 1), nullptr);
  // on the limit itself the form passes the sieve with a fitness of 0
  EcosieveListing onLimit;
  ecosieve::SieveForms(values(20, 20, 0, 2000, 2, 200, 100, 150), onLimit);
  EXPECT_EQ(find(onLimit, 1), nullptr);
  EXPECT_NE(find(onLimit, 2), nullptr);
}

// A site's statistics and water need as the earlier steps leave them.
struct EcosieveSite {
  TempDir dir;
  EcosieveInput in;
  EcosieveResult s;
  EcosieveSite(double tmax, double tmin, double prcp, double pe)
      : in{.MAXAVGTEMP = tmax,
           .MINAVGTEMP = tmin,
           .AVGTEMPRANGE = tmax - tmin,
           .PRECIPSUM = prcp,
           .MAXPRECIP = 200,
           .MINPRECIP = 100,
           .MAXTEMPPRECIP = 150,
           .CWTPOTEVAP = pe} {}
  std::string run() {
    s = Ecosieve(in);
    return test::section(WriteEcosieve, in, s);
  }
};

TEST(EcosieveSection, IsExactWithItsRowsInTableOrder) {
  EcosieveSite site(21, 20, 2000, 1000);
  site.in.MAXTEMPPRECIP = 30;  // a dry warmest month limits some forms
  EXPECT_EQ(site.run(), crlf({
                            " ",
                            std::string(75, '='),
                            " ",
                            "RESULTS OF THE ECOSIEVE MODEL: ",
                            " ",
                            "Mean temperature of the warmest month (TMAX) =         21.0 degrees C",
                            "Mean temperature of the coolest month (TMIN) =         20.0 degrees C",
                            "Annual temperature range (DTY) =                        1.0 degrees C",
                            "Mean annual potential evapotranspiration =           1000 mm",
                            "Box moisture index (MI) =                               2.00",
                            "Mean annual precipitation (PRCP) =                   2000 mm",
                            "Maximum average monthly precipitation (PMAX) =        200 mm",
                            "Minimum average monthly precipitation (PMIN) =        100 mm",
                            "Mean precipitation of the warmest month (PMTMAX) =     30 mm",
                            " ",
                            "Possible ECOSIEVE model vegetation types are: ",
                            " ",
                            "Num  ECOSIEVE vegetation type               Dom  LimVar  Fit ",
                            "---  -------------------------------------  ---  ------  ----",
                            "  1  Tropical rainforest trees              6.3  TMAX    0.10",
                            "  2  Tropical montane rainforest trees      6.3  TMIN    0.30",
                            "  3  Tropical evergreen sclerophyll trees   6.3  TMAX    0.30",
                            "  4  Tropical evergreen microphyll-trees    6.3  TMAX    0.35",
                            "  5  Tropical linear-leaved trees           6.1  TMAX    0.46",
                            "  6  Tropical broad-evergreen small trees   5.0  TMAX    0.35",
                            "  7  Palmiform tuft-trees                   5.0  TMAX    0.22",
                            "  8  Palmiform tuft-treelets                5.0  TMAX    0.33",
                            "  9  Tropical broad-evergreen shrubs        4.0  TMAX    0.58",
                            " 10  Palmiform mesic rosette-shrubs         2.0  TMAX    0.30",
                            " 11  Arborescent grasses                    5.0  PMTMAX  0.33",
                            " 12  Tall cane-graminoids                   5.0  TMAX    0.48",
                            " 13  Short sward-grasses                    4.0  PMTMAX  0.17",
                            " 14  Short bunch-grasses                    4.0  MULT.   1.00",
                            " 15  Broad-wintergreen epiphytes            0.0  TMAX    0.36",
                            " 16  Mat-forming thallophytes               1.0  TMAX    0.47",
                            " ",
                            "MI values 0.90 or better.  Sufficient moisture available to",
                            "support closed forest types.  Check for forest vegetation",
                            "with hightest fitness values.",
                            " ",
                        }));
  EXPECT_EQ(site.s.BOXMOISTINDEX, 2.0);
  EXPECT_THAT(test::progressLines(LogEcosieve, "Site", site.in, site.s),
              ElementsAre(" ", "Now running ECOSIEVE model."));
}

TEST(EcosieveSection, RowsAreNumberedWithoutGapsWhenAFormIsDropped) {
  EcosieveSite site(20.99, 20, 2000, 1000);
  const std::string text = site.run();
  EXPECT_THAT(text, HasSubstr("---  -------------------------------------  ---  ------  ----\r\n"
                              "  1  Tropical montane rainforest trees      6.3  TMIN    0.30\r\n"));
  EXPECT_THAT(text, HasSubstr(" 22  Mat-forming thallophytes               1.0  TMAX    0.47\r\n \r\n"));
  EXPECT_THAT(text, Not(HasSubstr("Tropical rainforest trees")));
}

TEST(EcosieveSection, AMoistureIndexOfExactlyPointNineGivesTheForestAdvice) {
  const std::string forest = crlf({
      "MI values 0.90 or better.  Sufficient moisture available to",
      "support closed forest types.  Check for forest vegetation",
      "with hightest fitness values.",
      " ",
  });
  const std::string open = crlf({
      "MI values less than 0.90, site is in arid or semiarid",
      "climate.  Closed forest types not likely to be dominant.",
      "Other vegetation types, such as grassland or shrubland",
      "most likely dominant type.  Check for non-forest vegetation",
      "with highest fitness values.",
      " ",
  });
  EcosieveSite atBound(21, 20, 900, 1000);
  const std::string a = atBound.run();
  EXPECT_EQ(atBound.s.BOXMOISTINDEX, 0.9);
  EXPECT_EQ(a.substr(a.size() - forest.size()), forest);
  EcosieveSite below(21, 20, 899, 1000);
  const std::string b = below.run();
  EXPECT_EQ(b.substr(b.size() - open.size()), open);
}

}  // namespace
}  // namespace orvalis
