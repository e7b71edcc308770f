#include "data/data_entry.h"

#include <array>

#include "core/errors.h"
#include "core/format.h"
#include "core/shell.h"
#include "core/state.h"
#include "core/stats.h"
#include "data/input_file.h"

namespace orvalis {

namespace {

constexpr std::array<const char*, 13> kMonthNames{"",        "January",  "February", "March",  "April",
                                                  "May",     "June",     "July",     "August", "September",
                                                  "October", "November", "December"};

std::string withSeparator(std::string text, char separator) {
  if (separator != '.')
    for (char& c : text)
      if (c == '.') c = separator;
  return text;
}

class FieldReader {
 public:
  explicit FieldReader(Shell& shell) : shell_(shell), separator_(shell.decimalSeparator()) {}

  double site(SiteField field, const char* what) const {
    return number(shell_.siteFieldText(field), MISSING_SITE, what);
  }

  void series(Series kind, const char* what, Monthly& values) const {
    for (int m = 1; m <= 12; ++m)
      values[m] = number(shell_.monthFieldText(kind, m), MISSING_MONTH,
                         (std::string(kMonthNames[m]) + " " + what).c_str());
  }

 private:
  double number(const std::string& text, double missing, const char* what) const {
    if (text.empty()) return missing;
    double value = 0;
    if (!ParseFieldNumber(text, separator_, value))
      throw ConversionError("\"" + text + "\" is not a valid number (" + what +
                            "). Numbers are typed with the decimal separator \"" + std::string(1, separator_) +
                            "\" and without thousands separators.");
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

void InputData(State& s, Shell& shell) {
  const FieldReader read(shell);
  s.SITENAME = shell.siteFieldText(SiteField::SiteName);
  s.LAT = read.site(SiteField::Lat, "latitude");
  s.LON = read.site(SiteField::Lon, "longitude");
  s.ELEV = read.site(SiteField::Elev, "elevation");
  read.series(Series::MeanTemp, "mean temperature", s.MT);
  s.ABSTEMPDATA = flagOf(shell, FlagBox::AbsTemp);
  read.series(Series::MaxTemp, "absolute maximum temperature", s.MXT);
  read.series(Series::MinTemp, "absolute minimum temperature", s.MNT);
  s.PRECIPDATA = flagOf(shell, FlagBox::Precip);
  read.series(Series::Prec, "precipitation", s.MPR);
  read.series(Series::Rad, "solar radiation", s.MR);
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
  read.series(Series::RH, "relative humidity", s.MRH);
  for (int m = 1; m <= 12; ++m) s.MTR[m] = s.MXT[m] - s.MNT[m];
}

void CloudComboBoxChange(State& s, int itemIndex) {
  if (itemIndex < 0 || itemIndex > 10) return;
  s.CLOUD = (itemIndex == 0) ? 0.5 : itemIndex / 10.0;
}

void ReadDataButtonClick(State& s, Shell& shell) {
  ImportArray(s, shell);
  shell.redrawSmallChart(s);
  s.DATA_READ = true;
}

void SaveNewButtonClick(State& s, Shell& shell) {
  InputData(s, shell);
  OutSiteData(s, shell);
  shell.redrawSmallChart(s);
}

}  // namespace orvalis
