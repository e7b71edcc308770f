#include "grid/netcdf_grid.h"

#include <netcdf.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/constants.h"
#include "core/errors.h"
#include "core/format.h"
#include "data/series.h"
#include "grid/grid_units.h"

namespace orvalis::grid {

std::mutex& NetcdfLock() {
  static std::mutex lock;
  return lock;
}

VariableNames DefaultVariableNames() {
  VariableNames names;
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = InputOf(static_cast<int>(i)).key;
  return names;
}

std::string SetVariableName(std::string_view pair, VariableNames& names) {
  const auto keyName = SplitKeyName(pair);
  if (!keyName) return "write KEY=NAME, e.g. tas=tmean";
  const auto input = InputOfKey(keyName->key, kVariableCount);
  if (!input) return "unknown input \"" + std::string(keyName->key) + "\" (" + InputKeys(kVariableCount) + ")";
  names[static_cast<std::size_t>(*input)] = keyName->name;
  return {};
}

float NumberFill() { return NC_FILL_FLOAT; }

namespace {

[[noreturn]] void fail(const std::string& file, const std::string& what) { throw IoError(file + ": " + what); }

void check(int status, const std::string& file, const std::string& what) {
  if (status != NC_NOERR) fail(file, what + " (" + nc_strerror(status) + ")");
}

std::string textAttribute(int ncid, int varid, const char* name) {
  nc_type type;
  std::size_t len = 0;
  if (nc_inq_att(ncid, varid, name, &type, &len) != NC_NOERR || type != NC_CHAR) return {};
  std::string value(len, '\0');
  if (nc_get_att_text(ncid, varid, name, value.data()) != NC_NOERR) return {};
  while (!value.empty() && value.back() == '\0') value.pop_back();
  return value;
}

// A numeric attribute's values as doubles. Values compared with the data
// (fill values, valid ranges) are taken as stored; factors (asDecimal) from
// a float as the decimal they were written as (scale_factor 0.1f means 0.1).
std::vector<double> numberAttribute(int ncid, int varid, const char* name, bool asDecimal = false) {
  nc_type type;
  std::size_t len = 0;
  if (nc_inq_att(ncid, varid, name, &type, &len) != NC_NOERR || type == NC_CHAR || type == NC_STRING) return {};
  std::vector<double> values(len);
  if (nc_get_att_double(ncid, varid, name, values.data()) != NC_NOERR) return {};
  if (type == NC_FLOAT && asDecimal)
    for (double& v : values) v = FloatDecimal(static_cast<float>(v));
  return values;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A coordinate is known by its name (lat or latitude), its standard name or
// its units (degrees_north).
bool isCoordinate(Input input, const std::string& name, const std::string& units, const std::string& standard) {
  const InputSpec& spec = InputOf(input);
  const std::string n = lower(name);
  return n == spec.key || n == spec.longName || standard == spec.longName || IsUnitOf(spec.quantity, units);
}

enum class Role { Lat, Lon, Time, One };

}  // namespace

struct NetcdfGridReader::Variable {
  Input input;
  std::string name;
  int id = -1;
  int type = 0;
  std::vector<Role> roles;  // per dimension of the variable, in its order
  bool monthly = false;     // has the 12 monthly steps
  bool shortestFloat = false;
  std::vector<double> missing;  // _FillValue (or the type's default) and missing_value
  double validMin = -HUGE_VAL, validMax = HUGE_VAL;
  double scale = 1.0, offset = 0.0;
  UnitConversion units;

