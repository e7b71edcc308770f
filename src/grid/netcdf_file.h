#pragma once
// What every use of a NetCDF file shares: the lock around the library, and
// its failures and attributes as this program reports and reads them.
//
// The netCDF library is not safe to call from two threads at once; every
// call into it, by the grid reader and writer and the GeoTIFF writer, holds
// NetcdfLock().

#include <mutex>
#include <string>
#include <vector>

namespace orvalis::grid {

std::mutex& NetcdfLock();

namespace netcdf {

// Throws IoError "FILE: WHAT".
[[noreturn]] void Fail(const std::string& file, const std::string& what);

// Throws IoError "FILE: WHAT (the library's message)" unless status is
// NC_NOERR.
void Check(int status, const std::string& file, const std::string& what);

// A text attribute of a variable (or of the file, NC_GLOBAL), without
// trailing NULs; empty when there is none or it is not text.
std::string TextAttribute(int ncid, int varid, const char* name);

// A numeric attribute's values as doubles; empty when there is none or it
// is text. Values compared with the data (fill values, valid ranges) are
// taken as stored; factors (asDecimal) from a float as the decimal they were
// written as (scale_factor 0.1f means 0.1).
std::vector<double> NumberAttribute(int ncid, int varid, const char* name, bool asDecimal = false);

}  // namespace netcdf

}  // namespace orvalis::grid
