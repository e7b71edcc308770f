#include "models/koeppen_geiger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "run/class_style.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using Year = std::array<double, 12>;  // January first

constexpr auto Peel = KoeppenGeigerThreshold::Peel2007;
constexpr auto Beck = KoeppenGeigerThreshold::Beck2018;

Year flat(double v) {
  Year y;
  y.fill(v);
  return y;
}

// October-March at one value, April-September at another.
Year halves(double octMar, double aprSep) {
  Year y;
  for (int m = 1; m <= 12; ++m) y[m - 1] = m >= 4 && m <= 9 ? aprSep : octMar;
  return y;
}

Year with(Year y, int month, double v) {
  y[month - 1] = v;
  return y;
}

Monthly monthly(const Year& y) {
  Monthly m;
  for (int i = 1; i <= 12; ++i) m[i] = y[i - 1];
  return m;
}

KoeppenGeigerResult classify(const Year& mt, const Year& mpr, KoeppenGeigerThreshold t, double lat = 45,
                             bool precip = true) {
  return KoeppenGeiger({.LAT = lat, .MT = monthly(mt), .MPR = monthly(mpr), .precipProvided = precip}, t);
}

int codeOf(std::string_view text) {
  for (const KoeppenGeigerClass& c : KoeppenGeigerClasses())
    if (c.text == text) return c.code;
  return 0;
}

// One site and the class it must get. The default site is mild and humid:
// winter months 5, summer months 15 degrees C (MAT 10, six months above 10),
// 80 mm in every month, which both borders call Cfb.
struct Row {
  const char* what;
  Year MT = halves(5, 15);
  Year MPR = flat(80);
  const char* klass = "";
  double LAT = 45;
};

void expectClass(const Row& row, KoeppenGeigerThreshold t) {
  const KoeppenGeigerResult r = classify(row.MT, row.MPR, t, row.LAT);
  EXPECT_EQ(r.klass, row.klass) << row.what << (t == Peel ? " (Peel2007)" : " (Beck2018)");
  EXPECT_EQ(r.code, codeOf(row.klass)) << row.what;
}

// Rows far from the arid border give the same class with either border.
void expectClassBoth(const Row& row) {
  expectClass(row, Peel);
  expectClass(row, Beck);
}

TEST(KoeppenGeigerRules, TemperatureGroupsOnEachSideOfTheirBorders) {
  const Row rows[] = {
      {.what = "the default site", .klass = "Cfb"},
      {.what = "coldest month 18.0 is tropical", .MT = halves(18, 26), .klass = "Af"},
      {.what = "coldest month 17.9 is temperate", .MT = halves(17.9, 26), .klass = "Cfa"},
      {.what = "coldest month 0.1 is temperate", .MT = halves(0.1, 15), .klass = "Cfb"},
      {.what = "coldest month 0.0 is cold", .MT = halves(0, 15), .klass = "Dfb"},
      {.what = "warmest month 10.1 is not polar", .MT = halves(-5, 10.1), .klass = "Dfb"},
      {.what = "warmest month 10.0 is polar", .MT = halves(-5, 10), .klass = "ET"},
      {.what = "warmest month 0.1 is tundra", .MT = halves(-20, 0.1), .klass = "ET"},
      {.what = "warmest month 0.0 is frost", .MT = halves(-20, 0), .klass = "EF"},
  };
  for (const Row& r : rows) expectClassBoth(r);
}

