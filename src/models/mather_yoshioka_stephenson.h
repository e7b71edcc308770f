#pragma once
// Mather-Yoshioka and Stephenson vegetation classifications on the
// Thornthwaite water balance.

#include <string>

namespace orvalis {

struct State;
class ReportFile;
class ProgressLog;

struct MatherYoshiokaStephensonState {
  std::string MYVEGTYPE, NSVEGTYPE;
};

void Thornthwaite_MatherYoshioka(State& s, ReportFile& out, ProgressLog& log);
void Thornthwaite_Stephenson(State& s, ReportFile& out, ProgressLog& log);

// The vegetation type for an annual potential evapotranspiration (mm) and a
// Thornthwaite and Mather moisture index.
const char* MatherYoshiokaType(double potEvap, double moistIndex);
// The vegetation type for an annual actual evapotranspiration and an annual
// water deficit (mm).
const char* StephensonType(double actEvap, double deficit);

}  // namespace orvalis
