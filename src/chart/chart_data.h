#pragma once
// What the climate chart shows, without any widget: the points of each
// series in the order of the site's hemisphere, the marks and labels of the
// axes and the one fixed vertical range. The Qt rendering (chart_view.h) only
// copies these into the chart component; everything that can be decided
// about the chart is decided, and tested, here.
//
// The design (a Walter-Lieth style climate diagram on one shared scale):
// precipitation bars in centimetres on the left axis, the mean, absolute
// maximum and absolute minimum temperature lines on the right axis. Both axes
// span the same graph range -90..60, where one degree Celsius matches 2 cm
// (20 mm) of precipitation: 0 cm lies at -90, 300 cm at 60. The range is
// fixed; a value outside it is cut off at the edge and never widens it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvalis {
struct SiteState;
}

namespace orvalis::chart {

// The shared vertical graph range, in degrees Celsius on the temperature axis.
inline constexpr double kGraphMin = -90.0;
inline constexpr double kGraphMax = 60.0;

// Precipitation axis: graph = kPrecipScale * cm + kPrecipOffset.
inline constexpr double kPrecipScale = 0.5;
inline constexpr double kPrecipOffset = -90.0;

constexpr double precipToGraph(double cm) { return kPrecipScale * cm + kPrecipOffset; }
constexpr double graphToPrecip(double graph) { return (graph - kPrecipOffset) / kPrecipScale; }

// The precipitation axis therefore spans 0..300 cm.
inline constexpr double kPrecipMin = graphToPrecip(kGraphMin);
inline constexpr double kPrecipMax = graphToPrecip(kGraphMax);
static_assert(kPrecipMin == 0.0 && kPrecipMax == 300.0);

struct Rgb {
  std::uint8_t r, g, b;
  constexpr bool operator==(const Rgb&) const = default;
};

// One row of a value list: position, value, label ("" for none).
struct Mark {
  double x;
  double y;
  const char* label;
};

// Marks of the precipitation axis, in cm: 0, 20, ... 300.
inline constexpr std::array<Mark, 16> mprYMarks = [] {
  std::array<Mark, 16> rows{};
  for (int i = 0; i < 16; ++i) rows[i] = {i + 1.0, 20.0 * i, ""};
  return rows;
}();

// Marks of the temperature axis, in degrees Celsius: -90, -80, ... 60.
inline constexpr std::array<Mark, 16> mtYMarks = [] {
  std::array<Mark, 16> rows{};
  for (int i = 0; i < 16; ++i) rows[i] = {i + 1.0, -90.0 + 10.0 * i, ""};
  return rows;
}();

// Month marks of the bottom axis: January first north of the equator, July
// first south of it, so that the warm season sits in the middle of the chart.
inline constexpr std::array<Mark, 12> MnthNHLabels{{{1, 0, "J"},
                                                    {2, 0, "F"},
                                                    {3, 0, "M"},
                                                    {4, 0, "A"},
                                                    {5, 0, "M"},
                                                    {6, 0, "J"},
                                                    {7, 0, "J"},
                                                    {8, 0, "A"},
                                                    {9, 0, "S"},
                                                    {10, 0, "O"},
                                                    {11, 0, "N"},
                                                    {12, 0, "D"}}};
inline constexpr std::array<Mark, 12> MnthSHLabels{{{1, 0, "J"},
                                                    {2, 0, "A"},
                                                    {3, 0, "S"},
                                                    {4, 0, "O"},
                                                    {5, 0, "N"},
                                                    {6, 0, "D"},
                                                    {7, 0, "J"},
                                                    {8, 0, "F"},
                                                    {9, 0, "M"},
                                                    {10, 0, "A"},
                                                    {11, 0, "M"},
                                                    {12, 0, "J"}}};

// The calendar months (1 = January) in the order they are drawn: January to
// December at LAT >= 0 (the equator counts as north), July to June below it.
std::array<int, 12> MonthOrder(double lat);

enum class SeriesId { Precip = 0, MeanTemp, MaxTemp, MinTemp };
inline constexpr int kSeriesCount = 4;

enum class YAxis { Precip, Temp };

// How a series is drawn. Lines are 2 pixels wide without point markers; no
// series shows value marks.
struct SeriesStyle {
  SeriesId id;
  const char* name;   // the series' name in the window chart
  const char* title;  // its title; not shown, since the charts have no legend
  Rgb colour;
  bool bars;
  YAxis axis;
  int depth;  // drawing order: a series of greater depth is drawn over one of smaller depth
  int lineWidth;
};

inline constexpr std::array<SeriesStyle, kSeriesCount> kSeriesStyles{{
    {SeriesId::Precip, "Series_mpr", "Precipitation", {0, 255, 255}, true, YAxis::Precip, 0, 0},
    {SeriesId::MeanTemp, "LineSeries_mt", "Mean temperature", {128, 0, 128}, false, YAxis::Temp, 1, 2},
    {SeriesId::MaxTemp, "LineSeries_mxt", "Maximum temperature", {255, 0, 0}, false, YAxis::Temp, 2, 2},
    {SeriesId::MinTemp, "LineSeries_mnt", "Minimum temperature", {0, 0, 255}, false, YAxis::Temp, 3, 2},
}};

constexpr const SeriesStyle& styleOf(SeriesId id) { return kSeriesStyles[static_cast<int>(id)]; }

// One point: x counts 1..12 in drawing order, y is in the series' own unit
// (cm for precipitation, degrees Celsius for the temperatures), label is the
// month's initial and colour the series colour.
struct ChartPoint {
  double x;
  double y;
  const char* label;
  Rgb colour;
};

struct SeriesData {
  SeriesId id;
  std::vector<ChartPoint> points;  // empty when the chart does not draw the series
};

// The small chart on the models page and the larger chart of the chart window.
enum class ChartKind { Small, Window };

struct ChartData {
  ChartKind kind = ChartKind::Window;
  std::string title;  // UTF-8; the site name in the window chart, empty in the small chart
  bool southern = false;
  const std::array<Mark, 12>* monthMarks = &MnthNHLabels;
  std::array<SeriesData, kSeriesCount> series{
      {{SeriesId::Precip, {}}, {SeriesId::MeanTemp, {}}, {SeriesId::MaxTemp, {}}, {SeriesId::MinTemp, {}}}};