  bool isMissing(double raw) const {
    if (std::isnan(raw) || raw < validMin || raw > validMax) return true;
    return std::find(missing.begin(), missing.end(), raw) != missing.end();
  }
  double decode(double raw) const {
    if (shortestFloat) raw = FloatDecimal(static_cast<float>(raw));
    return raw * scale + offset;
  }
};

NetcdfGridReader::NetcdfGridReader(const std::string& path, const VariableNames& names, double defaultCloud)
    : path_(path), defaultCloud_(defaultCloud) {
  std::lock_guard lock(NetcdfLock());
  check(nc_open(path.c_str(), NC_NOWRITE, &ncid_), path, "cannot open the grid as NetCDF");
  try {
    // The coordinates: 1-D variables named or with units as CF has them.
    int nvars = 0;
    check(nc_inq_nvars(ncid_, &nvars), path, "cannot list the variables");
    int latVar = -1, lonVar = -1, latDim = -1, lonDim = -1;
    for (int v = 0; v < nvars; ++v) {
      int ndims = 0;
      char name[NC_MAX_NAME + 1];
      if (nc_inq_varndims(ncid_, v, &ndims) != NC_NOERR || ndims != 1) continue;
      check(nc_inq_varname(ncid_, v, name), path, "cannot read a variable's name");
      const std::string units = textAttribute(ncid_, v, "units"), standard = textAttribute(ncid_, v, "standard_name");
      int dim = -1;
      nc_inq_vardimid(ncid_, v, &dim);
      if (latVar < 0 && isCoordinate(kLat, name, units, standard)) latVar = v, latDim = dim;
      else if (lonVar < 0 && isCoordinate(kLon, name, units, standard)) lonVar = v, lonDim = dim;
    }
    if (latVar < 0 || lonVar < 0)
      fail(path, std::string("no ") + (latVar < 0 ? "latitude" : "longitude") +
                     " coordinate: the grid needs 1-D coordinates lat and lon (or with units degrees_north and "
                     "degrees_east)");
    for (auto [axis, var, dim, range] : {std::tuple{&axes_.lat, latVar, latDim, &kLatitudeRange},
                                         std::tuple{&axes_.lon, lonVar, lonDim, &kLongitudeRange}}) {
      char name[NC_MAX_NAME + 1];
      std::size_t len = 0;
      check(nc_inq_varname(ncid_, var, name), path, "cannot read a coordinate");
      check(nc_inq_dimlen(ncid_, dim, &len), path, "cannot read a coordinate");
      axis->name = name;
      axis->values.resize(len);
      if (len == 0) fail(path, "the coordinate " + axis->name + " is empty");
      check(nc_get_var_double(ncid_, var, axis->values.data()), path, "cannot read the coordinate " + axis->name);
      for (double v : axis->values)
        if (!(v >= range->lo && v <= range->hi))
          fail(path, "the coordinate " + axis->name + " holds " + NumberText(v) + ", outside " + NumberText(range->lo) +
                         " to " + NumberText(range->hi) + " " + range->unit);
      for (const char* a : {"standard_name", "long_name", "units", "axis"}) {
        const std::string value = textAttribute(ncid_, var, a);
        if (!value.empty()) axis->attributes.emplace_back(a, value);
      }
    }

    vars_.resize(kVariableCount);
    for (int i = 0; i < kVariableCount; ++i) {
      const std::string& name = names[static_cast<std::size_t>(i)];
      const std::string described = InputOf(i).longName;
      int id = -1;
      if (name.empty() || nc_inq_varid(ncid_, name.c_str(), &id) != NC_NOERR) {
        if (i == kTas || i == kOrog)
          fail(path, "the " + described + " is required but there is no variable " + name +
                         " (name another with --var " + InputOf(i).key + "=NAME)");
        continue;
      }
      auto var = std::make_unique<Variable>();
      var->input = static_cast<Input>(i);
      var->name = name;
      var->id = id;
      const std::string where = "variable " + name + " (" + described + ")";
      int ndims = 0;
      check(nc_inq_varndims(ncid_, id, &ndims), path, "cannot read " + where);
      std::vector<int> dims(static_cast<std::size_t>(ndims));
      check(nc_inq_vardimid(ncid_, id, dims.data()), path, "cannot read " + where);
      for (int d : dims) {
        std::size_t len = 0;
        char dimName[NC_MAX_NAME + 1];
        check(nc_inq_dim(ncid_, d, dimName, &len), path, "cannot read " + where);
        if (d == latDim) var->roles.push_back(Role::Lat);
        else if (d == lonDim) var->roles.push_back(Role::Lon);
        else if (len == 1) var->roles.push_back(Role::One);
        else if (i == kOrog)
          fail(path, where + " varies along " + dimName + "; it must be 2-D (lat and lon)");
        else if (len == 12 && !var->monthly) {
          var->roles.push_back(Role::Time);
          var->monthly = true;
        } else
          fail(path, where + " has " + std::to_string(len) + " steps along " + dimName +
                         ": a climatology has 12 monthly steps (reduce a monthly series to its normals first, "
                         "e.g. with CDO's ymonmean)");
      }
      if (std::count(var->roles.begin(), var->roles.end(), Role::Lat) != 1 ||
          std::count(var->roles.begin(), var->roles.end(), Role::Lon) != 1)
        fail(path, where + " does not lie on the grid of " + axes_.lat.name + " and " + axes_.lon.name);
      if (i < kSeriesCount && !var->monthly)
        fail(path, where + " has no axis of 12 monthly steps: a climatology has 12 monthly steps (reduce a "
                           "monthly series to its normals first, e.g. with CDO's ymonmean)");

      nc_type type;
      check(nc_inq_vartype(ncid_, id, &type), path, "cannot read " + where);
      if (type == NC_CHAR || type == NC_STRING || type > NC_STRING) fail(path, where + " does not hold numbers");
      var->missing = numberAttribute(ncid_, id, "_FillValue");
      if (var->missing.empty()) {
        // Without a _FillValue, the library's default fill marks values
        // never written (bytes have none).
        switch (type) {
          case NC_FLOAT: var->missing.push_back(static_cast<double>(NC_FILL_FLOAT)); break;
          case NC_DOUBLE: var->missing.push_back(NC_FILL_DOUBLE); break;
          case NC_SHORT: var->missing.push_back(NC_FILL_SHORT); break;
          case NC_USHORT: var->missing.push_back(NC_FILL_USHORT); break;
          case NC_INT: var->missing.push_back(NC_FILL_INT); break;
          case NC_UINT: var->missing.push_back(NC_FILL_UINT); break;
          default: break;
        }
      }
      for (double m : numberAttribute(ncid_, id, "missing_value")) var->missing.push_back(m);
      if (const auto range = numberAttribute(ncid_, id, "valid_range"); range.size() == 2) {
        var->validMin = range[0];
        var->validMax = range[1];
      }
      if (const auto lo = numberAttribute(ncid_, id, "valid_min"); lo.size() == 1) var->validMin = lo[0];
      if (const auto hi = numberAttribute(ncid_, id, "valid_max"); hi.size() == 1) var->validMax = hi[0];
      if (const auto s = numberAttribute(ncid_, id, "scale_factor", true); s.size() == 1) var->scale = s[0];
      if (const auto o = numberAttribute(ncid_, id, "add_offset", true); o.size() == 1) var->offset = o[0];
      // A float holds the decimal it was written from (15.3, not
      // 15.300000190734863), as a table or input data file would give it.
      var->shortestFloat = type == NC_FLOAT;
      var->type = type;
      var->units = ParseUnits(InputOf(i).quantity, textAttribute(ncid_, id, "units"), path, name);
      vars_[static_cast<std::size_t>(i)] = std::move(var);
    }
    if ((vars_[kTxx] == nullptr) != (vars_[kTnn] == nullptr))
      fail(path, "the absolute monthly maximum and minimum temperatures (" + names[kTxx] + ", " + names[kTnn] +
                     ") are given together or not at all");
    const auto inputs = static_cast<int>(std::count_if(vars_.begin(), vars_.end(), [](const auto& v) { return v != nullptr; }));
    for (const auto& var : vars_)
      if (var != nullptr) setChunkCache(*var, var->type, inputs);
  } catch (...) {
    nc_close(ncid_);
    throw;
  }
}

// A file chunked by month and whole map (as much CMIP output is) holds a
// block's rows in twelve chunks per variable, which the library decompresses
// whole: the chunk cache must keep all the chunks that a band of rows
// touches, or every block decompresses them again. It gets room for them, up
// to a share of a fixed budget, so that memory stays bounded for any grid (a
// file whose chunks need more still reads right, only slower: slowInputs()
// names its variables, to be rechunked with nccopy -c).
void NetcdfGridReader::setChunkCache(const Variable& var, int type, int inputs) {
  constexpr std::size_t kBudget = std::size_t{256} << 20;  // bytes, over all the inputs
  int storage = NC_CONTIGUOUS;
  std::vector<std::size_t> chunks(var.roles.size(), 1);
  if (nc_inq_var_chunking(ncid_, var.id, &storage, chunks.data()) != NC_NOERR || storage != NC_CHUNKED) return;
  std::size_t typeSize = 0;
  if (nc_inq_type(ncid_, type, nullptr, &typeSize) != NC_NOERR) return;
  std::size_t chunkBytes = typeSize, count = 1;
  for (std::size_t d = 0; d < var.roles.size(); ++d) {
    chunkBytes *= chunks[d];
    std::size_t extent = 1;
    if (var.roles[d] == Role::Lon) extent = axes_.cols();
    if (var.roles[d] == Role::Time) extent = 12;
    if (var.roles[d] == Role::Lat) extent = chunks[d] + 1;  // a band of rows may straddle two chunks
    count *= (extent + chunks[d] - 1) / chunks[d];
  }
  const std::size_t needed = chunkBytes * count, share = kBudget / static_cast<std::size_t>(inputs);
  if (needed > share) slow_.push_back(var.name);
  const std::size_t wanted = std::min(needed, share);
  if (wanted > (std::size_t{16} << 20))
    nc_set_var_chunk_cache(ncid_, var.id, wanted, std::max<std::size_t>(1009, 4 * count + 1), 0.75f);
}

NetcdfGridReader::~NetcdfGridReader() {
  std::lock_guard lock(NetcdfLock());
  nc_close(ncid_);
}

bool NetcdfGridReader::provided(Input i) const { return vars_[static_cast<std::size_t>(i)] != nullptr; }

void NetcdfGridReader::read(std::size_t row0, std::size_t rows, CellBlock& block) {
  const std::size_t cols = axes_.cols(), cells = rows * cols;
  block.row0 = row0;
  block.rows = rows;
  block.cols = cols;
  block.site.assign(cells, 1);
  block.elev.resize(cells);
  block.cloud.assign(cells, defaultCloud_);
  for (int k = 0; k < kSeriesCount; ++k) {
    auto& s = block.series[static_cast<std::size_t>(k)];
    if (vars_[static_cast<std::size_t>(k)] == nullptr) s.clear();
    else s.resize(cells * 12);
  }

  for (const auto& var : vars_) {
    if (var == nullptr) continue;
    const std::size_t n = var->roles.size();
    std::vector<std::size_t> start(n, 0), count(n, 1);
    for (std::size_t d = 0; d < n; ++d) {
      switch (var->roles[d]) {
        case Role::Lat: start[d] = row0, count[d] = rows; break;
        case Role::Lon: count[d] = cols; break;
        case Role::Time: count[d] = 12; break;
        case Role::One: break;
      }
    }
    // Where row r, column c and month t lie in the values read.
    std::size_t stride = 1, sLat = 0, sLon = 0, sTime = 0;
    for (std::size_t d = n; d-- > 0;) {
      if (var->roles[d] == Role::Lat) sLat = stride;
      if (var->roles[d] == Role::Lon) sLon = stride;
      if (var->roles[d] == Role::Time) sTime = stride;
      stride *= count[d];
    }
    buffer_.resize(stride);
    {
      std::lock_guard lock(NetcdfLock());
      check(nc_get_vara_double(ncid_, var->id, start.data(), count.data(), buffer_.data()), path_,
            "cannot read variable " + var->name);
    }
    const std::size_t months = var->monthly ? 12 : 1;
    for (std::size_t r = 0; r < rows; ++r)
      for (std::size_t c = 0; c < cols; ++c) {
        const std::size_t cell = r * cols + c;
        double sum = 0;
        for (std::size_t t = 0; t < months; ++t) {
          const double raw = buffer_[r * sLat + c * sLon + t * sTime];
          if (var->isMissing(raw)) {
            block.site[cell] = 0;
            break;
          }
          const double v = var->units.apply(var->decode(raw), static_cast<int>(t) + 1);
          if (var->input < kSeriesCount) block.series[static_cast<std::size_t>(var->input)][cell * 12 + t] = v;
          else sum += v;
        }
        if (var->input == kOrog) block.elev[cell] = sum;
        else if (var->input == kClt) block.cloud[cell] = sum / static_cast<double>(months);
      }
  }

  // Every value of a site must be one a climate can hold (the coordinates
  // were checked when the file was opened).
  InputSet given;
  for (int i = 0; i < kVariableCount; ++i)
    given[static_cast<std::size_t>(i)] = vars_[static_cast<std::size_t>(i)] != nullptr;
  SiteRecord site;
  DataFlags flags;
  for (std::size_t cell = 0; cell < cells; ++cell) {
    if (!block.site[cell]) continue;
    const std::size_t lat = row0 + cell / cols, lon = cell % cols;
    SiteFromArrays(CellArrays(block, cell, axes_.lat.values[lat], axes_.lon.values[lon]), site, flags);
    const auto failure = ValidateSite(site, given);
    if (!failure) continue;
    std::string where = "variable " + vars_[static_cast<std::size_t>(failure->input)]->name + " at " + axes_.lat.name +
                        " " + NumberText(axes_.lat.values[lat]) + ", " + axes_.lon.name + " " +
                        NumberText(axes_.lon.values[lon]);
    if (failure->month > 0) where += ", month " + std::to_string(failure->month);
    fail(path_, where + ": " + OutsideExplanation(*failure) + " (mark cells without data with _FillValue)");
  }
}

SiteArrays CellArrays(const CellBlock& block, std::size_t cell, double lat, double lon) {
  SiteArrays a;
  a.lat = lat;
  a.lon = lon;
  a.elev = block.elev[cell];
  a.cloud = block.cloud[cell];
  for (std::size_t k = 0; k < block.series.size(); ++k)
    if (!block.series[k].empty()) a.series[k] = block.series[k].data() + cell * 12;
  return a;
}

// --- The writer ---------------------------------------------------------------

namespace {

// Rows per chunk: bands of about 64 K cells, so that a chunk of a class
// variable is 64 KB and a map reads a band at a time.
std::size_t chunkRows(std::size_t rows, std::size_t cols) {
  const std::size_t band = std::max<std::size_t>(1, (65536 + cols - 1) / cols);
  return std::min(band, rows);
}

std::string joined(const std::vector<std::string>& words) {
  std::string s;
  for (const auto& w : words) {
    if (!s.empty()) s += ' ';
    s += w;
  }
  return s;
}

}  // namespace

NetcdfGridWriter::NetcdfGridWriter(const std::string& path, const GridAxes& axes, std::vector<OutputVariable> variables,
                                   const std::vector<std::pair<std::string, std::string>>& globalAttributes)
    : path_(path),
      temporary_(path + ".partial-" + std::to_string(::getpid())),
      rows_(axes.rows()),
      cols_(axes.cols()),
      bandRows_(chunkRows(axes.rows(), axes.cols())),
      vars_(std::move(variables)) {
  std::lock_guard lock(NetcdfLock());
  const int status = nc_create(temporary_.c_str(), NC_NETCDF4 | NC_CLOBBER, &ncid_);
  if (status != NC_NOERR) {
    ncid_ = -1;
    fail(path_, std::string("cannot create the output file (") + nc_strerror(status) + ")");
  }
  auto ok = [&](int s) { check(s, path_, "cannot write the output file"); };
  try {
    int dims[2];
    int coordIds[2];
    const Axis* both[2] = {&axes.lat, &axes.lon};
    for (int d = 0; d < 2; ++d) {
      ok(nc_def_dim(ncid_, both[d]->name.c_str(), both[d]->values.size(), &dims[d]));
      ok(nc_def_var(ncid_, both[d]->name.c_str(), NC_DOUBLE, 1, &dims[d], &coordIds[d]));
      for (const auto& [name, value] : both[d]->attributes)
        ok(nc_put_att_text(ncid_, coordIds[d], name.c_str(), value.size(), value.data()));
    }
    for (const auto& [name, value] : globalAttributes)
      ok(nc_put_att_text(ncid_, NC_GLOBAL, name.c_str(), value.size(), value.data()));
    const std::size_t chunks[2] = {bandRows_, cols_};
    for (const OutputVariable& v : vars_) {
      int id = -1;
      const bool isClass = v.isClass();
      const bool wide = isClass && v.flagMeanings.size() > 255;
      ok(nc_def_var(ncid_, v.name.c_str(), isClass ? (wide ? NC_USHORT : NC_UBYTE) : NC_FLOAT, 2, dims, &id));
      ok(nc_def_var_chunking(ncid_, id, NC_CHUNKED, chunks));
      ok(nc_def_var_deflate(ncid_, id, 1, 1, 4));
      // Each chunk is written whole, once: the library need not keep it
      // afterwards (by default it would keep up to 16 MB for each of the
      // variables, most of the memory of a large grid).
      const std::size_t chunkBytes = bandRows_ * cols_ * (isClass ? (wide ? 2 : 1) : 4);
      ok(nc_set_var_chunk_cache(ncid_, id, 2 * chunkBytes, 7, 1.0f));
      ok(nc_put_att_text(ncid_, id, "long_name", v.longName.size(), v.longName.data()));
      if (isClass) {
        std::vector<std::uint16_t> codes(v.flagMeanings.size());
        for (std::size_t k = 0; k < codes.size(); ++k) codes[k] = static_cast<std::uint16_t>(k + 1);
        const std::string meanings = joined(v.flagMeanings);
        if (wide) {
          const unsigned short fill = kClassFill;
          ok(nc_def_var_fill(ncid_, id, 0, &fill));
          ok(nc_put_att_ushort(ncid_, id, "flag_values", NC_USHORT, codes.size(), codes.data()));
        } else {
          const unsigned char fill = kClassFill;
          std::vector<unsigned char> small(codes.begin(), codes.end());
          ok(nc_def_var_fill(ncid_, id, 0, &fill));
          ok(nc_put_att_uchar(ncid_, id, "flag_values", NC_UBYTE, small.size(), small.data()));
        }
        ok(nc_put_att_text(ncid_, id, "flag_meanings", meanings.size(), meanings.data()));
      } else {
        const float fill = NumberFill();
        ok(nc_def_var_fill(ncid_, id, 0, &fill));
        ok(nc_put_att_text(ncid_, id, "units", v.units.size(), v.units.data()));
      }
      ids_.push_back(id);
      wide_.push_back(wide);
    }
    ok(nc_enddef(ncid_));
    for (int d = 0; d < 2; ++d) ok(nc_put_var_double(ncid_, coordIds[d], both[d]->values.data()));
  } catch (...) {
    nc_close(ncid_);
    ncid_ = -1;
    std::remove(temporary_.c_str());
    throw;
  }
  std::size_t classes = 0;
  for (const auto& v : vars_) classes += v.isClass() ? 1 : 0;
  band_.classes.resize(classes);
  band_.numbers.resize(vars_.size() - classes);
}

NetcdfGridWriter::~NetcdfGridWriter() {
  if (ncid_ < 0) return;
  std::lock_guard lock(NetcdfLock());
  nc_close(ncid_);
  std::remove(temporary_.c_str());
}

void NetcdfGridWriter::write(const OutputBlock& block) {
  if (block.row0 != nextRow_ || block.row0 + block.rows > rows_)
    fail(path_, "rows written out of order");
  nextRow_ += block.rows;
  for (std::size_t r = 0; r < block.rows;) {
    if (band_.rows == 0) band_.row0 = block.row0 + r;
    const std::size_t take = std::min(bandRows_ - band_.rows, block.rows - r);
    const std::size_t from = r * cols_, to = (r + take) * cols_;
    for (std::size_t k = 0; k < band_.classes.size(); ++k)
      band_.classes[k].insert(band_.classes[k].end(), block.classes[k].begin() + static_cast<std::ptrdiff_t>(from),
                              block.classes[k].begin() + static_cast<std::ptrdiff_t>(to));
    for (std::size_t k = 0; k < band_.numbers.size(); ++k)
      band_.numbers[k].insert(band_.numbers[k].end(), block.numbers[k].begin() + static_cast<std::ptrdiff_t>(from),
                              block.numbers[k].begin() + static_cast<std::ptrdiff_t>(to));
    band_.rows += take;
    r += take;
    if (band_.rows == bandRows_) flush();
  }
}

void NetcdfGridWriter::flush() {
  if (band_.rows == 0) return;
  std::lock_guard lock(NetcdfLock());
  const std::size_t start[2] = {band_.row0, 0}, count[2] = {band_.rows, cols_};
  std::size_t c = 0, n = 0;
  std::vector<unsigned char> small;
  for (std::size_t k = 0; k < vars_.size(); ++k) {
    int status;
    if (vars_[k].isClass()) {
      const auto& codes = band_.classes[c++];
      if (wide_[k]) {
        status = nc_put_vara_ushort(ncid_, ids_[k], start, count, codes.data());
      } else {
        small.assign(codes.begin(), codes.end());
        status = nc_put_vara_uchar(ncid_, ids_[k], start, count, small.data());
      }
    } else {
      status = nc_put_vara_float(ncid_, ids_[k], start, count, band_.numbers[n++].data());
    }
    check(status, path_, "cannot write the output file");
  }
  for (auto& v : band_.classes) v.clear();
  for (auto& v : band_.numbers) v.clear();
  band_.rows = 0;
}

void NetcdfGridWriter::finish() {
  flush();
  if (nextRow_ != rows_) fail(path_, "not every row was written");
  std::lock_guard lock(NetcdfLock());
  const int status = nc_close(ncid_);
  ncid_ = -1;
  if (status != NC_NOERR || std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    std::remove(temporary_.c_str());
    fail(path_, status != NC_NOERR ? std::string("cannot write the output file (") + nc_strerror(status) + ")"
                                   : std::string("cannot give the output file its name"));
  }
}

// --- Samples for maps ------------------------------------------------------------

ClassSample ReadClassSample(const std::string& path, const std::string& variable, std::size_t maxRows,
                            std::size_t maxCols) {
  std::lock_guard lock(NetcdfLock());
  int ncid = -1;
  check(nc_open(path.c_str(), NC_NOWRITE, &ncid), path, "cannot open the grid as NetCDF");
  ClassSample sample;
  try {
    int id = -1;
    if (nc_inq_varid(ncid, variable.c_str(), &id) != NC_NOERR) fail(path, "there is no variable " + variable);
    const std::string meanings = textAttribute(ncid, id, "flag_meanings");
    if (meanings.empty()) fail(path, "variable " + variable + " is not a class variable (it has no flag_meanings)");
    for (std::size_t at = 0; at < meanings.size();) {
      const std::size_t end = std::min(meanings.find(' ', at), meanings.size());
      if (end > at) sample.meanings.push_back(meanings.substr(at, end - at));
      at = end + 1;
    }
    int dims[2];
    int ndims = 0;
    check(nc_inq_varndims(ncid, id, &ndims), path, "cannot read variable " + variable);
    if (ndims != 2) fail(path, "variable " + variable + " is not a map of lat and lon");
    check(nc_inq_vardimid(ncid, id, dims), path, "cannot read variable " + variable);
    std::size_t rows = 0, cols = 0;
    check(nc_inq_dimlen(ncid, dims[0], &rows), path, "cannot read variable " + variable);
    check(nc_inq_dimlen(ncid, dims[1], &cols), path, "cannot read variable " + variable);
    const std::size_t rowStep = (rows + maxRows - 1) / maxRows, colStep = (cols + maxCols - 1) / maxCols;
    sample.rows = (rows + rowStep - 1) / rowStep;
    sample.cols = (cols + colStep - 1) / colStep;
    sample.codes.resize(sample.rows * sample.cols);
    const std::size_t start[2] = {0, 0}, count[2] = {sample.rows, sample.cols};
    const std::ptrdiff_t stride[2] = {static_cast<std::ptrdiff_t>(rowStep), static_cast<std::ptrdiff_t>(colStep)};
    check(nc_get_vars_ushort(ncid, id, start, count, stride, sample.codes.data()), path,
          "cannot read variable " + variable);
    char dimName[NC_MAX_NAME + 1];
    int latId = -1;
    check(nc_inq_dimname(ncid, dims[0], dimName), path, "cannot read variable " + variable);
    if (rows > 1 && nc_inq_varid(ncid, dimName, &latId) == NC_NOERR) {
      double first = 0, last = 0;
      const std::size_t i0 = 0, i1 = rows - 1;
      nc_get_var1_double(ncid, latId, &i0, &first);
      nc_get_var1_double(ncid, latId, &i1, &last);
      sample.latAscending = last > first;
    }
  } catch (...) {
    nc_close(ncid);
    throw;
  }
  nc_close(ncid);
  return sample;
}

}  // namespace orvalis::grid
