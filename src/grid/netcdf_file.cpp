#include "grid/netcdf_file.h"

#include <H5public.h>
#include <netcdf.h>
#include <sys/stat.h>

#include <cstdio>
#include <limits>

#include "core/errors.h"
#include "core/format.h"

namespace orvalis::grid {

std::mutex& NetcdfLock() {
  static std::mutex lock;
  // Before the library's first call: HDF5 registers its teardown when it
  // starts.
  static const bool noTeardown = (H5dont_atexit(), true);
  (void)noTeardown;
  return lock;
}

namespace netcdf {

void Fail(const std::string& file, const std::string& what) { throw IoError(file + ": " + what); }

void Check(int status, const std::string& file, const std::string& what) {
  if (status != NC_NOERR) Fail(file, what + " (" + nc_strerror(status) + ")");
}

namespace {

using Length = std::uint64_t;
constexpr Length kTooLong = std::numeric_limits<Length>::max();

Length add(Length a, Length b) { return a > kTooLong - b ? kTooLong : a + b; }
Length times(Length a, Length b) {
  Length r = 0;
  return __builtin_mul_overflow(a, b, &r) ? kTooLong : r;
}
Length padded(Length n) { return n > kTooLong - 3 ? kTooLong : (n + 3) / 4 * 4; }

// The sizes of the fields of a classic header: counts, lengths and
// dimension ids are 8 bytes in CDF-5, else 4; a variable's begin is 4
// bytes in CDF-1, else 8.
struct HeaderFields {
  Length count, begin;
  Length name(const char* text) const { return count + padded(std::char_traits<char>::length(text)); }
};

// A list of attributes: its tag and count, then each name, type, count and
// values padded to 4 bytes.
Length attributesLength(int ncid, int varid, const HeaderFields& f) {
  int natts = 0;
  if (nc_inq_varnatts(ncid, varid, &natts) != NC_NOERR) return kTooLong;
  Length length = 4 + f.count;
  for (int a = 0; a < natts; ++a) {
    char name[NC_MAX_NAME + 1];
    nc_type type;
    std::size_t len = 0, size = 0;
    if (nc_inq_attname(ncid, varid, a, name) != NC_NOERR || nc_inq_att(ncid, varid, name, &type, &len) != NC_NOERR ||
        nc_inq_type(ncid, type, nullptr, &size) != NC_NOERR)
      return kTooLong;
    length = add(length, f.name(name) + 4 + f.count);
    length = add(length, padded(times(len, size)));
  }
  return length;
}

}  // namespace

Length ClassicLeastLength(int ncid) {
  int format = 0, ndims = 0, nvars = 0, unlimited = -1;
  if (nc_inq_format(ncid, &format) != NC_NOERR || nc_inq(ncid, &ndims, &nvars, nullptr, &unlimited) != NC_NOERR)
    return kTooLong;
  const bool cdf5 = format == NC_FORMAT_CDF5;
  const HeaderFields f{cdf5 ? Length{8} : Length{4}, format == NC_FORMAT_CLASSIC ? Length{4} : Length{8}};
  // Magic number and record count.
  Length length = 4 + f.count;
  // Dimensions: name and length.
  length += 4 + f.count;
  std::vector<Length> dimLength(static_cast<std::size_t>(std::max(ndims, 0)));
  for (int d = 0; d < ndims; ++d) {
    char name[NC_MAX_NAME + 1];
    std::size_t len = 0;
    if (nc_inq_dim(ncid, d, name, &len) != NC_NOERR) return kTooLong;
    dimLength[static_cast<std::size_t>(d)] = len;
    length = add(length, f.name(name) + f.count);
  }
  length = add(length, attributesLength(ncid, NC_GLOBAL, f));
  // Variables: name, dimension ids, attributes, type, size and begin; then
  // their values, each padded to 4 bytes, and the records.
  length = add(length, 4 + f.count);
  Length values = 0, record = 0, recordUnpadded = 0;
  int recordVariables = 0;
  for (int v = 0; v < nvars; ++v) {
    char name[NC_MAX_NAME + 1];
    nc_type type;
    int vdims = 0;
    int dims[NC_MAX_VAR_DIMS];
    std::size_t size = 0;
    if (nc_inq_var(ncid, v, name, &type, &vdims, nullptr, nullptr) != NC_NOERR || vdims < 0 ||
        vdims > NC_MAX_VAR_DIMS || nc_inq_vardimid(ncid, v, dims) != NC_NOERR ||
        nc_inq_type(ncid, type, nullptr, &size) != NC_NOERR)
      return kTooLong;
    length = add(length, add(f.name(name) + f.count, times(static_cast<Length>(vdims), f.count)));
    length = add(length, attributesLength(ncid, v, f));
    length = add(length, 4 + f.count + f.begin);
    Length bytes = size;
    bool isRecord = false;
    for (int d = 0; d < vdims; ++d) {
      if (dims[d] < 0 || dims[d] >= ndims) return kTooLong;
      if (dims[d] == unlimited) isRecord = true;
      else bytes = times(bytes, dimLength[static_cast<std::size_t>(dims[d])]);
    }
    if (isRecord) {
      ++recordVariables;
      record = add(record, padded(bytes));
      recordUnpadded = bytes;
    } else {
      values = add(values, padded(bytes));
    }
  }
  // A single record variable's records are not padded.
  if (recordVariables == 1) record = recordUnpadded;
  const Length records = unlimited >= 0 ? dimLength[static_cast<std::size_t>(unlimited)] : 0;
  return add(length, add(values, times(records, record)));
}

namespace {

// Whether the file starts as a classic file does ("CDF" and its version).
bool looksClassic(const std::string& path) {
  char magic[4] = {};
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  const bool read = std::fread(magic, 1, 4, file) == 4;
  std::fclose(file);
  return read && magic[0] == 'C' && magic[1] == 'D' && magic[2] == 'F' &&
         (magic[3] == 1 || magic[3] == 2 || magic[3] == 5);
}

}  // namespace

int OpenInput(const std::string& path) {
  int ncid = -1;
  if (const int status = nc_open(path.c_str(), NC_NOWRITE, &ncid); status != NC_NOERR)
    Fail(path, std::string("cannot open the grid as NetCDF") +
                   (looksClassic(path) ? ": its classic header is damaged or cut short" : "") + " (" +
                   nc_strerror(status) + ")");
  int format = 0;
  struct stat info {};
  if (nc_inq_format(ncid, &format) == NC_NOERR &&
      (format == NC_FORMAT_CLASSIC || format == NC_FORMAT_64BIT_OFFSET || format == NC_FORMAT_CDF5) &&
      ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    // The library reads the missing end of a classic file as zeros; the
    // last values may lack their padding.
    const Length least = ClassicLeastLength(ncid), has = static_cast<Length>(info.st_size);
    if (add(has, 3) < least) {
      nc_close(ncid);
      Fail(path, least == kTooLong ? std::string("the header describes more data than any file can hold")
                                   : "the file is cut short: its header describes at least " + std::to_string(least) +
                                         " bytes, the file has " + std::to_string(has) +
                                         " (an interrupted copy or download?)");
    }
  }
  return ncid;
}

namespace {

// The attribute's type and number of values, or false when there is none;
// refused past kMaxAttributeValues.
bool inquire(int ncid, int varid, const char* name, const std::string& file, nc_type& type, std::size_t& len) {
  if (nc_inq_att(ncid, varid, name, &type, &len) != NC_NOERR) return false;
  if (len > kMaxAttributeValues) {
    char var[NC_MAX_NAME + 1] = "";
    if (varid != NC_GLOBAL) nc_inq_varname(ncid, varid, var);
    Fail(file, std::string("attribute ") + name + (varid == NC_GLOBAL ? " of the file" : " of variable " + std::string(var)) +
                   " has " + std::to_string(len) + " values, more than the " + std::to_string(kMaxAttributeValues) +
                   " it may have");
  }
  return true;
}

}  // namespace

std::string TextAttribute(int ncid, int varid, const char* name, const std::string& file) {
  nc_type type;
  std::size_t len = 0;
  if (!inquire(ncid, varid, name, file, type, len) || type != NC_CHAR) return {};
  std::string value(len, '\0');
  if (nc_get_att_text(ncid, varid, name, value.data()) != NC_NOERR) return {};
  while (!value.empty() && value.back() == '\0') value.pop_back();
  return value;
}

std::vector<double> NumberAttribute(int ncid, int varid, const char* name, const std::string& file, bool asDecimal) {
  nc_type type;
  std::size_t len = 0;
  if (!inquire(ncid, varid, name, file, type, len) || type == NC_CHAR || type == NC_STRING || type > NC_STRING)
    return {};
  std::vector<double> values(len);
  if (nc_get_att_double(ncid, varid, name, values.data()) != NC_NOERR) return {};
  if (type == NC_FLOAT && asDecimal)
    for (double& v : values) v = FloatDecimal(static_cast<float>(v));
  return values;
}

}  // namespace netcdf

}  // namespace orvalis::grid
