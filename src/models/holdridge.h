#pragma once
// Holdridge life-zone classification: latitudinal region, altitudinal belt,
// humidity province and life zone from biotemperature and precipitation.

#include <string>
#include <string_view>

namespace orvalis {

struct State;
class ReportFile;
class ProgressLog;

struct HoldridgeState {
  std::string HLATREGION, HALTBELT, HUMIDPROVINCE, HVEGTYPE;
  double BIOTEMP = 0, AVGBIOTEMP = 0, AVGPOTEVAP = 0, PEMPRRAT = 0;
};

// Places the site in a life zone and writes the Holdridge section; progress
// lines only outside batch runs.
void Holdridge(State& s, ReportFile& out, ProgressLog& log);

struct HoldridgeRegion;

// The steps of the classification, for tests and for the reference charts.
// The ratio of potential evapotranspiration to precipitation, finite also for
// a year without precipitation.
double HoldridgeRatio(double avgPotEvap, double precipSum);
const HoldridgeRegion& HoldridgeRegionOf(double avgBioTemp, double minAbsTemp);
std::string_view HoldridgeProvinceOf(double ratio);
std::string_view HoldridgeVegetationOf(double precipSum, std::string_view province, std::string_view region);

}  // namespace orvalis
