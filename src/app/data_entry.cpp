#include "app/data_entry.h"

#include <array>

#include "app/climate_charts.h"
#include "app/entry_fields.h"
#include "app/site_file.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/site_state.h"
#include "core/stats.h"
#include "data/series.h"

namespace orvalis {

namespace {

std::string withSeparator(std::string text, char separator) {
  if (separator != '.')
    for (char& c : text)
      if (c == '.') c = separator;
  return text;
}

class FieldReader {
 public:
  explicit FieldReader(const EntryFields& entries) : entries_(entries), separator_(entries.decimalSeparator()) {}

  void site(SiteField field, Input input, SiteRecord& s) const {
    const ValueRange& range = InputOf(input).range;
    s.*InputOf(input).value = number(entries_.siteFieldText(field), range, range.what);
  }

  void series(Series kind, Input input, SiteRecord& s) const {
    const ValueRange& range = InputOf(input).range;
    Monthly& values = s.*InputOf(input).series;
    for (int m = 1; m <= 12; ++m)
      values[m] = number(entries_.monthFieldText(kind, m), range, std::string(MONTH[m]) + " " + range.what);
  }

 private:
  double number(const std::string& text, const ValueRange& range, const std::string& what) const {
    if (text.empty()) return range.missing;
    double value = 0;
    if (!ParseFieldNumber(text, separator_, value))
      throw ConversionError(Quoted(text) + " is not a valid number (" + what +
                            "). Numbers are typed with the decimal separator \"" + std::string(1, separator_) +
                            "\" and without thousands separators.");
    if (!InRange(range, value))
      throw ConversionError(Quoted(text) + " is out of range (" + what + "): " + RangeExplanation(range) + ".");
    return value;
  }

  const EntryFields& entries_;
  char separator_;
};

double flagOf(const EntryFields& entries, FlagBox box) { return entries.flagBoxTicked(box) ? 1.0 : 0.0; }

}  // namespace

bool ParseFieldNumber(std::string_view text, char decimalSeparator, double& value) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  const std::size_t last = text.find_last_not_of(" \t");
  std::string token(text.substr(first, last - first + 1));
  if (decimalSeparator != '.') {
    if (token.find('.') != std::string::npos) return false;
    for (char& c : token)
      if (c == decimalSeparator) c = '.';
  }
  return parseDecimal(token, value);
}

void InputData(SiteState& s, EntryFields& entries) {
  const FieldReader read(entries);
  s.SITENAME = entries.siteFieldText(SiteField::SiteName);
  read.site(SiteField::Lat, kLat, s);
  read.site(SiteField::Lon, kLon, s);
  read.site(SiteField::Elev, kOrog, s);
  read.series(Series::MeanTemp, kTas, s);
  s.ABSTEMPDATA = flagOf(entries, FlagBox::AbsTemp);
  read.series(Series::MaxTemp, kTxx, s);
  read.series(Series::MinTemp, kTnn, s);
  s.PRECIPDATA = flagOf(entries, FlagBox::Precip);
  read.series(Series::Prec, kPr, s);
  read.series(Series::Rad, kRsds, s);
  if (entries.flagBoxTicked(FlagBox::Rad)) {
    // No measured radiation: clear-sky estimates from the position just
    // typed (missing markers included) replace whatever the fields held.
    for (int m = 1; m <= 12; ++m) {
      s.MR[m] = SolarRad(s.LAT, DECL[m], s.ELEV, RADVEC[m]);
      entries.setMonthField(Series::Rad, m, withSeparator(FloatToStrFn(s.MR[m], 1), entries.decimalSeparator()));
    }
    s.RADDATA = 1;
  } else {
    s.RADDATA = 0;
  }
  s.RHDATA = flagOf(entries, FlagBox::RH);
  read.series(Series::RH, kHurs, s);
  for (int m = 1; m <= 12; ++m) s.MTR[m] = s.MXT[m] - s.MNT[m];
}

void CloudComboBoxChange(SiteState& s, int itemIndex) {
  if (itemIndex < 0 || itemIndex > 10) return;
  s.CLOUD = (itemIndex == 0) ? 0.5 : itemIndex / 10.0;
}

void ReadDataButtonClick(SiteState& s, StatusTexts& status, EntryFields& entries, ClimateCharts& charts) {
  ImportArray(s, status, entries);
  charts.redrawSmallChart(s);
  s.DATA_READ = true;
}

void SaveNewButtonClick(SiteState& s, StatusTexts& status, EntryFields& entries, FileDialogs& files,
                        ClimateCharts& charts) {
  InputData(s, entries);
  OutSiteData(s, status, entries, files);
  charts.redrawSmallChart(s);
}

}  // namespace orvalis
