// Source presets against the sites they hold: a small grid written with
// each source's names and units (CRU TS, TerraClimate, ERA5, CMIP6) gives,
// cell by cell, the classes of the same normals typed into a site; inputs
// derived from the mean daily extremes and the vapour pressure, and the
// mean daily extremes taken as absolute ones only when asked.

#include "grid/presets.h"

#include <gtest/gtest.h>
#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/constants.h"
#include "core/errors.h"
#include "data/input_file.h"
#include "data/site_series.h"
#include "grid/derived.h"
#include "grid/grid_units.h"
#include "grid/netcdf_grid.h"
#include "run/compute_site.h"
#include "run/grid_run.h"
#include "run/outputs.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

// --- Sites and the grids that hold them --------------------------------------------

struct Site {
  SiteRecord record;
  DataFlags flags;
};

// Two example sites with every series: a temperate one and a hot desert.
std::vector<Site> exampleSites() {
  std::vector<Site> sites;
  for (const char* name : {"vienna", "cairo"}) {
    Site s;
    ImportData import{};
    ReadInputDataFile(std::string(ORVALIS_EXAMPLES_DIR) + "/" + name + ".dat", s.record, s.flags, import);
    sites.push_back(s);
  }
  return sites;
}

// A variable of a test grid: its name and units, and its value at a site in
// a month (1..12; 0 for a map).
struct Var {
  std::string name, units;
  bool map = false;
  std::function<double(const SiteRecord&, int month)> value;
};

Var series(std::string name, std::string units, std::function<double(const SiteRecord&, int)> value) {
  return {std::move(name), std::move(units), false, std::move(value)};
}
Var map(std::string name, std::string units, std::function<double(const SiteRecord&, int)> value) {
  return {std::move(name), std::move(units), true, std::move(value)};
}

void ok(int status) { ASSERT_EQ(status, NC_NOERR) << nc_strerror(status); }

// Site i on the diagonal cell (i, i) of an n x n grid at its latitude and
// longitude; every other cell is sea (the fill value).
void writeGrid(const std::string& path, const std::vector<Site>& sites, const std::vector<Var>& vars,
               const std::map<std::string, std::string>& globals = {}) {
  const std::size_t n = sites.size();
  const double fill = -9999;
  int nc = -1, time = -1, lat = -1, lon = -1, latId = -1, lonId = -1;
  ok(nc_create(path.c_str(), NC_NETCDF4 | NC_CLOBBER, &nc));
  ok(nc_def_dim(nc, "time", 12, &time));
  ok(nc_def_dim(nc, "lat", n, &lat));
  ok(nc_def_dim(nc, "lon", n, &lon));
  ok(nc_def_var(nc, "lat", NC_DOUBLE, 1, &lat, &latId));
  ok(nc_put_att_text(nc, latId, "units", 13, "degrees_north"));
  ok(nc_def_var(nc, "lon", NC_DOUBLE, 1, &lon, &lonId));
  ok(nc_put_att_text(nc, lonId, "units", 12, "degrees_east"));
  for (const auto& [name, text] : globals) ok(nc_put_att_text(nc, NC_GLOBAL, name.c_str(), text.size(), text.data()));
  std::vector<int> ids;
  for (const Var& v : vars) {
    const int seriesDims[3] = {time, lat, lon}, mapDims[2] = {lat, lon};
    int id = -1;
    ok(nc_def_var(nc, v.name.c_str(), NC_DOUBLE, v.map ? 2 : 3, v.map ? mapDims : seriesDims, &id));
    if (!v.units.empty()) ok(nc_put_att_text(nc, id, "units", v.units.size(), v.units.data()));
    ok(nc_put_att_double(nc, id, "_FillValue", NC_DOUBLE, 1, &fill));
    ids.push_back(id);
  }
  ok(nc_enddef(nc));
  std::vector<double> lats, lons;
  for (const Site& s : sites) {
    lats.push_back(s.record.LAT);
    lons.push_back(s.record.LON);
  }
  ok(nc_put_var_double(nc, latId, lats.data()));
  ok(nc_put_var_double(nc, lonId, lons.data()));
  for (std::size_t k = 0; k < vars.size(); ++k) {
    const std::size_t months = vars[k].map ? 1 : 12;
    std::vector<double> values(months * n * n, fill);
    for (std::size_t m = 0; m < months; ++m)
      for (std::size_t i = 0; i < n; ++i)
        values[(m * n + i) * n + i] = vars[k].value(sites[i].record, vars[k].map ? 0 : static_cast<int>(m) + 1);
    ok(nc_put_var_double(nc, ids[k], values.data()));
  }
  ok(nc_close(nc));
}

