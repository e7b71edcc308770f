/*
 * Turns a site's monthly data into a WalterLiethData: values are put in drawing order by latitude,
 * precipitation is mapped onto the temperature axis, periods are split where the curves cross, and
 * the axis is fitted to both curves.
 */
#include "chart/walter_lieth.h"

#include <algorithm>
#include <cmath>

#include "chart/chart_data.h"
#include "core/format.h"
#include "core/site_state.h"

namespace orvalis::chart {

double PrecipHeight(double mm) {
  // Up to 100 mm a height is mm / 2; above that, each further 20 mm adds 1, so 300 mm lies at 50 +
  // 200 / 20 = 60.
  if (mm <= kCompressedAboveMm) return mm / kMmPerDegree;
  return kCompressedAboveHeight + (mm - kCompressedAboveMm) / (kMmPerDegree * kCompression);
}

// The inverse of PrecipHeight: a height of 60 gives 100 + 10 * 2 * 10 = 300 mm.
double PrecipAtHeight(double height) {
  if (height <= kCompressedAboveHeight) return height * kMmPerDegree;
  return kCompressedAboveMm + (height - kCompressedAboveHeight) * kMmPerDegree * kCompression;
}

namespace {

// The arid and humid periods between the crossings of the two curves, the
// curves joined month to month by straight lines.
std::vector<ClimatePeriod> Periods(const std::array<double, 12>& temp, const std::array<double, 12>& height) {
  std::vector<ClimatePeriod> out;
  auto arid = [&](int i) { return height[i] < temp[i]; };
  double from = 0.5;
  for (int i = 0; i + 1 < 12; ++i) {
    if (arid(i) == arid(i + 1)) continue;
    const double d0 = height[i] - temp[i], d1 = height[i + 1] - temp[i + 1];
    // Linear interpolation of height - temp between the two month positions; the two sides differ
    // in kind, so d0 - d1 is never zero. With d0 = 4 and d1 = -6 the crossing lies 0.4 past month
    // i's position.
    const double at = i + 0.5 + d0 / (d0 - d1);
    out.push_back({from, at, arid(i)});
    from = at;
  }
  out.push_back({from, 11.5, arid(11)});
  return out;
}

bool Missing(double v) { return v <= -999.0; }

}  // namespace

WalterLiethData BuildWalterLieth(const SiteState& s) {
  WalterLiethData d;
  d.name = ChartTitle(s.SITENAME);
  d.southern = s.LAT < 0;
  d.months = MonthOrder(s.LAT);
  d.hasPrecip = !notProvided(s.PRECIPDATA);
  const bool absTemps = !notProvided(s.ABSTEMPDATA);
  double sumT = 0, sumP = 0;
  for (int i = 0; i < 12; ++i) {
    const int m = d.months[static_cast<std::size_t>(i)];
    d.temp[i] = s.MT[m];
    d.precip[i] = d.hasPrecip ? s.MPR[m] : 0.0;
    d.precipHeight[i] = PrecipHeight(d.precip[i]);
    d.probableFrost[i] = absTemps && !Missing(s.MNT[m]) && s.MNT[m] < 0.0;
    sumT += s.MT[m];
    sumP += d.precip[i];
  }
  if (d.hasPrecip) d.periods = Periods(d.temp, d.precipHeight);

  d.header = d.name;
  if (!Missing(s.ELEV)) d.header += " (" + fixed(s.ELEV, 0, 0) + " m)";
  d.annual = fixed(sumT / 12.0, 0, 1) + " \u00B0C";
  if (d.hasPrecip) d.annual += "  " + fixed(sumP, 0, 0) + " mm";

  const auto [tMin, tMax] = std::minmax_element(d.temp.begin(), d.temp.end());
  const double hMax = d.hasPrecip ? *std::max_element(d.precipHeight.begin(), d.precipHeight.end()) : 0.0;
  // The axis covers both curves in steps of 10 and at least 0 to 50: a lowest mean of -3.2 gives
  // -10, and a precipitation height of 60 raises the top to 60.
  d.tempLo = std::min(0.0, std::floor(*tMin / 10.0) * 10.0);
  d.tempHi = std::max(kCompressedAboveHeight, std::ceil(std::max(*tMax, hMax) / 10.0) * 10.0);
  for (double t = d.tempLo; t <= d.tempHi + 1e-9; t += 10.0) {
    d.tempTicks.push_back(t);
    if (t >= 0) d.precipTicks.emplace_back(t, PrecipAtHeight(t));
  }
  return d;
}

}  // namespace orvalis::chart
