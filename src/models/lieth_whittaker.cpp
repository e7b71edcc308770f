#include "models/lieth_whittaker.h"

#include <string>

#include "core/progress_log.h"
#include "core/report_file.h"
#include "models/lieth_whittaker_tables.h"

namespace orvalis {

LiethWhittakerResult LiethWhittaker(const LiethWhittakerInput& in) {
  // The temperature band first, then the first row of the band whose
  // precipitation bound lies above the site's.
  std::size_t i = 0;
  while (i < kLiethWhittaker.size() && !(in.AVGTEMP < kLiethWhittaker[i].tempBelow)) ++i;
  if (i == kLiethWhittaker.size()) return {kLiethWhittakerOutside};  // only a temperature that is not a number
  const double band = kLiethWhittaker[i].tempBelow;
  for (; i < kLiethWhittaker.size() && kLiethWhittaker[i].tempBelow == band; ++i)
    if (in.PRECIPSUM < kLiethWhittaker[i].precipBelow) return {kLiethWhittaker[i].vegetation};
  return {kLiethWhittakerOutside};
}

void LogLiethWhittaker(ProgressLog& log, std::string_view siteName, const LiethWhittakerInput&,
                       const LiethWhittakerResult&) {
  LogSiteHeading(log, "Saving input parameters for Lieth-Whittaker model for site:", siteName);
}

void WriteLiethWhittaker(ReportFile& out, const LiethWhittakerInput& in, const LiethWhittakerResult& r) {
  out.reopen();
  out.reopen();
  out.sectionHeader("RESULTS OF LIETH-WHITTAKER MODEL: ");
  out.label("Mean annual precipitation =", 28).num(in.PRECIPSUM / 10.0, 6, 1).text(" cm").endl();
  out.label("Mean annual temperature =", 28).num(in.AVGTEMP, 6, 0).text(" degrees C").endl();
  out.blank();
  out.line("Lieth-Whittaker vegetation type is: ");
  out.line(r.LWVEGTYPE);
  out.reopen();
}

}  // namespace orvalis
