#include "core/report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "app/run_actions.h"
#include "core/errors.h"
#include "core/report_file.h"
#include "run/state.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using test::readFile;
using test::TempDir;

std::string headerLine(std::string_view report, std::string_view start) {
  auto p = report.find(start);
  return std::string(report.substr(p, report.find("\r\n", p) - p));
}

TEST(Report, PositionLineAndListingFields) {
  struct Case {
    double lat, lon, elev;
    const char* line;
  };
  const Case cases[] = {
      {-33.9, 18.4, 87.6, "Latitude =     33.9 S  Longitude =     18.4 E  Elevation =      88 m"},
      {0.0, -0.04, -12, "Latitude =      0.0    Longitude =      0.0 W  Elevation =     -12 m"},
      {64.8, 0.0, 1234567, "Latitude =     64.8 N  Longitude =      0.0    Elevation = 1234567 m"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    State s;
    s.LAT = c.lat;
    s.LON = c.lon;
    s.ELEV = c.elev;
    s.MT[3] = -1000.0;  // takes 7 characters and pushes the rest of its row right
    s.OUTFILE.create("r.out");
    MakeOutputFile(s);
    s.OUTFILE.close();
    const std::string report = readFile("r.out");
    EXPECT_EQ(headerLine(report, "Latitude"), c.line);
    EXPECT_EQ(headerLine(report, "mt "),
              "mt    0.0   0.0-1000.0   0.0   0.0   0.0   0.0   0.0   0.0   0.0   0.0   0.0");
    EXPECT_THAT(report, ::testing::HasSubstr("\r\nRadiation data are based on actual measurements.\r\n"));
  }
}

// Separate states share nothing: two batches on two threads give the same
// reports as one after the other.
TEST(Report, RunsOnSeparateThreadsShareNoState) {
  TempDir dir;
  test::writeFile("a.dat", test::temperateSiteFile());
  for (const char* t : {"x", "y"})
    test::writeFile(std::string(t) + ".ini", test::crlf({"/a.dat", std::string("/") + t + "1.out", "/a.png", "0.2",
                                                         "/a.dat", std::string("/") + t + "2.out", "/a.png", "0.9"}));
  auto run = [&](const char* t) {
    State s;
    HeadlessShell shell;
    s.ORVALISPATH = dir.path().string();
    OpenBatchFile(s, dir.file(std::string(t) + ".ini"));
    RunBatch(s, shell);
  };
  std::thread a(run, "x"), b(run, "y");
  a.join();
  b.join();
  EXPECT_EQ(readFile("x1.out"), readFile("y1.out"));
  EXPECT_EQ(readFile("x2.out"), readFile("y2.out"));
  EXPECT_THAT(readFile("x2.out"), ::testing::HasSubstr("Temperate Town"));
}

}  // namespace
}  // namespace orvalis

namespace orvalis {
namespace {

// Two runs writing one report would interleave their lines: the second is
// refused while the first holds the file, and the first's text stays whole.
TEST(ReportFile, OneRunWritesAReportAtATime) {
  TempDir dir;
  ReportFile first;
  first.create("r.out");
  first.line("the first run");
  ReportFile second;
  try {
    second.create("r.out");
    ADD_FAILURE() << "a second writer was let in";
  } catch (const IoError& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("r.out: another run is writing this report"));
  }
  first.line("goes on");
  first.close();
  EXPECT_EQ(readFile("r.out"), "the first run\r\ngoes on\r\n");
  second.create("r.out");  // free again once the first has closed it
  second.close();
  EXPECT_EQ(readFile("r.out"), "");
}

TEST(ReportFile, NamesThatCannotBeAReportFailClearly) {
  TempDir dir;
  ASSERT_EQ(::mkfifo("pipe.out", 0600), 0);
  std::filesystem::create_directory("folder.out");
  const std::pair<const char*, const char*> rows[] = {
      {"pipe.out", "pipe.out: cannot create the output file"},  // at once, not waiting for a reader
      {"folder.out", "folder.out: cannot create the output file (Is a directory)"},
      {"", "no output file has been named"},
  };
  for (const auto& [name, message] : rows) {
    ReportFile out;
    try {
      out.create(name);
      ADD_FAILURE() << name;
    } catch (const IoError& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr(message)) << name;
    }
  }
}

}  // namespace
}  // namespace orvalis
