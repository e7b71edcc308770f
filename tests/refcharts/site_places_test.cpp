// A site on the charts: the drawn region under its point carries the class
// that the model gives it, for the example sites (their whole runs) and for
// points inside, on the boundaries of and beyond the drawn range of each
// plane; beyond the range a point sits on the edge with the way out.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "data/input_file.h"
#include "models/holdridge.h"
#include "models/holdridge_tables.h"
#include "models/lieth_whittaker.h"
#include "models/mather_yoshioka_stephenson.h"
#include "refcharts/planes.h"
#include "run/compute_site.h"

namespace orvalis::refcharts {
namespace {

bool Holds(const std::vector<std::string>& classes, const std::string& cls) {
  return std::find(classes.begin(), classes.end(), cls) != classes.end();
}

std::string Trimmed(std::string s) {
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

// The region under a site on a plane, as drawn.
std::vector<std::string> RegionsUnder(const Plane& plane, const RegionMap& map, double x, double y) {
  const SitePlace p = PlaceSite(plane.x, plane.y, x, y);
  return ClassesAt(map, p.x, p.y);
}

// The holdridge life zones drawn under a site, with or without frost.
std::vector<std::string> LifeZonesUnder(const std::vector<HoldridgeCell>& cells, double precip, double biotemp,
                                        bool frost) {
  const TrianglePlace place = PlaceInTriangle(HoldridgeFrame{}, precip, biotemp);
  std::vector<std::string> out;
  for (const HoldridgeCell* c : CellsAt(cells, place.at)) out.push_back(frost ? c->vegetation : c->vegetationFrostFree);
  return out;
}

struct ExampleSite {
  const char* file;
  bool koeppenDry;  // a B climate by the modified method
};

SiteOnCharts RunExample(const std::string& file) {
  SiteRecord site;
  DataFlags flags;
  ImportData numbers{};
  ReadInputDataFile(std::string(ORVALIS_EXAMPLES_DIR) + "/" + file, site, flags, numbers);
  return SiteOnChartsOf(ComputeSite(site, flags, kAllModels), site.SITENAME);
}

TEST(SiteOnTheCharts, ExampleSitesLandInTheRegionsOfTheirReportedClasses) {
  const Plane budyko = BudykoOriginalPlane(), lieth = LiethWhittakerPlane(), my = MatherYoshiokaPlane(),
              steph = StephensonPlane();
  const RegionMap budykoMap = MapRegions(budyko.x, budyko.y, budyko.classify);
  const RegionMap liethMap = MapRegions(lieth.x, lieth.y, lieth.classify);
  const RegionMap myMap = MapRegions(my.x, my.y, my.classify);
  const RegionMap stephMap = MapRegions(steph.x, steph.y, steph.classify);
  const std::vector<HoldridgeCell> cells = HoldridgeCells(HoldridgeFrame{});

  const ExampleSite sites[] = {{"vienna.dat", false},  {"manaus.dat", false},   {"cairo.dat", true},
                               {"capetown.dat", true}, {"fairbanks.dat", true}, {"pontianak.dat", false}};
  std::vector<std::string> lifeZones, liethTypes, dry;
  for (const ExampleSite& e : sites) {
    SCOPED_TRACE(e.file);
    const SiteOnCharts s = RunExample(e.file);
    ASSERT_TRUE(s.budyko && s.holdridge && s.koeppen && s.liethWhittaker && s.waterBalance);
    for (SiteChart c : {SiteChart::Holdridge, SiteChart::LiethWhittaker, SiteChart::Budyko, SiteChart::KoeppenDry,
                        SiteChart::MatherYoshioka, SiteChart::Stephenson})
      EXPECT_TRUE(HasChart(s, c));

    EXPECT_TRUE(Holds(RegionsUnder(budyko, budykoMap, s.drynessIndex, s.netRadiation), s.budykoZone)) << s.budykoZone;
    EXPECT_TRUE(Holds(RegionsUnder(lieth, liethMap, s.meanTemp, s.annualPrecip), s.liethWhittakerType))
        << s.liethWhittakerType;
    EXPECT_TRUE(Holds(RegionsUnder(my, myMap, s.potEvap, s.moistIndex), Trimmed(s.matherYoshioka))) << s.matherYoshioka;
    EXPECT_TRUE(Holds(RegionsUnder(steph, stephMap, s.actEvap, s.deficit), s.stephenson)) << s.stephenson;
    EXPECT_TRUE(Holds(LifeZonesUnder(cells, s.annualPrecip, s.biotemp, s.frost), s.lifeZone)) << s.lifeZone;

    // The dry border chart is drawn for the site's own precipitation regime.
    for (bool original : {true, false}) {
      const Plane koeppen = KoeppenDryPlane(original, s.shares);
      const RegionMap map = MapRegions(koeppen.x, koeppen.y, koeppen.classify);
      const std::string& cls = original ? s.koeppenOriginal : s.koeppenModified;
      ASSERT_FALSE(cls.empty());
      const std::string expected = cls[0] == 'B' ? cls : kKoeppenHumid;
      EXPECT_TRUE(Holds(RegionsUnder(koeppen, map, s.meanTemp, s.annualPrecip / 10.0), expected)) << cls;
    }
    EXPECT_EQ(s.koeppenModified[0] == 'B', e.koeppenDry) << s.koeppenModified;
    lifeZones.push_back(s.lifeZone);
    liethTypes.push_back(s.liethWhittakerType);
  }
  // The sites lie in several regions, not all in one.
  std::sort(lifeZones.begin(), lifeZones.end());
  std::sort(liethTypes.begin(), liethTypes.end());
  EXPECT_GE(std::unique(lifeZones.begin(), lifeZones.end()) - lifeZones.begin(), 4);
  EXPECT_GE(std::unique(liethTypes.begin(), liethTypes.end()) - liethTypes.begin(), 4);
}

TEST(SiteOnTheCharts, PointsOnBoundariesAndBeyondTheRange) {
  struct Case {
    const char* what;
    Plane (*plane)();
    double x, y;
    int regions;  // classes under the point: 1 inside a cell, 2 on a boundary
    int outX, outY;
  };
  const Case cases[] = {
      {"Lieth-Whittaker inside", LiethWhittakerPlane, 10.5, 777, 1, 0, 0},
      {"Lieth-Whittaker on a temperature bound", LiethWhittakerPlane, 3.0, 1000, 2, 0, 0},
      {"Lieth-Whittaker wetter than drawn", LiethWhittakerPlane, 27, 6000, 1, 0, 1},
      {"Lieth-Whittaker colder than drawn", LiethWhittakerPlane, -30, 200, 1, -1, 0},
      {"Budyko on an index bound", BudykoOriginalPlane, 1.0, 80, 2, 0, 0},
      {"Budyko on a radiation bound", BudykoOriginalPlane, 1.5, 70, 2, 0, 0},
      {"Budyko drier than drawn", BudykoOriginalPlane, 12.0, 80, 1, 1, 0},
      {"Mather-Yoshioka above the index range", MatherYoshiokaPlane, 700, 180, 1, 0, 1},
      {"Stephenson with a deficit beyond the range", StephensonPlane, 200, 3200, 1, 0, 1},
      {"Stephenson with no evapotranspiration", StephensonPlane, -5, 100, 1, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Plane plane = c.plane();
    const RegionMap map = MapRegions(plane.x, plane.y, plane.classify);
    const SitePlace p = PlaceSite(plane.x, plane.y, c.x, c.y);
    EXPECT_EQ(p.outX, c.outX);
    EXPECT_EQ(p.outY, c.outY);
    EXPECT_EQ(p.outside(), c.outX != 0 || c.outY != 0);
    // The point stays on the chart: at its value, or on the edge beyond which it lies.
    EXPECT_EQ(p.x, c.outX < 0 ? plane.x.lo : c.outX > 0 ? plane.x.hi : c.x);
    EXPECT_EQ(p.y, c.outY < 0 ? plane.y.lo : c.outY > 0 ? plane.y.hi : c.y);
    const std::vector<std::string> under = ClassesAt(map, p.x, p.y);
    EXPECT_EQ(static_cast<int>(under.size()), c.regions);
    // The model's own answer is one of them; the open bands at the ends of
    // the tables reach beyond the range, so also for points beyond it.
    EXPECT_TRUE(Holds(under, plane.classify(c.x, c.y))) << plane.classify(c.x, c.y);
  }
}

TEST(SiteOnTheCharts, AValueThatIsNoNumberLiesBeyondTheLowEnd) {
  const Axis lin{0, 10, false, {}, 10}, log{1, 100, true, {}, 10};
  EXPECT_EQ(PlaceSite(lin, log, NAN, 0.0).outX, -1);
  EXPECT_EQ(PlaceSite(lin, log, NAN, 0.0).outY, -1);
  EXPECT_EQ(PlaceSite(lin, log, INFINITY, 1e9).outX, 1);
  EXPECT_EQ(PlaceSite(lin, log, INFINITY, 1e9).outY, 1);
  EXPECT_EQ(PlaceSite(lin, log, 10, 1).outX, 0);
}

TEST(SiteOnTheCharts, HoldridgeTriangleInsideOnABoundAndOutside) {
  const std::vector<HoldridgeCell> cells = HoldridgeCells(HoldridgeFrame{});
  struct Case {
    const char* what;
    double precip, biotemp;
    bool frost;
    bool outside;
    int cellsUnder;
  };
  const Case cases[] = {
      {"boreal moist forest", 354, 4.24, true, false, 1},
      {"tropical rain forest", 11314, 33.9, false, false, 1},
      {"on the 12 degree line, with frost", 707, 12.0, true, false, 2},
      {"on a precipitation bound", 500, 4.24, true, false, 2},
      {"polar ice: no month above freezing", 200, 0.0, true, true, 1},
      {"wetter than the triangle", 40000, 20, false, true, 1},
      {"drier than the triangle", 20, 30, false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TrianglePlace place = PlaceInTriangle(HoldridgeFrame{}, c.precip, c.biotemp);
    EXPECT_EQ(place.outside, c.outside);
    const std::vector<const HoldridgeCell*> under = CellsAt(cells, place.at);
    ASSERT_GE(under.size(), 1u);
    if (!c.outside) {
      EXPECT_EQ(static_cast<int>(under.size()), c.cellsUnder);
      // The life zone the model gives lies under the point.
      HoldridgeInput in;
      in.MT.fill(c.biotemp);
      in.PRECIPSUM = c.precip;
      in.MINABSTEMP = c.frost ? -5 : 5;
      const HoldridgeResult r = Holdridge(in);
      EXPECT_TRUE(Holds(LifeZonesUnder(cells, c.precip, r.AVGBIOTEMP, c.frost), std::string(r.HVEGTYPE))) << r.HVEGTYPE;
      EXPECT_DOUBLE_EQ(place.toward.p, 0.0);
      EXPECT_DOUBLE_EQ(place.toward.t, 0.0);
    } else {
      // The direction is a unit vector pointing from the edge to the site.
      EXPECT_NEAR(std::hypot(place.toward.p, place.toward.t), 1.0, 1e-12);
      const double dp = (c.precip > 0 ? std::log2(c.precip) : -64) - place.at.p;
      const double dt = (c.biotemp > 0 ? std::log2(c.biotemp) : -64) - place.at.t;
      EXPECT_GT(place.toward.p * dp + place.toward.t * dt, 0);
    }
  }
}

}  // namespace
}  // namespace orvalis::refcharts
