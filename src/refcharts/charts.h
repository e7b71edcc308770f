#pragma once
// The nine reference charts, each drawn into its PDF document from the
// tables and classification routines of its model, and the site charts:
// the same pages with a site marked on them.

#include <QImage>
#include <QString>

#include "refcharts/planes.h"

namespace orvalis::refcharts {

bool BudykoChart(const QString& path);
bool HoldridgeChart(const QString& path);
bool KoeppenAChart(const QString& path);
bool KoeppenBChart(const QString& path);
bool KoeppenSecondaryChart(const QString& path);
bool KoeppenTertiaryChart(const QString& path);
bool LiethWhittakerChart(const QString& path);
bool MatherYoshiokaChart(const QString& path);
bool StephensonChart(const QString& path);

// One of the charts that place a site, with the site marked: the page of the
// reference document, drawn by the same code, as an image width pixels wide.
// Any thread may draw one once the application exists.
inline constexpr int kSiteChartWidth = 1754;  // A4 at 150 dots per inch
QImage SiteChartImage(SiteChart chart, const SiteOnCharts& site, int width = kSiteChartWidth);

}  // namespace orvalis::refcharts