TEST(KoeppenGeigerRules, TropicalSubtypesByTheDriestMonth) {
  // MAT 26; about 2000 mm a year is far from either arid border.
  const Year hot = flat(26);
  const Row rows[] = {
      {.what = "driest month 60 is rainforest", .MT = hot, .MPR = with(flat(180), 1, 60), .klass = "Af"},
      {.what = "driest month 59.75 (monsoon line 18.41) is monsoon",
       .MT = hot,
       .MPR = with(flat(180), 1, 59.75),
       .klass = "Am"},
      {.what = "driest month 20 on the monsoon line 100 - 2000/25 is monsoon",
       .MT = hot,
       .MPR = with(flat(180), 1, 20),
       .klass = "Am"},
      {.what = "driest month 19.75 below the monsoon line 20 is savannah",
       .MT = hot,
       .MPR = with(with(flat(180), 1, 19.75), 2, 180.25),
       .klass = "Aw"},
      {.what = "a dry season in summer is savannah too",
       .MT = hot,
       .MPR = with(with(flat(180), 7, 19.75), 8, 180.25),
       .klass = "Aw"},
  };
  for (const Row& r : rows) expectClassBoth(r);
}

TEST(KoeppenGeigerRules, AridGroupOnEachSideOfItsBorders) {
  // Peel2007's border for the default temperatures and an even year:
  // Pthreshold = 2 x 10 + 14 = 34 mm, arid below 340 mm, desert below 170 mm.
  const Year steppe = with(with(flat(30), 1, 20), 7, 20);  // 340 mm, half in each half-year
  const Year desert = with(with(flat(15), 1, 10), 7, 10);  // 170 mm
  const Row rows[] = {
      {.what = "340 mm on the arid border is humid", .MPR = steppe, .klass = "Cfb"},
      {.what = "339.5 mm is steppe", .MPR = with(steppe, 1, 19.5), .klass = "BSk"},
      {.what = "170 mm on the desert border is steppe", .MPR = desert, .klass = "BSk"},
      {.what = "169.5 mm is desert", .MPR = with(desert, 1, 9.5), .klass = "BWk"},
      {.what = "MAT 18.0 is hot", .MT = halves(13, 23), .MPR = flat(5), .klass = "BWh"},
      {.what = "MAT 17.95 is cold", .MT = halves(12.9, 23), .MPR = flat(5), .klass = "BWk"},
      // Warmest month 8 would be tundra, but 12 mm lie below 10 x 24 mm.
      {.what = "arid before polar", .MT = halves(2, 8), .MPR = flat(1), .klass = "BWk"},
      {.what = "arid before tropical", .MT = flat(26), .MPR = flat(10), .klass = "BWh"},
  };
  for (const Row& r : rows) expectClass(r, Peel);
}

TEST(KoeppenGeigerRules, SecondLetterOfTemperateAndColdClimates) {
  // The default temperatures (Cfb) north of the equator: summer is April to
  // September.
  const Year bothDryWetSummer{2, 30, 30, 5, 100, 100, 100, 100, 100, 30, 30, 30};
  const Year bothDryWetWinter{2, 300, 300, 5, 30, 30, 30, 30, 30, 300, 300, 300};
  const Year bothDryEven{2, 100, 100, 5, 100, 100, 100, 100, 100, 100, 100, 103};  // 505 mm in each half
  const Row rows[] = {
      {.what = "driest summer month 40 is not dry", .MPR = halves(130, 40), .klass = "Cfb"},
      {.what = "driest summer month 39.9 is dry", .MPR = halves(130, 39.9), .klass = "Csb"},
      {.what = "driest summer month a third of the wettest winter month is not dry",
       .MPR = halves(90, 30),
       .klass = "Cfb"},
      {.what = "driest summer month below a third of the wettest winter month is dry",
       .MPR = with(halves(90, 30), 12, 90.5),
       .klass = "Csb"},
      {.what = "driest winter month a tenth of the wettest summer month is not dry",
       .MPR = halves(10, 100),
       .klass = "Cfb"},
      {.what = "driest winter month below a tenth of the wettest summer month is dry",
       .MPR = with(halves(10, 100), 7, 100.5),
       .klass = "Cwb"},
      {.what = "both dry seasons, the summer wetter, is w", .MPR = bothDryWetSummer, .klass = "Cwb"},
      {.what = "both dry seasons, the winter wetter, is s", .MPR = bothDryWetWinter, .klass = "Csb"},
      {.what = "both dry seasons, equally wet halves, is s", .MPR = bothDryEven, .klass = "Csb"},
      {.what = "the same letters in group D", .MT = halves(-5, 15), .MPR = bothDryWetSummer, .klass = "Dwb"},
  };
  for (const Row& r : rows) expectClassBoth(r);
}

