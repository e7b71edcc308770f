#pragma once
// Constant tables of the Thornthwaite water balance: the soil-moisture
// retention curve of a 300 mm store and the class limits of the Thornthwaite
// (1948) climate types. Kept here as plain data so that the reference charts
// can draw the very same limits the model applies.
//
// Sources: C. W. Thornthwaite (1948), An approach toward a rational
// classification of climate, Geographical Review 38, 55-94 (heat index,
// potential evapotranspiration, moisture, thermal-efficiency and summer
// concentration classes); C. W. Thornthwaite and J. R. Mather (1957),
// Instructions and tables for computing potential evapotranspiration and the
// water balance, Publications in Climatology 10(3) (retention of soil moisture
// against accumulated potential water loss, fitted here piece by piece).

#include <array>

#include "core/tables.h"

namespace orvalis {

// Soil-moisture store of the water balance, mm; the first simulated year
// starts with it full.
inline constexpr double kStorageCapacity = 300.0;
inline constexpr int kSimulatedYears = 5;

// An annual potential evapotranspiration below this is taken as this in the
// ratios that divide by it (humidity, aridity and moisture indices, the summer
// concentration, the Box moisture index). A site with no month above 0 degrees
// has no water need at all, and a water need that small lies below the
// report's whole-millimetre resolution: the ratios would grow without bound
// (infinite at 0) although the site's classes are already clear from the
// limit. Dividing by 1 mm keeps them finite, ranks the site as the wettest and
// coldest the tables know (perhumid, frost, summer concentration (d')), and
// leaves every site with a real water need untouched.
inline constexpr double kMinWaterNeed = 1.0;

// Retention curve: storage left (mm) after an accumulated potential water
// loss A (mm) since January. Each segment applies for A up to its bound
// (inclusive unless stated) and gives  base - coef * A^exponent,  except the
// join segment.
enum class RetentionShape {
  PowerLaw,  // base - coef * A^exponent (a line when the exponent is 1)
  // From 800 to 1200 mm the published fit has no formula of its own. The
  // curve there is the exponential that joins its neighbours,
  //   S(A) = S800 * (S1200 / S800)^((A - 800) / 400),
  // because retention under a growing loss is exponential by nature: the
  // tables follow S = W exp(-A / W) for a store W, whose rate 1/300 per mm is
  // close to this segment's 0.00355 per mm. It meets 18.88 mm at 800 and
  // 4.56 mm at 1200 exactly, stays positive and falls throughout.
  ExponentialJoin,
};

struct RetentionSegment {
  double upTo;         // upper bound of the accumulated loss, mm
  bool upToInclusive;  // whether the bound itself belongs to the segment
  RetentionShape shape;
  double base, coef, exponent;
};

inline constexpr double kJoinFrom = 800.0;
inline constexpr double kJoinTo = 1200.0;
// The neighbours' values at the ends of the join segment.
inline constexpr double kStorageAtJoinFrom = 100.0 - 0.1014 * kJoinFrom;  // 18.88 mm
inline constexpr double kStorageAtJoinTo = 12.0 - 0.0062 * kJoinTo;       // 4.56 mm

inline constexpr std::array<RetentionSegment, 8> kRetentionTable{{
    {200.0, true, RetentionShape::PowerLaw, 300.0, 2.021, 0.81},
    {400.0, true, RetentionShape::PowerLaw, 300.0, 6.181, 0.6},
    {600.0, true, RetentionShape::PowerLaw, 300.0, 20.0, 0.4022},
    {kJoinFrom, true, RetentionShape::PowerLaw, 100.0, 0.1014, 1.0},
    {kJoinTo, true, RetentionShape::ExponentialJoin, 0.0, 0.0, 0.0},
    {1850.0, true, RetentionShape::PowerLaw, 12.0, 0.0062, 1.0},
    {1900.0, false, RetentionShape::PowerLaw, 1.0, 0.0, 1.0},
    {kNoUpperBound, true, RetentionShape::PowerLaw, 0.0, 0.0, 1.0},
}};
static_assert(kRetentionTable.size() == 8);

// A class chosen by the first row whose bound the value reaches (>= bound).
struct AtLeastClass {
  double atLeast;
  ClassText name;
};
// A class chosen by the first row whose bound the value stays under (< bound).
struct BelowClass {
  double below;
  ClassText name;
};

// Moisture regions from the 1948 moisture index Im.
inline constexpr std::array<AtLeastClass, 9> kMoistureRegions{{
    {100.0, "Perhumid (A)"},
    {80.0, "Humid (B4)"},
    {60.0, "Humid (B3)"},
    {40.0, "Humid (B2)"},
    {20.0, "Humid (B1)"},
    {0.0, "Moist subhumid (C2)"},
    {-20.0, "Dry subhumid (C1)"},
    {-40.0, "SemiArid (D)"},
    {kNoLowerBound, "Arid (E)"},
}};
static_assert(kMoistureRegions.size() == 9);

// Seasonal moisture regime of moist climates (Im >= 0), from the aridity index.
inline constexpr std::array<AtLeastClass, 3> kMoistSeasonalRegimes{{
    {33.3, "Large summer or winter water deficiency (s2 or w2)"},
    {16.7, "Moderate summer or winter water deficiency (s or w)"},
    {kNoLowerBound, "Little or no water deficiency (r)"},
}};
static_assert(kMoistSeasonalRegimes.size() == 3);

// Seasonal moisture regime of dry climates (Im < 0), from the humidity index.
inline constexpr std::array<AtLeastClass, 3> kDrySeasonalRegimes{{
    {20.0, "Large summer or winter water surplus (s2 or w2)"},
    {10.0, "Moderate summer or winter water surplus (s or w)"},
    {kNoLowerBound, "Little or no water surplus (r)"},
}};
static_assert(kDrySeasonalRegimes.size() == 3);

// Thermal efficiency regions from the annual potential evapotranspiration, mm.
inline constexpr std::array<AtLeastClass, 9> kThermalRegions{{
    {1140.0, "Megathermal (A')"},
    {997.0, "Mesothermal (B'4)"},
    {855.0, "Mesothermal (B'3)"},
    {712.0, "Mesothermal (B'2)"},
    {570.0, "Mesothermal (B'1)"},
    {427.0, "Microthermal (C'2)"},
    {285.0, "Microthermal (C'1)"},
    {142.0, "Tundra (D')"},
    {kNoLowerBound, "Frost (E')"},
}};
static_assert(kThermalRegions.size() == 9);

// Summer concentration of thermal efficiency, percent of the annual potential
// evapotranspiration that falls in the three summer months.
inline constexpr std::array<BelowClass, 8> kSummerConcentrations{{
    {48.0, "(a')"},
    {51.9, "(b'4)"},
    {56.3, "(b'3)"},
    {61.6, "(b'2)"},
    {68.0, "(b'1)"},
    {76.3, "(c'2)"},
    {88.0, "(c'1)"},
    {kNoUpperBound, "(d')"},
}};
static_assert(kSummerConcentrations.size() == 8);

template <std::size_t N>
constexpr ClassText classAtLeast(const std::array<AtLeastClass, N>& table, double value) {
  for (const AtLeastClass& row : table)
    if (value >= row.atLeast) return row.name;
  return table.back().name;  // only a NaN gets here
}

template <std::size_t N>
constexpr ClassText classBelow(const std::array<BelowClass, N>& table, double value) {
  for (const BelowClass& row : table)
    if (value < row.below) return row.name;
  return table.back().name;
}

}  // namespace orvalis
