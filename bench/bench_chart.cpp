// Climate chart images per second: the window chart of a batch site drawn
// on one reused chart object, rendered and encoded as PNG; and the same
// written to a file, as a batch run does for every site.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "chart/climate_chart.h"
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

// PNG encoding alone, the larger share of a batch image.
void BM_EncodePng(benchmark::State& st) {
  orvalis::State s;
  fillSite(s, 45.0);
  orvalis::chart::ChartImageWriter writer;
  const QImage img = writer.render(s);
  for (auto _ : st) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    benchmark::DoNotOptimize(bytes.data());
  }
  st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond);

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
