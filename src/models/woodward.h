#pragma once
// Woodward water-balance model: the largest leaf-area index that the site's
// water supports. Each month an hourly Penman-Monteith energy budget runs
// through six leaf layers of five canopies (leaf area index 1, 3, 5, 7 and
// 9), with a canopy store that holds and evaporates the intercepted rain; a
// canopy whose year of available water covers its evapotranspiration is
// supported.

#include <string_view>

#include "core/arrays.h"
#include "core/tables.h"

namespace orvalis {

class ReportFile;
class ProgressLog;

struct WoodwardInput {
  double LAT = 0;
  double CLOUD = 0.5;               // the fraction of the sky obscured
  bool radiationEstimated = false;  // MR holds clear-sky estimates (RADDATA = 1)
  Monthly MT{}, MTR{}, MNT{}, MPR{}, MR{}, MRH{};
  double MINABSTEMP = 0, PRECIPSUM = 0;  // from the common statistics
};

// The water of one month for each canopy (odd LAI classes; the even ones hold
// 0): the water that reached the ground and the actual evapotranspiration, mm.
struct WoodwardMonth {
  LAICount MAVW{}, MAET{};
  bool operator==(const WoodwardMonth&) const = default;
};

struct WoodwardResult {
  ClassText FIWVEGTYPE;
  Monthly MRC{};                                // the radiation the canopies receive, ly/day
  IndexedArray<WoodwardMonth, 1, 12> months{};  // the monthly summary
  LAICount MAET{}, MAVW{}, AET{}, AVAILW{};     // MAET and MAVW: December's; AET and AVAILW: the year's
  int LAREA = 0;
  double FIWAET = 0, SWDMAX = 0, HEATSUM = 0;
  double B1 = 0, A9 = 0;           // slope and intercept of the stomatal-resistance line
  double AS1 = 0, AC = 0, AD = 0;  // the frost flags as December left them
};

WoodwardResult Woodward(const WoodwardInput& in);
void WriteWoodward(ReportFile& out, const WoodwardInput& in, const WoodwardResult& r);
void LogWoodward(ProgressLog& log, std::string_view siteName, const WoodwardInput& in, const WoodwardResult& r);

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
SunDay FindSunDay(double lat, double decl);

// The latent heat flux of the hour from the dry-canopy flux LE, the
// wet-canopy flux LZ, the store C8 and the wet-canopy evaporation ZM of the
// hour (mm).
double BlendWetCanopy(double LE, double LZ, double C8, double ZM);

// The vegetation type from the year's absolute minimum temperature, the heat
// sum, the annual precipitation and FIWAET.
ClassText VegetationType(double tmin, double heatSum, double precip, double fiwaet);

}  // namespace woodward

}  // namespace orvalis
