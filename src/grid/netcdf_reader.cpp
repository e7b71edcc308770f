#include "grid/netcdf_reader.h"

#include <netcdf.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cmath>

#include "core/constants.h"
#include "core/errors.h"
#include "core/format.h"
#include "data/series.h"
#include "grid/cf_time.h"
#include "grid/grid_inputs.h"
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
  if (!input) return "unknown input " + Quoted(keyName->key) + " (" + InputKeys(kVariableCount) + ")";
  names[static_cast<std::size_t>(*input)] = keyName->name;
  return {};
}

namespace {

using netcdf::Check;
using netcdf::Fail;
using netcdf::NumberAttribute;
using netcdf::TextAttribute;

// A coordinate is known by its name (lat or latitude), its standard name or
// its units (degrees_north).
bool isCoordinate(Input input, const std::string& name, const std::string& units, const std::string& standard) {
  const InputRow& info = InputOf(input);
  const std::string n = AsciiLower(name);
  return n == info.key || n == info.longName || standard == info.longName || IsUnitOf(info.quantity, units);
}

using Role = AxisRole;

// Whether netCDF takes name as a name, in every format: well-formed UTF-8
// that starts with a letter, a digit, an underscore or a character past
// ASCII, holds no control character nor '/', and does not end in a space.
// A classic header may hold any bytes; the output repeats the coordinates'
// names.
bool isNetcdfName(std::string_view name) {
  if (name.empty() || name.back() == ' ') return false;
  for (std::size_t at = 0; at < name.size();) {
    unsigned code = 0;
    const std::size_t length = Utf8Sequence(name.substr(at), &code);
    if (length == 0 || code < 0x20 || code == 0x7f || code == '/') return false;
    if (at == 0 && code < 0x80 && std::isalnum(static_cast<int>(code)) == 0 && code != '_') return false;
    at += length;
  }
  return true;
}

}  // namespace

struct NetcdfGridReader::Variable {
  Input input;         // for an auxiliary series, the input whose quantity and axes it shares
  int auxiliary = -1;  // the auxiliary series it is, or -1: an input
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
  Calendar calendar = Calendar::Standard;  // of the months: the days a rate is summed over
  // The dates of the steps of a dated time axis, in file order, until the
  // steps of the normals are chosen from them.
  bool dated = false, daily = false;
  std::vector<CfDate> dates;
  // A time series: the steps of the years of its period, in file order, each
  // with its month-year (a group) and the days over which a rate is summed
  // (those of its month in that year for a monthly step, one for a daily
  // step). Empty for normals.
  struct Step {
    std::size_t index = 0, group = 0;
    double days = 1;
  };
  std::vector<Step> steps;
  std::vector<std::size_t> groupMonth;  // per month-year: its month, 0 for January
  std::vector<std::size_t> groupSteps;  // per month-year: its steps
  MonthReduction reduce = MonthReduction::Mean;
  int years = 0;
  std::string periodText;

  bool isMissing(double raw) const {
    if (std::isnan(raw) || raw < validMin || raw > validMax) return true;
    return std::find(missing.begin(), missing.end(), raw) != missing.end();
  }
  double decode(double raw) const {
    if (shortestFloat) raw = FloatDecimal(static_cast<float>(raw));
    return raw * scale + offset;
  }
  // Where a series' values of a block go.
  std::vector<double>& target(CellBlock& block) const {
    return auxiliary >= 0 ? block.auxiliary[static_cast<std::size_t>(auxiliary)]
                          : block.series[static_cast<std::size_t>(input)];
  }
};

// The coordinates: the variables and dimensions of lat and lon.
struct NetcdfGridReader::Coordinates {
  int latVar = -1, lonVar = -1, latDim = -1, lonDim = -1;
};

