/*
 * Draws reference charts of climate classification schemes, page by page, on a Sheet that paints
 * through a QPainter in millimetre positions. Most pages are planes: a classifier is sampled over
 * two Axes into a RegionMap, its regions are painted with a numbered legend, and axes, boundary
 * lines, notes and sources are added around them. The Holdridge page instead lays a grid of
 * hexagonal and triangular cells on a sheared logarithmic frame. Each page function takes an
 * optional site. With no site, the pages form the chart documents written to a path.
 * SiteChartImage renders the same page into an image with the site's point and values marked.
 */
#include "refcharts/charts.h"

#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "core/format.h"
#include "models/budyko.h"
#include "models/budyko_tables.h"
#include "models/holdridge.h"
#include "models/holdridge_tables.h"
#include "models/koeppen.h"
#include "models/koeppen_tables.h"
#include "models/lieth_whittaker.h"
#include "models/lieth_whittaker_tables.h"
#include "models/mather_yoshioka_stephenson.h"
#include "models/mather_yoshioka_stephenson_tables.h"
#include "refcharts/planes.h"
#include "refcharts/regions.h"
#include "refcharts/sheet.h"

namespace orvalis::refcharts {

namespace {

// The 'g' format with six significant digits prints table thresholds without trailing zeros, for
// example 0.5 as "0.5" and 2000 as "2000".
QString Num(double v) { return QString::number(v, 'g', 6); }
// Uses the view's explicit size, so the view need not end in a null character.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The page's standard plot box and legend column, mm.
constexpr double kPlotLeft = 34, kPlotTop = 30, kPlotWidth = 170, kPlotHeight = 132;
// The legend column starts at 214 mm, 10 mm right of the standard plot's right edge at 34 + 170 =
// 204 mm.
constexpr double kLegendLeft = 214, kLegendWidth = 72;

Plot MakePlot(Sheet& sheet, const Axis& x, const Axis& y, double left = kPlotLeft, double top = kPlotTop,
              double width = kPlotWidth, double height = kPlotHeight) {
  return Plot{sheet.mmRect(left, top, width, height), x, y};
}

// Writes black text of pt points in a box w wide and 40 high at (x, y), all in millimetres.
void Note(Sheet& sheet, double x, double y, double w, const QString& text, double pt = 6.5) {
  sheet.painter().setPen(Qt::black);
  sheet.setFont(pt);
  sheet.text(x, y, w, 40, text);
}

// Each data point goes through plot.at before it joins the path; the first point starts the path
// and the rest extend it, so an empty list draws nothing.
void Line(Sheet& sheet, const Plot& plot, const std::vector<QPointF>& pts, const QPen& pen) {
  QPainterPath path;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const QPointF at = plot.at(pts[i].x(), pts[i].y());
    if (i == 0)
      path.moveTo(at);
    else
      path.lineTo(at);
  }
  // The clip cuts curves that run beyond the axis range at the plot's edge, such as dry borders
  // that rise past y.hi; save and restore keep that clip and the pen from reaching later drawing.
  sheet.painter().save();
  sheet.painter().setClipRect(plot.area);
  sheet.painter().setBrush(Qt::NoBrush);
  sheet.painter().setPen(pen);
  sheet.painter().drawPath(path);
  sheet.painter().restore();
}

// A number of a site's label, written the same whatever the locale.
QString Fixed(double v, int decimals) { return QString::fromStdString(fixed(v, 0, decimals)); }

// The site as a marked point with its values: a red dot with a white ring,
// and beside it a box with the site's name, its values and its class. A
// point beyond the drawn range sits on the edge, with an arrow pointing the
// way to where it lies (direction: a unit vector on the page, y down).
void DrawSiteMark(Sheet& sheet, const QRectF& area, QPointF at, QPointF direction, const QStringList& lines) {
  // The painter state is saved here and restored at the end, so pen, brush and font changes stay
  // inside the mark.
  QPainter& p = sheet.painter();
  p.save();
  // A zero direction means the point lies within the drawn range and gets no arrow.
  const bool outside = direction != QPointF();
  if (outside) {
    // The arrow tip sits 9 mm from the point along the direction. back runs 2.4 mm toward the
    // point and side is the direction turned a quarter turn, scaled to 1.3 mm, so the head is a
    // triangle 2.4 mm long on a 2.6 mm base.
    const QPointF tip = at + direction * sheet.mm(9);
    const QPointF back = -direction * sheet.mm(2.4),
                  side(-direction.y() * sheet.mm(1.3), direction.x() * sheet.mm(1.3));
    p.setPen(QPen(QColor(200, 0, 0), sheet.mm(0.6)));
    // The shaft stops halfway into the head, so its end does not show past the tip.
    p.drawLine(at, tip + back * 0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 0, 0));
    p.drawPolygon(QPolygonF({tip, tip + back + side, tip + back - side}));
  }
  // The red dot has a 1.6 mm radius and a white outline, and a thin black ring is drawn at 2.0 mm
  // around it.
  p.setPen(QPen(Qt::white, sheet.mm(0.5)));
  p.setBrush(QColor(210, 0, 0));
  p.drawEllipse(at, sheet.mm(1.6), sheet.mm(1.6));
  p.setPen(QPen(Qt::black, sheet.mm(0.2)));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(at, sheet.mm(2.0), sheet.mm(2.0));

  // The label on the side of the point with more room, inside the plot.
  sheet.setFont(7.5);
  const QString text = lines.join("\n");
  // Measures the joined lines wrapped within at most 80 by 40 mm; the box gets 1.2 mm padding on
  // each side and stands 3.5 mm from the point.
  const QRectF need = p.boundingRect(QRectF(0, 0, sheet.mm(80), sheet.mm(40)), Qt::AlignLeft | Qt::TextWordWrap, text);
  const double pad = sheet.mm(1.2), gap = sheet.mm(3.5);
  const double w = need.width() + 2 * pad, h = need.height() + 2 * pad;
  // The box goes above and to the right by default. It moves to the left when it would cross the
  // plot's right edge, or when the arrow points right, so it does not cover the arrow.
  double x = at.x() + gap;
  if (x + w > area.right() || (outside && direction.x() > 0)) x = at.x() - gap - w;
  // It moves below the point when it would rise past the top, or when the arrow points up
  // (negative y on the page).
  double y = at.y() - gap - h;
  if (y < area.top() || (outside && direction.y() < 0)) y = at.y() + gap;
  // The final clamp keeps the box inside the area. The max keeps clamp's upper bound at or above
  // its lower bound when the box is wider or taller than the area; with left 0, right 100 and
  // width 120 the bound is max(0, -20) = 0, so x becomes 0.
  x = std::clamp(x, area.left(), std::max(area.left(), area.right() - w));
  y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() - h));
  p.setPen(QPen(QColor(200, 0, 0), sheet.mm(0.3)));
  p.setBrush(QColor(255, 255, 255, 230));
  p.drawRect(QRectF(x, y, w, h));
  p.setPen(Qt::black);
  // The text box is one unit wider than the measured width.
  p.drawText(QRectF(x + pad, y + pad, need.width() + 1, need.height()), Qt::AlignLeft | Qt::TextWordWrap, text);
  p.restore();
}

// The site on a plane chart: where its values lie, or the edge they lie
// beyond.
void MarkSite(Sheet& sheet, const Plot& plot, double xv, double yv, QStringList lines) {
  // PlaceSite gives the position to draw, on the edge when the values fall outside, and outX and
  // outY for the side it lies beyond. outY is negated because page y runs downward.
  const SitePlace place = PlaceSite(plot.x, plot.y, xv, yv);
  QPointF direction(place.outX, -place.outY);
  if (place.outside()) {
    // The length is nonzero only when the site is outside, so the normalisation runs only then.
    // lines needs at least two entries, since the second gets the note; every caller passes three.
    direction /= std::hypot(direction.x(), direction.y());
    lines[1] += " (beyond the drawn range)";
  }
  DrawSiteMark(sheet, plot.area, plot.at(place.x, place.y), direction, lines);
}

