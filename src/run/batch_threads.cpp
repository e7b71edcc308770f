#include "run/batch_threads.h"

#include <oneapi/tbb/enumerable_thread_specific.h>

#include <exception>
#include <memory>
#include <new>
#include <stdexcept>

#include "core/errors.h"
#include "core/files.h"
#include "core/progress_log.h"
#include "data/batch_file.h"
#include "data/input_file.h"
#include "run/compute_site.h"
#include "run/ordered_pipeline.h"
#include "run/state.h"

namespace orvalis {

namespace {

// One site of the batch on its way through the threads.
struct Site {
  int group = 0;
  int inputLine = 0, reportLine = 0, imageLine = 0;
  std::string where;  // "sites.ini, group 2", for messages
  std::string input, report, image;
  SiteRecord record;
  DataFlags flags;
  SiteResult result;
  std::string reportText, png;
  // An error of this group: raised when the sites before it are written.
  std::exception_ptr error;
  int errorLine = 0;
};

[[noreturn]] void failAt(const Site& site, int line, const std::string& what) {
  throw BatchError(site.where + " (line " + std::to_string(line) + "): " + what);
}

// Keeps the first error of a site with the line of the batch file it concerns.
template <class F>
void keepError(Site& site, int line, F&& f) {
  if (site.error) return;
  try {
    f();
  } catch (const std::bad_alloc&) {
    site.error = std::make_exception_ptr(std::runtime_error("out of memory"));
    site.errorLine = line;
  } catch (const std::exception&) {
    site.error = std::current_exception();
    site.errorLine = line;
  }
}

}  // namespace

BatchResult RunBatchOnThreads(State& s, int jobs, const BatchHooks& hooks) {
  ProgressLog& log = hooks.log;
  const ChartPainterFactory& newPainter = hooks.newPainter;
  const auto stopRequested = [&] { return hooks.stopRequested && hooks.stopRequested(); };
  const auto goOn = [&](int sitesDone, int sitesListed) {
    return !hooks.batchProgress || hooks.batchProgress(sitesDone, sitesListed);
  };
  const BatchListing listing = ListRestOfBatch(s);
  BatchResult result = StartBatch(log, listing);

  oneapi::tbb::enumerable_thread_specific<std::unique_ptr<ChartPainter>> painters;
  int group = 0;
  bool stopping = false;  // a stop or cancel: write no further
  OrderedStages<Site> stages;
  // Read and check each group of the batch file; a bad group ends the batch
  // once the sites before it are written.
  stages.read = [&]() -> std::unique_ptr<Site> {
    if (stopping || BatchAtEnd(s.INITFILE)) return nullptr;
    if (stopRequested()) {
      stopping = true;
      return nullptr;
    }
    auto site = std::make_unique<Site>();
    site->group = ++group;
    site->where = s.INIFILE + ", group " + std::to_string(group);
    BatchGroup g(s, group);
    g.read(listing);
    site->input = g.input();
    site->report = g.report();
    site->image = g.image();
    site->inputLine = g.inputLine();
    site->reportLine = g.reportLine();
    site->imageLine = g.imageLine();
    site->record.CLOUD = g.cloud();
    return site;
  };
  // Read each site's input data file and compute the site on its own.
  stages.work = [&](Site& site) {
    keepError(site, site.inputLine, [&] {
      const double cloud = site.record.CLOUD;
      ImportData numbers{};
      ReadInputDataFile(site.input, site.record, site.flags, numbers);
      site.record.CLOUD = cloud;
    });
    keepError(site, site.imageLine, [&] { site.result = ComputeSite(site.record, site.flags, kAllModels); });
  };
  // Pass on what each site inherits from the sites before it.
  stages.inOrder = [&](Site& site) {
    if (!site.error) s.carry.passOn(site.result);
  };
  // Write each site's report in memory and draw its image.
  stages.finish = [&](Site& site) {
    keepError(site, site.imageLine, [&] {
      site.reportText = SiteReport(site.record, site.flags, site.result, site.input, site.report, kAllModels);
      if (newPainter) {
        std::unique_ptr<ChartPainter>& painter = painters.local();
        if (!painter) painter = newPainter();
        site.png = painter->png(site.record, site.flags);
      }
    });
  };
  // Write each site's files, in the order of the batch.
  stages.write = [&](Site& site) {
    // After a stop the sites under way are dropped, as a run on one thread
    // would never have started them.
    if (stopping) return false;
    int line = site.errorLine;
    try {
      if (site.error && site.errorLine == site.inputLine) std::rethrow_exception(site.error);
      log.addProgress(site.record.SITENAME);
      line = site.reportLine;
      ReportFile out;
      out.createStaged(site.report);
      line = site.imageLine;
      if (site.error) std::rethrow_exception(site.error);
      if (newPainter) WriteWholeFile(site.image, site.png, "chart image", {.sync = false});
      line = site.reportLine;
      out.text(site.reportText);
      out.close();
    } catch (const std::exception& e) {
      failAt(site, line, e.what());
    }
    result.sitesDone = site.group;
    if (site.group < result.sitesListed && (!goOn(result.sitesDone, result.sitesListed) || stopRequested()))
      stopping = true;
    return true;
  };
  RunOrdered(jobs, 4, stages);
  result.cancelled = stopping && result.sitesDone < result.sitesListed;
  EndBatch(s, log, result);
  return result;
}

}  // namespace orvalis
