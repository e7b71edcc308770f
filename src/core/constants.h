#pragma once
// Constants that every part of the program shares: the solar tables of the
// twelve months, the physical constants of the radiation and energy
// formulas, the missing markers, and the names of the program's own files.

#include "core/arrays.h"

namespace orvalis {

// Declination of the sun (degrees) and the earth's radius vector on each
// month's representative day.
inline constexpr Monthly DECL{{-20.0, -12.5, 0.0, 10.0, 20.0, 23.3, 20.0, 15.0, 2.5, -7.5, -17.5, -23.3}};
inline constexpr Monthly RADVEC{{0.98, 0.99, 0.995, 1.0, 1.01, 1.02, 1.02, 1.01, 1.015, 1.0, 0.99, 0.98}};
inline constexpr Monthly MONTHLENGTH{{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
inline constexpr Month_Name MONTH{{"January", "February", "March", "April", "May", "June", "July", "August",
                                   "September", "October", "November", "December"}};
inline constexpr Month_Name ABMONTH{{"J", "F", "M", "A", "M", "J", "J", "A", "S", "O", "N", "D"}};

inline constexpr double JO = 2793.6;              // solar constant, ly/day
inline constexpr double AT = 0.7;                 // transmissivity of the clear atmosphere
inline constexpr double PO = 1013.0;              // sea-level air pressure, hPa
inline constexpr double HO = 8000.0;              // scale height of the atmosphere, m
inline constexpr double LANGWATTCONV = 0.484583;  // W m-2 per ly/day
inline constexpr double LV = 585.0;               // latent heat of vaporisation, cal/g
inline constexpr double MIBB = 0.38;              // cloud coefficient b of Budyko's radiation formula
inline constexpr double VEGALBEDO = 0.15;
inline constexpr double COEFFEMISS = 0.95;
inline constexpr double STEFANBOLTZMANN = 1.17e-7;  // ly day-1 K-4
inline constexpr double AIRDENS = 0.001226;
inline constexpr double DCOEFF = 1.0;
inline constexpr double INTCOEFDIFF = 0.65;

inline constexpr const char* PRINTFILE = "OrvalisPrint.txt";
inline constexpr const char* PRINTFILEBAK = "OrvalisPrint.bak";
inline constexpr const char* OUTFILEBAK = "OrvalisOutput.bak";
inline constexpr const char* VERSION = "5.0.1.1";

inline constexpr const char* BUDYKOCHART = "Budyko.pdf";
inline constexpr const char* HOLDRIDGECHART = "Holdridge.pdf";
inline constexpr const char* KOEPPENACHART = "Koeppen_A_climates.pdf";
inline constexpr const char* KOEPPENBCHART = "Koeppen_B_climates.pdf";
inline constexpr const char* KOEPPENSECONDARYCHART = "Koeppen_secondary.pdf";
inline constexpr const char* KOEPPENTERTIARYCHART = "Koeppen_tertiary.pdf";
inline constexpr const char* LWCHART = "LiethWhittaker.pdf";
inline constexpr const char* MYCHART = "MatherYoshioka.pdf";
inline constexpr const char* STEPHENSONCHART = "Stephenson.pdf";

// Missing markers of an empty entry field.
inline constexpr double MISSING_SITE = -9999.9;
inline constexpr double MISSING_MONTH = -999.9;

// A flag says that its series was not provided only when it equals 1.
constexpr bool notProvided(double flag) { return flag == 1.0; }

}  // namespace orvalis
