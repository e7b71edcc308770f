#include "run/table_run.h"

#include <oneapi/tbb/enumerable_thread_specific.h>

#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/files.h"
#include "data/site_table.h"
#include "data/table_format.h"
#include "run/compute_site.h"
#include "run/margins.h"
#include "run/ordered_pipeline.h"
#include "run/outputs.h"
#include "run/results_table.h"
#include "run/run_driver.h"
#include "run/state.h"

namespace orvalis {

namespace {

// Rows travel through the pipeline in blocks, so that handing them between
// threads costs little against their work.
constexpr std::size_t kBlockRows = 256;

// The memory of a block that the next blocks use again: its text as read,
// the row numbers and its lines of the results table. Each block grows to
// its size once; after the first few blocks, reading and writing rows
// allocates nothing.
struct BlockMemory {
  RowBlock text;           // the rows as read
  std::vector<long> rows;  // the row numbers of the rows run
  std::vector<bool> sites;  // whether each of them holds a site
  TableText results;       // their lines of the results table
};

// The memories of the blocks that are not under way, for the threads that
// read and write blocks.
class BlockPool {
 public:
  std::unique_ptr<BlockMemory> take() {
    const std::lock_guard lock(mutex_);
    if (free_.empty()) return std::make_unique<BlockMemory>();
    std::unique_ptr<BlockMemory> memory = std::move(free_.back());
    free_.pop_back();
    return memory;
  }
  void give(std::unique_ptr<BlockMemory> memory) {
    memory->rows.clear();
    memory->sites.clear();
    memory->results.clear();
    const std::lock_guard lock(mutex_);
    free_.push_back(std::move(memory));
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<BlockMemory>> free_;
};

struct Block {
  explicit Block(BlockPool& pool) : pool(pool), memory(pool.take()) {}
  ~Block() { pool.give(std::move(memory)); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  BlockPool& pool;
  std::unique_ptr<BlockMemory> memory;
  std::vector<std::string> reports;               // per row, when reports are written
  std::vector<std::string> charts;                // per row, when charts are drawn
  std::vector<std::vector<NamedPng>> siteCharts;  // per row, with the charts
  // A row that could not be read ends the block; its error is raised when
  // the rows before it are written, so that the first bad row of the table is
  // the one reported, whatever the threads did.
  std::exception_ptr error;
};

// The report of one row from its results: what a batch writes for it as its
// first site, with the table and the row as the input listing's source.
std::string rowReport(const TableRow& row, const SiteResult& r, const std::string& table,
                      const ModelSelection& models) {
  const std::string source = table + ", row " + std::to_string(row.row);
  return SiteReport(row.site, row.flags, r, source, source, models);
}

std::string rowFile(const std::string& dir, long row, const char* extension) {
  return (std::filesystem::path(dir) / (std::to_string(row) + extension)).string();
}

// The row number of a row's file name: N of "N.out" and of "N.png" or
// "N_Holdridge.png" (N from 1), or 0 for any other name.
long rowOfName(std::string_view name, std::string_view extension, bool suffixed) {
  if (!name.ends_with(extension)) return 0;
  name.remove_suffix(extension.size());
  if (suffixed) name = name.substr(0, name.find('_'));
  if (name.empty() || name.front() < '1' || name.front() > '9') return 0;
  long row = 0;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), row);
  return ec == std::errc() && end == name.data() + name.size() ? row : 0;
}

bool isReportName(std::string_view name) { return rowOfName(name, ".out", false) > 0; }
bool isChartName(std::string_view name) { return rowOfName(name, ".png", true) > 0; }

// No output of the run may replace the site table or another output.
void checkFiles(const TableOptions& o) {
  RunFiles files;
  if (o.input != "-") files.input(o.input, "site table");
  files.output(o.output, "results");
  if (!o.reportsDir.empty()) files.outputsIn(o.reportsDir, isReportName, "reports (N.out)");
  if (!o.chartsDir.empty()) files.outputsIn(o.chartsDir, isChartName, "chart images (N.png)");
}

// A folder the rows' files go to: a link where one goes is refused, as its
// write would refuse it, but before any work. The reports of an earlier run
// are replaced only when asked for (overwrite): a folder of reports from two
// runs would look like one run's.
void checkRowFolder(const std::string& dir, const char* extension, bool suffixed, const char* what, bool keepEarlier) {
  std::error_code ec;
  long first = 0;
  std::size_t count = 0;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const long row = rowOfName(it->path().filename().string(), extension, suffixed);
    if (row == 0) continue;
    std::error_code linkError;
    if (it->is_symlink(linkError))
      throw IoError(it->path().string() + ": is a symbolic link; the run writes no " + what +
                    " over a link at a name it chose itself (remove the link or choose another folder)");
    ++count;
    if (first == 0 || row < first) first = row;
  }
  if (count == 0 || !keepEarlier) return;
  throw IoError(rowFile(dir, first, extension) + ": the reports folder holds " +
                (count == 1 ? std::string("a report") : std::to_string(count) + " reports") +
                " of an earlier run; give --overwrite to replace them, or choose another folder");
}

// Checks the run's files and makes and locks its folders before any work;
// the lock of the reports folder, held for the run, is returned.
std::unique_ptr<FolderLock> prepareFolders(const TableOptions& o) {
  checkFiles(o);
  std::unique_ptr<FolderLock> lock;
  if (!o.reportsDir.empty()) {
    MakeOutputFolder(o.reportsDir, "folder for the reports");
    lock = std::make_unique<FolderLock>(o.reportsDir, "reports");
    checkRowFolder(o.reportsDir, ".out", false, "report", !o.overwrite);
  }
  if (!o.chartsDir.empty()) {
    MakeOutputFolder(o.chartsDir, "folder for the chart images");
    checkRowFolder(o.chartsDir, ".png", true, "chart image", false);
  }
  return lock;
}

// A table's steps: blocks of rows read in order, their sites run and their
// lines, reports and charts made on any thread, and everything written in
// the order of the table.
class TableRun {
 public:
  TableRun(const TableOptions& o, const TableHooks& hooks)
      : o_(o),
        hooks_(hooks),
        reportsLock_(prepareFolders(o)),
        reader_(o.input, o.cloud, ResultsFieldNames(o.models, o.margins)),
        writer_(IsJsonLines(o.output), reader_.carriedColumns(), SelectedFields(o.models, o.margins)),
        results_(o.output, "output file"),
        reports_(!o.reportsDir.empty()),
        charts_(!o.chartsDir.empty()) {
    if (charts_ && !hooks.newPainter) throw IoError("this build makes no chart images");
    if (o.noData) reader_.setNoData(*o.noData);
    for (const Delta& d : o.deltas.deltas)
      if (!d.file.empty())
        throw IoError("--delta " + d.text + ": a raster of deltas is for grids; a table takes one value or twelve");
  }

