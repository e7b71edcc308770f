#include "core/stats.h"

#include <cmath>
#include <numbers>

#include "core/format.h"
#include "core/shell.h"
#include "core/state.h"

namespace orvalis {

double Radian(double x) { return x * std::numbers::pi / 180.0; }

double Power(double x, double y) {
  if (x <= 0.0) return 0.0;
  return std::exp(y * std::log(x));
}

double Log(double x, double y) { return std::log(x) / std::log(y); }
double TempCK(double x) { return x + 273.15; }
double LangWatt(double x) { return x * LANGWATTCONV; }

std::string FloatToStrFn(double value, int decimals) {
  std::string s;
  appendFixed(s, value + 0.00001, 0, decimals);
  return s;
}

namespace {

double sinElevation(double lat, double decl, double hour) {
  return std::cos(Radian(lat)) * std::cos(Radian(decl)) * std::cos(Radian(15.0 * (hour - 12.0))) +
         std::sin(Radian(lat)) * std::sin(Radian(decl));
}

}  // namespace

double SolarRad(double LAT, double SOLARDEC, double ELEV, double RADIUSVEC) {
  const double P = PO * std::exp(-ELEV / HO);
  const double top = JO / Power(RADIUSVEC, 2.0);
  double ATMRAD = 0, SURFDIR = 0, SURFDIF = 0, SURFTOT = 0;
  for (double H = 0.5; H <= 24.0; H += 1.0) {
    const double SINPHI = sinElevation(LAT, SOLARDEC, H);
    if (SINPHI > 0) {
      ATMRAD += top * SINPHI / 24.0;
      const double M = (P / PO) / SINPHI;
      SURFDIR += top * Power(AT, M) * SINPHI / 24.0;
      SURFDIF = (0.91 * ATMRAD - SURFDIR) / 2.0;
      SURFTOT = SURFDIF + SURFDIR;
    }
  }
  return SURFTOT;
}

void MonthlyData(State& s, ReportFile& out, ProgressLog& log) {
  s.PRECIPSUM = 0;
  double TEMPSUM = 0, RADSUM = 0, RHSUM = 0;
  s.AVGTEMP = s.AVGRAD = s.AVGRH = s.AVGTEMPRANGE = 0;
  s.WARMCOUNT = 0;
  s.MAXAVGTEMP = s.MINAVGTEMP = s.MT[1];
  s.MAXABSTEMP = s.MXT[1];
  s.MINABSTEMP = s.MNT[1];
  s.MAXPRECIP = s.MINPRECIP = s.MAXTEMPPRECIP = s.MPR[1];

  const bool talk = !s.BATCH_MODE;
  if (talk) {
    log.clearProgress();
    log.addProgress("Now calculating climate statistics");
    log.addProgress("common to the classication models.");
    log.addProgress(" ");
  }
  const bool precip = !notProvided(s.PRECIPDATA);
  for (int m = 1; m <= 12; ++m) {
    if (talk) log.addProgress(std::string("Calculating values for ") + MONTH[m]);
    TEMPSUM += s.MT[m];
    if (precip) s.PRECIPSUM += s.MPR[m];
    RADSUM += s.MR[m];
    if (!notProvided(s.RHDATA)) RHSUM += s.MRH[m];
    if (!notProvided(s.ABSTEMPDATA)) {
      if (s.MXT[m] > s.MAXABSTEMP) s.MAXABSTEMP = s.MXT[m];
      if (s.MNT[m] < s.MINABSTEMP) s.MINABSTEMP = s.MNT[m];
    } else {
      s.MAXABSTEMP = MISSING_MONTH;
      s.MINABSTEMP = MISSING_MONTH;
    }
    // >= so that of several equally warm months the last gives MAXTEMPPRECIP
    if (s.MT[m] >= s.MAXAVGTEMP) {
      s.MAXAVGTEMP = s.MT[m];
      if (precip) s.MAXTEMPPRECIP = s.MPR[m];
    }
    if (s.MT[m] <= s.MINAVGTEMP) s.MINAVGTEMP = s.MT[m];
    if (precip) {
      if (s.MPR[m] >= s.MAXPRECIP) s.MAXPRECIP = s.MPR[m];
      if (s.MPR[m] <= s.MINPRECIP) s.MINPRECIP = s.MPR[m];
    }
    if (s.MT[m] >= 10.0) ++s.WARMCOUNT;
  }
  s.AVGTEMP = TEMPSUM / 12.0;
  s.AVGTEMPRANGE = s.MAXAVGTEMP - s.MINAVGTEMP;
  s.AVGRAD = RADSUM / 12.0;
  // a half goes to the even neighbour (the default rounding mode)
  if (!notProvided(s.RHDATA)) s.AVGRH = std::nearbyint(RHSUM / 12.0);

  if (talk) {
    log.addProgress(" ");
    log.addProgress("Now calculating average daylength for Thornthwaite PE adjustment.");
  }
  for (int m = 1; m <= 12; ++m) {
    double hours = 0;
    for (double H = 0.5; H <= 24.0; H += 1.0)
      if (sinElevation(s.LAT, DECL[m], H) > 0) hours += 1.0;
    s.DAYLENGTH[m] = hours;
  }

  out.blank();
  out.text("Mean annual temperature =      ").num(s.AVGTEMP, 6, 1).text(" degrees C").endl();
  if (!notProvided(s.ABSTEMPDATA)) {
    out.text("Absolute maximum temperature = ").num(s.MAXABSTEMP, 6, 1).text(" degrees C").endl();
    out.text("Absolute minimum temperature = ").num(s.MINABSTEMP, 6, 1).text(" degrees C").endl();
  }
  if (precip) out.text("Annual precipitation =         ").num(s.PRECIPSUM, 6, 1).text(" mm").endl();
  out.text("Mean monthly radiation =       ").num(s.AVGRAD, 6, 1).text(" ly/day").endl();
  if (!notProvided(s.RHDATA)) out.text("Mean relative humidity =     ").num(s.AVGRH, 6, 0).text(" percent").endl();
  out.reopen();
}

}  // namespace orvalis
