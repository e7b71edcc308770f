#pragma once
// Vegetation by mean annual temperature and annual precipitation, after the
// biome diagram of R. H. Whittaker, "Communities and Ecosystems" (2nd ed.,
// Macmillan, New York, 1975), and H. Lieth and R. H. Whittaker (eds.),
// "Primary Productivity of the Biosphere" (Springer, New York, 1975).

#include <array>

#include "core/tables.h"

namespace orvalis {

inline constexpr ClassText kLiethWhittakerOutside = "Outside calibration range";

// Within a temperature band the rows are tested from the driest; a
// precipitation at or above the band's last bound is outside the calibration
// range. Every bound is strict: a value on a bound belongs to the next band
// or row.
struct LiethWhittakerRow {
  double tempBelow;    // AVGTEMP below this (and not below the band before), degrees C
  double precipBelow;  // PRECIPSUM below this, mm
  ClassText vegetation;
};

inline constexpr std::array<LiethWhittakerRow, 51> kLiethWhittaker{{
    // The coldest climates are tundra whatever their precipitation.
    {-7, kNoUpperBound, "Tundra, etc."},
    {-5, 200, "Tundra, etc."},
    {-5, 400, "Taiga/Shrubland"},
    {-5, 600, "Taiga/Woodland"},
    {-5, 800, "Taiga"},
    {-5, 1000, "Tundra, etc."},
    {0, 300, "Tundra, etc."},
    {0, 400, "Taiga/Shrubland"},
    {0, 500, "Taiga/Woodland"},
    {0, 1400, "Taiga"},
    {0, 1800, "Tundra, etc."},
    {3, 350, "Tundra, etc."},
    {3, 450, "Taiga Shrubland/Grassland"},
    {3, 600, "Taiga Woodland/Grassland"},
    {3, 1600, "Taiga"},
    {3, 2000, "Tundra, etc."},
    {5, 350, "Tundra, etc."},
    {5, 450, "Temperate Shrubland/Grassland"},
    {5, 600, "Temperate Woodland/Grassland"},
    {5, 1600, "Temperate Forest"},
    {5, 2000, "Temperate Rainforest"},
    {7.5, 400, "Tundra, etc."},
    {7.5, 600, "Temperate Shrubland/Grassland"},
    {7.5, 800, "Temperate Woodland/Grassland"},
    {7.5, 1000, "Temperate Forest/Grassland"},
    {7.5, 1800, "Temperate Forest"},
    {7.5, 2250, "Temperate Rainforest"},
    {10, 425, "Tundra, etc."},
    {10, 750, "Temperate Shrubland/Grassland"},
    {10, 1000, "Temperate Woodland/Grassland"},
    {10, 1250, "Temperate Forest/Grassland"},
    {10, 2000, "Temperate Forest"},
    {10, 2500, "Temperate Rainforest"},
    {14, 450, "Semi-desert/Desert"},
    {14, 800, "Temperate Shrubland/Grassland"},
    {14, 1250, "Temperate Woodland/Grassland"},
    {14, 1425, "Temperate Forest/Grassland"},
    {14, 2200, "Temperate Forest"},
    {14, 2800, "Temperate Rainforest"},
    {18, 475, "Semi-desert/Desert"},
    {18, 900, "Temperate Shrubland/Grassland"},
    {18, 1400, "Temperate Woodland/Grassland"},
    {18, 1500, "Temperate Forest/Grassland"},
    {18, 2400, "Temperate Forest"},
    {18, 3200, "Temperate Rainforest"},
    {kNoUpperBound, 500, "Semi-desert/Desert"},
    {kNoUpperBound, 950, "Tropical Thorn-Scrub/Savanna"},
    {kNoUpperBound, 1400, "Tropical Woodland/Savanna"},
    {kNoUpperBound, 1500, "Tropical Seasonal Forest/Savanna"},
    {kNoUpperBound, 2600, "Tropical Seasonal Forest"},
    {kNoUpperBound, 3200, "Tropical Rainforest"},
}};
// Every row is filled (a short list would leave value-initialised rows at the end).
static_assert(kLiethWhittaker.back().tempBelow == kNoUpperBound &&
              kLiethWhittaker.back().vegetation == "Tropical Rainforest");

}  // namespace orvalis
