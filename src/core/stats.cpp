#include "core/stats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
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
  Monthly top{};  // the radiation at the top of the atmosphere, JO / RADVEC^2
  std::array<double, 24> cosHour{};
  std::array<double, 24> cosHourAscending{};  // the same, in ascending order
  // Whether hour h has the cosine of hour 23 - h, its twin on the other
  // side of noon (the cosine is even, so all do where it is exact).
  std::array<bool, 24> twinned{};
};

const SunTables& sunTables() {
  static const SunTables t = [] {
    SunTables k;
    for (int m = 1; m <= 12; ++m) {
      k.cosDecl[m] = std::cos(Radian(DECL[m]));
      k.sinDecl[m] = std::sin(Radian(DECL[m]));
      k.top[m] = JO / Power(RADVEC[m], 2.0);
    }
    for (std::size_t h = 0; h < 24; ++h)
      k.cosHour[h] = std::cos(Radian(15.0 * ((static_cast<double>(h) + 0.5) - 12.0)));
    for (std::size_t h = 0; h < 24; ++h) k.twinned[h] = k.cosHour[h] == k.cosHour[23 - h];
    k.cosHourAscending = k.cosHour;
    std::sort(k.cosHourAscending.begin(), k.cosHourAscending.end());
    return k;
  }();
  return t;
}

}  // namespace

namespace {

// A clear day's radiation from the parts of the sun's elevation that do not
// change over the day (cos(lat) cos(decl) and sin(lat) sin(decl)), the
// relative air mass at the site's height and the radiation at the top of the
// atmosphere.
double clearDay(double cosLatDecl, double sinLatDecl, double airMass, double top) {
  static_assert(AT > 0.0);
  const double logAT = std::log(AT);  // Power(AT, M) = exp(M log AT)
  const SunTables& sun = sunTables();
  // The direct radiation of each hour; an afternoon hour whose twin before
  // noon has the same sun takes its value rather than working it out again.
  std::array<double, 24> direct;
  double ATMRAD = 0, SURFDIR = 0;
  bool sunUp = false;
  for (std::size_t h = 0; h < 24; ++h) {  // the middle of each hour, 0.5 to 23.5
    const double SINPHI = cosLatDecl * sun.cosHour[h] + sinLatDecl;
    if (SINPHI > 0) {
      sunUp = true;
      ATMRAD += top * SINPHI / 24.0;
      if (h >= 12 && sun.twinned[h]) {
        direct[h] = direct[23 - h];
      } else {
        const double M = airMass / SINPHI;
        direct[h] = top * std::exp(M * logAT) * SINPHI / 24.0;
      }
      SURFDIR += direct[h];
    }
  }
  if (!sunUp) return 0;
  // The diffuse and total radiation of the day, from its sums.
  const double SURFDIF = (0.91 * ATMRAD - SURFDIR) / 2.0;
  return SURFDIF + SURFDIR;
}

}  // namespace

double SolarRad(double LAT, double SOLARDEC, double ELEV, double RADIUSVEC) {
  const double P = PO * std::exp(-ELEV / HO);
  return clearDay(std::cos(Radian(LAT)) * std::cos(Radian(SOLARDEC)),
                  std::sin(Radian(LAT)) * std::sin(Radian(SOLARDEC)), P / PO, JO / Power(RADIUSVEC, 2.0));
}

namespace {

Monthly solarRadOfMonths(double LAT, double ELEV) {
  // The same values as SolarRad month by month: the site's sines, cosines
  // and air mass, and each month's, formed once with the same expressions.
  const SunTables& sun = sunTables();
  const double cosLat = std::cos(Radian(LAT)), sinLat = std::sin(Radian(LAT));
  const double P = PO * std::exp(-ELEV / HO);
  Monthly r{};
  for (int m = 1; m <= 12; ++m)
    r[m] = clearDay(cosLat * sun.cosDecl[m], sinLat * sun.sinDecl[m], P / PO, sun.top[m]);
  return r;
}

}  // namespace

Monthly SolarRadOfMonths(double LAT, double ELEV) {
  // The cells of a grid's row share their latitude, and many their
  // elevation (whole metres): the last sites' values are kept, per thread,
  // and a site of the very same latitude and elevation (to the bit) takes
  // them rather than working them out again.
  struct Entry {
    std::uint64_t lat = 0, elev = 0;
    bool used = false;
    Monthly values{};
  };
  constexpr std::size_t kEntries = 1024;
  thread_local std::array<Entry, kEntries> cache{};
  std::uint64_t lat = 0, elev = 0;
  std::memcpy(&lat, &LAT, sizeof lat);
  std::memcpy(&elev, &ELEV, sizeof elev);
  const std::uint64_t mixed = (lat ^ (elev * 0x9e3779b97f4a7c15ULL)) * 0xbf58476d1ce4e5b9ULL;
  Entry& e = cache[(mixed >> 32) % kEntries];
  if (!e.used || e.lat != lat || e.elev != elev) {
    e.values = solarRadOfMonths(LAT, ELEV);
    e.lat = lat;
    e.elev = elev;
    e.used = true;
  }
  return e.values;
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
  // sun above the horizon. The sine of the sun's elevation,
  // (cosLat cosDecl) cosHour + sinLat sinDecl, rounds in step with the
  // cosine of the hour angle: it never falls as the cosine rises when
  // cosLat cosDecl >= 0, never rises otherwise. So the hours of sun are the
  // cosines from some point of their ascending order on (or up to it), and
  // the point is found by bisection.
  const SunTables& sun = sunTables();
  const auto& cosines = sun.cosHourAscending;
  const double cosLat = std::cos(Radian(in.LAT)), sinLat = std::sin(Radian(in.LAT));
  for (int m = 1; m <= 12; ++m) {
    const double a = cosLat * sun.cosDecl[m], b = sinLat * sun.sinDecl[m];
    const auto sunUp = [a, b](double cosHour) { return a * cosHour + b > 0; };
    const auto count = a >= 0 ? cosines.end() - std::partition_point(cosines.begin(), cosines.end(), std::not_fn(sunUp))
                              : std::partition_point(cosines.begin(), cosines.end(), sunUp) - cosines.begin();
    st.DAYLENGTH[m] = static_cast<double>(count);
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
