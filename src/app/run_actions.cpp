#include "app/run_actions.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "app/file_selection.h"
#include "app/review_copy.h"
#include "app/shell.h"
#include "app/site_file.h"
#include "core/errors.h"
#include "core/files.h"
#include "data/batch_file.h"
#include "data/input_file.h"
#include "run/batch_threads.h"
#include "run/model_table.h"
#include "run/ordered_pipeline.h"
#include "run/state.h"
#include "run/table_run.h"

namespace orvalis {

namespace {

void finishRun(ProgressLog& log) {
  log.addProgress(" ");
  log.addProgress("We're done!");
}

}  // namespace

void RunInteractive(State& s, Shell& shell, bool makeReviewCopy) {
  shell.clearProgress();
  const ModelSelection ticked = TickedModels(shell);
  RunSite(s, shell, ticked, [&] { return shell.stopRequested(); });
  finishRun(shell);
  Close1Click(s, shell, shell, shell);
  if (makeReviewCopy) MakePrintFile(s);
  s.BATCH_MODE = false;
}

namespace {

// One site of the window's batch: its data shown in the window as it is
// read, its chart drawn there, and its report written section by section, so
// that a stop takes effect between sections.
void RunBatchSiteInWindow(State& s, Shell& shell, const BatchGroup& g) {
  int line = g.inputLine();
  try {
    s.IFILE = g.input();
    s.INFILE = BoundFile{s.IFILE, true};
    ImportArray(s, shell, shell);
    CheckSiteCanRun(s.IFILE, s, s);
    shell.addProgress(s.SITENAME);
    line = g.reportLine();
    s.OFILE = g.report();
    s.OUTFILE.createStaged(s.OFILE);
    line = g.imageLine();
    s.GFILE = g.image();
    shell.saveBatchChart(s, s.GFILE);
    s.CLOUD = g.cloud();
    line = g.reportLine();
    RunSite(s, shell, kReportModels, [&] { return shell.stopRequested(); });
    Close1Click(s, shell, shell, shell);
  } catch (const RunStopped&) {
    // The report, whole up to its last section, keeps what the stop says it holds.
    s.OUTFILE.close();
    throw;
  } catch (const std::bad_alloc&) {
    s.OUTFILE.abandon();
    g.fail(line, "out of memory");
  } catch (const std::exception& e) {
    // The report of a failed site is not left half written.
    s.OUTFILE.abandon();
    g.fail(line, e.what());
  }
}

}  // namespace

BatchResult RunBatch(State& s, Shell& shell) {
  const BatchListing listing = ListRestOfBatch(s);
  BatchResult result = StartBatch(shell, listing);
  int group = 0;
  // The batch engine on the window's thread, one site at a time: the window
  // shows each site as it runs.
  OrderedStages<BatchGroup> stages;
  stages.read = [&] { return NextBatchGroup(s, listing, group); };
  stages.work = [&](BatchGroup& g) { RunBatchSiteInWindow(s, shell, g); };
  stages.write = [&](BatchGroup& g) {
    return BatchGoesOn(result, g.number(), !BatchAtEnd(s.INITFILE),
                       [&](int done, int listed) { return shell.batchProgress(done, listed); });
  };
  RunOrdered(1, 1, stages);
  EndBatch(s, shell, result);
  return result;
}

BatchHooks BatchHooksFor(ProgressLog& log, RunControl& control, ChartPainterFactory newPainter) {
  return BatchHooks{
      log, [&control] { return control.stopRequested(); },
      [&control](int sitesDone, int sitesListed) { return control.batchProgress(sitesDone, sitesListed); },
      std::move(newPainter)};
}

void ExecuteButtonClick(State& s, Shell& shell) {
  if (s.BATCH_MODE) {
    RunBatch(s, shell);
    return;
  }
  // The site as data entry left it or as its file was read: one that cannot
  // run is refused before its report is begun.
  CheckSiteCanRun(s.IFILE, s, s);
  RunInteractive(s, shell, true);
}

void Runsitetable1Click(State& s, ProgressLog& log, FileDialogs& files, RunControl& control) {
  const std::optional<std::string> table = files.chooseFile({FileRole::Table, s.ORVALISPATH, kTableFilter});
  if (!table) return;
  const std::optional<std::string> results = files.chooseFile({FileRole::Results, s.ORVALISPATH, kResultsFilter});
  if (!results) return;
  if (SameFile(*table, *results)) {
    files.showMessage("The results may not replace the site table.  Please choose another name for them.");
    return;
  }
  TableOptions o;
  o.input = *table;
  o.output = *results;
  o.models = o.reportModels = TickedModels(control);
  o.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  o.cloud = s.CLOUD;
  log.clearProgress();
  log.addProgress("Running the site table:");
  log.addProgress(*table);
  TableResult r;
  control.runInBackground("Running the site table",
                          [&](const RunControl::ProgressReport& progress, const RunControl::CancelQuery& cancelled) {
                            TableHooks hooks;
                            hooks.progress = progress;
                            hooks.stopRequested = cancelled;
                            r = RunTable(o, hooks);
                          });
  log.addProgress(" ");
  if (r.stopped) {
    log.addProgress("Site table cancelled after row " + std::to_string(r.rows) + "; no results file was written.");
    return;
  }
  log.addProgress(std::to_string(r.rows) + " sites run; the results are in");
  log.addProgress(*results);
  log.addProgress("We're done!");
}

}  // namespace orvalis
