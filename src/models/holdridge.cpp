#include "models/holdridge.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "core/report_file.h"
#include "core/shell.h"
#include "core/state.h"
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

void progress(const State& s, ProgressLog& log, std::string_view line) {
  if (!s.BATCH_MODE) log.addProgress(line);
}

}  // namespace

double HoldridgeRatio(double avgPotEvap, double precipSum) {
  return avgPotEvap / (std::fabs(precipSum) < kHoldridgeDryYear ? kHoldridgeDryYear : precipSum);
}

const HoldridgeRegion& HoldridgeRegionOf(double avgBioTemp, double minAbsTemp) {
  for (const HoldridgeRegion& row : kHoldridgeRegions) {
    if (!(avgBioTemp > row.biotempAbove)) continue;
    if (row.frost == HoldridgeFrost::Frost && !(minAbsTemp < 0.0)) continue;
    if (row.frost == HoldridgeFrost::FrostFree && !(minAbsTemp >= 0.0)) continue;
    return row;
  }
  return kHoldridgeRegions.back();
}

std::string_view HoldridgeProvinceOf(double ratio) {
  for (const HoldridgeProvince& row : kHoldridgeProvinces)
    if (ratio > row.ratioAbove) return row.province;
  return kHoldridgeProvinces.back().province;
}

std::string_view HoldridgeVegetationOf(double precipSum, std::string_view province, std::string_view region) {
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

void Holdridge(State& s, ReportFile& out, ProgressLog& log) {
  s.BIOTEMP = 0;
  s.AVGBIOTEMP = 0;
  progress(s, log, " ");
  progress(s, log, "Obtaining input parameters for Holdridge Life Zone classification for site:");
  progress(s, log, s.SITENAME + ".");

  // Months below freezing add nothing; there is no upper limit.
  for (int m = 1; m <= 12; ++m)
    if (s.MT[m] >= 0.0) s.BIOTEMP += s.MT[m];
  s.AVGBIOTEMP = s.BIOTEMP / 12.0;
  s.AVGPOTEVAP = kHoldridgePetPerDegree * s.AVGBIOTEMP;
  s.PEMPRRAT = HoldridgeRatio(s.AVGPOTEVAP, s.PRECIPSUM);

  progress(s, log, "Beginning of latitude and altitude classification");
  const HoldridgeRegion& region = HoldridgeRegionOf(s.AVGBIOTEMP, s.MINABSTEMP);
  s.HLATREGION = region.region;
  s.HALTBELT = region.belt;

  progress(s, log, "Beginning of humidity province classification");
  s.HUMIDPROVINCE = HoldridgeProvinceOf(s.PEMPRRAT);

  progress(s, log, "Beginning of vegetation classification");
  s.HVEGTYPE = HoldridgeVegetationOf(s.PRECIPSUM, s.HUMIDPROVINCE, s.HLATREGION);

  out.reopen();
  out.sectionHeader("RESULTS OF HOLDRIDGE LIFE-ZONE CLASSIFICATION: ");
  out.text("Mean annual precipitation =                        ").num(s.PRECIPSUM, 6, 0).text(" mm").endl();
  out.text("Mean annual biotemperature =                       ").num(s.AVGBIOTEMP, 6, 0).text(" degrees C").endl();
  out.text("Mean annual potential evapotranspiration =         ").num(s.AVGPOTEVAP, 6, 0).text(" mm").endl();
  out.text("Potential evapotranspiration/precipitation ratio =   ").num(s.PEMPRRAT, 6, 2).endl();
  out.blank();
  out.text("Latitudinal region: ").text(s.HLATREGION).endl();
  out.text("Altitudinal belt: ").text(s.HALTBELT).endl();
  out.text("Humidity province: ").text(s.HUMIDPROVINCE).endl();
  out.blank();
  out.text("Vegetation type: ").text(s.HVEGTYPE).endl();
  out.reopen();
}

}  // namespace orvalis
