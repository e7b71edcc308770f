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

// Bands of actual evapotranspiration include their upper bound; every test on
// the deficit is a strict "less than".
TEST(StephensonType, BandsAndDeficitTestsAtTheirBounds) {
  struct Row {
    double aet, deficit;
    const char* type;
  };
  const Row rows[] = {
      {1000.01, 499.99, "Southern Mixed Coniferous and Deciduous Forest"},
      {1000.01, 500, "Outside calibration range"},
      {1000, 499.99, "Deciduous Forest"},
      {1000, 500, "Outside calibration range"},
      {600.01, 0, "Deciduous Forest"},
      {600, 249.99, "Coniferous Forest"},
      {600, 250, "Coniferous Forest/Tallgrass Prairie"},
      {600, 500, "Tallgrass Prairie"},
      {600, 1100, "Shortgrass Prairie"},
      {600, 1500, "Outside calibration range"},
      {500.01, 1099.99, "Tallgrass Prairie"},
      {500, 249.99, "Coniferous Forest"},
      {500, 500, "Tallgrass Prairie/Shortgrass Prairie"},
      {500, 1100, "Shortgrass Prairie"},
      {400.01, 1500, "Outside calibration range"},
      {400, 250, "Coniferous Forest/Tallgrass Prairie/Shortgrass Prairie"},
      {400, 500, "Shortgrass Prairie"},
      {400, 600, "Shortgrass Prairie/Shrub (Cold Desert)"},
      {400, 1500, "Shrub"},
      {250.01, 2000, "Outside calibration range"},
      {250, 499.99, "Tundra"},
      {250, 500, "Shrub (Cold Desert)"},
      {250, 1500, "Shrub"},
      {75.01, 2000, "Shrub (Warm Desert)"},
      {75, 499.99, "Tundra"},
      {75, 500, "Outside calibration range"},
      {0, 0, "Tundra"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(stephenson::Type(r.aet, r.deficit), r.type) << "AET " << r.aet << " D " << r.deficit;
}

TEST(StephensonSection, IsExactAndWritesNoProgress) {
  TempDir dir;
  const StephensonInput in{971.7, 576.0};
  const StephensonResult s = Stephenson(in);
  EXPECT_EQ(test::section(WriteStephenson, in, s), test::golden("sections/outside_calibration.stephenson.out"));
  EXPECT_EQ(s.NSVEGTYPE, "Outside calibration range");
  EXPECT_TRUE(test::progressLines(LogStephenson, "Site", in, s).empty());
}

}  // namespace
}  // namespace orvalis