TEST(KoeppenGeigerRules, ThirdLetterOfTemperateAndColdClimates) {
  // A D year with three months above 10 and a coldest month of -38.
  const Year severe{-38, -30, -20, -5, 5, 9, 15, 12, 11, -5, -20, -30};
  const Row rows[] = {
      {.what = "warmest month 22 is hot", .MT = halves(5, 22), .klass = "Cfa"},
      {.what = "warmest month 21.9 is warm", .MT = halves(5, 21.9), .klass = "Cfb"},
      {.what = "four months above 10 is warm", .MT = {5, 5, 5, 10, 11, 11, 11, 11, 10, 5, 5, 5}, .klass = "Cfb"},
      {.what = "a month of exactly 10 does not count",
       .MT = {5, 5, 5, 10, 10, 11, 11, 11, 10, 5, 5, 5},
       .klass = "Cfc"},
      {.what = "a month of 10.01 counts", .MT = {5, 5, 5, 10, 10.01, 11, 11, 11, 10, 5, 5, 5}, .klass = "Cfb"},
      {.what = "coldest month -38 is not very cold", .MT = severe, .MPR = flat(30), .klass = "Dfc"},
      {.what = "coldest month -38.1 is very cold", .MT = with(severe, 1, -38.1), .MPR = flat(30), .klass = "Dfd"},
      {.what = "four months above 10 win over a very cold winter",
       .MT = with(with(severe, 1, -40), 6, 11),
       .MPR = flat(30),
       .klass = "Dfb"},
      {.what = "a hot summer wins over a very cold winter",
       .MT = with(with(severe, 1, -40), 7, 22),
       .MPR = flat(30),
       .klass = "Dfa"},
  };
  for (const Row& r : rows) expectClassBoth(r);
}

TEST(KoeppenGeigerHalfYears, StatisticsOfEachHalfFollowTheSummer) {
  // Powers of two tell every sum and extreme apart; equal temperatures leave
  // the choice of summer to the latitude.
  Year mpr;
  for (int m = 1; m <= 12; ++m) mpr[m - 1] = static_cast<double>(1 << (m - 1));
  const Year mt{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15};
  const double aprSep = 8 + 16 + 32 + 64 + 128 + 256, octMar = 1 + 2 + 4 + 512 + 1024 + 2048;

  KoeppenGeigerResult r = classify(flat(10), mpr, Peel, 45);
  EXPECT_TRUE(r.summerAprSep);
  EXPECT_EQ(r.MAP, 4095);
  EXPECT_EQ(r.Pdry, 1);
  EXPECT_EQ(r.Psummer, aprSep);
  EXPECT_EQ(r.Pwinter, octMar);
  EXPECT_EQ(r.Psdry, 8);
  EXPECT_EQ(r.Pswet, 256);
  EXPECT_EQ(r.Pwdry, 1);
  EXPECT_EQ(r.Pwwet, 2048);

  r = classify(flat(10), mpr, Peel, -45);
  EXPECT_FALSE(r.summerAprSep);
  EXPECT_EQ(r.Psummer, octMar);
  EXPECT_EQ(r.Pwinter, aprSep);
  EXPECT_EQ(r.Psdry, 1);
  EXPECT_EQ(r.Pswet, 2048);
  EXPECT_EQ(r.Pwdry, 8);
  EXPECT_EQ(r.Pwwet, 256);

  r = classify(mt, mpr, Peel, 45);
  EXPECT_EQ(r.MAT, 6.75);
  EXPECT_EQ(r.Tcold, 1);
  EXPECT_EQ(r.Thot, 15);
  EXPECT_EQ(r.Tmon10, 2);        // 11 and 15; 10 is not above 10
  EXPECT_FALSE(r.summerAprSep);  // October-March sums to 42, April-September to 39
}

