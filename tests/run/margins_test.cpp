// The margins of a class: the smallest uniform change of temperature and of
// precipitation that gives a site another class. Sites built to lie just
// inside a border give the distance to it; generated sites show that every
// margin changes the class and the same change 0.01 smaller does not.

#include "run/margins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/constants.h"
#include "data/site_series.h"
#include "run/compute_site.h"
#include "run/outputs.h"
#include "run/site_result.h"

namespace orvalis {
namespace {

// --- The search on its own ---------------------------------------------------

// A class that changes where the change (in hundredths) reaches `up` or
// falls to `down`, or inside a band of its own; counts the trials.
struct StepClass {
  std::optional<int> up, down;
  std::optional<std::pair<int, int>> band;  // [from, to): another class in between
  int trials = 0;
  bool operator()(int h) {
    ++trials;
    if (band && h >= band->first && h < band->second) return true;
    return (up && h >= *up) || (down && h <= *down);
  }
};

TEST(MarginSearch, FindsTheSmallestChangeOnTheHundredthAndItsCostGrowsWithTheMargin) {
  const struct {
    const char* what;
    int step, down, up;
    StepClass cls;
    std::optional<int> expected;
    int maxTrials;
  } cases[] = {
      // Two trials a step outward, then a bisection of one step (four trials
      // for ten hundredths, seven for a hundred).
      {"warmer border just past the first step", 10, 1000, 1000, {37, {}, {}}, 37, 2 * 4 + 4},
      {"border on a step", 10, 1000, 1000, {40, {}, {}}, 40, 2 * 4 + 4},
      {"smallest change of all", 10, 1000, 1000, {1, {}, {}}, 1, 2 + 4},
      {"colder border", 10, 1000, 1000, {{}, -52, {}}, -52, 2 * 6 + 4},
      {"far border costs more", 10, 1000, 1000, {{}, -999, {}}, -999, 2 * 100 + 4},
      // Both directions change within the same step: the smaller refined one.
      {"both within a step, the colder nearer", 10, 1000, 1000, {28, -23, {}}, -23, 2 * 3 + 8},
      {"both within a step, the warmer nearer", 10, 1000, 1000, {21, -29, {}}, 21, 2 * 3 + 8},
      {"a tie goes to the warmer", 10, 1000, 1000, {25, -25, {}}, 25, 2 * 3 + 8},
      // Precipitation: -50 % to +100 % in steps of 1 %.
      {"drier at the limit", 100, 5000, 10000, {{}, -5000, {}}, -5000, 2 * 50 + 7},
      {"drier past the limit", 100, 5000, 10000, {{}, -5001, {}}, {}, 50 * 2 + 50},
      {"wetter beyond the drier limit", 100, 5000, 10000, {7654, -6000, {}}, 7654, 2 * 50 + 27 + 7},
      {"wetter at the limit", 100, 5000, 10000, {10000, {}, {}}, 10000, 2 * 50 + 50 + 7},
      {"no change within the limits", 10, 1000, 1000, {1001, -1001, {}}, {}, 2 * 100},
      // A band narrower than a step, wholly between two steps, is not seen.
      {"a narrow band between steps is missed", 10, 1000, 1000, {500, {}, {{33, 37}}}, 500, 2 * 50 + 4},
      {"a band on a step is found", 10, 1000, 1000, {500, {}, {{38, 42}}}, 38, 2 * 4 + 4},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<int> got = margins::SmallestChange(c.step, c.down, c.up, std::ref(c.cls));
    EXPECT_EQ(got, c.expected);
    EXPECT_LE(c.cls.trials, c.maxTrials);
  }
}

// --- Sites built to lie just inside a border -------------------------------

constexpr std::size_t kKoeppenOriginal = 0, kKoeppenModified = 1, kHoldridge = 2, kThornthwaite = 3;

struct Site {
  SiteRecord record;
  DataFlags flags;
};

// A site from its mean temperatures and precipitation (mm per month),
// January first; the absolute temperatures 8 degrees either side of the
// mean, radiation estimated, no humidity.
Site MakeSite(double lat, const std::array<double, 12>& mt, std::optional<std::array<double, 12>> mpr) {
  Site s;
  s.record.SITENAME = "Margin";
  s.record.LAT = lat;
  s.record.ELEV = 200;
  s.flags.RADDATA = 1;
  s.flags.RHDATA = 1;
  s.flags.PRECIPDATA = mpr ? 0 : 1;
  for (int m = 1; m <= 12; ++m) {
    const double t = mt[static_cast<std::size_t>(m - 1)];
    s.record.MT[m] = t;
    s.record.MXT[m] = t + 8;
    s.record.MNT[m] = t - 8;
    s.record.MPR[m] = mpr ? (*mpr)[static_cast<std::size_t>(m - 1)] : MISSING_MONTH;
    s.record.MRH[m] = MISSING_MONTH;
  }
  CompleteSite(s.record, s.flags);
  return s;
}

std::array<double, 12> Same(double v) {
  std::array<double, 12> a;
  a.fill(v);
  return a;
}

// A northern year from its coldest (January) to its warmest month (July).
std::array<double, 12> Seasons(double coldest, double warmest) {
  std::array<double, 12> a;
  for (int m = 0; m < 12; ++m)
    a[static_cast<std::size_t>(m)] = coldest + (warmest - coldest) * (1.0 - std::cos(std::acos(-1.0) * m / 6.0)) / 2.0;
  return a;
}

// What a case expects of one margin: anything, none, or a value.
struct Expect {
  bool any = false;
  std::optional<double> value;
};
constexpr Expect kAny{true, {}};
constexpr Expect kNone{false, {}};
constexpr Expect Near(double v) { return {false, v}; }

void Check(const Expect& e, const std::optional<double>& got, const char* what) {
  if (e.any) return;
  if (!e.value) {
    EXPECT_FALSE(got) << what << ": " << got.value_or(0);
    return;
  }
  ASSERT_TRUE(got) << what;
  EXPECT_NEAR(*got, *e.value, 0.0101) << what;
}

// A site whose monthly precipitation is a multiple of its own Thornthwaite
// potential evapotranspiration: no month has a deficit, so the moisture
// index is 100 (multiple - 1).
Site WetterThanItsNeed(double multiple) {
  Site s = MakeSite(45, Seasons(2, 20), Same(100));
  const SiteResult r = ComputeSite(s.record, s.flags, {false, false, false, false, true, false});
  for (int m = 1; m <= 12; ++m) s.record.MPR[m] = multiple * r.thornthwaite->CWTMOPOTEVAP[m];
  return s;
}

TEST(Margins, SitesJustInsideABorderGiveTheDistanceToIt) {
  const Site ice = MakeSite(80, Seasons(-45, -30), Same(10));
  const Site tundraEdge = MakeSite(65, Seasons(-20, 10.05), Same(50));
  const Site steppeEdge = MakeSite(40, Same(15), Same(37.5));  // 450 mm a year
  const Site tundraNoPrecip = MakeSite(70, Seasons(-25, 5), std::nullopt);
  const Site coolTemperateEdge = MakeSite(45, Same(6.05), Same(800.0 / 12));
  const Site humidEdge = WetterThanItsNeed(1.205);
  const struct {
    const char* what;
    const Site& site;
    std::size_t target;
    Expect temperature, precipitation;
  } cases[] = {
      // Warmest month 10.05 degrees C: 0.05 degrees colder it is tundra (at
      // or below 10). The modified method's tundra reaches 11 degrees.
      {"warmest month 10.05, original", tundraEdge, kKoeppenOriginal, Near(-0.05), kNone},
      {"warmest month 10.05, modified", tundraEdge, kKoeppenModified, Near(0.96), kNone},
      // 450 mm against the original dry border 2 (15 + 7) = 44 cm: 2.23 %
      // drier is steppe; 0.48 degrees warmer the border rounds to 45 cm.
      // The modified border (68 cm) makes it steppe already, desert at half
      // of it (34 cm): 24.45 % drier.
      {"just wetter than the dry border, original", steppeEdge, kKoeppenOriginal, Near(0.48), Near(-2.23)},
      {"steppe, modified", steppeEdge, kKoeppenModified, kAny, Near(-24.45)},
      // Perpetual frost 30 degrees below freezing stays so.
      {"ice, original", ice, kKoeppenOriginal, kNone, kNone},
      {"ice, modified", ice, kKoeppenModified, kNone, kNone},
      {"ice, Holdridge", ice, kHoldridge, kNone, kNone},
      {"ice, Thornthwaite", ice, kThornthwaite, kNone, kNone},
      // Without precipitation: tundra 5 degrees from perpetual frost, and
      // no precipitation margin; the other classifications do not run.
      {"tundra without precipitation, original", tundraNoPrecip, kKoeppenOriginal, Near(-5.0), kNone},
      {"tundra without precipitation, modified", tundraNoPrecip, kKoeppenModified, Near(-5.0), kNone},
      {"no precipitation, Holdridge", tundraNoPrecip, kHoldridge, kNone, kNone},
      {"no precipitation, Thornthwaite", tundraNoPrecip, kThornthwaite, kNone, kNone},
      // Biotemperature 6.05: cool temperate above 6, boreal at 6.
      {"biotemperature just above 6", coolTemperateEdge, kHoldridge, Near(-0.05), kAny},
      // Moisture index 20.5: humid (B1) from 20, 0.42 % drier it is not.
      {"moisture index just above 20", humidEdge, kThornthwaite, kAny, Near(-0.42)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SiteResult base = ComputeSite(c.site.record, c.site.flags, kAllModels);
    const SiteMargins m = ComputeMargins(c.site.record, c.site.flags, base);
    Check(c.temperature, m.byTarget[c.target].temperature, "temperature");
    Check(c.precipitation, m.byTarget[c.target].precipitation, "precipitation");
  }
}

// The absolute minimum moves with the means: a frost of -0.03 degrees is
// gone 0.03 degrees warmer, and semiarid thorn woodland (subtropical) turns
// thorn steppe (warm temperate).
TEST(Margins, TheAbsoluteTemperaturesMoveWithTheMeans) {
  Site s = MakeSite(30, Same(15), Same(350.0 / 12));
  s.record.MNT[1] = -0.03;
  CompleteSite(s.record, s.flags);
  const SiteResult base = ComputeSite(s.record, s.flags, kAllModels);
  ASSERT_EQ(base.holdridge->HLATREGION, "Subtropical");
  const SiteMargins m = ComputeMargins(s.record, s.flags, base);
  ASSERT_TRUE(m.byTarget[kHoldridge].temperature);
  EXPECT_NEAR(*m.byTarget[kHoldridge].temperature, 0.03, 0.0101);
}

// --- Generated sites ---------------------------------------------------------

// The class of a target on the site changed by dt degrees C and dp percent;
// empty when the changed site has none.
std::string ClassAfter(const Site& s, std::size_t target, double dt, double dp) {
  SiteRecord changed = s.record;
  ChangeClimate(s.record, s.flags, dt, dp, changed);
  const SiteResult r = ComputeSite(changed, s.flags, kAllModels);
  const OutputField& f = MarginClassField(kMarginTargets[target]);
  return HasValue(f, r) ? std::string(f.text(r)) : std::string();
}

// Plausible climates from the poles to the tropics, wet and dry, a few
// without precipitation.
std::vector<Site> GeneratedSites(int count) {
  std::mt19937 gen(20240611);
  std::uniform_real_distribution<double> lat(-60, 75), mean(-25, 28), amplitude(0, 22), annual(30, 3500),
      season(-0.9, 0.9), spread(3, 12), unit(0, 1);
  std::vector<Site> sites;
  for (int i = 0; i < count; ++i) {
    const double la = lat(gen), mu = mean(gen), amp = amplitude(gen), total = annual(gen), s = season(gen);
    const double range = spread(gen);
    const bool precip = unit(gen) > 0.1;
    const double phase = la >= 0 ? 0.0 : 6.0;  // the warmest month in January south of the equator
    std::array<double, 12> mt, mpr;
    for (int m = 0; m < 12; ++m) {
      const double c = -std::cos(std::acos(-1.0) * (m - phase) / 6.0);  // -1 in the coldest month
      mt[static_cast<std::size_t>(m)] = std::round((mu + amp / 2 * c) * 10) / 10;
      mpr[static_cast<std::size_t>(m)] = std::round(total / 12 * (1 + s * c) * 10) / 10;
    }
    Site site = MakeSite(la, mt, precip ? std::optional(mpr) : std::nullopt);
    for (int m = 1; m <= 12; ++m) {
      site.record.MXT[m] = site.record.MT[m] + range;
      site.record.MNT[m] = site.record.MT[m] - range;
    }
    CompleteSite(site.record, site.flags);
    sites.push_back(site);
  }
  return sites;
}

TEST(Margins, EachMarginChangesTheClassAndNoSmallerChangeDoes) {
  int temperatureMargins = 0, precipitationMargins = 0, none = 0;
  std::set<std::size_t> targetsWithMargins;
  const std::vector<Site> sites = GeneratedSites(200);
  for (std::size_t i = 0; i < sites.size(); ++i) {
    const Site& s = sites[i];
    const SiteResult base = ComputeSite(s.record, s.flags, kAllModels);
    const SiteMargins margins = ComputeMargins(s.record, s.flags, base);
    for (std::size_t t = 0; t < kMarginTargetCount; ++t) {
      SCOPED_TRACE(std::string(kMarginTargets[t].stem) + ", site " + std::to_string(i));
      const OutputField& f = MarginClassField(kMarginTargets[t]);
      const ClassMargin& m = margins.byTarget[t];
      if (!HasValue(f, base)) {
        EXPECT_FALSE(m.temperature || m.precipitation);
        continue;
      }
      const std::string own(f.text(base));
      if (notProvided(s.flags.PRECIPDATA)) {
        EXPECT_FALSE(m.precipitation);
      }
      struct Axis {
        std::optional<double> margin;
        double limitDown, limitUp, step;
        bool temperature;
      };
      const Axis axes[] = {
          {m.temperature, -10, 10, 0.1, true},
          {m.precipitation, -50, 100, 1, false},
      };
      for (const Axis& a : axes) {
        const auto classAt = [&](double x) { return a.temperature ? ClassAfter(s, t, x, 0) : ClassAfter(s, t, 0, x); };
        if (!a.temperature && notProvided(s.flags.PRECIPDATA)) continue;
        if (!a.margin) {
          // Nothing within the limits: not at the far ends either.
          EXPECT_EQ(classAt(a.limitDown), own) << (a.temperature ? "colder" : "drier");
          EXPECT_EQ(classAt(a.limitUp), own) << (a.temperature ? "warmer" : "wetter");
          ++none;
          continue;
        }
        const double x = *a.margin;
        const long h = std::lround(x * 100);
        ASSERT_EQ(x, h / 100.0) << "on the 0.01 grid";
        ASSERT_GE(x, a.limitDown);
        ASSERT_LE(x, a.limitUp);
        ASSERT_NE(h, 0);
        EXPECT_NE(classAt(x), own) << x;
        const long less = h > 0 ? h - 1 : h + 1;
        EXPECT_EQ(classAt(less / 100.0), own) << x;
        // No step of the search nearer to no change, either way, changes it.
        const long stepH = std::lround(a.step * 100);
        for (long k = stepH; k < std::labs(h); k += stepH) {
          if (k / 100.0 <= a.limitUp) {
            EXPECT_EQ(classAt(k / 100.0), own) << x << " at +" << k;
          }
          if (-k / 100.0 >= a.limitDown) {
            EXPECT_EQ(classAt(-k / 100.0), own) << x << " at -" << k;
          }
        }
        ++(a.temperature ? temperatureMargins : precipitationMargins);
        targetsWithMargins.insert(t);
      }
    }
  }
  // The generated sites reach every kind of outcome.
  EXPECT_GT(temperatureMargins, 200);
  EXPECT_GT(precipitationMargins, 150);
  EXPECT_GT(none, 10);
  EXPECT_EQ(targetsWithMargins.size(), kMarginTargetCount);
}

// --- The margin fields -------------------------------------------------------

TEST(MarginFields, TwoNumbersPerTargetAfterTheOtherFieldsAndOnlyWhenAskedFor) {
  const auto plain = OutputFields();
  const auto margins = MarginFields();
  const auto all = OutputFields(true);
  EXPECT_EQ(OutputFields(false).data(), plain.data());
  EXPECT_EQ(OutputFields(false).size(), plain.size());
  ASSERT_EQ(all.size(), plain.size() + margins.size());
  EXPECT_EQ(all.data(), plain.data());
  EXPECT_EQ(all.data() + plain.size(), margins.data());
  ASSERT_EQ(margins.size(), 2 * kMarginTargetCount);
  std::set<std::string> names;
  for (const OutputField& f : all) EXPECT_TRUE(names.insert(f.name).second) << f.name;
  for (std::size_t t = 0; t < kMarginTargetCount; ++t) {
    const MarginTarget& target = kMarginTargets[t];
    SCOPED_TRACE(target.stem);
    // The class is a class field of the target's own entry.
    const OutputField& cls = MarginClassField(target);
    EXPECT_EQ(std::string(cls.name), target.stem);
    EXPECT_EQ(cls.kind, OutputKind::Class);
    EXPECT_EQ(cls.entry, static_cast<int>(target.entry));
    const OutputField& temperature = margins[2 * t];
    const OutputField& precipitation = margins[2 * t + 1];
    EXPECT_EQ(std::string(temperature.name), std::string(target.stem) + "_margin_temperature");
    EXPECT_EQ(std::string(precipitation.name), std::string(target.stem) + "_margin_precipitation");
    EXPECT_EQ(std::string(temperature.unit), "degC");
    EXPECT_EQ(std::string(precipitation.unit), "%");
    for (const OutputField* f : {&temperature, &precipitation}) {
      EXPECT_EQ(f->kind, OutputKind::Number);
      EXPECT_EQ(f->entry, static_cast<int>(target.entry));
      EXPECT_NE(std::string(f->longName).find(target.subject), std::string::npos);
    }
  }
  EXPECT_EQ(std::string(margins[0].longName),
            "Smallest uniform temperature change that changes the Koeppen class (original method)");
}

TEST(MarginFields, HaveTheSiteMarginsValuesAndNothingWithoutThem) {
  const Site s = MakeSite(65, Seasons(-20, 10.05), Same(50));
  SiteResult r = ComputeSite(s.record, s.flags, kAllModels);
  // Computing a site gives no margins: they cost nothing unless asked for.
  EXPECT_FALSE(r.margins);
  for (const OutputField& f : MarginFields()) EXPECT_FALSE(HasValue(f, r)) << f.name;
  SiteMargins m;
  m.byTarget[kKoeppenOriginal].temperature = -0.05;
  m.byTarget[kHoldridge].precipitation = 12.34;
  r.margins = m;
  const auto fields = MarginFields();
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const OutputField& f = fields[k];
    const ClassMargin& c = m.byTarget[k / 2];
    const std::optional<double>& v = k % 2 == 0 ? c.temperature : c.precipitation;
    ASSERT_EQ(HasValue(f, r), v.has_value()) << f.name;
    if (v) {
      EXPECT_EQ(f.number(r), *v) << f.name;
    }
  }
  // A margin of an entry that did not run is not given.
  r.ran[static_cast<std::size_t>(ModelEntry::Holdridge)] = false;
  EXPECT_FALSE(HasValue(MarginFields()[2 * kHoldridge + 1], r));
}

}  // namespace
}  // namespace orvalis
