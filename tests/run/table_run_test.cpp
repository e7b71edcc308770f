// Site tables through the table path: results and reports equal what the
// sites give run one by one, whatever the number of threads; a bad row or a
// stop leaves no results file and every report written before it whole.

#include "run/table_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/site_file.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/format.h"
#include "data/table_format.h"
#include "run/compute_site.h"
#include "run/outputs.h"
#include "run/run_driver.h"
#include "run/state.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

const char* const kExamples[] = {"vienna", "manaus", "cairo", "capetown", "fairbanks", "pontianak", "summit"};

struct LoadedSite {
  std::string file;
  std::unique_ptr<State> state;
};

// The example sites as the input data file reader loads them.
std::vector<LoadedSite> exampleSites() {
  std::vector<LoadedSite> sites;
  HeadlessShell shell;
  for (const char* name : kExamples) {
    LoadedSite site{std::string(ORVALIS_EXAMPLES_DIR) + "/" + name + ".dat", std::make_unique<State>()};
    site.state->BATCH_MODE = true;
    site.state->IFILE = site.file;
    site.state->INFILE = BoundFile{site.file, true};
    ImportArray(*site.state, shell, shell);
    sites.push_back(std::move(site));
  }
  return sites;
}

// A site table of the sites, each value as the input data file writes it; a
// series not provided is left empty. times repeats the list.
std::string tableOf(const std::vector<LoadedSite>& sites, int times = 1) {
  std::string text = "station,name,lat,lon,elev,cloud";
  for (const char* series : {"mt", "mxt", "mnt", "mpr", "mr", "mrh"})
    for (int m = 1; m <= 12; ++m) text += std::string(",") + series + std::to_string(m);
  text += "\r\n";
  for (int t = 0; t < times; ++t)
    for (const LoadedSite& site : sites) {
      const State& s = *site.state;
      text += fs::path(site.file).stem().string() + ",";
      AppendCsvField(text, s.SITENAME);
      text += "," + fixed(s.LAT, 0, 1) + "," + fixed(s.LON, 0, 1) + "," + fixed(s.ELEV, 0, 0) + ",0.4";
      const std::pair<const Monthly*, double> series[] = {
          {&s.MT, 0},         {&s.MXT, s.ABSTEMPDATA}, {&s.MNT, s.ABSTEMPDATA}, {&s.MPR, s.PRECIPDATA},
          {&s.MR, s.RADDATA}, {&s.MRH, s.RHDATA}};
      for (const auto& [values, flag] : series)
        for (int m = 1; m <= 12; ++m) text += notProvided(flag) ? "," : "," + fixed((*values)[m], 0, 1);
      text += "\r\n";
    }
  return text;
}

TableOptions options(std::string input, std::string output, std::string reportsDir = "", int jobs = 1) {
  TableOptions o;
  o.input = std::move(input);
  o.output = std::move(output);
  o.reportsDir = std::move(reportsDir);
  o.jobs = jobs;
  return o;
}

// What a batch writes for a site as its first site, with the cloudiness 0.4.
std::string batchReport(const LoadedSite& site) {
  HeadlessShell shell;
  auto s = std::make_unique<State>();
  s->BATCH_MODE = true;
  s->IFILE = site.file;
  s->INFILE = BoundFile{site.file, true};
  ImportArray(*s, shell, shell);
  s->CLOUD = 0.4;
  s->OUTFILE.createInMemory("report");
  RunSite(*s, shell, kReportModels);
  return s->OUTFILE.takeText();
}

std::string withoutListingLine(const std::string& report) {
  const std::size_t at = report.find("Listing of input data from: ");
  return report.substr(0, at) + report.substr(report.find('\n', at) + 1);
}

// The cells of a CSV line without quoted commas.
std::vector<std::string> cellsOf(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  bool quoted = false;
  for (char c : line) {
    if (c == '"')
      quoted = !quoted;
    else if (c == ',' && !quoted)
      cells.push_back(std::exchange(cell, {}));
    else if (c != '\r')
      cell += c;
  }
  cells.push_back(cell);
  return cells;
}

