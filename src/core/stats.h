#pragma once
// The climate statistics common to all models, the clear-sky radiation
// estimate and the small numeric routines the models share.

#include <string>
#include <string_view>

#include "core/arrays.h"
#include "core/site.h"

namespace orvalis {

class ReportFile;
class ProgressLog;

// What the statistics read of a site: its latitude, its series and which of
// them were provided.
struct StatisticsInput {
  double LAT = 0;
  Monthly MT{}, MXT{}, MNT{}, MPR{}, MR{}, MRH{};
  DataFlags flags;
};

struct Statistics {
  double PRECIPSUM = 0, AVGTEMP = 0, MAXAVGTEMP = 0, MINAVGTEMP = 0, MAXABSTEMP = 0, MINABSTEMP = 0, AVGTEMPRANGE = 0,
         MAXPRECIP = 0, MINPRECIP = 0, MAXTEMPPRECIP = 0;
  int WARMCOUNT = 0;
  double AVGRAD = 0, AVGRH = 0;
  Monthly DAYLENGTH{};  // hours of sun on each month's representative day
};

// Sums, means and extremes of the twelve months, and the day lengths.
Statistics MonthlyData(const StatisticsInput& in);
// The statistics lines of the report, after the input listing.
void WriteStatistics(ReportFile& out, const StatisticsInput& in, const Statistics& st);
// The progress lines of the statistics; they clear the log first.
void LogStatistics(ProgressLog& log, std::string_view siteName, const StatisticsInput& in, const Statistics& st);

// Mean daily global radiation of a clear day, ly/day, summed over 24 hourly
// steps; 0 on a day the sun never rises.
double SolarRad(double LAT, double SOLARDEC, double ELEV, double RADIUSVEC);
// SolarRad of every month (DECL and RADVEC), the same values, for a site at
// once: what depends only on the site is worked out once.
Monthly SolarRadOfMonths(double LAT, double ELEV);

double Radian(double x);
// x to the power y as exp(y ln x). A base of 0 with a positive exponent gives
// 0 (the limit), so a cloudiness of 0 never stops a run; any other base <= 0
// gives 0 as well, because the models only raise physical quantities that are
// positive by nature.
double Power(double x, double y);
// Logarithm of x to base y, ln x / ln y; defined for x > 0, y > 0, y != 1.
double Log(double x, double y);
double TempCK(double x);
double LangWatt(double x);

// Fixed-point text with the given decimals and a point as separator, of
// value + 0.00001, so that a value exactly on a rounding boundary rounds up.
std::string FloatToStrFn(double value, int decimals);

}  // namespace orvalis
