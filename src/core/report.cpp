#include "core/report.h"

#include <cmath>
#include <string_view>

#include "core/site_state.h"

namespace orvalis {

namespace {

char hemisphereLetter(double v, char positive, char negative) {
  if (v > 0) return positive;
  if (v < 0) return negative;
  return ' ';
}

void listingRow(ReportFile& out, const char* label, const Monthly& values) {
  out.text(label);
  for (int m = 1; m <= 12; ++m) out.num(values[m], 6, 1);
  out.endl();
}

}  // namespace

void MakeOutputFile(SiteState& s) {
  ReportFile& out = s.OUTFILE;
  out.text("Output from Orvalis Version ").text(VERSION).endl();
  out.blank();
  out.line("ORVALIS is a program which takes user-supplied climate data");
  out.line("to predict vegetation composition and structure");
  out.line("and classify the climate for an individual site");
  out.blank();
  out.text("Listing of input data from: ").text(s.IFILE).endl();
  out.text("Contains climate data for: ").text(s.SITENAME).endl();
  out.blank();
  s.LATDIR = hemisphereLetter(s.LAT, 'N', 'S');
  s.LONDIR = hemisphereLetter(s.LON, 'E', 'W');
  out.text("Latitude = ").num(std::fabs(s.LAT), 8, 1).text(" ").text(std::string_view(&s.LATDIR, 1));
  out.text("  ").text("Longitude = ").num(std::fabs(s.LON), 8, 1).text(" ").text(std::string_view(&s.LONDIR, 1));
  out.text("  ").text("Elevation = ").num(s.ELEV, 7, 0).text(" m").endl();
  out.blank();
  out.line("    Jan   Feb   Mar   Apr   May   Jun   Jul   Aug   Sep   Oct   Nov   Dec");
  listingRow(out, "mt ", s.MT);
  listingRow(out, "mxt", s.MXT);
  listingRow(out, "mnt", s.MNT);
  listingRow(out, "mpr", s.MPR);
  listingRow(out, "mr ", s.MR);
  listingRow(out, "mrh", s.MRH);
  out.blank();
  out.line("mt =  Mean daily temperature in degrees C");
  out.line("mxt = Absolute maximum temperature in degrees C");
  out.line("mnt = Absolute minimum temperature in degrees C");
  out.line("mpr = Mean monthly precipitation in mm");
  out.line("mr =  Mean daily radiation in ly/day");
  out.line("mrh = Mean relative humidity in percent");
  out.blank();
  if (notProvided(s.ABSTEMPDATA)) out.line("Incomplete or no absolute temperature data available for site.");
  if (notProvided(s.PRECIPDATA)) out.line("Incomplete or no precipitation data available for site.");
  if (notProvided(s.RADDATA))
    out.line("Radiation data are estimated by radiation subroutine.");
  else
    out.line("Radiation data are based on actual measurements.");
  if (notProvided(s.RHDATA)) out.line("Incomplete or no relative humidity data available for site.");
  out.reopen();
}

}  // namespace orvalis
