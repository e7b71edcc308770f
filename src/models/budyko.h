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

}  // namespace orvalis
