#pragma once
// Thornthwaite (1948) water balance and its four climate-type classes.

#include <string>

#include "core/arrays.h"

namespace orvalis {

struct State;
class ReportFile;
class ProgressLog;

struct ThornthwaiteState {
  std::string THERMREG, SEASMOISREG, SCTHERMREG;  // MOISTREG is shared with Budyko
  double CWTPOTEVAP = 0, CWTACTEVAP = 0, DEF = 0, MOISTINDEX = 0;
  double HEATINDEX = 0, A_COEF = 0, DELSTOR = 0, ACCUMH20LOSS = 0, SURPLUS = 0, SCTECONC = 0, REVMOISTINDEX = 0,
         OLDMOISTINDEX = 0, ARIDINDEX = 0, HUMIDINDEX = 0;
  Monthly CWTMOPOTEVAP{}, CWTMOACTEVAP{}, HEAT_I{}, MODEF{}, MOSURPLUS{}, PPEDIFF{};
  Storage STOR{};
};

// Runs the water balance, its indices and classes and writes the section.
void Thornthwaite(State& s, ReportFile& out, ProgressLog& log);

// The computation alone: the water balance of the loaded site (with the
// common statistics already computed), its indices and its four classes.
// Progress lines go to log unless it is null.
void ThornthwaiteWaterBalance(State& s, ProgressLog* log);

// Storage (mm) that the 300 mm store retains after an accumulated potential
// water loss of accumulatedLoss mm (> 0) since January.
double RetainedStorage(double accumulatedLoss);

// The annual potential evapotranspiration as a divisor of the ratios: never
// below 1 mm, so that a site without water need gets finite indices.
double WaterNeedDivisor(double annualPotEvap);

}  // namespace orvalis
