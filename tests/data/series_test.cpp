// The table of inputs: every reader refuses exactly the ranges it declares,
// sites made from arrays carry the right flags, ValidateSite finds the first
// value no climate holds, and KEY=NAME pairs split as the command line needs.

#include "data/series.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/format.h"
#include "data/input_file.h"
#include "data/site_table.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using ::testing::HasSubstr;

// The temperate site of the other tests, read from its input data file.
struct Site {
  SiteRecord record;
  DataFlags flags;
};
Site temperateSite() {
  test::writeFile("temperate.dat", test::temperateSiteFile());
  Site s;
  ImportData import{};
  ReadInputDataFile("temperate.dat", s.record, s.flags, import);
  return s;
}

// A site table of one row holding the site, every value with one decimal.
std::string siteTable(const SiteRecord& s) {
  std::string header = "name", row = s.SITENAME;
  for (Input i : kSiteValues) {
    header += std::string(",") + InputOf(i).column;
    row += "," + NumberText(s.*InputOf(i).value);
  }
  for (int k = 0; k < kMonthlyCount; ++k)
    for (int m = 1; m <= 12; ++m) {
      header += "," + std::string(InputOf(k).column) + std::to_string(m);
      row += "," + NumberText((s.*InputOf(k).series)[m]);
    }
  return header + "\r\n" + row + "\r\n";
}

void set(SiteRecord& s, Input i, double v) {
  if (InputOf(i).monthly())
    (s.*InputOf(i).series)[1] = v;
  else
    s.*InputOf(i).value = v;
}

// A reader with a list of its own would accept or refuse another range: each
// bound is taken and the value just beyond it refused, by the site table, the
// input data file (which holds no cloudiness) and ValidateSite alike.
TEST(Series, EveryReaderTakesTheTablesRangesExactly) {
  test::TempDir dir;
  const Site base = temperateSite();
  for (int input = 0; input < kInputCount; ++input) {
    const Input i = static_cast<Input>(input);
    const ValueRange& range = InputOf(i).range;
    SCOPED_TRACE(InputOf(i).key);
    InputSet given;
    given.set(static_cast<std::size_t>(i));
    const double step = i == kClt ? 0.1 : 1.0;  // beyond the bound, in the decimals the files hold
    for (const auto& [value, inRange] : {std::pair{range.lo, true}, std::pair{range.hi, true},
                                         std::pair{range.lo - step, false}, std::pair{range.hi + step, false}}) {
      SCOPED_TRACE(value);
      SiteRecord s = base.record;
      set(s, i, value);
      EXPECT_EQ(ValidateSite(s, given).has_value(), !inRange);

      test::writeFile("one.csv", siteTable(s));
      SiteTableReader table("one.csv", 0.5);
      TableRow row;
      if (inRange) {
        ASSERT_TRUE(table.next(row));
        EXPECT_EQ(InputOf(i).monthly() ? (row.site.*InputOf(i).series)[1] : row.site.*InputOf(i).value, value);
      } else {
        const std::string column = InputOf(i).monthly() ? InputOf(i).column + std::string("1") : InputOf(i).column;
        try {
          table.next(row);
          ADD_FAILURE() << "the site table took " << value;
        } catch (const IoError& e) {
          EXPECT_THAT(e.what(), HasSubstr("column " + column + ": \"" + NumberText(value) +
                                          "\" is out of range: " + RangeExplanation(range)));
        }
      }

      if (i == kClt) continue;
      test::writeFile("one.dat", SiteDataText(s, base.flags));
      SiteRecord read;
      DataFlags flags;
      ImportData import{};
      if (inRange) {
        ReadInputDataFile("one.dat", read, flags, import);
        EXPECT_EQ(InputOf(i).monthly() ? (read.*InputOf(i).series)[1] : read.*InputOf(i).value, value);
      } else {
        try {
          ReadInputDataFile("one.dat", read, flags, import);
          ADD_FAILURE() << "the input data file took " << value;
        } catch (const IoError& e) {
          EXPECT_THAT(e.what(), HasSubstr(std::string("is out of range for the ") + range.what));
          EXPECT_THAT(e.what(), HasSubstr(RangeExplanation(range)));
        }
      }
    }
  }
}

