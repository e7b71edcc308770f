#include "chart/class_map.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace orvalis::chart {

namespace {
constexpr QRgb kNoSite = 0xffe6e6e6;
constexpr int kMargin = 12, kSwatch = 12, kLegendGap = 16;
}  // namespace

QImage DrawClassMap(const ClassMapData& map) {
  const int cols = static_cast<int>(map.cols), rows = static_cast<int>(map.rows);
  const int scale = std::max(1, 720 / std::max(1, cols));

  // The cells, one pixel each, north up.
  QImage cells(std::max(1, cols), std::max(1, rows), QImage::Format_RGB32);
  std::vector<bool> present(map.texts.size() + 1, false);
  for (int r = 0; r < rows; ++r) {
    const int y = map.southFirst ? rows - 1 - r : r;
    auto* line = reinterpret_cast<QRgb*>(cells.scanLine(y));
    for (int c = 0; c < cols; ++c) {
      const std::uint16_t code = map.codes[static_cast<std::size_t>(r) * map.cols + static_cast<std::size_t>(c)];
      if (code == 0 || code > map.rgb.size()) {
        line[c] = kNoSite;
        continue;
      }
      present[code] = true;
      line[c] = 0xff000000u | map.rgb[code - 1];
    }
  }

  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(12);
  QFont titleFont = font;
  titleFont.setPixelSize(15);
  titleFont.setBold(true);
  const QFontMetrics fm(font), tm(titleFont);
  int legendWidth = 0, entries = 0;
  for (std::size_t k = 1; k < present.size(); ++k)
    if (present[k]) {
      legendWidth = std::max(legendWidth, fm.horizontalAdvance(QString::fromStdString(map.texts[k - 1])));
      ++entries;
    }
  legendWidth += kSwatch + 6;
  const int mapW = cols * scale, mapH = rows * scale, lineH = fm.height() + 2;
  const int top = kMargin + tm.height() + 8;
  const int width = kMargin + mapW + kLegendGap + legendWidth + kMargin;
  const int height = top + std::max(mapH, entries * lineH) + kMargin;

  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setFont(titleFont);
  p.setPen(Qt::black);
  p.drawText(kMargin, kMargin + tm.ascent(), QString::fromStdString(map.title));
  p.drawImage(QRect(kMargin, top, mapW, mapH), cells);
  p.setPen(QColor(0x80, 0x80, 0x80));
  p.drawRect(kMargin, top, mapW - 1, mapH - 1);
  p.setFont(font);
  int y = top;
  for (std::size_t k = 1; k < present.size(); ++k) {
    if (!present[k]) continue;
    const int x = kMargin + mapW + kLegendGap;
    p.fillRect(x, y + (lineH - kSwatch) / 2, kSwatch, kSwatch, QColor::fromRgb(map.rgb[k - 1]));
    p.setPen(Qt::black);
    p.drawText(x + kSwatch + 6, y + fm.ascent() + 1, QString::fromStdString(map.texts[k - 1]));
    y += lineH;
  }
  p.end();
  return image;
}

}  // namespace orvalis::chart
