/*
 * Opens the rasters a grid reads besides its climatology and checks that they lie on its grid.
 * OpenRaster is the quiet open that every raster goes through. OpenRasterOf adds messages naming
 * the file and, for a container with no bands of its own, chooses among its subdatasets. OnGrid
 * then compares the raster's size and geotransform with the grid's axes and reports whether the
 * rows run reversed.
 */
#include "grid/gdal_raster.h"

#include <cpl_error.h>

#include <array>
#include <cmath>
#include <filesystem>

#include "core/errors.h"
#include "core/format.h"

namespace orvalis::grid {

GdalDataset OpenRaster(const std::string& name) {
  // Registering on each call lets OpenRaster be called before any other use of GDAL.
  GDALAllRegister();
  // The reset and the quiet handler leave GDAL's reason only in CPLGetLastErrorMsg, which callers
  // put in their own message.
  CPLErrorReset();
  CPLPushErrorHandler(CPLQuietErrorHandler);
  auto* ds = static_cast<GDALDataset*>(
      GDALOpenEx(name.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
  CPLPopErrorHandler();
  return GdalDataset(ds);
}

namespace {

[[noreturn]] void fail(const std::string& file, const std::string& what) { throw IoError(Shown(file) + ": " + what); }

}  // namespace

GdalDataset OpenRasterOf(const std::string& file, const std::vector<std::string>& names, const std::string& what) {
  GdalDataset ds = OpenRaster(file);
  if (!ds) {
    std::error_code error;
    // A path that is not a regular file is reported as missing; any other failure is reported with
    // GDAL's reason.
    if (!std::filesystem::is_regular_file(file, error)) fail(file, "there is no such file");
    fail(file, "cannot be read as a raster of " + what + " (" + CPLGetLastErrorMsg() + ")");
  }
  // A dataset with bands of its own is used as it is; only one without bands, such as a NetCDF
  // file of several variables, is searched.
  if (ds->GetRasterCount() > 0) return ds;
  char** subdatasets = ds->GetMetadata("SUBDATASETS");
  std::vector<std::string> held;  // "NETCDF:file:variable"
  // Subdatasets are numbered from 1 and listed up to the first absent name.
  for (int k = 1;; ++k) {
    const char* name = CSLFetchNameValue(subdatasets, ("SUBDATASET_" + std::to_string(k) + "_NAME").c_str());
    if (name == nullptr) break;
    held.emplace_back(name);
  }
  // The variable is the text after the last colon: "NETCDF:dem.nc:orog" gives orog.
  const auto variableOf = [](const std::string& sub) { return sub.substr(sub.rfind(':') + 1); };
  // names are tried in their order, so the first one the file holds wins; a file with a single
  // subdataset is taken whatever its variable is called.
  for (const std::string& wanted : names)
    for (const std::string& sub : held)
      if (variableOf(sub) == wanted || held.size() == 1) {
        GdalDataset one = OpenRaster(sub);
        if (one && one->GetRasterCount() > 0) return one;
      }
  std::string listed, looked;
  for (const std::string& sub : held) listed += (listed.empty() ? "" : ", ") + variableOf(sub);
  for (const std::string& name : names) looked += (looked.empty() ? "" : ", ") + name;
  // Also reached when there are no subdatasets at all, in which case the list of variables is
  // empty.
  fail(file, "holds no " + what + ": none of its variables (" + listed + ") is named " + looked);
}

bool OnGrid(GDALDataset& raster, const std::string& file, const GridAxes& axes, const std::string& gridPath) {
  const auto rows = static_cast<std::size_t>(raster.GetRasterYSize());
  const auto cols = static_cast<std::size_t>(raster.GetRasterXSize());
  if (rows != axes.rows() || cols != axes.cols())
    fail(file, "is not on the grid of " + Shown(gridPath) + ": " + std::to_string(rows) + " x " +
                   std::to_string(cols) + " cells against " + std::to_string(axes.rows()) + " x " +
                   std::to_string(axes.cols()));
  std::array<double, 6> t{};
  // Nonzero rotation terms would make cell centres depend on both row and column, so they are
  // refused.
  if (raster.GetGeoTransform(t.data()) != CE_None || t[2] != 0 || t[4] != 0)
    fail(file, "has no north-up geotransform: where its cells lie is not known");
  const auto centre = [](std::size_t k, double origin, double step) {
    return origin + (static_cast<double>(k) + 0.5) * step;
  };
  // The tolerance is a thousandth of a cell.
  const auto near = [](double x, double y, double step) { return std::fabs(x - y) <= 1e-3 * std::fabs(step); };
  // Example: origin 90 and step -0.5 put row 0's centre at 89.75, so a grid whose first latitude
  // is -89.75 fails this test and is taken as reversed; every row is then checked that way. A
  // single row is never taken as reversed.
  const bool flipped = axes.rows() > 1 && !near(centre(0, t[3], t[5]), axes.lat.values.front(), t[5]);
  bool same = true;
  for (std::size_t r = 0; r < rows && same; ++r)
    same = near(centre(flipped ? rows - 1 - r : r, t[3], t[5]), axes.lat.values[r], t[5]);
  for (std::size_t c = 0; c < cols && same; ++c) same = near(centre(c, t[0], t[1]), axes.lon.values[c], t[1]);
  if (!same)
    fail(file, "is not on the grid of " + Shown(gridPath) + ": its cell centres are not the grid's (a cell of " +
                   NumberText(std::fabs(t[1])) + " degrees from " + NumberText(t[0]) + " east, " +
                   NumberText(t[3]) + " north)");
  return flipped;
}

}  // namespace orvalis::grid
