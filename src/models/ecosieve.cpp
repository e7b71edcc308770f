#include "models/ecosieve.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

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

// Fitness of a site value v on one limit, given the largest distances to an
// upper and to a lower limit among the forms that passed the sieve. Close to a
// one-sided limit the fitness is the distance relative to the largest such
// distance; inside a range it is also rated by the distance to the nearer end
// relative to the width of the range, and the better of the two counts.
double fitness(double v, const BoxLimit& l, double divUp, double divLo) {
  const bool lo = present(l.lo), up = present(l.up);
  if (!lo && !up) return 1.0;
  if (!lo) return (l.up - v) / divUp;
  if (!up) return (v - l.lo) / divLo;
  const double upDist = l.up - v, loDist = v - l.lo;
  const double upFit = upDist / divUp, loFit = loDist / divLo;
  const double rangeFit = (loDist < upDist ? loDist : upDist) / (l.up - l.lo);
  auto larger = [](double a, double b) { return a > b ? a : b; };
  if (loDist > upDist) return larger(upFit, rangeFit);
  if (loDist < upDist) return larger(loFit, rangeFit);
  return larger(larger(upFit, loFit), rangeFit);
}

}  // namespace

namespace {

// The limits of the forms as closed intervals, an absent limit open to
// infinity, laid out variable by variable so that the sieve tests every form
// on one variable at a time, without a branch. The rows are padded past the
// 93 forms with empty intervals, which nothing passes.
constexpr std::size_t kFormRows = 96;
struct FormIntervals {
  std::array<std::array<double, kFormRows>, kBoxVariables> lo, up;
};

const FormIntervals& formIntervals() {
  static const FormIntervals table = [] {
    FormIntervals t{};
    for (std::size_t y = 0; y < static_cast<std::size_t>(kBoxVariables); ++y) {
      t.lo[y].fill(kNoUpperBound);
      t.up[y].fill(kNoLowerBound);
      for (int x = 1; x <= 93; ++x) {
        const BoxLimit& l = limitOf(x, static_cast<int>(y) + 1);
        t.lo[y][static_cast<std::size_t>(x - 1)] = present(l.lo) ? l.lo : kNoLowerBound;
        t.up[y][static_cast<std::size_t>(x - 1)] = present(l.up) ? l.up : kNoUpperBound;
      }
    }
    return t;
  }();
  return table;
}

}  // namespace

void SieveForms(const BoxData& v, EcosieveListing& listing) {
  const FormIntervals& intervals = formIntervals();
  // Forms that pass on all eight variables, in table order.
  std::array<int, 93> passed{};
  int passedCount = 0;
  // The distances are normalised by their largest value over the forms that
  // passed; the floor keeps the division defined when none has that limit.
  BoxData divUp, divLo;
  divUp.fill(0.000001);
  divLo.fill(0.000001);

  // Two forms per step, in the vectors of GCC and Clang: a comparison of two
  // vectors gives all ones in each lane where it holds.
  using Doubles = double __attribute__((vector_size(16)));
  using Lanes = std::int64_t __attribute__((vector_size(16)));
  constexpr std::size_t kWidth = 2;
  std::array<Lanes, kFormRows / kWidth> passes;
  for (Lanes& p : passes) p = Lanes{} - 1;
  for (std::size_t y = 0; y < static_cast<std::size_t>(kBoxVariables); ++y) {
    const Doubles value = Doubles{} + v[static_cast<int>(y) + 1];
    for (std::size_t k = 0; k < passes.size(); ++k) {
      Doubles lo, up;
      std::memcpy(&lo, &intervals.lo[y][k * kWidth], sizeof lo);
      std::memcpy(&up, &intervals.up[y][k * kWidth], sizeof up);
      passes[k] &= (lo <= value) & (value <= up);
    }
  }
  std::array<std::int64_t, kFormRows> pass;
  std::memcpy(pass.data(), passes.data(), sizeof pass);
  for (int x = 1; x <= 93; ++x) {
    if (pass[static_cast<std::size_t>(x - 1)] == 0) continue;
    passed[static_cast<std::size_t>(passedCount++)] = x;
    for (int y = 1; y <= kBoxVariables; ++y) {
      const BoxLimit& l = limitOf(x, y);
      if (present(l.up) && l.up - v[y] > divUp[y]) divUp[y] = l.up - v[y];
      if (present(l.lo) && v[y] - l.lo > divLo[y]) divLo[y] = v[y] - l.lo;
    }
  }

  listing.count = 0;
  for (int i = 0; i < passedCount; ++i) {
    const int x = passed[static_cast<std::size_t>(i)];
    double minFit = 1.0;
    int limVar = 0;
    for (BoxVariable var : kBoxFitnessVariables) {
      const int y = static_cast<int>(var);
      const double fit = fitness(v[y], limitOf(x, y), divUp[y], divLo[y]);
      if (fit < minFit) {
        minFit = fit;
        limVar = y;
      } else if (fit == minFit) {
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
