#include "models/ecosieve.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/progress_log.h"
#include "core/report_file.h"
#include "models/ecosieve_tables.h"
#include "models/thornthwaite.h"

namespace orvalis {

namespace ecosieve {

namespace {

bool present(double limit) { return limit >= kAbsentBelow; }

const BoxLimit& limitOf(int form, int y) {
  return kBoxForms[static_cast<std::size_t>(form - 1)].limits[static_cast<std::size_t>(y - 1)];
}

// --- The sieve ---------------------------------------------------------------
// On each variable the limits of the 93 forms cut the line of values into the
// limits themselves and the open stretches between them; on each of these the
// same forms pass (a limit is inclusive, an absent limit open to infinity),
// and a table holds them as a set. A site's value is found among the limits by
// bisection, and the forms that pass on all eight variables are those common
// to its eight sets.
struct FormSet {
  std::array<std::uint64_t, 2> bits{};  // form x is bit (x - 1) % 64 of bits[(x - 1) / 64]
};

struct VariableSieve {
  std::vector<double> limits;    // the distinct limits, ascending
  std::vector<FormSet> passing;  // below the first limit, on it, between it and the next, ..., above the last

  const FormSet& at(double v) const {
    static const FormSet none{};
    if (std::isnan(v)) return none;  // fails every comparison, so every form
    // The first limit not below v, by a bisection whose steps do not branch.
    const double* base = limits.data();
    std::size_t n = limits.size();
    while (n > 1) {
      const std::size_t half = n / 2;
      base = base[half - 1] < v ? base + half : base;
      n -= half;
    }
    const std::size_t i = static_cast<std::size_t>(base - limits.data()) + (n == 1 && *base < v ? 1 : 0);
    return passing[i < limits.size() && limits[i] == v ? 2 * i + 1 : 2 * i];
  }
};

using Sieve = std::array<VariableSieve, kBoxVariables>;

const Sieve& sieve() {
  static const Sieve table = [] {
    Sieve t;
    for (std::size_t y = 0; y < t.size(); ++y) {
      // The form's interval on the variable: an absent limit is open.
      auto interval = [y](std::size_t x) {
        const BoxLimit& l = kBoxForms[x].limits[y];
        return std::pair(present(l.lo) ? l.lo : kNoLowerBound, present(l.up) ? l.up : kNoUpperBound);
      };
      std::vector<double>& limits = t[y].limits;
      for (std::size_t x = 0; x < kBoxForms.size(); ++x) {
        const auto [lo, up] = interval(x);
        for (double limit : {lo, up})
          if (std::isfinite(limit)) limits.push_back(limit);
      }
      std::sort(limits.begin(), limits.end());
      limits.erase(std::unique(limits.begin(), limits.end()), limits.end());
      // The forms that pass on the closed stretch [a, b] of the line, where
      // a and b are limits or infinite, and on any value strictly between
      // two neighbouring limits a and b (a limit below such a value is a or
      // below it, one above is b or above).
      auto passing = [&](double a, double b) {
        FormSet set;
        for (std::size_t x = 0; x < kBoxForms.size(); ++x) {
          const auto [lo, up] = interval(x);
          if (lo <= a && b <= up) set.bits[x / 64] |= std::uint64_t{1} << (x % 64);
        }
        return set;
      };
      const std::size_t n = limits.size();
      for (std::size_t i = 0; i <= n; ++i) {
        t[y].passing.push_back(passing(i > 0 ? limits[i - 1] : kNoLowerBound, i < n ? limits[i] : kNoUpperBound));
        if (i < n) t[y].passing.push_back(passing(limits[i], limits[i]));
      }
    }
    return t;
  }();
  return table;
}

// --- The fitness -------------------------------------------------------------
// The four variables of the fitness side by side, two by two in the vectors
// of GCC and Clang: each lane computes as a double does, and a comparison
// gives all ones in each lane where it holds.
using Two = double __attribute__((vector_size(16)));
using TwoMask = std::int64_t __attribute__((vector_size(16)));
constexpr std::size_t kFitnessCount = kBoxFitnessVariables.size();
static_assert(kFitnessCount == 4);
using Four = std::array<Two, 2>;  // TMAX and TMIN, then MI and PMTMAX
using FourMask = std::array<TwoMask, 2>;

Four fitnessValues(const BoxData& v) {
  Four four;
  for (std::size_t k = 0; k < kFitnessCount; ++k) four[k / 2][k % 2] = v[static_cast<int>(kBoxFitnessVariables[k])];
  return four;
}

// A form's limits on the four variables.
struct FormLimits {
  Four lo, up;            // as the table gives them
  FourMask hasLo, hasUp;  // all ones where the limit is present
  Four loOrHighest;       // lo, or plus infinity where absent
  Four upOrLowest;        // up, or minus infinity where absent
};

const std::array<FormLimits, kBoxForms.size()>& formLimits() {
  static const std::array<FormLimits, kBoxForms.size()> table = [] {
    std::array<FormLimits, kBoxForms.size()> t;
    for (std::size_t x = 0; x < kBoxForms.size(); ++x)
      for (std::size_t k = 0; k < kFitnessCount; ++k) {
        const BoxLimit& l = limitOf(static_cast<int>(x) + 1, static_cast<int>(kBoxFitnessVariables[k]));
        const std::size_t h = k / 2, lane = k % 2;
        t[x].lo[h][lane] = l.lo;
        t[x].up[h][lane] = l.up;
        t[x].hasLo[h][lane] = present(l.lo) ? -1 : 0;
        t[x].hasUp[h][lane] = present(l.up) ? -1 : 0;
        t[x].loOrHighest[h][lane] = present(l.lo) ? l.lo : kNoUpperBound;
        t[x].upOrLowest[h][lane] = present(l.up) ? l.up : kNoLowerBound;
      }
    return t;
  }();
  return table;
}

// Fitness of the site values v on a form's limits (two of the four), given
// the largest distances to an upper and to a lower limit among the forms that
// passed the sieve. Close to a one-sided limit the fitness is the distance
// relative to the largest such distance; inside a range it is also rated by
// the distance to the nearer end relative to the width of the range, and the
// better of the two counts. Every lane works out each case, and its own
// limits choose.
Two fitness(Two v, Two lo, Two up, TwoMask hasLo, TwoMask hasUp, Two divUp, Two divLo) {
  const Two upDist = up - v, loDist = v - lo;
  const Two upFit = upDist / divUp, loFit = loDist / divLo;
  const Two rangeFit = (loDist < upDist ? loDist : upDist) / (up - lo);
  auto larger = [](Two a, Two b) { return a > b ? a : b; };
  const Two inRange = loDist > upDist   ? larger(upFit, rangeFit)
                      : loDist < upDist ? larger(loFit, rangeFit)
                                        : larger(larger(upFit, loFit), rangeFit);
  const Two one = Two{} + 1.0;
  return hasLo ? (hasUp ? inRange : loFit) : (hasUp ? upFit : one);
}

}  // namespace

void SieveForms(const BoxData& v, EcosieveListing& listing) {
  const Sieve& table = sieve();
  FormSet pass = table[0].at(v[1]);
  for (std::size_t y = 1; y < table.size(); ++y) {
    const FormSet& on = table[y].at(v[static_cast<int>(y) + 1]);
    pass.bits[0] &= on.bits[0];
    pass.bits[1] &= on.bits[1];
  }
  // Forms that pass on all eight variables, in table order.
  std::array<int, 93> passed;
  int passedCount = 0;
  for (std::size_t w = 0; w < pass.bits.size(); ++w)
    for (std::uint64_t bits = pass.bits[w]; bits != 0; bits &= bits - 1)
      passed[static_cast<std::size_t>(passedCount++)] = static_cast<int>(64 * w) + std::countr_zero(bits) + 1;

  // The distances are normalised by their largest value over the forms that
  // passed; the floor keeps the division defined when none has that limit.
  // A difference rounds in step with the limit, so the largest distance to
  // an upper limit is the distance to the highest upper limit, and to a lower
  // limit the distance to the lowest.
  const auto& limits = formLimits();
  const Four value = fitnessValues(v);
  Four divUp, divLo;
  for (std::size_t h = 0; h < 2; ++h) {
    Two highestUp = Two{} + kNoLowerBound, lowestLo = Two{} + kNoUpperBound;
    for (int i = 0; i < passedCount; ++i) {
      const FormLimits& l = limits[static_cast<std::size_t>(passed[static_cast<std::size_t>(i)] - 1)];
      highestUp = l.upOrLowest[h] > highestUp ? l.upOrLowest[h] : highestUp;
      lowestLo = l.loOrHighest[h] < lowestLo ? l.loOrHighest[h] : lowestLo;
    }
    const Two floor = Two{} + 0.000001;
    const Two upDist = highestUp - value[h], loDist = value[h] - lowestLo;
    divUp[h] = upDist > floor ? upDist : floor;
    divLo[h] = loDist > floor ? loDist : floor;
  }

  listing.count = 0;
  for (int i = 0; i < passedCount; ++i) {
    const int x = passed[static_cast<std::size_t>(i)];
    const FormLimits& l = limits[static_cast<std::size_t>(x - 1)];
    double fit[kFitnessCount];
    for (std::size_t h = 0; h < 2; ++h) {
      const Two f = fitness(value[h], l.lo[h], l.up[h], l.hasLo[h], l.hasUp[h], divUp[h], divLo[h]);
      fit[2 * h] = f[0];
      fit[2 * h + 1] = f[1];
    }
    double minFit = 1.0;
    int limVar = 0;
    for (std::size_t k = 0; k < kFitnessCount; ++k) {
      if (fit[k] < minFit) {
        minFit = fit[k];
        limVar = static_cast<int>(kBoxFitnessVariables[k]);
      } else if (fit[k] == minFit) {
        limVar = 9;  // several variables share the lowest fitness
      }
    }
    if (minFit < 0.1) continue;
    listing.rows[static_cast<std::size_t>(listing.count++)] = {x, minFit, limVar};
  }
}

const char* LimitingVariableName(int limVar) {
  switch (limVar) {
    case 1:
      return "TMAX  ";
    case 2:
      return "TMIN  ";
    case 5:
      return "MI    ";
    case 8:
      return "PMTMAX";
    case 9:
      return "MULT. ";
    default:
      return "      ";
  }
}

BoxData Values(const EcosieveInput& in, double boxMoistIndex) {
  BoxData BOXVALUE;
  BOXVALUE[1] = in.MAXAVGTEMP;
  BOXVALUE[2] = in.MINAVGTEMP;
  BOXVALUE[3] = in.AVGTEMPRANGE;
  BOXVALUE[4] = in.PRECIPSUM;
  BOXVALUE[5] = boxMoistIndex;
  BOXVALUE[6] = in.MAXPRECIP;
  BOXVALUE[7] = in.MINPRECIP;
  BOXVALUE[8] = in.MAXTEMPPRECIP;
  return BOXVALUE;
}

}  // namespace ecosieve

EcosieveResult Ecosieve(const EcosieveInput& in) {
  EcosieveResult r;
  // The Box moisture index is the ratio of precipitation to water need; a
  // site without water need divides by 1 mm, as the Thornthwaite indices do,
  // and so counts as very moist.
  r.BOXMOISTINDEX = in.PRECIPSUM / thornthwaite::WaterNeedDivisor(in.CWTPOTEVAP);
  ecosieve::SieveForms(ecosieve::Values(in, r.BOXMOISTINDEX), r.listing);
  return r;
}

void LogEcosieve(ProgressLog& log, std::string_view, const EcosieveInput&, const EcosieveResult&) {
  log.addProgress(" ");
  log.addProgress("Now running ECOSIEVE model.");
}

void WriteEcosieve(ReportFile& out, const EcosieveInput& in, const EcosieveResult& r) {
  out.sectionHeader("RESULTS OF THE ECOSIEVE MODEL: ");
  out.label("Mean temperature of the warmest month (TMAX) =", 52).num(in.MAXAVGTEMP, 7, 1).text(" degrees C").endl();
  out.label("Mean temperature of the coolest month (TMIN) =", 52).num(in.MINAVGTEMP, 7, 1).text(" degrees C").endl();
  out.label("Annual temperature range (DTY) =", 52).num(in.AVGTEMPRANGE, 7, 1).text(" degrees C").endl();
  out.label("Mean annual potential evapotranspiration =", 51).num(in.CWTPOTEVAP, 6, 0).text(" mm").endl();
  out.label("Box moisture index (MI) =", 53).num(r.BOXMOISTINDEX, 7, 2).endl();
  out.label("Mean annual precipitation (PRCP) =", 51).num(in.PRECIPSUM, 6, 0).text(" mm").endl();
  out.label("Maximum average monthly precipitation (PMAX) =", 51).num(in.MAXPRECIP, 6, 0).text(" mm").endl();
  out.label("Minimum average monthly precipitation (PMIN) =", 51).num(in.MINPRECIP, 6, 0).text(" mm").endl();
  out.text("Mean precipitation of the warmest month (PMTMAX) = ").num(in.MAXTEMPPRECIP, 6, 0).text(" mm").endl();
  out.blank();
  out.line("Possible ECOSIEVE model vegetation types are: ");
  out.blank();
  out.line("Num  ECOSIEVE vegetation type               Dom  LimVar  Fit ");
  out.line("---  -------------------------------------  ---  ------  ----");
  for (int i = 0; i < r.listing.count; ++i) {
    const EcosieveListing::Row& row = r.listing.rows[static_cast<std::size_t>(i)];
    const BoxForm& form = kBoxForms[static_cast<std::size_t>(row.form - 1)];
    out.integer(i + 1, 3).text("  ");
    out.label(form.name, kBoxNameWidth).text("  ").num(form.dom, 3, 1).text("  ");
    out.text(ecosieve::LimitingVariableName(row.limVar)).text("  ").num(row.minFit, 4, 2).endl();
  }
  out.blank();
  if (r.BOXMOISTINDEX < 0.9) {
    out.line("MI values less than 0.90, site is in arid or semiarid");
    out.line("climate.  Closed forest types not likely to be dominant.");
    out.line("Other vegetation types, such as grassland or shrubland");
    out.line("most likely dominant type.  Check for non-forest vegetation");
    out.line("with highest fitness values.");
  } else {
    out.line("MI values 0.90 or better.  Sufficient moisture available to");
    out.line("support closed forest types.  Check for forest vegetation");
    out.line("with hightest fitness values.");
  }
  out.blank();
  out.reopen();
}

}  // namespace orvalis
