#pragma once
// Regions, belts, humidity provinces and life zones of the Holdridge scheme:
// L. R. Holdridge, "Determination of world plant formations from simple
// climatic data", Science 105 (1947) 367-368, and "Life Zone Ecology"
// (Tropical Science Center, San Jose, 1967). Each life zone is a cell of his
// triangle of biotemperature, annual precipitation and the ratio of potential
// evapotranspiration to precipitation; the cells that straddle two or three
// of his hexagons carry the names of all of them ("Wet Forest/Rain Forest").

#include <array>

#include "core/tables.h"

namespace orvalis {

inline constexpr double kHoldridgePetPerDegree = 59.83;  // mm of potential evapotranspiration per degree C

// Whether the lowest absolute minimum matters for a region: the frost line
// splits the belt between 12 and 24 degrees C of biotemperature.
enum class HoldridgeFrost { Any, Frost, FrostFree };

struct HoldridgeRegion {
  double biotempAbove;  // AVGBIOTEMP above this, degrees C
  HoldridgeFrost frost;
  ClassText region;
  ClassText belt;
};

// The first row that holds decides.
inline constexpr std::array<HoldridgeRegion, 7> kHoldridgeRegions{{
    {24.0, HoldridgeFrost::Any, "Tropical", "Does not apply"},
    {12.0, HoldridgeFrost::Frost, "Subtropical", "Premontane"},
    {12.0, HoldridgeFrost::FrostFree, "Warm Temperate", "Lower Montane"},
    {6.0, HoldridgeFrost::Any, "Cool Temperate", "Montane"},
    {3.0, HoldridgeFrost::Any, "Boreal", "Subalpine"},
    {1.5, HoldridgeFrost::Any, "Subpolar", "Alpine"},
    {kNoLowerBound, HoldridgeFrost::Any, "Polar", "Nival"},
}};
static_assert(kHoldridgeRegions.back().region == "Polar");  // the list is complete

struct HoldridgeProvince {
  double ratioAbove;  // PEMPRRAT above this
  ClassText province;
};

// The bounds halve from row to row; the first row that holds decides.
inline constexpr std::array<HoldridgeProvince, 13> kHoldridgeProvinces{{
    {64.0, "Parched"},
    {32.0, "Semiparched"},
    {16.0, "Superarid"},
    {8.0, "Perarid"},
    {4.0, "Arid"},
    {2.0, "Semiarid"},
    {1.0, "Subhumid"},
    {0.5, "Humid"},
    {0.25, "Perhumid"},
    {0.125, "Superhumid"},
    {0.0625, "Semisaturated"},
    {0.03125, "Subsaturated"},
    {kNoLowerBound, "Saturated"},
}};
static_assert(kHoldridgeProvinces.back().province == "Saturated");  // the list is complete

struct HoldridgeRegionVegetation {
  ClassText region;
  ClassText vegetation;
};

// One province of one precipitation band. A row with an empty province holds
// the band's vegetation for every province that has no row of its own.
struct HoldridgeVegetation {
  double precipUpTo;  // upper bound of the band, mm, itself included
  ClassText province;
  std::array<HoldridgeRegionVegetation, 3> byRegion;  // unused places have an empty region
  ClassText otherRegion;
};

// The superhumid cells of the bands from 500 to 8000 mm that the published
// tables leave without a name for some regions are filled from the cells
// around them:
// - Subtropical 4000-8000 mm is the frost-bearing twin of Warm Temperate
//   4000-8000 mm, Holdridge's subtropical rain forest: "Rain Forest", as every
//   other province of that belt has the same vegetation for both regions.
// - Every other open cell is the wettest corner of a wet forest, between that
//   wet forest, the rain forest of the next wetter band and the rain forest
//   (or rain tundra) of the next cooler region: it takes the transitional
//   name that the band gives its other wet provinces ("Wet Forest/Rain
//   Forest/Rain Tundra" from 500 to 1000 mm, "Wet Forest/Rain Forest" above).
//   These are Boreal 500-1000 mm, Cool Temperate 1000-2000 mm, Subtropical and
//   Warm Temperate 2000-4000 mm and Tropical 4000-8000 mm, the only open
//   combinations that a ratio of 59.83 biotemperature / precipitation allows.
// One row per province of a band, as the published chart reads.
// clang-format off
inline constexpr std::array<HoldridgeVegetation, 49> kHoldridgeVegetation{{
    // Band up to 125 mm.
    {125, "Parched", {}, "Desert"},
    {125, "Semiparched", {}, "Desert"},
    {125, "Superarid", {}, "Desert"},
    {125, "Perarid", {{{"Subtropical", "Desert"}, {"Warm Temperate", "Desert"}, {"Cool Temperate", "Desert"}}},
     "Desert/Desert Bush"},
    {125, "Arid", {{{"Cool Temperate", "Desert"}, {"Boreal", "Desert"}}}, "Desert/Desert Bush"},
    {125, "Semiarid", {{{"Boreal", "Desert"}, {"Subpolar", "Desert"}}}, "Desert/Desert Bush"},
    {125, "Subhumid", {{{"Subpolar", "Dry Tundra"}, {"Polar", "Dry Tundra/No Vegetation"}}},
     "Dry Tundra/Desert/Desert Bush"},
    {125, "Humid", {{{"Polar", "No Vegetation"}}}, "Dry Tundra/Moist Tundra/No Vegetation"},
    {125, "", {}, "No Vegetation"},
    // Band above 125 up to 250 mm.
    {250, "Superarid", {}, "Desert/Desert Bush"},
    {250, "Perarid", {{{"Tropical", "Desert Bush"}}}, "Desert/Desert Bush"},
    {250, "Arid",
     {{{"Subtropical", "Desert Bush"}, {"Warm Temperate", "Desert Bush"}, {"Cool Temperate", "Desert/Desert Bush"}}},
     "Desert Bush/Thorn Woodland"},
    {250, "Semiarid", {{{"Cool Temperate", "Desert Bush"}, {"Boreal", "Desert/Desert Bush/Dry Bush"}}},
     "Desert Bush/Thorn Steppe"},
    {250, "Subhumid", {{{"Boreal", "Dry Bush"}, {"Subpolar", "Dry Bush/Dry Tundra/Moist Tundra"}}},
     "Desert Bush/Steppe/Dry Bush"},
    {250, "Humid", {{{"Subpolar", "Moist Tundra"}, {"Polar", "Moist Tundra/No Vegetation"}}},
     "Dry Bush/Moist Forest/Moist Tundra"},
    {250, "Perhumid", {{{"Polar", "No Vegetation"}}}, "Moist Tundra/Wet Tundra/No Vegetation"},
    {250, "", {}, "No Vegetation"},
    // Band above 250 up to 500 mm.
    {500, "Perarid", {}, "Desert Bush/Thorn Woodland"},
    {500, "Arid", {{{"Tropical", "Thorn Woodland"}}}, "Thorn Woodland/Desert Bush"},
    {500, "Semiarid",
     {{{"Subtropical", "Thorn Woodland"},
       {"Warm Temperate", "Thorn Steppe"},
       {"Cool Temperate", "Thorn Steppe/Desert Bush/Steppe"}}},
     "Thorn Woodland/Very Dry Forest/Thorn Woodland"},
    {500, "Subhumid", {{{"Cool Temperate", "Steppe"}, {"Boreal", "Steppe/Dry Bush/Moist Forest"}}},
     "Thorn Steppe/Dry Forest/Steppe"},
    {500, "Humid", {{{"Boreal", "Moist Forest"}, {"Subpolar", "Moist Forest/Moist Tundra/Wet Tundra"}}},
     "Steppe/Moist Forest"},
    {500, "Perhumid", {{{"Subpolar", "Wet Tundra"}, {"Polar", "Wet Tundra/No Vegetation"}}},
     "Moist Forest/Wet Forest/Wet Tundra"},
    {500, "Superhumid", {{{"Polar", "No Vegetation"}}}, "Wet Tundra/Rain Tundra/No Vegetation"},
    {500, "", {}, "No Vegetation"},
    // Band above 500 up to 1000 mm.
    {1000, "Arid", {}, "Thorn Woodland/Very Dry Forest"},
    {1000, "Semiarid", {{{"Tropical", "Very Dry Forest"}}}, "Very Dry Forest/Thorn Woodland/Dry Forest"},
    {1000, "Subhumid",
     {{{"Subtropical", "Dry Forest"}, {"Warm Temperate", "Dry Forest"}, {"Cool Temperate", "Dry Forest/Moist Forest"}}},
     "Very Dry Forest/Dry Forest"},
    {1000, "Humid", {{{"Cool Temperate", "Moist Forest"}, {"Boreal", "Moist Forest/Wet Forest"}}},
     "Dry Forest/Moist Forest"},
    {1000, "Perhumid", {{{"Boreal", "Wet Forest"}, {"Subpolar", "Wet Forest/Wet Tundra/Rain Tundra"}}},
     "Moist Forest/Wet Forest"},
    {1000, "Superhumid", {{{"Subpolar", "Rain Tundra"}, {"Polar", "Rain Tundra/No Vegetation"}}},
     "Wet Forest/Rain Forest/Rain Tundra"},  // open cell: Boreal
    {1000, "", {}, "Wet Forest/Rain Forest/Rain Tundra"},
    // Band above 1000 up to 2000 mm.
    {2000, "Semiarid", {}, "Very Dry Forest/Dry Forest"},
    {2000, "Subhumid", {{{"Tropical", "Dry Forest"}}}, "Dry Forest/Moist Forest"},
    {2000, "Humid",
     {{{"Subtropical", "Moist Forest"},
       {"Warm Temperate", "Moist Forest"},
       {"Cool Temperate", "Moist Forest/Wet Forest"}}},
     "Dry Forest/Moist Forest"},
    {2000, "Perhumid", {{{"Cool Temperate", "Wet Forest"}, {"Boreal", "Wet Forest/Rain Forest"}}},
     "Moist Forest/Wet Forest"},
    {2000, "Superhumid", {{{"Boreal", "Rain Forest"}, {"Subpolar", "Rain Forest/Rain Tundra"}}},
     "Wet Forest/Rain Forest"},  // open cell: Cool Temperate
    {2000, "", {}, "Wet Forest/Rain Forest"},
    // Band above 2000 up to 4000 mm.
    {4000, "Subhumid", {}, "Dry Forest/Moist Forest"},
    {4000, "Humid", {{{"Tropical", "Moist Forest"}}}, "Moist Forest/Wet Forest"},
    {4000, "Perhumid",
     {{{"Subtropical", "Wet Forest"}, {"Warm Temperate", "Wet Forest"}, {"Cool Temperate", "Wet Forest/Rain Forest"}}},
     "Moist Forest/Wet Forest"},
    {4000, "Superhumid", {{{"Cool Temperate", "Rain Forest"}, {"Boreal", "Rain Forest"}}},
     "Wet Forest/Rain Forest"},  // open cells: Subtropical, Warm Temperate
    {4000, "", {}, "Wet Forest/Rain Forest"},
    // Band above 4000 up to 8000 mm.
    {8000, "Humid", {}, "Moist Forest/Wet Forest"},
    {8000, "Perhumid", {{{"Tropical", "Wet Forest"}}}, "Wet Forest/Rain Forest"},
    {8000, "Superhumid",
     {{{"Warm Temperate", "Rain Forest"}, {"Cool Temperate", "Rain Forest"}, {"Subtropical", "Rain Forest"}}},
     "Wet Forest/Rain Forest"},  // open cells: Subtropical (named here), Tropical
    {8000, "", {}, "Wet Forest/Rain Forest"},
    // Band above 8000 mm.
    {kNoUpperBound, "Perhumid", {}, "Wet Forest/Rain Forest"},
    {kNoUpperBound, "", {}, "Rain Forest"},
}};
// clang-format on
// Every row is filled (a short list would leave value-initialised rows at the
// end) and every band ends with its row for any other province.
static_assert(kHoldridgeVegetation.back().precipUpTo == kNoUpperBound && kHoldridgeVegetation.back().province.empty() &&
              !kHoldridgeVegetation.back().otherRegion.empty());

}  // namespace orvalis
