#include "core/run_driver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/errors.h"
#include "core/report.h"
#include "core/state.h"
#include "data/input_file.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using test::crlf;
using test::FakeShell;
using test::readFile;
using test::TempDir;
using test::writeFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A southern site with every series but temperature and radiation missing.
std::string skipSiteFile(const std::string& meanTemps) {
  return crlf({
      "Skip Site",
      "   -33.9    18.4   87.6",
      meanTemps,
      " -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9",
      " -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9",
      " -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9",
      "  550.0  500.0  420.0  330.0  250.0  200.0  220.0  280.0  360.0  450.0  520.0  560.0",
      " -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9",
      "      1      1      1      1",
  });
}
const char* kWarmTemps = "   21.5   21.0   19.5   17.0   14.5   12.5   12.0   12.5   14.0   16.0   18.5   20.6";

std::vector<std::string> skipBlock(const std::string& title, const std::string& notice) {
  return {" ", std::string(75, '='), " ", title, " ", notice, "are not available for this site."};
}

std::string expectedSkipReport(const std::string& ifile, const std::string& holdridgeNotice) {
  std::vector<std::string> lines = {
      "Output from Orvalis Version 5.0.1.1",
      " ",
      "ORVALIS is a program which takes user-supplied climate data",
      "to predict vegetation composition and structure",
      "and classify the climate for an individual site",
      " ",
      "Listing of input data from: " + ifile,
      "Contains climate data for: Skip Site",
      " ",
      "Latitude =     33.9 S  Longitude =     18.4 E  Elevation =      88 m",
      " ",
      "    Jan   Feb   Mar   Apr   May   Jun   Jul   Aug   Sep   Oct   Nov   Dec",
      "mt   21.5  21.0  19.5  17.0  14.5  12.5  12.0  12.5  14.0  16.0  18.5  20.6",
      "mxt-999.9-999.9-999.9-999.9-999.9-999.9-999.9-999.9-999.9-999.9-999.9-999.9",
      "mnt-999.9-999.9-999.9-999.9-999.9-999.9-999.9-999.9-999.9-999.9-999.9-999.9",
      "mpr-999.9-999.9-999.9-999.9-999.9-999.9-999.9-999.9-999.9-999.9-999.9-999.9",
      "mr  550.0 500.0 420.0 330.0 250.0 200.0 220.0 280.0 360.0 450.0 520.0 560.0",
      "mrh-999.9-999.9-999.9-999.9-999.9-999.9-999.9-999.9-999.9-999.9-999.9-999.9",
      " ",
      "mt =  Mean daily temperature in degrees C",
      "mxt = Absolute maximum temperature in degrees C",
      "mnt = Absolute minimum temperature in degrees C",
      "mpr = Mean monthly precipitation in mm",
      "mr =  Mean daily radiation in ly/day",
      "mrh = Mean relative humidity in percent",
      " ",
      "Incomplete or no absolute temperature data available for site.",
      "Incomplete or no precipitation data available for site.",
      "Radiation data are estimated by radiation subroutine.",
      "Incomplete or no relative humidity data available for site.",
      " ",
      "Mean annual temperature =        16.6 degrees C",
      "Mean monthly radiation =        386.7 ly/day",
  };
  auto add = [&](const std::vector<std::string>& more) { lines.insert(lines.end(), more.begin(), more.end()); };
  add(skipBlock("RESULTS OF BUDYKO WATER- AND ENERGY-BALANCE MODEL: ",
                "The minimum data requirements for the Budyko model"));
  add(skipBlock("RESULTS OF HOLDRIDGE LIFE-ZONE CLASSIFICATION: ", holdridgeNotice));
  add(skipBlock("RESULTS OF KOEPPEN CLIMATE CLASSIFICATION: ",
                "The minimum data requirements for the Koeppen classification"));
  add(skipBlock("RESULTS OF LIETH-WHITTAKER MODEL: ", "The minimum data requirements for the Lieth-Whittaker model"));
  add(skipBlock("RESULTS OF THORNTHWAITE 1948 CLIMATE CLASSIFICATION: ",
                "The minimum data requirements for the Thornthwaite classification"));
  add(skipBlock("RESULTS OF THE BIOME MODEL: ", "The minimum data requirements for the BIOME model"));
  add(skipBlock("RESULTS OF THE ECOSIEVE MODEL: ", "The minimum data requirements for the ECOSIEVE model"));
  add(skipBlock("RESULTS OF MATHER-YOSHIOKA WATER-BALANCE MODEL: ",
                "The minimum data requirements for the Mather-Yoshioka model"));
  add(skipBlock("RESULTS OF STEPHENSON WATER-BALANCE MODEL: ",
                "The minimum data requirements for the Stephenson model"));
  add(skipBlock("LISTING OF OUTPUT FROM WOODWARD WATER-BALANCE MODEL:",
                "The minimum data requirements for the Woodward model"));
  return crlf(lines);
}

