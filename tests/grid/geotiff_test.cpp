// The GeoTIFF class maps on their own: a small class grid in NetCDF written
// as GeoTIFF and read back with GDAL (grid, CRS, colour table, class names,
// values, nodata) and its legend CSV to the byte; grids that cannot be a
// GeoTIFF are refused and leave no file.

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <netcdf.h>
#include <ogr_spatialref.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/errors.h"
#include "grid/geotiff_file.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

namespace fs = std::filesystem;
using grid::ClassLegend;
using grid::GridAxes;
using test::TempDir;

void ok(int status) { ASSERT_EQ(status, NC_NOERR) << nc_strerror(status); }

struct ClassVar {
  std::string name;
  std::vector<std::uint16_t> codes;  // row by row in the file's latitude order
};

// A NetCDF output as the grid command leaves it: lat and lon coordinates and
// class variables of codes (0: no site).
void writeClassGrid(const std::string& path, const GridAxes& axes, const std::vector<ClassVar>& vars) {
  int nc = -1, latDim = -1, lonDim = -1, latVar = -1, lonVar = -1;
  ok(nc_create(path.c_str(), NC_CLOBBER | NC_NETCDF4, &nc));
  ok(nc_def_dim(nc, "lat", axes.rows(), &latDim));
  ok(nc_def_dim(nc, "lon", axes.cols(), &lonDim));
  ok(nc_def_var(nc, "lat", NC_DOUBLE, 1, &latDim, &latVar));
  ok(nc_def_var(nc, "lon", NC_DOUBLE, 1, &lonDim, &lonVar));
  std::vector<int> ids;
  for (const ClassVar& v : vars) {
    const int dims[2] = {latDim, lonDim};
    int id = -1;
    ok(nc_def_var(nc, v.name.c_str(), NC_USHORT, 2, dims, &id));
    ids.push_back(id);
  }
  ok(nc_enddef(nc));
  ok(nc_put_var_double(nc, latVar, axes.lat.values.data()));
  ok(nc_put_var_double(nc, lonVar, axes.lon.values.data()));
  for (std::size_t k = 0; k < vars.size(); ++k) ok(nc_put_var_ushort(nc, ids[k], vars[k].codes.data()));
  ok(nc_close(nc));
}

GridAxes axesOf(std::vector<double> lat, std::vector<double> lon) {
  GridAxes a;
  a.lat.name = "lat";
  a.lat.values = std::move(lat);
  a.lon.name = "lon";
  a.lon.values = std::move(lon);
  return a;
}

struct DatasetCloser {
  void operator()(GDALDataset* d) const { GDALClose(d); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetCloser>;

Dataset openTiff(const std::string& path) {
  GDALAllRegister();
  return Dataset(static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_ReadOnly)));
}

// Three rows of four cells running south to north, as many grids store
// them; the GeoTIFF's first row is the northernmost.
const GridAxes kAxes = axesOf({-10.0, 0.0, 10.0}, {0.0, 5.0, 10.0, 15.0});
const std::vector<std::uint16_t> kCodes = {
    1, 1, 2, 0,  // 10 degrees south
    3, 0, 2, 2,  // the equator
    4, 3, 1, 0,  // 10 degrees north
};

const ClassLegend kLegend{
    "koeppen_modified", {"Af", "BWh", "Tundra, etc.", "Cfb"}, {0x0000ffu, 0xff0000u, 0x00a0b0u, 0x123456u}};

