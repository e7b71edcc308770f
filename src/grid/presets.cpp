#include "grid/presets.h"

#include <netcdf.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/errors.h"
#include "core/format.h"
#include "grid/netcdf_file.h"

namespace orvalis::grid {

namespace {

namespace fs = std::filesystem;

// The names and units of each source, in the table's order of inputs (tas,
// txx, tnn, pr, rsds, hurs, orog, clt) and of auxiliary series (mean daily
// maximum, mean daily minimum, vapour pressure). An input a source does
// not give keeps its key as its name.
// clang-format off
constexpr PresetTable kPresets[] = {
    // CRU TS 4 (Harris et al. 2020; the CRU TS 4 release notes): tmp, tmx and
    // tmn in "degrees Celsius", pre in "mm/month", vap in "hPa", cld in
    // "percentage". Its tmx and tmn are means of the daily extremes; it gives
    // no radiation, humidity or elevation.
    {"cru", "CRU TS 4",
     {{{"tmp", "degrees Celsius"}, {}, {}, {"pre", "mm/month"}, {}, {}, {}, {"cld", "percentage", "percent"}}},
     {{{"tmx", "degrees Celsius"}, {"tmn", "degrees Celsius"}, {"vap", "hPa"}}}},
    // TerraClimate (Abatzoglou et al. 2018): tmax and tmin in degC (means of
    // the daily extremes, no mean temperature), ppt the month's total in mm,
    // srad in W/m^2, vap in kPa.
    {"terraclimate", "TerraClimate",
     {{{}, {}, {}, {"ppt", "mm"}, {"srad", "W/m^2"}, {}, {}, {}}},
     {{{"tmax", "degC"}, {"tmin", "degC"}, {"vap", "kPa"}}}},
    // ERA5 monthly averaged reanalysis (Hersbach et al. 2020; the variable
    // names of the C3S Climate Data Store): t2m in K; tp in m, the mean of
    // the daily sums; ssrd in J m**-2, the mean of the daily sums; tcc the
    // fraction "(0 - 1)"; z the surface geopotential in m**2 s**-2, divided
    // by ECMWF's standard gravity 9.80665 m s-2 for the elevation.
    {"era5", "ERA5",
     {{{"t2m", "K"}, {}, {}, {"tp", "m", "m d-1"}, {"ssrd", "J m**-2"}, {}, {"z", "m**2 s**-2",
       "0.10197162129779283 m"}, {"tcc", "(0 - 1)", "1"}}},
     {}},
    // CMIP6, as the CMOR tables Amon and fx name and unit the variables: tas
    // in K, pr in kg m-2 s-1, rsds in W m-2, hurs and clt in %, orog in m;
    // tasmax and tasmin of Amon are monthly means of the daily extremes.
    {"cmip6", "CMIP6",
     {{{"tas", "K"}, {}, {}, {"pr", "kg m-2 s-1"}, {"rsds", "W m-2"}, {"hurs", "%"}, {"orog", "m"}, {"clt", "%"}}},
     {{{"tasmax", "K"}, {"tasmin", "K"}, {}}}},
    // WorldClim 2.1 (Fick and Hijmans 2017): tavg, tmin and tmax in degC, prec
    // in mm per month, srad in kJ m-2 day-1, vapr in kPa, elev in m.
    {"worldclim", "WorldClim 2.1",
     {{{"tavg", "degC"}, {}, {}, {"prec", "mm/month"}, {"srad", "kJ m-2 day-1"}, {}, {"elev", "m"}, {}}},
     {{{"tmax", "degC"}, {"tmin", "degC"}, {"vapr", "kPa"}}}},
    // CHELSA V2.1 (Karger et al. 2017, and the technical notes of V2.1), once
    // unpacked: tas, tasmax and tasmin in degC, pr in kg m-2 month-1, rsds in
    // MJ m-2 d-1, hurs in %.
    {"chelsa", "CHELSA V2.1",
     {{{"tas", "degC"}, {}, {}, {"pr", "kg m-2 month-1"}, {"rsds", "MJ m-2 d-1"}, {"hurs", "%"}, {}, {}}},
     {{{"tasmax", "degC"}, {"tasmin", "degC"}, {}}}},
};
// clang-format on

std::string squeezed(const std::string& units) {
  std::string out;
  for (char c : AsciiLower(units))
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  return out;
}

// Whether text holds word as a word of its own ("CRU TS", not "CRUST").
bool holdsWord(const std::string& text, const std::string& word) {
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool before = at == 0 || std::isalnum(static_cast<unsigned char>(text[at - 1])) == 0;
    const std::size_t end = at + word.size();
    const bool after = end == text.size() || std::isalnum(static_cast<unsigned char>(text[end])) == 0;
    if (before && after) return true;
  }
  return false;
}

// What a NetCDF grid says of itself: its global attributes that name a
// source, and its variables with their units.
struct FileTraits {
  std::vector<std::pair<std::string, std::string>> attributes;  // name, text
  std::vector<std::pair<std::string, std::string>> variables;   // name, units
  const std::string* unitsOf(const std::string& name) const {
    for (const auto& [n, u] : variables)
      if (n == name) return &u;
    return nullptr;
  }
};

FileTraits traitsOf(const std::string& path) {
  FileTraits traits;
  std::lock_guard lock(NetcdfLock());
  const int nc = netcdf::OpenInput(path);
  try {
    for (const char* a : {"mip_era", "project_id", "title", "source", "institution", "references", "product"}) {
      const std::string text = netcdf::TextAttribute(nc, NC_GLOBAL, a, path);
      if (!text.empty()) traits.attributes.emplace_back(a, text);
    }
    int nvars = 0;
    if (nc_inq_nvars(nc, &nvars) == NC_NOERR)
      for (int v = 0; v < nvars; ++v) {
        char name[NC_MAX_NAME + 1];
        if (nc_inq_varname(nc, v, name) != NC_NOERR) continue;
        traits.variables.emplace_back(name, netcdf::TextAttribute(nc, v, "units", path));
      }
  } catch (...) {
    nc_close(nc);
    throw;
  }
  nc_close(nc);
  return traits;
}

// The preset a NetCDF grid's attributes name: CMIP6 by its mip_era, the
// others by their names in the title, source and so on.
PresetChoice byAttributes(const FileTraits& t) {
  struct Mark {
    const char* preset;
    const char* word;
  };
  static constexpr Mark kMarks[] = {{"cmip6", "CMIP6"}, {"terraclimate", "TerraClimate"},
                                    {"cru", "CRU TS"},  {"cru", "Climatic Research Unit"},
                                    {"cru", "CRU"},     {"era5", "ERA5"}};
  for (const Mark& m : kMarks)
    for (const auto& [name, text] : t.attributes)
      if (holdsWord(text, m.word)) return {PresetOfKey(m.preset), "from its attribute " + name};
  return {};
}

// The preset a NetCDF grid's variables point to: names no other source uses
// (tmp, t2m), TerraClimate's extremes without a mean, CMIP6's tas and pr in
// their CMOR units.
PresetChoice byVariables(const FileTraits& t) {
  const auto has = [&](const char* name) { return t.unitsOf(name) != nullptr; };
  if (has("tmp") && (has("pre") || has("tmx")))
    return {PresetOfKey("cru"), "from its variables tmp, " + std::string(has("pre") ? "pre" : "tmx")};
  if (has("t2m")) return {PresetOfKey("era5"), "from its variable t2m"};
  if (has("tmax") && has("tmin") && has("ppt") && !has("tas"))
    return {PresetOfKey("terraclimate"), "from its variables tmax, tmin, ppt"};
  const std::string* tas = t.unitsOf("tas");
  const std::string* pr = t.unitsOf("pr");
  if (tas != nullptr && pr != nullptr && squeezed(*tas) == "k" && squeezed(*pr) == "kgm-2s-1")
    return {PresetOfKey("cmip6"), "from its variables tas (K) and pr (kg m-2 s-1)"};
  return {};
}

// The preset of a stack of GeoTIFFs, by the names of its files.
PresetChoice byFileNames(const std::vector<std::string>& inputs) {
  std::vector<std::string> names;
  for (const std::string& input : inputs) {
    std::error_code error;
    if (fs::is_directory(input, error)) {
      for (const auto& entry : fs::directory_iterator(input, error)) names.push_back(entry.path().filename().string());
    } else {
      names.push_back(fs::path(input).filename().string());
    }
  }
  const auto any = [&](const char* prefix) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return n.rfind(prefix, 0) == 0; });
  };
  if (any("wc2.1_")) return {PresetOfKey("worldclim"), "from its file names wc2.1_*"};
  if (any("CHELSA_")) return {PresetOfKey("chelsa"), "from its file names CHELSA_*"};
  return {};
}