TEST(TableRun, ResultsAndReportsAreWhatTheSitesGiveRunOneByOne) {
  TempDir dir;
  const std::vector<LoadedSite> sites = exampleSites();
  writeFile("sites.csv", tableOf(sites));
  TableOptions o = options("sites.csv", "results.csv", "reports", 2);
  fs::create_directory("reports");
  EXPECT_EQ(RunTable(o, {}).rows, 7);

  std::istringstream results(readFile("results.csv"));
  std::string line;
  std::getline(results, line);
  const std::vector<std::string> header = cellsOf(line);
  ASSERT_EQ(header[0], "station");
  ASSERT_EQ(header[1], "name");
  for (std::size_t i = 0; i < sites.size(); ++i) {
    SCOPED_TRACE(kExamples[i]);
    // The report: a batch's for the site, but for the line that names its source.
    const std::string report = readFile("reports/" + std::to_string(i + 1) + ".out");
    EXPECT_EQ(withoutListingLine(report), withoutListingLine(batchReport(sites[i])));
    EXPECT_THAT(report, HasSubstr("Listing of input data from: sites.csv, row " + std::to_string(i + 1) + "\r\n"));

    // The results: each field as the site's own run gives it, and each class
    // as its report names it.
    SiteRecord m = *sites[i].state;
    m.CLOUD = 0.4;
    const SiteResult r = ComputeSite(m, *sites[i].state, kAllModels);
    std::getline(results, line);
    const std::vector<std::string> cells = cellsOf(line);
    ASSERT_EQ(cells.size(), header.size());
    EXPECT_EQ(cells[1], sites[i].state->SITENAME);
    // The position, where the results of grid cells join the map.
    ASSERT_EQ(std::vector<std::string>(header.begin() + 2, header.begin() + 5),
              (std::vector<std::string>{"lat", "lon", "elev"}));
    for (const auto& [c, value] : {std::pair{2, m.LAT}, {3, m.LON}, {4, m.ELEV}}) {
      std::string expected;
      AppendNumber(expected, value);
      EXPECT_EQ(cells[static_cast<std::size_t>(c)], expected) << header[static_cast<std::size_t>(c)];
    }
    for (std::size_t c = 5; c < header.size(); ++c) {
      const auto f = std::find_if(OutputFields().begin(), OutputFields().end(),
                                  [&](const OutputField& field) { return field.name == header[c]; });
      ASSERT_NE(f, OutputFields().end()) << header[c];
      std::string expected;
      if (HasValue(*f, r)) {
        if (f->kind == OutputKind::Number)
          AppendNumber(expected, f->number(r));
        else
          expected = f->text(r);
      }
      EXPECT_EQ(cells[c], expected) << header[c];
      // The report holds the sections of a batch's: the Koeppen-Geiger
      // classes are in the results alone.
      const bool reported = f->entry == kStatisticsEntry || kReportModels[static_cast<std::size_t>(f->entry)];
      if (f->kind == OutputKind::Class && !expected.empty() && reported) {
        EXPECT_THAT(report, HasSubstr(expected)) << header[c];
      }
    }
  }
}

TEST(TableRun, OneOrTwoThreadsWriteTheSameFiles) {
  TempDir dir;
  writeFile("sites.csv", tableOf(exampleSites(), 80));  // 560 rows: several blocks
  std::string previous;
  for (int jobs : {1, 2}) {
    const std::string reports = "reports" + std::to_string(jobs);
    fs::create_directory(reports);
    for (const char* output : {"results.csv", "results.jsonl"}) {
      TableOptions o = options("sites.csv", output, reports, jobs);
      o.overwrite = true;  // the second output's run writes the same reports again
      EXPECT_EQ(RunTable(o, {}).rows, 560);
    }
    const std::string files = readFile("results.csv") + readFile("results.jsonl");
    if (!previous.empty()) {
      EXPECT_EQ(files, previous);
    }
    previous = files;
  }
  for (int row : {1, 257, 560})
    EXPECT_EQ(readFile("reports1/" + std::to_string(row) + ".out"),
              readFile("reports2/" + std::to_string(row) + ".out"));
  // JSON Lines: the same fields, a missing value as null.
  std::istringstream json(readFile("results.jsonl"));
  std::string first;
  std::getline(json, first);
  EXPECT_THAT(first, HasSubstr("{\"station\":\"vienna\",\"name\":\"Vienna Hohe Warte, Austria\","));
  EXPECT_THAT(first, HasSubstr(",\"koeppen_original\":\"Cfb\","));
  std::string summit;
  for (int i = 0; i < 6; ++i) std::getline(json, summit);
  EXPECT_THAT(summit, HasSubstr("\"annual_precipitation\":null"));
  EXPECT_THAT(summit, HasSubstr("\"budyko_thermal_zone\":null"));
}

