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

void Thornthwaite(State& s, ReportFile& out, ProgressLog& log);

}  // namespace orvalis
