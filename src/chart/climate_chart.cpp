#include "chart/climate_chart.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QPainter>
#include <QPen>
#include <QThread>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "chart/png_image.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/site_state.h"

namespace orvalis::chart {

namespace {

QColor toQColor(Rgb c) { return QColor(c.r, c.g, c.b); }

// Qt Charts puts bar i at x = i, so the chart's x is the point's x - 1 for
// bars and lines alike; the month axis spans -0.5 .. 11.5.
constexpr double kQtXOffset = -1.0;

// Marks of a value axis: they must run evenly from the bottom to the top of
// the fixed range, so that the tick count reproduces them exactly.
template <std::size_t N>
constexpr bool evenMarks(const std::array<Mark, N>& marks, double lo, double hi) {
  const double step = (hi - lo) / (N - 1);
  for (std::size_t i = 0; i < N; ++i)
    if (marks[i].y != lo + step * static_cast<double>(i)) return false;
  return true;
}
static_assert(evenMarks(mprYMarks, kPrecipMin, kPrecipMax));
static_assert(evenMarks(mtYMarks, kGraphMin, kGraphMax));

}  // namespace

ClimateChart::ClimateChart(ChartKind kind)
    : kind_(kind),
      precipAxis_(new QValueAxis),
      monthAxis_(new QCategoryAxis),
      tempAxis_(new QValueAxis),
      bars_(new QBarSeries),
      barSet_(new QBarSet(styleOf(SeriesId::Precip).title)) {
  const bool small = kind == ChartKind::Small;
  setAnimationOptions(QChart::NoAnimation);
  legend()->hide();
  setBackgroundRoundness(0);
  setTitle(QString());
  if (small) {
    setMargins(QMargins(2, 2, 2, 2));
  } else {
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPixelSize(11);
    setTitleFont(titleFont);
    setTitleBrush(Qt::black);
  }

  // Axis 0, left: precipitation in cm; its range is the fixed graph range
  // read through the linear transform, so both vertical axes share one scale.
  precipAxis_->setRange(kPrecipMin, kPrecipMax);
  precipAxis_->setTickCount(static_cast<int>(mprYMarks.size()));
  precipAxis_->setLabelFormat(QStringLiteral("%d"));
  // Axis 1, bottom: months.
  monthAxis_->setRange(-0.5, 11.5);
  monthAxis_->setStartValue(-0.5);
  monthAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
  // Axis 2, right: temperature in degrees Celsius.
  tempAxis_->setRange(kGraphMin, kGraphMax);
  tempAxis_->setTickCount(static_cast<int>(mtYMarks.size()));
  tempAxis_->setLabelFormat(QStringLiteral("%d"));
  if (small) {
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(precipAxis_), static_cast<QAbstractAxis*>(monthAxis_),
                                static_cast<QAbstractAxis*>(tempAxis_)}) {
      axis->setLabelsVisible(false);
      axis->setGridLineVisible(false);
      axis->setTitleVisible(false);
    }
    precipAxis_->setLineVisible(false);  // the precipitation axis shows no marks at all
  } else {
    precipAxis_->setTitleText(QStringLiteral("Average precipitation (cm)"));
    monthAxis_->setTitleText(QStringLiteral("Month"));
    tempAxis_->setTitleText(QStringLiteral("Average temperature (\u00B0C)"));
  }
  addAxis(precipAxis_, Qt::AlignLeft);
  addAxis(monthAxis_, Qt::AlignBottom);
  addAxis(tempAxis_, Qt::AlignRight);
  setMonthMarks(&MnthNHLabels);

  // Series are added in order of depth: Qt Charts draws a later series over
  // an earlier one, so the bars lie underneath and the minimum line on top.
  const QColor aqua = toQColor(styleOf(SeriesId::Precip).colour);
  barSet_->setColor(aqua);
  barSet_->setBorderColor(aqua.darker(140));
  barSet_->setLabelColor(Qt::transparent);
  bars_->append(barSet_);
  bars_->setBarWidth(0.7);
  bars_->setLabelsVisible(false);
  bars_->setName(styleOf(SeriesId::Precip).title);
  addSeries(bars_);
  bars_->attachAxis(monthAxis_);
  bars_->attachAxis(precipAxis_);

  const SeriesId lineIds[3] = {SeriesId::MeanTemp, SeriesId::MaxTemp, SeriesId::MinTemp};
  for (int i = 0; i < 3; ++i) {
    const SeriesStyle& st = styleOf(lineIds[i]);
    auto* line = new QLineSeries;
    line->setName(st.title);
    QPen pen(toQColor(st.colour));
    pen.setWidth(st.lineWidth);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    line->setPen(pen);
    line->setPointsVisible(false);
    line->setPointLabelsVisible(false);
    addSeries(line);
    line->attachAxis(monthAxis_);
    line->attachAxis(tempAxis_);
    lines_[i] = line;
  }
}