  const SeriesData& operator[](SeriesId id) const { return series[static_cast<int>(id)]; }
  SeriesData& operator[](SeriesId id) { return series[static_cast<int>(id)]; }
};

// The chart of the loaded site. The two charts differ in two ways: the small
// chart leaves the maximum and minimum lines empty when the absolute
// temperatures were not provided (ABSTEMPDATA = 1), while the window chart
// draws them from whatever MXT and MNT hold (missing values of -999.9 fall
// below the range and are cut off); and only the window chart has a title.
// With PRECIPDATA = 1 every bar is 0 cm high in both.
ChartData BuildChartData(const SiteState& s, ChartKind kind);

// The height in cm of the part of a bar that the fixed range shows: bars rise
// from 0 cm at the bottom of the range and are cut off at its top (300 cm);
// a negative value (a missing marker) shows no bar at all. Lines need no such
// help: the chart component cuts them off at the edges of the plot area.
double BarHeightShown(double cm);

// A site name as UTF-8 for the window: names read from input files are
// bytes in the code page they were written in. Valid UTF-8 is kept as it is;
// anything else is read as Windows-1252, the code page in which Windows
// desktops write such files.
std::string SiteNameForDisplay(std::string_view name);

// The longest title, in characters, that a chart is given: a name beyond it
// could never fit the chart's width, and laying out a huge title costs
// seconds and gigabytes. A longer name keeps its start and ends in "...".
inline constexpr std::size_t kMaxTitleChars = 200;
std::string ChartTitle(std::string_view siteName);

}  // namespace orvalis::chart
