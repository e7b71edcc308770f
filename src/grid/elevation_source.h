#pragma once
// The elevation of a grid's cells from elsewhere than its climatology
// (--elev): one value for every cell, or a digital elevation model on the
// same grid in any raster GDAL reads (GeoTIFF, NetCDF, ...). Many
// climatologies come without their elevation, and a DEM is at hand.

#include <memory>
#include <string>

#include "grid/grid_source.h"

namespace orvalis::grid {

// What --elev gives: a number of metres, or else a file.
struct ElevationInput {
  std::string text;  // as given
  bool constant = false;
  double metres = 0;
};

// Reads the value of --elev: a number is a constant elevation in metres
// (within the elevation's range), anything else names a file. Throws
// IoError for a number no site can have.
ElevationInput ParseElevationInput(const std::string& text);

// source with the elevation of every cell from elevation, read block by
// block like the climatology. A file must lie on the grid of source: as
// many rows and columns, with the same cell centres (its rows may run the
// other way). Its nodata cells are no sites; a value no site can have is an
// error naming the file and the cell. Throws IoError naming the file when
// it cannot be read or is on another grid.
std::unique_ptr<GridSource> WithElevation(std::unique_ptr<GridSource> source, const ElevationInput& elevation);

}  // namespace orvalis::grid
