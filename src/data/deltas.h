#pragma once
// What-if changes of a climate (--delta): a shift of the temperatures, a
// factor on precipitation and radiation, a shift of the relative humidity in
// percentage points, each one value for the year, twelve monthly values, or
// (grids only) a raster of twelve monthly values per cell. They move a
// site's monthly series before any model sees them; the models never know.
//
// A temperature shift moves the mean and the absolute extremes alike: the
// simplest change a scenario's mean warming gives, which keeps the spread
// of each month as it was. Precipitation and radiation change by a factor,
// so that neither is ever negative and a dry month stays dry; the humidity
// shift is held within 0..100 %.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/site.h"
#include "data/series.h"

namespace orvalis {

enum class DeltaKind { Shift, Factor };

// The inputs a delta may move, in the order of a site's series.
inline constexpr std::array<Input, 4> kDeltaKeys{kTas, kPr, kRsds, kHurs};

// How a delta of key changes its series: a shift for the temperatures and
// the humidity, a factor for precipitation and radiation.
DeltaKind DeltaKindOf(Input key);

// One delta as given: its key, its twelve monthly values (January first) or
// the raster that holds them per cell, and its text for messages and the
// record of the run ("tas=+2").
struct Delta {
  Input key = kTas;
  std::array<double, 12> months{};
  std::string file;  // a raster of 12 bands on the grid; months then unused
  std::string text;
  DeltaKind kind() const { return DeltaKindOf(key); }
};

// Reads "KEY=VALUE": a shift "tas=+2", "tas=-1.5", "hurs=5"; a factor
// "pr=*0.9"; twelve monthly values "tas=1,1.2,...,0.8" or "pr=*1,0.9,...";
// or a raster "tas=dtas.nc", "pr=ratio.tif" (a file ending in .nc, .nc4,
// .tif or .tiff) holding shifts or factors as the key takes them. Throws
// IoError with the text for an unknown key, a value of the other kind
// ("pr=+10"), a negative factor, or a value that is not a number.
Delta ParseDelta(std::string_view text);

// The deltas of a run, one per key at most.
struct DeltaSet {
  std::vector<Delta> deltas;
  bool empty() const { return deltas.empty(); }
  // Adds d; throws IoError when its key has a delta already.
  void add(Delta d);
  const Delta* find(Input key) const;
  // Whether a delta is read from a raster.
  bool hasFiles() const;
};

// Reads every text of --delta into a set. Throws IoError as ParseDelta.
DeltaSet ParseDeltas(const std::vector<std::string>& texts);

// "tas=+2; pr=*0.9": the deltas as the record of a run shows them.
std::string DeltasText(const DeltaSet& set);

// The deltas of one site: for each key of kDeltaKeys, by Input, its twelve
// values, or null where none applies.
using SiteDeltas = std::array<const double*, kMonthlyCount>;

// The twelve values of each delta of set that holds them itself (not a
// raster), for every site alike.
SiteDeltas ConstantDeltas(const DeltaSet& set);

// The monthly series of a site, by Input, each twelve values (January
// first), null for a series the site does not hold.
using SiteSeries = std::array<double*, kMonthlyCount>;

// The series of site s that deltas move: those its flags say it holds (a
// delta of a series it lacks moves nothing there).
SiteSeries HeldSeries(SiteRecord& s, const DataFlags& flags);

// "rsds=*0.8 did not move 2 site row(s) that hold no solar radiation (their
// radiation is the clear-sky estimate)": what a delta left of rows that
// lack its series.
std::string UnmovedText(const Delta& d, long rows);

// A value a delta takes outside what a climate can hold.
struct DeltaFailure {
  Input key;     // the delta
  Input series;  // the series it moved
  int month;     // 1..12
  double before, after;
};

// Moves the series of a site by its deltas: tas shifts tas, txx and tnn; pr
// and rsds are multiplied; hurs is shifted and held within 0..100. A
// missing marker (MISSING_MONTH) stays one. Returns the first value, by
// series and month, that leaves its range (the series is then partly moved:
// the site must not run); nothing when every value is one a climate holds.
std::optional<DeltaFailure> ApplyDeltas(const SiteDeltas& deltas, const SiteSeries& series);

// "the delta tas=+2 takes the mean temperature of month 7 from 99 to 101
// degrees C: it must lie between -100 and 100 degrees C".
std::string DeltaFailureText(const DeltaFailure& f, const DeltaSet& set);

}  // namespace orvalis
