#include "models/woodward.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "core/constants.h"
#include "core/progress_log.h"
#include "core/report_file.h"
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

constexpr double pi = std::numbers::pi;

// --- The month's sun and air -------------------------------------------------

// cos(k degrees) for k = 1..180, the table the sunrise search brackets in.
const Hemisphere& cosineTable() {
  static const Hemisphere A = [] {
    Hemisphere t{};
    for (int k = 1; k <= 180; ++k) t[k] = std::cos(Radian(k));
    return t;
  }();
  return A;
}

// The first bracket k (1..179) with A[k + 1] < c < A[k], or 0. The table
// falls from k to k, so A[k + 1] < c holds from some k on: that k is found by
// bisection, and it is the bracket when c < A[k] (no later one can be, as
// A[k] only falls).
int sunriseBracket(const Hemisphere& A, double c) {
  int below = 1, above = 180;  // the first k with A[k + 1] < c lies in [below, above); 180: none
  while (below < above) {
    const int k = below + (above - below) / 2;
    if (A[k + 1] < c)
      above = k;
    else
      below = k + 1;
  }
  return below < 180 && c < A[below] ? below : 0;
}

// cos(I degrees) for the whole hour angles I of a day, -180 to 360 (at most
// 15 - 180 to 30 + 180), as each hour works it out.
struct HourAngleCosines {
  static constexpr int kFirst = -180, kLast = 360;
  std::array<double, kLast - kFirst + 1> of{};
  double operator()(int I) const {
    if (I < kFirst || I > kLast) return std::cos(Radian(I));
    return of[static_cast<std::size_t>(I - kFirst)];
  }
};

const HourAngleCosines& hourAngleCosines() {
  static const HourAngleCosines table = [] {
    HourAngleCosines t;
    for (int I = HourAngleCosines::kFirst; I <= HourAngleCosines::kLast; ++I)
      t.of[static_cast<std::size_t>(I - HourAngleCosines::kFirst)] = std::cos(Radian(I));
    return t;
  }();
  return table;
}

}  // namespace

SunDay FindSunDay(double lat, double decl) {
  const Hemisphere& A = cosineTable();
  SunDay d;
  double SOLARDEC = decl;                         // the declination used, degrees
  if (lat == SOLARDEC) SOLARDEC -= kZenithShift;  // keeps the noon sun off the zenith
  d.A1 = std::sin(Radian(SOLARDEC)) * std::sin(Radian(lat));
  d.A2 = std::cos(Radian(SOLARDEC)) * std::cos(Radian(lat));
  const double c = -d.A1 / d.A2;  // cosine of the sunrise hour angle
  d.X7 = sunriseBracket(A, c);
  d.DL = d.X7 + 1;
  d.DI = kDegreesPerHour * (d.DL / kDegreesPerHour);
  // From sunrise to sunset the sun turns twice the sunrise hour angle.
  d.DQ = std::trunc(kDayLengthCut * 2.0 * d.DL / kDegreesPerHour) / kDayLengthCut;
  return d;
}