// NetCDF files, one or a set of them (a file per variable or per year).
bool isNetcdf(const std::vector<std::string>& inputs) {
  std::error_code error;
  return !inputs.empty() && std::none_of(inputs.begin(), inputs.end(), [&](const std::string& in) {
    return NamesGeoTiff(in) || fs::is_directory(in, error);
  });
}

// What a set of files says of itself together: the attributes and variables
// of each (a TerraClimate set holds tmax, tmin and ppt in files of their own).
FileTraits traitsOf(const std::vector<std::string>& paths) {
  FileTraits all;
  for (const std::string& path : paths) {
    FileTraits one = traitsOf(path);
    all.attributes.insert(all.attributes.end(), one.attributes.begin(), one.attributes.end());
    for (auto& v : one.variables)
      if (all.unitsOf(v.first) == nullptr) all.variables.push_back(std::move(v));
  }
  return all;
}

}  // namespace

std::span<const PresetTable> PresetTables() { return kPresets; }

const PresetTable* PresetOfKey(std::string_view key) {
  for (const PresetTable& p : kPresets)
    if (key == p.key) return &p;
  return nullptr;
}

std::string PresetKeys() {
  std::string keys;
  for (const PresetTable& p : kPresets) keys += (keys.empty() ? "" : ", ") + std::string(p.key);
  return keys;
}

