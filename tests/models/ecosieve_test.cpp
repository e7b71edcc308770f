#include "models/ecosieve.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

// Limits of the published table where a form is listed or not. A form
// passes the sieve on its limits; on TMAX, TMIN, MI and PMTMAX a value on
// the limit then rates a fitness of 0 and leaves the form out, so those
// limits are tried inside and just beyond, the others on and just beyond. A
// form without a limit on a variable takes any value of it.
TEST(EcosieveTable, FormsAreListedWithinThePublishedLimits) {
  struct Row {
    const char* what;
    int form;
    BoxData v;
    bool listed;
  };
  const Row rows[] = {
      // the ice sheet of the section tests, where the ice desert alone passes
      {"ice desert: the ice sheet", 93, values(-10.4, -43, 32.6, 130, 130, 14, 8, 12), true},
      {"ice desert: TMAX just above its upper limit 6", 93, values(6.01, -43, 49.01, 130, 130, 14, 8, 12), false},
      {"ice desert: TMIN just above its upper limit -1", 93, values(-10.4, -0.99, 9.41, 130, 130, 14, 8, 12), false},
      {"ice desert: PRCP on its lower limit 1", 93, values(-10.4, -43, 32.6, 1, 130, 14, 8, 12), true},
      {"ice desert: PRCP just below", 93, values(-10.4, -43, 32.6, 0.99, 130, 14, 8, 12), false},
      {"dry desert: any TMIN, very cold", 92, values(30, -80, 110, 100, 0.125, 12.5, 2.5, 12.5), true},
      {"dry desert: any TMIN, very warm", 92, values(30, 29, 1, 100, 0.125, 12.5, 2.5, 12.5), true},
      {"dry desert: MI above its upper limit 0.25", 92, values(30, 10, 20, 100, 0.3, 12.5, 2.5, 12.5), false},
      {"cold-desert herbs: TMIN in -100 to 0", 78, values(7.5, -50, 57.5, 100, 0.5, 20, 5, 5), true},
      {"cold-desert herbs: TMIN above 0", 78, values(7.5, 0.01, 7.49, 100, 0.5, 20, 5, 5), false},
      {"cold-desert herbs: TMIN below -100", 78, values(7.5, -100.01, 107.51, 100, 0.5, 20, 5, 5), false},
  };
  for (const Row& r : rows) {
    EcosieveListing listing;
    ecosieve::SieveForms(r.v, listing);
    EXPECT_EQ(find(listing, r.form) != nullptr, r.listed) << r.what;
  }
}

// Every form's name fits its column: a row of the listing has the width of
// the first, whichever form it names, and its name stands where the column
// title says.
TEST(EcosieveTable, EveryFormNameFitsTheColumn) {
  TempDir dir;
  const EcosieveInput in{.MAXAVGTEMP = 21,
                         .MINAVGTEMP = 20,
                         .AVGTEMPRANGE = 1,
                         .PRECIPSUM = 2000,
                         .MAXPRECIP = 200,
                         .MINPRECIP = 100,
                         .MAXTEMPPRECIP = 150,
                         .CWTPOTEVAP = 1000};
  EcosieveResult r;
  r.BOXMOISTINDEX = 2.0;
  for (int f = 1; f <= 93; ++f) r.listing.rows[static_cast<std::size_t>(f - 1)] = {f, 0.5, 1};
  r.listing.count = 93;
  const std::vector<std::string> lines = test::crlfLines(test::section(WriteEcosieve, in, r));
  const auto rule =
      std::find(lines.begin(), lines.end(), "---  -------------------------------------  ---  ------  ----");
  ASSERT_NE(rule, lines.end());
  ASSERT_GT(lines.end() - rule, 93);
  for (int f = 1; f <= 93; ++f) {
    const std::string& row = *(rule + f);
    const std::string name(kBoxForms[static_cast<std::size_t>(f - 1)].name);
    EXPECT_EQ(row.size(), (rule + 1)->size()) << row;
    EXPECT_EQ(row.substr(5, name.size()), name) << row;
    EXPECT_EQ(row.find_first_not_of(' ', 5 + name.size()), 44u) << row;
  }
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
  EXPECT_EQ(site.run(), test::golden("sections/tropical_forms.ecosieve.out"));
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
