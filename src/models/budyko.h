#pragma once
// Budyko water- and energy-balance model: the thermal zone, the moisture class
// and two geographic zones from the radiative index of dryness, the ratio of
// the energy the surface has to evaporate water to the precipitation.

#include <string_view>

#include "core/arrays.h"
#include "core/tables.h"

namespace orvalis {

class ReportFile;
class ProgressLog;

struct BudykoInput {
  double LAT = 0;
  double CLOUD = 0.5;  // the fraction of the sky obscured
  Monthly MT{}, MR{}, MRH{};
  bool radiationEstimated = false;  // MR holds clear-sky estimates (RADDATA = 1)
  double PRECIPSUM = 0, MAXAVGTEMP = 0;
};

struct BudykoResult {
  ClassText ZONE, MIBVEGTYPE1, MIBVEGTYPE2;
  ClassText moistureClass;  // the run's MOISTREG, until the Thornthwaite water balance sets it
  // SATVAPPRES, VAPPRES, ASVP and BSVP hold December's values.
  double SATVAPPRES = 0, VAPPRES = 0, ASVP = 0, BSVP = 0, MIBPOTEVAP = 0, MIBRADDRYINDEX = 0, MIBNETRAD = 0,
         MIBNETLWRAD = 0, MIBABRAD = 0, MIBA = 0, MIBC = 0;
  Monthly MIBMOPOTEVAP{}, MIBMONETLWRAD{}, MIBMOABRAD{}, MIBRADBALANCE{};
};

BudykoResult Budyko(const BudykoInput& in);
void WriteBudyko(ReportFile& out, const BudykoInput& in, const BudykoResult& r);
void LogBudyko(ProgressLog& log, std::string_view siteName, const BudykoInput& in, const BudykoResult& r);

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
ClassText OriginalZone(double I, double R);
ClassText ThermalZone(double netRad, double R);
ClassText MoistureClass(double I);
ClassText ModifiedZone(double I, double E, double warmest);

// A value cut toward zero to whole hundreds (150 -> 100, -150 -> -100).
double WholeHundreds(double v);

}  // namespace budyko

}  // namespace orvalis
