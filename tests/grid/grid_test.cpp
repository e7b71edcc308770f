// Grids against the sites they hold: a cell of a NetCDF climatology runs as
// the same site read from an input data file, whatever the units, threads
// and blocks; bad grids fail naming the file and leave no output.

#include <H5Apublic.h>
#include <H5Dpublic.h>
#include <H5Fpublic.h>
#include <H5Ppublic.h>
#include <H5Spublic.h>
#include <H5Tpublic.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netcdf.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "data/input_file.h"
#include "data/site_series.h"
#include "grid/grid_units.h"
#include "grid/netcdf_grid.h"
#include "run/compute_site.h"
#include "run/grid_run.h"
#include "run/outputs.h"
#include "run/state.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

namespace fs = std::filesystem;
using grid::Quantity;

// --- Writing test grids -----------------------------------------------------------

struct Var {
  std::string name, units;
  std::vector<std::string> dims;  // names of dimensions, in storage order
  std::vector<double> values;
  nc_type type = NC_DOUBLE;
  std::optional<double> fill;
  std::map<std::string, double> numbers;  // more numeric attributes
};

Var makeVar(std::string name, std::string units, std::vector<std::string> dims, std::vector<double> values = {}) {
  Var v;
  v.name = std::move(name);
  v.units = std::move(units);
  v.dims = std::move(dims);
  v.values = std::move(values);
  return v;
}

struct Grid {
  std::vector<std::pair<std::string, std::size_t>> dims{{"time", 12}};
  std::vector<double> lat, lon;
  std::vector<Var> vars;
  int format = NC_NETCDF4;     // or NC_64BIT_OFFSET, NC_64BIT_DATA (0: CDF-1)
  bool timeIsRecord = false;   // time the unlimited dimension (classic records)
  std::size_t headerRoom = 0;  // bytes left free after a classic header
  // A time coordinate of the dimension time, written when it has values.
  std::vector<double> time;
  std::string timeUnits, calendar;
};

void ok(int status) { ASSERT_EQ(status, NC_NOERR) << nc_strerror(status); }

void write(const std::string& path, const Grid& g) {
  int nc = -1;
  ok(nc_create(path.c_str(), g.format | NC_CLOBBER, &nc));
  std::map<std::string, int> dimIds;
  std::map<std::string, std::size_t> dimLens;
  auto dims = g.dims;
  dims.emplace_back("lat", g.lat.size());
  dims.emplace_back("lon", g.lon.size());
  for (const auto& [name, len] : dims) {
    dimLens[name] = len;
    ok(nc_def_dim(nc, name.c_str(), g.timeIsRecord && name == "time" ? NC_UNLIMITED : len, &dimIds[name]));
  }
  int latId, lonId;
  ok(nc_def_var(nc, "lat", NC_DOUBLE, 1, &dimIds["lat"], &latId));
  ok(nc_put_att_text(nc, latId, "units", 13, "degrees_north"));
  ok(nc_def_var(nc, "lon", NC_DOUBLE, 1, &dimIds["lon"], &lonId));
  ok(nc_put_att_text(nc, lonId, "units", 12, "degrees_east"));
  int timeId = -1;
  if (!g.time.empty()) {
    ok(nc_def_var(nc, "time", NC_DOUBLE, 1, &dimIds.at("time"), &timeId));
    if (!g.timeUnits.empty()) ok(nc_put_att_text(nc, timeId, "units", g.timeUnits.size(), g.timeUnits.data()));
    if (!g.calendar.empty()) ok(nc_put_att_text(nc, timeId, "calendar", g.calendar.size(), g.calendar.data()));
  }
  std::vector<int> ids;
  for (const Var& v : g.vars) {
    std::vector<int> d;
    for (const auto& n : v.dims) d.push_back(dimIds.at(n));
    int id;
    ok(nc_def_var(nc, v.name.c_str(), v.type, static_cast<int>(d.size()), d.data(), &id));
    if (!v.units.empty()) ok(nc_put_att_text(nc, id, "units", v.units.size(), v.units.data()));
    if (v.fill) ok(nc_put_att_double(nc, id, "_FillValue", v.type, 1, &*v.fill));
    for (const auto& [name, value] : v.numbers) ok(nc_put_att_double(nc, id, name.c_str(), NC_FLOAT, 1, &value));
    ids.push_back(id);
  }
  const bool classic = (g.format & NC_NETCDF4) == 0;
  ok(classic ? nc__enddef(nc, g.headerRoom, 4, 0, 4) : nc_enddef(nc));
  ok(nc_put_var_double(nc, latId, g.lat.data()));
  ok(nc_put_var_double(nc, lonId, g.lon.data()));
  if (timeId >= 0) ok(nc_put_var_double(nc, timeId, g.time.data()));
  for (std::size_t i = 0; i < g.vars.size(); ++i) {
    std::vector<std::size_t> start(g.vars[i].dims.size(), 0), count;
    for (const auto& n : g.vars[i].dims) count.push_back(dimLens.at(n));
    ok(nc_put_vara_double(nc, ids[i], start.data(), count.data(), g.vars[i].values.data()));
  }
  ok(nc_close(nc));
}

// Sets an attribute of a variable of a written file through netCDF.
template <class Put>
void putAttribute(const std::string& path, const std::string& variable, Put put) {
  int nc = -1, id = -1;
  ok(nc_open(path.c_str(), NC_WRITE, &nc));
  ok(nc_redef(nc));
  ok(nc_inq_varid(nc, variable.c_str(), &id));
  ok(put(nc, id));
  ok(nc_close(nc));
}

