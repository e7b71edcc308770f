// Outputs written the one safe way: under a temporary name made afresh,
// renamed when whole, never through a link and never over an input of the
// run; the leftovers of killed runs removed by the next run into the folder.

#include "core/files.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/report_file.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;
using ::testing::HasSubstr;

// The id of a process that has ended.
pid_t deadProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// The names in the current folder.
std::vector<std::string> filesHere() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool isLink(const std::string& path) { return fs::is_symlink(fs::symlink_status(path)); }

// What sits at an output's name before the output is written.
enum class Before { Nothing, File, LinkToVictim, LinkToNothing, Folder };

void prepare(Before before) {
  writeFile("victim.txt", "what the link points to");
  switch (before) {
    case Before::Nothing:
      break;
    case Before::File:
      writeFile("out.txt", "an earlier output");
      break;
    case Before::LinkToVictim:
      fs::create_symlink("victim.txt", "out.txt");
      break;
    case Before::LinkToNothing:
      fs::create_symlink("nowhere.txt", "out.txt");
      break;
    case Before::Folder:
      fs::create_directory("out.txt");
      break;
  }
}

// Each way of writing a whole output, from its bytes.
struct Writer {
  const char* name;
  std::function<void(const std::string&, const std::string&, OutputRules)> write;
};
const Writer kWriters[] = {
    {"WriteWholeFile", [](const std::string& path, const std::string& bytes,
                          OutputRules rules) { WriteWholeFile(path, bytes, "output file", rules); }},
    {"AtomicFile",
     [](const std::string& path, const std::string& bytes, OutputRules rules) {
       AtomicFile file(path, "output file", rules);
       file.write(bytes);
       file.commit();
     }},
};

// A link at a name the user gave is replaced, never written through; at a
// name the run chose it is refused; a file the run may not replace stays.
TEST(OutputFiles, WhatSitsAtTheNameDecidesTheWrite) {
  struct Row {
    const char* what;
    Before before;
    OutputRules rules;
    const char* error;  // nothing: the output is written
  };
  const Row rows[] = {
      {"a new name", Before::Nothing, {}, nullptr},
      {"an earlier output", Before::File, {}, nullptr},
      {"a link the user named", Before::LinkToVictim, {}, nullptr},
      {"a link to nothing the user named", Before::LinkToNothing, {}, nullptr},
      {"a link at a name the run chose", Before::LinkToVictim, {.name = OutputName::Derived}, "is a symbolic link"},
      {"a link to nothing at a name the run chose",
       Before::LinkToNothing,
       {.name = OutputName::Derived},
       "is a symbolic link"},
      {"a file that is kept", Before::File, {.existing = Existing::Keep}, "exists already"},
      {"a link that is kept", Before::LinkToVictim, {.existing = Existing::Keep}, "exists already"},
      {"a folder", Before::Folder, {}, "is a folder"},
  };
  for (const Writer& writer : kWriters)
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(writer.name) + ": " + row.what);
      TempDir dir;
      prepare(row.before);
      const bool wasLink = isLink("out.txt");
      try {
        writer.write("out.txt", "the new output", row.rules);
        EXPECT_EQ(row.error, nullptr) << "written";
        EXPECT_FALSE(isLink("out.txt"));
        EXPECT_EQ(readFile("out.txt"), "the new output");
      } catch (const IoError& e) {
        ASSERT_NE(row.error, nullptr) << e.what();
        EXPECT_THAT(e.what(), HasSubstr(std::string("out.txt: ") + row.error));
        EXPECT_EQ(isLink("out.txt"), wasLink);
        if (row.before == Before::File) {
          EXPECT_EQ(readFile("out.txt"), "an earlier output");
        }
      }
      EXPECT_EQ(readFile("victim.txt"), "what the link points to");
      EXPECT_FALSE(fs::exists("nowhere.txt"));
      std::vector<std::string> expected{"out.txt", "victim.txt"};
      if (row.before == Before::Nothing && row.error != nullptr) expected = {"victim.txt"};
      EXPECT_EQ(filesHere(), expected);
    }
}

