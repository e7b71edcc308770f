#pragma once
// The writer of class and number maps on the grid of a climatology, as
// CF-1.8 NetCDF-4.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/files.h"
#include "grid/netcdf_reader.h"

namespace orvalis::grid {

// A variable of the output.
struct OutputVariable {
  std::string name, longName;
  std::string units;                      // numbers only
  std::vector<std::string> flagMeanings;  // classes only: the word of code 1, 2, ...
  std::vector<std::pair<std::string, std::string>> notes;  // more text attributes (approximation)
  bool isClass() const { return !flagMeanings.empty(); }
};

// Fill values of the output: class code 0 and the netCDF default float fill.
inline constexpr std::uint16_t kClassFill = 0;
float NumberFill();

// The start of a NetCDF-4 grid output, with NetcdfLock() held: the file
// created over the one reserved for it (file), the dimensions lat and lon
// with their coordinate variables as the input had them, and the global
// attributes, left in define mode for the variables; PutGridAxes writes the
// coordinates' values after nc_enddef. Throws IoError naming the output, and
// closes a file it created before it throws.
struct GridFile {
  int ncid = -1;
  int dims[2]{};
  int axisVars[2]{};
};
GridFile CreateGridFile(StagedFile& file, const GridAxes& axes,
                        const std::vector<std::pair<std::string, std::string>>& globalAttributes);
void PutGridAxes(const GridFile& f, const GridAxes& axes, const std::string& path);

// "w1 w2 w3": the words of codes 1, 2, 3 as flag_meanings holds them.
std::string FlagMeaningsText(const std::vector<std::string>& words);

// A class variable's CF flags: codes 1, 2, ... for meanings, kClassFill
// where there is no site; 16-bit codes when wide.
void PutClassFlags(int ncid, int id, const std::vector<std::string>& meanings, bool wide, const std::string& file);

// The values of a block of cells (whole rows, or a window of one row, as
// CellBlock), per output variable (class codes in classes, numbers in
// numbers, in the order the variables are given).
struct OutputBlock {
  std::size_t row0 = 0, rows = 0, col0 = 0, cols = 0;
  std::vector<std::vector<std::uint16_t>> classes;
  std::vector<std::vector<float>> numbers;
};

// Writes a NetCDF-4 file with the grid of axes, deflated and chunked in
// bands of whole rows of about 64 K cells (a row longer than that in
// pieces of 64 K cells). Blocks must come in order, row by row; they are
// written chunk by chunk whatever the blocks they come in, so the file does
// not depend on how the grid was split, and memory does not grow with the
// length of a row. The file is written under the temporary name of file and
// is whole once finish() has closed it; file.commit() then names it (with
// the other outputs of its run).
class NetcdfGridWriter {
 public:
  NetcdfGridWriter(StagedFile& file, const GridAxes& axes, std::vector<OutputVariable> variables,
                   const std::vector<std::pair<std::string, std::string>>& globalAttributes);
  ~NetcdfGridWriter();
  NetcdfGridWriter(const NetcdfGridWriter&) = delete;
  NetcdfGridWriter& operator=(const NetcdfGridWriter&) = delete;

  void write(const OutputBlock& block);
  void finish();

  std::size_t bandRows() const { return bandRows_; }

 private:
  void defineVariable(const OutputVariable& v, const int (&dims)[2]);
  void flush();
  std::string path_;  // the output's name, for messages
  int ncid_ = -1;
  std::size_t rows_, cols_, bandRows_, bandCols_;
  std::vector<OutputVariable> vars_;
  std::vector<int> ids_;
  std::vector<bool> wide_;  // class variables of more than 255 classes are 16-bit
  OutputBlock band_;        // a chunk's place and its cells not yet written, as they came
  std::size_t bandCells_ = 0;
  std::size_t nextRow_ = 0, nextCol_ = 0;
};

}  // namespace orvalis::grid
