#include "grid/grid_inputs.h"

#include <algorithm>

#include "core/errors.h"
#include "core/format.h"

namespace orvalis::grid {

namespace {

[[noreturn]] void fail(const std::string& file, const std::string& what) { throw IoError(Shown(file) + ": " + what); }

constexpr const char* kNormalsOnly =
    ": a climatology has 12 monthly steps (reduce a monthly series to its normals first, e.g. with CDO's ymonmean)";

}  // namespace

std::vector<AxisRole> InputRoles(const std::string& file, Input i, const std::string& name, bool holdsNumbers,
                                 const std::vector<VariableDim>& dims, const std::string& latName,
                                 const std::string& lonName, bool timeSeries) {
  const std::string where = "variable " + Shown(name) + " (" + InputOf(i).longName + ")";
  // Text first: a variable of characters has a dimension of their count,
  // which says nothing of the grid.
  if (!holdsNumbers) fail(file, where + " does not hold numbers");
  std::vector<AxisRole> roles;
  bool monthly = false;
  for (const VariableDim& d : dims) {
    if (d.lat)
      roles.push_back(AxisRole::Lat);
    else if (d.lon)
      roles.push_back(AxisRole::Lon);
    else if (d.length == 1)
      roles.push_back(AxisRole::One);
    else if (i == kOrog)
      fail(file, where + " varies along " + Shown(d.name) + "; it must be 2-D (lat and lon)");
    else if ((d.length == 12 || timeSeries) && !monthly) {
      roles.push_back(AxisRole::Time);
      monthly = true;
    } else
      fail(file, where + " has " + std::to_string(d.length) + " steps along " + Shown(d.name) + kNormalsOnly);
  }
  if (std::count(roles.begin(), roles.end(), AxisRole::Lat) != 1 ||
      std::count(roles.begin(), roles.end(), AxisRole::Lon) != 1)
    fail(file, where + " does not lie on the grid of " + Shown(latName) + " and " + Shown(lonName));
  if (i < kMonthlyCount && !monthly) fail(file, where + " has no axis of 12 monthly steps" + kNormalsOnly);
  return roles;
}

std::string NoCoordinate(Input coordinate) {
  return std::string("no ") + InputOf(coordinate).longName +
         " coordinate: the grid needs 1-D coordinates lat and lon (or with units degrees_north and degrees_east)";
}

std::string RequiredInputMissing(Input i, const std::string& name, const std::string& howToName) {
  return std::string("the ") + InputOf(i).longName + " is required but there is no variable " + Shown(name) +
         " (name another with " + howToName + ")";
}

std::string ExtremesNotPaired(const std::string& txx, const std::string& tnn) {
  return "the absolute monthly maximum and minimum temperatures (" + Shown(txx) + ", " + Shown(tnn) +
         ") are given together or not at all";
}

void CheckAxisValues(const std::string& file, const std::string& name, std::span<const double> values,
                     const ValueRange& range) {
  if (values.empty()) fail(file, "the coordinate " + Shown(name) + " is empty");
  for (double v : values)
    if (!(v >= range.lo && v <= range.hi))
      fail(file, "the coordinate " + Shown(name) + " holds " + NumberText(v) + ", outside " + NumberText(range.lo) +
                     " to " + NumberText(range.hi) + " " + range.unit);
}

}  // namespace orvalis::grid
