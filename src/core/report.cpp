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

void WriteReportHeader(ReportFile& out, const SiteRecord& s, const DataFlags& flags, std::string_view source) {
  out.text("Output from Orvalis Version ").text(VERSION).endl();
  out.blank();
  out.line("ORVALIS is a program which takes user-supplied climate data");
  out.line("to predict vegetation composition and structure");
  out.line("and classify the climate for an individual site");
  out.blank();
  out.text("Listing of input data from: ").text(source).endl();
  out.text("Contains climate data for: ").text(s.SITENAME).endl();
  out.blank();
  const char latDir = hemisphereLetter(s.LAT, 'N', 'S');
  const char lonDir = hemisphereLetter(s.LON, 'E', 'W');
  out.text("Latitude = ").num(std::fabs(s.LAT), 8, 1).text(" ").text(std::string_view(&latDir, 1));
  out.text("  ").text("Longitude = ").num(std::fabs(s.LON), 8, 1).text(" ").text(std::string_view(&lonDir, 1));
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
  if (notProvided(flags.ABSTEMPDATA)) out.line("Incomplete or no absolute temperature data available for site.");
  if (notProvided(flags.PRECIPDATA)) out.line("Incomplete or no precipitation data available for site.");
  if (notProvided(flags.RADDATA))
    out.line("Radiation data are estimated by radiation subroutine.");
  else
    out.line("Radiation data are based on actual measurements.");
  if (notProvided(flags.RHDATA)) out.line("Incomplete or no relative humidity data available for site.");
  out.reopen();
}

void MakeOutputFile(SiteState& s) {
  s.LATDIR = hemisphereLetter(s.LAT, 'N', 'S');
  s.LONDIR = hemisphereLetter(s.LON, 'E', 'W');
  WriteReportHeader(s.OUTFILE, s, s, s.IFILE);
}

}  // namespace orvalis