NetcdfGridReader::NetcdfGridReader(const std::string& path, const VariableNames& names, double defaultCloud,
                                   std::size_t blockCells, std::optional<Period> period, const SourceReading& reading,
                                   FileRole role)
    : path_(path), defaultCloud_(defaultCloud), period_(period), role_(role) {
  std::lock_guard lock(NetcdfLock());
  ncid_ = netcdf::OpenInput(path);
  try {
    const Coordinates coordinates = findCoordinates();
    readAxis(axes_.lat, coordinates.latVar, coordinates.latDim, kLatitudeRange);
    readAxis(axes_.lon, coordinates.lonVar, coordinates.lonDim, kLongitudeRange);
    vars_.resize(kVariableCount);
    for (int i = 0; i < kVariableCount; ++i)
      vars_[static_cast<std::size_t>(i)] = openVariable(static_cast<Input>(i), names[static_cast<std::size_t>(i)],
                                                        coordinates, reading.units[static_cast<std::size_t>(i)]);
    VariableNames used = names;
    adoptDailyExtremes(used, coordinates);
    std::array<bool, kVariableCount> held{};
    for (std::size_t i = 0; i < held.size(); ++i) held[i] = vars_[i] != nullptr;
    const AuxiliaryNames found = findAuxiliary(reading);
    // A part of a set opens every auxiliary series it holds: what to derive
    // is decided over the whole set.
    if (role_ == FileRole::Whole) derivation_ = Decide(held, found, reading.extremesFromMeans);
    for (int a = 0; a < kAuxiliaryCount; ++a) {
      const auto aux = static_cast<std::size_t>(a);
      if (role_ == FileRole::Whole ? derivation_.reads(static_cast<Auxiliary>(a)) : !found[aux].empty())
        auxVars_.push_back(openVariable(AuxiliaryShape(static_cast<Auxiliary>(a)),
                                        role_ == FileRole::Whole ? derivation_.names[aux] : found[aux], coordinates,
                                        reading.auxiliary[aux], a));
    }
    if (role_ == FileRole::Whole) {
      if (vars_[kTas] == nullptr && !derivation_.tasFromMeans)
        Fail(path_, RequiredInputMissing(kTas, names[kTas], "--var tas=NAME"));
      if ((vars_[kTxx] == nullptr) != (vars_[kTnn] == nullptr)) Fail(path, ExtremesNotPaired(used[kTxx], used[kTnn]));
      for (const auto* list : {&vars_, &auxVars_})
        for (const auto& var : *list)
          if (var != nullptr && var->dated && !var->monthly)
            takeSteps(*var, SelectNormalSteps(var->dates, var->calendar, period_, path_, var->name));
    }
    setChunkCaches(blockCells);
    listUnused(coordinates, used);
    describePeriod();
  } catch (...) {
    nc_close(ncid_);
    throw;
  }
}

// A daily series' maximum and minimum (CMIP's tasmax and tasmin) give each
// month's highest maximum and lowest minimum, the absolute extremes. A
// monthly file's tasmax and tasmin are means of the daily extremes, far from
// the absolute ones, so they are taken only from daily series, and only when
// txx and tnn are not in the file under the names asked for: both from a
// file that is the whole grid, each from its own file of a set.
void NetcdfGridReader::adoptDailyExtremes(VariableNames& names, const Coordinates& coordinates) {
  const VariableNames defaults = DefaultVariableNames();
  if (vars_[kTxx] != nullptr || vars_[kTnn] != nullptr || names[kTxx] != defaults[kTxx] ||
      names[kTnn] != defaults[kTnn])
    return;
  std::array<std::unique_ptr<Variable>, 2> daily;
  const std::array<const char*, 2> cmip = {"tasmax", "tasmin"};
  for (std::size_t k = 0; k < 2; ++k) {
    int id = -1;
    if (nc_inq_varid(ncid_, cmip[k], &id) != NC_NOERR) continue;
    daily[k] = openVariable(k == 0 ? kTxx : kTnn, cmip[k], coordinates);
    if (!daily[k]->dated || !daily[k]->daily) daily[k] = nullptr;
  }
  if (role_ == FileRole::Whole && (daily[0] == nullptr || daily[1] == nullptr)) return;
  for (std::size_t k = 0; k < 2; ++k) {
    if (daily[k] == nullptr) continue;
    const Input i = k == 0 ? kTxx : kTnn;
    vars_[i] = std::move(daily[k]);
    names[i] = cmip[k];
  }
}

void NetcdfGridReader::listUnused(const Coordinates& coordinates, const VariableNames& names) {
  int nvars = 0;
  Check(nc_inq_nvars(ncid_, &nvars), path_, "cannot list the variables");
  for (int v = 0; v < nvars; ++v) {
    int ndims = 0;
    if (nc_inq_varndims(ncid_, v, &ndims) != NC_NOERR || ndims < 2 || ndims > NC_MAX_VAR_DIMS) continue;
    std::vector<int> dims(static_cast<std::size_t>(ndims));
    if (nc_inq_vardimid(ncid_, v, dims.data()) != NC_NOERR) continue;
    const auto onGrid = [&](int dim) { return std::find(dims.begin(), dims.end(), dim) != dims.end(); };
    if (!onGrid(coordinates.latDim) || !onGrid(coordinates.lonDim)) continue;
    char name[NC_MAX_NAME + 1];
    Check(nc_inq_varname(ncid_, v, name), path_, "cannot read a variable's name");
    bool used = std::find(derivation_.names.begin(), derivation_.names.end(), name) != derivation_.names.end();
    for (const auto& var : auxVars_) used = used || var->name == name;
    for (int i = 0; i < kVariableCount; ++i)
      used = used || (vars_[static_cast<std::size_t>(i)] != nullptr && names[static_cast<std::size_t>(i)] == name);
    if (used) continue;
    const std::string units = TextAttribute(ncid_, v, "units", path_);
    unused_.push_back(units.empty() ? std::string(name) : std::string(name) + " (units " + units + ")");
  }
}

