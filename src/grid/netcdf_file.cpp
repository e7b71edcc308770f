#include "grid/netcdf_file.h"

#include <netcdf.h>

#include "core/errors.h"
#include "core/format.h"

namespace orvalis::grid {

std::mutex& NetcdfLock() {
  static std::mutex lock;
  return lock;
}

namespace netcdf {

void Fail(const std::string& file, const std::string& what) { throw IoError(Shown(file) + ": " + what); }

void Check(int status, const std::string& file, const std::string& what) {
  if (status != NC_NOERR) Fail(file, what + " (" + nc_strerror(status) + ")");
}

std::string TextAttribute(int ncid, int varid, const char* name) {
  nc_type type;
  std::size_t len = 0;
  if (nc_inq_att(ncid, varid, name, &type, &len) != NC_NOERR || type != NC_CHAR) return {};
  std::string value(len, '\0');
  if (nc_get_att_text(ncid, varid, name, value.data()) != NC_NOERR) return {};
  while (!value.empty() && value.back() == '\0') value.pop_back();
  return value;
}

std::vector<double> NumberAttribute(int ncid, int varid, const char* name, bool asDecimal) {
  nc_type type;
  std::size_t len = 0;
  if (nc_inq_att(ncid, varid, name, &type, &len) != NC_NOERR || type == NC_CHAR || type == NC_STRING) return {};
  std::vector<double> values(len);
  if (nc_get_att_double(ncid, varid, name, values.data()) != NC_NOERR) return {};
  if (type == NC_FLOAT && asDecimal)
    for (double& v : values) v = FloatDecimal(static_cast<float>(v));
  return values;
}

}  // namespace netcdf

}  // namespace orvalis::grid
