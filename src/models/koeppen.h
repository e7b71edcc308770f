#pragma once
// Koeppen climate classification, by the original and the modified method.

#include <string>

namespace orvalis {

struct State;
class ReportFile;
class ProgressLog;

struct KoeppenState {
  std::string KGCLASS1, KGCLASS2, KGCLIMNAME1, KGCLIMNAME2, KGVEGTYPE1, KGVEGTYPE2;
  double WARMSEASPRECIP = 0, COOLSEASPRECIP = 0, SUMPRECIP = 0, WINPRECIP = 0, WARMMAXPRECIP = 0,
         COOLMAXPRECIP = 0, WARMMINPRECIP = 0, COOLMINPRECIP = 0, SUMMAXPRECIP = 0, WINMAXPRECIP = 0,
         SUMMINPRECIP = 0, WINMINPRECIP = 0, EDCUT = 0, ACCUT = 0, CDCUT = 0, PRECIPCUT = 0,
         OLDPRECIPLINE = 0, NEWPRECIPLINE = 0;
};

void Koeppen(State& s, ReportFile& out, ProgressLog& log);

}  // namespace orvalis
