#pragma once
// Class maps as GeoTIFF for GIS users: one file per class variable of an
// output grid, north up on WGS 84 latitude and longitude, each class a value
// with its name and colour in the file and a legend beside it.

#include <cstdint>
#include <string>
#include <vector>

#include "core/files.h"
#include "grid/netcdf_grid.h"

namespace orvalis::grid {

struct ClassLegend {
  std::string variable;             // the class variable of the NetCDF output
  std::vector<std::string> texts;   // the class of code 1, 2, ... as reports write it
  std::vector<std::uint32_t> rgb;   // its colour, 0xRRGGBB
};

// The files of a class variable's map in dir: the GeoTIFF VARIABLE.tif
// (GDAL keeps its class names in VARIABLE.tif.aux.xml beside it) and the
// legend VARIABLE.csv.
struct ClassMapPaths {
  std::string tiff, legend;
};
ClassMapPaths ClassMapPathsOf(const std::string& dir, const std::string& variable);

// A legend's GeoTIFF and legend file, reserved in a run's outputs.
struct ClassMapFiles {
  StagedFile* tiff;
  StagedFile* legend;
};

// Reserves the GeoTIFF and legend of each legend in dir among outputs, names
// the run chose (a link there is refused), before any work. Throws IoError
// naming the first GeoTIFF when the grid cannot be one: its coordinates are
// not equally spaced, or the longitudes run from east to west.
std::vector<ClassMapFiles> StageClassMaps(const GridAxes& axes, const std::vector<ClassLegend>& legends,
                                          const std::string& dir, OutputGroup& outputs);

// Writes the GeoTIFF (codes 1..n, 0 where there is no site, nodata 0) and the
// legend (value, class, colour) of each legend under the temporary names of
// files, reading the codes band by band from the finished NetCDF output at
// grid. Throws IoError naming the file.
void WriteGeoTiffs(const std::string& grid, const GridAxes& axes, const std::vector<ClassLegend>& legends,
                   const std::vector<ClassMapFiles>& files);

// The two steps above for maps on their own: the files of every legend
// appear together in dir, or none does.
void WriteGeoTiffs(const std::string& grid, const GridAxes& axes, const std::vector<ClassLegend>& legends,
                   const std::string& dir);

}  // namespace orvalis::grid
