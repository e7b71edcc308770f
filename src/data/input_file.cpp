#include "data/input_file.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/errors.h"
#include "core/files.h"
#include "core/format.h"
#include "core/site.h"
#include "core/stats.h"
#include "data/series.h"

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

}  // namespace

namespace {

// An input data file holds nine short lines; anything much larger is not one.
constexpr std::size_t kMaxInputFile = 1 << 20;
// The site name is one line; none on record comes near this length.
constexpr std::size_t kMaxSiteName = 1 << 16;

// The 79 numbers: latitude, longitude and elevation, the six monthly series
// in the table's order, then the four flags.
constexpr int kSiteNumbers = 3, kFirstFlag = kSiteNumbers + 12 * kMonthlyCount;
static_assert(kFirstFlag + 4 == kNumbers);
constexpr double DataFlags::*kFlags[] = {&DataFlags::ABSTEMPDATA, &DataFlags::PRECIPDATA, &DataFlags::RADDATA,
                                         &DataFlags::RHDATA};

// The field that number k (0-based) of the 79 numbers fills, for the checks
// and the messages.
struct NumberField {
  const ValueRange* range;  // null for the four flags
  int month;                // 1..12 for a monthly value, else 0
};

NumberField fieldOf(int k) {
  if (k < kSiteNumbers) return {&InputOf(kSiteValues[static_cast<std::size_t>(k)]).range, 0};
  if (k < kFirstFlag) return {&InputOf((k - kSiteNumbers) / 12).range, (k - kSiteNumbers) % 12 + 1};
  return {nullptr, 0};
}

// "the mean temperature of March", "the latitude", "a data flag"
std::string fieldName(int k) {
  const NumberField f = fieldOf(k);
  if (f.range == nullptr) return "a data flag";
  std::string name = std::string("the ") + f.range->what;
  if (f.month > 0) name += std::string(" of ") + MONTH[f.month];
  return name;
}

// Reads the text of an input data file into IMPORT and SITENAME: the first
// line is the name (after a UTF-8 byte-order mark, ended by CR LF, LF or CR),
// then 79 numbers separated by blanks, tabs or line ends.
void parseSiteText(std::string& siteName, ImportData& import, const std::string& name, std::string_view content) {
  if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
  std::size_t pos = content.find_first_of("\r\n");
  if (std::min(pos, content.size()) > kMaxSiteName)
    throw IoError(Shown(name) + ": the first line (the site name) is longer than " + std::to_string(kMaxSiteName) +
                  " bytes; this is not an input data file");
  siteName = std::string(content.substr(0, pos));
  int line = 1;
  auto skipLineEnd = [&](std::size_t& p) {
    if (content[p] == '\r' && p + 1 < content.size() && content[p + 1] == '\n') ++p;
    ++p;
    ++line;
  };
  if (pos == std::string_view::npos)
    pos = content.size();
  else
    skipLineEnd(pos);

  for (int k = 0; k < kNumbers; ++k) {
    while (pos < content.size() && isBlank(content[pos])) {
      if (content[pos] == '\r' || content[pos] == '\n')
        skipLineEnd(pos);
      else
        ++pos;
    }
    std::size_t end = pos;
    while (end < content.size() && !isBlank(content[end])) ++end;
    if (end == pos)
      throw IoError(Shown(name) + ": the file ends after " + std::to_string(k) +
                    " of the 79 numbers of an input data file");
    const std::string_view token = content.substr(pos, end - pos);
    const auto where = [&] { return Shown(name) + ", line " + std::to_string(line) + ": "; };
    double value = 0;
    if (token.size() > kMaxToken || !parseDecimal(token, value))
      throw IoError(where() + Quoted(token) + " is not a number (number " + std::to_string(k + 1) +
                    " of the 79 numbers of an input data file: " + fieldName(k) + ")");
    if (const NumberField f = fieldOf(k); f.range != nullptr && !InRange(*f.range, value))
      throw IoError(where() + Quoted(token) + " is out of range for " + fieldName(k) + ": " +
                    RangeExplanation(*f.range));
    import[k / 12 + 1][k % 12 + 1] = value;
    pos = end;
  }
}

}  // namespace

void ReadInputDataFile(const std::string& name, SiteRecord& site, DataFlags& flags, ImportData& import) {
  if (name.empty()) throw IoError("no input data file has been chosen");
  const std::string content = ReadSmallFile(name, kMaxInputFile, "input data file");
  parseSiteText(site.SITENAME, import, name, content);

  auto at = [&](int flatIndex) { return import[flatIndex / 12 + 1][flatIndex % 12 + 1]; };
  for (int k = 0; k < kSiteNumbers; ++k) site.*InputOf(kSiteValues[static_cast<std::size_t>(k)]).value = at(k);
  for (int k = 0; k < kMonthlyCount; ++k)
    for (int m = 1; m <= 12; ++m) (site.*InputOf(k).series)[m] = at(kSiteNumbers + 12 * k + (m - 1));
  for (int f = 0; f < 4; ++f) flags.*kFlags[f] = at(kFirstFlag + f);
  for (int m = 1; m <= 12; ++m) site.MTR[m] = site.MXT[m] - site.MNT[m];
}

void CheckSiteCanRun(const std::string& name, const SiteRecord& site, const DataFlags& flags) {
  if (const auto series = SeriesOfMarkers(site, ProvidedInputs(flags)))
    throw IoError((name.empty() ? std::string("(no file name)") : Shown(name)) + ": " +
                  SeriesOfMarkersExplanation(*series));
}

std::string SiteDataText(const SiteRecord& s, const DataFlags& flags) {
  std::string out = s.SITENAME + "\r\n";
  appendField(out, s.LAT, 8, 1);
  appendField(out, s.LON, 8, 1);
  appendField(out, s.ELEV, 7, 0);
  out += "\r\n";
  for (int k = 0; k < kMonthlyCount; ++k) appendSeries(out, s.*InputOf(k).series);
  for (double DataFlags::*flag : kFlags) {
    out += "      ";  // the six blanks already separate the flags
    appendFixed(out, flags.*flag, 1, 0);
  }
  out += "\r\n";
  return out;
}

void WriteInputDataFile(const std::string& name, const SiteRecord& site, const DataFlags& flags) {
  // Written whole under a temporary name and then named, so that a failure
  // leaves the file of that name as it was.
  WriteWholeFile(name, SiteDataText(site, flags), "input data file");
}

}  // namespace orvalis
