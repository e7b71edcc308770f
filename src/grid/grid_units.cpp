#include "grid/grid_units.h"

#include <locale.h>
#include <udunits2.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/constants.h"
#include "core/errors.h"
#include "core/format.h"

namespace orvalis::grid {

namespace {

constexpr double kSecondsPerDay = 86400.0;

// --- The unit system ----------------------------------------------------------------

// A unit of UDUNITS, freed when it goes.
struct UnitFree {
  void operator()(ut_unit* u) const { ut_free(u); }
};
using Unit = std::unique_ptr<ut_unit, UnitFree>;

// UDUNITS' own units with three of them made the program's:
// - the langley is LANGWATTCONV W m-2 over a day, so that a ly per day and
//   a W m-2 convert by the program's one factor (UDUNITS' langley is the
//   thermochemical 41,840 J m-2, the program's the 41,868 J m-2 of the
//   International Table calorie, rounded in LANGWATTCONV);
// - the month is a unit of its own, not UDUNITS' mean month of 30.44 days:
//   a total per month is the month's total, whatever its days;
// - "fraction" is the number 1, as grids write a fraction of the sky.
// The database is read once, by the first file opened; its error messages
// are silenced (a unit that fails is reported by this program).
// Numbers read in the C locale on this thread while it lives: UDUNITS-2
// reads its database and the numbers in units ("0.001", "1e-3") with the
// C library, which under a decimal comma (a program such as QGIS sets the
// user's locale) reads "0.001" as 0, and then no unit is known.
class CNumbers {
 public:
  CNumbers() : c_(newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0))) {
    if (c_ != static_cast<locale_t>(0)) previous_ = uselocale(c_);
  }
  ~CNumbers() {
    if (c_ == static_cast<locale_t>(0)) return;
    uselocale(previous_);
    freelocale(c_);
  }
  CNumbers(const CNumbers&) = delete;
  CNumbers& operator=(const CNumbers&) = delete;

 private:
  locale_t c_;
  locale_t previous_ = static_cast<locale_t>(0);
};

class UnitSystem {
 public:
  static UnitSystem& get() {
    static UnitSystem units;
    return units;
  }
  UnitSystem(const UnitSystem&) = delete;
  UnitSystem& operator=(const UnitSystem&) = delete;

  // UDUNITS is not safe to call from two threads at once.
  std::mutex lock;
  bool ready() const { return system_ != nullptr; }

  Unit parse(const std::string& text) const {
    const CNumbers c;
    return Unit(ut_parse(system_, text.c_str(), UT_UTF8));
  }

  Unit degC, metre, mm, mmPerDay, mmPerMonth, waterDepthPerMass, lyPerDay, day, percent, one;

 private:
  UnitSystem() {
    ut_set_error_message_handler(ut_ignore);
    {
      const CNumbers c;
      system_ = ut_read_xml(nullptr);
    }
    if (system_ == nullptr) return;
    const Unit joulePerM2 = parse("J m-2");
    const Unit langley(ut_scale(kSecondsPerDay * LANGWATTCONV, joulePerM2.get()));
    remap(langley.get(), {"langley", "langleys"}, "ly");
    const Unit month(ut_new_base_unit(system_));
    remap(month.get(), {"month", "months"}, nullptr);
    ut_map_name_to_unit("fraction", UT_ASCII, ut_get_dimensionless_unit_one(system_));
    degC = parse("degree_Celsius");
    metre = parse("m");
    mm = parse("mm");
    mmPerDay = parse("mm d-1");
    mmPerMonth = parse("mm month-1");
    waterDepthPerMass = parse("mm m2 kg-1");
    lyPerDay = parse("ly d-1");
    day = parse("day");
    percent = parse("%");
    one = parse("1");
  }
  ~UnitSystem() {
    for (Unit* u : {&degC, &metre, &mm, &mmPerDay, &mmPerMonth, &waterDepthPerMass, &lyPerDay, &day, &percent, &one})
      u->reset();
    if (system_ != nullptr) ut_free_system(system_);
  }

