#pragma once
// The charts that place a site by two numbers, as planes of their two axes
// with the model's classification over them, and where a site lands on them
// and on the Holdridge triangle. Both the reference documents and the charts
// of a site draw from these, so the marked point falls in the region that
// the model's own routine gives; no Qt.

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/stats.h"
#include "models/koeppen.h"
#include "refcharts/regions.h"

namespace orvalis::refcharts {

// Bounds of a table as breaks of an axis; an open end is none.
template <class Range, class Field>
std::vector<double> TableBreaks(const Range& rows, Field field) {
  std::vector<double> out;
  for (const auto& r : rows) {
    const double v = field(r);
    if (std::isfinite(v)) out.push_back(v);
  }
  return out;
}

// A plane of two quantities with the model's classes over it.
struct Plane {
  Axis x, y;
  Classifier classify;
};

// Budyko, original classification: the radiative index of dryness against
// the mean net radiation (W m-2).
Plane BudykoOriginalPlane();
// Lieth-Whittaker: mean annual temperature (degrees C) against annual
// precipitation (mm).
Plane LiethWhittakerPlane();
// Koeppen dry border of one method: mean annual temperature (degrees C)
// against annual precipitation (cm), for a year whose precipitation falls
// in the half-years as shares says. The reference document draws the
// evenly distributed year; a site's chart its own.
inline constexpr koeppen::Shares kEvenShares{0.5, 0.5};
inline constexpr const char* kKoeppenHumid = "humid (A, C or D)";
Plane KoeppenDryPlane(bool original, koeppen::Shares shares);
// Mather-Yoshioka: annual potential evapotranspiration (mm) against the
// Thornthwaite and Mather moisture index.
Plane MatherYoshiokaPlane();
// Stephenson: annual actual evapotranspiration against the annual water
// deficit (mm).
Plane StephensonPlane();

// Where a site's point is drawn: at its values when they lie in the drawn
// range, else on the edge it lies beyond, with the direction toward it for
// an arrow (a value that is not finite, or not positive on a logarithmic
// axis, lies beyond the low end).
struct SitePlace {
  double x = 0, y = 0;     // axis units, always within the range
  int outX = 0, outY = 0;  // -1 beyond lo, +1 beyond hi, 0 within
  bool outside() const { return outX != 0 || outY != 0; }
};
SitePlace PlaceSite(const Axis& x, const Axis& y, double xv, double yv);

// The classes of the drawn cells that hold a point: one inside a cell, two
// on the boundary between two cells, up to four at a corner. A point on the
// edge of the range belongs to the cells along that edge.
std::vector<std::string> ClassesAt(const RegionMap& map, double x, double y);

// A site in the Holdridge triangle: its point in octaves, or, outside the
// outline, the nearest point of the outline and the direction toward the
// site (a unit vector in octaves; zero inside).
struct TrianglePlace {
  Octaves at{};
  Octaves toward{};
  bool outside = false;
};
TrianglePlace PlaceInTriangle(const HoldridgeFrame& frame, double precip, double biotemp);

// The cells that hold a point: one inside a cell, more on a shared edge.
std::vector<const HoldridgeCell*> CellsAt(const std::vector<HoldridgeCell>& cells, Octaves o);

// A site's numbers and classes as its report gives them, for the charts that
// place it. Which parts hold values follows the models that ran.
struct SiteOnCharts {
  std::string name;  // UTF-8, as the window shows it
  bool budyko = false, holdridge = false, koeppen = false, liethWhittaker = false, waterBalance = false;
  // Common statistics.
  double meanTemp = 0, annualPrecip = 0;  // degrees C, mm
  // Budyko.
  double drynessIndex = 0, netRadiation = 0;  // dimensionless, W m-2 (the daily mean)
  std::string budykoZone;
  // Holdridge.
  double biotemp = 0, petRatio = 0;
  bool frost = false;  // lowest absolute minimum below 0 degrees C
  std::string lifeZone;
  // Koeppen: the half-years' shares of the precipitation and each method's
  // class ("" when it assigned none).
  koeppen::Shares shares = kEvenShares;
  std::string koeppenOriginal, koeppenModified;
  // Lieth-Whittaker.
  std::string liethWhittakerType;
  // The Thornthwaite water balance with Mather-Yoshioka and Stephenson.
  double potEvap = 0, moistIndex = 0, actEvap = 0, deficit = 0;  // mm, index, mm, mm
  std::string matherYoshioka, stephenson;
};

// The charts of a site, in the order the window shows them; each is drawn
// when the models it needs ran.
enum class SiteChart { Holdridge = 0, LiethWhittaker, Budyko, KoeppenDry, MatherYoshioka, Stephenson };
inline constexpr int kSiteChartCount = 6;
struct SiteChartName {
  SiteChart chart;
  const char* title;  // the tab in the window
  const char* file;   // the image's name in a folder of charts
};
inline constexpr std::array<SiteChartName, kSiteChartCount> kSiteCharts{{
    {SiteChart::Holdridge, "Holdridge", "Holdridge.png"},
    {SiteChart::LiethWhittaker, "Lieth-Whittaker", "LiethWhittaker.png"},
    {SiteChart::Budyko, "Budyko", "Budyko.png"},
    {SiteChart::KoeppenDry, "Koeppen dry border", "Koeppen_B_climates.png"},
    {SiteChart::MatherYoshioka, "Mather-Yoshioka", "MatherYoshioka.png"},
    {SiteChart::Stephenson, "Stephenson", "Stephenson.png"},
}};
bool HasChart(const SiteOnCharts& site, SiteChart chart);

// The site's values from its results (the statistics and the optional result
// of each model that ran, as the run layer's SiteResult holds them); ran
// tells which entries of the model table ran, in their order (Budyko,
// Holdridge, Koeppen, Lieth-Whittaker, the Thornthwaite group, Woodward).
template <class R>
SiteOnCharts SiteOnChartsOf(const R& r, std::string name) {
  SiteOnCharts o;
  o.name = std::move(name);
  o.budyko = r.ran[0];
  o.holdridge = r.ran[1];
  o.koeppen = r.ran[2];
  o.liethWhittaker = r.ran[3];
  o.waterBalance = r.ran[4];
  o.meanTemp = r.stats.AVGTEMP;
  o.annualPrecip = r.stats.PRECIPSUM;
  o.frost = r.stats.MINABSTEMP < 0.0;
  if (r.budyko) {
    o.drynessIndex = r.budyko->MIBRADDRYINDEX;
    // The model classifies by the daily mean of the annual net radiation.
    o.netRadiation = LangWatt(r.budyko->MIBNETRAD / 365.0);
    o.budykoZone = r.budyko->MIBVEGTYPE1;
  }
  if (r.holdridge) {
    o.biotemp = r.holdridge->AVGBIOTEMP;
    o.petRatio = r.holdridge->PEMPRRAT;
    o.lifeZone = r.holdridge->HVEGTYPE;
  }
  if (r.koeppen) {
    o.shares = koeppen::SeasonShares(r.koeppen->COOLSEASPRECIP, r.koeppen->WARMSEASPRECIP, r.stats.PRECIPSUM);
    if (r.koeppen->originalAssigned) o.koeppenOriginal = r.koeppen->KGCLASS1;
    if (r.koeppen->modifiedAssigned) o.koeppenModified = r.koeppen->KGCLASS2;
  }
  if (r.liethWhittaker) o.liethWhittakerType = r.liethWhittaker->LWVEGTYPE;
  if (r.thornthwaite) {
    o.potEvap = r.thornthwaite->CWTPOTEVAP;
    o.moistIndex = r.thornthwaite->MOISTINDEX;
    o.actEvap = r.thornthwaite->CWTACTEVAP;
    o.deficit = r.thornthwaite->DEF;
    o.matherYoshioka = r.matherYoshioka->MYVEGTYPE;
    o.stephenson = r.stephenson->NSVEGTYPE;
  }
  return o;
}

}  // namespace orvalis::refcharts
