#pragma once
// Koeppen climate classification, by the original and the modified method:
// the polar, dry, tropical, mild and snowy-forest climates with their
// precipitation and temperature letters, from the common statistics and the
// seasons of the precipitation.

#include <string_view>

#include "core/arrays.h"
#include "core/tables.h"

namespace orvalis {

class ReportFile;
class ProgressLog;
struct KoeppenMethod;

struct KoeppenResult {
  // The class of each method, with its climate and vegetation names.
  ClassText KGCLASS1, KGCLASS2, KGCLIMNAME1, KGCLIMNAME2, KGVEGTYPE1, KGVEGTYPE2;
  bool originalAssigned = false, modifiedAssigned = false;  // whether each method gave a class this time
  // Precipitation of the half-years (warm, cool) and of the three-month
  // seasons (summer, winter), mm, with their wettest and driest months.
  double WARMSEASPRECIP = 0, COOLSEASPRECIP = 0, SUMPRECIP = 0, WINPRECIP = 0, WARMMAXPRECIP = 0, COOLMAXPRECIP = 0,
         WARMMINPRECIP = 0, COOLMINPRECIP = 0, SUMMAXPRECIP = 0, WINMAXPRECIP = 0, SUMMINPRECIP = 0, WINMINPRECIP = 0;
  // The cutoffs of the method that ran last (the modified one).
  double EDCUT = 0, ACCUT = 0, CDCUT = 0, PRECIPCUT = 0;
  // The dry-climate borders of the two methods, cm per year.
  double OLDPRECIPLINE = 0, NEWPRECIPLINE = 0;
};

struct KoeppenInput {
  double LAT = 0;
  Monthly MPR{};
  bool precipProvided = true;
  double PRECIPSUM = 0, AVGTEMP = 0, MAXAVGTEMP = 0, MINAVGTEMP = 0, MINPRECIP = 0;
  int WARMCOUNT = 0;
  // The result of the previous site. Without precipitation the seasons and
  // borders stay as it left them, and so do the class texts of a method that
  // assigns no class.
  KoeppenResult previous;
};

KoeppenResult Koeppen(const KoeppenInput& in);

// What a site keeps of the previous site's result: without precipitation the
// seasons and borders, and the texts of a method that assigned no class.
// Koeppen(in) equals KeepFromPrevious(Koeppen(in without previous),
// in.previous, in.precipProvided), so a batch on many threads classifies each
// site on its own and passes the previous result on in the batch's order.
KoeppenResult KeepFromPrevious(KoeppenResult r, const KoeppenResult& previous, bool precipProvided);
void WriteKoeppen(ReportFile& out, const KoeppenInput& in, const KoeppenResult& r);
void LogKoeppen(ProgressLog& log, std::string_view siteName, const KoeppenInput& in, const KoeppenResult& r);

namespace koeppen {

// What the decision tree of one method reads: the statistics and the seasons
// of the precipitation.
struct TreeInput {
  double LAT = 0;
  bool precipProvided = true;
  double PRECIPSUM = 0, AVGTEMP = 0, MAXAVGTEMP = 0, MINAVGTEMP = 0, MINPRECIP = 0;
  int WARMCOUNT = 0;
  double COOLSEASPRECIP = 0, WARMSEASPRECIP = 0, WINMAXPRECIP = 0, WINMINPRECIP = 0, SUMMAXPRECIP = 0, SUMMINPRECIP = 0;
};

// The class code of one method with its dry-climate border in cm per year;
// empty when it assigns no class (precipitation missing and the climate is
// not polar).
ClassText Classify(const TreeInput& in, const KoeppenMethod& method, double border);

// The shares of the annual precipitation that fall in the cool and in the
// warm half-year.
struct Shares {
  double cool, warm;
};
Shares SeasonShares(double coolSeason, double warmSeason, double precipSum);

// Rounds to 0.1, an exact half going to the even tenth.
double RoundTenth(double value);

// The dry-climate borders of the two methods, cm per year, rounded to 0.1.
double OriginalBorder(double avgTemp, Shares f);
double ModifiedBorder(double avgTemp, double coolShare);

}  // namespace koeppen

}  // namespace orvalis
