// Sites per second through the Woodward model alone, the costliest model of a
// run: five canopies, up to 24 daytime hours a month, six leaf layers each.
// The report goes to the null device, so the figure is the model's own work
// plus its report formatting and reopenings.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string_view>

#include "core/shell.h"
#include "core/state.h"
#include "core/stats.h"
#include "models/woodward.h"

namespace {

using orvalis::Monthly;
using orvalis::State;

struct Site {
  const char* name;
  double lat;
  Monthly mt, mxt, mnt, mpr, mr, mrh;
  double raddata;
};

// Contrasting climates: temperate with a frosty winter, humid tropics, a
// boreal site with a -45 degree winter, a hot desert, the high Arctic.
const std::array<Site, 5> kSites{{
    {"Temperate",
     48.2,
     {{-0.4, 1.2, 5.5, 10.4, 15.3, 18.4, 20.2, 19.7, 15.7, 10.1, 4.8, 1.1}},
     {{13.8, 17.6, 23.4, 27.5, 31.1, 33.9, 35.5, 34.6, 30.9, 24.9, 18.6, 14.2}},
     {{-17.4, -15.2, -9.8, -3.1, 1.0, 5.4, 8.3, 7.4, 2.8, -3.3, -8.6, -14.0}},
     {{37.2, 39.4, 46.1, 51.7, 61.8, 70.2, 68.3, 57.9, 53.0, 40.2, 50.3, 43.5}},
     {{95, 160, 265, 370, 470, 500, 505, 430, 315, 195, 105, 75}},
     {{81, 76, 69, 64, 65, 65, 64, 67, 72, 77, 81, 83}},
     0},
    {"Humid tropics",
     4.0,
     {{25.1, 25.3, 25.6, 25.9, 26.1, 26.4, 26.2, 26.0, 25.7, 25.4, 24.9, 24.7}},
     {{36.0, 37.2, 38.8, 40.1, 41.5, 43.1, 42.6, 41.0, 39.3, 37.8, 36.4, 35.6}},
     {{15.2, 16.3, 15.8, 14.1, 12.0, 10.2, 8.3, 9.1, 11.4, 13.0, 14.6, 15.5}},
     {{71.0, 98.4, 156.3, 233.0, 305.1, 362.8, 394.0, 380.2, 393.7, 301.5, 230.0, 164.0}},
     {{420, 440, 455, 450, 430, 410, 405, 420, 440, 445, 430, 415}},
     {{80, 82, 85, 88, 91, 93, 94, 94, 92, 89, 85, 82}},
     0},
    {"Boreal",
     62.0,
     {{-38.6, -33.1, -20.4, -6.2, 5.3, 14.8, 18.7, 14.9, 5.6, -7.8, -26.5, -35.8}},
     {{-8.0, -5.0, 4.0, 14.0, 25.0, 32.0, 34.0, 31.0, 24.0, 12.0, 0.0, -6.0}},
     {{-60.1, -55.0, -47.2, -35.0, -15.0, -5.0, 1.5, -3.5, -12.0, -35.0, -50.0, -58.0}},
     {{8.0, 6.0, 5.0, 7.0, 13.0, 29.0, 41.0, 37.0, 22.0, 15.0, 12.0, 9.0}},
     {{10, 60, 190, 360, 490, 560, 530, 390, 210, 90, 25, 5}},
     {{77, 76, 72, 63, 55, 57, 64, 70, 74, 79, 79, 78}},
     0},
    {"Desert",
     23.5,
     {{14.8, 17.3, 21.1, 25.7, 29.9, 32.3, 32.7, 32.3, 30.5, 26.2, 20.6, 16.2}},
     {{30.0, 34.0, 39.0, 43.0, 46.0, 48.0, 48.0, 47.0, 45.0, 41.0, 36.0, 31.0}},
     {{1.0, 3.0, 6.0, 11.0, 15.0, 20.0, 21.0, 21.0, 18.0, 12.0, 6.0, 2.0}},
     {{0.5, 0.2, 0.1, 0.0, 0.5, 0.0, 0.0, 0.0, 0.0, 0.2, 0.1, 0.4}},
     {{380, 460, 560, 640, 690, 700, 680, 640, 580, 490, 400, 350}},
     {{38, 31, 24, 19, 17, 18, 21, 24, 25, 29, 36, 40}},
     1},
    {"High Arctic",
     78.2,
     {{-15.3, -16.2, -15.7, -12.2, -4.5, 2.2, 6.2, 5.3, 1.1, -4.9, -9.8, -13.0}},
     {{3.0, 3.5, 2.5, 4.0, 9.0, 15.0, 21.0, 19.0, 13.0, 8.0, 5.0, 4.0}},
     {{-38.0, -39.5, -36.0, -32.0, -20.0, -6.0, -1.0, -2.0, -10.0, -22.0, -31.0, -36.0}},
     {{15.0, 19.0, 23.0, 11.0, 6.0, 10.0, 22.0, 28.0, 23.0, 14.0, 16.0, 19.0}},
     {{0, 5, 70, 260, 480, 570, 480, 300, 110, 20, 0, 0}},
     {{73, 72, 72, 73, 78, 82, 84, 84, 80, 75, 74, 73}},
     0},
}};

class NullLog : public orvalis::ProgressLog {
 public:
  void clearProgress() override {}
  void addProgress(std::string_view) override {}
};

void load(State& s, const Site& site) {
  s.SITENAME = site.name;
  s.LAT = site.lat;
  s.MT = site.mt;
  s.MXT = site.mxt;
  s.MNT = site.mnt;
  s.MPR = site.mpr;
  s.MR = site.mr;
  s.MRH = site.mrh;
  for (int m = 1; m <= 12; ++m) s.MTR[m] = s.MXT[m] - s.MNT[m];
  s.ABSTEMPDATA = s.PRECIPDATA = s.RHDATA = 0;
  s.RADDATA = site.raddata;
  s.CLOUD = 0.5;
}

void BM_WoodwardSites(benchmark::State& bm) {
  auto states = std::make_unique<std::array<State, kSites.size()>>();
  NullLog log;
  for (std::size_t i = 0; i < kSites.size(); ++i) {
    State& s = (*states)[i];
    load(s, kSites[i]);
    s.BATCH_MODE = true;
    s.OUTFILE.create("/dev/null");
    orvalis::MonthlyData(s, s.OUTFILE, log);
  }
  std::size_t i = 0;
  for (auto _ : bm) {
    State& s = (*states)[i];
    orvalis::Woodward(s, s.OUTFILE, log);
    benchmark::DoNotOptimize(s.AET);
    i = (i + 1) % kSites.size();
  }
  bm.SetItemsProcessed(bm.iterations());
  bm.counters["sites/s"] = benchmark::Counter(static_cast<double>(bm.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WoodwardSites)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
