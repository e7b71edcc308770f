#include "run/run_driver.h"

#include <memory>
#include <new>
#include <string_view>

#include "core/errors.h"
#include "core/format.h"
#include "core/report.h"
#include "core/shell.h"
#include "core/stats.h"
#include "data/file_selection.h"
#include "data/input_file.h"
#include "run/model_inputs.h"
#include "run/model_table.h"
#include "run/state.h"

namespace orvalis {

namespace {

void writeSkipBlocks(State& s, const ModelTableEntry& entry) {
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

void RunSite(State& s, Shell& shell, const ModelSelection& selected) {
  // The statistics and the models tell their progress only outside batch runs.
  SilentLog silent;
  ProgressLog& log = s.BATCH_MODE ? static_cast<ProgressLog&>(silent) : shell;
  MakeOutputFile(s);
  const StatisticsInput in = StatisticsInputOf(s);
  StoreResult(s, MonthlyData(in));
  LogStatistics(log, s.SITENAME, in, s);
  WriteStatistics(s.OUTFILE, in, s);
  s.entriesRun = EntriesThatRun(selected, s, s);
  const char* done = "statistics";
  for (const ModelTableEntry& entry : kModelTable) {
    if (!selected[static_cast<std::size_t>(entry.id)]) continue;
    stopIfRequested(s, shell, done);
    if (EntryHasData(entry.id, s, s)) {
      for (const ModelRow& row : entry.models) row.run(s, s.OUTFILE, log);
    } else {
      writeSkipBlocks(s, entry);
    }
    done = entry.models.back().name;
  }
}

std::string SiteReport(const SiteRecord& site, const DataFlags& flags, const std::string& source,
                       const ModelSelection& selected) {
  auto s = std::make_unique<State>();
  static_cast<SiteRecord&>(*s) = site;
  static_cast<DataFlags&>(*s) = flags;
  s->BATCH_MODE = true;
  s->IFILE = source;
  s->OUTFILE.createInMemory(s->IFILE);
  HeadlessShell quiet;
  RunSite(*s, quiet, selected);
  return s->OUTFILE.takeText();
}

void RunInteractive(State& s, Shell& shell, bool makeReviewCopy) {
  shell.clearProgress();
  ModelSelection ticked{};
  for (const ModelTableEntry& entry : kModelTable)
    ticked[static_cast<std::size_t>(entry.id)] = shell.modelBoxTicked(entry.id);
  RunSite(s, shell, ticked);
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
      RunSite(s, shell, kAllModels);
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
