#pragma once
// Woodward water-balance model: the largest leaf-area index that the site's
// water supports, from an hourly canopy model.

#include <string>

#include "core/arrays.h"

namespace orvalis {

struct State;
class ReportFile;
class ProgressLog;

struct WoodwardState {
  std::string FIWVEGTYPE;
  Monthly MRC{};
  LAICount MAET{}, MAVW{}, AET{}, AVAILW{};
  int LAREA = 0;
  double FIWAET = 0;
};

void Woodward(State& s, ReportFile& out, ProgressLog& log);

}  // namespace orvalis
