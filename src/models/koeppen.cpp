#include "models/koeppen.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

#include "core/report_file.h"
#include "core/shell.h"
#include "core/state.h"
#include "models/koeppen_tables.h"

namespace orvalis {

double KoeppenRoundTenth(double value) {
  const double tenths = value * 10.0;
  double whole = std::floor(tenths);
  const double fraction = tenths - whole;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return whole / 10.0;
}

KoeppenShares KoeppenSeasonShares(const State& s) {
  // A year without any precipitation has no wetter half: every month holds the
  // same (nothing), which is the evenly distributed case, so each half-year
  // gets half of it. This keeps the original border at 2 (T + 7), the modified
  // border at its even-distribution value 2.4 T + 32, and the report line
  // "evenly distributed", instead of dividing by zero.
  if (s.PRECIPSUM == 0.0) return {0.5, 0.5};
  return {s.COOLSEASPRECIP / s.PRECIPSUM, s.WARMSEASPRECIP / s.PRECIPSUM};
}

double KoeppenOriginalBorder(double avgTemp, KoeppenShares f) {
  const KoeppenOriginalBorderCoefficients& b = kKoeppenOriginalBorder;
  double offset = b.evenOffset;
  if (f.cool >= kKoeppenSeasonShare)
    offset = b.winterOffset;
  else if (f.warm >= kKoeppenSeasonShare)
    offset = b.summerOffset;
  return KoeppenRoundTenth(b.factor * (avgTemp + offset));
}

double KoeppenModifiedBorder(double avgTemp, double coolShare) {
  const KoeppenModifiedBorderCoefficients& b = kKoeppenModifiedBorder;
  return KoeppenRoundTenth(b.tempFactor * avgTemp - b.coolShareFactor * coolShare + b.intercept);
}

namespace {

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

void seasonalParameters(State& s) {
  const HalfYears& h = s.LAT >= 0 ? kNorthern : kSouthern;
  const Extremes cool = extremes(s.MPR, h.cool, 6);
  const Extremes winter = extremes(s.MPR, h.cool + 2, 3);
  const Extremes warm = extremes(s.MPR, h.warm, 6);
  const Extremes summer = extremes(s.MPR, h.warm + 2, 3);
  s.COOLMAXPRECIP = nonZero(cool.max);
  s.COOLMINPRECIP = nonZero(cool.min);
  s.WINMAXPRECIP = nonZero(winter.max);
  s.WINMINPRECIP = nonZero(winter.min);
  s.WARMMAXPRECIP = nonZero(warm.max);
  s.WARMMINPRECIP = nonZero(warm.min);
  s.SUMMAXPRECIP = nonZero(summer.max);
  s.SUMMINPRECIP = nonZero(summer.min);

  s.COOLSEASPRECIP = sum(s.MPR, h.cool, 6);
  s.WARMSEASPRECIP = sum(s.MPR, h.warm, 6);
  s.WINPRECIP = sum(s.MPR, h.cool + 2, 3);
  s.SUMPRECIP = sum(s.MPR, h.warm + 2, 3);

  const KoeppenShares f = KoeppenSeasonShares(s);
  s.OLDPRECIPLINE = KoeppenOriginalBorder(s.AVGTEMP, f);
  s.NEWPRECIPLINE = KoeppenModifiedBorder(s.AVGTEMP, f.cool);
}

char precipitationLetter(const State& s) {
  if (std::fabs(s.LAT) <= kKoeppenTropicsLat) {
    const KoeppenShares f = KoeppenSeasonShares(s);
    if (f.cool >= kKoeppenSeasonShare) return 's';
    if (f.warm >= kKoeppenSeasonShare) return 'w';
    return 'f';
  }
  if (s.WINMAXPRECIP / s.SUMMINPRECIP > kKoeppenDrySummerRatio && s.SUMMINPRECIP < kKoeppenDrySummerMax) return 's';
  if (s.SUMMAXPRECIP / s.WINMINPRECIP > kKoeppenDryWinterRatio) return 'w';
  return 'f';
}

char temperatureLetter(const State& s, bool groupC) {
  if (s.MAXAVGTEMP > kKoeppenHotSummer) return 'a';
  if (s.WARMCOUNT >= kKoeppenWarmSummerMonths) return 'b';
  if (groupC) return 'c';
  return s.MINAVGTEMP > kKoeppenSevereWinter ? 'c' : 'd';
}

void setClass(const std::string& code, std::string& cls, std::string& name, std::string& vegetation) {
  const auto row = std::find_if(kKoeppenClasses.begin(), kKoeppenClasses.end(),
                                [&](const KoeppenClass& c) { return c.code == code; });
  assert(row != kKoeppenClasses.end() && "the tree only yields codes of the class table");
  cls = code;
  name = row->climateName;
  vegetation = row->vegetation;
}

void progress(const State& s, ProgressLog& log, std::string_view line) {
  if (!s.BATCH_MODE) log.addProgress(line);
}

// One method's result, or false when it assigns no class; the method's texts
// are then left as the previous site left them.
bool classifyAndName(State& s, ProgressLog& log, const KoeppenMethod& method, double border, std::string& cls,
                     std::string& name, std::string& vegetation) {
  s.EDCUT = method.EDCUT;
  s.ACCUT = method.ACCUT;
  s.CDCUT = method.CDCUT;
  s.PRECIPCUT = method.PRECIPCUT;
  const std::string code = KoeppenClassify(s, method.allowsAm, border);
  if (code.empty()) {
    progress(s, log, " ");
    progress(s, log, "Insufficient data for Koeppen classification.");
    return false;
  }
  setClass(code, cls, name, vegetation);
  return true;
}

void averagesLine(ReportFile& out, double mean, double maximum, double minimum) {
  out.text("Mean = ").num(mean / 10.0, 6, 1).text(" cm; Maximum = ").num(maximum / 10.0, 6, 1);
  out.text(" cm; Minimum = ").num(minimum / 10.0, 6, 1).text(" cm").endl();
}

void classLines(ReportFile& out, std::string_view label, const std::string& cls, const std::string& name,
                const std::string& vegetation) {
  std::string code;
  if (cls.size() < 4) code.assign(4 - cls.size(), ' ');
  code += cls;
  out.text(label).text(code).endl();
  out.text("i.e., a ").text(name).endl();
  out.blank();
  out.line("The dominant vegetation type is: ");
  out.line(vegetation);
}

void originalBlock(State& s, ReportFile& out) {
  const bool precip = !notProvided(s.PRECIPDATA);
  out.sectionHeader("RESULTS OF KOEPPEN CLIMATE CLASSIFICATION: ");
  if (precip)
    out.text("Mean annual precipitation =           ").num(s.PRECIPSUM / 10.0, 6, 1).text(" cm").endl();
  else
    out.line("No precipitation data available.");
  out.text("Mean annual temperature =             ").num(s.AVGTEMP, 6, 1).text(" degrees C").endl();
  out.text("Maximum average monthly temperature = ").num(s.MAXAVGTEMP, 6, 1).text(" degrees C").endl();
  out.text("Minimum average monthly temperature = ").num(s.MINAVGTEMP, 6, 1).text(" degrees C").endl();
  out.blank();
  if (precip) {
    // Near the equator the half-years tell the seasons apart; farther out the
    // three summer and winter months do.
    if (std::fabs(s.LAT) <= kKoeppenTropicsLat) {
      out.line("Warm season precipitation averages: ");
      averagesLine(out, s.WARMSEASPRECIP, s.WARMMAXPRECIP, s.WARMMINPRECIP);
      out.blank();
      out.line("Cool season precipitation averages: ");
      averagesLine(out, s.COOLSEASPRECIP, s.COOLMAXPRECIP, s.COOLMINPRECIP);
    } else {
      out.line("Summer precipitation averages: ");
      averagesLine(out, s.SUMPRECIP, s.SUMMAXPRECIP, s.SUMMINPRECIP);
      out.blank();
      out.line("Winter precipitation averages: ");
      averagesLine(out, s.WINPRECIP, s.WINMAXPRECIP, s.WINMINPRECIP);
    }
    out.blank();
    out.line("Border between humid and arid climates (original method): ");
    const KoeppenShares f = KoeppenSeasonShares(s);
    if (f.cool >= kKoeppenSeasonShare)
      out.line("Region has winter precipitation maximum.");
    else if (f.warm >= kKoeppenSeasonShare)
      out.line("Region has summer precipitation maximum.");
    else
      out.line("Region has evenly distributed precipitation.");
    out.text("B climate cutoff value = ").num(s.OLDPRECIPLINE, 6, 1).text(" cm per year").endl();
    out.blank();
  }
  if (!precip && s.MAXAVGTEMP > kKoeppenOriginal.EDCUT) {
    out.line("The minimum data requirements for the original Koeppen classification");
    out.line("are not available for this site.");
  } else {
    classLines(out, "The Koeppen climate classification (original method) is: ", s.KGCLASS1, s.KGCLIMNAME1,
               s.KGVEGTYPE1);
  }
}

void modifiedBlock(State& s, ReportFile& out) {
  out.blank();
  if (!notProvided(s.PRECIPDATA)) {
    out.line("Boundary between humid and arid climates (modified method): ");
    out.text("B climate cutoff value = ").num(s.NEWPRECIPLINE, 6, 1).text(" cm per year").endl();
    out.blank();
  }
  classLines(out, "The Koeppen climate classification (modified method) is: ", s.KGCLASS2, s.KGCLIMNAME2,
             s.KGVEGTYPE2);
}

}  // namespace

std::string KoeppenClassify(const State& s, bool allowsAm, double border) {
  if (s.MAXAVGTEMP <= kKoeppenFrostMax) return "EF";
  if (s.MAXAVGTEMP <= s.EDCUT) return "ET";
  if (notProvided(s.PRECIPDATA)) return {};

  const double annualCm = s.PRECIPSUM / 10.0;
  if (annualCm <= border) {
    std::string code = "B";
    code += annualCm <= kKoeppenDesertShare * border ? 'W' : 'S';
    code += s.AVGTEMP > kKoeppenHotDryMean ? 'h' : 'k';
    return code;
  }
  if (s.MINAVGTEMP > s.ACCUT) {
    if (s.MINPRECIP > s.PRECIPCUT) return "Af";
    if (allowsAm && s.PRECIPSUM > kKoeppenAmMinAnnual &&
        s.PRECIPSUM > kKoeppenAmIntercept - kKoeppenAmSlope * s.MINPRECIP)
      return "Am";
    if (s.WARMSEASPRECIP < s.COOLSEASPRECIP) return "As";
    return "Aw";
  }
  const bool groupC = s.MINAVGTEMP > s.CDCUT;
  std::string code(1, groupC ? 'C' : 'D');
  code += precipitationLetter(s);
  code += temperatureLetter(s, groupC);
  return code;
}

void Koeppen(State& s, ReportFile& out, ProgressLog& log) {
  progress(s, log, " ");
  progress(s, log, "Koeppen climate classification begins for site:");
  progress(s, log, s.SITENAME + ".");
  progress(s, log, " ");
  progress(s, log, "Now calculating Koeppen seasonal parameters.");
  // Without precipitation the seasonal parameters and borders keep what the
  // previous site left; only the polar classes can be assigned then.
  if (!notProvided(s.PRECIPDATA)) seasonalParameters(s);

  progress(s, log, " ");
  progress(s, log, "Classifying by original Koeppen method.");
  classifyAndName(s, log, kKoeppenOriginal, s.OLDPRECIPLINE, s.KGCLASS1, s.KGCLIMNAME1, s.KGVEGTYPE1);
  out.reopen();
  originalBlock(s, out);
  out.reopen();

  progress(s, log, " ");
  progress(s, log, "Classifying by modified Koeppen method.");
  classifyAndName(s, log, kKoeppenModified, s.NEWPRECIPLINE, s.KGCLASS2, s.KGCLIMNAME2, s.KGVEGTYPE2);
  out.reopen();
  modifiedBlock(s, out);
  out.reopen();
}

}  // namespace orvalis
