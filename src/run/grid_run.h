#pragma once
// Grids run: every cell of a gridded climatology that holds data is one
// independent site, run with all ten models on a fresh state as the first
// site of a batch is. Cells are read, run and written in blocks (whole rows,
// or windows of a row longer than a block), so that the memory a grid needs
// grows neither with its size nor with the length of its rows, and the
// output does not depend on the number of threads or the block size.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/site.h"
#include "data/deltas.h"
#include "grid/grid_source.h"
#include "grid/netcdf_grid.h"
#include "grid/presets.h"
#include "run/model_table.h"

namespace orvalis {

struct GridOptions {
  // The climatology: a NetCDF file of monthly normals, or GeoTIFFs (a
  // folder of them, or the first of the files moreInputs goes on with; see
  // grid/raster_stack.h). names may name 12-band GeoTIFFs (KEY=FILE.tif).
  std::string input;
  std::vector<std::string> moreInputs;
  std::string output;  // NetCDF-4 class and number maps
  grid::VariableNames names = grid::DefaultVariableNames();
  grid::NamedInputs namedByVar{};  // the inputs names names with --var: a preset leaves them
  // The source preset (grid/presets.h): "cru", ...; empty: chosen from what
  // the grid holds, or none.
  std::string source;
  // The mean daily maximum and minimum stand for the absolute monthly
  // extremes txx and tnn where the grid has none (an approximation).
  bool extremesFromMeans = false;
  // The entries to run: their maps alone are computed and written. When the
  // user asked for them (modelsAsked), an entry the grid lacks a series for
  // stops the run before any work; otherwise it is skipped with a warning.
  ModelSelection models = kDefaultModels;
  bool modelsAsked = false;
  bool margins = false;  // the margins of each class, as variables of their own
  double cloud = 0.5;      // the cloudiness of cells when the grid has none
  // When given, the elevation of every cell in metres ("250"), or a raster
  // on the grid that holds it (any GDAL raster); the grid's own is not read.
  std::string elevation;
  // What-if changes of the climate (--delta), applied to every cell's
  // series as they are read; recorded in the output's attribute deltas.
  DeltaSet deltas;
  int jobs = 1;
  std::string geotiffDir;  // when given, a GeoTIFF and legend per class map
  std::string table;       // when given, a results table of the land cells (CSV, or JSON Lines for .jsonl)
  std::string areas;       // when given, the area of each class of every class variable (CSV)
  // Quick-look pictures of class variables: the variable and its PNG file.
  std::vector<std::pair<std::string, std::string>> maps;
  std::size_t blockCells = 8192;  // cells per block: whole rows, or a window of a longer row
  // The years whose means are the normals of a monthly series (by default,
  // every complete year of it); a grid of 12 monthly normals ignores it.
  std::optional<grid::Period> period;
  std::string history;     // the output's history attribute: when and how it was made
};

struct GridSummary {
  std::size_t rows = 0, cols = 0, sites = 0;
  bool stopped = false;  // stopped on request: no output was made
  std::vector<std::string> slowInputs;  // input variables chunked too large to read quickly
  // The model entries that cannot run on the grid for lack of a series, each
  // with what it lacks and the variable looked for: their maps are empty.
  std::vector<std::string> entriesNotRun;
  // Variables on the grid that no input reads, with their units.
  std::vector<std::string> unusedVariables;
  // How the grid was read when a source preset or a derivation applied: "as
  // CRU TS 4 (from its variables tmp, pre): tas=tmp, pr=pre, clt=cld; tas =
  // ..."; empty otherwise.
  std::string reading;
};

// The selected entries that cannot run for lack of a series the grid does
// not hold, each with what it lacks and what that leaves of its maps
// ("Budyko: no relative humidity (hurs; looked for the variable hurs): its
// maps hold no values"). Entries asked for by name stop the run instead:
// their texts end at what they lack.
// meansUnread: the grid holds the mean daily extremes, which an entry that
// lacks txx and tnn is told --extremes-from-means would use. source, when
// given, says where it looked for what it lacks (files, for GeoTIFFs).
std::vector<std::string> EntriesNotRun(const DataFlags& grid, const grid::VariableNames& names,
                                       const ModelSelection& models = kDefaultModels, bool asked = false,
                                       const grid::Derivation& derivation = {},
                                       const grid::GridSource* source = nullptr);

// Why the entries asked for cannot run (EntriesNotRun's texts), with the
// variables on the grid that no input reads: one of them may be the series
// under another name.
std::string NotRunMessage(const std::vector<std::string>& notRun, const std::vector<std::string>& unused);

// input and moreInputs, in order.
std::vector<std::string> GridInputs(const GridOptions& options);

// The climatology of a run, open and checked, and how it is read: the
// preset of its source (named with --source, or found from what the grid
// holds) and the names its inputs are read under.
struct Climatology {
  std::unique_ptr<grid::GridSource> source;
  grid::PresetChoice preset;
  grid::VariableNames names;
};

// Opens the climatology of a run: its files as the readers take them (input
// and moreInputs, names, source, period, cloud, blockCells), with the
// elevation from options.elevation when given and its series moved by
// options.deltas. Throws IoError naming the file.
Climatology OpenClimatology(const GridOptions& options);

// Draws the quick-look picture of a class variable of a finished grid output
// (read from the file grid) as PNG bytes.
using ClassMapPainter = std::function<std::string(const std::string& grid, const std::string& variable)>;

// Runs the grid. Before any work, every output (the NetCDF file, the
// GeoTIFFs and legends, the pictures) is checked against the input and the
// others, and reserved under a temporary name; they get their names together
// once all are written. Throws IoError naming the file for bad input and
// failed writes; none of the outputs then exists (nor when stopped).
// progress, when given, hears the cells done (land and sea) after each
// block, in order.
using GridProgress = std::function<void(std::size_t cellsDone, std::size_t cellsTotal)>;
GridSummary RunGrid(const GridOptions& options, const std::function<bool()>& stopRequested = {},
                    const ClassMapPainter& drawMap = {}, const GridProgress& progress = {});

// The variables of an output of the selected entries, as the grid command
// writes them on a grid that provides the series of grid: each class field
// with its flag words, each number field with its units, and a statistic
// without its series with its comment (StatisticsComments, run/outputs.h).
// extremesFromMeans: the variables of the entries that use txx and tnn
// carry an attribute approximation saying they came from mean daily
// extremes.
std::vector<grid::OutputVariable> GridOutputVariables(const ModelSelection& models, bool margins,
                                                      bool extremesFromMeans, const DataFlags& grid);

}  // namespace orvalis
