#pragma once
// The checks of a gridded climatology's coordinates and input variables,
// made once for every reader of grids: the NetCDF reader of the grid command
// and orvalis.xarray.classify, which describe what their file or Dataset
// holds and get the same verdict and the same message.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "data/series.h"

namespace orvalis::grid {

// What a dimension of an input variable is to the grid: its latitude or
// longitude, the 12 months, or a single step (a height of 2 m, say).
enum class AxisRole { Lat, Lon, Time, One };

// A dimension of a variable as the file describes it; lat and lon mark the
// dimensions of the grid's coordinates.
struct VariableDim {
  std::string name;
  std::size_t length = 0;
  bool lat = false, lon = false;
};

// The role of each dimension of variable name read as input i, in the
// variable's order. The variable must hold numbers, lie on the grid (one
// latitude and one longitude dimension, named latName and lonName in
// messages) and have the 12 monthly steps when it is a series; the
// elevation is a map, the cloudiness may have the months (averaged); any
// other dimension has one step. With timeSeries, the time axis of a series
// or of the cloudiness may also have any other number of steps: a monthly
// time series that the caller reduces to its normals. Throws IoError "file:
// variable NAME (the mean temperature) ..." otherwise.
std::vector<AxisRole> InputRoles(const std::string& file, Input i, const std::string& name, bool holdsNumbers,
                                 const std::vector<VariableDim>& dims, const std::string& latName,
                                 const std::string& lonName, bool timeSeries = false);

// Why the grid has no coordinate lat or lon (input kLat or kLon): none of
// its 1-D variables is named so or has the units of one.
std::string NoCoordinate(Input coordinate);

// The mean temperature and the elevation must be in the file: the message
// when input i, read from the variable name, is not. howToName tells how to
// name another variable ("--var tas=NAME").
std::string RequiredInputMissing(Input i, const std::string& name, const std::string& howToName);

// The absolute monthly maximum and minimum temperatures come as a pair: the
// message when only one of the variables txx and tnn is in the file.
std::string ExtremesNotPaired(const std::string& txx, const std::string& tnn);

// The values of a coordinate: at least one, each within range. Throws
// IoError naming the file and the coordinate otherwise.
void CheckAxisValues(const std::string& file, const std::string& name, std::span<const double> values,
                     const ValueRange& range);

}  // namespace orvalis::grid
