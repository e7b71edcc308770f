#include "models/thornthwaite.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/constants.h"
#include "core/format.h"
#include "core/progress_log.h"
#include "core/report_file.h"
#include "core/stats.h"

namespace orvalis {

namespace thornthwaite {

double RetainedStorage(double accumulatedLoss) {
  const double A = accumulatedLoss;
  for (const RetentionSegment& seg : kRetentionTable) {
    const bool inside = seg.upToInclusive ? A <= seg.upTo : A < seg.upTo;
    if (!inside) continue;
    if (seg.shape == RetentionShape::ExponentialJoin)
      return kStorageAtJoinFrom * Power(kStorageAtJoinTo / kStorageAtJoinFrom, (A - kJoinFrom) / (kJoinTo - kJoinFrom));
    if (seg.coef == 0.0) return seg.base;
    const double term = seg.exponent == 1.0 ? A : Power(A, seg.exponent);
    return seg.base - seg.coef * term;
  }
  return 0.0;  // only a NaN loss gets here
}

double AccumulatedLossFor(double storage) {
  double from = 0;  // where the segment begins
  for (const RetentionSegment& seg : kRetentionTable) {
    // The curve on the segment falls from its value at the start to its value
    // at the end; at a step up between segments the first loss that leaves no
    // more than the storage is the start of the segment.
    double start = 0, end = 0;
    if (seg.shape == RetentionShape::ExponentialJoin) {
      start = kStorageAtJoinFrom;
      end = kStorageAtJoinTo;
    } else {
      auto at = [&](double A) { return seg.coef == 0.0 ? seg.base : seg.base - seg.coef * Power(A, seg.exponent); };
      start = at(from);
      end = seg.upTo == kNoUpperBound ? start : at(seg.upTo);
    }
    if (start <= storage) return from;
    if (end <= storage) {
      if (seg.shape == RetentionShape::ExponentialJoin)
        return kJoinFrom + (kJoinTo - kJoinFrom) * std::log(storage / kStorageAtJoinFrom) /
                               std::log(kStorageAtJoinTo / kStorageAtJoinFrom);
      return std::clamp(Power((seg.base - storage) / seg.coef, 1.0 / seg.exponent), from, seg.upTo);
    }
    from = seg.upTo;
  }
  return from;
}

double WaterNeedDivisor(double annualPotEvap) { return std::max(annualPotEvap, kMinWaterNeed); }

}  // namespace thornthwaite

namespace {

using namespace thornthwaite;

// The largest value (mm) the power term of a month's water need takes.
constexpr double kPotEvapBound = 1e300;

// The heat index: the sum of the months' indices (T/5)^1.514 above 0 degrees,
// and the exponent a of the water-need formula, a cubic in it.
void heatIndex(const ThornthwaiteInput& in, ThornthwaiteResult& r) {
  for (int m = 1; m <= 12; ++m) {
    if (in.MT[m] > 0) r.HEAT_I[m] = Power(in.MT[m] / 5.0, 1.514);
    r.HEATINDEX += r.HEAT_I[m];
  }
  // With no month above 0 degrees the heat index is 0 and so is every
  // month's potential evapotranspiration; the exponent then keeps its
  // constant term and is never used.
  const double I = r.HEATINDEX;
  r.A_COEF = 6.75e-7 * Power(I, 3.0) - 7.71e-5 * Power(I, 2.0) + 0.01792 * I + 0.49239;
  // A heat index so large that its cube overflows leaves the exponent at the
  // limit it tends to, held as the largest finite number: every month's
  // ratio is then below 1 and its water need 0.
  if (!std::isfinite(r.A_COEF)) r.A_COEF = std::numeric_limits<double>::max();
}

// Thornthwaite's potential evapotranspiration of a month, mm, for a standard
// month of 30 days of 12 hours, corrected to the month's length and day length.
double monthlyPotEvap(const ThornthwaiteInput& in, const ThornthwaiteResult& r, int m) {
  if (r.HEAT_I[m] == 0.0) return 0.0;
  // A month far hotter than the rest of its year raises a ratio above 1 to
  // an exponent that grows with the cube of the heat index: the water need
  // then grows without limit and is held at a bound far beyond any climate,
  // which a year of such months still adds up to a finite sum.
  const double term = std::min(Power(10.0 * in.MT[m] / r.HEATINDEX, r.A_COEF), kPotEvapBound);
  return 1.6 * term * 10.0 * (MONTHLENGTH[m] / 30.0) * (in.DAYLENGTH[m] / 12.0);
}

// One simulated year of the soil-moisture budget, from the storage in STOR[0].
// In a dry month the store gives up water along the retention curve: the
// accumulated loss goes on from the loss that the storage at the end of the
// month before stands for (across the turn of the year too) by the month's
// shortfall. The store never rises in a dry month, nor gives more than the
// shortfall, and what it gives evaporates with the rain. A wet month refills
// the store, and what it cannot hold runs off. So each month, rain =
// evaporation + runoff + change of storage.
void simulateYear(const ThornthwaiteInput& in, ThornthwaiteResult& r) {
  r.CWTACTEVAP = r.DEF = r.SURPLUS = r.ACCUMH20LOSS = r.CWTPOTEVAP = 0;
  for (int m = 1; m <= 12; ++m) {
    const double pe = r.CWTMOPOTEVAP[m];
    const double pr = in.MPR[m];
    const double diff = pr - pe;
    const double before = r.STOR[m - 1];
    r.PPEDIFF[m] = diff;
    if (diff < 0) {
      r.ACCUMH20LOSS -= diff;
      const double kept = RetainedStorage(AccumulatedLossFor(before) - diff);
      r.STOR[m] = std::clamp(kept, before + diff, before);
    } else {
      r.STOR[m] = std::min(before + diff, kStorageCapacity);
    }
    r.DELSTOR = r.STOR[m] - before;
    const double aet = diff < 0 ? pr - r.DELSTOR : pe;
    r.CWTMOACTEVAP[m] = aet;
    r.MODEF[m] = pe > aet ? pe - aet : 0.0;
    r.MOSURPLUS[m] = pr > aet ? pr - (r.DELSTOR + aet) : 0.0;
    r.CWTPOTEVAP += pe;
    r.CWTACTEVAP += aet;
    r.DEF += r.MODEF[m];
    r.SURPLUS += r.MOSURPLUS[m];
  }
}

// The indices of the year: humidity, aridity, the three moisture indices and
// the summer concentration of thermal efficiency.
void computeIndices(const ThornthwaiteInput& in, ThornthwaiteResult& r) {
  const double need = WaterNeedDivisor(r.CWTPOTEVAP);
  r.ARIDINDEX = r.DEF > 0 ? 100.0 * r.DEF / need : 0.0;
  r.HUMIDINDEX = r.SURPLUS > 0 ? 100.0 * r.SURPLUS / need : 0.0;
  r.OLDMOISTINDEX = r.HUMIDINDEX - 0.6 * r.ARIDINDEX;
  r.MOISTINDEX = 100.0 * (in.PRECIPSUM / need - 1.0);
  // the annual potential evapotranspiration in inches
  r.SCTECONC = 157.76 - 66.44 * Log(need / 25.4, 10.0);
  if (in.PRECIPSUM == 0 && r.CWTPOTEVAP == 0)
    r.REVMOISTINDEX = 0;
  else if (in.PRECIPSUM < r.CWTPOTEVAP)
    r.REVMOISTINDEX = in.PRECIPSUM / need - 1.0;
  else
    r.REVMOISTINDEX = 1.0 - r.CWTPOTEVAP / in.PRECIPSUM;
}

void classify(ThornthwaiteResult& r) {
  const double im = r.OLDMOISTINDEX;
  r.moistureRegion = classAtLeast(kMoistureRegions, im);
  r.SEASMOISREG =
      im >= 0 ? classAtLeast(kMoistSeasonalRegimes, r.ARIDINDEX) : classAtLeast(kDrySeasonalRegimes, r.HUMIDINDEX);
  r.THERMREG = classAtLeast(kThermalRegions, r.CWTPOTEVAP);
  r.SCTHERMREG = classBelow(kSummerConcentrations, r.SCTECONC);
}

}  // namespace

ThornthwaiteResult Thornthwaite(const ThornthwaiteInput& in) {
  ThornthwaiteResult r;
  heatIndex(in, r);
  for (int m = 1; m <= 12; ++m) r.CWTMOPOTEVAP[m] = monthlyPotEvap(in, r, m);
  // The first year starts with the store full; each later one with the store
  // the year before left.
  r.STOR[12] = kStorageCapacity;
  for (int year = 1; year <= kSimulatedYears; ++year) {
    r.STOR[0] = r.STOR[12];
    r.startStorage[static_cast<std::size_t>(year - 1)] = r.STOR[0];
    simulateYear(in, r);
    // A year that ends with the store it started with repeats itself to the
    // last bit: the years left would give the very same balance.
    if (r.STOR[12] == r.STOR[0]) {
      for (int later = year + 1; later <= kSimulatedYears; ++later)
        r.startStorage[static_cast<std::size_t>(later - 1)] = r.STOR[0];
      break;
    }
  }
  computeIndices(in, r);
  classify(r);
  return r;
}

void LogThornthwaite(ProgressLog& log, std::string_view siteName, const ThornthwaiteInput&,
                     const ThornthwaiteResult& r) {
  LogSiteHeading(log, "Thornthwaite climate classification begins for site:", siteName);
  log.addProgress(" ");
  log.addProgress("Now calculating a_coefficient for Thornthwaite PE.");
  log.addProgress(" ");
  log.addProgress("Now calculating parameters for Thornthwaite water balance.");
  log.addProgress(" ");
  for (int year = 1; year <= kSimulatedYears; ++year) {
    log.addProgress("Simulation year: " + std::to_string(year));
    log.addProgress("Soil storage at start of year: " +
                    fixed(r.startStorage[static_cast<std::size_t>(year - 1)], 0, 2));
  }
}

void WriteThornthwaite(ReportFile& out, const ThornthwaiteInput&, const ThornthwaiteResult& r) {
  constexpr std::size_t kLabel = 47;
  out.sectionHeader("RESULTS OF THORNTHWAITE 1948 CLIMATE CLASSIFICATION: ");
  out.label("Moisture surplus =", kLabel).num(r.SURPLUS, 6, 0).text(" mm").endl();
  out.label("Moisture deficit =", kLabel).num(r.DEF, 6, 0).text(" mm").endl();
  out.label("Mean annual potential evapotranspiration =", kLabel).num(r.CWTPOTEVAP, 6, 0).text(" mm").endl();
  out.blank();
  out.label("Humidity index =", kLabel).num(r.HUMIDINDEX, 6, 0).endl();
  out.label("Aridity index =", kLabel).num(r.ARIDINDEX, 6, 0).endl();
  out.label("Thornthwaite 1948 moisture index =", kLabel).num(r.OLDMOISTINDEX, 6, 0).endl();
  out.label("Thornthwaite and Mather 1955 moisture index =", kLabel).num(r.MOISTINDEX, 6, 0).endl();
  out.label("The Wilmott and Feddema 1992 moisture index =", kLabel).num(r.REVMOISTINDEX, 6, 2).endl();
  out.line("The Wilmott and Feddema index ranges from -1 (very dry) to 1 (very wet).");
  out.blank();
  out.text("The climate type is: ").text(r.moistureRegion).endl();
  out.line("The seasonal moisture regime is: ");
  out.line(r.SEASMOISREG);
  out.text("The thermal efficiency is: ").text(r.THERMREG).endl();
  out.text("Summer concentration of thermal effeciency is: ").num(r.SCTECONC, 6, 1).text(" percent").endl();
  out.text("Summer concentration of thermal efficiency type is: ").text(r.SCTHERMREG).endl();
  out.reopen();
}

}  // namespace orvalis
