#include "chart/walter_lieth_view.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>

#include "core/format.h"

namespace orvalis::chart {

namespace {

const QColor kTempColour(200, 30, 30);
const QColor kPrecipColour(30, 60, 200);

QString Text(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A series joined month to month, read at any position from 0.5 to 11.5.
double At(const std::array<double, 12>& v, double x) {
  const double f = std::clamp(x - 0.5, 0.0, 11.0);
  const int i = std::min(static_cast<int>(f), 10);
  return v[i] + (f - i) * (v[i + 1] - v[i]);
}

// The points of a series from position a to b, with the months between.
std::vector<std::pair<double, double>> Stretch(const std::array<double, 12>& v, double a, double b) {
  std::vector<std::pair<double, double>> out{{a, At(v, a)}};
  for (int i = 0; i < 12; ++i)
    if (i + 0.5 > a && i + 0.5 < b) out.emplace_back(i + 0.5, v[i]);
  out.emplace_back(b, At(v, b));
  return out;
}

}  // namespace

void PaintWalterLieth(QPainter& p, const QRectF& rect, const WalterLiethData& d) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QFont font = p.font();
  font.setPixelSize(std::max(10, static_cast<int>(rect.height() / 34)));
  p.setFont(font);
  const double line = font.pixelSize() * 1.4;
  const QRectF plot = rect.adjusted(line * 3.2, line * 2.6, -line * 3.4, -line * 2.4);
  auto X = [&](double pos) { return plot.left() + pos / 12.0 * plot.width(); };
  auto Y = [&](double h) { return plot.bottom() - (h - d.tempLo) / (d.tempHi - d.tempLo) * plot.height(); };
  auto polygon = [&](const std::vector<std::pair<double, double>>& upper,
                     const std::vector<std::pair<double, double>>& lower) {
    QPolygonF q;
    for (const auto& [x, h] : upper) q << QPointF(X(x), Y(h));
    for (auto it = lower.rbegin(); it != lower.rend(); ++it) q << QPointF(X(it->first), Y(it->second));
    return q;
  };

  // Header: the site and its elevation on the left, the annual means on the right.
  p.setPen(Qt::black);
  p.drawText(QRectF(rect.left() + line * 0.5, rect.top() + line * 0.3, rect.width() * 0.65, line),
             Qt::AlignLeft | Qt::AlignVCenter, Text(d.header));
  p.drawText(QRectF(rect.left() + rect.width() * 0.6, rect.top() + line * 0.3, rect.width() * 0.4 - line * 0.5, line),
             Qt::AlignRight | Qt::AlignVCenter, Text(d.annual));