TEST(KoeppenGeigerHalfYears, TheWarmerHalfIsSummerAndTheLatitudeBreaksATie) {
  // Wet October-March, 30 mm a month April-September: s where April-September
  // is summer, f where October-March is.
  const Year mpr = halves(100, 30);
  const Row rows[] = {
      {.what = "5 N, October-March warmer", .MT = halves(15, 14), .MPR = mpr, .klass = "Cfb", .LAT = 5},
      {.what = "5 N, April-September warmer", .MT = halves(14, 15), .MPR = mpr, .klass = "Csb", .LAT = 5},
      {.what = "-45, April-September warmer", .MT = halves(14, 15), .MPR = mpr, .klass = "Csb", .LAT = -45},
      {.what = "5 N, equal halves", .MT = flat(15), .MPR = mpr, .klass = "Csb", .LAT = 5},
      {.what = "the equator, equal halves", .MT = flat(15), .MPR = mpr, .klass = "Csb", .LAT = 0},
      {.what = "5 S, equal halves", .MT = flat(15), .MPR = mpr, .klass = "Cfb", .LAT = -5},
  };
  for (const Row& r : rows) expectClassBoth(r);
}

TEST(KoeppenGeigerHalfYears, SouthernMediterraneanSiteHasItsDrySummerInDecember) {
  // A site like Perth: hot summer from December to February, winter rain.
  // Read with the northern half-years it would be Cwa.
  const Year mt{24.5, 24.8, 23, 19.5, 16.5, 14, 13, 13.3, 14.5, 16.5, 19.5, 22.5};
  const Year mpr{15, 15, 20, 45, 120, 170, 160, 125, 80, 50, 25, 10};
  for (const auto t : {Peel, Beck}) {
    const KoeppenGeigerResult r = classify(mt, mpr, t, -32);
    EXPECT_FALSE(r.summerAprSep);
    EXPECT_EQ(r.Psdry, 10);
    EXPECT_EQ(r.Pwwet, 170);
    EXPECT_EQ(r.Pwinter, 700);
    EXPECT_EQ(r.klass, "Csa");
    EXPECT_EQ(r.code, 8);
  }
}

TEST(KoeppenGeigerThresholds, AridBorderOfEachMethodByTheShareOfEachHalfYear) {
  // MAT 10; the year's rain falls in January (winter) and July (summer).
  const struct {
    double winter, summer, peel, beck;
  } rows[] = {
      {700, 300, 20, 20},                                                              // 70 % in winter
      {699, 301, 34, 48}, {500, 500, 34, 48}, {301, 699, 34, 48}, {300, 700, 48, 48},  // 70 % in summer
      {0, 0, 34, 48},  // no precipitation: each half holds half of it
  };
  for (const auto& row : rows) {
    const Year mpr = with(with(flat(0), 1, row.winter), 7, row.summer);
    EXPECT_EQ(classify(halves(5, 15), mpr, Peel).Pthreshold, row.peel) << row.winter << "/" << row.summer;
    EXPECT_EQ(classify(halves(5, 15), mpr, Beck).Pthreshold, row.beck) << row.winter << "/" << row.summer;
  }
}

