// Absurd but finite sites run through the whole interactive pipeline: no run
// stops and no report shows a number that is not finite. The readers refuse
// such numbers; the models stay finite for them all the same, so the sites
// go into the state directly.

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "app/run_actions.h"
#include "models/budyko.h"
#include "run/state.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using test::FakeShell;
using test::readFile;
using test::TempDir;

// A "nan" or "inf" where a number stands: not inside a word ("dominant",
// "information"), with or without a sign.
bool hasNonFiniteNumber(const std::string& report) {
  static const std::regex token("(^|[^A-Za-z])[-+]?(nan|inf)(?![A-Za-z])", std::regex::icase);
  return std::regex_search(report, token);
}

// The report lines that hold such a number, each after its section's title.
std::string nonFiniteLines(const std::string& report) {
  std::string found, title = "header";
  std::size_t start = 0;
  while (start < report.size()) {
    std::size_t end = report.find('\n', start);
    if (end == std::string::npos) end = report.size();
    const std::string line = report.substr(start, end - start);
    if (line.starts_with("RESULTS OF") || line.starts_with("LISTING OF OUTPUT")) title = line;
    if (hasNonFiniteNumber(line)) found += "[" + title + "] " + line + "\n";
    start = end + 1;
  }
  return found;
}

TEST(ExtremeInputs, NonFiniteNumberScannerFindsNumbersOnly) {
  EXPECT_TRUE(hasNonFiniteNumber("Total =   -nan mm\r\n"));
  EXPECT_TRUE(hasNonFiniteNumber("x=inf\r\n"));
  EXPECT_TRUE(hasNonFiniteNumber("   12.0    -inf\r\n"));
  EXPECT_TRUE(hasNonFiniteNumber("NaN"));
  EXPECT_FALSE(hasNonFiniteNumber("The dominant form is\r\n"));
  EXPECT_FALSE(hasNonFiniteNumber("information infinitely Nanga\r\n"));
}

enum Series { MT, MXT, MNT, MPR, MR, MRH, kSeries };
const char* const kSeriesName[kSeries] = {"mean temperature", "maximum temperature", "minimum temperature",
                                          "precipitation",    "radiation",           "humidity"};

// The temperate site of the other tests, as numbers to be pushed around.
struct Site {
  std::string label;
  double lat = 48.2, lon = 16.4, elev = 203;
  std::array<std::array<double, 12>, kSeries> v{{
      {-0.4, 1.2, 5.5, 10.4, 15.3, 18.4, 20.2, 19.7, 15.7, 10.1, 4.8, 1.1},
      {13.8, 17.6, 23.4, 27.5, 31.1, 33.9, 35.5, 34.6, 30.9, 24.9, 18.6, 14.2},
      {-17.4, -15.2, -9.8, -3.1, 1.0, 5.4, 8.3, 7.4, 2.8, -3.3, -8.6, -14.0},
      {37.2, 39.4, 46.1, 51.7, 61.8, 70.2, 68.3, 57.9, 53.0, 40.2, 50.3, 43.5},
      {95.0, 160.0, 265.0, 370.0, 470.0, 500.0, 505.0, 430.0, 315.0, 195.0, 105.0, 75.0},
      {81.0, 76.0, 69.0, 64.0, 65.0, 65.0, 64.0, 67.0, 72.0, 77.0, 81.0, 83.0},
  }};
  std::array<double, 4> flags{0, 0, 0, 0};  // every series provided: every model runs
  double cloud = 0.5;
};

std::string number(double x) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, res.ptr);
}

void setSite(State& s, const Site& site) {
  s.SITENAME = "Extreme Site";
  s.IFILE = "site.dat";
  s.LAT = site.lat;
  s.LON = site.lon;
  s.ELEV = site.elev;
  Monthly* series[kSeries] = {&s.MT, &s.MXT, &s.MNT, &s.MPR, &s.MR, &s.MRH};
  for (int k = 0; k < kSeries; ++k)
    for (int m = 1; m <= 12; ++m)
      (*series[k])[m] = site.v[static_cast<std::size_t>(k)][static_cast<std::size_t>(m - 1)];
  for (int m = 1; m <= 12; ++m) s.MTR[m] = s.MXT[m] - s.MNT[m];
  s.ABSTEMPDATA = site.flags[0];
  s.PRECIPDATA = site.flags[1];
  s.RADDATA = site.flags[2];
  s.RHDATA = site.flags[3];
}

// Values no real climate has, each finite: 1000 degrees in one month drives
// the Thornthwaite exponent to thousands, 1e-300 makes every quotient huge.
constexpr double kExtremes[] = {0, -50, -300, -999.9, 1000, 1e6, 1e5, -1e5, 1e200, -1e200, 1e-300, -1e-300};