QString SiteName(const SiteOnCharts& site) { return QString::fromStdString(site.name); }

// A reference document of one page.
bool OnePageDocument(const QString& path, void (*page)(Sheet&, const SiteOnCharts*)) {
  Sheet sheet(path);
  if (!sheet.ok()) return false;
  page(sheet, nullptr);
  return true;
}

// Linear search of the class table by code; returns an empty string for an unknown code, which
// callers test with isEmpty.
QString KoeppenName(std::string_view code) {
  for (const KoeppenClass& c : kKoeppenClasses)
    if (c.code == code) return Q(c.climateName);
  return {};
}

}  // namespace

// ---------------------------------------------------------------- Budyko

namespace {

// Shared by both Budyko pages.
const QStringList kBudykoSources{
    "M. I. Budyko (1974), Climate and Life, Academic Press, New York: radiation balance, radiative index of dryness "
    "and the geographic zones.",
    "Zones drawn by Orvalis from the very tables and classification routines of its Budyko model."};

// The original scheme over the index of dryness and the net radiation, with
// the site when one is given.
void BudykoOriginalPage(Sheet& sheet, const SiteOnCharts* site) {
  using namespace budyko;
  sheet.heading("Budyko water- and energy-balance model: geographic zones (original classification)",
                "Radiative index of dryness I = annual potential evaporation / annual precipitation, against the mean "
                "net radiation R. A zone holds its lower bounds and stops short of its upper bounds.");
  // The plane supplies both axes and the classify function that MapRegions samples.
  const Plane plane = BudykoOriginalPlane();
  const Axis& x = plane.x;
  const Axis& y = plane.y;
  // The plot is lowered to 36 mm and narrowed to 165 mm to leave room for the moisture labels
  // above it and the thermal zones to its right.
  const Plot plot = MakePlot(sheet, x, y, kPlotLeft, 36, 165, 124);
  const RegionMap map = MapRegions(x, y, plane.classify);
  RegionStyle style;
  style.minPt = 5.5;
  // The zone's roman numeral is its key.
  style.key = [](const std::string& name, int) { return QString::fromStdString(name).section(" -- ", 0, 0); };
  auto legend = DrawRegions(sheet, plot, map, style);
  DrawAxes(sheet, plot, "Radiative index of dryness I (dimensionless)", "Mean net radiation R (W m\u207B\u00B2)",
           Ticks(-0.5, 4.0, 0.5), Ticks(-20, 160, 20));
  // Moisture classes along the top, thermal zones along the right.
  QPainter& p = sheet.painter();
  // Walks the moisture classes in table order. Each class runs from the previous bound up to its
  // own iBelow, or up to x.hi when the bound is infinite, and is clipped to the axis.
  double from = x.lo;
  sheet.setFont(5.5);
  for (const MoistureClassRow& m : kMoistureClasses) {
    const double to = std::isfinite(m.iBelow) ? m.iBelow : x.hi;
    const QPointF a = plot.at(std::max(from, x.lo), y.hi), b = plot.at(std::min(to, x.hi), y.hi);
    // A class lying wholly outside the axis range has zero width and is skipped; the rest get a
    // tick at their left end and a label fitted into a 5.5 mm strip above the plot.
    if (b.x() > a.x()) {
      p.setPen(QPen(Qt::black, sheet.mm(0.2)));
      p.drawLine(QPointF(a.x(), a.y() - sheet.mm(1)), QPointF(a.x(), a.y() - sheet.mm(5.5)));
      sheet.fitted(QRectF(a.x(), a.y() - sheet.mm(6), b.x() - a.x(), sheet.mm(5.5)), Q(m.moisture), 6, 4);
    }
    from = to;
  }
  p.setPen(Qt::black);
  sheet.setFont(6.5, true);
  sheet.text(kPlotLeft, 36 - 10.5, 80, 4, "Moisture classification");
  // Thermal zones run from R = 0 upward, each up to its rBelow or to y.hi. The negative-balance
  // zone is put first to cover y.lo to 0.
  double rFrom = 0;
  std::vector<std::pair<std::pair<double, double>, QString>> thermal{{{y.lo, 0.0}, Q(kNegativeBalanceZone)}};
  for (const ThermalZoneRow& t : kThermalZones) {
    const double to = std::isfinite(t.rBelow) ? t.rBelow : y.hi;
    thermal.push_back({{rFrom, to}, Q(t.zone)});
    rFrom = to;
  }
  for (const auto& [range, name] : thermal) {
    // For each zone, a is its upper bound (higher on the page) and b its lower. The bracket stands
    // 1.5 mm right of the plot and is inset 0.5 mm at both ends, so neighbouring brackets do not
    // touch.
    const QPointF a = plot.at(x.hi, range.second), b = plot.at(x.hi, range.first);
    p.setPen(QPen(Qt::black, sheet.mm(0.3)));
    p.drawLine(QPointF(a.x() + sheet.mm(1.5), a.y() + sheet.mm(0.5)),
               QPointF(b.x() + sheet.mm(1.5), b.y() - sheet.mm(0.5)));
    sheet.fitted(QRectF(a.x() + sheet.mm(2.5), a.y(), sheet.mm(24), b.y() - a.y()), name, 6.5, 4.5);
  }
  sheet.setFont(6.5, true);
  p.setPen(Qt::black);
  sheet.text(kPlotLeft + 166, 36 - 10.5, 30, 4, "Thermal zone");
  // Placed under the thermal column, just below the plot's foot at 36 + 124 mm.
  Note(sheet, kPlotLeft + 166, 36 + 126, 30, "High latitudes: a negative annual radiation balance.");
  // Shifted 14 mm right of the usual legend column, because the thermal labels extend past it.
  DrawLegend(sheet, kLegendLeft + 14, 30, kLegendWidth - 14, "Geographic zones", legend, 5.8);
  // The label gives the index to two decimals, the radiation to whole units, and the zone the
  // model assigned to the site.
  if (site)
    MarkSite(sheet, plot, site->drynessIndex, site->netRadiation,
             {SiteName(*site),
              "I = " + Fixed(site->drynessIndex, 2) + ", R = " + Fixed(site->netRadiation, 0) + " W m\u207B\u00B2",
              QString::fromStdString(site->budykoZone)});
  sheet.sources(kBudykoSources);
}

}  // namespace