// Loads the file as an interactive read would and opens the output file.
void prepareInteractive(State& s, const std::string& siteText) {
  test::loadSite(s, siteText, "skip.dat");
  s.OFILE = "report.out";
  s.OUTFILE.create(s.OFILE);
}

TEST(RunDriver, InteractiveReportOfASiteWithEveryModelSkippedIsExact) {
  TempDir dir;
  State s;
  FakeShell shell;
  prepareInteractive(s, skipSiteFile(kWarmTemps));
  ExecuteButtonClick(s, shell);
  const std::string expected =
      expectedSkipReport("skip.dat", "The minimum data requirements for the Holdridge classification");
  EXPECT_EQ(readFile("report.out"), expected);
  EXPECT_EQ(readFile("OrvalisPrint.txt"), expected);
  EXPECT_EQ(s.OFILE, "");
  EXPECT_FALSE(s.OUTFILE.isOpen());
  EXPECT_EQ(s.ABSTEMPDATA + s.PRECIPDATA + s.RADDATA + s.RHDATA, 0);
  EXPECT_EQ(shell.status1, "Choose new input and output files before proceeding.");
  ASSERT_GE(shell.progress.size(), 2u);
  EXPECT_EQ(shell.progress[shell.progress.size() - 2], " ");
  EXPECT_EQ(shell.progress.back(), "We're done!");
  EXPECT_EQ(shell.progress.front(), "Now calculating climate statistics");
}

TEST(RunDriver, BatchReportDiffersOnlyInTheHoldridgeNotice) {
  TempDir dir;
  writeFile("skip.dat", skipSiteFile(kWarmTemps));
  writeFile("sites.ini", crlf({"/skip.dat", "/report.out", "/skip.png", "0.5"}));
  State s;
  s.ORVALISPATH = dir.path().string();
  FakeShell shell;
  OpenBatchFile(s, "sites.ini");
  ExecuteButtonClick(s, shell);
  EXPECT_EQ(readFile("report.out"),
            expectedSkipReport(s.ORVALISPATH + "/skip.dat", "The minimum data requirements for the Holdridge model"));
  EXPECT_THAT(shell.progress, ElementsAre("Running in batch mode.", "Now running models for site:", "Skip Site",
                                          " ", "We're done!"));
  EXPECT_THAT(shell.charts, ElementsAre(s.ORVALISPATH + "/skip.png"));
  EXPECT_FALSE(s.BATCH_MODE);
  EXPECT_FALSE(s.INITFILE.isOpen());
  EXPECT_FALSE(std::filesystem::exists("OrvalisPrint.txt"));
}

