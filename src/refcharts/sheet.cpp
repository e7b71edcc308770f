#include "refcharts/sheet.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace orvalis::refcharts {

namespace {
constexpr int kDpi = 300;
constexpr double kMargin = 12;
}  // namespace

Sheet::Sheet(const QString& path) : writer_(std::make_unique<QPdfWriter>(path)) {
  writer_->setPageSize(QPageSize(QPageSize::A4));
  writer_->setPageOrientation(QPageLayout::Landscape);
  writer_->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  writer_->setResolution(kDpi);
  writer_->setCreator("Orvalis reference charts");
  dpmm_ = kDpi / 25.4;
  ok_ = painter_.begin(writer_.get());
  if (ok_) painter_.setRenderHint(QPainter::Antialiasing);
}

Sheet::Sheet(QImage& image) {
  // The image's resolution makes a point of text as large on the page as in
  // the document.
  dpmm_ = image.width() / kWidth;
  image.setDotsPerMeterX(static_cast<int>(std::lround(dpmm_ * 1000)));
  image.setDotsPerMeterY(static_cast<int>(std::lround(dpmm_ * 1000)));
  image.fill(Qt::white);
  ok_ = painter_.begin(&image);
  if (ok_) painter_.setRenderHint(QPainter::Antialiasing);
}

Sheet::~Sheet() {
  if (ok_) painter_.end();
}

void Sheet::newPage() {
  if (writer_) writer_->newPage();
}

namespace {
// Without shaping no ligature joins "f" and "i", so the text of the document
// reads and searches as it was written.
QFont PlainFont(double points) {
  QFont f("DejaVu Sans");
  f.setPointSizeF(points);
  f.setStyleStrategy(QFont::PreferNoShaping);
  return f;
}
}  // namespace

void Sheet::setFont(double points, bool bold, bool italic) {
  QFont f = PlainFont(points);
  f.setBold(bold);
  f.setItalic(italic);
  painter_.setFont(f);
}

void Sheet::text(double x, double y, double w, double h, const QString& t, int flags) {
  painter_.drawText(mmRect(x, y, w, h), flags | Qt::TextWordWrap, t);
}

bool Sheet::fitted(const QRectF& rect, const QString& t, double maxPt, double minPt, const QColor& colour) {
  const QFont saved = painter_.font();
  for (double pt = maxPt; pt >= minPt - 1e-9; pt -= 0.5) {
    painter_.setFont(PlainFont(pt));
    const QRectF need = painter_.boundingRect(rect, Qt::AlignCenter | Qt::TextWordWrap, t);
    if (need.width() <= rect.width() + 0.5 && need.height() <= rect.height() + 0.5) {
      painter_.setPen(colour);
      painter_.drawText(rect, Qt::AlignCenter | Qt::TextWordWrap, t);
      painter_.setFont(saved);
      return true;
    }
  }
  painter_.setFont(saved);
  return false;
}

void Sheet::heading(const QString& title, const QString& subtitle) {
  painter_.setPen(Qt::black);
  setFont(15, true);
  text(kMargin, 8, kWidth - 2 * kMargin, 9, title);
  setFont(8.5, false, true);
  text(kMargin, 16, kWidth - 2 * kMargin, 10, subtitle);
}

void Sheet::sources(const QStringList& lines) {
  painter_.setPen(Qt::black);
  setFont(6.5, true);
  const double top = kHeight - 6 - 3.2 * (lines.size() + 1);
  text(kMargin, top, 40, 4, "Sources");
  setFont(6.5);
  for (int i = 0; i < lines.size(); ++i) text(kMargin, top + 3.2 * (i + 1), kWidth - 2 * kMargin, 4, lines[i]);
}

std::vector<Tick> Ticks(double from, double to, double step) {
  std::vector<Tick> out;
  for (double v = from; v <= to + 1e-9 * std::fabs(step); v += step) {
    const double r = std::fabs(v) < 1e-9 * std::fabs(step) ? 0.0 : v;
    out.push_back({r, QString::number(r)});
  }
  return out;
}

