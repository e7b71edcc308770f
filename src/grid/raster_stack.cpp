#include "grid/raster_stack.h"

#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

#include "core/errors.h"
#include "core/format.h"
#include "grid/grid_inputs.h"
#include "grid/grid_units.h"
#include "grid/multi_source.h"

namespace orvalis::grid {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& file, const std::string& what) { throw IoError(Shown(file) + ": " + what); }

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool endsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// The variables of the published climatologies, by the name in their files,
// with the input each is and the units its values have once the band's
// scale and offset are applied. WorldClim 2.1 (Fick and Hijmans 2017,
// worldclim.org/data/worldclim21.html): tavg degrees C, prec mm per month,
// srad kJ m-2 day-1, elev m. CHELSA V2.1 (Karger et al. 2017, and the
// technical notes published with V2.1): tas stored as K * 10 with scale 0.1 and offset -273.15,
// so degrees C; pr kg m-2 month-1 with scale 0.01; rsds MJ m-2 d-1 with
// scale 0.001; hurs percent with scale 0.01.
enum class Publisher { WorldClim, Chelsa };

struct PublishedVariable {
  Publisher publisher;
  const char* var;    // in the file name
  int input;          // an Input, or -1: not read
  const char* units;  // of the values after scale and offset
  const char* what;   // for a variable not read: what it is
  bool monthly;
  // The packing the publisher stores the values with, which the file must
  // declare: the program never supplies it.
  double scale = 1, offset = 0;
};

constexpr PublishedVariable kPublished[] = {
    {Publisher::WorldClim, "tavg", kTas, "degC", nullptr, true},
    {Publisher::WorldClim, "tmax", -1, "degC", "mean daily maximum; not an absolute extreme", true},
    {Publisher::WorldClim, "tmin", -1, "degC", "mean daily minimum; not an absolute extreme", true},
    {Publisher::WorldClim, "prec", kPr, "mm/month", nullptr, true},
    {Publisher::WorldClim, "srad", kRsds, "kJ m-2 day-1", nullptr, true},
    {Publisher::WorldClim, "vapr", -1, "kPa", "water vapour pressure; not read", true},
    {Publisher::WorldClim, "wind", -1, "m s-1", "wind speed; not read", true},
    {Publisher::WorldClim, "elev", kOrog, "m", nullptr, false},
    {Publisher::Chelsa, "tas", kTas, "degC", nullptr, true, 0.1, -273.15},
    {Publisher::Chelsa, "tasmax", -1, "degC", "mean daily maximum; not an absolute extreme", true, 0.1, -273.15},
    {Publisher::Chelsa, "tasmin", -1, "degC", "mean daily minimum; not an absolute extreme", true, 0.1, -273.15},
    {Publisher::Chelsa, "pr", kPr, "kg m-2 month-1", nullptr, true, 0.01},
    {Publisher::Chelsa, "rsds", kRsds, "MJ m-2 d-1", nullptr, true, 0.001},
    {Publisher::Chelsa, "hurs", kHurs, "%", nullptr, true, 0.01},
};

// The units of a 12-band file's band that declares none: the models' own.
const char* modelUnits(Input i) {
  switch (InputOf(i).quantity) {
    case Quantity::Temperature:
      return "degC";
    case Quantity::Precipitation:
      return "mm/month";
    case Quantity::Radiation:
      return "ly/day";
    case Quantity::Humidity:
      return "%";
    case Quantity::Elevation:
      return "m";
    default:
      return "1";
  }
}

// A file of a published climatology known by its name: which variable and
// which month (0: a map).
struct PublishedFile {
  const PublishedVariable* variable;
  int month;
};

std::vector<std::string> split(std::string_view s, char at) {
  std::vector<std::string> parts;
  for (std::size_t from = 0;;) {
    const std::size_t to = s.find(at, from);
    parts.emplace_back(s.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from));
    if (to == std::string_view::npos) return parts;
    from = to + 1;
  }
}

int monthOf(const std::string& text) {
  int m = 0;
  if (text.size() != 2 || std::from_chars(text.data(), text.data() + 2, m).ec != std::errc{} || m < 1 || m > 12)
    return 0;
  return m;
}

