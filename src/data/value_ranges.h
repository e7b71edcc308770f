#pragma once
// The values that a climate on Earth can hold. Every way into the state (the
// input data file, data entry, the command line, site tables) refuses a
// number outside these ranges, so that no absurd number (1e308, say) reaches
// a model, where sums and powers would overflow. The ranges are wide enough
// for every climate on record:
// - air temperature: the lowest on record is -89.2 degrees C (Vostok, 1983),
//   the highest 56.7 degrees C (Death Valley, 1913);
// - monthly precipitation: the wettest calendar month on record brought about
//   9,300 mm (Cherrapunji, July 1861);
// - daily radiation: even outside the atmosphere a day never brings more than
//   about 1,100 ly (a pole at the summer solstice);
// - elevation: from the Dead Sea shore (-430 m) to Everest (8,849 m);
// - longitude: east positive, from -180 to 180 degrees, or from 0 to 360
//   degrees as many gridded data sets count it.
// The missing markers of data entry stay valid everywhere: -9999.9 for the
// site values, -999.9 for a monthly value.

#include <limits>
#include <string>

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

inline constexpr ValueRange kLatitudeRange{"latitude", "degrees", -90.0, 90.0, -9999.9};
inline constexpr ValueRange kLongitudeRange{"longitude", "degrees", -180.0, 360.0, -9999.9};
inline constexpr ValueRange kElevationRange{"elevation", "m", -500.0, 9000.0, -9999.9, -10000.0};
inline constexpr ValueRange kMeanTempRange{"mean temperature", "degrees C", -100.0, 100.0, -999.9};
inline constexpr ValueRange kMaxTempRange{"absolute maximum temperature", "degrees C", -100.0, 100.0, -999.9};
inline constexpr ValueRange kMinTempRange{"absolute minimum temperature", "degrees C", -100.0, 100.0, -999.9};
inline constexpr ValueRange kPrecipRange{"precipitation", "mm", 0.0, 20000.0, -999.9};
inline constexpr ValueRange kRadiationRange{"solar radiation", "ly/day", 0.0, 2000.0, -999.9};
inline constexpr ValueRange kHumidityRange{"relative humidity", "percent", 0.0, 100.0, -999.9};
// Cloudiness is the fraction of the sky obscured; it has no missing marker.
inline constexpr ValueRange kCloudRange{"cloudiness", "(a fraction of the sky)", 0.0, 1.0,
                                        std::numeric_limits<double>::quiet_NaN()};

// Whether v lies in the range or is its missing marker; NaN never does.
constexpr bool InRange(const ValueRange& r, double v) {
  return (v >= r.lo && v <= r.hi) || v == r.missing || v == r.missingWritten;
}

// "it lies outside -100 to 100 degrees C (-999.9 marks a missing value)":
// the reason a value is refused, for the messages of every reader.
std::string RangeExplanation(const ValueRange& r);

}  // namespace orvalis
