/*
 * Wraps a grid source so that every block it reads comes back with monthly deltas applied to each
 * site's series. Each delta is either constant or comes from a 12-band raster, which is checked at
 * construction to lie on the grid, possibly with its rows reversed. read() reads the wrapped block
 * and then each raster over the same cells. It then points each site's deltas at the constant
 * values or at the site's raster values, applies them, and fails with the site's coordinates if
 * that goes wrong. Every other query passes straight to the wrapped source.
 */
#include "grid/delta_source.h"

#include <cpl_error.h>
#include <gdal_priv.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/format.h"
#include "grid/gdal_raster.h"
#include "grid/netcdf_reader.h"

namespace orvalis::grid {

namespace {

[[noreturn]] void fail(const std::string& file, const std::string& what) { throw IoError(Shown(file) + ": " + what); }

// One raster of deltas, open and checked against the grid.
struct DeltaRaster {
  Input key;
  std::string file;
  GdalDataset dataset;
  bool flipped = false;
  // One entry per band, month m at index m - 1. A band without scale or offset gets 1 and 0, and
  // hasNodata says whether nodata applies.
  std::array<double, 12> scale{}, offset{}, nodata{};
  std::array<bool, 12> hasNodata{};
  std::vector<double> values;  // per cell of the block, 12 values
};

// The raster's cells must be the grid's: the same centres, to a small part
// of a cell, in the same or the reversed order of rows.
void checkGrid(DeltaRaster& r, const GridAxes& a, const std::string& gridPath) {
  const std::string& file = r.file;
  GDALDataset& ds = *r.dataset;
  if (ds.GetRasterCount() != 12)
    fail(file, "holds " + std::to_string(ds.GetRasterCount()) +
                   " bands or time steps; a raster of deltas holds 12, January first");
  // A true result means the raster's rows run opposite to the grid's, and readRaster then mirrors
  // each row.
  r.flipped = OnGrid(ds, file, a, gridPath);
  for (std::size_t b = 0; b < 12; ++b) {
    GDALRasterBand* band = ds.GetRasterBand(static_cast<int>(b) + 1);
    int has = 0;
    r.nodata[b] = band->GetNoDataValue(&has);
    r.hasNodata[b] = has != 0;
    r.scale[b] = band->GetScale(&has);
    if (!has) r.scale[b] = 1;
    r.offset[b] = band->GetOffset(&has);
    if (!has) r.offset[b] = 0;
  }
}

class DeltaSource : public GridSource {
 public:
  DeltaSource(std::unique_ptr<GridSource> source, const DeltaSet& deltas)
      : source_(std::move(source)), deltas_(deltas), constant_(ConstantDeltas(deltas_)) {
    for (const Delta& d : deltas_.deltas) {
      // A delta for an input the grid does not provide fails at once, before any raster is opened.
      if (!source_->provided(d.key))
        fail(path(), "--delta " + d.text + ": the grid holds no " + InputOf(d.key).range.what + " (" +
                         InputOf(d.key).key + ") to move");
      // Constant deltas have no file and so no raster.
      if (d.file.empty()) continue;
      DeltaRaster& r = rasters_.emplace_back();
      r.key = d.key;
      r.file = d.file;
      r.dataset = OpenRasterOf(d.file, {InputOf(d.key).key}, "deltas");
      checkGrid(r, axes(), path());
    }
  }

  const GridAxes& axes() const override { return source_->axes(); }
  const std::string& path() const override { return source_->path(); }
  bool provided(Input i) const override { return source_->provided(i); }
  const std::vector<std::string>& slowInputs() const override { return source_->slowInputs(); }
  const std::vector<std::string>& unusedVariables() const override { return source_->unusedVariables(); }
  std::string normalsPeriod() const override { return source_->normalsPeriod(); }
  Derivation derivation() const override { return source_->derivation(); }

