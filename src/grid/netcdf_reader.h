#pragma once
// The reader of a gridded climatology in NetCDF: monthly normals on a
// latitude-longitude grid, or monthly or daily time series reduced to their
// normals over a period of whole years, checked (grid, time steps, units)
// when the file is opened, and read in blocks of cells in the models' units:
// whole rows, or a window of one row when a row is longer than a block.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/series.h"
#include "grid/cf_time.h"
#include "grid/grid_source.h"
#include "grid/grid_units.h"
#include "grid/normals.h"
#include "grid/presets.h"

namespace orvalis::grid {

// The inputs of a grid are the first kVariableCount of the table of inputs
// (data/series.h), tas to clt, each read from the variable named by its key
// unless --var KEY=NAME names another. The six monthly series come first, in
// the order of a site's series.
using orvalis::Input;
using orvalis::kClt;
using orvalis::kHurs;
using orvalis::kOrog;
using orvalis::kPr;
using orvalis::kRsds;
using orvalis::kTas;
using orvalis::kTnn;
using orvalis::kTxx;
inline constexpr int kSeriesCount = kMonthlyCount;

using VariableNames = std::array<std::string, kVariableCount>;
VariableNames DefaultVariableNames();

// Reads "KEY=NAME" (--var) into names: input KEY is read from variable NAME.
// Returns what is wrong with the pair, or nothing when it was taken.
std::string SetVariableName(std::string_view pair, VariableNames& names);

// A coordinate of the grid as the input gives it, for the output to repeat.
struct Axis {
  std::string name;                                         // the dimension and its variable
  std::vector<double> values;                               // in file order
  std::vector<std::pair<std::string, std::string>> attributes;  // units, standard_name, long_name, axis
};

struct GridAxes {
  Axis lat, lon;
  // The geotransform of GeoTIFFs the grid was read from, which its maps
  // repeat exactly (a 10-minute cell is no round number of degrees); none
  // for a NetCDF grid, whose maps are placed by its coordinates.
  std::optional<std::array<double, 6>> transform;
  std::size_t rows() const { return lat.values.size(); }
  std::size_t cols() const { return lon.values.size(); }
};

// The inputs of a block of cells, rows [row0, row0 + rows) by columns
// [col0, col0 + cols) (whole rows, or a window of one row), in the models'
// units: a cell is a site when every provided input holds a value there;
// elsewhere (sea, no data) its values are undefined. Cell k is row k / cols,
// column k % cols of the block.
struct CellBlock {
  std::size_t row0 = 0, rows = 0, col0 = 0, cols = 0;
  std::vector<std::uint8_t> site;               // per cell: 1 a site, 0 not
  std::vector<double> elev, cloud;              // per cell
  // per cell 12 values, month 1 first; empty for a series the grid does not provide
  std::array<std::vector<double>, kSeriesCount> series;
  // per cell 12 values of each auxiliary series read, until DeriveInputs
  // makes them inputs and drops them
  std::array<std::vector<double>, kAuxiliaryCount> auxiliary;
  std::size_t cells() const { return rows * cols; }
};

// The values of a cell of a block, at the given latitude and longitude, for
// SiteFromArrays.
SiteArrays CellArrays(const CellBlock& block, std::size_t cell, double lat, double lon);

// Lays out block for rows [row0, row0 + rows) by columns [col0, col0 +
// cols) of a grid: every cell a site until a value is missing, the default
// cloudiness, room for the series that source provides and none for the
// others. Every reader starts a block so.
void StartBlock(const GridSource& source, std::size_t row0, std::size_t rows, std::size_t col0, std::size_t cols,
                double defaultCloud, CellBlock& block);

// Every value of a site of block must be one a climate can hold (given: the
// inputs the grid provides). Throws IoError naming the file and variable that
// whereOf gives for the input and month (from 1; 0 for a map), the cell, and
// how the files mark a cell without data (noData: "_FillValue").
struct FileVariable {
  std::string file, variable;
};
void CheckSites(const CellBlock& block, const GridAxes& axes, const InputSet& given,
                const std::function<FileVariable(Input, int)>& whereOf, const std::string& noData);

// Whether a file is the whole grid or one of several files of it (one per
// variable, or per year of a series: MultiSource). A part needs no input of
// its own, and keeps the dates of its series for the set to choose the steps
// of the normals over all its files.
enum class FileRole { Whole, Part };

class NetcdfGridReader : public GridSource {
 public:
  // Opens the file and checks every variable: its grid, its time steps and
  // their calendar, and its units. A cell without cloudiness in the file gets defaultCloud;
  // blocks will be of at most blockCells cells (the chunk caches are sized
  // for them). A variable of 12 time steps holds the normals; one of any
  // other number is a monthly or daily series whose normals are the means
  // over the years of period (by default, every complete year of the
  // series): its time coordinate dates the steps. A daily series is reduced
  // month by month first: a temperature or humidity to its mean, the
  // precipitation to its sum, and the daily maximum and minimum (tasmax and
  // tasmin, read as txx and tnn unless --var names others) to the month's
  // highest and lowest, the absolute extremes. reading gives the units of a
  // source preset and the auxiliary series to derive inputs from. Throws
  // IoError naming the file and the variable.
  NetcdfGridReader(const std::string& path, const VariableNames& names, double defaultCloud,
                   std::size_t blockCells = SIZE_MAX, std::optional<Period> period = std::nullopt,
                   const SourceReading& reading = {}, FileRole role = FileRole::Whole);
  ~NetcdfGridReader();
  NetcdfGridReader(const NetcdfGridReader&) = delete;
  NetcdfGridReader& operator=(const NetcdfGridReader&) = delete;

