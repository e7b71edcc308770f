#pragma once
// Grid outputs read back, to compare runs: the class and number variables
// of a finished output of the grid command (or any CF file laid out alike),
// read by bands of rows; and the writer of maps derived from them (the
// transitions between two runs, the votes of an ensemble), whose variables
// are of more kinds than a run's own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/files.h"
#include "grid/netcdf_reader.h"

namespace orvalis::grid {

// A class variable as the file holds it: codes 1..n with their flag words.
struct StoredClassVariable {
  std::string name, longName;
  std::vector<std::string> meanings;  // flag_meanings: the word of code 1, 2, ...
  int varid = -1;
  double fill = 0;  // _FillValue (0 in the grid command's outputs)
};

// A number variable: floats (or doubles) with units.
struct StoredNumberVariable {
  std::string name, longName, units;
  int varid = -1;
  double fill = 0;  // _FillValue, or the netCDF default fill of its type
};

// The edges of cells centred on coordinates (in either direction), each
// half way to its neighbours; the outer edges lie the neighbouring half step
// out, and latitudes (latitude) within the poles. Needs two values at least.
std::vector<std::array<double, 2>> CellBoundsFromCentres(const std::vector<double>& centres, bool latitude);

// The flag words of class names as a report writes them (a GeoTIFF keeps
// the names, a NetCDF output the words).
using FlagWordsOf = std::function<std::vector<std::string>(std::span<const std::string>)>;

// A finished grid output, open for reading. A NetCDF file is a grid output
// when it has 1-D latitude and longitude coordinates (lat and lon, or units
// degrees_north and degrees_east) and class variables on them (CF
// flag_values 1..n with flag_meanings), or is written by this program. A
// GeoTIFF (.tif, .tiff) is the map of one class variable, as the grid
// command's --geotiff writes it: a north-up band of codes 1..n on longitude
// and latitude, named by its description (else the file's name), its class
// names in its category names (code 0 none: no data), which flagWords turns
// into the variable's flag words. Every failure is an IoError naming the
// file.
class GridOutputFile {
 public:
  explicit GridOutputFile(const std::string& path, const FlagWordsOf& flagWords = {});
  ~GridOutputFile();
  GridOutputFile(const GridOutputFile&) = delete;
  GridOutputFile& operator=(const GridOutputFile&) = delete;

  const std::string& path() const { return path_; }
  const GridAxes& axes() const { return axes_; }
  // The two edges of each cell along an axis, in degrees: from the
  // coordinate's bounds variable when the file has one (CF "bounds"), else
  // half way between neighbouring coordinates, the outer edges as far out
  // as the neighbouring half step (latitudes held within the poles). Throws
  // for an axis of one value without bounds, whose cell width is unknown.
  std::vector<std::array<double, 2>> latCells() const { return cells(axes_.lat, latBounds_, true); }
  std::vector<std::array<double, 2>> lonCells() const { return cells(axes_.lon, lonBounds_, false); }

  const std::vector<StoredClassVariable>& classes() const { return classes_; }
  const std::vector<StoredNumberVariable>& numbers() const { return numbers_; }
  const StoredClassVariable* findClass(const std::string& name) const;
  const StoredNumberVariable* findNumber(const std::string& name) const;

  // The codes of rows [row0, row0 + rows) and columns [col0, col0 + cols)
  // of a class variable, row by row: 0 where it holds its fill value.
  // Throws for a code outside 1..n.
  void readCodes(const StoredClassVariable& v, std::size_t row0, std::size_t rows, std::size_t col0,
                 std::size_t cols, std::vector<std::uint16_t>& codes);
  // The values of a number variable: NaN where it holds its fill value or
  // NaN.
  void readNumbers(const StoredNumberVariable& v, std::size_t row0, std::size_t rows, std::size_t col0,
                   std::size_t cols, std::vector<float>& values);

 private:
  struct Tiff;
  void openTiff(const FlagWordsOf& flagWords);
  std::vector<std::array<double, 2>> cells(const Axis& axis, int boundsVar, bool latitude) const;
  std::string path_;
  int ncid_ = -1;
  std::unique_ptr<Tiff> tiff_;
  GridAxes axes_;
  int latBounds_ = -1, lonBounds_ = -1;
  std::vector<StoredClassVariable> classes_;
  std::vector<StoredNumberVariable> numbers_;
};

// Throws IoError naming both files when b is not on a's grid: other sizes,
// or coordinates that differ.
void RequireSameGrid(const GridOutputFile& a, const GridOutputFile& b);

// The blocks a derived map is read and written in: bands of whole rows of
// about 64 K cells, or pieces of 64 K cells of a longer row; each block is
// one chunk of the file written, so memory is bounded by a block whatever
// the grid.
struct GridBlock {
  std::size_t row0, rows, col0, cols;
  std::size_t cells() const { return rows * cols; }
};
std::vector<GridBlock> GridBlocks(std::size_t rows, std::size_t cols);

// A variable of a derived map.
struct DerivedVariable {
  enum class Kind {
    Class,   // codes 1..n (16-bit when asked or past 255), fill 0, flag_values, flag_meanings
    Flag,    // bytes with the given flag_values and flag_meanings, fill 255
    Count,   // bytes, a whole number of things, no fill
    Number,  // floats with units, the default float fill
  };
  Kind kind = Kind::Number;
  std::string name, longName, units;
  std::vector<std::string> meanings;      // Class, Flag
  std::vector<std::uint8_t> flagValues;   // Flag
  bool wide = false;                      // Class: 16-bit codes
};

inline constexpr std::uint8_t kFlagFill = 255;

// Writes derived maps on a grid as NetCDF-4 under the temporary name of file,
// block by block in the order of GridBlocks; finish() closes it whole.
class DerivedMapWriter {
 public:
  DerivedMapWriter(StagedFile& file, const GridAxes& axes, std::vector<DerivedVariable> variables,
                   const std::vector<std::pair<std::string, std::string>>& globalAttributes);
  ~DerivedMapWriter();
  DerivedMapWriter(const DerivedMapWriter&) = delete;
  DerivedMapWriter& operator=(const DerivedMapWriter&) = delete;

  // The cells of block for variable k (Class, Flag and Count as codes,
  // Number as floats).
  void writeCodes(std::size_t k, const GridBlock& block, const std::vector<std::uint16_t>& codes);
  void writeNumbers(std::size_t k, const GridBlock& block, const std::vector<float>& values);
  void finish();

 private:
  std::string path_;
  int ncid_ = -1;
  std::vector<DerivedVariable> vars_;
  std::vector<int> ids_;
  std::vector<unsigned char> bytes_;
};

}  // namespace orvalis::grid
