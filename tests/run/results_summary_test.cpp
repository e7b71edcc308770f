// The results summary of a run: one row per model that ran, whose class is
// the one its section of the report gives and whose heading leads to that
// section.

#include "run/results_summary.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/format.h"
#include "run/margins.h"
#include "run/run_driver.h"
#include "run/state.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using test::FakeShell;

struct SiteRun {
  std::string report;
  std::vector<SummaryRow> rows;
};

SiteRun RunExample(const std::string& file, const std::array<bool, kModelEntryCount>& ticked) {
  const test::TempDir dir;  // the site's file is written there, apart from other tests running at once
  auto s = std::make_unique<State>();
  test::loadSite(*s, test::readFile(std::string(ORVALIS_EXAMPLES_DIR) + "/" + file), file);
  s->OFILE = "report.out";
  s->OUTFILE.createInMemory(s->OFILE);
  FakeShell shell;
  shell.ticked = ticked;
  RunSite(*s, shell, ticked);
  return {s->OUTFILE.takeText(), ResultsSummary(s->result)};
}

// The part of the report from a section's heading to the next heading.
std::string SectionOf(const std::string& report, const std::string& heading) {
  const std::size_t at = report.find(heading);
  if (at == std::string::npos) return {};
  std::size_t end = report.size();
  for (const char* next : {"RESULTS OF", "LISTING OF OUTPUT"}) {
    const std::size_t n = report.find(next, at + heading.size());
    if (n != std::string::npos) end = std::min(end, n);
  }
  return report.substr(at, end - at);
}

TEST(ResultsSummary, EveryRowsClassIsTheOneItsReportSectionGives) {
  const std::vector<std::string> allModels{"Budyko",
                                           "Holdridge",
                                           "Koeppen (original method)",
                                           "Koeppen (modified method)",
                                           "Lieth-Whittaker",
                                           "Thornthwaite",
                                           "BIOME",
                                           "Ecosieve",
                                           "Mather-Yoshioka",
                                           "Stephenson",
                                           "Woodward",
                                           "Koeppen-Geiger",
                                           "Koeppen-Geiger (Beck et al. 2018)"};
  for (const char* file : {"vienna.dat", "manaus.dat", "cairo.dat", "capetown.dat", "fairbanks.dat"}) {
    SCOPED_TRACE(file);
    const SiteRun run = RunExample(file, kAllModels);
    std::vector<std::string> models;
    for (const SummaryRow& row : run.rows) {
      models.push_back(row.model);
      const std::string section = SectionOf(run.report, row.section);
      ASSERT_FALSE(section.empty()) << row.section;
      if (row.classGiven)
        EXPECT_NE(section.find(row.result), std::string::npos) << row.model << ": " << row.result;
      else
        EXPECT_EQ(row.result, "none");
      EXPECT_FALSE(row.keyNumber.empty()) << row.model;
    }
    EXPECT_EQ(models, allModels);
    EXPECT_EQ(run.rows[7].classGiven, std::string(file) != "cairo.dat") << "the desert supports no plant form";
  }
}

TEST(ResultsSummary, OnlyTheModelsThatRanHaveRows) {
  struct Case {
    const char* file;
    std::array<bool, kModelEntryCount> ticked;
    std::vector<std::string> models;
  };
  const Case cases[] = {
      {"vienna.dat",
       {false, true, true, false, false, false},
       {"Holdridge", "Koeppen (original method)", "Koeppen (modified method)"}},
      {"vienna.dat", {false, false, false, true, false, true}, {"Lieth-Whittaker", "Woodward"}},
      {"vienna.dat", {}, {}},
      // Summit lacks precipitation: the entries that need it do not run, but
      // for the polar classes of Koeppen and Koeppen-Geiger.
      {"summit.dat",
       kAllModels,
       {"Koeppen (original method)", "Koeppen (modified method)", "Koeppen-Geiger",
        "Koeppen-Geiger (Beck et al. 2018)"}},
      {"vienna.dat", kReportModels, {"Budyko", "Holdridge", "Koeppen (original method)", "Koeppen (modified method)",
                                     "Lieth-Whittaker", "Thornthwaite", "BIOME", "Ecosieve", "Mather-Yoshioka",
                                     "Stephenson", "Woodward"}},
  };
  for (const Case& c : cases) {
    const SiteRun run = RunExample(c.file, c.ticked);
    std::vector<std::string> models;
    for (const SummaryRow& row : run.rows) models.push_back(row.model);
    EXPECT_EQ(models, c.models) << c.file;
  }
}

// With the margins of the classes, the rows of the classes that have one
// show them, signed and with their units; without, no row does.
TEST(ResultsSummary, ClassRowsShowTheirMarginsWhenComputed) {
  const test::TempDir dir;
  auto s = std::make_unique<State>();
  test::loadSite(*s, test::readFile(std::string(ORVALIS_EXAMPLES_DIR) + "/vienna.dat"), "vienna.dat");
  s->OUTFILE.createInMemory("report.out");
  FakeShell shell;
  shell.ticked = kAllModels;
  RunSite(*s, shell, kAllModels);
  for (const SummaryRow& row : ResultsSummary(s->result)) EXPECT_EQ(row.margin, "") << row.model;
  s->result.margins = ComputeMargins(*s, *s, s->result);
  std::map<std::string, std::string> margins;
  for (const SummaryRow& row : ResultsSummary(s->result)) margins[row.model] = row.margin;
  const ClassMargin& kg = s->result.margins->byTarget[4];  // koeppen_geiger
  ASSERT_STREQ(kMarginTargets[4].stem, "koeppen_geiger");
  ASSERT_TRUE(kg.temperature && kg.precipitation);
  EXPECT_EQ(margins["Koeppen-Geiger"], (*kg.temperature > 0 ? "+" : "") + fixed(*kg.temperature, 0, 2) + " degC, " +
                                           (*kg.precipitation > 0 ? "+" : "") + fixed(*kg.precipitation, 0, 2) + " %");
  EXPECT_NE(margins["Holdridge"], "");
  EXPECT_EQ(margins["Budyko"], "") << "Budyko's zones have no margins";
  EXPECT_EQ(margins["BIOME"], "");
}

}  // namespace
}  // namespace orvalis
