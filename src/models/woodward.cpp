#include "models/woodward.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "core/constants.h"
#include "core/report_file.h"
#include "core/shell.h"
#include "core/stats.h"
#include "models/woodward_tables.h"

namespace orvalis {

namespace woodward {

bool FrostFlags::update(double MINT) {
  // The flags are not reset between months: a hard frost keeps the canopy
  // dormant until a month whose minimum is kFrostFree or above, and a severe
  // or extreme frost, once seen, ends dormancy for the rest of the run.
  if (MINT > kFrostSevere && MINT <= kFrostHard) AS1 = 1;
  if (MINT > kFrostExtreme && MINT <= kFrostSevere) {
    AS1 = 4;
    AC = 2;
  }
  if (MINT <= kFrostExtreme) {
    AS1 = 3;
    AD = 1;
  }
  if (MINT >= kFrostFree) AS1 = 0;
  return AS1 > 0 && MINT < kFrostFree && AC != 2 && AD != 1;
}

namespace {

// cos(k degrees) for k = 1..180, the table the sunrise search brackets in.
const Hemisphere& cosineTable() {
  static const Hemisphere A = [] {
    Hemisphere t{};
    for (int k = 1; k <= 180; ++k) t[k] = std::cos(Radian(k));
    return t;
  }();
  return A;
}

}  // namespace

SunDay FindSunDay(double lat, double decl) {
  const Hemisphere& A = cosineTable();
  SunDay d;
  double SOLARDEC = decl;
  if (lat == SOLARDEC) SOLARDEC -= 0.01;  // keeps the noon sun off the zenith
  d.A1 = std::sin(Radian(SOLARDEC)) * std::sin(Radian(lat));
  d.A2 = std::cos(Radian(SOLARDEC)) * std::cos(Radian(lat));
  const double c = -d.A1 / d.A2;  // cosine of the sunrise hour angle
  d.X7 = 0;
  for (int k = 1; k <= 179; ++k) {
    if (A[k + 1] < c && c < A[k]) {
      d.X7 = k;
      break;
    }
  }
  d.DL = d.X7 + 1;
  d.DI = 15 * (d.DL / 15);
  d.DQ = std::trunc(1000.0 * 2.0 * d.DL / 15.0) / 1000.0;
  return d;
}

double BlendWetCanopy(double LE, double LZ, double C8, double ZM) {
  if (C8 > ZM) return LZ;  // the store outlasts the hour: wet all hour
  // The wet fraction of the hour is the time the stored water takes to
  // evaporate. When the wet canopy evaporates nothing at all (ZM exactly 0)
  // that time is undefined; here the store holds no water (C8 <= 0), so the
  // canopy is taken as dry for the hour.
  const double C7 = ZM == 0.0 ? 0.0 : C8 / ZM;
  return (1.0 - C7) * LE + C7 * LZ;
}

ClassText VegetationType(double tmin, double heatSum, double precip, double fiwaet) {
  for (const VegRule& rule : kVegRules) {
    if (!(tmin >= rule.tminFrom && tmin < rule.tminBelow)) continue;
    switch (rule.test) {
      case VegTest::HeatBelow:
        if (heatSum < rule.threshold) return rule.type;
        break;
      case VegTest::PrecipBelow:
        if (precip < rule.threshold) return rule.type;
        break;
      case VegTest::AetAbovePrecip:
        if (fiwaet > precip) return rule.type;
        break;
      case VegTest::Always:
        return rule.type;
    }
  }
  return kVegRules.back().type;  // only for a minimum temperature that is not a number
}

namespace {

constexpr double pi = std::numbers::pi;

// Solar elevation (degrees) from its sine: arctan(A3 / sqrt(1 - A3^2)). A
// sine that rounding puts at or beyond +-1 is the sun in the zenith (nadir).
double elevationDegrees(double A3) {
  const double q = 1.0 - A3 * A3;
  if (q <= 0.0) return A3 > 0 ? 90.0 : -90.0;
  return std::atan(A3 / std::sqrt(q)) * 180.0 / pi;
}

double saturationVapourPressure(double t) { return std::exp(2.302585 * (0.82488 + 0.02604 * t)); }

// An air temperature beyond what the canopy formulas describe (below absolute
// zero, or so hot that water has no latent heat left) is taken at the nearer
// end of that range, so the vapour pressures and fluxes stay finite; no real
// climate comes near either end.
double airTemperature(double t) { return std::clamp(t, kAirColdest, kAirHottest); }

// The stomatal resistance falls linearly with the reciprocal of irradiance:
// a least-squares line r = A9 + B1 x through three points of the
// light-response curve, x = i^2 / 400 for i = 1, 2, 3.
struct StomatalLine {
  double B1, A9;
};
StomatalLine stomatalLine() {
  constexpr double r[] = {400.0, 595.2, 985.2};
  double Q1 = 0, Q2 = 0, Q3 = 0, Q4 = 0;
  for (int i = 1; i <= 3; ++i) {
    const double RS = static_cast<double>(i * i) / 400.0;
    const double GS = r[i - 1];
    Q1 += GS;
    Q2 += RS;
    Q3 += RS * RS;
    Q4 += RS * GS;
  }
  const double B1 = (Q4 - Q2 * Q1 / 3.0) / (Q3 - Q2 * Q2 / 3.0);
  return {B1, Q1 / 3.0 - (Q2 / 3.0) * B1};
}

// --- The canopies' set-up ----------------------------------------------
// What does not change within a canopy: its boundary-layer conductance SA
// (wind of WS above the canopy, 0.2 m/s among the lower layers) and, for each
// of the six layers, the leaf area above its middle times the extinction
// coefficient and the layer's own leaf area.
struct Canopy {
  double SA = 0;
  std::array<double, 6> LQEC{}, leafArea{};
};

const std::array<Canopy, 10>& canopies() {
  static const std::array<Canopy, 10> all = [] {
    constexpr double WS = 2.0;  // wind speed, m/s
    std::array<Canopy, 10> c{};
    for (int x = 1; x <= 9; x += 2) {
      Canopy& cn = c[static_cast<std::size_t>(x)];
      double LZ = 0;
      for (int j = 1; j <= 6; ++j) {
        const double LAR = E[x][j] / 2.0;
        const double LQ = LAR + LZ;
        LZ = LZ + 2.0 * LAR;
        cn.LQEC[static_cast<std::size_t>(j - 1)] = LQ * EC[x];
        cn.leafArea[static_cast<std::size_t>(j - 1)] = 2.0 * LAR;
        const double GA = j == 1 ? 0.015 * Power(WS, 0.56) / Power(LD[x] / 100.0, 0.46)
                                 : 0.006090711892066565 / Power(LD[x] / 100.0, 0.46);
        cn.SA = cn.SA + GA * E[x][j];
      }
    }
    return c;
  }();
  return all;
}

// --- The month's sun and air -----------------------------------------------
// What does not change within a month: the sun, the air and the energy
// available in each daytime hour are the same for every canopy.
struct Hour {
  double SS;    // irradiance at the top of the canopy
  double DJ;    // sine of the solar elevation, at least 0.017
  double LW;    // latent heat of vaporisation
  double PY;    // psychrometric constant
  double DT;    // slope of the saturation vapour pressure curve
  double PYDT;  // PY + DT
  double ROVD;  // air density times heat capacity times vapour pressure deficit
  double RZDT;  // net radiation less the ground heat flux, times DT
};

struct MonthSky {
  SunDay day;
  double P9 = 0;  // rain per hour, mm
  int nHours = 0;
  // At most 26 hour angles: from 15 - DI to 30 + DI with DI up to 180.
  std::array<Hour, 26> hours{};
};

MonthSky monthSky(const WoodwardInput& in, const WoodwardResult& r, int m) {
  MonthSky sky;
  sky.day = FindSunDay(in.LAT, DECL[m]);
  const SunDay& day = sky.day;
  const double INQ = 41868.0 * r.MRC[m];
  sky.P9 = in.MPR[m] / 744.0;
  const double MEANTEMP = in.MT[m];
  const double TEMPRANG = in.MTR[m];
  const double H20SAT = in.MRH[m] / 100.0;
  const double VE = saturationVapourPressure(airTemperature(MEANTEMP));
  const double VP = H20SAT * VE;
  const double SM = INQ * pi / (2.0 * 3600.0 * day.DQ);
  const double DQ = day.DQ;
  const double MN = MEANTEMP - TEMPRANG / 2.0;

  // Hour angles from ID1 in steps of 15 degrees up to ID2, t hours after
  // sunrise; the first hour without sun ends the day.
  const int ID1 = 15 - day.DI;
  const int ID2 = 30 + day.DI;
  double QX = 0;
  for (int I = ID1; I <= ID2; I += 15) {
    const double t = (I + day.DI) / 15;
    const double SS = SM * std::sin(pi * t / DQ);
    if (SS <= 0) break;
    QX = I <= 0 ? QX + 4.0 : QX + 2.0;  // the lag of air temperature behind the sun
    const double TS = airTemperature(MN + TEMPRANG * std::sin(pi * (t - QX / 15.0) / DQ));
    const double SV = saturationVapourPressure(TS);
    const double VD = SV - VP;
    const double A3 = day.A1 + day.A2 * std::cos(Radian(I));
    const double A4 = elevationDegrees(A3);
    Hour& h = sky.hours[static_cast<std::size_t>(sky.nHours++)];
    h.SS = SS;
    h.DJ = std::max(std::sin(Radian(A4)), 0.017);
    const double RN = 0.84 * SS - 94.1;
    h.DT = 0.484 * std::exp(0.053 * TS);
    const double RO = 1285.1 - 3.96 * TS;
    h.LW = 2500.9 - 2.37 * TS;
    h.PY = 0.646 + 0.001 * TS;
    const double GG = 0.033 * RN;
    const double RZ = RN - GG;
    h.PYDT = h.PY + h.DT;
    h.ROVD = RO * 1.01 * VD;
    h.RZDT = RZ * h.DT;
  }
  return sky;
}

// --- The hourly energy budget ----------------------------------------------
// The latent heat flux of the dry canopy in the hour: the light-response
// curve gives each layer's stomatal conductance, and the Penman-Monteith
// equation the flux through the canopy conductance SG and boundary layer SA.
double dryCanopyFlux(const Canopy& cn, const Hour& h, const StomatalLine& line) {
  double SG = 0;
  for (std::size_t j = 0; j < 6; ++j) {
    const double S = std::max(h.SS * std::exp(cn.LQEC[j] / h.DJ), 1e-17);
    double GS = 1.0 / (line.B1 / S + line.A9);
    if (!(GS > 0)) GS = 0.00001;
    SG = SG + cn.leafArea[j] * GS;
  }
  const double flux = h.ROVD * cn.SA + h.RZDT;
  return flux / ((cn.SA / SG + 1.0) * h.PY + h.DT);
}

// The latent heat flux of the wet canopy: no stomatal resistance.
double wetCanopyFlux(const Canopy& cn, const Hour& h) { return (h.ROVD * cn.SA + h.RZDT) / h.PYDT; }

// --- The canopy water store -------------------------------------------------
// The water of one canopy in one month: ZT reaches the ground, QM evaporates
// (mm per representative day).
struct CanopyWater {
  double ZT = 0, QM = 0;
};

// Night: the rain of the dark hours, with the store held at its capacity and
// draining for half the night.
void nightStore(double night, double P9, double TFx, double& C8, double& ZT) {
  C8 = night * P9 * (1.0 - TFx);
  ZT = night * P9 * TFx;
  if (C8 > kCanopyCapacity) {
    ZT = ZT + (C8 - kCanopyCapacity);
    C8 = kCanopyCapacity;
  }
  if (C8 != kCanopyCapacity) {
    const double D8 = std::exp(3.786 * C8 - 8.367) * std::exp(-0.0389 * night / 2.0);
    C8 = C8 - night * D8;
    ZT = ZT + night * D8;
    if (C8 < 0) C8 = 0;
    if (ZT < 0) ZT = 0;
  }
}

// One daytime hour: the hour's rain fills the store, what the store cannot
// hold overflows and the store drains to the ground, then the canopy
// evaporates, wet for as long as the store lasts.
double daytimeHour(const Canopy& cn, const Hour& h, const StomatalLine& line, double rainHeld, double rainThrough,
                   double& C8, double& ZT) {
  C8 = C8 + rainHeld;
  double LE = dryCanopyFlux(cn, h, line);
  // Water held beyond the canopy's capacity (dew added to a full store) runs
  // off to the ground before the store drains, as at night.
  if (C8 > kCanopyCapacity) {
    const double V9 = C8 - kCanopyCapacity;
    ZT = ZT + V9;
    C8 = kCanopyCapacity;
  }
  const double D9 = std::exp(3.786 * C8 - 8.367);
  C8 = C8 - D9;
  ZT = ZT + D9 + rainThrough;

  const double LZW = wetCanopyFlux(cn, h);
  const double ZM = 3600.0 * LZW / h.LW / 1000.0;
  LE = BlendWetCanopy(LE, LZW, C8, ZM);

  const double LM = 3600.0 * LE / h.LW / 1000.0;
  C8 = C8 - LM;
  if (C8 < 0) C8 = 0;
  return LM;
}

CanopyWater canopyMonth(int x, const MonthSky& sky, const StomatalLine& line) {
  const Canopy& cn = canopies()[static_cast<std::size_t>(x)];
  CanopyWater w;
  double C8 = 0;
  nightStore(24.0 - sky.day.DQ, sky.P9, TF[x], C8, w.ZT);
  const double rainHeld = (1.0 - TF[x]) * sky.P9;
  const double rainThrough = sky.P9 * TF[x];
  for (int k = 0; k < sky.nHours; ++k)
    w.QM = w.QM + daytimeHour(cn, sky.hours[static_cast<std::size_t>(k)], line, rainHeld, rainThrough, C8, w.ZT);
  return w;
}

}  // namespace

}  // namespace woodward

WoodwardResult Woodward(const WoodwardInput& in) {
  using namespace woodward;
  WoodwardResult r;
  const StomatalLine line = stomatalLine();
  r.B1 = line.B1;
  r.A9 = line.A9;
  // The cloud cover is a fraction of the sky; a number beyond 0 to 1 counts
  // as a clear or a full sky. Clear-sky radiation estimates are reduced by it.
  const double cloud = std::clamp(in.CLOUD, 0.0, 1.0);
  for (int m = 1; m <= 12; ++m)
    r.MRC[m] = in.radiationEstimated ? (0.803 - 0.34 * cloud - 0.458 * (cloud * cloud)) * in.MR[m] : in.MR[m];

  // --- The monthly and annual tables ---------------------------------------
  FrostFlags frost;
  for (int m = 1; m <= 12; ++m) {
    if (in.MT[m] >= 0) r.HEATSUM += 30.4 * in.MT[m];
    const bool dormant = frost.update(in.MNT[m]);
    MonthSky sky;
    if (!dormant) sky = monthSky(in, r, m);
    WoodwardMonth& month = r.months[m];
    for (int x = 9; x >= 1; x -= 2) {
      CanopyWater w;
      if (!dormant)
        w = canopyMonth(x, sky, line);
      else
        w.ZT = in.MPR[m] / 30.4;  // dormant: the rain reaches the ground, nothing evaporates
      r.AET[x] = r.AET[x] + 30.4 * w.QM;
      r.AVAILW[x] = r.AVAILW[x] + 30.4 * w.ZT;
      month.MAET[x] = 30.4 * w.QM;
      month.MAVW[x] = 30.4 * w.ZT;
    }
    if (month.MAET[9] - month.MAVW[9] > r.SWDMAX) r.SWDMAX = month.MAET[9] - month.MAVW[9];
  }
  r.MAET = r.months[12].MAET;
  r.MAVW = r.months[12].MAVW;
  r.AS1 = frost.AS1;
  r.AC = frost.AC;
  r.AD = frost.AD;

  // The largest canopy whose year of water covers its evapotranspiration:
  // the last class that passes decides.
  r.LAREA = 1;
  for (int x = 1; x <= 9; x += 2)
    if (r.AVAILW[x] >= r.AET[x]) r.LAREA = x + 1;
  // The December values as the month loop left them (even classes hold 0).
  for (int x = 1; x <= 9; ++x) r.FIWAET += r.MAET[x];
  r.FIWVEGTYPE = VegetationType(in.MINABSTEMP, r.HEATSUM, in.PRECIPSUM, r.FIWAET);
  return r;
}

void LogWoodward(ProgressLog& log, std::string_view siteName, const WoodwardInput&, const WoodwardResult&) {
  LogSiteHeading(log, "Now running Woodward water balance model for site:", siteName);
  log.addProgress(" ");
  for (int m = 1; m <= 12; ++m) log.addProgress(std::string("Estimating values for ") + MONTH[m]);
}

void WriteWoodward(ReportFile& out, const WoodwardInput& in, const WoodwardResult& r) {
  out.reopen();
  out.sectionHeader("LISTING OF OUTPUT FROM WOODWARD WATER-BALANCE MODEL:");
  out.line("Monthly summary:");
  out.line("      LAI = 1       LAI = 3       LAI = 5       LAI = 7       LAI = 9");
  out.line("Month availw aet    availw aet    availw aet    availw aet    availw aet");
  out.line("----- ------ ------ ------ ------ ------ ------ ------ ------ ------ ------");
  for (int m = 1; m <= 12; ++m) {
    out.integer(m, 3).text("   ");
    for (int x = 1; x <= 9; x += 2) {
      if (x > 1) out.text(" ");
      out.num(r.months[m].MAVW[x], 6, 1).text(" ").num(r.months[m].MAET[x], 6, 1);
    }
    out.endl();
    out.reopen();
  }

  out.blank();
  out.line("Annual summary: ");
  out.line("LAI    availw  aet");
  out.line("------ ------ ------");
  for (int x = 1; x <= 9; x += 2) {
    out.integer(x, 3).text("    ").num(r.AVAILW[x], 6, 0).text(" ").num(r.AET[x], 6, 0).endl();
    out.reopen();
  }

  out.blank();
  out.text("Maximum LAI = ").integer(r.LAREA, 6).endl();
  out.blank();
  out.label("Absolute minimum temperature =", 31).num(in.MINABSTEMP, 6, 0).text(" degrees C").endl();
  out.label("Annual heat sum =", 31).num(r.HEATSUM, 6, 0).text(" degree days").endl();
  out.reopen();
  out.label("Maximum soil water deficit =", 31).num(r.SWDMAX, 6, 0).text(" mm").endl();
  out.reopen();
  out.blank();
  out.text("The Woodward vegetation type is: ").text(r.FIWVEGTYPE).endl();
  out.reopen();
}

}  // namespace orvalis
