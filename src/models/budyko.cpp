#include "models/budyko.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/constants.h"
#include "core/progress_log.h"
#include "core/report_file.h"
#include "core/stats.h"
#include "models/budyko_tables.h"

namespace orvalis {

namespace budyko {

CloudCoefficients CloudCoefficientsAt(double lat) {
  const double x = std::fabs(lat);
  // Bands are tested from the pole down; beyond the last knot its value holds.
  for (std::size_t i = kCloudKnots.size(); i-- > 0;) {
    const CloudKnot& lo = kCloudKnots[i];
    if (x < lo.absLat) continue;
    if (i + 1 == kCloudKnots.size()) return {lo.a, lo.c};
    const CloudKnot& hi = kCloudKnots[i + 1];
    return {lo.a + (hi.a - lo.a) * (x - lo.absLat) / kKnotSpacing,
            lo.c + (hi.c - lo.c) * (x - lo.absLat) / kKnotSpacing};
  }
  return {kCloudKnots[0].a, kCloudKnots[0].c};  // only for a latitude that is not a number
}

// A site without any precipitation has no finite index. We take the limit for
// rain tending to nothing: a positive potential evaporation makes the index
// "infinitely" dry (desert in both schemes, extreme moisture deficit), a
// negative one infinitely wet (eternal snow), and no potential evaporation at
// all leaves the index 0, as for any cold site. The "infinite" index is held
// and written as the largest value its report field shows, so that no
// infinity reaches the report or a later reader of the state.
inline constexpr double kDrynessIndexWithoutRain = 99999.99;

// The largest monthly radiation term (ly) the balance carries.
inline constexpr double kRadiationBound = 1e300;

double DrynessIndex(double potEvapCm, double precipMm) {
  const double precipCm = precipMm / 10.0;
  if (precipCm == 0.0) {
    if (potEvapCm > 0) return kDrynessIndexWithoutRain;
    if (potEvapCm < 0) return -kDrynessIndexWithoutRain;
    return 0.0;
  }
  // Rain so scant against the evaporation that the index passes the field's
  // largest value is as good as none: the index is held at that same limit
  // (this also keeps a quotient that overflows finite).
  return std::clamp(potEvapCm / precipCm, -kDrynessIndexWithoutRain, kDrynessIndexWithoutRain);
}

ClassText OriginalZone(double I, double R) {
  for (const auto& row : kOriginalZones)
    if (R < row.rBelow && I < row.iBelow) return row.zone;
  return kOriginalZones.back().zone;
}

ClassText ThermalZone(double netRad, double R) {
  if (netRad < 0) return kNegativeBalanceZone;
  for (const auto& row : kThermalZones)
    if (R < row.rBelow) return row.zone;
  return kThermalZones.back().zone;
}

ClassText MoistureClass(double I) {
  for (const auto& row : kMoistureClasses)
    if (I < row.iBelow) return row.moisture;
  return kMoistureClasses.back().moisture;
}

ClassText ModifiedZone(double I, double E, double warmest) {
  if (I >= kDesertIndex) return kDesertZone;
  for (const auto& row : kModifiedZones)
    if (E < row.eBelow && warmest < row.warmestBelow && I < row.iBelow) return row.zone;
  return kModifiedZones.back().zone;
}

double WholeHundreds(double v) { return std::trunc(v / 100.0) * 100.0; }

}  // namespace budyko

BudykoResult Budyko(const BudykoInput& in) {
  using namespace budyko;
  BudykoResult r;
  const CloudCoefficients coeff = CloudCoefficientsAt(in.LAT);
  r.MIBA = coeff.a;
  r.MIBC = coeff.c;

  // A cloudiness of 0 makes both cloud terms vanish: Power returns 0 for a
  // base of 0, the clear-sky limit. The cover is a fraction of the sky; a
  // number beyond 0 to 1 counts as a clear or a full sky.
  const double cloud = std::clamp(in.CLOUD, 0.0, 1.0);
  const double cloud1 = Power(cloud, 1.0);
  const double cloud2 = Power(cloud, 2.0);
  for (int m = 1; m <= 12; ++m) {
    const double t = in.MT[m];
    const double TK = TempCK(t);
    // Saturation vapour pressure over water above freezing, over ice below.
    if (t > 0) {
      r.ASVP = 17.2693882;
      r.BSVP = 35.86;
    } else {
      r.ASVP = 21.8745584;
      r.BSVP = 7.66;
    }
    r.SATVAPPRES = 6.1078 * std::exp(r.ASVP * (TK - 273.16) / (TK - r.BSVP));
    r.VAPPRES = (in.MRH[m] / 100.0) * r.SATVAPPRES;

    // Net longwave loss of a month from kWarmMonth on. A surface so hot that
    // its emission (TK^4) or the month's loss overflows radiates "without
    // limit": both are held at a bound far beyond any climate that twelve
    // months can still add up.
    if (t >= kWarmMonth) {
      const double TK4 = std::min(Power(TK, 4.0), kRadiationBound);
      r.MIBMONETLWRAD[m] =
          std::clamp(COEFFEMISS * STEFANBOLTZMANN * TK4 * (11.7 - 0.23 * r.VAPPRES) * (1.0 - r.MIBC * cloud1),
                     -kRadiationBound, kRadiationBound);
    }
    r.MIBNETLWRAD += r.MIBMONETLWRAD[m];

    // Absorbed radiation of a month above kWarmMonth. Measured radiation
    // already carries the site's clouds; the clear-sky estimate is reduced by
    // the cloud cover first.
    if (t > kWarmMonth) {
      if (!in.radiationEstimated)
        r.MIBMOABRAD[m] = in.MR[m] * (1.0 - VEGALBEDO) * MONTHLENGTH[m];
      else
        r.MIBMOABRAD[m] = in.MR[m] * (1.0 - (r.MIBA * cloud + MIBB * cloud2)) * (1.0 - VEGALBEDO) * MONTHLENGTH[m];
    }
    r.MIBABRAD += r.MIBMOABRAD[m];

    // The balance, and the water it can evaporate.
    if (t >= kWarmMonth) r.MIBRADBALANCE[m] = r.MIBMOABRAD[m] - r.MIBMONETLWRAD[m];
    r.MIBNETRAD += r.MIBRADBALANCE[m];
    r.MIBMOPOTEVAP[m] = r.MIBRADBALANCE[m] / LV;
    r.MIBPOTEVAP += r.MIBMOPOTEVAP[m];
  }

  // The original classification, then the modified one.
  r.MIBRADDRYINDEX = DrynessIndex(r.MIBPOTEVAP, in.PRECIPSUM);
  const double I = r.MIBRADDRYINDEX;
  const double R = LangWatt(r.MIBNETRAD / 365.0);
  r.MIBVEGTYPE1 = OriginalZone(I, R);
  r.ZONE = ThermalZone(r.MIBNETRAD, R);
  r.moistureClass = MoistureClass(I);
  r.MIBVEGTYPE2 = ModifiedZone(I, r.MIBPOTEVAP, in.MAXAVGTEMP);
  return r;
}

void LogBudyko(ProgressLog& log, std::string_view siteName, const BudykoInput&, const BudykoResult&) {
  LogSiteHeading(log, "Budyko climate classification begins for site:", siteName);
  log.addProgress(" ");
  log.addProgress("Classifying by original Budyko method.");
  log.addProgress(" ");
  log.addProgress("Classifying by modified Budyko method.");
}

void WriteBudyko(ReportFile& out, const BudykoInput& in, const BudykoResult& r) {
  using budyko::WholeHundreds;
  constexpr std::size_t kLabel = 43;
  out.sectionHeader("RESULTS OF BUDYKO WATER- AND ENERGY-BALANCE MODEL: ");
  out.label("Cloudiness =", kLabel).num(100.0 * in.CLOUD, 5, 0).text(" percent").endl();
  out.label("Mean annual precipitation =", kLabel).num(in.PRECIPSUM / 10.0, 7, 1).text(" cm").endl();
  out.label("Mean annual potential evapotranspiration =", kLabel).num(r.MIBPOTEVAP, 7, 1).text(" cm").endl();
  out.label("Mean annual absorbed radiation =", kLabel).num(r.MIBABRAD / 365.0, 8, 2).text(" ly day^-1").endl();
  out.label("", kLabel).num(LangWatt(r.MIBABRAD / 365.0), 8, 2).text(" W m^-2 day^-1").endl();
  out.label("Net outgoing longwave radiation =", kLabel).num(r.MIBNETLWRAD / 365.0, 8, 2).text(" ly day^-1").endl();
  out.label("", kLabel).num(LangWatt(r.MIBNETLWRAD / 365.0), 8, 2).text(" W m^-2 day^-1").endl();
  // The annual net radiation is shown cut toward zero to whole hundreds.
  out.label("Net incoming shortwave radiation =", kLabel - 1)
      .num(WholeHundreds(r.MIBNETRAD), 6, 0)
      .text(" ly yr^-1")
      .endl();
  out.label("", kLabel - 1).num(WholeHundreds(LangWatt(r.MIBNETRAD)), 6, 0).text(" W m^-2 yr^-1").endl();
  out.label("Modified radiative index of dryness =", kLabel).num(r.MIBRADDRYINDEX, 8, 2).endl();
  out.blank();
  out.line("The thermal classification is: ");
  out.line(r.ZONE);
  out.blank();
  out.line("The moisture classification is: ");
  out.line(r.moistureClass);
  out.blank();
  out.line("The geographic zone (original classification) is: ");
  out.line(r.MIBVEGTYPE1);
  out.blank();
  out.line("The geographic zone (modified classification) is: ");
  out.line(r.MIBVEGTYPE2);
  out.reopen();
}

}  // namespace orvalis
