/*
 * Builds the shared wording and conversions that every reader of site inputs uses, all driven by
 * the kInputs table through InputOf. Sites made from arrays go through SiteFromArrays and
 * GivenInputs, while sites read from files get their input set from ProvidedInputs. FlagsOfInputs
 * and FlagsOfKeys turn an input set back into flags, where 0 means provided and 1 means not
 * provided. ValidateSite and SeriesOfMarkers check only the given inputs, in table order, and
 * return the first failure. OutsideExplanation or OutOfRangeExplanation then words that failure.
 */
#include "data/series.h"

#include <algorithm>
#include <cmath>

#include "core/format.h"

namespace orvalis {

namespace {

// A bound as people write it: no decimals when it is whole.
std::string bound(double v) { return fixed(v, 0, v == std::trunc(v) ? 0 : 1); }

}  // namespace

std::string RangeExplanation(const ValueRange& r) {
  std::string text = "it must lie between " + bound(r.lo) + " and " + bound(r.hi) + " " + r.unit;
  // A range with no marker holds NaN, as the cloudiness does, so its explanation gets no note in
  // parentheses.
  if (!std::isnan(r.missing)) text += " (" + fixed(r.missing, 0, 1) + " marks a missing value)";
  return text;
}

// Searches the first count rows in order; with count set to kVariableCount, the keys lat and lon
// are not found.
std::optional<Input> InputOfKey(std::string_view key, int count) {
  for (int i = 0; i < count; ++i)
    if (key == InputOf(i).key) return static_cast<Input>(i);
  return std::nullopt;
}

std::string InputKeys(int count) {
  std::string keys;
  for (int i = 0; i < count; ++i) {
    if (i > 0) keys += ", ";
    keys += InputOf(i).key;
  }
  return keys;
}

// Site values come first in kSiteValues order, then each series as one span, such as "mt1..mt12".
std::string SiteTableColumns() {
  std::string columns = "name";
  for (Input i : kSiteValues) {
    columns += std::string(", ") + InputOf(i).column;
    if (i == kClt) columns += " (optional)";
  }
  for (int k = 0; k < kMonthlyCount; ++k) {
    const std::string prefix = InputOf(k).column;
    columns += ", " + prefix + "1.." + prefix + "12";
  }
  return columns;
}

std::optional<KeyName> SplitKeyName(std::string_view pair) {
  const std::size_t eq = pair.find('=');
  // Splits at the first '=', so "a=b=c" gives key "a" and name "b=c"; an empty key ("=x") passes.
  // The views point into pair, which must outlive them.
  if (eq == std::string_view::npos || eq + 1 == pair.size()) return std::nullopt;
  return KeyName{pair.substr(0, eq), pair.substr(eq + 1)};
}

void SiteFromArrays(const SiteArrays& a, SiteRecord& s, DataFlags& flags) {
  s.LAT = a.lat;
  s.LON = a.lon;
  s.ELEV = a.elev;
  s.CLOUD = a.cloud;
  // Resets the flags so none survive from an earlier site; only a missing series sets one.
  flags = DataFlags{};
  for (int k = 0; k < kMonthlyCount; ++k) {
    const InputRow& info = InputOf(k);
    Monthly& values = s.*info.series;
    if (const double* given = a.series[static_cast<std::size_t>(k)]) {
      // The twelve values go to months 1..12; element 0 is not written here.
      std::copy_n(given, 12, &values[1]);
    } else {
      values.fill(MISSING_MONTH);
      // The mean temperature has no flag, so a missing one is left as all markers for
      // SeriesOfMarkers to refuse. Either absolute temperature missing sets their shared
      // ABSTEMPDATA.
      if (info.flag != nullptr) flags.*info.flag = 1;
    }
  }
}

InputSet GivenInputs(const SiteArrays& a) {
  InputSet given;
  for (int k = 0; k < kMonthlyCount; ++k)
    given[static_cast<std::size_t>(k)] = a.series[static_cast<std::size_t>(k)] != nullptr;
  // The four site values are always in the set; only series can be absent.
  for (Input i : kSiteValues) given.set(static_cast<std::size_t>(i));
  return given;
}

InputSet ProvidedInputs(const DataFlags& flags) {
  InputSet given;
  for (int k = 0; k < kMonthlyCount; ++k) {
    const InputRow& info = InputOf(k);
    // A series with no flag, which is only the mean temperature, always counts as provided.
    given[static_cast<std::size_t>(k)] = info.flag == nullptr || !notProvided(flags.*info.flag);
  }
  for (Input i : kSiteValues) given.set(static_cast<std::size_t>(i));
  return given;
}

DataFlags FlagsOfInputs(const InputSet& given) {
  DataFlags flags;
  flags.ABSTEMPDATA = given[kTxx] && given[kTnn] ? 0 : 1;
  flags.PRECIPDATA = given[kPr] ? 0 : 1;
  flags.RADDATA = given[kRsds] ? 0 : 1;
  flags.RHDATA = given[kHurs] ? 0 : 1;
  return flags;
}

DataFlags FlagsOfKeys(const std::vector<std::string>& keys) {
  InputSet given;
  for (const std::string& key : keys)
    if (const auto input = InputOfKey(key)) given.set(static_cast<std::size_t>(*input));
  return FlagsOfInputs(given);
}

namespace {

bool allMarkers(const Monthly& values) {
  for (int m = 1; m <= 12; ++m)
    if (values[m] != MISSING_MONTH) return false;
  return true;
}

}  // namespace

std::optional<Input> SeriesOfMarkers(const SiteRecord& s, const InputSet& given) {
  for (int k = 0; k < kMonthlyCount; ++k)
    if (given[static_cast<std::size_t>(k)] && allMarkers(s.*InputOf(k).series)) return static_cast<Input>(k);
  return std::nullopt;
}

std::string SeriesOfMarkersExplanation(Input series) {
  const InputRow& info = InputOf(series);
  return std::string("the ") + info.range.what + " is the missing marker " + fixed(MISSING_MONTH, 0, 1) +
         " in all twelve months; " + (info.flag == nullptr ? "it is required" : "give it as not provided instead");
}

std::optional<RangeFailure> ValidateSite(const SiteRecord& s, const InputSet& given, Markers markers) {
  auto outside = [markers](const ValueRange& r, double v) {
    // In MarkMissing mode a missing marker passes; in AreValues mode only the bounds count, so a
    // precipitation of -999.9 is outside. NaN fails every comparison, so it is outside in both
    // modes.
    return markers == Markers::MarkMissing ? !InRange(r, v) : !(v >= r.lo && v <= r.hi);
  };
  for (int k = 0; k < kMonthlyCount; ++k) {
    if (!given[static_cast<std::size_t>(k)]) continue;
    const InputRow& info = InputOf(k);
    const Monthly& values = s.*info.series;
    // This check runs before the monthly checks, so a series that is all -999.9 gives {k, 0,
    // -999.9}, not month 1 out of range.
    if (allMarkers(values)) return RangeFailure{static_cast<Input>(k), 0, MISSING_MONTH};
    for (int m = 1; m <= 12; ++m)
      if (outside(info.range, values[m])) return RangeFailure{static_cast<Input>(k), m, values[m]};
  }
  for (Input i : kSiteValues) {
    if (!given[static_cast<std::size_t>(i)]) continue;
    const double v = s.*InputOf(i).value;
    // Site values report month 0; seriesOfMarkers stays false for them because their rows are not
    // monthly.
    if (outside(InputOf(i).range, v)) return RangeFailure{i, 0, v};
  }
  return std::nullopt;
}

std::string OutsideExplanation(const RangeFailure& f) {
  if (f.seriesOfMarkers()) return SeriesOfMarkersExplanation(f.input);
  const ValueRange& r = f.row().range;
  return std::string("the ") + r.what + " " + NumberText(f.value) + " " + r.unit + " lies outside " + NumberText(r.lo) +
         " to " + NumberText(r.hi) + " " + r.unit;
}

std::string OutOfRangeExplanation(const RangeFailure& f) {
  if (f.seriesOfMarkers()) return SeriesOfMarkersExplanation(f.input);
  const ValueRange& r = f.row().range;
  return std::string("the ") + r.what + " " + NumberText(f.value) + " is out of range: " + RangeExplanation(r);
}

}  // namespace orvalis
