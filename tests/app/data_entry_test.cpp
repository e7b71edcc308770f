// Typed site and climate data copied into the state, the cloudiness list and
// the read and save buttons, with a decimal-comma locale where it matters.

#include "app/data_entry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/errors.h"
#include "run/state.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using test::crlf;
using test::FakeShell;
using test::readFile;
using test::TempDir;

constexpr Series kAllSeries[] = {Series::Prec,    Series::MeanTemp, Series::MaxTemp,
                                 Series::MinTemp, Series::Rad,      Series::RH};

class DataEntry : public ::testing::Test {
 protected:
  DataEntry() : state_(std::make_unique<State>()), s(*state_) { shell.separator = ','; }

  // Types a temperate site as a person with a decimal-comma locale would.
  void typeSite() {
    shell.siteFields = {{SiteField::SiteName, "Komma Town"},
                        {SiteField::Lat, "48,2"},
                        {SiteField::Lon, "-16,4"},
                        {SiteField::Elev, "203"}};
    for (int m = 1; m <= 12; ++m) {
      shell.monthFields[{Series::MeanTemp, m}] = std::to_string(m) + ",5";
      shell.monthFields[{Series::MaxTemp, m}] = std::to_string(m + 20);
      shell.monthFields[{Series::MinTemp, m}] = "-" + std::to_string(m) + ",4";
      shell.monthFields[{Series::Prec, m}] = " 4" + std::to_string(m) + ",0 ";
      shell.monthFields[{Series::Rad, m}] = std::to_string(300 + 10 * m);
      shell.monthFields[{Series::RH, m}] = "7" + std::to_string(m % 10);
    }
  }

  TempDir dir;
  std::unique_ptr<State> state_;
  State& s;
  FakeShell shell;
};

struct ParseRow {
  const char* text;
  char separator;
  bool ok;
  double value;
};

TEST(ParseFieldNumber, FollowsTheLocalesSeparator) {
  const ParseRow rows[] = {
      {"12,5", ',', true, 12.5}, {" -3,25\t", ',', true, -3.25}, {"7", ',', true, 7.0},      {"1e2", ',', true, 100.0},
      {"12.5", ',', false, 0},   {"1.000,5", ',', false, 0},     {"1,2,3", ',', false, 0},   {"   ", ',', false, 0},
      {"12,5", '.', false, 0},   {"12.5", '.', true, 12.5},      {"1,000.5", '.', false, 0}, {"abc", '.', false, 0},
      {"5 5", '.', false, 0},    {"+0.5", '.', true, 0.5},
  };
  for (const ParseRow& r : rows) {
    SCOPED_TRACE(std::string(r.text) + " with '" + r.separator + "'");
    double v = -1;
    EXPECT_EQ(ParseFieldNumber(r.text, r.separator, v), r.ok);
    if (r.ok) {
      EXPECT_DOUBLE_EQ(v, r.value);
    }
  }
}

TEST_F(DataEntry, TypedSiteIsCopiedInTheLocalesNumbers) {
  typeSite();
  shell.flagBoxes[FlagBox::AbsTemp] = true;
  shell.flagBoxes[FlagBox::RH] = true;
  InputData(s, shell);
  EXPECT_EQ(s.SITENAME, "Komma Town");
  EXPECT_DOUBLE_EQ(s.LAT, 48.2);
  EXPECT_DOUBLE_EQ(s.LON, -16.4);
  EXPECT_DOUBLE_EQ(s.ELEV, 203);
  EXPECT_DOUBLE_EQ(s.MT[12], 12.5);
  EXPECT_DOUBLE_EQ(s.MXT[1], 21);
  EXPECT_DOUBLE_EQ(s.MNT[3], -3.4);
  EXPECT_DOUBLE_EQ(s.MPR[10], 410);
  EXPECT_DOUBLE_EQ(s.MR[2], 320);
  EXPECT_DOUBLE_EQ(s.MRH[10], 70);
  for (int m = 1; m <= 12; ++m) EXPECT_DOUBLE_EQ(s.MTR[m], s.MXT[m] - s.MNT[m]);
  EXPECT_EQ(s.ABSTEMPDATA, 1);
  EXPECT_EQ(s.PRECIPDATA, 0);
  EXPECT_EQ(s.RADDATA, 0);
  EXPECT_EQ(s.RHDATA, 1);
  EXPECT_EQ((shell.monthFields[{Series::Rad, 2}]), "320");  // typed radiation stays
}

