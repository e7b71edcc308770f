// Climatologies published as GeoTIFFs against the sites they hold: a
// WorldClim folder, a CHELSA set stored as CHELSA stores it (integers with
// scale, offset and nodata) and 12-band files each give, cell by cell, the
// values and classes of the same normals run as a site; stacks that do not
// make one grid fail naming the files; a run writes GeoTIFFs on the input's
// very grid.

#include "grid/raster_stack.h"

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/constants.h"
#include "core/errors.h"
#include "data/input_file.h"
#include "data/site_series.h"
#include "grid/grid_source.h"
#include "run/compute_site.h"
#include "run/grid_run.h"
#include "run/outputs.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

namespace fs = std::filesystem;
using grid::CellBlock;
using grid::GridSource;
using grid::RasterStackReader;

// --- Writing stacks ---------------------------------------------------------------

// Three rows of four cells of half a degree, north up.
constexpr std::size_t kRows = 3, kCols = 4;
constexpr std::array<double, 6> kTransform{10.0, 0.5, 0.0, 52.0, 0.0, -0.5};

// A site's normals in a cell, in the models' units as the files give them
// back (after the rounding of their storage).
struct Cell {
  std::size_t row, col;
  SiteRecord record;                                           // as read from its example file
  std::array<std::array<double, 12>, kMonthlyCount> series{};  // the expected values, by Input
  double elev = 0;
};

// Four example sites on the grid; the other cells hold no data (sea).
std::vector<Cell> exampleCells() {
  const std::pair<const char*, std::array<std::size_t, 2>> placed[] = {
      {"vienna", {0, 0}}, {"cairo", {1, 1}}, {"manaus", {2, 2}}, {"fairbanks", {0, 3}}};
  std::vector<Cell> cells;
  for (const auto& [name, at] : placed) {
    Cell c{at[0], at[1], {}};
    DataFlags flags;
    ImportData import{};
    ReadInputDataFile(std::string(ORVALIS_EXAMPLES_DIR) + "/" + name + ".dat", c.record, flags, import);
    c.elev = c.record.ELEV;
    cells.push_back(c);
  }
  return cells;
}

// How a file stores its bands.
struct Storage {
  GDALDataType type = GDT_Float32;
  std::optional<double> nodata;
  std::optional<double> scale, offset;
  std::string units;  // the bands' unit type; empty: none
  std::array<double, 6> transform = kTransform;
  int epsg = 4326;
};

Storage stored(GDALDataType type, double nodata) {
  Storage s;
  s.type = type;
  s.nodata = nodata;
  return s;
}
Storage floats(double nodata) { return stored(GDT_Float32, nodata); }

// Writes a GeoTIFF of the bands (kRows x kCols values each, row by row).
void writeTiff(const std::string& path, const std::vector<std::vector<double>>& bands, const Storage& s) {
  GDALAllRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
  ASSERT_NE(driver, nullptr);
  GDALDataset* ds = driver->Create(path.c_str(), kCols, kRows, static_cast<int>(bands.size()), s.type, nullptr);
  ASSERT_NE(ds, nullptr) << path;
  std::array<double, 6> t = s.transform;
  ds->SetGeoTransform(t.data());
  OGRSpatialReference srs;
  srs.importFromEPSG(s.epsg);
  ds->SetSpatialRef(&srs);
  for (std::size_t b = 0; b < bands.size(); ++b) {
    GDALRasterBand* band = ds->GetRasterBand(static_cast<int>(b) + 1);
    if (s.nodata) band->SetNoDataValue(*s.nodata);
    if (s.scale) band->SetScale(*s.scale);
    if (s.offset) band->SetOffset(*s.offset);
    if (!s.units.empty()) band->SetUnitType(s.units.c_str());
    std::vector<double> values = bands[b];
    EXPECT_EQ(band->RasterIO(GF_Write, 0, 0, kCols, kRows, values.data(), kCols, kRows, GDT_Float64, 0, 0), CE_None);
  }
  GDALClose(ds);
}

// One band of a value per cell: raw(cell) where a site is, nodata elsewhere.
std::vector<double> bandOf(const std::vector<Cell>& cells, double nodata,
                           const std::function<double(const Cell&)>& raw) {
  std::vector<double> band(kRows * kCols, nodata);
  for (const Cell& c : cells) band[c.row * kCols + c.col] = raw(c);
  return band;
}

