#pragma once
// Site tables run: every row of a table is one independent site, run on a
// fresh state as the first site of a batch is, on as many threads as asked
// for. The results go to a table (CSV, or JSON Lines), one row per row of
// the input in its order whatever the number of threads: its carried cells,
// its position (lat, lon, elev) and its results, empty for a row that holds
// no site; each site's report and chart image, when asked for, to files of
// their own.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/site.h"
#include "data/deltas.h"
#include "run/chart_painter.h"
#include "run/model_table.h"

namespace orvalis {

struct TableOptions {
  std::string input;   // the site table; "-" reads standard input
  std::string output;  // the results; a name ending in ".jsonl" gets JSON Lines, any other CSV
  ModelSelection models = kDefaultModels;
  // The sections of each row's report: those of a batch's report unless
  // the entries were asked for.
  ModelSelection reportModels = kReportModels;
  std::string reportsDir;  // when given, each row's report as DIR/N.out
  bool overwrite = false;  // replace the reports (N.out) of an earlier run in reportsDir
  std::string chartsDir;   // when given, each row's chart as DIR/N.png, with the painter's site charts beside it
  int jobs = 1;
  double cloud = 0.5;  // the cloudiness of a row without a cloud cell
  std::optional<double> noData;  // a number that marks a cell without data
  bool margins = false;          // the margins of each class, as fields of their own
  // What-if changes of the climate (--delta): each row's series are moved
  // before the models, its report and chart show them moved. One value or
  // twelve per key; a raster of deltas is for grids.
  DeltaSet deltas;
};

struct TableHooks {
  ChartPainterFactory newPainter;               // needed for chartsDir
  std::function<bool()> stopRequested;          // asked between blocks of rows
  std::function<void(long rowsDone)> progress;  // after each block, in order
};

struct TableResult {
  long rows = 0;         // rows whose results (and files) are written
  long noSites = 0;      // of them, the rows that hold no site (sea, no data): empty results
  bool stopped = false;  // stopped on request: the results file was not made
  // What each delta left unmoved: the site rows that lack its series (a
  // row without radiation takes the clear-sky estimate), in UnmovedText's
  // words; none when every row holds every series moved.
  std::vector<std::string> unmoved;
};

// Runs the table. Before any work, every output is checked against the
// input and the other outputs (a report or the results may not replace the
// site table, nor each other), the folders are made when missing, and the
// reports folder is locked for the run and refused when it holds reports
// already, unless overwrite. The results file is written under a temporary
// name and gets its name only when every row has run; a bad row (named by
// file, row and column) or a stop leaves no results file, and every report
// and image written before it whole. Throws IoError for bad input and failed
// writes.
TableResult RunTable(const TableOptions& options, const TableHooks& hooks);

}  // namespace orvalis
