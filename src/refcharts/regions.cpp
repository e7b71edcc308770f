#include "refcharts/regions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "models/holdridge.h"
#include "models/holdridge_tables.h"

namespace orvalis::refcharts {

namespace {

std::vector<double> Edges(const Axis& a) {
  std::set<double> edges;
  for (int k = 0; k <= a.steps; ++k) {
    const double f = static_cast<double>(k) / a.steps;
    edges.insert(a.log ? a.lo * std::pow(a.hi / a.lo, f) : a.lo + f * (a.hi - a.lo));
  }
  edges.insert(a.lo);
  edges.insert(a.hi);
  for (double b : a.breaks)
    if (b > a.lo && b < a.hi) edges.insert(b);
  // Drop uniform edges that crowd a threshold: a sliver of a cell would give
  // its class a spot too small to mean anything.
  std::vector<double> out;
  const double minGap = 1e-9 * (a.log ? std::log(a.hi / a.lo) : (a.hi - a.lo));
  for (double e : edges) {
    const double pos = a.log ? std::log(e / a.lo) : e - a.lo;
    if (!out.empty()) {
      const double prev = a.log ? std::log(out.back() / a.lo) : out.back() - a.lo;
      if (pos - prev < minGap) continue;
    }
    out.push_back(e);
  }
  return out;
}

double Centre(const Axis& a, double lo, double hi) { return a.log ? std::sqrt(lo * hi) : 0.5 * (lo + hi); }

}  // namespace

double Normalised(const Axis& a, double v) {
  if (a.log) return std::log(v / a.lo) / std::log(a.hi / a.lo);
  return (v - a.lo) / (a.hi - a.lo);
}

RegionMap MapRegions(const Axis& x, const Axis& y, const Classifier& classify) {
  RegionMap m;
  m.xs = Edges(x);
  m.ys = Edges(y);
  std::map<std::string, int> index;
  m.cls.reserve(static_cast<std::size_t>(m.nx() * m.ny()));
  for (int j = 0; j < m.ny(); ++j)
    for (int i = 0; i < m.nx(); ++i) {
      const std::string name =
          classify(Centre(x, m.xs[static_cast<std::size_t>(i)], m.xs[static_cast<std::size_t>(i) + 1]),
                   Centre(y, m.ys[static_cast<std::size_t>(j)], m.ys[static_cast<std::size_t>(j) + 1]));
      auto [it, added] = index.emplace(name, static_cast<int>(m.names.size()));
      if (added) m.names.push_back(name);
      m.cls.push_back(it->second);
    }
  return m;
}

std::vector<LabelSpot> LabelSpots(const RegionMap& map, const Axis& x, const Axis& y, double aspect) {
  const int nx = map.nx(), ny = map.ny();
  // Connected patches (cells sharing an edge).
  std::vector<int> patch(map.cls.size(), -1);
  std::vector<int> patchClass;
  for (int start = 0; start < nx * ny; ++start) {
    if (patch[static_cast<std::size_t>(start)] >= 0) continue;
    const int id = static_cast<int>(patchClass.size());
    patchClass.push_back(map.cls[static_cast<std::size_t>(start)]);
    std::vector<int> todo{start};
    patch[static_cast<std::size_t>(start)] = id;
    while (!todo.empty()) {
      const int c = todo.back();
      todo.pop_back();
      const int i = c % nx, j = c / nx;
      const int around[4][2] = {{i - 1, j}, {i + 1, j}, {i, j - 1}, {i, j + 1}};
      for (const auto& n : around) {
        if (n[0] < 0 || n[0] >= nx || n[1] < 0 || n[1] >= ny) continue;
        const std::size_t k = static_cast<std::size_t>(n[1] * nx + n[0]);
        if (patch[k] >= 0 || map.cls[k] != patchClass[static_cast<std::size_t>(id)]) continue;
        patch[k] = id;
        todo.push_back(n[1] * nx + n[0]);
      }
    }
  }

  std::vector<double> xn(map.xs.size()), yn(map.ys.size());
  for (std::size_t i = 0; i < xn.size(); ++i) xn[i] = Normalised(x, map.xs[i]);
  for (std::size_t j = 0; j < yn.size(); ++j) yn[j] = Normalised(y, map.ys[j]);

  // The best rectangle of each patch: among the rectangles that the bars of
  // same-patch cells below each row allow, the largest once a long thin
  // strip is counted only three times as wide as it is high.
  struct Best {
    double score = -1;
    LabelSpot spot{};
  };
  std::vector<Best> best(patchClass.size());
  std::vector<int> height(static_cast<std::size_t>(nx), 0);
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      const std::size_t k = static_cast<std::size_t>(j * nx + i);
      height[static_cast<std::size_t>(i)] =
          (j > 0 && patch[k - static_cast<std::size_t>(nx)] == patch[k]) ? height[static_cast<std::size_t>(i)] + 1 : 1;
    }
    int runStart = 0;
    while (runStart < nx) {
      const int id = patch[static_cast<std::size_t>(j * nx + runStart)];
      int runEnd = runStart;
      while (runEnd < nx && patch[static_cast<std::size_t>(j * nx + runEnd)] == id) ++runEnd;
      // Largest rectangles under the bars of [runStart, runEnd).
      std::vector<int> stack;
      for (int i = runStart; i <= runEnd; ++i) {
        const int h = i < runEnd ? height[static_cast<std::size_t>(i)] : 0;
        while (!stack.empty() && height[static_cast<std::size_t>(stack.back())] >= h) {
          const int top = stack.back();
          stack.pop_back();
          const int barH = height[static_cast<std::size_t>(top)];
          const int left = stack.empty() ? runStart : stack.back() + 1;
          const double w = xn[static_cast<std::size_t>(i)] - xn[static_cast<std::size_t>(left)];
          const double hgt = yn[static_cast<std::size_t>(j) + 1] - yn[static_cast<std::size_t>(j + 1 - barH)];
          const double score = std::min(w * aspect, 3.0 * hgt) * hgt;
          Best& b = best[static_cast<std::size_t>(id)];
          if (score > b.score) {
            b.score = score;
            const double cx = 0.5 * (xn[static_cast<std::size_t>(i)] + xn[static_cast<std::size_t>(left)]);
            const double cy = 0.5 * (yn[static_cast<std::size_t>(j) + 1] + yn[static_cast<std::size_t>(j + 1 - barH)]);
            const double xv = x.log ? x.lo * std::pow(x.hi / x.lo, cx) : x.lo + cx * (x.hi - x.lo);
            const double yv = y.log ? y.lo * std::pow(y.hi / y.lo, cy) : y.lo + cy * (y.hi - y.lo);
            b.spot = LabelSpot{patchClass[static_cast<std::size_t>(id)], xv, yv, w, hgt};
          }
        }
        stack.push_back(i);
      }
      runStart = runEnd;
    }
  }
  std::vector<LabelSpot> spots;
  for (const Best& b : best) spots.push_back(b.spot);
  return spots;
}

