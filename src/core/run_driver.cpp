#include "core/run_driver.h"

#include <array>
#include <span>

#include "core/errors.h"
#include "core/format.h"
#include "core/report.h"
#include "core/shell.h"
#include "core/state.h"
#include "core/stats.h"
#include "data/file_selection.h"
#include "data/input_file.h"

namespace orvalis {

namespace {

using ModelRoutine = void (*)(State&, ReportFile&, ProgressLog&);

struct ModelRow {
  ModelRoutine routine;
  const char* title;   // the model's own section title, trailing blank included
  const char* notice;  // first line of the skip notice
};

enum class SkipFlush { AfterEach, AfterFirst, BeforeAndAfter };

struct Entry {
  ModelEntry id;
  bool (*runs)(const State&);
  std::span<const ModelRow> models;
  SkipFlush flush;
};

bool has(double flag) { return !notProvided(flag); }

constexpr ModelRow kBudyko[] = {
    {Budyko, "RESULTS OF BUDYKO WATER- AND ENERGY-BALANCE MODEL: ",
     "The minimum data requirements for the Budyko model"}};
constexpr ModelRow kHoldridge[] = {
    {Holdridge, "RESULTS OF HOLDRIDGE LIFE-ZONE CLASSIFICATION: ",
     "The minimum data requirements for the Holdridge classification"}};
constexpr ModelRow kKoeppen[] = {
    {Koeppen, "RESULTS OF KOEPPEN CLIMATE CLASSIFICATION: ",
     "The minimum data requirements for the Koeppen classification"}};
constexpr ModelRow kLiethWhittaker[] = {
    {LiethWhittaker, "RESULTS OF LIETH-WHITTAKER MODEL: ",
     "The minimum data requirements for the Lieth-Whittaker model"}};
// The water balance runs first: the other four read what it computes.
constexpr ModelRow kThornthwaite[] = {
    {Thornthwaite, "RESULTS OF THORNTHWAITE 1948 CLIMATE CLASSIFICATION: ",
     "The minimum data requirements for the Thornthwaite classification"},
    {Thornthwaite_Biome, "RESULTS OF THE BIOME MODEL: ", "The minimum data requirements for the BIOME model"},
    {Thornthwaite_Ecosieve, "RESULTS OF THE ECOSIEVE MODEL: ",
     "The minimum data requirements for the ECOSIEVE model"},
    {Thornthwaite_MatherYoshioka, "RESULTS OF MATHER-YOSHIOKA WATER-BALANCE MODEL: ",
     "The minimum data requirements for the Mather-Yoshioka model"},
    {Thornthwaite_Stephenson, "RESULTS OF STEPHENSON WATER-BALANCE MODEL: ",
     "The minimum data requirements for the Stephenson model"}};
constexpr ModelRow kWoodward[] = {
    {Woodward, "LISTING OF OUTPUT FROM WOODWARD WATER-BALANCE MODEL:",
     "The minimum data requirements for the Woodward model"}};

// The model table, in run order.
const std::array<Entry, kModelEntryCount> kModelTable{{
    // 1. Budyko needs humidity and precipitation.
    {ModelEntry::Budyko, [](const State& s) { return has(s.RHDATA) && has(s.PRECIPDATA); }, kBudyko,
     SkipFlush::AfterEach},
    // 2. Holdridge needs the absolute temperatures and precipitation.
    {ModelEntry::Holdridge, [](const State& s) { return has(s.ABSTEMPDATA) && has(s.PRECIPDATA); }, kHoldridge,
     SkipFlush::AfterEach},
    // 3. Koeppen needs precipitation, unless the warmest month is at most 11.0 degrees.
    {ModelEntry::Koeppen, [](const State& s) { return has(s.PRECIPDATA) || s.MAXAVGTEMP <= 11.0; }, kKoeppen,
     SkipFlush::AfterEach},
    // 4. Lieth-Whittaker needs precipitation.
    {ModelEntry::LiethWhittaker, [](const State& s) { return has(s.PRECIPDATA); }, kLiethWhittaker,
     SkipFlush::AfterEach},
    // 5. The Thornthwaite group needs precipitation; its five models always run together.
    {ModelEntry::Thornthwaite, [](const State& s) { return has(s.PRECIPDATA); }, kThornthwaite,
     SkipFlush::AfterFirst},
    // 6. Woodward needs the absolute temperatures, humidity and precipitation.
    {ModelEntry::Woodward,
     [](const State& s) { return has(s.ABSTEMPDATA) && has(s.RHDATA) && has(s.PRECIPDATA); }, kWoodward,
     SkipFlush::BeforeAndAfter},
}};

void writeSkipBlocks(State& s, const Entry& entry) {
  ReportFile& out = s.OUTFILE;
  if (entry.flush == SkipFlush::BeforeAndAfter) out.reopen();
  bool first = true;
  for (const ModelRow& row : entry.models) {
    out.sectionHeader(row.title);
    if (entry.id == ModelEntry::Holdridge && s.BATCH_MODE)
      out.line("The minimum data requirements for the Holdridge model");
    else
      out.line(row.notice);
    out.line("are not available for this site.");
    if (entry.flush != SkipFlush::AfterFirst || first) out.reopen();
    first = false;
  }
}

void handleEntry(State& s, Shell& shell, const Entry& entry) {
  if (entry.runs(s)) {
    for (const ModelRow& row : entry.models) row.routine(s, s.OUTFILE, shell);
  } else {
    writeSkipBlocks(s, entry);
  }
}

void finishRun(Shell& shell) {
  shell.addProgress(" ");
  shell.addProgress("We're done!");
}

// Reads the next line of the batch file; false at its end.
bool nextBatchLine(State& s, std::string& line) {
  BatchFile& f = s.INITFILE;
  if (!std::getline(f.stream, line)) return false;
  ++f.linesRead;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool batchAtEnd(State& s) {
  return !s.INITFILE.isOpen() || s.INITFILE.stream.peek() == std::char_traits<char>::eof();
}

class BatchGroup {
 public:
  BatchGroup(State& s, int group) : s_(s), group_(group) {}

  // Line n (1..4) of the group; a missing or empty file line is an error.
  std::string fileLine(int n, const char* role) {
    std::string line;
    if (!nextBatchLine(s_, line))
      fail("the batch file ends inside the group: line " + std::to_string(n) + " (" + role + ") is missing");
    if (line.empty()) fail("the line names no " + std::string(role));
    return line;
  }

  double cloudLine() {
    std::string line;
    if (!nextBatchLine(s_, line))
      fail("the batch file ends inside the group: line 4 (the cloudiness) is missing");
    double cloud = 0;
    if (!parseLeadingDecimal(line, cloud)) fail("\"" + line + "\" is not a cloudiness (a number from 0 to 1)");
    return cloud;
  }

  [[noreturn]] void fail(const std::string& what) const { throw BatchError(where() + ": " + what); }

  std::string where() const {
    return s_.INIFILE + ", group " + std::to_string(group_) + " (line " + std::to_string(s_.INITFILE.linesRead) +
           ")";
  }

 private:
  State& s_;
  int group_;
};

}  // namespace

std::string BatchPath(const std::string& folder, const std::string& line) {
  std::string joined = folder + line;
#ifndef _WIN32
  for (char& c : joined)
    if (c == '\\') c = '/';
#endif
  return joined;
}

void OpenBatchFile(State& s, const std::string& name) {
  if (s.INITFILE.isOpen()) s.INITFILE.stream.close();
  s.INITFILE.stream.clear();
  s.INITFILE.stream.open(name, std::ios::binary);
  if (!s.INITFILE.stream) throw IoError(describeSystemError(name, "cannot open the batch file"));
  s.INIFILE = name;
  s.INITFILE.name = name;
  s.INITFILE.linesRead = 0;
  s.BATCH_MODE = true;
}

void RunInteractive(State& s, Shell& shell, bool makeReviewCopy) {
  shell.clearProgress();
  MakeOutputFile(s);
  MonthlyData(s, s.OUTFILE, shell);
  for (const Entry& entry : kModelTable)
    if (shell.modelBoxTicked(entry.id)) handleEntry(s, shell, entry);
  finishRun(shell);
  Close1Click(s, shell);
  if (makeReviewCopy) MakePrintFile(s);
  s.BATCH_MODE = false;
}

namespace {

// The number of site groups left in the batch file, a group being four lines
// (a last incomplete group counts, since the run will try it).
int countGroupsLeft(BatchFile& f) {
  if (!f.isOpen()) return 0;
  const auto start = f.stream.tellg();
  int lines = 0;
  std::string line;
  while (std::getline(f.stream, line)) ++lines;
  f.stream.clear();
  f.stream.seekg(start);
  return (lines + 3) / 4;
}

}  // namespace

BatchResult RunBatch(State& s, Shell& shell) {
  BatchResult result;
  result.sitesListed = countGroupsLeft(s.INITFILE);
  shell.clearProgress();
  shell.addProgress("Running in batch mode.");
  shell.addProgress("Now running models for site:");
  int group = 0;
  while (!batchAtEnd(s)) {
    BatchGroup g(s, ++group);
    try {
      s.IFILE = BatchPath(s.ORVALISPATH, g.fileLine(1, "input data file"));
      s.INFILE = BoundFile{s.IFILE, true};
      ImportArray(s, shell);
      shell.addProgress(s.SITENAME);
      s.OFILE = BatchPath(s.ORVALISPATH, g.fileLine(2, "output file"));
      s.OUTFILE.create(s.OFILE);
      s.GFILE = BatchPath(s.ORVALISPATH, g.fileLine(3, "chart image file"));
      shell.saveBatchChart(s, s.GFILE);
      s.CLOUD = g.cloudLine();
      MakeOutputFile(s);
      MonthlyData(s, s.OUTFILE, shell);
      for (const Entry& entry : kModelTable) handleEntry(s, shell, entry);
      Close1Click(s, shell);
    } catch (const BatchError&) {
      throw;
    } catch (const std::exception& e) {
      throw BatchError(g.where() + ": " + e.what());
    }
    result.sitesDone = group;
    if (!batchAtEnd(s) && !shell.batchProgress(result.sitesDone, result.sitesListed)) {
      result.cancelled = true;
      shell.addProgress(" ");
      shell.addProgress("Batch run cancelled after site " + std::to_string(result.sitesDone) + " of " +
                        std::to_string(result.sitesListed) + ".");
      break;
    }
  }
  if (!result.cancelled) finishRun(shell);
  s.INITFILE.stream.close();
  s.BATCH_MODE = false;
  return result;
}

void ExecuteButtonClick(State& s, Shell& shell) {
  if (s.BATCH_MODE)
    RunBatch(s, shell);
  else
    RunInteractive(s, shell, true);
}

}  // namespace orvalis
