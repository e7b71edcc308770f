#pragma once
// The inputs of a site, declared once: the six monthly series and the four
// site values, each with its key, its name in the site record, its unit, the
// values a climate on Earth can hold and the names it goes by in site tables
// and gridded climatologies. Every reader and writer works from this table:
// the input data file, data entry, site tables, NetCDF grids, the Python
// module and the command line.
//
// The ranges refuse every number that no climate on Earth holds (1e308, say),
// so that none reaches a model, where sums and powers would overflow. They
// are wide enough for every climate on record:
// - air temperature: the lowest on record is -89.2 degrees C (Vostok, 1983),
//   the highest 56.7 degrees C (Death Valley, 1913);
// - monthly precipitation: the wettest calendar month on record brought about
//   9,300 mm (Cherrapunji, July 1861);
// - daily radiation: even outside the atmosphere a day never brings more than
//   about 1,100 ly (a pole at the summer solstice);
// - elevation: from the Dead Sea shore (-430 m) to Everest (8,849 m);
// - longitude: east positive, from -180 to 180 degrees, or from 0 to 360
//   degrees as many gridded data sets count it.
// The missing markers of data entry stay valid in the files people write:
// -9999.9 for the site values, -999.9 for a monthly value.

#include <array>
#include <bitset>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/arrays.h"
#include "core/constants.h"
#include "core/site.h"