std::vector<Segment> Boundaries(const RegionMap& map) {
  std::vector<Segment> out;
  const int nx = map.nx(), ny = map.ny();
  for (int i = 1; i < nx; ++i) {
    int j = 0;
    while (j < ny) {
      if (map.at(i - 1, j) == map.at(i, j)) {
        ++j;
        continue;
      }
      const int from = j;
      while (j < ny && map.at(i - 1, j) != map.at(i, j)) ++j;
      const double xv = map.xs[static_cast<std::size_t>(i)];
      out.push_back({xv, map.ys[static_cast<std::size_t>(from)], xv, map.ys[static_cast<std::size_t>(j)]});
    }
  }
  for (int j = 1; j < ny; ++j) {
    int i = 0;
    while (i < nx) {
      if (map.at(i, j - 1) == map.at(i, j)) {
        ++i;
        continue;
      }
      const int from = i;
      while (i < nx && map.at(i, j - 1) != map.at(i, j)) ++i;
      const double yv = map.ys[static_cast<std::size_t>(j)];
      out.push_back({map.xs[static_cast<std::size_t>(from)], yv, map.xs[static_cast<std::size_t>(i)], yv});
    }
  }
  return out;
}

// ---------------------------------------------------------------- Holdridge

std::vector<Octaves> ClipHalfPlane(const std::vector<Octaves>& poly, double a, double b, double c) {
  std::vector<Octaves> out;
  const std::size_t n = poly.size();
  for (std::size_t k = 0; k < n; ++k) {
    const Octaves& cur = poly[k];
    const Octaves& next = poly[(k + 1) % n];
    const double dc = a * cur.p + b * cur.t - c;
    const double dn = a * next.p + b * next.t - c;
    if (dc <= 0) out.push_back(cur);
    if ((dc < 0 && dn > 0) || (dc > 0 && dn < 0)) {
      const double f = dc / (dc - dn);
      out.push_back({cur.p + f * (next.p - cur.p), cur.t + f * (next.t - cur.t)});
    }
  }
  return out;
}

double Area(const std::vector<Octaves>& poly) {
  double twice = 0;
  for (std::size_t k = 0; k < poly.size(); ++k) {
    const Octaves& a = poly[k];
    const Octaves& b = poly[(k + 1) % poly.size()];
    twice += a.p * b.t - b.p * a.t;
  }
  return 0.5 * std::fabs(twice);
}

Octaves Centroid(const std::vector<Octaves>& poly) {
  double cx = 0, ct = 0, twice = 0;
  for (std::size_t k = 0; k < poly.size(); ++k) {
    const Octaves& a = poly[k];
    const Octaves& b = poly[(k + 1) % poly.size()];
    const double cross = a.p * b.t - b.p * a.t;
    twice += cross;
    cx += (a.p + b.p) * cross;
    ct += (a.t + b.t) * cross;
  }
  return {cx / (3.0 * twice), ct / (3.0 * twice)};
}

double HoldridgeRatioLine(double ratio) { return std::log2(ratio) - std::log2(kHoldridgePetPerDegree); }

