#include "run/run_driver.h"

#include <array>
#include <new>
#include <span>
#include <string_view>

#include "core/errors.h"
#include "core/format.h"
#include "core/report.h"
#include "core/shell.h"
#include "core/stats.h"
#include "data/file_selection.h"
#include "data/input_file.h"
#include "run/model_inputs.h"
#include "run/state.h"

namespace orvalis {

namespace {

// --- Where each result goes in the state -----------------------------------

template <class Result>
void store(State& s, const Result& r) {
  static_cast<Result&>(s) = r;
}
void store(State& s, const BudykoResult& r) {
  static_cast<BudykoResult&>(s) = r;
  s.MOISTREG = r.moistureClass;
}
void store(State& s, const ThornthwaiteResult& r) {
  static_cast<ThornthwaiteResult&>(s) = r;
  s.MOISTREG = r.moistureRegion;
}

// One model of a run: gather its inputs, compute, tell the progress, store
// the result and write the section.
template <auto Gather, auto Compute, auto Log, auto Write>
void runModel(State& s, ReportFile& out, ProgressLog& log) {
  const auto in = Gather(s);
  const auto result = Compute(in);
  Log(log, s.SITENAME, in, result);
  store(s, result);
  Write(out, in, result);
}

using ModelRoutine = void (*)(State&, ReportFile&, ProgressLog&);

struct ModelRow {
  const char* name;  // as messages name the model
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
    {"Budyko", runModel<BudykoInputOf, Budyko, LogBudyko, WriteBudyko>,
     "RESULTS OF BUDYKO WATER- AND ENERGY-BALANCE MODEL: ", "The minimum data requirements for the Budyko model"}};
constexpr ModelRow kHoldridge[] = {{"Holdridge", runModel<HoldridgeInputOf, Holdridge, LogHoldridge, WriteHoldridge>,
                                    "RESULTS OF HOLDRIDGE LIFE-ZONE CLASSIFICATION: ",
                                    "The minimum data requirements for the Holdridge classification"}};
constexpr ModelRow kKoeppen[] = {
    {"Koeppen", runModel<KoeppenInputOf, Koeppen, LogKoeppen, WriteKoeppen>,
     "RESULTS OF KOEPPEN CLIMATE CLASSIFICATION: ", "The minimum data requirements for the Koeppen classification"}};
constexpr ModelRow kLiethWhittaker[] = {
    {"Lieth-Whittaker", runModel<LiethWhittakerInputOf, LiethWhittaker, LogLiethWhittaker, WriteLiethWhittaker>,
     "RESULTS OF LIETH-WHITTAKER MODEL: ", "The minimum data requirements for the Lieth-Whittaker model"}};
// The water balance runs first: the other four read what it computes.
constexpr ModelRow kThornthwaite[] = {
    {"Thornthwaite", runModel<ThornthwaiteInputOf, Thornthwaite, LogThornthwaite, WriteThornthwaite>,
     "RESULTS OF THORNTHWAITE 1948 CLIMATE CLASSIFICATION: ",
     "The minimum data requirements for the Thornthwaite classification"},
    {"BIOME", runModel<BiomeInputOf, Biome, LogBiome, WriteBiome>,
     "RESULTS OF THE BIOME MODEL: ", "The minimum data requirements for the BIOME model"},
    {"ecosieve", runModel<EcosieveInputOf, Ecosieve, LogEcosieve, WriteEcosieve>,
     "RESULTS OF THE ECOSIEVE MODEL: ", "The minimum data requirements for the ECOSIEVE model"},
    {"Mather-Yoshioka", runModel<MatherYoshiokaInputOf, MatherYoshioka, LogMatherYoshioka, WriteMatherYoshioka>,
     "RESULTS OF MATHER-YOSHIOKA WATER-BALANCE MODEL: ", "The minimum data requirements for the Mather-Yoshioka model"},
    {"Stephenson", runModel<StephensonInputOf, Stephenson, LogStephenson, WriteStephenson>,
     "RESULTS OF STEPHENSON WATER-BALANCE MODEL: ", "The minimum data requirements for the Stephenson model"}};
constexpr ModelRow kWoodward[] = {
    {"Woodward", runModel<WoodwardInputOf, Woodward, LogWoodward, WriteWoodward>,
     "LISTING OF OUTPUT FROM WOODWARD WATER-BALANCE MODEL:", "The minimum data requirements for the Woodward model"}};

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
    {ModelEntry::Thornthwaite, [](const State& s) { return has(s.PRECIPDATA); }, kThornthwaite, SkipFlush::AfterFirst},
    // 6. Woodward needs the absolute temperatures, humidity and precipitation.
    {ModelEntry::Woodward, [](const State& s) { return has(s.ABSTEMPDATA) && has(s.RHDATA) && has(s.PRECIPDATA); },
     kWoodward, SkipFlush::BeforeAndAfter},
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

// A stop that was asked for (an interrupt of the command line) takes effect
// between two sections, so that the report is whole up to the last one.
void stopIfRequested(const State& s, Shell& shell, const char* section) {
  if (!shell.stopRequested()) return;
  throw RunStopped(std::string("stopped after the ") + section + " section of site " + Quoted(s.SITENAME, 80) +
                   "; its report " + s.OUTFILE.path() + " is incomplete");
}

void finishRun(Shell& shell) {
  shell.addProgress(" ");
  shell.addProgress("We're done!");
}

}  // namespace

void RunSite(State& s, Shell& shell) {
  // The statistics and the models tell their progress only outside batch runs.
  SilentLog silent;
  ProgressLog& log = s.BATCH_MODE ? static_cast<ProgressLog&>(silent) : shell;
  MakeOutputFile(s);
  runModel<StatisticsInputOf, MonthlyData, LogStatistics, WriteStatistics>(s, s.OUTFILE, log);
  const char* done = "statistics";
  for (const Entry& entry : kModelTable) {
    if (!s.BATCH_MODE && !shell.modelBoxTicked(entry.id)) continue;
    stopIfRequested(s, shell, done);
    if (entry.runs(s)) {
      for (const ModelRow& row : entry.models) row.routine(s, s.OUTFILE, log);
    } else {
      writeSkipBlocks(s, entry);
    }
    done = entry.models.back().name;
  }
}

void RunInteractive(State& s, Shell& shell, bool makeReviewCopy) {
  shell.clearProgress();
  RunSite(s, shell);
  finishRun(shell);
  Close1Click(s, shell);
  if (makeReviewCopy) MakePrintFile(s);
  s.BATCH_MODE = false;
}

BatchResult RunBatch(State& s, Shell& shell) {
  BatchResult result;
  const BatchListing listing = ListRestOfBatch(s);
  result.sitesListed = listing.groups;
  shell.clearProgress();
  shell.addProgress("Running in batch mode.");
  shell.addProgress("Now running models for site:");
  int group = 0;
  while (!BatchAtEnd(s.INITFILE)) {
    BatchGroup g(s, ++group);
    g.read(listing);
    int line = g.inputLine();
    try {
      s.IFILE = g.input();
      s.INFILE = BoundFile{s.IFILE, true};
      ImportArray(s, shell);
      shell.addProgress(s.SITENAME);
      line = g.reportLine();
      s.OFILE = g.report();
      s.OUTFILE.create(s.OFILE);
      line = g.imageLine();
      s.GFILE = g.image();
      shell.saveBatchChart(s, s.GFILE);
      s.CLOUD = g.cloud();
      line = g.reportLine();
      RunSite(s, shell);
      Close1Click(s, shell);
    } catch (const RunStopped&) {
      throw;
    } catch (const std::bad_alloc&) {
      g.fail(line, "out of memory");
    } catch (const std::exception& e) {
      g.fail(line, e.what());
    }
    result.sitesDone = group;
    if (!BatchAtEnd(s.INITFILE) && !shell.batchProgress(result.sitesDone, result.sitesListed)) {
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
