#pragma once
// A gridded climatology as the grid run reads it, whatever its files: the
// latitude and longitude of its rows and columns, which inputs it holds,
// and blocks of cells in the models' units. A NetCDF file of monthly normals
// and a stack of GeoTIFFs (WorldClim, CHELSA, 12-band files) are two.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/series.h"
#include "grid/derived.h"
#include "grid/normals.h"

namespace orvalis::grid {

struct GridAxes;
struct CellBlock;

// The variable (NetCDF) or file (--var KEY=FILE.tif) each input is read
// from, by Input.
using VariableNames = std::array<std::string, kVariableCount>;

class GridSource {
 public:
  virtual ~GridSource() = default;

  virtual const GridAxes& axes() const = 0;
  // The file or folder named in messages.
  virtual const std::string& path() const = 0;
  // Whether the grid holds input i (for every cell that is a site).
  virtual bool provided(Input i) const = 0;
  // Reads rows [row0, row0 + rows), columns [col0, col0 + cols) into block:
  // a cell is a site when every provided input holds a value there. Throws
  // IoError naming the file, variable and cell for a value no climate holds.
  virtual void read(std::size_t row0, std::size_t rows, std::size_t col0, std::size_t cols, CellBlock& block) = 0;
  // The same in two steps, for a run that reads blocks in order on one
  // thread and works on them on others: start() reads the block, and
  // finish(), on any thread and while other blocks are started, makes it what
  // read() gives (a reader may leave the decoding of values to it; it throws
  // what read() throws). By default start() reads it all.
  virtual void start(std::size_t row0, std::size_t rows, std::size_t col0, std::size_t cols, CellBlock& block) {
    read(row0, rows, col0, cols, block);
  }
  virtual void finish(CellBlock& /*block*/) const {}
  // Inputs that read right but slowly as stored.
  virtual const std::vector<std::string>& slowInputs() const = 0;
  // What the grid holds that no input reads, each with what it is.
  virtual const std::vector<std::string>& unusedVariables() const = 0;
  // The years whose means are the normals, when the grid holds series and
  // reduces them; empty for a grid of normals.
  virtual std::string normalsPeriod() const { return {}; }
  // The inputs it derives from auxiliary series (tas from tmax and tmin,
  // say), and the mean daily extremes it holds but does not read.
  virtual Derivation derivation() const { return {}; }
  // Where the reader looked for inputs it did not find, for the messages of
  // the models that go without them: "looked for the variables txx, tnn"
  // (names: what each input was to be read from).
  virtual std::string lookedFor(const std::vector<Input>& missing, const VariableNames& names) const {
    return lookedForVariables(missing, names);
  }
  // "looked for the variables txx, tnn": the names of the inputs missing.
  static std::string lookedForVariables(const std::vector<Input>& missing, const VariableNames& names);
};

// Whether name (the value of --var KEY=NAME) names a GeoTIFF rather than a
// variable: it ends in .tif or .tiff.
bool NamesGeoTiff(const std::string& name);

// Opens the climatology at inputs: one file that is not a GeoTIFF is read
// as NetCDF; a folder, GeoTIFFs, or 12-band GeoTIFFs named in names, as a
// stack of GeoTIFFs. A cell without cloudiness gets defaultCloud; blocks
// will be of at most blockCells cells. period: the years of a NetCDF series
// to take the normals over (a stack of GeoTIFFs holds normals: a period is
// refused there). reading: the units and auxiliary series of a source
// preset (grid/presets.h). Throws IoError naming the file.
struct SourceReading;
std::unique_ptr<GridSource> OpenGridSource(const std::vector<std::string>& inputs, const VariableNames& names,
                                           double defaultCloud, std::size_t blockCells,
                                           const std::optional<Period>& period = std::nullopt,
                                           const SourceReading* reading = nullptr);

}  // namespace orvalis::grid