TEST(KoeppenGeigerThresholds, TheMethodsDifferOnlyWhereNeitherHalfHasSeventyPercent) {
  const struct {
    const char* what;
    Year MT, MPR;
    const char *peel, *beck;
  } rows[] = {
      // MAT 15, 500 mm with 65 % in winter: 10 x 44 = 440 mm under Peel2007,
      // 10 x 58 = 580 mm under Beck2018.
      {"Mediterranean, 65 % in winter", halves(10, 20), {55, 55, 55, 40, 60, 5, 5, 5, 60, 50, 55, 55}, "Csb", "BSk"},
      // MAT 20, 600 mm with 65 % in summer: 540 mm against 680 mm.
      {"summer rain, 65 % in summer", halves(16, 24), halves(35, 65), "Cfa", "BSh"},
      // Agree: 70 % in one half, or far from either border.
      {"Mediterranean, 70 % in winter", halves(10, 20), {70, 70, 70, 30, 5, 5, 5, 5, 130, 70, 70, 70}, "Csb", "Csb"},
      {"dry, 89 % in winter", halves(10, 20), {40, 40, 40, 5, 5, 5, 5, 5, 5, 40, 40, 40}, "BSk", "BSk"},
      {"summer rain, 70 % in summer", halves(16, 24), halves(30, 70), "BSh", "BSh"},
      {"even and humid", halves(5, 15), flat(80), "Cfb", "Cfb"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(classify(row.MT, row.MPR, Peel).klass, row.peel) << row.what;
    EXPECT_EQ(classify(row.MT, row.MPR, Beck).klass, row.beck) << row.what;
  }
}

TEST(KoeppenGeigerMissingPrecipitation, OnlyPolarSitesGetAClass) {
  // The months are not read: NaN in them must not reach any value.
  const Year unread = flat(std::numeric_limits<double>::quiet_NaN());
  const struct {
    const char* what;
    Year MT;
    const char* klass;
  } rows[] = {
      {"frost", halves(-20, 0), "EF"},
      {"tundra", halves(-20, 0.1), "ET"},
      {"warmest month 10.0", halves(-5, 10), "ET"},
      // With 12 mm this site is arid (see the arid rows); without a year's
      // precipitation the arid test cannot be made.
      {"a polar site that could be arid", halves(2, 8), "ET"},
      {"warmest month 10.1", halves(-5, 10.1), ""},
      {"tropical", flat(26), ""},
  };
  for (const auto& row : rows)
    for (const auto t : {Peel, Beck}) {
      const KoeppenGeigerResult r = classify(row.MT, unread, t, 45, false);
      EXPECT_EQ(r.klass, row.klass) << row.what;
      EXPECT_EQ(r.code, codeOf(row.klass)) << row.what;
      for (double v : {r.MAP, r.Pdry, r.Psummer, r.Pwinter, r.Psdry, r.Pswet, r.Pwdry, r.Pwwet, r.Pthreshold})
        EXPECT_EQ(v, 0.0) << row.what;
    }
  const KoeppenGeigerResult r = classify(halves(-20, 0), unread, Peel, 45, false);
  EXPECT_EQ(r.MAT, -10);
  EXPECT_EQ(r.Thot, 0);
}

TEST(KoeppenGeigerTables, ThirtyClassesNumberedOneToThirtyInTheLegendOrder) {
  const auto classes = KoeppenGeigerClasses();
  ASSERT_EQ(classes.size(), 30u);
  std::set<std::string_view> texts, names;
  std::set<int> colours;
  for (std::size_t i = 0; i < classes.size(); ++i) {
    const KoeppenGeigerClass& c = classes[i];
    EXPECT_EQ(c.code, static_cast<int>(i) + 1) << c.text;
    texts.insert(c.text);
    names.insert(c.name);
    for (int v : {c.r, c.g, c.b}) EXPECT_TRUE(v >= 0 && v <= 255) << c.text;
    colours.insert(c.r << 16 | c.g << 8 | c.b);
    // The long name begins with the group of the first letter.
    const std::string group = c.text[0] == 'A'   ? "Tropical, "
                              : c.text[0] == 'B' ? "Arid, "
                              : c.text[0] == 'C' ? "Temperate, "
                              : c.text[0] == 'D' ? "Cold, "
                                                 : "Polar, ";
    EXPECT_EQ(std::string(c.name).rfind(group, 0), 0u) << c.text;
  }
  EXPECT_EQ(texts.size(), 30u);
  EXPECT_EQ(names.size(), 30u);
  EXPECT_EQ(colours.size(), 30u);

  const auto list = KoeppenGeigerClassTexts();
  ASSERT_EQ(list.size(), classes.size());
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i], classes[i].text);
}

