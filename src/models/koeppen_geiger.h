#pragma once
// Koeppen-Geiger climate classification after Peel, Finlayson and McMahon
// (2007): the 30 classes of the world maps of Peel et al. and of Beck et al.
// (2018), from the twelve monthly mean temperatures and precipitation sums.
//
// How the rules are read (the sources are named in koeppen_geiger_tables.h):
// - Summer is the warmer, winter the cooler of the half-years April-September
//   and October-March, by their mean temperature, as Peel et al. define it
//   ("the warmer (cooler) six month period of ONDJFM and AMJJAS"). Near the
//   equator this need not be the hemisphere's summer. When both half-years
//   are equally warm the latitude decides: April-September is summer north of
//   the equator and on it, October-March south of it.
// - The arid group B is decided before every other group, the polar group E
//   included ("climate type B was given precedence over the other classes",
//   Beck et al. 2018). A polar site can be B only where Pthreshold is
//   positive, which needs MAT above -14 degrees C.
// - E is a warmest month of at most 10 degrees C. Peel et al.'s Table 1 gives
//   E as "Thot < 10" and C and D as "Thot > 10", which leaves a warmest month
//   of exactly 10.0 in no group; it is polar here, as in Beck et al.'s Table 2
//   ("Thot <= 10") and maps.
// - A site that meets both the dry-summer (s) and the dry-winter (w) test of
//   C or D is s unless its summer half-year is the wetter, in which case it is
//   w. Table 1 does not say; this is the rule of the code that drew Beck et
//   al.'s maps (which keeps s when both half-years are equally wet).
// - Tmon10 counts the months above 10 degrees C; a month of exactly 10.0 does
//   not count.
// - A year without any precipitation has no wetter half: each half-year holds
//   half of it, so that Pthreshold stays finite.
// - Without precipitation only the polar classes can be given (they need the
//   temperatures alone), without the B test; any other site gets no class
//   (code 0). The precipitation values of the result are then 0.

#include <span>
#include <string_view>

#include "core/arrays.h"
#include "core/tables.h"
#include "models/koeppen_geiger_tables.h"

namespace orvalis {

class ReportFile;
class ProgressLog;

// Which border between arid and humid climates (Pthreshold) the
// classification uses; every other rule is the same for both.
enum class KoeppenGeigerThreshold {
  // Peel et al. (2007): 2 x MAT where at least 70 % of MAP falls in winter,
  // 2 x MAT + 28 where at least 70 % falls in summer, else 2 x MAT + 14.
  Peel2007,
  // Beck et al. (2018), as the code that drew their maps computes it:
  // 2 x MAT where at least 70 % of MAP falls in winter, else 2 x MAT + 28.
  // The evenly distributed case of 2 x MAT + 14 does not occur: a year with
  // rain in both half-years gets the summer-rain border, so its arid border
  // (10 x Pthreshold) lies 140 mm higher than under Peel2007. (Their Table 2 prints
  // Peel et al.'s three cases; their code tests the winter share against the
  // summer sum times 2.333 rather than 7/3, which moves the 70 % border by
  // less than 0.01 %. The share itself is compared here.)
  Beck2018,
};

struct KoeppenGeigerInput {
  double LAT = 0;  // degrees, north positive: breaks a tie between the half-years
  Monthly MT{};    // monthly mean temperature, degrees C
  Monthly MPR{};   // monthly precipitation, mm; not read without precipitation
  bool precipProvided = true;
};

struct KoeppenGeigerResult {
  int code = 0;     // the class's number in KoeppenGeigerClasses(), 1..30; 0: no class
  ClassText klass;  // "Af" .. "EF"; empty with code 0
  // Temperatures, degrees C, and the number of months above 10 degrees C.
  double MAT = 0, Tcold = 0, Thot = 0;
  int Tmon10 = 0;
  bool summerAprSep = true;  // summer is April-September (else October-March)
  // Precipitation, mm: the year, its driest month, the half-years, the driest
  // and wettest month of each, and the border of the arid climates.
  double MAP = 0, Pdry = 0, Psummer = 0, Pwinter = 0, Psdry = 0, Pswet = 0, Pwdry = 0, Pwwet = 0;
  double Pthreshold = 0;
};

KoeppenGeigerResult KoeppenGeiger(const KoeppenGeigerInput& in, KoeppenGeigerThreshold threshold);

// The report's section of each border: its title, the values the class is
// decided from, and the class with its name.
void WriteKoeppenGeiger(ReportFile& out, const KoeppenGeigerInput& in, const KoeppenGeigerResult& r);
void WriteKoeppenGeigerBeck(ReportFile& out, const KoeppenGeigerInput& in, const KoeppenGeigerResult& r);
void LogKoeppenGeiger(ProgressLog& log, std::string_view siteName, const KoeppenGeigerInput& in,
                      const KoeppenGeigerResult& r);

// The 30 classes with their numbers, names and map colours, in code order.
std::span<const KoeppenGeigerClass> KoeppenGeigerClasses();

// The class texts in code order ("Af", "Am", ... "EF"): every class the
// classification can give.
std::span<const ClassText> KoeppenGeigerClassTexts();

}  // namespace orvalis
