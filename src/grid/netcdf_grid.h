#pragma once
// Gridded climatologies in NetCDF: the reader of monthly normals on a
// latitude-longitude grid (netcdf_reader.h), the writer of class and number
// maps on the same grid as CF-1.8 NetCDF-4 (netcdf_writer.h), and samples of
// a written class map for quick-look pictures.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "grid/netcdf_file.h"
#include "grid/netcdf_reader.h"
#include "grid/netcdf_writer.h"

namespace orvalis::grid {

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
