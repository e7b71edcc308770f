#include "grid/elevation_source.h"

#include <cpl_error.h>
#include <gdal_priv.h>

#include <charconv>
#include <cmath>
#include <filesystem>

#include "core/errors.h"
#include "core/format.h"
#include "grid/gdal_raster.h"
#include "grid/grid_units.h"
#include "grid/netcdf_reader.h"

namespace orvalis::grid {

namespace {

[[noreturn]] void fail(const std::string& file, const std::string& what) { throw IoError(Shown(file) + ": " + what); }

// Why an elevation is refused: a value given for a cell has no missing
// marker, only its range.
std::string elevationRange() {
  return "an elevation must lie between " + NumberText(kElevationRange.lo) + " and " +
         NumberText(kElevationRange.hi) + " m";
}

using Dataset = GdalDataset;

Dataset openRaster(const std::string& name) { return OpenRaster(name); }

// The names a file of several variables (a NetCDF file) may hold its
// elevation under, in the order they are looked for.
constexpr const char* kElevationNames[] = {"orog", "elev", "elevation", "altitude", "height", "z", "topo"};

// The dataset of the elevation in file: the file itself when it is one
// raster, else its subdataset of an elevation variable.
Dataset openElevation(const std::string& file) {
  Dataset ds = openRaster(file);
  if (!ds) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) fail(file, "there is no such file");
    fail(file, std::string("cannot be read as a raster of elevations (") + CPLGetLastErrorMsg() + ")");
  }
  if (ds->GetRasterCount() > 0) return ds;
  char** subdatasets = ds->GetMetadata("SUBDATASETS");
  std::vector<std::string> names;
  for (int k = 1;; ++k) {
    const char* name = CSLFetchNameValue(subdatasets, ("SUBDATASET_" + std::to_string(k) + "_NAME").c_str());
    if (name == nullptr) break;
    names.emplace_back(name);
  }
  for (const char* wanted : kElevationNames)
    for (const std::string& name : names) {
      const std::size_t colon = name.rfind(':');
      if (colon != std::string::npos && name.substr(colon + 1) == wanted) {
        Dataset sub = openRaster(name);
        if (sub && sub->GetRasterCount() > 0) return sub;
      }
    }
  std::string looked;
  for (const char* wanted : kElevationNames) looked += (looked.empty() ? "" : ", ") + std::string(wanted);
  fail(file, "holds no elevation: none of its variables is named " + looked);
}

// The elevation of every cell from a raster on the grid, or one value.
class ElevationSource : public GridSource {
 public:
  ElevationSource(std::unique_ptr<GridSource> source, const ElevationInput& elevation)
      : source_(std::move(source)), elevation_(elevation) {
    if (!elevation_.constant) openFile();
  }

  const GridAxes& axes() const override { return source_->axes(); }
  const std::string& path() const override { return source_->path(); }
  bool provided(Input i) const override { return i == kOrog || source_->provided(i); }
  const std::vector<std::string>& slowInputs() const override { return source_->slowInputs(); }
  const std::vector<std::string>& unusedVariables() const override { return source_->unusedVariables(); }
  std::string normalsPeriod() const override { return source_->normalsPeriod(); }
  Derivation derivation() const override { return source_->derivation(); }
  std::string lookedFor(const std::vector<Input>& missing, const VariableNames& names) const override {
    return source_->lookedFor(missing, names);
  }

  void read(std::size_t row0, std::size_t rows, std::size_t col0, std::size_t cols, CellBlock& block) override {
    source_->read(row0, rows, col0, cols, block);
    if (elevation_.constant) {
      std::fill(block.elev.begin(), block.elev.end(), elevation_.metres);
      return;
    }
    const std::size_t gridRows = axes().rows();
    buffer_.resize(cols);
    for (std::size_t r = 0; r < rows; ++r) {
      const std::size_t row = row0 + r, fileRow = flipped_ ? gridRows - 1 - row : row;
      if (band_->RasterIO(GF_Read, static_cast<int>(col0), static_cast<int>(fileRow), static_cast<int>(cols), 1,
                          buffer_.data(), static_cast<int>(cols), 1, GDT_Float64, 0, 0) != CE_None)
        fail(elevation_.text, std::string("cannot read row ") + std::to_string(fileRow + 1) + " (" +
                                  CPLGetLastErrorMsg() + ")");
      for (std::size_t c = 0; c < cols; ++c) {
        const std::size_t cell = r * cols + c;
        const double raw = buffer_[c];
        if (std::isnan(raw) || (hasNodata_ && raw == nodata_)) {
          block.site[cell] = 0;
          continue;
        }
        if (!block.site[cell]) continue;
        const double metres = units_.apply(raw * scale_ + offset_, 1, Calendar::Standard);
        if (!(metres >= kElevationRange.lo && metres <= kElevationRange.hi))
          fail(elevation_.text, "the elevation at lat " + NumberText(axes().lat.values[row]) + ", lon " +
                                    NumberText(axes().lon.values[col0 + c]) + " is " + NumberText(metres) +
                                    " m: " + elevationRange() +
                                    " (mark cells without data with the nodata value)");
        block.elev[cell] = metres;
      }
    }
  }

