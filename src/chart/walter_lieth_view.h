#pragma once
// The Walter-Lieth diagram painted with QPainter: into a widget of the chart
// window, or into an image for the command line. Painting on an image needs
// no Qt Charts, so any thread may render one once the application exists.

#include <QImage>
#include <QSize>
#include <QWidget>

#include "chart/walter_lieth.h"

namespace orvalis::chart {

// The size of the images of the command line, that of the classic chart's.
inline constexpr int kWalterLiethWidth = 640;
inline constexpr int kWalterLiethHeight = 440;

// The diagram of d into rect: temperature in red on the left axis,
// precipitation in blue on the right; arid periods dotted, humid periods
// hatched, the compressed part above 100 mm filled; probable frost as
// hatched boxes below the month axis.
void PaintWalterLieth(QPainter& p, const QRectF& rect, const WalterLiethData& d);

// The diagram rendered at size, on white.
QImage RenderWalterLieth(const WalterLiethData& d, QSize size);

class WalterLiethView : public QWidget {
 public:
  explicit WalterLiethView(QWidget* parent = nullptr);
  void draw(const WalterLiethData& d);
  const WalterLiethData& data() const { return data_; }
  // The size of the climate chart in a new chart window.
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  WalterLiethData data_;
};

}  // namespace orvalis::chart
