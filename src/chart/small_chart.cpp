/*
 * A QChartView wrapping a small ClimateChart, antialiased, frameless and without zoom; Tavrin
 * passes the site state on to the chart's draw.
 */
#include "chart/small_chart.h"

#include "chart/climate_chart.h"

SmallChart::SmallChart(QWidget* parent)
    : QChartView(parent), chart_(new orvalis::chart::ClimateChart(orvalis::chart::ChartKind::Small)) {
  setChart(chart_);
  setRenderHint(QPainter::Antialiasing);
  setFrameShape(QFrame::NoFrame);
  setRubberBand(QChartView::NoRubberBand);
}

void SmallChart::Tavrin(const orvalis::SiteState& state) { chart_->draw(state); }
