#include "models/mather_yoshioka_stephenson.h"

#include <string>
#include <string_view>

#include "core/state.h"
#include "models/mather_yoshioka_stephenson_tables.h"

namespace orvalis {

namespace {

// A label padded with blanks to width characters, so that the values line up.
ReportFile& label(ReportFile& out, std::string_view text, std::size_t width) {
  constexpr std::string_view kBlanks = "                                                            ";
  out.text(text);
  if (text.size() < width) out.text(kBlanks.substr(0, width - text.size()));
  return out;
}

}  // namespace

const char* MatherYoshiokaType(double pe, double im) {
  // the highest band whose lower bound PE reaches
  const MatherYoshiokaBand* band = &kMatherYoshiokaBands.front();
  for (const MatherYoshiokaBand& b : kMatherYoshiokaBands)
    if (pe >= b.peFrom) band = &b;
  for (int i = 0; i < band->count; ++i)
    if (im > band->tests[static_cast<std::size_t>(i)].bound) return band->tests[static_cast<std::size_t>(i)].type;
  return band->otherwise;
}

const char* StephensonType(double aet, double d) {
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

void Thornthwaite_MatherYoshioka(State& s, ReportFile& out, ProgressLog&) {
  s.MYVEGTYPE.clear();
  s.MYVEGTYPE = MatherYoshiokaType(s.CWTPOTEVAP, s.MOISTINDEX);
  out.sectionHeader("RESULTS OF MATHER-YOSHIOKA WATER-BALANCE MODEL: ");
  label(out, "Mean annual precipitation =", 46).num(s.PRECIPSUM, 6, 0).text(" mm").endl();
  label(out, "Mean annual potential evapotranspiration =", 46).num(s.CWTPOTEVAP, 6, 0).text(" mm").endl();
  out.text("Thornthwaite and Mather 1955 moisture index = ").num(s.MOISTINDEX, 6, 0).endl();
  out.blank();
  out.line("Mather and Yoshioka vegetation type is: ");
  out.line(s.MYVEGTYPE);
  out.reopen();
}

void Thornthwaite_Stephenson(State& s, ReportFile& out, ProgressLog&) {
  s.NSVEGTYPE.clear();
  s.NSVEGTYPE = StephensonType(s.CWTACTEVAP, s.DEF);
  out.sectionHeader("RESULTS OF STEPHENSON WATER-BALANCE MODEL: ");
  label(out, "Mean annual actual evapotranspiration =", 46).num(s.CWTACTEVAP, 6, 0).text(" mm").endl();
  label(out, "Mean annual water deficit =", 46).num(s.DEF, 6, 0).text(" mm").endl();
  out.blank();
  out.line("Stephenson vegetation type is: ");
  out.line(s.NSVEGTYPE);
  out.reopen();
}

}  // namespace orvalis
