#include "cli/cli_charts.h"

#include <QApplication>
#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <thread>

#include "chart/chart_image_service.h"
#include "chart/class_map.h"
#include "chart/png_image.h"
#include "core/errors.h"
#include "core/files.h"
#include "grid/netcdf_grid.h"
#include "run/class_style.h"
#include "run/outputs.h"
#include "chart/climate_chart.h"
#include "chart/walter_lieth_view.h"
#include "cli/cli_shell.h"
#include "core/site_state.h"
#include "refcharts/charts.h"

namespace orvalis::cli {

namespace {

// The command line's standard error carries its own messages only: Qt's
// notes about the platform (no runtime folder, no window manager) are not
// for its users. Critical and fatal messages still show.
void quietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& msg) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::fprintf(stderr, "orvalis-cli: Qt: %s\n", msg.toLocal8Bit().constData());
}

}  // namespace

struct ChartSession::Impl {
  int argc = 1;
  char* argv[2] = {nullptr, nullptr};
  std::unique_ptr<QApplication> app;
};

ChartSession::ChartSession() = default;

ChartSession::~ChartSession() { delete impl_; }

void ChartSession::start(const char* programName) {
  if (impl_ != nullptr) return;
  impl_ = new Impl;
  impl_->argv[0] = const_cast<char*>(programName);
  // The command line never shows a window: the offscreen platform draws the
  // same images with or without a display, and a DISPLAY naming an X server
  // that is gone cannot stop a batch.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(quietQtMessages);
  impl_->app = std::make_unique<QApplication>(impl_->argc, impl_->argv);
  // Qt adopts the environment's locale; the report writers and readers must
  // keep the point as decimal separator whatever it says.
  std::setlocale(LC_NUMERIC, "C");
}

namespace {

// The climate chart of a site and the charts that place it, as PNG bytes,
// for a worker thread. The classic chart is drawn by the service on the
// application's thread and encoded on the worker; the Walter-Lieth diagram
// and the site charts need no Qt Charts and are drawn on the worker itself.
class ImagePainter final : public ChartPainter {
 public:
  ImagePainter(chart::ChartImageService& images, chart::ChartStyle style, bool siteCharts)
      : images_(images), style_(style), siteCharts_(siteCharts) {}
  std::string png(const SiteRecord& site, const DataFlags& flags) override {
    static_cast<SiteRecord&>(*state_) = site;
    static_cast<DataFlags&>(*state_) = flags;
    if (style_ == chart::ChartStyle::WalterLieth)
      return chart::EncodePng(chart::RenderWalterLieth(chart::BuildWalterLieth(*state_),
                                                       {chart::kWindowChartWidth, chart::kWindowChartHeight}));
    return images_.png(*state_);
  }
  std::vector<NamedPng> sitePngs(const SiteRecord& record, const SiteResult& r) override {
    std::vector<NamedPng> out;
    if (!siteCharts_) return out;
    const refcharts::SiteOnCharts site = refcharts::SiteOnChartsOf(r, chart::ChartTitle(record.SITENAME));
    for (const refcharts::SiteChartName& c : refcharts::kSiteCharts)
      if (refcharts::HasChart(site, c.chart))
        out.push_back({std::string("_") + c.file, chart::EncodePng(refcharts::SiteChartImage(c.chart, site))});
    return out;
  }

 private:
  chart::ChartImageService& images_;
  chart::ChartStyle style_;
  bool siteCharts_;
  std::unique_ptr<SiteState> state_ = std::make_unique<SiteState>();
};

}  // namespace

void ChartSession::runDrawing(const std::function<void(const ChartPainterFactory&)>& work) {
  if (impl_ == nullptr) {
    work(ChartPainterFactory());
    return;
  }
  chart::ChartImageService images;
  std::atomic<bool> finished{false};
  std::exception_ptr failure;
  std::thread run([&] {
    try {
      work([&images, this]() -> std::unique_ptr<ChartPainter> {
        return std::make_unique<ImagePainter>(images, style_, siteCharts_);
      });
    } catch (...) {
      failure = std::current_exception();
    }
    finished = true;
    images.wake();
  });
  try {
    images.serveUntil([&] { return finished.load(); });
  } catch (...) {
    // No worker may wait for an image that is never drawn.
    images.close();
    run.join();
    throw;
  }
  run.join();
  if (failure) std::rethrow_exception(failure);
}

std::string ChartSession::classMapPng(const std::string& grid, const std::string& variable) {
  const auto fields = OutputFields();
  const auto field = std::find_if(fields.begin(), fields.end(), [&](const OutputField& f) {
    return f.kind == OutputKind::Class && variable == f.name;
  });
  if (field == fields.end()) throw IoError(Shown(variable) + " is not a class variable of the grid output");
  // At most about one sample per pixel of a wide screen, whatever the grid.
  const grid::ClassSample sample = grid::ReadClassSample(grid, variable, 720, 1440);
  chart::ClassMapData map;
  map.rows = sample.rows;
  map.cols = sample.cols;
  map.codes = sample.codes;
  map.southFirst = sample.latAscending;
  const auto texts = field->classes();
  map.texts.assign(texts.begin(), texts.end());
  map.rgb = ClassColours(texts);
  map.title = field->longName;
  return chart::EncodePng(chart::DrawClassMap(map));
}

void CliShell::WriterDeleter::operator()(chart::ChartImageWriter* w) const { delete w; }

void CliShell::saveBatchChart(const SiteState& s, const std::string& path) {
  if (!images_) return;
  if (style_ == chart::ChartStyle::WalterLieth) {
    chart::WritePng(
        chart::RenderWalterLieth(chart::BuildWalterLieth(s), {chart::kWindowChartWidth, chart::kWindowChartHeight}),
        path);
    return;
  }
  // One chart object for the whole batch.
  if (!charts_) charts_.reset(new chart::ChartImageWriter);
  charts_->write(s, path);
}

int WriteSiteCharts(const State& s, const std::string& dir) {
  MakeOutputFolder(dir, "folder for the charts");
  const refcharts::SiteOnCharts site = refcharts::SiteOnChartsOf(s.result, chart::ChartTitle(s.SITENAME));
  int written = 0;
  for (const refcharts::SiteChartName& c : refcharts::kSiteCharts)
    if (refcharts::HasChart(site, c.chart)) {
      // Names the run chose in a folder: never written over a link.
      WriteWholeFile((std::filesystem::path(dir) / c.file).string(),
                     chart::EncodePng(refcharts::SiteChartImage(c.chart, site)), "chart image",
                     {.name = OutputName::Derived});
      ++written;
    }
  return written;
}

std::vector<std::string> SiteChartPaths(const std::string& dir) {
  std::vector<std::string> paths;
  for (const refcharts::SiteChartName& c : refcharts::kSiteCharts)
    paths.push_back((std::filesystem::path(dir) / c.file).string());
  return paths;
}

}  // namespace orvalis::cli
