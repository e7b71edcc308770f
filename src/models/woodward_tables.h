#pragma once
// Canopy tables and vegetation rules of Woodward's water-balance model
// (F. I. Woodward, "Climate and Plant Distribution", Cambridge University
// Press, 1987: an hourly Penman-Monteith canopy through six leaf
// layers, for canopies of leaf area index 1, 3, 5, 7 and 9). Kept as data so
// that a program drawing the reference chart uses the very same values.

#include <array>

#include "core/arrays.h"
#include "core/tables.h"

namespace orvalis::woodward {

struct CanopyClass {
  int lai;                          // the leaf area index x of the class
  double throughfall;               // TF[x], fraction of the rain that passes the canopy
  double extinction;                // EC[x], light extinction coefficient (negative)
  double leafDimension;             // LD[x], cm
  std::array<double, 6> layerArea;  // E[x, 1..6], leaf area of each layer, top first
};
inline constexpr std::array<CanopyClass, 5> kCanopyClasses{{
    {1, 0.95, -0.5, 0.5, {0.1, 0.5, 0.2, 0.05, 0.05, 0.1}},
    {3, 0.92, -0.5, 1.0, {0.3, 1.3, 0.9, 0.1, 0.1, 0.3}},
    {5, 0.89, -0.5, 2.5, {0.5, 1.8, 1.1, 1.0, 0.2, 0.4}},
    {7, 0.86, -0.48, 5.0, {0.5, 2.5, 1.9, 0.9, 0.4, 0.8}},
    {9, 0.83, -0.45, 7.5, {0.5, 2.5, 2.5, 2.2, 0.5, 0.8}},
}};
static_assert(kCanopyClasses.size() == 5);

// The same tables indexed by LAI class, as the model addresses them; the even
// classes are never used and hold 0.
constexpr LAICount laiColumn(double CanopyClass::*field) {
  LAICount t{};
  for (const CanopyClass& c : kCanopyClasses) t[c.lai] = c.*field;
  return t;
}
constexpr EMatrix layerMatrix() {
  EMatrix e{};
  for (const CanopyClass& c : kCanopyClasses)
    for (int j = 1; j <= 6; ++j) e[c.lai][j] = c.layerArea[static_cast<std::size_t>(j - 1)];
  return e;
}
inline constexpr LAICount TF = laiColumn(&CanopyClass::throughfall);
inline constexpr LAICount EC = laiColumn(&CanopyClass::extinction);
inline constexpr LAICount LD = laiColumn(&CanopyClass::leafDimension);
inline constexpr EMatrix E = layerMatrix();

// Frost rules of the dormant season, on the month's absolute minimum (C).
inline constexpr double kFrostHard = -15.0;     // down to here: hardy frost, AS1 = 1
inline constexpr double kFrostSevere = -40.0;   // down to here: AS1 = 4, AC = 2
inline constexpr double kFrostExtreme = -55.0;  // down to here: AS1 = 3, AD = 1
inline constexpr double kFrostFree = -3.0;      // from here up the frost flag clears

// Canopy water store (mm) above which water overflows to the ground.
inline constexpr double kCanopyCapacity = 2.0;

// The air temperatures (C) the canopy formulas take: from absolute zero to the
// critical point of water, where the latent heat of vaporisation vanishes.
// Within this range the vapour pressures stay finite and the latent heat, the
// psychrometric constant and the divisors of the fluxes stay positive.
inline constexpr double kAirColdest = -273.15;
inline constexpr double kAirHottest = 373.9;

// Vegetation type: the first row whose minimum-temperature band holds the
// year's absolute minimum and whose test passes.
enum class VegTest { HeatBelow, PrecipBelow, AetAbovePrecip, Always };
struct VegRule {
  double tminFrom;  // band: tminFrom <= Tmin < tminBelow
  double tminBelow;
  VegTest test;
  double threshold;  // degree-days or mm, for the *Below tests
  ClassText type;
};
inline constexpr std::array<VegRule, 11> kVegRules{{
    {kNoLowerBound, -40, VegTest::HeatBelow, 600, "Tundra (grassland/shrub)"},
    {kNoLowerBound, -40, VegTest::PrecipBelow, 400, "Tundra (grassland/shrub)"},
    {kNoLowerBound, -40, VegTest::HeatBelow, 950, "Deciduous, needle leaf"},
    {kNoLowerBound, -40, VegTest::Always, 0, "Evergreen, needle leaf"},
    {-40, -15, VegTest::PrecipBelow, 600, "Grassland/shrub"},
    {-40, -15, VegTest::Always, 0, "Deciduous, broadleaf"},
    {-15, 0, VegTest::PrecipBelow, 600, "Grassland/shrub"},
    {-15, 0, VegTest::Always, 0, "Evergreen, frost-resistant, broadleaf"},
    {0, kNoUpperBound, VegTest::PrecipBelow, 600, "Grassland/shrub"},
    {0, kNoUpperBound, VegTest::AetAbovePrecip, 0, "Deciduous, broadleaf"},
    {0, kNoUpperBound, VegTest::Always, 0, "Evergreen, broadleaf"},
}};

}  // namespace orvalis::woodward