void DrawAxes(Sheet& sheet, const Plot& plot, const QString& xTitle, const QString& yTitle,
              const std::vector<Tick>& xTicks, const std::vector<Tick>& yTicks) {
  QPainter& p = sheet.painter();
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::black, sheet.mm(0.3)));
  p.drawRect(plot.area);
  sheet.setFont(7);
  const double tick = sheet.mm(1.2);
  for (const Tick& t : xTicks) {
    const QPointF at = plot.at(t.value, plot.y.lo);
    p.drawLine(at, at + QPointF(0, tick));
    p.drawText(QRectF(at.x() - sheet.mm(10), at.y() + tick, sheet.mm(20), sheet.mm(4)), Qt::AlignHCenter | Qt::AlignTop,
               t.label);
  }
  for (const Tick& t : yTicks) {
    const QPointF at = plot.at(plot.x.lo, t.value);
    p.drawLine(at, at - QPointF(tick, 0));
    p.drawText(QRectF(at.x() - sheet.mm(14) - tick, at.y() - sheet.mm(2), sheet.mm(13.5), sheet.mm(4)),
               Qt::AlignRight | Qt::AlignVCenter, t.label);
  }
  sheet.setFont(8, true);
  p.drawText(QRectF(plot.area.left(), plot.area.bottom() + sheet.mm(5.5), plot.area.width(), sheet.mm(5)),
             Qt::AlignHCenter | Qt::AlignTop, xTitle);
  p.save();
  p.translate(plot.area.left() - sheet.mm(17), plot.area.center().y());
  p.rotate(-90);
  p.drawText(QRectF(-plot.area.height() / 2, -sheet.mm(2.5), plot.area.height(), sheet.mm(5)), Qt::AlignCenter, yTitle);
  p.restore();
}

QColor ClassColour(const QString& name, int index) {
  const QString n = name.toLower();
  struct Kind {
    const char* word;
    QColor colour;
  };
  // Order matters: the first word found decides.
  static const Kind kinds[] = {
      {"outside", QColor(225, 225, 225)},       {"impossible", QColor(200, 200, 200)},
      {"ice", QColor(235, 245, 255)},           {"snow", QColor(235, 245, 255)},
      {"frost", QColor(235, 245, 255)},         {"polar desert", QColor(225, 238, 250)},
      {"no vegetation", QColor(240, 244, 250)}, {"tundra", QColor(205, 200, 230)},
      {"arctic", QColor(215, 215, 240)},        {"rain", QColor(95, 175, 150)},
      {"swamp", QColor(110, 170, 180)},         {"taiga", QColor(120, 165, 120)},
      {"conifer", QColor(120, 160, 115)},       {"spruce", QColor(120, 160, 115)},
      {"fir", QColor(130, 170, 120)},           {"pine", QColor(150, 180, 120)},
      {"desert", QColor(240, 220, 160)},        {"creosote", QColor(238, 210, 150)},
      {"sage", QColor(225, 215, 170)},          {"semidesert", QColor(240, 215, 150)},
      {"semi-desert", QColor(240, 215, 150)},   {"shrub", QColor(215, 205, 140)},
      {"thorn", QColor(225, 195, 125)},         {"bush", QColor(220, 200, 140)},
      {"savanna", QColor(220, 200, 110)},       {"steppe", QColor(230, 225, 140)},
      {"grass", QColor(210, 225, 140)},         {"prairie", QColor(210, 225, 140)},
      {"woodland", QColor(190, 210, 130)},      {"seasonal", QColor(160, 200, 110)},
      {"sclerophyll", QColor(190, 200, 120)},   {"oak", QColor(165, 200, 120)},
      {"hardwood", QColor(150, 195, 120)},      {"birch", QColor(150, 195, 130)},
      {"deciduous", QColor(160, 205, 120)},     {"forest", QColor(140, 195, 120)},
      {"deficit", QColor(235, 205, 140)},       {"surplus", QColor(150, 200, 215)},
      {"optimal", QColor(170, 215, 150)},       {"humid", QColor(160, 205, 190)},
      {"dry", QColor(230, 215, 160)},
  };
  QColor base(200, 215, 230);
  for (const Kind& k : kinds)
    if (n.contains(k.word)) {
      base = k.colour;
      break;
    }
  // Neighbouring classes of one kind differ a little in lightness and hue.
  const int shade[] = {0, 14, -12, 24, -20, 8};
  float h = 0, s = 0, l = 0, a = 0;
  base.getHslF(&h, &s, &l, &a);
  const int k = index % 6;
  const float hue = h < 0 ? 0.0f : std::fmod(h + 0.012f * static_cast<float>(k % 3 - 1) + 1.0f, 1.0f);
  const float light = std::clamp(l + static_cast<float>(shade[k]) / 400.0f, 0.0f, 0.97f);
  return QColor::fromHslF(hue, s, light);
}