namespace {

// Solar elevation (degrees) from its sine: arctan(A3 / sqrt(1 - A3^2)). A
// sine that rounding puts at or beyond +-1 is the sun in the zenith (nadir).
double elevationDegrees(double A3) {
  const double q = 1.0 - A3 * A3;
  if (q <= 0.0) return A3 > 0 ? 90.0 : -90.0;
  return std::atan(A3 / std::sqrt(q)) * 180.0 / pi;
}

// Saturation vapour pressure at the air temperature t (C), mbar.
double saturationVapourPressure(double t) {
  return std::exp(kSaturation.ln10 * (kSaturation.log10At0 + kSaturation.log10PerDegree * t));
}

// An air temperature beyond what the canopy formulas describe (below absolute
// zero, or so hot that water has no latent heat left) is taken at the nearer
// end of that range, so the vapour pressures and fluxes stay finite; no real
// climate comes near either end.
double airTemperature(double t) { return std::clamp(t, kAirColdest, kAirHottest); }

// One daytime hour: the sun, the air and the energy available to a canopy
// are the same for every canopy.
struct Hour {
  double SS = 0;  // irradiance at the top of the canopy, W m-2
  double TS = 0;  // air temperature, C
  double SV = 0;  // saturation vapour pressure, mbar
  double VD = 0;  // vapour pressure deficit, mbar
  double A3 = 0;  // sine of the solar elevation
  double A4 = 0;  // solar elevation, degrees
  double DJ = 0;  // sine of the solar elevation, at least kMinElevationSine
  double RN = 0;  // net radiation, W m-2
  double GG = 0;  // soil heat flux, W m-2
  double RZ = 0;  // available energy: net radiation less the soil heat flux, W m-2
  double DT = 0;  // slope of the saturation vapour pressure curve, mbar K-1
  double RO = 0;  // air density, g m-3
  double LW = 0;  // latent heat of vaporisation, J g-1
  double PY = 0;  // psychrometric constant, mbar K-1
  // The terms of the Penman-Monteith equation that do not depend on the
  // canopy, formed once for the five canopies.
  double PYDT = 0;  // PY + DT, mbar K-1
  double ROVD = 0;  // air density times its specific heat times VD, J m-3 mbar K-1
  double RZDT = 0;  // available energy times DT, W m-2 mbar K-1
};

// The representative day of a month and its daytime hours.
struct MonthSky {
  SunDay day;
  double INQ = 0;       // radiation of the day, J m-2
  double P9 = 0;        // precipitation per hour, mm
  double MEANTEMP = 0;  // mean temperature, C
  double TEMPRANG = 0;  // temperature range, C
  double H20SAT = 0;    // relative humidity, a fraction
  double VE = 0;        // saturation vapour pressure at the mean temperature, mbar
  double VP = 0;        // vapour pressure of the air, mbar
  double SM = 0;        // irradiance at noon, W m-2: the peak of a half sine over the day that holds INQ
  double MN = 0;        // the day's minimum temperature, C
  int nHours = 0;
  // At most 26 hour angles: from 15 - DI to 30 + DI with DI up to 180.
  std::array<Hour, 26> hours{};
};

// The hour at hour angle I (degrees), t hours after sunrise, with the sun's
// irradiance SS and the air temperature lagging QX degrees behind the sun.
Hour hourOfDay(const MonthSky& sky, int I, double t, double SS, double QX) {
  Hour h;
  h.SS = SS;
  h.TS = airTemperature(sky.MN + sky.TEMPRANG * std::sin(pi * (t - QX / kDegreesPerHour) / sky.day.DQ));
  h.SV = saturationVapourPressure(h.TS);
  h.VD = h.SV - sky.VP;
  h.A3 = sky.day.A1 + sky.day.A2 * hourAngleCosines()(I);
  h.A4 = elevationDegrees(h.A3);
  h.DJ = std::max(std::sin(Radian(h.A4)), kMinElevationSine);
  h.RN = kNetRadiation.perIrradiance * h.SS - kNetRadiation.offset;
  h.DT = kSaturationSlope.atZero * std::exp(kSaturationSlope.growth * h.TS);
  h.RO = kAirDensity.at0 - kAirDensity.perDegree * h.TS;
  h.LW = kLatentHeat.at0 - kLatentHeat.perDegree * h.TS;
  h.PY = kPsychrometric.at0 + kPsychrometric.perDegree * h.TS;
  h.GG = kSoilHeatShare * h.RN;
  h.RZ = h.RN - h.GG;
  h.PYDT = h.PY + h.DT;
  h.ROVD = h.RO * kSpecificHeatOfAir * h.VD;
  h.RZDT = h.RZ * h.DT;
  return h;
}

MonthSky monthSky(const WoodwardInput& in, const Monthly& MRC, int m) {
  MonthSky sky;
  sky.day = FindSunDay(in.LAT, DECL[m]);
  const SunDay& day = sky.day;
  sky.INQ = kJoulesPerLangley * MRC[m];
  sky.P9 = in.MPR[m] / kHoursOfRainMonth;
  sky.MEANTEMP = in.MT[m];
  sky.TEMPRANG = in.MTR[m];
  sky.H20SAT = in.MRH[m] / kPercent;
  sky.VE = saturationVapourPressure(airTemperature(sky.MEANTEMP));
  sky.VP = sky.H20SAT * sky.VE;
  sky.SM = sky.INQ * pi / (2.0 * kSecondsPerHour * day.DQ);
  sky.MN = sky.MEANTEMP - sky.TEMPRANG / 2.0;

  // Hour angles I (degrees) from ID1 in steps of one hour up to ID2; the
  // first hour without sun ends the day.
  const int ID1 = kDegreesPerHour - day.DI;
  const int ID2 = 2 * kDegreesPerHour + day.DI;
  double QX = 0;  // the lag of the air temperature behind the sun, degrees of hour angle
  for (int I = ID1; I <= ID2; I += kDegreesPerHour) {
    const double t = (I + day.DI) / kDegreesPerHour;  // whole hours since sunrise
    const double SS = sky.SM * std::sin(pi * t / day.DQ);
    if (SS <= 0) break;
    QX = I <= 0 ? QX + kTemperatureLag.morning : QX + kTemperatureLag.afternoon;
    sky.hours[static_cast<std::size_t>(sky.nHours++)] = hourOfDay(sky, I, t, SS, QX);
  }
  return sky;
}

// --- The canopies' set-up ----------------------------------------------------
// What does not change within a canopy: its boundary-layer conductance and,
// for each of the six layers, the leaf area above its middle times the
// extinction coefficient and the layer's own leaf area.
struct Canopy {
  double SA = 0;                     // boundary-layer conductance of the canopy, m s-1
  std::array<double, 6> LQEC{};      // LQ EC[x]: leaf area down to the middle of the layer times EC[x]
  std::array<double, 6> leafArea{};  // the layer's leaf area, 2 LAR
};

const std::array<Canopy, 10>& canopies() {
  static const std::array<Canopy, 10> all = [] {
    std::array<Canopy, 10> c{};
    for (int x = 1; x <= 9; x += 2) {
      Canopy& cn = c[static_cast<std::size_t>(x)];
      const double size = LD[x] / kCentimetresPerMetre;  // leaf dimension, m
      double leafAbove = 0;                              // leaf area above the layer
      for (int j = 1; j <= 6; ++j) {
        const double LAR = E[x][j] / 2.0;   // half the layer's leaf area
        const double LQ = LAR + leafAbove;  // leaf area down to the middle of the layer
        leafAbove = leafAbove + 2.0 * LAR;
        cn.LQEC[static_cast<std::size_t>(j - 1)] = LQ * EC[x];
        cn.leafArea[static_cast<std::size_t>(j - 1)] = 2.0 * LAR;
        // Boundary-layer conductance of the layer's leaves, m s-1: the top
        // layer in the wind WS above the canopy, the others in the still air
        // within it.
        const double GA = j == 1 ? kBoundaryLayer.coefficient *
                                       Power(kBoundaryLayer.windAbove, kBoundaryLayer.windExponent) /
                                       Power(size, kBoundaryLayer.sizeExponent)
                                 : kBoundaryLayer.coefficientWithin / Power(size, kBoundaryLayer.sizeExponent);
        cn.SA = cn.SA + GA * E[x][j];
      }
    }
    return c;
  }();
  return all;
}

// --- The hourly energy budget ------------------------------------------------

// The stomatal-resistance line through the points of the light-response
// curve, by least squares.
StomatalLine fitStomatalLine() {
  double Q1 = 0;  // sum of the resistances
  double Q2 = 0;  // sum of the reciprocal irradiances x
  double Q3 = 0;  // sum of x^2
  double Q4 = 0;  // sum of x times the resistance
  for (const StomatalPoint& p : kStomatalPoints) {
    Q1 += p.resistance;
    Q2 += p.x;
    Q3 += p.x * p.x;
    Q4 += p.x * p.resistance;
  }
  constexpr double n = kStomatalPoints.size();
  const double B1 = (Q4 - Q2 * Q1 / n) / (Q3 - Q2 * Q2 / n);
  return {B1, Q1 / n - (Q2 / n) * B1};
}

// The latent heat flux of the dry canopy in the hour, W m-2: the
// light-response curve gives each layer's stomatal conductance, and the
// Penman-Monteith equation the flux through the canopy conductance SG and
// the boundary layer SA.
double dryCanopyFlux(const Canopy& cn, const Hour& h, const StomatalLine& line) {
  double SG = 0;  // canopy conductance, m s-1
  for (std::size_t j = 0; j < 6; ++j) {
    // irradiance at the middle of the layer, W m-2
    const double S = std::max(h.SS * std::exp(cn.LQEC[j] / h.DJ), kMinLayerIrradiance);
    double GS = 1.0 / (line.B1 / S + line.A9);  // stomatal conductance, m s-1
    if (!(GS > 0)) GS = kMinStomatalConductance;
    SG = SG + cn.leafArea[j] * GS;
  }
  const double flux = h.ROVD * cn.SA + h.RZDT;
  return flux / ((cn.SA / SG + 1.0) * h.PY + h.DT);
}

// The latent heat flux of the wet canopy, W m-2: no stomatal resistance.
double wetCanopyFlux(const Canopy& cn, const Hour& h) { return (h.ROVD * cn.SA + h.RZDT) / h.PYDT; }

// --- The canopy water store --------------------------------------------------

// Drainage of a store holding C8 mm, mm per hour.
double drainage(double C8) { return std::exp(kDrainage.perMillimetre * C8 - kDrainage.offset); }

// The water of one canopy on the representative day of a month.
struct CanopyWater {
  double C8 = 0;  // water held on the canopy, mm
  double ZT = 0;  // water that reached the ground, mm
  double QM = 0;  // evapotranspiration, mm

