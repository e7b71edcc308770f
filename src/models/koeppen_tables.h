#pragma once
// Classes and thresholds of the Koeppen climate classification.
//
// The scheme is Koeppen's: W. Koeppen, "Das geographische System der Klimate",
// in W. Koeppen and R. Geiger (eds.), Handbuch der Klimatologie, Band I, Teil C,
// Berlin 1936. The modified method keeps his decision tree but moves four
// cutoffs, drops the monsoon class Am and lets the dry-climate border vary
// continuously with the share of cool-season precipitation. The vegetation
// names follow H. Walter's zonobiomes ("Vegetation of the Earth").

#include <array>

#include "core/tables.h"

namespace orvalis {

struct KoeppenClass {
  ClassText code;
  ClassText climateName;
  ClassText vegetation;
};

inline constexpr std::array<KoeppenClass, 31> kKoeppenClasses{{
    {"Af", "tropical rainforest climate", "evergreen tropical rain forest"},
    {"As", "tropical monsoon or savanna climate (summer dry season)", "tropical deciduous forest or savanna"},
    {"Aw", "tropical monsoon or savanna climate (winter dry season)", "tropical deciduous forest or savanna"},
    {"Am", "tropical monsoon climate", "evergreen tropical rain forest"},
    {"BSh", "hot steppe climate", "tropical deciduous forest or savanna"},
    {"BSk", "cool steppe climate", "steppe to desert with cold winters"},
    {"BWh", "hot desert climate", "subtropical desert vegetation"},
    {"BWk", "cool desert climate", "steppe to desert with cold winters"},
    {"Cfa", "mild humid climate with no dry season (hot summer)",
     "temperate evergreen or nemoral broadleaf-deciduous forest"},
    {"Cfb", "mild humid climate with no dry season (warm summer)",
     "temperate evergreen or nemoral broadleaf-deciduous forest"},
    {"Cfc", "mild humid climate with no dry season (cool summer)",
     "temperate evergreen or nemoral broadleaf-deciduous forest"},
    {"Cwa", "mild humid climate with dry winter (hot summer)",
     "temperate evergreen or nemoral broadleaf-deciduous forest"},
    {"Cwb", "mild humid climate with dry winter (warm summer)",
     "temperate evergreen or nemoral broadleaf-deciduous forest"},
    {"Cwc", "mild humid climate with dry winter (cool summer)",
     "temperate evergreen or nemoral broadleaf-deciduous forest"},
    {"Csa", "mild humid climate with dry summer (hot summer)", "sclerophyllous woody plants"},
    {"Csb", "mild humid climate with dry summer (warm summer)", "sclerophyllous woody plants"},
    {"Csc", "mild humid climate with dry summer (cool summer)", "sclerophyllous woody plants"},
    {"Dfa", "snowy-forest climate with no dry season (hot summer)", "boreal coniferous forest (taiga)"},
    {"Dfb", "snowy-forest climate with no dry season (warm summer)", "boreal coniferous forest (taiga)"},
    {"Dfc", "snowy-forest climate with no dry season (cool summer)", "boreal coniferous forest (taiga)"},
    {"Dfd", "snowy-forest climate with no dry season (severe winter)", "boreal coniferous forest (taiga)"},
    {"Dwa", "snowy-forest climate with dry winter (hot summer)", "boreal coniferous forest (taiga)"},
    {"Dwb", "snowy-forest climate with dry winter (warm summer)", "boreal coniferous forest (taiga)"},
    {"Dwc", "snowy-forest climate with dry winter (cool summer)", "boreal coniferous forest (taiga)"},
    {"Dwd", "snowy-forest climate with dry winter (severe winter)", "boreal coniferous forest (taiga)"},
    {"Dsa", "snowy-forest climate with dry summer (hot summer)", "boreal coniferous forest (taiga)"},
    {"Dsb", "snowy-forest climate with dry summer (warm summer)", "boreal coniferous forest (taiga)"},
    {"Dsc", "snowy-forest climate with dry summer (cool summer)", "boreal coniferous forest (taiga)"},
    {"Dsd", "snowy-forest climate with dry summer (severe winter)", "boreal coniferous forest (taiga)"},
    {"ET", "tundra climate", "tundra vegetation (treeless)"},
    {"EF", "perpetual frost climate", "ice"},
}};
// 30 classes and Am, which only the original method uses; a short list would
// leave empty rows at the end.
static_assert(kKoeppenClasses.back().code == "EF");

// The cutoffs in which the two methods differ.
struct KoeppenMethod {
  double EDCUT;      // warmest-month mean at or below which the climate is polar (E), degrees C
  double ACCUT;      // coldest-month mean above which a humid climate is tropical (A), degrees C
  double CDCUT;      // coldest-month mean above which a humid extratropical climate is C, else D, degrees C
  double PRECIPCUT;  // driest-month precipitation above which a tropical climate is Af, mm
  bool allowsAm;     // the monsoon class Am
};

inline constexpr KoeppenMethod kKoeppenOriginal{10.0, 18.0, -3.0, 60.0, true};
inline constexpr KoeppenMethod kKoeppenModified{11.0, 16.0, -5.0, 40.0, false};

// Thresholds the two methods share.
inline constexpr double kKoeppenFrostMax = 0.0;        // warmest month at or below: perpetual frost (EF)
inline constexpr double kKoeppenTropicsLat = 23.5;     // |LAT| at or below: half-year fractions decide s/w/f
inline constexpr double kKoeppenSeasonShare = 0.7;     // half-year share at or above: that season's maximum
inline constexpr double kKoeppenDesertShare = 0.5;     // P at or below this share of the border: desert (BW)
inline constexpr double kKoeppenHotDryMean = 18.0;     // mean annual temperature above: hot dry climate (h)
inline constexpr double kKoeppenAmMinAnnual = 1000.0;  // annual precipitation above which Am is possible, mm
inline constexpr double kKoeppenAmIntercept = 2500.0;  // Am when PRECIPSUM > 2500 - 25 MINPRECIP, mm
inline constexpr double kKoeppenAmSlope = 25.0;
inline constexpr double kKoeppenDrySummerRatio = 3.0;   // wettest winter / driest summer month above: s
inline constexpr double kKoeppenDrySummerMax = 30.0;    // ... and driest summer month below, mm
inline constexpr double kKoeppenDryWinterRatio = 10.0;  // wettest summer / driest winter month above: w
inline constexpr double kKoeppenHotSummer = 22.0;       // warmest month above: hot summer (a)
inline constexpr int kKoeppenWarmSummerMonths = 4;      // months of at least 10 degrees C, at or above: b
inline constexpr double kKoeppenSevereWinter = -38.0;   // coldest month at or below, in group D: d
inline constexpr double kKoeppenZeroExtreme = 0.001;    // a dry month's stand-in in the ratio tests, mm

// Dry-climate border of the original method, cm per year:
// factor x (AVGTEMP + offset), the offset chosen by the season of the
// precipitation maximum (a winter maximum where the cool half-year has at
// least kKoeppenSeasonShare of the year's precipitation, a summer maximum
// where the warm half-year has, else evenly distributed).
struct KoeppenOriginalBorderCoefficients {
  double factor;
  double winterOffset, evenOffset, summerOffset;  // degrees C
};
inline constexpr KoeppenOriginalBorderCoefficients kKoeppenOriginalBorder{2.0, 0.0, 7.0, 14.0};

// Dry-climate border of the modified method, cm per year:
// tempFactor x AVGTEMP - coolShareFactor x f_cool + intercept.
struct KoeppenModifiedBorderCoefficients {
  double tempFactor, coolShareFactor, intercept;
};
inline constexpr KoeppenModifiedBorderCoefficients kKoeppenModifiedBorder{2.4, 46.0, 55.0};

}  // namespace orvalis
