#pragma once
// Woodward water-balance model: the largest leaf-area index that the site's
// water supports. Each month an hourly Penman-Monteith energy budget runs
// through six leaf layers of five canopies (leaf area index 1, 3, 5, 7 and
// 9), with a canopy store that holds and evaporates the intercepted rain; a
// canopy whose year of available water covers its evapotranspiration is
// supported. Its tables and coefficients, with their sources, are in
// woodward_tables.h.

#include <string_view>

#include "core/arrays.h"
#include "core/tables.h"

namespace orvalis {

class ReportFile;
class ProgressLog;

struct WoodwardInput {
  double LAT = 0;                   // latitude, degrees north
  double CLOUD = 0.5;               // cloudiness, the fraction of the sky obscured
  bool radiationEstimated = false;  // MR holds clear-sky estimates (RADDATA = 1), else it is measured
  Monthly MT{};                     // mean daily temperature of each month, C
  Monthly MTR{};                    // temperature range of each month, C: the maximum less MNT
  Monthly MNT{};                    // absolute minimum temperature of each month, C
  Monthly MPR{};                    // precipitation of each month, mm
  Monthly MR{};                     // mean daily solar radiation, langley per day
  Monthly MRH{};                    // mean relative humidity, percent
  double MINABSTEMP = 0;            // the year's lowest absolute minimum, C (common statistics)
  double PRECIPSUM = 0;             // annual precipitation, mm (common statistics)
};

// The water of one month for each canopy (odd LAI classes; the even ones hold
// 0).
struct WoodwardMonth {
  LAICount MAVW{};  // available water: the water that reached the ground, mm
  LAICount MAET{};  // actual evapotranspiration, mm
  bool operator==(const WoodwardMonth&) const = default;
};

namespace woodward {

// Frost flags of one run. update() takes a month's absolute minimum MINT (C)
// and says whether the month is dormant.
struct FrostFlags {
  double AS1 = 0;  // the frost of the season: 0 none, 1 hard, 4 severe, 3 extreme
  double AC = 0;   // 2 once a month has gone down to the severe frost
  double AD = 0;   // 1 once a month has gone down to the extreme frost
  bool update(double MINT);
};

// The stomatal resistance falls linearly with the reciprocal x of the
// irradiance (m2 W-1): r = A9 + B1 x, s m-1, a least-squares line through
// three points of the light-response curve.
struct StomatalLine {
  double B1 = 0;  // slope, s W m-3
  double A9 = 0;  // intercept, s m-1
};

// The representative day of a month: the sunrise hour angle found by the
// bracket search in the cosine table (1 degree when the sun does not rise or
// does not set).
struct SunDay {
  int X7 = 0;     // the bracket of the sunrise in the cosine table (0: none)
  int DL = 0;     // the sunrise hour angle, whole degrees (X7 + 1)
  int DI = 0;     // the sunrise hour angle cut to whole hours, degrees (a multiple of 15)
  double DQ = 0;  // the day length, hours, cut to three decimals
  double A1 = 0;  // sin(declination) sin(latitude)
  double A2 = 0;  // cos(declination) cos(latitude)
};

}  // namespace woodward

struct WoodwardResult {
  ClassText FIWVEGTYPE;                         // the Woodward vegetation type
  Monthly MRC{};                                // the radiation the canopies receive, langley per day
  IndexedArray<WoodwardMonth, 1, 12> months{};  // the monthly summary
  LAICount MAET{}, MAVW{};                      // December's row of the monthly summary, mm
  LAICount AET{};                               // the year's actual evapotranspiration, mm
  LAICount AVAILW{};                            // the year's available water, mm
  int LAREA = 0;                                // the largest LAI supported: the class passed + 1, or 1
  double FIWAET = 0;                            // December's evapotranspiration of all classes, mm
  double SWDMAX = 0;                            // maximum soil water deficit (LAI 9), mm
  double HEATSUM = 0;                           // annual heat sum, degree-days
  woodward::StomatalLine stomata;               // the stomatal-resistance line of the run
  woodward::FrostFlags frost;                   // the frost flags as December left them
};

WoodwardResult Woodward(const WoodwardInput& in);
void WriteWoodward(ReportFile& out, const WoodwardInput& in, const WoodwardResult& r);
void LogWoodward(ProgressLog& log, std::string_view siteName, const WoodwardInput& in, const WoodwardResult& r);

namespace woodward {

SunDay FindSunDay(double lat, double decl);

// The latent heat flux of the hour, W m-2, from the dry-canopy flux LE, the
// wet-canopy flux LZ (W m-2), the canopy store C8 (mm) and the wet-canopy
// evaporation ZM of the hour (mm).
double BlendWetCanopy(double LE, double LZ, double C8, double ZM);

// The vegetation type from the year's absolute minimum temperature, the heat
// sum, the annual precipitation and FIWAET.
ClassText VegetationType(double tmin, double heatSum, double precip, double fiwaet);

}  // namespace woodward

}  // namespace orvalis