TEST_F(DataEntry, EmptyFieldsSaveTheMissingMarkers) {
  s.IFILE = "empty.dat";
  SaveNewButtonClick(s, shell, shell, shell, shell);
  EXPECT_EQ(s.SITENAME, "");
  EXPECT_EQ(s.LAT, -9999.9);
  EXPECT_EQ(s.LON, -9999.9);
  EXPECT_EQ(s.ELEV, -9999.9);
  for (int m = 1; m <= 12; ++m)
    for (const Monthly* v : {&s.MT, &s.MXT, &s.MNT, &s.MPR, &s.MR, &s.MRH}) EXPECT_EQ((*v)[m], -999.9);
  std::string month;
  for (int m = 1; m <= 12; ++m) month += " -999.9";
  EXPECT_EQ(readFile("empty.dat"), crlf({"", " -9999.9 -9999.9 -10000", month, month, month, month, month, month,
                                         "      0      0      0      0"}));
  EXPECT_EQ(shell.status2[2], "Site data incomplete.");
  EXPECT_EQ(shell.chartRedraws, 1);
  EXPECT_FALSE(s.DATA_READ);
}

TEST_F(DataEntry, ANonNumberStopsTheCopyWhereItStands) {
  typeSite();
  s.MXT.fill(99);
  s.MNT.fill(88);
  s.RHDATA = 5;
  shell.flagBoxes[FlagBox::AbsTemp] = true;
  shell.monthFields[{Series::MaxTemp, 3}] = "30.5";  // a point where the locale has a comma
  s.IFILE = "new.dat";
  try {
    SaveNewButtonClick(s, shell, shell, shell, shell);
    FAIL() << "the save went on past a field that is not a number";
  } catch (const ConversionError& e) {
    EXPECT_NE(std::string(e.what()).find("\"30.5\""), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("March absolute maximum temperature"), std::string::npos) << e.what();
  }
  // Everything before the field is copied, nothing after it.
  EXPECT_DOUBLE_EQ(s.LAT, 48.2);
  EXPECT_DOUBLE_EQ(s.MT[12], 12.5);
  EXPECT_EQ(s.ABSTEMPDATA, 1);
  EXPECT_DOUBLE_EQ(s.MXT[2], 22);
  EXPECT_EQ(s.MXT[3], 99);
  EXPECT_EQ(s.MNT[1], 88);
  EXPECT_EQ(s.RHDATA, 5);
  EXPECT_FALSE(std::filesystem::exists("new.dat"));
  EXPECT_EQ(shell.chartRedraws, 0);
}