// Writes two pages: the original scheme, then the modified scheme on the index and the potential
// evaporation.
bool BudykoChart(const QString& path) {
  using namespace budyko;
  Sheet sheet(path);
  if (!sheet.ok()) return false;
  const QStringList& sources = kBudykoSources;
  BudykoOriginalPage(sheet, nullptr);

  // Page 2: the modified scheme over the index and the potential evaporation.
  sheet.newPage();
  {
    sheet.heading("Budyko water- and energy-balance model: geographic zones (modified classification)",
                  "Radiative index of dryness I against the annual potential evaporation E. An index of " +
                      Num(kDesertIndex) + " or more is desert whatever the energy.");
    // The x breaks are the zones' iBelow bounds plus the desert index, and the y breaks are their
    // eBelow bounds, so the axes carry every bound of the table.
    std::vector<double> ib = TableBreaks(kModifiedZones, [](const ModifiedZoneRow& r) { return r.iBelow; });
    ib.push_back(kDesertIndex);
    Axis x{0.0, 4.0, false, ib, 160};
    Axis y{0.0, 200.0, false, TableBreaks(kModifiedZones, [](const ModifiedZoneRow& r) { return r.eBelow; }), 160};
    const Plot plot = MakePlot(sheet, x, y);
    // The warmest month comes in only below the first energy bound; the map
    // shows the zones of a warmest month that passes every such test.
    double warmestAbove = 0;
    for (const ModifiedZoneRow& r : kModifiedZones)
      if (std::isfinite(r.warmestBelow)) warmestAbove = std::max(warmestAbove, r.warmestBelow);
    const RegionMap map =
        MapRegions(x, y, [warmestAbove](double I, double E) { return std::string(ModifiedZone(I, E, warmestAbove)); });
    auto legend = DrawRegions(sheet, plot, map, RegionStyle{});
    DrawAxes(sheet, plot, "Radiative index of dryness I (dimensionless)", "Annual potential evaporation E (cm)",
             Ticks(0, 4, 0.5), Ticks(0, 200, 25));
    // The classes that need the warmest month.
    QString warmestNote = "Drawn for a warmest month of " + Num(warmestAbove) + " \u00B0C or more. ";
    // For each row with a warmest-month bound, the note gets a sentence. The row's zone is also
    // added to the legend when the map did not draw it, numbered after the last entry and coloured
    // by ClassColour with that position.
    for (const ModifiedZoneRow& r : kModifiedZones)
      if (std::isfinite(r.warmestBelow)) {
        warmestNote += "With E below " + Num(r.eBelow) + " cm and a warmest month below " + Num(r.warmestBelow) +
                       " \u00B0C the zone is " + Q(r.zone) + ". ";
        bool listed = false;
        for (const LegendEntry& e : legend) listed = listed || e.name == Q(r.zone);
        if (!listed)
          legend.push_back(
              {ClassColour(Q(r.zone), static_cast<int>(legend.size())), QString::number(legend.size() + 1), Q(r.zone)});
      }
    DrawLegend(sheet, kLegendLeft, 30, kLegendWidth, "Geographic zones", legend);
    Note(sheet, kLegendLeft, 140, kLegendWidth, warmestNote);
    sheet.sources(sources);
  }
  return true;
}

// ---------------------------------------------------------------- Holdridge

namespace {

// Colours a province by its position in the table, using the last matching row and 0 when none
// matches. f runs from 0 to 1: the first half blends sand into green and the second half green
// into blue-green. With nine provinces, index 2 gives f = 0.25, which lies halfway from sand to
// green.
QColor ProvinceColour(const std::string& province, bool hexagon) {
  int index = 0;
  for (std::size_t i = 0; i < kHoldridgeProvinces.size(); ++i)
    if (kHoldridgeProvinces[i].province == province) index = static_cast<int>(i);
  const double f = static_cast<double>(index) / (kHoldridgeProvinces.size() - 1);
  // From sand (parched) through green to blue-green (saturated).
  const QColor dry(236, 214, 150), mid(150, 205, 120), wet(110, 175, 190);
  // Linear blend of the red, green and blue components: t = 0 gives a and t = 1 gives b.
  auto mix = [](const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
  };
  QColor c = f < 0.5 ? mix(dry, mid, f / 0.5) : mix(mid, wet, (f - 0.5) / 0.5);
  // Triangle cells get the colour mixed halfway to white, so they read lighter than the hexagons.
  if (!hexagon) c = mix(c, Qt::white, 0.5);
  return c;
}

// A zero-width space after each slash lets word wrapping break a compound name such as "a/b" after
// the slash.
QString Breakable(const std::string& s) {
  QString q = QString::fromStdString(s);
  q.replace("/", "/\u200B");
  return q;
}

}  // namespace

namespace {

void HoldridgePage(Sheet& sheet, const SiteOnCharts* site) {
  sheet.heading("Holdridge life-zone classification",
                "Life zones by mean annual biotemperature, annual precipitation and the ratio of potential "
                "evapotranspiration (" +
                    Num(kHoldridgePetPerDegree) +
                    " mm per \u00B0C of biotemperature) to precipitation, on logarithmic axes. Hexagons are the "
                    "zones of the scheme; the small triangles between them carry the names of all their neighbours.");
  // The frame sets the drawn limits of biotemperature, precipitation and ratio. The outline and
  // the cells are polygons in Octaves, log2 coordinates p and t.
  const HoldridgeFrame frame;
  const std::vector<Octaves> outline = HoldridgeOutline(frame);
  const std::vector<HoldridgeCell> cells = HoldridgeCells(frame);

  // Page position: p to the right, biotemperature downward, the three
  // families of lines at 60 degrees.
  const double s3 = std::sqrt(3.0) / 2.0;
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  for (const Octaves& o : outline) {
    minX = std::min(minX, o.p - o.t / 2);
    maxX = std::max(maxX, o.p - o.t / 2);
    minY = std::min(minY, o.t * s3);
    maxY = std::max(maxY, o.t * s3);
  }
  const double boxLeft = 48, boxTop = 34, boxW = 196, boxH = 132;
  // unit is the largest scale at which the outline still fits the 196 by 132 mm box. The drawing
  // is centred across the box and aligned with its top.
  const double unit = std::min(boxW / (maxX - minX), boxH / (maxY - minY));
  const double left = boxLeft + (boxW - unit * (maxX - minX)) / 2;
  auto at = [&](const Octaves& o) {
    return QPointF(sheet.mm(left + unit * (o.p - o.t / 2 - minX)), sheet.mm(boxTop + unit * (o.t * s3 - minY)));
  };
  auto polygon = [&](const std::vector<Octaves>& poly) {
    QPolygonF q;
    for (const Octaves& o : poly) q << at(o);
    return q;
  };

  QPainter& p = sheet.painter();
  // These are log2 values, so one unit is one doubling. The left edge is p = pLeft and the right
  // edge is p = t - ratioEdge, as the guide lines below use.
  const double tTop = std::log2(frame.minBiotemp), tBottom = std::log2(frame.maxBiotemp);
  const double pLeft = std::log2(frame.minPrecip), ratioEdge = HoldridgeRatioLine(frame.minRatio);
  // Cells are painted first, so guide lines, labels and the outline go on top. Hexagons get twice
  // the edge width of triangles.
  for (const HoldridgeCell& c : cells) {
    p.setPen(QPen(QColor(70, 70, 70), sheet.mm(c.hexagon ? 0.3 : 0.15)));
    p.setBrush(ProvinceColour(c.province, c.hexagon));
    p.drawPolygon(polygon(c.polygon));
  }
  // Guide lines of biotemperature, labelled on the left with their regions
  // and on the right with their belts.
  std::vector<double> temps;
  // Collects the finite lower biotemperature bounds of the regions, skipping a value equal to the
  // previous one, then sorts them.
  for (const HoldridgeRegion& r : kHoldridgeRegions)
    if (std::isfinite(r.biotempAbove) && (temps.empty() || temps.back() != r.biotempAbove))
      temps.push_back(r.biotempAbove);
  std::sort(temps.begin(), temps.end());
  p.setPen(QPen(QColor(30, 30, 30), sheet.mm(0.2), Qt::DashLine));
  for (double t : temps) {
    const double tt = std::log2(t);
    // a is on the left edge and b on the right edge at that biotemperature. The dashed line runs
    // from each edge out into the margins, 34 mm left of the box and 44 mm past its right side.
    const QPointF a = at({pLeft, tt}), b = at({tt - ratioEdge, tt});
    p.drawLine(QPointF(sheet.mm(boxLeft - 34), a.y()), a);
    p.drawLine(b, QPointF(sheet.mm(boxLeft + boxW + 44), b.y()));
  }
  p.setPen(Qt::black);
  sheet.setFont(6.5);
  for (double t : temps) {
    const QPointF a = at({pLeft, std::log2(t)});
    p.drawText(QRectF(sheet.mm(boxLeft - 34), a.y() - sheet.mm(3.2), sheet.mm(30), sheet.mm(3)),
               Qt::AlignLeft | Qt::AlignBottom, Num(t) + " \u00B0C");
  }
  // Region and belt names between the guide lines.
  std::vector<double> rows{frame.minBiotemp};
  rows.insert(rows.end(), temps.begin(), temps.end());
  rows.push_back(frame.maxBiotemp);
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    const double mid = std::sqrt(rows[i] * rows[i + 1]);
    QStringList regions, belts;
    for (const HoldridgeRegion& r : kHoldridgeRegions) {
      // Looks up the region at the band's midpoint for second arguments -1 and 1. When the two
      // differ, the code names the first the frost case and the second the frost-free case; when
      // they match, there is no suffix.
      const HoldridgeRegion& a = holdridge::RegionOf(mid, -1.0);
      const HoldridgeRegion& b = holdridge::RegionOf(mid, 1.0);
      if (&r == &a || &r == &b) {
        const QString frost = &a == &b ? QString() : (&r == &a ? " (frost)" : " (frost-free)");
        regions << Q(r.region) + frost;
        belts << Q(r.belt) + frost;
      }
    }
    const double tm = std::log2(mid);
    const QPointF a = at({pLeft, tm}), b = at({tm - ratioEdge, tm});
    // Region names go in the left margin and belt names at 258 mm on the right, each fitted into a
    // 10 mm high box centred on the band.
    sheet.fitted(QRectF(sheet.mm(boxLeft - 34), a.y() - sheet.mm(5), sheet.mm(24), sheet.mm(10)), regions.join("\n"), 7,
                 5);
    sheet.fitted(QRectF(sheet.mm(258), b.y() - sheet.mm(5), sheet.mm(30), sheet.mm(10)), belts.join("\n"), 7, 5);
  }
  sheet.setFont(7, true);
  p.setPen(Qt::black);
  sheet.text(boxLeft - 34, boxTop - 6, 40, 4, "Latitudinal region");
  sheet.text(258, boxTop - 6, 36, 4, "Altitudinal belt");
  sheet.setFont(6, false, true);
  sheet.text(boxLeft - 34, boxTop - 2.5, 60, 4, "mean annual biotemperature (\u00B0C)");

