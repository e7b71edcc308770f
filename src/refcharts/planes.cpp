#include "refcharts/planes.h"

#include <algorithm>
#include <cmath>

#include "models/budyko.h"
#include "models/budyko_tables.h"
#include "models/koeppen_tables.h"
#include "models/lieth_whittaker.h"
#include "models/lieth_whittaker_tables.h"
#include "models/mather_yoshioka_stephenson.h"
#include "models/mather_yoshioka_stephenson_tables.h"

namespace orvalis::refcharts {

namespace {

// The types of a band table's tests, as breaks.
template <class Bands>
std::vector<double> TestBounds(const Bands& bands) {
  std::vector<double> out;
  for (const auto& b : bands)
    for (int i = 0; i < b.count; ++i) out.push_back(b.tests[static_cast<std::size_t>(i)].bound);
  return out;
}

}  // namespace

Plane BudykoOriginalPlane() {
  std::vector<double> rb =
      TableBreaks(budyko::kOriginalZones, [](const budyko::OriginalZoneRow& r) { return r.rBelow; });
  rb.push_back(0.0);
  return {Axis{-0.5, 4.0, false,
               TableBreaks(budyko::kOriginalZones, [](const budyko::OriginalZoneRow& r) { return r.iBelow; }), 180},
          Axis{-20, 160, false, rb, 180}, [](double I, double R) { return std::string(budyko::OriginalZone(I, R)); }};
}

Plane LiethWhittakerPlane() {
  return {
      Axis{-15, 32, false, TableBreaks(kLiethWhittaker, [](const LiethWhittakerRow& r) { return r.tempBelow; }), 188},
      Axis{0, 4500, false, TableBreaks(kLiethWhittaker, [](const LiethWhittakerRow& r) { return r.precipBelow; }), 180},
      [](double t, double p) {
        return std::string(LiethWhittaker({t, p}).LWVEGTYPE);
      }};
}

Plane KoeppenDryPlane(bool original, koeppen::Shares shares) {
  const KoeppenMethod& m = original ? kKoeppenOriginal : kKoeppenModified;
  return {Axis{-10, 30, false, {kKoeppenHotDryMean}, 400}, Axis{0, 150, false, {}, 400},
          [original, shares, &m](double t, double pCm) -> std::string {
            // A warm summer and a mild winter, so that only the dry border
            // decides between B and the humid groups.
            koeppen::TreeInput site;
            site.MAXAVGTEMP = 40;
            site.MINAVGTEMP = m.ACCUT + 1;
            site.AVGTEMP = t;
            site.PRECIPSUM = pCm * 10.0;
            site.MINPRECIP = site.PRECIPSUM / 12;
            site.COOLSEASPRECIP = site.PRECIPSUM * shares.cool;
            site.WARMSEASPRECIP = site.PRECIPSUM * shares.warm;
            const double border =
                original ? koeppen::OriginalBorder(t, shares) : koeppen::ModifiedBorder(t, shares.cool);
            const std::string code(koeppen::Classify(site, m, border));
            return code[0] == 'B' ? code : kKoeppenHumid;
          }};
}

Plane MatherYoshiokaPlane() {
  // The text of one "outside" class begins with a blank; the chart writes it
  // without, as one class with the other.
  return {Axis{300, 1500, false,
               TableBreaks(kMatherYoshiokaBands, [](const MatherYoshiokaBand& b) { return b.peFrom; }), 200},
          Axis{-100, 100, false, TestBounds(kMatherYoshiokaBands), 200}, [](double pe, double im) {
            std::string t(mather_yoshioka::Type(pe, im));
            if (!t.empty() && t.front() == ' ') t.erase(0, 1);
            return t;
          }};
}

Plane StephensonPlane() {
  return {Axis{0, 1300, false, TableBreaks(kStephensonBands, [](const StephensonBand& b) { return b.aetAbove; }), 200},
          Axis{0, 2500, false, TestBounds(kStephensonBands), 200},
          [](double aet, double d) { return std::string(stephenson::Type(aet, d)); }};
}

// ---------------------------------------------------------------- the site

namespace {

double Clamp(const Axis& a, double v, int& out) {
  if (std::isnan(v) || v < a.lo || (a.log && v <= 0)) {
    out = -1;
    return a.lo;
  }
  if (v > a.hi) {
    out = 1;
    return a.hi;
  }
  out = 0;
  return v;
}

// The indices of the cells along one axis whose closed span holds v.
std::vector<int> Spans(const std::vector<double>& edges, double v) {
  std::vector<int> out;
  const int n = static_cast<int>(edges.size()) - 1;
  for (int i = 0; i < n; ++i)
    if (v >= edges[static_cast<std::size_t>(i)] && v <= edges[static_cast<std::size_t>(i) + 1]) out.push_back(i);
  return out;
}

}  // namespace

SitePlace PlaceSite(const Axis& x, const Axis& y, double xv, double yv) {
  SitePlace p;
  p.x = Clamp(x, xv, p.outX);
  p.y = Clamp(y, yv, p.outY);
  return p;
}

std::vector<std::string> ClassesAt(const RegionMap& map, double x, double y) {
  std::vector<std::string> out;
  for (int j : Spans(map.ys, y))
    for (int i : Spans(map.xs, x)) {
      const std::string& name = map.names[static_cast<std::size_t>(map.at(i, j))];
      if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
    }
  return out;
}

namespace {

bool InConvex(const std::vector<Octaves>& poly, Octaves o) {
  constexpr double kOnEdge = 1e-12;
  double sign = 0;
  const std::size_t n = poly.size();
  for (std::size_t k = 0; k < n; ++k) {
    const Octaves& a = poly[k];
    const Octaves& b = poly[(k + 1) % n];
    const double cross = (b.p - a.p) * (o.t - a.t) - (b.t - a.t) * (o.p - a.p);
    if (std::fabs(cross) <= kOnEdge) continue;
    if (sign == 0) sign = cross;
    if (cross * sign < 0) return false;
  }
  return true;
}

}  // namespace

std::vector<const HoldridgeCell*> CellsAt(const std::vector<HoldridgeCell>& cells, Octaves o) {
  std::vector<const HoldridgeCell*> out;
  for (const HoldridgeCell& c : cells)
    if (InConvex(c.polygon, o)) out.push_back(&c);
  return out;
}

TrianglePlace PlaceInTriangle(const HoldridgeFrame& frame, double precip, double biotemp) {
  // A year without precipitation or without any month above 0 degrees C lies
  // infinitely far out on its axis; far enough stands in for it.
  static constexpr double kFar = 64.0;
  auto octave = [](double v) { return v > 0 ? std::clamp(std::log2(v), -kFar, kFar) : -kFar; };
  const Octaves site{octave(precip), octave(biotemp)};
  const std::vector<Octaves> outline = HoldridgeOutline(frame);
  TrianglePlace place;
  place.at = site;
  if (InConvex(outline, site)) return place;
  // The nearest point of the outline.
  double best = INFINITY;
  for (std::size_t k = 0; k < outline.size(); ++k) {
    const Octaves& a = outline[k];
    const Octaves& b = outline[(k + 1) % outline.size()];
    const double dp = b.p - a.p, dt = b.t - a.t;
    const double f = std::clamp(((site.p - a.p) * dp + (site.t - a.t) * dt) / (dp * dp + dt * dt), 0.0, 1.0);
    const Octaves q{a.p + f * dp, a.t + f * dt};
    const double d = std::hypot(site.p - q.p, site.t - q.t);
    if (d < best) {
      best = d;
      place.at = q;
    }
  }
  place.outside = true;
  place.toward = {(site.p - place.at.p) / best, (site.t - place.at.t) / best};
  return place;
}

bool HasChart(const SiteOnCharts& site, SiteChart chart) {
  switch (chart) {
    case SiteChart::Holdridge:
      return site.holdridge;
    case SiteChart::LiethWhittaker:
      return site.liethWhittaker;
    case SiteChart::Budyko:
      return site.budyko;
    case SiteChart::KoeppenDry:
      return site.koeppen && !(site.koeppenOriginal.empty() && site.koeppenModified.empty());
    case SiteChart::MatherYoshioka:
    case SiteChart::Stephenson:
      return site.waterBalance;
  }
  return false;
}

}  // namespace orvalis::refcharts
