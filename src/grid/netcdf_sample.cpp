/*
 * Reads a coarse sample of a class map from a NetCDF file, under the library lock: the words of
 * the variable's flag_meanings, its codes taken at an even stride so that at most maxRows by
 * maxCols cells are read, and whether latitude ascends along the first dimension. The file is
 * closed whether the read succeeds or throws.
 */
#include "grid/netcdf_grid.h"

#include <netcdf.h>

#include <algorithm>

#include "grid/netcdf_file.h"

namespace orvalis::grid {

using netcdf::Check;
using netcdf::Fail;
using netcdf::TextAttribute;

ClassSample ReadClassSample(const std::string& path, const std::string& variable, std::size_t maxRows,
                            std::size_t maxCols) {
  std::lock_guard lock(NetcdfLock());
  const int ncid = netcdf::OpenInput(path);
  ClassSample sample;
  try {
    int id = -1;
    if (nc_inq_varid(ncid, variable.c_str(), &id) != NC_NOERR) Fail(path, "there is no variable " + variable);
    const std::string meanings = TextAttribute(ncid, id, "flag_meanings", path);
    if (meanings.empty()) Fail(path, "variable " + variable + " is not a class variable (it has no flag_meanings)");
    // Splits flag_meanings at single spaces; the empty words between repeated spaces are skipped,
    // so code k + 1 is meant to match the kth word kept.
    for (std::size_t at = 0; at < meanings.size();) {
      const std::size_t end = std::min(meanings.find(' ', at), meanings.size());
      if (end > at) sample.meanings.push_back(meanings.substr(at, end - at));
      at = end + 1;
    }
    int dims[2];
    int ndims = 0;
    Check(nc_inq_varndims(ncid, id, &ndims), path, "cannot read variable " + variable);
    if (ndims != 2) Fail(path, "variable " + variable + " is not a map of lat and lon");
    Check(nc_inq_vardimid(ncid, id, dims), path, "cannot read variable " + variable);
    std::size_t rows = 0, cols = 0;
    Check(nc_inq_dimlen(ncid, dims[0], &rows), path, "cannot read variable " + variable);
    Check(nc_inq_dimlen(ncid, dims[1], &cols), path, "cannot read variable " + variable);
    // Each step is the rounded-up ratio, so the sample never exceeds the limit: 1000 rows with
    // maxRows 300 give a step of 4 and 250 sampled rows.
    const std::size_t rowStep = (rows + maxRows - 1) / maxRows, colStep = (cols + maxCols - 1) / maxCols;
    sample.rows = (rows + rowStep - 1) / rowStep;
    sample.cols = (cols + colStep - 1) / colStep;
    sample.codes.resize(sample.rows * sample.cols);
    const std::size_t start[2] = {0, 0}, count[2] = {sample.rows, sample.cols};
    const std::ptrdiff_t stride[2] = {static_cast<std::ptrdiff_t>(rowStep), static_cast<std::ptrdiff_t>(colStep)};
    Check(nc_get_vars_ushort(ncid, id, start, count, stride, sample.codes.data()), path,
          "cannot read variable " + variable);
    char dimName[NC_MAX_NAME + 1];
    int latId = -1;
    Check(nc_inq_dimname(ncid, dims[0], dimName), path, "cannot read variable " + variable);
    // Only read when the first dimension has a coordinate variable of the same name and more than
    // one value; otherwise latAscending keeps its default.
    if (rows > 1 && nc_inq_varid(ncid, dimName, &latId) == NC_NOERR) {
      double first = 0, last = 0;
      const std::size_t i0 = 0, i1 = rows - 1;
      nc_get_var1_double(ncid, latId, &i0, &first);
      nc_get_var1_double(ncid, latId, &i1, &last);
      sample.latAscending = last > first;
    }
  } catch (...) {
    // Closes the file before rethrowing, so an error cannot leave the handle open.
    nc_close(ncid);
    throw;
  }
  nc_close(ncid);
  return sample;
}

}  // namespace orvalis::grid
