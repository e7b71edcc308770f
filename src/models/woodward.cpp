#include "models/woodward.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "core/shell.h"
#include "core/state.h"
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

SunDay FindSunDay(const Hemisphere& A, double lat, double decl) {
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

const char* VegetationType(double tmin, double heatSum, double precip, double fiwaet) {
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

// Solar elevation (degrees) from its sine: arctan(A3 / sqrt(1 - A3^2)). A
// sine that rounding puts at or beyond +-1 is the sun in the zenith (nadir).
double elevationDegrees(double A3) {
  const double q = 1.0 - A3 * A3;
  if (q <= 0.0) return A3 > 0 ? 90.0 : -90.0;
  return std::atan(A3 / std::sqrt(q)) * 180.0 / std::numbers::pi;
}

double saturationVapourPressure(double t) { return std::exp(2.302585 * (0.82488 + 0.02604 * t)); }

// An air temperature beyond what the canopy formulas describe (below absolute
// zero, or so hot that water has no latent heat left) is taken at the nearer
// end of that range, so the vapour pressures and fluxes stay finite; no real
// climate comes near either end.
double airTemperature(double t) { return std::clamp(t, kAirColdest, kAirHottest); }

}  // namespace

}  // namespace woodward

void Woodward(State& s, ReportFile& out, ProgressLog& log) {
  using namespace woodward;
  constexpr double pi = std::numbers::pi;
  const bool talk = !s.BATCH_MODE;
  if (talk) {
    log.addProgress(" ");
    log.addProgress("Now running Woodward water balance model for site:");
    log.addProgress(s.SITENAME + ".");
    log.addProgress(" ");
  }

  s.SWDMAX = 0;
  s.HEATSUM = 0;
  s.FIWAET = 0;
  // The cloud cover is a fraction of the sky: a batch file's number beyond 0
  // to 1 counts as a clear or a full sky.
  const double cloud = std::clamp(s.CLOUD, 0.0, 1.0);
  for (int m = 1; m <= 12; ++m) {
    // Clear-sky radiation estimates are reduced by the cloud cover.
    if (notProvided(s.RADDATA))
      s.MRC[m] = (0.803 - 0.34 * cloud - 0.458 * (cloud * cloud)) * s.MR[m];
    else
      s.MRC[m] = s.MR[m];
  }
  for (int k = 1; k <= 180; ++k) {
    s.A[k] = std::cos(Radian(k));
    s.B[k] = k;
  }

  // Stomatal resistance falls linearly with the reciprocal of irradiance:
  // a least-squares line through three points of the light-response curve.
  FrostFlags frost;
  double QM = 0;
  {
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
    s.B1 = (Q4 - Q2 * Q1 / 3.0) / (Q3 - Q2 * Q2 / 3.0);
    s.A9 = Q1 / 3.0 - (Q2 / 3.0) * s.B1;
  }
  for (int x = 1; x <= 9; ++x) s.AET[x] = s.AVAILW[x] = 0;

  out.reopen();
  out.sectionHeader("LISTING OF OUTPUT FROM WOODWARD WATER-BALANCE MODEL:");
  out.line("Monthly summary:");
  out.line("      LAI = 1       LAI = 3       LAI = 5       LAI = 7       LAI = 9");
  out.line("Month availw aet    availw aet    availw aet    availw aet    availw aet");
  out.line("----- ------ ------ ------ ------ ------ ------ ------ ------ ------ ------");

  // What does not change within a canopy: its boundary-layer conductance
  // (wind of WS above the canopy, 0.2 m/s among the lower layers) and, for
  // each layer, the leaf area above its middle times the extinction
  // coefficient.
  constexpr double WS = 2.0;  // wind speed, m/s
  struct Canopy {
    double SA = 0;
    std::array<double, 6> LQEC{}, leafArea{};
  };
  std::array<Canopy, 10> canopies{};
  for (int x = 1; x <= 9; x += 2) {
    Canopy& cn = canopies[static_cast<std::size_t>(x)];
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

  // What does not change within a month: the sun, the air and the energy
  // available in each daytime hour are the same for every canopy.
  struct Hour {
    double SS, DJ, LW, PY, DT, PYDT, ROVD, RZDT;
  };
  // At most 26 hour angles: from 15 - DI to 30 + DI with DI up to 180.
  std::array<Hour, 26> hours{};

  for (int m = 1; m <= 12; ++m) {
    if (talk) log.addProgress(std::string("Estimating values for ") + MONTH[m]);
    if (s.MT[m] >= 0) s.HEATSUM += 30.4 * s.MT[m];

    const bool dormant = frost.update(s.MNT[m]);

    SunDay day;
    double P9 = 0, MN = 0;
    int nHours = 0;
    if (!dormant) {
      day = FindSunDay(s.A, s.LAT, DECL[m]);
      const double INQ = 41868.0 * s.MRC[m];
      P9 = s.MPR[m] / 744.0;
      const double MEANTEMP = s.MT[m];
      const double TEMPRANG = s.MTR[m];
      const double H20SAT = s.MRH[m] / 100.0;
      const double VE = saturationVapourPressure(airTemperature(MEANTEMP));
      const double VP = H20SAT * VE;
      const double SM = INQ * pi / (2.0 * 3600.0 * day.DQ);
      const double DQ = day.DQ;
      MN = MEANTEMP - TEMPRANG / 2.0;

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
        Hour& h = hours[static_cast<std::size_t>(nHours++)];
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
    }

    for (int x = 9; x >= 1; x -= 2) {
      double ZT = 0, C8 = 0;
      if (!dormant) {
        const Canopy& cn = canopies[static_cast<std::size_t>(x)];
        const double night = 24.0 - day.DQ;
        const double rainHeld = (1.0 - TF[x]) * P9;
        const double rainThrough = P9 * TF[x];
        // Night: the rain of the dark hours, with the store held at its capacity.
        C8 = night * P9 * (1.0 - TF[x]);
        ZT = night * P9 * TF[x];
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

        for (int k = 0; k < nHours; ++k) {
          const Hour& h = hours[static_cast<std::size_t>(k)];
          C8 = C8 + rainHeld;
          // Canopy conductance: the light-response curve applied layer by layer.
          double SG = 0;
          for (std::size_t j = 0; j < 6; ++j) {
            const double S = std::max(h.SS * std::exp(cn.LQEC[j] / h.DJ), 1e-17);
            double GS = 1.0 / (s.B1 / S + s.A9);
            if (!(GS > 0)) GS = 0.00001;
            SG = SG + cn.leafArea[j] * GS;
          }
          const double flux = h.ROVD * cn.SA + h.RZDT;
          double LE = flux / ((cn.SA / SG + 1.0) * h.PY + h.DT);

          // Water held beyond the canopy's capacity (dew added to a full
          // store) runs off to the ground before the store drains, as at night.
          if (C8 > kCanopyCapacity) {
            const double V9 = C8 - kCanopyCapacity;
            ZT = ZT + V9;
            C8 = kCanopyCapacity;
          }
          const double D9 = std::exp(3.786 * C8 - 8.367);
          C8 = C8 - D9;
          ZT = ZT + D9 + rainThrough;

          const double LZW = flux / h.PYDT;
          const double ZM = 3600.0 * LZW / h.LW / 1000.0;
          LE = BlendWetCanopy(LE, LZW, C8, ZM);

          const double LM = 3600.0 * LE / h.LW / 1000.0;
          C8 = C8 - LM;
          if (C8 < 0) C8 = 0;
          QM = QM + LM;
        }
      } else {
        ZT = s.MPR[m] / 30.4;  // dormant: the rain reaches the ground, nothing evaporates
      }
      s.AET[x] = s.AET[x] + 30.4 * QM;
      s.AVAILW[x] = s.AVAILW[x] + 30.4 * ZT;
      s.MAET[x] = 30.4 * QM;
      s.MAVW[x] = 30.4 * ZT;
      QM = 0;
    }

    out.integer(m, 3).text("   ");
    for (int x = 1; x <= 9; x += 2) {
      if (x > 1) out.text(" ");
      out.num(s.MAVW[x], 6, 1).text(" ").num(s.MAET[x], 6, 1);
    }
    out.endl();
    out.reopen();
    if (s.MAET[9] - s.MAVW[9] > s.SWDMAX) s.SWDMAX = s.MAET[9] - s.MAVW[9];
  }
  s.AS1 = frost.AS1;
  s.AC = frost.AC;
  s.AD = frost.AD;

  out.blank();
  out.line("Annual summary: ");
  out.line("LAI    availw  aet");
  out.line("------ ------ ------");
  s.LAREA = 1;
  for (int x = 1; x <= 9; x += 2) {
    out.integer(x, 3).text("    ").num(s.AVAILW[x], 6, 0).text(" ").num(s.AET[x], 6, 0).endl();
    out.reopen();
    if (s.AVAILW[x] >= s.AET[x]) s.LAREA = x + 1;  // the last class that passes decides
  }

  // The December values as the month loop left them (even classes hold 0).
  s.FIWAET = 0;
  for (int x = 1; x <= 9; ++x) s.FIWAET += s.MAET[x];

  s.FIWVEGTYPE = VegetationType(s.MINABSTEMP, s.HEATSUM, s.PRECIPSUM, s.FIWAET);

  out.blank();
  out.text("Maximum LAI = ").integer(s.LAREA, 6).endl();
  out.blank();
  out.text("Absolute minimum temperature = ").num(s.MINABSTEMP, 6, 0).text(" degrees C").endl();
  out.text("Annual heat sum =              ").num(s.HEATSUM, 6, 0).text(" degree days").endl();
  out.reopen();
  out.text("Maximum soil water deficit =   ").num(s.SWDMAX, 6, 0).text(" mm").endl();
  out.reopen();
  out.blank();
  out.text("The Woodward vegetation type is: ").text(s.FIWVEGTYPE).endl();
  out.reopen();
}

}  // namespace orvalis