const PublishedVariable* publishedVariable(Publisher p, const std::string& var) {
  for (const PublishedVariable& v : kPublished)
    if (v.publisher == p && var == v.var) return &v;
  return nullptr;
}

// wc2.1_10m_tavg_01.tif, wc2.1_30s_elev.tif, CHELSA_pr_07_1981-2010_V.2.1.tif.
std::optional<PublishedFile> recognise(const std::string& fileName) {
  std::string stem = fileName;
  const std::string low = lower(fileName);
  if (endsWith(low, ".tif"))
    stem.resize(stem.size() - 4);
  else if (endsWith(low, ".tiff"))
    stem.resize(stem.size() - 5);
  else
    return std::nullopt;
  const std::vector<std::string> parts = split(stem, '_');
  if (parts[0] == "wc2.1" && (parts.size() == 3 || parts.size() == 4)) {
    const PublishedVariable* v = publishedVariable(Publisher::WorldClim, parts[2]);
    if (v == nullptr || v->monthly != (parts.size() == 4)) return std::nullopt;
    const int month = v->monthly ? monthOf(parts[3]) : 0;
    if (v->monthly && month == 0) return std::nullopt;
    return PublishedFile{v, month};
  }
  if (parts[0] == "CHELSA" && parts.size() == 5 && parts[3] == "1981-2010" && parts[4] == "V.2.1") {
    const PublishedVariable* v = publishedVariable(Publisher::Chelsa, parts[1]);
    const int month = monthOf(parts[2]);
    if (v == nullptr || month == 0) return std::nullopt;
    return PublishedFile{v, month};
  }
  return std::nullopt;
}

std::string twoDigits(int month) { return std::string(month < 10 ? "0" : "") + std::to_string(month); }

struct DatasetCloser {
  void operator()(GDALDataset* d) const { GDALClose(d); }
};

std::shared_ptr<GDALDataset> openDataset(const std::string& file) {
  GDALAllRegister();
  CPLErrorReset();
  CPLPushErrorHandler(CPLQuietErrorHandler);
  auto* ds =
      static_cast<GDALDataset*>(GDALOpenEx(file.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
  CPLPopErrorHandler();
  if (ds == nullptr) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) fail(file, "there is no such file");
    fail(file, std::string("cannot be read as a GeoTIFF (") + CPLGetLastErrorMsg() + ")");
  }
  return std::shared_ptr<GDALDataset>(ds, DatasetCloser{});
}

}  // namespace

// A band of a file: one month of an input, or its map.
struct RasterStackReader::Layer {
  std::string file;
  std::string variable;  // as messages name it: "tavg", or the key for a 12-band file
  std::shared_ptr<GDALDataset> dataset;
  int band = 1;
  bool hasNodata = false;
  double nodata = 0;
  bool float32 = false;
  double scale = 1, offset = 0;
  double publishedScale = 1, publishedOffset = 0;  // the publisher's packing, for a file that lacks it
  UnitConversion units;

  bool isMissing(double raw) const {
    if (std::isnan(raw)) return true;
    if (!hasNodata) return false;
    // A float band's nodata compares as the float it is stored as.
    return float32 ? static_cast<float>(raw) == static_cast<float>(nodata) : raw == nodata;
  }
  double decode(double raw) const {
    // A float holds the decimal it was written from (15.3, not
    // 15.300000190734863).
    if (float32) raw = FloatDecimal(static_cast<float>(raw));
    return raw * scale + offset;
  }
};

// The files found for each input while opening, each month once.
struct RasterStackReader::Found {
  struct Slot {
    std::string file;
    const PublishedVariable* published = nullptr;
  };
  std::array<std::map<int, Slot>, kVariableCount> inputs;  // by Input, by month (0: a map)
  std::map<std::string, std::string> unused;               // by variable: what it is
  std::array<std::string, kVariableCount> bandFiles;  // --var KEY=FILE.tif
};

