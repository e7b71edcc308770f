#include "data/value_ranges.h"

#include <cmath>

#include "core/format.h"

namespace orvalis {

namespace {

// A bound as people write it: no decimals when it is whole.
std::string bound(double v) { return fixed(v, 0, v == std::trunc(v) ? 0 : 1); }

}  // namespace

std::string RangeExplanation(const ValueRange& r) {
  std::string text = "it must lie between " + bound(r.lo) + " and " + bound(r.hi) + " " + r.unit;
  if (!std::isnan(r.missing)) text += " (" + fixed(r.missing, 0, 1) + " marks a missing value)";
  return text;
}

}  // namespace orvalis
