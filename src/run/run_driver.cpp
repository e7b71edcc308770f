#include "run/run_driver.h"

#include <string_view>

#include "core/errors.h"
#include "core/format.h"
#include "core/report.h"
#include "core/report_file.h"
#include "core/progress_log.h"
#include "core/stats.h"
#include "run/compute_site.h"
#include "run/model_table.h"
#include "run/site_report.h"
#include "run/state.h"

namespace orvalis {

void RunSite(State& s, ProgressLog& log, const ModelSelection& selected, const StopQuery& stopRequested) {
  // The statistics and the models tell their progress only outside batch runs.
  SilentLog silent;
  ProgressLog& shown = s.BATCH_MODE ? static_cast<ProgressLog&>(silent) : log;
  MakeOutputFile(s);
  SiteResult r = ComputeSite(s, s, selected);
  s.carry.passOn(r);
  // A stop that was asked for (an interrupt of the command line) takes effect
  // between two sections, so that the report is whole up to the last one.
  const auto stopIfRequested = [&](const char* done) {
    if (!stopRequested || !stopRequested()) return;
    throw RunStopped(std::string("stopped after the ") + done + " section of site " + Quoted(s.SITENAME, 80) +
                     "; its report " + Shown(s.OUTFILE.path()) + " is incomplete");
  };
  // The results are kept before the report is written, as a stop leaves
  // them.
  s.keep(r);
  WriteSiteSections(s.OUTFILE, shown, s, s.result, {selected, s.BATCH_MODE, stopIfRequested});
}

std::string SiteReport(const SiteRecord& site, const DataFlags& flags, const SiteResult& result,
                       const std::string& source, const std::string& reportName, const ModelSelection& selected) {
  ReportFile out;
  out.createInMemory(reportName);
  WriteReportHeader(out, site, flags, source);
  SilentLog silent;
  WriteSiteSections(out, silent, site, result, {selected, true, nullptr});
  return out.takeText();
}

std::string SiteReport(const SiteRecord& site, const DataFlags& flags, const std::string& source,
                       const ModelSelection& selected) {
  return SiteReport(site, flags, ComputeSite(site, flags, selected), source, source, selected);
}

BatchResult StartBatch(ProgressLog& log, const BatchListing& listing) {
  BatchResult result;
  result.sitesListed = listing.groups;
  log.clearProgress();
  log.addProgress("Running in batch mode.");
  log.addProgress("Now running models for site:");
  return result;
}

void EndBatch(State& s, ProgressLog& log, const BatchResult& result) {
  log.addProgress(" ");
  if (result.cancelled)
    log.addProgress("Batch run cancelled after site " + std::to_string(result.sitesDone) + " of " +
                    std::to_string(result.sitesListed) + ".");
  else
    log.addProgress("We're done!");
  s.INITFILE.stream.close();
  s.BATCH_MODE = false;
}

}  // namespace orvalis