  TableResult run() {
    results_.write(writer_.header());
    OrderedStages<Block> stages;
    stages.read = [this] { return readBlock(); };
    stages.work = [this](Block& block) { runRows(block); };
    stages.write = [this](Block& block) { return writeBlock(block); };
    RunOrdered(o_.jobs, 4, stages);
    if (!result_.stopped) results_.commit();
    for (const Delta& d : o_.deltas.deltas)
      if (const long rows = lacking_[static_cast<std::size_t>(d.key)].load(); rows > 0)
        result_.unmoved.push_back(UnmovedText(d, rows));
    return result_;
  }

 private:
  // Reads the text of the next block of rows.
  std::unique_ptr<Block> readBlock() {
    if (hooks_.stopRequested && hooks_.stopRequested()) {
      result_.stopped = true;
      return nullptr;
    }
    auto block = std::make_unique<Block>(pool_);
    if (!reader_.readBlock(block->memory->text, kBlockRows)) return nullptr;
    return block;
  }

  // Reads and runs the block's sites, each once, and writes their results,
  // reports and charts in memory.
  void runRows(Block& block) {
    std::unique_ptr<ChartPainter>& painter = painters_.local();
    if (charts_ && !painter) painter = hooks_.newPainter();
    BlockMemory& memory = *block.memory;
    TableRow row;
    std::vector<std::string_view> cells;
    try {
      for (std::size_t i = 0; i < memory.text.records.size(); ++i) {
        reader_.parse(memory.text, i, row, cells);
        memory.rows.push_back(row.row);
        memory.sites.push_back(row.hasSite);
        if (!row.hasSite) {
          writer_.row(memory.results, row, nullptr);
          if (reports_) block.reports.emplace_back();
          if (charts_) {
            block.charts.emplace_back();
            block.siteCharts.emplace_back();
          }
          continue;
        }
        if (!o_.deltas.empty()) moveByDeltas(row);
        SiteResult r = ComputeSite(row.site, row.flags, o_.models);
        if (o_.margins) r.margins = ComputeMargins(row.site, row.flags, r);
        writer_.row(memory.results, row, &r);
        if (reports_) block.reports.push_back(rowReport(row, r, reader_.name(), o_.reportModels));
        if (charts_) {
          block.charts.push_back(painter->png(row.site, row.flags));
          block.siteCharts.push_back(painter->sitePngs(row.site, r));
        }
      }
    } catch (...) {
      block.error = std::current_exception();
    }
  }

