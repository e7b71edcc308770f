// The outputs of a grid run together: the NetCDF maps, the GeoTIFFs with
// their legends and the pictures appear all at once or not at all, none may
// replace the input or another output, and none is written through a link.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netcdf.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "run/grid_run.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;
using ::testing::HasSubstr;

// Fails the test with netCDF's own message for any status other than NC_NOERR.
void ok(int status) { ASSERT_EQ(status, NC_NOERR) << nc_strerror(status); }

// Two rows of two temperate cells: the smallest grid a GeoTIFF takes.
void writeTemperateGrid(const std::string& path) {
  const double mt[12] = {-0.4, 1.2, 5.5, 10.4, 15.3, 18.4, 20.2, 19.7, 15.7, 10.1, 4.8, 1.1};
  const double pr[12] = {37.2, 39.4, 46.1, 51.7, 61.8, 70.2, 68.3, 57.9, 53.0, 40.2, 50.3, 43.5};
  // Every id starts at -1, so a definition that failed leaves an id no netCDF call takes.
  int nc = -1, time = -1, lat = -1, lon = -1, latVar = -1, lonVar = -1, tas = -1, prVar = -1, orog = -1;
  // NC_CLOBBER replaces any in.nc already there, so each row starts from a newly written grid.
  ok(nc_create(path.c_str(), NC_NETCDF4 | NC_CLOBBER, &nc));
  ok(nc_def_dim(nc, "time", 12, &time));
  ok(nc_def_dim(nc, "lat", 2, &lat));
  ok(nc_def_dim(nc, "lon", 2, &lon));
  ok(nc_def_var(nc, "lat", NC_DOUBLE, 1, &lat, &latVar));
  // The length 13 counts the characters of "degrees_north" with no terminating NUL; the units are
  // what mark lat and lon as coordinates.
  ok(nc_put_att_text(nc, latVar, "units", 13, "degrees_north"));
  ok(nc_def_var(nc, "lon", NC_DOUBLE, 1, &lon, &lonVar));
  ok(nc_put_att_text(nc, lonVar, "units", 12, "degrees_east"));
  // Storage order is time, lat, lon, so month m of cell (r, c) sits at (m * 2 + r) * 2 + c.
  const int series[3] = {time, lat, lon}, surface[2] = {lat, lon};
  ok(nc_def_var(nc, "tas", NC_DOUBLE, 3, series, &tas));
  ok(nc_put_att_text(nc, tas, "units", 4, "degC"));
  ok(nc_def_var(nc, "pr", NC_DOUBLE, 3, series, &prVar));
  ok(nc_put_att_text(nc, prVar, "units", 2, "mm"));
  ok(nc_def_var(nc, "orog", NC_DOUBLE, 2, surface, &orog));
  ok(nc_put_att_text(nc, orog, "units", 1, "m"));
  // Values can be written only after leaving define mode.
  ok(nc_enddef(nc));
  const double lats[2] = {48.25, 48.75}, lons[2] = {10.0, 10.5}, heights[4] = {200, 200, 200, 200};
  std::vector<double> t, p;
  // Month outer and cell inner matches that order: 12 x 4 = 48 values per series, all four cells
  // alike in each month.
  for (int m = 0; m < 12; ++m)
    for (int cell = 0; cell < 4; ++cell) {
      t.push_back(mt[m]);
      p.push_back(pr[m]);
    }
  ok(nc_put_var_double(nc, latVar, lats));
  ok(nc_put_var_double(nc, lonVar, lons));
  ok(nc_put_var_double(nc, tas, t.data()));
  ok(nc_put_var_double(nc, prVar, p.data()));
  ok(nc_put_var_double(nc, orog, heights));
  ok(nc_close(nc));
}

// Every file under the current folder, with its folder.
std::vector<std::string> filesHere() {
  std::vector<std::string> names;
  // symlink_status keeps a link listed as a file and not followed, so planted links appear in the
  // listing.
  for (const auto& e : fs::recursive_directory_iterator("."))
    if (!fs::is_directory(e.symlink_status())) names.push_back(e.path().lexically_relative(".").string());
  // Sorted so that two listings compare equal whatever order the iterator gives.
  std::sort(names.begin(), names.end());
  return names;
}

// Looks at the link itself, not at what it names.
bool isLink(const std::string& path) { return fs::is_symlink(fs::symlink_status(path)); }

// Every draw callback returns these bytes, and a written picture must hold exactly them.
const std::string kPng = "\x89PNG picture";

