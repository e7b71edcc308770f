#include "run/table_run.h"

#include <oneapi/tbb/enumerable_thread_specific.h>

#include <atomic>
#include <exception>
#include <filesystem>
#include <vector>

#include "core/errors.h"
#include "core/files.h"
#include "core/report_file.h"
#include "data/site_table.h"
#include "data/table_format.h"
#include "run/compute_site.h"
#include "run/ordered_pipeline.h"
#include "run/outputs.h"
#include "run/run_driver.h"
#include "run/state.h"

namespace orvalis {

namespace {

// Rows travel through the pipeline in blocks, so that handing them between
// threads costs little against their work.
constexpr std::size_t kBlockRows = 256;

struct Block {
  RowBlock text;                     // the rows as read
  std::vector<long> rows;            // the row numbers of the rows run
  std::string results;               // their lines of the results table
  std::vector<std::string> reports;  // per row, when reports are written
  std::vector<std::string> charts;   // per row, when charts are drawn
  std::vector<std::vector<NamedPng>> siteCharts;  // per row, with the charts
  // A row that could not be read ends the block; its error is raised when
  // the rows before it are written, so that the first bad row of the table is
  // the one reported, whatever the threads did.
  std::exception_ptr error;
};

bool jsonLines(const std::string& output) {
  return output.size() > 6 && output.compare(output.size() - 6, 6, ".jsonl") == 0;
}

std::vector<const OutputField*> selectedFields(const ModelSelection& models) {
  std::vector<const OutputField*> fields;
  for (const OutputField& f : OutputFields())
    if (f.entry == kStatisticsEntry || models[static_cast<std::size_t>(f.entry)]) fields.push_back(&f);
  return fields;
}

class TableWriter {
 public:
  TableWriter(bool json, std::vector<std::string> carried, std::vector<const OutputField*> fields)
      : json_(json), carried_(std::move(carried)), fields_(std::move(fields)) {}

  // The first line of a CSV table; JSON Lines name each field in each line.
  std::string header() const {
    if (json_) return {};
    std::string line;
    for (const std::string& c : carried_) AppendCsvField(line += ',', c);
    for (const OutputField* f : fields_) AppendCsvField(line += ',', f->name);
    return line.substr(1) + "\r\n";
  }

  void row(std::string& out, const TableRow& row, const SiteResult& r) const {
    if (json_) out += '{';
    bool first = true;
    auto key = [&](std::string_view name) {
      if (!first) out += ',';
      first = false;
      if (json_) {
        AppendJsonString(out, name);
        out += ':';
      }
    };
    for (std::size_t i = 0; i < carried_.size(); ++i) {
      key(carried_[i]);
      if (json_)
        AppendJsonString(out, row.carried[i]);
      else
        AppendCsvField(out, row.carried[i]);
    }
    for (const OutputField* f : fields_) {
      key(f->name);
      if (!HasValue(*f, r)) {
        if (json_) out += "null";
      } else if (f->kind == OutputKind::Number) {
        AppendNumber(out, f->number(r));
      } else if (json_) {
        AppendJsonString(out, f->text(r));
      } else {
        AppendCsvField(out, f->text(r));
      }
    }
    out += json_ ? "}\n" : "\r\n";
  }

 private:
  bool json_;
  std::vector<std::string> carried_;
  std::vector<const OutputField*> fields_;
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

}  // namespace

TableResult RunTable(const TableOptions& o, const TableHooks& hooks) {
  SiteTableReader reader(o.input, o.cloud);
  const TableWriter writer(jsonLines(o.output), reader.carriedColumns(), selectedFields(o.models));
  AtomicFile results(o.output);
  results.write(writer.header());

  const bool reports = !o.reportsDir.empty(), charts = !o.chartsDir.empty();
  if (charts && !hooks.newPainter) throw IoError("this build makes no chart images");
  // One chart painter per thread that draws; each is made on its thread.
  oneapi::tbb::enumerable_thread_specific<std::unique_ptr<ChartPainter>> painters;
  TableResult result;
  // The size of the last block's results, so that the next one's text is
  // made in one piece rather than copied as it grows.
  std::atomic<std::size_t> resultsBytes{0};
  OrderedStages<Block> stages;
  // Read the text of a block of rows, in order.
  stages.read = [&]() -> std::unique_ptr<Block> {
    if (hooks.stopRequested && hooks.stopRequested()) {
      result.stopped = true;
      return nullptr;
    }
    auto block = std::make_unique<Block>();
    if (!reader.readBlock(block->text, kBlockRows)) return nullptr;
    return block;
  };
  // Read and run its sites, each once, and write its results, reports and
  // charts in memory, on any thread.
  stages.work = [&](Block& block) {
    std::unique_ptr<ChartPainter>& painter = painters.local();
    if (charts && !painter) painter = hooks.newPainter();
    block.results.reserve(resultsBytes.load(std::memory_order_relaxed) * 9 / 8);
    TableRow row;
    std::vector<std::string_view> cells;
    try {
      for (std::size_t i = 0; i < block.text.records.size(); ++i) {
        reader.parse(block.text, i, row, cells);
        const SiteResult r = ComputeSite(row.site, row.flags, o.models);
        writer.row(block.results, row, r);
        if (reports) block.reports.push_back(rowReport(row, r, reader.name(), o.models));
        if (charts) {
          block.charts.push_back(painter->png(row.site, row.flags));
          block.siteCharts.push_back(painter->sitePngs(row.site, r));
        }
        block.rows.push_back(row.row);
      }
    } catch (...) {
      block.error = std::current_exception();
    }
  };
  // Write its results and files, in order; a bad row is raised once the rows
  // before it are written.
  stages.write = [&](Block& block) {
    resultsBytes.store(block.results.size(), std::memory_order_relaxed);
    results.write(block.results);
    for (std::size_t i = 0; i < block.rows.size(); ++i) {
      const long row = block.rows[i];
      if (reports) {
        ReportFile out;
        out.create(rowFile(o.reportsDir, row, ".out"));
        out.text(block.reports[i]);
        out.close();
      }
      if (charts) {
        WriteWholeFile(rowFile(o.chartsDir, row, ".png"), block.charts[i], "chart image");
        for (const NamedPng& image : block.siteCharts[i])
          WriteWholeFile(rowFile(o.chartsDir, row, image.suffix.c_str()), image.png, "chart image");
      }
      result.rows = row;
    }
    if (block.error) std::rethrow_exception(block.error);
    if (hooks.progress) hooks.progress(result.rows);
    return true;
  };
  RunOrdered(o.jobs, 2, stages);
  if (!result.stopped) results.commit();
  return result;
}

}  // namespace orvalis
