#include "grid/raster_stack.h"

#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <thread>
#include <type_traits>

#include "core/errors.h"
#include "core/format.h"
#include "grid/gdal_raster.h"
#include "grid/grid_inputs.h"
#include "grid/grid_units.h"
#include "grid/multi_source.h"

namespace orvalis::grid {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& file, const std::string& what) { throw IoError(Shown(file) + ": " + what); }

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
// scale 0.001; hurs percent with scale 0.01. The means of the daily
// extremes and the vapour pressure are auxiliary series (grid/derived.h):
// WorldClim tmax and tmin in degC, vapr in kPa; CHELSA tasmax and tasmin
// packed as tas.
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
  int auxiliary = -1;  // an Auxiliary, or -1
};

constexpr PublishedVariable kPublished[] = {
    {Publisher::WorldClim, "tavg", kTas, "degC", nullptr, true},
    {Publisher::WorldClim, "tmax", -1, "degC", "mean daily maximum; not an absolute extreme", true, 1, 0, kTmaxMean},
    {Publisher::WorldClim, "tmin", -1, "degC", "mean daily minimum; not an absolute extreme", true, 1, 0, kTminMean},
    {Publisher::WorldClim, "prec", kPr, "mm/month", nullptr, true},
    {Publisher::WorldClim, "srad", kRsds, "kJ m-2 day-1", nullptr, true},
    {Publisher::WorldClim, "vapr", -1, "kPa", "water vapour pressure; not read", true, 1, 0, kVapour},
    {Publisher::WorldClim, "wind", -1, "m s-1", "wind speed; not read", true},
    {Publisher::WorldClim, "elev", kOrog, "m", nullptr, false},
    {Publisher::Chelsa, "tas", kTas, "degC", nullptr, true, 0.1, -273.15},
    {Publisher::Chelsa, "tasmax", -1, "degC", "mean daily maximum; not an absolute extreme", true, 0.1, -273.15,
     kTmaxMean},
    {Publisher::Chelsa, "tasmin", -1, "degC", "mean daily minimum; not an absolute extreme", true, 0.1, -273.15,
     kTminMean},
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
  const std::string low = AsciiLower(fileName);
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

std::shared_ptr<GDALDataset> openDataset(const std::string& file) {
  GdalDataset ds = OpenRaster(file);
  if (ds == nullptr) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) fail(file, "there is no such file");
    fail(file, std::string("cannot be read as a GeoTIFF (") + CPLGetLastErrorMsg() + ")");
  }
  return std::shared_ptr<GDALDataset>(std::move(ds));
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
  std::size_t window = 0, slot = 0;  // where its values are held: windows_[window], band slot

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

// The bands of a file that are read, decoded for a band of rows: the rows of
// the blocks asked for down to the end of the row of tiles (or strips) they
// reach, so that GDAL decodes each tile once however many blocks it feeds.
// The next block keeps the rows it shares with this one. Values are held
// row by row, each row the bands one after another, as floats when the band
// type fits one exactly (integers up to 16 bits, float32), else as doubles.
struct RasterStackReader::Window {
  std::string file;
  GDALDataset* dataset = nullptr;
  std::vector<int> bands;
  int blockRows = 1, blockCols = 1;  // GDAL's block of the file's first band read
  bool wide = false;                 // held as doubles
  std::size_t row0 = 0, rows = 0, col0 = 0, cols = 0;
  // Left uninitialised: GDAL fills what is read, and room never read takes
  // no memory.
  std::unique_ptr<float[]> narrowValues;
  std::unique_ptr<double[]> wideValues;
  std::size_t capacity = 0;  // values

  std::size_t valueBytes() const { return wide ? sizeof(double) : sizeof(float); }
  // The bytes a window of rows full rows takes.
  std::size_t bytesOf(std::size_t rows_, std::size_t width) const {
    return rows_ * width * bands.size() * valueBytes();
  }
  bool holds(std::size_t r0, std::size_t r1, std::size_t c0, std::size_t c1) const {
    return r0 >= row0 && r1 <= row0 + rows && c0 >= col0 && c1 <= col0 + cols;
  }
};

