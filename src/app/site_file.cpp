#include "app/site_file.h"

#include <string>
#include <utility>

#include "core/format.h"
#include "core/shell.h"
#include "core/site_state.h"
#include "data/input_file.h"

namespace orvalis {

namespace {

// The window shows each value with one decimal and the locale's separator.
std::string fieldText(double value, char separator) {
  std::string t = fixed(value, 0, 1);
  if (separator != '.')
    for (char& c : t)
      if (c == '.') c = separator;
  return t;
}

}  // namespace

void ImportArray(SiteState& s, Shell& shell) {
  s.INFILE.open = true;
  ReadInputDataFile(s.INFILE.name, s, s, s.IMPORT);

  const char sep = shell.decimalSeparator();
  shell.setSiteField(SiteField::SiteName, s.SITENAME);
  shell.setSiteField(SiteField::Lat, fieldText(s.LAT, sep));
  shell.setSiteField(SiteField::Lon, fieldText(s.LON, sep));
  shell.setSiteField(SiteField::Elev, fieldText(s.ELEV, sep));
  const std::pair<Series, const Monthly*> shown[] = {{Series::Prec, &s.MPR},    {Series::MeanTemp, &s.MT},
                                                     {Series::MaxTemp, &s.MXT}, {Series::MinTemp, &s.MNT},
                                                     {Series::Rad, &s.MR},      {Series::RH, &s.MRH}};
  for (const auto& [kind, values] : shown)
    for (int m = 1; m <= 12; ++m) shell.setMonthField(kind, m, fieldText((*values)[m], sep));
  // the reader only ever ticks a box, it never clears one
  if (notProvided(s.ABSTEMPDATA)) shell.setFlagBox(FlagBox::AbsTemp, true);
  if (notProvided(s.PRECIPDATA)) shell.setFlagBox(FlagBox::Precip, true);
  if (notProvided(s.RADDATA)) shell.setFlagBox(FlagBox::Rad, true);
  if (notProvided(s.RHDATA)) shell.setFlagBox(FlagBox::RH, true);
  if (!s.BATCH_MODE) {
    if (s.OFILE.empty()) {
      shell.setStatus1("Not ready to go yet.");
      shell.setStatus2(1, "Select output file.");
      shell.setStatus2(2, "Site data imported.");
    } else {
      shell.setStatus1("All set to go.");
      shell.setStatus2(2, "Site data imported.");
    }
  }
  s.INFILE.open = false;
}

void OutSiteData(SiteState& s, Shell& shell) {
  if (s.IFILE.empty()) {
    shell.showMessage("No input data file has been named.  Please name a new input file before saving.");
    return;
  }
  WriteInputDataFile(s.IFILE, s, s);

  s.DATA_OK = !s.SITENAME.empty() && s.LAT != MISSING_SITE && s.LON != MISSING_SITE && s.ELEV != MISSING_SITE;
  for (int m = 1; m <= 12; ++m)
    if (s.MT[m] == MISSING_MONTH || s.MXT[m] == MISSING_MONTH || s.MNT[m] == MISSING_MONTH) s.DATA_OK = false;

  shell.setFlagBox(FlagBox::AbsTemp, notProvided(s.ABSTEMPDATA));
  shell.setFlagBox(FlagBox::Precip, notProvided(s.PRECIPDATA));
  shell.setFlagBox(FlagBox::Rad, notProvided(s.RADDATA));
  shell.setFlagBox(FlagBox::RH, notProvided(s.RHDATA));
  if (!s.BATCH_MODE) {
    shell.setStatus1(s.DATA_OK ? "All set to go." : "Not ready to go yet.");
    shell.setStatus2(2, s.DATA_OK ? "Site data complete." : "Site data incomplete.");
  }
}

}  // namespace orvalis
