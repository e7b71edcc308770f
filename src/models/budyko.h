#pragma once
// Budyko water- and energy-balance model: thermal zone, moisture class and
// two geographic zones from the radiative index of dryness.

#include <string>

#include "core/arrays.h"

namespace orvalis {

struct State;
class ReportFile;
class ProgressLog;

struct BudykoState {
  std::string ZONE, MIBVEGTYPE1, MIBVEGTYPE2;
  double SATVAPPRES = 0, VAPPRES = 0, ASVP = 0, BSVP = 0, MIBPOTEVAP = 0, MIBRADDRYINDEX = 0, MIBNETRAD = 0,
         MIBNETLWRAD = 0, MIBABRAD = 0, MIBA = 0, MIBC = 0;
  Monthly MIBMOPOTEVAP{}, MIBMONETLWRAD{}, MIBMOABRAD{}, MIBRADBALANCE{};
};

void Budyko(State& s, ReportFile& out, ProgressLog& log);

namespace budyko {

struct CloudCoefficients {
  double a;  // MIBA
  double c;  // MIBC
};
// The cloud coefficients at a latitude (either sign), interpolated between
// the 5-degree knots.
CloudCoefficients CloudCoefficientsAt(double lat);

// Annual potential evaporation (cm) over annual precipitation (mm, turned
// into cm here).
double DrynessIndex(double potEvapCm, double precipMm);

// The classes of the four rules, from the index I, the mean daily net
// radiation R (W m-2), the annual net radiation (ly), the annual potential
// evaporation E (cm) and the warmest month's mean temperature.
const char* OriginalZone(double I, double R);
const char* ThermalZone(double netRad, double R);
const char* MoistureClass(double I);
const char* ModifiedZone(double I, double E, double warmest);

// A value cut toward zero to whole hundreds (150 -> 100, -150 -> -100).
double WholeHundreds(double v);

}  // namespace budyko

}  // namespace orvalis