// The files found for each input while opening, each month once.
struct RasterStackReader::Found {
  struct Slot {
    std::string file;
    const PublishedVariable* published = nullptr;
  };
  std::array<std::map<int, Slot>, kVariableCount> inputs;      // by Input, by month (0: a map)
  std::array<std::map<int, Slot>, kAuxiliaryCount> auxiliary;  // by Auxiliary, by month
  std::map<std::string, std::string> unused;                   // by variable: what it is
  std::array<std::string, kVariableCount> bandFiles;           // --var KEY=FILE.tif
};

RasterStackReader::RasterStackReader(const std::vector<std::string>& inputs, const VariableNames& names,
                                     double defaultCloud, bool extremesFromMeans)
    : defaultCloud_(defaultCloud), elevationElsewhere_(names[kOrog].empty()), extremesFromMeans_(extremesFromMeans) {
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
    } else if (!name.empty() && name != InputOf(i).key) {  // empty: read from --elev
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
  makeWindows();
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
  if (v.input < 0 && v.auxiliary < 0) {
    found.unused[v.var] = v.what;
    return;
  }
  auto& months = v.input >= 0 ? found.inputs[static_cast<std::size_t>(v.input)]
                              : found.auxiliary[static_cast<std::size_t>(v.auxiliary)];
  auto [slot, added] = months.try_emplace(known->month, Found::Slot{file, &v});
  if (!added)
    fail(file, std::string("holds variable ") + v.var +
                   (known->month > 0 ? " of month " + twoDigits(known->month) : "") + " as " +
                   Shown(slot->second.file) + " does: give one of them");
}

// The layers of each input: its 12 months or its map, from published files
// or a 12-band file; the mean temperature and the elevation are required.
void RasterStackReader::takeInputs(Found& found) {
  std::array<bool, kVariableCount> given{};
  for (std::size_t i = 0; i < given.size(); ++i) given[i] = !found.inputs[i].empty() || !found.bandFiles[i].empty();
  AuxiliaryNames auxiliary;
  for (std::size_t a = 0; a < auxiliary.size(); ++a)
    if (!found.auxiliary[a].empty()) auxiliary[a] = found.auxiliary[a].begin()->second.published->var;
  derivation_ = Decide(given, auxiliary, extremesFromMeans_);
  // The auxiliary series not read are listed with what they are.
  for (int a = 0; a < kAuxiliaryCount; ++a) {
    const auto& months = found.auxiliary[static_cast<std::size_t>(a)];
    if (!months.empty() && !derivation_.reads(static_cast<Auxiliary>(a)))
      found.unused[months.begin()->second.published->var] = months.begin()->second.published->what;
  }
  static const std::map<int, Found::Slot> kNoMonths;
  static const std::string kNoFile;
  // The inputs, then the auxiliary series read (as the input whose quantity
  // they share).
  for (int k = 0; k < kVariableCount + kAuxiliaryCount; ++k) {
    const int a = k - kVariableCount;
    const int i = a < 0 ? k : AuxiliaryShape(static_cast<Auxiliary>(a));
    const auto input = static_cast<Input>(i);
    const InputRow& row = InputOf(i);
    auto& layers = a < 0 ? layers_[static_cast<std::size_t>(i)] : auxLayers_[static_cast<std::size_t>(a)];
    const auto& months = a < 0                                          ? found.inputs[static_cast<std::size_t>(i)]
                         : derivation_.reads(static_cast<Auxiliary>(a)) ? found.auxiliary[static_cast<std::size_t>(a)]
                                                                        : kNoMonths;
    const std::string& bandFile = a < 0 ? found.bandFiles[static_cast<std::size_t>(i)] : kNoFile;
    if (a < 0 && input == kOrog && elevationElsewhere_) continue;  // --elev gives it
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
        layer.units = a == kVapour ? VapourPressureUnits(slot.published->units, slot.file, slot.published->var)
                                   : ParseUnits(row.quantity, slot.published->units, slot.file, slot.published->var);
        layer.publishedScale = slot.published->scale;
        layer.publishedOffset = slot.published->offset;
        layers.push_back(std::move(layer));
      }
    } else if (a < 0 && ((input == kTas && !derivation_.tasFromMeans) || input == kOrog)) {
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
  return i < kVariableCount && (!layers_[static_cast<std::size_t>(i)].empty() || derivation_.derives(i));
}

