#pragma once
// Box's ecosieve of 93 plant forms on the Thornthwaite water balance: the
// forms whose climatic limits the site's eight values pass, rated by how far
// the site lies inside each form's limits.

#include <array>
#include <string_view>

#include "core/arrays.h"

namespace orvalis {

class ReportFile;
class ProgressLog;

struct EcosieveInput {
  double MAXAVGTEMP = 0, MINAVGTEMP = 0, AVGTEMPRANGE = 0;
  double PRECIPSUM = 0, MAXPRECIP = 0, MINPRECIP = 0, MAXTEMPPRECIP = 0;
  double CWTPOTEVAP = 0;  // from the water balance, mm
};

// The forms a site supports, in table order, with their lowest fitness over
// TMAX, TMIN, MI and PMTMAX and the variable that sets it (1, 2, 5, 8, or 9
// when several share the lowest value). Fixed size: sieving allocates nothing.
struct EcosieveListing {
  struct Row {
    int form;  // 1..93
    double minFit;
    int limVar;
  };
  std::array<Row, 93> rows{};
  int count = 0;
};

struct EcosieveResult {
  double BOXMOISTINDEX = 0;
  EcosieveListing listing;
};

EcosieveResult Ecosieve(const EcosieveInput& in);
void WriteEcosieve(ReportFile& out, const EcosieveInput& in, const EcosieveResult& r);
void LogEcosieve(ProgressLog& log, std::string_view siteName, const EcosieveInput& in, const EcosieveResult& r);

namespace ecosieve {

// The site's eight values (BOXVALUE) in the order of the limit columns, with
// the Box moisture index.
BoxData Values(const EcosieveInput& in, double boxMoistIndex);

// Sieves the 93 forms through the eight site values (BOXVALUE, 1..8) and rates
// the forms that pass; forms with a lowest fitness below 0.1 are left out.
void SieveForms(const BoxData& BOXVALUE, EcosieveListing& listing);

// The printed name (6 characters) of a limiting variable number.
const char* LimitingVariableName(int limVar);

}  // namespace ecosieve

}  // namespace orvalis
