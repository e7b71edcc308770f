/*
 * Reads finished grid outputs back, either a NetCDF file or a single-band GeoTIFF, and writes maps
 * derived from them. GridOutputFile's constructor picks the format by file extension and finds the
 * latitude and longitude axes and the class and number variables once. Later calls read blocks of
 * rows and columns from the open handle, and every NetCDF call runs under NetcdfLock. GridBlocks
 * cuts a grid into blocks of at most kBlockCells cells. DerivedMapWriter defines its variables
 * with chunks of the first block's shape, so writing blocks in that order writes each chunk whole,
 * and finish() closes the file with its status checked.
 */
#include "grid/class_grids.h"

#include <netcdf.h>

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/format.h"
#include "grid/gdal_raster.h"
#include "grid/netcdf_file.h"
#include "grid/netcdf_writer.h"

namespace orvalis::grid {

namespace {

using netcdf::Check;
using netcdf::Fail;
using netcdf::NumberAttribute;
using netcdf::TextAttribute;

// Blocks of about 64 K cells, as the grid command chunks its outputs.
constexpr std::size_t kBlockCells = 65536;

// Splits on single spaces only and drops empty pieces, so "a  b" gives {"a", "b"}; tabs and
// newlines stay inside words. When no space is left, find gives npos and the min clamps end to the
// text's length, which ends the loop.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// Lowers ASCII letters only, independent of the C locale, so the name and unit tests in isAxis
// ignore case for plain letters.
std::string lowered(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

// Whether a 1-D coordinate is the latitude (or the longitude) by its name or
// its CF units.
bool isAxis(const std::string& name, const std::string& units, bool latitude) {
  const std::string n = lowered(name), u = lowered(units);
  if (latitude)
    return n == "lat" || n == "latitude" || u == "degrees_north" || u == "degree_north" || u == "degrees_n";
  return n == "lon" || n == "longitude" || u == "degrees_east" || u == "degree_east" || u == "degrees_e";
}

// The default fill of a netCDF type, for a variable without _FillValue.
double defaultFill(nc_type type) {
  switch (type) {
    case NC_BYTE: return NC_FILL_BYTE;
    case NC_UBYTE: return NC_FILL_UBYTE;
    case NC_SHORT: return NC_FILL_SHORT;
    case NC_USHORT: return NC_FILL_USHORT;
    case NC_INT: return NC_FILL_INT;
    case NC_UINT: return NC_FILL_UINT;
    case NC_FLOAT: return NC_FILL_FLOAT;
    case NC_DOUBLE: return NC_FILL_DOUBLE;
    // Any other type, 64-bit integers and text among them, gets 0.
    default: return 0;
  }
}

// The integer types of up to 32 bits. A class variable must be one of these, so its codes arrive
// whole; 64-bit integers are not accepted.
bool isWholeType(nc_type t) {
  return t == NC_BYTE || t == NC_UBYTE || t == NC_SHORT || t == NC_USHORT || t == NC_INT || t == NC_UINT;
}

}  // namespace

// Worked example: centres {10, 20, 30} give {5, 15}, {15, 25}, {25, 35}, and descending centres
// give descending pairs. With latitude set, centres {85, 89} give a last edge of 89 + 2 = 91,
// clamped to 90. The first and last cells read v[1] and v[n - 2], so n must be at least 2; cells()
// checks this before calling.
std::vector<std::array<double, 2>> CellBoundsFromCentres(const std::vector<double>& v, bool latitude) {
  const std::size_t n = v.size();
  std::vector<std::array<double, 2>> cells(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double before = i > 0 ? (v[i - 1] + v[i]) / 2 : v[0] - (v[1] - v[0]) / 2;
    const double after = i + 1 < n ? (v[i] + v[i + 1]) / 2 : v[n - 1] + (v[n - 1] - v[n - 2]) / 2;
    cells[i] = {before, after};
    if (latitude)
      for (double& e : cells[i]) e = std::clamp(e, -90.0, 90.0);
  }
  return cells;
}

// The GeoTIFF a map of one class variable is read from.
struct GridOutputFile::Tiff {
  // Owns the open GDAL dataset. transform is the six-number geotransform (x origin and step at 0
  // and 1, y origin and step at 3 and 5), and nodata is set only when the band declares one.
  GdalDataset ds;
  std::array<double, 6> transform{};
  std::optional<double> nodata;
};

namespace {

// Tests the extension alone, ignoring case; any other name is opened as NetCDF, whatever it holds.
bool isTiffName(const std::string& path) {
  const std::string lower = AsciiLower(path);
  const auto endsWith = [&](std::string_view end) {
    return lower.size() >= end.size() && lower.compare(lower.size() - end.size(), end.size(), end) == 0;
  };
  return endsWith(".tif") || endsWith(".tiff");
}

}  // namespace

void GridOutputFile::openTiff(const FlagWordsOf& flagWords) {
  // tiff_ is set before any check runs, so readCodes, cells and the destructor can tell a GeoTIFF
  // by tiff_ alone.
  tiff_ = std::make_unique<Tiff>();
  tiff_->ds = OpenRaster(path_);
  if (!tiff_->ds) Fail(path_, std::string("cannot read the GeoTIFF: ") + CPLGetLastErrorMsg());
  GDALDataset& ds = *tiff_->ds;
  if (ds.GetRasterCount() != 1)
    Fail(path_, "not the map of one class variable: it has " + std::to_string(ds.GetRasterCount()) + " bands");
  GDALRasterBand& band = *ds.GetRasterBand(1);
  // GDAL's GeoTIFF driver reads the .aux.xml beside the file on the first
  // call that asks for metadata, and its category names are not one: ask
  // for the band's metadata first, or the names are not there.
  band.GetMetadata();
  char** categories = band.GetCategoryNames();
  // Entry 0 is the name of code 0 (no data), so fewer than two entries means no class at all.
  if (CSLCount(categories) < 2)
    Fail(path_, "not the map of a class variable: its band has no class names (orvalis-cli grid --geotiff writes "
                "them beside it, in the .aux.xml file)");
  if (ds.GetGeoTransform(tiff_->transform.data()) != CE_None)
    Fail(path_, "the GeoTIFF has no geotransform: where its cells lie is unknown");
  const auto& t = tiff_->transform;
  // North up means no rotation terms (t[2], t[4]), columns stepping east (t[1] > 0) and rows
  // stepping south (t[5] < 0); cells() and the axis centres below rely on this layout.
  if (t[2] != 0 || t[4] != 0 || t[1] <= 0 || t[5] >= 0)
    Fail(path_, "the GeoTIFF is not north up (rows from north to south, columns from west to east)");
  // A dataset with no spatial reference at all is accepted and taken to be on longitude and
  // latitude.
  if (const OGRSpatialReference* srs = ds.GetSpatialRef(); srs != nullptr && !srs->IsGeographic())
    Fail(path_, "the GeoTIFF is not on longitude and latitude (a projected map cannot be compared cell by cell)");
  int hasNodata = 0;
  // Without a declared no-data value, readCodes treats only code 0 as empty.
  const double nodata = band.GetNoDataValue(&hasNodata);
  if (hasNodata) tiff_->nodata = nodata;

  // The centres of the cells, from the geotransform, for the axes.
  const auto axis = [](Axis& a, const char* name, const char* units, const char* standard, std::size_t n,
                       double origin, double step) {
    a.name = name;
    a.values.resize(n);
    // Centres lie half a step in from each edge: origin 90 with step -0.5 puts the first latitude
    // at 89.75 and the second at 89.25.
    for (std::size_t i = 0; i < n; ++i) a.values[i] = origin + (static_cast<double>(i) + 0.5) * step;
    a.attributes = {{"units", units}, {"standard_name", standard}};
  };
  axis(axes_.lat, "lat", "degrees_north", "latitude", static_cast<std::size_t>(ds.GetRasterYSize()), t[3], t[5]);
  axis(axes_.lon, "lon", "degrees_east", "longitude", static_cast<std::size_t>(ds.GetRasterXSize()), t[0], t[1]);
  axes_.transform = t;
  // A latitude centre outside [-90, 90] means the transform places rows past a pole.
  for (double x : axes_.lat.values)
    if (x < -90 || x > 90) Fail(path_, "the GeoTIFF's rows reach beyond the poles (latitude " + NumberText(x) + ")");

  // Code 0 is no data; the names of codes 1..n are the classes.
  std::vector<std::string> texts;
  // Starts at 1 to skip the name of code 0. The GDAL string list ends in a null pointer, and code
  // k gets texts[k - 1].
  for (int k = 1; categories[k] != nullptr; ++k) texts.emplace_back(categories[k]);
  std::string name = band.GetDescription();
  if (name.empty()) {
    // Falls back to the file name without its directory and last extension: "maps/run.tif" gives
    // "run". A path without '/' keeps the whole name, since npos + 1 is 0.
    name = path_.substr(path_.find_last_of('/') + 1);
    name = name.substr(0, name.find_last_of('.'));
  }
  // varid -1 and fill 0 mark a GeoTIFF variable, and readCodes uses band 1 and its no-data value
  // instead. flagWords, when given, replaces the class names by their flag words.
  StoredClassVariable v{name, "", flagWords ? flagWords(texts) : texts, -1, 0};
  // Codes must fit the 16-bit buffer that readCodes reads into.
  if (v.meanings.size() > 65535) Fail(path_, "the band has more classes than 65535");
  classes_.push_back(std::move(v));
}

GridOutputFile::GridOutputFile(const std::string& path, const FlagWordsOf& flagWords) : path_(path) {
  // A GeoTIFF needs no NetCDF lock or handle, and ncid_ stays -1.
  if (isTiffName(path)) {
    openTiff(flagWords);
    return;
  }
  // The lock is held for the whole scan, including the catch that closes the file on failure.
  std::lock_guard lock(NetcdfLock());
  ncid_ = netcdf::OpenInput(path);
  try {
    int nvars = 0;
    Check(nc_inq_nvars(ncid_, &nvars), path, "cannot read the file");
    int latDim = -1, lonDim = -1, latVar = -1, lonVar = -1;
    char name[NC_MAX_NAME + 1];
    for (int id = 0; id < nvars; ++id) {
      int ndims = 0;
      Check(nc_inq_varndims(ncid_, id, &ndims), path, "cannot read the file");
      if (ndims != 1) continue;
      int dim = -1;
      char dimName[NC_MAX_NAME + 1];
      Check(nc_inq_varname(ncid_, id, name), path, "cannot read the file");
      Check(nc_inq_vardimid(ncid_, id, &dim), path, "cannot read the file");
      Check(nc_inq_dimname(ncid_, dim, dimName), path, "cannot read the file");
      // A CF coordinate variable is 1-D and has the same name as its dimension; other variables
      // are skipped.
      if (std::string(name) != dimName) continue;  // not a coordinate
      const std::string units = TextAttribute(ncid_, id, "units", path);
      // The first match of each kind wins. Because of the else, a variable taken as latitude is
      // never also taken as longitude.
      if (latVar < 0 && isAxis(name, units, true)) {
        latVar = id;
        latDim = dim;
      } else if (lonVar < 0 && isAxis(name, units, false)) {
        lonVar = id;
        lonDim = dim;
      }
    }
    if (latVar < 0 || lonVar < 0)
      Fail(path, "not a grid output of orvalis-cli grid: it has no latitude and longitude coordinates");

    // The coordinates with their text attributes, for maps written from them.
    const auto readAxis = [&](Axis& axis, int var, int dim, int& boundsVar) {
      Check(nc_inq_varname(ncid_, var, name), path, "cannot read the coordinates");
      axis.name = name;
      std::size_t len = 0;
      Check(nc_inq_dimlen(ncid_, dim, &len), path, "cannot read the coordinates");
      axis.values.resize(len);
      Check(nc_get_var_double(ncid_, var, axis.values.data()), path, "cannot read coordinate " + axis.name);
      for (double x : axis.values)
        if (!std::isfinite(x)) Fail(path, "coordinate " + axis.name + " holds a value that is not a number");
      int natts = 0;
      Check(nc_inq_varnatts(ncid_, var, &natts), path, "cannot read the coordinates");
      for (int a = 0; a < natts; ++a) {
        char att[NC_MAX_NAME + 1];
        nc_type type;
        Check(nc_inq_attname(ncid_, var, a, att), path, "cannot read the coordinates");
        Check(nc_inq_atttype(ncid_, var, att, &type), path, "cannot read the coordinates");
        // Only text attributes are kept, for maps written on these axes.
        if (type != NC_CHAR) continue;
        const std::string text = TextAttribute(ncid_, var, att, path);
        if (std::string(att) == "bounds") {
          int id = -1, ndims = 0, dims[2];
          std::size_t n0 = 0, n1 = 0;
          if (nc_inq_varid(ncid_, text.c_str(), &id) == NC_NOERR && nc_inq_varndims(ncid_, id, &ndims) == NC_NOERR &&
              ndims == 2 && nc_inq_vardimid(ncid_, id, dims) == NC_NOERR &&
              nc_inq_dimlen(ncid_, dims[0], &n0) == NC_NOERR && nc_inq_dimlen(ncid_, dims[1], &n1) == NC_NOERR &&
              n0 == len && n1 == 2)
            boundsVar = id;
          else
            Fail(path, "the bounds " + text + " of coordinate " + axis.name + " are not a variable of " +
                           std::to_string(len) + " x 2 values");
          continue;
        }
        axis.attributes.emplace_back(att, text);
      }
    };
    readAxis(axes_.lat, latVar, latDim, latBounds_);
    readAxis(axes_.lon, lonVar, lonDim, lonBounds_);

    // The maps: class variables (flag_meanings) and number variables
    // (floating point with units) on latitude and longitude.
    for (int id = 0; id < nvars; ++id) {
      int ndims = 0, dims[2];
      nc_type type;
      Check(nc_inq_varndims(ncid_, id, &ndims), path, "cannot read the file");
      // Only 2-D variables on (latitude, longitude), in that order, are maps; a transposed
      // variable is ignored.
      if (ndims != 2) continue;
      Check(nc_inq_vardimid(ncid_, id, dims), path, "cannot read the file");
      if (dims[0] != latDim || dims[1] != lonDim) continue;
      Check(nc_inq_varname(ncid_, id, name), path, "cannot read the file");
      Check(nc_inq_vartype(ncid_, id, &type), path, "cannot read the file");
      const std::vector<double> fill = NumberAttribute(ncid_, id, "_FillValue", path);
      const std::string meanings = TextAttribute(ncid_, id, "flag_meanings", path);
      const std::string longName = TextAttribute(ncid_, id, "long_name", path);
      // A variable with flag_meanings is a class variable whatever its type. A variable without it
      // is a number variable only if it is floating point and has non-empty units; otherwise it is
      // ignored.
      if (!meanings.empty()) {
        // A _FillValue that does not hold exactly one value is ignored, and the type's default
        // fill is used.
        StoredClassVariable v{name, longName, words(meanings), id, fill.size() == 1 ? fill[0] : defaultFill(type)};
        const std::vector<double> values = NumberAttribute(ncid_, id, "flag_values", path);
        // flag_values must be exactly 1, 2, ..., n with one word each: {1, 2, 3} with three words
        // passes, but {0, 1, 2} or a missing flag_values fails. The 65535 limit keeps codes within
        // uint16.
        bool oneToN = isWholeType(type) && values.size() == v.meanings.size();
        for (std::size_t k = 0; oneToN && k < values.size(); ++k) oneToN = values[k] == static_cast<double>(k + 1);
        if (!oneToN || v.meanings.size() > 65535)
          Fail(path, "class variable " + v.name + " does not hold codes 1, 2, ... with a flag_meanings word each");
        classes_.push_back(std::move(v));
      } else if (type == NC_FLOAT || type == NC_DOUBLE) {
        const std::string units = TextAttribute(ncid_, id, "units", path);
        if (units.empty()) continue;
        numbers_.push_back({name, longName, units, id, fill.size() == 1 ? fill[0] : defaultFill(type)});
      }
    }
    // Each chunk is read once, a band of rows at a time: a cache of two
    // chunks per map (a band may start in one and end in the next), not
    // the library's default of many megabytes per variable, which for an
    // ensemble of many members and maps would hold most of every file.
    const auto smallCache = [&](int id) {
      int storage = 0;
      std::size_t chunks[2] = {0, 0};
      if (nc_inq_var_chunking(ncid_, id, &storage, chunks) != NC_NOERR || storage != NC_CHUNKED) return;
      nc_type type;
      std::size_t size = 0;
      Check(nc_inq_vartype(ncid_, id, &type), path, "cannot read the file");
      Check(nc_inq_type(ncid_, type, nullptr, &size), path, "cannot read the file");
      // Sized from the chunk shape and the type's size: chunks of 65 x 1000 floats give 2 * 65 *
      // 1000 * 4 = 520000 bytes, with 7 hash slots and full preemption. Contiguous variables, and
      // any whose chunking cannot be read, keep the library's cache.
      Check(nc_set_var_chunk_cache(ncid_, id, 2 * chunks[0] * chunks[1] * size, 7, 1.0f), path,
            "cannot read the file");
    };
    for (const StoredClassVariable& v : classes_) smallCache(v.varid);
    for (const StoredNumberVariable& v : numbers_) smallCache(v.varid);
    const std::string source = TextAttribute(ncid_, NC_GLOBAL, "source", path);
    // A file with no class variable is accepted only when its global source attribute starts with
    // "Orvalis", so a number-only output of this program still opens.
    if (classes_.empty() && source.rfind("Orvalis", 0) != 0)
      Fail(path, "not a grid output of orvalis-cli grid: it has no class variable (flag_values, flag_meanings) on " +
                     axes_.lat.name + " and " + axes_.lon.name);
  } catch (...) {
    // Any failure after opening closes the handle before rethrowing, since the destructor does not
    // run for a constructor that throws.
    nc_close(ncid_);
    throw;
  }
}

GridOutputFile::~GridOutputFile() {
  // A GeoTIFF's dataset is released through tiff_; only a NetCDF handle needs closing under the
  // lock.
  if (tiff_) return;
  std::lock_guard lock(NetcdfLock());
  nc_close(ncid_);
}

std::vector<std::array<double, 2>> GridOutputFile::cells(const Axis& axis, int boundsVar, bool latitude) const {
  if (tiff_) {
    // A GeoTIFF's cells are its geotransform's: edges at whole steps from
    // the origin.
    const auto& t = tiff_->transform;
    // For latitude the edges descend, because t[5] is negative: origin 90 and step -0.5 give {90,
    // 89.5} for the first row.
    const double origin = latitude ? t[3] : t[0], step = latitude ? t[5] : t[1];
    std::vector<std::array<double, 2>> cells(axis.values.size());
    for (std::size_t i = 0; i < cells.size(); ++i)
      cells[i] = {origin + static_cast<double>(i) * step, origin + static_cast<double>(i + 1) * step};
    return cells;
  }
  if (boundsVar >= 0) {
    // The bounds variable was checked at open to be len x 2, so the flat read fills exactly this
    // buffer, with row i holding the edges of cell i.
    std::vector<double> flat(axis.values.size() * 2);
    {
      // The lock covers only the read; the checks below make no NetCDF call.
      std::lock_guard lock(NetcdfLock());
      Check(nc_get_var_double(ncid_, boundsVar, flat.data()), path_, "cannot read the bounds of " + axis.name);
    }
    std::vector<std::array<double, 2>> cells(axis.values.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      cells[i] = {flat[2 * i], flat[2 * i + 1]};
      for (double e : cells[i])
        if (!std::isfinite(e) || (latitude && std::fabs(e) > 90))
          Fail(path_, "the bounds of " + axis.name + " hold " + NumberText(e) + ", which no cell edge is");
    }
    return cells;
  }
  // One centre has no neighbour to measure a step from, and CellBoundsFromCentres needs two.
  if (axis.values.size() < 2)
    Fail(path_, "the cells of a grid of one " + axis.name + " have no known size: give the coordinate bounds");
  return CellBoundsFromCentres(axis.values, latitude);
}

// Returns the first variable of that name, or nullptr. The pointer stays valid while this object
// lives, since classes_ only grows during construction.
const StoredClassVariable* GridOutputFile::findClass(const std::string& name) const {
  const auto it = std::find_if(classes_.begin(), classes_.end(), [&](const auto& v) { return v.name == name; });
  return it == classes_.end() ? nullptr : &*it;
}

const StoredNumberVariable* GridOutputFile::findNumber(const std::string& name) const {
  const auto it = std::find_if(numbers_.begin(), numbers_.end(), [&](const auto& v) { return v.name == name; });
  return it == numbers_.end() ? nullptr : &*it;
}

void GridOutputFile::readCodes(const StoredClassVariable& v, std::size_t row0, std::size_t rows, std::size_t col0,
                               std::size_t cols, std::vector<std::uint16_t>& codes) {
  // Codes are row-major: cell (i, j) of the block is codes[i * cols + j].
  codes.resize(rows * cols);
  if (tiff_) {
    // GDAL converts the band's cells to 16-bit codes. row0 and col0 are file pixels, because the
    // axes were built from the same transform without reordering.
    if (tiff_->ds->GetRasterBand(1)->RasterIO(GF_Read, static_cast<int>(col0), static_cast<int>(row0),
                                              static_cast<int>(cols), static_cast<int>(rows), codes.data(),
                                              static_cast<int>(cols), static_cast<int>(rows), GDT_UInt16, 0,
                                              0) != CE_None)
      Fail(path_, std::string("cannot read the GeoTIFF: ") + CPLGetLastErrorMsg());
  } else {
    std::lock_guard lock(NetcdfLock());
    const std::size_t start[2] = {row0, col0}, count[2] = {rows, cols};
    // The library converts the stored type to unsigned short, so byte and int variables read the
    // same way.
    Check(nc_get_vara_ushort(ncid_, v.varid, start, count, codes.data()), path_, "cannot read variable " + v.name);
  }
  const std::size_t n = v.meanings.size();
  // For a GeoTIFF without a no-data value, the fill defaults to 0, so only code 0 is empty.
  const double fill = tiff_ ? tiff_->nodata.value_or(0) : v.fill;
  for (std::uint16_t& c : codes) {
    // Both the fill and code 0 become 0, the no-data code. A code above n, the number of flag
    // words, throws, so every other code is 1..n afterwards.
    if (static_cast<double>(c) == fill || c == 0) c = 0;
    else if (c > n)
      Fail(path_, "variable " + v.name + " holds the code " + std::to_string(c) + ", which is none of its " +
                      std::to_string(n) + " classes");
  }
}

void GridOutputFile::readNumbers(const StoredNumberVariable& v, std::size_t row0, std::size_t rows, std::size_t col0,
                                 std::size_t cols, std::vector<float>& values) {
  values.resize(rows * cols);
  {
    std::lock_guard lock(NetcdfLock());
    const std::size_t start[2] = {row0, col0}, count[2] = {rows, cols};
    Check(nc_get_vara_float(ncid_, v.varid, start, count, values.data()), path_, "cannot read variable " + v.name);
  }
  // The fill is narrowed to float in the same way as the values, so a double variable's fill still
  // matches after conversion.
  const float fill = static_cast<float>(v.fill);
  // Fill, NaN and infinite values all become NaN, so callers test for one empty marker only.
  for (float& x : values)
    if (x == fill || !std::isfinite(x)) x = std::nanf("");
}

void RequireSameGrid(const GridOutputFile& a, const GridOutputFile& b) {
  // Compares the sizes, then each coordinate within 1e-6 degrees. Bounds and attributes are not
  // compared, and the first difference found is the one reported.
  const auto both = Shown(a.path()) + " and " + Shown(b.path());
  const Axis* const axesA[2] = {&a.axes().lat, &a.axes().lon};
  const Axis* const axesB[2] = {&b.axes().lat, &b.axes().lon};
  for (int d = 0; d < 2; ++d) {
    const auto &x = axesA[d]->values, &y = axesB[d]->values;
    const char* what = d == 0 ? "latitudes" : "longitudes";
    if (x.size() != y.size())
      throw IoError(both + " are not on the same grid: " + std::to_string(x.size()) + " " + what + " against " +
                    std::to_string(y.size()));
    for (std::size_t i = 0; i < x.size(); ++i)
      if (std::fabs(x[i] - y[i]) > 1e-6)
        throw IoError(both + " are not on the same grid: the " + what + " differ at index " + std::to_string(i) +
                      " (" + NumberText(x[i]) + " against " + NumberText(y[i]) + ")");
  }
}

std::vector<GridBlock> GridBlocks(std::size_t rows, std::size_t cols) {
  std::vector<GridBlock> blocks;
  // An empty grid has no blocks, and DerivedMapWriter then leaves its variables unchunked.
  if (rows == 0 || cols == 0) return blocks;
  // A row of up to 64 K cells stays whole and rows are grouped into bands: 1000 columns give bands
  // of 65 rows, so 200 rows make blocks at rows 0, 65, 130 and 195, the last one 5 rows tall. A
  // longer row is split: 100000 columns give one-row pieces of 65536 and 34464 cells.
  const std::size_t pieceCols = std::min(cols, kBlockCells);
  const std::size_t bandRows = pieceCols == cols ? std::max<std::size_t>(1, kBlockCells / cols) : 1;
  for (std::size_t r = 0; r < rows; r += bandRows)
    for (std::size_t c = 0; c < cols; c += pieceCols)
      blocks.push_back({r, std::min(bandRows, rows - r), c, std::min(pieceCols, cols - c)});
  return blocks;
}

namespace {

void checkWrite(int status, const std::string& file) { Check(status, file, "cannot write the output file"); }

void putText(int ncid, int varid, const std::string& name, const std::string& value, const std::string& file) {
  checkWrite(nc_put_att_text(ncid, varid, name.c_str(), value.size(), value.data()), file);
}

}  // namespace

DerivedMapWriter::DerivedMapWriter(StagedFile& file, const GridAxes& axes, std::vector<DerivedVariable> variables,
                                   const std::vector<std::pair<std::string, std::string>>& globalAttributes)
    : path_(file.path()), vars_(std::move(variables)) {
  std::lock_guard lock(NetcdfLock());
  // The lock is held through CreateGridFile, every definition and the coordinate writes.
  const GridFile created = CreateGridFile(file, axes, globalAttributes);
  ncid_ = created.ncid;
  try {
    const int(&dims)[2] = created.dims;
    // Chunks are the blocks of GridBlocks, each written whole once.
    const std::vector<GridBlock> blocks = GridBlocks(axes.rows(), axes.cols());
    // The first block has the largest shape and every block starts at a multiple of it, so each
    // block lies within one chunk; only the last band or piece fills its chunk partly.
    const std::size_t chunks[2] = {blocks.empty() ? 1 : blocks.front().rows, blocks.empty() ? 1 : blocks.front().cols};
    for (const DerivedVariable& v : vars_) {
      using Kind = DerivedVariable::Kind;
      // A class variable gets 16-bit codes when asked or when it has more than 255 words. Flag and
      // Count variables always store bytes, and Number variables store floats.
      const bool wide = v.kind == Kind::Class && (v.wide || v.meanings.size() > 255);
      const nc_type type = v.kind == Kind::Number ? NC_FLOAT : wide ? NC_USHORT : NC_UBYTE;
      int id = -1;
      checkWrite(nc_def_var(ncid_, v.name.c_str(), type, 2, dims, &id), path_);
      if (!blocks.empty()) {
        checkWrite(nc_def_var_chunking(ncid_, id, NC_CHUNKED, chunks), path_);
        // Shuffle is on, with deflate level 4.
        checkWrite(nc_def_var_deflate(ncid_, id, 1, 1, 4), path_);
        // The cache holds two chunks at four bytes a value, the size of a float, whatever the
        // variable's type.
        checkWrite(nc_set_var_chunk_cache(ncid_, id, 2 * chunks[0] * chunks[1] * 4, 7, 1.0f), path_);
      }
      putText(ncid_, id, "long_name", v.longName, path_);
      switch (v.kind) {
        case Kind::Class:
          PutClassFlags(ncid_, id, v.meanings, wide, path_);
          break;
        case Kind::Flag: {
          const unsigned char fill = kFlagFill;
          // Flag variables take kFlagFill (255) as fill, so cells written as 255 read back as
          // fill.
          checkWrite(nc_def_var_fill(ncid_, id, 0, &fill), path_);
          checkWrite(nc_put_att_uchar(ncid_, id, "flag_values", NC_UBYTE, v.flagValues.size(), v.flagValues.data()),
                     path_);
          putText(ncid_, id, "flag_meanings", FlagMeaningsText(v.meanings), path_);
          break;
        }
        case Kind::Count:
          // Count variables have no fill, so every cell must be written; writing the blocks of
          // GridBlocks covers each cell once.
          checkWrite(nc_def_var_fill(ncid_, id, 1, nullptr), path_);  // every value is written
          putText(ncid_, id, "units", "1", path_);
          break;
        case Kind::Number: {
          const float fill = NC_FILL_FLOAT;
          checkWrite(nc_def_var_fill(ncid_, id, 0, &fill), path_);
          putText(ncid_, id, "units", v.units, path_);
          break;
        }
      }
      // ids_ runs parallel to vars_: variable k in writeCodes and writeNumbers is vars_[k].
      ids_.push_back(id);
    }
    // Coordinates are written after leaving define mode, because NetCDF accepts data only in data
    // mode.
    checkWrite(nc_enddef(ncid_), path_);
    PutGridAxes(created, axes, path_);
  } catch (...) {
    // Closes the half-defined file before rethrowing, since the destructor does not run for a
    // constructor that throws.
    nc_close(ncid_);
    ncid_ = -1;
    throw;
  }
}

DerivedMapWriter::~DerivedMapWriter() {
  // After finish(), ncid_ is -1 and there is nothing left to close.
  if (ncid_ < 0) return;
  std::lock_guard lock(NetcdfLock());
  nc_close(ncid_);
}

void DerivedMapWriter::writeCodes(std::size_t k, const GridBlock& b, const std::vector<std::uint16_t>& codes) {
  std::lock_guard lock(NetcdfLock());
  const std::size_t start[2] = {b.row0, b.col0}, count[2] = {b.rows, b.cols};
  nc_type type;
  // The stored type decides the write: NC_USHORT for wide class variables, bytes for all others.
  checkWrite(nc_inq_vartype(ncid_, ids_[k], &type), path_);
  if (type == NC_USHORT) {
    checkWrite(nc_put_vara_ushort(ncid_, ids_[k], start, count, codes.data()), path_);
  } else {
    // Each code is converted to unsigned char, and bytes_ keeps its capacity from block to block.
    // codes must hold at least b.cells() values.
    bytes_.assign(codes.begin(), codes.end());
    checkWrite(nc_put_vara_uchar(ncid_, ids_[k], start, count, bytes_.data()), path_);
  }
}

void DerivedMapWriter::writeNumbers(std::size_t k, const GridBlock& b, const std::vector<float>& values) {
  std::lock_guard lock(NetcdfLock());
  const std::size_t start[2] = {b.row0, b.col0}, count[2] = {b.rows, b.cols};
  // values holds the block row by row as b.cells() floats. NaN is written as NaN, not replaced by
  // the fill.
  checkWrite(nc_put_vara_float(ncid_, ids_[k], start, count, values.data()), path_);
}

void DerivedMapWriter::finish() {
  std::lock_guard lock(NetcdfLock());
  // Closing flushes the compressed chunks, so its status reports the last write error. ncid_ is
  // cleared first, so the destructor closes nothing after a throw.
  const int status = nc_close(ncid_);
  ncid_ = -1;
  if (status != NC_NOERR) Fail(path_, std::string("cannot write the output file (") + nc_strerror(status) + ")");
}

}  // namespace orvalis::grid
