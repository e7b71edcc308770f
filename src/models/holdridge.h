#pragma once
// Holdridge life-zone classification: the latitudinal region, altitudinal
// belt, humidity province and life zone of a site from its biotemperature,
// annual precipitation and the ratio of potential evapotranspiration to
// precipitation.

#include <string_view>

#include "core/arrays.h"
#include "core/tables.h"

namespace orvalis {

class ReportFile;
class ProgressLog;

struct HoldridgeInput {
  Monthly MT{};
  double PRECIPSUM = 0, MINABSTEMP = 0;
};

struct HoldridgeResult {
  ClassText HLATREGION, HALTBELT, HUMIDPROVINCE, HVEGTYPE;
  double BIOTEMP = 0, AVGBIOTEMP = 0, AVGPOTEVAP = 0, PEMPRRAT = 0;
};

HoldridgeResult Holdridge(const HoldridgeInput& in);
void WriteHoldridge(ReportFile& out, const HoldridgeInput& in, const HoldridgeResult& r);
void LogHoldridge(ProgressLog& log, std::string_view siteName, const HoldridgeInput& in, const HoldridgeResult& r);

struct HoldridgeRegion;

namespace holdridge {

// The steps of the classification, for tests and for the reference charts.
// The ratio of potential evapotranspiration to precipitation, finite also for
// a year without precipitation.
double Ratio(double avgPotEvap, double precipSum);
const HoldridgeRegion& RegionOf(double avgBioTemp, double minAbsTemp);
ClassText ProvinceOf(double ratio);
ClassText VegetationOf(double precipSum, ClassText province, ClassText region);

}  // namespace holdridge

}  // namespace orvalis