namespace {

// The octave bounds of a table's thresholds, with the open ends far away.
std::vector<double> OctaveBounds(std::vector<double> values) {
  constexpr double kFar = 64.0;
  std::vector<double> out{-kFar};
  std::sort(values.begin(), values.end());
  for (double v : values)
    if (std::isfinite(v) && v > 0 && (out.size() == 1 || std::log2(v) != out.back())) out.push_back(std::log2(v));
  out.push_back(kFar);
  return out;
}

std::vector<Octaves> Frame(std::vector<Octaves> poly, const HoldridgeFrame& f) {
  poly = ClipHalfPlane(poly, -1, 0, -std::log2(f.minPrecip));          // p >= log2 minPrecip
  poly = ClipHalfPlane(poly, 1, -1, -HoldridgeRatioLine(f.minRatio));  // t - p >= ratio line
  poly = ClipHalfPlane(poly, 0, -1, -std::log2(f.minBiotemp));         // t >= log2 minBiotemp
  poly = ClipHalfPlane(poly, 0, 1, std::log2(f.maxBiotemp));           // t <= log2 maxBiotemp
  return poly;
}

}  // namespace

std::vector<Octaves> HoldridgeOutline(const HoldridgeFrame& f) {
  return Frame({{-64, -64}, {64, -64}, {64, 64}, {-64, 64}}, f);
}

std::vector<HoldridgeCell> HoldridgeCells(const HoldridgeFrame& f) {
  std::vector<double> temps, precips, ratios;
  for (const HoldridgeRegion& r : kHoldridgeRegions) temps.push_back(r.biotempAbove);
  for (const HoldridgeVegetation& v : kHoldridgeVegetation) precips.push_back(v.precipUpTo);
  for (const HoldridgeProvince& p : kHoldridgeProvinces) ratios.push_back(p.ratioAbove);
  const std::vector<double> tb = OctaveBounds(temps), pb = OctaveBounds(precips), rb = OctaveBounds(ratios);
  const double offset = std::log2(kHoldridgePetPerDegree);

  std::vector<HoldridgeCell> cells;
  for (std::size_t ti = 0; ti + 1 < tb.size(); ++ti)
    for (std::size_t pi = 0; pi + 1 < pb.size(); ++pi)
      for (std::size_t ri = 0; ri + 1 < rb.size(); ++ri) {
        std::vector<Octaves> poly{
            {pb[pi], tb[ti]}, {pb[pi + 1], tb[ti]}, {pb[pi + 1], tb[ti + 1]}, {pb[pi], tb[ti + 1]}};
        // log2 ratio = log2 59.83 + t - p, between the province's bounds
        poly = ClipHalfPlane(poly, -1, 1, rb[ri + 1] - offset);
        poly = ClipHalfPlane(poly, 1, -1, -(rb[ri] - offset));
        // A zone of the scheme is a hexagon before the outline cuts it; an
        // open end of a table counts as one octave wide, as every band is.
        auto near = [](const std::vector<double>& b, std::size_t i) {
          if (i == 0) return b[1] - 1;
          if (i + 1 == b.size()) return b[i - 1] + 1;
          return b[i];
        };
        std::vector<Octaves> whole{{near(pb, pi), near(tb, ti)},
                                   {near(pb, pi + 1), near(tb, ti)},
                                   {near(pb, pi + 1), near(tb, ti + 1)},
                                   {near(pb, pi), near(tb, ti + 1)}};
        whole = ClipHalfPlane(whole, -1, 1, near(rb, ri + 1) - offset);
        whole = ClipHalfPlane(whole, 1, -1, -(near(rb, ri) - offset));
        const bool hexagon = whole.size() == 6 && Area(whole) > 1e-6;
        poly = Frame(poly, f);
        if (poly.size() < 3 || Area(poly) < 1e-6) continue;
        // Corners that clipping left twice.
        std::vector<Octaves> clean;
        for (const Octaves& o : poly)
          if (clean.empty() || std::hypot(o.p - clean.back().p, o.t - clean.back().t) > 1e-9) clean.push_back(o);
        while (clean.size() > 1 &&
               std::hypot(clean.front().p - clean.back().p, clean.front().t - clean.back().t) <= 1e-9)
          clean.pop_back();

        HoldridgeCell cell;
        cell.polygon = clean;
        cell.hexagon = hexagon;
        // The model's own answer at the cell's centre.
        const Octaves c = Centroid(clean);
        const double biotemp = std::exp2(c.t), precip = std::exp2(c.p);
        const double ratio = holdridge::Ratio(kHoldridgePetPerDegree * biotemp, precip);
        cell.province = holdridge::ProvinceOf(ratio);
        cell.region = holdridge::RegionOf(biotemp, -1.0).region;
        cell.regionFrostFree = holdridge::RegionOf(biotemp, 1.0).region;
        cell.vegetation = holdridge::VegetationOf(precip, cell.province, cell.region);
        cell.vegetationFrostFree = holdridge::VegetationOf(precip, cell.province, cell.regionFrostFree);
        cells.push_back(std::move(cell));
      }
  return cells;
}

}  // namespace orvalis::refcharts