RasterStackReader::RasterStackReader(const std::vector<std::string>& inputs, const VariableNames& names,
                                     double defaultCloud)
    : defaultCloud_(defaultCloud), elevationElsewhere_(names[kOrog].empty()) {
  Found found;
  // A 12-band file may be listed among the inputs too (the command line
  // wants one input at least): it is read as --var names it.
  const auto namedWithVar = [&](const std::string& file) {
    std::error_code error;
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
      return NamesGeoTiff(name) && (name == file || fs::equivalent(name, file, error));
    });
  };
  for (const std::string& input : inputs) {
    if (path_.empty()) path_ = input;
    std::error_code error;
    if (namedWithVar(input)) continue;
    if (fs::is_directory(input, error)) {
      std::vector<std::string> files;
      for (const auto& entry : fs::directory_iterator(input, error))
        if (entry.is_regular_file(error) && NamesGeoTiff(entry.path().filename().string()))
          files.push_back(entry.path().string());
      if (error) fail(input, "cannot list the folder (" + error.message() + ")");
      std::sort(files.begin(), files.end());
      for (const std::string& file : files) addFile(file, false, found);
    } else {
      addFile(input, true, found);
    }
  }
  for (int i = 0; i < kVariableCount; ++i) {
    const std::string& name = names[static_cast<std::size_t>(i)];
    if (NamesGeoTiff(name)) {
      if (path_.empty()) path_ = name;
      found.bandFiles[static_cast<std::size_t>(i)] = name;
    } else if (name != InputOf(i).key) {
      fail(path_.empty() ? name : path_, std::string("--var ") + InputOf(i).key + "=" + name +
                                             " names a variable, but GeoTIFFs are read by their file names: name "
                                             "a 12-band GeoTIFF (--var " +
                                             InputOf(i).key + "=FILE.tif)");
    }
  }
  if (path_.empty())
    throw IoError(
        "no climatology given: name a NetCDF file, GeoTIFFs or a folder of them, or 12-band GeoTIFFs with "
        "--var KEY=FILE.tif");
  takeInputs(found);
  checkGrid();
  makeAxes();
}

RasterStackReader::~RasterStackReader() = default;

// A file of a folder, or listed: known by its published name. A GeoTIFF of
// another name in a folder is listed among the unused; listed by name, it
// is an error.
void RasterStackReader::addFile(const std::string& file, bool listed, Found& found) {
  const std::string name = fs::path(file).filename().string();
  const std::optional<PublishedFile> known = recognise(name);
  if (!known) {
    if (!listed) {
      unused_.push_back(name + " (not a WorldClim 2.1 or CHELSA V2.1 file name)");
      return;
    }
    fail(file,
         "not a GeoTIFF of WorldClim 2.1 (wc2.1_10m_tavg_01.tif) or CHELSA V2.1 "
         "(CHELSA_tas_01_1981-2010_V.2.1.tif) by its name; name a 12-band GeoTIFF with --var KEY=FILE.tif");
  }
  const PublishedVariable& v = *known->variable;
  if (v.input < 0) {
    found.unused[v.var] = v.what;
    return;
  }
  auto& months = found.inputs[static_cast<std::size_t>(v.input)];
  auto [slot, added] = months.try_emplace(known->month, Found::Slot{file, &v});
  if (!added)
    fail(file, std::string("holds variable ") + v.var +
                   (known->month > 0 ? " of month " + twoDigits(known->month) : "") + " as " +
                   Shown(slot->second.file) + " does: give one of them");
}

