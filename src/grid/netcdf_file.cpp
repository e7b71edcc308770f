#include "grid/netcdf_file.h"

#include <H5Dpublic.h>
#include <H5Fpublic.h>
#include <H5Ppublic.h>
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

void Fail(const std::string& file, const std::string& what) { throw IoError(Shown(file) + ": " + what); }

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
      if (dims[d] == unlimited)
        isRecord = true;
      else
        bytes = times(bytes, dimLength[static_cast<std::size_t>(dims[d])]);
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

// A walk over the lengths that a classic header declares, before the
// library reads it: netCDF-C 4.9 allocates and reads whatever a header
// declares (a name or an attribute of 4 GB in a file of 1 KB takes it a
// minute and gigabytes before it fails), and divides by a product of
// dimensions that can wrap to 0. Every name and attribute must lie within
// the file, every count must fit in it, every type be one of the format and
// no variable's size overflow. The library still reads the header; this
// only keeps it from what no whole file declares.
class HeaderWalk {
 public:
  explicit HeaderWalk(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {
    if (file_ != nullptr && std::fseek(file_, 0, SEEK_END) == 0) size_ = static_cast<Length>(std::ftell(file_));
    if (file_ != nullptr) std::fseek(file_, 0, SEEK_SET);
  }
  ~HeaderWalk() {
    if (file_ != nullptr) std::fclose(file_);
  }
  HeaderWalk(const HeaderWalk&) = delete;
  HeaderWalk& operator=(const HeaderWalk&) = delete;

  // The version (1, 2 or 5) when the file starts as a classic file, else 0.
  int version() {
    unsigned char magic[4];
    if (file_ == nullptr || std::fread(magic, 1, 4, file_) != 4 || magic[0] != 'C' || magic[1] != 'D' ||
        magic[2] != 'F' || (magic[3] != 1 && magic[3] != 2 && magic[3] != 5))
      return 0;
    pos_ = 4;
    version_ = magic[3];
    return version_;
  }

  // What is wrong with the header, or empty.
  std::string check() {
    count();  // records
    const Length dims = list(0x0A, 8);
    for (Length d = 0; d < dims && fine_; ++d) {
      name();
      dimLengths_.push_back(count());
    }
    attributes();
    const Length vars = list(0x0B, 16);
    for (Length v = 0; v < vars && fine_; ++v) {
      name();
      const Length ndims = count();
      if (ndims > remaining() / countSize()) return "a variable has more dimensions than the file has bytes";
      Length bytes = 1;
      for (Length d = 0; d < ndims && fine_; ++d) {
        const Length id = count();
        if (id >= dimLengths_.size()) return "a variable names a dimension that is not there";
        // The record dimension (length 0 here) does not count.
        if (dimLengths_[id] != 0 && __builtin_mul_overflow(bytes, dimLengths_[id], &bytes))
          return "a variable is larger than any file";
      }
      attributes();
      const Length size = typeSize(word());
      if (size == 0) return "a variable has a type the format does not have";
      if (bytes > (Length{1} << 62) / size) return "a variable is larger than any file";
      count();                      // its size
      skip(version_ == 1 ? 4 : 8);  // where it begins
    }
    return fine_ ? std::string() : "it declares more than the file holds";
  }

 private:
  Length countSize() const { return version_ == 5 ? 8 : 4; }
  Length remaining() const { return pos_ <= size_ ? size_ - pos_ : 0; }
  void skip(Length n) {
    if (!fine_ || n > remaining())
      fine_ = false;
    else
      pos_ += n;
  }
  Length read(Length n) {
    unsigned char bytes[8] = {};
    if (!fine_ || n > remaining() || std::fseek(file_, static_cast<long>(pos_), SEEK_SET) != 0 ||
        std::fread(bytes, 1, n, file_) != n) {
      fine_ = false;
      return 0;
    }
    pos_ += n;
    Length value = 0;
    for (Length i = 0; i < n; ++i) value = value << 8 | bytes[i];
    return value;
  }
  Length word() { return read(4); }
  Length count() { return read(countSize()); }
  void name() { skip(padded(count())); }
  // A list's tag and count: absent (0, 0) or the tag, with no more
  // elements than the file has room for.
  Length list(Length tag, Length leastElement) {
    const Length found = word(), n = count();
    if (found != 0 && found != tag) fine_ = false;
    if (found == 0 && n != 0) fine_ = false;
    if (n > remaining() / leastElement) fine_ = false;
    return fine_ ? n : 0;
  }
  void attributes() {
    const Length n = list(0x0C, 12);
    for (Length a = 0; a < n && fine_; ++a) {
      name();
      const Length size = typeSize(word()), values = count();
      if (size == 0 || values > remaining() / size)
        fine_ = false;
      else
        skip(padded(values * size));
    }
  }
  Length typeSize(Length type) const {
    switch (type) {
      case NC_BYTE:
      case NC_CHAR:
        return 1;
      case NC_SHORT:
        return 2;
      case NC_INT:
      case NC_FLOAT:
        return 4;
      case NC_DOUBLE:
        return 8;
      case NC_UBYTE:
        return version_ == 5 ? 1 : 0;
      case NC_USHORT:
        return version_ == 5 ? 2 : 0;
      case NC_UINT:
        return version_ == 5 ? 4 : 0;
      case NC_INT64:
      case NC_UINT64:
        return version_ == 5 ? 8 : 0;
      default:
        return 0;
    }
  }

  std::FILE* file_;
  Length size_ = 0, pos_ = 0;
  int version_ = 0;
  bool fine_ = true;
  std::vector<Length> dimLengths_;
};

}  // namespace

