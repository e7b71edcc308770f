#pragma once
// The nine reference charts, each drawn into its PDF document from the
// tables and classification routines of its model.

#include <QString>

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

}  // namespace orvalis::refcharts
