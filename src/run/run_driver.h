#pragma once
// The run driver: turns the loaded site, or every site of a batch file, into
// a report with the common statistics and every model whose data it has. It
// gathers each model's inputs from the state, computes, stores the result in
// the state and writes the section.

#include <functional>
#include <string>

#include "data/batch_file.h"
#include "run/model_table.h"

namespace orvalis {

struct State;
struct SiteRecord;
struct DataFlags;
struct SiteResult;
class ProgressLog;

// Asked while a run works, where it can stop with its files whole: true stops
// it there.
using StopQuery = std::function<bool()>;

// One site, loaded into the state, into the open report OUTFILE: the header
// with the input listing, the common statistics and the selected entries of
// the model table (an interactive run: the ticked ones; a batch: all), each
// with its section or, without the data it needs, its skip blocks. Only
// outside batch runs (BATCH_MODE) does it tell its progress, into log. A stop
// that stopRequested asks for (none when it is empty) takes effect between
// sections (RunStopped).
void RunSite(State& s, ProgressLog& log, const ModelSelection& selected, const StopQuery& stopRequested = {});

// The report of one site as a batch writes it for its first site, in memory:
// source is what its input listing names ("Listing of input data from:").
// Site tables and the Python module write reports so.
std::string SiteReport(const SiteRecord& site, const DataFlags& flags, const std::string& source,
                       const ModelSelection& selected);
// The same from the site's results, computed before; reportName is the
// report's own name (a batch's report file).
std::string SiteReport(const SiteRecord& site, const DataFlags& flags, const SiteResult& result,
                       const std::string& source, const std::string& reportName, const ModelSelection& selected);

// How far a batch got: the sites done of those its file lists, and whether
// it was cancelled before its end.
struct BatchResult {
  int sitesDone = 0;
  int sitesListed = 0;
  bool cancelled = false;
};

// The opening lines of a batch in the progress log; the result counts the
// groups that the listing of the rest of the batch file holds.
BatchResult StartBatch(ProgressLog& log, const BatchListing& listing);
// How a batch ended, in the progress log: where a cancelled one stopped, or
// that it is done; the batch file is closed and batch mode ends.
void EndBatch(State& s, ProgressLog& log, const BatchResult& result);

}  // namespace orvalis
