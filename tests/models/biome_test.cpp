#include "models/biome.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "run/state.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using test::crlf;
using test::readFile;
using test::TempDir;
using ::testing::ElementsAre;

struct Row {
  double tc, tw, gdd5, gdd0, alpha;
  const char* biome;
};

// Every test of the decision table is a strict "greater than": each bound is
// tried on both sides.
TEST(BiomeType, ColdestMonthBandsIncludeTheirUpperBound) {
  const Row rows[] = {
      {15.51, 28, 6000, 8000, 0.7, "Tropical dry forest/savanna"},
      {15.5, 28, 6000, 8000, 0.7, "Broad-leaved evergreen/warm mixed forest"},
      {5.01, 25, 3000, 4000, 0.7, "Broad-leaved evergreen/warm mixed forest"},
      {5.0, 25, 3000, 4000, 0.7, "Temperate deciduous forest"},
      {-1.99, 20, 1500, 3000, 0.8, "Temperate deciduous forest"},
      {-2.0, 20, 1500, 3000, 0.8, "Cool mixed forest"},
      {-14.99, 20, 1500, 3000, 0.8, "Cool mixed forest"},
      {-15.0, 20, 1500, 3000, 0.8, "Cool conifer forest"},
      {-18.99, 20, 1500, 3000, 0.8, "Cool conifer forest"},
      {-19.0, 20, 1500, 3000, 0.8, "Taiga"},
      {-34.99, 20, 1500, 3000, 0.8, "Taiga"},
      {-35.0, 20, 1500, 3000, 0.8, "Cold deciduous forest"},  // no alpha > 0.75 row there
  };
  for (const Row& r : rows) EXPECT_EQ(biome::Type(r.tc, r.tw, r.gdd5, r.gdd0, r.alpha), r.biome) << "Tc " << r.tc;
}

