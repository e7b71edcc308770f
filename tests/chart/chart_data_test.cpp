#include "chart/chart_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "run/state.h"

namespace orvalis::chart {
namespace {

// A site whose every monthly value tells its month: MT = m, MXT = 20 + m,
// MNT = -20 - m, MPR = 100 * m mm (10 * m cm).
void fillSite(State& s, double lat) {
  s.SITENAME = "Test Site";
  s.LAT = lat;
  for (int m = 1; m <= 12; ++m) {
    s.MT[m] = m;
    s.MXT[m] = 20 + m;
    s.MNT[m] = -20 - m;
    s.MPR[m] = 100.0 * m;
  }
}

std::string labelsOf(const SeriesData& series) {
  std::string t;
  for (const ChartPoint& p : series.points) t += p.label;
  return t;
}

std::string labelsOf(const std::array<Mark, 12>& marks) {
  std::string t;
  for (const Mark& m : marks) t += m.label;
  return t;
}

TEST(MonthOrder, HemisphereDecidesTheFirstMonth) {
  struct Row {
    double lat;
    int first;
  };
  // The equator itself counts as north; the first latitude below it is south.
  const Row rows[] = {{0.0, 1}, {-0.0, 1}, {0.1, 1}, {48.2, 1}, {90.0, 1}, {-0.1, 7}, {-33.9, 7}, {-90.0, 7}};
  for (const Row& r : rows) {
    const auto order = MonthOrder(r.lat);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(order[i], (r.first - 1 + i) % 12 + 1) << "lat " << r.lat << " i " << i;
  }
}

TEST(ChartData, NorthernSiteRunsJanuaryToDecember) {
  State s;
  fillSite(s, 0.0);
  for (ChartKind kind : {ChartKind::Small, ChartKind::Window}) {
    const ChartData d = BuildChartData(s, kind);
    EXPECT_FALSE(d.southern);
    EXPECT_EQ(d.monthMarks, &MnthNHLabels);
    EXPECT_EQ(labelsOf(*d.monthMarks), "JFMAMJJASOND");
    for (const SeriesStyle& st : kSeriesStyles) {
      const SeriesData& series = d[st.id];
      ASSERT_EQ(series.points.size(), 12u) << st.name;
      EXPECT_EQ(labelsOf(series), "JFMAMJJASOND") << st.name;
      for (int i = 0; i < 12; ++i) {
        const ChartPoint& p = series.points[i];
        const int m = i + 1;
        EXPECT_EQ(p.x, i + 1.0);
        EXPECT_EQ(p.colour, st.colour);
        const double expected[] = {10.0 * m, 1.0 * m, 20.0 + m, -20.0 - m};  // precipitation in cm
        EXPECT_DOUBLE_EQ(p.y, expected[static_cast<int>(st.id)]) << st.name << " month " << m;
      }
    }
  }
}

TEST(ChartData, SouthernSiteStartsInJuly) {
  State s;
  fillSite(s, -0.1);
  for (ChartKind kind : {ChartKind::Small, ChartKind::Window}) {
    const ChartData d = BuildChartData(s, kind);
    EXPECT_TRUE(d.southern);
    EXPECT_EQ(d.monthMarks, &MnthSHLabels);
    EXPECT_EQ(labelsOf(*d.monthMarks), "JASONDJFMAMJ");
    const auto& bars = d[SeriesId::Precip].points;
    const auto& mean = d[SeriesId::MeanTemp].points;
    ASSERT_EQ(bars.size(), 12u);
    ASSERT_EQ(mean.size(), 12u);
    EXPECT_EQ(labelsOf(d[SeriesId::Precip]), "JASONDJFMAMJ");
    const int months[12] = {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 12; ++i) {
      EXPECT_EQ(bars[i].x, i + 1.0);
      EXPECT_DOUBLE_EQ(bars[i].y, 10.0 * months[i]);
      EXPECT_DOUBLE_EQ(mean[i].y, months[i]);
    }
    // x = 7 is January.
    EXPECT_DOUBLE_EQ(mean[6].y, 1.0);
    EXPECT_EQ(mean[6].x, 7.0);
  }
}

TEST(ChartData, MissingSeriesDifferBetweenTheCharts) {
  struct Row {
    ChartKind kind;
    double absTempFlag;
    bool extremesDrawn;
  };
  // Only a flag of exactly 1 means "not provided".
  const Row rows[] = {
      {ChartKind::Small, 0.0, true},   {ChartKind::Small, 1.0, false}, {ChartKind::Small, 2.0, true},
      {ChartKind::Small, 0.999, true}, {ChartKind::Window, 0.0, true}, {ChartKind::Window, 1.0, true},
  };
  for (const Row& r : rows) {
    State s;
    fillSite(s, 10.0);
    s.MXT.fill(MISSING_MONTH);
    s.MNT.fill(MISSING_MONTH);
    s.ABSTEMPDATA = r.absTempFlag;
    const ChartData d = BuildChartData(s, r.kind);
    const char* what = r.kind == ChartKind::Small ? "small" : "window";
    EXPECT_EQ(d[SeriesId::MeanTemp].points.size(), 12u) << what;
    EXPECT_EQ(d[SeriesId::Precip].points.size(), 12u) << what;
    EXPECT_EQ(d[SeriesId::MaxTemp].points.size(), r.extremesDrawn ? 12u : 0u) << what << " flag " << r.absTempFlag;
    EXPECT_EQ(d[SeriesId::MinTemp].points.size(), r.extremesDrawn ? 12u : 0u) << what << " flag " << r.absTempFlag;
    // The window draws what MXT and MNT hold; the missing marker lies far
    // below the range and is cut off there, not moved into it.
    if (r.extremesDrawn) {
      EXPECT_EQ(d[SeriesId::MaxTemp].points[0].y, MISSING_MONTH);
      EXPECT_EQ(d[SeriesId::MinTemp].points[11].y, MISSING_MONTH);
    }
  }
}

TEST(ChartData, MissingPrecipitationGivesBarsOfZero) {
  for (ChartKind kind : {ChartKind::Small, ChartKind::Window}) {
    State s;
    fillSite(s, -20.0);
    s.PRECIPDATA = 1;
    const ChartData d = BuildChartData(s, kind);
    ASSERT_EQ(d[SeriesId::Precip].points.size(), 12u);
    for (const ChartPoint& p : d[SeriesId::Precip].points) EXPECT_EQ(p.y, 0.0);
    EXPECT_EQ(d[SeriesId::MeanTemp].points[0].y, 7.0);  // temperatures unaffected, July first
  }
}

TEST(ChartData, OnlyTheWindowChartHasATitle) {
  State s;
  fillSite(s, 0.0);
  EXPECT_EQ(BuildChartData(s, ChartKind::Window).title, "Test Site");
  EXPECT_EQ(BuildChartData(s, ChartKind::Small).title, "");
}

TEST(ChartScale, OneDegreeMatchesTwoCentimetres) {
  // The precipitation axis from 0 to 300 cm spans the temperature axis from
  // -90 to 60 degrees, the height of the chart.
  EXPECT_EQ(precipToGraph(0.0), -90.0);
  EXPECT_EQ(precipToGraph(300.0), 60.0);
  EXPECT_EQ(precipToGraph(0.0), kGraphMin);
  EXPECT_EQ(precipToGraph(300.0), kGraphMax);
  for (double cm : {0.0, 37.5, 120.0, 298.0}) EXPECT_DOUBLE_EQ(precipToGraph(cm + 2.0) - precipToGraph(cm), 1.0);
  // 100 mm (10 cm) of precipitation sits level with -85 degrees.
  EXPECT_DOUBLE_EQ(precipToGraph(10.0), -85.0);
}

TEST(ChartScale, AxisMarksLieOnTheSameHeights) {
  ASSERT_EQ(mprYMarks.size(), 16u);
  ASSERT_EQ(mtYMarks.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(mprYMarks[i].x, i + 1.0);
    EXPECT_EQ(mtYMarks[i].x, i + 1.0);
    EXPECT_EQ(mprYMarks[i].y, 20.0 * i);
    EXPECT_EQ(mtYMarks[i].y, -90.0 + 10.0 * i);
    EXPECT_DOUBLE_EQ(precipToGraph(mprYMarks[i].y), mtYMarks[i].y);
  }
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(MnthNHLabels[i].x, i + 1.0);
    EXPECT_EQ(MnthSHLabels[i].x, i + 1.0);
  }
}

TEST(ChartScale, ValuesOutsideTheRangeAreCutOff) {
  // The data keep the site's values; the chart cuts them off at its edges.
  State s;
  fillSite(s, 0.0);
  s.MPR[1] = 3000.0;
  s.MPR[2] = 5000.0;
  s.MPR[3] = MISSING_MONTH;
  s.MXT[1] = 75.0;
  const ChartData d = BuildChartData(s, ChartKind::Window);
  EXPECT_EQ(d[SeriesId::Precip].points[0].y, 300.0);
  EXPECT_EQ(d[SeriesId::Precip].points[1].y, 500.0);
  EXPECT_EQ(d[SeriesId::MaxTemp].points[0].y, 75.0);

  struct Row {
    double cm;
    double shown;
  };
  const Row rows[] = {{-99.99, 0.0},    {-0.01, 0.0},   {0.0, 0.0},      {0.01, 0.01},  {150.0, 150.0},
                      {299.99, 299.99}, {300.0, 300.0}, {300.01, 300.0}, {500.0, 300.0}};
  for (const Row& r : rows) EXPECT_DOUBLE_EQ(BarHeightShown(r.cm), r.shown) << r.cm;
  EXPECT_EQ(BarHeightShown(std::numeric_limits<double>::quiet_NaN()), 0.0);
  EXPECT_EQ(BarHeightShown(std::numeric_limits<double>::infinity()), 300.0);
}

TEST(ChartSeries, StylesAndDrawingOrder) {
  EXPECT_EQ(styleOf(SeriesId::Precip).colour, (Rgb{0, 255, 255}));
  EXPECT_EQ(styleOf(SeriesId::MeanTemp).colour, (Rgb{128, 0, 128}));
  EXPECT_EQ(styleOf(SeriesId::MaxTemp).colour, (Rgb{255, 0, 0}));
  EXPECT_EQ(styleOf(SeriesId::MinTemp).colour, (Rgb{0, 0, 255}));
  EXPECT_TRUE(styleOf(SeriesId::Precip).bars);
  for (SeriesId id : {SeriesId::MeanTemp, SeriesId::MaxTemp, SeriesId::MinTemp}) {
    EXPECT_FALSE(styleOf(id).bars);
    EXPECT_EQ(styleOf(id).lineWidth, 2);
    EXPECT_EQ(styleOf(id).axis, YAxis::Temp);
  }
  // The renderer adds the series in table order, which must be depth order.
  for (int i = 1; i < kSeriesCount; ++i) EXPECT_LT(kSeriesStyles[i - 1].depth, kSeriesStyles[i].depth);
  for (int i = 0; i < kSeriesCount; ++i) EXPECT_EQ(static_cast<int>(kSeriesStyles[i].id), i);
}

TEST(SiteNameForDisplay, KeepsUtf8AndReadsOtherBytesAsWindows1252) {
  struct Row {
    const char* in;
    const char* out;
  };
  const Row rows[] = {
      {"Wien", "Wien"},
      {"Z\xC3\xBCrich", "Z\xC3\xBCrich"},                      // UTF-8 stays as it is
      {"Z\xFCrich", "Z\xC3\xBCrich"},                          // Windows-1252 u-umlaut
      {"S\xE3o Paulo \x80", "S\xC3\xA3o Paulo \xE2\x82\xAC"},  // a-tilde and the euro sign
      {"\xC0\x80", "\xC3\x80\xE2\x82\xAC"},                    // an overlong form is not UTF-8
      {"A\xC3", "A\xC3\x83"},                                  // a sequence cut short
      {"x\x81y", "x\xEF\xBF\xBDy"},                            // a byte the code page leaves undefined
      {"\xF0\x9F\x8C\xA7", "\xF0\x9F\x8C\xA7"},                // four-byte UTF-8
  };
  for (const Row& r : rows) EXPECT_EQ(SiteNameForDisplay(r.in), r.out) << r.in;
}

// A title never exceeds its character limit, whatever the name's length, and
// is cut between characters, never inside one.
TEST(ChartTitle, LongNamesAreCutToTheLimitWithAnEllipsis) {
  const std::string ellipsis = "\xE2\x80\xA6";
  EXPECT_EQ(ChartTitle("Vienna"), "Vienna");
  EXPECT_EQ(ChartTitle(std::string(kMaxTitleChars, 'N')), std::string(kMaxTitleChars, 'N'));
  EXPECT_EQ(ChartTitle(std::string(kMaxTitleChars + 1, 'N')), std::string(kMaxTitleChars, 'N') + ellipsis);
  EXPECT_EQ(ChartTitle(std::string(100000, 'N')), std::string(kMaxTitleChars, 'N') + ellipsis);
  std::string umlauts;
  for (int i = 0; i < 100000; ++i) umlauts += "\xC3\xBC";
  std::string expected;
  for (std::size_t i = 0; i < kMaxTitleChars; ++i) expected += "\xC3\xBC";
  EXPECT_EQ(ChartTitle(umlauts), expected + ellipsis);
  // Windows-1252 bytes become two-byte characters: still cut by characters.
  EXPECT_EQ(ChartTitle(std::string(100000, '\xFC')), expected + ellipsis);
}

}  // namespace
}  // namespace orvalis::chart