  // Cell names.
  for (const HoldridgeCell& c : cells) {
    const QPolygonF q = polygon(c.polygon);
    const QRectF bb = q.boundingRect();
    Octaves centre = Centroid(c.polygon);
    const QPointF mid = at(centre);
    const double fw = c.hexagon ? 0.82 : 0.56, fh = c.hexagon ? 0.62 : 0.5;
    const QRectF box(mid.x() - bb.width() * fw / 2, mid.y() - bb.height() * fh / 2, bb.width() * fw, bb.height() * fh);
    QString label = Breakable(c.vegetation);
    // When the frost-free vegetation differs, the cell shows both names, each marked.
    if (c.vegetationFrostFree != c.vegetation)
      label = Breakable(c.vegetation) + " (frost); " + Breakable(c.vegetationFrostFree) + " (frost-free)";
    sheet.fitted(box, label, c.hexagon ? 7 : 4.5, 2.5);
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::black, sheet.mm(0.5)));
  // The outline is drawn last with a 0.5 mm pen, over the cell edges.
  p.drawPolygon(polygon(outline));

  // Precipitation along the right edge, the ratio along the left edge,
  // humidity provinces along the foot.
  std::set<double> precips, ratios;
  for (const HoldridgeVegetation& v : kHoldridgeVegetation)
    if (std::isfinite(v.precipUpTo)) precips.insert(v.precipUpTo);
  for (const HoldridgeProvince& pr : kHoldridgeProvinces)
    if (std::isfinite(pr.ratioAbove)) ratios.insert(pr.ratioAbove);
  sheet.setFont(6.5);
  for (double pr : precips) {
    // A precipitation bound meets the right edge where t = log2(precipitation) + ratioEdge. Bounds
    // that meet it above or below the frame are not labelled.
    const double pp = std::log2(pr), tt = pp + ratioEdge;
    if (tt < tTop || tt > tBottom) continue;
    const QPointF a = at({pp, tt});
    p.setPen(Qt::black);
    p.drawText(QRectF(a.x() + sheet.mm(1), a.y() - sheet.mm(3.5), sheet.mm(14), sheet.mm(3)), Qt::AlignLeft, Num(pr));
  }
  for (double r : ratios) {
    // A ratio bound meets the left edge at p = pLeft, with t from the ratio line offset by pLeft.
    // It is skipped outside the frame's rows.
    const double tt = HoldridgeRatioLine(r) + pLeft;
    if (tt < tTop || tt > tBottom) continue;
    const QPointF a = at({pLeft, tt});
    p.drawText(QRectF(a.x() - sheet.mm(13), a.y() - sheet.mm(3.5), sheet.mm(12), sheet.mm(3)), Qt::AlignRight, Num(r));
  }
  {
    const QPointF top = at({pLeft, tTop}), bottom = at({pLeft, tBottom});
    p.save();
    // Each edge title is turned to run along its edge: by -60 degrees on the left and by 60
    // degrees on the right. Both are offset outward from the edge's midpoint.
    p.translate((top + bottom) / 2 + QPointF(-sheet.mm(9), 0));
    p.rotate(-60);
    sheet.setFont(7, true);
    p.drawText(QRectF(-sheet.mm(50), -sheet.mm(5), sheet.mm(100), sheet.mm(4)), Qt::AlignCenter,
               "Potential evapotranspiration ratio");
    p.restore();
    const QPointF rTop = at({tTop - ratioEdge, tTop}), rBottom = at({tBottom - ratioEdge, tBottom});
    p.save();
    p.translate((rTop + rBottom) / 2 + QPointF(sheet.mm(14), 0));
    p.rotate(60);
    p.drawText(QRectF(-sheet.mm(50), -sheet.mm(5), sheet.mm(100), sheet.mm(4)), Qt::AlignCenter,
               "Annual precipitation (mm)");
    p.restore();
  }
  sheet.setFont(6.5);
  for (const HoldridgeProvince& pr : kHoldridgeProvinces) {
    // The province's strip where it meets the foot of the triangle.
    const double hi = std::isfinite(pr.ratioAbove) ? pr.ratioAbove : 0;
    const double lo = hi * 2;  // the bounds halve from row to row
    if (hi <= 0) continue;
    // pMid is the point on the foot halfway between the two ratio lines. Labels that would fall
    // off the foot's span are skipped.
    const double pMid = tBottom - (HoldridgeRatioLine(hi) + HoldridgeRatioLine(lo)) / 2;
    const Octaves o{pMid, tBottom};
    if (pMid < pLeft || pMid > tBottom - ratioEdge) continue;
    const QPointF a = at(o);
    p.setPen(Qt::black);
    p.drawText(QRectF(a.x() - sheet.mm(12), a.y() + sheet.mm(1), sheet.mm(24), sheet.mm(3)), Qt::AlignCenter,
               Q(pr.province));
  }
  sheet.setFont(7, true);
  // The foot runs from the left edge at pLeft to the right edge at tBottom - ratioEdge; its title
  // sits 4.5 mm below the foot's midpoint.
  const QPointF footMid = (at({pLeft, tBottom}) + at({tBottom - ratioEdge, tBottom})) / 2;
  p.drawText(QRectF(footMid.x() - sheet.mm(50), footMid.y() + sheet.mm(4.5), sheet.mm(100), sheet.mm(4)),
             Qt::AlignCenter, "Humidity province");
  Note(sheet, 12, 176, 270,
       "Left edge: Potential evapotranspiration ratio (potential evapotranspiration / precipitation). Right edge: "
       "Annual precipitation (mm). Foot: humidity provinces. The outline shows precipitation from " +
           Num(frame.minPrecip) + " mm, ratios from " + Num(frame.minRatio) + " and biotemperatures from " +
           Num(frame.minBiotemp) + " to " + Num(frame.maxBiotemp) +
           " \u00B0C. Between 12 and 24 \u00B0C a site with frost (lowest absolute minimum below 0 \u00B0C) is "
           "Subtropical, a frost-free site Warm Temperate.",
       6);
  sheet.sources(
      {"L. R. Holdridge (1947), Determination of world plant formations from simple climatic data, Science "
       "105, 367-368; L. R. Holdridge (1967), Life Zone Ecology, Tropical Science Center, San Jose.",
       "Cells cut by Orvalis from the bounds of its Holdridge tables and named by its own classification "
       "routines."});
  if (site) {
    // PlaceInTriangle returns the position to draw and a direction in Octaves. The direction is
    // sheared to the page like any point, then normalised only when the site is outside. The label
    // is kept within the layout box, not the outline.
    const TrianglePlace place = PlaceInTriangle(frame, site->annualPrecip, site->biotemp);
    QPointF direction(place.toward.p - place.toward.t / 2, place.toward.t * s3);
    if (place.outside) direction /= std::hypot(direction.x(), direction.y());
    DrawSiteMark(
        sheet, sheet.mmRect(boxLeft, boxTop, boxW, boxH), at(place.at), direction,
        {SiteName(*site),
         "biotemperature " + Fixed(site->biotemp, 1) + " \u00B0C, precipitation " + Fixed(site->annualPrecip, 0) +
             " mm, ratio " + Fixed(site->petRatio, 2) + (place.outside ? " (beyond the drawn range)" : ""),
         QString::fromStdString(site->lifeZone) + (site->frost ? " (frost)" : " (frost-free)")});
  }
}

}  // namespace

