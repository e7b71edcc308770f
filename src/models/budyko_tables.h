#pragma once
// Coefficients and class bounds of Budyko's radiation balance and radiative
// index of dryness (M. I. Budyko, "Climate and Life", 1974, with its latitude
// tables of the cloud coefficients), and of the modified scheme, which sorts
// the geographic zones first by annual potential evaporation. Kept as data so
// that a program drawing the reference chart uses the very same bounds.

#include <array>

#include "core/tables.h"

namespace orvalis::budyko {

// Cloud coefficients of the absorbed-radiation (a) and longwave (c) formulas,
// at knots every 5 degrees of absolute latitude; linear between knots, the
// last knot's value beyond it.
struct CloudKnot {
  double absLat;
  double a;  // MIBA
  double c;  // MIBC
};
inline constexpr std::array<CloudKnot, 18> kCloudKnots{{
    {0, 0.38, 0.50},
    {5, 0.40, 0.52},
    {10, 0.40, 0.55},
    {15, 0.39, 0.57},
    {20, 0.37, 0.59},
    {25, 0.35, 0.61},
    {30, 0.36, 0.63},
    {35, 0.38, 0.65},
    {40, 0.38, 0.68},
    {45, 0.38, 0.70},
    {50, 0.40, 0.72},
    {55, 0.41, 0.74},
    {60, 0.36, 0.76},
    {65, 0.25, 0.78},
    {70, 0.18, 0.80},
    {75, 0.16, 0.82},
    {80, 0.15, 0.82},
    {85, 0.14, 0.82},
}};
inline constexpr double kKnotSpacing = 5.0;
static_assert(kCloudKnots.size() == 18 && kCloudKnots.back().absLat == 85.0);

// The original scheme: the first row with R < rBelow and I < iBelow gives the
// geographic zone (R mean daily net radiation in W m-2, I index of dryness).
struct OriginalZoneRow {
  double rBelow;
  double iBelow;
  ClassText zone;
};
inline constexpr std::array<OriginalZoneRow, 21> kOriginalZones{{
    {kNoUpperBound, 0.0, "I -- Eternal Snow"},
    {kNoUpperBound, 0.2, "IIa -- Arctic Desert"},
    {70, 0.4, "IIb -- Tundra and occasional islands of sparse forest"},
    {70, 0.6, "IIc -- Northern and middle taiga"},
    {70, 0.8, "IId -- Southern taiga and mixed forest"},
    {70, 1.0, "IIe -- Deciduous forest and forest-steppe"},
    {70, 2.0, "III -- Steppe"},
    {70, 3.0, "IV -- Midlatitude semidesert"},
    {70, kNoUpperBound, "V -- Midlatitude desert"},
    {100, 0.4, "VIa -- Subtropical forest and marshland"},
    {100, 1.0, "VIb -- Subtropical rain forest"},
    {100, 2.0, "VII -- Subtropical sclerophyllous forest and shrubland, deciduous forest"},
    {100, 3.0, "VIII -- Subtropical semidesert"},
    {100, kNoUpperBound, "IX -- Subtropical desert"},
    {kNoUpperBound, 0.4, "Xa -- Equatorial swamps"},
    {kNoUpperBound, 0.6, "Xb -- Strongly superhumid (swampy) equatorial forest"},
    {kNoUpperBound, 0.8, "Xc -- Moderately superhumid (swampy) equatorial forest"},
    {kNoUpperBound, 1.0, "Xd -- Equatorial forest, light tropical forest and forest-savanna"},
    {kNoUpperBound, 2.0, "XI -- Dry savanna, deciduous forest"},
    {kNoUpperBound, 3.0, "XII -- Semidesert savanna"},
    {kNoUpperBound, kNoUpperBound, "XIII -- Tropical desert"},
}};

// Thermal zone: a negative annual balance first, then the first row with
// R < rBelow.
inline constexpr ClassText kNegativeBalanceZone = "High latitudes";
struct ThermalZoneRow {
  double rBelow;
  ClassText zone;
};
inline constexpr std::array<ThermalZoneRow, 3> kThermalZones{{
    {70, "Subpolar and middle latitudes"},
    {100, "Subtropical latitudes"},
    {kNoUpperBound, "Tropical latitudes"},
}};

// Moisture class: the first row with I < iBelow.
struct MoistureClassRow {
  double iBelow;
  ClassText moisture;
};
inline constexpr std::array<MoistureClassRow, 6> kMoistureClasses{{
    {0.0, "Extreme moisture surplus"},
    {0.8, "Moisture surplus"},
    {1.0, "Optimal moisture"},
    {2.0, "Moderate moisture deficit"},
    {3.0, "Moisture deficit"},
    {kNoUpperBound, "Extreme moisture deficit"},
}};

// The modified scheme: an index of kDesertIndex or more is desert whatever the
// energy; otherwise the first row with E < eBelow (annual potential
// evaporation, cm), warmest month < warmestBelow (degrees C) and I < iBelow.
inline constexpr double kDesertIndex = 3.3;
inline constexpr ClassText kDesertZone = "Desert";
struct ModifiedZoneRow {
  double eBelow;
  double warmestBelow;
  double iBelow;
  ClassText zone;
};
inline constexpr std::array<ModifiedZoneRow, 15> kModifiedZones{{
    {50, 0, kNoUpperBound, "Ice/polar desert"},
    {50, 10, kNoUpperBound, "Tundra"},
    {50, kNoUpperBound, 1.5, "Taiga"},
    {50, kNoUpperBound, 2.5, "Continental taiga"},
    {50, kNoUpperBound, kNoUpperBound, "Continental steppe"},
    {100, kNoUpperBound, 1.5, "Temperate mixed and deciduous forest"},
    {100, kNoUpperBound, kNoUpperBound, "Temperate steppe"},
    {125, kNoUpperBound, 1.5, "Subtropical mixed and deciduous forest"},
    {125, kNoUpperBound, 2.5, "Subtropical xerophytic woods and shrubs"},
    {125, kNoUpperBound, kNoUpperBound, "Subtropical steppe"},
    {kNoUpperBound, kNoUpperBound, 0.8, "Tropical rain forest"},
    {kNoUpperBound, kNoUpperBound, 1.2, "Tropical seasonal forest"},
    {kNoUpperBound, kNoUpperBound, 2.5, "Tropical savanna"},
    {kNoUpperBound, kNoUpperBound, 3.0, "Tropical thorn woods/shrubs"},
    {kNoUpperBound, kNoUpperBound, kNoUpperBound, "Tropical steppe"},
}};

// Monthly radiation terms switch on at this mean temperature: the longwave
// loss and the balance from kWarmMonth on, the absorbed radiation above it.
inline constexpr double kWarmMonth = 10.0;

}  // namespace orvalis::budyko