// The twelve bands of a series: raw from the site's value of the month;
// back gives the value the file means, kept as the expected one.
std::vector<std::vector<double>> monthlyBands(std::vector<Cell>& cells, Input i, Monthly SiteRecord::*series,
                                              double nodata, const std::function<double(double)>& raw,
                                              const std::function<double(double)>& back) {
  std::vector<std::vector<double>> bands;
  for (int m = 1; m <= 12; ++m) {
    bands.push_back(bandOf(cells, nodata, [&](const Cell& c) { return raw((c.record.*series)[m]); }));
    for (Cell& c : cells)
      c.series[static_cast<std::size_t>(i)][static_cast<std::size_t>(m - 1)] = back(raw((c.record.*series)[m]));
  }
  return bands;
}

std::string monthText(int m) { return (m < 10 ? "0" : "") + std::to_string(m); }

// W m-2 per ly/day, and kJ m-2 day-1 per ly/day.
constexpr double kKilojoulesPerLangley = 86.4 * LANGWATTCONV;

double asFloat(double v) { return static_cast<double>(static_cast<float>(v)); }
double same(double v) { return v; }

// A WorldClim 2.1 folder at 10 minutes: tavg, prec, srad as floats with
// WorldClim's nodata, the elevation as 16-bit integers, and tmin/tmax (mean
// daily extremes, here the absolute ones of the sites) that are not read.
void writeWorldClim(const std::string& dir, std::vector<Cell>& cells,
                    const std::array<double, 6>& transform = kTransform) {
  fs::create_directories(dir);
  Storage floatBands = floats(-3.4e38);
  floatBands.transform = transform;
  const auto write = [&](const char* var, std::vector<std::vector<double>> bands) {
    for (int m = 1; m <= 12; ++m)
      writeTiff(dir + "/wc2.1_10m_" + var + "_" + monthText(m) + ".tif", {bands[static_cast<std::size_t>(m - 1)]},
                floatBands);
  };
  write("tavg", monthlyBands(cells, kTas, &SiteRecord::MT, -3.4e38, asFloat, same));
  write("prec", monthlyBands(cells, kPr, &SiteRecord::MPR, -3.4e38, asFloat, same));
  write("srad",
        monthlyBands(
            cells, kRsds, &SiteRecord::MR, -3.4e38, [](double ly) { return asFloat(ly * kKilojoulesPerLangley); },
            [](double kj) { return kj / kKilojoulesPerLangley; }));
  std::vector<Cell> unused = cells;  // what they hold is not expected anywhere
  write("tmax", monthlyBands(unused, kTxx, &SiteRecord::MXT, -3.4e38, asFloat, same));
  write("tmin", monthlyBands(unused, kTnn, &SiteRecord::MNT, -3.4e38, asFloat, same));
  Storage elevation = stored(GDT_Int16, -32768);
  elevation.transform = transform;
  writeTiff(dir + "/wc2.1_10m_elev.tif", {bandOf(cells, -32768, [](const Cell& c) { return c.elev; })}, elevation);
  // Files that belong to no input lie in such folders too.
  std::ofstream(dir + "/readme.txt") << "WorldClim 2.1\n";
}

// The CHELSA V2.1 files as CHELSA stores them: 16-bit integers, nodata
// 65535, tas in K * 10 (scale 0.1, offset -273.15), pr in kg m-2 month-1
// * 100, rsds in MJ m-2 d-1 * 1000, hurs in % * 100; tasmax beside them.
// CHELSA gives no elevation: WorldClim's is listed with them.
std::vector<std::string> writeChelsa(const std::string& dir, std::vector<Cell>& cells) {
  fs::create_directories(dir);
  std::vector<std::string> files;
  const auto write = [&](const char* var, const std::vector<std::vector<double>>& bands, const Storage& s) {
    for (int m = 1; m <= 12; ++m) {
      files.push_back(dir + "/CHELSA_" + var + "_" + monthText(m) + "_1981-2010_V.2.1.tif");
      writeTiff(files.back(), {bands[static_cast<std::size_t>(m - 1)]}, s);
    }
  };
  const auto packed = [](double scale, double offset = 0) {
    Storage s = stored(GDT_UInt16, 65535);
    s.scale = scale;
    if (offset != 0) s.offset = offset;
    return s;
  };
  write("tas",
        monthlyBands(
            cells, kTas, &SiteRecord::MT, 65535, [](double c) { return std::round((c + 273.15) * 10); },
            [](double raw) { return raw * 0.1 + -273.15; }),
        packed(0.1, -273.15));
  write("pr",
        monthlyBands(
            cells, kPr, &SiteRecord::MPR, 65535, [](double mm) { return std::round(mm * 100); },
            [](double raw) { return raw * 0.01; }),
        packed(0.01));
  write("rsds",
        monthlyBands(
            cells, kRsds, &SiteRecord::MR, 65535, [](double ly) { return std::round(ly * kKilojoulesPerLangley); },
            [](double raw) { return raw / kKilojoulesPerLangley; }),
        packed(0.001));
  write("hurs",
        monthlyBands(
            cells, kHurs, &SiteRecord::MRH, 65535, [](double rh) { return std::round(rh * 100); },
            [](double raw) { return raw * 0.01; }),
        packed(0.01));
  std::vector<Cell> unused = cells;
  write("tasmax",
        monthlyBands(
            unused, kTxx, &SiteRecord::MXT, 65535, [](double c) { return std::round((c + 273.15) * 10); }, same),
        packed(0.1, -273.15));
  files.push_back(dir + "/wc2.1_30s_elev.tif");
  writeTiff(files.back(), {bandOf(cells, -32768, [](const Cell& c) { return c.elev; })}, stored(GDT_Int16, -32768));
  return files;
}

