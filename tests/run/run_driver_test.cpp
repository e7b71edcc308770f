#include "run/run_driver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string_view>
#include <vector>

#include "app/review_copy.h"
#include "app/run_actions.h"
#include "core/errors.h"
#include "core/progress_log.h"
#include "core/report.h"
#include "run/state.h"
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

// Replaces the one occurrence of what in text.
void replaceOnce(std::string& text, const std::string& what, const std::string& by) {
  const std::size_t at = text.find(what);
  ASSERT_NE(at, std::string::npos) << what;
  ASSERT_EQ(text.find(what, at + 1), std::string::npos) << what;
  text.replace(at, what.size(), by);
}

// The skip site's report as an interactive run of skip.dat writes it (the
// golden file), with the input listed as ifile and the given Holdridge notice.
std::string expectedSkipReport(const std::string& ifile, const std::string& holdridgeNotice) {
  std::string text = test::golden("reports/skip_site.out");
  replaceOnce(text, "Listing of input data from: skip.dat\r\n", "Listing of input data from: " + ifile + "\r\n");
  replaceOnce(text, "The minimum data requirements for the Holdridge classification\r\n", holdridgeNotice + "\r\n");
  return text;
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
  EXPECT_THAT(shell.progress,
              ElementsAre("Running in batch mode.", "Now running models for site:", "Skip Site", " ", "We're done!"));
  EXPECT_THAT(shell.charts, ElementsAre(s.ORVALISPATH + "/skip.png"));
  EXPECT_FALSE(s.BATCH_MODE);
  EXPECT_FALSE(s.INITFILE.isOpen());
  EXPECT_FALSE(std::filesystem::exists("OrvalisPrint.txt"));
}

// A series given as the missing marker in all twelve months is refused by
// every run of a site file with one message, before its report is begun: the
// window's run of one site, a batch on one thread and on two (the command
// line's run is tested as a program). A series whose flag
// says it was not provided may be all markers; one marker is a missing month.
TEST(RunDriver, ASeriesOfMissingMarkersIsRefusedByEveryRun) {
  std::string allMarkers;
  for (int m = 0; m < 12; ++m) allMarkers += " -999.9";
  std::string precipProvided = skipSiteFile(kWarmTemps);
  replaceOnce(precipProvided, "      1      1      1      1", "      1      0      1      1");
  std::string oneMarker = kWarmTemps;
  oneMarker.replace(0, 7, " -999.9");
  struct Case {
    const char* what;
    std::string file;
    const char* explanation;  // empty: the site runs
  };
  const Case cases[] = {
      {"the mean temperature", skipSiteFile(allMarkers),
       "the mean temperature is the missing marker -999.9 in all twelve months; it is required"},
      {"a precipitation marked as provided", precipProvided,
       "the precipitation is the missing marker -999.9 in all twelve months; give it as not provided instead"},
      {"series not provided", skipSiteFile(kWarmTemps), ""},
      {"a mean temperature missing in January", skipSiteFile(oneMarker), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool runs = *c.explanation == '\0';
    {
      TempDir dir;
      State s;
      FakeShell shell;
      prepareInteractive(s, c.file);
      if (runs) {
        ExecuteButtonClick(s, shell);
        EXPECT_THAT(readFile("report.out"), HasSubstr("Skip Site"));
      } else {
        try {
          ExecuteButtonClick(s, shell);
          ADD_FAILURE() << "ran";
        } catch (const IoError& e) {
          EXPECT_EQ(std::string(e.what()), std::string("skip.dat: ") + c.explanation);
        }
        EXPECT_EQ(readFile("report.out"), "");
      }
    }
    for (int jobs : {1, 2}) {
      SCOPED_TRACE(jobs);
      TempDir dir;
      writeFile("skip.dat", c.file);
      writeFile("sites.ini", crlf({"/skip.dat", "/report.out", "/skip.png", "0.5"}));
      State s;
      s.ORVALISPATH = dir.path().string();
      FakeShell shell;
      OpenBatchFile(s, "sites.ini");
      const auto run = [&] {
        return jobs == 1 ? RunBatch(s, shell) : RunBatchOnThreads(s, jobs, BatchHooksFor(shell, shell));
      };
      if (runs) {
        EXPECT_EQ(run().sitesDone, 1);
        continue;
      }
      try {
        run();
        ADD_FAILURE() << "ran";
      } catch (const BatchError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "sites.ini, group 1 (line 1): " + s.ORVALISPATH + "/skip.dat: " + c.explanation);
      }
      EXPECT_FALSE(std::filesystem::exists("report.out"));
    }
  }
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
  const std::string full = test::golden("reports/skip_site.out");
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
  writeFile("sites.ini",
            crlf({"\\a.dat", "\\a.out", "\\a.png", "  0.3 cloudy", "\\b.dat", "\\b.out", "\\b.png", "7e-1"}));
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
};