namespace {

// The first variable of a NetCDF-4 file whose values HDF5 would take from
// other files (external storage, a virtual dataset), or empty: a grid from
// anywhere could otherwise make the program read any file the user may
// read. Read with HDF5 itself, which netCDF does not tell.
std::string variableStoredElsewhere(int ncid, const std::string& path) {
  int nvars = 0;
  if (nc_inq_nvars(ncid, &nvars) != NC_NOERR) return {};
  const hid_t file = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
  if (file < 0) return {};
  std::string found;
  for (int v = 0; v < nvars && found.empty(); ++v) {
    char name[NC_MAX_NAME + 1];
    if (nc_inq_varname(ncid, v, name) != NC_NOERR) continue;
    const hid_t dataset = H5Dopen2(file, name, H5P_DEFAULT);
    if (dataset < 0) continue;
    const hid_t creation = H5Dget_create_plist(dataset);
    if (creation >= 0 && (H5Pget_external_count(creation) > 0 || H5Pget_layout(creation) == H5D_VIRTUAL)) found = name;
    if (creation >= 0) H5Pclose(creation);
    H5Dclose(dataset);
  }
  H5Fclose(file);
  return found;
}

}  // namespace

int OpenInput(const std::string& path) {
  bool classic = false;
  {
    HeaderWalk walk(path);
    classic = walk.version() != 0;
    if (classic)
      if (const std::string wrong = walk.check(); !wrong.empty())
        Fail(path, "cannot open the grid as NetCDF: its classic header is damaged or cut short (" + wrong + ")");
  }
  int ncid = -1;
  if (const int status = nc_open(path.c_str(), NC_NOWRITE, &ncid); status != NC_NOERR)
    Fail(path, std::string("cannot open the grid as NetCDF") +
                   (classic ? ": its classic header is damaged or cut short" : "") + " (" + nc_strerror(status) + ")");
  int format = 0;
  if (nc_inq_format(ncid, &format) == NC_NOERR && (format == NC_FORMAT_NETCDF4 || format == NC_FORMAT_NETCDF4_CLASSIC))
    if (const std::string name = variableStoredElsewhere(ncid, path); !name.empty()) {
      nc_close(ncid);
      Fail(path, "variable " + name + " keeps its values in other files, which a grid may not do");
    }
  struct stat info {};
  if (nc_inq_format(ncid, &format) == NC_NOERR &&
      (format == NC_FORMAT_CLASSIC || format == NC_FORMAT_64BIT_OFFSET || format == NC_FORMAT_CDF5) &&
      ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    // The library reads the missing end of a classic file as zeros; the
    // last values may lack their padding.
    const Length least = ClassicLeastLength(ncid), has = static_cast<Length>(info.st_size);
    if (add(has, 3) < least) {
      nc_close(ncid);
      Fail(path, least == kTooLong
                     ? std::string("the header describes more data than any file can hold")
                     : "the file is cut short: its header describes at least " + std::to_string(least) +
                           " bytes, the file has " + std::to_string(has) + " (an interrupted copy or download?)");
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
    Fail(file, std::string("attribute ") + name +
                   (varid == NC_GLOBAL ? " of the file" : " of variable " + std::string(var)) + " has " +
                   std::to_string(len) + " values, more than the " + std::to_string(kMaxAttributeValues) +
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
