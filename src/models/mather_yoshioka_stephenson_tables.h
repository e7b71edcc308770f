#pragma once
// Class tables of two vegetation classifications on the Thornthwaite water
// balance. Sources: J. R. Mather and G. A. Yoshioka (1968), The role of
// climate in the distribution of vegetation, Annals of the Association of
// American Geographers 58, 29-41 (potential evapotranspiration against the
// Thornthwaite and Mather moisture index); N. L. Stephenson (1990), Climatic
// control of vegetation distribution: the role of the water balance, The
// American Naturalist 135, 649-670 (actual evapotranspiration against the
// annual water deficit).

#include <array>

#include "core/tables.h"

namespace orvalis {

struct VegetationTest {
  double bound;
  ClassText type;
};

// Mather-Yoshioka: a band of potential evapotranspiration holds
// peFrom <= PE < the next band's peFrom; within it the first test with
// Im > bound gives the type, else the band's last type.
struct MatherYoshiokaBand {
  double peFrom;
  std::array<VegetationTest, 7> tests;
  int count;
  ClassText otherwise;
};

inline constexpr std::array<MatherYoshiokaBand, 12> kMatherYoshiokaBands{{
    {kNoLowerBound, {}, 0, "Tundra"},
    {400.0, {{{10.0, "Spruce/Coniferous (Canada)"}, {-50.0, "Yellow Pine"}}}, 2, "SageBrush"},
    {550.0, {{{10.0, "Birch, Maple/Hardwoods (Canada)"}, {-50.0, "Yellow Pine"}}}, 2, "SageBrush"},
    {600.0,
     {{{10.0, "Birch, Maple/Hardwoods (Canada)"},
       {-25.0, "Tall Grass"},
       {-45.0, "Short Grass"},
       {-50.0, "Bunch Grass"}}},
     4,
     "SageBrush"},
    {650.0,
     {{{50.0, "Douglas Fir"},
       {35.0, "Oak - Chestnut/Douglas Fir/Redwood"},
       {20.0, "Oak - Hickory/Douglas Fir"},
       {-25.0, "Tall Grass"},
       {-45.0, "Short Grass"},
       {-50.0, "Bunch Grass"}}},
     6,
     "SageBrush"},
    {700.0,
     {{{50.0, "Douglas Fir"},
       {35.0, "Oak - Chestnut/Douglas Fir/Redwood"},
       {20.0, "Oak - Hickory/Douglas Fir"},
       {-25.0, "Tall Grass"},
       {-45.0, "Short Grass"},
       {-65.0, "Bunch Grass"}}},
     6,
     "SageBrush"},
    {800.0,
     {{{70.0, "Outside calibration range"},
       {40.0, "Oak - Chestnut"},
       {20.0, "Oak - Hickory/Oak-Pine"},
       {-25.0, "Tall Grass"},
       {-45.0, "Desert Savanna"},
       {-60.0, "Bunch Grass"},
       {-75.0, "Desert Grass"}}},
     7,
     "Creosote Bush"},
    {900.0,
     {{{60.0, "Outside calibration range"},
       {20.0, "Oak-Pine/Loblolly Pine"},
       {-25.0, "Tall Grass"},
       {-55.0, "Desert Savanna"},
       {-75.0, "Creosote Bush/Desert Grass/Bunch Grass"}}},
     5,
     "Creosote Bush"},
    {1000.0,
     {{{60.0, "Outside calibration range"}, {15.0, "Loblolly Pine"}, {-25.0, "Tall Grass"}, {-55.0, "Desert Savanna"}}},
     4,
     "Creosote Bush"},
    {1100.0,
     {{{15.0, "Outside calibration range"}, {-25.0, "Tall Grass"}, {-55.0, "Desert Savanna"}}},
     3,
     "Creosote Bush"},
    {1200.0, {{{15.0, "Tropical Rain Forest"}, {-25.0, "Tall Grass"}, {-55.0, "Desert Savanna"}}}, 3, "Creosote Bush"},
    // the text of this band's last entry begins with a blank
    {1300.0, {{{15.0, "Tropical Rain Forest"}}}, 1, " Outside calibration range"},
}};
static_assert(kMatherYoshiokaBands.size() == 12);

// Stephenson: a band of actual evapotranspiration holds
// aetAbove < AET <= the band above's aetAbove; within it the first test with
// D < bound gives the type, else the band's last type.
struct StephensonBand {
  double aetAbove;
  std::array<VegetationTest, 5> tests;
  int count;
  ClassText otherwise;
};

inline constexpr std::array<StephensonBand, 7> kStephensonBands{{
    {1000.0, {{{500.0, "Southern Mixed Coniferous and Deciduous Forest"}}}, 1, "Outside calibration range"},
    {600.0, {{{500.0, "Deciduous Forest"}}}, 1, "Outside calibration range"},
    {500.0,
     {{{250.0, "Coniferous Forest"},
       {500.0, "Coniferous Forest/Tallgrass Prairie"},
       {1100.0, "Tallgrass Prairie"},
       {1500.0, "Shortgrass Prairie"}}},
     4,
     "Outside calibration range"},
    {400.0,
     {{{250.0, "Coniferous Forest"},
       {500.0, "Coniferous Forest/Tallgrass Prairie"},
       {1100.0, "Tallgrass Prairie/Shortgrass Prairie"},
       {1500.0, "Shortgrass Prairie"}}},
     4,
     "Outside calibration range"},
    {250.0,
     {{{250.0, "Coniferous Forest"},
       {500.0, "Coniferous Forest/Tallgrass Prairie/Shortgrass Prairie"},
       {600.0, "Shortgrass Prairie"},
       {1500.0, "Shortgrass Prairie/Shrub (Cold Desert)"},
       {2000.0, "Shrub"}}},
     5,
     "Outside calibration range"},
    {75.0, {{{500.0, "Tundra"}, {1500.0, "Shrub (Cold Desert)"}, {2000.0, "Shrub"}}}, 3, "Shrub (Warm Desert)"},
    {kNoLowerBound, {{{500.0, "Tundra"}}}, 1, "Outside calibration range"},
}};
static_assert(kStephensonBands.size() == 7);

}  // namespace orvalis