// A failing group is checked whole before anything is written for it: the
// previous site's report stays, the report its line names keeps what it
// held, and no input (data files, the batch file) is ever replaced.
TEST(RunDriver, BatchFailuresNameGroupLineAndFileAndOverwriteNothing) {
  const std::vector<std::string> good = {"/a.dat", "/1.out", "/1.png", "0.5"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = good;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const BatchFailure cases[] = {
      {"empty line after the last group", with({""}), "sites.ini, group 2 (line 5): the line names no input data file"},
      {"missing input file", with({"/none.dat", "/2.out", "/2.png", "0.5"}),
       "sites.ini, group 2 (line 5): DIR/none.dat: cannot open the input data file"},
      {"input is a folder", with({"/sub", "/2.out", "/2.png", "0.5"}),
       "sites.ini, group 2 (line 5): DIR/sub: is a folder; the input data file must be a file"},
      {"bad cloudiness", with({"/a.dat", "/2.out", "/2.png", "nan"}),
       "sites.ini, group 2 (line 8): \"nan\" is not a cloudiness"},
      {"cloudiness below 0", with({"/a.dat", "/2.out", "/2.png", "-5"}),
       "sites.ini, group 2 (line 8): \"-5\" is not a cloudiness: it must lie between 0 and 1"},
      {"cloudiness above 1", with({"/a.dat", "/2.out", "/2.png", "2"}), "\"2\" is not a cloudiness"},
      {"cloudiness with a decimal comma", with({"/a.dat", "/2.out", "/2.png", "0,5"}),
       "sites.ini, group 2 (line 8): \"0,5\" is not a cloudiness: write the decimal separator as a point"},
      {"group cut short", with({"/a.dat", "/2.out"}),
       "sites.ini, group 2 (line 6): the batch file ends inside the group: line 3 (chart image file) is missing"},
      {"output folder missing", with({"/a.dat", "/no/such/folder/2.out", "/2.png", "0.5"}),
       "sites.ini, group 2 (line 6): DIR/no/such/folder/2.out: cannot create the output file"},
      {"report names its own input", with({"/b.dat", "/b.dat", "/2.png", "0.5"}),
       "sites.ini, group 2 (line 6): the report names the group's input data file DIR/b.dat"},
      {"image names its own input", with({"/b.dat", "/2.out", "/./b.dat", "0.5"}),
       "sites.ini, group 2 (line 7): the chart image names the group's input data file"},
      {"report names the batch file", with({"/b.dat", "/sites.ini", "/2.png", "0.5"}),
       "sites.ini, group 2 (line 6): the report names the batch file itself"},
      {"image names the group's report", with({"/b.dat", "/2.out", "/2.out", "0.5"}),
       "sites.ini, group 2 (line 7): the chart image names the group's report DIR/2.out"},
      {"report names another site's input", with({"/b.dat", "/./a.dat", "/2.png", "0.5"}),
       "sites.ini, group 2 (line 6): the report names the input data file of a site of this batch"},
      {"a later site's input", with({"/b.dat", "/x.out", "/2.png", "0.5", "/c.dat", "/b.dat", "/3.png", "0.5"}),
       "sites.ini, group 3 (line 10): the report names the input data file of a site of this batch: DIR/b.dat"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile("a.dat", test::temperateSiteFile());
    writeFile("b.dat", test::temperateSiteFile());
    writeFile("2.out", "the report of an earlier run");
    writeFile("sites.ini", crlf(c.lines));
    std::filesystem::create_directory("sub");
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
    EXPECT_EQ(readFile("2.out"), "the report of an earlier run") << c.what;
    EXPECT_EQ(readFile("a.dat"), test::temperateSiteFile()) << c.what;
    EXPECT_EQ(readFile("b.dat"), test::temperateSiteFile()) << c.what;
    EXPECT_EQ(readFile("sites.ini"), crlf(c.lines)) << c.what;
    EXPECT_TRUE(s.BATCH_MODE) << c.what;  // the batch stays open at the failing group
  }
}

// Batch files from any editor: a UTF-8 byte-order mark, and CR LF, LF or CR
// line ends, even mixed, read as the same groups.
TEST(RunDriver, BatchFilesFromAnyEditorReadTheSame) {
  const std::pair<const char*, std::string> styles[] = {
      {"CR LF", "\\a.dat\r\n\\1.out\r\n\\1.png\r\n0.5\r\n\\a.dat\r\n\\2.out\r\n\\2.png\r\n0.3\r\n"},
      {"LF", "\\a.dat\n\\1.out\n\\1.png\n0.5\n\\a.dat\n\\2.out\n\\2.png\n0.3"},
      {"CR", "\\a.dat\r\\1.out\r\\1.png\r0.5\r\\a.dat\r\\2.out\r\\2.png\r0.3\r"},
      {"byte-order mark, mixed", "\xEF\xBB\xBF\\a.dat\r\\1.out\n\\1.png\r\n0.5\r\\a.dat\n\\2.out\r\\2.png\n0.3"},
  };
  for (const auto& [style, text] : styles) {
    SCOPED_TRACE(style);
    TempDir dir;
    writeFile("a.dat", test::temperateSiteFile());
    writeFile("sites.ini", text);
    State s;
    s.ORVALISPATH = dir.path().string();
    FakeShell shell;
    OpenBatchFile(s, "sites.ini");
    const BatchResult r = RunBatch(s, shell);
    EXPECT_EQ(r.sitesListed, 2);
    EXPECT_EQ(r.sitesDone, 2);
    EXPECT_THAT(readFile("1.out"), HasSubstr("Listing of input data from: " + s.ORVALISPATH + "/a.dat\r\n"));
    EXPECT_THAT(readFile("2.out"), HasSubstr("Cloudiness =                                  30 percent"));
  }
}

// An interrupt stops a run between two sections: the report holds every
// finished section whole and nothing after, and the error says where.
TEST(RunDriver, AStopEndsTheRunBetweenSectionsAndSaysWhere) {
  TempDir dir;
  State s;
  test::loadSite(s, test::temperateSiteFile());
  s.OFILE = "report.out";
  s.OUTFILE.create(s.OFILE);
  FakeShell shell;
  shell.stopAfterChecks = 2;  // before Budyko and Holdridge: go on; before Koeppen: stop
  try {
    RunInteractive(s, shell, false);
    ADD_FAILURE() << "the run did not stop";
  } catch (const RunStopped& e) {
    EXPECT_STREQ(e.what(),
                 "stopped after the Holdridge section of site \"Temperate Town\"; its report report.out is incomplete");
  }
  s.OUTFILE.close();
  const std::string report = readFile("report.out");
  EXPECT_THAT(report, HasSubstr("Vegetation type: "));
  EXPECT_TRUE(report.ends_with("\r\n"));
  EXPECT_EQ(report.find("KOEPPEN"), std::string::npos);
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

#include "run/batch_threads.h"

namespace orvalis {
namespace {

// A batch whose sites inherit from the sites before them: a warm site, then a
// cold one without precipitation (the Koeppen classification keeps what it
// cannot assign), repeated; on two threads its files are those of one.
TEST(BatchOnThreads, WritesTheSameFilesAsOneThread) {
  TempDir dir;
  writeFile("warm.dat", test::temperateSiteFile());
  writeFile("cold.dat",
            skipSiteFile("    2.0    4.0    8.0   10.5   10.0    9.0    6.0    3.0    1.0    0.0   -1.0    0.5"));
  writeFile("tropic.dat", crlf(test::humidTropicalSiteLines()));
  std::vector<std::string> lines;
  const char* sites[] = {"warm", "cold", "tropic", "cold"};
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(i);
    lines.insert(lines.end(), {std::string("/") + sites[i % 4] + ".dat", "/" + n + ".out", "/" + n + ".png",
                               "0." + std::to_string(i % 10)});
  }
  writeFile("sites.ini", crlf(lines));
  std::vector<std::string> previous;
  for (int jobs : {1, 2}) {
    State s;
    s.ORVALISPATH = dir.path().string();
    FakeShell shell;
    OpenBatchFile(s, "sites.ini");
    const BatchResult r = jobs == 1 ? RunBatch(s, shell) : RunBatchOnThreads(s, jobs, BatchHooksFor(shell, shell));
    EXPECT_EQ(r.sitesDone, 40);
    EXPECT_FALSE(r.cancelled);
    EXPECT_THAT(shell.progress, ::testing::Contains("Temperate Town"));
    EXPECT_EQ(shell.progress.back(), "We're done!");
    std::vector<std::string> reports;
    for (int i = 0; i < 40; ++i) reports.push_back(readFile(std::to_string(i) + ".out"));
    if (!previous.empty()) {
      EXPECT_EQ(reports, previous);
    }
    previous = reports;
  }
  EXPECT_THAT(previous[1], HasSubstr("The minimum data requirements for the original Koeppen classification"));
}

// A progress log that keeps its lines.
class RecordingLog : public ProgressLog {
 public:
  std::vector<std::string> lines;
  void clearProgress() override { lines.clear(); }
  void addProgress(std::string_view line) override { lines.emplace_back(line); }
};

// A batch on threads asks only its hooks: a cancel from the batch progress or
// a stop ends it after the site where it came, the sites under way dropped and
// every site before written whole; empty hooks run it to its end.
TEST(BatchOnThreads, EndsWhereItsHooksAskAndSaysSoInItsLog) {
  struct Row {
    const char* what;
    int cancelAt;  // the batch progress answers false once this many sites are done; 0 never
    int stopAt;    // the stop query answers true once this many sites are done; 0 never
    int sitesDone;
  };
  const Row rows[] = {{"no hooks", 0, 0, 12}, {"cancel", 4, 0, 4}, {"stop", 0, 5, 5}};
  for (const Row& row : rows) {
    TempDir dir;
    writeFile("a.dat", test::temperateSiteFile());
    std::vector<std::string> lines;
    for (int i = 0; i < 12; ++i) {
      const std::string n = std::to_string(i);
      lines.insert(lines.end(), {"/a.dat", "/" + n + ".out", "/" + n + ".png", "0.5"});
    }
    writeFile("sites.ini", crlf(lines));
    State s;
    s.ORVALISPATH = dir.path().string();
    OpenBatchFile(s, "sites.ini");
    RecordingLog log;
    std::atomic<int> done{0};
    BatchHooks hooks{log};
    if (row.cancelAt > 0 || row.stopAt > 0)
      hooks.batchProgress = [&](int sitesDone, int sitesListed) {
        EXPECT_EQ(sitesListed, 12);
        done = sitesDone;
        return row.cancelAt == 0 || sitesDone < row.cancelAt;
      };
    if (row.stopAt > 0) hooks.stopRequested = [&] { return done >= row.stopAt; };
    const BatchResult r = RunBatchOnThreads(s, 2, hooks);

    EXPECT_EQ(r.sitesDone, row.sitesDone) << row.what;
    EXPECT_EQ(r.cancelled, row.sitesDone < 12) << row.what;
    std::vector<std::string> expected{"Running in batch mode.", "Now running models for site:"};
    expected.insert(expected.end(), static_cast<std::size_t>(row.sitesDone), "Temperate Town");
    expected.push_back(" ");
    expected.push_back(row.sitesDone < 12
                           ? "Batch run cancelled after site " + std::to_string(row.sitesDone) + " of 12."
                           : "We're done!");
    EXPECT_EQ(log.lines, expected) << row.what;
    for (int i = 0; i < 12; ++i) {
      const std::string report = std::to_string(i) + ".out";
      if (i < row.sitesDone)
        EXPECT_THAT(readFile(report), HasSubstr("WOODWARD")) << row.what << " " << report;
      else
        EXPECT_FALSE(std::filesystem::exists(report)) << row.what << " " << report;
    }
  }
}

// A failing group stops the batch there, on threads as on one: every site
// before it is written, none after it, and the message is the same.
TEST(BatchOnThreads, AFailingGroupStopsWhereItDoesOnOneThread) {
  std::string messages[2];
  for (int jobs : {1, 2}) {
    TempDir dir;
    writeFile("a.dat", test::temperateSiteFile());
    std::vector<std::string> lines;
    for (int i = 0; i < 30; ++i) {
      const std::string n = std::to_string(i);
      lines.insert(lines.end(), {i == 17 ? "/missing.dat" : "/a.dat", "/" + n + ".out", "/" + n + ".png", "0.5"});
    }
    writeFile("sites.ini", crlf(lines));
    State s;
    s.ORVALISPATH = dir.path().string();
    FakeShell shell;
    OpenBatchFile(s, "sites.ini");
    try {
      jobs == 1 ? RunBatch(s, shell) : RunBatchOnThreads(s, jobs, BatchHooksFor(shell, shell));
      ADD_FAILURE() << "no error";
    } catch (const BatchError& e) {
      messages[jobs - 1] = e.what();
    }
    EXPECT_THAT(readFile("16.out"), HasSubstr("WOODWARD")) << jobs;
    for (int i = 17; i < 30; ++i) EXPECT_FALSE(std::filesystem::exists(std::to_string(i) + ".out")) << jobs << " " << i;
    EXPECT_TRUE(s.BATCH_MODE);
  }
  EXPECT_THAT(messages[0], HasSubstr("sites.ini, group 18 (line 69):"));
  EXPECT_THAT(messages[0], HasSubstr("missing.dat: cannot open the input data file"));
  // The same words but for the temporary folder each run had.
  auto words = [](const std::string& m) { return m.substr(0, m.find("/tmp")) + m.substr(m.find("missing.dat")); };
  EXPECT_EQ(words(messages[1]), words(messages[0]));
}

}  // namespace
}  // namespace orvalis
