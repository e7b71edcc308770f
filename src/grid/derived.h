#pragma once
// Inputs a grid does not hold but derives from what it does: the mean
// temperature from the means of the daily maximum and minimum, the relative
// humidity from the vapour pressure, and, when asked, the absolute monthly
// extremes from the means of the daily extremes (an approximation). The
// series they come from are auxiliary: read like the inputs, but never
// inputs of a site, so the table of inputs (data/series.h) and the site
// tables know nothing of them. Both readers of grids read them into a block
// and call DeriveInputs right after, so that a block then holds only the
// site inputs as any other grid gives them.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "data/series.h"
#include "grid/cf_time.h"
#include "grid/grid_units.h"

namespace orvalis::grid {

struct CellBlock;

// The auxiliary series: the mean daily maximum and minimum temperatures of
// each month (degrees C) and the mean water vapour pressure (kPa).
enum Auxiliary : int { kTmaxMean, kTminMean, kVapour, kAuxiliaryCount };

// The variable (NetCDF) each auxiliary series is read from; empty: none.
using AuxiliaryNames = std::array<std::string, kAuxiliaryCount>;

// "mean daily maximum temperature": what an auxiliary series is, for
// messages.
const char* AuxiliaryWhat(Auxiliary a);

// The input whose quantity and axes an auxiliary series shares: the mean
// temperature for the temperatures, the relative humidity (a monthly series)
// for the vapour pressure.
Input AuxiliaryShape(Auxiliary a);

// What a grid derives, decided once its variables are known.
struct Derivation {
  // tas = (tmax + tmin) / 2, month by month: the grid has no tas.
  bool tasFromMeans = false;
  // hurs = 100 e / e_s(tas): the grid has no hurs but the vapour pressure.
  bool hursFromVapour = false;
  // txx and tnn are the mean daily maximum and minimum (--extremes-from-means).
  bool extremesFromMeans = false;
  // The grid holds the mean daily extremes and no absolute ones, and the
  // means do not stand for them: --extremes-from-means was not given.
  bool meansUnread = false;
  AuxiliaryNames names;  // the variables read (or found, for meansUnread)

  // Whether an input is derived, and so provided though no variable holds it.
  bool derives(Input i) const;
  // Whether the auxiliary series a is read.
  bool reads(Auxiliary a) const;
  // "tas (derived from tmax and tmin)": where a derived input comes from,
  // as messages name it in place of a variable.
  std::string sourceOf(Input i) const;
  // "tas = (tmx + tmn) / 2", ...: each derivation as the output's history and
  // attributes record it; empty when nothing is derived.
  std::vector<std::string> notes() const;
};

// Decides what to derive from what the grid holds: hasInput(i) whether
// input i is in the grid, found the auxiliary variables it holds (empty:
// not). The mean temperature is derived only when absent, as is the
// relative humidity (and only when a mean temperature exists to go with
// the vapour pressure); the extremes only when asked and absent.
Derivation Decide(const std::array<bool, kVariableCount>& hasInput, const AuxiliaryNames& found,
                  bool extremesFromMeans);

// The saturation vapour pressure over water at t degrees C, in kPa: FAO-56
// (Allen et al. 1998, eq. 11), e_s(T) = 0.6108 exp(17.27 T / (T + 237.3)).
double SaturationVapourPressure(double t);

// The relative humidity in percent of a vapour pressure e (kPa) at a mean
// temperature t (degrees C): 100 e / e_s(t), at most 100 (a monthly mean
// vapour pressure may exceed the saturation at the monthly mean
// temperature, the curve being convex).
double HumidityFromVapour(double e, double t);

// The conversion of a vapour pressure in units (Pa, hPa, mbar, kPa) to kPa.
// Throws IoError naming the file and variable for any other unit.
UnitConversion VapourPressureUnits(std::string_view units, std::string_view file, std::string_view variable);

// Combines the auxiliary series of block into its inputs, cell by cell
// (sites only), as d says, and drops the auxiliary series. The series a
// derivation writes must be laid out in block (StartBlock does it for
// every input the grid provides).
void DeriveInputs(const Derivation& d, CellBlock& block);

}  // namespace orvalis::grid
