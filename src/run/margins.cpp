#include "run/margins.h"

#include <algorithm>
#include <cassert>
#include <string_view>

#include "run/compute_site.h"
#include "run/outputs.h"
#include "run/site_result.h"

namespace orvalis {

namespace {

// The search in hundredths of a degree and of a percent, so that every trial
// and every margin lies on the 0.01 grid and a margin read back gives the
// very change that was tried.
constexpr int hundredths(double x) { return static_cast<int>(x * 100.0 + (x < 0 ? -0.5 : 0.5)); }
constexpr int kTemperatureStep = hundredths(kMarginTemperatureStep);
constexpr int kTemperatureLimit = hundredths(kMarginTemperatureLimit);
constexpr int kPrecipitationStep = hundredths(kMarginPrecipitationStep);
constexpr int kPrecipitationDown = -hundredths(kMarginPrecipitationDrier);
constexpr int kPrecipitationUp = hundredths(kMarginPrecipitationWetter);
static_assert(kTemperatureLimit % kTemperatureStep == 0 && kPrecipitationDown % kPrecipitationStep == 0 &&
              kPrecipitationUp % kPrecipitationStep == 0);

double fromHundredths(int h) { return h / 100.0; }

ModelSelection only(ModelEntry entry) {
  ModelSelection s{};
  s[static_cast<std::size_t>(entry)] = true;
  return s;
}

// Whether a trial's result gives another class than the site's own (which
// it has): no class at all is another.
bool otherClass(const OutputField& field, const SiteResult& trial, ClassText own) {
  return !HasValue(field, trial) || field.text(trial) != own;
}

}  // namespace

const OutputField& MarginClassField(const MarginTarget& target) {
  const auto fields = OutputFields();
  const auto f = std::find_if(fields.begin(), fields.end(),
                              [&](const OutputField& o) { return std::string_view(o.name) == target.stem; });
  assert(f != fields.end() && f->kind == OutputKind::Class && f->entry == static_cast<int>(target.entry) &&
         "a margin target names a class field of its own entry");
  return *f;
}

namespace {

const OutputField& classField(std::size_t target) {
  static const std::array<const OutputField*, kMarginTargetCount> fields = [] {
    std::array<const OutputField*, kMarginTargetCount> a{};
    for (std::size_t t = 0; t < kMarginTargetCount; ++t) a[t] = &MarginClassField(kMarginTargets[t]);
    return a;
  }();
  return *fields[target];
}

}  // namespace

void ChangeClimate(const SiteRecord& site, const DataFlags& flags, double temperatureChange,
                   double precipitationPercent, SiteRecord& changed) {
  const bool absTemps = !notProvided(flags.ABSTEMPDATA);
  const bool precip = !notProvided(flags.PRECIPDATA);
  const double factor = 1.0 + precipitationPercent / 100.0;
  for (int m = 1; m <= 12; ++m) {
    changed.MT[m] = site.MT[m] + temperatureChange;
    if (absTemps) {
      changed.MXT[m] = site.MXT[m] + temperatureChange;
      changed.MNT[m] = site.MNT[m] + temperatureChange;
    }
    if (precip) changed.MPR[m] = site.MPR[m] * factor;
  }
}

namespace margins {

std::optional<int> SmallestChange(int step, int down, int up, const std::function<bool(int)>& changed) {
  // From a change that keeps the class (from) to one of the same sign that
  // does not (to): the change nearest to from that still gives another class.
  const auto refine = [&](int from, int to) {
    while (to - from > 1 || from - to > 1) {
      const int mid = from + (to - from) / 2;
      if (changed(mid))
        to = mid;
      else
        from = mid;
    }
    return to;
  };
  for (int h = step; h <= up || h <= down; h += step) {
    const bool above = h <= up && changed(h);
    const bool below = h <= down && changed(-h);
    if (!above && !below) continue;
    const int upward = above ? refine(h - step, h) : 0;
    const int downward = below ? refine(-(h - step), -h) : 0;
    if (!below) return upward;
    if (!above) return downward;
    return -downward < upward ? downward : upward;
  }
  return std::nullopt;
}

}  // namespace margins

SiteMargins ComputeMargins(const SiteRecord& site, const DataFlags& flags, const SiteResult& base) {
  SiteMargins margins;
  SiteRecord trial = site;
  for (std::size_t t = 0; t < kMarginTargetCount; ++t) {
    const MarginTarget& target = kMarginTargets[t];
    const OutputField& field = classField(t);
    if (!base.entryRan(target.entry) || !HasValue(field, base)) continue;
    const ClassText own = field.text(base);
    const ModelSelection selected = only(target.entry);
    const auto changesClass = [&](double temperatureChange, double precipitationPercent) {
      ChangeClimate(site, flags, temperatureChange, precipitationPercent, trial);
      return otherClass(field, ComputeSite(trial, flags, selected), own);
    };

    ClassMargin& m = margins.byTarget[t];
    if (const auto h = margins::SmallestChange(kTemperatureStep, kTemperatureLimit, kTemperatureLimit,
                                               [&](int h) { return changesClass(fromHundredths(h), 0.0); }))
      m.temperature = fromHundredths(*h);
    if (!notProvided(flags.PRECIPDATA)) {
      if (const auto h = margins::SmallestChange(kPrecipitationStep, kPrecipitationDown, kPrecipitationUp,
                                                 [&](int h) { return changesClass(0.0, fromHundredths(h)); }))
        m.precipitation = fromHundredths(*h);
    }
  }
  return margins;
}

}  // namespace orvalis
