#include "data/data_entry.h"

#include <array>

#include "core/errors.h"
#include "core/format.h"
#include "core/shell.h"
#include "core/site_state.h"
#include "core/stats.h"
#include "data/input_file.h"
#include "data/value_ranges.h"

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
  explicit FieldReader(Shell& shell) : shell_(shell), separator_(shell.decimalSeparator()) {}

  double site(SiteField field, const ValueRange& range) const {
    return number(shell_.siteFieldText(field), range, range.what);
  }

  void series(Series kind, const ValueRange& range, Monthly& values) const {
    for (int m = 1; m <= 12; ++m)
      values[m] = number(shell_.monthFieldText(kind, m), range, std::string(MONTH[m]) + " " + range.what);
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

  Shell& shell_;
  char separator_;
};

double flagOf(const Shell& shell, FlagBox box) { return shell.flagBoxTicked(box) ? 1.0 : 0.0; }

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

void InputData(SiteState& s, Shell& shell) {
  const FieldReader read(shell);
  s.SITENAME = shell.siteFieldText(SiteField::SiteName);
  s.LAT = read.site(SiteField::Lat, kLatitudeRange);
  s.LON = read.site(SiteField::Lon, kLongitudeRange);
  s.ELEV = read.site(SiteField::Elev, kElevationRange);
  read.series(Series::MeanTemp, kMeanTempRange, s.MT);
  s.ABSTEMPDATA = flagOf(shell, FlagBox::AbsTemp);
  read.series(Series::MaxTemp, kMaxTempRange, s.MXT);
  read.series(Series::MinTemp, kMinTempRange, s.MNT);
  s.PRECIPDATA = flagOf(shell, FlagBox::Precip);
  read.series(Series::Prec, kPrecipRange, s.MPR);
  read.series(Series::Rad, kRadiationRange, s.MR);
  if (shell.flagBoxTicked(FlagBox::Rad)) {
    // No measured radiation: clear-sky estimates from the position just
    // typed (missing markers included) replace whatever the fields held.
    for (int m = 1; m <= 12; ++m) {
      s.MR[m] = SolarRad(s.LAT, DECL[m], s.ELEV, RADVEC[m]);
      shell.setMonthField(Series::Rad, m, withSeparator(FloatToStrFn(s.MR[m], 1), shell.decimalSeparator()));
    }
    s.RADDATA = 1;
  } else {
    s.RADDATA = 0;
  }
  s.RHDATA = flagOf(shell, FlagBox::RH);
  read.series(Series::RH, kHumidityRange, s.MRH);
  for (int m = 1; m <= 12; ++m) s.MTR[m] = s.MXT[m] - s.MNT[m];
}

void CloudComboBoxChange(SiteState& s, int itemIndex) {
  if (itemIndex < 0 || itemIndex > 10) return;
  s.CLOUD = (itemIndex == 0) ? 0.5 : itemIndex / 10.0;
}

void ReadDataButtonClick(SiteState& s, Shell& shell) {
  ImportArray(s, shell);
  shell.redrawSmallChart(s);
  s.DATA_READ = true;
}

void SaveNewButtonClick(SiteState& s, Shell& shell) {
  InputData(s, shell);
  OutSiteData(s, shell);
  shell.redrawSmallChart(s);
}

}  // namespace orvalis
