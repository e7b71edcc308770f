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
#include "grid/netcdf_reader.h"

namespace orvalis::grid {

namespace {

[[noreturn]] void fail(const std::string& file, const std::string& what) { throw IoError(Shown(file) + ": " + what); }

struct DatasetCloser {
  void operator()(GDALDataset* d) const { GDALClose(d); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetCloser>;

Dataset openRaster(const std::string& name) {
  GDALAllRegister();
  CPLErrorReset();
  CPLPushErrorHandler(CPLQuietErrorHandler);
  auto* ds = static_cast<GDALDataset*>(
      GDALOpenEx(name.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
  CPLPopErrorHandler();
  return Dataset(ds);
}

// The dataset of a delta's raster: the file itself when it is one raster,
// else its variable named by the delta's key, or its only variable.
Dataset openDeltaRaster(const std::string& file, const char* key) {
  Dataset ds = openRaster(file);
  if (!ds) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) fail(file, "there is no such file");
    fail(file, std::string("cannot be read as a raster of deltas (") + CPLGetLastErrorMsg() + ")");
  }
  if (ds->GetRasterCount() > 0) return ds;
  char** subdatasets = ds->GetMetadata("SUBDATASETS");
  std::vector<std::string> names;
  for (int k = 1;; ++k) {
    const char* name = CSLFetchNameValue(subdatasets, ("SUBDATASET_" + std::to_string(k) + "_NAME").c_str());
    if (name == nullptr) break;
    names.emplace_back(name);
  }
  std::string listed;
  for (const std::string& name : names) {
    const std::string variable = name.substr(name.rfind(':') + 1);
    listed += (listed.empty() ? "" : ", ") + variable;
    if (variable == key || names.size() == 1) {
      Dataset sub = openRaster(name);
      if (sub && sub->GetRasterCount() > 0) return sub;
    }
  }
  fail(file, std::string("holds several variables and none is named ") + key + " (" + listed + ")");
}

// One raster of deltas, open and checked against the grid.
struct DeltaRaster {
  Input key;
  std::string file;
  Dataset dataset;
  bool flipped = false;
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
  const auto rows = static_cast<std::size_t>(ds.GetRasterYSize());
  const auto cols = static_cast<std::size_t>(ds.GetRasterXSize());
  if (rows != a.rows() || cols != a.cols())
    fail(file, "is not on the grid of " + Shown(gridPath) + ": " + std::to_string(rows) + " x " +
                   std::to_string(cols) + " cells against " + std::to_string(a.rows()) + " x " +
                   std::to_string(a.cols()));
  std::array<double, 6> t{};
  if (ds.GetGeoTransform(t.data()) != CE_None || t[2] != 0 || t[4] != 0)
    fail(file, "has no north-up geotransform: where its cells lie is not known");
  const auto centre = [&](std::size_t k, double origin, double step) {
    return origin + (static_cast<double>(k) + 0.5) * step;
  };
  const auto near = [](double x, double y, double step) { return std::fabs(x - y) <= 1e-3 * std::fabs(step); };
  r.flipped = a.rows() > 1 && !near(centre(0, t[3], t[5]), a.lat.values.front(), t[5]);
  bool same = true;
  for (std::size_t row = 0; row < rows && same; ++row)
    same = near(centre(r.flipped ? rows - 1 - row : row, t[3], t[5]), a.lat.values[row], t[5]);
  for (std::size_t c = 0; c < cols && same; ++c) same = near(centre(c, t[0], t[1]), a.lon.values[c], t[1]);
  if (!same)
    fail(file, "is not on the grid of " + Shown(gridPath) + ": its cell centres are not the grid's (a cell of " +
                   NumberText(std::fabs(t[1])) + " degrees from " + NumberText(t[0]) + " east, " + NumberText(t[3]) +
                   " north)");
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
      if (!source_->provided(d.key))
        fail(path(), "--delta " + d.text + ": the grid holds no " + InputOf(d.key).range.what + " (" +
                         InputOf(d.key).key + ") to move");
      if (d.file.empty()) continue;
      DeltaRaster& r = rasters_.emplace_back();
      r.key = d.key;
      r.file = d.file;
      r.dataset = openDeltaRaster(d.file, InputOf(d.key).key);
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
    for (DeltaRaster& r : rasters_) readRaster(r, block);
    const GridAxes& a = axes();
    for (std::size_t cell = 0; cell < block.cells(); ++cell) {
      if (!block.site[cell]) continue;
      SiteDeltas site = constant_;
      for (const DeltaRaster& r : rasters_) site[static_cast<std::size_t>(r.key)] = r.values.data() + cell * 12;
      SiteSeries series{};
      for (std::size_t k = 0; k < series.size(); ++k)
        if (!block.series[k].empty()) series[k] = block.series[k].data() + cell * 12;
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
        const std::size_t row = block.row0 + i, fileRow = r.flipped ? gridRows - 1 - row : row;
        if (band->RasterIO(GF_Read, static_cast<int>(block.col0), static_cast<int>(fileRow), static_cast<int>(cols),
                           1, row_.data(), static_cast<int>(cols), 1, GDT_Float64, 0, 0) != CE_None)
          fail(r.file, "cannot read band " + std::to_string(b + 1) + ", row " + std::to_string(fileRow + 1) + " (" +
                           CPLGetLastErrorMsg() + ")");
        for (std::size_t c = 0; c < cols; ++c) {
          const std::size_t cell = i * cols + c;
          const double raw = row_[c];
          if (block.site[cell] && (!std::isfinite(raw) || (r.hasNodata[b] && raw == r.nodata[b])))
            fail(r.file, "no delta at " + axes().lat.name + " " + NumberText(axes().lat.values[row]) + ", " +
                             axes().lon.name + " " + NumberText(axes().lon.values[block.col0 + c]) + ", month " +
                             std::to_string(b + 1) + ", where " + Shown(path()) +
                             " has a site (give every site a value, 0 or 1 for no change)");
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