namespace orvalis {

struct ValueRange {
  const char* what;  // "mean temperature", as messages name the field
  const char* unit;  // "degrees C"
  double lo, hi;     // inclusive bounds
  double missing;    // the missing marker that is valid besides the range; NaN: none
  // The marker as the input data file writes it, when its format rounds it
  // (the elevation is written in whole metres: -9999.9 becomes -10000).
  double missingWritten = missing;
};

// What an input measures, which decides the units a grid may give it in.
enum class Quantity { Temperature, Precipitation, Radiation, Humidity, Elevation, Cloud, Latitude, Longitude };

// The inputs in the table's order: the six monthly series in a site's order
// (that of the input data file), elevation and cloudiness, which a grid gives
// as variables like the series, then the coordinates.
enum Input : int { kTas, kTxx, kTnn, kPr, kRsds, kHurs, kOrog, kClt, kLat, kLon, kInputCount };
inline constexpr int kMonthlyCount = 6;   // kTas..kHurs
inline constexpr int kVariableCount = 8;  // kTas..kClt: a grid's variables (lat and lon are its coordinates)

// One row of the table of inputs: how each reader and writer names the input,
// its unit and its range.
struct InputRow {
  const char* key;       // "tas": --var KEY=NAME, the units keys of Python, a grid's variable by default
  const char* name;      // "MT": the site record's member and the report's listing
  const char* column;    // "mt": the site table's column, for a series the prefix of its twelve (mt1..mt12)
  const char* longName;  // "absolute monthly maximum temperature", as grids describe the variable
  Quantity quantity;
  ValueRange range;                       // in the unit the models work in
  Monthly SiteRecord::*series = nullptr;  // where a monthly series lies in a site record
  double SiteRecord::*value = nullptr;    // where a site value lies
  double DataFlags::*flag = nullptr;      // the flag of a series that may be not provided
  constexpr bool monthly() const { return series != nullptr; }
};

inline constexpr double kNoMarker = std::numeric_limits<double>::quiet_NaN();

// clang-format off
inline constexpr std::array<InputRow, kInputCount> kInputs{{
    // key    name     column   long name (grids)                       quantity
    //        range: what, unit, lo, hi, missing marker (as written)   where in the record, flag
    {"tas",  "MT",    "mt",    "mean temperature",                     Quantity::Temperature,
     {"mean temperature", "degrees C", -100.0, 100.0, MISSING_MONTH},             &SiteRecord::MT},
    {"txx",  "MXT",   "mxt",   "absolute monthly maximum temperature", Quantity::Temperature,
     {"absolute maximum temperature", "degrees C", -100.0, 100.0, MISSING_MONTH}, &SiteRecord::MXT, nullptr,
     &DataFlags::ABSTEMPDATA},
    {"tnn",  "MNT",   "mnt",   "absolute monthly minimum temperature", Quantity::Temperature,
     {"absolute minimum temperature", "degrees C", -100.0, 100.0, MISSING_MONTH}, &SiteRecord::MNT, nullptr,
     &DataFlags::ABSTEMPDATA},
    {"pr",   "MPR",   "mpr",   "precipitation",                        Quantity::Precipitation,
     {"precipitation", "mm", 0.0, 20000.0, MISSING_MONTH},                        &SiteRecord::MPR, nullptr,
     &DataFlags::PRECIPDATA},
    {"rsds", "MR",    "mr",    "shortwave radiation",                  Quantity::Radiation,
     {"solar radiation", "ly/day", 0.0, 2000.0, MISSING_MONTH},                   &SiteRecord::MR,  nullptr,
     &DataFlags::RADDATA},
    {"hurs", "MRH",   "mrh",   "relative humidity",                    Quantity::Humidity,
     {"relative humidity", "percent", 0.0, 100.0, MISSING_MONTH},                 &SiteRecord::MRH, nullptr,
     &DataFlags::RHDATA},
    {"orog", "ELEV",  "elev",  "elevation",                            Quantity::Elevation,
     {"elevation", "m", -500.0, 9000.0, MISSING_SITE, -10000.0},                  nullptr, &SiteRecord::ELEV},
    // Cloudiness is the fraction of the sky obscured; it has no missing marker.
    {"clt",  "CLOUD", "cloud", "cloudiness",                           Quantity::Cloud,
     {"cloudiness", "(a fraction of the sky)", 0.0, 1.0, kNoMarker},              nullptr, &SiteRecord::CLOUD},
    {"lat",  "LAT",   "lat",   "latitude",                             Quantity::Latitude,
     {"latitude", "degrees", -90.0, 90.0, MISSING_SITE},                          nullptr, &SiteRecord::LAT},
    {"lon",  "LON",   "lon",   "longitude",                            Quantity::Longitude,
     {"longitude", "degrees", -180.0, 360.0, MISSING_SITE},                       nullptr, &SiteRecord::LON},
}};
// clang-format on

constexpr const InputRow& InputOf(int input) { return kInputs[static_cast<std::size_t>(input)]; }

// The site values in the order a site lists them (the input data file, the
// site table, data entry).
inline constexpr std::array<Input, 4> kSiteValues{kLat, kLon, kOrog, kClt};

inline constexpr const ValueRange& kMeanTempRange = InputOf(kTas).range;
inline constexpr const ValueRange& kMaxTempRange = InputOf(kTxx).range;
inline constexpr const ValueRange& kMinTempRange = InputOf(kTnn).range;
inline constexpr const ValueRange& kPrecipRange = InputOf(kPr).range;
inline constexpr const ValueRange& kRadiationRange = InputOf(kRsds).range;
inline constexpr const ValueRange& kHumidityRange = InputOf(kHurs).range;
inline constexpr const ValueRange& kElevationRange = InputOf(kOrog).range;
inline constexpr const ValueRange& kCloudRange = InputOf(kClt).range;
inline constexpr const ValueRange& kLatitudeRange = InputOf(kLat).range;
inline constexpr const ValueRange& kLongitudeRange = InputOf(kLon).range;

// Whether v lies in the range or is its missing marker; NaN never does.
constexpr bool InRange(const ValueRange& r, double v) {
  return (v >= r.lo && v <= r.hi) || v == r.missing || v == r.missingWritten;
}

// "it must lie between -100 and 100 degrees C (-999.9 marks a missing
// value)": the reason a value is refused, for the messages of every reader.
std::string RangeExplanation(const ValueRange& r);

// The input whose key is key ("tas"), among the first count of the table.
std::optional<Input> InputOfKey(std::string_view key, int count = kInputCount);

// "tas, txx, tnn, pr, rsds, hurs, orog, clt": the keys of the first count
// inputs, for messages and help.
std::string InputKeys(int count = kInputCount);

// "name, lat, lon, elev, cloud (optional), mt1..mt12, ..., mrh1..mrh12": the
// columns of a site table.
std::string SiteTableColumns();

// "tas=tmean" split at its first '=': the key before it and the name after
// it. Nothing when there is no '=' or no name after it.
struct KeyName {
  std::string_view key, name;
};
std::optional<KeyName> SplitKeyName(std::string_view pair);

// --- Sites from arrays -----------------------------------------------------

// The values of one site as arrays hold them (a grid's cells, the arrays of
// the Python module), in the models' units.
struct SiteArrays {
  double lat = 0, lon = 0, elev = 0, cloud = 0;
  // Each monthly series, in the table's order: twelve values, January
  // first, or null when it is not provided.
  std::array<const double*, kMonthlyCount> series{};
};

// The site record and its flags from a: a series not provided holds the
// missing marker, and its flag is 1 (the absolute temperatures share one,
// which is 1 unless both are given). The site's name is left as it is, and
// radiation not provided is not yet estimated (CompleteSite does both).
void SiteFromArrays(const SiteArrays& a, SiteRecord& s, DataFlags& flags);

// A set of inputs, by Input.
using InputSet = std::bitset<kInputCount>;

// The inputs that a site made from a holds: its series provided and the four
// site values.
InputSet GivenInputs(const SiteArrays& a);

// The inputs that a site read from a file holds: the mean temperature, the
// series whose flags say they were provided, and the four site values.
InputSet ProvidedInputs(const DataFlags& flags);

// The flags of a site that every site of a grid shares when the grid
// provides the series of given: the reverse of ProvidedInputs (the absolute
// temperatures are provided when both are).
DataFlags FlagsOfInputs(const InputSet& given);
// The same for the inputs named by their keys ("tas", "pr", ...); other
// names are not inputs.
DataFlags FlagsOfKeys(const std::vector<std::string>& keys);

// The first series among the given inputs of s that holds the missing marker
// in all twelve months: a series that is no series, which no model can use,
// whichever way the site came in (a required series missing, or one marked
// as provided with no value).
std::optional<Input> SeriesOfMarkers(const SiteRecord& s, const InputSet& given);

// "the mean temperature is the missing marker -999.9 in all twelve months;
// it is required": why such a series is refused, by every reader alike.
std::string SeriesOfMarkersExplanation(Input series);

// A value of a site that no climate holds, or a series of markers.
struct RangeFailure {
  Input input;
  int month;  // 1..12 in a monthly series, 0 for a site value or a series of markers
  double value;
  const InputRow& row() const { return InputOf(input); }
  bool seriesOfMarkers() const { return row().monthly() && month == 0; }
};

// How the values of a site mark what is missing: arrays with NaN or a fill
// value, so that a missing marker is a value like any other there (and
// never one a climate holds); files and single sites with the missing
// markers, which are then valid.
enum class Markers { AreValues, MarkMissing };

// The first failure among the given inputs of s: a series of markers, or a
// value that lies outside its range (NaN included), the monthly series in
// the table's order, month by month, then the site values in a site's
// order. Readers of files check each value as they read it, so that their
// messages name its place, with InRange and the same explanation; they then
// check for series of markers with SeriesOfMarkers.
std::optional<RangeFailure> ValidateSite(const SiteRecord& s, const InputSet& given,
                                         Markers markers = Markers::AreValues);

// "the mean temperature 350 degrees C lies outside -100 to 100 degrees C":
// why a value from arrays is refused, where no missing marker is valid (and
// the explanation of a series of markers for one).
std::string OutsideExplanation(const RangeFailure& f);

// "the precipitation -4 is out of range: it must lie between 0 and 20000 mm
// (-999.9 marks a missing value)": the same where the missing markers are
// valid, in the words of the readers of files.
std::string OutOfRangeExplanation(const RangeFailure& f);

}  // namespace orvalis