std::string UnitsToRead(const PresetName& source, const std::string& fileUnits) {
  if (source.units == nullptr) return fileUnits;
  const bool blank = squeezed(fileUnits).empty();
  if (source.readAs != nullptr && (blank || squeezed(fileUnits) == squeezed(source.units))) return source.readAs;
  return blank ? source.units : fileUnits;
}

PresetChoice ChoosePreset(const std::vector<std::string>& inputs, const std::string& key) {
  if (!key.empty()) {
    const PresetTable* table = PresetOfKey(key);
    if (table == nullptr) throw IoError("--source " + Quoted(key) + " is no source Orvalis knows: " + PresetKeys());
    const bool netcdf = isNetcdf(inputs);
    if (!netcdf && PresetOfKey("worldclim") != table && PresetOfKey("chelsa") != table)
      throw IoError("--source " + key +
                    " names a source of NetCDF files; GeoTIFFs are read as WorldClim or CHELSA "
                    "by their file names");
    return {table, "named with --source", netcdf};
  }
  if (!isNetcdf(inputs)) return byFileNames(inputs);
  const FileTraits traits = traitsOf(inputs);
  PresetChoice c = byAttributes(traits);
  if (c.table == nullptr) c = byVariables(traits);
  c.netcdf = true;
  return c;
}

VariableNames PresetNames(const PresetChoice& choice, const VariableNames& given, const NamedInputs& named) {
  VariableNames names = given;
  if (choice.table == nullptr || !choice.netcdf) return names;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!named[i] && choice.table->inputs[i].name != nullptr) names[i] = choice.table->inputs[i].name;
  return names;
}

SourceReading PresetReading(const PresetChoice& choice, const NamedInputs& named, bool extremesFromMeans) {
  SourceReading r;
  r.extremesFromMeans = extremesFromMeans;
  if (choice.table == nullptr) return r;
  for (std::size_t i = 0; i < r.units.size(); ++i)
    if (!named[i]) r.units[i] = choice.table->inputs[i];
  r.auxiliary = choice.table->auxiliary;
  return r;
}

}  // namespace orvalis::grid
