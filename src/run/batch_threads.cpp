#include "run/batch_threads.h"

#include <oneapi/tbb/enumerable_thread_specific.h>

#include <exception>
#include <memory>
#include <new>
#include <optional>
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

std::unique_ptr<BatchGroup> NextBatchGroup(State& s, const BatchListing& listing, int& group) {
  if (BatchAtEnd(s.INITFILE)) return nullptr;
  auto g = std::make_unique<BatchGroup>(s, ++group);
  g->read(listing);
  return g;
}

bool BatchGoesOn(BatchResult& result, int group, bool more, const std::function<bool(int, int)>& batchProgress) {
  result.sitesDone = group;
  if (!more || !batchProgress || batchProgress(result.sitesDone, result.sitesListed)) return true;
  result.cancelled = true;
  return false;
}

namespace {

// One site of the batch on its way through the threads.
struct Site {
  explicit Site(std::unique_ptr<BatchGroup> g) : group(std::move(g)) {}
  std::unique_ptr<BatchGroup> group;  // its four lines, read and checked
  SiteRecord record;
  DataFlags flags;
  SiteResult result;
  std::string reportText, png;
  // An error of this site: raised when the sites before it are written.
  std::exception_ptr error;
  int errorLine = 0;
};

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

// The batch's steps: groups are read in order, each site computed on any
// thread, what it hands on passed in order, its report and image made on any
// thread, and its files written in the order of the batch file.
class ThreadedBatch {
 public:
  ThreadedBatch(State& s, const BatchHooks& hooks) : s_(s), hooks_(hooks), listing_(ListRestOfBatch(s)) {}

  BatchResult run(int jobs) {
    result_ = StartBatch(hooks_.log, listing_);
    OrderedStages<Site> stages;
    stages.read = [this] { return readGroup(); };
    stages.work = [this](Site& site) { compute(site); };
    stages.inOrder = [this](Site& site) { passOn(site); };
    stages.finish = [this](Site& site) { draw(site); };
    stages.write = [this](Site& site) { return write(site); };
    RunOrdered(jobs, 4, stages);
    result_.cancelled = stopping_ && result_.sitesDone < result_.sitesListed;
    EndBatch(s_, hooks_.log, result_);
    return result_;
  }

 private:
  bool stopRequested() const { return hooks_.stopRequested && hooks_.stopRequested(); }

  // Reads and checks the next group; a bad group ends the batch once the
  // sites before it are written.
  std::unique_ptr<Site> readGroup() {
    if (stopping_) return nullptr;
    if (!BatchAtEnd(s_.INITFILE) && stopRequested()) {
      stopping_ = true;
      return nullptr;
    }
    std::unique_ptr<BatchGroup> g = NextBatchGroup(s_, listing_, group_);
    if (!g) return nullptr;
    auto site = std::make_unique<Site>(std::move(g));
    site->record.CLOUD = site->group->cloud();
    return site;
  }

  // Reads the site's input data file and computes the site on its own.
  static void compute(Site& site) {
    const BatchGroup& g = *site.group;
    keepError(site, g.inputLine(), [&] {
      const double cloud = site.record.CLOUD;
      ImportData numbers{};
      ReadInputDataFile(g.input(), site.record, site.flags, numbers);
      CheckSiteCanRun(g.input(), site.record, site.flags);
      site.record.CLOUD = cloud;
    });
    keepError(site, g.imageLine(), [&] { site.result = ComputeSite(site.record, site.flags, kReportModels); });
  }

  // Passes on what each site inherits from the sites before it.
  void passOn(Site& site) {
    if (!site.error) s_.carry.passOn(site.result);
  }

  // Writes the site's report in memory and draws its image.
  void draw(Site& site) {
    const BatchGroup& g = *site.group;
    keepError(site, g.imageLine(), [&] {
      site.reportText = SiteReport(site.record, site.flags, site.result, g.input(), g.report(), kReportModels);
      if (hooks_.newPainter) {
        std::unique_ptr<ChartPainter>& painter = painters_.local();
        if (!painter) painter = hooks_.newPainter();
        site.png = painter->png(site.record, site.flags);
      }
    });
  }

  // Writes the site's files, in the order of the batch.
  bool write(Site& site) {
    // After a stop the sites under way are dropped, as a run on one thread
    // would never have started them.
    if (stopping_) return false;
    const BatchGroup& g = *site.group;
    int line = site.errorLine;
    try {
      if (site.error && site.errorLine == g.inputLine()) std::rethrow_exception(site.error);
      hooks_.log.addProgress(site.record.SITENAME);
      line = g.reportLine();
      ReportFile out;
      out.createStaged(g.report());
      line = g.imageLine();
      if (site.error) std::rethrow_exception(site.error);
      if (hooks_.newPainter) WriteWholeFile(g.image(), site.png, "chart image", {.sync = false});
      line = g.reportLine();
      out.text(site.reportText);
      out.close();
    } catch (const std::exception& e) {
      g.fail(line, e.what());
    }
    const bool more = g.number() < result_.sitesListed;
    if (!BatchGoesOn(result_, g.number(), more, hooks_.batchProgress) || (more && stopRequested()))
      stopping_ = true;
    return true;
  }

  State& s_;
  const BatchHooks& hooks_;
  const BatchListing listing_;
  BatchResult result_;
  int group_ = 0;
  bool stopping_ = false;  // a stop or cancel: write no further
  oneapi::tbb::enumerable_thread_specific<std::unique_ptr<ChartPainter>> painters_;
};

}  // namespace

BatchResult RunBatchOnThreads(State& s, int jobs, const BatchHooks& hooks) { return ThreadedBatch(s, hooks).run(jobs); }

}  // namespace orvalis