  const GridAxes& axes() const override { return axes_; }
  const std::string& path() const override { return path_; }
  // Whether the file holds input i (a series absent from the file is not
  // provided for any cell).
  bool provided(Input i) const override;
  // The years whose means are the normals, "1981-2010", when the file holds
  // monthly series (each variable's own, "tas 1981-2010, pr 1982-2010", when
  // they differ); empty for a file of normals.
  std::string normalsPeriod() const override { return normalsPeriod_; }
  Derivation derivation() const override { return derivation_; }

  // Reads rows [row0, row0 + rows), columns [col0, col0 + cols) into
  // block. Throws IoError naming the file, variable and cell for a value no
  // climate holds.
  void read(std::size_t row0, std::size_t rows, std::size_t col0, std::size_t cols, CellBlock& block) override;

  // --- A part of a grid of several files (FileRole::Part) ---
  // A channel is an input (kTas .. kClt) or kVariableCount + an auxiliary
  // series (grid/derived.h); a part opens every auxiliary series it finds.
  // The variable a channel is read from; empty when the file lacks it.
  const std::string& variableName(int channel) const;
  // The dates of a channel's time steps (all of them, in file order) and
  // their calendar, when the file holds it on a dated time axis: a series,
  // or 12 monthly steps of one year of one. Null otherwise.
  const std::vector<CfDate>* seriesDates(int channel, Calendar* calendar = nullptr) const;
  // How a channel's values become the models' units.
  const UnitConversion& units(int channel) const;
  // Reads a channel as a series whose normals are made of steps (indices of
  // seriesDates(channel)); a file may hold some of the years only.
  void useSteps(int channel, const NormalSteps& steps);
  // A channel held as normals or a map, into block; a missing value makes
  // its cell no site.
  void readInput(int channel, CellBlock& block);
  // Adds the reduced months of a channel's series (each month-year's mean,
  // sum, highest or lowest, in the file's units) into sums, 12 per cell of
  // block; a missing value in a step makes its cell no site.
  void addSeries(int channel, CellBlock& block, std::vector<double>& sums);
  // A channel's normals from sums over years years, into block.
  void finishSeries(int channel, int years, const std::vector<double>& sums, CellBlock& block) const;

 private:
  struct Variable;     // an input as the file holds it
  struct Coordinates;  // the variables and dimensions of lat and lon

  // The steps of opening the file, in order.
  Coordinates findCoordinates() const;
  void readAxis(Axis& axis, int var, int dim, const ValueRange& range);
  std::unique_ptr<Variable> openVariable(Input i, const std::string& name, const Coordinates& coordinates,
                                         const PresetName& source = {}, int auxiliary = -1) const;
  AuxiliaryNames findAuxiliary(const SourceReading& reading) const;
  void readRoles(Variable& var, const std::string& where, const Coordinates& coordinates) const;
  Calendar readCalendar(int timeDim) const;
  void readTimeSteps(Variable& var, int timeDim, const std::string& where, bool optional) const;
  void takeSteps(Variable& var, const NormalSteps& normal) const;
  void adoptDailyExtremes(VariableNames& names, const Coordinates& coordinates);
  void readEncoding(Variable& var, const std::string& where) const;
  double packing(const Variable& var, const char* name, double absent, const std::string& where) const;
  void setChunkCaches(std::size_t blockCells);
  void setChunkCache(const Variable& var, int type, int inputs, std::size_t blockCols);

  // The steps of reading a block.
  void readVariable(const Variable& var, CellBlock& block);
  void addSeries(const Variable& var, CellBlock& block, std::vector<double>& sums);
  void finishSeries(const Variable& var, int years, const std::vector<double>& sums, CellBlock& block) const;
  std::string nameOf(Input i) const;
  Variable* channelVariable(int channel) const;

  std::string path_;
  int ncid_ = -1;
  GridAxes axes_;
  double defaultCloud_;
  std::vector<std::unique_ptr<Variable>> vars_;  // by Input; null: absent
  std::vector<std::unique_ptr<Variable>> auxVars_;  // the auxiliary series read
  Derivation derivation_;
  std::vector<double> buffer_;
  std::vector<double> sums_;   // of a series: per cell and month, over the years
  std::vector<double> month_;  // of a series: per cell, the month-year being reduced
  std::optional<Period> period_;
  FileRole role_;
  std::string normalsPeriod_;
  void describePeriod();
  std::vector<std::string> slow_;
  std::vector<std::string> unused_;
  void listUnused(const Coordinates& coordinates, const VariableNames& names);

 public:
  // The variables whose chunks are too large for a band of rows to be read
  // from memory: the file reads right but slowly, and is better rechunked
  // (nccopy -c time/12,lat/64,lon/1024 IN OUT).
  const std::vector<std::string>& slowInputs() const override { return slow_; }
  // The variables on the grid's latitude and longitude that no input reads,
  // as "pre (units mm/month)": most often a series under a name the reader
  // does not look for.
  const std::vector<std::string>& unusedVariables() const override { return unused_; }
};

}  // namespace orvalis::grid