// The coordinates are 1-D variables named or with units as CF has them.
NetcdfGridReader::Coordinates NetcdfGridReader::findCoordinates() const {
  int nvars = 0;
  Check(nc_inq_nvars(ncid_, &nvars), path_, "cannot list the variables");
  Coordinates found;
  for (int v = 0; v < nvars; ++v) {
    int ndims = 0;
    char name[NC_MAX_NAME + 1];
    if (nc_inq_varndims(ncid_, v, &ndims) != NC_NOERR || ndims != 1) continue;
    Check(nc_inq_varname(ncid_, v, name), path_, "cannot read a variable's name");
    const std::string units = TextAttribute(ncid_, v, "units", path_),
                      standard = TextAttribute(ncid_, v, "standard_name", path_);
    int dim = -1;
    nc_inq_vardimid(ncid_, v, &dim);
    if (found.latVar < 0 && isCoordinate(kLat, name, units, standard)) found.latVar = v, found.latDim = dim;
    else if (found.lonVar < 0 && isCoordinate(kLon, name, units, standard)) found.lonVar = v, found.lonDim = dim;
  }
  if (found.latVar < 0 || found.lonVar < 0) Fail(path_, NoCoordinate(found.latVar < 0 ? kLat : kLon));
  return found;
}

// A coordinate's values, each within range, and the attributes the output
// repeats.
void NetcdfGridReader::readAxis(Axis& axis, int var, int dim, const ValueRange& range) {
  char name[NC_MAX_NAME + 1];
  std::size_t len = 0;
  Check(nc_inq_varname(ncid_, var, name), path_, "cannot read a coordinate");
  Check(nc_inq_dimlen(ncid_, dim, &len), path_, "cannot read a coordinate");
  axis.name = name;
  if (!isNetcdfName(axis.name))
    Fail(path_, "the coordinate " + Quoted(axis.name) +
                    " has a name that netCDF does not allow (not UTF-8, a control character or '/')");
  axis.values.resize(len);
  if (len > 0)
    Check(nc_get_var_double(ncid_, var, axis.values.data()), path_, "cannot read the coordinate " + axis.name);
  CheckAxisValues(path_, axis.name, axis.values, range);
  for (const char* a : {"standard_name", "long_name", "units", "axis"}) {
    const std::string value = TextAttribute(ncid_, var, a, path_);
    if (!value.empty()) axis.attributes.emplace_back(a, value);
  }
}

// Input i from the variable name: its place on the grid, how its values are
// stored and its units. Null when the file has no such variable and the
// input is optional.
std::unique_ptr<NetcdfGridReader::Variable> NetcdfGridReader::openVariable(Input i, const std::string& name,
                                                                           const Coordinates& coordinates,
                                                                           const PresetName& source,
                                                                           int auxiliary) const {
  int id = -1;
  if (name.empty() || nc_inq_varid(ncid_, name.c_str(), &id) != NC_NOERR) {
    // An elevation named by no variable comes from elsewhere (--elev); a
    // file of a set needs no input of its own. The mean temperature may be
    // derived: it is required once that is decided.
    if (role_ == FileRole::Whole && i == kOrog && !name.empty())
      Fail(path_, RequiredInputMissing(i, name, std::string("--var ") + InputOf(i).key + "=NAME"));
    return nullptr;
  }
  auto var = std::make_unique<Variable>();
  var->input = i;
  var->auxiliary = auxiliary;
  var->name = name;
  var->id = id;
  const std::string what = auxiliary >= 0 ? AuxiliaryWhat(static_cast<Auxiliary>(auxiliary)) : InputOf(i).longName;
  const std::string where = "variable " + Shown(name) + " (" + what + ")";
  readRoles(*var, where, coordinates);
  readEncoding(*var, where);
  const std::string units = TextAttribute(ncid_, id, "units", path_);
  var->units = auxiliary == kVapour ? VapourPressureUnits(UnitsToRead(source, units), path_, name)
                                    : ParseUnits(InputOf(i).quantity, UnitsToRead(source, units), path_, name);
  return var;
}

// The auxiliary series of a source that the file holds.
AuxiliaryNames NetcdfGridReader::findAuxiliary(const SourceReading& reading) const {
  AuxiliaryNames found;
  for (std::size_t a = 0; a < found.size(); ++a) {
    int id = -1;
    const char* name = reading.auxiliary[a].name;
    if (name != nullptr && nc_inq_varid(ncid_, name, &id) == NC_NOERR) found[a] = name;
  }
  return found;
}

// What each dimension of a variable is: the grid's lat or lon, the 12
// months, or a single step; and that it holds numbers.
void NetcdfGridReader::readRoles(Variable& var, const std::string& where, const Coordinates& coordinates) const {
  int ndims = 0;
  nc_type type;
  Check(nc_inq_varndims(ncid_, var.id, &ndims), path_, "cannot read " + where);
  Check(nc_inq_vartype(ncid_, var.id, &type), path_, "cannot read " + where);
  std::vector<int> ids(static_cast<std::size_t>(ndims));
  Check(nc_inq_vardimid(ncid_, var.id, ids.data()), path_, "cannot read " + where);
  std::vector<VariableDim> dims;
  for (int d : ids) {
    std::size_t len = 0;
    char dimName[NC_MAX_NAME + 1];
    Check(nc_inq_dim(ncid_, d, dimName, &len), path_, "cannot read " + where);
    dims.push_back({dimName, len, d == coordinates.latDim, d == coordinates.lonDim});
  }
  const bool numbers = type != NC_CHAR && type != NC_STRING && type <= NC_STRING;
  const bool timeSeries = var.input < kSeriesCount || var.input == kClt;
  var.roles = InputRoles(path_, var.input, var.name, numbers, dims, axes_.lat.name, axes_.lon.name, timeSeries);
  const auto time = std::find(var.roles.begin(), var.roles.end(), Role::Time);
  if (time == var.roles.end()) return;
  const auto timeAt = static_cast<std::size_t>(time - var.roles.begin());
  var.calendar = readCalendar(ids[timeAt]);
  var.monthly = dims[timeAt].length == 12;
  // In a grid of several files, 12 monthly steps may be a year of a series.
  if (!var.monthly || role_ == FileRole::Part) readTimeSteps(var, ids[timeAt], where, var.monthly);
}