TEST(RunDriver, KoeppenRunsWithoutPrecipitationOnlyUpToAWarmestMonthOf11Degrees) {
  struct Case {
    const char* temps;
    bool koeppenSkipped;
  };
  const Case cases[] = {
      {"   11.0   10.0    9.0    8.0    7.0    6.0    5.0    6.0    7.0    8.0    9.0   10.0", false},
      {"   11.1   10.0    9.0    8.0    7.0    6.0    5.0    6.0    7.0    8.0    9.0   10.0", true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    State s;
    FakeShell shell;
    prepareInteractive(s, skipSiteFile(c.temps));
    RunInteractive(s, shell, false);
    const std::string report = readFile("report.out");
    EXPECT_EQ(report.find("The minimum data requirements for the Koeppen classification") != std::string::npos,
              c.koeppenSkipped)
        << c.temps;
    EXPECT_THAT(report, HasSubstr("RESULTS OF KOEPPEN CLIMATE CLASSIFICATION: "));
    EXPECT_THAT(report, HasSubstr("RESULTS OF LIETH-WHITTAKER MODEL: "));
  }
}

TEST(RunDriver, UntickedEntriesWriteNothingAndTheReviewCopyIsStillMade) {
  TempDir dir;
  State s;
  FakeShell shell;
  shell.ticked.fill(false);
  prepareInteractive(s, skipSiteFile(kWarmTemps));
  ExecuteButtonClick(s, shell);
  const std::string full = expectedSkipReport("skip.dat", "");
  const std::string headerAndStats = full.substr(0, full.rfind("ly/day\r\n") + 8);
  EXPECT_EQ(readFile("report.out"), headerAndStats);
  EXPECT_EQ(readFile("OrvalisPrint.txt"), headerAndStats);
}

TEST(RunDriver, ReviewCopyKeepsTheFirstCopyAsItsBackup) {
  TempDir dir;
  for (const char* run : {"first", "second", "third"}) {
    State s;
    s.OFILE = std::string(run) + ".out";
    writeFile(s.OFILE, run);
    MakePrintFile(s);
    EXPECT_EQ(readFile("OrvalisPrint.txt"), run);
    EXPECT_EQ(s.OFILE, "");
  }
  EXPECT_EQ(readFile("OrvalisPrint.bak"), "first");
}

TEST(RunDriver, ReviewButtonOpensTheCopyMaximised) {
  FakeShell shell;
  PrintButtonClick(shell);
  EXPECT_THAT(shell.openedDocuments, ElementsAre("OrvalisPrint.txt"));
}

TEST(RunDriver, BatchKeepsModelResultsAndCloudinessFromSiteToSiteAndWritesOneReportEach) {
  TempDir dir;
  writeFile("a.dat", test::temperateSiteFile());
  writeFile("b.dat", skipSiteFile(kWarmTemps));
  // A Windows batch file: backslashes and CR LF.
  writeFile("sites.ini", crlf({"\\a.dat", "\\a.out", "\\a.png", "  0.3 cloudy", "\\b.dat", "\\b.out", "\\b.png",
                               "7e-1"}));
  State s;
  s.ORVALISPATH = dir.path().string();
  FakeShell shell;
  OpenBatchFile(s, "sites.ini");
  BatchResult r = RunBatch(s, shell);
  EXPECT_EQ(r.sitesDone, 2);
  EXPECT_EQ(r.sitesListed, 2);
  EXPECT_FALSE(r.cancelled);
  EXPECT_THAT(readFile("a.out"), HasSubstr("Contains climate data for: Temperate Town\r\n"));
  EXPECT_THAT(readFile("b.out"), HasSubstr("Contains climate data for: Skip Site\r\n"));
  EXPECT_DOUBLE_EQ(s.CLOUD, 0.7);
  EXPECT_EQ(s.SITENAME, "Skip Site");
  EXPECT_DOUBLE_EQ(s.MT[1], 21.5);  // the monthly series stay after the close
  EXPECT_EQ(s.PRECIPDATA, 0);       // the flags do not
  EXPECT_THAT(shell.batchSteps, ElementsAre(std::pair{1, 2}));
}

TEST(RunDriver, CancelledBatchKeepsFinishedReportsAndSaysWhereItStopped) {
  TempDir dir;
  writeFile("a.dat", test::temperateSiteFile());
  writeFile("sites.ini", crlf({"/a.dat", "/1.out", "/1.png", "0.5", "/a.dat", "/2.out", "/2.png", "0.5", "/a.dat",
                               "/3.out", "/3.png", "0.5"}));
  State s;
  s.ORVALISPATH = dir.path().string();
  FakeShell shell;
  shell.cancelAfter = 2;
  OpenBatchFile(s, "sites.ini");
  BatchResult r = RunBatch(s, shell);
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(r.sitesDone, 2);
  EXPECT_EQ(r.sitesListed, 3);
  EXPECT_THAT(readFile("2.out"), HasSubstr("Mean monthly radiation"));
  EXPECT_FALSE(std::filesystem::exists("3.out"));
  EXPECT_EQ(shell.progress.back(), "Batch run cancelled after site 2 of 3.");
  EXPECT_FALSE(s.BATCH_MODE);
}

TEST(RunDriver, EmptyBatchWritesOnlyItsProgressLines) {
  TempDir dir;
  writeFile("empty.ini", "");
  State s;
  s.ORVALISPATH = dir.path().string();
  FakeShell shell;
  OpenBatchFile(s, "empty.ini");
  RunBatch(s, shell);
  EXPECT_THAT(shell.progress,
              ElementsAre("Running in batch mode.", "Now running models for site:", " ", "We're done!"));
  EXPECT_FALSE(s.BATCH_MODE);
}

struct BatchFailure {
  const char* what;
  std::vector<std::string> lines;
  const char* message;
  bool secondReportExists;
};

TEST(RunDriver, BatchFailuresNameGroupLineAndFileAndKeepEarlierReports) {
  const std::vector<std::string> good = {"/a.dat", "/1.out", "/1.png", "0.5"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = good;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const BatchFailure cases[] = {
      {"empty line after the last group", with({""}), "sites.ini, group 2 (line 5): the line names no input data file",
       false},
      {"missing input file", with({"/none.dat", "/2.out", "/2.png", "0.5"}),
       "sites.ini, group 2 (line 5): DIR/none.dat: cannot open the input data file", false},
      {"bad cloudiness", with({"/a.dat", "/2.out", "/2.png", "nan"}),
       "sites.ini, group 2 (line 8): \"nan\" is not a cloudiness", true},
      {"group cut short", with({"/a.dat", "/2.out"}),
       "sites.ini, group 2 (line 6): the batch file ends inside the group: line 3 (chart image file) is missing",
       true},
      {"output folder missing", with({"/a.dat", "/no/such/folder/2.out", "/2.png", "0.5"}),
       "sites.ini, group 2 (line 6): DIR/no/such/folder/2.out: cannot create the output file", false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile("a.dat", test::temperateSiteFile());
    writeFile("sites.ini", crlf(c.lines));
    State s;
    s.ORVALISPATH = dir.path().string();
    FakeShell shell;
    OpenBatchFile(s, "sites.ini");
    std::string message;
    try {
      RunBatch(s, shell);
    } catch (const BatchError& e) {
      message = e.what();
    }
    std::string expected = c.message;
    if (auto p = expected.find("DIR"); p != std::string::npos) expected.replace(p, 3, s.ORVALISPATH);
    EXPECT_THAT(message, HasSubstr(expected)) << c.what;
    EXPECT_THAT(readFile("1.out"), HasSubstr("Mean monthly radiation")) << c.what;
    EXPECT_EQ(std::filesystem::exists("2.out"), c.secondReportExists) << c.what;
    EXPECT_TRUE(s.BATCH_MODE) << c.what;  // the batch stays open at the failing group
  }
}

TEST(RunDriver, FileLinesWithoutLeadingSeparatorJoinTheFolderName) {
  EXPECT_EQ(BatchPath("/data/sites", "a.dat"), "/data/sitesa.dat");
  EXPECT_EQ(BatchPath("/data/sites", "\\sub\\a.dat"), "/data/sites/sub/a.dat");
}

TEST(RunDriver, AReportIsOnDiskUpToItsLastReopening) {
  TempDir dir;
  State s;
  FakeShell shell;
  prepareInteractive(s, skipSiteFile(kWarmTemps));
  MakeOutputFile(s);
  s.OUTFILE.text("not yet reopened").endl();
  // What a killed process would leave: the header, not the unflushed line.
  const std::string onDisk = readFile("report.out");
  EXPECT_THAT(onDisk, HasSubstr("Incomplete or no relative humidity data available for site.\r\n"));
  EXPECT_EQ(onDisk.find("not yet reopened"), std::string::npos);
}

TEST(RunDriver, RunningWithNoOutputFileChosenIsAnError) {
  TempDir dir;
  State s;
  test::loadSite(s, test::temperateSiteFile());
  FakeShell shell;
  EXPECT_THROW(ExecuteButtonClick(s, shell), IoError);
}

}  // namespace
}  // namespace orvalis
