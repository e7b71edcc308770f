#include "models/lieth_whittaker.h"

#include "core/report_file.h"
#include "core/shell.h"
#include "core/state.h"
#include "models/lieth_whittaker_tables.h"

namespace orvalis {

std::string_view LiethWhittakerVegetation(double avgTemp, double precipSum) {
  std::size_t i = 0;
  while (i < kLiethWhittaker.size() && !(avgTemp < kLiethWhittaker[i].tempBelow)) ++i;
  if (i == kLiethWhittaker.size()) return kLiethWhittakerOutside;  // only a temperature that is not a number
  const double band = kLiethWhittaker[i].tempBelow;
  for (; i < kLiethWhittaker.size() && kLiethWhittaker[i].tempBelow == band; ++i)
    if (precipSum < kLiethWhittaker[i].precipBelow) return kLiethWhittaker[i].vegetation;
  return kLiethWhittakerOutside;
}

void LiethWhittaker(State& s, ReportFile& out, ProgressLog& log) {
  out.reopen();
  if (!s.BATCH_MODE) {
    log.addProgress(" ");
    log.addProgress("Saving input parameters for Lieth-Whittaker model for site:");
    log.addProgress(s.SITENAME + ".");
  }
  s.LWVEGTYPE = LiethWhittakerVegetation(s.AVGTEMP, s.PRECIPSUM);

  out.reopen();
  out.sectionHeader("RESULTS OF LIETH-WHITTAKER MODEL: ");
  out.text("Mean annual precipitation = ").num(s.PRECIPSUM / 10.0, 6, 1).text(" cm").endl();
  out.text("Mean annual temperature =   ").num(s.AVGTEMP, 6, 0).text(" degrees C").endl();
  out.blank();
  out.line("Lieth-Whittaker vegetation type is: ");
  out.line(s.LWVEGTYPE);
  out.reopen();
}

}  // namespace orvalis
