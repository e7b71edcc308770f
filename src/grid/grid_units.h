#pragma once
// The units a gridded climatology gives its variables in, and how each
// becomes the unit the models work in: degrees C, mm per month, ly per day,
// percent, metres and a fraction of the sky; coordinates are in degrees.
// Units are read from the variable's units attribute by UDUNITS-2, so that
// every spelling it reads is taken ("kg m-2 s-1", "kg m**-2 s**-1",
// "kg/m2/s" alike) and every factor is its own; a unit that is not one of
// the quantity is an error naming the file and the variable, never a guess.
//
// Where a unit says less than the models need, this is how it is read:
// - Precipitation: a mass of water per area is its depth (1 kg m-2 = 1 mm).
//   A rate (kg m-2 s-1, mm d-1, inches/day) is summed over the days of the
//   month in the file's calendar; a total per month (mm/month, mm month-1,
//   kg m-2 month-1, as CRU and TerraClimate write it) is the month's total,
//   not a rate over UDUNITS' mean month of 30.44 days. A depth without a
//   time is the month's total only in mm or kg m-2: in metres it is what
//   ERA5 writes for a mean daily sum, so any other depth is refused.
// - Radiation: a power per area (W m-2, kJ m-2 day-1, MJ m-2 d-1, ly/day)
//   is a daily mean; an energy per area without a time (J m-2, ERA5's
//   accumulations in its monthly means) is the sum over one day. The
//   langley is the program's own: a ly per day is LANGWATTCONV W m-2
//   (core/constants.h), so W m-2 convert by exactly 1 / LANGWATTCONV.
// - Temperature: "degrees Celsius" with a blank and a lone "C" (a coulomb
//   to UDUNITS) are degrees Celsius.
// - Humidity and cloudiness: "1", "%", "percent" or "fraction". A ratio of
//   masses (kg kg-1, a specific humidity) or an angle is a number too for
//   UDUNITS, so no other spelling is taken for a fraction.
// - Latitude and longitude: the spellings of degrees_north and
//   degrees_east that CF allows, which UDUNITS reads alike as plane angles.
//
// UDUNITS-2 is read once and called only while a file is opened (it is not
// safe to call from two threads at once; every call holds one lock); the
// values themselves go through the scale and offset kept here.

#include <string>
#include <string_view>

#include "data/series.h"
#include "grid/cf_time.h"

namespace orvalis::grid {

// What each input measures is declared in the table of inputs.
using orvalis::Quantity;

// value_in_model_units = (value * scale + offset) * (perDay ? days of the month : 1)
struct UnitConversion {
  double scale = 1.0;
  double offset = 0.0;
  bool perDay = false;  // a rate per day or per second: summed over the days of the month
  // For a conversion that only shifts (K to degrees C), the decimals of the
  // shortest form of offset (2 for 273.15); -1 for any other conversion.
  int offsetDecimals = -1;

  // The value in the models' units for a month (1..12) of a climatology in
  // calendar. A shift keeps the decimals the value was written with: its
  // result is rounded to the decimals of the shortest decimal form of value
  // (std::to_chars), or of the offset when it has more, so that 285.15 K is
  // 12 degrees C, not 11.999999999999972. A value read from a float is
  // passed as FloatDecimal(f) (core/format.h), the decimal the float was
  // written from, so 285.15f is 285.15 here and never 285.149994. Scaled
  // conversions are the plain arithmetic above.
  double apply(double value, int month, Calendar calendar) const;
};

// The days over which a rate of month (1..12) of a climatology is summed in
// calendar: 30 in a 360_day calendar; February 29 days in all_leap
// (366_day), 28 in every other, as in the normals of 30 years nearly.
int DaysInNormalMonth(int month, Calendar calendar);

// The conversion from units to the quantity's model unit. Throws IoError
// naming the file and variable for an empty, unreadable or unknown unit.
UnitConversion ParseUnits(Quantity q, std::string_view units, std::string_view file, std::string_view variable);

// Whether units are one of those of the quantity (that ParseUnits takes).
// For the coordinates, which need no conversion, this is all there is:
// degrees_north for a latitude, degrees_east for a longitude.
bool IsUnitOf(Quantity q, std::string_view units);

// "K, degC, ..." and so on: what units are taken for a quantity, with
// examples, for messages and for the command line's help.
std::string AcceptedUnits(Quantity q);

}  // namespace orvalis::grid