// Writes the Holdridge page alone, with no site.
bool HoldridgeChart(const QString& path) { return OnePageDocument(path, HoldridgePage); }

// ---------------------------------------------------------------- Koeppen

namespace {

const QString kKoeppenSource =
    "W. Koeppen (1936), Das geographische System der Klimate, in W. Koeppen and R. Geiger (eds.), Handbuch der "
    "Klimatologie, Band I, Teil C, Borntraeger, Berlin. Vegetation after H. Walter, Vegetation of the Earth.";
const QString kKoeppenOrvalis = "Drawn by Orvalis from the thresholds and the decision tree of its Koeppen model.";

// Compares by address. Any method other than the original constant, even an equal copy, is called
// modified.
QString MethodName(const KoeppenMethod& m) { return &m == &kKoeppenOriginal ? "original method" : "modified method"; }

}  // namespace

// Draws two panels side by side, the original method at 32 mm and the modified one at 164 mm. Each
// maps driest-month precipitation against annual precipitation through the real classification
// tree.
bool KoeppenAChart(const QString& path) {
  Sheet sheet(path);
  if (!sheet.ok()) return false;
  sheet.heading("Koeppen climate classification: tropical (A) climates",
                "A humid climate whose coldest month is above " + Num(kKoeppenOriginal.ACCUT) +
                    " \u00B0C (original) or " + Num(kKoeppenModified.ACCUT) +
                    " \u00B0C (modified) is tropical; the driest month and the annual precipitation decide its type.");
  const QString impossible = "impossible: the driest month above the monthly mean";
  std::vector<LegendEntry> legend;
  std::set<QString> seen;
  const KoeppenMethod* methods[] = {&kKoeppenOriginal, &kKoeppenModified};
  for (int k = 0; k < 2; ++k) {
    const KoeppenMethod& m = *methods[k];
    Axis x{0, 100, false, {m.PRECIPCUT}, 400};
    Axis y{0, 4000, false, {kKoeppenAmMinAnnual}, 400};
    const double left = 32 + k * 132;
    const Plot plot = MakePlot(sheet, x, y, left, 34, 110, 112);
    // Each grid point becomes a made-up site. Its coldest month is set 6 degrees above the
    // method's tropical cut, so the tree always reaches the A group, and only the two
    // precipitation values vary.
    const RegionMap map = MapRegions(x, y, [&](double driest, double annual) -> std::string {
      // Twelve months can total no less than twelve times the driest month, so points below that
      // line are marked impossible: a driest month of 50 mm with 500 mm a year (under 600) is one.
      if (driest * 12.0 > annual) return impossible.toStdString();
      koeppen::TreeInput site;
      site.MAXAVGTEMP = 28;
      site.AVGTEMP = 26;
      site.MINAVGTEMP = m.ACCUT + 6;
      site.PRECIPSUM = annual;
      site.MINPRECIP = driest;
      // With equal halves the tree cannot reach As. The Aw it returns is relabelled "As or Aw",
      // because the seasonal split is not shown on these axes.
      site.WARMSEASPRECIP = site.COOLSEASPRECIP = annual / 2;
      // No dry border: every point is humid, as the A climates are.
      const std::string code(koeppen::Classify(site, m, 0.0));
      return code == "Aw" ? "As or Aw" : code;
    });
    RegionStyle style;
    style.edges = false;
    style.maxPt = 12;
    style.minPt = 6;
    // The colours are fixed by class so both panels match. Anything else, here the impossible
    // region, is grey.
    style.colour = [](const std::string& name, int) {
      if (name == "Af") return QColor(90, 170, 120);
      if (name == "Am") return QColor(150, 205, 130);
      if (name == "As or Aw") return QColor(225, 210, 120);
      return QColor(215, 215, 215);
    };
    // The set keeps one entry per name across both panels, in order of first appearance.
    for (const LegendEntry& e : DrawRegions(sheet, plot, map, style))
      if (seen.insert(e.name).second) legend.push_back(e);
    const QPen edge(QColor(40, 40, 40), sheet.mm(0.4));
    // The Af bound is vertical at the driest-month cut. It starts at 12 times that cut, because
    // below it the region is impossible.
    Line(sheet, plot, {{m.PRECIPCUT, 12 * m.PRECIPCUT}, {m.PRECIPCUT, y.hi}}, edge);
    if (m.allowsAm) {
      // The Am bound is the line annual = intercept - slope * driest. It falls to the minimum
      // annual total at xEnd and is drawn up to xEnd or the Af cut, whichever is smaller. For
      // example, intercept 2500, slope 25 and minimum 1000 would give xEnd = 60.
      const double xEnd = (kKoeppenAmIntercept - kKoeppenAmMinAnnual) / kKoeppenAmSlope;
      Line(sheet, plot,
           {{0, kKoeppenAmIntercept},
            {std::min(xEnd, m.PRECIPCUT), kKoeppenAmIntercept - kKoeppenAmSlope * std::min(xEnd, m.PRECIPCUT)}},
           edge);
    }
    // The dashed line is annual = 12 * driest, the edge of the impossible wedge.
    Line(sheet, plot, {{0, 0}, {y.hi / 12, y.hi}}, QPen(QColor(90, 90, 90), sheet.mm(0.3), Qt::DashLine));
    DrawAxes(sheet, plot, "Precipitation of the driest month (mm)", "Annual precipitation (mm)", Ticks(0, 100, 20),
             Ticks(0, 4000, 500));
    sheet.setFont(9, true);
    sheet.painter().setPen(Qt::black);
    sheet.text(left, 28.5, 110, 5, "Koeppen " + MethodName(m), Qt::AlignHCenter);
  }
  // Appends each code's climate name where the class table has one; the impossible entry has none
  // and stays as it is.
  for (LegendEntry& e : legend) {
    const QString name = KoeppenName(e.name.toStdString());
    if (!name.isEmpty()) e.name = e.name + ": " + name;
  }
  // Separate As and Aw entries share the colour of the merged region, so each gets its climate
  // name.
  legend.push_back({QColor(225, 210, 120), "", "As: " + KoeppenName("As")});
  legend.push_back({QColor(225, 210, 120), "", "Aw: " + KoeppenName("Aw")});
  DrawLegend(sheet, 32, 160, 120, "Classes", legend, 6);
  Note(sheet, 164, 160, 118,
       "Af: driest month above " + Num(kKoeppenOriginal.PRECIPCUT) + " mm (original) or " +
           Num(kKoeppenModified.PRECIPCUT) + " mm (modified). Am (original method only): annual precipitation above " +
           Num(kKoeppenAmMinAnnual) + " mm and above " + Num(kKoeppenAmIntercept) + " mm - " + Num(kKoeppenAmSlope) +
           " \u00D7 driest month. Otherwise As where the warm half-year is drier than the cool half-year, else Aw. "
           "The dashed line is the annual total of twelve equal months. A site at or below its dry border is a B "
           "climate first (see the B climates chart).");
  sheet.sources({kKoeppenSource, kKoeppenOrvalis});
  return true;
}

