#pragma once
// Decision table of the BIOME model: the potential natural vegetation from the
// mean temperature of the coldest month (Tc), of the warmest month (Tw), the
// growing degree days above 5 and 0 degrees and the Priestley-Taylor
// coefficient alpha (the ratio of actual to potential evapotranspiration).
// Source: I. C. Prentice, W. Cramer, S. P. Harrison, R. Leemans, R. A.
// Monserud and A. M. Solomon (1992), A global biome model based on plant
// physiology and dominance, soil properties and climate, Journal of
// Biogeography 19, 117-134.
//
// Every test is a strict "greater than". The coldest-month band is chosen
// first, then the first alpha row whose bound alpha exceeds, then the first
// test of that row's chain that holds; the chain's last entry applies when
// none holds.

#include <array>

#include "core/tables.h"

namespace orvalis {

enum class BiomeVar { Tw, GDD5, GDD0 };

struct BiomeTest {
  BiomeVar var;
  double above;
  ClassText biome;
};

// A chain of up to four tests and the biome that applies when none holds.
struct BiomeChain {
  std::array<BiomeTest, 4> tests;
  int count;
  ClassText otherwise;
};

struct BiomeRow {
  double alphaAbove;  // -infinity for the row that takes every remaining alpha
  BiomeChain chain;
};

struct BiomeBand {
  double tcAbove;  // the band holds tcAbove < Tc <= the bound of the band above
  std::array<BiomeRow, 6> rows;
  int rowCount;
};

namespace biome {

inline constexpr double kAny = kNoLowerBound;

constexpr BiomeChain only(ClassText biome) { return {{}, 0, biome}; }
constexpr BiomeChain warmElse(ClassText warm, ClassText otherwise) {
  return {{{{BiomeVar::Tw, 22.0, warm}}}, 1, otherwise};
}

// Grassland pattern: warm or cool grass/shrub, tundra or polar desert.
inline constexpr BiomeChain kGrass{{{{BiomeVar::Tw, 22.0, "Warm grass/shrub"},
                                     {BiomeVar::GDD5, 500.0, "Cool grass/shrub"},
                                     {BiomeVar::GDD0, 100.0, "Tundra"}}},
                                   3,
                                   "Ice/polar desert"};
// Semi-desert pattern.
inline constexpr BiomeChain kSemi{
    {{{BiomeVar::Tw, 22.0, "Warm grass/shrub"}, {BiomeVar::GDD0, 100.0, "Semidesert"}}}, 2, "Ice/polar desert"};
// Desert pattern.
inline constexpr BiomeChain kDesert{
    {{{BiomeVar::Tw, 22.0, "Hot desert"}, {BiomeVar::GDD0, 100.0, "Semidesert"}}}, 2, "Ice/polar desert"};

// Forest chains of the cold bands, by how much summer warmth each tree type needs.
inline constexpr BiomeChain kDeciduousTemperate{{{{BiomeVar::GDD5, 1200.0, "Temperate deciduous forest"},
                                                  {BiomeVar::GDD5, 900.0, "Cold mixed forest"},
                                                  {BiomeVar::GDD5, 350.0, "Cold deciduous forest"},
                                                  {BiomeVar::GDD0, 100.0, "Tundra"}}},
                                                4,
                                                "Ice/polar desert"};
inline constexpr BiomeChain kConiferCool{{{{BiomeVar::GDD5, 1200.0, "Cool mixed forest"},
                                           {BiomeVar::GDD5, 900.0, "Cool conifer forest"},
                                           {BiomeVar::GDD5, 350.0, "Taiga"},
                                           {BiomeVar::GDD0, 100.0, "Tundra"}}},
                                         4,
                                         "Ice/polar desert"};
inline constexpr BiomeChain kConiferCold{{{{BiomeVar::GDD5, 900.0, "Cool conifer forest"},
                                           {BiomeVar::GDD5, 350.0, "Taiga"},
                                           {BiomeVar::GDD0, 100.0, "Tundra"}}},
                                         3,
                                         "Ice/polar desert"};
inline constexpr BiomeChain kDeciduousCold{{{{BiomeVar::GDD5, 900.0, "Cold mixed forest"},
                                             {BiomeVar::GDD5, 350.0, "Cold deciduous forest"},
                                             {BiomeVar::GDD0, 100.0, "Tundra"}}},
                                           3,
                                           "Ice/polar desert"};
inline constexpr BiomeChain kTaiga{
    {{{BiomeVar::GDD5, 350.0, "Taiga"}, {BiomeVar::GDD0, 100.0, "Tundra"}}}, 2, "Ice/polar desert"};
inline constexpr BiomeChain kDeciduousBoreal{
    {{{BiomeVar::GDD5, 350.0, "Cold deciduous forest"}, {BiomeVar::GDD0, 100.0, "Tundra"}}}, 2, "Ice/polar desert"};
// The grassland row of the coldest band names its cool grassland "Cold".
inline constexpr BiomeChain kGrassPolar{{{{BiomeVar::Tw, 22.0, "Warm grass/shrub"},
                                          {BiomeVar::GDD5, 500.0, "Cold grass/shrub"},
                                          {BiomeVar::GDD0, 100.0, "Tundra"}}},
                                        3,
                                        "Ice/polar desert"};

}  // namespace biome

inline constexpr std::array<BiomeBand, 7> kBiomeBands{{
    {15.5,
     {{{0.95, biome::only("Tropical rain forest")},
       {0.8, biome::only("Tropical seasonal forest")},
       {0.45, biome::only("Tropical dry forest/savanna")},
       {0.28, biome::only("Xerophytic woods/scrub")},
       {0.18, biome::warmElse("Warm grass/shrub", "Semidesert")},
       {biome::kAny, biome::warmElse("Hot desert", "Semidesert")}}},
     6},
    {5.0,
     {{{0.65, biome::only("Broad-leaved evergreen/warm mixed forest")},
       {0.28, biome::only("Xerophytic woods/scrub")},
       {0.18, biome::warmElse("Warm grass/shrub", "Semidesert")},
       {biome::kAny, biome::warmElse("Hot desert", "Semidesert")}}},
     4},
    {-2.0,
     {{{0.65, biome::kDeciduousTemperate}, {0.28, biome::kGrass}, {0.18, biome::kSemi}, {biome::kAny, biome::kDesert}}},
     4},
    {-15.0,
     {{{0.75, biome::kConiferCool},
       {0.65, biome::kDeciduousTemperate},
       {0.28, biome::kGrass},
       {0.18, biome::kSemi},
       {biome::kAny, biome::kDesert}}},
     5},
    {-19.0,
     {{{0.75, biome::kConiferCold},
       {0.65, biome::kDeciduousCold},
       {0.28, biome::kGrass},
       {0.18, biome::kSemi},
       {biome::kAny, biome::kDesert}}},
     5},
    {-35.0,
     {{{0.75, biome::kTaiga},
       {0.65, biome::kDeciduousBoreal},
       {0.28, biome::kGrass},
       {0.18, biome::kSemi},
       {biome::kAny, biome::kDesert}}},
     5},
    {biome::kAny,
     {{{0.65, biome::kDeciduousBoreal},
       {0.28, biome::kGrassPolar},
       {0.18, biome::kSemi},
       {biome::kAny, biome::kDesert}}},
     4},
}};
static_assert(kBiomeBands.size() == 7);

}  // namespace orvalis
