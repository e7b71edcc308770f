#include <gtest/gtest.h>

#include <string>

#include "models/mather_yoshioka_stephenson.h"
#include "run/state.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using test::crlf;
using test::readFile;
using test::TempDir;

// Bands of potential evapotranspiration include their lower bound; every test
// on the moisture index is a strict "greater than".
TEST(MatherYoshiokaType, BandsAndMoistureTestsAtTheirBounds) {
  struct Row {
    double pe, im;
    const char* type;
  };
  const Row rows[] = {
      {399.99, 200, "Tundra"},
      {400, 10.01, "Spruce/Coniferous (Canada)"},
      {400, 10, "Yellow Pine"},
      {549.99, -49.99, "Yellow Pine"},
      {400, -50, "SageBrush"},
      {550, 10.01, "Birch, Maple/Hardwoods (Canada)"},
      {550, -50, "SageBrush"},
      {600, 10.01, "Birch, Maple/Hardwoods (Canada)"},
      {600, 10, "Tall Grass"},
      {600, -25, "Short Grass"},
      {600, -45, "Bunch Grass"},
      {600, -50, "SageBrush"},
      {650, 50.01, "Douglas Fir"},
      {650, 50, "Oak - Chestnut/Douglas Fir/Redwood"},
      {650, 35, "Oak - Hickory/Douglas Fir"},
      {650, 20, "Tall Grass"},
      {650, -50, "SageBrush"},
      {700, -50, "Bunch Grass"},  // the bunch-grass limit moves to -65 here
      {799.99, -65, "SageBrush"},
      {800, 70.01, "Outside calibration range"},
      {800, 70, "Oak - Chestnut"},
      {800, 40, "Oak - Hickory/Oak-Pine"},
      {800, 20, "Tall Grass"},
      {800, -25, "Desert Savanna"},
      {800, -45, "Bunch Grass"},
      {800, -60, "Desert Grass"},
      {800, -75, "Creosote Bush"},
      {900, 60.01, "Outside calibration range"},
      {900, 60, "Oak-Pine/Loblolly Pine"},
      {900, 20, "Tall Grass"},
      {900, -55, "Creosote Bush/Desert Grass/Bunch Grass"},
      {900, -75, "Creosote Bush"},
      {1000, 60, "Loblolly Pine"},
      {1000, 15, "Tall Grass"},
      {1000, -55, "Creosote Bush"},
      {1100, 15.01, "Outside calibration range"},
      {1100, -25, "Desert Savanna"},
      {1199.99, -55, "Creosote Bush"},
      {1200, 15.01, "Tropical Rain Forest"},
      {1200, 15, "Tall Grass"},
      {1299.99, -55, "Creosote Bush"},
      {1300, 15.01, "Tropical Rain Forest"},
      {1300, 15, " Outside calibration range"},  // with its leading blank
  };
  for (const Row& r : rows) EXPECT_EQ(mather_yoshioka::Type(r.pe, r.im), r.type) << "PE " << r.pe << " Im " << r.im;
}

TEST(MatherYoshiokaSection, IsExactAndWritesNoProgress) {
  TempDir dir;
  const MatherYoshiokaInput in{2450.4, 1787.7, 37.07};
  const MatherYoshiokaResult s = MatherYoshioka(in);
  EXPECT_EQ(test::section(WriteMatherYoshioka, in, s),
            test::golden("sections/tropical_rain_forest.mather_yoshioka.out"));
  EXPECT_EQ(s.MYVEGTYPE, "Tropical Rain Forest");
  EXPECT_TRUE(test::progressLines(LogMatherYoshioka, "Site", in, s).empty());
}

}  // namespace
}  // namespace orvalis
