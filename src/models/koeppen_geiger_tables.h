#pragma once
// Classes and thresholds of the Koeppen-Geiger climate classification.
//
// The criteria are those of M. C. Peel, B. L. Finlayson and T. A. McMahon,
// "Updated world map of the Koeppen-Geiger climate classification", Hydrology
// and Earth System Sciences 11 (2007) 1633-1644, Table 1, which Beck et al.
// repeat as Table 2 of "Present and future Koeppen-Geiger climate
// classification maps at 1-km resolution", Scientific Data 5 (2018) 180214.
// The class numbers, names and colours are the legend of Beck et al.'s maps
// (legend.txt of their data set), so that a class written here reads the same
// as a pixel of their maps.

#include <array>
#include <cstddef>

#include "core/tables.h"

namespace orvalis {

struct KoeppenGeigerClass {
  int code;        // the value of the class in Beck et al.'s maps, 1..30
  ClassText text;  // "Af"
  ClassText name;  // "Tropical, rainforest"
  int r, g, b;     // the colour of the class in their maps, 0..255 each
};

inline constexpr std::array<KoeppenGeigerClass, 30> kKoeppenGeigerClasses{{
    {1, "Af", "Tropical, rainforest", 0, 0, 255},
    {2, "Am", "Tropical, monsoon", 0, 120, 255},
    {3, "Aw", "Tropical, savannah", 70, 170, 250},
    {4, "BWh", "Arid, desert, hot", 255, 0, 0},
    {5, "BWk", "Arid, desert, cold", 255, 150, 150},
    {6, "BSh", "Arid, steppe, hot", 245, 165, 0},
    {7, "BSk", "Arid, steppe, cold", 255, 220, 100},
    {8, "Csa", "Temperate, dry summer, hot summer", 255, 255, 0},
    {9, "Csb", "Temperate, dry summer, warm summer", 200, 200, 0},
    {10, "Csc", "Temperate, dry summer, cold summer", 150, 150, 0},
    {11, "Cwa", "Temperate, dry winter, hot summer", 150, 255, 150},
    {12, "Cwb", "Temperate, dry winter, warm summer", 100, 200, 100},
    {13, "Cwc", "Temperate, dry winter, cold summer", 50, 150, 50},
    {14, "Cfa", "Temperate, no dry season, hot summer", 200, 255, 80},
    {15, "Cfb", "Temperate, no dry season, warm summer", 100, 255, 80},
    {16, "Cfc", "Temperate, no dry season, cold summer", 50, 200, 0},
    {17, "Dsa", "Cold, dry summer, hot summer", 255, 0, 255},
    {18, "Dsb", "Cold, dry summer, warm summer", 200, 0, 200},
    {19, "Dsc", "Cold, dry summer, cold summer", 150, 50, 150},
    {20, "Dsd", "Cold, dry summer, very cold winter", 150, 100, 150},
    {21, "Dwa", "Cold, dry winter, hot summer", 170, 175, 255},
    {22, "Dwb", "Cold, dry winter, warm summer", 90, 120, 220},
    {23, "Dwc", "Cold, dry winter, cold summer", 75, 80, 180},
    {24, "Dwd", "Cold, dry winter, very cold winter", 50, 0, 135},
    {25, "Dfa", "Cold, no dry season, hot summer", 0, 255, 255},
    {26, "Dfb", "Cold, no dry season, warm summer", 55, 200, 255},
    {27, "Dfc", "Cold, no dry season, cold summer", 0, 125, 125},
    {28, "Dfd", "Cold, no dry season, very cold winter", 0, 70, 95},
    {29, "ET", "Polar, tundra", 178, 178, 178},
    {30, "EF", "Polar, frost", 102, 102, 102},
}};

// Row i holds code i + 1, so that a code indexes the table directly.
constexpr bool KoeppenGeigerCodesInOrder() {
  for (std::size_t i = 0; i < kKoeppenGeigerClasses.size(); ++i)
    if (kKoeppenGeigerClasses[i].code != static_cast<int>(i) + 1) return false;
  return true;
}
static_assert(KoeppenGeigerCodesInOrder());

// The thresholds of Table 1, each with the comparison the table writes.
// Temperatures are monthly means in degrees C, precipitation in mm.
inline constexpr double kKgTropicalColdest = 18.0;    // A: Tcold >= 18
inline constexpr double kKgRainforestDriest = 60.0;   // Af: Pdry >= 60
inline constexpr double kKgMonsoonIntercept = 100.0;  // Am: Pdry >= 100 - MAP/25
inline constexpr double kKgMonsoonDivisor = 25.0;
inline constexpr double kKgAridFactor = 10.0;         // B: MAP < 10 x Pthreshold
inline constexpr double kKgDesertFactor = 5.0;        // BW: MAP < 5 x Pthreshold, else BS
inline constexpr double kKgHotDryMean = 18.0;         // h: MAT >= 18, else k
inline constexpr double kKgWarmestAbovePolar = 10.0;  // C, D: Thot > 10; E otherwise
inline constexpr double kKgFrostWarmest = 0.0;        // ET: Thot > 0; EF: Thot <= 0
inline constexpr double kKgTemperateColdest = 0.0;    // C: 0 < Tcold; D: Tcold <= 0
inline constexpr double kKgDrySummerDriest = 40.0;    // s: Psdry < 40 ...
inline constexpr double kKgDrySummerDivisor = 3.0;    // ... and Psdry < Pwwet/3
inline constexpr double kKgDryWinterDivisor = 10.0;   // w: Pwdry < Pswet/10
inline constexpr double kKgHotSummer = 22.0;          // a: Thot >= 22
inline constexpr double kKgWarmMonth = 10.0;          // Tmon10 counts the months above 10
inline constexpr int kKgWarmSummerMonths = 4;         // b: Tmon10 >= 4
inline constexpr double kKgVeryColdWinter = -38.0;    // d: Tcold < -38

// The border between arid and humid climates, Pthreshold in mm:
// factor x MAT + offset, the offset chosen by the half-year that has at least
// kKgSeasonShare of the year's precipitation (Table 1's footnote: "if 70% of
// MAP occurs in winter then Pthreshold = 2 x MAT, if 70% of MAP occurs in
// summer then Pthreshold = 2 x MAT + 28, otherwise Pthreshold = 2 x MAT + 14").
struct KoeppenGeigerDryBorder {
  double factor;
  double winterOffset, evenOffset, summerOffset;
};
inline constexpr KoeppenGeigerDryBorder kKoeppenGeigerDryBorder{2.0, 0.0, 14.0, 28.0};
inline constexpr double kKgSeasonShare = 0.7;

}  // namespace orvalis
