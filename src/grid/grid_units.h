#pragma once
// The units a gridded climatology gives its variables in, and how each
// becomes the unit the models work in: degrees C, mm per month, ly per day,
// percent, metres and a fraction of the sky; coordinates are in degrees. Units are read from the
// variable's units attribute as UDUNITS writes them ("kg m-2 s-1",
// "W m**-2", "W/m2" all read alike); a unit that is not one of these is an
// error naming the variable, never a guess.

#include <string>
#include <string_view>

#include "data/series.h"

namespace orvalis::grid {

// What each input measures is declared in the table of inputs.
using orvalis::Quantity;

// value_in_model_units = (value * scale + offset) * (perDay ? days of the month : 1)
struct UnitConversion {
  double scale = 1.0;
  double offset = 0.0;
  bool perDay = false;  // a rate per day or per second: summed over the days of the month

  double apply(double value, int month) const;
};

// The days of each month (1..12) of a year of 365 days: a monthly total of a
// rate counts February as 28 days, as normals of 30 years nearly do.
int DaysInMonth(int month);

// The conversion from units to the quantity's model unit. Throws IoError
// naming the file and variable for an empty or unknown unit.
UnitConversion ParseUnits(Quantity q, std::string_view units, std::string_view file, std::string_view variable);

// Whether units are one of those of the quantity (in any case and spacing).
// For the coordinates, which need no conversion, this is all there is:
// degrees_north for a latitude, degrees_east for a longitude.
bool IsUnitOf(Quantity q, std::string_view units);

// "K, degC" and so on: the units accepted for a quantity, for messages and
// for the command line's help.
std::string AcceptedUnits(Quantity q);

}  // namespace orvalis::grid
