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

}  // namespace orvalis
