// The geometry of the reference charts against the models: class boundaries
// fall exactly on the tables' thresholds, every class of a table in the
// plotted range shows up, a label sits in its own class, and the Holdridge
// cells tile the triangle with the scheme's hexagons.

#include "refcharts/regions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "models/lieth_whittaker.h"
#include "models/lieth_whittaker_tables.h"
#include "models/mather_yoshioka_stephenson.h"
#include "models/mather_yoshioka_stephenson_tables.h"

namespace orvalis::refcharts {
namespace {

Axis LiethWhittakerTemp(int steps) {
  Axis a{-15, 32, false, {}, steps};
  for (const auto& r : kLiethWhittaker)
    if (std::isfinite(r.tempBelow)) a.breaks.push_back(r.tempBelow);
  return a;
}
Axis LiethWhittakerPrecip(int steps) {
  Axis a{0, 4500, false, {}, steps};
  for (const auto& r : kLiethWhittaker)
    if (std::isfinite(r.precipBelow)) a.breaks.push_back(r.precipBelow);
  return a;
}
std::string LiethWhittakerAt(double t, double p) { return std::string(LiethWhittaker({t, p}).LWVEGTYPE); }

TEST(RegionMap, BoundariesLieOnTheModelsThresholds) {
  // Steps chosen so that no uniform edge meets a threshold by chance.
  const Axis x = LiethWhittakerTemp(47 * 3 + 1), y = LiethWhittakerPrecip(97);
  const RegionMap map = MapRegions(x, y, LiethWhittakerAt);
  const std::set<double> temps(x.breaks.begin(), x.breaks.end()), precips(y.breaks.begin(), y.breaks.end());
  const std::vector<Segment> edges = Boundaries(map);
  ASSERT_FALSE(edges.empty());
  for (const Segment& s : edges) {
    if (s.x1 == s.x2)
      EXPECT_TRUE(temps.count(s.x1)) << "vertical boundary at " << s.x1;
    else
      EXPECT_TRUE(precips.count(s.y1)) << "horizontal boundary at " << s.y1;
  }
  // Both sides of a threshold, as the model answers there.
  EXPECT_EQ(LiethWhittakerAt(2.999, 1000), "Taiga");
  EXPECT_EQ(LiethWhittakerAt(3.0, 1000), "Temperate Forest");
}

TEST(RegionMap, EveryClassInRangeAppearsAndIsLabelledInsideItself) {
  const Axis x = LiethWhittakerTemp(188), y = LiethWhittakerPrecip(180);
  const RegionMap map = MapRegions(x, y, LiethWhittakerAt);
  const std::set<std::string> found(map.names.begin(), map.names.end());
  for (const auto& r : kLiethWhittaker) EXPECT_TRUE(found.count(std::string(r.vegetation))) << r.vegetation;
  EXPECT_TRUE(found.count(std::string(kLiethWhittakerOutside)));

  const std::vector<LabelSpot> spots = LabelSpots(map, x, y, 1.3);
  std::set<int> labelled;
  for (const LabelSpot& s : spots) {
    labelled.insert(s.cls);
    EXPECT_EQ(LiethWhittakerAt(s.x, s.y), map.names[static_cast<std::size_t>(s.cls)]);
    EXPECT_GT(s.width, 0);
    EXPECT_GT(s.height, 0);
  }
  EXPECT_EQ(labelled.size(), map.names.size());
}

TEST(RegionMap, WaterBalanceSchemesShowEveryTypeOfTheirTables) {
  {
    Axis x{300, 1500, false, {}, 120}, y{-100, 100, false, {}, 100};
    for (const auto& b : kMatherYoshiokaBands) {
      if (std::isfinite(b.peFrom)) x.breaks.push_back(b.peFrom);
      for (int i = 0; i < b.count; ++i) y.breaks.push_back(b.tests[static_cast<std::size_t>(i)].bound);
    }
    const RegionMap map =
        MapRegions(x, y, [](double pe, double im) { return std::string(mather_yoshioka::Type(pe, im)); });
    const std::set<std::string> found(map.names.begin(), map.names.end());
    for (const auto& b : kMatherYoshiokaBands) {
      EXPECT_TRUE(found.count(std::string(b.otherwise))) << b.otherwise;
      for (int i = 0; i < b.count; ++i)
        EXPECT_TRUE(found.count(std::string(b.tests[static_cast<std::size_t>(i)].type)));
    }
  }
  {
    Axis x{0, 1300, false, {}, 130}, y{0, 2500, false, {}, 100};
    for (const auto& b : kStephensonBands) {
      if (std::isfinite(b.aetAbove)) x.breaks.push_back(b.aetAbove);
      for (int i = 0; i < b.count; ++i) y.breaks.push_back(b.tests[static_cast<std::size_t>(i)].bound);
    }
    const RegionMap map = MapRegions(x, y, [](double a, double d) { return std::string(stephenson::Type(a, d)); });
    const std::set<std::string> found(map.names.begin(), map.names.end());
    for (const auto& b : kStephensonBands) {
      EXPECT_TRUE(found.count(std::string(b.otherwise))) << b.otherwise;
      for (int i = 0; i < b.count; ++i)
        EXPECT_TRUE(found.count(std::string(b.tests[static_cast<std::size_t>(i)].type)));
    }
  }
}

TEST(RegionMap, LogarithmicAxisAsksAtTheGeometricCentre) {
  const Axis x{1, 100, true, {}, 1}, y{0, 1, false, {}, 1};
  double asked = 0;
  MapRegions(x, y, [&](double xv, double) {
    asked = xv;
    return std::string("one");
  });
  EXPECT_DOUBLE_EQ(asked, 10.0);
  EXPECT_DOUBLE_EQ(Normalised(x, 10.0), 0.5);
}

TEST(Polygons, ClipAreaAndCentre) {
  const std::vector<Octaves> square{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  EXPECT_DOUBLE_EQ(Area(square), 4.0);
  // Keep p + t <= 2: the lower-left triangle.
  const std::vector<Octaves> half = ClipHalfPlane(square, 1, 1, 2);
  EXPECT_DOUBLE_EQ(Area(half), 2.0);
  const Octaves c = Centroid(half);
  EXPECT_NEAR(c.p, 2.0 / 3.0, 1e-12);
  EXPECT_NEAR(c.t, 2.0 / 3.0, 1e-12);
  EXPECT_TRUE(ClipHalfPlane(square, 1, 0, -1).empty());
}

TEST(Holdridge, CellsTileTheTriangle) {
  const HoldridgeFrame frame;
  double total = 0;
  for (const HoldridgeCell& c : HoldridgeCells(frame)) total += Area(c.polygon);
  EXPECT_NEAR(total, Area(HoldridgeOutline(frame)), 1e-9);
}

const HoldridgeCell* CellAt(const std::vector<HoldridgeCell>& cells, double biotemp, double precip) {
  const Octaves o{std::log2(precip), std::log2(biotemp)};
  for (const HoldridgeCell& c : cells) {
    // Inside a convex polygon: on the same side of every edge.
    bool inside = true;
    const std::size_t n = c.polygon.size();
    double sign = 0;
    for (std::size_t k = 0; k < n && inside; ++k) {
      const Octaves& a = c.polygon[k];
      const Octaves& b = c.polygon[(k + 1) % n];
      const double cross = (b.p - a.p) * (o.t - a.t) - (b.t - a.t) * (o.p - a.p);
      if (sign == 0) sign = cross;
      inside = cross * sign >= 0;
    }
    if (inside) return &c;
  }
  return nullptr;
}

TEST(Holdridge, HexagonsAreTheSchemesZonesAndTriangleCellsItsTransitions) {
  const std::vector<HoldridgeCell> cells = HoldridgeCells(HoldridgeFrame{});
  struct Row {
    double biotemp, precip;
    const char* region;
    const char* province;
    const char* vegetation;
    bool hexagon;
  };
  // Hexagon centres lie at the geometric middle of their bands; the
  // transitional triangles at the meeting of three hexagons.
  const Row rows[] = {
      {4.24, 354, "Boreal", "Humid", "Moist Forest", true},
      {2.12, 707, "Subpolar", "Superhumid", "Rain Tundra", true},
      {33.9, 88, "Tropical", "Superarid", "Desert", true},
      {33.9, 11314, "Tropical", "Superhumid", "Rain Forest", true},
      {8.49, 1414, "Cool Temperate", "Perhumid", "Wet Forest", true},
      {2.8, 1100, "Subpolar", "Superhumid", "Rain Forest/Rain Tundra", false},
  };
  for (const Row& r : rows) {
    const HoldridgeCell* c = CellAt(cells, r.biotemp, r.precip);
    ASSERT_NE(c, nullptr) << r.vegetation;
    EXPECT_EQ(c->region, r.region);
    EXPECT_EQ(c->province, r.province);
    EXPECT_EQ(c->vegetation, r.vegetation);
    EXPECT_EQ(c->hexagon, r.hexagon) << r.vegetation << " at " << r.biotemp << ", " << r.precip;
  }
  // Every whole hexagon bears a single name, never a transition's.
  int hexagons = 0;
  for (const HoldridgeCell& c : cells)
    if (c.hexagon) {
      ++hexagons;
      EXPECT_EQ(c.vegetation.find('/'), std::string::npos) << c.vegetation;
    }
  EXPECT_GE(hexagons, 30);
  // The frost line splits only the band between 12 and 24 degrees.
  const HoldridgeCell* warm = CellAt(cells, 17, 354);
  ASSERT_NE(warm, nullptr);
  EXPECT_EQ(warm->region, "Subtropical");
  EXPECT_EQ(warm->regionFrostFree, "Warm Temperate");
  EXPECT_EQ(warm->vegetation, "Thorn Woodland");
  EXPECT_EQ(warm->vegetationFrostFree, "Thorn Steppe");
}

}  // namespace
}  // namespace orvalis::refcharts