std::vector<LegendEntry> DrawRegions(Sheet& sheet, const Plot& plot, const RegionMap& map, const RegionStyle& style) {
  QPainter& p = sheet.painter();
  std::vector<LegendEntry> legend;
  std::vector<QColor> colours;
  for (std::size_t c = 0; c < map.names.size(); ++c) {
    const int index = static_cast<int>(c);
    const QColor colour =
        style.colour ? style.colour(map.names[c], index) : ClassColour(QString::fromStdString(map.names[c]), index);
    colours.push_back(colour);
    const QString key = style.key ? style.key(map.names[c], index) : QString::number(index + 1);
    legend.push_back({colour, key, QString::fromStdString(map.names[c])});
  }
  // Fill: runs of one class along each row of cells.
  p.setPen(Qt::NoPen);
  for (int j = 0; j < map.ny(); ++j) {
    int i = 0;
    while (i < map.nx()) {
      const int c = map.at(i, j);
      int end = i;
      while (end < map.nx() && map.at(end, j) == c) ++end;
      const QPointF a = plot.at(map.xs[static_cast<std::size_t>(i)], map.ys[static_cast<std::size_t>(j) + 1]);
      const QPointF b = plot.at(map.xs[static_cast<std::size_t>(end)], map.ys[static_cast<std::size_t>(j)]);
      p.setBrush(colours[static_cast<std::size_t>(c)]);
      // A hair wider, so that no seam shows between rows.
      p.drawRect(QRectF(a, b).adjusted(0, -0.6, 0.6, 0));
      i = end;
    }
  }
  if (style.edges) {
    p.setPen(QPen(QColor(60, 60, 60), sheet.mm(0.25)));
    for (const Segment& s : Boundaries(map)) p.drawLine(plot.at(s.x1, s.y1), plot.at(s.x2, s.y2));
  }
  // Names: the whole name where it fits, else the key.
  const double aspect = plot.area.width() / plot.area.height();
  for (const LabelSpot& spot : LabelSpots(map, plot.x, plot.y, aspect)) {
    const double w = spot.width * plot.area.width(), h = spot.height * plot.area.height();
    if (w < sheet.mm(2.5) || h < sheet.mm(2.2)) continue;
    const QPointF c = plot.at(spot.x, spot.y);
    const QRectF box(c.x() - w / 2 + sheet.mm(0.6), c.y() - h / 2 + sheet.mm(0.4), w - sheet.mm(1.2),
                     h - sheet.mm(0.8));
    const LegendEntry& e = legend[static_cast<std::size_t>(spot.cls)];
    if (!sheet.fitted(box, e.name, style.maxPt, style.minPt)) sheet.fitted(box, e.key, style.maxPt, 4.0);
  }
  return legend;
}

void DrawLegend(Sheet& sheet, double x, double y, double w, const QString& title,
                const std::vector<LegendEntry>& entries, double pt) {
  QPainter& p = sheet.painter();
  p.setPen(Qt::black);
  sheet.setFont(pt + 1, true);
  sheet.text(x, y, w, 5, title);
  double top = y + 5;
  for (const LegendEntry& e : entries) {
    sheet.setFont(pt);
    const QRectF textRect = sheet.mmRect(x + 11, top, w - 11, 30);
    const QRectF need = p.boundingRect(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, e.name);
    p.setPen(QPen(QColor(60, 60, 60), sheet.mm(0.15)));
    p.setBrush(e.colour);
    p.drawRect(sheet.mmRect(x, top + 0.4, 4, 2.6));
    p.setPen(Qt::black);
    p.drawText(sheet.mmRect(x + 4.8, top, 6, 4), Qt::AlignLeft | Qt::AlignTop, e.key);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, e.name);
    top += std::max(need.height() / sheet.mm(1), 3.0) + 0.8;
  }
}