std::vector<Site> extremeSites() {
  std::vector<Site> sites;
  auto add = [&](std::string label, const std::function<void(Site&)>& change) {
    Site site;
    site.label = std::move(label);
    change(site);
    sites.push_back(site);
  };
  for (double x : kExtremes) {
    for (int k = 0; k < kSeries; ++k) {
      const std::string what = std::string(kSeriesName[k]) + " " + number(x);
      add(what + " all year", [&](Site& s) { s.v[k].fill(x); });
      add(what + " in July only", [&](Site& s) { s.v[k][6] = x; });
      add(what + " and its negative in turn", [&](Site& s) {
        for (int m = 0; m < 12; ++m) s.v[k][m] = (m % 2 == 0) ? x : -x;
      });
    }
    add("every series " + number(x), [&](Site& s) {
      for (auto& series : s.v) series.fill(x);
    });
    add("every temperature " + number(x), [&](Site& s) {
      s.v[MT].fill(x);
      s.v[MXT].fill(x);
      s.v[MNT].fill(x);
    });
  }
  add("hot dry desert", [](Site& s) {
    s.v[MT].fill(1e200), s.v[MXT].fill(1e200), s.v[MNT].fill(1e200), s.v[MPR].fill(0), s.v[MRH].fill(0);
  });
  add("frozen flood",
      [](Site& s) { s.v[MT].fill(-1e200), s.v[MXT].fill(-1e200), s.v[MNT].fill(-1e200), s.v[MPR].fill(1e200); });
  add("hot wet cloudy dark",
      [](Site& s) { s.v[MT].fill(1e5), s.v[MPR].fill(1e200), s.v[MR].fill(0), s.v[MRH].fill(1e6); });
  add("below absolute zero, negative rain",
      [](Site& s) { s.v[MT].fill(-300), s.v[MXT].fill(-300), s.v[MNT].fill(-300), s.v[MPR].fill(-50); });
  for (double rain : {1e-300, -1e-300})
    add("hot with rain " + number(rain), [&](Site& s) { s.v[MT].fill(1e200), s.v[MPR].fill(rain); });
  add("warm with no rain", [](Site& s) { s.v[MPR].fill(0); });
  add("warm with negative rain", [](Site& s) { s.v[MPR].fill(-1e200); });
  for (double lat : {90.0, -90.0, 500.0, -500.0, -9999.9, 1e200})
    for (double elev : {203.0, 1e6, -1e6})
      for (double rad : {0.0, 1.0})
        add("latitude " + number(lat) + ", elevation " + number(elev) + ", radiation flag " + number(rad),
            [&](Site& s) {
              s.lat = lat;
              s.elev = elev;
              s.flags[2] = rad;
            });
  // The window offers 0 to 1; a batch file may give any number.
  for (double cloud : {0.0, 1.0, -1.0, 1e200, -1e200})
    for (double rad : {0.0, 1.0})
      for (double radiation : {0.0, 300.0})
        add("cloudiness " + number(cloud) + ", radiation flag " + number(rad) + ", radiation " + number(radiation),
            [&](Site& s) {
              s.cloud = cloud;
              s.flags[2] = rad;
              s.v[MR].fill(radiation);
            });
  add("missing markers everywhere, flagged as provided", [](Site& s) {
    s.lat = s.lon = s.elev = -9999.9;
    for (auto& series : s.v) series.fill(-999.9);
  });
  return sites;
}

// Rain so scant that the index passes what its field shows counts as none;
// a quotient that overflows is held there too.
TEST(ExtremeInputs, BudykoIndexOfScantRainIsHeldAtTheNoRainLimit) {
  struct Row {
    double potEvapCm, precipMm, index;
  };
  const Row rows[] = {
      {99999.99, 10.0, 99999.99},   {100000.0, 10.0, 99999.99},   {1e298, 1e-300, 99999.99},
      {-99999.99, 10.0, -99999.99}, {-100000.0, 10.0, -99999.99}, {-1e298, 1e-300, -99999.99},
      {1e298, -1e-300, -99999.99},
  };
  for (const Row& r : rows)
    EXPECT_EQ(budyko::DrynessIndex(r.potEvapCm, r.precipMm), r.index) << r.potEvapCm << " " << r.precipMm;
}

TEST(ExtremeInputs, NoSiteStopsARunOrPrintsANonNumber) {
  for (const Site& site : extremeSites()) {
    SCOPED_TRACE(site.label);
    TempDir dir;
    State s;
    FakeShell shell;
    setSite(s, site);
    s.CLOUD = site.cloud;
    s.OFILE = "report.out";
    s.OUTFILE.create(s.OFILE);
    EXPECT_NO_THROW(RunInteractive(s, shell, false));
    const std::string report = readFile("report.out");
    EXPECT_EQ(nonFiniteLines(report), "");
    // every model ran to its end: the last section is Woodward's, and the driver finished
    EXPECT_NE(report.find("LISTING OF OUTPUT FROM WOODWARD WATER-BALANCE MODEL:"), std::string::npos);
    EXPECT_NE(report.find("RESULTS OF STEPHENSON WATER-BALANCE MODEL: "), std::string::npos);
    ASSERT_FALSE(shell.progress.empty());
    EXPECT_EQ(shell.progress.back(), "We're done!");
  }
}

}  // namespace
}  // namespace orvalis
