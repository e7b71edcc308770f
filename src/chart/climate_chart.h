#pragma once
// The climate chart on Qt Charts, and its PNG images.
//
// ClimateChart is the chart object itself (a QChart) configured as the small
// chart of the models page or as the larger chart of the chart window; draw()
// replaces its contents with a ChartData. ChartImageWriter renders the window
// chart of one site after another to PNG files, reusing one chart object, for
// batch runs without a window (orvalis-cli). All of this needs a QApplication
// (Qt Charts draws through QGraphicsWidget); on a machine without a display
// use the "offscreen" platform.
//
// Threads: every chart of the process must be laid out and rendered on one
// thread, the application's (the thread of the QApplication). Qt itself would
// allow more: painting on a QImage is reentrant, fonts come from per-thread
// font caches and a locked font database, and objects made on a thread get
// their posted layout events there. Qt Charts (6.4) does not: it measures
// every label and title through one text item shared by the whole process, a
// function-local static in ChartPresenter::textBoundingRect together with an
// unlocked cache of sizes. That item belongs to the thread that laid out the
// first chart; a chart laid out on any other thread makes the item's document
// create its text frames across threads, which Qt refuses ("Cannot create
// children for a parent that is in a different thread"), and the layout then
// crashes in QTextFrame::begin - even with a chart of that thread's own and no
// other thread drawing at the time. Two threads at once would also race on
// the cache. So ChartImageWriter refuses any other thread, and worker threads
// get their images through ChartImageService (chart_image_service.h), which
// renders on the application's thread and encodes on the worker's.

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QtCharts/QChart>
#include <array>
#include <string>
#include <string_view>

#include "chart/chart_data.h"
#include "chart/png_image.h"  // EncodePng, for the callers of WritePngFile

QT_BEGIN_NAMESPACE
class QBarSeries;
class QChartView;
class QBarSet;
class QCategoryAxis;
class QGraphicsScene;
class QLineSeries;
class QValueAxis;
QT_END_NAMESPACE

namespace orvalis {
struct SiteState;
}

namespace orvalis::chart {

// The size of the chart in the chart window when it opens, and so of the
// batch images.
inline constexpr int kWindowChartWidth = 640;
inline constexpr int kWindowChartHeight = 440;

class ClimateChart : public QChart {
 public:
  explicit ClimateChart(ChartKind kind);

  ChartKind kind() const { return kind_; }

  // Replaces title, series and month labels with d; every drawing starts
  // from empty series.
  void draw(const ChartData& d);
  void draw(const SiteState& s) { draw(BuildChartData(s, kind_)); }

  // Where a value of a series lies in the chart's own coordinates (those of
  // an image of the chart): x counts 1..12 in drawing order, y is in the
  // series' unit (cm or degrees Celsius). For checks of the rendering.
  QPointF positionOf(SeriesId id, double x, double y) const;

 protected:
  void resizeEvent(QGraphicsSceneResizeEvent* event) override;

 private:
  // Shows the title cut with "..." to the chart's width.
  void showTitle();

  void setMonthMarks(const std::array<Mark, 12>* marks);

  ChartKind kind_;
  QValueAxis* precipAxis_;
  QCategoryAxis* monthAxis_;
  QValueAxis* tempAxis_;
  QBarSeries* bars_;
  QBarSet* barSet_;
  std::array<QLineSeries*, 3> lines_;  // mean, maximum, minimum
  const std::array<Mark, 12>* monthMarks_ = nullptr;
  QString title_;  // the whole title, before it is cut to the width
};

// The chart rendered at its current size, on white.
QImage RenderChart(QChart& chart);

// The chart of a view rendered at the view's size, also when the view (or its
// window) has never been shown: a hidden view has not passed its size on to
// its chart yet, so that is done first.
QImage RenderChartView(QChartView& view);

// Writes img as a PNG file at path (bytes of the name used as given).
// Throws orvalis::IoError naming the file when it cannot be written.
void WritePng(const QImage& img, const std::string& path);
// Writes the bytes of an encoded PNG image (EncodePng, png_image.h) as the
// file at path, with the errors of WritePng. Any thread may call it.
void WritePngFile(std::string_view png, const std::string& path);

// Whether the calling thread may use Qt Charts: the application's thread.
bool OnChartThread();

// Renders window charts of successive sites to PNG images with one chart
// object, kept in a scene of its own and never shown. Only on the
// application's thread: the constructor and render() throw std::logic_error
// on any other (see "Threads" above), instead of crashing inside Qt Charts.
class ChartImageWriter {
 public:
  explicit ChartImageWriter(QSize size = {kWindowChartWidth, kWindowChartHeight});
  ~ChartImageWriter();
  ChartImageWriter(const ChartImageWriter&) = delete;
  ChartImageWriter& operator=(const ChartImageWriter&) = delete;

  // The window chart of the loaded site.
  QImage render(const SiteState& s);
  // The same encoded as a PNG file's bytes, for writing elsewhere.
  std::string png(const SiteState& s);
  // Renders and writes; throws orvalis::IoError naming the file when the
  // image cannot be written (a folder that does not exist, no permission).
  void write(const SiteState& s, const std::string& path);

  ClimateChart& chart() { return *chart_; }

 private:
  QGraphicsScene* scene_ = nullptr;
  ClimateChart* chart_ = nullptr;  // owned by scene_
};

}  // namespace orvalis::chart