TEST(BiomeType, AlphaRowsAndTheirPatterns) {
  const Row rows[] = {
      // tropical band: each alpha bound and just above it
      {20, 28, 6000, 8000, 0.9501, "Tropical rain forest"},
      {20, 28, 6000, 8000, 0.95, "Tropical seasonal forest"},
      {20, 28, 6000, 8000, 0.8001, "Tropical seasonal forest"},
      {20, 28, 6000, 8000, 0.8, "Tropical dry forest/savanna"},
      {20, 28, 6000, 8000, 0.4501, "Tropical dry forest/savanna"},
      {20, 28, 6000, 8000, 0.45, "Xerophytic woods/scrub"},
      {20, 28, 6000, 8000, 0.2801, "Xerophytic woods/scrub"},
      {20, 28, 6000, 8000, 0.28, "Warm grass/shrub"},
      {20, 22, 6000, 8000, 0.28, "Semidesert"},
      {20, 28, 6000, 8000, 0.1801, "Warm grass/shrub"},
      {20, 28, 6000, 8000, 0.18, "Hot desert"},
      {20, 22, 6000, 8000, 0.18, "Semidesert"},
      // warm-temperate band
      {10, 25, 3000, 4000, 0.6501, "Broad-leaved evergreen/warm mixed forest"},
      {10, 25, 3000, 4000, 0.65, "Xerophytic woods/scrub"},
      {10, 25, 3000, 4000, 0.2801, "Xerophytic woods/scrub"},
      {10, 25, 3000, 4000, 0.28, "Warm grass/shrub"},
      {10, 25, 3000, 4000, 0.1801, "Warm grass/shrub"},
      {10, 25, 3000, 4000, 0.18, "Hot desert"},
      // the forest rows of the colder bands start above 0.65 and 0.75
      {0, 20, 1500, 2000, 0.6501, "Temperate deciduous forest"},
      {0, 20, 1500, 2000, 0.65, "Cool grass/shrub"},
      {-10, 20, 1500, 2000, 0.7501, "Cool mixed forest"},
      {-25, 20, 400, 2000, 0.7501, "Taiga"},
      {-25, 20, 400, 2000, 0.75, "Cold deciduous forest"},
      {-40, 18, 600, 900, 0.6501, "Cold deciduous forest"},
      {-40, 18, 600, 900, 0.65, "Cold grass/shrub"},
      // grassland pattern: warmth first, then summer heat, then any thaw
      {0, 22.01, 400, 900, 0.5, "Warm grass/shrub"},
      {0, 22, 500.01, 900, 0.5, "Cool grass/shrub"},
      {0, 22, 500, 100.01, 0.5, "Tundra"},
      {0, 22, 500, 100, 0.5, "Ice/polar desert"},
      // semi-desert and desert patterns
      {0, 22, 500, 100.01, 0.25, "Semidesert"},
      {0, 22.01, 500, 900, 0.25, "Warm grass/shrub"},
      {0, 22, 500, 100, 0.25, "Ice/polar desert"},
      {0, 22.01, 500, 900, 0.1, "Hot desert"},
      {0, 22, 500, 100.01, 0.1, "Semidesert"},
      // forest chains by summer heat
      {0, 20, 1200.01, 2000, 0.7, "Temperate deciduous forest"},
      {0, 20, 1200, 2000, 0.7, "Cold mixed forest"},
      {0, 20, 900, 2000, 0.7, "Cold deciduous forest"},
      {0, 20, 350, 2000, 0.7, "Tundra"},
      {-10, 20, 1500, 2000, 0.75, "Temperate deciduous forest"},  // alpha 0.75 is not above 0.75
      {-10, 20, 900, 2000, 0.76, "Taiga"},
      {-17, 20, 900.01, 2000, 0.7, "Cold mixed forest"},
      {-17, 20, 900, 2000, 0.7, "Cold deciduous forest"},
      {-25, 20, 350.01, 2000, 0.7, "Cold deciduous forest"},
      {-25, 20, 350, 100, 0.8, "Ice/polar desert"},
      // the coldest band's grassland is "Cold", not "Cool"
      {-40, 18, 600, 900, 0.5, "Cold grass/shrub"},
      {-40, 18, 400, 900, 0.5, "Tundra"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(biome::Type(r.tc, r.tw, r.gdd5, r.gdd0, r.alpha), r.biome)
        << "Tc " << r.tc << " Tw " << r.tw << " GDD5 " << r.gdd5 << " GDD0 " << r.gdd0 << " alpha " << r.alpha;
}

// A site whose water-balance totals and statistics are set as the water
// balance and the statistics would leave them. Months at exactly 0 and exactly
// 5 degrees add no degree days.
BiomeInput biomeSite(double aet, double pe) {
  return {Monthly{{0, 5, 10, 15, 20, 25, 20, 15, 10, 5, 0, -5}}, -5.0, 25.0, aet, pe};
}

TEST(BiomeSection, IsExactAndAlphaIsOneWhenActualEqualsPotentialEvapotranspiration) {
  TempDir dir;
  const BiomeInput in = biomeSite(600.0, 600.0);
  const BiomeResult r = Biome(in);
  EXPECT_EQ(test::section(WriteBiome, in, r), test::golden("sections/aet_equals_pet.biome.out"));
  EXPECT_EQ(r.PTALPHA, 1.0);
  EXPECT_DOUBLE_EQ(r.GDD5, 2445.0);
  EXPECT_DOUBLE_EQ(r.GDD0, 3810.0);
  EXPECT_THAT(test::progressLines(LogBiome, "Site", in, r), ElementsAre(" ", "Now running BIOME model."));
}

TEST(BiomeSection, ALowerAlphaFallsToTheNextRow) {
  TempDir dir;
  const BiomeInput in = biomeSite(412.4, 631.0);
  const BiomeResult r = Biome(in);
  EXPECT_NE(test::section(WriteBiome, in, r).find("Priestley-Taylor alpha coefficient =            0.65\r\n"),
            std::string::npos);
  EXPECT_EQ(r.BIOMETYPE, "Temperate deciduous forest");
}

}  // namespace
}  // namespace orvalis
