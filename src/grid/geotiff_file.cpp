#include "grid/geotiff_file.h"

#include <cpl_error.h>
#include <gdal_priv.h>
#include <netcdf.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "core/errors.h"
#include "core/files.h"
#include "data/table_format.h"
#include "grid/netcdf_file.h"

namespace orvalis::grid {

namespace {

[[noreturn]] void fail(const std::string& file, const std::string& what) { throw IoError(Shown(file) + ": " + what); }

// The step of equally spaced coordinates; throws when they are not.
double spacing(const Axis& axis, const std::string& file) {
  const auto& v = axis.values;
  if (v.size() < 2) fail(file, "a GeoTIFF needs at least two values of " + axis.name);
  const double step = (v.back() - v.front()) / static_cast<double>(v.size() - 1);
  for (std::size_t i = 1; i < v.size(); ++i)
    if (std::fabs((v[i] - v[i - 1]) - step) > 1e-4 * std::fabs(step) || step == 0)
      fail(file, "the coordinate " + axis.name +
                     " is not equally spaced, and a GeoTIFF needs a regular grid (write the NetCDF output only)");
  return step;
}

std::string hexColour(std::uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb & 0xffffff));
  return text;
}

struct DatasetCloser {
  void operator()(GDALDataset* d) const { GDALClose(d); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetCloser>;

// Where a map of the grid lies: the GeoTIFF's transform (north up, the
// first row the northernmost), and whether the grid's rows run south to
// north and so go in reversed.
struct Placement {
  double transform[6];
  bool flip;
};

Placement placementOf(const GridAxes& axes, const std::string& file) {
  if (axes.transform) {
    // The input's very cells, its rows in their order.
    const auto& t = *axes.transform;
    return {{t[0], t[1], t[2], t[3], t[4], t[5]}, false};
  }
  const double dx = spacing(axes.lon, file), dy = spacing(axes.lat, file);
  if (dx < 0) fail(file, "the longitudes must increase from west to east for a GeoTIFF");
  const double north = std::max(axes.lat.values.front(), axes.lat.values.back()) + std::fabs(dy) / 2;
  return {{axes.lon.values.front() - dx / 2, dx, 0, north, 0, -std::fabs(dy)}, dy > 0};
}

// The class codes of the finished NetCDF output, read a band of rows at a
// time into one buffer.
class OutputCodes {
 public:
  explicit OutputCodes(const std::string& grid) : grid_(grid) {
    std::lock_guard lock(NetcdfLock());
    if (nc_open(grid.c_str(), NC_NOWRITE, &ncid_) != NC_NOERR) fail(grid, "cannot open the grid output");
  }
  ~OutputCodes() {
    std::lock_guard lock(NetcdfLock());
    nc_close(ncid_);
  }
  OutputCodes(const OutputCodes&) = delete;
  OutputCodes& operator=(const OutputCodes&) = delete;

  int variable(const std::string& name) const {
    std::lock_guard lock(NetcdfLock());
    int varid = -1;
    if (nc_inq_varid(ncid_, name.c_str(), &varid) != NC_NOERR) fail(grid_, "there is no variable " + name);
    return varid;
  }

  // Rows [from, from + n) of every column of variable varid (named name).
  std::vector<std::uint16_t>& rows(int varid, const std::string& name, std::size_t from, std::size_t n,
                                   std::size_t cols) {
    codes_.resize(n * cols);
    std::lock_guard lock(NetcdfLock());
    const std::size_t start[2] = {from, 0}, count[2] = {n, cols};
    if (nc_get_vara_ushort(ncid_, varid, start, count, codes_.data()) != NC_NOERR)
      fail(grid_, "cannot read variable " + name);
    return codes_;
  }

 private:
  std::string grid_;
  int ncid_ = -1;
  std::vector<std::uint16_t> codes_;
};

// A tiled, deflated GeoTIFF of one band: bytes, or 16 bits past 255 classes.
Dataset createTiff(GDALDriver& driver, const std::string& temporary, std::size_t rows, std::size_t cols, bool wide,
                   const std::string& path) {
  char** options = nullptr;
  options = CSLSetNameValue(options, "COMPRESS", "DEFLATE");
  options = CSLSetNameValue(options, "TILED", "YES");
  Dataset ds(driver.Create(temporary.c_str(), static_cast<int>(cols), static_cast<int>(rows), 1,
                           wide ? GDT_UInt16 : GDT_Byte, options));
  CSLDestroy(options);
  if (!ds) fail(path, "cannot create the GeoTIFF");
  return ds;
}

// Each class's name and colour in the band, code 0 no data.
void describeClasses(GDALRasterBand& b, const ClassLegend& legend) {
  b.SetNoDataValue(0);
  b.SetDescription(legend.variable.c_str());
  GDALColorTable table;
  CPLStringList names;
  names.AddString("");
  GDALColorEntry none{0, 0, 0, 0};
  table.SetColorEntry(0, &none);
  for (std::size_t k = 0; k < legend.texts.size(); ++k) {
    const std::uint32_t c = legend.rgb[k];
    GDALColorEntry e{static_cast<short>((c >> 16) & 0xff), static_cast<short>((c >> 8) & 0xff),
                     static_cast<short>(c & 0xff), 255};
    table.SetColorEntry(static_cast<int>(k + 1), &e);
    names.AddString(legend.texts[k].c_str());
  }
  b.SetColorTable(&table);
  b.SetCategoryNames(names.List());
}

// The codes of the class variable into the band, a band of rows at a time.
void copyCodes(OutputCodes& output, const std::string& variable, bool flip, std::size_t rows, std::size_t cols,
               GDALRasterBand& b, const std::string& path) {
  const int varid = output.variable(variable);
  const std::size_t band = std::max<std::size_t>(1, 65536 / cols);
  for (std::size_t r0 = 0; r0 < rows; r0 += band) {
    const std::size_t n = std::min(band, rows - r0);
    // Rows of a grid that runs south to north go in from the bottom.
    const std::size_t from = flip ? rows - r0 - n : r0;
    std::vector<std::uint16_t>& codes = output.rows(varid, variable, from, n, cols);
    if (flip)
      for (std::size_t i = 0; i < n / 2; ++i)
        std::swap_ranges(codes.begin() + static_cast<std::ptrdiff_t>(i * cols),
                         codes.begin() + static_cast<std::ptrdiff_t>((i + 1) * cols),
                         codes.begin() + static_cast<std::ptrdiff_t>((n - 1 - i) * cols));
    if (b.RasterIO(GF_Write, 0, static_cast<int>(r0), static_cast<int>(cols), static_cast<int>(n), codes.data(),
                   static_cast<int>(cols), static_cast<int>(n), GDT_UInt16, 0, 0) != CE_None)
      fail(path, "cannot write the GeoTIFF");
  }
}

// Closes a dataset GDAL writes; GDAL reports a failure there only as its
// last error.
void closeWritten(Dataset& ds, const std::string& path) {
  CPLErrorReset();
  GDALClose(ds.release());
  if (CPLGetLastErrorType() >= CE_Failure)
    fail(path, std::string("cannot write the GeoTIFF (") + CPLGetLastErrorMsg() + ")");
}

// A file of the run's own that goes when the step ends, whatever happens.
struct ScratchFile {
  std::string path;
  ~ScratchFile() {
    VSIUnlink(path.c_str());
    VSIUnlink((path + ".aux.xml").c_str());
  }
};

// The tiled GeoTIFF the copy is made from.
void writeBaseTiff(GDALDriver& driver, Placement place, OutputCodes& output, const ClassLegend& legend,
                   std::size_t rows, std::size_t cols, const std::string& temporary, const std::string& path) {
  const bool wide = legend.texts.size() > 255;
  Dataset ds = createTiff(driver, temporary, rows, cols, wide, path);
  try {
    ds->SetGeoTransform(place.transform);
    ds->SetProjection(SRS_WKT_WGS84_LAT_LONG);
    GDALRasterBand* b = ds->GetRasterBand(1);
    describeClasses(*b, legend);
    copyCodes(output, legend.variable, place.flip, rows, cols, *b, path);
    closeWritten(ds, path);  // closing writes what is left
  } catch (...) {
    ds.reset();  // its file goes with the run's other temporary files
    throw;
  }
}

// The whole GeoTIFF under its temporary name: a tiled GeoTIFF written a band
// of rows at a time, then copied as a Cloud-Optimized GeoTIFF with
// overviews that keep the most frequent class of each block of cells, so
// that a map zoomed out shows classes, never blends of codes.
void writeTemporaryTiff(GDALDriver& driver, GDALDriver& cog, Placement place, OutputCodes& output,
                        const ClassLegend& legend, std::size_t rows, std::size_t cols, const std::string& temporary,
                        const std::string& path) {
  const ScratchFile base{temporary + ".base.tif"};
  writeBaseTiff(driver, place, output, legend, rows, cols, base.path, path);
  Dataset source(static_cast<GDALDataset*>(GDALOpen(base.path.c_str(), GA_ReadOnly)));
  if (!source) fail(path, "cannot read back the GeoTIFF");
  char** options = nullptr;
  options = CSLSetNameValue(options, "COMPRESS", "DEFLATE");
  options = CSLSetNameValue(options, "OVERVIEW_RESAMPLING", "MODE");
  options = CSLSetNameValue(options, "BLOCKSIZE", "512");
  Dataset ds(cog.CreateCopy(temporary.c_str(), source.get(), FALSE, options, nullptr, nullptr));
  CSLDestroy(options);
  if (!ds) fail(path, std::string("cannot write the Cloud-Optimized GeoTIFF (") + CPLGetLastErrorMsg() + ")");
  // The class names, which the copy does not carry, beside it.
  describeClasses(*ds->GetRasterBand(1), legend);
  closeWritten(ds, path);
}

// VARIABLE.csv: value, class, colour.
std::string legendText(const ClassLegend& legend) {
  std::string csv = "value,class,colour\r\n";
  for (std::size_t k = 0; k < legend.texts.size(); ++k) {
    csv += std::to_string(k + 1) + ",";
    AppendCsvField(csv, legend.texts[k]);
    csv += "," + hexColour(legend.rgb[k]) + "\r\n";
  }
  return csv;
}

}  // namespace

ClassMapPaths ClassMapPathsOf(const std::string& dir, const std::string& variable) {
  return {dir + "/" + variable + ".tif", dir + "/" + variable + ".csv"};
}

std::vector<ClassMapFiles> StageClassMaps(const GridAxes& axes, const std::vector<ClassLegend>& legends,
                                          const std::string& dir, OutputGroup& outputs) {
  placementOf(axes, ClassMapPathsOf(dir, legends.empty() ? std::string("map") : legends.front().variable).tiff);
  std::vector<ClassMapFiles> files;
  for (const ClassLegend& legend : legends) {
    const ClassMapPaths paths = ClassMapPathsOf(dir, legend.variable);
    StagedFile& tiff = outputs.add(paths.tiff, "GeoTIFF", {.name = OutputName::Derived});
    // GDAL keeps the class names in a sidecar file that GIS programs read
    // with the GeoTIFF; it moves with it.
    tiff.addSidecar(".aux.xml");
    files.push_back({&tiff, &outputs.add(paths.legend, "legend", {.name = OutputName::Derived})});
  }
  return files;
}

void WriteGeoTiffs(const std::string& grid, const GridAxes& axes, const std::vector<ClassLegend>& legends,
                   const std::vector<ClassMapFiles>& files) {
  if (legends.empty()) return;
  const Placement place = placementOf(axes, files.front().tiff->path());
  GDALAllRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
  GDALDriver* cog = GetGDALDriverManager()->GetDriverByName("COG");
  if (driver == nullptr || cog == nullptr) fail(files.front().tiff->path(), "GDAL has no GeoTIFF or COG driver");
  OutputCodes output(grid);
  for (std::size_t k = 0; k < legends.size(); ++k) {
    StagedFile& tiff = *files[k].tiff;
    // GDAL writes the file reserved for it by name.
    tiff.closeDescriptor();
    writeTemporaryTiff(*driver, *cog, place, output, legends[k], axes.rows(), axes.cols(), tiff.temporary(),
                       tiff.path());
    files[k].legend->write(legendText(legends[k]));
  }
}

void WriteGeoTiffs(const std::string& grid, const GridAxes& axes, const std::vector<ClassLegend>& legends,
                   const std::string& dir) {
  OutputGroup outputs;
  WriteGeoTiffs(grid, axes, legends, StageClassMaps(axes, legends, dir, outputs));
  outputs.commit();
}

}  // namespace orvalis::grid