namespace {

// Both methods side by side; with a site, shaded for its own precipitation
// regime and with its point in each panel.
void KoeppenBPage(Sheet& sheet, const SiteOnCharts* site) {
  // Draws both methods' dry borders over mean temperature and annual precipitation in cm. The
  // shading comes from KoeppenDryPlane, which is built for the site's seasonal shares, or for even
  // shares without a site.
  sheet.heading(
      "Koeppen climate classification: dry (B) climates",
      "A site whose annual precipitation P is at or below the dry border L is a B climate: desert (BW) when P "
      "is at most " +
          Num(kKoeppenDesertShare) +
          " L, else steppe (BS); hot (h) when the mean annual "
          "temperature is above " +
          Num(kKoeppenHotDryMean) + " \u00B0C, else cool (k).");
  std::vector<LegendEntry> legend;
  std::set<QString> seen;
  for (int k = 0; k < 2; ++k) {
    const bool original = k == 0;
    const KoeppenMethod& m = original ? kKoeppenOriginal : kKoeppenModified;
    const Plane plane = KoeppenDryPlane(original, site ? site->shares : kEvenShares);
    const Axis& x = plane.x;
    const Axis& y = plane.y;
    const double left = 32 + k * 132;
    const Plot plot = MakePlot(sheet, x, y, left, 34, 110, 112);
    // The regimes: winter maximum, even, summer maximum (original); shares of
    // cool-season precipitation (modified).
    struct Regime {
      QString name;
      koeppen::Shares shares;
      QColor colour;
    };
    // wet is the seasonal share that marks a season's maximum, and dry is the remainder.
    const double wet = kKoeppenSeasonShare, dry = 1.0 - kKoeppenSeasonShare;
    std::vector<Regime> regimes;
    if (original)
      regimes = {{"winter maximum (cool half-year " + Num(wet * 100) + " % or more)", {wet, dry}, QColor(40, 90, 200)},
                 {"evenly distributed", {0.5, 0.5}, QColor(0, 0, 0)},
                 {"summer maximum (warm half-year " + Num(wet * 100) + " % or more)", {dry, wet}, QColor(200, 60, 40)}};
    else
      regimes = {{"cool-season share 1.0", {1.0, 0.0}, QColor(40, 90, 200)},
                 {"cool-season share " + Num(wet), {wet, dry}, QColor(90, 130, 210)},
                 {"cool-season share 0.5", {0.5, 0.5}, QColor(0, 0, 0)},
                 {"cool-season share " + Num(dry), {dry, wet}, QColor(210, 110, 80)},
                 {"cool-season share 0.0", {0.0, 1.0}, QColor(200, 60, 40)}};
    // The original border takes both seasonal shares; the modified border uses only the cool
    // share.
    auto border = [&](double t, const koeppen::Shares& f) {
      return original ? koeppen::OriginalBorder(t, f) : koeppen::ModifiedBorder(t, f.cool);
    };
    const RegionMap map = MapRegions(x, y, plane.classify);
    RegionStyle style;
    style.edges = false;
    style.maxPt = 12;
    style.colour = [](const std::string& name, int) {
      if (name == "BWh") return QColor(240, 205, 140);
      if (name == "BWk") return QColor(235, 225, 185);
      if (name == "BSh") return QColor(215, 215, 120);
      if (name == "BSk") return QColor(200, 220, 170);
      return QColor(200, 225, 235);
    };
    for (const LegendEntry& e : DrawRegions(sheet, plot, map, style))
      if (seen.insert(e.name).second) legend.push_back(e);
    for (const Regime& r : regimes) {
      std::vector<QPointF> line, half;
      // Samples every 0.05 degrees. The 1e-9 tolerance lets x.hi itself be reached despite the
      // rounding that builds up over repeated additions.
      for (double t = x.lo; t <= x.hi + 1e-9; t += 0.05) {
        line.emplace_back(t, border(t, r.shares));
        // The desert border is kKoeppenDesertShare times the dry border at each temperature.
        half.emplace_back(t, kKoeppenDesertShare * border(t, r.shares));
      }
      Line(sheet, plot, line, QPen(r.colour, sheet.mm(0.45)));
      Line(sheet, plot, half, QPen(r.colour, sheet.mm(0.3), Qt::DashLine));
    }
    // The dotted vertical marks the mean temperature that splits hot (h) from cool (k).
    Line(sheet, plot, {{kKoeppenHotDryMean, y.lo}, {kKoeppenHotDryMean, y.hi}},
         QPen(QColor(60, 60, 60), sheet.mm(0.3), Qt::DotLine));
    DrawAxes(sheet, plot, "Mean annual temperature (\u00B0C)", "Annual precipitation (cm)", Ticks(-10, 30, 5),
             Ticks(0, 150, 25));
    sheet.setFont(9, true);
    sheet.painter().setPen(Qt::black);
    sheet.text(left, 28.5, 110, 5, "Koeppen " + MethodName(m), Qt::AlignHCenter);
    if (site) {
      const std::string& cls = original ? site->koeppenOriginal : site->koeppenModified;
      // Annual precipitation is divided by 10 to turn millimetres into the axis's centimetres. An
      // empty class shows as "no class".
      MarkSite(sheet, plot, site->meanTemp, site->annualPrecip / 10.0,
               {SiteName(*site), Fixed(site->meanTemp, 1) + " \u00B0C, " + Fixed(site->annualPrecip / 10.0, 1) + " cm",
                cls.empty() ? QString("no class") : QString::fromStdString(cls)});
    }
    // Regime key under the panel.
    double top = 156;
    sheet.setFont(6.5, true);
    sheet.text(left, top, 110, 4,
               original
                   ? "L = " + Num(kKoeppenOriginalBorder.factor) + " (T + " + Num(kKoeppenOriginalBorder.winterOffset) +
                         " | " + Num(kKoeppenOriginalBorder.evenOffset) + " | " +
                         Num(kKoeppenOriginalBorder.summerOffset) + ") cm, by the season of the maximum:"
                   : "L = " + Num(kKoeppenModifiedBorder.tempFactor) + " T - " +
                         Num(kKoeppenModifiedBorder.coolShareFactor) + " f_cool + " +
                         Num(kKoeppenModifiedBorder.intercept) + " cm, f_cool the cool half-year's share:");
    top += 4;
    sheet.setFont(6.2);
    for (const Regime& r : regimes) {
      QPainter& p = sheet.painter();
      p.setPen(QPen(r.colour, sheet.mm(0.45)));
      p.drawLine(QPointF(sheet.mm(left), sheet.mm(top + 1.6)), QPointF(sheet.mm(left + 6), sheet.mm(top + 1.6)));
      p.setPen(Qt::black);
      sheet.text(left + 8, top, 100, 3.5, r.name);
      top += 3.2;
    }
  }
  for (LegendEntry& e : legend) {
    const QString name = KoeppenName(e.name.toStdString());
    if (!name.isEmpty()) e.name = e.name + ": " + name;
  }
  // The immediately invoked lambda joins the legend's names, already extended with their climate
  // names, into the zone list at the end of the note.
  Note(
      sheet, 32, 178, 250,
      "Solid lines: the dry border L; dashed: " + Num(kKoeppenDesertShare) +
          " L, the desert border; dotted: " + Num(kKoeppenHotDryMean) + " \u00B0C. " +
          (site ? "Shading for the site's own regime (cool half-year share " + Fixed(site->shares.cool, 2) + "). "
                : QString("Shading for the evenly distributed regime (share 0.5). ")) +
          "Before the B test a warmest month at or below " + Num(kKoeppenOriginal.EDCUT) + " \u00B0C (original) or " +
          Num(kKoeppenModified.EDCUT) + " \u00B0C (modified) is already polar (E). Zones: " +
          [&] {
            QStringList l;
            for (const LegendEntry& e : legend) l << e.name;
            return l.join("; ");
          }() +
          ".",
      6);
  sheet.sources({kKoeppenSource, kKoeppenOrvalis});
}

}  // namespace