  void read(std::size_t row0, std::size_t rows, std::size_t col0, std::size_t cols, CellBlock& block) override {
    source_->read(row0, rows, col0, cols, block);
    // Rasters are read after the wrapped block because readRaster needs its site mask.
    for (DeltaRaster& r : rasters_) readRaster(r, block);
    const GridAxes& a = axes();
    for (std::size_t cell = 0; cell < block.cells(); ++cell) {
      if (!block.site[cell]) continue;
      // Starts from the constant deltas and, for each raster, swaps in a pointer to this cell's 12
      // values; cells without a site are skipped.
      SiteDeltas site = constant_;
      for (const DeltaRaster& r : rasters_) site[static_cast<std::size_t>(r.key)] = r.values.data() + cell * 12;
      SiteSeries series{};
      for (std::size_t k = 0; k < series.size(); ++k)
        if (!block.series[k].empty()) series[k] = block.series[k].data() + cell * 12;
      // ApplyDeltas changes the block's series in place through these pointers. cell / cols and
      // cell % cols give the row and column within the block for the message.
      if (const auto failure = ApplyDeltas(site, series))
        fail(path(), "at " + a.lat.name + " " + NumberText(a.lat.values[row0 + cell / cols]) + ", " + a.lon.name +
                         " " + NumberText(a.lon.values[col0 + cell % cols]) + ": " +
                         DeltaFailureText(*failure, deltas_));
    }
  }

 private:
  // The raster's 12 values of every cell of the block; a site without one
  // is an error, as no delta is no change.
  void readRaster(DeltaRaster& r, const CellBlock& block) {
    const std::size_t rows = block.rows, cols = block.cols, gridRows = axes().rows();
    r.values.resize(block.cells() * 12);
    row_.resize(cols);
    for (std::size_t b = 0; b < 12; ++b) {
      GDALRasterBand* band = r.dataset->GetRasterBand(static_cast<int>(b) + 1);
      for (std::size_t i = 0; i < rows; ++i) {
        // With rows flipped, grid row 0 is the raster's last row: with 180 rows, row 0 reads file
        // row 179.
        const std::size_t row = block.row0 + i, fileRow = r.flipped ? gridRows - 1 - row : row;
        if (band->RasterIO(GF_Read, static_cast<int>(block.col0), static_cast<int>(fileRow), static_cast<int>(cols),
                           1, row_.data(), static_cast<int>(cols), 1, GDT_Float64, 0, 0) != CE_None)
          fail(r.file, "cannot read band " + std::to_string(b + 1) + ", row " + std::to_string(fileRow + 1) + " (" +
                           CPLGetLastErrorMsg() + ")");
        for (std::size_t c = 0; c < cols; ++c) {
          const std::size_t cell = i * cols + c;
          const double raw = row_[c];
          // Only cells with a site must have a value; a missing value elsewhere is stored and
          // never read.
          if (block.site[cell] && (!std::isfinite(raw) || (r.hasNodata[b] && raw == r.nodata[b])))
            fail(r.file, "no delta at " + axes().lat.name + " " + NumberText(axes().lat.values[row]) + ", " +
                             axes().lon.name + " " + NumberText(axes().lon.values[block.col0 + c]) + ", month " +
                             std::to_string(b + 1) + ", where " + Shown(path()) +
                             " has a site (give every site a value, 0 or 1 for no change)");
          // Applies scale, then offset: a raw value of 2 with scale 0.5 and offset 1 gives 2.
          r.values[cell * 12 + b] = raw * r.scale[b] + r.offset[b];
        }
      }
    }
    // A negative factor makes no precipitation or radiation.
    if (DeltaKindOf(r.key) != DeltaKind::Factor) return;
    for (std::size_t cell = 0; cell < block.cells(); ++cell)
      for (std::size_t m = 0; m < 12 && block.site[cell]; ++m)
        if (r.values[cell * 12 + m] < 0)
          fail(r.file, "the factor at " + axes().lat.name + " " +
                           NumberText(axes().lat.values[block.row0 + cell / cols]) + ", " + axes().lon.name + " " +
                           NumberText(axes().lon.values[block.col0 + cell % cols]) + ", month " +
                           std::to_string(m + 1) + " is " + NumberText(r.values[cell * 12 + m]) +
                           ": a factor must be 0 or more");
  }

  std::unique_ptr<GridSource> source_;
  DeltaSet deltas_;
  SiteDeltas constant_;  // points into deltas_
  std::vector<DeltaRaster> rasters_;
  std::vector<double> row_;
};

}  // namespace

std::unique_ptr<GridSource> WithDeltas(std::unique_ptr<GridSource> source, const DeltaSet& deltas) {
  return std::make_unique<DeltaSource>(std::move(source), deltas);
}

}  // namespace orvalis::grid