// The layers of each input: its 12 months or its map, from published files
// or a 12-band file; the mean temperature and the elevation are required.
void RasterStackReader::takeInputs(Found& found) {
  for (int i = 0; i < kVariableCount; ++i) {
    const auto input = static_cast<Input>(i);
    const InputRow& row = InputOf(i);
    auto& layers = layers_[static_cast<std::size_t>(i)];
    const auto& months = found.inputs[static_cast<std::size_t>(i)];
    const std::string& bandFile = found.bandFiles[static_cast<std::size_t>(i)];
    if (input == kOrog && elevationElsewhere_) continue;  // --elev gives it
    if (!bandFile.empty()) {
      if (!months.empty())
        fail(bandFile, std::string("--var ") + row.key + " names this file, and " + Shown(months.begin()->second.file) +
                           " holds the " + row.longName + " too: give one of them");
      const auto dataset = openDataset(bandFile);
      const int bands = dataset->GetRasterCount();
      const bool monthly = i < kSeriesCount;
      if (monthly ? bands != 12 : bands != 1 && !(input == kClt && bands == 12))
        fail(bandFile, "has " + std::to_string(bands) + " bands; the " + row.longName + " needs " +
                           (monthly ? "12, one per month, January first" : "1"));
      for (int b = 1; b <= bands; ++b) {
        Layer layer;
        layer.file = bandFile;
        layer.variable = row.key;
        layer.dataset = dataset;
        layer.band = b;
        const char* units = dataset->GetRasterBand(b)->GetUnitType();
        layer.units = ParseUnits(row.quantity, units != nullptr && *units != '\0' ? units : modelUnits(input), bandFile,
                                 std::string(row.key) + " band " + std::to_string(b));
        layers.push_back(std::move(layer));
      }
    } else if (!months.empty()) {
      const PublishedVariable& v = *months.begin()->second.published;
      if (v.monthly)
        for (int m = 1; m <= 12; ++m)
          if (months.count(m) == 0)
            fail(months.begin()->second.file, std::string("variable ") + v.var + " (" + row.longName +
                                                  ") has no file of month " + twoDigits(m) + " (" +
                                                  std::to_string(months.size()) + " of 12 months found)");
      for (const auto& [month, slot] : months) {
        Layer layer;
        layer.file = slot.file;
        layer.variable = slot.published->var;
        layer.dataset = openDataset(slot.file);
        if (layer.dataset->GetRasterCount() < 1) fail(slot.file, "has no band");
        layer.units = ParseUnits(row.quantity, slot.published->units, slot.file, slot.published->var);
        layer.publishedScale = slot.published->scale;
        layer.publishedOffset = slot.published->offset;
        layers.push_back(std::move(layer));
      }
    } else if (input == kTas || input == kOrog) {
      fail(path_, std::string("the ") + row.longName + " is required but there is no file of it (" +
                      (input == kTas ? "wc2.1_<res>_tavg_<MM>.tif, CHELSA_tas_<MM>_1981-2010_V.2.1.tif"
                                     : "wc2.1_<res>_elev.tif") +
                      "; or name a GeoTIFF with --var " + row.key + "=FILE.tif)");
    }
    for (Layer& layer : layers) {
      GDALRasterBand* band = layer.dataset->GetRasterBand(layer.band);
      int has = 0;
      layer.nodata = band->GetNoDataValue(&has);
      layer.hasNodata = has != 0;
      layer.scale = band->GetScale(&has);
      if (!has) layer.scale = 1;
      layer.offset = band->GetOffset(&has);
      if (!has) layer.offset = 0;
      if (!std::isfinite(layer.scale) || layer.scale == 0 || !std::isfinite(layer.offset))
        fail(layer.file, "its scale and offset are not finite numbers with a scale other than 0");
      // Values packed by their publisher are never read as if they were not.
      if (layer.publishedScale != 1 && layer.scale == 1 && layer.offset == 0)
        fail(layer.file, "declares no scale and offset, but holds " + layer.variable + " packed (scale " +
                             NumberText(layer.publishedScale) + ", offset " + NumberText(layer.publishedOffset) +
                             "); set them on the band, e.g. gdal_edit.py -scale " + NumberText(layer.publishedScale) +
                             " -offset " + NumberText(layer.publishedOffset));
      layer.float32 = band->GetRasterDataType() == GDT_Float32;
    }
  }
  if (provided(kTxx) != provided(kTnn)) fail(path_, ExtremesNotPaired(found.bandFiles[kTxx], found.bandFiles[kTnn]));
  for (const auto& [var, what] : found.unused) unused_.push_back(var + " (" + what + ")");
}

