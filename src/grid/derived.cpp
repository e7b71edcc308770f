/*
 * Turns auxiliary series into site inputs. Decide settles once, from the inputs and auxiliary
 * variables a grid holds, what a Derivation produces, and DeriveInputs then applies it to each
 * block read. The Derivation's flags also drive the messages (sourceOf, notes) and which auxiliary
 * series are read (reads). HumidityFromVapour expects kPa, the unit VapourPressureUnits converts
 * to.
 */
#include "grid/derived.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/errors.h"
#include "core/format.h"
#include "grid/netcdf_reader.h"

namespace orvalis::grid {

// Only the three real series have a description; kAuxiliaryCount is a count, not a series, and
// falls through to the empty string.
const char* AuxiliaryWhat(Auxiliary a) {
  switch (a) {
    case kTmaxMean:
      return "mean daily maximum temperature";
    case kTminMean:
      return "mean daily minimum temperature";
    case kVapour:
      return "water vapour pressure";
    case kAuxiliaryCount:
      break;
  }
  return "";
}

Input AuxiliaryShape(Auxiliary a) { return a == kVapour ? kHurs : kTas; }

bool Derivation::derives(Input i) const {
  // txx and tnn count as derived together under the one flag, while tas and hurs each have their
  // own.
  return (i == kTas && tasFromMeans) || (i == kHurs && hursFromVapour) ||
         ((i == kTxx || i == kTnn) && extremesFromMeans);
}

// For any input but hurs the text names the two temperature means, so it fits only inputs for
// which derives() is true.
std::string Derivation::sourceOf(Input i) const {
  return std::string(InputOf(i).key) + " (derived from " +
         (i == kHurs ? names[kVapour] : names[kTmaxMean] + " and " + names[kTminMean]) + ")";
}

bool Derivation::reads(Auxiliary a) const {
  // The two temperature means are read together whenever tas or the extremes come from them;
  // meansUnread alone reads nothing.
  if (a == kVapour) return hursFromVapour;
  return tasFromMeans || extremesFromMeans;
}

std::vector<std::string> Derivation::notes() const {
  std::vector<std::string> notes;
  const std::string& tmax = names[kTmaxMean];
  const std::string& tmin = names[kTminMean];
  if (tasFromMeans) notes.push_back("tas = (" + tmax + " + " + tmin + ") / 2, the mean of the daily extremes");
  if (hursFromVapour)
    notes.push_back("hurs = 100 " + names[kVapour] +
                    " / e_s(tas), e_s the saturation vapour pressure of FAO-56 (Allen et al. 1998, eq. 11), at most "
                    "100 %");
  if (extremesFromMeans)
    notes.push_back("txx = " + tmax + ", tnn = " + tmin +
                    ": txx and tnn are mean daily extremes, not absolute extremes: an approximation");
  return notes;
}

Derivation Decide(const std::array<bool, kVariableCount>& hasInput, const AuxiliaryNames& found,
                  bool extremesFromMeans) {
  Derivation d;
  // Both means must be found: tmax or tmin alone derives nothing and leaves names empty.
  const bool means = !found[kTmaxMean].empty() && !found[kTminMean].empty();
  d.tasFromMeans = means && !hasInput[kTas];
  // The extremes come from the means only if neither txx nor tnn is in the grid, so a grid holding
  // one of them derives neither.
  d.extremesFromMeans = means && extremesFromMeans && !hasInput[kTxx] && !hasInput[kTnn];
  // Example: a grid with tmx, tmn and vap but no tas, hurs, txx or tnn, without
  // --extremes-from-means, gives tasFromMeans and meansUnread true, extremesFromMeans false, and
  // hursFromVapour true since tas is then derived.
  d.meansUnread = means && !d.extremesFromMeans && !hasInput[kTxx];
  const bool tas = hasInput[kTas] || d.tasFromMeans;
  // hurs needs a mean temperature, from the grid or derived above, to evaluate e_s.
  d.hursFromVapour = !found[kVapour].empty() && !hasInput[kHurs] && tas;
  if (means) {
    d.names[kTmaxMean] = found[kTmaxMean];
    d.names[kTminMean] = found[kTminMean];
  }
  if (d.hursFromVapour) d.names[kVapour] = found[kVapour];
  return d;
}

double SaturationVapourPressure(double t) { return 0.6108 * std::exp(17.27 * t / (t + 237.3)); }

// Example: at 20 degrees C e_s is about 2.338 kPa, so e = 1.17 kPa gives about 50 %; the min clips
// anything above saturation to 100.
double HumidityFromVapour(double e, double t) { return std::min(100.0, 100.0 * e / SaturationVapourPressure(t)); }

namespace {

// Drops every whitespace character so that "h Pa" or " kPa " match a spelling; case is kept, so
// "KPA" does not match.
std::string canonical(std::string_view u) {
  std::string out;
  for (char c : u)
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  return out;
}

}  // namespace

UnitConversion VapourPressureUnits(std::string_view units, std::string_view file, std::string_view variable) {
  // The pressures in which climatologies give the vapour pressure: CRU TS in
  // hPa, WorldClim and TerraClimate in kPa.
  struct Pressure {
    const char* spelling;
    double kPa;
  };
  static constexpr Pressure kPressures[] = {{"Pa", 0.001}, {"hPa", 0.1},      {"mbar", 0.1},
                                            {"mb", 0.1},   {"millibar", 0.1}, {"kPa", 1.0}};
  // The scale set is the spelling's factor to kPa, for example 0.1 for hPa.
  const std::string given = canonical(units);
  for (const Pressure& p : kPressures)
    if (given == p.spelling) {
      UnitConversion c;
      c.scale = p.kPa;
      return c;
    }
  const std::string where = Shown(std::string(file)) + ": variable " + Shown(std::string(variable));
  // An absent or blank units attribute gets its own message, apart from a unit that is merely
  // unknown.
  if (given.empty()) throw IoError(where + " (water vapour pressure) has no units attribute; give it Pa, hPa or kPa");
  throw IoError(where + " (water vapour pressure) has units " + Quoted(units, units.size()) +
                ", which are not a pressure Orvalis knows: Pa, hPa, mbar, kPa");
}

void DeriveInputs(const Derivation& d, CellBlock& block) {
  const std::size_t cells = block.cells();
  const auto& tmax = block.auxiliary[kTmaxMean];
  const auto& tmin = block.auxiliary[kTminMean];
  const auto& vapour = block.auxiliary[kVapour];
  auto& tas = block.series[kTas];
  for (std::size_t cell = 0; cell < cells; ++cell) {
    if (!block.site[cell]) continue;
    // Each cell holds its twelve months from cell * 12 on; cells that are not sites keep whatever
    // the block already holds.
    for (std::size_t k = cell * 12; k < cell * 12 + 12; ++k) {
      // tas is written before hurs reads it in the same step, so a derived tas feeds that month's
      // humidity.
      if (d.tasFromMeans) tas[k] = (tmax[k] + tmin[k]) / 2;
      if (d.extremesFromMeans) {
        block.series[kTxx][k] = tmax[k];
        block.series[kTnn][k] = tmin[k];
      }
      if (d.hursFromVapour) block.series[kHurs][k] = HumidityFromVapour(vapour[k], tas[k]);
    }
  }
  // Emptying the auxiliary series leaves the block holding inputs only, as a grid without
  // derivations gives it.
  for (auto& a : block.auxiliary) a.clear();
}

}  // namespace orvalis::grid
