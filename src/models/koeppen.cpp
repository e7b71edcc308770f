#include "models/koeppen.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <string>
#include <utility>

#include "core/progress_log.h"
#include "core/report_file.h"
#include "models/koeppen_tables.h"

namespace orvalis {

namespace koeppen {

double RoundTenth(double value) {
  const double tenths = value * 10.0;
  double whole = std::floor(tenths);
  const double fraction = tenths - whole;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return whole / 10.0;
}

Shares SeasonShares(double coolSeason, double warmSeason, double precipSum) {
  // A year without any precipitation has no wetter half: every month holds the
  // same (nothing), which is the evenly distributed case, so each half-year
  // gets half of it. This keeps the original border at 2 (T + 7), the modified
  // border at its even-distribution value 2.4 T + 32, and the report line
  // "evenly distributed", instead of dividing by zero.
  if (precipSum == 0.0) return {0.5, 0.5};
  return {coolSeason / precipSum, warmSeason / precipSum};
}

double OriginalBorder(double avgTemp, Shares f) {
  const KoeppenOriginalBorderCoefficients& b = kKoeppenOriginalBorder;
  double offset = b.evenOffset;
  if (f.cool >= kKoeppenSeasonShare)
    offset = b.winterOffset;
  else if (f.warm >= kKoeppenSeasonShare)
    offset = b.summerOffset;
  return RoundTenth(b.factor * (avgTemp + offset));
}

double ModifiedBorder(double avgTemp, double coolShare) {
  const KoeppenModifiedBorderCoefficients& b = kKoeppenModifiedBorder;
  return RoundTenth(b.tempFactor * avgTemp - b.coolShareFactor * coolShare + b.intercept);
}

namespace {

// The second letter of a C or D climate: a dry summer (s), a dry winter (w) or
// no dry season (f). Near the equator the half-years tell the seasons apart;
// farther out the three summer and winter months do.
char precipitationLetter(const TreeInput& in) {
  if (std::fabs(in.LAT) <= kKoeppenTropicsLat) {
    const Shares f = SeasonShares(in.COOLSEASPRECIP, in.WARMSEASPRECIP, in.PRECIPSUM);
    if (f.cool >= kKoeppenSeasonShare) return 's';
    if (f.warm >= kKoeppenSeasonShare) return 'w';
    return 'f';
  }
  if (in.WINMAXPRECIP / in.SUMMINPRECIP > kKoeppenDrySummerRatio && in.SUMMINPRECIP < kKoeppenDrySummerMax) return 's';
  if (in.SUMMAXPRECIP / in.WINMINPRECIP > kKoeppenDryWinterRatio) return 'w';
  return 'f';
}

// The third letter: the warmth of the summer, or a severe winter.
char temperatureLetter(const TreeInput& in, bool groupC) {
  if (in.MAXAVGTEMP > kKoeppenHotSummer) return 'a';
  if (in.WARMCOUNT >= kKoeppenWarmSummerMonths) return 'b';
  if (groupC) return 'c';
  return in.MINAVGTEMP > kKoeppenSevereWinter ? 'c' : 'd';
}

const KoeppenClass& classOf(std::string_view code) {
  const auto row = std::find_if(kKoeppenClasses.begin(), kKoeppenClasses.end(),
                                [&](const KoeppenClass& c) { return c.code == code; });
  assert(row != kKoeppenClasses.end() && "the tree only yields codes of the class table");
  return *row;
}

}  // namespace

ClassText Classify(const TreeInput& in, const KoeppenMethod& method, double border) {
  // Polar climates need no precipitation.
  if (in.MAXAVGTEMP <= kKoeppenFrostMax) return classOf("EF").code;
  if (in.MAXAVGTEMP <= method.EDCUT) return classOf("ET").code;
  if (!in.precipProvided) return {};

  // Dry climates: the year's precipitation at or below the border.
  std::array<char, 3> code{};
  const double annualCm = in.PRECIPSUM / 10.0;
  if (annualCm <= border) {
    code = {'B', annualCm <= kKoeppenDesertShare * border ? 'W' : 'S', in.AVGTEMP > kKoeppenHotDryMean ? 'h' : 'k'};
    return classOf(std::string_view(code.data(), 3)).code;
  }
  // Tropical climates: no month below the method's cutoff.
  if (in.MINAVGTEMP > method.ACCUT) {
    if (in.MINPRECIP > method.PRECIPCUT) return classOf("Af").code;
    if (method.allowsAm && in.PRECIPSUM > kKoeppenAmMinAnnual &&
        in.PRECIPSUM > kKoeppenAmIntercept - kKoeppenAmSlope * in.MINPRECIP)
      return classOf("Am").code;
    if (in.WARMSEASPRECIP < in.COOLSEASPRECIP) return classOf("As").code;
    return classOf("Aw").code;
  }
  // Mild (C) and snowy-forest (D) climates.
  const bool groupC = in.MINAVGTEMP > method.CDCUT;
  code = {groupC ? 'C' : 'D', precipitationLetter(in), temperatureLetter(in, groupC)};
  return classOf(std::string_view(code.data(), 3)).code;
}

}  // namespace koeppen

namespace {

using namespace koeppen;

struct HalfYears {
  int cool[6];  // the middle three are winter
  int warm[6];  // the middle three are summer
};

// The equator counts as northern: the cool half-year runs from October.
constexpr HalfYears kNorthern{{10, 11, 12, 1, 2, 3}, {4, 5, 6, 7, 8, 9}};
constexpr HalfYears kSouthern{{4, 5, 6, 7, 8, 9}, {10, 11, 12, 1, 2, 3}};

struct Extremes {
  double max, min;
};

Extremes extremes(const Monthly& mpr, const int* months, int count) {
  Extremes e{mpr[months[0]], mpr[months[0]]};
  for (int i = 1; i < count; ++i) {
    e.max = std::max(e.max, mpr[months[i]]);
    e.min = std::min(e.min, mpr[months[i]]);
  }
  return e;
}

double sum(const Monthly& mpr, const int* months, int count) {
  double total = 0;
  for (int i = 0; i < count; ++i) total += mpr[months[i]];
  return total;
}

// A month without precipitation stands in as 0.001 mm, so that the ratio
// tests of the tree never divide by zero.
double nonZero(double extreme) { return extreme == 0.0 ? kKoeppenZeroExtreme : extreme; }

// The seasons of the precipitation and the two dry-climate borders.
void seasonalParameters(const KoeppenInput& in, KoeppenResult& r) {
  const HalfYears& h = in.LAT >= 0 ? kNorthern : kSouthern;
  const Extremes cool = extremes(in.MPR, h.cool, 6);
  const Extremes winter = extremes(in.MPR, h.cool + 2, 3);
  const Extremes warm = extremes(in.MPR, h.warm, 6);
  const Extremes summer = extremes(in.MPR, h.warm + 2, 3);
  r.COOLMAXPRECIP = nonZero(cool.max);
  r.COOLMINPRECIP = nonZero(cool.min);
  r.WINMAXPRECIP = nonZero(winter.max);
  r.WINMINPRECIP = nonZero(winter.min);
  r.WARMMAXPRECIP = nonZero(warm.max);
  r.WARMMINPRECIP = nonZero(warm.min);
  r.SUMMAXPRECIP = nonZero(summer.max);
  r.SUMMINPRECIP = nonZero(summer.min);

  r.COOLSEASPRECIP = sum(in.MPR, h.cool, 6);
  r.WARMSEASPRECIP = sum(in.MPR, h.warm, 6);
  r.WINPRECIP = sum(in.MPR, h.cool + 2, 3);
  r.SUMPRECIP = sum(in.MPR, h.warm + 2, 3);

  const Shares f = SeasonShares(r.COOLSEASPRECIP, r.WARMSEASPRECIP, in.PRECIPSUM);
  r.OLDPRECIPLINE = OriginalBorder(in.AVGTEMP, f);
  r.NEWPRECIPLINE = ModifiedBorder(in.AVGTEMP, f.cool);
}

// One method's class with its names; false, with the texts left as they were,
// when it assigns none.
bool classifyAndName(const TreeInput& tree, const KoeppenMethod& method, double border, ClassText& cls, ClassText& name,
                     ClassText& vegetation) {
  const ClassText code = Classify(tree, method, border);
  if (code.empty()) return false;
  const KoeppenClass& row = classOf(code);
  cls = row.code;
  name = row.climateName;
  vegetation = row.vegetation;
  return true;
}

void averagesLine(ReportFile& out, double mean, double maximum, double minimum) {
  out.text("Mean = ").num(mean / 10.0, 6, 1).text(" cm; Maximum = ").num(maximum / 10.0, 6, 1);
  out.text(" cm; Minimum = ").num(minimum / 10.0, 6, 1).text(" cm").endl();
}

void classLines(ReportFile& out, std::string_view label, ClassText cls, ClassText name, ClassText vegetation) {
  out.text(label);
  if (cls.size() < 4) out.label("", 4 - cls.size());
  out.text(cls).endl();
  out.text("i.e., a ").text(name).endl();
  out.blank();
  out.line("The dominant vegetation type is: ");
  out.line(vegetation);
}

void originalBlock(ReportFile& out, const KoeppenInput& in, const KoeppenResult& r) {
  out.sectionHeader("RESULTS OF KOEPPEN CLIMATE CLASSIFICATION: ");
  if (in.precipProvided)
    out.label("Mean annual precipitation =", 38).num(in.PRECIPSUM / 10.0, 6, 1).text(" cm").endl();
  else
    out.line("No precipitation data available.");
  out.label("Mean annual temperature =", 38).num(in.AVGTEMP, 6, 1).text(" degrees C").endl();
  out.label("Maximum average monthly temperature =", 38).num(in.MAXAVGTEMP, 6, 1).text(" degrees C").endl();
  out.label("Minimum average monthly temperature =", 38).num(in.MINAVGTEMP, 6, 1).text(" degrees C").endl();
  out.blank();
  if (in.precipProvided) {
    if (std::fabs(in.LAT) <= kKoeppenTropicsLat) {
      out.line("Warm season precipitation averages: ");
      averagesLine(out, r.WARMSEASPRECIP, r.WARMMAXPRECIP, r.WARMMINPRECIP);
      out.blank();
      out.line("Cool season precipitation averages: ");
      averagesLine(out, r.COOLSEASPRECIP, r.COOLMAXPRECIP, r.COOLMINPRECIP);
    } else {
      out.line("Summer precipitation averages: ");
      averagesLine(out, r.SUMPRECIP, r.SUMMAXPRECIP, r.SUMMINPRECIP);
      out.blank();
      out.line("Winter precipitation averages: ");
      averagesLine(out, r.WINPRECIP, r.WINMAXPRECIP, r.WINMINPRECIP);
    }
    out.blank();
    out.line("Border between humid and arid climates (original method): ");
    const Shares f = SeasonShares(r.COOLSEASPRECIP, r.WARMSEASPRECIP, in.PRECIPSUM);
    if (f.cool >= kKoeppenSeasonShare)
      out.line("Region has winter precipitation maximum.");
    else if (f.warm >= kKoeppenSeasonShare)
      out.line("Region has summer precipitation maximum.");
    else
      out.line("Region has evenly distributed precipitation.");
    out.text("B climate cutoff value = ").num(r.OLDPRECIPLINE, 6, 1).text(" cm per year").endl();
    out.blank();
  }
  if (!in.precipProvided && in.MAXAVGTEMP > kKoeppenOriginal.EDCUT) {
    out.line("The minimum data requirements for the original Koeppen classification");
    out.line("are not available for this site.");
  } else {
    classLines(out, "The Koeppen climate classification (original method) is: ", r.KGCLASS1, r.KGCLIMNAME1,
               r.KGVEGTYPE1);
  }
}

void modifiedBlock(ReportFile& out, const KoeppenInput& in, const KoeppenResult& r) {
  out.blank();
  if (in.precipProvided) {
    out.line("Boundary between humid and arid climates (modified method): ");
    out.text("B climate cutoff value = ").num(r.NEWPRECIPLINE, 6, 1).text(" cm per year").endl();
    out.blank();
  }
  // A modified method that assigned no class shows the texts it kept.
  classLines(out, "The Koeppen climate classification (modified method) is: ", r.KGCLASS2, r.KGCLIMNAME2, r.KGVEGTYPE2);
}

}  // namespace

KoeppenResult KeepFromPrevious(KoeppenResult r, const KoeppenResult& previous, bool precipProvided) {
  if (!precipProvided) {
    r.WARMSEASPRECIP = previous.WARMSEASPRECIP;
    r.COOLSEASPRECIP = previous.COOLSEASPRECIP;
    r.SUMPRECIP = previous.SUMPRECIP;
    r.WINPRECIP = previous.WINPRECIP;
    r.WARMMAXPRECIP = previous.WARMMAXPRECIP;
    r.COOLMAXPRECIP = previous.COOLMAXPRECIP;
    r.WARMMINPRECIP = previous.WARMMINPRECIP;
    r.COOLMINPRECIP = previous.COOLMINPRECIP;
    r.SUMMAXPRECIP = previous.SUMMAXPRECIP;
    r.WINMAXPRECIP = previous.WINMAXPRECIP;
    r.SUMMINPRECIP = previous.SUMMINPRECIP;
    r.WINMINPRECIP = previous.WINMINPRECIP;
    r.OLDPRECIPLINE = previous.OLDPRECIPLINE;
    r.NEWPRECIPLINE = previous.NEWPRECIPLINE;
  }
  if (!r.originalAssigned) {
    r.KGCLASS1 = previous.KGCLASS1;
    r.KGCLIMNAME1 = previous.KGCLIMNAME1;
    r.KGVEGTYPE1 = previous.KGVEGTYPE1;
  }
  if (!r.modifiedAssigned) {
    r.KGCLASS2 = previous.KGCLASS2;
    r.KGCLIMNAME2 = previous.KGCLIMNAME2;
    r.KGVEGTYPE2 = previous.KGVEGTYPE2;
  }
  return r;
}

KoeppenResult Koeppen(const KoeppenInput& in) {
  // The site on its own; what it cannot give itself comes from the previous
  // site. Only the polar classes can be assigned without precipitation, and
  // the tree never reads the seasons then.
  KoeppenResult r;
  if (in.precipProvided) seasonalParameters(in, r);
  const TreeInput tree{in.LAT,         in.precipProvided, in.PRECIPSUM,   in.AVGTEMP,       in.MAXAVGTEMP,
                       in.MINAVGTEMP,  in.MINPRECIP,      in.WARMCOUNT,   r.COOLSEASPRECIP, r.WARMSEASPRECIP,
                       r.WINMAXPRECIP, r.WINMINPRECIP,    r.SUMMAXPRECIP, r.SUMMINPRECIP};
  r.originalAssigned =
      classifyAndName(tree, kKoeppenOriginal, r.OLDPRECIPLINE, r.KGCLASS1, r.KGCLIMNAME1, r.KGVEGTYPE1);
  r.modifiedAssigned =
      classifyAndName(tree, kKoeppenModified, r.NEWPRECIPLINE, r.KGCLASS2, r.KGCLIMNAME2, r.KGVEGTYPE2);
  r.EDCUT = kKoeppenModified.EDCUT;
  r.ACCUT = kKoeppenModified.ACCUT;
  r.CDCUT = kKoeppenModified.CDCUT;
  r.PRECIPCUT = kKoeppenModified.PRECIPCUT;
  return KeepFromPrevious(r, in.previous, in.precipProvided);
}

void LogKoeppen(ProgressLog& log, std::string_view siteName, const KoeppenInput&, const KoeppenResult& r) {
  LogSiteHeading(log, "Koeppen climate classification begins for site:", siteName);
  log.addProgress(" ");
  log.addProgress("Now calculating Koeppen seasonal parameters.");
  const std::pair<const char*, bool> methods[] = {{"original", r.originalAssigned}, {"modified", r.modifiedAssigned}};
  for (const auto& [method, assigned] : methods) {
    log.addProgress(" ");
    log.addProgress(std::string("Classifying by ") + method + " Koeppen method.");
    if (assigned) continue;
    log.addProgress(" ");
    log.addProgress("Insufficient data for Koeppen classification.");
  }
}

void WriteKoeppen(ReportFile& out, const KoeppenInput& in, const KoeppenResult& r) {
  out.reopen();
  originalBlock(out, in, r);
  out.reopen();
  out.reopen();
  modifiedBlock(out, in, r);
  out.reopen();
}

}  // namespace orvalis
