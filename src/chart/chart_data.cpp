#include "chart/chart_data.h"

#include <cmath>

#include "core/site_state.h"

namespace orvalis::chart {

std::array<int, 12> MonthOrder(double lat) {
  std::array<int, 12> order{};
  const int first = lat < 0 ? 7 : 1;
  for (int i = 0; i < 12; ++i) order[i] = (first - 1 + i) % 12 + 1;
  return order;
}

namespace {

// Adds the twelve months of a series in drawing order; x continues from the
// series' last point, so a drawing that starts from an empty series always
// runs 1..12.
template <class Value>
void addMonths(SeriesData& series, const std::array<int, 12>& order, Value value) {
  const Rgb colour = styleOf(series.id).colour;
  for (int m : order) {
    const double x = series.points.empty() ? 1.0 : series.points.back().x + 1.0;
    series.points.push_back({x, value(m), ABMONTH[m], colour});
  }
}

}  // namespace

ChartData BuildChartData(const SiteState& s, ChartKind kind) {
  ChartData d;
  d.kind = kind;
  d.southern = s.LAT < 0;
  d.monthMarks = d.southern ? &MnthSHLabels : &MnthNHLabels;
  if (kind == ChartKind::Window) d.title = ChartTitle(s.SITENAME);
  const auto order = MonthOrder(s.LAT);

  const bool noPrecip = notProvided(s.PRECIPDATA);
  addMonths(d[SeriesId::Precip], order, [&](int m) { return noPrecip ? 0.0 : s.MPR[m] / 10.0; });
  addMonths(d[SeriesId::MeanTemp], order, [&](int m) { return s.MT[m]; });
  if (kind == ChartKind::Window || !notProvided(s.ABSTEMPDATA)) {
    addMonths(d[SeriesId::MaxTemp], order, [&](int m) { return s.MXT[m]; });
    addMonths(d[SeriesId::MinTemp], order, [&](int m) { return s.MNT[m]; });
  }
  return d;
}

double BarHeightShown(double cm) {
  if (!(cm > kPrecipMin)) return kPrecipMin;  // also a NaN
  return cm < kPrecipMax ? cm : kPrecipMax;
}

namespace {

// Windows-1252 code points of the bytes 0x80..0x9F; 0 where the code page
// leaves a byte undefined (shown as U+FFFD).
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool isValidUtf8(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size()) {
    const auto c = static_cast<unsigned char>(t[i]);
    int extra;
    char32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= t.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(t[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond U+10FFFF.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += extra + 1;
  }
  return true;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string SiteNameForDisplay(std::string_view name) {
  if (isValidUtf8(name)) return std::string(name);
  std::string out;
  out.reserve(name.size() * 2);
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    char32_t cp = c;
    if (c >= 0x80 && c <= 0x9F) cp = kCp1252High[c - 0x80] != 0 ? kCp1252High[c - 0x80] : 0xFFFD;
    appendUtf8(out, cp);
  }
  return out;
}

std::string ChartTitle(std::string_view siteName) {
  // Cut the raw name first, so that a huge name is never converted whole.
  const std::size_t rawLimit = 4 * kMaxTitleChars + 4;
  std::string title = SiteNameForDisplay(siteName.substr(0, rawLimit));
  std::size_t chars = 0;
  for (std::size_t i = 0; i < title.size(); ++i) {
    if ((static_cast<unsigned char>(title[i]) & 0xC0) == 0x80) continue;  // inside a character
    if (chars++ == kMaxTitleChars) {
      title.resize(i);
      return title + "\u2026";
    }
  }
  if (siteName.size() > rawLimit) title += "\u2026";
  return title;
}

}  // namespace orvalis::chart
