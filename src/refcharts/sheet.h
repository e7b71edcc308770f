#pragma once
// Drawing helpers of the reference charts: an A4 landscape PDF page measured
// in millimetres, its title and sources, a plot frame with axes, a region map
// filled by class with its boundaries and names, a legend and decision lists.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "refcharts/regions.h"

namespace orvalis::refcharts {

class Sheet {
 public:
  // A PDF document at path.
  explicit Sheet(const QString& path);
  // One page drawn into image, whose width stands for the page's; its height
  // should be kHeight / kWidth of that.
  explicit Sheet(QImage& image);
  ~Sheet();
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;

  QPainter& painter() { return painter_; }
  bool ok() const { return ok_; }
  // Millimetres to device units.
  double mm(double v) const { return v * dpmm_; }
  QRectF mmRect(double x, double y, double w, double h) const { return {mm(x), mm(y), mm(w), mm(h)}; }
  static constexpr double kWidth = 297, kHeight = 210;

  void newPage();  // a document's next page; an image has one
  // Title, subtitle and the sources at the foot of the page.
  void heading(const QString& title, const QString& subtitle);
  void sources(const QStringList& lines);
  void setFont(double points, bool bold = false, bool italic = false);
  // Draws text into a rectangle (mm) with the given alignment.
  void text(double x, double y, double w, double h, const QString& t, int flags = Qt::AlignLeft | Qt::AlignTop);
  // Writes text into rect (device units) at the largest size from maxPt down
  // to minPt that fits, wrapping words; false when none fits.
  bool fitted(const QRectF& rect, const QString& t, double maxPt, double minPt, const QColor& colour = Qt::black);

 private:
  std::unique_ptr<QPdfWriter> writer_;  // none when drawing into an image
  QPainter painter_;
  double dpmm_ = 0;
  bool ok_ = false;
};

// A plot area (mm on the page) with its two axes.
struct Plot {
  QRectF area;  // device units
  Axis x, y;
  QPointF at(double xv, double yv) const {
    return {area.left() + Normalised(x, xv) * area.width(), area.bottom() - Normalised(y, yv) * area.height()};
  }
};

struct Tick {
  double value;
  QString label;
};
std::vector<Tick> Ticks(double from, double to, double step);

void DrawAxes(Sheet& sheet, const Plot& plot, const QString& xTitle, const QString& yTitle,
              const std::vector<Tick>& xTicks, const std::vector<Tick>& yTicks);

// A colour for a class, from the kind of vegetation or climate its name
// tells, varied by its index so that neighbours differ.
QColor ClassColour(const QString& name, int index);

struct LegendEntry {
  QColor colour;
  QString key;  // short key written in cells too small for the name
  QString name;
};

struct RegionStyle {
  bool edges = true;  // draw the boundaries between classes found on the grid
  double maxPt = 8, minPt = 5;
  std::function<QColor(const std::string&, int)> colour;  // default ClassColour
  std::function<QString(const std::string&, int)> key;    // default the class's number
};

// Fills the map by class, draws its boundaries and writes each patch's name
// (or its key when the name does not fit); returns the legend, one entry per
// class in the order the map found them.
std::vector<LegendEntry> DrawRegions(Sheet& sheet, const Plot& plot, const RegionMap& map, const RegionStyle& style);

// A legend in a column (mm): swatch, key and name.
void DrawLegend(Sheet& sheet, double x, double y, double w, const QString& title,
                const std::vector<LegendEntry>& entries, double pt = 6.5);

// A decision list: conditions tested from the top; "yes" leads right to the
// letter, "no" down to the next condition; the last row has no condition.
struct Decision {
  QString condition;  // empty: otherwise
  QString letter;
  QString meaning;
};
// Returns the bottom (mm) of what it drew.
double DrawDecisions(Sheet& sheet, double x, double y, double w, const QString& header,
                     const std::vector<Decision>& rows);

}  // namespace orvalis::refcharts