namespace {

// ParseTimeUnits' message about a time coordinate without its leading
// "FILE, variable TIME: ", to be told of the input variable whose steps it
// dates.
std::string reason(const IoError& e, const std::string& file, const std::string& time) {
  const std::string message = e.what(), prefix = Shown(file) + ", variable " + Shown(time) + ": ";
  return message.compare(0, prefix.size(), prefix) == 0 ? message.substr(prefix.size()) : message;
}

}  // namespace

// The dates of a series' steps, from its time coordinate (the variable of
// the time dimension's name on it alone, with units such as "days since
// 1900-1-1" and a calendar). Throws IoError naming the file and the variable
// for a series that cannot be dated; when optional (12 steps that may be
// normals), such steps are left undated instead.
void NetcdfGridReader::readTimeSteps(Variable& var, int timeDim, const std::string& where, bool optional) const {
  char name[NC_MAX_NAME + 1];
  std::size_t length = 0;
  Check(nc_inq_dim(ncid_, timeDim, name, &length), path_, "cannot read the time dimension");
  const std::string series =
      where + " has " + std::to_string(length) + " steps along " + Shown(name) + " (a monthly or daily series)";
  int id = -1, ndims = 0, dim = -1;
  const bool coordinate = nc_inq_varid(ncid_, name, &id) == NC_NOERR &&
                          nc_inq_varndims(ncid_, id, &ndims) == NC_NOERR && ndims == 1 &&
                          nc_inq_vardimid(ncid_, id, &dim) == NC_NOERR && dim == timeDim;
  const std::string unitsText = coordinate ? TextAttribute(ncid_, id, "units", path_) : std::string();
  if (optional && (!coordinate || unitsText.empty())) return;
  if (!coordinate)
    Fail(path_, series + " but no time coordinate to date them: a 1-D variable " + Shown(name) +
                    " with units such as \"days since 1900-1-1\" (a climatology has 12 monthly steps)");
  if (unitsText.empty())
    Fail(path_, series + " but its time coordinate " + Shown(name) +
                    " has no units to date them (such as \"days since 1900-1-1\")");
  TimeUnits units;
  try {
    units = ParseTimeUnits(unitsText, path_, name);
  } catch (const IoError& e) {
    if (optional) return;
    Fail(path_, series + " but its time coordinate " + Shown(name) + " cannot date them: " + reason(e, path_, name));
  }
  std::vector<double> values(length);
  if (length > 0)
    Check(nc_get_var_double(ncid_, id, values.data()), path_, "cannot read the time coordinate " + std::string(name));
  std::vector<CfDate> dates;
  dates.reserve(length);
  for (double v : values) {
    // Beyond some 300 000 years either way a value is no date of a climate.
    if (!(std::abs(v) * static_cast<double>(units.seconds) <= 1e13)) {
      if (optional) return;
      Fail(path_,
           series + " but its time coordinate " + Shown(name) + " holds " + NumberText(v) + ", which is no date");
    }
    dates.push_back(DateOf(v, units, var.calendar));
  }
  var.dated = true;
  var.daily = IsDaily(dates);
  var.dates = std::move(dates);
}

