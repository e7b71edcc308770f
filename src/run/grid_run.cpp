#include "run/grid_run.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "core/errors.h"
#include "core/files.h"
#include "grid/delta_source.h"
#include "grid/elevation_source.h"
#include "grid/geotiff_file.h"
#include "grid/grid_source.h"
#include "run/class_change.h"
#include "run/class_style.h"
#include "run/ordered_pipeline.h"
#include "run/outputs.h"
#include "run/results_table.h"
#include "run/site_outputs.h"
#include "run/state.h"

namespace orvalis {

namespace {

// A block of cells (whole rows, or a window of one row) on its way through
// the threads.
struct Work {
  grid::CellBlock in;
  grid::OutputBlock out;
  std::size_t sites = 0;
  TableText table;  // the block's rows of the cells table, when one is written
};

// Blocks written, kept for the room of their vectors: the next block read
// takes one back and fills it, rather than allocating its inputs and
// outputs afresh (and faulting in and zeroing new memory) for every block.
// Reading and writing run on different threads.
class WorkPool {
 public:
  std::unique_ptr<Work> take() {
    std::lock_guard lock(mutex_);
    if (free_.empty()) return std::make_unique<Work>();
    std::unique_ptr<Work> work = std::move(free_.back());
    free_.pop_back();
    work->sites = 0;
    work->table.clear();
    return work;
  }
  // Keeps what work holds; work is left empty.
  void give(Work& work) {
    auto kept = std::make_unique<Work>(std::move(work));
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(kept));
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<Work>> free_;
};

// No output may replace the input grid or another output.
void checkOutputs(const GridOptions& o, const SiteOutputs& outputs) {
  RunFiles files;
  for (const std::string& input : GridInputs(o)) files.input(input, "input grid");
  for (const std::string& name : o.names)
    if (grid::NamesGeoTiff(name)) files.input(name, "input grid");
  if (!o.elevation.empty() && !grid::ParseElevationInput(o.elevation).constant)
    files.input(o.elevation, "elevation grid");
  for (const Delta& d : o.deltas.deltas)
    if (!d.file.empty()) files.input(d.file, "raster of deltas");
  files.output(o.output, "output grid");
  if (!o.geotiffDir.empty()) {
    MakeOutputFolder(o.geotiffDir, "folder for the GeoTIFF maps");
    for (const OutputField* f : outputs.classFields()) {
      const grid::ClassMapPaths paths = grid::ClassMapPathsOf(o.geotiffDir, f->name);
      files.output(paths.tiff, "GeoTIFF", OutputName::Derived);
      files.output(paths.tiff + ".aux.xml", "class names of the GeoTIFF", OutputName::Derived);
      files.output(paths.legend, "legend", OutputName::Derived);
    }
  }
  if (!o.table.empty()) files.output(o.table, "cells table");
  if (!o.areas.empty()) files.output(o.areas, "class areas");
  for (const auto& map : o.maps) {
    const std::string& variable = map.first;
    files.output(map.second, "map image");
    const auto& classes = outputs.classFields();
    if (std::none_of(classes.begin(), classes.end(), [&](const OutputField* f) { return variable == f->name; }))
      throw IoError(Shown(map.second) + ": the map of " + Shown(variable) +
                    " is not made: its model is not among --models");
  }
}

// Which series the grid provides for every cell.
DataFlags gridFlags(const grid::GridSource& reader) {
  InputSet given;
  for (int i = 0; i < kVariableCount; ++i) given[static_cast<std::size_t>(i)] = reader.provided(static_cast<Input>(i));
  return FlagsOfInputs(given);
}

std::string joined(const std::vector<std::string>& parts, const char* separator = "; ") {
  std::string text;
  for (const std::string& p : parts) text += (text.empty() ? "" : separator) + p;
  return text;
}

constexpr const char* kExtremesApproximation =
    "txx and tnn are mean daily extremes, not absolute extremes: an approximation";

// The preset and the derivations a grid was read with, for the output's
// history and attributes.
struct Reading {
  const grid::PresetChoice& preset;
  const grid::Derivation& derivation;
};

std::vector<std::pair<std::string, std::string>> globalAttributes(const GridOptions& o,
                                                                  const std::vector<std::string>& notRun,
                                                                  const std::string& normalsPeriod,
                                                                  const Reading& reading) {
  std::vector<std::pair<std::string, std::string>> attributes{
      {"Conventions", "CF-1.8"},
      {"title", "Climate classes and vegetation types of ten models"},
      {"source", std::string("Orvalis ") + ORVALIS_VERSION},
  };
  const std::vector<std::string> derived = reading.derivation.notes();
  std::string history = o.history;
  if (!history.empty() && reading.preset.table != nullptr)
    history += std::string("; inputs read as ") + reading.preset.table->title;
  if (!history.empty() && !derived.empty()) history += "; " + joined(derived);
  if (!history.empty()) attributes.emplace_back("history", history);
  if (reading.preset.table != nullptr) attributes.emplace_back("source_preset", reading.preset.table->key);
  if (!derived.empty()) attributes.emplace_back("derived_inputs", joined(derived));
  if (reading.derivation.extremesFromMeans) attributes.emplace_back("approximation", kExtremesApproximation);
  if (!notRun.empty()) attributes.emplace_back("models_not_run", joined(notRun));
  if (!normalsPeriod.empty()) attributes.emplace_back("normals_period", normalsPeriod);
  if (!o.elevation.empty())
    attributes.emplace_back("elevation_source", grid::ParseElevationInput(o.elevation).constant
                                                    ? o.elevation + " m in every cell (--elev)"
                                                    : o.elevation + " (--elev)");
  if (!o.deltas.empty()) attributes.emplace_back("deltas", DeltasText(o.deltas));
  return attributes;
}

// "as CRU TS 4 (from its variables tmp, pre): tas=tmp, pr=pre; tas = ...":
// what the user is told of a grid read under a preset or with derived
// inputs; empty for neither.
std::string readingText(const Reading& reading, const grid::VariableNames& names, const grid::GridSource& source) {
  const std::vector<std::string> derived = reading.derivation.notes();
  if (reading.preset.table == nullptr && derived.empty()) return {};
  std::string text;
  if (reading.preset.table != nullptr) {
    text = std::string("read as ") + reading.preset.table->title + " (" + reading.preset.basis + ")";
    std::string read;
    for (int i = 0; i < kVariableCount && reading.preset.netcdf; ++i) {
      const auto input = static_cast<Input>(i);
      if (!source.provided(input) || reading.derivation.derives(input)) continue;
      read += (read.empty() ? "" : ", ") + std::string(InputOf(i).key) + "=" + names[static_cast<std::size_t>(i)];
    }
    if (!read.empty()) text += ": " + read;
  }
  if (!derived.empty()) text += (text.empty() ? "" : "; ") + joined(derived);
  return text;
}

// Runs every cell of a block that holds a site, each as the first site of a
// batch, into the block's outputs.
void runBlock(Work& work, const grid::GridAxes& axes, const SiteOutputs& outputs, const ResultsTableWriter* table) {
  const grid::CellBlock& in = work.in;
  grid::OutputBlock& out = work.out;
  const std::size_t cells = in.cells(), cols = in.cols;
  out.row0 = in.row0;
  out.rows = in.rows;
  out.col0 = in.col0;
  out.cols = in.cols;
  // Filled anew, in the room a block before this one left.
  out.classes.resize(outputs.classFields().size());
  out.numbers.resize(outputs.numberFields().size());
  std::vector<std::uint16_t*> classes;
  std::vector<float*> numbers;
  for (auto& c : out.classes) {
    c.assign(cells, grid::kClassFill);
    classes.push_back(c.data());
  }
  for (auto& n : out.numbers) {
    n.assign(cells, grid::NumberFill());
    numbers.push_back(n.data());
  }
  TableRow row;
  DataFlags flags;
  for (std::size_t cell = 0; cell < cells; ++cell) {
    if (!in.site[cell]) continue;
    SiteRecord& s = row.site;
    s = SiteRecord{};
    SiteFromArrays(
        grid::CellArrays(in, cell, axes.lat.values[in.row0 + cell / cols], axes.lon.values[in.col0 + cell % cols]), s,
        flags);
    const SiteResult r = outputs.compute(s, flags);
    outputs.store(r, classes.data(), numbers.data(), cell);
    // The cells table: a row per land cell, in the order of the grid.
    if (table) table->row(work.table, row, &r);
    ++work.sites;
  }
}

// The legend of each class map: its classes and their colours.
std::vector<grid::ClassLegend> classLegends(const SiteOutputs& outputs) {
  std::vector<grid::ClassLegend> legends;
  for (const OutputField* f : outputs.classFields()) {
    const auto texts = f->classes();
    legends.push_back({f->name, std::vector<std::string>(texts.begin(), texts.end()), ClassColours(texts)});
  }
  return legends;
}

}  // namespace

std::vector<std::string> GridInputs(const GridOptions& o) {
  std::vector<std::string> inputs;
  if (!o.input.empty()) inputs.push_back(o.input);
  inputs.insert(inputs.end(), o.moreInputs.begin(), o.moreInputs.end());
  return inputs;
}

std::vector<std::string> EntriesNotRun(const DataFlags& grid, const grid::VariableNames& names,
                                       const ModelSelection& models, bool asked, const grid::Derivation& derivation,
                                       const grid::GridSource* source) {
  return EntriesLacking(
      grid, models, !asked,
      [&](const std::vector<Input>& absent) {
        return source != nullptr ? source->lookedFor(absent, names)
                                 : grid::GridSource::lookedForVariables(absent, names);
      },
      [&](const InputSet& missing) {
        // The mean daily extremes are no absolute extremes: they stand for
        // them only when asked.
        if (!derivation.meansUnread || !missing.test(kTxx)) return std::string();
        return "; the grid holds " + derivation.names[grid::kTmaxMean] + " and " +
               derivation.names[grid::kTminMean] +
               ", the mean daily maximum and minimum, which --extremes-from-means would use as txx and tnn";
      });
}

std::string NotRunMessage(const std::vector<std::string>& notRun, const std::vector<std::string>& unused) {
  std::string text = "cannot run the models asked for: " + joined(notRun);
  text += unused.empty() ? "; the grid holds no other variable"
                         : "; variables not used: " + joined(unused, ", ") + " (name one with --var KEY=NAME)";
  return text;
}

std::vector<grid::OutputVariable> GridOutputVariables(const ModelSelection& models, bool margins,
                                                      bool extremesFromMeans, const DataFlags& grid) {
  const auto comments = StatisticsComments(grid);
  std::vector<grid::OutputVariable> vars;
  DataFlags noExtremes;
  noExtremes.ABSTEMPDATA = 1;
  for (const OutputField* field : SelectedFields(models, margins)) {
    const OutputField& f = *field;
    grid::OutputVariable v;
    v.name = f.name;
    v.longName = f.longName;
    const bool usesExtremes = f.entry == kStatisticsEntry
                                  ? std::string_view(f.name).substr(0, 9) == "absolute_"
                                  : MissingInputs(static_cast<ModelEntry>(f.entry), noExtremes).test(kTxx);
    if (extremesFromMeans && usesExtremes) v.notes.emplace_back("approximation", kExtremesApproximation);
    for (const auto& [name, comment] : comments)
      if (f.entry == kStatisticsEntry && name == f.name) v.notes.emplace_back("comment", comment);
    if (f.kind == OutputKind::Class)
      v.flagMeanings = FlagWords(f.classes());
    else
      v.units = f.unit;
    vars.push_back(std::move(v));
  }
  return vars;
}

Climatology OpenClimatology(const GridOptions& o) {
  const std::vector<std::string> inputs = GridInputs(o);
  Climatology c;
  c.preset = grid::ChoosePreset(inputs, o.source);
  c.names = grid::PresetNames(c.preset, o.names, o.namedByVar);
  const grid::SourceReading sourceReading = grid::PresetReading(c.preset, o.namedByVar, o.extremesFromMeans);
  if (o.elevation.empty()) {
    c.source = grid::OpenGridSource(inputs, c.names, o.cloud, o.blockCells, o.period, &sourceReading);
  } else {
    const grid::ElevationInput elevation = grid::ParseElevationInput(o.elevation);
    // The user's own names: a preset's name of the elevation gives way.
    if (o.namedByVar[kOrog])
      throw IoError("--elev and --var orog=" + o.names[kOrog] + " both give the elevation: give one of them");
    c.names[kOrog].clear();  // read from --elev instead
    c.source = grid::WithElevation(
        grid::OpenGridSource(inputs, c.names, o.cloud, o.blockCells, o.period, &sourceReading), elevation);
  }
  if (!o.deltas.empty()) c.source = grid::WithDeltas(std::move(c.source), o.deltas);
  // A period asked for is used, or the run does not start.
  if (o.period && c.source->normalsPeriod().empty())
    throw IoError(Shown(c.source->path()) +
                  ": --period reduces a monthly time series to its normals, but the grid holds its 12 monthly "
                  "normals already");
  return c;
}

GridSummary RunGrid(const GridOptions& o, const std::function<bool()>& stopRequested, const ClassMapPainter& drawMap,
                    const GridProgress& progress) {
  const SiteOutputs outputs(o.models, o.margins);
  checkOutputs(o, outputs);
  if (!o.maps.empty() && !drawMap) throw IoError("this build draws no pictures of maps: --map is unavailable");
  const Climatology climatology = OpenClimatology(o);
  const grid::PresetChoice& preset = climatology.preset;
  const grid::VariableNames& names = climatology.names;
  grid::GridSource& reader = *climatology.source;
  const grid::Derivation derivation = reader.derivation();
  const Reading reading{preset, derivation};
  const grid::GridAxes& axes = reader.axes();
  const std::size_t rows = axes.rows(), cols = axes.cols();
  const std::vector<std::string> notRun = EntriesNotRun(gridFlags(reader), names, o.models, o.modelsAsked, derivation, &reader);
  // An entry asked for by name runs everywhere or the run does not start.
  if (o.modelsAsked && !notRun.empty()) throw IoError(Shown(reader.path()) + ": " + NotRunMessage(notRun, reader.unusedVariables()));
  // Every output is reserved before the work; a failure or a stop removes
  // them all, and they get their names together at the end.
  OutputGroup files;
  StagedFile& output = files.add(o.output, "output file");
  const std::vector<grid::ClassLegend> legends = classLegends(outputs);
  std::vector<grid::ClassMapFiles> classMaps;
  if (!o.geotiffDir.empty()) classMaps = grid::StageClassMaps(axes, legends, o.geotiffDir, files);
  std::vector<StagedFile*> pictures;
  for (const auto& [variable, png] : o.maps) pictures.push_back(&files.add(png, "map image"));
  StagedFile* areasFile = o.areas.empty() ? nullptr : &files.add(o.areas, "class areas");
  grid::NetcdfGridWriter writer(output, axes, GridOutputVariables(o.models, o.margins, derivation.extremesFromMeans, gridFlags(reader)),
                                globalAttributes(o, notRun, reader.normalsPeriod(), reading));
  std::optional<ResultsTableWriter> tableWriter;
  StagedFile* tableFile = nullptr;
  if (!o.table.empty()) {
    tableFile = &files.add(o.table, "cells table");
    tableWriter.emplace(IsJsonLines(o.table), std::vector<std::string>{}, SelectedFields(o.models, o.margins));
    tableFile->write(tableWriter->header());
  }

  // A block is as many whole rows as it holds, or, when a row is longer
  // than a block, a window of one row: memory is bounded by the block
  // whatever the length of a row.
  const std::size_t blockCells = std::max<std::size_t>(1, o.blockCells);
  const std::size_t blockCols = std::min(cols, blockCells);
  const std::size_t blockRows = blockCols == cols ? std::max<std::size_t>(1, blockCells / cols) : 1;
  GridSummary summary{
      rows, cols, 0, false, reader.slowInputs(), notRun, reader.unusedVariables(), readingText(reading, names, reader)};
  std::size_t nextRow = 0, nextCol = 0, cellsDone = 0;
  WorkPool pool;
  OrderedStages<Work> stages;
  // Read a block, in order.
  stages.read = [&]() -> std::unique_ptr<Work> {
    if (nextRow >= rows) return nullptr;
    if (stopRequested && stopRequested()) {
      summary.stopped = true;
      return nullptr;
    }
    std::unique_ptr<Work> work = pool.take();
    const std::size_t n = std::min(blockRows, rows - nextRow), width = std::min(blockCols, cols - nextCol);
    reader.start(nextRow, n, nextCol, width, work->in);
    nextCol += width;
    if (nextCol == cols) {
      nextCol = 0;
      nextRow += n;
    }
    return work;
  };
  // Finish reading it and run its sites, on any thread.
  stages.work = [&](Work& work) {
    reader.finish(work.in);
    runBlock(work, axes, outputs, tableWriter ? &*tableWriter : nullptr);
  };
  // Write it, in order.
  stages.write = [&](Work& work) {
    writer.write(work.out);
    if (tableFile) tableFile->write(work.table.view());
    summary.sites += work.sites;
    cellsDone += work.out.rows * work.out.cols;
    if (progress) progress(cellsDone, rows * cols);
    pool.give(work);
    return true;
  };
  RunOrdered(o.jobs, 2, stages);
  if (summary.stopped) return summary;
  writer.finish();
  // The maps are read from the finished output under its temporary name.
  if (!classMaps.empty()) grid::WriteGeoTiffs(output.temporary(), axes, legends, classMaps);
  if (areasFile) areasFile->write(ClassAreasCsv(output.temporary()));
  for (std::size_t k = 0; k < pictures.size(); ++k) pictures[k]->write(drawMap(output.temporary(), o.maps[k].first));
  files.commit();
  return summary;
}

}  // namespace orvalis
