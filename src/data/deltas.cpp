#include "data/deltas.h"

#include <algorithm>
#include <cctype>

#include "core/constants.h"
#include "core/errors.h"
#include "core/format.h"

namespace orvalis {

namespace {

[[noreturn]] void fail(std::string_view text, const std::string& what) {
  throw IoError("--delta " + Quoted(text, text.size()) + ": " + what);
}

std::string deltaKeys() {
  std::string keys;
  for (Input k : kDeltaKeys) keys += (keys.empty() ? "" : ", ") + std::string(InputOf(k).key);
  return keys;
}

bool namesRaster(std::string_view value) {
  std::string lower(value);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* ext : {".nc", ".nc4", ".tif", ".tiff"})
    if (lower.size() > std::string_view(ext).size() && lower.ends_with(ext)) return true;
  return false;
}

// How a delta of key is written, for the message that refuses the other kind.
std::string example(Input key) {
  switch (key) {
    case kTas: return "tas=+2 (degrees C)";
    case kPr: return "pr=*0.9";
    case kRsds: return "rsds=*1.05";
    default: return "hurs=-5 (percentage points)";
  }
}

}  // namespace

DeltaKind DeltaKindOf(Input key) { return key == kPr || key == kRsds ? DeltaKind::Factor : DeltaKind::Shift; }

Delta ParseDelta(std::string_view text) {
  const auto pair = SplitKeyName(text);
  if (!pair || pair->key.empty()) fail(text, "write KEY=VALUE, e.g. tas=+2 or pr=*0.9");
  const auto input = InputOfKey(pair->key, kMonthlyCount);
  if (!input || std::find(kDeltaKeys.begin(), kDeltaKeys.end(), *input) == kDeltaKeys.end()) {
    const std::string why = input ? " (it moves with tas)"
                            : InputOfKey(pair->key) ? " (it is no monthly series)"
                                                    : "";
    fail(text, Quoted(pair->key) + " is no series a delta moves" + why + ": use " + deltaKeys());
  }
  Delta d;
  d.key = *input;
  d.text = std::string(text);
  const bool factor = d.kind() == DeltaKind::Factor;
  std::string_view value = pair->name;
  const bool starred = value.front() == '*';
  if (starred) value.remove_prefix(1);
  if (starred && !factor)
    fail(text, std::string(InputOf(d.key).range.what) + " changes by a shift, not a factor: e.g. " + example(d.key));
  if (namesRaster(value)) {
    d.file = std::string(value);
    return d;
  }
  if (!starred && factor)
    fail(text, std::string(InputOf(d.key).range.what) + " changes by a factor, written with *: e.g. " +
                   example(d.key));
  std::vector<double> values;
  for (std::size_t start = 0;;) {
    const std::size_t comma = value.find(',', start);
    const std::string_view token = value.substr(start, comma == std::string_view::npos ? comma : comma - start);
    double v = 0;
    if (!parseDecimal(token, v))
      fail(text, Quoted(token) + " is not a number (give one value, twelve monthly values separated by commas, "
                                 "or a raster file .nc or .tif)");
    if (factor && v < 0) fail(text, "a factor below 0 (" + NumberText(v) + ") makes no " +
                                        InputOf(d.key).range.what + "; it must be 0 or more");
    values.push_back(v);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (values.size() != 1 && values.size() != 12)
    fail(text, "give one value or twelve monthly values, not " + std::to_string(values.size()));
  for (std::size_t m = 0; m < 12; ++m) d.months[m] = values[values.size() == 1 ? 0 : m];
  return d;
}

void DeltaSet::add(Delta d) {
  if (const Delta* earlier = find(d.key))
    throw IoError("--delta " + d.text + ": " + InputOf(d.key).key + " has a delta already (" + earlier->text + ")");
  deltas.push_back(std::move(d));
}

const Delta* DeltaSet::find(Input key) const {
  for (const Delta& d : deltas)
    if (d.key == key) return &d;
  return nullptr;
}

bool DeltaSet::hasFiles() const {
  return std::any_of(deltas.begin(), deltas.end(), [](const Delta& d) { return !d.file.empty(); });
}

DeltaSet ParseDeltas(const std::vector<std::string>& texts) {
  DeltaSet set;
  for (const std::string& t : texts) set.add(ParseDelta(t));
  return set;
}

std::string DeltasText(const DeltaSet& set) {
  std::string text;
  for (const Delta& d : set.deltas) text += (text.empty() ? "" : "; ") + d.text;
  return text;
}

SiteDeltas ConstantDeltas(const DeltaSet& set) {
  SiteDeltas site{};
  for (const Delta& d : set.deltas)
    if (d.file.empty()) site[static_cast<std::size_t>(d.key)] = d.months.data();
  return site;
}

std::optional<DeltaFailure> ApplyDeltas(const SiteDeltas& deltas, const SiteSeries& series) {
  // A temperature shift moves the mean and both extremes.
  constexpr std::array<std::pair<Input, Input>, 6> kMoves{
      {{kTas, kTas}, {kTas, kTxx}, {kTas, kTnn}, {kPr, kPr}, {kRsds, kRsds}, {kHurs, kHurs}}};
  for (const auto& [key, input] : kMoves) {
    const double* delta = deltas[static_cast<std::size_t>(key)];
    double* values = series[static_cast<std::size_t>(input)];
    if (delta == nullptr || values == nullptr) continue;
    const ValueRange& range = InputOf(input).range;
    for (std::size_t m = 0; m < 12; ++m) {
      const double before = values[m];
      if (before == MISSING_MONTH) continue;
      double after = DeltaKindOf(key) == DeltaKind::Factor ? before * delta[m] : before + delta[m];
      if (key == kHurs) after = std::clamp(after, range.lo, range.hi);
      if (!(after >= range.lo && after <= range.hi)) return DeltaFailure{key, input, static_cast<int>(m) + 1, before, after};
      values[m] = after;
    }
  }
  return std::nullopt;
}

std::string DeltaFailureText(const DeltaFailure& f, const DeltaSet& set) {
  const ValueRange& r = InputOf(f.series).range;
  const Delta* d = set.find(f.key);
  return "the delta " + (d != nullptr ? d->text : std::string(InputOf(f.key).key)) + " takes the " + r.what +
         " of month " + std::to_string(f.month) + " from " + NumberText(f.before) + " to " + NumberText(f.after) +
         " " + r.unit + ": it must lie between " + NumberText(r.lo) + " and " + NumberText(r.hi) + " " + r.unit;
}

SiteSeries HeldSeries(SiteRecord& s, const DataFlags& flags) {
  SiteSeries series{};
  for (int k = 0; k < kMonthlyCount; ++k) {
    const InputRow& info = InputOf(k);
    if (info.flag == nullptr || flags.*info.flag == 0) series[static_cast<std::size_t>(k)] = &(s.*info.series)[1];
  }
  return series;
}

std::string UnmovedText(const Delta& d, long rows) {
  return d.text + " did not move " + std::to_string(rows) + " site row(s) that hold no " + InputOf(d.key).range.what +
         (d.key == kRsds ? " (their radiation is the clear-sky estimate)" : "");
}

}  // namespace orvalis
