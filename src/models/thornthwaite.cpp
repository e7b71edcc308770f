#include "models/thornthwaite.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "core/format.h"
#include "core/shell.h"
#include "core/state.h"
#include "core/stats.h"
#include "models/thornthwaite_tables.h"

namespace orvalis {

namespace {
// The largest value (mm) the power term of a month's water need takes.
constexpr double kPotEvapBound = 1e300;
}  // namespace

double RetainedStorage(double accumulatedLoss) {
  const double A = accumulatedLoss;
  for (const RetentionSegment& seg : kRetentionTable) {
    const bool inside = seg.upToInclusive ? A <= seg.upTo : A < seg.upTo;
    if (!inside) continue;
    if (seg.shape == RetentionShape::ExponentialJoin)
      return kStorageAtJoinFrom *
             Power(kStorageAtJoinTo / kStorageAtJoinFrom, (A - kJoinFrom) / (kJoinTo - kJoinFrom));
    if (seg.coef == 0.0) return seg.base;
    const double term = seg.exponent == 1.0 ? A : Power(A, seg.exponent);
    return seg.base - seg.coef * term;
  }
  return 0.0;  // only a NaN loss gets here
}

double WaterNeedDivisor(double annualPotEvap) { return std::max(annualPotEvap, kMinWaterNeed); }

namespace {

void say(ProgressLog* log, std::string_view line) {
  if (log != nullptr) log->addProgress(line);
}

// Thornthwaite's potential evapotranspiration of a month, mm, for a standard
// month of 30 days of 12 hours, corrected to the month's length and day length.
double monthlyPotEvap(const State& s, int m) {
  if (s.HEAT_I[m] == 0.0) return 0.0;
  // A month far hotter than the rest of its year raises a ratio above 1 to
  // an exponent that grows with the cube of the heat index: the water need
  // then grows without limit and is held at a bound far beyond any climate,
  // which a year of such months still adds up to a finite sum.
  const double term = std::min(Power(10.0 * s.MT[m] / s.HEATINDEX, s.A_COEF), kPotEvapBound);
  return 1.6 * term * 10.0 * (MONTHLENGTH[m] / 30.0) * (s.DAYLENGTH[m] / 12.0);
}

// One simulated year of the soil-moisture budget, from the storage in STOR[0].
// The monthly potential evapotranspiration is the same every year.
void simulateYear(State& s) {
  s.CWTACTEVAP = s.DEF = s.SURPLUS = s.ACCUMH20LOSS = s.CWTPOTEVAP = 0;
  for (int m = 1; m <= 12; ++m) {
    const double pe = s.CWTMOPOTEVAP[m];
    const double pr = s.MPR[m];
    const double diff = pr - pe;
    s.PPEDIFF[m] = diff;
    if (diff < 0) {
      // The loss accumulates over every dry month since January, wet months
      // in between do not reduce it; the store keeps what the curve leaves.
      s.ACCUMH20LOSS -= diff;
      s.STOR[m] = RetainedStorage(s.ACCUMH20LOSS);
    } else {
      s.STOR[m] = std::min(s.STOR[m - 1] + diff, kStorageCapacity);
    }
    s.DELSTOR = s.STOR[m] - s.STOR[m - 1];
    double aet = pe;
    if (diff < 0 && pe > pr + std::fabs(s.DELSTOR)) aet = pr + std::fabs(s.DELSTOR);
    s.CWTMOACTEVAP[m] = aet;
    s.MODEF[m] = pe > aet ? pe - aet : 0.0;
    s.MOSURPLUS[m] = pr > aet ? pr - (s.DELSTOR + aet) : 0.0;
    s.CWTPOTEVAP += pe;
    s.CWTACTEVAP += aet;
    s.DEF += s.MODEF[m];
    s.SURPLUS += s.MOSURPLUS[m];
  }
}

void computeIndices(State& s) {
  const double need = WaterNeedDivisor(s.CWTPOTEVAP);
  s.ARIDINDEX = s.DEF > 0 ? 100.0 * s.DEF / need : 0.0;
  s.HUMIDINDEX = s.SURPLUS > 0 ? 100.0 * s.SURPLUS / need : 0.0;
  s.OLDMOISTINDEX = s.HUMIDINDEX - 0.6 * s.ARIDINDEX;
  s.MOISTINDEX = 100.0 * (s.PRECIPSUM / need - 1.0);
  // the annual potential evapotranspiration in inches
  s.SCTECONC = 157.76 - 66.44 * Log(need / 25.4, 10.0);
  if (s.PRECIPSUM == 0 && s.CWTPOTEVAP == 0)
    s.REVMOISTINDEX = 0;
  else if (s.PRECIPSUM < s.CWTPOTEVAP)
    s.REVMOISTINDEX = s.PRECIPSUM / need - 1.0;
  else
    s.REVMOISTINDEX = 1.0 - s.CWTPOTEVAP / s.PRECIPSUM;
}

void classify(State& s) {
  const double im = s.OLDMOISTINDEX;
  s.MOISTREG = classAtLeast(kMoistureRegions, im);
  s.SEASMOISREG =
      im >= 0 ? classAtLeast(kMoistSeasonalRegimes, s.ARIDINDEX) : classAtLeast(kDrySeasonalRegimes, s.HUMIDINDEX);
  s.THERMREG = classAtLeast(kThermalRegions, s.CWTPOTEVAP);
  s.SCTHERMREG = classBelow(kSummerConcentrations, s.SCTECONC);
}

// A label padded with blanks to width characters, so that the values line up.
ReportFile& label(ReportFile& out, std::string_view text, std::size_t width) {
  constexpr std::string_view kBlanks = "                                                            ";
  out.text(text);
  if (text.size() < width) out.text(kBlanks.substr(0, width - text.size()));
  return out;
}

}  // namespace

void ThornthwaiteWaterBalance(State& s, ProgressLog* log) {
  s.HEATINDEX = s.A_COEF = s.ARIDINDEX = s.HUMIDINDEX = s.MOISTINDEX = s.OLDMOISTINDEX = s.REVMOISTINDEX = 0;
  s.CWTPOTEVAP = s.SCTECONC = 0;
  s.HEAT_I.fill(0.0);

  if (log != nullptr) {
    say(log, " ");
    say(log, "Thornthwaite climate classification begins for site:");
    say(log, s.SITENAME + ".");
  }
  for (int m = 1; m <= 12; ++m) {
    if (s.MT[m] > 0) s.HEAT_I[m] = Power(s.MT[m] / 5.0, 1.514);
    s.HEATINDEX += s.HEAT_I[m];
  }
  say(log, " ");
  say(log, "Now calculating a_coefficient for Thornthwaite PE.");
  // With no month above 0 degrees the heat index is 0 and so is every
  // month's potential evapotranspiration; the exponent then keeps its
  // constant term and is never used.
  const double I = s.HEATINDEX;
  s.A_COEF = 6.75e-7 * Power(I, 3.0) - 7.71e-5 * Power(I, 2.0) + 0.01792 * I + 0.49239;
  // A heat index so large that its cube overflows leaves the exponent at the
  // limit it tends to, held as the largest finite number: every month's
  // ratio is then below 1 and its water need 0.
  if (!std::isfinite(s.A_COEF)) s.A_COEF = std::numeric_limits<double>::max();
  say(log, " ");
  say(log, "Now calculating parameters for Thornthwaite water balance.");
  say(log, " ");

  for (int m = 1; m <= 12; ++m) s.CWTMOPOTEVAP[m] = monthlyPotEvap(s, m);
  s.STOR[12] = kStorageCapacity;
  for (int year = 1; year <= kSimulatedYears; ++year) {
    s.STOR[0] = s.STOR[12];
    if (log != nullptr) {
      log->addProgress("Simulation year: " + std::to_string(year));
      log->addProgress("Soil storage at start of year: " + fixed(s.STOR[0], 0, 2));
    }
    simulateYear(s);
  }
  computeIndices(s);
  classify(s);
}

void Thornthwaite(State& s, ReportFile& out, ProgressLog& log) {
  ThornthwaiteWaterBalance(s, s.BATCH_MODE ? nullptr : &log);

  out.sectionHeader("RESULTS OF THORNTHWAITE 1948 CLIMATE CLASSIFICATION: ");
  label(out, "Moisture surplus =", 47).num(s.SURPLUS, 6, 0).text(" mm").endl();
  label(out, "Moisture deficit =", 47).num(s.DEF, 6, 0).text(" mm").endl();
  label(out, "Mean annual potential evapotranspiration =", 47).num(s.CWTPOTEVAP, 6, 0).text(" mm").endl();
  out.blank();
  label(out, "Humidity index =", 47).num(s.HUMIDINDEX, 6, 0).endl();
  label(out, "Aridity index =", 47).num(s.ARIDINDEX, 6, 0).endl();
  label(out, "Thornthwaite 1948 moisture index =", 47).num(s.OLDMOISTINDEX, 6, 0).endl();
  label(out, "Thornthwaite and Mather 1955 moisture index =", 47).num(s.MOISTINDEX, 6, 0).endl();
  label(out, "The Wilmott and Feddema 1992 moisture index =", 47).num(s.REVMOISTINDEX, 6, 2).endl();
  out.line("The Wilmott and Feddema index ranges from -1 (very dry) to 1 (very wet).");
  out.blank();
  out.text("The climate type is: ").text(s.MOISTREG).endl();
  out.line("The seasonal moisture regime is: ");
  out.line(s.SEASMOISREG);
  out.text("The thermal efficiency is: ").text(s.THERMREG).endl();
  out.text("Summer concentration of thermal effeciency is: ").num(s.SCTECONC, 6, 1).text(" percent").endl();
  out.text("Summer concentration of thermal efficiency type is: ").text(s.SCTHERMREG).endl();
  out.reopen();
}

}  // namespace orvalis
