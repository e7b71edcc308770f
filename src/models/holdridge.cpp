#include "models/holdridge.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

#include "core/progress_log.h"
#include "core/report_file.h"
#include "models/holdridge_tables.h"

namespace orvalis {

namespace {

// A year without precipitation would make the ratio a division by zero. The
// annual total then stands in as 0.001 mm, the stand-in the Koeppen ratio tests
// use for a dry month: any warmth at all gives an enormous ratio and the
// driest province ("Parched"), and a site without any biotemperature keeps the
// ratio 0 that every polar site has ("Saturated", with "No Vegetation" in the
// driest band). The report shows that finite ratio. A year with less than the
// stand-in, however small (or negative) the number, is as dry and takes the
// same stand-in, so the ratio stays finite whatever the warmth.
constexpr double kHoldridgeDryYear = 0.001;

}  // namespace

namespace holdridge {

double Ratio(double avgPotEvap, double precipSum) {
  return avgPotEvap / (std::fabs(precipSum) < kHoldridgeDryYear ? kHoldridgeDryYear : precipSum);
}

const HoldridgeRegion& RegionOf(double avgBioTemp, double minAbsTemp) {
  for (const HoldridgeRegion& row : kHoldridgeRegions) {
    if (!(avgBioTemp > row.biotempAbove)) continue;
    if (row.frost == HoldridgeFrost::Frost && !(minAbsTemp < 0.0)) continue;
    if (row.frost == HoldridgeFrost::FrostFree && !(minAbsTemp >= 0.0)) continue;
    return row;
  }
  return kHoldridgeRegions.back();
}

ClassText ProvinceOf(double ratio) {
  for (const HoldridgeProvince& row : kHoldridgeProvinces)
    if (ratio > row.ratioAbove) return row.province;
  return kHoldridgeProvinces.back().province;
}

ClassText VegetationOf(double precipSum, ClassText province, ClassText region) {
  // The band: the first whose upper bound is not below the precipitation.
  auto row = std::find_if(kHoldridgeVegetation.begin(), kHoldridgeVegetation.end(),
                          [&](const HoldridgeVegetation& v) { return precipSum <= v.precipUpTo; });
  assert(row != kHoldridgeVegetation.end());
  [[maybe_unused]] const double band = row->precipUpTo;
  // Within the band: the province's own row, else the band's closing row.
  for (; !row->province.empty() && row->province != province; ++row) assert(row->precipUpTo == band);
  for (const HoldridgeRegionVegetation& named : row->byRegion)
    if (!named.region.empty() && named.region == region) return named.vegetation;
  return row->otherRegion;
}

}  // namespace holdridge

HoldridgeResult Holdridge(const HoldridgeInput& in) {
  using namespace holdridge;
  HoldridgeResult r;
  // Biotemperature: months below freezing add nothing; there is no upper limit.
  for (int m = 1; m <= 12; ++m)
    if (in.MT[m] >= 0.0) r.BIOTEMP += in.MT[m];
  r.AVGBIOTEMP = r.BIOTEMP / 12.0;
  r.AVGPOTEVAP = kHoldridgePetPerDegree * r.AVGBIOTEMP;
  r.PEMPRRAT = Ratio(r.AVGPOTEVAP, in.PRECIPSUM);

  // The latitudinal region and altitudinal belt, the humidity province, then
  // the life zone.
  const HoldridgeRegion& region = RegionOf(r.AVGBIOTEMP, in.MINABSTEMP);
  r.HLATREGION = region.region;
  r.HALTBELT = region.belt;
  r.HUMIDPROVINCE = ProvinceOf(r.PEMPRRAT);
  r.HVEGTYPE = VegetationOf(in.PRECIPSUM, r.HUMIDPROVINCE, r.HLATREGION);
  return r;
}

void LogHoldridge(ProgressLog& log, std::string_view siteName, const HoldridgeInput&, const HoldridgeResult&) {
  LogSiteHeading(log, "Obtaining input parameters for Holdridge Life Zone classification for site:", siteName);
  log.addProgress("Beginning of latitude and altitude classification");
  log.addProgress("Beginning of humidity province classification");
  log.addProgress("Beginning of vegetation classification");
}

void WriteHoldridge(ReportFile& out, const HoldridgeInput& in, const HoldridgeResult& r) {
  constexpr std::size_t kLabel = 51;
  out.reopen();
  out.sectionHeader("RESULTS OF HOLDRIDGE LIFE-ZONE CLASSIFICATION: ");
  out.label("Mean annual precipitation =", kLabel).num(in.PRECIPSUM, 6, 0).text(" mm").endl();
  out.label("Mean annual biotemperature =", kLabel).num(r.AVGBIOTEMP, 6, 0).text(" degrees C").endl();
  out.label("Mean annual potential evapotranspiration =", kLabel).num(r.AVGPOTEVAP, 6, 0).text(" mm").endl();
  out.label("Potential evapotranspiration/precipitation ratio =", kLabel + 2).num(r.PEMPRRAT, 6, 2).endl();
  out.blank();
  out.text("Latitudinal region: ").text(r.HLATREGION).endl();
  out.text("Altitudinal belt: ").text(r.HALTBELT).endl();
  out.text("Humidity province: ").text(r.HUMIDPROVINCE).endl();
  out.blank();
  out.text("Vegetation type: ").text(r.HVEGTYPE).endl();
  out.reopen();
}

}  // namespace orvalis