TEST(KoeppenGeigerTables, EveryClassTheRulesCanBuildHasOneRow) {
  std::set<std::string> built{"Af", "Am", "Aw", "BWh", "BWk", "BSh", "BSk", "ET", "EF"};
  for (char group : {'C', 'D'})
    for (char precip : {'s', 'w', 'f'})
      for (char temp : {'a', 'b', 'c', 'd'})
        if (group == 'D' || temp != 'd') built.insert(std::string{group, precip, temp});
  const auto list = KoeppenGeigerClassTexts();
  EXPECT_EQ(std::set<std::string>(list.begin(), list.end()), built);
}

TEST(KoeppenGeigerTables, ColoursAreThoseOfTheProgramsClassMaps) {
  const auto classes = KoeppenGeigerClasses();
  const std::vector<std::uint32_t> maps = ClassColours(KoeppenGeigerClassTexts());
  ASSERT_EQ(maps.size(), classes.size());
  for (std::size_t i = 0; i < classes.size(); ++i) {
    const KoeppenGeigerClass& c = classes[i];
    EXPECT_EQ(maps[i], static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b)) << c.text;
  }
}

}  // namespace
}  // namespace orvalis

namespace orvalis {
namespace {

// The report's section: the values the class is decided from, the border of
// its entry and the class with its name; without precipitation, why there is
// no class.
TEST(KoeppenGeigerSection, ShowsTheValuesTheBorderAndTheClass) {
  const KoeppenGeigerInput vienna{
      .LAT = 48.2,
      .MT = monthly({-0.4, 1.2, 5.5, 10.4, 15.3, 18.4, 20.2, 19.7, 15.7, 10.1, 4.8, 1.1}),
      .MPR = monthly({37.2, 39.4, 46.1, 51.7, 61.8, 70.2, 68.3, 57.9, 53.0, 40.2, 50.3, 43.5})};
  const test::TempDir dir;
  const std::string peel =
      test::section(WriteKoeppenGeiger, vienna, KoeppenGeiger(vienna, KoeppenGeigerThreshold::Peel2007));
  const std::string beck =
      test::section(WriteKoeppenGeigerBeck, vienna, KoeppenGeiger(vienna, KoeppenGeigerThreshold::Beck2018));
  EXPECT_NE(peel.find("RESULTS OF KOEPPEN-GEIGER CLIMATE CLASSIFICATION (PEEL ET AL. 2007): \r\n"), std::string::npos);
  EXPECT_NE(peel.find("Arid border (10 x Pthreshold) =         343 mm\r\n"), std::string::npos) << peel;
  EXPECT_NE(beck.find("(BECK ET AL. 2018 MAPS): \r\n"), std::string::npos);
  EXPECT_NE(beck.find("Arid border (10 x Pthreshold) =         483 mm\r\n"), std::string::npos) << beck;
  for (const std::string& s : {peel, beck})
    EXPECT_NE(s.find("Koeppen-Geiger climate class is: \r\nDfb (Cold, no dry season, warm summer)\r\n"),
              std::string::npos);
  KoeppenGeigerInput dry = vienna;
  dry.precipProvided = false;
  const std::string none = test::section(WriteKoeppenGeiger, dry, KoeppenGeiger(dry, KoeppenGeigerThreshold::Peel2007));
  EXPECT_NE(none.find("none: without precipitation only the polar classes can be given"), std::string::npos);
  EXPECT_EQ(none.find("Mean annual precipitation"), std::string::npos);
}

}  // namespace
}  // namespace orvalis