 private:
  // The file's cells must be the grid's: the same centres, to a small part
  // of a cell, in the same or the reversed order of rows.
  void openFile() {
    const std::string& file = elevation_.text;
    dataset_ = openElevation(file);
    band_ = dataset_->GetRasterBand(1);
    const GridAxes& a = axes();
    const auto rows = static_cast<std::size_t>(dataset_->GetRasterYSize());
    const auto cols = static_cast<std::size_t>(dataset_->GetRasterXSize());
    if (rows != a.rows() || cols != a.cols())
      fail(file, "is not on the grid of " + Shown(path()) + ": " + std::to_string(rows) + " x " +
                     std::to_string(cols) + " cells against " + std::to_string(a.rows()) + " x " +
                     std::to_string(a.cols()));
    std::array<double, 6> t{};
    if (dataset_->GetGeoTransform(t.data()) != CE_None || t[2] != 0 || t[4] != 0)
      fail(file, "has no north-up geotransform: where its cells lie is not known");
    const auto centre = [&](std::size_t k, double origin, double step) {
      return origin + (static_cast<double>(k) + 0.5) * step;
    };
    const auto near = [](double x, double y, double step) { return std::fabs(x - y) <= 1e-3 * std::fabs(step); };
    const double firstLat = centre(0, t[3], t[5]);
    flipped_ = a.rows() > 1 && !near(firstLat, a.lat.values.front(), t[5]);
    bool same = true;
    for (std::size_t r = 0; r < rows && same; ++r)
      same = near(centre(flipped_ ? rows - 1 - r : r, t[3], t[5]), a.lat.values[r], t[5]);
    for (std::size_t c = 0; c < cols && same; ++c) same = near(centre(c, t[0], t[1]), a.lon.values[c], t[1]);
    if (!same)
      fail(file, "is not on the grid of " + Shown(path()) + ": its cell centres are not the grid's (a cell of " +
                     NumberText(std::fabs(t[1])) + " degrees from " + NumberText(t[0]) + " east, " +
                     NumberText(t[3]) + " north)");
    int has = 0;
    nodata_ = band_->GetNoDataValue(&has);
    hasNodata_ = has != 0;
    scale_ = band_->GetScale(&has);
    if (!has) scale_ = 1;
    offset_ = band_->GetOffset(&has);
    if (!has) offset_ = 0;
    const char* unit = band_->GetUnitType();
    units_ = ParseUnits(Quantity::Elevation, unit != nullptr && *unit != '\0' ? unit : "m", file, "elevation");
  }

  std::unique_ptr<GridSource> source_;
  ElevationInput elevation_;
  Dataset dataset_;
  GDALRasterBand* band_ = nullptr;
  bool flipped_ = false, hasNodata_ = false;
  double nodata_ = 0, scale_ = 1, offset_ = 0;
  UnitConversion units_;
  std::vector<double> buffer_;
};

}  // namespace

ElevationInput ParseElevationInput(const std::string& text) {
  ElevationInput e;
  e.text = text;
  const char* end = text.data() + text.size();
  const char* begin = text.data() + (!text.empty() && text.front() == '+' ? 1 : 0);
  double v = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, v);
  if (ec == std::errc() && ptr == end && !text.empty()) {
    if (!std::isfinite(v) || v < kElevationRange.lo || v > kElevationRange.hi)
      throw IoError("--elev " + text + ": " + elevationRange());
    e.constant = true;
    e.metres = v;
  }
  return e;
}

std::unique_ptr<GridSource> WithElevation(std::unique_ptr<GridSource> source, const ElevationInput& elevation) {
  return std::make_unique<ElevationSource>(std::move(source), elevation);
}

}  // namespace orvalis::grid