// Numbers that no climate holds are refused like numbers that are not
// numbers: the message names the field and the range, nothing is saved.
TEST_F(DataEntry, ANumberNoClimateHoldsIsRefused) {
  struct Row {
    SiteField site;  // SiteField::SiteName: a monthly field instead
    Series series;
    const char* text;
    const char* message;
  };
  const Row rows[] = {
      {SiteField::Lat, Series::Prec, "90,5", "\"90,5\" is out of range (latitude): it must lie between -90 and 90"},
      {SiteField::Elev, Series::Prec, "9500", "(elevation): it must lie between -500 and 9000 m"},
      {SiteField::SiteName, Series::MeanTemp, "1e307", "(July mean temperature): it must lie between -100 and 100"},
      {SiteField::SiteName, Series::Prec, "-1", "(July precipitation)"},
      {SiteField::SiteName, Series::RH, "101", "(July relative humidity)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    typeSite();
    if (r.site != SiteField::SiteName)
      shell.siteFields[r.site] = r.text;
    else
      shell.monthFields[{r.series, 7}] = r.text;
    s.IFILE = "new.dat";
    try {
      SaveNewButtonClick(s, shell, shell, shell, shell);
      ADD_FAILURE() << "accepted";
    } catch (const ConversionError& e) {
      EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists("new.dat"));
  }
  // The missing markers of empty fields stay valid.
  typeSite();
  shell.siteFields[SiteField::Elev] = "";
  shell.monthFields[{Series::RH, 7}] = "";
  SaveNewButtonClick(s, shell, shell, shell, shell);
  EXPECT_EQ(s.ELEV, MISSING_SITE);
  EXPECT_EQ(s.MRH[7], MISSING_MONTH);
}

TEST_F(DataEntry, BlanksOnlyAreNotAnEmptyField) {
  typeSite();
  shell.siteFields[SiteField::Elev] = "  ";
  EXPECT_THROW(InputData(s, shell), ConversionError);
  EXPECT_DOUBLE_EQ(s.LON, -16.4);
}

TEST_F(DataEntry, TickedRadiationIsEstimatedAndWrittenBack) {
  typeSite();
  shell.monthFields[{Series::Rad, 4}] = "";
  shell.flagBoxes[FlagBox::Rad] = true;
  shell.siteFields[SiteField::Lat] = "48,2";
  s.IFILE = "rad.dat";
  SaveNewButtonClick(s, shell, shell, shell, shell);
  // Clear-sky estimates for 48.2 N at 203 m, worked out separately from the
  // hourly sum of direct and diffuse radiation.
  const char* expected[] = {"155,2", "247,1", "420,6", "563,8", "697,8", "732,2",
                            "684,2", "625,9", "439,3", "307,9", "182,0", "119,2"};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ((shell.monthFields[{Series::Rad, m}]), expected[m - 1]) << m;
  EXPECT_NEAR(s.MR[6], 732.154, 0.001);
  EXPECT_EQ(s.RADDATA, 1);
  const std::string file = readFile("rad.dat");
  EXPECT_NE(file.find("  155.2  247.1  420.6  563.8  697.8  732.2  684.2  625.9  439.3  307.9  182.0  119.2\r\n"),
            std::string::npos);
  EXPECT_NE(file.find("      0      0      1      0\r\n"), std::string::npos);
  EXPECT_TRUE(shell.flagBoxes[FlagBox::Rad]);
}

TEST_F(DataEntry, RadiationEstimateUsesAnEmptyLatitudeAsItsMarker) {
  typeSite();
  shell.siteFields[SiteField::Lat] = "";
  shell.siteFields[SiteField::Elev] = "";
  shell.flagBoxes[FlagBox::Rad] = true;
  InputData(s, shell);
  EXPECT_EQ(s.LAT, -9999.9);
  EXPECT_EQ((shell.monthFields[{Series::Rad, 6}]), "506,2");
}

TEST(CloudComboBoxChange, ItemsGiveTheirFraction) {
  struct Row {
    int item;
    double cloud;
  };
  const Row rows[] = {{0, 0.5}, {1, 0.1}, {5, 0.5}, {9, 0.9}, {10, 1.0}, {-1, 0.77}, {11, 0.77}};
  for (const Row& r : rows) {
    auto s = std::make_unique<State>();
    s->CLOUD = 0.77;
    CloudComboBoxChange(*s, r.item);
    EXPECT_DOUBLE_EQ(s->CLOUD, r.cloud) << r.item;
  }
}

TEST_F(DataEntry, ReadButtonReadsChartsAndRemembers) {
  test::writeFile("site.dat", test::temperateSiteFile());
  s.INFILE = BoundFile{"site.dat", true};
  s.IFILE = "site.dat";
  ReadDataButtonClick(s, shell, shell, shell);
  EXPECT_TRUE(s.DATA_READ);
  EXPECT_EQ(shell.chartRedraws, 1);
  EXPECT_EQ(shell.siteFields[SiteField::Lat], "48,2");
  EXPECT_EQ(shell.status1, "Not ready to go yet.");

  // A file that cannot be read stops before the chart and the flag.
  auto fresh = std::make_unique<State>();
  test::writeFile("bad.dat", "Bad\r\n 1 2 x\r\n");
  fresh->INFILE = BoundFile{"bad.dat", true};
  FakeShell other;
  EXPECT_THROW(ReadDataButtonClick(*fresh, other, other, other), IoError);
  EXPECT_FALSE(fresh->DATA_READ);
  EXPECT_EQ(other.chartRedraws, 0);
}

TEST_F(DataEntry, SavedSiteReadsBackIntoTheSameFields) {
  typeSite();
  s.IFILE = "round.dat";
  SaveNewButtonClick(s, shell, shell, shell, shell);
  EXPECT_EQ(shell.status2[2], "Site data complete.");
  EXPECT_EQ(shell.status1, "All set to go.");
  const auto typed = shell.monthFields;
  shell.clearEntryFields();
  s.INFILE = BoundFile{"round.dat", true};
  ReadDataButtonClick(s, shell, shell, shell);
  EXPECT_EQ(shell.siteFields[SiteField::Lat], "48,2");
  EXPECT_EQ(shell.siteFields[SiteField::Elev], "203,0");
  EXPECT_EQ((shell.monthFields[{Series::MinTemp, 3}]), "-3,4");
  EXPECT_EQ((shell.monthFields[{Series::Prec, 10}]), "410,0");
  for (Series k : kAllSeries) EXPECT_EQ(shell.monthFields.count({k, 12}), 1u);
  EXPECT_EQ(typed.size(), 72u);
}

}  // namespace
}  // namespace orvalis
