#include "core/report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "core/run_driver.h"
#include "core/state.h"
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
    EXPECT_EQ(headerLine(report, "mt "), "mt    0.0   0.0-1000.0   0.0   0.0   0.0   0.0   0.0   0.0   0.0   0.0   0.0");
    EXPECT_THAT(report, ::testing::HasSubstr("\r\nRadiation data are based on actual measurements.\r\n"));
  }
}

// Separate states share nothing: two batches on two threads give the same
// reports as one after the other.
TEST(Report, RunsOnSeparateThreadsShareNoState) {
  TempDir dir;
  test::writeFile("a.dat", test::temperateSiteFile());
  for (const char* t : {"x", "y"})
    test::writeFile(std::string(t) + ".ini",
                    test::crlf({"/a.dat", std::string("/") + t + "1.out", "/a.png", "0.2", "/a.dat",
                                std::string("/") + t + "2.out", "/a.png", "0.9"}));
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