namespace {

// GDAL keeps the tiles it decodes in a cache of 5 % of the memory by default,
// which a global stack fills with tiles that are never read again: the
// windows below hold what the blocks need, so the cache need only hold the
// tiles of one read (a row of tiles of a band is 8.6 MB at 2.5 minutes). A
// small cache also reuses the memory of the tiles it drops, where a large
// one takes fresh pages for a long while. GDAL_CACHEMAX, when set, is left
// as it is.
constexpr GIntBig kGdalCacheBytes = GIntBig{16} << 20;

// The most the windows of all files may hold together when each spans whole
// rows (a row of tiles of every band read at 2.5 minutes is about 330 MB).
// A grid too wide for that is read in windows of the blocks' own columns,
// aligned to the tiles, which bounds the memory but decodes a tile again for
// each block that crosses it.
constexpr std::size_t kFullWidthBytes = std::size_t{512} << 20;

// The most the windows of whole rows may hold together before they hold
// fewer rows than a row of tiles: each tile is then decoded twice or more
// (once for each window that reaches into it), for less memory. A row of
// tiles of every band of a WorldClim stack at 2.5 minutes (49 bands) is
// 430 MB; at 10 minutes 110 MB, held whole.
constexpr std::size_t kWindowRowsBytes = std::size_t{256} << 20;

bool fitsFloat(GDALDataType type) {
  switch (type) {
    case GDT_Byte:
    case GDT_UInt16:
    case GDT_Int16:
    case GDT_Float32:
      return true;
    default:
      return false;
  }
}

std::size_t roundUp(std::size_t n, std::size_t step) { return (n + step - 1) / step * step; }

}  // namespace

// One window per file, holding the bands of it that are read.
void RasterStackReader::makeWindows() {
  if (CPLGetConfigOption("GDAL_CACHEMAX", nullptr) == nullptr && GDALGetCacheMax64() > kGdalCacheBytes)
    GDALSetCacheMax64(kGdalCacheBytes);
  const auto every = [&](auto&& each) {
    for (auto& layers : layers_)
      for (Layer& layer : layers) each(layer);
    for (auto& layers : auxLayers_)
      for (Layer& layer : layers) each(layer);
  };
  every([&](Layer& layer) {
    auto w = std::find_if(windows_.begin(), windows_.end(),
                          [&](const Window& x) { return x.dataset == layer.dataset.get(); });
    if (w == windows_.end()) {
      Window made;
      made.file = layer.file;
      made.dataset = layer.dataset.get();
      int bx = 1, by = 1;
      layer.dataset->GetRasterBand(layer.band)->GetBlockSize(&bx, &by);
      made.blockCols = std::max(1, bx);
      made.blockRows = std::max(1, by);
      windows_.push_back(std::move(made));
      w = windows_.end() - 1;
    }
    layer.window = static_cast<std::size_t>(w - windows_.begin());
    layer.slot = w->bands.size();
    w->bands.push_back(layer.band);
    if (!fitsFloat(layer.dataset->GetRasterBand(layer.band)->GetRasterDataType())) w->wide = true;
  });
}

void RasterStackReader::read(std::size_t row0, std::size_t rows, std::size_t col0, std::size_t cols, CellBlock& block) {
  start(row0, rows, col0, cols, block);
  finish(block);
}

void RasterStackReader::start(std::size_t row0, std::size_t rows, std::size_t col0, std::size_t cols,
                              CellBlock& block) {
  StartBlock(*this, row0, rows, col0, cols, defaultCloud_, block);
  std::size_t fullWidth = 0;
  for (const Window& w : windows_) fullWidth += w.bytesOf(rows + static_cast<std::size_t>(w.blockRows), axes_.cols());
  std::size_t rowBytes = 0;
  for (const Window& w : windows_) rowBytes += w.bytesOf(1, axes_.cols());
  const std::size_t mostRows = std::max(rows, kWindowRowsBytes / std::max<std::size_t>(1, rowBytes));
  moveWindows(block, fullWidth <= kFullWidthBytes, mostRows);
  for (int i = 0; i < kVariableCount; ++i)
    if (!layers_[static_cast<std::size_t>(i)].empty()) readInput(static_cast<Input>(i), block);
  for (int a = 0; a < kAuxiliaryCount; ++a)
    if (!auxLayers_[static_cast<std::size_t>(a)].empty()) {
      block.auxiliary[static_cast<std::size_t>(a)].resize(block.cells() * 12);
      readInput(AuxiliaryShape(static_cast<Auxiliary>(a)), block, a);
    }
}