bool KoeppenBChart(const QString& path) { return OnePageDocument(path, KoeppenBPage); }

namespace {

// The class table on a page of its own.
void KoeppenClassTable(Sheet& sheet) {
  sheet.heading("Koeppen climate classification: the classes",
                "Every class code with its climate and dominant vegetation. Am occurs in the original method only.");
  QPainter& p = sheet.painter();
  double top = 30;
  sheet.setFont(7, true);
  p.setPen(Qt::black);
  sheet.text(14, top, 14, 4, "Code");
  sheet.text(28, top, 120, 4, "Climate");
  sheet.text(150, top, 130, 4, "Dominant vegetation");
  top += 4.5;
  sheet.setFont(6.8);
  int row = 0;
  for (const KoeppenClass& c : kKoeppenClasses) {
    if (row++ % 2 == 0) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(238, 242, 248));
      p.drawRect(sheet.mmRect(12, top - 0.3, 272, 4.2));
    }
    p.setPen(Qt::black);
    sheet.text(14, top, 14, 4, Q(c.code));
    sheet.text(28, top, 120, 4, Q(c.climateName));
    sheet.text(150, top, 134, 4, Q(c.vegetation));
    top += 4.2;
  }
}

}  // namespace

// The first page holds four decision boxes for the group and second letter, and the second page
// holds the class table.
bool KoeppenSecondaryChart(const QString& path) {
  Sheet sheet(path);
  if (!sheet.ok()) return false;
  sheet.heading("Koeppen climate classification: the second letter",
                "Decision chart of the second letter of each group, tested from the top. Where the methods differ, the "
                "original method's value comes first, the modified method's second.");
  // Prints one value when the two methods agree, else "original | modified".
  auto both = [](double a, double b) { return a == b ? Num(a) : Num(a) + " | " + Num(b); };
  const KoeppenMethod& o = kKoeppenOriginal;
  const KoeppenMethod& m = kKoeppenModified;
  // The group first, as the tree decides it.
  DrawDecisions(sheet, 12, 30, 86, "Group (first letter)",
                {{"warmest month \u2264 " + Num(kKoeppenFrostMax) + " \u00B0C", "EF", KoeppenName("EF")},
                 {"warmest month \u2264 " + both(o.EDCUT, m.EDCUT) + " \u00B0C", "ET", KoeppenName("ET")},
                 {"annual precipitation \u2264 dry border L (see the B climates chart)", "B", "dry climates"},
                 {"coldest month > " + both(o.ACCUT, m.ACCUT) + " \u00B0C", "A", "tropical climates"},
                 {"coldest month > " + both(o.CDCUT, m.CDCUT) + " \u00B0C", "C", "mild humid climates"},
                 {"", "D", "snowy-forest climates"}});
  // DrawDecisions returns the bottom of its box. The next box in the same column is placed 6 mm
  // below that value.
  double bottom =
      DrawDecisions(sheet, 106, 30, 86, "A: tropical climates",
                    {{"driest month > " + both(o.PRECIPCUT, m.PRECIPCUT) + " mm", "f", "rainforest (Af)"},
                     {"original method only: annual precipitation > " + Num(kKoeppenAmMinAnnual) + " mm and > " +
                          Num(kKoeppenAmIntercept) + " - " + Num(kKoeppenAmSlope) + " \u00D7 driest month (mm)",
                      "m", "monsoon (Am)"},
                     {"warm half-year precipitation < cool half-year precipitation", "s", "dry season in summer (As)"},
                     {"", "w", "dry season in winter (Aw)"}});
  DrawDecisions(sheet, 106, bottom + 6, 86, "B: dry climates",
                {{"annual precipitation \u2264 " + Num(kKoeppenDesertShare) + " \u00D7 dry border L", "W", "desert"},
                 {"", "S", "steppe"}});
  // The seasonal share written as a percentage for the conditions below.
  const double pct = kKoeppenSeasonShare * 100;
  bottom =
      DrawDecisions(sheet, 200, 30, 86, "C and D, latitude within \u00B1" + Num(kKoeppenTropicsLat) + "\u00B0",
                    {{"cool half-year brings \u2265 " + Num(pct) + " % of the year's precipitation", "s", "dry summer"},
                     {"warm half-year brings \u2265 " + Num(pct) + " % of the year's precipitation", "w", "dry winter"},
                     {"", "f", "no dry season"}});
  DrawDecisions(sheet, 200, bottom + 6, 86, "C and D, latitude beyond \u00B1" + Num(kKoeppenTropicsLat) + "\u00B0",
                {{"wettest winter month / driest summer month > " + Num(kKoeppenDrySummerRatio) +
                      " and driest summer month < " + Num(kKoeppenDrySummerMax) + " mm",
                  "s", "dry summer"},
                 {"wettest summer month / driest winter month > " + Num(kKoeppenDryWinterRatio), "w", "dry winter"},
                 {"", "f", "no dry season"}});
  Note(sheet, 12, 150, 86,
       "Winter and summer are the middle three months of the cool and the warm half-year: December to February and "
       "June to August north of the equator (latitude 0 counts as north), the other way round south of it. A month "
       "without precipitation counts as " +
           Num(kKoeppenZeroExtreme) + " mm in the ratios.",
       6);
  sheet.sources({kKoeppenSource, kKoeppenOrvalis});
  sheet.newPage();
  KoeppenClassTable(sheet);
  sheet.sources({kKoeppenSource, kKoeppenOrvalis});
  return true;
}