// 12-band files named with --var: tas in K (its unit type), pr without a
// unit (the models' mm per month), rsds in W m-2, the elevation one band.
grid::VariableNames writeBandFiles(const std::string& dir, std::vector<Cell>& cells) {
  fs::create_directories(dir);
  grid::VariableNames names = grid::DefaultVariableNames();
  const Storage doubles = stored(GDT_Float64, -9999);
  Storage kelvin = doubles, noUnits = doubles, watts = doubles, metres = stored(GDT_Int16, -9999);
  kelvin.units = "K";
  watts.units = "W m-2";
  metres.units = "m";
  names[kTas] = dir + "/tas.tif";
  writeTiff(names[kTas],
            monthlyBands(
                cells, kTas, &SiteRecord::MT, -9999, [](double c) { return c + 273.15; },
                [](double k) { return k - 273.15; }),
            kelvin);
  names[kPr] = dir + "/prec.TIF";
  writeTiff(names[kPr], monthlyBands(cells, kPr, &SiteRecord::MPR, -9999, same, same), noUnits);
  names[kRsds] = dir + "/rsds.tiff";
  writeTiff(names[kRsds],
            monthlyBands(
                cells, kRsds, &SiteRecord::MR, -9999, [](double ly) { return ly * LANGWATTCONV; },
                [](double w) { return w / LANGWATTCONV; }),
            watts);
  names[kOrog] = dir + "/elevation.tif";
  writeTiff(names[kOrog], {bandOf(cells, -9999, [](const Cell& c) { return c.elev; })}, metres);
  return names;
}

// --- Cells against sites --------------------------------------------------------

double latOf(std::size_t row) { return kTransform[3] + (static_cast<double>(row) + 0.5) * kTransform[5]; }
double lonOf(std::size_t col) { return kTransform[0] + (static_cast<double>(col) + 0.5) * kTransform[1]; }

SiteResult runSite(const SiteArrays& a) {
  SiteRecord s;
  DataFlags flags;
  SiteFromArrays(a, s, flags);
  CompleteSite(s, flags);
  return ComputeSite(s, flags, kAllModels);
}

// The whole grid read in one block: the cells of the sites hold their
// values (within rel of the values the files mean) and give every class of
// the same normals run as a site; every other cell is no site.
void expectCellsAreSites(GridSource& source, const std::vector<Cell>& cells, const std::vector<Input>& series,
                         double rel) {
  ASSERT_EQ(source.axes().rows(), kRows);
  ASSERT_EQ(source.axes().cols(), kCols);
  for (std::size_t r = 0; r < kRows; ++r) EXPECT_EQ(source.axes().lat.values[r], latOf(r));
  for (std::size_t c = 0; c < kCols; ++c) EXPECT_EQ(source.axes().lon.values[c], lonOf(c));
  for (int i = 0; i < kMonthlyCount; ++i)
    EXPECT_EQ(source.provided(static_cast<Input>(i)),
              std::find(series.begin(), series.end(), static_cast<Input>(i)) != series.end())
        << InputOf(i).key;
  CellBlock block;
  source.read(0, kRows, 0, kCols, block);
  std::vector<std::uint8_t> sites(kRows * kCols, 0);
  int classesChecked = 0;
  for (const Cell& c : cells) {
    const std::size_t k = c.row * kCols + c.col;
    sites[k] = 1;
    SCOPED_TRACE(c.record.SITENAME);
    ASSERT_TRUE(block.site[k]);
    EXPECT_EQ(block.elev[k], c.elev);
    SiteArrays expected{latOf(c.row), lonOf(c.col), c.elev, 0.5};
    for (Input i : series) {
      const auto& want = c.series[static_cast<std::size_t>(i)];
      expected.series[static_cast<std::size_t>(i)] = want.data();
      for (std::size_t m = 0; m < 12; ++m)
        EXPECT_NEAR(block.series[static_cast<std::size_t>(i)][k * 12 + m], want[m],
                    rel * std::max(1.0, std::fabs(want[m])))
            << InputOf(i).key << " month " << m + 1;
    }
    const SiteResult got = runSite(grid::CellArrays(block, k, latOf(c.row), lonOf(c.col)));
    const SiteResult want = runSite(expected);
    for (const OutputField& f : OutputFields()) {
      if (f.kind != OutputKind::Class) continue;
      SCOPED_TRACE(f.name);
      ASSERT_EQ(HasValue(f, got), HasValue(f, want));
      if (!HasValue(f, want)) continue;
      EXPECT_EQ(std::string(f.text(got)), std::string(f.text(want)));
      ++classesChecked;
    }
  }
  EXPECT_EQ(block.site, sites);
  EXPECT_GT(classesChecked, 40);
}

