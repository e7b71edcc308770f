// Sites per second of the Thornthwaite water balance with the ecosieve, the
// part of the Thornthwaite group that runs once per site in large batches:
// once as pure computation, once as the five models writing their sections.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/shell.h"
#include "core/state.h"
#include "core/stats.h"
#include "data/input_file.h"
#include "models/biome.h"
#include "models/ecosieve.h"
#include "models/mather_yoshioka_stephenson.h"
#include "models/thornthwaite.h"
#include "site_generator.h"

namespace {

using namespace orvalis;

// What the group reads of a site: its monthly series and common statistics.
struct SiteInput {
  std::string name;
  Monthly MT, MPR, DAYLENGTH;
  double PRECIPSUM, MAXAVGTEMP, MINAVGTEMP, AVGTEMPRANGE, MAXPRECIP, MINPRECIP, MAXTEMPPRECIP;
};

constexpr int kGenerated = 2000;

// The generated sites that have precipitation (the others skip the group).
const std::vector<SiteInput>& sites() {
  static const std::vector<SiteInput> all = [] {
    const auto folder = std::filesystem::temp_directory_path() / "orvalis-bench-thornthwaite";
    std::filesystem::remove_all(folder);
    bench::writeSites(folder.string(), kGenerated);
    std::vector<SiteInput> loaded;
    HeadlessShell shell;
    for (int i = 1; i <= kGenerated; ++i) {
      State s;
      s.BATCH_MODE = true;
      s.INFILE = BoundFile{(folder / ("site" + std::to_string(i) + ".dat")).string(), true};
      ImportArray(s, shell);
      if (notProvided(s.PRECIPDATA)) continue;
      s.OUTFILE.create("/dev/null");
      MonthlyData(s, s.OUTFILE, shell);
      s.OUTFILE.close();
      loaded.push_back({s.SITENAME, s.MT, s.MPR, s.DAYLENGTH, s.PRECIPSUM, s.MAXAVGTEMP, s.MINAVGTEMP,
                        s.AVGTEMPRANGE, s.MAXPRECIP, s.MINPRECIP, s.MAXTEMPPRECIP});
    }
    std::filesystem::remove_all(folder);
    return loaded;
  }();
  return all;
}

void load(State& s, const SiteInput& in) {
  s.MT = in.MT;
  s.MPR = in.MPR;
  s.DAYLENGTH = in.DAYLENGTH;
  s.PRECIPSUM = in.PRECIPSUM;
  s.MAXAVGTEMP = in.MAXAVGTEMP;
  s.MINAVGTEMP = in.MINAVGTEMP;
  s.AVGTEMPRANGE = in.AVGTEMPRANGE;
  s.MAXPRECIP = in.MAXPRECIP;
  s.MINPRECIP = in.MINPRECIP;
  s.MAXTEMPPRECIP = in.MAXTEMPPRECIP;
}

// The water balance and the ecosieve of one site per iteration.
void BM_WaterBalanceAndEcosieve(benchmark::State& st) {
  const std::vector<SiteInput>& in = sites();
  State s;
  s.BATCH_MODE = true;
  std::size_t next = 0;
  for (auto _ : st) {
    load(s, in[next]);
    next = (next + 1) % in.size();
    ThornthwaiteWaterBalance(s, nullptr);
    EcosieveListing listing;
    SieveForms(EcosieveValues(s), listing);
    benchmark::DoNotOptimize(listing);
  }
  st.SetItemsProcessed(st.iterations());
  st.SetLabel(std::to_string(in.size()) + " sites, items = sites");
}
BENCHMARK(BM_WaterBalanceAndEcosieve);

// The five models of the group with their report sections, in a batch run;
// every section ends by reopening the report, as on a real disk.
void BM_ThornthwaiteGroupWithReport(benchmark::State& st) {
  const std::vector<SiteInput>& in = sites();
  State s;
  s.BATCH_MODE = true;
  HeadlessShell shell;
  s.OUTFILE.create("/dev/null");
  std::size_t next = 0;
  for (auto _ : st) {
    load(s, in[next]);
    next = (next + 1) % in.size();
    Thornthwaite(s, s.OUTFILE, shell);
    Thornthwaite_Biome(s, s.OUTFILE, shell);
    Thornthwaite_Ecosieve(s, s.OUTFILE, shell);
    Thornthwaite_MatherYoshioka(s, s.OUTFILE, shell);
    Thornthwaite_Stephenson(s, s.OUTFILE, shell);
  }
  s.OUTFILE.close();
  st.SetItemsProcessed(st.iterations());
  st.SetLabel("items = sites");
}
BENCHMARK(BM_ThornthwaiteGroupWithReport);

}  // namespace
