#pragma once
// Thornthwaite (1948) water balance: the monthly potential evapotranspiration
// from the heat index, a soil-moisture budget run over several years until the
// store repeats itself, the moisture and thermal indices of the year and the
// four climate-type classes. BIOME, the ecosieve, Mather-Yoshioka and
// Stephenson build on its result.

#include <array>
#include <string_view>

#include "core/arrays.h"
#include "core/tables.h"
#include "models/thornthwaite_tables.h"

namespace orvalis {

class ReportFile;
class ProgressLog;

struct ThornthwaiteInput {
  Monthly MT{}, MPR{};
  Monthly DAYLENGTH{};  // hours, from the common statistics
  double PRECIPSUM = 0;
};

struct ThornthwaiteResult {
  ClassText moistureRegion;  // the run's MOISTREG (the Budyko model sets it too)
  ClassText THERMREG, SEASMOISREG, SCTHERMREG;
  double CWTPOTEVAP = 0, CWTACTEVAP = 0, DEF = 0, MOISTINDEX = 0;
  double HEATINDEX = 0, A_COEF = 0, DELSTOR = 0, ACCUMH20LOSS = 0, SURPLUS = 0, SCTECONC = 0, REVMOISTINDEX = 0,
         OLDMOISTINDEX = 0, ARIDINDEX = 0, HUMIDINDEX = 0;
  Monthly CWTMOPOTEVAP{}, CWTMOACTEVAP{}, HEAT_I{}, MODEF{}, MOSURPLUS{}, PPEDIFF{};
  Storage STOR{};                                      // the last simulated year
  std::array<double, kSimulatedYears> startStorage{};  // the store at the start of each simulated year, mm
};

ThornthwaiteResult Thornthwaite(const ThornthwaiteInput& in);
void WriteThornthwaite(ReportFile& out, const ThornthwaiteInput& in, const ThornthwaiteResult& r);
void LogThornthwaite(ProgressLog& log, std::string_view siteName, const ThornthwaiteInput& in,
                     const ThornthwaiteResult& r);

namespace thornthwaite {

// Storage (mm) that the 300 mm store retains after an accumulated potential
// water loss of accumulatedLoss mm (> 0).
double RetainedStorage(double accumulatedLoss);
// The accumulated loss that the storage stands for: the least loss after
// which the store retains no more than storage (0 for a full store), so
// that a dry spell goes on from the storage that the months before left.
double AccumulatedLossFor(double storage);

// The annual potential evapotranspiration as a divisor of the ratios: never
// below 1 mm, so that a site without water need gets finite indices.
double WaterNeedDivisor(double annualPotEvap);

}  // namespace thornthwaite

}  // namespace orvalis
