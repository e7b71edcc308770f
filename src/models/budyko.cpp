#include "models/budyko.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/shell.h"
#include "core/state.h"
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

const char* OriginalZone(double I, double R) {
  for (const auto& row : kOriginalZones)
    if (R < row.rBelow && I < row.iBelow) return row.zone;
  return kOriginalZones.back().zone;
}

const char* ThermalZone(double netRad, double R) {
  if (netRad < 0) return kNegativeBalanceZone;
  for (const auto& row : kThermalZones)
    if (R < row.rBelow) return row.zone;
  return kThermalZones.back().zone;
}

const char* MoistureClass(double I) {
  for (const auto& row : kMoistureClasses)
    if (I < row.iBelow) return row.moisture;
  return kMoistureClasses.back().moisture;
}

const char* ModifiedZone(double I, double E, double warmest) {
  if (I >= kDesertIndex) return kDesertZone;
  for (const auto& row : kModifiedZones)
    if (E < row.eBelow && warmest < row.warmestBelow && I < row.iBelow) return row.zone;
  return kModifiedZones.back().zone;
}

double WholeHundreds(double v) { return std::trunc(v / 100.0) * 100.0; }

}  // namespace budyko

void Budyko(State& s, ReportFile& out, ProgressLog& log) {
  using namespace budyko;
  const bool talk = !s.BATCH_MODE;
  s.MIBA = s.MIBC = s.MIBABRAD = s.MIBNETRAD = s.MIBNETLWRAD = s.MIBPOTEVAP = s.MIBRADDRYINDEX = 0;
  if (talk) {
    log.addProgress(" ");
    log.addProgress("Budyko climate classification begins for site:");
    log.addProgress(s.SITENAME + ".");
  }

  const CloudCoefficients coeff = CloudCoefficientsAt(s.LAT);
  s.MIBA = coeff.a;
  s.MIBC = coeff.c;

  // A cloudiness of 0 (a batch file may give it) makes both cloud terms
  // vanish: Power returns 0 for a base of 0, the clear-sky limit. The cover
  // is a fraction of the sky: a batch file's number beyond 0 to 1 counts as a
  // clear or a full sky in the formulas (the report shows it as given).
  const double cloud = std::clamp(s.CLOUD, 0.0, 1.0);
  const double cloud1 = Power(cloud, 1.0);
  const double cloud2 = Power(cloud, 2.0);
  for (int m = 1; m <= 12; ++m) {
    s.SATVAPPRES = s.VAPPRES = 0;
    s.MIBMONETLWRAD[m] = s.MIBMOABRAD[m] = s.MIBRADBALANCE[m] = s.MIBMOPOTEVAP[m] = 0;
    const double t = s.MT[m];
    const double TK = TempCK(t);
    // Saturation vapour pressure over water above freezing, over ice below.
    if (t > 0) {
      s.ASVP = 17.2693882;
      s.BSVP = 35.86;
    } else {
      s.ASVP = 21.8745584;
      s.BSVP = 7.66;
    }
    s.SATVAPPRES = 6.1078 * std::exp(s.ASVP * (TK - 273.16) / (TK - s.BSVP));
    s.VAPPRES = (s.MRH[m] / 100.0) * s.SATVAPPRES;

    if (t >= kWarmMonth) {
      // A surface so hot that its emission (TK^4) or the month's loss
      // overflows radiates "without limit": both are held at a bound far
      // beyond any climate that twelve months can still add up.
      const double TK4 = std::min(Power(TK, 4.0), kRadiationBound);
      s.MIBMONETLWRAD[m] = std::clamp(
          COEFFEMISS * STEFANBOLTZMANN * TK4 * (11.7 - 0.23 * s.VAPPRES) * (1.0 - s.MIBC * cloud1), -kRadiationBound,
          kRadiationBound);
    }
    s.MIBNETLWRAD += s.MIBMONETLWRAD[m];

    // Measured radiation already carries the site's clouds; the clear-sky
    // estimate is reduced by the cloud cover first.
    if (t > kWarmMonth) {
      if (!notProvided(s.RADDATA))
        s.MIBMOABRAD[m] = s.MR[m] * (1.0 - VEGALBEDO) * MONTHLENGTH[m];
      else
        s.MIBMOABRAD[m] = s.MR[m] * (1.0 - (s.MIBA * cloud + MIBB * cloud2)) * (1.0 - VEGALBEDO) * MONTHLENGTH[m];
    }
    s.MIBABRAD += s.MIBMOABRAD[m];

    if (t >= kWarmMonth) s.MIBRADBALANCE[m] = s.MIBMOABRAD[m] - s.MIBMONETLWRAD[m];
    s.MIBNETRAD += s.MIBRADBALANCE[m];

    s.MIBMOPOTEVAP[m] = s.MIBRADBALANCE[m] / LV;
    s.MIBPOTEVAP += s.MIBMOPOTEVAP[m];
  }

  if (talk) {
    log.addProgress(" ");
    log.addProgress("Classifying by original Budyko method.");
  }
  s.MIBRADDRYINDEX = DrynessIndex(s.MIBPOTEVAP, s.PRECIPSUM);
  const double I = s.MIBRADDRYINDEX;
  const double R = LangWatt(s.MIBNETRAD / 365.0);
  s.MIBVEGTYPE1 = OriginalZone(I, R);
  s.ZONE = ThermalZone(s.MIBNETRAD, R);
  s.MOISTREG = MoistureClass(I);
  if (talk) {
    log.addProgress(" ");
    log.addProgress("Classifying by modified Budyko method.");
  }
  s.MIBVEGTYPE2 = ModifiedZone(I, s.MIBPOTEVAP, s.MAXAVGTEMP);

  out.sectionHeader("RESULTS OF BUDYKO WATER- AND ENERGY-BALANCE MODEL: ");
  out.text("Cloudiness =                               ").num(100.0 * s.CLOUD, 5, 0).text(" percent").endl();
  out.text("Mean annual precipitation =                ").num(s.PRECIPSUM / 10.0, 7, 1).text(" cm").endl();
  out.text("Mean annual potential evapotranspiration = ").num(s.MIBPOTEVAP, 7, 1).text(" cm").endl();
  out.text("Mean annual absorbed radiation =           ").num(s.MIBABRAD / 365.0, 8, 2).text(" ly day^-1").endl();
  out.text(std::string(43, ' ')).num(LangWatt(s.MIBABRAD / 365.0), 8, 2).text(" W m^-2 day^-1").endl();
  out.text("Net outgoing longwave radiation =          ").num(s.MIBNETLWRAD / 365.0, 8, 2).text(" ly day^-1").endl();
  out.text(std::string(43, ' ')).num(LangWatt(s.MIBNETLWRAD / 365.0), 8, 2).text(" W m^-2 day^-1").endl();
  // The annual net radiation is shown cut toward zero to whole hundreds.
  out.text("Net incoming shortwave radiation =        ").num(WholeHundreds(s.MIBNETRAD), 6, 0).text(" ly yr^-1").endl();
  out.text(std::string(42, ' ')).num(WholeHundreds(LangWatt(s.MIBNETRAD)), 6, 0).text(" W m^-2 yr^-1").endl();
  out.text("Modified radiative index of dryness =      ").num(s.MIBRADDRYINDEX, 8, 2).endl();
  out.blank();
  out.line("The thermal classification is: ");
  out.line(s.ZONE);
  out.blank();
  out.line("The moisture classification is: ");
  out.line(s.MOISTREG);
  out.blank();
  out.line("The geographic zone (original classification) is: ");
  out.line(s.MIBVEGTYPE1);
  out.blank();
  out.line("The geographic zone (modified classification) is: ");
  out.line(s.MIBVEGTYPE2);
  out.reopen();
}

}  // namespace orvalis
