#include "run/batch_threads.h"

#include <oneapi/tbb/enumerable_thread_specific.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_pipeline.h>

#include <atomic>
#include <exception>
#include <memory>
#include <new>

#include "core/errors.h"
#include "core/files.h"
#include "core/shell.h"
#include "data/batch_file.h"
#include "data/file_selection.h"
#include "data/input_file.h"
#include "run/model_inputs.h"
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
  // What the site inherits from the sites before it. Of everything a run
  // keeps from site to site, the only value that a later site's computation
  // reads is the Koeppen classification's own result: a method that assigns
  // no class keeps the texts it had, and without precipitation the seasons
  // and borders stay. Every other model computes afresh from its site.
  KoeppenResult koeppen;
  std::string reportText, png;
  // An error of this group: raised when the sites before it are written.
  std::exception_ptr error;
  int errorLine = 0;
};

[[noreturn]] void failAt(const Site& site, int line, const std::string& what) {
  throw BatchError(site.where + " (line " + std::to_string(line) + "): " + what);
}

}  // namespace

BatchResult RunBatchOnThreads(State& s, Shell& shell, int jobs, const ChartPainterFactory& newPainter) {
  BatchResult result;
  const BatchListing listing = ListRestOfBatch(s);
  result.sitesListed = listing.groups;
  shell.clearProgress();
  shell.addProgress("Running in batch mode.");
  shell.addProgress("Now running models for site:");

  // The sites as the batch carries them from one to the next: only what
  // their computations read of each other is kept up to date here.
  auto carried = std::make_unique<SiteModels>();
  oneapi::tbb::enumerable_thread_specific<std::unique_ptr<ChartPainter>> painters;
  oneapi::tbb::global_control threads(oneapi::tbb::global_control::max_allowed_parallelism,
                                      static_cast<std::size_t>(std::max(1, jobs)));
  int group = 0;
  bool failed = false;                // a group failed: read no further
  std::atomic<bool> stopping{false};  // a stop or cancel: write no further
  // A failure while writing ends the batch there. It is thrown once the
  // pipeline has run dry rather than out of it: an exception through the
  // pipeline would leave the sites still under way undestroyed.
  std::exception_ptr writeError;
  std::atomic<bool> writeFailed{false};
  // Reading files and formatting reports run on any thread; reading the
  // batch file, passing on what sites inherit and writing the files run one
  // site at a time in the order of the batch.
  oneapi::tbb::parallel_pipeline(
      static_cast<std::size_t>(4 * std::max(1, jobs)),
      // Read and check each group of the batch file.
      oneapi::tbb::make_filter<void, std::shared_ptr<Site>>(
          oneapi::tbb::filter_mode::serial_in_order,
          [&](oneapi::tbb::flow_control& fc) -> std::shared_ptr<Site> {
            if (failed || writeFailed || stopping || BatchAtEnd(s.INITFILE) || shell.stopRequested()) {
              if (!failed && !BatchAtEnd(s.INITFILE)) stopping = true;
              fc.stop();
              return nullptr;
            }
            auto site = std::make_shared<Site>();
            site->group = ++group;
            site->where = s.INIFILE + ", group " + std::to_string(group);
            BatchGroup g(s, group);
            try {
              g.read(listing);
            } catch (const BatchError&) {
              site->error = std::current_exception();
              failed = true;
              return site;
            }
            site->input = g.input();
            site->report = g.report();
            site->image = g.image();
            site->inputLine = g.inputLine();
            site->reportLine = g.reportLine();
            site->imageLine = g.imageLine();
            site->record.CLOUD = g.cloud();
            return site;
          }) &
          // Read each site's input data file.
          oneapi::tbb::make_filter<std::shared_ptr<Site>, std::shared_ptr<Site>>(
              oneapi::tbb::filter_mode::parallel,
              [&](std::shared_ptr<Site> site) {
                if (site->error) return site;
                try {
                  const double cloud = site->record.CLOUD;
                  ImportData numbers{};
                  ReadInputDataFile(site->input, site->record, site->flags, numbers);
                  site->record.CLOUD = cloud;
                } catch (const std::bad_alloc&) {
                  site->error = std::make_exception_ptr(std::runtime_error("out of memory"));
                  site->errorLine = site->inputLine;
                } catch (const std::exception&) {
                  site->error = std::current_exception();
                  site->errorLine = site->inputLine;
                }
                return site;
              }) &
          // Pass on what each site inherits from the sites before it.
          oneapi::tbb::make_filter<std::shared_ptr<Site>,
                                   std::shared_ptr<Site>>(oneapi::tbb::filter_mode::serial_in_order,
                                                          [&](std::shared_ptr<Site> site) {
                                                            if (site->error) return site;
                                                            SiteModels& c = *carried;
                                                            site->koeppen = c;
                                                            static_cast<SiteRecord&>(c) = site->record;
                                                            static_cast<DataFlags&>(c) = site->flags;
                                                            StoreResult(c, MonthlyData(StatisticsInputOf(c)));
                                                            if (EntryHasData(ModelEntry::Koeppen, c, c))
                                                              StoreResult(c, Koeppen(KoeppenInputOf(c)));
                                                            return site;
                                                          }) &
          // Run each site with its report in memory and draw its image.
          oneapi::tbb::make_filter<std::shared_ptr<Site>,
                                   std::shared_ptr<Site>>(oneapi::tbb::filter_mode::parallel,
                                                          [&](std::shared_ptr<Site> site) {
                                                            if (site->error) return site;
                                                            try {
                                                              auto run = std::make_unique<State>();
                                                              State& r = *run;
                                                              static_cast<SiteRecord&>(r) = site->record;
                                                              static_cast<DataFlags&>(r) = site->flags;
                                                              static_cast<KoeppenResult&>(r) = site->koeppen;
                                                              r.BATCH_MODE = true;
                                                              r.IFILE = site->input;
                                                              r.OFILE = site->report;
                                                              r.OUTFILE.createInMemory(site->report);
                                                              HeadlessShell quiet;
                                                              RunSite(r, quiet, kAllModels);
                                                              site->reportText = r.OUTFILE.takeText();
                                                              if (newPainter) {
                                                                std::unique_ptr<ChartPainter>& painter =
                                                                    painters.local();
                                                                if (!painter) painter = newPainter();
                                                                site->png = painter->png(site->record, site->flags);
                                                              }
                                                            } catch (const std::exception&) {
                                                              site->error = std::current_exception();
                                                              site->errorLine = site->imageLine;
                                                            }
                                                            return site;
                                                          }) &
          // Write each site's files.
          oneapi::tbb::make_filter<std::shared_ptr<Site>, void>(
              oneapi::tbb::filter_mode::serial_in_order, [&](std::shared_ptr<Site> site) {
                // After a stop the sites under way are dropped, as a run on
                // one thread would never have started them.
                if (stopping || writeError) return;
                try {
                  if (site->error && site->errorLine == 0) std::rethrow_exception(site->error);
                  int line = site->errorLine;
                  try {
                    if (site->error && site->errorLine == site->inputLine) std::rethrow_exception(site->error);
                    shell.addProgress(site->record.SITENAME);
                    line = site->reportLine;
                    ReportFile out;
                    out.create(site->report);
                    line = site->imageLine;
                    if (site->error) std::rethrow_exception(site->error);
                    if (newPainter) WriteWholeFile(site->image, site->png, "chart image");
                    line = site->reportLine;
                    out.text(site->reportText);
                    out.close();
                  } catch (const std::exception& e) {
                    failAt(*site, line, e.what());
                  }
                  result.sitesDone = site->group;
                  if (site->group < result.sitesListed &&
                      (!shell.batchProgress(result.sitesDone, result.sitesListed) || shell.stopRequested()))
                    stopping = true;
                } catch (...) {
                  writeError = std::current_exception();
                  writeFailed = true;
                }
              }));
  if (writeError) std::rethrow_exception(writeError);
  result.cancelled = stopping && result.sitesDone < result.sitesListed;
  if (result.cancelled) {
    shell.addProgress(" ");
    shell.addProgress("Batch run cancelled after site " + std::to_string(result.sitesDone) + " of " +
                      std::to_string(result.sitesListed) + ".");
  } else {
    shell.addProgress(" ");
    shell.addProgress("We're done!");
  }
  s.INITFILE.stream.close();
  s.BATCH_MODE = false;
  return result;
}

}  // namespace orvalis