TEST(TableRun, ModelsCanBeChosen) {
  TempDir dir;
  writeFile("sites.csv", tableOf(exampleSites()));
  TableOptions o = options("sites.csv", "results.csv");
  o.models = {false, false, true, false, false, false};
  RunTable(o, {});
  const std::string header = readFile("results.csv").substr(0, readFile("results.csv").find('\r'));
  EXPECT_THAT(header, HasSubstr("koeppen_original"));
  EXPECT_THAT(header, HasSubstr("mean_temperature"));
  EXPECT_EQ(header.find("holdridge"), std::string::npos);
  EXPECT_EQ(header.find("woodward"), std::string::npos);
}

// A bad row ends the run at itself: the rows before it keep their reports,
// and no results file (nor a temporary one) is left.
TEST(TableRun, ABadRowLeavesNoResultsAndEveryEarlierReportWhole) {
  TempDir dir;
  std::string text = tableOf(exampleSites(), 60);  // 420 rows
  std::size_t at = 0;
  for (int line = 0; line < 301; ++line) at = text.find('\n', at) + 1;  // the start of row 301
  text.insert(text.find(",0.4,", at) + 1, "x");                         // its cloudiness is no number
  writeFile("sites.csv", text);
  fs::create_directory("reports");
  for (int jobs : {1, 2}) {
    TableOptions o = options("sites.csv", "results.csv", "reports", jobs);
    o.overwrite = true;  // the second run writes the same reports again
    try {
      RunTable(o, {});
      ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
      EXPECT_THAT(e.what(), HasSubstr("sites.csv, row 301 (line 302), column cloud: \"x0.4\" is not a number"));
    }
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(".")) left.push_back(e.path().filename().string());
    EXPECT_THAT(left, ::testing::UnorderedElementsAre("sites.csv", "reports")) << jobs;
    EXPECT_THAT(readFile("reports/300.out"), HasSubstr("WOODWARD WATER-BALANCE MODEL:"));
    EXPECT_FALSE(fs::exists("reports/301.out"));
  }
}

TEST(TableRun, AStopLeavesNoResultsAndTheReportsOfTheRowsRunWhole) {
  TempDir dir;
  writeFile("sites.csv", tableOf(exampleSites(), 100));  // 700 rows
  fs::create_directory("reports");
  int asked = 0;
  TableHooks hooks;
  hooks.stopRequested = [&] { return ++asked > 1; };  // one block, then stop
  TableOptions o = options("sites.csv", "results.csv", "reports", 2);
  const TableResult r = RunTable(o, hooks);
  EXPECT_TRUE(r.stopped);
  EXPECT_GT(r.rows, 0);
  EXPECT_LT(r.rows, 700);
  EXPECT_FALSE(fs::exists("results.csv"));
  for (long row = 1; row <= r.rows; ++row)
    ASSERT_THAT(readFile("reports/" + std::to_string(row) + ".out"), HasSubstr("WOODWARD WATER-BALANCE MODEL:")) << row;
  EXPECT_FALSE(fs::exists("reports/" + std::to_string(r.rows + 1) + ".out"));
}