TEST(GeoTiff, AClassMapReadsBackWithGdal) {
  TempDir dir;
  writeClassGrid("grid.nc", kAxes, {{"koeppen_modified", kCodes}});
  fs::create_directory("maps");
  grid::WriteGeoTiffs("grid.nc", kAxes, {kLegend}, "maps");

  const Dataset ds = openTiff("maps/koeppen_modified.tif");
  ASSERT_TRUE(ds) << CPLGetLastErrorMsg();
  EXPECT_STREQ(ds->GetDriver()->GetDescription(), "GTiff");
  ASSERT_EQ(ds->GetRasterXSize(), 4);
  ASSERT_EQ(ds->GetRasterYSize(), 3);
  ASSERT_EQ(ds->GetRasterCount(), 1);

  // Cells centred on the coordinates: the west edge half a step before the
  // first longitude, the north edge half a step above the northernmost row.
  double transform[6] = {};
  ASSERT_EQ(ds->GetGeoTransform(transform), CE_None);
  const double expected[6] = {-2.5, 5.0, 0.0, 15.0, 0.0, -10.0};
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(transform[i], expected[i]) << i;

  const OGRSpatialReference* srs = ds->GetSpatialRef();
  ASSERT_NE(srs, nullptr);
  EXPECT_TRUE(srs->IsGeographic());
  OGRSpatialReference wgs84;
  wgs84.importFromEPSG(4326);
  const char* const sameAxes[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", "CRITERION=EQUIVALENT", nullptr};
  EXPECT_TRUE(srs->IsSame(&wgs84, sameAxes));

  GDALRasterBand* band = ds->GetRasterBand(1);
  EXPECT_EQ(band->GetRasterDataType(), GDT_Byte);
  EXPECT_STREQ(band->GetDescription(), "koeppen_modified");
  int hasNoData = 0;
  EXPECT_EQ(band->GetNoDataValue(&hasNoData), 0.0);
  EXPECT_TRUE(hasNoData);

  std::vector<std::uint8_t> values(12);
  ASSERT_EQ(band->RasterIO(GF_Read, 0, 0, 4, 3, values.data(), 4, 3, GDT_Byte, 0, 0), CE_None);
  const std::vector<std::uint8_t> northUp = {4, 3, 1, 0, 3, 0, 2, 2, 1, 1, 2, 0};
  EXPECT_EQ(values, northUp);

  // Code 0 is transparent; each class has its colour, opaque.
  const GDALColorTable* colours = band->GetColorTable();
  ASSERT_NE(colours, nullptr);
  ASSERT_GE(colours->GetColorEntryCount(), 5);
  struct Entry {
    int code;
    short r, g, b, a;
  };
  for (const Entry& e : {Entry{0, 0, 0, 0, 0}, Entry{1, 0, 0, 255, 255}, Entry{2, 255, 0, 0, 255},
                         Entry{3, 0, 160, 176, 255}, Entry{4, 0x12, 0x34, 0x56, 255}}) {
    const GDALColorEntry* c = colours->GetColorEntry(e.code);
    ASSERT_NE(c, nullptr) << e.code;
    EXPECT_EQ(c->c1, e.r) << e.code;
    EXPECT_EQ(c->c2, e.g) << e.code;
    EXPECT_EQ(c->c3, e.b) << e.code;
    EXPECT_EQ(c->c4, e.a) << e.code;
  }

  char** names = band->GetCategoryNames();
  ASSERT_NE(names, nullptr);
  ASSERT_EQ(CSLCount(names), 5);
  EXPECT_STREQ(names[0], "");
  for (int k = 0; k < 4; ++k) EXPECT_EQ(names[k + 1], kLegend.texts[static_cast<std::size_t>(k)]) << k;

  EXPECT_EQ(test::readFile("maps/koeppen_modified.csv"),
            "value,class,colour\r\n"
            "1,Af,#0000ff\r\n"
            "2,BWh,#ff0000\r\n"
            "3,\"Tundra, etc.\",#00a0b0\r\n"
            "4,Cfb,#123456\r\n");

  // Only the finished files: no temporary name is left behind.
  std::set<std::string> files;
  for (const auto& e : fs::directory_iterator("maps")) files.insert(e.path().filename().string());
  EXPECT_EQ(files,
            (std::set<std::string>{"koeppen_modified.tif", "koeppen_modified.tif.aux.xml", "koeppen_modified.csv"}));
}

// A grid stored north to south goes in row for row; more than 255 classes
// need 16-bit values.
TEST(GeoTiff, NorthToSouthGridsAndManyClasses) {
  TempDir dir;
  const GridAxes axes = axesOf({20.0, 10.0}, {100.0, 101.0, 102.0});
  ClassLegend many{"many", {}, {}};
  for (int k = 1; k <= 300; ++k) {
    many.texts.push_back("class " + std::to_string(k));
    many.rgb.push_back(static_cast<std::uint32_t>(k));
  }
  const std::vector<std::uint16_t> codes = {300, 0, 256, 1, 255, 299};
  writeClassGrid("grid.nc", axes, {{"many", codes}});
  grid::WriteGeoTiffs("grid.nc", axes, {many}, ".");

  const Dataset ds = openTiff("many.tif");
  ASSERT_TRUE(ds) << CPLGetLastErrorMsg();
  double transform[6] = {};
  ASSERT_EQ(ds->GetGeoTransform(transform), CE_None);
  const double expected[6] = {99.5, 1.0, 0.0, 25.0, 0.0, -10.0};
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(transform[i], expected[i]) << i;
  GDALRasterBand* band = ds->GetRasterBand(1);
  EXPECT_EQ(band->GetRasterDataType(), GDT_UInt16);
  std::vector<std::uint16_t> values(6);
  ASSERT_EQ(band->RasterIO(GF_Read, 0, 0, 3, 2, values.data(), 3, 2, GDT_UInt16, 0, 0), CE_None);
  EXPECT_EQ(values, codes);
  const std::string csv = test::readFile("many.csv");
  EXPECT_NE(csv.find("\r\n300,class 300,#00012c\r\n"), std::string::npos);
}

TEST(GeoTiff, GridsThatCannotBeAGeoTiffAreRefusedAndLeaveNoFile) {
  struct Row {
    const char* what;
    GridAxes axes;
    const char* message;
  };
  const Row rows[] = {
      {"uneven longitudes", axesOf({0.0, 1.0}, {0.0, 1.0, 3.0}), "the coordinate lon is not equally spaced"},
      {"uneven latitudes", axesOf({0.0, 1.0, 1.5}, {0.0, 1.0}), "the coordinate lat is not equally spaced"},
      {"longitudes from east to west", axesOf({0.0, 1.0}, {3.0, 2.0, 1.0}), "must increase from west to east"},
      {"a single longitude", axesOf({0.0, 1.0}, {5.0}), "a GeoTIFF needs at least two values of lon"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    TempDir dir;
    writeClassGrid("grid.nc", r.axes,
                   {{"koeppen_modified", std::vector<std::uint16_t>(r.axes.rows() * r.axes.cols(), 1)}});
    fs::create_directory("maps");
    try {
      grid::WriteGeoTiffs("grid.nc", r.axes, {kLegend}, "maps");
      ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
      EXPECT_NE(std::string(e.what()).find("maps/koeppen_modified.tif: "), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_empty("maps"));
  }
}

}  // namespace
}  // namespace orvalis