  // The row's series moved by the deltas; a series the row lacks is left
  // alone. A value moved out of its range is an error naming the row.
  void moveByDeltas(TableRow& row) const {
    const SiteSeries series = HeldSeries(row.site, row.flags);
    for (const Delta& d : o_.deltas.deltas)
      if (d.key < kMonthlyCount && series[static_cast<std::size_t>(d.key)] == nullptr)
        ++lacking_[static_cast<std::size_t>(d.key)];
    if (const auto failure = ApplyDeltas(siteDeltas_, series))
      throw IoError(Shown(reader_.name()) + ", row " + std::to_string(row.row) + " (line " +
                    std::to_string(row.line) + "): " + DeltaFailureText(*failure, o_.deltas));
  }

  // Writes the block's results and files; a bad row is raised once the rows
  // before it are written.
  bool writeBlock(Block& block) {
    const BlockMemory& memory = *block.memory;
    results_.write(memory.results.view());
    for (std::size_t i = 0; i < memory.rows.size(); ++i) {
      const long row = memory.rows[i];
      result_.rows = row;
      if (!memory.sites[i]) {
        ++result_.noSites;
        continue;
      }
      if (reports_) WriteWholeFile(rowFile(o_.reportsDir, row, ".out"), block.reports[i], "report", reportRules_);
      if (charts_) {
        WriteWholeFile(rowFile(o_.chartsDir, row, ".png"), block.charts[i], "chart image", chartRules_);
        for (const NamedPng& image : block.siteCharts[i])
          WriteWholeFile(rowFile(o_.chartsDir, row, image.suffix.c_str()), image.png, "chart image", chartRules_);
      }
    }
    if (block.error) std::rethrow_exception(block.error);
    if (hooks_.progress) hooks_.progress(result_.rows);
    return true;
  }

  const TableOptions& o_;
  const TableHooks& hooks_;
  const std::unique_ptr<FolderLock> reportsLock_;  // held for the run
  SiteTableReader reader_;
  const ResultsTableWriter writer_;
  AtomicFile results_;
  const bool reports_, charts_;
  const OutputRules reportRules_{.name = OutputName::Derived,
                                 .existing = o_.overwrite ? Existing::Replace : Existing::Keep,
                                 .sync = false};
  const OutputRules chartRules_{.name = OutputName::Derived, .sync = false};
  const SiteDeltas siteDeltas_ = ConstantDeltas(o_.deltas);
  // Per series, the site rows that lack it (counted for the deltas only).
  mutable std::array<std::atomic<long>, kMonthlyCount> lacking_{};
  TableResult result_;
  BlockPool pool_;  // before the painters and blocks, so that it outlives every block
  // One chart painter per thread that draws; each is made on its thread.
  oneapi::tbb::enumerable_thread_specific<std::unique_ptr<ChartPainter>> painters_;
};

}  // namespace

TableResult RunTable(const TableOptions& o, const TableHooks& hooks) { return TableRun(o, hooks).run(); }

}  // namespace orvalis
