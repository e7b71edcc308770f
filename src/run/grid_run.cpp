#include "run/grid_run.h"

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_pipeline.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <memory>

#include "core/errors.h"
#include "core/files.h"
#include "grid/geotiff_file.h"
#include "run/class_style.h"
#include "run/outputs.h"
#include "run/site_outputs.h"
#include "run/state.h"

namespace orvalis {

namespace {

struct Work {
  grid::CellBlock in;
  grid::OutputBlock out;
  std::size_t sites = 0;
  std::exception_ptr error;
};

}  // namespace

std::vector<grid::OutputVariable> GridOutputVariables() {
  std::vector<grid::OutputVariable> vars;
  for (const OutputField& f : OutputFields()) {
    grid::OutputVariable v;
    v.name = f.name;
    v.longName = f.longName;
    if (f.kind == OutputKind::Class)
      v.flagMeanings = FlagWords(f.classes());
    else
      v.units = f.unit;
    vars.push_back(std::move(v));
  }
  return vars;
}

GridSummary RunGrid(const GridOptions& o, const std::function<bool()>& stopRequested) {
  if (SameFile(o.input, o.output)) throw IoError(o.output + ": the output may not replace the input grid");
  if (!o.geotiffDir.empty() && !std::filesystem::is_directory(o.geotiffDir))
    throw IoError(o.geotiffDir + ": there is no such folder for the GeoTIFF maps");
  grid::NetcdfGridReader reader(o.input, o.names, o.cloud);
  const grid::GridAxes& axes = reader.axes();
  const std::size_t rows = axes.rows(), cols = axes.cols();

  const SiteOutputs outputs;

  std::vector<std::pair<std::string, std::string>> attributes{
      {"Conventions", "CF-1.8"},
      {"title", "Climate classes and vegetation types of ten models"},
      {"source", std::string("Orvalis ") + ORVALIS_VERSION},
  };
  if (!o.history.empty()) attributes.emplace_back("history", o.history);
  grid::NetcdfGridWriter writer(o.output, axes, GridOutputVariables(), attributes);

  const std::size_t blockRows = std::max<std::size_t>(1, o.blockCells / cols);
  const int jobs = std::max(1, o.jobs);
  oneapi::tbb::global_control threads(oneapi::tbb::global_control::max_allowed_parallelism,
                                      static_cast<std::size_t>(jobs));
  GridSummary summary{rows, cols, 0, false, reader.slowInputs()};
  std::size_t nextRow = 0;
  // A failure ends the grid there; it is thrown once the pipeline has run dry
  // rather than out of it, which would leave the blocks under way undestroyed.
  std::exception_ptr failure;
  std::atomic<bool> failed{false};
  oneapi::tbb::parallel_pipeline(
      static_cast<std::size_t>(2 * jobs),
      // Read a block of rows, in order.
      oneapi::tbb::make_filter<void, std::shared_ptr<Work>>(
          oneapi::tbb::filter_mode::serial_in_order,
          [&](oneapi::tbb::flow_control& fc) -> std::shared_ptr<Work> {
            if (failed || nextRow >= rows || (stopRequested && stopRequested())) {
              summary.stopped = !failed && nextRow < rows;
              fc.stop();
              return nullptr;
            }
            auto work = std::make_shared<Work>();
            const std::size_t n = std::min(blockRows, rows - nextRow);
            try {
              reader.read(nextRow, n, work->in);
            } catch (...) {
              failure = std::current_exception();
              failed = true;
              fc.stop();
              return nullptr;
            }
            nextRow += n;
            return work;
          }) &
          // Run its sites, on any thread.
          oneapi::tbb::make_filter<std::shared_ptr<Work>, std::shared_ptr<Work>>(
              oneapi::tbb::filter_mode::parallel,
              [&](std::shared_ptr<Work> work) {
                if (failed) return work;
                try {
                  const grid::CellBlock& in = work->in;
                  grid::OutputBlock& out = work->out;
                  const std::size_t cells = in.cells();
                  out.row0 = in.row0;
                  out.rows = in.rows;
                  out.classes.assign(outputs.classFields().size(), std::vector<std::uint16_t>(cells, grid::kClassFill));
                  out.numbers.assign(outputs.numberFields().size(), std::vector<float>(cells, grid::NumberFill()));
                  std::vector<std::uint16_t*> classes;
                  std::vector<float*> numbers;
                  for (auto& c : out.classes) classes.push_back(c.data());
                  for (auto& n : out.numbers) numbers.push_back(n.data());
                  SiteRecord s;
                  DataFlags flags;
                  for (std::size_t cell = 0; cell < cells; ++cell) {
                    if (!in.site[cell]) continue;
                    s = SiteRecord{};
                    SiteFromArrays(grid::CellArrays(in, cell, axes.lat.values[in.row0 + cell / cols],
                                                    axes.lon.values[cell % cols]),
                                   s, flags);
                    outputs.run(s, flags, classes.data(), numbers.data(), cell);
                    ++work->sites;
                  }
                } catch (...) {
                  work->error = std::current_exception();
                }
                work->in = {};  // the inputs are no longer needed while the block waits its turn
                return work;
              }) &
          // Write it, in order.
          oneapi::tbb::make_filter<std::shared_ptr<Work>, void>(oneapi::tbb::filter_mode::serial_in_order,
                                                                [&](std::shared_ptr<Work> work) {
                                                                  if (failed) return;
                                                                  try {
                                                                    if (work->error)
                                                                      std::rethrow_exception(work->error);
                                                                    writer.write(work->out);
                                                                    summary.sites += work->sites;
                                                                  } catch (...) {
                                                                    failure = std::current_exception();
                                                                    failed = true;
                                                                  }
                                                                }));
  if (failure) std::rethrow_exception(failure);
  if (summary.stopped) return summary;
  writer.finish();
  if (!o.geotiffDir.empty()) {
    std::vector<grid::ClassLegend> legends;
    for (const OutputField* f : outputs.classFields()) {
      const auto texts = f->classes();
      legends.push_back({f->name, std::vector<std::string>(texts.begin(), texts.end()), ClassColours(texts)});
    }
    WriteGeoTiffs(o.output, axes, legends, o.geotiffDir);
  }
  return summary;
}

}  // namespace orvalis