  // Makes names and symbol stand for unit (the maps keep their own copy).
  void remap(const ut_unit* unit, std::initializer_list<const char*> names, const char* symbol) {
    for (const char* name : names) {
      ut_unmap_name_to_unit(system_, name, UT_ASCII);
      ut_map_name_to_unit(name, UT_ASCII, unit);
    }
    if (symbol != nullptr) {
      ut_unmap_symbol_to_unit(system_, symbol, UT_ASCII);
      ut_map_symbol_to_unit(symbol, UT_ASCII, unit);
    }
  }

  ut_system* system_ = nullptr;
};

// The scale and offset that take values in from to values in to, or none
// when from is not a unit of to's kind (or converts other than linearly, as
// a logarithmic unit does).
std::optional<UnitConversion> linear(const ut_unit* from, const ut_unit* to) {
  if (from == nullptr || to == nullptr) return std::nullopt;
  cv_converter* converter = ut_get_converter(const_cast<ut_unit*>(from), const_cast<ut_unit*>(to));
  if (converter == nullptr) return std::nullopt;
  UnitConversion c;
  c.offset = cv_convert_double(converter, 0.0);
  c.scale = cv_convert_double(converter, 1.0) - c.offset;
  const double atTwo = cv_convert_double(converter, 2.0);
  cv_free(converter);
  // A product of factors that should cancel (kg m-2 as mm) may miss 1 by
  // the last bit.
  if (std::fabs(c.scale - 1.0) <= 4 * std::numeric_limits<double>::epsilon()) c.scale = 1.0;
  const bool isLinear = std::isfinite(c.scale) && std::isfinite(c.offset) && c.scale != 0 &&
                        std::fabs(atTwo - (2 * c.scale + c.offset)) <= 1e-9 * (std::fabs(atTwo) + std::fabs(c.offset));
  if (!isLinear) return std::nullopt;
  return c;
}

// --- Spellings ----------------------------------------------------------------------

std::string_view trimmed(std::string_view t) {
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
  return t;
}

// Lower case, blanks at the ends dropped, runs of blanks made one, and the
// exponent marks "**" and "^" dropped, for the spellings matched as text.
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

// "degrees Celsius" (or "deg C", "degree K") as UDUNITS names it,
// "degrees_Celsius": with the blank it reads an angle times a kelvin. A lone
// "C" for a temperature is degrees Celsius (UDUNITS' coulomb).
std::string udunitsSpelling(Quantity q, std::string_view units) {
  std::vector<std::string> words;
  for (std::size_t at = 0; at < units.size();) {
    const std::size_t end = std::min(units.find_first_of(" \t", at), units.size());
    if (end > at) words.emplace_back(units.substr(at, end - at));
    at = end + 1;
  }
  static constexpr std::array kScales{"c", "celsius", "k", "kelvin", "f", "fahrenheit"};
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string w = AsciiLower(words[i]);
    const bool degree = w == "deg" || w == "degree" || w == "degrees";
    if (degree && i + 1 < words.size() &&
        std::find(kScales.begin(), kScales.end(), AsciiLower(words[i + 1])) != kScales.end()) {
      out += (w == "deg" ? "degree" : w) + "_" + words[i + 1];
      ++i;
    } else {
      out += words[i];
    }
    if (i + 1 < words.size()) out += ' ';
  }
  if (q == Quantity::Temperature && (out == "C" || out == "c")) return "degree_C";
  return out;
}

// The spellings CF gives the units of a latitude and a longitude, and the
// fractions (UDUNITS reads any ratio of like units as a number).
constexpr std::array kLatitudeUnits{"degrees_north", "degree_north", "degrees_n", "degree_n", "degreen", "degreesn"};
constexpr std::array kLongitudeUnits{"degrees_east", "degree_east", "degrees_e", "degree_e", "degreee", "degreese"};
constexpr std::array kFractionUnits{"1", "%", "percent", "fraction"};

template <std::size_t N>
bool spelledAs(const std::array<const char*, N>& spellings, std::string_view units) {
  const std::string c = canonical(units);
  return std::find(spellings.begin(), spellings.end(), c) != spellings.end();
}

