#pragma once
// The geometry of the reference charts, without Qt: the classes of a model
// mapped over a plane of two of its quantities, found by asking the model's
// own classification routine, and the cells of the Holdridge triangle cut from
// the bounds of its tables. Whatever a chart draws comes from here, so a chart
// cannot disagree with the model that it shows.

#include <functional>
#include <string>
#include <vector>

namespace orvalis::refcharts {

// One axis of a region map: its range, whether it is logarithmic, and the
// thresholds of the model that must fall on cell edges, so that a class
// boundary is drawn exactly where the model puts it.
struct Axis {
  double lo = 0, hi = 1;
  bool log = false;
  std::vector<double> breaks;
  int steps = 200;  // uniform subdivisions besides the thresholds
};

// The classes of a model over a grid of cells. Cell (i, j) spans
// xs[i]..xs[i+1] and ys[j]..ys[j+1]; its class is the model's answer at its
// centre.
struct RegionMap {
  std::vector<double> xs, ys;
  std::vector<int> cls;            // (ys.size() - 1) rows of (xs.size() - 1) cells, lowest y first
  std::vector<std::string> names;  // class index -> the model's text
  int nx() const { return static_cast<int>(xs.size()) - 1; }
  int ny() const { return static_cast<int>(ys.size()) - 1; }
  int at(int i, int j) const { return cls[static_cast<std::size_t>(j * nx() + i)]; }
};

using Classifier = std::function<std::string(double x, double y)>;

// Asks the classifier at the centre of every cell (the geometric centre on a
// logarithmic axis).
RegionMap MapRegions(const Axis& x, const Axis& y, const Classifier& classify);

// Where a class's name is written: the centre of a large rectangle of cells
// of one connected patch of that class, in axis units, with its size in the
// same normalised plot units (0..1 along each axis) that the caller scales.
struct LabelSpot {
  int cls;
  double x, y;           // centre, axis units
  double width, height;  // normalised plot units
};
// One spot per connected patch; aspect is the plot's width over its height,
// so that a spot is judged by its shape on the page.
std::vector<LabelSpot> LabelSpots(const RegionMap& map, const Axis& x, const Axis& y, double aspect);

// An edge between cells of different classes, merged along a grid line.
struct Segment {
  double x1, y1, x2, y2;
};
std::vector<Segment> Boundaries(const RegionMap& map);

// Position of a value on an axis, 0 at lo and 1 at hi.
double Normalised(const Axis& a, double v);

// ---------------------------------------------------------------- Holdridge

// A point of the Holdridge triangle in octaves: p = log2(precipitation, mm),
// t = log2(biotemperature, degrees C).
struct Octaves {
  double p, t;
};

// One life-zone cell: a latitudinal region's band of biotemperature, a band
// of precipitation and a humidity province, clipped to the chart's triangle.
struct HoldridgeCell {
  std::vector<Octaves> polygon;
  std::string region;  // the frost-bearing region between 12 and 24 degrees
  std::string regionFrostFree;
  std::string province;
  std::string vegetation;           // with frost
  std::string vegetationFrostFree;  // without frost; the same outside 12..24 degrees
  bool hexagon = false;             // a whole hexagon of the scheme rather than a transition
};

// The chart's outline: precipitation at least minPrecip, ratio of potential
// evapotranspiration to precipitation at least minRatio, biotemperature from
// minBiotemp to maxBiotemp.
struct HoldridgeFrame {
  double minPrecip = 62.5, minRatio = 0.125, minBiotemp = 0.75, maxBiotemp = 48.0;
};

std::vector<Octaves> HoldridgeOutline(const HoldridgeFrame& f);
std::vector<HoldridgeCell> HoldridgeCells(const HoldridgeFrame& f);

// t - p at which the ratio of potential evapotranspiration to precipitation
// equals ratio.
double HoldridgeRatioLine(double ratio);

// Keeps the part of a convex polygon where a p + b t <= c.
std::vector<Octaves> ClipHalfPlane(const std::vector<Octaves>& poly, double a, double b, double c);
double Area(const std::vector<Octaves>& poly);
Octaves Centroid(const std::vector<Octaves>& poly);

}  // namespace orvalis::refcharts
