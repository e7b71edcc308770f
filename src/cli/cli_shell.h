#pragma once
// The command line's side of the window interface: the progress log goes to
// standard error when asked for, long batches show a progress line when
// standard error is a terminal, the model selection comes from options, and
// batch runs save each site's chart image when the build has the chart.

#include <array>
#include <csignal>
#include <memory>
#include <string>

#include "app/shell.h"
#include "chart/walter_lieth.h"

#if ORVALIS_CLI_CHARTS
namespace orvalis::chart {
class ChartImageWriter;
}
#endif

namespace orvalis::cli {

class CliShell : public HeadlessShell {
 public:
  // stopSignal: set (by a signal handler) to the number of a signal that
  // asks the run to stop after its current section; null: never.
  CliShell(bool verbose, bool showBatchProgress, const volatile std::sig_atomic_t* stopSignal = nullptr)
      : verbose_(verbose), batchProgress_(showBatchProgress), stopSignal_(stopSignal) {}

  void addProgress(std::string_view line) override;
  bool modelBoxTicked(ModelEntry entry) const override { return ticked_[static_cast<int>(entry)]; }
  bool batchProgress(int sitesDone, int sitesListed) override;
  // Table runs: the rows done so far, on the terminal.
  // A grid's progress on one line: cells done of all, cells a second and
  // the time left at that pace.
  void gridProgress(std::size_t cellsDone, std::size_t cellsTotal, double seconds);
  void tableProgress(long rowsDone);
  bool stopRequested() override { return stopSignal_ != nullptr && *stopSignal_ != 0; }
  void selectModels(const std::array<bool, kModelEntryCount>& ticked) { ticked_ = ticked; }
  // Batch runs without chart images: the image line is read, nothing drawn.
  void skipImages() { images_ = false; }
  // The style of the batch chart images: the classic chart unless asked.
  void setChartStyle(chart::ChartStyle style) { style_ = style; }
  // Ends a progress line left on the terminal.
  void finish();

#if ORVALIS_CLI_CHARTS
  // Batch runs: the site's chart as a PNG image, drawn on one chart object
  // reused across sites. Needs a started ChartSession (cli_charts.h).
  void saveBatchChart(const SiteState& s, const std::string& path) override;
#endif

 private:
  bool verbose_;
  bool batchProgress_;
  const volatile std::sig_atomic_t* stopSignal_;
  bool lineOpen_ = false;
  bool images_ = true;
  chart::ChartStyle style_ = chart::ChartStyle::Classic;
  std::array<bool, kModelEntryCount> ticked_ = kReportModels;
#if ORVALIS_CLI_CHARTS
  struct WriterDeleter {
    void operator()(chart::ChartImageWriter* w) const;
  };
  std::unique_ptr<chart::ChartImageWriter, WriterDeleter> charts_;
#endif
};

}  // namespace orvalis::cli