// Every file on the grid of the first: the same size, geotransform and
// geographic CRS.
void RasterStackReader::checkGrid() {
  const Layer* first = nullptr;
  const OGRSpatialReference* firstSrs = nullptr;
  std::array<double, 6> firstTransform{};
  for (const auto& layers : layers_)
    for (const Layer& layer : layers) {
      GDALDataset& ds = *layer.dataset;
      std::array<double, 6> t{};
      if (ds.GetGeoTransform(t.data()) != CE_None)
        fail(layer.file, "has no geotransform: where its cells lie is not known");
      const OGRSpatialReference* srs = ds.GetSpatialRef();
      if (srs == nullptr)
        fail(layer.file, "has no coordinate reference system; the grid must be on latitude and longitude (EPSG:4326)");
      if (!srs->IsGeographic())
        fail(layer.file, std::string("is on a projected grid (") + (srs->GetName() ? srs->GetName() : "unnamed") +
                             "); only latitude-longitude grids (EPSG:4326) are read");
      if (t[2] != 0 || t[4] != 0) fail(layer.file, "is on a rotated grid; only north-up grids are read");
      if (first == nullptr) {
        first = &layer;
        firstSrs = srs;
        firstTransform = t;
        continue;
      }
      if (&ds == first->dataset.get()) continue;
      const auto close = [](double a, double b, double step) { return std::fabs(a - b) <= 1e-9 * std::fabs(step); };
      const bool same = ds.GetRasterXSize() == first->dataset->GetRasterXSize() &&
                        ds.GetRasterYSize() == first->dataset->GetRasterYSize() &&
                        close(t[0], firstTransform[0], t[1]) && close(t[1], firstTransform[1], t[1]) &&
                        close(t[3], firstTransform[3], t[5]) && close(t[5], firstTransform[5], t[5]) &&
                        srs->IsSame(firstSrs);
      if (!same) fail(layer.file, "is not on the grid of " + Shown(first->file) + " (its size, cells or CRS differ)");
    }
  transform_ = firstTransform;
}

// The latitude of each row centre (north first, as the files have them) and
// the longitude of each column centre.
void RasterStackReader::makeAxes() {
  const Layer* first = nullptr;
  for (const auto& layers : layers_)
    if (!layers.empty() && first == nullptr) first = &layers.front();
  const auto& t = transform_;
  const auto rows = static_cast<std::size_t>(first->dataset->GetRasterYSize());
  const auto cols = static_cast<std::size_t>(first->dataset->GetRasterXSize());
  axes_.transform = transform_;
  axes_.lat.name = "lat";
  axes_.lon.name = "lon";
  for (std::size_t r = 0; r < rows; ++r) axes_.lat.values.push_back(t[3] + (static_cast<double>(r) + 0.5) * t[5]);
  for (std::size_t c = 0; c < cols; ++c) axes_.lon.values.push_back(t[0] + (static_cast<double>(c) + 0.5) * t[1]);
  CheckAxisValues(first->file, "lat", axes_.lat.values, kLatitudeRange);
  CheckAxisValues(first->file, "lon", axes_.lon.values, kLongitudeRange);
  axes_.lat.attributes = {
      {"standard_name", "latitude"}, {"long_name", "latitude"}, {"units", "degrees_north"}, {"axis", "Y"}};
  axes_.lon.attributes = {
      {"standard_name", "longitude"}, {"long_name", "longitude"}, {"units", "degrees_east"}, {"axis", "X"}};
}

bool RasterStackReader::provided(Input i) const {
  return i < kVariableCount && !layers_[static_cast<std::size_t>(i)].empty();
}

void RasterStackReader::read(std::size_t row0, std::size_t rows, std::size_t col0, std::size_t cols, CellBlock& block) {
  StartBlock(*this, row0, rows, col0, cols, defaultCloud_, block);
  for (int i = 0; i < kVariableCount; ++i)
    if (provided(static_cast<Input>(i))) readInput(static_cast<Input>(i), block);
  checkSites(block);
}