// Earlier versions wrote OUT.partial-PID opened by name: a link planted
// there sent the output into the file it named.
TEST(OutputFiles, ALinkAtTheOldTemporaryNameIsNeverWrittenThrough) {
  TempDir dir;
  writeFile("victim.txt", "keep me");
  fs::create_symlink("victim.txt", "results.csv.partial-" + std::to_string(::getpid()));
  AtomicFile results("results.csv");
  results.write("a,b\r\n");
  results.commit();
  EXPECT_EQ(readFile("results.csv"), "a,b\r\n");
  EXPECT_EQ(readFile("victim.txt"), "keep me");
}

TEST(OutputFiles, AnOutputHasNoNameUntilWholeAndLeavesNothingUncommitted) {
  TempDir dir;
  {
    StagedFile file("map.tif", "GeoTIFF");
    EXPECT_EQ(fs::path(file.temporary()).parent_path(), fs::path(""));
    EXPECT_THAT(file.temporary(), ::testing::StartsWith("map.tif.partial-" + std::to_string(::getpid()) + "-"));
    file.write("half");
    EXPECT_FALSE(fs::exists("map.tif"));
    EXPECT_EQ(filesHere(), std::vector<std::string>{file.temporary()});
  }
  EXPECT_TRUE(filesHere().empty());
  // A file that appears at the name of an output that may not replace it
  // while the output is written fails the output, not the file.
  StagedFile report("1.out", "report", {.existing = Existing::Keep});
  report.write("this run's report");
  writeFile("1.out", "another run's report");
  EXPECT_THROW(report.commit(), IoError);
  EXPECT_EQ(readFile("1.out"), "another run's report");
  EXPECT_EQ(filesHere(), std::vector<std::string>{"1.out"});
}

// The outputs of a run appear together: one that cannot be named takes back
// those named before it, and a run that ends early leaves none.
TEST(OutputFiles, AGroupAppearsWholeOrNotAtAll) {
  TempDir dir;
  writeFile("victim.txt", "keep me");
  {
    OutputGroup group;
    group.add("out.nc", "output file").write("grid");
    group.add("a.tif", "GeoTIFF", {.name = OutputName::Derived}).write("map");
    group.add("a.csv", "legend", {.name = OutputName::Derived}).write("legend");
    // A link planted while the run works.
    fs::create_symlink("victim.txt", "a.csv");
    EXPECT_THROW(group.commit(), IoError);
  }
  EXPECT_EQ(filesHere(), (std::vector<std::string>{"a.csv", "victim.txt"}));
  EXPECT_EQ(readFile("victim.txt"), "keep me");
  {
    OutputGroup group;
    group.add("out.nc", "output file").write("grid");
    StagedFile& tiff = group.add("b.tif", "GeoTIFF", {.name = OutputName::Derived});
    tiff.addSidecar(".aux.xml");
    tiff.closeDescriptor();
    writeFile(tiff.temporary() + ".aux.xml", "class names");  // as GDAL leaves it
  }
  EXPECT_EQ(filesHere(), (std::vector<std::string>{"a.csv", "victim.txt"}));
  OutputGroup group;
  StagedFile& tiff = group.add("b.tif", "GeoTIFF", {.name = OutputName::Derived});
  tiff.addSidecar(".aux.xml");
  tiff.write("map");
  writeFile(tiff.temporary() + ".aux.xml", "class names");
  group.add("out.nc", "output file").write("grid");
  group.commit();
  EXPECT_EQ(filesHere(), (std::vector<std::string>{"a.csv", "b.tif", "b.tif.aux.xml", "out.nc", "victim.txt"}));
  EXPECT_EQ(readFile("b.tif.aux.xml"), "class names");
}

