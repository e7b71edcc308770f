#pragma once
// The Walter-Lieth climate diagram of a site, without any widget: the
// monthly mean temperature and precipitation on the scale that ecologists
// read (10 degrees C to 20 mm of precipitation; above 100 mm the scale is
// compressed tenfold and the area filled), the arid periods where the
// precipitation curve falls below the temperature curve, the humid periods
// where it lies above, the months of probable frost and the header with the
// site's name, elevation, mean annual temperature and annual precipitation.
// The drawing (walter_lieth_view.h) only paints what is decided here.

#include <array>
#include <string>
#include <vector>

namespace orvalis {
struct SiteState;
}

namespace orvalis::chart {

// Which climate chart a window or a command draws: the classic chart stays
// the default.
enum class ChartStyle { Classic, WalterLieth };

// 10 degrees C on the temperature axis match 20 mm of precipitation up to
// 100 mm; above it, 10 degrees C match 200 mm.
inline constexpr double kMmPerDegree = 2.0;
inline constexpr double kCompressedAboveMm = 100.0;
inline constexpr double kCompression = 10.0;
inline constexpr double kCompressedAboveHeight = kCompressedAboveMm / kMmPerDegree;  // 50 on the temperature axis

// A precipitation as a height on the temperature axis, and back.
double PrecipHeight(double mm);
double PrecipAtHeight(double height);

// A period between two crossings of the curves (or the ends of the year), in
// month positions: the month drawn i-th (from 0) has its value at i + 0.5.
struct ClimatePeriod {
  double from, to;
  bool arid;  // the precipitation curve below the temperature curve; else humid
};

struct WalterLiethData {
  std::string name;                       // UTF-8, as the window shows it
  std::string header;                     // the name with the elevation: "Vienna (203 m)"
  std::string annual;                     // the mean annual temperature and annual precipitation: "9.8 °C  620 mm"
  bool southern = false;                  // drawn from July to June
  std::array<int, 12> months{};           // calendar months (1 = January) in drawing order
  std::array<double, 12> temp{};          // mean temperature, degrees C, drawing order
  bool hasPrecip = true;                  // false: precipitation not provided, no curve and no periods
  std::array<double, 12> precip{};        // mm, drawing order
  std::array<double, 12> precipHeight{};  // on the temperature axis
  std::vector<ClimatePeriod> periods;     // from 0.5 to 11.5, in order
  std::array<bool, 12> probableFrost{};   // the absolute minimum below 0 degrees C
  double tempLo = 0, tempHi = 50;         // the axis, multiples of 10 degrees C
  std::vector<double> tempTicks;          // degrees C, every 10
  std::vector<std::pair<double, double>> precipTicks;  // (height, mm) at the same heights, from 0 up
};

WalterLiethData BuildWalterLieth(const SiteState& s);

}  // namespace orvalis::chart
