#pragma once
// Woodward water-balance model: the largest leaf-area index that the site's
// water supports, from an hourly canopy model.

#include <string>

#include "core/arrays.h"

namespace orvalis {

struct State;
class ReportFile;
class ProgressLog;

struct WoodwardState {
  std::string FIWVEGTYPE;
  Monthly MRC{};
  LAICount MAET{}, MAVW{}, AET{}, AVAILW{};
  int LAREA = 0;
  double FIWAET = 0;
  double SWDMAX = 0, HEATSUM = 0;
  Hemisphere A{}, B{};             // cos(k degrees) and k, for the sunrise search
  double B1 = 0, A9 = 0;           // slope and intercept of the stomatal-resistance line
  double AS1 = 0, AC = 0, AD = 0;  // frost flags, kept from month to month
};

void Woodward(State& s, ReportFile& out, ProgressLog& log);

namespace woodward {

// Frost flags of one run. update() takes a month's absolute minimum and says
// whether the month is dormant.
struct FrostFlags {
  double AS1 = 0, AC = 0, AD = 0;
  bool update(double MINT);
};

// The representative day of a month: the sunrise hour angle DL found by the
// bracket search in the cosine table (1 degree when the sun does not rise or
// does not set), its whole hours DI (degrees) and the day length DQ in hours
// cut to three decimals.
struct SunDay {
  int X7 = 0, DL = 0, DI = 0;
  double DQ = 0, A1 = 0, A2 = 0;
};
SunDay FindSunDay(const Hemisphere& A, double lat, double decl);

// The latent heat flux of the hour from the dry-canopy flux LE, the
// wet-canopy flux LZ, the store C8 and the wet-canopy evaporation ZM of the
// hour (mm).
double BlendWetCanopy(double LE, double LZ, double C8, double ZM);

// The vegetation type from the year's absolute minimum temperature, the heat
// sum, the annual precipitation and FIWAET.
const char* VegetationType(double tmin, double heatSum, double precip, double fiwaet);

}  // namespace woodward

}  // namespace orvalis