void ClimateChart::setMonthMarks(const std::array<Mark, 12>* marks) {
  if (marks == monthMarks_) return;
  monthMarks_ = marks;
  for (const QString& label : monthAxis_->categoriesLabels()) monthAxis_->remove(label);
  // The axis wants distinct labels, and a year has three "J" and two "A" and
  // "M": later ones get zero-width spaces appended, which draw nothing.
  QStringList seen;
  for (const Mark& m : *marks) {
    QString label = QString::fromUtf8(m.label);
    while (seen.contains(label)) label += QChar(0x200B);
    seen.append(label);
    monthAxis_->append(label, m.x + kQtXOffset + 0.5);
  }
}

void ClimateChart::showTitle() {
  if (title_.isEmpty()) {
    setTitle(QString());
    return;
  }
  const qreal width = std::max<qreal>(size().width() - 20.0, 40.0);
  setTitle(QFontMetricsF(titleFont()).elidedText(title_, Qt::ElideRight, width));
}

void ClimateChart::resizeEvent(QGraphicsSceneResizeEvent* event) {
  QChart::resizeEvent(event);
  showTitle();
}

void ClimateChart::draw(const ChartData& d) {
  title_ = QString::fromStdString(d.title);
  showTitle();

  const auto& precip = d[SeriesId::Precip].points;
  QList<qreal> heights;
  heights.reserve(static_cast<qsizetype>(precip.size()));
  for (const ChartPoint& p : precip) heights.append(BarHeightShown(p.y));
  if (barSet_->count() == heights.size()) {
    for (int i = 0; i < heights.size(); ++i) barSet_->replace(i, heights[i]);
  } else {
    barSet_->remove(0, barSet_->count());
    barSet_->append(heights);
  }

  const SeriesId lineIds[3] = {SeriesId::MeanTemp, SeriesId::MaxTemp, SeriesId::MinTemp};
  for (int i = 0; i < 3; ++i) {
    QList<QPointF> pts;
    for (const ChartPoint& p : d[lineIds[i]].points) pts.append(QPointF(p.x + kQtXOffset, p.y));
    lines_[i]->replace(pts);
  }
  setMonthMarks(d.monthMarks);
}

QPointF ClimateChart::positionOf(SeriesId id, double x, double y) const {
  QAbstractSeries* series =
      id == SeriesId::Precip ? static_cast<QAbstractSeries*>(bars_) : lines_[static_cast<int>(id) - 1];
  auto* self = const_cast<ClimateChart*>(this);
  return self->mapToPosition(QPointF(x + kQtXOffset, y), series);
}

QImage RenderChart(QChart& chart) {
  // Layout requests of the chart are posted events; settle them first, since
  // a batch run draws and saves without returning to the event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  const QSize size = chart.size().toSize();
  QImage img(size, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter painter(&img);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  chart.scene()->render(&painter, QRectF(img.rect()), chart.mapRectToScene(chart.rect()));
  painter.end();
  return img;
}

QImage RenderChartView(QChartView& view) {
  // QChartView sizes its chart when its viewport gets a resize event, which
  // a hidden widget only receives once it is shown. The views here have no
  // frame and no scroll bars, so the chart fills the whole view.
  if (view.chart()->size().toSize() != view.size()) {
    view.chart()->resize(QSizeF(view.size()));
    view.setSceneRect(view.chart()->geometry());
  }
  return RenderChart(*view.chart());
}

void WritePng(const QImage& img, const std::string& path) {
  std::string bytes;
  try {
    bytes = EncodePng(img);
  } catch (const IoError&) {
    throw IoError(path + ": cannot encode the chart as a PNG image");
  }
  WritePngFile(bytes, path);
}

void WritePngFile(std::string_view png, const std::string& path) { WriteWholeFile(path, png, "chart image"); }

bool OnChartThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

namespace {

void requireChartThread(const char* what) {
  if (!OnChartThread())
    throw std::logic_error(std::string(what) +
                           ": Qt Charts draws only on the application's thread; other threads use ChartImageService");
}

}  // namespace

ChartImageWriter::ChartImageWriter(QSize size) {
  requireChartThread("ChartImageWriter");
  scene_ = new QGraphicsScene;
  chart_ = new ClimateChart(ChartKind::Window);
  // The chart's background is the theme's: a gradient from white to white
  // over the whole chart, which RenderChart's white image already is. Filled
  // pixel by pixel through the gradient it took a sixth of each image's
  // rendering; left out, the images are the same.
  chart_->setBackgroundVisible(false);
  scene_->addItem(chart_);
  chart_->setGeometry(QRectF(QPointF(0, 0), QSizeF(size)));
}

ChartImageWriter::~ChartImageWriter() { delete scene_; }

QImage ChartImageWriter::render(const SiteState& s) {
  requireChartThread("ChartImageWriter::render");
  chart_->draw(s);
  return RenderChart(*chart_);
}

std::string ChartImageWriter::png(const SiteState& s) { return EncodePng(render(s)); }

void ChartImageWriter::write(const SiteState& s, const std::string& path) { WritePng(render(s), path); }

}  // namespace orvalis::chart
