#include "grid/geotiff_file.h"

#include <cpl_error.h>
#include <gdal_priv.h>
#include <netcdf.h>
#include <ogr_srs_api.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/errors.h"
#include "core/files.h"
#include "data/table_format.h"

namespace orvalis::grid {

namespace {

[[noreturn]] void fail(const std::string& file, const std::string& what) { throw IoError(file + ": " + what); }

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

}  // namespace

void WriteGeoTiffs(const std::string& grid, const GridAxes& axes, const std::vector<ClassLegend>& legends,
                   const std::string& dir) {
  const std::size_t rows = axes.rows(), cols = axes.cols();
  const std::string first = dir + "/" + (legends.empty() ? std::string("map") : legends.front().variable) + ".tif";
  const double dx = spacing(axes.lon, first), dy = spacing(axes.lat, first);
  if (dx < 0) fail(first, "the longitudes must increase from west to east for a GeoTIFF");
  const bool flip = dy > 0;  // the first row of a GeoTIFF is the northernmost
  const double north = std::max(axes.lat.values.front(), axes.lat.values.back()) + std::fabs(dy) / 2;
  double transform[6] = {axes.lon.values.front() - dx / 2, dx, 0, north, 0, -std::fabs(dy)};

  GDALAllRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
  if (driver == nullptr) fail(first, "GDAL has no GeoTIFF driver");

  int ncid = -1;
  {
    std::lock_guard lock(NetcdfLock());
    if (nc_open(grid.c_str(), NC_NOWRITE, &ncid) != NC_NOERR) fail(grid, "cannot open the grid output");
  }
  struct Closer {
    int id;
    ~Closer() {
      std::lock_guard lock(NetcdfLock());
      nc_close(id);
    }
  } closer{ncid};

  const std::size_t band = std::max<std::size_t>(1, 65536 / cols);
  std::vector<std::uint16_t> codes;
  for (const ClassLegend& legend : legends) {
    const std::string path = dir + "/" + legend.variable + ".tif";
    const std::string temporary = path + ".partial-" + std::to_string(::getpid()) + ".tif";
    const bool wide = legend.texts.size() > 255;
    char** options = nullptr;
    options = CSLSetNameValue(options, "COMPRESS", "DEFLATE");
    options = CSLSetNameValue(options, "TILED", "YES");
    std::unique_ptr<GDALDataset, DatasetCloser> ds(driver->Create(
        temporary.c_str(), static_cast<int>(cols), static_cast<int>(rows), 1, wide ? GDT_UInt16 : GDT_Byte, options));
    CSLDestroy(options);
    if (!ds) fail(path, "cannot create the GeoTIFF");
    try {
      ds->SetGeoTransform(transform);
      ds->SetProjection(SRS_WKT_WGS84_LAT_LONG);
      GDALRasterBand* b = ds->GetRasterBand(1);
      b->SetNoDataValue(0);
      b->SetDescription(legend.variable.c_str());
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
      b->SetColorTable(&table);
      b->SetCategoryNames(names.List());

      int varid = -1;
      {
        std::lock_guard lock(NetcdfLock());
        if (nc_inq_varid(ncid, legend.variable.c_str(), &varid) != NC_NOERR)
          fail(grid, "there is no variable " + legend.variable);
      }
      for (std::size_t r0 = 0; r0 < rows; r0 += band) {
        const std::size_t n = std::min(band, rows - r0);
        codes.resize(n * cols);
        // Rows of a grid that runs south to north go in from the bottom.
        const std::size_t from = flip ? rows - r0 - n : r0;
        {
          std::lock_guard lock(NetcdfLock());
          const std::size_t start[2] = {from, 0}, count[2] = {n, cols};
          if (nc_get_vara_ushort(ncid, varid, start, count, codes.data()) != NC_NOERR)
            fail(grid, "cannot read variable " + legend.variable);
        }
        if (flip)
          for (std::size_t i = 0; i < n / 2; ++i)
            std::swap_ranges(codes.begin() + static_cast<std::ptrdiff_t>(i * cols),
                             codes.begin() + static_cast<std::ptrdiff_t>((i + 1) * cols),
                             codes.begin() + static_cast<std::ptrdiff_t>((n - 1 - i) * cols));
        if (b->RasterIO(GF_Write, 0, static_cast<int>(r0), static_cast<int>(cols), static_cast<int>(n), codes.data(),
                        static_cast<int>(cols), static_cast<int>(n), GDT_UInt16, 0, 0) != CE_None)
          fail(path, "cannot write the GeoTIFF");
      }
      // Closing writes what is left; GDAL reports a failure there only as
      // its last error.
      CPLErrorReset();
      GDALClose(ds.release());
      if (CPLGetLastErrorType() >= CE_Failure) fail(path, std::string("cannot write the GeoTIFF (") + CPLGetLastErrorMsg() + ")");
    } catch (...) {
      ds.reset();
      std::remove(temporary.c_str());
      std::remove((temporary + ".aux.xml").c_str());
      throw;
    }
    // GDAL keeps the class names in a sidecar file (.aux.xml) that GIS
    // programs read with the GeoTIFF; it moves with it.
    const std::string sidecar = temporary + ".aux.xml";
    const bool hasSidecar = std::filesystem::exists(sidecar);
    if (std::rename(temporary.c_str(), path.c_str()) != 0 ||
        (hasSidecar && std::rename(sidecar.c_str(), (path + ".aux.xml").c_str()) != 0)) {
      std::remove(temporary.c_str());
      std::remove(sidecar.c_str());
      fail(path, "cannot give the GeoTIFF its name");
    }

    std::string csv = "value,class,colour\r\n";
    for (std::size_t k = 0; k < legend.texts.size(); ++k) {
      csv += std::to_string(k + 1) + ",";
      AppendCsvField(csv, legend.texts[k]);
      csv += "," + hexColour(legend.rgb[k]) + "\r\n";
    }
    AtomicFile legendFile(dir + "/" + legend.variable + ".csv");
    legendFile.write(csv);
    legendFile.commit();
  }
}

}  // namespace orvalis::grid
