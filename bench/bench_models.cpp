// Sites per second of the models on generated sites, one thread: the pure
// computations alone (what site tables, grids and the Python module run) and
// with their report sections (what a batch writes), for the three
// classifications with the water balance, and for all ten models. Each site
// runs the models whose data it has, as a batch does; the reports go to the
// null device. Peak memory is reported as a counter.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/shell.h"
#include "data/input_file.h"
#include "run/model_inputs.h"
#include "run/state.h"
#include "site_generator.h"

namespace {

using namespace orvalis;

constexpr int kSites = 2150;

// The generated sites as the reader loads them.
struct Site {
  SiteRecord record;
  DataFlags flags;
};

const std::vector<Site>& sites() {
  static const std::vector<Site> all = [] {
    const auto folder = std::filesystem::temp_directory_path() / "orvalis-bench-models";
    std::filesystem::remove_all(folder);
    bench::writeSites(folder.string(), kSites);
    std::vector<Site> loaded;
    HeadlessShell shell;
    auto s = std::make_unique<State>();
    s->BATCH_MODE = true;
    for (int i = 1; i <= kSites; ++i) {
      s->INFILE = BoundFile{(folder / ("site" + std::to_string(i) + ".dat")).string(), true};
      ImportArray(*s, shell);
      loaded.push_back({static_cast<const SiteRecord&>(*s), static_cast<const DataFlags&>(*s)});
    }
    std::filesystem::remove_all(folder);
    return loaded;
  }();
  return all;
}

// One model: its input gathered from the state, its result stored there, and
// with sections its section written.
template <auto InputOf, auto Compute, auto Write>
void model(State& s, ReportFile* out) {
  const auto in = InputOf(s);
  const auto r = Compute(in);
  static_cast<std::remove_cvref_t<decltype(r)>&>(s) = r;
  if (out != nullptr) Write(*out, in, r);
}

bool has(double flag) { return !notProvided(flag); }

void runSites(benchmark::State& st, bool allModels, bool sections) {
  const std::vector<Site>& in = sites();
  auto state = std::make_unique<State>();
  State& s = *state;
  ReportFile report;
  report.create("/dev/null");
  ReportFile* out = sections ? &report : nullptr;
  std::size_t next = 0;
  for (auto _ : st) {
    const Site& site = in[next];
    next = (next + 1) % in.size();
    static_cast<SiteRecord&>(s) = site.record;
    static_cast<DataFlags&>(s) = site.flags;
    model<StatisticsInputOf<State>, MonthlyData, WriteStatistics>(s, out);
    const bool precip = has(s.PRECIPDATA);
    if (allModels && has(s.RHDATA) && precip) model<BudykoInputOf<State>, Budyko, WriteBudyko>(s, out);
    if (has(s.ABSTEMPDATA) && precip) model<HoldridgeInputOf<State>, Holdridge, WriteHoldridge>(s, out);
    if (precip || s.MAXAVGTEMP <= 11.0) model<KoeppenInputOf<State>, Koeppen, WriteKoeppen>(s, out);
    if (allModels && precip) model<LiethWhittakerInputOf<State>, LiethWhittaker, WriteLiethWhittaker>(s, out);
    if (precip) {
      model<ThornthwaiteInputOf<State>, Thornthwaite, WriteThornthwaite>(s, out);
      if (allModels) {
        model<BiomeInputOf<State>, Biome, WriteBiome>(s, out);
        model<EcosieveInputOf<State>, Ecosieve, WriteEcosieve>(s, out);
        model<MatherYoshiokaInputOf<State>, MatherYoshioka, WriteMatherYoshioka>(s, out);
        model<StephensonInputOf<State>, Stephenson, WriteStephenson>(s, out);
      }
    }
    if (allModels && has(s.ABSTEMPDATA) && has(s.RHDATA) && precip)
      model<WoodwardInputOf<State>, Woodward, WriteWoodward>(s, out);
    benchmark::DoNotOptimize(s.KGCLASS1);
  }
  report.close();
  st.SetItemsProcessed(st.iterations());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  st.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  st.SetLabel(std::to_string(in.size()) + " generated sites; items = sites");
}

void BM_ThreeClassificationsAndWaterBalance(benchmark::State& st) { runSites(st, false, false); }
void BM_ThreeClassificationsAndWaterBalance_WithSections(benchmark::State& st) { runSites(st, false, true); }
void BM_AllTenModels(benchmark::State& st) { runSites(st, true, false); }
void BM_AllTenModels_WithSections(benchmark::State& st) { runSites(st, true, true); }
BENCHMARK(BM_ThreeClassificationsAndWaterBalance);
BENCHMARK(BM_ThreeClassificationsAndWaterBalance_WithSections);
BENCHMARK(BM_AllTenModels);
BENCHMARK(BM_AllTenModels_WithSections);

}  // namespace

BENCHMARK_MAIN();
