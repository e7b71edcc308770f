#include "grid/netcdf_reader.h"

#include <netcdf.h>

#include <algorithm>
#include <cmath>

#include "core/constants.h"
#include "core/errors.h"
#include "core/format.h"
#include "data/series.h"
#include "grid/grid_units.h"
#include "grid/netcdf_file.h"

namespace orvalis::grid {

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

namespace {

using netcdf::Check;
using netcdf::Fail;
using netcdf::NumberAttribute;
using netcdf::TextAttribute;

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
  Check(nc_open(path.c_str(), NC_NOWRITE, &ncid_), path, "cannot open the grid as NetCDF");
  try {
    // The coordinates: 1-D variables named or with units as CF has them.
    int nvars = 0;
    Check(nc_inq_nvars(ncid_, &nvars), path, "cannot list the variables");
    int latVar = -1, lonVar = -1, latDim = -1, lonDim = -1;
    for (int v = 0; v < nvars; ++v) {
      int ndims = 0;
      char name[NC_MAX_NAME + 1];
      if (nc_inq_varndims(ncid_, v, &ndims) != NC_NOERR || ndims != 1) continue;
      Check(nc_inq_varname(ncid_, v, name), path, "cannot read a variable's name");
      const std::string units = TextAttribute(ncid_, v, "units"), standard = TextAttribute(ncid_, v, "standard_name");
      int dim = -1;
      nc_inq_vardimid(ncid_, v, &dim);
      if (latVar < 0 && isCoordinate(kLat, name, units, standard)) latVar = v, latDim = dim;
      else if (lonVar < 0 && isCoordinate(kLon, name, units, standard)) lonVar = v, lonDim = dim;
    }
    if (latVar < 0 || lonVar < 0)
      Fail(path, std::string("no ") + (latVar < 0 ? "latitude" : "longitude") +
                     " coordinate: the grid needs 1-D coordinates lat and lon (or with units degrees_north and "
                     "degrees_east)");
    for (auto [axis, var, dim, range] : {std::tuple{&axes_.lat, latVar, latDim, &kLatitudeRange},
                                         std::tuple{&axes_.lon, lonVar, lonDim, &kLongitudeRange}}) {
      char name[NC_MAX_NAME + 1];
      std::size_t len = 0;
      Check(nc_inq_varname(ncid_, var, name), path, "cannot read a coordinate");
      Check(nc_inq_dimlen(ncid_, dim, &len), path, "cannot read a coordinate");
      axis->name = name;
      axis->values.resize(len);
      if (len == 0) Fail(path, "the coordinate " + axis->name + " is empty");
      Check(nc_get_var_double(ncid_, var, axis->values.data()), path, "cannot read the coordinate " + axis->name);
      for (double v : axis->values)
        if (!(v >= range->lo && v <= range->hi))
          Fail(path, "the coordinate " + axis->name + " holds " + NumberText(v) + ", outside " + NumberText(range->lo) +
                         " to " + NumberText(range->hi) + " " + range->unit);
      for (const char* a : {"standard_name", "long_name", "units", "axis"}) {
        const std::string value = TextAttribute(ncid_, var, a);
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
          Fail(path, "the " + described + " is required but there is no variable " + name +
                         " (name another with --var " + InputOf(i).key + "=NAME)");
        continue;
      }
      auto var = std::make_unique<Variable>();
      var->input = static_cast<Input>(i);
      var->name = name;
      var->id = id;
      const std::string where = "variable " + name + " (" + described + ")";
      int ndims = 0;
      Check(nc_inq_varndims(ncid_, id, &ndims), path, "cannot read " + where);
      std::vector<int> dims(static_cast<std::size_t>(ndims));
      Check(nc_inq_vardimid(ncid_, id, dims.data()), path, "cannot read " + where);
      for (int d : dims) {
        std::size_t len = 0;
        char dimName[NC_MAX_NAME + 1];
        Check(nc_inq_dim(ncid_, d, dimName, &len), path, "cannot read " + where);
        if (d == latDim) var->roles.push_back(Role::Lat);
        else if (d == lonDim) var->roles.push_back(Role::Lon);
        else if (len == 1) var->roles.push_back(Role::One);
        else if (i == kOrog)
          Fail(path, where + " varies along " + dimName + "; it must be 2-D (lat and lon)");
        else if (len == 12 && !var->monthly) {
          var->roles.push_back(Role::Time);
          var->monthly = true;
        } else
          Fail(path, where + " has " + std::to_string(len) + " steps along " + dimName +
                         ": a climatology has 12 monthly steps (reduce a monthly series to its normals first, "
                         "e.g. with CDO's ymonmean)");
      }
      if (std::count(var->roles.begin(), var->roles.end(), Role::Lat) != 1 ||
          std::count(var->roles.begin(), var->roles.end(), Role::Lon) != 1)
        Fail(path, where + " does not lie on the grid of " + axes_.lat.name + " and " + axes_.lon.name);
      if (i < kSeriesCount && !var->monthly)
        Fail(path, where + " has no axis of 12 monthly steps: a climatology has 12 monthly steps (reduce a "
                           "monthly series to its normals first, e.g. with CDO's ymonmean)");

      nc_type type;
      Check(nc_inq_vartype(ncid_, id, &type), path, "cannot read " + where);
      if (type == NC_CHAR || type == NC_STRING || type > NC_STRING) Fail(path, where + " does not hold numbers");
      var->missing = NumberAttribute(ncid_, id, "_FillValue");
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
      for (double m : NumberAttribute(ncid_, id, "missing_value")) var->missing.push_back(m);
      if (const auto range = NumberAttribute(ncid_, id, "valid_range"); range.size() == 2) {
        var->validMin = range[0];
        var->validMax = range[1];
      }
      if (const auto lo = NumberAttribute(ncid_, id, "valid_min"); lo.size() == 1) var->validMin = lo[0];
      if (const auto hi = NumberAttribute(ncid_, id, "valid_max"); hi.size() == 1) var->validMax = hi[0];
      if (const auto s = NumberAttribute(ncid_, id, "scale_factor", true); s.size() == 1) var->scale = s[0];
      if (const auto o = NumberAttribute(ncid_, id, "add_offset", true); o.size() == 1) var->offset = o[0];
      // A float holds the decimal it was written from (15.3, not
      // 15.300000190734863), as a table or input data file would give it.
      var->shortestFloat = type == NC_FLOAT;
      var->type = type;
      var->units = ParseUnits(InputOf(i).quantity, TextAttribute(ncid_, id, "units"), path, name);
      vars_[static_cast<std::size_t>(i)] = std::move(var);
    }
    if ((vars_[kTxx] == nullptr) != (vars_[kTnn] == nullptr))
      Fail(path, "the absolute monthly maximum and minimum temperatures (" + names[kTxx] + ", " + names[kTnn] +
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
      Check(nc_get_vara_double(ncid_, var->id, start.data(), count.data(), buffer_.data()), path_,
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
    Fail(path_, where + ": " + OutsideExplanation(*failure) + " (mark cells without data with _FillValue)");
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

}  // namespace orvalis::grid