// Replaces an attribute of a dataset of a NetCDF-4 file through HDF5, as
// other writers than netCDF may leave it (netCDF itself refuses a
// _FillValue of another type than the variable's). A count of 0 is one
// value without dimensions, as netCDF writes text.
void putHdf5Attribute(const std::string& path, const char* dataset, const char* name, hid_t type, hsize_t count,
                      const void* values) {
  const hid_t file = H5Fopen(path.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
  ASSERT_GE(file, 0);
  const hid_t ds = H5Dopen2(file, dataset, H5P_DEFAULT);
  ASSERT_GE(ds, 0);
  if (H5Aexists(ds, name) > 0) H5Adelete(ds, name);
  const hid_t space = count == 0 ? H5Screate(H5S_SCALAR) : H5Screate_simple(1, &count, nullptr);
  const hid_t att = H5Acreate2(ds, name, type, space, H5P_DEFAULT, H5P_DEFAULT);
  ASSERT_GE(att, 0);
  EXPECT_GE(H5Awrite(att, type, values), 0);
  H5Aclose(att);
  H5Sclose(space);
  H5Dclose(ds);
  H5Fclose(file);
}

// A variable's values and the text of its attributes, as read back.
struct ReadBack {
  std::vector<double> values;
  std::map<std::string, std::string> text;
};
ReadBack read(const std::string& path, const std::string& name) {
  ReadBack r;
  int nc = -1, id = -1, natts = 0;
  EXPECT_EQ(nc_open(path.c_str(), NC_NOWRITE, &nc), NC_NOERR);
  EXPECT_EQ(nc_inq_varid(nc, name.c_str(), &id), NC_NOERR) << name;
  int dims[NC_MAX_VAR_DIMS], ndims = 0;
  nc_inq_var(nc, id, nullptr, nullptr, &ndims, dims, &natts);
  std::size_t n = 1;
  for (int d = 0; d < ndims; ++d) {
    std::size_t len;
    nc_inq_dimlen(nc, dims[d], &len);
    n *= len;
  }
  r.values.resize(n);
  nc_get_var_double(nc, id, r.values.data());
  for (int a = 0; a < natts; ++a) {
    char attName[NC_MAX_NAME + 1];
    nc_type type;
    std::size_t len;
    nc_inq_attname(nc, id, a, attName);
    nc_inq_att(nc, id, attName, &type, &len);
    if (type != NC_CHAR) continue;
    std::string text(len, '\0');
    nc_get_att_text(nc, id, attName, text.data());
    r.text[attName] = text;
  }
  nc_close(nc);
  return r;
}

// Every variable of a file with its values and attributes, the global
// attributes but history, as text: two files that run alike compare equal.
std::string dump(const std::string& path) {
  std::string out;
  int nc = -1, nvars = 0;
  EXPECT_EQ(nc_open(path.c_str(), NC_NOWRITE, &nc), NC_NOERR);
  nc_inq_nvars(nc, &nvars);
  char name[NC_MAX_NAME + 1];
  std::vector<std::string> names;
  for (int v = 0; v < nvars; ++v) {
    nc_inq_varname(nc, v, name);
    names.emplace_back(name);
  }
  nc_close(nc);
  for (const auto& n : names) {
    const ReadBack r = read(path, n);
    out += n + ":";
    for (const auto& [a, t] : r.text) out += " " + a + "=" + t;
    out.append(reinterpret_cast<const char*>(r.values.data()), r.values.size() * sizeof(double));
    out += "\n";
  }
  return out;
}

// --- The example sites as a grid ------------------------------------------------------

struct Site {
  SiteRecord record;
  DataFlags flags;
};

std::vector<Site> exampleSites() {
  std::vector<Site> sites;
  // Summit gives only temperatures; the grid of a site without a series
  // leaves that series out (AMissingOptionalSeriesIsNotProvided).
  for (const char* name : {"vienna", "manaus", "cairo", "capetown", "fairbanks", "pontianak"}) {
    Site s;
    ImportData import{};
    ReadInputDataFile(std::string(ORVALIS_EXAMPLES_DIR) + "/" + name + ".dat", s.record, s.flags, import);
    sites.push_back(s);
  }
  return sites;
}

// Site i on the diagonal cell (i, i) of an n x n grid at its latitude and
// longitude; every other cell is sea (the fill value). Series that any site
// lacks are left out of the grid. Temperatures in K and precipitation as a
// flux when asked, stored as float, to test the conversions.
Grid gridOf(const std::vector<Site>& sites, bool cfUnits) {
  const std::size_t n = sites.size();
  Grid g;
  for (const Site& s : sites) {
    g.lat.push_back(s.record.LAT);
    g.lon.push_back(s.record.LON);
  }
  const double fill = -9999;
  auto monthly = [&](const char* name, const char* units, Monthly SiteRecord::*series, double scale, double offset,
                     bool perDay) {
    Var v = makeVar(name, units, {"time", "lat", "lon"}, std::vector<double>(12 * n * n, fill));
    v.fill = fill;
    if (cfUnits) v.type = NC_FLOAT;
    for (int m = 1; m <= 12; ++m)
      for (std::size_t i = 0; i < n; ++i) {
        const double days = perDay ? grid::DaysInNormalMonth(m, grid::Calendar::Standard) : 1.0;
        v.values[(static_cast<std::size_t>(m - 1) * n + i) * n + i] =
            (sites[i].record.*series)[m] / days / scale - offset;
      }
    g.vars.push_back(v);
  };
  bool pr = true, abs = true, rad = true, rh = true;
  for (const Site& s : sites) {
    pr = pr && !notProvided(s.flags.PRECIPDATA);
    abs = abs && !notProvided(s.flags.ABSTEMPDATA);
    rad = rad && !notProvided(s.flags.RADDATA);
    rh = rh && !notProvided(s.flags.RHDATA);
  }
  if (cfUnits) monthly("tas", "K", &SiteRecord::MT, 1, -273.15, false);
  else monthly("tas", "degC", &SiteRecord::MT, 1, 0, false);
  if (pr && cfUnits) monthly("pr", "kg m-2 s-1", &SiteRecord::MPR, 86400, 0, true);
  else if (pr) monthly("pr", "mm", &SiteRecord::MPR, 1, 0, false);
  if (abs) {
    monthly("txx", "degC", &SiteRecord::MXT, 1, 0, false);
    monthly("tnn", "degC", &SiteRecord::MNT, 1, 0, false);
  }
  if (rad) monthly("rsds", cfUnits ? "W m-2" : "ly/day", &SiteRecord::MR, cfUnits ? 1 / 0.484583 : 1, 0, false);
  if (rh) monthly("hurs", "%", &SiteRecord::MRH, 1, 0, false);
  Var orog = makeVar("orog", "m", {"lat", "lon"}, std::vector<double>(n * n, fill));
  orog.fill = fill;
  for (std::size_t i = 0; i < n; ++i) orog.values[i * n + i] = sites[i].record.ELEV;
  g.vars.push_back(orog);
  return g;
}

// The fields of a site run as a site table runs it, with the flags of the
// grid (a series the grid lacks is not provided).
std::map<std::string, double> siteFields(Site s, const DataFlags& gridFlags) {
  SiteRecord site = s.record;
  CompleteSite(site, gridFlags);
  const SiteResult r = ComputeSite(site, gridFlags, kAllModels);
  std::map<std::string, double> fields;
  for (const OutputField& f : OutputFields()) {
    if (!HasValue(f, r)) {
      fields[f.name] = std::numeric_limits<double>::quiet_NaN();
    } else if (f.kind == OutputKind::Number) {
      fields[f.name] = static_cast<float>(f.number(r));
    } else {
      const auto texts = f.classes();
      fields[f.name] = static_cast<double>(std::find(texts.begin(), texts.end(), f.text(r)) - texts.begin() + 1);
    }
  }
  return fields;
}

GridSummary run(const std::string& in, const std::string& out, int jobs = 1, std::size_t blockCells = 8192) {
  GridOptions o;
  o.input = in;
  o.output = out;
  o.jobs = jobs;
  o.blockCells = blockCells;
  o.history = "test";
  return RunGrid(o);
}

// Runs the example sites as a grid and checks each diagonal cell against
// the site; numbers within relTol, classes exactly.
void expectCellsAreSites(bool cfUnits, double relTol) {
  test::TempDir dir;
  const auto sites = exampleSites();
  const Grid g = gridOf(sites, cfUnits);
  write(dir.file("in.nc"), g);
  const GridSummary summary = run(dir.file("in.nc"), dir.file("out.nc"));
  const std::size_t n = sites.size();
  EXPECT_EQ(summary.sites, n);
  DataFlags gridFlags;
  auto has = [&](const char* name) {
    return std::any_of(g.vars.begin(), g.vars.end(), [&](const Var& v) { return v.name == name; });
  };
  gridFlags.PRECIPDATA = has("pr") ? 0 : 1;
  gridFlags.ABSTEMPDATA = has("txx") ? 0 : 1;
  gridFlags.RADDATA = has("rsds") ? 0 : 1;
  gridFlags.RHDATA = has("hurs") ? 0 : 1;
  std::vector<std::map<std::string, double>> expected;
  for (const Site& s : sites) expected.push_back(siteFields(s, gridFlags));
  int classesChecked = 0;
  for (const OutputField* field : SelectedFields(kDefaultModels)) {
    const OutputField& f = *field;
    const ReadBack r = read(dir.file("out.nc"), f.name);
    ASSERT_EQ(r.values.size(), n * n);
    for (std::size_t i = 0; i < n; ++i) {
      const double want = expected[i][f.name], got = r.values[i * n + i];
      const bool fill = f.kind == OutputKind::Class ? got == 0 : got == grid::NumberFill();
      SCOPED_TRACE(std::string(f.name) + " at " + sites[i].record.SITENAME);
      if (std::isnan(want)) {
        EXPECT_TRUE(fill) << got;
      } else if (f.kind == OutputKind::Class) {
        EXPECT_EQ(got, want);
        ++classesChecked;
      } else {
        EXPECT_NEAR(got, want, relTol * std::max(1.0, std::fabs(want)));
      }
      // Sea is fill everywhere.
      const double sea = r.values[i * n + (i + 1) % n];
      EXPECT_EQ(sea, f.kind == OutputKind::Class ? 0.0 : grid::NumberFill());
    }
  }
  EXPECT_GT(classesChecked, 100);
}

TEST(Grid, CellsRunAsTheSitesTheyHold) { expectCellsAreSites(false, 0.0); }

TEST(Grid, KelvinAndFluxesInFloatGiveTheSameClasses) { expectCellsAreSites(true, 2e-4); }

// A one-row grid of a temperate site in every cell but those spoiled.
Grid temperateRow(std::size_t cols) {
  Grid g;
  g.lat = {48.25};
  for (std::size_t c = 0; c < cols; ++c) g.lon.push_back(10.0 + static_cast<double>(c));
  const double mt[12] = {-0.4, 1.2, 5.5, 10.4, 15.3, 18.4, 20.2, 19.7, 15.7, 10.1, 4.8, 1.1};
  const double pr[12] = {37.2, 39.4, 46.1, 51.7, 61.8, 70.2, 68.3, 57.9, 53.0, 40.2, 50.3, 43.5};
  Var tas = makeVar("tas", "degC", {"time", "lat", "lon"}), prv = makeVar("pr", "mm", {"time", "lat", "lon"});
  for (int m = 0; m < 12; ++m)
    for (std::size_t c = 0; c < cols; ++c) {
      tas.values.push_back(mt[m]);
      prv.values.push_back(pr[m]);
    }
  g.vars = {tas, prv, makeVar("orog", "m", {"lat", "lon"}, std::vector<double>(cols, 200.0))};
  return g;
}

std::vector<double> koeppen(const std::string& path) { return read(path, "koeppen_modified").values; }

TEST(Grid, MissingValuesMakeACellNoSite) {
  test::TempDir dir;
  Grid g = temperateRow(6);
  Var& tas = g.vars[0];
  Var& pr = g.vars[1];
  tas.type = pr.type = NC_FLOAT;
  // Fill values that a float cannot hold exactly, compared as stored.
  tas.fill = 1e20;
  tas.values[0 * 6 + 0] = 1e20;                                        // _FillValue in one month
  pr.numbers["missing_value"] = -99.99;
  pr.values[5 * 6 + 1] = -99.99;                                       // missing_value
  tas.values[7 * 6 + 2] = std::numeric_limits<double>::quiet_NaN();    // NaN
  pr.numbers["valid_max"] = 5000;
  pr.values[3 * 6 + 3] = 6000;                                         // outside valid_max
  write(dir.file("in.nc"), g);
  EXPECT_EQ(run(dir.file("in.nc"), dir.file("out.nc")).sites, 2u);
  const auto k = koeppen(dir.file("out.nc"));
  EXPECT_EQ(std::vector<double>(k.begin(), k.begin() + 4), std::vector<double>(4, 0.0));
  EXPECT_GT(k[4], 0);
  EXPECT_EQ(k[4], k[5]);
}

TEST(Grid, PackedValuesAreUnpacked) {
  test::TempDir dir;
  Grid plain = temperateRow(2);
  write(dir.file("plain.nc"), plain);
  Grid packed = plain;
  Var& tas = packed.vars[0];
  tas.type = NC_SHORT;
  tas.numbers = {{"scale_factor", 0.1}, {"add_offset", 10.0}};
  for (double& v : tas.values) v = std::round((v - 10.0) / 0.1);
  write(dir.file("packed.nc"), packed);
  run(dir.file("plain.nc"), dir.file("plain-out.nc"));
  run(dir.file("packed.nc"), dir.file("packed-out.nc"));
  EXPECT_EQ(read(dir.file("packed-out.nc"), "mean_temperature").values,
            read(dir.file("plain-out.nc"), "mean_temperature").values);
  EXPECT_EQ(koeppen(dir.file("packed-out.nc")), koeppen(dir.file("plain-out.nc")));
}

TEST(Grid, SouthernAndPolarCellsRun) {
  test::TempDir dir;
  Grid g = temperateRow(1);
  g.lat = {-48.25};
  write(dir.file("south.nc"), g);
  run(dir.file("south.nc"), dir.file("south-out.nc"));
  // The same months south of the equator are another season: the clear-sky
  // radiation estimated for January is that of summer there.
  Grid north = temperateRow(1);
  write(dir.file("north.nc"), north);
  run(dir.file("north.nc"), dir.file("north-out.nc"));
  EXPECT_NE(read(dir.file("south-out.nc"), "mean_radiation").values,
            read(dir.file("north-out.nc"), "mean_radiation").values);

  Grid polar = temperateRow(1);
  polar.lat = {89.75};
  for (double& v : polar.vars[0].values) v -= 40;
  write(dir.file("polar.nc"), polar);
  EXPECT_EQ(run(dir.file("polar.nc"), dir.file("polar-out.nc")).sites, 1u);
  const auto codes = read(dir.file("polar-out.nc"), "koeppen_modified");
  std::string meanings = codes.text.at("flag_meanings");
  ASSERT_GT(codes.values[0], 0);
  EXPECT_NE(meanings.find("EF"), std::string::npos);
  // EF is the last Koeppen class.
  EXPECT_EQ(codes.values[0], 31);
}

TEST(Grid, AMissingOptionalSeriesIsNotProvided) {
  test::TempDir dir;
  write(dir.file("in.nc"), temperateRow(2));  // no txx, tnn, rsds, hurs
  run(dir.file("in.nc"), dir.file("out.nc"));
  const auto rh = read(dir.file("out.nc"), "mean_relative_humidity").values;
  const auto rad = read(dir.file("out.nc"), "mean_radiation").values;
  const auto woodward = read(dir.file("out.nc"), "woodward_vegetation").values;
  EXPECT_EQ(rh[0], grid::NumberFill());
  EXPECT_EQ(woodward[0], 0);                       // Woodward needs the humidity
  EXPECT_GT(rad[0], 100);                          // clear-sky radiation estimated
  EXPECT_LT(rad[0], 1000);
  EXPECT_GT(koeppen(dir.file("out.nc"))[0], 0);
}

// Runs a grid that must fail; the message holds every part of what.
void expectFails(const std::string& in, const std::string& out, const std::vector<std::string>& what,
                 const grid::VariableNames& names = grid::DefaultVariableNames(),
                 std::optional<grid::Period> period = std::nullopt) {
  GridOptions o;
  o.input = in;
  o.output = out;
  o.names = names;
  o.period = period;
  try {
    RunGrid(o);
    ADD_FAILURE() << "no error";
  } catch (const IoError& e) {
    for (const auto& w : what) EXPECT_NE(std::string(e.what()).find(w), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(out));
  if (!fs::is_directory(fs::path(out).parent_path())) return;
  for (const auto& entry : fs::directory_iterator(fs::path(out).parent_path()))
    EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
}

TEST(Grid, BadGridsFailNamingFileAndVariable) {
  test::TempDir dir;
  const std::string out = dir.file("out.nc");
  {
    Grid g = temperateRow(2);
    g.vars.erase(g.vars.begin());
    write(dir.file("no-tas.nc"), g);
    expectFails(dir.file("no-tas.nc"), out, {"no-tas.nc", "mean temperature is required", "tas"});
  }
  {
    Grid g = temperateRow(2);
    g.vars.pop_back();
    write(dir.file("no-orog.nc"), g);
    expectFails(dir.file("no-orog.nc"), out, {"no-orog.nc", "elevation is required", "orog"});
  }
  {
    // A series of two years without a time coordinate cannot be placed in
    // months (it runs with one: MonthlySeries tests).
    Grid g = temperateRow(2);
    g.dims = {{"time", 24}};
    for (auto& v : g.vars)
      if (v.dims.size() == 3) v.values.resize(v.values.size() * 2, 1.0);
    write(dir.file("monthly.nc"), g);
    expectFails(dir.file("monthly.nc"), out,
                {"monthly.nc", "variable tas", "24 steps along time", "no time coordinate"});
  }
  {
    Grid g = temperateRow(2);
    g.vars[1].units = "inches";
    write(dir.file("inches.nc"), g);
    expectFails(dir.file("inches.nc"), out, {"inches.nc", "variable pr", "\"inches\""});
  }
  {
    Grid g = temperateRow(2);
    g.vars[0].values[6 * 2 + 1] = 350;  // degrees C: month 7 (step 6 of 2 cells), second cell
    write(dir.file("hot.nc"), g);
    expectFails(dir.file("hot.nc"), out, {"hot.nc", "variable tas at lat 48.25, lon 11, month 7", "350 degrees C"});
  }
  test::writeFile(dir.file("corrupt.nc"), "CDF\x01 this is not a grid");
  expectFails(dir.file("corrupt.nc"), dir.file("out2.nc"), {"corrupt.nc", "cannot open the grid as NetCDF"});
}

// The values of a cell are checked as ValidateSite checks any site from
// arrays, with the variable and the cell named; a cloudiness the grid does
// not give is not the grid's fault.
// Values that would be read wrong rather than refused: a _FillValue that is
// not one value of the variable's type marks no cell as missing (or the
// wrong ones), a scale_factor of 0 makes every value 0.
TEST(Grid, EncodingsThatCannotBeReadRightAreRefusedNamingTheVariable) {
  test::TempDir dir;
  Grid g = temperateRow(2);
  g.vars[0].type = NC_FLOAT;
  const float twoFills[2] = {-999.f, -998.f};
  const double doubleFill = -999.0;
  const char* stringFill[1] = {"-999"};
  const hid_t text = H5Tcopy(H5T_C_S1), string = H5Tcopy(H5T_C_S1);
  H5Tset_size(text, 4);
  H5Tset_size(string, H5T_VARIABLE);
  const float zero = 0.f, nan = std::numeric_limits<float>::quiet_NaN(), two[2] = {0.1f, 0.2f};
  const double inf = HUGE_VAL;
  // Written through HDF5 when hdf5Type is given, else through netCDF as
  // ncType.
  struct Case {
    const char* file;
    const char* attribute;
    hid_t hdf5Type;
    nc_type ncType;
    std::size_t count;
    const void* values;
    const char* message;
  };
  const Case cases[] = {
      {"fill-string.nc", "_FillValue", string, NC_NAT, 1, stringFill,
       "its _FillValue is of type string, the values of type float"},
      {"fill-text.nc", "_FillValue", text, NC_NAT, 0, "-999",
       "its _FillValue is of type char, the values of type float"},
      {"fill-double.nc", "_FillValue", H5T_NATIVE_DOUBLE, NC_NAT, 1, &doubleFill,
       "its _FillValue is of type double, the values of type float"},
      {"fill-two.nc", "_FillValue", H5T_NATIVE_FLOAT, NC_NAT, 2, twoFills, "its _FillValue is 2 values"},
      {"scale-zero.nc", "scale_factor", -1, NC_FLOAT, 1, &zero, "its scale_factor is 0"},
      {"scale-text.nc", "scale_factor", -1, NC_CHAR, 3, "0.1", "its scale_factor is not one finite number"},
      {"scale-two.nc", "scale_factor", -1, NC_FLOAT, 2, two, "its scale_factor is not one finite number"},
      {"scale-nan.nc", "scale_factor", -1, NC_FLOAT, 1, &nan, "its scale_factor is not one finite number"},
      {"offset-inf.nc", "add_offset", -1, NC_DOUBLE, 1, &inf, "its add_offset is not one finite number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir.file(c.file);
    write(path, g);
    if (c.hdf5Type >= 0)
      putHdf5Attribute(path, "tas", c.attribute, c.hdf5Type, c.count, c.values);
    else
      putAttribute(path, "tas",
                   [&](int nc, int id) { return nc_put_att(nc, id, c.attribute, c.ncType, c.count, c.values); });
    expectFails(path, dir.file("none.nc"), {path + ": variable tas (mean temperature): " + c.message});
  }
  H5Tclose(text);
  H5Tclose(string);
  // Untouched, the same grid runs.
  write(dir.file("plain.nc"), g);
  EXPECT_EQ(run(dir.file("plain.nc"), dir.file("out.nc")).sites, 2u);
}

// A classic file (CDF-1, CDF-2, CDF-5) whose end is lost reads as zeros in
// the library; the reader measures it against its header and refuses it.
TEST(Grid, ClassicFilesCutShortAreRefused) {
  test::TempDir dir;
  struct Layout {
    const char* name;
    bool records;
    bool oneRecordVariable;  // its records are not padded to 4 bytes
    std::size_t headerRoom;
  };
  const Layout layouts[] = {{"fixed", false, false, 0},
                            {"records", true, false, 0},
                            {"one-record", true, true, 0},
                            {"roomy", false, false, 64}};
  const std::pair<const char*, int> formats[] = {{"cdf1", 0}, {"cdf2", NC_64BIT_OFFSET}, {"cdf5", NC_64BIT_DATA}};
  for (const auto& [formatName, format] : formats)
    for (const Layout& layout : layouts) {
      const std::string name = std::string(formatName) + "-" + layout.name;
      SCOPED_TRACE(name);
      Grid g = temperateRow(3);
      g.format = format;
      g.timeIsRecord = layout.records;
      g.headerRoom = layout.headerRoom;
      if (layout.oneRecordVariable) {
        g.vars.erase(g.vars.begin() + 1);  // pr
        g.vars[0].type = NC_SHORT;         // 6 bytes a record
        for (double& v : g.vars[0].values) v = std::round(v);
      }
      const std::string whole = dir.file(name + ".nc");
      write(whole, g);
      const auto size = fs::file_size(whole);
      int nc = -1;
      ok(nc_open(whole.c_str(), NC_NOWRITE, &nc));
      // The library writes exactly what its header describes; the room left
      // after the header is the only slack.
      EXPECT_EQ(grid::netcdf::ClassicLeastLength(nc) + layout.headerRoom, size);
      nc_close(nc);
      EXPECT_EQ(run(whole, dir.file("out.nc")).sites, 3u);
      if (layout.headerRoom > 0) continue;
      // Cut in the values, then in the header.
      const std::string shorter = dir.file(name + "-cut.nc");
      for (std::uintmax_t cut : {std::uintmax_t{4}, std::uintmax_t{20}, size - 40}) {
        fs::copy_file(whole, shorter, fs::copy_options::overwrite_existing);
        fs::resize_file(shorter, size - cut);
        // The library reads some headers cut short as shorter headers; the
        // file is refused either way.
        if (cut < 40)
          expectFails(shorter, dir.file("none.nc"),
                      {shorter + ": the file is cut short: its header describes at least " + std::to_string(size) +
                       " bytes, the file has " + std::to_string(size - cut)});
        else
          expectFails(shorter, dir.file("none.nc"), {shorter + ": ", "cut short"});
      }
    }
}

// A classic header that declares more than its file holds is refused before
// the library reads it (netCDF-C 4.9 would allocate and read it all: a
// minute and gigabytes for a file of 1 KB).
TEST(Grid, ClassicHeadersDeclaringMoreThanTheirFileAreRefusedUnread) {
  test::TempDir dir;
  const std::string whole = dir.file("whole.nc");
  Grid g = temperateRow(3);
  g.format = 0;
  write(whole, g);
  const std::string bytes = test::readFile(whole);
  // The first "units": its name's length 4 bytes before it, its count 12
  // bytes after it (name padded to 8, then the type).
  const std::size_t units = bytes.find("units");
  ASSERT_NE(units, std::string::npos);
  const std::pair<const char*, std::size_t> patches[] = {{"attribute", units + 12}, {"name", units - 4}};
  for (const auto& [what, at] : patches) {
    SCOPED_TRACE(what);
    std::string spoiled = bytes;
    spoiled.replace(at, 4, "\x7f\xff\xff\xf0");
    const std::string path = dir.file(std::string(what) + ".nc");
    test::writeFile(path, spoiled);
    expectFails(path, dir.file("none.nc"),
                {path + ": cannot open the grid as NetCDF: its classic header is damaged or cut short"});
  }
}

// A classic header may name a coordinate with bytes that netCDF does not take
// as a name (found by the fuzzer): the output, which repeats the name, could
// not be written; the grid is refused naming it.
TEST(Grid, CoordinateNamesNetcdfDoesNotAllowAreRefused) {
  test::TempDir dir;
  const std::string whole = dir.file("whole.nc");
  Grid g = temperateRow(2);
  g.format = 0;
  write(whole, g);
  std::string bytes = test::readFile(whole);
  // "lat" names the dimension, then the variable.
  const std::size_t variable = bytes.find("lat", bytes.find("lat") + 3);
  ASSERT_NE(variable, std::string::npos);
  for (const char* name : {"l\xe1t", "l/t", "l\x01t"}) {
    bytes.replace(variable, 3, name);
    const std::string path = dir.file("name.nc");
    test::writeFile(path, bytes);
    expectFails(path, dir.file("none.nc"), {path + ": the coordinate \"l", "has a name that netCDF does not allow"});
  }
}

// HDF5 can keep a dataset's values in other files, which it then reads: a
// grid from anywhere could make the program read any file. Such a grid is
// refused before any value is read.
TEST(Grid, NetCdf4VariablesStoredInOtherFilesAreRefused) {
  test::TempDir dir;
  const std::string secret = dir.file("secret.txt"), path = dir.file("elsewhere.nc");
  test::writeFile(secret, std::string(48, 's'));
  const hid_t file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
  ASSERT_GE(file, 0);
  const hsize_t count = 12;
  const hid_t space = H5Screate_simple(1, &count, nullptr), creation = H5Pcreate(H5P_DATASET_CREATE);
  ASSERT_GE(H5Pset_external(creation, secret.c_str(), 0, 48), 0);
  const hid_t dataset = H5Dcreate2(file, "tas", H5T_NATIVE_FLOAT, space, H5P_DEFAULT, creation, H5P_DEFAULT);
  ASSERT_GE(dataset, 0);
  H5Dclose(dataset);
  H5Pclose(creation);
  H5Sclose(space);
  H5Fclose(file);
  expectFails(path, dir.file("none.nc"), {path + ": variable tas keeps its values in other files"});
}

TEST(Grid, SiteValuesNoClimateHoldsAreRefusedNamingTheCell) {
  test::TempDir dir;
  const std::string out = dir.file("out.nc");
  {
    Grid g = temperateRow(2);
    g.vars[2].values[1] = 9500;
    write(dir.file("high.nc"), g);
    expectFails(dir.file("high.nc"), out,
                {"high.nc: variable orog at lat 48.25, lon 11: the elevation 9500 m lies outside -500 to 9000 m (mark "
                 "cells without data with _FillValue)"});
  }
  {
    Grid g = temperateRow(2);
    g.vars.push_back(makeVar("cover", "%", {"lat", "lon"}, {40, 120}));
    grid::VariableNames names = grid::DefaultVariableNames();
    names[grid::kClt] = "cover";
    write(dir.file("cloudy.nc"), g);
    expectFails(dir.file("cloudy.nc"), out,
                {"variable cover at lat 48.25, lon 11: the cloudiness 1.2 (a fraction of the sky) lies outside 0 to 1"},
                names);
  }
  {
    Grid g = temperateRow(2);
    g.vars[1].values[0] = -3;       // precipitation of January, first cell
    g.vars[0].values[2 * 2] = 150;  // the mean temperature of March comes first: series go in the table's order
    write(dir.file("dry.nc"), g);
    expectFails(dir.file("dry.nc"), out, {"variable tas at lat 48.25, lon 10, month 3: the mean temperature 150"});
  }
}

TEST(Grid, VariableNamesAreTakenFromKeyNamePairs) {
  struct Case {
    const char* pair;
    const char* error;
  };
  const Case cases[] = {
      {"tas=tmean", ""},
      {"clt=cloud cover", ""},
      {"pr=a=b", ""},
      {"tas=", "write KEY=NAME, e.g. tas=tmean"},
      {"tas", "write KEY=NAME, e.g. tas=tmean"},
      {"temp=tmean", "unknown input \"temp\" (tas, txx, tnn, pr, rsds, hurs, orog, clt)"},
      {"lat=y", "unknown input \"lat\" (tas, txx, tnn, pr, rsds, hurs, orog, clt)"},
      {"=tmean", "unknown input \"\" (tas, txx, tnn, pr, rsds, hurs, orog, clt)"},
  };
  grid::VariableNames names = grid::DefaultVariableNames();
  EXPECT_EQ(names[grid::kTas], "tas");
  EXPECT_EQ(names[grid::kClt], "clt");
  for (const Case& c : cases) EXPECT_EQ(grid::SetVariableName(c.pair, names), c.error) << c.pair;
  grid::VariableNames expected = grid::DefaultVariableNames();
  expected[grid::kTas] = "tmean";
  expected[grid::kClt] = "cloud cover";
  expected[grid::kPr] = "a=b";
  EXPECT_EQ(names, expected);
}

TEST(Grid, CoordinatesAreKnownByTheirUnits) {
  for (const char* u : {"degrees_north", "degree_north", "Degrees_N", "degreeN"}) {
    EXPECT_TRUE(grid::IsUnitOf(Quantity::Latitude, u)) << u;
    EXPECT_FALSE(grid::IsUnitOf(Quantity::Longitude, u)) << u;
  }
  for (const char* u : {"degrees_east", "degree_E", "degreesE"})
    EXPECT_TRUE(grid::IsUnitOf(Quantity::Longitude, u)) << u;
  EXPECT_FALSE(grid::IsUnitOf(Quantity::Latitude, "degrees"));
  EXPECT_TRUE(grid::IsUnitOf(Quantity::Temperature, "K"));
}

TEST(Grid, RenamedVariablesAreRead) {
  test::TempDir dir;
  Grid g = temperateRow(2);
  g.vars[0].name = "tmean";
  write(dir.file("in.nc"), g);
  expectFails(dir.file("in.nc"), dir.file("out.nc"), {"no variable tas"});
  GridOptions o;
  o.input = dir.file("in.nc");
  o.output = dir.file("out.nc");
  o.names[grid::kTas] = "tmean";
  EXPECT_EQ(RunGrid(o).sites, 2u);
}

TEST(Grid, AnUnwritableOutputLeavesNothing) {
  test::TempDir dir;
  write(dir.file("in.nc"), temperateRow(2));
  expectFails(dir.file("in.nc"), dir.file("no/such/folder/out.nc"), {"no/such/folder/out.nc", "cannot create"});
  const std::string before = test::readFile(dir.file("in.nc"));
  GridOptions o;
  o.input = o.output = dir.file("in.nc");
  EXPECT_THROW(RunGrid(o), IoError);
  EXPECT_EQ(test::readFile(dir.file("in.nc")), before);
}

TEST(Grid, ThreadsAndBlocksDoNotChangeTheOutput) {
  test::TempDir dir;
  // Rows of mixed land and sea, with more rows than one band of chunks.
  Grid g;
  const std::size_t rows = 40, cols = 1800;
  for (std::size_t r = 0; r < rows; ++r) g.lat.push_back(70.0 - 3.5 * static_cast<double>(r));
  for (std::size_t c = 0; c < cols; ++c) g.lon.push_back(-180.0 + 0.2 * static_cast<double>(c));
  Var tas = makeVar("tas", "degC", {"time", "lat", "lon"}), pr = makeVar("pr", "mm", {"time", "lat", "lon"});
  tas.fill = pr.fill = -9999;
  for (int m = 0; m < 12; ++m)
    for (std::size_t r = 0; r < rows; ++r)
      for (std::size_t c = 0; c < cols; ++c) {
        const bool sea = (r * 7 + c / 50) % 8 != 0;  // mostly sea, to keep the test quick
        const double season = std::cos((m - 6.5) * M_PI / 6) * (g.lat[r] / 90.0) * 15;
        tas.values.push_back(sea ? -9999 : 28 - 0.4 * std::fabs(g.lat[r]) + season + 0.001 * static_cast<double>(c));
        pr.values.push_back(sea ? -9999 : 5 + static_cast<double>((c * 13 + r * 7 + static_cast<std::size_t>(m) * 29) % 250));
      }
  g.vars = {tas, pr, makeVar("orog", "m", {"lat", "lon"}, std::vector<double>(rows * cols, 300.0))};
  write(dir.file("in.nc"), g);
  run(dir.file("in.nc"), dir.file("one.nc"), 1, 8192);
  run(dir.file("in.nc"), dir.file("two.nc"), 2, 8192);
  run(dir.file("in.nc"), dir.file("row.nc"), 2, cols);     // a row at a time
  run(dir.file("in.nc"), dir.file("windows.nc"), 2, 700);  // windows of 700, 700 and 400 cells of a row
  run(dir.file("in.nc"), dir.file("all.nc"), 2, 1 << 24);  // the whole grid at once
  const std::string one = dump(dir.file("one.nc"));
  EXPECT_GT(one.size(), 1000000u);
  for (const char* other : {"two.nc", "row.nc", "windows.nc", "all.nc"}) EXPECT_EQ(dump(dir.file(other)), one) << other;
}

// A row longer than a chunk of the output (64 K cells) is written in
// pieces, and read in windows of a block: the same maps as at once.
TEST(Grid, LongRowsRunInWindows) {
  test::TempDir dir;
  const std::size_t cols = 70001;
  Grid g = temperateRow(cols);
  for (std::size_t c = 0; c < cols; ++c) g.lon[c] = -180.0 + 0.005 * static_cast<double>(c);
  // Sea with land in every 997th cell and the last.
  for (Var& v : g.vars) {
    for (std::size_t i = 0; i < v.values.size(); ++i)
      if (i % cols % 997 != 0 && i % cols != cols - 1) v.values[i] = -999;
    v.fill = -999;
  }
  write(dir.file("in.nc"), g);
  EXPECT_EQ(run(dir.file("in.nc"), dir.file("windows.nc"), 2, 8192).sites, cols / 997 + 2);
  run(dir.file("in.nc"), dir.file("whole.nc"), 1, 1 << 24);
  EXPECT_EQ(dump(dir.file("windows.nc")), dump(dir.file("whole.nc")));
  const auto k = koeppen(dir.file("windows.nc"));
  ASSERT_EQ(k.size(), cols);
  EXPECT_GT(k[cols - 1], 0);
  EXPECT_GT(k[997 * 70], 0);
  EXPECT_EQ(k[997 * 70 + 1], 0);
}

#ifdef ORVALIS_CLI
// Memory is bounded by the block, not by the length of a row: orvalis-cli
// on one row of 10^7 cells, 1,000 of them land, in a process of its own
// whose peak resident memory the system reports (README states the bound).
TEST(Grid, MemoryDoesNotGrowWithTheLengthOfARow) {
  test::TempDir dir;
  constexpr std::size_t kCols = 10000000, kPiece = 1000000;
  constexpr long kBoundKiB = 400 * 1024;
  const std::string in = dir.file("row.nc"), out = dir.file("out.nc"), err = dir.file("err.txt");
  {
    // Written a piece at a time, chunked as a climatology of one row would
    // be, mostly fill values.
    int nc = -1, time, lat, lon, latId, lonId, ids[3];
    ok(nc_create(in.c_str(), NC_NETCDF4 | NC_CLOBBER, &nc));
    ok(nc_def_dim(nc, "time", 12, &time));
    ok(nc_def_dim(nc, "lat", 1, &lat));
    ok(nc_def_dim(nc, "lon", kCols, &lon));
    ok(nc_def_var(nc, "lat", NC_DOUBLE, 1, &lat, &latId));
    ok(nc_put_att_text(nc, latId, "units", 13, "degrees_north"));
    ok(nc_def_var(nc, "lon", NC_DOUBLE, 1, &lon, &lonId));
    ok(nc_put_att_text(nc, lonId, "units", 12, "degrees_east"));
    const char* names[3] = {"tas", "pr", "orog"};
    const char* units[3] = {"degC", "mm", "m"};
    const float fill = -999.f;
    for (int v = 0; v < 3; ++v) {
      const int dims3[3] = {time, lat, lon}, dims2[2] = {lat, lon};
      ok(nc_def_var(nc, names[v], NC_FLOAT, v < 2 ? 3 : 2, v < 2 ? dims3 : dims2, &ids[v]));
      const std::size_t chunks3[3] = {12, 1, 8192}, chunks2[2] = {1, 8192};
      ok(nc_def_var_chunking(nc, ids[v], NC_CHUNKED, v < 2 ? chunks3 : chunks2));
      ok(nc_def_var_deflate(nc, ids[v], 1, 1, 1));
      ok(nc_put_att_text(nc, ids[v], "units", std::strlen(units[v]), units[v]));
      ok(nc_put_att_float(nc, ids[v], "_FillValue", NC_FLOAT, 1, &fill));
    }
    ok(nc_enddef(nc));
    const double lat0 = 48.25;
    ok(nc_put_var_double(nc, latId, &lat0));
    const double mt[12] = {-0.4, 1.2, 5.5, 10.4, 15.3, 18.4, 20.2, 19.7, 15.7, 10.1, 4.8, 1.1};
    std::vector<double> lons(kPiece);
    std::vector<float> values(12 * kPiece);
    for (std::size_t c0 = 0; c0 < kCols; c0 += kPiece) {
      for (std::size_t c = 0; c < kPiece; ++c) lons[c] = -180.0 + 3.6e-5 * static_cast<double>(c0 + c);
      const std::size_t start1[1] = {c0}, count1[1] = {kPiece};
      ok(nc_put_vara_double(nc, lonId, start1, count1, lons.data()));
      for (int v = 0; v < 3; ++v) {
        const std::size_t months = v < 2 ? 12 : 1;
        for (std::size_t t = 0; t < months; ++t)
          for (std::size_t c = 0; c < kPiece; ++c)
            values[t * kPiece + c] = (c0 + c) % 10000 != 0 ? fill
                                     : v == 0              ? static_cast<float>(mt[t])
                                     : v == 1              ? 50.f
                                                           : 200.f;
        const std::size_t start3[3] = {0, 0, c0}, count3[3] = {12, 1, kPiece};
        const std::size_t start2[2] = {0, c0}, count2[2] = {1, kPiece};
        ok(nc_put_vara_float(nc, ids[v], v < 2 ? start3 : start2, v < 2 ? count3 : count2, values.data()));
      }
    }
    ok(nc_close(nc));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args{ORVALIS_CLI, "grid", in, "-o", out, "-j", "1"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, ORVALIS_CLI, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << test::readFile(err);
  EXPECT_NE(test::readFile(err).find("1000 of 10000000 cells run as sites (1 x 10000000)"), std::string::npos)
      << test::readFile(err);
  EXPECT_LT(usage.ru_maxrss, kBoundKiB) << "peak resident memory in KiB";
  const auto k = koeppen(out);
  ASSERT_EQ(k.size(), kCols);
  EXPECT_GT(k[9990000], 0);
  EXPECT_EQ(k[9990001], 0);
}
#endif

TEST(Grid, ClassVariablesCarryTheirFlags) {
  test::TempDir dir;
  write(dir.file("in.nc"), temperateRow(1));
  run(dir.file("in.nc"), dir.file("out.nc"));
  const ReadBack k = read(dir.file("out.nc"), "holdridge_life_zone");
  EXPECT_EQ(k.text.at("long_name"), "Holdridge life zone (vegetation type)");
  const std::string& meanings = k.text.at("flag_meanings");
  EXPECT_EQ(meanings.find_first_of(",()'-"), std::string::npos) << meanings;
  EXPECT_NE(meanings.find("Dry_Tundra"), std::string::npos);
  const ReadBack pet = read(dir.file("out.nc"), "thornthwaite_pet");
  EXPECT_EQ(pet.text.at("units"), "mm");
}

// --- Monthly time series ----------------------------------------------------------

// Days from 1970-01-01 to a date of the Gregorian calendar (H. Hinnant's
// days_from_civil), to write time coordinates as CRU TS does.
long civilDay(int y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

// Monthly steps on the 16th of each month of years first..last, in days
// since 1900-1-1 of the Gregorian calendar.
void setMonthlyTime(Grid& g, int first, int last) {
  g.time.clear();
  for (int y = first; y <= last; ++y)
    for (int m = 1; m <= 12; ++m) g.time.push_back(static_cast<double>(civilDay(y, m, 16) - civilDay(1900, 1, 1)));
  g.dims = {{"time", g.time.size()}};
  g.timeUnits = "days since 1900-1-1";
  g.calendar = "gregorian";
}

std::string globalText(const std::string& path, const char* name) {
  int nc = -1;
  std::size_t len = 0;
  EXPECT_EQ(nc_open(path.c_str(), NC_NOWRITE, &nc), NC_NOERR);
  std::string text;
  if (nc_inq_attlen(nc, NC_GLOBAL, name, &len) == NC_NOERR) {
    text.resize(len);
    nc_get_att_text(nc, NC_GLOBAL, name, text.data());
  }
  nc_close(nc);
  return text;
}

GridSummary runSeries(const std::string& in, const std::string& out, std::optional<grid::Period> period,
                      const grid::VariableNames& names = grid::DefaultVariableNames()) {
  GridOptions o;
  o.input = in;
  o.output = out;
  o.names = names;
  o.period = period;
  o.history = "test";
  return RunGrid(o);
}

// Checks each diagonal cell of out against the site expected there, run with
// the grid's flags: classes exactly, numbers as floats hold them.
void expectDiagonalIs(const std::string& out, const std::vector<Site>& expectedSites, const DataFlags& gridFlags) {
  const std::size_t n = expectedSites.size();
  int classesChecked = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto want = siteFields(expectedSites[i], gridFlags);
    for (const OutputField* field : SelectedFields(kDefaultModels)) {
      const ReadBack r = read(out, field->name);
      ASSERT_EQ(r.values.size(), n * n);
      const double expected = want.at(field->name), got = r.values[i * n + i];
      SCOPED_TRACE(std::string(field->name) + " at " + expectedSites[i].record.SITENAME);
      if (std::isnan(expected)) continue;
      if (field->kind == OutputKind::Class) {
        EXPECT_EQ(got, expected);
        ++classesChecked;
      } else {
        EXPECT_NEAR(got, expected, 1e-5 * std::max(1.0, std::fabs(expected)));
      }
    }
  }
  EXPECT_GT(classesChecked, 50);
}

// The example sites as a CRU TS-like series (tmp in degC, pre in mm/month,
// a gregorian time axis) of 2001-2003, each year departing from the sites'
// normals: 2001 far warmer and drier, so that a period that took it in would
// change classes.
TEST(MonthlySeries, NormalsAreTheMeansOfTheYearsOfThePeriod) {
  test::TempDir dir;
  const std::vector<Site> sites = exampleSites();
  const std::size_t n = sites.size();
  const double warmer[3] = {9.0, -1.25, 2.0};  // degrees C, 2001 to 2003
  const double wetter[3] = {0.2, 0.5, 1.75};   // times the normal precipitation
  Grid g;
  for (const Site& s : sites) {
    g.lat.push_back(s.record.LAT);
    g.lon.push_back(s.record.LON);
  }
  setMonthlyTime(g, 2001, 2003);
  const double fill = -9999;
  Var tmp = makeVar("tmp", "degC", {"time", "lat", "lon"}, std::vector<double>(36 * n * n, fill));
  Var pre = makeVar("pre", "mm/month", {"time", "lat", "lon"}, tmp.values);
  Var orog = makeVar("orog", "m", {"lat", "lon"}, std::vector<double>(n * n, fill));
  tmp.fill = pre.fill = orog.fill = fill;
  for (std::size_t y = 0; y < 3; ++y)
    for (int m = 1; m <= 12; ++m)
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = ((y * 12 + static_cast<std::size_t>(m - 1)) * n + i) * n + i;
        tmp.values[at] = sites[i].record.MT[m] + warmer[y];
        pre.values[at] = sites[i].record.MPR[m] * wetter[y];
      }
  for (std::size_t i = 0; i < n; ++i) orog.values[i * n + i] = sites[i].record.ELEV;
  g.vars = {tmp, pre, orog};
  write(dir.file("cru.nc"), g);

  // The sites whose normals are the means of years [from, 2003), as a site
  // table would give them.
  auto sitesOfMeans = [&](std::size_t from) {
    std::vector<Site> expected = sites;
    for (std::size_t i = 0; i < n; ++i)
      for (int m = 1; m <= 12; ++m) {
        double t = 0, p = 0;
        for (std::size_t y = from; y < 3; ++y) {
          const std::size_t at = ((y * 12 + static_cast<std::size_t>(m - 1)) * n + i) * n + i;
          t += tmp.values[at];
          p += pre.values[at];
        }
        expected[i].record.MT[m] = t / static_cast<double>(3 - from);
        expected[i].record.MPR[m] = p / static_cast<double>(3 - from);
      }
    return expected;
  };
  DataFlags flags;
  flags.ABSTEMPDATA = flags.RADDATA = flags.RHDATA = 1;
  grid::VariableNames names = grid::DefaultVariableNames();
  names[kTas] = "tmp";
  names[kPr] = "pre";

  EXPECT_EQ(runSeries(dir.file("cru.nc"), dir.file("period.nc"), grid::Period{2002, 2003}, names).sites, n);
  expectDiagonalIs(dir.file("period.nc"), sitesOfMeans(1), flags);
  EXPECT_EQ(globalText(dir.file("period.nc"), "normals_period"), "2002-2003");

  EXPECT_EQ(runSeries(dir.file("cru.nc"), dir.file("all.nc"), std::nullopt, names).sites, n);
  expectDiagonalIs(dir.file("all.nc"), sitesOfMeans(0), flags);
  EXPECT_EQ(globalText(dir.file("all.nc"), "normals_period"), "2001-2003");
  // 2001 is far enough off for the two periods to give other classes.
  EXPECT_NE(koeppen(dir.file("period.nc")), koeppen(dir.file("all.nc")));
}

// A grid of 12 normals records no period, and a period asked for on it is
// an error rather than an option silently ignored.
TEST(MonthlySeries, NormalsRecordNoPeriodAndRefuseOne) {
  test::TempDir dir;
  write(dir.file("in.nc"), temperateRow(1));
  run(dir.file("in.nc"), dir.file("plain.nc"));
  EXPECT_EQ(globalText(dir.file("plain.nc"), "normals_period"), "");
  try {
    runSeries(dir.file("in.nc"), dir.file("out.nc"), grid::Period{2002, 2003});
    ADD_FAILURE() << "a period on normals ran";
  } catch (const IoError& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("in.nc: --period reduces a monthly time series to its normals"));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.nc")));
}

// Years that repeat the normals give the very output of the normals, in
// kelvin stored as float too: the means are converted as the normals are.
TEST(MonthlySeries, YearsOfTheSameValuesGiveTheOutputOfTheirNormals) {
  test::TempDir dir;
  Grid normals = temperateRow(2);
  normals.vars[0].type = normals.vars[1].type = NC_FLOAT;
  normals.vars[0].units = "K";
  for (double& t : normals.vars[0].values) t += 273.15;
  write(dir.file("normals.nc"), normals);
  Grid series = normals;
  setMonthlyTime(series, 1991, 1993);
  for (std::size_t k : {0u, 1u}) {
    const std::vector<double> year = series.vars[k].values;
    for (int y = 1; y < 3; ++y) series.vars[k].values.insert(series.vars[k].values.end(), year.begin(), year.end());
  }
  write(dir.file("series.nc"), series);
  run(dir.file("normals.nc"), dir.file("normals-out.nc"));
  runSeries(dir.file("series.nc"), dir.file("series-out.nc"), std::nullopt);
  EXPECT_EQ(dump(dir.file("series-out.nc")), dump(dir.file("normals-out.nc")));
  EXPECT_EQ(globalText(dir.file("series-out.nc"), "normals_period"), "1991-1993");
}

// A precipitation rate is summed over the days of each month of each year in
// the file's calendar: a uniform 1e-5 kg m-2 s-1 (0.864 mm a day) over
// 2003-2004 gives 0.864 mm times the mean days of those years.
TEST(MonthlySeries, RatesAreSummedOverTheDaysOfTheirMonthInTheFilesCalendar) {
  struct Case {
    const char* calendar;
    int februaryOf2004;  // and every other month as the Gregorian calendar has it, or 30
    double yearDays;     // the mean of 2003 and 2004
  };
  const Case cases[] = {
      {"360_day", 30, 360},
      {"noleap", 28, 365},
      {"365_day", 28, 365},
      {"gregorian", 29, 365.5},
      {"proleptic_gregorian", 29, 365.5},
      {"all_leap", 29, 366},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.calendar);
    test::TempDir dir;
    Grid g = temperateRow(1);
    g.dims = {{"time", 24}};
    g.timeUnits = "days since 2003-01-01";
    g.calendar = c.calendar;
    static constexpr int kCommon[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    double start = 0;
    for (int y = 2003; y <= 2004; ++y)
      for (int m = 1; m <= 12; ++m) {
        g.time.push_back(start + 14.5);  // mid-month
        int days = c.februaryOf2004 == 30 ? 30 : kCommon[m - 1];
        if (m == 2 && c.februaryOf2004 == 29 && (y == 2004 || std::string(c.calendar) == "all_leap")) days = 29;
        start += days;
      }
    Var& tas = g.vars[0];
    Var& pr = g.vars[1];
    tas.values.insert(tas.values.end(), tas.values.begin(), tas.values.end());
    pr.units = "kg m-2 s-1";
    pr.values.assign(24, 1e-5);
    write(dir.file("in.nc"), g);
    EXPECT_EQ(runSeries(dir.file("in.nc"), dir.file("out.nc"), std::nullopt).sites, 1u);
    EXPECT_NEAR(read(dir.file("out.nc"), "annual_precipitation").values[0], 0.864 * c.yearDays, 1e-3);
    EXPECT_EQ(globalText(dir.file("out.nc"), "normals_period"), "2003-2004");
  }
}

// A missing value in a step of the period makes its cell no site; one in a
// step outside the period does not matter.
TEST(MonthlySeries, OnlyMissingValuesInThePeriodMakeACellNoSite) {
  test::TempDir dir;
  Grid g = temperateRow(3);
  setMonthlyTime(g, 2001, 2003);
  for (std::size_t k : {0u, 1u}) {
    std::vector<double>& v = g.vars[k].values;
    const std::vector<double> year = v;
    v.clear();
    for (int y = 0; y < 3; ++y) v.insert(v.end(), year.begin(), year.end());
  }
  const double fill = -9999;
  g.vars[0].fill = g.vars[1].fill = fill;
  g.vars[0].values[(0 * 12 + 4) * 3 + 0] = fill;   // tas, 2001-05, first cell: outside the period
  g.vars[1].values[(2 * 12 + 11) * 3 + 1] = fill;  // pr, 2003-12, second cell: in it
  write(dir.file("in.nc"), g);
  EXPECT_EQ(runSeries(dir.file("in.nc"), dir.file("out.nc"), grid::Period{2002, 2003}).sites, 2u);
  const auto k = koeppen(dir.file("out.nc"));
  EXPECT_GT(k[0], 0);
  EXPECT_EQ(k[1], 0);
  EXPECT_EQ(k[2], k[0]);
  // Every year holds the same normals as the grid of normals.
  write(dir.file("normals.nc"), temperateRow(3));
  run(dir.file("normals.nc"), dir.file("normals-out.nc"));
  EXPECT_EQ(k[0], koeppen(dir.file("normals-out.nc"))[0]);
}

#ifdef ORVALIS_CLI
// Writes a series of years 1001 on of a row of cols cells, each 1000th a
// temperate site, the rest fill values, chunked a year (or, daily, a month)
// and the row at a time: monthly, or daily in a 360-day calendar.
void writeLongSeries(const std::string& path, std::size_t cols, std::size_t years, bool daily = false) {
  const std::size_t steps = daily ? 360 : 12;  // a year's
  int nc = -1, time, lat, lon, timeId, latId, lonId, ids[3];
  ok(nc_create(path.c_str(), NC_NETCDF4 | NC_CLOBBER, &nc));
  ok(nc_def_dim(nc, "time", steps * years, &time));
  ok(nc_def_dim(nc, "lat", 1, &lat));
  ok(nc_def_dim(nc, "lon", cols, &lon));
  ok(nc_def_var(nc, "time", NC_DOUBLE, 1, &time, &timeId));
  ok(nc_put_att_text(nc, timeId, "units", 19, "days since 1001-1-1"));
  ok(nc_put_att_text(nc, timeId, "calendar", 7, "360_day"));
  ok(nc_def_var(nc, "lat", NC_DOUBLE, 1, &lat, &latId));
  ok(nc_put_att_text(nc, latId, "units", 13, "degrees_north"));
  ok(nc_def_var(nc, "lon", NC_DOUBLE, 1, &lon, &lonId));
  ok(nc_put_att_text(nc, lonId, "units", 12, "degrees_east"));
  const char* names[3] = {"tas", "pr", "orog"};
  const char* units[3] = {"degC", "mm", "m"};
  const float fill = -999.f;
  for (int v = 0; v < 3; ++v) {
    const int dims3[3] = {time, lat, lon}, dims2[2] = {lat, lon};
    ok(nc_def_var(nc, names[v], NC_FLOAT, v < 2 ? 3 : 2, v < 2 ? dims3 : dims2, &ids[v]));
    const std::size_t chunks3[3] = {daily ? 30u : 12u, 1, cols}, chunks2[2] = {1, cols};
    ok(nc_def_var_chunking(nc, ids[v], NC_CHUNKED, v < 2 ? chunks3 : chunks2));
    ok(nc_def_var_deflate(nc, ids[v], 1, 1, 1));
    ok(nc_put_att_text(nc, ids[v], "units", std::strlen(units[v]), units[v]));
    ok(nc_put_att_float(nc, ids[v], "_FillValue", NC_FLOAT, 1, &fill));
  }
  ok(nc_enddef(nc));
  std::vector<double> days(steps * years), lons(cols);
  for (std::size_t t = 0; t < days.size(); ++t) days[t] = daily ? static_cast<double>(t) + 0.5 : 30.0 * static_cast<double>(t) + 15;
  for (std::size_t c = 0; c < cols; ++c) lons[c] = 0.01 * static_cast<double>(c);
  const double lat0 = 48.25;
  ok(nc_put_var_double(nc, timeId, days.data()));
  ok(nc_put_var_double(nc, latId, &lat0));
  ok(nc_put_var_double(nc, lonId, lons.data()));
  const double mt[12] = {-0.4, 1.2, 5.5, 10.4, 15.3, 18.4, 20.2, 19.7, 15.7, 10.1, 4.8, 1.1};
  std::vector<float> values(steps * cols);
  // 50 mm a month, in a day's share when daily.
  const float pr = 50.f / static_cast<float>(steps / 12);
  for (int v = 0; v < 3; ++v) {
    const std::size_t n = v < 2 ? steps : 1;
    for (std::size_t t = 0; t < n; ++t)
      for (std::size_t c = 0; c < cols; ++c)
        values[t * cols + c] =
            c % 1000 != 0 ? fill : v == 0 ? static_cast<float>(mt[t * 12 / steps]) : v == 1 ? pr : 200.f;
    for (std::size_t y = 0; y < (v < 2 ? years : 1); ++y) {
      const std::size_t start3[3] = {steps * y, 0, 0}, count3[3] = {steps, 1, cols};
      const std::size_t start2[2] = {0, 0}, count2[2] = {1, cols};
      ok(nc_put_vara_float(nc, ids[v], v < 2 ? start3 : start2, v < 2 ? count3 : count2, values.data()));
    }
  }
  ok(nc_close(nc));
}

// Runs the command line's grid on in into out; its peak resident memory in
// KiB, or -1 when it failed. The peak of a child started by posix_spawn
// takes in this process's own, so only a difference between two runs says
// what the child needed.
long gridPeakKiB(const std::string& in, const std::string& out, const std::string& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args{ORVALIS_CLI, "grid", in, "-o", out, "-j", "1"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, ORVALIS_CLI, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  if (spawned != 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return usage.ru_maxrss;
}

// A block of cells holds the sums of each month whatever the years: 500
// years of a row of 8192 cells, which read at once would take some 390 MB
// as doubles, take no more memory than 5 years.
TEST(MonthlySeries, MemoryDoesNotGrowWithTheYearsOfASeries) {
  test::TempDir dir;
  constexpr std::size_t kCols = 8192;
  constexpr long kGrowthKiB = 64 * 1024;
  writeLongSeries(dir.file("short.nc"), kCols, 5);
  writeLongSeries(dir.file("long.nc"), kCols, 500);
  const long shortPeak = gridPeakKiB(dir.file("short.nc"), dir.file("short-out.nc"), dir.file("short-err.txt"));
  const long longPeak = gridPeakKiB(dir.file("long.nc"), dir.file("long-out.nc"), dir.file("long-err.txt"));
  ASSERT_GT(shortPeak, 0) << test::readFile(dir.file("short-err.txt"));
  ASSERT_GT(longPeak, 0) << test::readFile(dir.file("long-err.txt"));
  EXPECT_NE(test::readFile(dir.file("long-err.txt")).find("9 of 8192 cells run as sites (1 x 8192)"), std::string::npos)
      << test::readFile(dir.file("long-err.txt"));
  EXPECT_LT(longPeak, shortPeak + kGrowthKiB) << "peak resident memory in KiB, 5 years " << shortPeak;
  EXPECT_EQ(globalText(dir.file("long-out.nc"), "normals_period"), "1001-1500");
  EXPECT_GT(koeppen(dir.file("long-out.nc"))[1000], 0);
  EXPECT_EQ(koeppen(dir.file("long-out.nc")), koeppen(dir.file("short-out.nc")));
}

// Days are reduced as they are read, a month at a time: 10 years of days of
// a row of 8192 cells, which read at once would take some 240 MB a variable
// as doubles, take no more memory than one year.
TEST(DailySeries, MemoryDoesNotGrowWithTheYearsOfASeries) {
  test::TempDir dir;
  constexpr std::size_t kCols = 8192;
  constexpr long kGrowthKiB = 64 * 1024;
  writeLongSeries(dir.file("short.nc"), kCols, 1, true);
  writeLongSeries(dir.file("long.nc"), kCols, 10, true);
  const long shortPeak = gridPeakKiB(dir.file("short.nc"), dir.file("short-out.nc"), dir.file("short-err.txt"));
  const long longPeak = gridPeakKiB(dir.file("long.nc"), dir.file("long-out.nc"), dir.file("long-err.txt"));
  ASSERT_GT(shortPeak, 0) << test::readFile(dir.file("short-err.txt"));
  ASSERT_GT(longPeak, 0) << test::readFile(dir.file("long-err.txt"));
  EXPECT_NE(test::readFile(dir.file("long-err.txt")).find("9 of 8192 cells run as sites (1 x 8192)"), std::string::npos)
      << test::readFile(dir.file("long-err.txt"));
  EXPECT_LT(longPeak, shortPeak + kGrowthKiB) << "peak resident memory in KiB, 1 year " << shortPeak;
  EXPECT_EQ(globalText(dir.file("long-out.nc"), "normals_period"), "1001-1010");
  EXPECT_GT(koeppen(dir.file("long-out.nc"))[1000], 0);
  EXPECT_EQ(koeppen(dir.file("long-out.nc")), koeppen(dir.file("short-out.nc")));
}
#endif  // ORVALIS_CLI

TEST(MonthlySeries, SeriesThatGiveNoNormalsFailNamingFileVariableAndMonth) {
  test::TempDir dir;
  const std::string out = dir.file("out.nc");
  // Two cells, three years 2001-2003 of the temperate normals.
  auto series = [] {
    Grid g = temperateRow(2);
    setMonthlyTime(g, 2001, 2003);
    for (std::size_t k : {0u, 1u}) {
      const std::vector<double> year = g.vars[k].values;
      for (int y = 1; y < 3; ++y) g.vars[k].values.insert(g.vars[k].values.end(), year.begin(), year.end());
    }
    return g;
  };
  const grid::VariableNames names = grid::DefaultVariableNames();
  {
    // 2002-05 left out: 35 steps.
    Grid g = series();
    const std::size_t step = 12 + 4;
    g.time.erase(g.time.begin() + step);
    g.dims = {{"time", 35}};
    for (std::size_t k : {0u, 1u})
      g.vars[k].values.erase(g.vars[k].values.begin() + step * 2, g.vars[k].values.begin() + step * 2 + 2);
    write(dir.file("gap.nc"), g);
    expectFails(dir.file("gap.nc"), out, {"gap.nc", "variable tas", "2002-05"}, names, grid::Period{2002, 2003});
    // Without a period, the complete years are 2001 and 2003.
    EXPECT_NO_THROW(runSeries(dir.file("gap.nc"), out, std::nullopt));
    EXPECT_EQ(globalText(out, "normals_period"), "2001-2003 (its 2 complete years)");
    fs::remove(out);
  }
  write(dir.file("cru.nc"), series());
  expectFails(dir.file("cru.nc"), out, {"cru.nc", "variable tas", "1990-01"}, names, grid::Period{1990, 2001});
  expectFails(dir.file("cru.nc"), out, {"cru.nc", "variable tas", "2004-01"}, names, grid::Period{2003, 2004});
  {
    Grid g = series();
    g.timeUnits = "months since 2001-01-01";
    write(dir.file("months.nc"), g);
    expectFails(dir.file("months.nc"), out, {"months.nc", "variable tas", "36 steps along time", "months since"});
  }
  {
    Grid g = series();
    g.timeUnits = "";
    write(dir.file("no-units.nc"), g);
    expectFails(dir.file("no-units.nc"), out, {"no-units.nc", "variable tas", "time", "has no units"});
  }
  {
    Grid g = series();
    g.time.clear();
    write(dir.file("no-time.nc"), g);
    expectFails(dir.file("no-time.nc"), out, {"no-time.nc", "variable tas", "no time coordinate"});
  }
  {
    // A year of days but 10 April (the 100th day of a noleap year).
    Grid g = series();
    g.time.clear();
    for (int d = 0; d < 365; ++d)
      if (d != 99) g.time.push_back(d + 0.5);
    g.timeUnits = "days since 2001-01-01";
    g.calendar = "noleap";
    g.dims = {{"time", 364}};
    for (std::size_t k : {0u, 1u}) g.vars[k].values.assign(364 * 2, k == 0 ? 10.0 : 2.0);
    write(dir.file("daily.nc"), g);
    expectFails(dir.file("daily.nc"), out, {"daily.nc", "variable tas", "2001-04 has 29 of its 30 days"});
  }
  {
    Grid g = series();
    g.calendar = "lunar";
    write(dir.file("lunar.nc"), g);
    expectFails(dir.file("lunar.nc"), out, {"lunar.nc", "lunar"});
  }
}

}  // namespace
}  // namespace orvalis
