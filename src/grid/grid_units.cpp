#include "grid/grid_units.h"

#include <array>
#include <cctype>
#include <vector>

#include "core/constants.h"
#include "core/errors.h"

namespace orvalis::grid {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kZeroCelsius = 273.15;

struct KnownUnit {
  const char* spelling;  // as written in the canonical form of canonical()
  UnitConversion conversion;
};

// The radiation the models work in is ly per day; a W m-2 is LANGWATTCONV
// ly per day, the program's one conversion between the two. A kJ m-2 per
// day (WorldClim's srad) is a mean of 1/86.4 W m-2.
constexpr double kLyPerWm2 = 1.0 / LANGWATTCONV;

const std::vector<KnownUnit>& units(Quantity q) {
  static const std::vector<KnownUnit> temperature{
      {"degc", {}}, {"celsius", {}}, {"degree_celsius", {}}, {"degrees_celsius", {}}, {"deg_c", {}}, {"c", {}},
      {"k", {1.0, -kZeroCelsius}}, {"kelvin", {1.0, -kZeroCelsius}}, {"degk", {1.0, -kZeroCelsius}},
      {"deg_k", {1.0, -kZeroCelsius}}};
  static const std::vector<KnownUnit> precipitation{
      {"kg m-2 s-1", {kSecondsPerDay, 0.0, true}}, {"kg/m2/s", {kSecondsPerDay, 0.0, true}},
      {"mm s-1", {kSecondsPerDay, 0.0, true}},     {"mm/s", {kSecondsPerDay, 0.0, true}},
      {"mm d-1", {1.0, 0.0, true}},                {"mm day-1", {1.0, 0.0, true}},
      {"mm/d", {1.0, 0.0, true}},                  {"mm/day", {1.0, 0.0, true}},
      {"kg m-2 d-1", {1.0, 0.0, true}},            {"kg m-2 day-1", {1.0, 0.0, true}},
      {"mm month-1", {}},                          {"mm/month", {}},
      {"mm", {}},                                  {"kg m-2", {}}};
  static const std::vector<KnownUnit> radiation{
      {"w m-2", {kLyPerWm2}},           {"w/m2", {kLyPerWm2}},
      {"kj m-2 d-1", {kLyPerWm2 / 86.4}}, {"kj m-2 day-1", {kLyPerWm2 / 86.4}},
      {"mj m-2 d-1", {kLyPerWm2 / 0.0864}}, {"mj m-2 day-1", {kLyPerWm2 / 0.0864}},
      {"ly/day", {}},                   {"ly d-1", {}},
      {"ly day-1", {}},                 {"langley/day", {}},
      {"cal cm-2 d-1", {}},             {"cal cm-2 day-1", {}}};
  static const std::vector<KnownUnit> humidity{{"%", {}}, {"percent", {}}, {"1", {100.0}}, {"fraction", {100.0}}};
  static const std::vector<KnownUnit> elevation{
      {"m", {}}, {"meter", {}}, {"meters", {}}, {"metre", {}}, {"metres", {}}, {"km", {1000.0}}};
  static const std::vector<KnownUnit> cloud{{"%", {0.01}}, {"percent", {0.01}}, {"1", {}}, {"fraction", {}}};
  static const std::vector<KnownUnit> latitude{{"degrees_north", {}}, {"degree_north", {}}, {"degrees_n", {}},
                                               {"degree_n", {}},      {"degreen", {}},      {"degreesn", {}}};
  static const std::vector<KnownUnit> longitude{{"degrees_east", {}}, {"degree_east", {}}, {"degrees_e", {}},
                                                {"degree_e", {}},     {"degreee", {}},     {"degreese", {}}};
  switch (q) {
    case Quantity::Temperature: return temperature;
    case Quantity::Precipitation: return precipitation;
    case Quantity::Radiation: return radiation;
    case Quantity::Humidity: return humidity;
    case Quantity::Elevation: return elevation;
    case Quantity::Cloud: return cloud;
    case Quantity::Latitude: return latitude;
    case Quantity::Longitude: return longitude;
  }
  return temperature;
}

// Lower case, blanks at the ends dropped, runs of blanks made one, and the
// exponent marks "**" and "^" dropped: "W m**-2" and "W m^-2" read "w m-2".
std::string canonical(std::string_view u) {
  std::string out;
  for (std::size_t i = 0; i < u.size(); ++i) {
    const char c = u[i];
    if (c == '^') continue;
    if (c == '*' && i + 1 < u.size() && u[i + 1] == '*') {
      ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

const char* quantityName(Quantity q) {
  switch (q) {
    case Quantity::Temperature: return "a temperature";
    case Quantity::Precipitation: return "a precipitation";
    case Quantity::Radiation: return "a radiation";
    case Quantity::Humidity: return "a relative humidity";
    case Quantity::Elevation: return "an elevation";
    case Quantity::Cloud: return "a cloudiness";
    case Quantity::Latitude: return "a latitude";
    case Quantity::Longitude: return "a longitude";
  }
  return "";
}

}  // namespace

double UnitConversion::apply(double value, int month) const {
  const double v = value * scale + offset;
  return perDay ? v * DaysInMonth(month) : v;
}

int DaysInMonth(int month) {
  static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return kDays[static_cast<std::size_t>(month - 1)];
}

bool IsUnitOf(Quantity q, std::string_view given) {
  const std::string c = canonical(given);
  for (const KnownUnit& u : units(q))
    if (c == u.spelling) return true;
  return false;
}

std::string AcceptedUnits(Quantity q) {
  std::string list;
  for (const KnownUnit& u : units(q)) {
    if (!list.empty()) list += ", ";
    list += u.spelling;
  }
  return list;
}

UnitConversion ParseUnits(Quantity q, std::string_view given, std::string_view file, std::string_view variable) {
  const std::string c = canonical(given);
  for (const KnownUnit& u : units(q))
    if (c == u.spelling) return u.conversion;
  const std::string where = Shown(file) + ": variable " + Shown(variable);
  if (c.empty())
    throw IoError(where + " has no units attribute; give it one of these units of " + quantityName(q) + ": " +
                  AcceptedUnits(q));
  throw IoError(where + " has units " + Quoted(given, given.size()) + ", which are not " + quantityName(q) +
                " unit Orvalis knows: " + AcceptedUnits(q));
}

}  // namespace orvalis::grid
