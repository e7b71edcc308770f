#pragma once
// Small NetCDF series written in a test, the grid command run on them, and
// its maps compared with sites of known normals run as a site table runs
// them: for the tests of daily series and of grids over several files.

#include <gtest/gtest.h>
#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "data/site_series.h"
#include "grid/netcdf_reader.h"
#include "run/compute_site.h"
#include "run/grid_run.h"
#include "run/outputs.h"

namespace orvalis::test {

// A variable on (time, lat, lon), or (lat, lon) when not timed; values in
// that order; fill marks a missing value.
struct NcVar {
  std::string name, units;
  std::vector<double> values;
  bool timed = true;
};

inline constexpr double kNcFill = -9999;

struct NcFile {
  std::vector<double> lat, lon, time;
  std::string timeUnits = "days since 1900-01-01", calendar = "standard";
  std::vector<NcVar> vars;
  std::size_t cells() const { return lat.size() * lon.size(); }
};

inline void NcOk(int status) { ASSERT_EQ(status, NC_NOERR) << nc_strerror(status); }

inline void WriteNc(const std::string& path, const NcFile& f) {
  int nc = -1, time = -1, lat = -1, lon = -1, timeVar = -1, latVar = -1, lonVar = -1;
  NcOk(nc_create(path.c_str(), NC_NETCDF4 | NC_CLOBBER, &nc));
  if (!f.time.empty()) NcOk(nc_def_dim(nc, "time", f.time.size(), &time));
  NcOk(nc_def_dim(nc, "lat", f.lat.size(), &lat));
  NcOk(nc_def_dim(nc, "lon", f.lon.size(), &lon));
  const auto text = [&](int var, const char* name, const std::string& value) {
    NcOk(nc_put_att_text(nc, var, name, value.size(), value.data()));
  };
  if (time >= 0) {
    NcOk(nc_def_var(nc, "time", NC_DOUBLE, 1, &time, &timeVar));
    text(timeVar, "units", f.timeUnits);
    text(timeVar, "calendar", f.calendar);
  }
  NcOk(nc_def_var(nc, "lat", NC_DOUBLE, 1, &lat, &latVar));
  text(latVar, "units", "degrees_north");
  NcOk(nc_def_var(nc, "lon", NC_DOUBLE, 1, &lon, &lonVar));
  text(lonVar, "units", "degrees_east");
  std::vector<int> ids;
  for (const NcVar& v : f.vars) {
    const int timed[3] = {time, lat, lon}, map[2] = {lat, lon};
    int id = -1;
    NcOk(nc_def_var(nc, v.name.c_str(), NC_DOUBLE, v.timed ? 3 : 2, v.timed ? timed : map, &id));
    text(id, "units", v.units);
    NcOk(nc_put_att_double(nc, id, "_FillValue", NC_DOUBLE, 1, &kNcFill));
    ids.push_back(id);
  }
  NcOk(nc_enddef(nc));
  if (timeVar >= 0) NcOk(nc_put_var_double(nc, timeVar, f.time.data()));
  NcOk(nc_put_var_double(nc, latVar, f.lat.data()));
  NcOk(nc_put_var_double(nc, lonVar, f.lon.data()));
  for (std::size_t k = 0; k < ids.size(); ++k) {
    const std::size_t want = f.vars[k].timed ? f.time.size() * f.cells() : f.cells();
    ASSERT_EQ(f.vars[k].values.size(), want) << f.vars[k].name;
    NcOk(nc_put_var_double(nc, ids[k], f.vars[k].values.data()));
  }
  NcOk(nc_close(nc));
}

// The values of a variable of a file, and a global attribute's text.
inline std::vector<double> ReadNcValues(const std::string& path, const std::string& name) {
  int nc = -1, id = -1, ndims = 0, dims[NC_MAX_VAR_DIMS];
  EXPECT_EQ(nc_open(path.c_str(), NC_NOWRITE, &nc), NC_NOERR) << path;
  EXPECT_EQ(nc_inq_varid(nc, name.c_str(), &id), NC_NOERR) << name;
  nc_inq_varndims(nc, id, &ndims);
  nc_inq_vardimid(nc, id, dims);
  std::size_t n = 1;
  for (int d = 0; d < ndims; ++d) {
    std::size_t len = 0;
    nc_inq_dimlen(nc, dims[d], &len);
    n *= len;
  }
  std::vector<double> values(n);
  nc_get_var_double(nc, id, values.data());
  nc_close(nc);
  return values;
}

inline std::string GlobalNcText(const std::string& path, const char* name) {
  int nc = -1;
  std::size_t len = 0;
  std::string text;
  EXPECT_EQ(nc_open(path.c_str(), NC_NOWRITE, &nc), NC_NOERR);
  if (nc_inq_attlen(nc, NC_GLOBAL, name, &len) == NC_NOERR) {
    text.resize(len);
    nc_get_att_text(nc, NC_GLOBAL, name, text.data());
  }
  nc_close(nc);
  return text;
}

// The grid command on inputs, as orvalis-cli grid IN... -o OUT runs it.
inline GridSummary RunGridOn(const std::vector<std::string>& inputs, const std::string& out,
                             const grid::VariableNames& names = grid::DefaultVariableNames(),
                             std::optional<grid::Period> period = std::nullopt) {
  GridOptions o;
  o.input = inputs.front();
  o.moreInputs.assign(inputs.begin() + 1, inputs.end());
  o.output = out;
  o.names = names;
  o.period = period;
  o.history = "test";
  return RunGrid(o);
}

// The message of the failure of the grid command on inputs; empty when it ran.
inline std::string GridFailure(const std::vector<std::string>& inputs, const std::string& out,
                               const grid::VariableNames& names = grid::DefaultVariableNames(),
                               std::optional<grid::Period> period = std::nullopt) {
  try {
    RunGridOn(inputs, out, names, period);
  } catch (const IoError& e) {
    return e.what();
  }
  return {};
}

// Each output of the default models at every cell of out against the site
// of that cell run as a site table runs it, with flags for the series the
// grid gives: classes exactly, numbers as floats hold them. Returns the
// classes compared.
inline int ExpectCellsAre(const std::string& out, const std::vector<SiteRecord>& sites, const DataFlags& flags) {
  int classes = 0;
  std::map<std::string, std::vector<double>> maps;
  for (const OutputField* field : SelectedFields(kDefaultModels)) maps[field->name] = ReadNcValues(out, field->name);
  for (std::size_t cell = 0; cell < sites.size(); ++cell) {
    SiteRecord site = sites[cell];
    CompleteSite(site, flags);
    const SiteResult r = ComputeSite(site, flags, kAllModels);
    for (const OutputField* field : SelectedFields(kDefaultModels)) {
      const OutputField& f = *field;
      SCOPED_TRACE(std::string(f.name) + " at cell " + std::to_string(cell));
      const std::vector<double>& map = maps.at(f.name);
      EXPECT_EQ(map.size(), sites.size());
      if (!HasValue(f, r) || cell >= map.size()) continue;
      const double got = map[cell];
      if (f.kind == OutputKind::Number) {
        const double want = static_cast<float>(f.number(r));
        EXPECT_NEAR(got, want, 1e-5 * std::max(1.0, std::fabs(want)));
      } else {
        const auto texts = f.classes();
        EXPECT_EQ(got, static_cast<double>(std::find(texts.begin(), texts.end(), f.text(r)) - texts.begin() + 1));
        ++classes;
      }
    }
  }
  return classes;
}

}  // namespace orvalis::test
