#pragma once
// How far a site lies inside its class: for each classification below, the
// smallest uniform change of the monthly temperatures (degrees C, warmer or
// colder) and of the monthly precipitation (a factor, given in percent,
// drier or wetter) that gives the site another class.
//
// A temperature change moves every temperature series alike: the mean
// monthly temperatures, and the absolute maxima and minima where the site has
// them (their range stays as it is). A precipitation change multiplies every
// month's precipitation by 1 + percent / 100; a site without precipitation
// has no precipitation margin. Radiation and humidity stay as they are.
//
// The search walks outward from no change in steps of 0.1 degrees C and of
// 1 %, one step warmer (wetter) then one step colder (drier), as far as
// +-10 degrees C and from x0.5 to x2 (-50 % to +100 %), so that a site near
// a border costs few trials. The first step that gives another class is
// refined by bisection, between it and the step before, to 0.01 degrees C or
// 0.01 %: the margin gives another class, and the same change 0.01 smaller
// does not. A margin is a whole number of hundredths, exactly the change that
// was tried, so ChangeClimate with it gives that other class again. When both
// directions change the class within the same step, the smaller refined
// change is the margin; on a tie, the warmer (wetter) one.
//
// A class is a step function of the change, and none of these models is
// monotone in it everywhere (a Holdridge life zone can carry the same name in
// two regions; a Koeppen letter can pass and come back as another threshold
// is crossed). A band of another class narrower than one step (0.1 degrees C,
// 1 %) that lies wholly between two steps, with the site's own class again on
// its far side, is not seen, and the margin is then a larger one or none.
//
// A trial that gives no class at all (Koeppen without precipitation, once the
// warmest month is too warm for a polar climate) counts as another class: the
// site's class no longer holds.
//
// Each trial runs only the classification's own entry of the model table on
// the changed site (ComputeSite with that entry alone). Nothing is computed
// unless a caller asks: ComputeSite leaves SiteResult::margins empty.

#include <array>
#include <cstddef>
#include <functional>
#include <iterator>
#include <optional>

#include "core/site.h"
#include "run/model_table.h"

namespace orvalis {

struct SiteResult;
struct OutputField;

// One classification whose margins are given.
struct MarginTarget {
  const char* stem;     // the class's own output field, which the margin fields extend: "koeppen_original"
  ModelEntry entry;     // the entry of the model table that gives the class
  const char* subject;  // as the long names of the margin fields name the class
};

// The class itself (its text and whether the site has one) is read through
// the output field named by stem, so a margin compares exactly what tables,
// grids and the Python module give. One row per classification.
inline constexpr MarginTarget kMarginTargets[] = {
    {"koeppen_original", ModelEntry::Koeppen, "the Koeppen class (original method)"},
    {"koeppen_modified", ModelEntry::Koeppen, "the Koeppen class (modified method)"},
    {"holdridge_life_zone", ModelEntry::Holdridge, "the Holdridge life zone"},
    {"thornthwaite_climate_type", ModelEntry::Thornthwaite, "the Thornthwaite climate type"},
    {"koeppen_geiger", ModelEntry::KoeppenGeiger, "the Koeppen-Geiger class (Peel et al. 2007)"},
    {"koeppen_geiger_beck2018", ModelEntry::KoeppenGeigerBeck,
     "the Koeppen-Geiger class (arid border of the Beck et al. 2018 maps)"},
};
inline constexpr std::size_t kMarginTargetCount = std::size(kMarginTargets);

// The limits of the search and its steps.
inline constexpr double kMarginTemperatureLimit = 10.0;      // degrees C, either way
inline constexpr double kMarginTemperatureStep = 0.1;        // degrees C
inline constexpr double kMarginPrecipitationDrier = -50.0;   // percent: x0.5
inline constexpr double kMarginPrecipitationWetter = 100.0;  // percent: x2
inline constexpr double kMarginPrecipitationStep = 1.0;      // percent

// The margins of one classification: none where the site has no class, where
// no change within the limits gives another class, and for precipitation on
// a site without it.
struct ClassMargin {
  std::optional<double> temperature;    // degrees C, signed: -0.05 is 0.05 degrees colder
  std::optional<double> precipitation;  // percent, signed: -20 is a factor of 0.8
};

struct SiteMargins {
  std::array<ClassMargin, kMarginTargetCount> byTarget;  // in the order of kMarginTargets
};

// The output field of a target's class.
const OutputField& MarginClassField(const MarginTarget& target);

// Writes into changed, a copy of site (or of an earlier change of it), the
// site with every temperature series moved by temperatureChange degrees C
// and, when the site has precipitation, its precipitation multiplied by
// 1 + precipitationPercent / 100. Only the changed series are written. Every
// trial of the search is made this way.
void ChangeClimate(const SiteRecord& site, const DataFlags& flags, double temperatureChange,
                   double precipitationPercent, SiteRecord& changed);

// The margins of every target whose entry ran in base (the result of
// ComputeSite for site and flags) and gave a class.
SiteMargins ComputeMargins(const SiteRecord& site, const DataFlags& flags, const SiteResult& base);

namespace margins {

// The change of smallest magnitude, in hundredths of the unit, at which
// changed(h) holds, searched from 0 outward in steps of step hundredths as far
// as -down and +up (both multiples of step), then refined by bisection
// between the last step without a change and the first with one. On a tie
// the positive change wins. Nothing when no step within the limits changes.
std::optional<int> SmallestChange(int step, int down, int up, const std::function<bool(int)>& changed);

}  // namespace margins

}  // namespace orvalis
