#pragma once
// Tables and coefficients of Woodward's water-balance model (F. I. Woodward,
// "Climate and Plant Distribution", Cambridge University Press, 1987): an
// hourly Penman-Monteith energy budget through six leaf layers, for canopies
// of leaf area index 1, 3, 5, 7 and 9, with a canopy store that holds and
// drains the intercepted rain, and his minimum-temperature limits of the
// vegetation types. Kept as data so that a program drawing the reference
// chart uses the very same values.
//
// Each value says where it comes from: Woodward (1987) for the canopies, the
// frost limits and the vegetation rules; a standard physical constant or unit;
// another published source where the model borrows one; otherwise it is a
// fitted constant of this model, an empirical coefficient of its formulas, or
// a bound of this model that keeps a quotient finite. The literals are written
// exactly as the formulas take them: a rounded or recomputed value would move
// the last digit of the results.

#include <array>

#include "core/arrays.h"
#include "core/tables.h"

namespace orvalis::woodward {

// --- Units and calendar -----------------------------------------------------
// Standard units.
inline constexpr double kJoulesPerLangley = 41868.0;  // J m-2 in one langley (cal cm-2, international table calorie)
inline constexpr double kSecondsPerHour = 3600.0;
inline constexpr double kHoursPerDay = 24.0;
inline constexpr int kDegreesPerHour = 15;             // hour angle the sun turns in one hour
inline constexpr double kGramsPerMillimetre = 1000.0;  // g m-2 of water in a layer of 1 mm
inline constexpr double kCentimetresPerMetre = 100.0;
inline constexpr double kPercent = 100.0;
// The calendar of the model: the month's rain falls evenly over the hours of
// a 31-day month (31 x 24), while a representative day stands for a mean
// month of 30.4 days (365 / 12, rounded) in the monthly sums and the heat sum.
inline constexpr double kHoursOfRainMonth = 744.0;
inline constexpr double kDaysPerMonth = 30.4;
// The day length in hours is cut to three decimals.
inline constexpr double kDayLengthCut = 1000.0;

// --- Sun of the month ---------------------------------------------------------
// Estimated radiation under cloud: the quadratic regression of surface
// radiation on the cloud amount C (a fraction of the sky) of J. N. Black
// (1956), "The distribution of solar radiation over the Earth's surface",
// Archiv fuer Meteorologie, Geophysik und Bioklimatologie B 7, 165-189:
// factor = clear - perCloud C - perCloudSquared C^2.
struct CloudFactor {
  double clear;            // the factor under a clear sky
  double perCloud;         // its fall with C
  double perCloudSquared;  // its fall with C^2
};
inline constexpr CloudFactor kBlackCloud{.clear = 0.803, .perCloud = 0.34, .perCloudSquared = 0.458};

// Bounds of this model, not fitted values: they keep the sunrise search and
// the light path through the canopy finite.
inline constexpr double kZenithShift = 0.01;        // degrees taken off a declination equal to the latitude
inline constexpr double kMinElevationSine = 0.017;  // about sin 1 degree: the sun's lowest elevation that counts

// The lag of the air temperature behind the sun: the daily temperature wave
// is a sine shifted QX degrees of hour angle behind the sun's, growing by
// morning degrees each hour up to noon and by afternoon degrees after it.
// Fitted constants of this model.
struct TemperatureLag {
  double morning;    // degrees per hour, hour angle at or before noon
  double afternoon;  // degrees per hour, after noon
};
inline constexpr TemperatureLag kTemperatureLag{.morning = 4.0, .afternoon = 2.0};

// --- Air of the hour ----------------------------------------------------------
// Saturation vapour pressure over the air temperature T (C), mbar:
// 10^(log10At0 + log10PerDegree T), taken as exp(ln10 (...)). An exponential
// fit to the saturation curve: fitted constants of this model (ln10 is ln 10
// to seven figures, as the formula has it).
struct SaturationVapourPressure {
  double ln10;
  double log10At0;        // log10 of the pressure at 0 C, mbar
  double log10PerDegree;  // per degree C
};
inline constexpr SaturationVapourPressure kSaturation{.ln10 = 2.302585, .log10At0 = 0.82488, .log10PerDegree = 0.02604};

// Slope of the saturation vapour pressure curve, mbar K-1:
// atZero exp(growth T). Fitted constants of this model.
struct SaturationSlope {
  double atZero;  // mbar K-1 at 0 C
  double growth;  // per degree C
};
inline constexpr SaturationSlope kSaturationSlope{.atZero = 0.484, .growth = 0.053};

// Properties of air and water that vary with the air temperature T (C),
// linear in T: at0 - perDegree T (or at0 + perDegree T where it rises).
struct LinearInTemperature {
  double at0;        // the value at 0 C
  double perDegree;  // its change per degree C
};
// Latent heat of vaporisation of water, J g-1: the standard physical constant,
// 2500.9 J g-1 at 0 C (steam tables), falling about 2.37 J g-1 per degree.
inline constexpr LinearInTemperature kLatentHeat{.at0 = 2500.9, .perDegree = 2.37};
// Psychrometric constant, mbar K-1: the standard physical constant, 0.646 at
// 0 C and an air pressure of 1000 mbar, rising slightly with temperature (the
// rise is a fitted constant of this model).
inline constexpr LinearInTemperature kPsychrometric{.at0 = 0.646, .perDegree = 0.001};
// Density of air near sea level, g m-3, falling with temperature: a linear fit
// of this model to the physical property.
inline constexpr LinearInTemperature kAirDensity{.at0 = 1285.1, .perDegree = 3.96};
// Specific heat of air at constant pressure, J g-1 K-1: the standard physical
// constant, rounded.
inline constexpr double kSpecificHeatOfAir = 1.01;

// The air temperatures (C) the canopy formulas take: from absolute zero to the
// critical point of water, where the latent heat of vaporisation vanishes.
// Within this range the vapour pressures stay finite and the latent heat, the
// psychrometric constant and the divisors of the fluxes stay positive.
inline constexpr double kAirColdest = -273.15;
inline constexpr double kAirHottest = 373.9;

// --- Hourly energy budget -----------------------------------------------------
// Net radiation from the solar irradiance SS (W m-2) above the canopy, W m-2:
// perIrradiance SS - offset. An empirical regression: fitted constants of
// this model.
struct NetRadiation {
  double perIrradiance;
  double offset;  // W m-2
};
inline constexpr NetRadiation kNetRadiation{.perIrradiance = 0.84, .offset = 94.1};
// The soil heat flux as a share of the net radiation: a fitted constant of
// this model.
inline constexpr double kSoilHeatShare = 0.033;

// Stomatal resistance of a leaf against the reciprocal of the irradiance on
// it: three points of the light-response curve, x = i^2 / 400 for i = 1, 2, 3
// (irradiances of 400, 100 and 400/9 W m-2). The model fits the line
// r = A9 + B1 x through them by least squares. Fitted constants of this
// model.
struct StomatalPoint {
  double x;           // reciprocal irradiance, m2 W-1
  double resistance;  // stomatal resistance, s m-1
};
inline constexpr std::array<StomatalPoint, 3> kStomatalPoints{{
    {1.0 / 400.0, 400.0},
    {4.0 / 400.0, 595.2},
    {9.0 / 400.0, 985.2},
}};
static_assert(kStomatalPoints.size() == 3);

// Bounds of this model, not fitted values: the irradiance of a layer deep in
// the canopy and a conductance that the line makes zero or negative are
// raised to these, so the conductances stay positive and finite.
inline constexpr double kMinLayerIrradiance = 1e-17;        // W m-2
inline constexpr double kMinStomatalConductance = 0.00001;  // m s-1

// Boundary-layer conductance of a leaf of dimension d (m) in a wind u (m s-1),
// m s-1: coefficient u^windExponent / d^sizeExponent. The top layer stands in
// the wind above the canopy, the lower five in the still air within it.
// Fitted constants of this model.
struct BoundaryLayer {
  double coefficient;
  double windExponent;
  double sizeExponent;
  double windAbove;          // WS, wind speed above the canopy, m s-1
  double windWithin;         // wind speed among the lower layers, m s-1
  double coefficientWithin;  // coefficient windWithin^windExponent, 0.015 x 0.2^0.56, to all its digits
};
inline constexpr BoundaryLayer kBoundaryLayer{.coefficient = 0.015,
                                              .windExponent = 0.56,
                                              .sizeExponent = 0.46,
                                              .windAbove = 2.0,
                                              .windWithin = 0.2,
                                              .coefficientWithin = 0.006090711892066565};

// --- Canopies -------------------------------------------------------------------
// The five canopies of Woodward (1987).
struct CanopyClass {
  int lai;                          // the leaf area index x of the class
  double throughfall;               // TF[x], fraction of the rain that passes the canopy
  double extinction;                // EC[x], light extinction coefficient (negative)
  double leafDimension;             // LD[x], cm
  std::array<double, 6> layerArea;  // E[x, 1..6], leaf area of each layer, top first
};
inline constexpr std::array<CanopyClass, 5> kCanopyClasses{{
    {1, 0.95, -0.5, 0.5, {0.1, 0.5, 0.2, 0.05, 0.05, 0.1}},
    {3, 0.92, -0.5, 1.0, {0.3, 1.3, 0.9, 0.1, 0.1, 0.3}},
    {5, 0.89, -0.5, 2.5, {0.5, 1.8, 1.1, 1.0, 0.2, 0.4}},
    {7, 0.86, -0.48, 5.0, {0.5, 2.5, 1.9, 0.9, 0.4, 0.8}},
    {9, 0.83, -0.45, 7.5, {0.5, 2.5, 2.5, 2.2, 0.5, 0.8}},
}};
static_assert(kCanopyClasses.size() == 5);

// The same tables indexed by LAI class, as the model addresses them; the even
// classes are never used and hold 0.
constexpr LAICount laiColumn(double CanopyClass::*field) {
  LAICount t{};
  for (const CanopyClass& c : kCanopyClasses) t[c.lai] = c.*field;
  return t;
}
constexpr EMatrix layerMatrix() {
  EMatrix e{};
  for (const CanopyClass& c : kCanopyClasses)
    for (int j = 1; j <= 6; ++j) e[c.lai][j] = c.layerArea[static_cast<std::size_t>(j - 1)];
  return e;
}
inline constexpr LAICount TF = laiColumn(&CanopyClass::throughfall);
inline constexpr LAICount EC = laiColumn(&CanopyClass::extinction);
inline constexpr LAICount LD = laiColumn(&CanopyClass::leafDimension);
inline constexpr EMatrix E = layerMatrix();

// --- Canopy water store -----------------------------------------------------------
// Canopy water store (mm) above which water overflows to the ground: a fitted
// constant of this model.
inline constexpr double kCanopyCapacity = 2.0;

// Drainage of the store holding C mm, mm per hour: exp(perMillimetre C -
// offset), the exponential drainage of A. J. Rutter's interception model
// (Rutter et al. 1971, "A predictive model of rainfall interception in
// forests", Agricultural Meteorology 9, 367-384). At night the rate also
// decays by exp(-nightDecay h) over half the night's h hours. The values are
// fitted constants of this model.
struct Drainage {
  double perMillimetre;  // mm-1
  double offset;
  double nightDecay;  // per hour
};
inline constexpr Drainage kDrainage{.perMillimetre = 3.786, .offset = 8.367, .nightDecay = 0.0389};

// --- Frost and vegetation -------------------------------------------------------
// Frost rules of the dormant season (Woodward 1987), on the month's absolute
// minimum (C).
inline constexpr double kFrostHard = -15.0;     // down to here: hardy frost, AS1 = 1
inline constexpr double kFrostSevere = -40.0;   // down to here: AS1 = 4, AC = 2
inline constexpr double kFrostExtreme = -55.0;  // down to here: AS1 = 3, AD = 1
inline constexpr double kFrostFree = -3.0;      // from here up the frost flag clears

// Vegetation type (Woodward 1987): the first row whose minimum-temperature
// band holds the year's absolute minimum and whose test passes.
enum class VegTest { HeatBelow, PrecipBelow, AetAbovePrecip, Always };
struct VegRule {
  double tminFrom;  // band: tminFrom <= Tmin < tminBelow
  double tminBelow;
  VegTest test;
  double threshold;  // degree-days or mm, for the *Below tests
  ClassText type;
};
inline constexpr std::array<VegRule, 11> kVegRules{{
    {kNoLowerBound, -40, VegTest::HeatBelow, 600, "Tundra (grassland/shrub)"},
    {kNoLowerBound, -40, VegTest::PrecipBelow, 400, "Tundra (grassland/shrub)"},
    {kNoLowerBound, -40, VegTest::HeatBelow, 950, "Deciduous, needle leaf"},
    {kNoLowerBound, -40, VegTest::Always, 0, "Evergreen, needle leaf"},
    {-40, -15, VegTest::PrecipBelow, 600, "Grassland/shrub"},
    {-40, -15, VegTest::Always, 0, "Deciduous, broadleaf"},
    {-15, 0, VegTest::PrecipBelow, 600, "Grassland/shrub"},
    {-15, 0, VegTest::Always, 0, "Evergreen, frost-resistant, broadleaf"},
    {0, kNoUpperBound, VegTest::PrecipBelow, 600, "Grassland/shrub"},
    {0, kNoUpperBound, VegTest::AetAbovePrecip, 0, "Deciduous, broadleaf"},
    {0, kNoUpperBound, VegTest::Always, 0, "Evergreen, broadleaf"},
}};

}  // namespace orvalis::woodward
