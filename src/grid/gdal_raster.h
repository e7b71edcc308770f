#pragma once
// Rasters opened with GDAL for reading, quietly: a file GDAL cannot read is
// told by the caller, naming it, not by GDAL's own messages on stderr.

#include <gdal_priv.h>

#include <memory>
#include <string>
#include <vector>

#include "grid/netcdf_reader.h"

namespace orvalis::grid {

struct GdalCloser {
  void operator()(GDALDataset* d) const { GDALClose(d); }
};
using GdalDataset = std::unique_ptr<GDALDataset, GdalCloser>;

// The raster at name (a file, or a subdataset "NETCDF:file:variable"), or
// null when GDAL cannot open it as one (CPLGetLastErrorMsg() says why).
GdalDataset OpenRaster(const std::string& name);

// The raster of file that a grid reads a map from (--elev, --delta): the
// file itself when it is one raster, else its variable of the first name of
// names that it holds (a NetCDF file of several variables), or its only
// variable. Throws IoError naming the file, what it was to hold ("the
// elevation") and the variables it holds otherwise.
GdalDataset OpenRasterOf(const std::string& file, const std::vector<std::string>& names, const std::string& what);

// Checks that the cells of raster (read from file) are those of the grid
// at gridPath: as many rows and columns, with the same centres to a small
// part of a cell, the rows in the same or the reversed order. Returns whether
// they are reversed (the grid runs south to north, the raster north up).
// Throws IoError naming both files otherwise.
bool OnGrid(GDALDataset& raster, const std::string& file, const GridAxes& axes, const std::string& gridPath);

}  // namespace orvalis::grid