const char* quantityName(Quantity q) {
  switch (q) {
    case Quantity::Temperature:
      return "a temperature";
    case Quantity::Precipitation:
      return "a precipitation";
    case Quantity::Radiation:
      return "a radiation";
    case Quantity::Humidity:
      return "a relative humidity";
    case Quantity::Elevation:
      return "an elevation";
    case Quantity::Cloud:
      return "a cloudiness";
    case Quantity::Latitude:
      return "a latitude";
    case Quantity::Longitude:
      return "a longitude";
  }
  return "";
}

// --- Conversions to the models' units ----------------------------------------------------

// The outcome of reading a unit: its conversion, or why there is none ("",
// when it is simply not one of the quantity).
struct Reading {
  std::optional<UnitConversion> conversion;
  std::string why;
};

// mm per month: a rate summed over the days of the month, a total per
// month, or a total without a time (mm, kg m-2); water mass per area is
// first made its depth.
Reading precipitation(const UnitSystem& s, const ut_unit* given) {
  const Unit asDepth(ut_multiply(given, s.waterDepthPerMass.get()));
  for (const ut_unit* u : {given, static_cast<const ut_unit*>(asDepth.get())}) {
    if (auto c = linear(u, s.mmPerDay.get())) {
      c->perDay = true;
      return {c, {}};
    }
    if (auto c = linear(u, s.mmPerMonth.get())) return {c, {}};
    if (auto c = linear(u, s.mm.get())) {
      if (c->scale == 1.0) return {c, {}};
      return {std::nullopt,
              " (a depth alone is taken as the month's total only in mm or kg m-2: ERA5 gives a mean daily sum in "
              "m; give the units of a rate, such as m d-1, or of a total per month, mm/month)"};
    }
  }
  return {};
}

// ly per day: a power per area, or an energy per area summed over a day.
Reading radiation(const UnitSystem& s, const ut_unit* given) {
  if (auto c = linear(given, s.lyPerDay.get())) return {c, {}};
  const Unit perDay(ut_divide(given, s.day.get()));
  if (auto c = linear(perDay.get(), s.lyPerDay.get())) return {c, {}};
  return {};
}

Reading modelUnits(Quantity q, const UnitSystem& s, const ut_unit* given) {
  switch (q) {
    case Quantity::Temperature: {
      auto c = linear(given, s.degC.get());
      // A conversion that only shifts keeps the decimals of its offset.
      if (c && c->scale == 1.0 && c->offset != 0.0) {
        std::array<char, 64> text;
        const auto r = std::to_chars(text.data(), text.data() + text.size(), c->offset, std::chars_format::fixed);
        const std::string_view t(text.data(), static_cast<std::size_t>(r.ptr - text.data()));
        const std::size_t point = t.find('.');
        c->offsetDecimals = point == std::string_view::npos ? 0 : static_cast<int>(t.size() - point - 1);
      }
      return {c, {}};
    }
    case Quantity::Precipitation:
      return precipitation(s, given);
    case Quantity::Radiation:
      return radiation(s, given);
    case Quantity::Humidity:
      return {linear(given, s.percent.get()), {}};
    case Quantity::Elevation:
      return {linear(given, s.metre.get()), {}};
    case Quantity::Cloud:
      return {linear(given, s.one.get()), {}};
    case Quantity::Latitude:
    case Quantity::Longitude:
      break;
  }
  return {};
}

// The conversion of units for q, or why there is none. The coordinates and
// the fractions are known by their spellings first.
Reading readUnits(Quantity q, std::string_view units) {
  if (q == Quantity::Latitude || q == Quantity::Longitude) {
    if ((q == Quantity::Latitude && spelledAs(kLatitudeUnits, units)) ||
        (q == Quantity::Longitude && spelledAs(kLongitudeUnits, units)))
      return {UnitConversion{}, {}};
    return {};
  }
  if ((q == Quantity::Humidity || q == Quantity::Cloud) && !spelledAs(kFractionUnits, units)) return {};
  // UDUNITS reads a C string: a NUL inside would end the unit early.
  if (units.find('\0') != std::string_view::npos) return {std::nullopt, " (UDUNITS-2 reads no unit in them)"};
  UnitSystem& s = UnitSystem::get();
  std::lock_guard lock(s.lock);
  if (!s.ready())
    return {std::nullopt,
            " (the unit database of UDUNITS-2 could not be read: install udunits, or set "
            "UDUNITS2_XML_PATH to its udunits2.xml)"};
  const Unit given = s.parse(udunitsSpelling(q, trimmed(units)));
  if (given == nullptr) return {std::nullopt, " (UDUNITS-2 reads no unit in them)"};
  return modelUnits(q, s, given.get());
}