// A painter that draws nothing worth seeing, for the files of --charts.
class BlankPainter final : public ChartPainter {
 public:
  std::string png(const SiteRecord&, const DataFlags&) override { return "png"; }
};

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Every way a table's outputs could destroy its input, each other, or a file
// that a planted link names, refused before any row runs; the folder of
// reports made when missing, locked for the run, and its earlier reports
// kept unless the run is told to replace them.
TEST(TableRun, NoOutputReplacesAnInputAnotherOutputOrWhatALinkNames) {
  struct Row {
    const char* what;
    std::function<void(TableOptions&)> set;  // after the default: sites.csv into results.csv, reports in rep
    const char* error;                       // nothing: the run succeeds
  };
  const Row rows[] = {
      {"the site table among the reports",
       [](TableOptions& o) {
         fs::copy_file("sites.csv", "rep/1.out");
         o.input = "rep/1.out";
       },
       "rep/1.out: the reports (N.out) in rep would replace the site table"},
      {"the results named like the first report", [](TableOptions& o) { o.output = "rep/1.out"; },
       "rep/1.out: the results would be replaced by one of the reports (N.out) in rep"},
      {"the results over the table in another spelling", [](TableOptions& o) { o.output = "./sites.csv"; },
       "./sites.csv: the results would replace the site table sites.csv"},
      {"the site table among the charts",
       [](TableOptions& o) {
         fs::create_directory("charts");
         fs::copy_file("sites.csv", "charts/3_Holdridge.png");
         o.input = "charts/3_Holdridge.png";
         o.chartsDir = "charts";
       },
       "the chart images (N.png) in charts would replace the site table"},
      {"an earlier run's report", [](TableOptions&) { writeFile("rep/5.out", "an earlier report"); },
       "rep/5.out: the reports folder holds a report of an earlier run; give --overwrite to replace them"},
      {"an earlier run's reports replaced when asked",
       [](TableOptions& o) {
         writeFile("rep/5.out", "an earlier report");
         o.overwrite = true;
       },
       nullptr},
      {"a link planted among the reports", [](TableOptions&) { fs::create_symlink("../victim.txt", "rep/2.out"); },
       "rep/2.out: is a symbolic link"},
      {"a link planted among the reports to replace",
       [](TableOptions& o) {
         fs::create_symlink("../victim.txt", "rep/2.out");
         o.overwrite = true;
       },
       "rep/2.out: is a symbolic link"},
      {"a link planted among the charts",
       [](TableOptions& o) {
         fs::create_directory("charts");
         fs::create_symlink("../victim.txt", "charts/4.png");
         o.chartsDir = "charts";
       },
       "charts/4.png: is a symbolic link"},
      {"a link at the results",
       [](TableOptions&) {
         fs::remove("results.csv");
         fs::create_symlink("victim.txt", "results.csv");
       },
       nullptr},
      {"a second run into the reports folder", [](TableOptions&) {}, "rep: another run is writing reports"},
      {"a folder of reports under a file", [](TableOptions& o) { o.reportsDir = "sites.csv/rep"; },
       "sites.csv/rep: cannot create the folder for the reports (Not a directory)"},
      {"a folder of reports to make", [](TableOptions& o) { o.reportsDir = "new/rep"; }, nullptr},
  };
  const std::string table = tableOf(exampleSites());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    writeFile("sites.csv", table);
    writeFile("victim.txt", "what a link names");
    fs::create_directory("rep");
    TableOptions o = options("sites.csv", "results.csv", "rep", 2);
    row.set(o);
    const std::string input = readFile(o.input);
    const std::vector<std::string> before = filesIn("rep");
    std::optional<FolderLock> otherRun;
    if (std::string_view(row.what) == "a second run into the reports folder") otherRun.emplace("rep", "reports");
    TableHooks hooks;
    hooks.newPainter = [] { return std::make_unique<BlankPainter>(); };
    try {
      EXPECT_EQ(RunTable(o, hooks).rows, 7);
      EXPECT_EQ(row.error, nullptr) << "the run succeeded";
      EXPECT_FALSE(fs::is_symlink(fs::symlink_status(o.output)));
      EXPECT_THAT(readFile(o.output), HasSubstr("Vienna"));
      for (int r = 1; r <= 7; ++r)
        EXPECT_THAT(readFile(o.reportsDir + "/" + std::to_string(r) + ".out"), HasSubstr("Listing of input data"));
    } catch (const IoError& e) {
      ASSERT_NE(row.error, nullptr) << e.what();
      EXPECT_THAT(e.what(), HasSubstr(row.error));
      // Refused before any work: nothing written anywhere.
      EXPECT_FALSE(fs::exists(o.output) && o.output != "./sites.csv");
      EXPECT_EQ(filesIn("rep"), before);
    }
    EXPECT_EQ(readFile(o.input), input);
    EXPECT_EQ(readFile("victim.txt"), "what a link names");
    for (const std::string& name : filesIn(".")) EXPECT_EQ(name.find(".partial-"), std::string::npos) << name;
  }
}

// A killed run leaves its results and reports under temporary names only;
// the next run into those folders removes them.
TEST(TableRun, TheNextRunRemovesTheTemporaryFilesOfAKilledOne) {
  TempDir dir;
  writeFile("sites.csv", tableOf(exampleSites()));
  const pid_t killed = ::fork();
  if (killed == 0) ::_exit(0);
  ::waitpid(killed, nullptr, 0);
  const std::string pid = std::to_string(killed);
  fs::create_directory("rep");
  const std::vector<std::string> leftovers = {"results.csv.partial-" + pid + "-q1W2e3",
                                              "rep/4.out.partial-" + pid + "-r4T5y6", "results.csv.partial-" + pid};
  for (const std::string& name : leftovers) writeFile(name, "half a file");
  RunTable(options("sites.csv", "results.csv", "rep"), {});
  for (const std::string& name : leftovers) EXPECT_FALSE(fs::exists(name)) << name;
  EXPECT_EQ(filesIn("rep").size(), 7u);
}

}  // namespace
}  // namespace orvalis
