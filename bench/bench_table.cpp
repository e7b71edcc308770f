// Sites per second of site tables, CSV in and out, through the same path as
// orvalis-cli table: all ten models, and the three classifications with the
// water balance (--models koeppen,holdridge,thornthwaite), on one and on two
// threads. No reports or charts. Peak memory is reported as a counter.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "run/table_run.h"
#include "site_generator.h"

namespace {

using namespace orvalis;

constexpr int kSites = 20000;

const std::string& table() {
  static const std::string path = [] {
    const auto folder = std::filesystem::temp_directory_path() / "orvalis-bench-table";
    std::filesystem::create_directories(folder);
    const std::string p = (folder / "sites.csv").string();
    bench::writeSiteTable(p, kSites);
    return p;
  }();
  return path;
}

void runTable(benchmark::State& st, const ModelSelection& models) {
  TableOptions o;
  o.input = table();
  o.output = (std::filesystem::path(o.input).parent_path() / "results.csv").string();
  o.models = models;
  o.jobs = static_cast<int>(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(RunTable(o, {}));
  st.SetItemsProcessed(st.iterations() * kSites);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  st.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  st.SetLabel(std::to_string(kSites) + " generated sites; items = sites");
}

void BM_TableAllModels(benchmark::State& st) { runTable(st, kAllModels); }
void BM_TableKoeppenHoldridgeThornthwaite(benchmark::State& st) {
  runTable(st, ModelSelection{false, true, true, false, true, false});
}
BENCHMARK(BM_TableAllModels)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TableKoeppenHoldridgeThornthwaite)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
