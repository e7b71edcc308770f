#pragma once
// BIOME model on the Thornthwaite water balance: the biome of a site from its
// coldest and warmest month, its growing degree days and the Priestley-Taylor
// alpha, the share of the evaporative demand that its water meets.

#include <string_view>

#include "core/arrays.h"
#include "core/tables.h"

namespace orvalis {

class ReportFile;
class ProgressLog;

struct BiomeInput {
  Monthly MT{};
  double MINAVGTEMP = 0, MAXAVGTEMP = 0;
  double CWTACTEVAP = 0, CWTPOTEVAP = 0;  // from the water balance, mm
};

struct BiomeResult {
  ClassText BIOMETYPE;
  double GDD5 = 0, GDD0 = 0, PTALPHA = 0;
};

BiomeResult Biome(const BiomeInput& in);
void WriteBiome(ReportFile& out, const BiomeInput& in, const BiomeResult& r);
void LogBiome(ProgressLog& log, std::string_view siteName, const BiomeInput& in, const BiomeResult& r);

namespace biome {

// The biome of the decision table for the given coldest-month and
// warmest-month means, degree days and Priestley-Taylor alpha.
ClassText Type(double tc, double tw, double gdd5, double gdd0, double alpha);

}  // namespace biome

}  // namespace orvalis
