#pragma once
// The small climate chart of the models page ("Select and execute models").
//
// Use: create it in the page's slot like any widget, e.g.
//   auto* chart = new SmallChart(page);  layout->addWidget(chart);
// and call chart->Tavrin(state) whenever site data have been read or saved.
// It is empty until the first call and keeps its last drawing until the next.
// No title, no axis labels, no grid lines; the maximum and minimum lines are
// left out when the absolute temperatures were not provided.

#include <QtCharts/QChartView>

namespace orvalis {
struct SiteState;
namespace chart {
class ClimateChart;
}
}  // namespace orvalis

class SmallChart : public QChartView {
 public:
  explicit SmallChart(QWidget* parent = nullptr);

  // Redraws the chart from the site in state.
  void Tavrin(const orvalis::SiteState& state);

  orvalis::chart::ClimateChart& climateChart() const { return *chart_; }
  QSize sizeHint() const override { return {240, 170}; }

 private:
  orvalis::chart::ClimateChart* chart_;  // owned by the view
};
