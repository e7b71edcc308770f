#pragma once
// BIOME model on the Thornthwaite water balance.

#include <string>

namespace orvalis {

struct State;
class ReportFile;
class ProgressLog;

struct BiomeState {
  std::string BIOMETYPE;
  double GDD5 = 0, GDD0 = 0, PTALPHA = 0;
};

void Thornthwaite_Biome(State& s, ReportFile& out, ProgressLog& log);

// The biome of the decision table for the given coldest-month and
// warmest-month means, degree days and Priestley-Taylor alpha.
const char* BiomeType(double tc, double tw, double gdd5, double gdd0, double alpha);

}  // namespace orvalis