// An input's values of the block, band by band, in the models' units; a
// missing value makes its cell no site. The elevation is the map's value,
// the cloudiness the mean of its bands.
void RasterStackReader::readInput(Input i, CellBlock& block) {
  const auto& layers = layers_[static_cast<std::size_t>(i)];
  const std::size_t cells = block.cells();
  buffer_.resize(cells);
  std::vector<double> sum;
  if (i >= kSeriesCount) sum.assign(cells, 0.0);
  for (std::size_t t = 0; t < layers.size(); ++t) {
    const Layer& layer = layers[t];
    GDALRasterBand* band = layer.dataset->GetRasterBand(layer.band);
    if (band->RasterIO(GF_Read, static_cast<int>(block.col0), static_cast<int>(block.row0),
                       static_cast<int>(block.cols), static_cast<int>(block.rows), buffer_.data(),
                       static_cast<int>(block.cols), static_cast<int>(block.rows), GDT_Float64, 0, 0) != CE_None)
      fail(layer.file,
           std::string("cannot read band ") + std::to_string(layer.band) + " (" + CPLGetLastErrorMsg() + ")");
    const int month = static_cast<int>(t) + 1;
    for (std::size_t cell = 0; cell < cells; ++cell) {
      if (!block.site[cell]) continue;
      const double raw = buffer_[cell];
      if (layer.isMissing(raw)) {
        block.site[cell] = 0;
        continue;
      }
      const double v = layer.units.apply(layer.decode(raw), month, Calendar::Standard);
      if (i < kSeriesCount)
        block.series[static_cast<std::size_t>(i)][cell * 12 + t] = v;
      else
        sum[cell] += v;
    }
  }
  for (std::size_t cell = 0; cell < cells && i >= kSeriesCount; ++cell) {
    if (i == kOrog)
      block.elev[cell] = sum[cell];
    else if (i == kClt)
      block.cloud[cell] = sum[cell] / static_cast<double>(layers.size());
  }
}

// Every value of a site must be one a climate can hold.
void RasterStackReader::checkSites(const CellBlock& block) const {
  InputSet given;
  for (int i = 0; i < kVariableCount; ++i) given[static_cast<std::size_t>(i)] = provided(static_cast<Input>(i));
  SiteRecord site;
  DataFlags flags;
  const std::size_t cols = block.cols;
  for (std::size_t cell = 0; cell < block.cells(); ++cell) {
    if (!block.site[cell]) continue;
    const std::size_t lat = block.row0 + cell / cols, lon = block.col0 + cell % cols;
    SiteFromArrays(CellArrays(block, cell, axes_.lat.values[lat], axes_.lon.values[lon]), site, flags);
    const auto failure = ValidateSite(site, given);
    if (!failure) continue;
    const auto& layers = layers_[static_cast<std::size_t>(failure->input)];
    const Layer& layer = layers[failure->month > 0 && layers.size() == 12 ? failure->month - 1 : 0];
    std::string where = "variable " + layer.variable + " at lat " + NumberText(axes_.lat.values[lat]) + ", lon " +
                        NumberText(axes_.lon.values[lon]);
    if (failure->month > 0) where += ", month " + std::to_string(failure->month);
    fail(layer.file, where + ": " + OutsideExplanation(*failure) + " (mark cells without data with the nodata value)");
  }
}

bool NamesGeoTiff(const std::string& name) {
  const std::string low = lower(name);
  return endsWith(low, ".tif") || endsWith(low, ".tiff");
}

std::unique_ptr<GridSource> OpenGridSource(const std::vector<std::string>& inputs, const VariableNames& names,
                                           double defaultCloud, std::size_t blockCells,
                                           const std::optional<Period>& period) {
  const bool bandFiles = std::any_of(names.begin(), names.end(), [](const std::string& n) { return NamesGeoTiff(n); });
  std::error_code error;
  const bool netcdf = !inputs.empty() && std::none_of(inputs.begin(), inputs.end(), [&](const std::string& in) {
    return NamesGeoTiff(in) || fs::is_directory(in, error);
  });
  if (netcdf) {
    if (bandFiles)
      fail(inputs[0], "a GeoTIFF named with --var KEY=FILE.tif is read with other GeoTIFFs, not with a NetCDF file");
    if (inputs.size() > 1) return std::make_unique<MultiSource>(inputs, names, defaultCloud, blockCells, period);
    return std::make_unique<NetcdfGridReader>(inputs[0], names, defaultCloud, blockCells, period);
  }
  if (period)
    fail(inputs.empty() ? std::string("grid") : inputs[0],
         "--period reduces a NetCDF time series to its normals; GeoTIFF climatologies hold normals already");
  return std::make_unique<RasterStackReader>(inputs, names, defaultCloud);
}

}  // namespace orvalis::grid