TEST(Series, RangesAreExplainedWithTheirMissingMarkers) {
  EXPECT_EQ(RangeExplanation(InputOf(kTas).range),
            "it must lie between -100 and 100 degrees C (-999.9 marks a missing value)");
  EXPECT_EQ(RangeExplanation(InputOf(kOrog).range),
            "it must lie between -500 and 9000 m (-9999.9 marks a missing value)");
  EXPECT_EQ(RangeExplanation(InputOf(kClt).range), "it must lie between 0 and 1 (a fraction of the sky)");
  // The markers are valid in files, and the elevation's as written rounded.
  EXPECT_TRUE(InRange(InputOf(kTas).range, MISSING_MONTH));
  EXPECT_TRUE(InRange(InputOf(kOrog).range, -10000.0));
  EXPECT_FALSE(InRange(InputOf(kClt).range, std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(InRange(InputOf(kPr).range, MISSING_SITE));
}

TEST(Series, KeysAndColumnsComeFromTheTable) {
  EXPECT_EQ(InputKeys(kVariableCount), "tas, txx, tnn, pr, rsds, hurs, orog, clt");
  EXPECT_EQ(SiteTableColumns(),
            "name, lat, lon, elev, cloud (optional), mt1..mt12, mxt1..mxt12, mnt1..mnt12, mpr1..mpr12, mr1..mr12, "
            "mrh1..mrh12");
  EXPECT_EQ(InputOfKey("hurs"), kHurs);
  EXPECT_EQ(InputOfKey("lat"), kLat);
  EXPECT_FALSE(InputOfKey("lat", kVariableCount).has_value());  // a grid's coordinates are no variables
  EXPECT_FALSE(InputOfKey("TAS").has_value());
  EXPECT_FALSE(InputOfKey("").has_value());
}

TEST(Series, KeyNamePairsSplitAtTheFirstEqualsSign) {
  struct Case {
    const char* pair;
    bool ok;
    const char* key;
    const char* name;
  };
  const Case cases[] = {
      {"tas=tmean", true, "tas", "tmean"},
      {"pr=a=b", true, "pr", "a=b"},
      {"=tmean", true, "", "tmean"},
      {"tas=", false, "", ""},
      {"tas", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    const auto split = SplitKeyName(c.pair);
    ASSERT_EQ(split.has_value(), c.ok) << c.pair;
    if (!c.ok) continue;
    EXPECT_EQ(split->key, c.key);
    EXPECT_EQ(split->name, c.name);
  }
}

// Which series an array gives decides the flags; one not given holds the
// missing marker.
TEST(Series, SitesFromArraysCarryTheFlagsOfTheSeriesGiven) {
  std::array<std::array<double, 12>, kMonthlyCount> months{};
  for (int k = 0; k < kMonthlyCount; ++k)
    for (int m = 0; m < 12; ++m) months[static_cast<std::size_t>(k)][static_cast<std::size_t>(m)] = 10 * k + m + 1;
  struct Case {
    std::array<bool, kMonthlyCount> given;  // tas, txx, tnn, pr, rsds, hurs
    double abstemp, precip, rad, rh;
  };
  const Case cases[] = {
      {{true, true, true, true, true, true}, 0, 0, 0, 0},       // every series
      {{true, false, false, true, true, true}, 1, 0, 0, 0},     // no absolute temperatures
      {{true, true, false, true, true, true}, 1, 0, 0, 0},      // both of them or the flag says none
      {{true, false, true, true, true, true}, 1, 0, 0, 0},      //
      {{true, true, true, false, true, true}, 0, 1, 0, 0},      // no precipitation
      {{true, true, true, true, false, true}, 0, 0, 1, 0},      // no radiation
      {{true, true, true, true, true, false}, 0, 0, 0, 1},      // no humidity
      {{true, false, false, false, false, false}, 1, 1, 1, 1},  // the mean temperature alone
  };
  for (const Case& c : cases) {
    SiteArrays a{48.2, 16.4, 203, 0.4};
    for (std::size_t k = 0; k < kMonthlyCount; ++k)
      if (c.given[k]) a.series[k] = months[k].data();
    SiteRecord s;
    s.SITENAME = "kept";
    DataFlags flags;
    flags.RHDATA = 7;  // every flag is set anew
    SiteFromArrays(a, s, flags);
    EXPECT_EQ(s.SITENAME, "kept");
    EXPECT_EQ(s.LAT, 48.2);
    EXPECT_EQ(s.LON, 16.4);
    EXPECT_EQ(s.ELEV, 203);
    EXPECT_EQ(s.CLOUD, 0.4);
    EXPECT_EQ(flags.ABSTEMPDATA, c.abstemp);
    EXPECT_EQ(flags.PRECIPDATA, c.precip);
    EXPECT_EQ(flags.RADDATA, c.rad);
    EXPECT_EQ(flags.RHDATA, c.rh);
    for (int k = 0; k < kMonthlyCount; ++k)
      for (int m = 1; m <= 12; ++m)
        EXPECT_EQ((s.*InputOf(k).series)[m], c.given[static_cast<std::size_t>(k)] ? 10 * k + m : MISSING_MONTH)
            << InputOf(k).key << " " << m;
    const InputSet given = GivenInputs(a);
    for (int k = 0; k < kMonthlyCount; ++k)
      EXPECT_EQ(given[static_cast<std::size_t>(k)], c.given[static_cast<std::size_t>(k)]);
    for (Input i : kSiteValues) EXPECT_TRUE(given[static_cast<std::size_t>(i)]);
  }
}

// The first failure in order: the series month by month, then the site
// values as a site lists them. Only the inputs given count, markers and NaN
// are refused.
TEST(Series, ValidateSiteFindsTheFirstValueNoClimateHolds) {
  test::TempDir dir;
  const SiteRecord good = temperateSite().record;
  InputSet all;
  all.set();
  EXPECT_FALSE(ValidateSite(good, all).has_value());

  struct Change {
    Input input;
    int month;
    double value;
  };
  struct Case {
    std::vector<Change> changes;
    InputSet given;
    std::optional<Input> input;
    int month;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  InputSet noHumidity = all;
  noHumidity.reset(kHurs);
  const Case cases[] = {
      {{{kPr, 7, -1}, {kPr, 3, 20001}}, all, kPr, 3},
      {{{kHurs, 1, 101}, {kTxx, 12, 101}}, all, kTxx, 12},
      {{{kLat, 0, 91}, {kHurs, 2, 101}}, all, kHurs, 2},  // series before site values
      {{{kClt, 0, 1.5}, {kLon, 0, -181}}, all, kLon, 0},  // lat, lon, elev, cloud
      {{{kOrog, 0, 9001}, {kClt, 0, -0.1}}, all, kOrog, 0},
      {{{kHurs, 5, 101}}, noHumidity, std::nullopt, 0},  // a series not given is not checked
      {{{kTas, 4, MISSING_MONTH}}, all, kTas, 4},
      {{{kOrog, 0, MISSING_SITE}}, all, kOrog, 0},
      {{{kRsds, 9, nan}}, all, kRsds, 9},
      {{{kClt, 0, nan}}, all, kClt, 0},
  };
  for (const Case& c : cases) {
    SiteRecord s = good;
    for (const Change& ch : c.changes) {
      if (ch.month > 0)
        (s.*InputOf(ch.input).series)[ch.month] = ch.value;
      else
        s.*InputOf(ch.input).value = ch.value;
    }
    const auto failure = ValidateSite(s, c.given);
    ASSERT_EQ(failure.has_value(), c.input.has_value()) << InputOf(c.changes[0].input).key;
    if (!failure) continue;
    EXPECT_EQ(failure->input, *c.input);
    EXPECT_EQ(failure->month, c.month);
  }

  SiteRecord hot = good;
  hot.MT[7] = 350;
  EXPECT_EQ(OutsideExplanation(*ValidateSite(hot, all)),
            "the mean temperature 350 degrees C lies outside -100 to 100 degrees C");
  SiteRecord cloudy = good;
  cloudy.CLOUD = 1.25;
  EXPECT_EQ(OutsideExplanation(*ValidateSite(cloudy, all)),
            "the cloudiness 1.25 (a fraction of the sky) lies outside 0 to 1 (a fraction of the sky)");
}

// A series of markers is refused first, with one explanation, wherever the
// site comes from; where the markers are valid (files, a single site) a
// missing month is not, where they are values (arrays) it is a value that no
// climate holds.
TEST(Series, ASeriesOfMarkersIsRefusedAndMarkersAreValidWhereTheyMarkMissingValues) {
  test::TempDir dir;
  const SiteRecord good = temperateSite().record;
  InputSet all;
  all.set();
  InputSet noPrecipitation = all;
  noPrecipitation.reset(kPr);
  struct Case {
    const char* what;
    Input series;     // all twelve months the marker
    int markedMonth;  // one more marker, in this month of the mean temperature; 0 none
    InputSet given;
    Markers markers;
    std::optional<Input> input;
    int month;
  };
  const Case cases[] = {
      {"the mean temperature, arrays", kTas, 0, all, Markers::AreValues, kTas, 0},
      {"the mean temperature, files", kTas, 0, all, Markers::MarkMissing, kTas, 0},
      {"before a value out of range", kHurs, 3, all, Markers::AreValues, kTas, 3},
      {"a series of markers first, files", kHurs, 3, all, Markers::MarkMissing, kHurs, 0},
      {"a series not given", kPr, 0, noPrecipitation, Markers::MarkMissing, std::nullopt, 0},
      {"one missing month, arrays", kInputCount, 5, all, Markers::AreValues, kTas, 5},
      {"one missing month, files", kInputCount, 5, all, Markers::MarkMissing, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SiteRecord s = good;
    if (c.series != kInputCount) (s.*InputOf(c.series).series).fill(MISSING_MONTH);
    if (c.markedMonth > 0) s.MT[c.markedMonth] = MISSING_MONTH;
    const auto failure = ValidateSite(s, c.given, c.markers);
    ASSERT_EQ(failure.has_value(), c.input.has_value());
    if (!failure) continue;
    EXPECT_EQ(failure->input, *c.input);
    EXPECT_EQ(failure->month, c.month);
  }

  const std::pair<Input, const char*> explanations[] = {
      {kTas, "the mean temperature is the missing marker -999.9 in all twelve months; it is required"},
      {kTnn,
       "the absolute minimum temperature is the missing marker -999.9 in all twelve months; give it as not "
       "provided instead"},
      {kRsds,
       "the solar radiation is the missing marker -999.9 in all twelve months; give it as not provided "
       "instead"},
  };
  for (const auto& [input, text] : explanations) {
    SiteRecord s = good;
    (s.*InputOf(input).series).fill(MISSING_MONTH);
    EXPECT_EQ(SeriesOfMarkers(s, all), input);
    EXPECT_EQ(SeriesOfMarkersExplanation(input), text);
    const auto failure = ValidateSite(s, all);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(OutsideExplanation(*failure), text);
    EXPECT_EQ(OutOfRangeExplanation(*failure), text);
  }
  SiteRecord hot = good;
  hot.MT[7] = 350;
  EXPECT_EQ(OutOfRangeExplanation(*ValidateSite(hot, all, Markers::MarkMissing)),
            "the mean temperature 350 is out of range: it must lie between -100 and 100 degrees C (-999.9 marks a "
            "missing value)");
}

// The series a file's flags give: the mean temperature always, the others
// unless their flag is 1 (the absolute temperatures share one).
TEST(Series, TheFlagsOfAFileSayWhichSeriesItGives) {
  DataFlags flags;
  flags.ABSTEMPDATA = 1;
  flags.RADDATA = 1;
  flags.PRECIPDATA = 2;  // any flag but 1 is provided
  const InputSet given = ProvidedInputs(flags);
  for (const auto& [input, expected] : {std::pair{kTas, true}, std::pair{kTxx, false}, std::pair{kTnn, false},
                                        std::pair{kPr, true}, std::pair{kRsds, false}, std::pair{kHurs, true}})
    EXPECT_EQ(given[static_cast<std::size_t>(input)], expected) << InputOf(input).key;
  for (Input i : kSiteValues) EXPECT_TRUE(given[static_cast<std::size_t>(i)]);
}

}  // namespace
}  // namespace orvalis
