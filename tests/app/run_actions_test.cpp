// A site table run from the window: the two files chosen in dialogs, the
// ticked models, the progress lines, and what a cancel, a bad row or a
// results file naming the table leave behind.

#include "app/run_actions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "run/state.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using test::FakeShell;
using test::readFile;
using test::TempDir;
using test::writeFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Two sites with temperature and precipitation; the second row's first
// temperature is given by firstTemperature.
std::string siteTable(const std::string& firstTemperature = "-2.1") {
  std::string text = "name,lat,lon,elev";
  for (const char* series : {"mt", "mpr"})
    for (int m = 1; m <= 12; ++m) text += std::string(",") + series + std::to_string(m);
  text += "\r\n";
  text += "Lowland,48.2,16.4,203,-1.4,0.6,5.2,10.3,15.3,18.4,20.4,19.9,15.6,10.3,4.9,0.8,"
          "40,40,47,51,61,74,68,72,58,45,56,49\r\n";
  text += "Upland,47.0,11.0,1900," + firstTemperature +
          ",-6.0,-3.5,0.1,4.7,8.1,10.3,10.1,7.3,3.2,-2.0,-5.0,"
          "70,65,80,95,120,150,170,160,110,90,85,75\r\n";
  return text;
}

struct TableRunFixture : ::testing::Test {
  TempDir dir;
  State s;
  FakeShell shell;
  std::string table = dir.file("sites.csv"), results = dir.file("results.csv");

  TableRunFixture() {
    s.ORVALISPATH = dir.path().string();
    writeFile(table, siteTable());
  }
  void run() { Runsitetable1Click(s, shell, shell, shell); }
};

TEST_F(TableRunFixture, RunsTheTickedModelsOnEveryRowAndSaysWhereTheResultsAre) {
  shell.ticked = {false, false, true, false, false, false};  // Koeppen alone
  shell.dialogAnswers = {table, results};
  run();
  ASSERT_EQ(shell.dialogRequests.size(), 2u);
  EXPECT_EQ(shell.dialogRequests[0].role, FileRole::Table);
  EXPECT_EQ(shell.dialogRequests[1].role, FileRole::Results);
  EXPECT_THAT(shell.progress, ElementsAre("Running the site table:", table, " ", "2 sites run; the results are in",
                                          results, "We're done!"));
  const std::vector<std::string> lines = test::crlfLines(readFile(results));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_THAT(lines[0], HasSubstr("koeppen_original"));
  EXPECT_THAT(lines[0], Not(HasSubstr("holdridge")));
  EXPECT_THAT(lines[1], HasSubstr("Lowland"));
  EXPECT_THAT(lines[2], HasSubstr("Upland"));
  EXPECT_EQ(readFile(table), siteTable());
}

TEST_F(TableRunFixture, ACancelledDialogRunsNothing) {
  for (const std::vector<std::optional<std::string>>& answers :
       {std::vector<std::optional<std::string>>{std::nullopt},
        std::vector<std::optional<std::string>>{table, std::nullopt}}) {
    shell.dialogAnswers.assign(answers.begin(), answers.end());
    shell.progress = {"earlier line"};
    run();
    EXPECT_THAT(shell.progress, ElementsAre("earlier line"));
    EXPECT_FALSE(std::filesystem::exists(results));
  }
}

TEST_F(TableRunFixture, ResultsNamingTheTableAreRefusedAndTheTableKept) {
  shell.dialogAnswers = {table, dir.file("./sites.csv")};
  run();
  EXPECT_THAT(shell.messages,
              ElementsAre("The results may not replace the site table.  Please choose another name for them."));
  EXPECT_TRUE(shell.progress.empty());
  EXPECT_EQ(readFile(table), siteTable());
}

TEST_F(TableRunFixture, ACancelInTheBackgroundWritesNoResults) {
  struct CancellingShell : FakeShell {
    void runInBackground(const std::string&,
                         const std::function<void(const ProgressReport&, const CancelQuery&)>& work) override {
      work([](long) {}, [] { return true; });
    }
  } cancelling;
  cancelling.dialogAnswers = {table, results};
  Runsitetable1Click(s, cancelling, cancelling, cancelling);
  EXPECT_EQ(cancelling.progress.back(), "Site table cancelled after row 0; no results file was written.");
  EXPECT_FALSE(std::filesystem::exists(results));
}

TEST_F(TableRunFixture, ABadRowNamesTheTableRowAndColumnAndWritesNoResults) {
  writeFile(table, siteTable("warm"));
  shell.dialogAnswers = {table, results};
  try {
    run();
    FAIL() << "a bad row ran";
  } catch (const IoError& e) {
    EXPECT_THAT(e.what(), HasSubstr(table + ", row 2 (line 3), column mt1: \"warm\" is not a number"));
  }
  EXPECT_FALSE(std::filesystem::exists(results));
  EXPECT_THAT(shell.progress, Not(::testing::Contains("We're done!")));
}

}  // namespace
}  // namespace orvalis