  // Night: the rain of the dark hours, with the store held at its capacity
  // and draining for half the night.
  void night(double hours, double P9, double TFx) {
    C8 = hours * P9 * (1.0 - TFx);
    ZT = hours * P9 * TFx;
    if (C8 > kCanopyCapacity) {
      ZT = ZT + (C8 - kCanopyCapacity);
      C8 = kCanopyCapacity;
    }
    if (C8 != kCanopyCapacity) {
      const double D8 = drainage(C8) * std::exp(-kDrainage.nightDecay * hours / 2.0);  // mm per hour
      C8 = C8 - hours * D8;
      ZT = ZT + hours * D8;
      if (C8 < 0) C8 = 0;
      if (ZT < 0) ZT = 0;
    }
  }

  // One daytime hour: the hour's rain fills the store, what the store cannot
  // hold overflows and the store drains to the ground, then the canopy
  // evaporates, wet for as long as the store lasts. rainHeld and rainThrough
  // are the hour's rain held by the canopy and passing it, mm.
  void daytimeHour(const Canopy& cn, const Hour& h, const StomatalLine& line, double rainHeld, double rainThrough) {
    C8 = C8 + rainHeld;
    // Water held beyond the canopy's capacity (dew added to a full store)
    // runs off to the ground before the store drains, as at night.
    if (C8 > kCanopyCapacity) {
      const double V9 = C8 - kCanopyCapacity;  // overflow, mm
      ZT = ZT + V9;
      C8 = kCanopyCapacity;
    }
    const double D9 = drainage(C8);  // mm in the hour
    C8 = C8 - D9;
    ZT = ZT + D9 + rainThrough;

    const double LZ = wetCanopyFlux(cn, h);                               // W m-2
    const double ZM = kSecondsPerHour * LZ / h.LW / kGramsPerMillimetre;  // wet evaporation of the hour, mm
    // The flux of the dry canopy counts only when the store runs dry within
    // the hour; otherwise the wet flux is the hour's (BlendWetCanopy).
    const double LE = C8 > ZM ? LZ : BlendWetCanopy(dryCanopyFlux(cn, h, line), LZ, C8, ZM);  // W m-2

    const double LM = kSecondsPerHour * LE / h.LW / kGramsPerMillimetre;  // evapotranspiration of the hour, mm
    C8 = C8 - LM;
    if (C8 < 0) C8 = 0;
    QM = QM + LM;
  }
};

CanopyWater canopyMonth(int x, const MonthSky& sky, const StomatalLine& line) {
  const Canopy& cn = canopies()[static_cast<std::size_t>(x)];
  CanopyWater w;
  w.night(kHoursPerDay - sky.day.DQ, sky.P9, TF[x]);
  const double rainHeld = (1.0 - TF[x]) * sky.P9;
  const double rainThrough = sky.P9 * TF[x];
  for (int k = 0; k < sky.nHours; ++k)
    w.daytimeHour(cn, sky.hours[static_cast<std::size_t>(k)], line, rainHeld, rainThrough);
  return w;
}

}  // namespace

