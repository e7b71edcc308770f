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
#include "run/compute_site.h"
#include "run/site_report.h"
#include "run/model_table.h"
#include "run/state.h"

namespace orvalis {

namespace {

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
  SiteResult r = ComputeSite(s, s, selected);
  s.carry.passOn(r);
  // A stop that was asked for (an interrupt of the command line) takes effect
  // between two sections, so that the report is whole up to the last one.
  const auto stopIfRequested = [&](const char* done) {
    if (!shell.stopRequested()) return;
    throw RunStopped(std::string("stopped after the ") + done + " section of site " + Quoted(s.SITENAME, 80) +
                     "; its report " + s.OUTFILE.path() + " is incomplete");
  };
  // The results are kept before the report is written, as a stop leaves
  // them.
  s.keep(r);
  WriteSiteSections(s.OUTFILE, log, s, s.result, {selected, s.BATCH_MODE, stopIfRequested});
}

std::string SiteReport(const SiteRecord& site, const DataFlags& flags, const SiteResult& result,
                       const std::string& source, const std::string& reportName, const ModelSelection& selected) {
  auto s = std::make_unique<State>();
  static_cast<SiteRecord&>(*s) = site;
  static_cast<DataFlags&>(*s) = flags;
  s->BATCH_MODE = true;
  s->IFILE = source;
  s->OFILE = reportName;
  s->OUTFILE.createInMemory(reportName);
  MakeOutputFile(*s);
  SilentLog silent;
  WriteSiteSections(s->OUTFILE, silent, site, result, {selected, true, nullptr});
  return s->OUTFILE.takeText();
}

std::string SiteReport(const SiteRecord& site, const DataFlags& flags, const std::string& source,
                       const ModelSelection& selected) {
  return SiteReport(site, flags, ComputeSite(site, flags, selected), source, source, selected);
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
