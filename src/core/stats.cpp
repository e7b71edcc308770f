#include "core/stats.h"

#include <array>
#include <cmath>
#include <numbers>

#include "core/constants.h"
#include "core/format.h"
#include "core/progress_log.h"
#include "core/report_file.h"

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

// The sine of the sun's elevation at an hour of a day is
// cos(lat) cos(decl) cos(hour angle) + sin(lat) sin(decl), the products formed
// in that order everywhere, so that the signs come out the same. The parts
// that do not depend on the site, for the day lengths and the clear-sky
// radiation: the declinations' sines and cosines and the cosines of the 24
// hourly hour angles (at the middle of each hour).
struct SunTables {
  Monthly cosDecl{}, sinDecl{};
  std::array<double, 24> cosHour{};
};

const SunTables& sunTables() {
  static const SunTables t = [] {
    SunTables k;
    for (int m = 1; m <= 12; ++m) {
      k.cosDecl[m] = std::cos(Radian(DECL[m]));
      k.sinDecl[m] = std::sin(Radian(DECL[m]));
    }
    for (std::size_t h = 0; h < 24; ++h)
      k.cosHour[h] = std::cos(Radian(15.0 * ((static_cast<double>(h) + 0.5) - 12.0)));
    return k;
  }();
  return t;
}

}  // namespace

double SolarRad(double LAT, double SOLARDEC, double ELEV, double RADIUSVEC) {
  const double P = PO * std::exp(-ELEV / HO);
  const double top = JO / Power(RADIUSVEC, 2.0);
  // What does not change over the day is worked out once; each hour's sine
  // of the sun's elevation is formed as above.
  const double cosLatDecl = std::cos(Radian(LAT)) * std::cos(Radian(SOLARDEC));
  const double sinLatDecl = std::sin(Radian(LAT)) * std::sin(Radian(SOLARDEC));
  const double airMass = P / PO;
  static_assert(AT > 0.0);
  const double logAT = std::log(AT);  // Power(AT, M) = exp(M log AT)
  const std::array<double, 24>& cosHour = sunTables().cosHour;
  double ATMRAD = 0, SURFDIR = 0, SURFDIF = 0, SURFTOT = 0;
  for (std::size_t h = 0; h < 24; ++h) {  // the middle of each hour, 0.5 to 23.5
    const double SINPHI = cosLatDecl * cosHour[h] + sinLatDecl;
    if (SINPHI > 0) {
      ATMRAD += top * SINPHI / 24.0;
      const double M = airMass / SINPHI;
      SURFDIR += top * std::exp(M * logAT) * SINPHI / 24.0;
      SURFDIF = (0.91 * ATMRAD - SURFDIR) / 2.0;
      SURFTOT = SURFDIF + SURFDIR;
    }
  }
  return SURFTOT;
}

Statistics MonthlyData(const StatisticsInput& in) {
  Statistics st;
  double TEMPSUM = 0, RADSUM = 0, RHSUM = 0;
  st.MAXAVGTEMP = st.MINAVGTEMP = in.MT[1];
  st.MAXABSTEMP = in.MXT[1];
  st.MINABSTEMP = in.MNT[1];
  st.MAXPRECIP = st.MINPRECIP = st.MAXTEMPPRECIP = in.MPR[1];
  const bool precip = !notProvided(in.flags.PRECIPDATA);
  const bool absTemps = !notProvided(in.flags.ABSTEMPDATA);
  const bool humidity = !notProvided(in.flags.RHDATA);
  for (int m = 1; m <= 12; ++m) {
    TEMPSUM += in.MT[m];
    if (precip) st.PRECIPSUM += in.MPR[m];
    RADSUM += in.MR[m];
    if (humidity) RHSUM += in.MRH[m];
    if (absTemps) {
      if (in.MXT[m] > st.MAXABSTEMP) st.MAXABSTEMP = in.MXT[m];
      if (in.MNT[m] < st.MINABSTEMP) st.MINABSTEMP = in.MNT[m];
    } else {
      st.MAXABSTEMP = MISSING_MONTH;
      st.MINABSTEMP = MISSING_MONTH;
    }
    // >= so that of several equally warm months the last gives MAXTEMPPRECIP
    if (in.MT[m] >= st.MAXAVGTEMP) {
      st.MAXAVGTEMP = in.MT[m];
      if (precip) st.MAXTEMPPRECIP = in.MPR[m];
    }
    if (in.MT[m] <= st.MINAVGTEMP) st.MINAVGTEMP = in.MT[m];
    if (precip) {
      if (in.MPR[m] >= st.MAXPRECIP) st.MAXPRECIP = in.MPR[m];
      if (in.MPR[m] <= st.MINPRECIP) st.MINPRECIP = in.MPR[m];
    }
    if (in.MT[m] >= 10.0) ++st.WARMCOUNT;
  }
  st.AVGTEMP = TEMPSUM / 12.0;
  st.AVGTEMPRANGE = st.MAXAVGTEMP - st.MINAVGTEMP;
  st.AVGRAD = RADSUM / 12.0;
  // a half goes to the even neighbour (the default rounding mode)
  if (humidity) st.AVGRH = std::nearbyint(RHSUM / 12.0);

  // The day length of each month: the hours of the day whose middle has the
  // sun above the horizon.
  const SunTables& sun = sunTables();
  const double cosLat = std::cos(Radian(in.LAT)), sinLat = std::sin(Radian(in.LAT));
  for (int m = 1; m <= 12; ++m) {
    double hours = 0;
    for (double cosHour : sun.cosHour)
      if (cosLat * sun.cosDecl[m] * cosHour + sinLat * sun.sinDecl[m] > 0) hours += 1.0;
    st.DAYLENGTH[m] = hours;
  }
  return st;
}

void LogStatistics(ProgressLog& log, std::string_view, const StatisticsInput&, const Statistics&) {
  log.clearProgress();
  log.addProgress("Now calculating climate statistics");
  log.addProgress("common to the classication models.");
  log.addProgress(" ");
  for (int m = 1; m <= 12; ++m) log.addProgress(std::string("Calculating values for ") + MONTH[m]);
  log.addProgress(" ");
  log.addProgress("Now calculating average daylength for Thornthwaite PE adjustment.");
}

void WriteStatistics(ReportFile& out, const StatisticsInput& in, const Statistics& st) {
  out.blank();
  out.label("Mean annual temperature =", 31).num(st.AVGTEMP, 6, 1).text(" degrees C").endl();
  if (!notProvided(in.flags.ABSTEMPDATA)) {
    out.label("Absolute maximum temperature =", 31).num(st.MAXABSTEMP, 6, 1).text(" degrees C").endl();
    out.label("Absolute minimum temperature =", 31).num(st.MINABSTEMP, 6, 1).text(" degrees C").endl();
  }
  if (!notProvided(in.flags.PRECIPDATA))
    out.label("Annual precipitation =", 31).num(st.PRECIPSUM, 6, 1).text(" mm").endl();
  out.label("Mean monthly radiation =", 31).num(st.AVGRAD, 6, 1).text(" ly/day").endl();
  if (!notProvided(in.flags.RHDATA))
    out.label("Mean relative humidity =", 29).num(st.AVGRH, 6, 0).text(" percent").endl();
  out.reopen();
}

}  // namespace orvalis
