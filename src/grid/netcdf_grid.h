#pragma once
// Gridded climatologies in NetCDF: the reader of monthly normals on a
// latitude-longitude grid, and the writer of class and number maps on the
// same grid as CF-1.8 NetCDF-4.
//
// The netCDF library is not safe to call from two threads at once; every
// call into it, here and in the GeoTIFF writer, holds NetcdfLock().

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/series.h"

namespace orvalis::grid {

std::mutex& NetcdfLock();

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
  std::size_t rows() const { return lat.values.size(); }
  std::size_t cols() const { return lon.values.size(); }
};

// The inputs of a block of whole rows (latitudes), in the models' units: a
// cell is a site when every provided input holds a value there; elsewhere
// (sea, no data) its values are undefined.
struct CellBlock {
  std::size_t row0 = 0, rows = 0, cols = 0;
  std::vector<std::uint8_t> site;               // per cell: 1 a site, 0 not
  std::vector<double> elev, cloud;              // per cell
  // per cell 12 values, month 1 first; empty for a series the grid does not provide
  std::array<std::vector<double>, kSeriesCount> series;
  std::size_t cells() const { return rows * cols; }
};

// The values of a cell of a block, at the given latitude and longitude, for
// SiteFromArrays.
SiteArrays CellArrays(const CellBlock& block, std::size_t cell, double lat, double lon);

class NetcdfGridReader {
 public:
  // Opens the file and checks every variable: its grid, its time steps and
  // its units. A cell without cloudiness in the file gets defaultCloud.
  // Throws IoError naming the file and the variable.
  NetcdfGridReader(const std::string& path, const VariableNames& names, double defaultCloud);
  ~NetcdfGridReader();
  NetcdfGridReader(const NetcdfGridReader&) = delete;
  NetcdfGridReader& operator=(const NetcdfGridReader&) = delete;

  const GridAxes& axes() const { return axes_; }
  const std::string& path() const { return path_; }
  // Whether the file holds input i (a series absent from the file is not
  // provided for any cell).
  bool provided(Input i) const;

  // Reads rows [row0, row0 + rows) into block. Throws IoError naming the
  // file, variable and cell for a value no climate holds.
  void read(std::size_t row0, std::size_t rows, CellBlock& block);

 private:
  struct Variable;
  void setChunkCache(const Variable& var, int type, int inputs);
  std::string path_;
  int ncid_ = -1;
  GridAxes axes_;
  double defaultCloud_;
  std::vector<std::unique_ptr<Variable>> vars_;  // by Input; null: absent
  std::vector<double> buffer_;
  std::vector<std::string> slow_;

 public:
  // The variables whose chunks are too large for a band of rows to be read
  // from memory: the file reads right but slowly, and is better rechunked
  // (nccopy -c time/12,lat/64,lon/1024 IN OUT).
  const std::vector<std::string>& slowInputs() const { return slow_; }
};

// A variable of the output.
struct OutputVariable {
  std::string name, longName;
  std::string units;                      // numbers only
  std::vector<std::string> flagMeanings;  // classes only: the word of code 1, 2, ...
  bool isClass() const { return !flagMeanings.empty(); }
};

// Fill values of the output: class code 0 and the netCDF default float fill.
inline constexpr std::uint16_t kClassFill = 0;
float NumberFill();

// The values of a block of rows, per output variable (class codes in
// classes, numbers in numbers, in the order the variables are given).
struct OutputBlock {
  std::size_t row0 = 0, rows = 0;
  std::vector<std::vector<std::uint16_t>> classes;
  std::vector<std::vector<float>> numbers;
};

// Writes a NetCDF-4 file with the grid of axes, deflated and chunked in
// bands of whole rows. Rows must come in order; they are written band by
// band whatever the blocks they come in, so the file does not depend on how
// the rows were split. The file is made under a temporary name and gets its
// name in finish(); destroyed before finish(), it leaves nothing.
class NetcdfGridWriter {
 public:
  NetcdfGridWriter(const std::string& path, const GridAxes& axes, std::vector<OutputVariable> variables,
                   const std::vector<std::pair<std::string, std::string>>& globalAttributes);
  ~NetcdfGridWriter();
  NetcdfGridWriter(const NetcdfGridWriter&) = delete;
  NetcdfGridWriter& operator=(const NetcdfGridWriter&) = delete;

  void write(const OutputBlock& block);
  void finish();

  std::size_t bandRows() const { return bandRows_; }

 private:
  void flush();
  std::string path_, temporary_;
  int ncid_ = -1;
  std::size_t rows_, cols_, bandRows_;
  std::vector<OutputVariable> vars_;
  std::vector<int> ids_;
  std::vector<bool> wide_;  // class variables of more than 255 classes are 16-bit
  OutputBlock band_;        // the rows not yet written
  std::size_t nextRow_ = 0;
};

// The codes of a class variable in rows sampled from an output file: every
// step-th row and column, for quick-look maps of any grid size.
struct ClassSample {
  std::size_t rows = 0, cols = 0;
  std::vector<std::uint16_t> codes;
  std::vector<std::string> meanings;  // flag_meanings, for code 1, 2, ...
  bool latAscending = false;          // the first row is the southernmost
};
ClassSample ReadClassSample(const std::string& path, const std::string& variable, std::size_t maxRows,
                            std::size_t maxCols);

}  // namespace orvalis::grid
