#pragma once
// Mather-Yoshioka and Stephenson vegetation classifications on the
// Thornthwaite water balance: the first from the annual potential
// evapotranspiration and the moisture index, the second from the annual
// actual evapotranspiration and water deficit.

#include <string_view>

#include "core/tables.h"

namespace orvalis {

class ReportFile;
class ProgressLog;

struct MatherYoshiokaInput {
  double PRECIPSUM = 0;
  double CWTPOTEVAP = 0, MOISTINDEX = 0;  // from the water balance
};

struct MatherYoshiokaResult {
  ClassText MYVEGTYPE;
};

struct StephensonInput {
  double CWTACTEVAP = 0, DEF = 0;  // from the water balance, mm
};

struct StephensonResult {
  ClassText NSVEGTYPE;
};

MatherYoshiokaResult MatherYoshioka(const MatherYoshiokaInput& in);
void WriteMatherYoshioka(ReportFile& out, const MatherYoshiokaInput& in, const MatherYoshiokaResult& r);
void LogMatherYoshioka(ProgressLog& log, std::string_view siteName, const MatherYoshiokaInput& in,
                       const MatherYoshiokaResult& r);

StephensonResult Stephenson(const StephensonInput& in);
void WriteStephenson(ReportFile& out, const StephensonInput& in, const StephensonResult& r);
void LogStephenson(ProgressLog& log, std::string_view siteName, const StephensonInput& in, const StephensonResult& r);

namespace mather_yoshioka {
// The vegetation type for an annual potential evapotranspiration (mm) and a
// Thornthwaite and Mather moisture index.
ClassText Type(double potEvap, double moistIndex);
}  // namespace mather_yoshioka

namespace stephenson {
// The vegetation type for an annual actual evapotranspiration and an annual
// water deficit (mm).
ClassText Type(double actEvap, double deficit);
}  // namespace stephenson

}  // namespace orvalis