double BlendWetCanopy(double LE, double LZ, double C8, double ZM) {
  if (C8 > ZM) return LZ;  // the store outlasts the hour: wet all hour
  // The wet fraction of the hour is the time the stored water takes to
  // evaporate. When the wet canopy evaporates nothing at all (ZM exactly 0)
  // that time is undefined; here the store holds no water (C8 <= 0), so the
  // canopy is taken as dry for the hour.
  const double C7 = ZM == 0.0 ? 0.0 : C8 / ZM;
  return (1.0 - C7) * LE + C7 * LZ;
}

// --- The monthly and annual tables -------------------------------------------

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

// The radiation the canopies receive. The cloud cover is a fraction of the
// sky; a number beyond 0 to 1 counts as a clear or a full sky. Clear-sky
// radiation estimates are reduced by it.
Monthly canopyRadiation(const WoodwardInput& in) {
  const double cloud = std::clamp(in.CLOUD, 0.0, 1.0);
  const double factor =
      kBlackCloud.clear - kBlackCloud.perCloud * cloud - kBlackCloud.perCloudSquared * (cloud * cloud);
  Monthly MRC{};
  for (int m = 1; m <= 12; ++m) MRC[m] = in.radiationEstimated ? factor * in.MR[m] : in.MR[m];
  return MRC;
}

