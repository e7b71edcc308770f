// Sites per second and peak memory of whole batch runs through the core:
// input file, statistics, every model, report, on one thread and on two
// (no chart images). Also writes the generated sites for bench/run-bench.sh:
// bench_pipeline --generate DIR COUNT, and a site table of generated sites:
// bench_pipeline --generate-table FILE.csv COUNT.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/run_actions.h"
#include "app/shell.h"
#include "run/batch_threads.h"
#include "run/state.h"
#include "site_generator.h"

namespace {

const std::string& sitesFolder() {
  static const std::string folder = [] {
    std::string f = (std::filesystem::temp_directory_path() / "orvalis-bench-sites").string();
    std::filesystem::remove_all(f);
    orvalis::bench::writeSites(f, 1000);
    return f;
  }();
  return folder;
}

// Each run writes its reports afresh into a copy of the sites' folder, as a
// new batch does (replacing a thousand old reports costs the file system
// more than writing them).
void BM_BatchOf1000Sites(benchmark::State& st) {
  const std::string& sites = sitesFolder();
  const std::string folder = sites + "-run";
  const int jobs = static_cast<int>(st.range(0));
  for (auto _ : st) {
    st.PauseTiming();
    std::filesystem::remove_all(folder);
    std::filesystem::copy(sites, folder);
    ::sync();  // the copy's writing is not the batch's
    st.ResumeTiming();
    auto s = std::make_unique<orvalis::State>();
    orvalis::HeadlessShell shell;
    s->ORVALISPATH = folder;
    orvalis::OpenBatchFile(*s, folder + "/sites.ini");
    auto result = jobs == 1 ? orvalis::RunBatch(*s, shell)
                            : orvalis::RunBatchOnThreads(*s, jobs, orvalis::BatchHooksFor(shell, shell));
    benchmark::DoNotOptimize(result);
  }
  st.SetItemsProcessed(st.iterations() * 1000);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  st.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_BatchOf1000Sites)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--generate") == 0) {
    orvalis::bench::writeSites(argv[2], std::stoi(argv[3]));
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "--generate-table") == 0) {
    orvalis::bench::writeSiteTable(argv[2], std::stoi(argv[3]));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
