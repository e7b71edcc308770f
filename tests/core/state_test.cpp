#include "run/state.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/run_actions.h"
#include "data/batch_file.h"
#include "run/results_summary.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using test::crlf;
using test::FakeShell;
using test::readFile;
using test::TempDir;
using test::writeFile;

// What a fresh state holds is what the first site of a batch starts from. A
// site run alone in a fresh state, whose cloudiness nobody has chosen, gives
// byte for byte the report that the same site gives as the first site of a
// batch whose cloudiness is 0.5; and the report shows that cloudiness.
TEST(State, ALoneRunInAFreshStateIsTheFirstSiteOfABatch) {
  TempDir dir;
  writeFile("site.dat", test::temperateSiteFile());
  writeFile("sites.ini", crlf({"/site.dat", "/batch.out", "/batch.png", "0.5"}));
  State batch;
  batch.ORVALISPATH = dir.path().string();
  FakeShell batchShell;
  OpenBatchFile(batch, "sites.ini");
  RunBatch(batch, batchShell);

  State lone;
  test::loadSite(lone, test::temperateSiteFile(), dir.file("site.dat"));
  lone.OFILE = "lone.out";
  lone.OUTFILE.create(lone.OFILE);
  FakeShell loneShell;
  RunInteractive(lone, loneShell, false);

  const std::string report = readFile("lone.out");
  EXPECT_EQ(report, readFile("batch.out"));
  EXPECT_NE(report.find("\r\nCloudiness =                                  50 percent\r\n"), std::string::npos);
  // Every series counts as provided until a file or the window says not.
  EXPECT_NE(report.find("\r\nRadiation data are based on actual measurements.\r\n"), std::string::npos);
}

// A site without precipitation whose warmest month is 10.5 degrees gets no
// class from the original Koeppen method; as the first site of a run it has
// no earlier site's class to keep, so the results summary gives none.
TEST(State, AFreshStateCarriesNoClassIntoItsFirstSite) {
  TempDir dir;
  State s;
  test::loadSite(s, crlf({
                        "Cold Coast",
                        "    65.0    20.0    100",
                        "  -25.0  -23.0  -16.0   -6.0    3.0    9.0   10.5    8.0    2.0   -7.0  -17.0  -22.0",
                        "  -17.0  -15.0   -8.0    2.0   11.0   17.0   18.5   16.0   10.0    1.0   -9.0  -14.0",
                        "  -50.0  -48.0  -40.0  -30.0  -12.0   -3.0   -1.0   -4.0  -12.0  -30.0  -42.0  -48.0",
                        " -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9",
                        "  300.0  300.0  300.0  300.0  300.0  300.0  300.0  300.0  300.0  300.0  300.0  300.0",
                        "   70.0   70.0   70.0   70.0   70.0   70.0   70.0   70.0   70.0   70.0   70.0   70.0",
                        "      0      1      0      0",
                    }));
  s.OFILE = "report.out";
  s.OUTFILE.create(s.OFILE);
  FakeShell shell;
  RunInteractive(s, shell, false);
  EXPECT_NE(readFile("report.out").find("The minimum data requirements for the original Koeppen classification\r\n"),
            std::string::npos);
  std::map<std::string, std::string> classes;
  for (const SummaryRow& row : ResultsSummary(s.result)) classes[row.model] = row.result;
  EXPECT_EQ(classes["Koeppen (original method)"], "none");
  EXPECT_EQ(classes["Koeppen (modified method)"], "ET");
}

TEST(State, OnlyAFlagOfExactlyOneMeansNotProvided) {
  EXPECT_TRUE(notProvided(1.0));
  for (double other : {0.0, 2.0, 0.999, -1.0}) EXPECT_FALSE(notProvided(other)) << other;
}

}  // namespace
}  // namespace orvalis
