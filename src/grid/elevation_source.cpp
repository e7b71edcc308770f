/*
 * Wraps a grid source so that each block it reads also gets its elevations. A constant from --elev
 * fills every cell; otherwise a raster is opened once at construction, checked to lie on the grid,
 * and read row by row over the block's columns. Every other query passes to the wrapped source.
 * Raster cells that are NaN or nodata turn off the site, and a site whose converted elevation
 * falls outside kElevationRange throws.
 */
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

// The names a file of several variables (a NetCDF file) may hold its
// elevation under, in the order they are looked for.
const std::vector<std::string> kElevationNames = {"orog", "elev", "elevation", "altitude", "height", "z", "topo"};

// The elevation of every cell from a raster on the grid, or one value.
class ElevationSource : public GridSource {
 public:
  // openFile calls axes() and path(), which go through source_; source_ is declared first, so it
  // is set before the body runs.
  ElevationSource(std::unique_ptr<GridSource> source, const ElevationInput& elevation)
      : source_(std::move(source)), elevation_(elevation) {
    if (!elevation_.constant) openFile();
  }

  const GridAxes& axes() const override { return source_->axes(); }
  const std::string& path() const override { return source_->path(); }
  // The elevation is added to what the wrapped source provides, whether or not that source held
  // one.
  bool provided(Input i) const override { return i == kOrog || source_->provided(i); }
  const std::vector<std::string>& slowInputs() const override { return source_->slowInputs(); }
  const std::vector<std::string>& unusedVariables() const override { return source_->unusedVariables(); }
  std::string normalsPeriod() const override { return source_->normalsPeriod(); }
  Derivation derivation() const override { return source_->derivation(); }
  std::string lookedFor(const std::vector<Input>& missing, const VariableNames& names) const override {
    return source_->lookedFor(missing, names);
  }

  void read(std::size_t row0, std::size_t rows, std::size_t col0, std::size_t cols, CellBlock& block) override {
    // The wrapped source fills the block first, including its site flags, which the raster may
    // then clear.
    source_->read(row0, rows, col0, cols, block);
    if (elevation_.constant) {
      // A constant fills every cell, sites or not, with no range check here, because
      // ParseElevationInput checked it.
      std::fill(block.elev.begin(), block.elev.end(), elevation_.metres);
      return;
    }
    const std::size_t gridRows = axes().rows();
    buffer_.resize(cols);
    for (std::size_t r = 0; r < rows; ++r) {
      // With reversed rows, grid row 0 of a 180-row grid is file row 179.
      const std::size_t row = row0 + r, fileRow = flipped_ ? gridRows - 1 - row : row;
      // Reads one file row, the block's columns col0 to col0 + cols - 1, as doubles into buffer_.
      if (band_->RasterIO(GF_Read, static_cast<int>(col0), static_cast<int>(fileRow), static_cast<int>(cols), 1,
                          buffer_.data(), static_cast<int>(cols), 1, GDT_Float64, 0, 0) != CE_None)
        fail(elevation_.text, std::string("cannot read row ") + std::to_string(fileRow + 1) + " (" +
                                  CPLGetLastErrorMsg() + ")");
      for (std::size_t c = 0; c < cols; ++c) {
        const std::size_t cell = r * cols + c;
        const double raw = buffer_[c];
        // Tested before the site flag, so a missing value clears the site even where the
        // climatology had one.
        if (std::isnan(raw) || (hasNodata_ && raw == nodata_)) {
          block.site[cell] = 0;
          continue;
        }
        if (!block.site[cell]) continue;
        // The band's scale and offset give the stored quantity, which units_ then brings to
        // metres.
        const double metres = units_.apply(raw * scale_ + offset_, 1, Calendar::Standard);
        // Written as a negated range test so that a NaN left after conversion also fails.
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
    // For a NetCDF file of several variables, OpenRasterOf picks the elevation by kElevationNames.
    dataset_ = OpenRasterOf(file, kElevationNames, "elevations");
    band_ = dataset_->GetRasterBand(1);
    flipped_ = OnGrid(*dataset_, file, axes(), path());
    int has = 0;
    nodata_ = band_->GetNoDataValue(&has);
    hasNodata_ = has != 0;
    scale_ = band_->GetScale(&has);
    // A band without scale or offset reads as raw values: scale 1, offset 0.
    if (!has) scale_ = 1;
    offset_ = band_->GetOffset(&has);
    if (!has) offset_ = 0;
    const char* unit = band_->GetUnitType();
    // A band with no unit, or an empty one, is taken to be in metres.
    units_ = ParseUnits(Quantity::Elevation, unit != nullptr && *unit != '\0' ? unit : "m", file, "elevation");
  }

  std::unique_ptr<GridSource> source_;
  ElevationInput elevation_;
  GdalDataset dataset_;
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
  // from_chars takes no leading plus, so one is stepped over, and "+300" reads as 300.
  const char* begin = text.data() + (!text.empty() && text.front() == '+' ? 1 : 0);
  double v = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, v);
  // Only the whole text read as a number counts: "300m" or an empty text names a file and leaves
  // constant false.
  if (ec == std::errc() && ptr == end && !text.empty()) {
    // A non-finite value such as inf is refused with the range message.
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