  if (d.hasPrecip) {
    const std::array<double, 12>& T = d.temp;
    const std::array<double, 12>& P = d.precipHeight;
    std::array<double, 12> capped{};
    for (int i = 0; i < 12; ++i) capped[i] = std::min(P[i], kCompressedAboveHeight);
    for (const ClimatePeriod& period : d.periods) {
      if (period.arid) {
        // Dotted between the precipitation curve below and the temperature curve above.
        p.setPen(Qt::NoPen);
        p.setBrush(QBrush(kTempColour, Qt::Dense6Pattern));
        p.drawPolygon(polygon(Stretch(T, period.from, period.to), Stretch(P, period.from, period.to)));
      } else {
        // Hatched up to 100 mm; above it the compressed part is filled below.
        p.setPen(Qt::NoPen);
        p.setBrush(QBrush(kPrecipColour, Qt::VerPattern));
        p.drawPolygon(polygon(Stretch(capped, period.from, period.to), Stretch(T, period.from, period.to)));
      }
    }
    // The compressed part, above 100 mm, filled.
    QPainterPath above;
    above.addPolygon(polygon(Stretch(P, 0.5, 11.5), {{0.5, kCompressedAboveHeight}, {11.5, kCompressedAboveHeight}}));
    p.save();
    p.setClipRect(QRectF(plot.left(), plot.top(), plot.width(), Y(kCompressedAboveHeight) - plot.top()));
    p.fillPath(above, kPrecipColour);
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kPrecipColour, 2));
    p.drawPolyline(polygon(Stretch(P, 0.5, 11.5), {}));
    // Where the scale changes.
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(QPointF(plot.left(), Y(kCompressedAboveHeight)), QPointF(plot.right(), Y(kCompressedAboveHeight)));
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kTempColour, 2));
  p.drawPolyline(polygon(Stretch(d.temp, 0.5, 11.5), {}));

  // Axes: temperature on the left, precipitation on the right, the months
  // along the zero line, probable frost below the plot.
  p.setPen(QPen(Qt::black, 1));
  p.drawLine(plot.bottomLeft(), plot.topLeft());
  p.drawLine(plot.bottomRight(), plot.topRight());
  p.drawLine(QPointF(plot.left(), Y(0)), QPointF(plot.right(), Y(0)));
  p.drawLine(plot.bottomLeft(), plot.bottomRight());
  for (double t : d.tempTicks) {
    p.drawLine(QPointF(plot.left() - line * 0.3, Y(t)), QPointF(plot.left(), Y(t)));
    p.setPen(kTempColour);
    p.drawText(QRectF(rect.left(), Y(t) - line / 2, plot.left() - rect.left() - line * 0.4, line),
               Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(fixed(t, 0, 0)));
    p.setPen(Qt::black);
  }
  for (const auto& [h, mm] : d.precipTicks) {
    p.drawLine(QPointF(plot.right(), Y(h)), QPointF(plot.right() + line * 0.3, Y(h)));
    if (!d.hasPrecip) continue;
    p.setPen(kPrecipColour);
    p.drawText(QRectF(plot.right() + line * 0.4, Y(h) - line / 2, rect.right() - plot.right(), line),
               Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(fixed(mm, 0, 0)));
    p.setPen(Qt::black);
  }
  p.setPen(kTempColour);
  p.drawText(QRectF(rect.left(), plot.top() - line * 1.2, plot.left() - rect.left(), line), Qt::AlignCenter,
             QString::fromUtf8("\u00B0C"));
  p.setPen(kPrecipColour);
  if (d.hasPrecip)
    p.drawText(QRectF(plot.right(), plot.top() - line * 1.2, rect.right() - plot.right(), line), Qt::AlignCenter, "mm");
  static const char* const kInitials[13] = {"", "J", "F", "M", "A", "M", "J", "J", "A", "S", "O", "N", "D"};
  const double frostTop = plot.bottom() + line * 0.2, frostHeight = line * 0.6;
  for (int i = 0; i < 12; ++i) {
    if (d.probableFrost[static_cast<std::size_t>(i)]) {
      p.setPen(QPen(Qt::black, 1));
      p.setBrush(QBrush(Qt::black, Qt::BDiagPattern));
      p.drawRect(QRectF(X(i), frostTop, X(i + 1) - X(i), frostHeight));
    }
    p.setPen(Qt::black);
    p.drawText(QRectF(X(i), frostTop + frostHeight, X(i + 1) - X(i), line), Qt::AlignCenter,
               kInitials[d.months[static_cast<std::size_t>(i)]]);
  }
  p.restore();
}

QImage RenderWalterLieth(const WalterLiethData& d, QSize size) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  PaintWalterLieth(p, QRectF(QPointF(0, 0), QSizeF(size)), d);
  p.end();
  return img;
}

WalterLiethView::WalterLiethView(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
}

QSize WalterLiethView::sizeHint() const { return {kWalterLiethWidth, kWalterLiethHeight}; }

void WalterLiethView::draw(const WalterLiethData& d) {
  data_ = d;
  update();
}

void WalterLiethView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintWalterLieth(p, QRectF(rect()), data_);
}

}  // namespace orvalis::chart
