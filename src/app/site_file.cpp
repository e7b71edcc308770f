#include "app/site_file.h"

#include <string>
#include <utility>

#include "app/entry_fields.h"
#include "app/file_dialogs.h"
#include "app/status_texts.h"
#include "core/format.h"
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

void ImportArray(SiteState& s, StatusTexts& status, EntryFields& entries) {
  s.INFILE.open = true;
  ReadInputDataFile(s.INFILE.name, s, s, s.IMPORT);

  const char sep = entries.decimalSeparator();
  entries.setSiteField(SiteField::SiteName, s.SITENAME);
  entries.setSiteField(SiteField::Lat, fieldText(s.LAT, sep));
  entries.setSiteField(SiteField::Lon, fieldText(s.LON, sep));
  entries.setSiteField(SiteField::Elev, fieldText(s.ELEV, sep));
  const std::pair<Series, const Monthly*> shown[] = {{Series::Prec, &s.MPR},    {Series::MeanTemp, &s.MT},
                                                     {Series::MaxTemp, &s.MXT}, {Series::MinTemp, &s.MNT},
                                                     {Series::Rad, &s.MR},      {Series::RH, &s.MRH}};
  for (const auto& [kind, values] : shown)
    for (int m = 1; m <= 12; ++m) entries.setMonthField(kind, m, fieldText((*values)[m], sep));
  // the reader only ever ticks a box, it never clears one
  if (notProvided(s.ABSTEMPDATA)) entries.setFlagBox(FlagBox::AbsTemp, true);
  if (notProvided(s.PRECIPDATA)) entries.setFlagBox(FlagBox::Precip, true);
  if (notProvided(s.RADDATA)) entries.setFlagBox(FlagBox::Rad, true);
  if (notProvided(s.RHDATA)) entries.setFlagBox(FlagBox::RH, true);
  if (!s.BATCH_MODE) {
    if (s.OFILE.empty()) {
      status.setStatus1("Not ready to go yet.");
      status.setStatus2(1, "Select output file.");
      status.setStatus2(2, "Site data imported.");
    } else {
      status.setStatus1("All set to go.");
      status.setStatus2(2, "Site data imported.");
    }
  }
  s.INFILE.open = false;
}

void OutSiteData(SiteState& s, StatusTexts& status, EntryFields& entries, FileDialogs& files) {
  if (s.IFILE.empty()) {
    files.showMessage("No input data file has been named.  Please name a new input file before saving.");
    return;
  }
  WriteInputDataFile(s.IFILE, s, s);

  s.DATA_OK = !s.SITENAME.empty() && s.LAT != MISSING_SITE && s.LON != MISSING_SITE && s.ELEV != MISSING_SITE;
  for (int m = 1; m <= 12; ++m)
    if (s.MT[m] == MISSING_MONTH || s.MXT[m] == MISSING_MONTH || s.MNT[m] == MISSING_MONTH) s.DATA_OK = false;

  entries.setFlagBox(FlagBox::AbsTemp, notProvided(s.ABSTEMPDATA));
  entries.setFlagBox(FlagBox::Precip, notProvided(s.PRECIPDATA));
  entries.setFlagBox(FlagBox::Rad, notProvided(s.RADDATA));
  entries.setFlagBox(FlagBox::RH, notProvided(s.RHDATA));
  if (!s.BATCH_MODE) {
    status.setStatus1(s.DATA_OK ? "All set to go." : "Not ready to go yet.");
    status.setStatus2(2, s.DATA_OK ? "Site data complete." : "Site data incomplete.");
  }
}

}  // namespace orvalis
