// Grids end to end: a generated global climatology at 0.5 degrees (720 x
// 360 cells, land and sea) read from NetCDF, all ten models run on every land
// cell, the maps written; land cells per second on one and two threads and
// the peak memory.
//
// bench_grid --generate FILE.nc ROWS COLS writes such a grid of any size, for
// timing orvalis-cli grid itself (run-bench.sh).

#include <benchmark/benchmark.h>
#include <netcdf.h>
#include <sys/resource.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "run/grid_run.h"

namespace {

void ok(int status) {
  if (status != NC_NOERR) throw std::runtime_error(nc_strerror(status));
}

// A climatology in the units of CMIP output (K, kg m-2 s-1, W m-2, %), as
// float with a fill value at sea, chunked by month and bands of up to 128
// rows.
// Climates follow latitude (tropics wet and warm, subtropics dry, poles
// cold), with continents of invented shapes, seasons reversed in the south.
void writeGrid(const std::string& path, std::size_t rows, std::size_t cols) {
  int nc = -1;
  ok(nc_create(path.c_str(), NC_NETCDF4 | NC_CLOBBER, &nc));
  int dTime, dLat, dLon, vLat, vLon;
  ok(nc_def_dim(nc, "time", 12, &dTime));
  ok(nc_def_dim(nc, "lat", rows, &dLat));
  ok(nc_def_dim(nc, "lon", cols, &dLon));
  ok(nc_def_var(nc, "lat", NC_DOUBLE, 1, &dLat, &vLat));
  ok(nc_put_att_text(nc, vLat, "units", 13, "degrees_north"));
  ok(nc_def_var(nc, "lon", NC_DOUBLE, 1, &dLon, &vLon));
  ok(nc_put_att_text(nc, vLon, "units", 12, "degrees_east"));
  const char* names[] = {"tas", "txx", "tnn", "pr", "rsds", "hurs", "orog"};
  const char* units[] = {"K", "K", "K", "kg m-2 s-1", "W m-2", "%", "m"};
  int ids[7];
  const float fill = 1e20f;
  for (int v = 0; v < 7; ++v) {
    const int dims3[3] = {dTime, dLat, dLon};
    const bool map = v == 6;
    ok(nc_def_var(nc, names[v], NC_FLOAT, map ? 2 : 3, map ? dims3 + 1 : dims3, &ids[v]));
    const std::size_t chunks[3] = {1, std::min<std::size_t>(rows, 128), cols};
    ok(nc_def_var_chunking(nc, ids[v], NC_CHUNKED, map ? chunks + 1 : chunks));
    ok(nc_def_var_deflate(nc, ids[v], 1, 1, 1));
    ok(nc_put_att_text(nc, ids[v], "units", std::strlen(units[v]), units[v]));
    ok(nc_put_att_float(nc, ids[v], "_FillValue", NC_FLOAT, 1, &fill));
  }
  ok(nc_enddef(nc));
  std::vector<double> lat(rows), lon(cols);
  for (std::size_t r = 0; r < rows; ++r) lat[r] = 90.0 - (static_cast<double>(r) + 0.5) * 180.0 / static_cast<double>(rows);
  for (std::size_t c = 0; c < cols; ++c) lon[c] = -180.0 + (static_cast<double>(c) + 0.5) * 360.0 / static_cast<double>(cols);
  ok(nc_put_var_double(nc, vLat, lat.data()));
  ok(nc_put_var_double(nc, vLon, lon.data()));

  const double deg = M_PI / 180.0;
  auto land = [&](double la, double lo) {
    const double shape = std::sin(lo * 3 * deg) * std::cos(la * 2 * deg) + 0.35 * std::sin(la * 5 * deg + lo * deg);
    return la < -66 || (std::fabs(la) < 80 && shape > 0.25);
  };
  std::vector<float> values(rows * cols * 12);
  for (int v = 0; v < 7; ++v) {
    const int months = v == 6 ? 1 : 12;
    for (int m = 0; m < months; ++m)
      for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < cols; ++c) {
          const double la = lat[r], lo = lon[c], a = std::fabs(la);
          float& out = values[(static_cast<std::size_t>(m) * rows + r) * cols + c];
          if (!land(la, lo)) {
            out = fill;
            continue;
          }
          const double continental = 0.5 + 0.5 * std::sin(lo * 2 * deg + la * deg);
          const double season = -std::cos((m + 0.5) * M_PI / 6) * (la >= 0 ? 1 : -1);  // +1 in the warm month
          const double elev = la < -66 ? 2500 : std::max(0.0, 2500 * std::sin(lo * 7 * deg) * std::cos(la * 4 * deg));
          const double mean = 27 - 0.0075 * a * a - 0.0065 * elev + season * (0.1 + 0.35 * continental) * a * 0.8;
          const double wet = a < 12 ? 220 : a < 35 ? 120 * (1 - continental) * (a / 35) + 5 : 80 - 0.6 * (a - 35);
          const double rain = std::max(0.0, wet * (1 + 0.6 * season * (a < 35 ? 1 : -0.3)));
          const double sun = std::max(5.0, 230 * std::cos(la * deg) + 90 * season * std::sin(a * deg));
          switch (v) {
            case 0: out = static_cast<float>(mean + 273.15); break;
            case 1: out = static_cast<float>(mean + 273.15 + 9 + 4 * continental); break;
            case 2: out = static_cast<float>(std::max(mean - 11 - 8 * continental, -95.0) + 273.15); break;
            case 3: out = static_cast<float>(rain / 30.4 / 86400); break;
            case 4: out = static_cast<float>(sun); break;
            case 5: out = static_cast<float>(std::clamp(85 - 0.35 * (120 - std::min(wet, 120.0)), 20.0, 95.0)); break;
            default: out = static_cast<float>(elev); break;
          }
        }
    ok(nc_put_var_float(nc, ids[v], values.data()));
  }
  ok(nc_close(nc));
}

const std::string& gridFile() {
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() / "orvalis-bench-grid.nc").string();
    writeGrid(p, 360, 720);
    return p;
  }();
  return path;
}

double peakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_GlobalHalfDegree(benchmark::State& state) {
  orvalis::GridOptions o;
  o.input = gridFile();
  o.output = (std::filesystem::temp_directory_path() / "orvalis-bench-grid-out.nc").string();
  o.jobs = static_cast<int>(state.range(0));
  std::size_t sites = 0;
  for (auto _ : state) sites += orvalis::RunGrid(o).sites;
  state.counters["land_cells_per_s"] = benchmark::Counter(static_cast<double>(sites), benchmark::Counter::kIsRate);
  state.counters["land_cells"] = static_cast<double>(sites) / static_cast<double>(state.iterations());
  state.counters["peak_MiB"] = peakMiB();
  std::filesystem::remove(o.output);
}
BENCHMARK(BM_GlobalHalfDegree)->Arg(1)->Arg(2)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--generate") == 0) {
    writeGrid(argv[2], std::stoul(argv[3]), std::stoul(argv[4]));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
