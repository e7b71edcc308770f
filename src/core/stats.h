#pragma once
// Climate statistics common to all models, the clear-sky radiation estimate
// and the small numeric routines the models share.

#include <string>

namespace orvalis {

struct State;
class ReportFile;
class ProgressLog;

// Computes the common statistics of the loaded site and writes their report
// lines; progress lines only outside batch runs.
void MonthlyData(State& s, ReportFile& out, ProgressLog& log);

// Mean daily global radiation of a clear day, ly/day, summed over 24 hourly
// steps; 0 on a day the sun never rises.
double SolarRad(double LAT, double SOLARDEC, double ELEV, double RADIUSVEC);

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
