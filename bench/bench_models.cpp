// Sites per second of the models on generated sites, one thread: the pure
// computations alone (what site tables, grids and the Python module run) and
// with their report sections (what a batch writes), for Koeppen, Holdridge
// and the Thornthwaite group, for all ten models, for each Koeppen
// classification alone, and with the margins of the classes. Each site
// runs the models whose data it has, as a batch does; the reports go to the
// null device. Peak memory is reported as a counter.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <memory>
#include <type_traits>
#include <vector>

#include "app/shell.h"
#include "app/site_file.h"
#include "run/compute_site.h"
#include "run/margins.h"
#include "run/site_report.h"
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
      ImportArray(*s, shell, shell);
      loaded.push_back({static_cast<const SiteRecord&>(*s), static_cast<const DataFlags&>(*s)});
    }
    std::filesystem::remove_all(folder);
    return loaded;
  }();
  return all;
}

// Koeppen, Holdridge and the Thornthwaite group (the water balance with
// BIOME, the ecosieve, Mather-Yoshioka and Stephenson).
constexpr ModelSelection kThreeSchemes{false, true, true, false, true, false};

// The entries one at a time, for their cost per site.
constexpr ModelSelection kKoeppenAlone{false, false, true, false, false, false, false, false};
constexpr ModelSelection kKoeppenGeigerAlone{false, false, false, false, false, false, true, false};
constexpr ModelSelection kKoeppenGeigerBoth{false, false, false, false, false, false, true, true};

void runSites(benchmark::State& st, const ModelSelection& models, bool sections, bool margins = false) {
  const std::vector<Site>& in = sites();
  ReportFile report;
  report.create("/dev/null");
  SilentLog silent;
  std::size_t next = 0;
  for (auto _ : st) {
    const Site& site = in[next];
    next = (next + 1) % in.size();
    SiteResult r = ComputeSite(site.record, site.flags, models);
    if (margins) r.margins = ComputeMargins(site.record, site.flags, r);
    if (sections) WriteSiteSections(report, silent, site.record, r, {models, true, nullptr});
    benchmark::DoNotOptimize(r);
  }
  report.close();
  st.SetItemsProcessed(st.iterations());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  st.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  st.SetLabel(std::to_string(in.size()) + " generated sites; items = sites");
}

void BM_KoeppenHoldridgeThornthwaiteGroup(benchmark::State& st) { runSites(st, kThreeSchemes, false); }
void BM_KoeppenHoldridgeThornthwaiteGroup_WithSections(benchmark::State& st) { runSites(st, kThreeSchemes, true); }
void BM_AllTenModels(benchmark::State& st) { runSites(st, kReportModels, false); }
void BM_AllTenModels_WithSections(benchmark::State& st) { runSites(st, kReportModels, true); }
void BM_KoeppenAlone(benchmark::State& st) { runSites(st, kKoeppenAlone, false); }
void BM_KoeppenGeigerAlone(benchmark::State& st) { runSites(st, kKoeppenGeigerAlone, false); }
void BM_KoeppenGeigerBothBorders(benchmark::State& st) { runSites(st, kKoeppenGeigerBoth, false); }
// What a table or grid computes by default, and the same with the margins of
// every class (each a search that runs its model again).
void BM_DefaultEntries(benchmark::State& st) { runSites(st, kDefaultModels, false); }
void BM_DefaultEntries_WithMargins(benchmark::State& st) { runSites(st, kDefaultModels, false, true); }
BENCHMARK(BM_KoeppenHoldridgeThornthwaiteGroup);
BENCHMARK(BM_KoeppenHoldridgeThornthwaiteGroup_WithSections);
BENCHMARK(BM_AllTenModels);
BENCHMARK(BM_AllTenModels_WithSections);
BENCHMARK(BM_KoeppenAlone);
BENCHMARK(BM_KoeppenGeigerAlone);
BENCHMARK(BM_KoeppenGeigerBothBorders);
BENCHMARK(BM_DefaultEntries);
BENCHMARK(BM_DefaultEntries_WithMargins);

}  // namespace

BENCHMARK_MAIN();
