#pragma once
// Box's ecosieve of 93 plant forms on the Thornthwaite water balance.

namespace orvalis {

struct State;
class ReportFile;
class ProgressLog;

struct EcosieveState {
  double BOXMOISTINDEX = 0;
};

void Thornthwaite_Ecosieve(State& s, ReportFile& out, ProgressLog& log);

}  // namespace orvalis