// The steps that make a series' normals, grouped by month-year, each with
// the days a rate is summed over, and how a month-year of days becomes one
// value: the precipitation's sum, the month's highest maximum or lowest
// minimum, the mean of any other. The days of a month-year must be
// consecutive steps (as a time axis in order has them), so that each is
// reduced in one pass over the file.
void NetcdfGridReader::takeSteps(Variable& var, const NormalSteps& normal) const {
  var.monthly = false;
  var.daily = normal.daily;
  var.reduce = !normal.daily       ? MonthReduction::Mean
               : var.input == kTxx ? MonthReduction::Max
               : var.input == kTnn ? MonthReduction::Min
               : var.input == kPr  ? MonthReduction::Sum
                                   : MonthReduction::Mean;
  var.steps.clear();
  var.groupMonth.clear();
  var.groupSteps.clear();
  for (std::size_t m = 0; m < 12; ++m)
    for (const std::vector<std::size_t>& month : normal.months[m]) {
      const std::size_t group = var.groupMonth.size();
      var.groupMonth.push_back(m);
      var.groupSteps.push_back(month.size());
      for (const std::size_t i : month) {
        double days = 1;
        if (var.units.perDay && !normal.daily)
          days = DaysInMonth(var.dates[i].year, static_cast<int>(m) + 1, var.calendar);
        var.steps.push_back({i, group, days});
      }
    }
  std::sort(var.steps.begin(), var.steps.end(),
            [](const Variable::Step& a, const Variable::Step& b) { return a.index < b.index; });
  std::vector<bool> done(var.groupMonth.size(), false);
  for (std::size_t k = 1; k < var.steps.size(); ++k) {
    const std::size_t was = var.steps[k - 1].group, group = var.steps[k].group;
    if (group == was) continue;
    done[was] = true;
    if (done[group]) {
      const CfDate& d = var.dates[var.steps[k].index];
      Fail(path_, "variable " + Shown(var.name) + ": the days of " + std::to_string(d.year) +
                      (d.month < 10 ? "-0" : "-") + std::to_string(d.month) +
                      " are not consecutive steps of the time axis (put it in order first, e.g. with CDO's "
                      "sorttimestamp)");
    }
  }
  var.years = normal.yearCount;
  var.periodText = PeriodText(normal);
  var.dates = {};
}

// The period of the normals, for the output to record.
void NetcdfGridReader::describePeriod() {
  std::vector<const Variable*> series;
  for (const auto* vars : {&vars_, &auxVars_})
    for (const auto& var : *vars)
      if (var != nullptr && !var->steps.empty()) series.push_back(var.get());
  if (series.empty()) return;
  const std::string& first = series.front()->periodText;
  if (std::all_of(series.begin(), series.end(), [&](const Variable* v) { return v->periodText == first; })) {
    normalsPeriod_ = first;
    return;
  }
  for (const Variable* v : series)
    normalsPeriod_ += (normalsPeriod_.empty() ? "" : ", ") + v->name + " " + v->periodText;
}

// The calendar of the 12 months: that of the time dimension's coordinate
// variable (the variable of its name on it alone), standard when it has
// none or names none, as CF has it. Throws IoError naming the file and the
// time variable for a calendar this program does not know.
Calendar NetcdfGridReader::readCalendar(int timeDim) const {
  char name[NC_MAX_NAME + 1];
  Check(nc_inq_dimname(ncid_, timeDim, name), path_, "cannot read the time dimension");
  int id = -1, ndims = 0, dim = -1;
  if (nc_inq_varid(ncid_, name, &id) != NC_NOERR || nc_inq_varndims(ncid_, id, &ndims) != NC_NOERR || ndims != 1 ||
      nc_inq_vardimid(ncid_, id, &dim) != NC_NOERR || dim != timeDim)
    return Calendar::Standard;
  return ParseCalendar(TextAttribute(ncid_, id, "calendar", path_), path_, name);
}

// How a variable's values are stored: its type, the values that mark no
// data, the valid range and the packing (scale_factor, add_offset). A
// _FillValue of another type than the values, or packing that is not one
// finite number (or a scale_factor of 0, which would make every value 0), is
// refused rather than guessed at.
void NetcdfGridReader::readEncoding(Variable& var, const std::string& where) const {
  nc_type type;
  Check(nc_inq_vartype(ncid_, var.id, &type), path_, "cannot read " + where);
  const auto typeName = [&](nc_type t) {
    char name[NC_MAX_NAME + 1] = "";
    nc_inq_type(ncid_, t, name, nullptr);
    return std::string(name);
  };
  nc_type fillType;
  std::size_t fillCount = 0;
  if (nc_inq_att(ncid_, var.id, "_FillValue", &fillType, &fillCount) == NC_NOERR &&
      (fillType != type || fillCount != 1))
    Fail(path_, where + ": its _FillValue is " +
                    (fillType != type ? "of type " + typeName(fillType) + ", the values of type " + typeName(type)
                                      : std::to_string(fillCount) + " values") +
                    " (it must be one value of the variable's type)");
  var.missing = NumberAttribute(ncid_, var.id, "_FillValue", path_);
  if (var.missing.empty()) {
    // Without a _FillValue, the library's default fill marks values
    // never written (bytes have none).
    switch (type) {
      case NC_FLOAT: var.missing.push_back(static_cast<double>(NC_FILL_FLOAT)); break;
      case NC_DOUBLE: var.missing.push_back(NC_FILL_DOUBLE); break;
      case NC_SHORT: var.missing.push_back(NC_FILL_SHORT); break;
      case NC_USHORT: var.missing.push_back(NC_FILL_USHORT); break;
      case NC_INT: var.missing.push_back(NC_FILL_INT); break;
      case NC_UINT: var.missing.push_back(NC_FILL_UINT); break;
      default: break;
    }
  }
  for (double m : NumberAttribute(ncid_, var.id, "missing_value", path_)) var.missing.push_back(m);
  if (const auto range = NumberAttribute(ncid_, var.id, "valid_range", path_); range.size() == 2) {
    var.validMin = range[0];
    var.validMax = range[1];
  }
  if (const auto lo = NumberAttribute(ncid_, var.id, "valid_min", path_); lo.size() == 1) var.validMin = lo[0];
  if (const auto hi = NumberAttribute(ncid_, var.id, "valid_max", path_); hi.size() == 1) var.validMax = hi[0];
  var.scale = packing(var, "scale_factor", 1.0, where);
  var.offset = packing(var, "add_offset", 0.0, where);
  if (var.scale == 0) Fail(path_, where + ": its scale_factor is 0, which would make every value 0");
  // A float holds the decimal it was written from (15.3, not
  // 15.300000190734863), as a table or input data file would give it.
  var.shortestFloat = type == NC_FLOAT;
  var.type = type;
}