bool lists(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(RasterStack, WorldClimFolderGivesTheSitesItHolds) {
  test::TempDir dir;
  std::vector<Cell> cells = exampleCells();
  writeWorldClim(dir.file("wc"), cells);
  const auto source = grid::OpenGridSource({dir.file("wc")}, grid::DefaultVariableNames(), 0.5, 8192);
  ASSERT_NE(dynamic_cast<RasterStackReader*>(source.get()), nullptr);
  expectCellsAreSites(*source, cells, {kTas, kPr, kRsds}, 1e-6);
  // Mean daily extremes are never the absolute ones.
  EXPECT_FALSE(source->provided(kTxx));
  EXPECT_FALSE(source->provided(kTnn));
  EXPECT_TRUE(lists(source->unusedVariables(), "tmax (mean daily maximum; not an absolute extreme)"));
  EXPECT_TRUE(lists(source->unusedVariables(), "tmin (mean daily minimum; not an absolute extreme)"));
  EXPECT_EQ(source->unusedVariables().size(), 2u);
}

// Without tavg, the mean temperature is the mean of tmax and tmin, month by
// month; they still are no absolute extremes unless asked.
TEST(RasterStack, WorldClimWithoutTavgDerivesItFromTmaxAndTmin) {
  for (bool extremes : {false, true}) {
    test::TempDir dir;
    std::vector<Cell> cells = exampleCells();
    writeWorldClim(dir.file("wc"), cells);
    for (int m = 1; m <= 12; ++m) fs::remove(dir.file("wc/wc2.1_10m_tavg_" + monthText(m) + ".tif"));
    RasterStackReader reader({dir.file("wc")}, grid::DefaultVariableNames(), 0.5, extremes);
    EXPECT_TRUE(reader.derivation().tasFromMeans);
    EXPECT_EQ(reader.provided(kTxx), extremes);
    EXPECT_TRUE(reader.unusedVariables().empty());
    CellBlock block;
    reader.read(0, kRows, 0, kCols, block);
    ASSERT_TRUE(block.auxiliary[grid::kTmaxMean].empty());
    for (const Cell& c : cells)
      for (int m = 1; m <= 12; ++m) {
        const std::size_t at = (c.row * kCols + c.col) * 12 + static_cast<std::size_t>(m - 1);
        const double tmax = c.record.MXT[m], tmin = c.record.MNT[m];
        EXPECT_NEAR(block.series[kTas][at], (tmax + tmin) / 2, 1e-6) << c.record.SITENAME << " month " << m;
        if (extremes) {
          EXPECT_NEAR(block.series[kTnn][at], tmin, 1e-6);
        }
      }
  }
}

TEST(RasterStack, ChelsaScaleOffsetAndNodataAsStored) {
  test::TempDir dir;
  std::vector<Cell> cells = exampleCells();
  const std::vector<std::string> files = writeChelsa(dir.file("chelsa"), cells);
  RasterStackReader source(files, grid::DefaultVariableNames(), 0.5);
  expectCellsAreSites(source, cells, {kTas, kPr, kRsds, kHurs}, 1e-9);
  EXPECT_FALSE(source.provided(kTxx));
  EXPECT_EQ(source.unusedVariables(), std::vector<std::string>{"tasmax (mean daily maximum; not an absolute extreme)"});
}

// A CHELSA file whose band lost its scale and offset holds K * 10, never
// degrees C: it is refused naming the file and the packing it needs.
TEST(RasterStack, ChelsaFileWithoutItsPackingIsRefused) {
  test::TempDir dir;
  std::vector<Cell> cells = exampleCells();
  std::vector<std::string> files = writeChelsa(dir.file("chelsa"), cells);
  const std::string tas = dir.file("chelsa/CHELSA_tas_03_1981-2010_V.2.1.tif");
  writeTiff(tas, {std::vector<double>(kRows * kCols, 2881)}, stored(GDT_UInt16, 65535));
  try {
    RasterStackReader source(files, grid::DefaultVariableNames(), 0.5);
    ADD_FAILURE() << "opened";
  } catch (const IoError& e) {
    const std::string text = e.what();
    for (const char* part :
         {"CHELSA_tas_03_1981-2010_V.2.1.tif", "declares no scale and offset", "-scale 0.1 -offset -273.15"})
      EXPECT_NE(text.find(part), std::string::npos) << text;
  }
}

TEST(RasterStack, TwelveBandFilesNamedWithVar) {
  test::TempDir dir;
  std::vector<Cell> cells = exampleCells();
  const grid::VariableNames names = writeBandFiles(dir.file("bands"), cells);
  const auto source = grid::OpenGridSource({}, names, 0.5, 8192);
  expectCellsAreSites(*source, cells, {kTas, kPr, kRsds}, 1e-9);
  // Listed among the inputs as well, as the command line has them, they are
  // read as --var names them.
  const auto listed = grid::OpenGridSource({names[kTas], dir.file("bands/../bands/prec.TIF")}, names, 0.5, 8192);
  expectCellsAreSites(*listed, cells, {kTas, kPr, kRsds}, 1e-9);
}

TEST(RasterStack, GeoTiffsAreNotReadWithANetcdfFile) {
  grid::VariableNames names = grid::DefaultVariableNames();
  names[kPr] = "prec.tif";
  for (const std::vector<std::string>& inputs : {std::vector<std::string>{"in.nc"}, std::vector<std::string>{}}) {
    try {
      grid::OpenGridSource(inputs, inputs.empty() ? grid::DefaultVariableNames() : names, 0.5, 8192);
      ADD_FAILURE() << "opened";
    } catch (const IoError& e) {
      EXPECT_NE(std::string(e.what()).find(inputs.empty() ? "no climatology given" : "not with a NetCDF file"),
                std::string::npos)
          << e.what();
    }
  }
}

// --- Tiled stacks read in blocks -----------------------------------------------------

// A stack stored as global climatologies are, in tiles of 16 x 16 cells
// that the blocks of a run cut across: WorldClim files of tavg (float), prec
// (16-bit) and elev, with cells of sea in tavg and cells without elevation
// elsewhere, and the radiation as one 12-band file of doubles, its bands
// interleaved by cell. Every value differs from its neighbours'.
constexpr int kTiledRows = 37, kTiledCols = 45, kTile = 16;

void writeTiled(const std::string& path, int bands, GDALDataType type, double nodata,
                const std::function<double(int row, int col, int band)>& value) {
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
  const std::string bx = "BLOCKXSIZE=" + std::to_string(kTile), by = "BLOCKYSIZE=" + std::to_string(kTile);
  const char* options[] = {"TILED=YES", bx.c_str(), by.c_str(), "COMPRESS=DEFLATE", "INTERLEAVE=PIXEL", nullptr};
  GDALDataset* ds = driver->Create(path.c_str(), kTiledCols, kTiledRows, bands, type, const_cast<char**>(options));
  ASSERT_NE(ds, nullptr) << path;
  std::array<double, 6> t{-20.0, 0.5, 0.0, 60.0, 0.0, -0.5};
  ds->SetGeoTransform(t.data());
  OGRSpatialReference srs;
  srs.importFromEPSG(4326);
  ds->SetSpatialRef(&srs);
  for (int b = 1; b <= bands; ++b) {
    GDALRasterBand* band = ds->GetRasterBand(b);
    band->SetNoDataValue(nodata);
    std::vector<double> values;
    for (int r = 0; r < kTiledRows; ++r)
      for (int c = 0; c < kTiledCols; ++c) values.push_back(value(r, c, b));
    EXPECT_EQ(band->RasterIO(GF_Write, 0, 0, kTiledCols, kTiledRows, values.data(), kTiledCols, kTiledRows,
                             GDT_Float64, 0, 0),
              CE_None);
  }
  int bx0 = 0, by0 = 0;
  ds->GetRasterBand(1)->GetBlockSize(&bx0, &by0);
  EXPECT_EQ(bx0, kTile);
  EXPECT_EQ(by0, kTile);
  GDALClose(ds);
}

// The blocks a run may ask for, in the order it may ask for them.
struct BlockShape {
  const char* what;
  std::size_t rows, cols;
  bool backwards;
};

TEST(RasterStack, TiledStackReadInBlocksGivesTheValuesOfOneRead) {
  test::TempDir dir;
  GDALAllRegister();
  const std::string wc = dir.file("wc");
  fs::create_directories(wc);
  const auto isSea = [](int r, int c) { return (r * 7 + c * 11) % 9 == 0; };
  for (int m = 1; m <= 12; ++m) {
    writeTiled(wc + "/wc2.1_10m_tavg_" + monthText(m) + ".tif", 1, GDT_Float32, -3.4e38, [&](int r, int c, int) {
      return isSea(r, c) ? -3.4e38 : 30.0 - 0.73 * r + 0.011 * c - 0.5 * m;
    });
    writeTiled(wc + "/wc2.1_10m_prec_" + monthText(m) + ".tif", 1, GDT_Int16, -32768,
               [&](int r, int c, int) { return (r * 7 + c * 3 + m * 5) % 300; });
  }
  writeTiled(wc + "/wc2.1_10m_elev.tif", 1, GDT_Int16, -32768,
             [](int r, int c, int) { return r == 20 && c % 5 == 2 ? -32768 : r * 40 + c; });
  const std::string rsds = dir.file("rsds.tif");
  writeTiled(rsds, 12, GDT_Float64, -9999,
             [](int r, int c, int b) { return 150 + 3.0 * r + 0.125 * c + b + 1e-4 * (r * kTiledCols + c); });
  grid::VariableNames names = grid::DefaultVariableNames();
  names[kRsds] = rsds;

  const auto open = [&] { return grid::OpenGridSource({wc}, names, 0.5, 8192); };
  const auto whole = open();
  CellBlock all;
  whole->read(0, kTiledRows, 0, kTiledCols, all);
  // What one read gives is what the files hold.
  ASSERT_EQ(all.site.size(), std::size_t{kTiledRows * kTiledCols});
  const std::size_t probe = 33 * kTiledCols + 40;  // a cell of the last row of tiles
  ASSERT_TRUE(all.site[probe]);
  EXPECT_EQ(all.elev[probe], 33 * 40 + 40);
  EXPECT_EQ(all.series[kPr][probe * 12 + 11], (33 * 7 + 40 * 3 + 60) % 300);
  EXPECT_FALSE(all.site[20 * kTiledCols + 7]);  // no elevation
  EXPECT_FALSE(all.site[9 * kTiledCols + 0]);   // sea
  EXPECT_GT(std::count(all.site.begin(), all.site.end(), 1), kTiledRows * kTiledCols * 3 / 4);

  const BlockShape shapes[] = {
      {"rows of three", 3, kTiledCols, false},
      {"windows of 7 cells of a row", 1, 7, false},
      {"17 rows, across two rows of tiles", 17, kTiledCols, false},
      {"rows of five from the south", 5, kTiledCols, true},
  };
  for (const BlockShape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    const auto source = open();
    std::vector<std::array<std::size_t, 4>> blocks;  // row0, rows, col0, cols
    for (std::size_t r = 0; r < kTiledRows; r += shape.rows)
      for (std::size_t c = 0; c < kTiledCols; c += shape.cols)
        blocks.push_back({r, std::min(shape.rows, kTiledRows - r), c, std::min(shape.cols, kTiledCols - c)});
    if (shape.backwards) std::reverse(blocks.begin(), blocks.end());
    std::size_t differ = 0;
    for (const auto& [row0, rows, col0, cols] : blocks) {
      CellBlock block;
      source->read(row0, rows, col0, cols, block);
      for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < cols; ++c) {
          const std::size_t k = r * cols + c, g = (row0 + r) * kTiledCols + col0 + c;
          bool same = block.site[k] == all.site[g];
          if (same && all.site[g]) {
            same = block.elev[k] == all.elev[g];
            for (Input i : {kTas, kPr, kRsds})
              for (std::size_t m = 0; m < 12; ++m)
                same = same && block.series[i][k * 12 + m] == all.series[i][g * 12 + m];
          }
          if (!same && differ++ < 5) ADD_FAILURE() << "cell at row " << row0 + r << ", column " << col0 + c;
        }
    }
    EXPECT_EQ(differ, 0u);
  }
}

