#pragma once
// What every use of a NetCDF file shares: the lock around the library, and
// its failures and attributes as this program reports and reads them.
//
// The netCDF library is not safe to call from two threads at once; every
// call into it, by the grid reader and writer and the GeoTIFF writer, holds
// NetcdfLock().

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace orvalis::grid {

// The first use also stops HDF5 from tearing itself down when the process
// exits: every file is closed by its owner before then, and a file whose
// closing failed (a full disk) would crash that teardown (HDF5 1.10,
// HDFFV-11052).
std::mutex& NetcdfLock();

namespace netcdf {

// Throws IoError "FILE: WHAT".
[[noreturn]] void Fail(const std::string& file, const std::string& what);

// Throws IoError "FILE: WHAT (the library's message)" unless status is
// NC_NOERR.
void Check(int status, const std::string& file, const std::string& what);

// Opens a grid from anywhere for reading (NetcdfLock() held): a file the
// library refuses, a classic file whose header declares more than the file
// holds or that is shorter than its header describes, or a NetCDF-4 file
// with a variable whose values lie in other files, is an IoError naming
// it. Returns the id, to be closed with nc_close.
int OpenInput(const std::string& path);

// The least length in bytes of a classic file (CDF-1, CDF-2, CDF-5) with
// the header of ncid: the header as the format lays it out, every variable
// and every record. The variables may begin further on (a header with room
// to grow), never sooner, so a shorter file has lost its end. Saturates at
// the largest value for a header no file could hold.
std::uint64_t ClassicLeastLength(int ncid);

// The most values an attribute may have for this program to read it: the
// attributes it reads are a unit, a name or a handful of numbers, and a file
// that declares millions of them is refused before any is read.
inline constexpr std::size_t kMaxAttributeValues = 65536;

// A text attribute of a variable (or of the file, NC_GLOBAL), without
// trailing NULs; empty when there is none or it is not text. Throws IoError
// naming file, the variable and the attribute for one of more than
// kMaxAttributeValues characters.
std::string TextAttribute(int ncid, int varid, const char* name, const std::string& file);

// A numeric attribute's values as doubles; empty when there is none or it
// is text. Values compared with the data (fill values, valid ranges) are
// taken as stored; factors (asDecimal) from a float as the decimal they were
// written as (scale_factor 0.1f means 0.1). Throws as TextAttribute for too
// many values.
std::vector<double> NumberAttribute(int ncid, int varid, const char* name, const std::string& file,
                                    bool asDecimal = false);

}  // namespace netcdf

}  // namespace orvalis::grid
