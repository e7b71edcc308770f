#include "models/biome.h"

#include "core/constants.h"
#include "core/progress_log.h"
#include "core/report_file.h"
#include "models/biome_tables.h"

namespace orvalis {

namespace biome {

namespace {

double valueOf(BiomeVar var, double tw, double gdd5, double gdd0) {
  switch (var) {
    case BiomeVar::Tw:
      return tw;
    case BiomeVar::GDD5:
      return gdd5;
    case BiomeVar::GDD0:
      return gdd0;
  }
  return 0.0;
}

}  // namespace

ClassText Type(double tc, double tw, double gdd5, double gdd0, double alpha) {
  for (const BiomeBand& band : kBiomeBands) {
    if (!(tc > band.tcAbove) && &band != &kBiomeBands.back()) continue;
    for (int r = 0; r < band.rowCount; ++r) {
      const BiomeRow& row = band.rows[static_cast<std::size_t>(r)];
      if (!(alpha > row.alphaAbove) && r != band.rowCount - 1) continue;
      for (int t = 0; t < row.chain.count; ++t) {
        const BiomeTest& test = row.chain.tests[static_cast<std::size_t>(t)];
        if (valueOf(test.var, tw, gdd5, gdd0) > test.above) return test.biome;
      }
      return row.chain.otherwise;
    }
  }
  return {};  // not reached: the last band and row take every value
}

}  // namespace biome

BiomeResult Biome(const BiomeInput& in) {
  BiomeResult r;
  // alpha is the share of the evaporative demand that the site's water meets.
  // A site with no demand at all (no month above 0 degrees) suffers no
  // drought, so it counts as fully supplied, alpha = 1, as when actual equals
  // potential evapotranspiration; its degree days then make it polar.
  r.PTALPHA = in.CWTPOTEVAP > 0 ? in.CWTACTEVAP / in.CWTPOTEVAP : 1.0;
  // Growing degree days above 0 and 5 degrees: monthly means stand for every
  // day of their month.
  for (int m = 1; m <= 12; ++m) {
    if (in.MT[m] > 0) r.GDD0 += MONTHLENGTH[m] * in.MT[m];
    if (in.MT[m] > 5) r.GDD5 += (in.MT[m] - 5.0) * MONTHLENGTH[m];
  }
  r.BIOMETYPE = biome::Type(in.MINAVGTEMP, in.MAXAVGTEMP, r.GDD5, r.GDD0, r.PTALPHA);
  return r;
}

void LogBiome(ProgressLog& log, std::string_view, const BiomeInput&, const BiomeResult&) {
  log.addProgress(" ");
  log.addProgress("Now running BIOME model.");
}

void WriteBiome(ReportFile& out, const BiomeInput& in, const BiomeResult& r) {
  out.sectionHeader("RESULTS OF THE BIOME MODEL: ");
  out.label("Mean temperature of the coolest month =", 44).num(in.MINAVGTEMP, 7, 1).text(" degrees C").endl();
  out.label("Mean temperature of the warmest month =", 44).num(in.MAXAVGTEMP, 7, 1).text(" degrees C").endl();
  out.label("Growing degree days (5 degree cutoff) =", 44).num(r.GDD5, 7, 1).endl();
  out.label("Growing degree days (0 degree cutoff) =", 44).num(r.GDD0, 7, 1).endl();
  out.label("Mean annual actual evapotranspiration =", 43).num(in.CWTACTEVAP, 6, 0).text(" mm").endl();
  out.label("Mean annual potential evapotranspiration =", 43).num(in.CWTPOTEVAP, 6, 0).text(" mm").endl();
  out.label("Priestley-Taylor alpha coefficient =", 45).num(r.PTALPHA, 7, 2).endl();
  out.blank();
  out.line("BIOME model vegetation type is: ");
  out.line(r.BIOMETYPE);
  out.reopen();
}

}  // namespace orvalis
