#pragma once
// A grid's climate moved by what-if deltas (--delta) before the models see
// it: one shift or factor for every cell, twelve monthly ones, or a raster
// of twelve bands on the same grid (a GeoTIFF, or a NetCDF file of 12 time
// steps, read with GDAL) that gives each cell its own, such as the change a
// climate model projects. A raster holds shifts for the temperature (degrees
// C, or kelvin: the same step) and the humidity (percentage points), plain
// ratios for precipitation and radiation; its units are not read.

#include <memory>

#include "data/deltas.h"
#include "grid/grid_source.h"

namespace orvalis::grid {

// source with its series moved by deltas, block by block as it is read.
// Throws IoError naming the grid when it lacks a series a delta moves, and
// naming the raster when it cannot be read, has not 12 bands, or is on
// another grid. Reading a block throws IoError naming the cell when a delta
// takes a value out of its range, or a raster has no value where the grid
// has a site.
std::unique_ptr<GridSource> WithDeltas(std::unique_ptr<GridSource> source, const DeltaSet& deltas);

}  // namespace orvalis::grid
