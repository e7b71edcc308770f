#pragma once
// Lieth-Whittaker vegetation lookup from mean annual temperature and annual
// precipitation.

#include <string>

namespace orvalis {

struct State;
class ReportFile;
class ProgressLog;

struct LiethWhittakerState {
  std::string LWVEGTYPE;
};

void LiethWhittaker(State& s, ReportFile& out, ProgressLog& log);

}  // namespace orvalis