// Decision boxes for the third letter of the B, C and D groups, followed by a page with the class
// table.
bool KoeppenTertiaryChart(const QString& path) {
  Sheet sheet(path);
  if (!sheet.ok()) return false;
  sheet.heading("Koeppen climate classification: the third letter",
                "Decision chart of the third letter, tested from the top; the same in both methods.");
  DrawDecisions(sheet, 12, 32, 86, "B: dry climates",
                {{"mean annual temperature > " + Num(kKoeppenHotDryMean) + " \u00B0C", "h", "hot (BWh, BSh)"},
                 {"", "k", "cool (BWk, BSk)"}});
  const QString hot = "warmest month > " + Num(kKoeppenHotSummer) + " \u00B0C";
  const QString warm = "at least " + QString::number(kKoeppenWarmSummerMonths) + " months of 10 \u00B0C or more";
  DrawDecisions(sheet, 106, 32, 86, "C: mild humid climates",
                {{hot, "a", "hot summer (Cfa, Cwa, Csa)"},
                 {warm, "b", "warm summer (Cfb, Cwb, Csb)"},
                 {"", "c", "cool summer (Cfc, Cwc, Csc)"}});
  DrawDecisions(sheet, 200, 32, 86, "D: snowy-forest climates",
                {{hot, "a", "hot summer (Dfa, Dwa, Dsa)"},
                 {warm, "b", "warm summer (Dfb, Dwb, Dsb)"},
                 {"coldest month > " + Num(kKoeppenSevereWinter) + " \u00B0C", "c", "cool summer (Dfc, Dwc, Dsc)"},
                 {"", "d", "severe winter (Dfd, Dwd, Dsd)"}});
  Note(sheet, 12, 120, 86, "A climates have no third letter (Af, Am, As, Aw); E climates neither (ET, EF).", 6.5);
  sheet.sources({kKoeppenSource, kKoeppenOrvalis});
  sheet.newPage();
  KoeppenClassTable(sheet);
  sheet.sources({kKoeppenSource, kKoeppenOrvalis});
  return true;
}

// ------------------------------------------- Lieth-Whittaker, Mather-Yoshioka, Stephenson

namespace {

// A page with one plane of classes, its legend and, when given, the site.
struct PlanePage {
  QString title, subtitle;
  QString xTitle, yTitle;
  std::vector<Tick> xTicks, yTicks;
  QStringList sources;
};

// The site's values on the page's axes, with the two label lines shown under its name.
struct SiteMark {
  double x, y;
  QString values, cls;
};

// Builds a page in order: heading, regions, axes, legend, then the site's mark over everything,
// then sources. mark is read only when site is non-null.
void DrawPlanePage(Sheet& sheet, const Plane& plane, const PlanePage& page, const SiteOnCharts* site,
                   const SiteMark& mark) {
  sheet.heading(page.title, page.subtitle);
  const Plot plot = MakePlot(sheet, plane.x, plane.y);
  const RegionMap map = MapRegions(plane.x, plane.y, plane.classify);
  const auto legend = DrawRegions(sheet, plot, map, RegionStyle{});
  DrawAxes(sheet, plot, page.xTitle, page.yTitle, page.xTicks, page.yTicks);
  DrawLegend(sheet, kLegendLeft, 30, kLegendWidth, "Vegetation types", legend);
  if (site) MarkSite(sheet, plot, mark.x, mark.y, {SiteName(*site), mark.values, mark.cls});
  sheet.sources(page.sources);
}

void LiethWhittakerPage(Sheet& sheet, const SiteOnCharts* site) {
  const PlanePage page{
      "Lieth-Whittaker model: vegetation types",
      "Vegetation by mean annual temperature and annual precipitation. A value on a bound belongs to the warmer band "
      "and the wetter type.",
      "Mean annual temperature (\u00B0C)",
      "Annual precipitation (mm)",
      Ticks(-15, 30, 5),
      Ticks(0, 4500, 500),
      {"R. H. Whittaker (1975), Communities and Ecosystems, 2nd ed., Macmillan, New York; H. Lieth and R. H. "
       "Whittaker (eds.) (1975), Primary Productivity of the Biosphere, Springer, New York.",
       "Drawn by Orvalis from the very table and lookup of its Lieth-Whittaker model."}};
  // Value-initialised; left at zero when there is no site, because DrawPlanePage then ignores it.
  SiteMark mark{};
  if (site)
    mark = {site->meanTemp, site->annualPrecip,
            Fixed(site->meanTemp, 1) + " \u00B0C, " + Fixed(site->annualPrecip, 0) + " mm",
            QString::fromStdString(site->liethWhittakerType)};
  DrawPlanePage(sheet, LiethWhittakerPlane(), page, site, mark);
}

void MatherYoshiokaPage(Sheet& sheet, const SiteOnCharts* site) {
  const PlanePage page{
      "Mather-Yoshioka classification: vegetation on the Thornthwaite water balance",
      "Vegetation by annual potential evapotranspiration PE (Thornthwaite 1948) and the Thornthwaite and Mather "
      "(1955) moisture index Im. A band holds PE from its lower bound; a type holds Im above its bound.",
      "Annual potential evapotranspiration PE (mm)",
      "Moisture index Im",
      Ticks(300, 1500, 100),
      Ticks(-100, 100, 20),
      {"J. R. Mather and G. A. Yoshioka (1968), The role of climate in the distribution of vegetation, Annals "
       "of the Association of American Geographers 58, 29-41.",
       "Drawn by Orvalis from the very table and lookup of its Mather-Yoshioka model."}};
  SiteMark mark{};
  if (site)
    mark = {site->potEvap, site->moistIndex, "PE " + Fixed(site->potEvap, 0) + " mm, Im " + Fixed(site->moistIndex, 0),
            QString::fromStdString(site->matherYoshioka).trimmed()};
  DrawPlanePage(sheet, MatherYoshiokaPlane(), page, site, mark);
}

void StephensonPage(Sheet& sheet, const SiteOnCharts* site) {
  const PlanePage page{
      "Stephenson classification: vegetation on the water balance",
      "Vegetation by annual actual evapotranspiration AET and annual water deficit D (Thornthwaite water balance). A "
      "band holds AET above its lower bound up to its upper bound; a type holds D below its bound.",
      "Annual actual evapotranspiration AET (mm)",
      "Annual water deficit D (mm)",
      Ticks(0, 1300, 100),
      Ticks(0, 2500, 250),
      {"N. L. Stephenson (1990), Climatic control of vegetation distribution: the role of the water balance, "
       "The American Naturalist 135, 649-670.",
       "Drawn by Orvalis from the very table and lookup of its Stephenson model."}};
  SiteMark mark{};
  if (site)
    mark = {site->actEvap, site->deficit,
            "AET " + Fixed(site->actEvap, 0) + " mm, D " + Fixed(site->deficit, 0) + " mm",
            QString::fromStdString(site->stephenson)};
  DrawPlanePage(sheet, StephensonPlane(), page, site, mark);
}

}  // namespace

bool LiethWhittakerChart(const QString& path) { return OnePageDocument(path, LiethWhittakerPage); }
bool MatherYoshiokaChart(const QString& path) { return OnePageDocument(path, MatherYoshiokaPage); }
bool StephensonChart(const QString& path) { return OnePageDocument(path, StephensonPage); }

// ---------------------------------------------------------------- a site

QImage SiteChartImage(SiteChart chart, const SiteOnCharts& site, int width) {
  // The image height follows the sheet's aspect ratio, height over width, rounded to the nearest
  // pixel.
  QImage image(width, static_cast<int>(std::lround(width * Sheet::kHeight / Sheet::kWidth)), QImage::Format_RGB32);
  Sheet sheet(image);
  // Each chart kind draws the same page as its document, with the site marked. There is no default
  // case, so a value outside the enum leaves the image undrawn.
  switch (chart) {
    case SiteChart::Holdridge:
      HoldridgePage(sheet, &site);
      break;
    case SiteChart::LiethWhittaker:
      LiethWhittakerPage(sheet, &site);
      break;
    case SiteChart::Budyko:
      BudykoOriginalPage(sheet, &site);
      break;
    case SiteChart::KoeppenDry:
      KoeppenBPage(sheet, &site);
      break;
    case SiteChart::MatherYoshioka:
      MatherYoshiokaPage(sheet, &site);
      break;
    case SiteChart::Stephenson:
      StephensonPage(sheet, &site);
      break;
  }
  return image;
}

}  // namespace orvalis::refcharts
