#pragma once
// Class maps as GeoTIFF for GIS users: one file per class variable of an
// output grid, north up on WGS 84 latitude and longitude, each class a value
// with its name and colour in the file and a legend beside it.

#include <cstdint>
#include <string>
#include <vector>

#include "grid/netcdf_grid.h"

namespace orvalis::grid {

struct ClassLegend {
  std::string variable;             // the class variable of the NetCDF output
  std::vector<std::string> texts;   // the class of code 1, 2, ... as reports write it
  std::vector<std::uint32_t> rgb;   // its colour, 0xRRGGBB
};

// Writes DIR/VARIABLE.tif (codes 1..n, 0 where there is no site, nodata 0)
// and DIR/VARIABLE.csv (value, class, colour) for each legend, reading the
// codes band by band from the finished NetCDF output at grid. Each file is
// made under a temporary name and renamed when whole. Throws IoError naming
// the file; a grid whose coordinates are not equally spaced cannot be a
// GeoTIFF and is refused.
void WriteGeoTiffs(const std::string& grid, const GridAxes& axes, const std::vector<ClassLegend>& legends,
                   const std::string& dir);

}  // namespace orvalis::grid