TEST(GridOutputs, NoOutputReplacesAnInputAnotherOutputOrWhatALinkNames) {
  struct Row {
    const char* what;
    // Runs after the defaults are set and before the listing is taken, so anything it creates
    // counts as already there.
    std::function<void(GridOptions&)> set;  // after the default: in.nc into out.nc, GeoTIFFs in maps
    // The text the IoError message must contain; nullptr means the run must succeed.
    const char* error;                      // nothing: the run succeeds
  };
  const Row rows[] = {
      {"a picture over the input grid",
       [](GridOptions& o) {
         o.maps = {{"koeppen_modified", "in.nc"}};
       },
       "in.nc: the map image would replace the input grid"},
      {"a picture over a GeoTIFF",
       [](GridOptions& o) {
         o.maps = {{"koeppen_modified", "maps/holdridge_life_zone.tif"}};
       },
       "maps/holdridge_life_zone.tif: the map image and the GeoTIFF are the same file"},
      {"a picture over a legend",
       [](GridOptions& o) {
         // The same file as the legend, spelled with a leading "./", must still be recognized.
         o.maps = {{"koeppen_modified", "./maps/koeppen_modified.csv"}};
       },
       "the map image and the legend maps/koeppen_modified.csv are the same file"},
      {"two pictures in one file",
       [](GridOptions& o) {
         // Two maps naming one picture must be refused before either is drawn.
         o.maps = {{"koeppen_modified", "k.png"}, {"holdridge_life_zone", "k.png"}};
       },
       "k.png: the map image and the map image are the same file"},
      {"a picture over the output",
       [](GridOptions& o) {
         o.maps = {{"koeppen_modified", "out.nc"}};
       },
       "out.nc: the map image and the output grid are the same file"},
      {"the output over the input in another spelling", [](GridOptions& o) { o.output = "maps/../in.nc"; },
       "maps/../in.nc: the output grid would replace the input grid in.nc"},
      {"a link planted among the GeoTIFFs",
       [](GridOptions&) { fs::create_symlink("../victim.txt", "maps/koeppen_modified.tif"); },
       "maps/koeppen_modified.tif: is a symbolic link"},
      {"a link planted among the legends", [](GridOptions&) { fs::create_symlink("../victim.txt", "maps/biome.csv"); },
       "maps/biome.csv: is a symbolic link"},
      {"a link planted at a GeoTIFF's class names",
       [](GridOptions&) { fs::create_symlink("../victim.txt", "maps/biome.tif.aux.xml"); },
       "maps/biome.tif.aux.xml: is a symbolic link"},
      {"a folder at the output", [](GridOptions&) { fs::create_directory("out.nc"); },
       "out.nc: is a folder; the output grid must be a file"},
      {"a link at the picture",
       [](GridOptions& o) {
         fs::create_symlink("victim.txt", "k.png");
         o.maps = {{"koeppen_modified", "k.png"}};
       },
       nullptr},
      {"a link at the output", [](GridOptions&) { fs::create_symlink("victim.txt", "out.nc"); }, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row runs in a fresh TempDir, and the relative names below resolve inside it.
    TempDir dir;
    writeTemperateGrid("in.nc");
    // Kept so that the input can be compared byte for byte at the end.
    const std::string input = readFile("in.nc");
    writeFile("victim.txt", "what a link names");
    fs::create_directory("maps");
    GridOptions o;
    o.input = "in.nc";
    o.output = "out.nc";
    o.geotiffDir = "maps";
    row.set(o);
    // The files present before the run; a refusal must leave exactly these.
    const std::vector<std::string> before = filesHere();
    // Counts draw calls; a refused run must not have drawn anything.
    int drawn = 0;
    try {
      // The empty second argument gives no stop check. The comma expression increments drawn and
      // then yields kPng.
      RunGrid(o, {}, [&](const std::string&, const std::string&) { return ++drawn, kPng; });
      // Reaching this line with an expected error means a refusal did not happen.
      EXPECT_EQ(row.error, nullptr) << "the run succeeded";
      EXPECT_FALSE(isLink(o.output));
      for (const auto& [variable, png] : o.maps) {
        EXPECT_FALSE(isLink(png));
        EXPECT_EQ(readFile(png), kPng);
      }
      // The GeoTIFF's class-names file, written next to it on success.
      EXPECT_TRUE(fs::exists("maps/koeppen_modified.tif.aux.xml"));
    } catch (const IoError& e) {
      ASSERT_NE(row.error, nullptr) << e.what();
      EXPECT_THAT(e.what(), HasSubstr(row.error));
      // Refused before any work: not even a temporary file was created.
      EXPECT_EQ(filesHere(), before);  // refused before any work
      EXPECT_EQ(drawn, 0);
    }
    EXPECT_EQ(readFile("in.nc"), input);
    EXPECT_EQ(readFile("victim.txt"), "what a link names");
  }
}

// A step that fails after the NetCDF file is whole, or a stop, leaves none of
// the outputs, and an earlier run's output as it was.
TEST(GridOutputs, AFailedOrStoppedRunLeavesNoOutput) {
  struct Row {
    const char* what;
    // Stands in for the picture step; it may throw or plant a link while the run is working.
    std::function<std::string()> draw;  // the picture step
    bool stop;
  };
  const Row rows[] = {
      {"the picture fails", []() -> std::string { throw IoError("k.png: cannot draw"); }, false},
      {"a link planted among the legends while the run works",
       [] {
         // Planted after the checks made before work began; the run must still refuse it when
         // placing its outputs, and the link itself stays.
         fs::create_symlink("../victim.txt", "maps/koeppen_modified.csv");
         return kPng;
       },
       false},
      {"a stop", [] { return kPng; }, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    writeTemperateGrid("in.nc");
    writeFile("victim.txt", "what a link names");
    fs::create_directory("maps");
    GridOptions o;
    o.input = "in.nc";
    o.output = "out.nc";
    o.geotiffDir = "maps";
    o.maps = {{"koeppen_modified", "k.png"}};
    // Only this row has an earlier output, which must survive the failed run unchanged.
    if (row.what == std::string("the picture fails")) writeFile("out.nc", "an earlier run's output");
    const auto draw = [&](const std::string&, const std::string&) { return row.draw(); };
    if (row.stop) {
      // A stop check that always answers yes makes RunGrid return with stopped set instead of
      // throwing.
      EXPECT_TRUE(RunGrid(
                      o, [] { return true; }, draw)
                      .stopped);
    } else {
      EXPECT_THROW(RunGrid(o, {}, draw), IoError);
    }
    // The expected listing, kept sorted. Folders are not listed, so an empty maps adds nothing,
    // and no picture or GeoTIFF may remain.
    std::vector<std::string> expected{"in.nc", "victim.txt"};
    if (row.what == std::string("the picture fails")) expected.insert(expected.begin() + 1, "out.nc");
    if (row.what != std::string("the picture fails") && !row.stop)
      expected.insert(expected.begin() + 1, "maps/koeppen_modified.csv");
    EXPECT_EQ(filesHere(), expected);
    // Only the picture-failure row has out.nc, and it must still hold the earlier run's text.
    if (fs::exists("out.nc")) {
      EXPECT_EQ(readFile("out.nc"), "an earlier run's output");
    }
    EXPECT_EQ(readFile("victim.txt"), "what a link names");
  }
}

// A run killed in the GeoTIFF step leaves temporary files only; the next run
// into those folders removes them and leaves its own outputs whole.
TEST(GridOutputs, TheNextRunRemovesTheTemporaryFilesOfAKilledOne) {
  TempDir dir;
  writeTemperateGrid("in.nc");
  fs::create_directory("maps");
  // The child exits at once and is reaped, so its pid belongs to a process that no longer runs,
  // like a killed run's.
  const pid_t killed = ::fork();
  if (killed == 0) ::_exit(0);
  ::waitpid(killed, nullptr, 0);
  const std::string pid = std::to_string(killed);
  // Partial names built from that pid cover the output grid, a GeoTIFF, its .aux.xml and a name
  // ending in .tif.
  const std::vector<std::string> leftovers = {
      "out.nc.partial-" + pid + "-a1B2c3", "maps/biome.tif.partial-" + pid + "-d4E5f6",
      "maps/biome.tif.partial-" + pid + "-d4E5f6.aux.xml", "maps/biome.tif.partial-" + pid + ".tif"};
  for (const std::string& name : leftovers) writeFile(name, "half a file");
  GridOptions o;
  o.input = "in.nc";
  o.output = "out.nc";
  o.geotiffDir = "maps";
  // All four cells of the 2 x 2 grid run as sites despite the leftovers.
  EXPECT_EQ(RunGrid(o).sites, 4u);
  // No name containing ".partial-" may remain anywhere under the folder.
  for (const std::string& name : filesHere()) EXPECT_EQ(name.find(".partial-"), std::string::npos) << name;
  EXPECT_TRUE(fs::exists("maps/biome.tif"));
  EXPECT_TRUE(fs::exists("maps/biome.csv"));
}

}  // namespace
}  // namespace orvalis