double DrawDecisions(Sheet& sheet, double x, double y, double w, const QString& header,
                     const std::vector<Decision>& rows) {
  QPainter& p = sheet.painter();
  const double condW = w * 0.56, gap = w * 0.08, resW = w - condW - gap;
  p.setPen(Qt::black);
  sheet.setFont(8.5, true);
  sheet.text(x, y, w, 6, header);
  double top = y + 7;
  const QPen line(QColor(40, 40, 40), sheet.mm(0.3));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Decision& d = rows[i];
    sheet.setFont(7);
    const QString condition = d.condition.isEmpty() ? QString("otherwise") : d.condition;
    const QRectF need =
        p.boundingRect(sheet.mmRect(x + 2, top, condW - 4, 40), Qt::AlignCenter | Qt::TextWordWrap, condition);
    const double h = std::max(need.height() / sheet.mm(1) + 3, 8.0);
    const QRectF box = sheet.mmRect(x, top, condW, h);
    p.setPen(line);
    p.setBrush(d.condition.isEmpty() ? QColor(240, 240, 240) : QColor(255, 250, 225));
    p.drawRoundedRect(box, sheet.mm(1.5), sheet.mm(1.5));
    p.setPen(Qt::black);
    p.drawText(box.adjusted(sheet.mm(2), 0, -sheet.mm(2), 0), Qt::AlignCenter | Qt::TextWordWrap, condition);
    // yes: to the letter
    const double mid = top + h / 2;
    p.setPen(line);
    p.drawLine(QPointF(sheet.mm(x + condW), sheet.mm(mid)), QPointF(sheet.mm(x + condW + gap), sheet.mm(mid)));
    QPolygonF head;
    head << QPointF(sheet.mm(x + condW + gap), sheet.mm(mid))
         << QPointF(sheet.mm(x + condW + gap - 1.5), sheet.mm(mid - 0.9))
         << QPointF(sheet.mm(x + condW + gap - 1.5), sheet.mm(mid + 0.9));
    p.setBrush(QColor(40, 40, 40));
    p.drawPolygon(head);
    if (!d.condition.isEmpty()) {
      sheet.setFont(6, false, true);
      p.setPen(Qt::black);
      p.drawText(sheet.mmRect(x + condW, mid - 3.6, gap, 3), Qt::AlignCenter, "yes");
    }
    const QRectF res = sheet.mmRect(x + condW + gap, top, resW, h);
    p.setPen(line);
    p.setBrush(QColor(225, 238, 250));
    p.drawRoundedRect(res, sheet.mm(1.5), sheet.mm(1.5));
    p.setPen(Qt::black);
    sheet.setFont(10, true);
    const QRectF letterRect = sheet.mmRect(x + condW + gap + 1, top, 9, h);
    p.drawText(letterRect, Qt::AlignCenter, d.letter);
    sheet.fitted(sheet.mmRect(x + condW + gap + 10, top + 0.5, resW - 11, h - 1), d.meaning, 7, 4.5);
    top += h;
    if (i + 1 < rows.size()) {
      // no: down to the next test
      p.setPen(line);
      const double cx = x + condW / 2;
      p.drawLine(QPointF(sheet.mm(cx), sheet.mm(top)), QPointF(sheet.mm(cx), sheet.mm(top + 4)));
      QPolygonF down;
      down << QPointF(sheet.mm(cx), sheet.mm(top + 4)) << QPointF(sheet.mm(cx - 0.9), sheet.mm(top + 2.5))
           << QPointF(sheet.mm(cx + 0.9), sheet.mm(top + 2.5));
      p.setBrush(QColor(40, 40, 40));
      p.drawPolygon(down);
      sheet.setFont(6, false, true);
      p.setPen(Qt::black);
      p.drawText(sheet.mmRect(cx + 1, top, 8, 4), Qt::AlignLeft | Qt::AlignVCenter, "no");
      top += 4;
    }
  }
  return top;
}

}  // namespace orvalis::refcharts
