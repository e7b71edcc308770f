// Climate chart images per second: the window chart of a batch site drawn
// on one reused chart object, rendered and encoded as PNG; the same written
// to a file, as a batch run does for every site; and batches of images asked
// for by worker threads, which encode while the application's thread renders.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "chart/chart_image_service.h"
#include "chart/climate_chart.h"
#include "chart/png_image.h"
#include "run/state.h"

namespace {

void fillSite(orvalis::State& s, double lat) {
  s.SITENAME = "Benchmark Site";
  s.LAT = lat;
  for (int m = 1; m <= 12; ++m) {
    s.MT[m] = 10 + m;
    s.MXT[m] = 25 + m;
    s.MNT[m] = -5 + m;
    s.MPR[m] = 40.0 * m;
  }
}

// Chart data only, no Qt.
void BM_ChartData(benchmark::State& st) {
  orvalis::State s;
  fillSite(s, -20.0);
  for (auto _ : st) benchmark::DoNotOptimize(orvalis::chart::BuildChartData(s, orvalis::chart::ChartKind::Window));
  st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_ChartData);

// Drawing and rendering, alternating hemispheres as a mixed batch would.
void BM_RenderImage(benchmark::State& st) {
  orvalis::State north, south;
  fillSite(north, 45.0);
  fillSite(south, -30.0);
  orvalis::chart::ChartImageWriter writer;
  bool flip = false;
  for (auto _ : st) {
    benchmark::DoNotOptimize(writer.render((flip = !flip) ? north : south));
  }
  st.SetItemsProcessed(st.iterations());
  st.SetLabel("images");
}
BENCHMARK(BM_RenderImage)->Unit(benchmark::kMillisecond);

// One batch site's image: draw, render, encode, write.
void BM_WritePngFile(benchmark::State& st) {
  orvalis::State s;
  fillSite(s, 45.0);
  orvalis::chart::ChartImageWriter writer;
  const std::string path = (std::filesystem::temp_directory_path() / "orvalis_bench_chart.png").string();
  for (auto _ : st) writer.write(s, path);
  std::filesystem::remove(path);
  st.SetItemsProcessed(st.iterations());
  st.SetLabel("images");
}
BENCHMARK(BM_WritePngFile)->Unit(benchmark::kMillisecond);

// PNG encoding alone, as Qt's QImage::save does it (all five row filters
// tried on every row, zlib's default level), for comparison.
void BM_EncodePngQt(benchmark::State& st) {
  orvalis::State s;
  fillSite(s, 45.0);
  orvalis::chart::ChartImageWriter writer;
  const QImage img = writer.render(s);
  std::size_t size = 0;
  for (auto _ : st) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    benchmark::DoNotOptimize(bytes.data());
    size = static_cast<std::size_t>(bytes.size());
  }
  st.SetItemsProcessed(st.iterations());
  st.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodePngQt)->Unit(benchmark::kMillisecond);

// PNG encoding alone, as the images are encoded (EncodePng).
void BM_EncodePng(benchmark::State& st) {
  orvalis::State s;
  fillSite(s, 45.0);
  orvalis::chart::ChartImageWriter writer;
  const QImage img = writer.render(s);
  std::size_t size = 0;
  for (auto _ : st) {
    const std::string bytes = orvalis::chart::EncodePng(img);
    benchmark::DoNotOptimize(bytes.data());
    size = bytes.size();
  }
  st.SetItemsProcessed(st.iterations());
  st.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond);

// One image from site to PNG bytes on one thread: draw, render, encode.
void BM_PngImage(benchmark::State& st) {
  orvalis::State north, south;
  fillSite(north, 45.0);
  fillSite(south, -30.0);
  orvalis::chart::ChartImageWriter writer;
  bool flip = false;
  for (auto _ : st) benchmark::DoNotOptimize(writer.png((flip = !flip) ? north : south));
  st.SetItemsProcessed(st.iterations());
  st.SetLabel("images, one thread");
}
BENCHMARK(BM_PngImage)->Unit(benchmark::kMillisecond);

// A batch of sites whose PNG images N worker threads ask for, as a batch on
// N threads would: each worker encodes its own images while the application's
// thread draws and renders them all (Qt Charts stays on that thread). Wall
// time, with every thread's work in it.
void BM_ImagesOnWorkers(benchmark::State& st) {
  const int workers = static_cast<int>(st.range(0));
  constexpr int kBatch = 48;
  std::vector<orvalis::State> sites(kBatch);
  for (int i = 0; i < kBatch; ++i) {
    fillSite(sites[i], i % 2 == 0 ? 45.0 : -30.0);
    sites[i].SITENAME = "Benchmark Site " + std::to_string(i);
  }
  orvalis::chart::ChartImageService images;
  for (auto _ : st) {
    std::atomic<int> next{0}, finished{0};
    std::vector<std::thread> pool;
    for (int w = 0; w < workers; ++w) {
      pool.emplace_back([&] {
        for (int i = next++; i < kBatch; i = next++) benchmark::DoNotOptimize(images.png(sites[i]));
        ++finished;
        images.wake();
      });
    }
    images.serveUntil([&] { return finished == workers; });
    for (std::thread& t : pool) t.join();
  }
  st.SetItemsProcessed(st.iterations() * kBatch);
  st.SetLabel("images, " + std::to_string(workers) + " workers encoding");
}
BENCHMARK(BM_ImagesOnWorkers)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

// The cost that a new chart object per site would add, for comparison.
void BM_NewChartPerImage(benchmark::State& st) {
  orvalis::State s;
  fillSite(s, 45.0);
  for (auto _ : st) {
    orvalis::chart::ChartImageWriter writer;
    benchmark::DoNotOptimize(writer.render(s));
  }
  st.SetItemsProcessed(st.iterations());
  st.SetLabel("images");
}
BENCHMARK(BM_NewChartPerImage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  std::setlocale(LC_NUMERIC, "C");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