// The largest canopy whose year of water covers its evapotranspiration: the
// last class that passes decides.
int maximumLAI(const LAICount& AVAILW, const LAICount& AET) {
  int LAREA = 1;
  for (int x = 1; x <= 9; x += 2)
    if (AVAILW[x] >= AET[x]) LAREA = x + 1;
  return LAREA;
}

}  // namespace

}  // namespace woodward

WoodwardResult Woodward(const WoodwardInput& in) {
  using namespace woodward;
  WoodwardResult r;
  r.stomata = fitStomatalLine();
  r.MRC = canopyRadiation(in);

  for (int m = 1; m <= 12; ++m) {
    if (in.MT[m] >= 0) r.HEATSUM += kDaysPerMonth * in.MT[m];
    const bool dormant = r.frost.update(in.MNT[m]);
    MonthSky sky;
    if (!dormant) sky = monthSky(in, r.MRC, m);
    WoodwardMonth& month = r.months[m];
    for (int x = 9; x >= 1; x -= 2) {
      CanopyWater w;
      if (!dormant)
        w = canopyMonth(x, sky, r.stomata);
      else
        w.ZT = in.MPR[m] / kDaysPerMonth;  // dormant: the rain reaches the ground, nothing evaporates
      // The representative day stands for the whole month.
      r.AET[x] = r.AET[x] + kDaysPerMonth * w.QM;
      r.AVAILW[x] = r.AVAILW[x] + kDaysPerMonth * w.ZT;
      month.MAET[x] = kDaysPerMonth * w.QM;
      month.MAVW[x] = kDaysPerMonth * w.ZT;
    }
    if (month.MAET[9] - month.MAVW[9] > r.SWDMAX) r.SWDMAX = month.MAET[9] - month.MAVW[9];
  }
  r.MAET = r.months[12].MAET;
  r.MAVW = r.months[12].MAVW;

  r.LAREA = maximumLAI(r.AVAILW, r.AET);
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