// A packing attribute's value, or absent when there is none; anything but
// one finite number is refused.
double NetcdfGridReader::packing(const Variable& var, const char* name, double absent, const std::string& where) const {
  nc_type type;
  std::size_t len = 0;
  if (nc_inq_att(ncid_, var.id, name, &type, &len) != NC_NOERR) return absent;
  const auto values = NumberAttribute(ncid_, var.id, name, path_, true);
  if (values.size() != 1 || !std::isfinite(values[0]))
    Fail(path_, where + ": its " + name + " is not one finite number");
  return values[0];
}

void NetcdfGridReader::setChunkCaches(std::size_t blockCells) {
  const auto inputs =
      static_cast<int>(std::count_if(vars_.begin(), vars_.end(), [](const auto& v) { return v != nullptr; }));
  const std::size_t blockCols = std::min(axes_.cols(), std::max<std::size_t>(1, blockCells));
  for (const auto& var : vars_)
    if (var != nullptr) setChunkCache(*var, var->type, inputs, blockCols);
}

// A file chunked by month and whole map (as much CMIP output is) holds a
// block's rows in twelve chunks per variable, which the library decompresses
// whole: the chunk cache must keep all the chunks that a band of rows
// touches, or every block decompresses them again. It gets room for them, up
// to a share of a fixed budget, so that memory stays bounded for any grid (a
// file whose chunks need more still reads right, only slower: slowInputs()
// names its variables, to be rechunked with nccopy -c). A row longer than a
// block is read in windows: chunks of one row each are then met by one
// window or two, and only the chunks under a window need the room.
void NetcdfGridReader::setChunkCache(const Variable& var, int type, int inputs, std::size_t blockCols) {
  constexpr std::size_t kBudget = std::size_t{256} << 20;  // bytes, over all the inputs
  int storage = NC_CONTIGUOUS;
  std::vector<std::size_t> chunks(var.roles.size(), 1);
  if (nc_inq_var_chunking(ncid_, var.id, &storage, chunks.data()) != NC_NOERR || storage != NC_CHUNKED) return;
  std::size_t typeSize = 0;
  if (nc_inq_type(ncid_, type, nullptr, &typeSize) != NC_NOERR) return;
  std::size_t chunkBytes = typeSize, count = 1, rowsPerChunk = 1;
  for (std::size_t d = 0; d < var.roles.size(); ++d)
    if (var.roles[d] == Role::Lat) rowsPerChunk = chunks[d];
  for (std::size_t d = 0; d < var.roles.size(); ++d) {
    chunkBytes *= chunks[d];
    std::size_t extent = 1;
    if (var.roles[d] == Role::Lon)
      extent =
          rowsPerChunk == 1 && blockCols < axes_.cols() ? std::min(axes_.cols(), blockCols + chunks[d]) : axes_.cols();
    if (var.roles[d] == Role::Time) extent = var.daily ? 31 : 12;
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

bool NetcdfGridReader::provided(Input i) const {
  return vars_[static_cast<std::size_t>(i)] != nullptr || derivation_.derives(i);
}

namespace {

// Where the values of a block lie: the start and count of each dimension in
// the file, and the step between rows, columns and months in the values
// read.
struct Slab {
  std::vector<std::size_t> start, count;
  std::size_t values = 1, sLat = 0, sLon = 0, sTime = 0;
};

// The steps [timeStart, timeStart + timeCount) along the time axis.
Slab slabOf(const std::vector<Role>& roles, const CellBlock& block, std::size_t timeStart = 0,
            std::size_t timeCount = 12) {
  const std::size_t n = roles.size();
  Slab slab{std::vector<std::size_t>(n, 0), std::vector<std::size_t>(n, 1)};
  for (std::size_t d = 0; d < n; ++d) {
    switch (roles[d]) {
      case Role::Lat:
        slab.start[d] = block.row0, slab.count[d] = block.rows;
        break;
      case Role::Lon:
        slab.start[d] = block.col0, slab.count[d] = block.cols;
        break;
      case Role::Time:
        slab.start[d] = timeStart, slab.count[d] = timeCount;
        break;
      case Role::One: break;
    }
  }
  for (std::size_t d = n; d-- > 0;) {
    if (roles[d] == Role::Lat) slab.sLat = slab.values;
    if (roles[d] == Role::Lon) slab.sLon = slab.values;
    if (roles[d] == Role::Time) slab.sTime = slab.values;
    slab.values *= slab.count[d];
  }
  return slab;
}

}  // namespace

void NetcdfGridReader::read(std::size_t row0, std::size_t rows, std::size_t col0, std::size_t cols, CellBlock& block) {
  StartBlock(*this, row0, rows, col0, cols, defaultCloud_, block);
  const auto readOne = [&](const Variable& var) {
    if (var.steps.empty()) {
      readVariable(var, block);
      return;
    }
    sums_.assign(block.cells() * 12, 0.0);
    addSeries(var, block, sums_);
    finishSeries(var, var.years, sums_, block);
  };
  for (const auto& var : vars_)
    if (var != nullptr) readOne(*var);
  for (const auto& var : auxVars_) {
    var->target(block).resize(block.cells() * 12);
    readOne(*var);
  }
  DeriveInputs(derivation_, block);
  InputSet given;
  for (int i = 0; i < kVariableCount; ++i) given[static_cast<std::size_t>(i)] = provided(static_cast<Input>(i));
  CheckSites(
      block, axes_, given, [&](Input i, int) { return FileVariable{path_, nameOf(i)}; }, "_FillValue");
}

NetcdfGridReader::Variable* NetcdfGridReader::channelVariable(int channel) const {
  if (channel < kVariableCount) return vars_[static_cast<std::size_t>(channel)].get();
  for (const auto& var : auxVars_)
    if (var->auxiliary == channel - kVariableCount) return var.get();
  return nullptr;
}

const std::string& NetcdfGridReader::variableName(int channel) const {
  static const std::string none;
  const Variable* var = channelVariable(channel);
  return var != nullptr ? var->name : none;
}

const std::vector<CfDate>* NetcdfGridReader::seriesDates(int channel, Calendar* calendar) const {
  const Variable* var = channelVariable(channel);
  if (var == nullptr || !var->dated) return nullptr;
  if (calendar != nullptr) *calendar = var->calendar;
  return &var->dates;
}

const UnitConversion& NetcdfGridReader::units(int channel) const {
  assert(channelVariable(channel) != nullptr);
  return channelVariable(channel)->units;
}

void NetcdfGridReader::useSteps(int channel, const NormalSteps& steps) { takeSteps(*channelVariable(channel), steps); }

void NetcdfGridReader::readInput(int channel, CellBlock& block) {
  assert(channelVariable(channel)->steps.empty());
  readVariable(*channelVariable(channel), block);
}

void NetcdfGridReader::addSeries(int channel, CellBlock& block, std::vector<double>& sums) {
  addSeries(*channelVariable(channel), block, sums);
}

void NetcdfGridReader::finishSeries(int channel, int years, const std::vector<double>& sums, CellBlock& block) const {
  finishSeries(*channelVariable(channel), years, sums, block);
}

void StartBlock(const GridSource& source, std::size_t row0, std::size_t rows, std::size_t col0, std::size_t cols,
                double defaultCloud, CellBlock& block) {
  const std::size_t cells = rows * cols;
  block.row0 = row0;
  block.rows = rows;
  block.col0 = col0;
  block.cols = cols;
  block.site.assign(cells, 1);
  block.elev.resize(cells);
  block.cloud.assign(cells, defaultCloud);
  for (int k = 0; k < kSeriesCount; ++k) {
    auto& s = block.series[static_cast<std::size_t>(k)];
    if (source.provided(static_cast<Input>(k)))
      s.resize(cells * 12);
    else
      s.clear();
  }
}

// A variable's values of the block, in the models' units; a missing value
// makes its cell no site. The elevation is the map's value, the cloudiness
// the mean of its months.
void NetcdfGridReader::readVariable(const Variable& var, CellBlock& block) {
  const std::size_t rows = block.rows, cols = block.cols;
  const Slab slab = slabOf(var.roles, block);
  buffer_.resize(slab.values);
  {
    std::lock_guard lock(NetcdfLock());
    Check(nc_get_vara_double(ncid_, var.id, slab.start.data(), slab.count.data(), buffer_.data()), path_,
          "cannot read variable " + var.name);
  }
  const std::size_t months = var.monthly ? 12 : 1;
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < cols; ++c) {
      const std::size_t cell = r * cols + c;
      double sum = 0;
      for (std::size_t t = 0; t < months; ++t) {
        const double raw = buffer_[r * slab.sLat + c * slab.sLon + t * slab.sTime];
        if (var.isMissing(raw)) {
          block.site[cell] = 0;
          break;
        }
        const double v = var.units.apply(var.decode(raw), static_cast<int>(t) + 1, var.calendar);
        if (var.input < kSeriesCount) var.target(block)[cell * 12 + t] = v;
        else sum += v;
      }
      if (var.input == kOrog) block.elev[cell] = sum;
      else if (var.input == kClt) block.cloud[cell] = sum / static_cast<double>(months);
    }
}

// A series' normals over a block: each month's values of a year reduced to
// one (one step of a monthly series; the mean, sum, highest or lowest of the
// days of a daily one), summed over the years of the period and divided by
// their number. The units are converted once, on that mean (the conversion
// is linear and keeps the order of values), so that a series of the same
// values every year gives the very normals of a file of them. A rate is
// summed over the days of its own month and year (a February of 29 days in a
// leap year of the file's calendar), not those of a normal month, before the
// mean: a rate's units have no offset for that to upset. The steps are read a
// run of at most a month of days at a time and reduced as they come, so that
// memory does not grow with the length of the series. A value missing in any
// step makes its cell no site.
void NetcdfGridReader::addSeries(const Variable& var, CellBlock& block, std::vector<double>& sums) {
  constexpr std::size_t kRun = 31;
  constexpr std::size_t kNone = SIZE_MAX;
  assert(!var.units.perDay || var.units.offset == 0);
  const std::size_t cells = block.cells(), cols = block.cols;
  month_.resize(cells);
  std::size_t group = kNone;
  const auto addMonth = [&] {
    if (group == kNone) return;
    const std::size_t m = var.groupMonth[group];
    const double steps = static_cast<double>(var.groupSteps[group]);
    for (std::size_t cell = 0; cell < cells; ++cell)
      if (block.site[cell])
        sums[cell * 12 + m] += var.reduce == MonthReduction::Mean ? month_[cell] / steps : month_[cell];
  };
  for (std::size_t a = 0; a < var.steps.size();) {
    std::size_t b = a + 1;
    while (b < var.steps.size() && b - a < kRun && var.steps[b].index == var.steps[b - 1].index + 1) ++b;
    const Slab slab = slabOf(var.roles, block, var.steps[a].index, b - a);
    buffer_.resize(slab.values);
    {
      std::lock_guard lock(NetcdfLock());
      Check(nc_get_vara_double(ncid_, var.id, slab.start.data(), slab.count.data(), buffer_.data()), path_,
            "cannot read variable " + var.name);
    }
    for (std::size_t k = a; k < b; ++k) {
      const Variable::Step& step = var.steps[k];
      const bool first = step.group != group;
      if (first) {
        addMonth();
        group = step.group;
      }
      for (std::size_t cell = 0; cell < cells; ++cell) {
        if (!block.site[cell]) continue;
        const double raw = buffer_[(cell / cols) * slab.sLat + (cell % cols) * slab.sLon + (k - a) * slab.sTime];
        if (var.isMissing(raw)) {
          block.site[cell] = 0;
          continue;
        }
        const double v = var.decode(raw) * step.days;
        double& month = month_[cell];
        if (first) {
          month = v;
          continue;
        }
        switch (var.reduce) {
          case MonthReduction::Mean:
          case MonthReduction::Sum: month += v; break;
          case MonthReduction::Max: month = std::max(month, v); break;
          case MonthReduction::Min: month = std::min(month, v); break;
        }
      }
    }
    a = b;
  }
  addMonth();
}

void NetcdfGridReader::finishSeries(const Variable& var, int years, const std::vector<double>& sums,
                                    CellBlock& block) const {
  UnitConversion units = var.units;
  units.perDay = false;
  const auto count = static_cast<double>(years);
  for (std::size_t cell = 0; cell < block.cells(); ++cell) {
    if (!block.site[cell]) continue;
    const double* sum = sums.data() + cell * 12;
    if (var.input < kSeriesCount) {
      double* normals = var.target(block).data() + cell * 12;
      for (std::size_t m = 0; m < 12; ++m)
        normals[m] = units.apply(sum[m] / count, static_cast<int>(m) + 1, var.calendar);
    } else {
      double total = 0;
      for (std::size_t m = 0; m < 12; ++m) total += units.apply(sum[m] / count, static_cast<int>(m) + 1, var.calendar);
      block.cloud[cell] = total / 12;
    }
  }
}

void CheckSites(const CellBlock& block, const GridAxes& axes, const InputSet& given,
                const std::function<FileVariable(Input, int)>& whereOf, const std::string& noData) {
  SiteRecord site;
  DataFlags flags;
  const std::size_t cols = block.cols;
  for (std::size_t cell = 0; cell < block.cells(); ++cell) {
    if (!block.site[cell]) continue;
    const std::size_t lat = block.row0 + cell / cols, lon = block.col0 + cell % cols;
    SiteFromArrays(CellArrays(block, cell, axes.lat.values[lat], axes.lon.values[lon]), site, flags);
    const auto failure = ValidateSite(site, given);
    if (!failure) continue;
    const FileVariable at = whereOf(failure->input, failure->month);
    std::string where = "variable " + at.variable + " at " + axes.lat.name + " " + NumberText(axes.lat.values[lat]) +
                        ", " + axes.lon.name + " " + NumberText(axes.lon.values[lon]);
    if (failure->month > 0) where += ", month " + std::to_string(failure->month);
    Fail(at.file, where + ": " + OutsideExplanation(*failure) + " (mark cells without data with " + noData + ")");
  }
}

// The variable an input is read from, or those it is derived from.
std::string NetcdfGridReader::nameOf(Input i) const {
  if (const auto& var = vars_[static_cast<std::size_t>(i)]; var != nullptr) return var->name;
  return derivation_.sourceOf(i);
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
