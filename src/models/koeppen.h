#pragma once
// Koeppen climate classification, by the original and the modified method.

#include <string>

namespace orvalis {

struct State;
class ReportFile;
class ProgressLog;

struct KoeppenState {
  std::string KGCLASS1, KGCLASS2, KGCLIMNAME1, KGCLIMNAME2, KGVEGTYPE1, KGVEGTYPE2;
  double WARMSEASPRECIP = 0, COOLSEASPRECIP = 0, SUMPRECIP = 0, WINPRECIP = 0, WARMMAXPRECIP = 0,
         COOLMAXPRECIP = 0, WARMMINPRECIP = 0, COOLMINPRECIP = 0, SUMMAXPRECIP = 0, WINMAXPRECIP = 0,
         SUMMINPRECIP = 0, WINMINPRECIP = 0, EDCUT = 0, ACCUT = 0, CDCUT = 0, PRECIPCUT = 0,
         OLDPRECIPLINE = 0, NEWPRECIPLINE = 0;
};

// Classifies the site by the original and the modified method and writes the
// Koeppen section; progress lines only outside batch runs.
void Koeppen(State& s, ReportFile& out, ProgressLog& log);

// The decision tree of one method on the current statistics, seasonal
// parameters and cutoffs (EDCUT, ACCUT, CDCUT, PRECIPCUT) of the state, with
// the method's dry-climate border in cm per year. Empty when it assigns no
// class (precipitation missing and the climate is not polar).
std::string KoeppenClassify(const State& s, bool allowsAm, double border);

// The shares of the annual precipitation that fall in the cool and in the
// warm half-year.
struct KoeppenShares {
  double cool, warm;
};
KoeppenShares KoeppenSeasonShares(const State& s);

// Rounds to 0.1, an exact half going to the even tenth.
double KoeppenRoundTenth(double value);

// The dry-climate borders of the two methods, cm per year, rounded to 0.1.
double KoeppenOriginalBorder(double avgTemp, KoeppenShares f);
double KoeppenModifiedBorder(double avgTemp, double coolShare);

}  // namespace orvalis