struct ReadBack {
  std::vector<double> values;
  std::map<std::string, std::string> text;
};

ReadBack read(const std::string& path, const std::string& name) {
  ReadBack r;
  int nc = -1, id = -1, natts = 0, ndims = 0;
  EXPECT_EQ(nc_open(path.c_str(), NC_NOWRITE, &nc), NC_NOERR);
  const bool global = name.empty();
  if (global) {
    id = NC_GLOBAL;
    nc_inq_natts(nc, &natts);
  } else {
    EXPECT_EQ(nc_inq_varid(nc, name.c_str(), &id), NC_NOERR) << name;
    int dims[NC_MAX_VAR_DIMS];
    nc_inq_var(nc, id, nullptr, nullptr, &ndims, dims, &natts);
    std::size_t count = 1;
    for (int d = 0; d < ndims; ++d) {
      std::size_t len = 0;
      nc_inq_dimlen(nc, dims[d], &len);
      count *= len;
    }
    r.values.resize(count);
    nc_get_var_double(nc, id, r.values.data());
  }
  for (int a = 0; a < natts; ++a) {
    char attName[NC_MAX_NAME + 1];
    nc_type type;
    std::size_t len = 0;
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

std::string global(const std::string& path, const std::string& name) {
  const auto text = read(path, "").text;
  const auto at = text.find(name);
  return at == text.end() ? std::string() : at->second;
}

// The fields of a site run as a site table runs it, with the flags of the
// grid.
std::map<std::string, double> siteFields(SiteRecord site, const DataFlags& flags) {
  CompleteSite(site, flags);
  const SiteResult r = ComputeSite(site, flags, kAllModels);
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

// Each diagonal cell of out against its site: classes exactly, numbers as
// floats hold them; a field the site has no value for is the fill value.
void expectCellsAre(const std::string& out, const std::vector<SiteRecord>& sites, const DataFlags& flags) {
  const std::size_t n = sites.size();
  int classesChecked = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto want = siteFields(sites[i], flags);
    for (const OutputField* field : SelectedFields(kDefaultModels)) {
      const ReadBack r = read(out, field->name);
      ASSERT_EQ(r.values.size(), n * n);
      const double expected = want.at(field->name), got = r.values[i * n + i];
      SCOPED_TRACE(std::string(field->name) + " at " + sites[i].SITENAME);
      if (std::isnan(expected)) {
        EXPECT_TRUE(field->kind == OutputKind::Class ? got == 0 : got == grid::NumberFill()) << got;
      } else if (field->kind == OutputKind::Class) {
        EXPECT_EQ(got, expected);
        ++classesChecked;
      } else {
        EXPECT_NEAR(got, expected, 1e-5 * std::max(1.0, std::fabs(expected)));
      }
    }
  }
  EXPECT_GT(classesChecked, 20);
}

// The saturation vapour pressure of FAO-56 eq. 11, in kPa, to write vapour
// pressures that give a site's humidity back.
double saturation(double t) { return 0.6108 * std::exp(17.27 * t / (t + 237.3)); }

double kelvin(double c) { return c + 273.15; }

// --- Presets ----------------------------------------------------------------------

struct PresetCase {
  const char* name;
  std::string source;  // --source; empty: chosen from the file
  bool extremesFromMeans;
  std::map<std::string, std::string> globals;
  std::vector<Var> vars;
  // The site as the grid gives it: what it lacks, what is derived.
  std::function<void(SiteRecord&, DataFlags&)> expected;
  const char* preset;       // source_preset
  const char* basis;        // in the reading told to the user
  const char* derivations;  // in derived_inputs ("" none)
};

std::vector<PresetCase> presetCases() {
  const auto orog = map("orog", "m", [](const SiteRecord& s, int) { return s.ELEV; });
  const auto cloud60 = [](SiteRecord& s) { s.CLOUD = 0.6; };
  return {
      {"CRU TS by its variables: hurs from vap in hPa, cld in percentage",
       "",
       false,
       {},
       {series("tmp", "degrees Celsius", [](const SiteRecord& s, int m) { return s.MT[m]; }),
        series("pre", "mm/month", [](const SiteRecord& s, int m) { return s.MPR[m]; }),
        series("tmx", "degrees Celsius", [](const SiteRecord& s, int m) { return s.MXT[m]; }),
        series("tmn", "degrees Celsius", [](const SiteRecord& s, int m) { return s.MNT[m]; }),
        series("vap", "hPa", [](const SiteRecord& s, int m) { return 10 * s.MRH[m] / 100 * saturation(s.MT[m]); }),
        series("cld", "percentage", [](const SiteRecord&, int) { return 60.0; }), orog},
       [=](SiteRecord& s, DataFlags& f) {
         cloud60(s);
         f.ABSTEMPDATA = f.RADDATA = 1;
       },
       "cru",
       "from its variables tmp, pre",
       "hurs = 100 vap / e_s(tas)"},
      {"TerraClimate by its title: tas from tmax and tmin, no units on ppt",
       "",
       false,
       {{"title", "TerraClimate: monthly climate and climatic water balance for global land surfaces"}},
       {series("tmax", "degC", [](const SiteRecord& s, int m) { return s.MT[m] + 4.5; }),
        series("tmin", "degC", [](const SiteRecord& s, int m) { return s.MT[m] - 3.5; }),
        series("ppt", "", [](const SiteRecord& s, int m) { return s.MPR[m]; }),
        series("srad", "W/m^2", [](const SiteRecord& s, int m) { return s.MR[m] * LANGWATTCONV; }),
        series("vap", "kPa", [](const SiteRecord& s, int m) { return s.MRH[m] / 100 * saturation(s.MT[m] + 0.5); }),
        orog},
       [](SiteRecord& s, DataFlags& f) {
         for (int m = 1; m <= 12; ++m) s.MT[m] = ((s.MT[m] + 4.5) + (s.MT[m] - 3.5)) / 2;
         f.ABSTEMPDATA = 1;
       },
       "terraclimate",
       "from its attribute title",
       "tas = (tmax + tmin) / 2"},
      {"ERA5 by t2m: tp in m a day, ssrd in J m-2, tcc (0 - 1), z a geopotential",
       "",
       false,
       {},
       {series("t2m", "K", [](const SiteRecord& s, int m) { return kelvin(s.MT[m]); }),
        series("tp", "m",
               [](const SiteRecord& s, int m) {
                 return s.MPR[m] / 1000 / grid::DaysInNormalMonth(m, grid::Calendar::Standard);
               }),
        series("ssrd", "J m**-2", [](const SiteRecord& s, int m) { return s.MR[m] * LANGWATTCONV * 86400; }),
        series("tcc", "(0 - 1)", [](const SiteRecord&, int) { return 0.6; }),
        map("z", "m**2 s**-2", [](const SiteRecord& s, int) { return s.ELEV * 9.80665; })},
       [=](SiteRecord& s, DataFlags& f) {
         cloud60(s);
         f.ABSTEMPDATA = f.RHDATA = 1;
       },
       "era5",
       "from its variable t2m",
       ""},
      {"CMIP6 named, tasmax and tasmin taken as txx and tnn",
       "cmip6",
       true,
       {},
       {series("tas", "K", [](const SiteRecord& s, int m) { return kelvin(s.MT[m]); }),
        series("tasmax", "K", [](const SiteRecord& s, int m) { return kelvin(s.MXT[m]); }),
        series("tasmin", "K", [](const SiteRecord& s, int m) { return kelvin(s.MNT[m]); }),
        series("pr", "kg m-2 s-1",
               [](const SiteRecord& s, int m) {
                 return s.MPR[m] / 86400 / grid::DaysInNormalMonth(m, grid::Calendar::Standard);
               }),
        series("rsds", "W m-2", [](const SiteRecord& s, int m) { return s.MR[m] * LANGWATTCONV; }),
        series("hurs", "%", [](const SiteRecord& s, int m) { return s.MRH[m]; }),
        series("clt", "%", [](const SiteRecord&, int) { return 60.0; }), orog},
       [=](SiteRecord& s, DataFlags&) { cloud60(s); },
       "cmip6",
       "named with --source",
       "txx = tasmax, tnn = tasmin"},
  };
}

TEST(Presets, EachSourceGivesTheClassesOfItsNormalsTypedIntoASite) {
  for (const PresetCase& c : presetCases()) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::vector<Site> sites = exampleSites();
    writeGrid(dir.file("in.nc"), sites, c.vars, c.globals);
    GridOptions o;
    o.input = dir.file("in.nc");
    o.output = dir.file("out.nc");
    o.source = c.source;
    o.extremesFromMeans = c.extremesFromMeans;
    o.history = "test";
    const GridSummary summary = RunGrid(o);
    EXPECT_EQ(summary.sites, sites.size());
    EXPECT_NE(summary.reading.find(c.basis), std::string::npos) << summary.reading;
    EXPECT_EQ(global(o.output, "source_preset"), c.preset);
    const std::string derived = global(o.output, "derived_inputs");
    if (*c.derivations == '\0') {
      EXPECT_EQ(derived, "");
    } else {
      EXPECT_NE(derived.find(c.derivations), std::string::npos) << derived;
      EXPECT_NE(global(o.output, "history").find(c.derivations), std::string::npos);
    }
    std::vector<SiteRecord> expected;
    DataFlags flags;
    for (const Site& s : sites) {
      SiteRecord r = s.record;
      flags = DataFlags{};
      c.expected(r, flags);
      expected.push_back(r);
    }
    expectCellsAre(o.output, expected, flags);
  }
}

// A name given with --var wins over the preset's, and is read in its own
// units.
TEST(Presets, VarOverridesAPresetsName) {
  test::TempDir dir;
  const std::vector<Site> sites = exampleSites();
  writeGrid(dir.file("in.nc"), sites,
            {series("tmp", "degrees Celsius", [](const SiteRecord& s, int m) { return s.MT[m] + 15; }),
             series("tmean", "K", [](const SiteRecord& s, int m) { return kelvin(s.MT[m]); }),
             series("pre", "mm/month", [](const SiteRecord& s, int m) { return s.MPR[m]; }),
             map("orog", "m", [](const SiteRecord& s, int) { return s.ELEV; })});
  GridOptions o;
  o.input = dir.file("in.nc");
  o.output = dir.file("out.nc");
  o.names[kTas] = "tmean";
  o.namedByVar[kTas] = true;
  const GridSummary summary = RunGrid(o);
  EXPECT_NE(summary.reading.find("read as CRU TS 4 (from its variables tmp, pre): tas=tmean, pr=pre"),
            std::string::npos)
      << summary.reading;
  std::vector<SiteRecord> expected;
  for (const Site& s : sites) expected.push_back(s.record);
  DataFlags flags;
  flags.ABSTEMPDATA = flags.RADDATA = flags.RHDATA = 1;
  expectCellsAre(o.output, expected, flags);
}

// Without --extremes-from-means, the mean daily extremes are not the
// absolute ones: the entries that need those are skipped, told of the
// flag; with it, their variables say they are an approximation.
TEST(Presets, MeanDailyExtremesStandForAbsoluteOnesOnlyWhenAsked) {
  const std::vector<Site> sites = exampleSites();
  for (bool asked : {false, true}) {
    SCOPED_TRACE(asked ? "--extremes-from-means" : "without the flag");
    test::TempDir dir;
    writeGrid(dir.file("in.nc"), sites,
              {series("tas", "K", [](const SiteRecord& s, int m) { return kelvin(s.MT[m]); }),
               series("tasmax", "K", [](const SiteRecord& s, int m) { return kelvin(s.MXT[m]); }),
               series("tasmin", "K", [](const SiteRecord& s, int m) { return kelvin(s.MNT[m]); }),
               series("pr", "kg m-2 s-1", [](const SiteRecord& s, int m) { return s.MPR[m] / 86400 / 30; }),
               series("hurs", "%", [](const SiteRecord& s, int m) { return s.MRH[m]; }),
               map("orog", "m", [](const SiteRecord& s, int) { return s.ELEV; })},
              {{"mip_era", "CMIP6"}});
    GridOptions o;
    o.input = dir.file("in.nc");
    o.output = dir.file("out.nc");
    o.extremesFromMeans = asked;
    const GridSummary summary = RunGrid(o);
    int toldOfTheFlag = 0;
    for (const std::string& entry : summary.entriesNotRun)
      if (entry.find("the grid holds tasmax and tasmin, the mean daily maximum and minimum, which "
                     "--extremes-from-means would use as txx and tnn") != std::string::npos)
        ++toldOfTheFlag;
    EXPECT_EQ(toldOfTheFlag, asked ? 0 : 2);  // Holdridge and Woodward
    EXPECT_EQ(summary.entriesNotRun.size(), asked ? 0u : 2u);
    EXPECT_EQ(global(o.output, "approximation"),
              asked ? "txx and tnn are mean daily extremes, not absolute extremes: an approximation" : "");
    const ReadBack life = read(o.output, "holdridge_life_zone");
    EXPECT_EQ(life.text.count("approximation"), asked ? 1u : 0u);
    EXPECT_EQ(life.values[0] != 0, asked);
    EXPECT_EQ(read(o.output, "absolute_maximum_temperature").text.count("approximation"), asked ? 1u : 0u);
    EXPECT_EQ(read(o.output, "koeppen_modified").text.count("approximation"), 0u);
    EXPECT_EQ(read(o.output, "budyko_thermal_zone").text.count("approximation"), 0u);
  }
}

// Which inputs are derived, from what the grid holds: never one it has.
TEST(Presets, InputsAreDerivedOnlyWhereTheGridLacksThem) {
  struct Row {
    bool tas, txx, hurs, means, vapour, asked;
    bool tasFromMeans, extremes, hursFromVapour, meansUnread;
  };
  const Row rows[] = {
      // tas  txx    hurs   means  vapour asked   derive tas, extremes, hurs; means unread
      {true, false, true, true, true, false, false, false, false, true},
      {false, false, false, true, true, false, true, false, true, true},
      {false, false, false, true, true, true, true, true, true, false},
      {true, true, true, true, false, true, false, false, false, false},      // absolute extremes win
      {false, false, false, false, true, false, false, false, false, false},  // no tas: no humidity
      {true, false, false, false, true, true, false, false, true, false},
  };
  for (const Row& r : rows) {
    std::array<bool, kVariableCount> has{};
    has[kTas] = r.tas;
    has[kTxx] = has[kTnn] = r.txx;
    has[kHurs] = r.hurs;
    grid::AuxiliaryNames found;
    if (r.means) found[grid::kTmaxMean] = "tmax", found[grid::kTminMean] = "tmin";
    if (r.vapour) found[grid::kVapour] = "vap";
    const grid::Derivation d = grid::Decide(has, found, r.asked);
    SCOPED_TRACE(testing::Message() << "tas " << r.tas << " txx " << r.txx << " hurs " << r.hurs << " means " << r.means
                                    << " vapour " << r.vapour << " asked " << r.asked);
    EXPECT_EQ(d.tasFromMeans, r.tasFromMeans);
    EXPECT_EQ(d.extremesFromMeans, r.extremes);
    EXPECT_EQ(d.hursFromVapour, r.hursFromVapour);
    EXPECT_EQ(d.meansUnread, r.meansUnread);
    EXPECT_EQ(d.derives(kTas), r.tasFromMeans);
  }
}

// FAO-56 (Allen et al. 1998), Annex 2, Table 2.3: e_s 2.338 kPa at 20
// degrees C, 4.243 kPa at 30, 0.6108 at 0 by eq. 11 itself.
TEST(Presets, HumidityFromVapourPressureFollowsFao56) {
  struct Row {
    double t, e, hurs;
  };
  const Row rows[] = {{0.0, 0.3054, 50.0}, {20.0, 1.169, 50.0}, {30.0, 4.243 * 0.8, 80.0}, {20.0, 2.5, 100.0}};
  for (const Row& r : rows) EXPECT_NEAR(grid::HumidityFromVapour(r.e, r.t), r.hurs, 0.02) << r.t << " " << r.e;
  EXPECT_NEAR(grid::SaturationVapourPressure(20.0), 2.338, 5e-4);
  EXPECT_NEAR(grid::SaturationVapourPressure(30.0), 4.243, 5e-4);
  EXPECT_DOUBLE_EQ(grid::SaturationVapourPressure(0.0), 0.6108);
  // Pressures in hPa and Pa are made kPa; anything else is refused naming
  // the variable.
  EXPECT_DOUBLE_EQ(grid::VapourPressureUnits("hPa", "f.nc", "vap").scale, 0.1);
  EXPECT_DOUBLE_EQ(grid::VapourPressureUnits(" Pa", "f.nc", "vap").scale, 0.001);
  EXPECT_DOUBLE_EQ(grid::VapourPressureUnits("kPa", "f.nc", "vap").scale, 1.0);
  try {
    grid::VapourPressureUnits("%", "f.nc", "vap");
    ADD_FAILURE() << "a humidity taken as a pressure";
  } catch (const IoError& e) {
    EXPECT_NE(std::string(e.what()).find("variable vap (water vapour pressure) has units \"%\""), std::string::npos)
        << e.what();
  }
}

TEST(Presets, AnUnknownSourceIsAnErrorListingTheChoices) {
  test::TempDir dir;
  writeGrid(dir.file("in.nc"), exampleSites(), {map("orog", "m", [](const SiteRecord& s, int) { return s.ELEV; })});
  try {
    grid::ChoosePreset({dir.file("in.nc")}, "crut");
    ADD_FAILURE() << "no error";
  } catch (const IoError& e) {
    EXPECT_STREQ(e.what(),
                 "--source \"crut\" is no source Orvalis knows: cru, terraclimate, era5, cmip6, worldclim, "
                 "chelsa");
  }
  // A grid of the keys' names in other units is none of the sources.
  EXPECT_EQ(grid::ChoosePreset({dir.file("in.nc")}, "").table, nullptr);
}

// A source's own spelling is read as what it means; a file's units win
// over the source's otherwise.
TEST(Presets, UnitsOfASourceFillInWhatTheFileDoesNotSay) {
  const grid::PresetName tp{"tp", "m", "m d-1"}, ppt{"ppt", "mm"};
  EXPECT_EQ(grid::UnitsToRead(tp, "m"), "m d-1");
  EXPECT_EQ(grid::UnitsToRead(tp, ""), "m d-1");
  EXPECT_EQ(grid::UnitsToRead(tp, "mm/day"), "mm/day");
  EXPECT_EQ(grid::UnitsToRead(ppt, " "), "mm");
  EXPECT_EQ(grid::UnitsToRead(ppt, "cm"), "cm");
  EXPECT_EQ(grid::UnitsToRead({}, ""), "");
}

}  // namespace
}  // namespace orvalis
