#include "models/lieth_whittaker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/state.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using test::readFile;
using test::TempDir;

TEST(LiethWhittakerTable, BandsAndRowsIncludeTheirLowerBoundOnly) {
  const struct {
    double temp, precip;
    const char* vegetation;
  } rows[] = {
      // Below -7 degrees: tundra whatever the precipitation.
      {-7.1, 5000, "Tundra, etc."},
      {-20, 0, "Tundra, etc."},
      // -7 itself belongs to the band from -7 to below -5.
      {-7, 199, "Tundra, etc."},
      {-7, 200, "Taiga/Shrubland"},
      {-7, 900, "Tundra, etc."},
      {-7, 999.9, "Tundra, etc."},
      {-7, 1000, "Outside calibration range"},
      {-5.1, 400, "Taiga/Woodland"},
      {-5, 400, "Taiga/Woodland"},  // band -5 to below 0: 400 is in the row below 500
      {-5, 399, "Taiga/Shrubland"},
      {-0.1, 1799, "Tundra, etc."},
      {-0.1, 1800, "Outside calibration range"},
      {0, 350, "Taiga Shrubland/Grassland"},
      {2.9, 1599, "Taiga"},
      {3, 1599, "Temperate Forest"},
      {3, 2000, "Outside calibration range"},
      {5, 350, "Tundra, etc."},
      {6, 300, "Tundra, etc."},
      {7.5, 424, "Tundra, etc."},
      {7.5, 425, "Temperate Shrubland/Grassland"},
      {9.9, 2499, "Temperate Rainforest"},
      {10, 300, "Semi-desert/Desert"},
      {12, 300, "Semi-desert/Desert"},
      {13.9, 1300, "Temperate Forest/Grassland"},
      {14, 1300, "Temperate Woodland/Grassland"},
      {17.9, 3199, "Temperate Rainforest"},
      {17.9, 3200, "Outside calibration range"},
      // 18 itself belongs to the warmest band.
      {18, 499, "Semi-desert/Desert"},
      {18, 500, "Tropical Thorn-Scrub/Savanna"},
      {18, 1499, "Tropical Seasonal Forest/Savanna"},
      {25, 2599, "Tropical Seasonal Forest"},
      {25, 2600, "Tropical Rainforest"},
      {25, 3199, "Tropical Rainforest"},
      {25, 3200, "Outside calibration range"},
      {35, 0, "Semi-desert/Desert"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(LiethWhittaker({r.temp, r.precip}).LWVEGTYPE, r.vegetation) << r.temp << " " << r.precip;
}

TEST(LiethWhittaker, ReportShowsRoundedFiguresWhileTheExactOnesDecide) {
  // 9.6 degrees is shown as 10 but looked up in the band from 7.5 to below 10.
  TempDir dir;
  const LiethWhittakerInput in{9.6, 1234.56};
  const LiethWhittakerResult r = LiethWhittaker(in);
  EXPECT_EQ(test::section(WriteLiethWhittaker, in, r), test::golden("sections/cool_hills.lieth_whittaker.out"));
  const std::vector<std::string> progress{" ",
                                          "Saving input parameters for Lieth-Whittaker model for site:", "Cool Hills."};
  EXPECT_EQ(test::progressLines(LogLiethWhittaker, "Cool Hills", in, r), progress);
  EXPECT_EQ(LiethWhittaker({9.6, 99999}).LWVEGTYPE, "Outside calibration range");
}

}  // namespace
}  // namespace orvalis
