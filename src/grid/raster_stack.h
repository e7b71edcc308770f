#pragma once
// The reader of a climatology published as GeoTIFFs, on one latitude-
// longitude grid (WGS 84 or another geographic CRS; a projected grid is
// refused):
// - single-band files recognised by their published names, in a folder or
//   listed one by one: WorldClim 2.1 wc2.1_<res>_<var>_<MM>.tif (tavg, prec,
//   srad; wc2.1_<res>_elev.tif the elevation) and CHELSA V2.1
//   CHELSA_<var>_<MM>_1981-2010_V.2.1.tif (tas, pr, rsds, hurs), in the
//   units each publisher gives;
// - 12-band files, band k month k, named with --var KEY=FILE.tif (a map,
//   the elevation say, has one band); units from each band's unit type, and
//   the models' units when a band has none (degrees C, mm per month, ly per
//   day, percent, metres, a fraction of the sky).
// Values go through the scale, offset and nodata each band declares.
// WorldClim's tmin and tmax and CHELSA's tasmin and tasmax are means of the
// daily extremes, not the absolute monthly extremes txx and tnn: they give
// the mean temperature where tavg or tas is absent, and stand for txx and
// tnn only when asked (an approximation); WorldClim's vapr gives the
// relative humidity (grid/derived.h).

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "grid/grid_source.h"
#include "grid/netcdf_reader.h"

namespace orvalis::grid {

class RasterStackReader : public GridSource {
 public:
  // Opens the files: those of each folder among inputs, each file among
  // inputs, and each name in names that names a GeoTIFF. Checks that they
  // lie on one grid, that every series has its 12 months and that the mean
  // temperature and the elevation are there. Throws IoError naming the file
  // (both files for two grids).
  // extremesFromMeans: the mean daily extremes (WorldClim tmax and tmin,
  // CHELSA tasmax and tasmin) stand for the absolute ones.
  RasterStackReader(const std::vector<std::string>& inputs, const VariableNames& names, double defaultCloud,
                    bool extremesFromMeans = false);
  ~RasterStackReader() override;
  RasterStackReader(const RasterStackReader&) = delete;
  RasterStackReader& operator=(const RasterStackReader&) = delete;

  const GridAxes& axes() const override { return axes_; }
  const std::string& path() const override { return path_; }
  bool provided(Input i) const override;
  void read(std::size_t row0, std::size_t rows, std::size_t col0, std::size_t cols, CellBlock& block) override;
  // start() leaves the monthly series as the files hold them, for finish()
  // to decode.
  void start(std::size_t row0, std::size_t rows, std::size_t col0, std::size_t cols, CellBlock& block) override;
  void finish(CellBlock& block) const override;
  const std::vector<std::string>& slowInputs() const override { return slow_; }
  const std::vector<std::string>& unusedVariables() const override { return unused_; }
  Derivation derivation() const override { return derivation_; }
  // The published files of each input missing, or the --var that names one.
  std::string lookedFor(const std::vector<Input>& missing, const VariableNames& names) const override;

  // The grid's geotransform as GDAL gives it (west edge, column width, 0,
  // north edge, 0, -row height).
  const std::array<double, 6>& geoTransform() const { return transform_; }

 private:
  struct Layer;   // a band of a file: one month of an input, or its map
  struct Found;   // the files found for the inputs while opening
  struct Window;  // the rows of a file's bands held decoded for the blocks that follow

  void addFile(const std::string& file, bool listed, Found& found);
  void takeInputs(Found& found);
  void checkGrid();
  void makeAxes();
  void makeWindows();

  void moveWindows(const CellBlock& block, bool fullWidth, std::size_t mostRows);
  void moveWindow(Window& w, const CellBlock& block, bool fullWidth, std::size_t mostRows);
  void readInput(Input i, CellBlock& block, int auxiliary = -1);
  void decodeSeries(const std::vector<Layer>& layers, std::vector<double>& values, const CellBlock& block) const;
  const std::vector<Layer>& sourceLayers(Input i) const;
  void checkSites(const CellBlock& block) const;

  std::string path_;
  double defaultCloud_;
  bool elevationElsewhere_ = false;  // the elevation comes with --elev, not from the stack
  GridAxes axes_;
  std::array<double, 6> transform_{};
  std::array<std::vector<Layer>, kVariableCount> layers_;      // by Input: 12 months, 1 map, or none
  std::array<std::vector<Layer>, kAuxiliaryCount> auxLayers_;  // the auxiliary series read: 12 months each
  bool extremesFromMeans_ = false;
  Derivation derivation_;
  std::vector<Window> windows_;  // one per file
  std::vector<std::string> slow_;
  std::vector<std::string> unused_;
};

}  // namespace orvalis::grid
