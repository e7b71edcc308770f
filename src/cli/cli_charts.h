#pragma once
// Chart images for batch runs of the command line. A build without the Qt
// parts (ORVALIS_BUILD_GUI=OFF) has no chart: batch runs then read each
// group's image line and make no image.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chart/walter_lieth.h"
#include "run/state.h"
#include "run/table_run.h"

namespace orvalis::cli {

#if ORVALIS_CLI_CHARTS
inline constexpr bool kMakesChartImages = true;

// The Qt application that drawing needs, for the life of a batch run. It
// runs on Qt's offscreen platform unless QT_QPA_PLATFORM names another, so
// images come out the same on a desktop and on a server without a display.
// Start it before the shell draws its first image; it must outlive the shell.
class ChartSession {
 public:
  ChartSession();
  ~ChartSession();
  ChartSession(const ChartSession&) = delete;
  ChartSession& operator=(const ChartSession&) = delete;
  void start(const char* programName);

  // Runs work on a thread of its own while this thread, the application's,
  // draws the chart images that work's threads ask for through the painters
  // that the factory makes (Qt Charts draws on the application's thread
  // only). Before start(), work runs here and its factory is empty. What work
  // throws is thrown here once its thread has ended.
  void runDrawing(const std::function<void(const ChartPainterFactory&)>& work);

  // A quick-look picture of the class variable of a finished grid output
  // (read from the file grid), as PNG bytes; start() first. Throws IoError
  // naming the file.
  std::string classMapPng(const std::string& grid, const std::string& variable);
  // The style of the climate charts that the painters draw (the classic
  // chart unless asked), and whether they also draw the charts that place
  // each site (site tables).
  void setStyle(chart::ChartStyle style) { style_ = style; }
  void drawSiteCharts() { siteCharts_ = true; }

 private:
  chart::ChartStyle style_ = chart::ChartStyle::Classic;
  bool siteCharts_ = false;
  struct Impl;
  Impl* impl_ = nullptr;
};
// The charts that place the site of a finished run, as PNG images in dir
// (made when missing) under the names of kSiteCharts (refcharts/planes.h),
// those whose models ran; returns how many were written. Needs a started
// ChartSession.
int WriteSiteCharts(const State& s, const std::string& dir);
// Every name WriteSiteCharts may write in dir.
std::vector<std::string> SiteChartPaths(const std::string& dir);
#else
inline constexpr bool kMakesChartImages = false;

class ChartSession {
 public:
  void start(const char*) {}
  void runDrawing(const std::function<void(const ChartPainterFactory&)>& work) { work(ChartPainterFactory()); }
  std::string classMapPng(const std::string&, const std::string&) { return {}; }
  void setStyle(chart::ChartStyle) {}
  void drawSiteCharts() {}
};
inline std::vector<std::string> SiteChartPaths(const std::string&) { return {}; }
#endif

}  // namespace orvalis::cli
