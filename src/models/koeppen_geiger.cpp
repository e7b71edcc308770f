#include "models/koeppen_geiger.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <string_view>

#include "core/progress_log.h"
#include "core/report_file.h"

namespace orvalis {

namespace {

constexpr bool inAprSep(int month) { return month >= 4 && month <= 9; }

// Summer is the warmer half-year; equal half-years go by the hemisphere.
bool summerIsAprSep(const Monthly& mt, double lat) {
  double aprSep = 0, octMar = 0;
  for (int m = 1; m <= 12; ++m) (inAprSep(m) ? aprSep : octMar) += mt[m];
  if (aprSep != octMar) return aprSep > octMar;
  return lat >= 0;
}

void temperatures(const Monthly& mt, KoeppenGeigerResult& r) {
  double sum = 0;
  r.Tcold = r.Thot = mt[1];
  r.Tmon10 = 0;
  for (int m = 1; m <= 12; ++m) {
    sum += mt[m];
    r.Tcold = std::min(r.Tcold, mt[m]);
    r.Thot = std::max(r.Thot, mt[m]);
    if (mt[m] > kKgWarmMonth) ++r.Tmon10;
  }
  r.MAT = sum / 12.0;
}

void precipitation(const Monthly& mpr, KoeppenGeigerResult& r) {
  bool firstSummer = true, firstWinter = true;
  r.MAP = r.Psummer = r.Pwinter = 0;
  r.Pdry = mpr[1];
  for (int m = 1; m <= 12; ++m) {
    const double p = mpr[m];
    r.MAP += p;
    r.Pdry = std::min(r.Pdry, p);
    if (inAprSep(m) == r.summerAprSep) {
      r.Psummer += p;
      r.Psdry = firstSummer ? p : std::min(r.Psdry, p);
      r.Pswet = firstSummer ? p : std::max(r.Pswet, p);
      firstSummer = false;
    } else {
      r.Pwinter += p;
      r.Pwdry = firstWinter ? p : std::min(r.Pwdry, p);
      r.Pwwet = firstWinter ? p : std::max(r.Pwwet, p);
      firstWinter = false;
    }
  }
}

// Pthreshold, mm. The shares are compared as quotients: a share of exactly
// 70 % (700 of 1000 mm) then meets the border, as the footnote means it to.
double dryBorder(const KoeppenGeigerResult& r, KoeppenGeigerThreshold threshold) {
  const KoeppenGeigerDryBorder& b = kKoeppenGeigerDryBorder;
  const double winterShare = r.MAP == 0.0 ? 0.5 : r.Pwinter / r.MAP;
  const double summerShare = r.MAP == 0.0 ? 0.5 : r.Psummer / r.MAP;
  double offset = b.evenOffset;
  if (winterShare >= kKgSeasonShare)
    offset = b.winterOffset;
  else if (summerShare >= kKgSeasonShare || threshold == KoeppenGeigerThreshold::Beck2018)
    offset = b.summerOffset;
  return b.factor * r.MAT + offset;
}

// The second letter of C and D: dry summer, dry winter or neither. Where both
// tests hold the wetter half-year decides, a tie going to s.
char precipitationLetter(const KoeppenGeigerResult& r) {
  const bool drySummer = r.Psdry < kKgDrySummerDriest && r.Psdry < r.Pwwet / kKgDrySummerDivisor;
  const bool dryWinter = r.Pwdry < r.Pswet / kKgDryWinterDivisor;
  if (drySummer && dryWinter) return r.Psummer > r.Pwinter ? 'w' : 's';
  if (drySummer) return 's';
  if (dryWinter) return 'w';
  return 'f';
}

// The third letter of C and D. A month above 10 degrees C exists (Thot > 10),
// so c needs no test of its own ("1 <= Tmon10 < 4"); d is D's alone and only
// where neither a nor b holds.
char temperatureLetter(const KoeppenGeigerResult& r, bool groupD) {
  if (r.Thot >= kKgHotSummer) return 'a';
  if (r.Tmon10 >= kKgWarmSummerMonths) return 'b';
  if (groupD && r.Tcold < kKgVeryColdWinter) return 'd';
  return 'c';
}

const KoeppenGeigerClass& classOf(std::string_view text) {
  const auto row = std::find_if(kKoeppenGeigerClasses.begin(), kKoeppenGeigerClasses.end(),
                                [&](const KoeppenGeigerClass& c) { return c.text == text; });
  assert(row != kKoeppenGeigerClasses.end() && "the rules only yield classes of the table");
  return *row;
}

// The class, or none when precipitation is missing and the site is not
// polar.
const KoeppenGeigerClass* classify(const KoeppenGeigerResult& r, bool precipProvided) {
  const bool polar = r.Thot <= kKgWarmestAbovePolar;
  if (precipProvided && r.MAP < kKgAridFactor * r.Pthreshold) {
    const bool hot = r.MAT >= kKgHotDryMean;
    if (r.MAP < kKgDesertFactor * r.Pthreshold) return &classOf(hot ? "BWh" : "BWk");
    return &classOf(hot ? "BSh" : "BSk");
  }
  if (polar) return &classOf(r.Thot > kKgFrostWarmest ? "ET" : "EF");
  if (!precipProvided) return nullptr;
  if (r.Tcold >= kKgTropicalColdest) {
    if (r.Pdry >= kKgRainforestDriest) return &classOf("Af");
    if (r.Pdry >= kKgMonsoonIntercept - r.MAP / kKgMonsoonDivisor) return &classOf("Am");
    return &classOf("Aw");
  }
  const bool groupD = r.Tcold <= kKgTemperateColdest;
  const std::array<char, 3> letters{groupD ? 'D' : 'C', precipitationLetter(r), temperatureLetter(r, groupD)};
  return &classOf(std::string_view(letters.data(), letters.size()));
}

constexpr std::array<ClassText, kKoeppenGeigerClasses.size()> kClassTexts = [] {
  std::array<ClassText, kKoeppenGeigerClasses.size()> texts{};
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = kKoeppenGeigerClasses[i].text;
  return texts;
}();

}  // namespace

KoeppenGeigerResult KoeppenGeiger(const KoeppenGeigerInput& in, KoeppenGeigerThreshold threshold) {
  KoeppenGeigerResult r;
  temperatures(in.MT, r);
  r.summerAprSep = summerIsAprSep(in.MT, in.LAT);
  if (in.precipProvided) {
    precipitation(in.MPR, r);
    r.Pthreshold = dryBorder(r, threshold);
  }
  if (const KoeppenGeigerClass* c = classify(r, in.precipProvided)) {
    r.code = c->code;
    r.klass = c->text;
  }
  return r;
}

std::span<const KoeppenGeigerClass> KoeppenGeigerClasses() { return kKoeppenGeigerClasses; }

std::span<const ClassText> KoeppenGeigerClassTexts() { return kClassTexts; }

namespace {

void writeSection(ReportFile& out, const char* title, const KoeppenGeigerInput& in, const KoeppenGeigerResult& r) {
  out.reopen();
  out.sectionHeader(title);
  out.label("Mean annual temperature (MAT) =", 36).num(r.MAT, 7, 1).text(" degrees C").endl();
  out.label("Coldest month (Tcold) =", 36).num(r.Tcold, 7, 1).text(" degrees C").endl();
  out.label("Warmest month (Thot) =", 36).num(r.Thot, 7, 1).text(" degrees C").endl();
  out.label("Months above 10 degrees C =", 36).num(r.Tmon10, 7, 0).endl();
  out.label("Summer half-year is", 36).text(r.summerAprSep ? "April-September" : "October-March").endl();
  if (in.precipProvided) {
    out.label("Mean annual precipitation (MAP) =", 36).num(r.MAP, 7, 0).text(" mm").endl();
    out.label("Summer precipitation =", 36).num(r.Psummer, 7, 0).text(" mm").endl();
    out.label("Winter precipitation =", 36).num(r.Pwinter, 7, 0).text(" mm").endl();
    out.label("Arid border (10 x Pthreshold) =", 36).num(10.0 * r.Pthreshold, 7, 0).text(" mm").endl();
  }
  out.blank();
  out.line("Koeppen-Geiger climate class is: ");
  if (r.code == 0) {
    out.line("none: without precipitation only the polar classes can be given");
  } else {
    const KoeppenGeigerClass& c = KoeppenGeigerClasses()[static_cast<std::size_t>(r.code - 1)];
    out.text(c.text).text(" (").text(c.name).text(")").endl();
  }
  out.reopen();
}

}  // namespace

void WriteKoeppenGeiger(ReportFile& out, const KoeppenGeigerInput& in, const KoeppenGeigerResult& r) {
  writeSection(out, "RESULTS OF KOEPPEN-GEIGER CLIMATE CLASSIFICATION (PEEL ET AL. 2007): ", in, r);
}

void WriteKoeppenGeigerBeck(ReportFile& out, const KoeppenGeigerInput& in, const KoeppenGeigerResult& r) {
  writeSection(out, "RESULTS OF KOEPPEN-GEIGER CLIMATE CLASSIFICATION (BECK ET AL. 2018 MAPS): ", in, r);
}

void LogKoeppenGeiger(ProgressLog& log, std::string_view siteName, const KoeppenGeigerInput&,
                      const KoeppenGeigerResult&) {
  LogSiteHeading(log, "Saving input parameters for Koeppen-Geiger classification for site:", siteName);
}

}  // namespace orvalis