// The monthly values held as read, decoded: what takes the time of reading
// after the files' own decompression, done here in parallel.
void RasterStackReader::finish(CellBlock& block) const {
  for (int i = 0; i < kSeriesCount; ++i)
    if (!layers_[static_cast<std::size_t>(i)].empty())
      decodeSeries(layers_[static_cast<std::size_t>(i)], block.series[static_cast<std::size_t>(i)], block);
  for (int a = 0; a < kAuxiliaryCount; ++a)
    if (!auxLayers_[static_cast<std::size_t>(a)].empty())
      decodeSeries(auxLayers_[static_cast<std::size_t>(a)], block.auxiliary[static_cast<std::size_t>(a)], block);
  DeriveInputs(derivation_, block);
  checkSites(block);
}

// A series' values of the sites of a block, month t of a cell at cell * 12
// + t, from the value its band holds to the models' units.
void RasterStackReader::decodeSeries(const std::vector<Layer>& layers, std::vector<double>& values,
                                     const CellBlock& block) const {
  const std::size_t cells = block.cells();
  for (std::size_t cell = 0; cell < cells; ++cell) {
    if (!block.site[cell]) continue;
    double* const months = values.data() + cell * 12;
    for (std::size_t t = 0; t < layers.size(); ++t)
      months[t] = layers[t].units.apply(layers[t].decode(months[t]), static_cast<int>(t) + 1, Calendar::Standard);
  }
}

