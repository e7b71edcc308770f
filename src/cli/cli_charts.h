#pragma once
// Chart images for batch runs of the command line. A build without the Qt
// parts (ORVALIS_BUILD_GUI=OFF) has no chart: batch runs then read each
// group's image line and make no image.

#include <memory>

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

 private:
  struct Impl;
  Impl* impl_ = nullptr;
};
// A painter of chart images for the threads of a table run; it needs a
// started ChartSession.
std::unique_ptr<ChartPainter> NewChartPainter();
#else
inline constexpr bool kMakesChartImages = false;

inline std::unique_ptr<ChartPainter> NewChartPainter() { return nullptr; }

class ChartSession {
 public:
  void start(const char*) {}
};
#endif

}  // namespace orvalis::cli
