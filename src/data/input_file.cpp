#include "data/input_file.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/errors.h"
#include "core/format.h"
#include "core/shell.h"
#include "core/state.h"
#include "core/stats.h"

namespace orvalis {

namespace {

constexpr int kNumbers = 79;
constexpr std::size_t kMaxToken = 255;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A value that fills its whole field gets one blank before it, so that it can
// never fuse with the value before it ("-999.9-1000.0" could not be read back).
void appendField(std::string& out, double value, int width, int decimals) {
  std::string field = fixed(value, 0, decimals);
  if (static_cast<int>(field.size()) >= width) out += ' ';
  appendPadded(out, field, width);
}

void appendSeries(std::string& out, const Monthly& values) {
  for (int m = 1; m <= 12; ++m) appendField(out, values[m], 7, 1);
  out += "\r\n";
}

// The window shows each value with one decimal and the locale's separator.
std::string fieldText(double value, char separator) {
  std::string t = fixed(value, 0, 1);
  if (separator != '.')
    for (char& c : t)
      if (c == '.') c = separator;
  return t;
}

}  // namespace

void ImportArray(State& s, Shell& shell) {
  const std::string name = s.INFILE.name;
  if (name.empty()) throw IoError("no input data file has been chosen");
  errno = 0;
  std::ifstream in(name, std::ios::binary);
  if (!in) throw IoError(describeSystemError(name, "cannot open the input data file"));
  s.INFILE.open = true;
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw IoError(describeSystemError(name, "cannot read the input data file"));

  std::size_t pos = content.find('\n');
  std::string firstLine = content.substr(0, pos);
  if (!firstLine.empty() && firstLine.back() == '\r') firstLine.pop_back();
  s.SITENAME = firstLine;
  pos = (pos == std::string::npos) ? content.size() : pos + 1;

  for (int k = 0; k < kNumbers; ++k) {
    while (pos < content.size() && isBlank(content[pos])) ++pos;
    std::size_t end = pos;
    while (end < content.size() && !isBlank(content[end])) ++end;
    if (end == pos)
      throw IoError(name + ": the file ends after " + std::to_string(k) + " of the 79 numbers of an input data file");
    std::string_view token(content.data() + pos, end - pos);
    double value = 0;
    if (token.size() > kMaxToken || !parseDecimal(token, value)) {
      std::string shown(token.substr(0, 40));
      if (token.size() > 40) shown += "...";
      throw IoError(name + ": \"" + shown + "\" is not a number (number " + std::to_string(k + 1) +
                    " of the 79 numbers of an input data file)");
    }
    s.IMPORT[k / 12 + 1][k % 12 + 1] = value;
    pos = end;
  }

  auto at = [&](int flatIndex) { return s.IMPORT[flatIndex / 12 + 1][flatIndex % 12 + 1]; };
  s.LAT = at(0);
  s.LON = at(1);
  s.ELEV = at(2);
  Monthly* series[] = {&s.MT, &s.MXT, &s.MNT, &s.MPR, &s.MR, &s.MRH};
  for (int k = 0; k < 6; ++k)
    for (int m = 1; m <= 12; ++m) (*series[k])[m] = at(3 + 12 * k + (m - 1));
  s.ABSTEMPDATA = at(75);
  s.PRECIPDATA = at(76);
  s.RADDATA = at(77);
  s.RHDATA = at(78);
  for (int m = 1; m <= 12; ++m) s.MTR[m] = s.MXT[m] - s.MNT[m];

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

std::string SiteDataText(const State& s) {
  std::string out = s.SITENAME + "\r\n";
  appendField(out, s.LAT, 8, 1);
  appendField(out, s.LON, 8, 1);
  appendField(out, s.ELEV, 7, 0);
  out += "\r\n";
  for (const Monthly* series : {&s.MT, &s.MXT, &s.MNT, &s.MPR, &s.MR, &s.MRH}) appendSeries(out, *series);
  for (double flag : {s.ABSTEMPDATA, s.PRECIPDATA, s.RADDATA, s.RHDATA}) {
    out += "      ";  // the six blanks already separate the flags
    appendFixed(out, flag, 1, 0);
  }
  out += "\r\n";
  return out;
}

void OutSiteData(State& s, Shell& shell) {
  if (s.IFILE.empty()) {
    shell.showMessage("No input data file has been named.  Please name a new input file before saving.");
    return;
  }
  const std::string text = SiteDataText(s);
  errno = 0;
  std::ofstream site(s.IFILE, std::ios::binary | std::ios::trunc);
  if (!site) throw IoError(describeSystemError(s.IFILE, "cannot create the input data file"));
  site.write(text.data(), static_cast<std::streamsize>(text.size()));
  site.close();
  if (!site) throw IoError(describeSystemError(s.IFILE, "cannot write the input data file"));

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