// Temporary files of runs that were killed are removed by the next output
// into their folder; those of running processes, and every other file, stay.
TEST(OutputFiles, TheLeftoversOfDeadRunsAreRemoved) {
  TempDir dir;
  const std::string dead = std::to_string(deadProcess()), alive = std::to_string(::getppid()),
                    self = std::to_string(::getpid());
  struct Row {
    std::string name;
    bool removed;
  };
  const std::vector<Row> rows = {
      {"results.csv.partial-" + dead + "-Ab12Cd", true},
      {"results.csv.partial-" + dead, true},  // as earlier versions named them
      {"koeppen.tif.partial-" + dead + ".tif", true},
      {"koeppen.tif.partial-" + dead + ".tif.aux.xml", true},
      {"koeppen.tif.partial-" + dead + "-Zz9Yy8.aux.xml", true},
      {"results.csv.partial-" + alive + "-Ab12Cd", false},
      {"results.csv.partial-" + self + "-Ab12Cd", false},
      {"results.csv.partial-" + dead + "-Ab12", false},
      {"results.csv.partial-" + dead + "x", false},
      {"results.csv.partial--" + dead, false},
      {"notes.partial-" + dead + ".txt", false},
      {"results.csv", false},
  };
  for (const Row& row : rows) writeFile(row.name, "x");
  fs::create_symlink("results.csv", "link.partial-" + dead);
  writeFile("locked.partial-" + dead + "-Ab12Cd", "in use");
  const int held = ::open(("locked.partial-" + dead + "-Ab12Cd").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // The first output into the folder cleans it.
  WriteWholeFile("new.csv", "new", "output file");
  ::close(held);
  for (const Row& row : rows) EXPECT_EQ(fs::exists(row.name), !row.removed) << row.name;
  EXPECT_TRUE(isLink("link.partial-" + dead));
  EXPECT_TRUE(fs::exists("locked.partial-" + dead + "-Ab12Cd"));
  EXPECT_EQ(RemoveStaleTemporaries("."), 1);  // the lock is gone now
}

// No output of a run may replace one of its inputs or another of its
// outputs, however the two are spelled.
TEST(OutputFiles, RunFilesRefuseAnOutputThatIsAnInputOrAnotherOutput) {
  struct Step {
    char kind;  // 'i' input, 'o' output, 'r' the reports N.out in a folder
    const char* path;
    const char* role;
    OutputName name = OutputName::Given;
  };
  struct Row {
    const char* what;
    std::vector<Step> steps;
    const char* error;  // nothing: accepted
  };
  const auto isReport = [](std::string_view name) {
    return name.size() > 4 && name.ends_with(".out") && name.front() >= '1' && name.front() <= '9';
  };
  const Row rows[] = {
      {"the same name",
       {{'i', "in.csv", "site table"}, {'o', "in.csv", "results"}},
       "in.csv: the results would replace the site table"},
      {"another spelling",
       {{'i', "in.csv", "site table"}, {'o', "./in.csv", "results"}},
       "./in.csv: the results would replace the site table in.csv"},
      {"a hard link", {{'i', "in.csv", "site table"}, {'o', "hard.csv", "results"}}, "would replace the site table"},
      {"a symbolic link",
       {{'i', "in.csv", "site table"}, {'o', "link.csv", "results"}},
       "would replace the site table"},
      {"two new outputs spelled apart",
       {{'o', "new.csv", "results"}, {'o', "sub/../new.csv", "report"}},
       "sub/../new.csv: the report and the results new.csv are the same file"},
      {"an input among the reports",
       {{'i', "rep/1.out", "site table"}, {'r', "rep", "reports (N.out)"}},
       "rep/1.out: the reports (N.out) in rep would replace the site table"},
      {"an input reached through a linked folder",
       {{'i', "replink/1.out", "site table"}, {'r', "rep", "reports"}},
       "would replace the site table"},
      {"an output among the reports",
       {{'r', "rep", "reports (N.out)"}, {'o', "rep/7.out", "results"}},
       "rep/7.out: the results would be replaced by one of the reports (N.out) in rep"},
      {"a new folder of reports",
       {{'r', "new/rep", "reports"}, {'o', "new/rep/../rep/2.out", "results"}},
       "would be replaced by one of the reports"},
      {"other names in the reports folder",
       {{'i', "rep/notes.out", "site table"}, {'r', "rep", "reports"}, {'o', "rep/1.csv", "results"}},
       nullptr},
      {"the same names in another folder", {{'r', "rep", "reports"}, {'o', "sub/1.out", "results"}}, nullptr},
      {"a link at a name the run chose",
       {{'o', "link.csv", "chart image", OutputName::Derived}},
       "link.csv: is a symbolic link"},
      {"a link at a name the user gave", {{'o', "link.csv", "chart image"}}, nullptr},
      {"a folder", {{'o', "sub", "results"}}, "sub: is a folder; the results must be a file"},
      {"distinct files",
       {{'i', "in.csv", "site table"}, {'o', "out.csv", "results"}, {'o', "sub/out.csv", "copy"}},
       nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    writeFile("in.csv", "name\r\n");
    fs::create_hard_link("in.csv", "hard.csv");
    fs::create_symlink("in.csv", "link.csv");
    fs::create_directories("rep");
    fs::create_directories("sub");
    writeFile("rep/1.out", "a table named like a report");
    writeFile("rep/notes.out", "notes");
    fs::create_directory_symlink("rep", "replink");
    RunFiles files;
    try {
      for (const Step& s : row.steps) {
        if (s.kind == 'i') files.input(s.path, s.role);
        if (s.kind == 'o') files.output(s.path, s.role, s.name);
        if (s.kind == 'r') files.outputsIn(s.path, isReport, s.role);
      }
      EXPECT_EQ(row.error, nullptr) << "accepted";
    } catch (const IoError& e) {
      ASSERT_NE(row.error, nullptr) << e.what();
      EXPECT_THAT(e.what(), HasSubstr(row.error));
    }
  }
}

TEST(OutputFiles, AFolderIsMadeOrRefusedInTheProgramsWords) {
  struct Row {
    const char* folder;
    const char* error;
  };
  const Row rows[] = {
      {"reports", nullptr},
      {"deep/er/reports/", nullptr},
      {"existing", nullptr},
      {"file.txt", "file.txt: is a file; the folder for the reports must be a folder"},
      {"file.txt/reports", "file.txt/reports: cannot create the folder for the reports (Not a directory)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.folder);
    TempDir dir;
    fs::create_directory("existing");
    writeFile("file.txt", "x");
    try {
      MakeOutputFolder(row.folder, "folder for the reports");
      EXPECT_EQ(row.error, nullptr);
      EXPECT_TRUE(fs::is_directory(row.folder));
    } catch (const IoError& e) {
      ASSERT_NE(row.error, nullptr) << e.what();
      EXPECT_STREQ(e.what(), row.error);
    }
  }
}

TEST(OutputFiles, OneRunWritesIntoAFolderAtATime) {
  TempDir dir;
  fs::create_directory("reports");
  {
    FolderLock first("reports", "reports");
    try {
      FolderLock second("reports", "reports");
      ADD_FAILURE() << "a second run was let in";
    } catch (const IoError& e) {
      EXPECT_THAT(e.what(), HasSubstr("reports: another run is writing reports into this folder"));
    }
  }
  EXPECT_NO_THROW(FolderLock("reports", "reports"));
}

// The command line's reports: written whole under a temporary name, named on
// close, over a link and not through it.
TEST(OutputFiles, AStagedReportIsNamedWhenClosed) {
  TempDir dir;
  writeFile("victim.txt", "keep me");
  fs::create_symlink("victim.txt", "r.out");
  {
    ReportFile report;
    report.createStaged("r.out");
    report.line("section one");
    report.reopen();
    EXPECT_TRUE(isLink("r.out"));
    report.line("section two");
    report.close();
  }
  EXPECT_FALSE(isLink("r.out"));
  EXPECT_EQ(readFile("r.out"), "section one\r\nsection two\r\n");
  EXPECT_EQ(readFile("victim.txt"), "keep me");
  {
    ReportFile failed;
    failed.createStaged("failed.out");
    failed.line("half");
    failed.reopen();
    ReportFile abandoned;
    abandoned.createStaged("abandoned.out");
    abandoned.line("half");
    abandoned.abandon();
    EXPECT_FALSE(abandoned.isOpen());
  }
  EXPECT_EQ(filesHere(), (std::vector<std::string>{"r.out", "victim.txt"}));
  // A report that a run writes in place is not replaced under it.
  ReportFile inPlace;
  inPlace.create("r.out");
  ReportFile staged;
  try {
    staged.createStaged("r.out");
    ADD_FAILURE() << "the report was taken from the run writing it";
  } catch (const IoError& e) {
    EXPECT_THAT(e.what(), HasSubstr("r.out: another run is writing this report"));
  }
}

}  // namespace
}  // namespace orvalis
