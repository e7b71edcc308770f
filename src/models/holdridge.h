#pragma once
// Holdridge life-zone classification: latitudinal region, altitudinal belt,
// humidity province and life zone from biotemperature and precipitation.

#include <string>

namespace orvalis {

struct State;
class ReportFile;
class ProgressLog;

struct HoldridgeState {
  std::string HLATREGION, HALTBELT, HUMIDPROVINCE, HVEGTYPE;
  double BIOTEMP = 0, AVGBIOTEMP = 0, AVGPOTEVAP = 0, PEMPRRAT = 0;
};

void Holdridge(State& s, ReportFile& out, ProgressLog& log);

}  // namespace orvalis