// --- Stacks that are not one climatology ---------------------------------------------

TEST(RasterStack, StacksThatAreNotOneGridFailNamingTheFiles) {
  struct Case {
    const char* name;
    std::function<void(const std::string& wc, std::vector<std::string>& inputs, grid::VariableNames& names)> spoil;
    std::vector<std::string> message;  // parts of the message, in any order
  };
  const auto rewrite = [](const std::string& file, Storage s) {
    fs::remove(file);
    writeTiff(file, {std::vector<double>(kRows * kCols, 10.0)}, s);
  };
  const Case cases[] = {
      {"a file of another grid",
       [&](const std::string& wc, auto&, auto&) {
         Storage shifted = floats(-3.4e38);
         shifted.transform[0] = 10.5;
         rewrite(wc + "/wc2.1_10m_prec_05.tif", shifted);
       },
       {"wc2.1_10m_prec_05.tif", "is not on the grid of", "wc2.1_10m_tavg_01.tif"}},
      {"a missing month",
       [](const std::string& wc, auto&, auto&) { fs::remove(wc + "/wc2.1_10m_tavg_07.tif"); },
       {"variable tavg", "no file of month 07"}},
      {"no mean temperature, nor the daily extremes it could be derived from",
       [](const std::string& wc, auto&, auto&) {
         for (int m = 1; m <= 12; ++m) {
           fs::remove(wc + "/wc2.1_10m_tavg_" + monthText(m) + ".tif");
           fs::remove(wc + "/wc2.1_10m_tmax_" + monthText(m) + ".tif");
         }
       },
       {"the mean temperature is required", "--var tas=FILE.tif"}},
      {"no elevation",
       [](const std::string& wc, auto&, auto&) { fs::remove(wc + "/wc2.1_10m_elev.tif"); },
       {"the elevation is required", "wc2.1_<res>_elev.tif"}},
      {"a projected grid",
       [&](const std::string& wc, auto&, auto&) {
         Storage mercator = floats(-3.4e38);
         mercator.epsg = 3857;
         rewrite(wc + "/wc2.1_10m_tavg_01.tif", mercator);
       },
       {"wc2.1_10m_tavg_01.tif", "projected grid", "EPSG:4326"}},
      {"the folder as written (the control: it opens)", [](const std::string&, auto&, auto&) {}, {}},
      {"a listed file of no published name",
       [&](const std::string& wc, std::vector<std::string>& inputs, auto&) {
         fs::copy_file(wc + "/wc2.1_10m_prec_03.tif", wc + "/../rain.tif");
         inputs.push_back(wc + "/../rain.tif");
       },
       {"rain.tif", "not a GeoTIFF of WorldClim 2.1", "--var KEY=FILE.tif"}},
      {"the same month twice",
       [&](const std::string& wc, std::vector<std::string>& inputs, auto&) {
         inputs.push_back(wc + "/wc2.1_10m_prec_03.tif");
       },
       {"wc2.1_10m_prec_03.tif", "holds variable prec of month 03"}},
      {"a 12-band file of 11 bands",
       [&](const std::string& wc, auto&, grid::VariableNames& names) {
         names[kHurs] = wc + "/../hurs.tif";
         writeTiff(names[kHurs], std::vector<std::vector<double>>(11, std::vector<double>(kRows * kCols, 50.0)),
                   floats(-3.4e38));
       },
       {"hurs.tif", "has 11 bands", "12, one per month"}},
      {"a 12-band file in units not of its input",
       [&](const std::string& wc, auto&, grid::VariableNames& names) {
         names[kHurs] = wc + "/../hurs.tif";
         Storage grams = floats(-3.4e38);
         grams.units = "g";
         writeTiff(names[kHurs], std::vector<std::vector<double>>(12, std::vector<double>(kRows * kCols, 50.0)), grams);
       },
       {"hurs.tif", "hurs band 1"}},
      {"an absolute maximum without its minimum",
       [&](const std::string& wc, auto&, grid::VariableNames& names) {
         names[kTxx] = wc + "/../txx.tif";
         writeTiff(names[kTxx], std::vector<std::vector<double>>(12, std::vector<double>(kRows * kCols, 30.0)),
                   floats(-3.4e38));
       },
       {"txx.tif", "given together or not at all"}},
      {"a variable name beside GeoTIFFs",
       [](const std::string&, auto&, grid::VariableNames& names) { names[kPr] = "precip"; },
       {"--var pr=precip names a variable", "--var pr=FILE.tif"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    std::vector<Cell> cells = exampleCells();
    writeWorldClim(dir.file("wc"), cells);
    std::vector<std::string> inputs{dir.file("wc")};
    grid::VariableNames names = grid::DefaultVariableNames();
    c.spoil(dir.file("wc"), inputs, names);
    if (c.message.empty()) {
      EXPECT_NO_THROW(RasterStackReader(inputs, names, 0.5));
      continue;
    }
    try {
      RasterStackReader reader(inputs, names, 0.5);
      ADD_FAILURE() << "opened";
    } catch (const IoError& e) {
      for (const std::string& part : c.message)
        EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
  }
}

// A value no climate holds fails naming the file, the cell and the month.
TEST(RasterStack, ValueOutsideItsRangeNamesFileCellAndMonth) {
  test::TempDir dir;
  std::vector<Cell> cells = exampleCells();
  writeWorldClim(dir.file("wc"), cells);
  std::vector<Cell> dry = cells;
  dry[1].record.MPR[4] = -5;  // Cairo in April
  writeTiff(dir.file("wc/wc2.1_10m_prec_04.tif"), {bandOf(dry, -3.4e38, [](const Cell& c) { return c.record.MPR[4]; })},
            floats(-3.4e38));
  RasterStackReader source({dir.file("wc")}, grid::DefaultVariableNames(), 0.5);
  CellBlock block;
  try {
    source.read(0, kRows, 0, kCols, block);
    ADD_FAILURE() << "read";
  } catch (const IoError& e) {
    const std::string text = e.what();
    for (const char* part : {"wc2.1_10m_prec_04.tif", "variable prec at lat 51.25, lon 10.75, month 4",
                            "(mark cells without data with the nodata value)"})
      EXPECT_NE(text.find(part), std::string::npos) << text;
  }
}

// --- A run -----------------------------------------------------------------------

TEST(RasterStack, RunWritesGeoTiffsOnTheInputGrid) {
  test::TempDir dir;
  std::vector<Cell> cells = exampleCells();
  // Cells of 10 minutes, a width no binary number holds: the maps must
  // repeat the input's transform, not one worked out again from the cells.
  constexpr double kTen = 1.0 / 6;
  const std::array<double, 6> tenMinutes{-180 + 7 * kTen, kTen, 0.0, 90 - 5 * kTen, 0.0, -kTen};
  writeWorldClim(dir.file("wc"), cells, tenMinutes);
  GridOptions o;
  o.input = dir.file("wc");
  o.output = dir.file("out.nc");
  o.geotiffDir = dir.file("maps");
  o.history = "test";
  const GridSummary summary = RunGrid(o);
  EXPECT_EQ(summary.sites, cells.size());
  EXPECT_EQ(summary.rows, kRows);
  EXPECT_EQ(summary.cols, kCols);
  EXPECT_TRUE(lists(summary.unusedVariables, "tmax (mean daily maximum; not an absolute extreme)"));
  // What a model lacks is told in the files a stack is made of.
  EXPECT_TRUE(lists(summary.entriesNotRun,
                    "Budyko: no relative humidity (hurs; looked for CHELSA_hurs_<MM>_1981-2010_V.2.1.tif; a 12-band "
                    "GeoTIFF may be named with --var KEY=FILE.tif): its maps hold no values"));
  GDALAllRegister();
  GDALDataset* map = static_cast<GDALDataset*>(GDALOpen(dir.file("maps/koeppen_modified.tif").c_str(), GA_ReadOnly));
  ASSERT_NE(map, nullptr);
  std::array<double, 6> t{};
  EXPECT_EQ(map->GetGeoTransform(t.data()), CE_None);
  EXPECT_EQ(t, tenMinutes);
  EXPECT_EQ(map->GetRasterXSize(), static_cast<int>(kCols));
  EXPECT_EQ(map->GetRasterYSize(), static_cast<int>(kRows));
  // The site cells hold a class, the others none.
  std::vector<std::uint8_t> codes(kRows * kCols);
  EXPECT_EQ(map->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, kCols, kRows, codes.data(), kCols, kRows, GDT_Byte, 0, 0),
            CE_None);
  GDALClose(map);
  for (std::size_t k = 0; k < codes.size(); ++k) {
    const bool site =
        std::any_of(cells.begin(), cells.end(), [&](const Cell& c) { return c.row * kCols + c.col == k; });
    EXPECT_EQ(codes[k] != 0, site) << k;
  }
}

}  // namespace
}  // namespace orvalis
