#pragma once
// Lieth-Whittaker vegetation lookup from mean annual temperature and annual
// precipitation.

#include <string>
#include <string_view>

namespace orvalis {

struct State;
class ReportFile;
class ProgressLog;

struct LiethWhittakerState {
  std::string LWVEGTYPE;
};

// Looks up the vegetation type and writes the Lieth-Whittaker section;
// progress lines only outside batch runs.
void LiethWhittaker(State& s, ReportFile& out, ProgressLog& log);

// The vegetation of a mean annual temperature (degrees C) and an annual
// precipitation (mm).
std::string_view LiethWhittakerVegetation(double avgTemp, double precipSum);

}  // namespace orvalis
