#include "models/mather_yoshioka_stephenson.h"

#include "core/report_file.h"
#include "models/mather_yoshioka_stephenson_tables.h"

namespace orvalis {

namespace mather_yoshioka {

ClassText Type(double pe, double im) {
  // the highest band whose lower bound PE reaches
  const MatherYoshiokaBand* band = &kMatherYoshiokaBands.front();
  for (const MatherYoshiokaBand& b : kMatherYoshiokaBands)
    if (pe >= b.peFrom) band = &b;
  for (int i = 0; i < band->count; ++i)
    if (im > band->tests[static_cast<std::size_t>(i)].bound) return band->tests[static_cast<std::size_t>(i)].type;
  return band->otherwise;
}

}  // namespace mather_yoshioka

namespace stephenson {

ClassText Type(double aet, double d) {
  // the highest band whose lower bound AET exceeds
  const StephensonBand* band = &kStephensonBands.back();
  for (const StephensonBand& b : kStephensonBands)
    if (aet > b.aetAbove) {
      band = &b;
      break;
    }
  for (int i = 0; i < band->count; ++i)
    if (d < band->tests[static_cast<std::size_t>(i)].bound) return band->tests[static_cast<std::size_t>(i)].type;
  return band->otherwise;
}

}  // namespace stephenson

MatherYoshiokaResult MatherYoshioka(const MatherYoshiokaInput& in) {
  return {mather_yoshioka::Type(in.CWTPOTEVAP, in.MOISTINDEX)};
}

// Neither classification adds a line to the progress log.
void LogMatherYoshioka(ProgressLog&, std::string_view, const MatherYoshiokaInput&, const MatherYoshiokaResult&) {}

void WriteMatherYoshioka(ReportFile& out, const MatherYoshiokaInput& in, const MatherYoshiokaResult& r) {
  out.sectionHeader("RESULTS OF MATHER-YOSHIOKA WATER-BALANCE MODEL: ");
  out.label("Mean annual precipitation =", 46).num(in.PRECIPSUM, 6, 0).text(" mm").endl();
  out.label("Mean annual potential evapotranspiration =", 46).num(in.CWTPOTEVAP, 6, 0).text(" mm").endl();
  out.text("Thornthwaite and Mather 1955 moisture index = ").num(in.MOISTINDEX, 6, 0).endl();
  out.blank();
  out.line("Mather and Yoshioka vegetation type is: ");
  out.line(r.MYVEGTYPE);
  out.reopen();
}

StephensonResult Stephenson(const StephensonInput& in) { return {stephenson::Type(in.CWTACTEVAP, in.DEF)}; }

void LogStephenson(ProgressLog&, std::string_view, const StephensonInput&, const StephensonResult&) {}

void WriteStephenson(ReportFile& out, const StephensonInput& in, const StephensonResult& r) {
  out.sectionHeader("RESULTS OF STEPHENSON WATER-BALANCE MODEL: ");
  out.label("Mean annual actual evapotranspiration =", 46).num(in.CWTACTEVAP, 6, 0).text(" mm").endl();
  out.label("Mean annual water deficit =", 46).num(in.DEF, 6, 0).text(" mm").endl();
  out.blank();
  out.line("Stephenson vegetation type is: ");
  out.line(r.NSVEGTYPE);
  out.reopen();
}

}  // namespace orvalis
