#pragma once
// Box's ecosieve of 93 plant forms on the Thornthwaite water balance.

#include <array>

#include "core/arrays.h"

namespace orvalis {

struct State;
class ReportFile;
class ProgressLog;

struct EcosieveState {
  double BOXMOISTINDEX = 0;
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

// Sets BOXMOISTINDEX from the water balance and returns the site's eight
// values (BOXVALUE) in the order of the limit columns.
BoxData EcosieveValues(State& s);

// Sieves the 93 forms through the eight site values (BOXVALUE, 1..8) and rates
// the forms that pass; forms with a lowest fitness below 0.1 are left out.
void SieveForms(const BoxData& BOXVALUE, EcosieveListing& listing);

// The printed name (6 characters) of a limiting variable number.
const char* LimitingVariableName(int limVar);

void Thornthwaite_Ecosieve(State& s, ReportFile& out, ProgressLog& log);

}  // namespace orvalis