// The decimals of the shortest fixed form of v that reads back as v; -1
// when it has no short one (a value too large or too small for a place
// value to mean anything).
int shortestDecimals(double v) {
  std::array<char, 48> text;
  const auto r = std::to_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed);
  if (r.ec != std::errc()) return -1;
  const std::string_view t(text.data(), static_cast<std::size_t>(r.ptr - text.data()));
  const std::size_t point = t.find('.');
  return point == std::string_view::npos ? 0 : static_cast<int>(t.size() - point - 1);
}

// v rounded to decimals places: the double nearest to that decimal, since
// both the whole number and the power of ten are exact and a division
// rounds once. A value whose places do not fit in a double stays as it is.
double roundedTo(double v, int decimals) {
  static constexpr std::array<double, 16> kPowers{1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  if (decimals < 0 || decimals >= static_cast<int>(kPowers.size())) return v;
  const double p = kPowers[static_cast<std::size_t>(decimals)];
  const double whole = std::nearbyint(v * p);
  if (!(std::fabs(whole) < 9007199254740992.0)) return v;  // 2^53
  return whole / p;
}

}  // namespace

double UnitConversion::apply(double value, int month, Calendar calendar) const {
  double v = value * scale + offset;
  if (offsetDecimals >= 0) {
    const int decimals = shortestDecimals(value);
    if (decimals >= 0) v = roundedTo(v, std::max(decimals, offsetDecimals));
  }
  return perDay ? v * DaysInNormalMonth(month, calendar) : v;
}

int DaysInNormalMonth(int month, Calendar calendar) {
  // 2001 is a common year in every calendar but all_leap, whose every
  // February has 29 days.
  return DaysInMonth(2001, month, calendar);
}

bool IsUnitOf(Quantity q, std::string_view given) {
  if (trimmed(given).empty()) return false;
  return readUnits(q, given).conversion.has_value();
}

std::string AcceptedUnits(Quantity q) {
  switch (q) {
    case Quantity::Temperature:
      return "K, degC, degrees_Celsius, degF or any temperature that UDUNITS-2 reads";
    case Quantity::Precipitation:
      return "a rate of depth or of water mass (kg m-2 s-1, mm d-1), a total per month (mm/month, "
             "kg m-2 month-1), or the month's total in mm or kg m-2";
    case Quantity::Radiation:
      return "a power per area (W m-2, kJ m-2 day-1, MJ m-2 d-1, ly/day) or an energy per area summed over a "
             "day (J m-2)";
    case Quantity::Humidity:
    case Quantity::Cloud:
      return "%, percent, 1, fraction";
    case Quantity::Elevation:
      return "m, km or any length that UDUNITS-2 reads";
    case Quantity::Latitude:
    case Quantity::Longitude: {
      std::string list;
      for (const char* u : q == Quantity::Latitude ? kLatitudeUnits : kLongitudeUnits) {
        if (!list.empty()) list += ", ";
        list += u;
      }
      return list;
    }
  }
  return "";
}

UnitConversion ParseUnits(Quantity q, std::string_view given, std::string_view file, std::string_view variable) {
  const std::string where = Shown(file) + ": variable " + Shown(variable);
  if (trimmed(given).empty())
    throw IoError(where + " has no units attribute; give it one of these units of " + quantityName(q) + ": " +
                  AcceptedUnits(q));
  Reading r = readUnits(q, given);
  if (r.conversion) return *r.conversion;
  throw IoError(where + " has units " + Quoted(given, given.size()) + ", which are not " + quantityName(q) +
                " unit Orvalis knows: " + AcceptedUnits(q) + r.why);
}

}  // namespace orvalis::grid