// Makes every window hold the block's cells. Each file is a dataset of its
// own, which GDAL lets one thread read while another reads another: when a
// block starts rows of tiles of several files, a second thread decompresses
// half of them. A failure is the first file's, as one thread would give it.
void RasterStackReader::moveWindows(const CellBlock& block, bool fullWidth, std::size_t mostRows) {
  std::vector<Window*> moving;
  for (Window& w : windows_)
    if (!w.holds(block.row0, block.row0 + block.rows, fullWidth ? 0 : block.col0,
                 fullWidth ? axes_.cols() : block.col0 + block.cols))
      moving.push_back(&w);
  std::vector<std::exception_ptr> errors(moving.size());
  const auto move = [&](std::size_t from, std::size_t step) {
    for (std::size_t k = from; k < moving.size(); k += step) try {
        moveWindow(*moving[k], block, fullWidth, mostRows);
      } catch (...) {
        errors[k] = std::current_exception();
      }
  };
  if (moving.size() >= 2 && std::thread::hardware_concurrency() > 1) {
    std::thread other(move, 1, 2);
    move(0, 2);
    other.join();
  } else {
    move(0, 1);
  }
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

// Makes w hold the block's cells: whole rows, or the block's columns widened
// to whole tiles; from the block's first row to the end of the row of tiles
// its last row lies in, or to mostRows rows if that comes first.
void RasterStackReader::moveWindow(Window& w, const CellBlock& block, bool fullWidth, std::size_t mostRows) {
  const std::size_t width = axes_.cols(), height = axes_.rows();
  const std::size_t q0 = block.row0, q1 = block.row0 + block.rows;
  const auto tileCols = static_cast<std::size_t>(w.blockCols);
  const std::size_t c0 = fullWidth ? 0 : block.col0 / tileCols * tileCols;
  const std::size_t c1 = fullWidth ? width : std::min(width, roundUp(block.col0 + block.cols, tileCols));
  if (w.holds(q0, q1, c0, c1)) return;
  const std::size_t r1 =
      std::min({height, roundUp(q1, static_cast<std::size_t>(w.blockRows)), std::max(q1, q0 + mostRows)});
  const std::size_t rowValues = w.bands.size() * (c1 - c0);
  // Rows read for the last block that this one starts in are kept: they
  // lie in a row of tiles that GDAL's cache may no longer hold.
  std::size_t kept = 0;
  if (c0 == w.col0 && c1 - c0 == w.cols && q0 >= w.row0 && q0 < w.row0 + w.rows) kept = w.row0 + w.rows - q0;
  const std::size_t needed = (r1 - q0) * rowValues;
  const auto shift = [&](auto& values) {
    using Value = typename std::remove_reference_t<decltype(values)>::element_type;
    const Value* from = kept > 0 ? values.get() + (q0 - w.row0) * rowValues : nullptr;
    if (needed > w.capacity) {
      // Room for a row of tiles more than asked, so that the windows that
      // follow, each a few rows longer or shorter, fit.
      const std::size_t room = needed + static_cast<std::size_t>(w.blockRows) * rowValues;
      auto grown = std::make_unique_for_overwrite<Value[]>(room);
      if (kept > 0) std::copy(from, from + kept * rowValues, grown.get());
      values = std::move(grown);
      w.capacity = room;
    } else if (kept > 0) {
      std::copy(from, from + kept * rowValues, values.get());
    }
    return static_cast<void*>(values.get() + kept * rowValues);
  };
  void* into = w.wide ? shift(w.wideValues) : shift(w.narrowValues);
  const auto bytes = static_cast<GSpacing>(w.valueBytes());
  const int count = static_cast<int>(r1 - q0 - kept);
  if (w.dataset->RasterIO(GF_Read, static_cast<int>(c0), static_cast<int>(q0 + kept), static_cast<int>(c1 - c0), count,
                          into, static_cast<int>(c1 - c0), count, w.wide ? GDT_Float64 : GDT_Float32,
                          static_cast<int>(w.bands.size()), w.bands.data(), bytes,
                          bytes * static_cast<GSpacing>(rowValues), bytes * static_cast<GSpacing>(c1 - c0),
                          nullptr) != CE_None) {
    w.rows = 0;
    fail(w.file, "cannot read rows " + std::to_string(q0 + kept + 1) + " to " + std::to_string(r1) + " (" +
                     CPLGetLastErrorMsg() + ")");
  }
  w.row0 = q0;
  w.rows = r1 - q0;
  w.col0 = c0;
  w.cols = c1 - c0;
}

// An input's values of the block, band by band: a monthly series' as its
// band holds them (finish() decodes them), a map's in the models' units; a
// missing value makes its cell no site. The elevation is the map's value,
// the cloudiness the mean of its bands.
void RasterStackReader::readInput(Input i, CellBlock& block, int auxiliary) {
  const auto& layers =
      auxiliary < 0 ? layers_[static_cast<std::size_t>(i)] : auxLayers_[static_cast<std::size_t>(auxiliary)];
  const std::size_t cells = block.cells();
  std::vector<double> sum;
  if (i >= kSeriesCount) sum.assign(cells, 0.0);
  double* const series = i >= kSeriesCount ? nullptr
                         : auxiliary < 0   ? block.series[static_cast<std::size_t>(i)].data()
                                           : block.auxiliary[static_cast<std::size_t>(auxiliary)].data();
  for (std::size_t t = 0; t < layers.size(); ++t) {
    const Layer& layer = layers[t];
    const Window& w = windows_[layer.window];
    const int month = static_cast<int>(t) + 1;
    const auto take = [&](const auto* values) {
      const std::size_t rowValues = w.bands.size() * w.cols;
      for (std::size_t r = 0; r < block.rows; ++r) {
        const auto* raw = values + (block.row0 + r - w.row0) * rowValues + layer.slot * w.cols + (block.col0 - w.col0);
        for (std::size_t c = 0, cell = r * block.cols; c < block.cols; ++c, ++cell) {
          if (!block.site[cell]) continue;
          if (layer.isMissing(raw[c])) {
            block.site[cell] = 0;
            continue;
          }
          if (series != nullptr)
            series[cell * 12 + t] = static_cast<double>(raw[c]);
          else
            sum[cell] += layer.units.apply(layer.decode(raw[c]), month, Calendar::Standard);
        }
      }
    };
    if (w.wide)
      take(w.wideValues.get());
    else
      take(w.narrowValues.get());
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
  CheckSites(
      block, axes_, given,
      [&](Input i, int month) {
        const auto& layers = sourceLayers(i);
        const Layer& layer = layers[month > 0 && layers.size() == 12 ? month - 1 : 0];
        return FileVariable{layer.file, layer.variable};
      },
      "the nodata value");
}

// The layers an input is read from, or for one derived, those of the
// series it comes from (the vapour pressure for the humidity, the mean
// daily minimum for the absolute minimum, the mean daily maximum for the
// other temperatures).
const std::vector<RasterStackReader::Layer>& RasterStackReader::sourceLayers(Input i) const {
  if (!layers_[static_cast<std::size_t>(i)].empty()) return layers_[static_cast<std::size_t>(i)];
  return auxLayers_[static_cast<std::size_t>(i == kHurs ? kVapour : i == kTnn ? kTminMean : kTmaxMean)];
}

std::string GridSource::lookedForVariables(const std::vector<Input>& missing, const VariableNames& names) {
  std::string looked;
  for (Input i : missing) looked += (looked.empty() ? "" : ", ") + names[static_cast<std::size_t>(i)];
  return std::string("looked for the variable") + (missing.size() > 1 ? "s " : " ") + looked;
}

// "looked for CHELSA_hurs_<MM>_1981-2010_V.2.1.tif; no WorldClim or CHELSA
// file holds txx, tnn; a 12-band GeoTIFF may be named with --var
// KEY=FILE.tif".
std::string RasterStackReader::lookedFor(const std::vector<Input>& missing, const VariableNames&) const {
  std::string files, none;
  for (Input i : missing) {
    bool published = false;
    for (const PublishedVariable& v : kPublished) {
      if (v.input != i) continue;
      published = true;
      const std::string name = v.publisher == Publisher::WorldClim
                                   ? std::string("wc2.1_<res>_") + v.var + (v.monthly ? "_<MM>.tif" : ".tif")
                                   : std::string("CHELSA_") + v.var + "_<MM>_1981-2010_V.2.1.tif";
      files += (files.empty() ? "" : ", ") + name;
    }
    if (!published) none += (none.empty() ? "" : ", ") + std::string(InputOf(i).key);
  }
  std::string text;
  if (!files.empty()) text = "looked for " + files;
  if (!none.empty())
    text += (text.empty() ? "" : "; ") + std::string("no WorldClim or CHELSA file holds ") + none;
  return text + "; a 12-band GeoTIFF may be named with --var KEY=FILE.tif";
}

bool NamesGeoTiff(const std::string& name) {
  const std::string low = AsciiLower(name);
  return endsWith(low, ".tif") || endsWith(low, ".tiff");
}

std::unique_ptr<GridSource> OpenGridSource(const std::vector<std::string>& inputs, const VariableNames& names,
                                           double defaultCloud, std::size_t blockCells,
                                           const std::optional<Period>& period, const SourceReading* reading) {
  const bool bandFiles = std::any_of(names.begin(), names.end(), [](const std::string& n) { return NamesGeoTiff(n); });
  std::error_code error;
  const bool netcdf = !inputs.empty() && std::none_of(inputs.begin(), inputs.end(), [&](const std::string& in) {
    return NamesGeoTiff(in) || fs::is_directory(in, error);
  });
  if (netcdf) {
    if (bandFiles)
      fail(inputs[0], "a GeoTIFF named with --var KEY=FILE.tif is read with other GeoTIFFs, not with a NetCDF file");
    const SourceReading& read = reading != nullptr ? *reading : SourceReading{};
    if (inputs.size() > 1) return std::make_unique<MultiSource>(inputs, names, defaultCloud, blockCells, period, read);
    return std::make_unique<NetcdfGridReader>(inputs[0], names, defaultCloud, blockCells, period, read);
  }
  if (period)
    fail(inputs.empty() ? std::string("grid") : inputs[0],
         "--period reduces a NetCDF time series to its normals; GeoTIFF climatologies hold normals already");
  return std::make_unique<RasterStackReader>(inputs, names, defaultCloud,
                                             reading != nullptr && reading->extremesFromMeans);
}

}  // namespace orvalis::grid
