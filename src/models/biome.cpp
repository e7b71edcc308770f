#include "models/biome.h"

#include <string>
#include <string_view>

#include "core/shell.h"
#include "core/state.h"
#include "models/biome_tables.h"

namespace orvalis {

namespace {

double valueOf(BiomeVar var, double tw, double gdd5, double gdd0) {
  switch (var) {
    case BiomeVar::Tw: return tw;
    case BiomeVar::GDD5: return gdd5;
    case BiomeVar::GDD0: return gdd0;
  }
  return 0.0;
}

// A label padded with blanks to width characters, so that the values line up.
ReportFile& label(ReportFile& out, std::string_view text, std::size_t width) {
  constexpr std::string_view kBlanks = "                                                            ";
  out.text(text);
  if (text.size() < width) out.text(kBlanks.substr(0, width - text.size()));
  return out;
}

}  // namespace

const char* BiomeType(double tc, double tw, double gdd5, double gdd0, double alpha) {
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
  return "";  // not reached: the last band and row take every value
}

void Thornthwaite_Biome(State& s, ReportFile& out, ProgressLog& log) {
  s.GDD5 = 0;
  s.GDD0 = 0;
  s.BIOMETYPE.clear();
  // alpha is the share of the evaporative demand that the site's water meets.
  // A site with no demand at all (no month above 0 degrees) suffers no
  // drought, so it counts as fully supplied, alpha = 1, as when actual equals
  // potential evapotranspiration; its degree days then make it polar.
  s.PTALPHA = s.CWTPOTEVAP > 0 ? s.CWTACTEVAP / s.CWTPOTEVAP : 1.0;
  // Monthly means stand for every day of their month.
  for (int m = 1; m <= 12; ++m) {
    if (s.MT[m] > 0) s.GDD0 += MONTHLENGTH[m] * s.MT[m];
    if (s.MT[m] > 5) s.GDD5 += (s.MT[m] - 5.0) * MONTHLENGTH[m];
  }
  if (!s.BATCH_MODE) {
    log.addProgress(" ");
    log.addProgress("Now running BIOME model.");
  }
  s.BIOMETYPE = BiomeType(s.MINAVGTEMP, s.MAXAVGTEMP, s.GDD5, s.GDD0, s.PTALPHA);

  out.sectionHeader("RESULTS OF THE BIOME MODEL: ");
  label(out, "Mean temperature of the coolest month =", 44).num(s.MINAVGTEMP, 7, 1).text(" degrees C").endl();
  label(out, "Mean temperature of the warmest month =", 44).num(s.MAXAVGTEMP, 7, 1).text(" degrees C").endl();
  label(out, "Growing degree days (5 degree cutoff) =", 44).num(s.GDD5, 7, 1).endl();
  label(out, "Growing degree days (0 degree cutoff) =", 44).num(s.GDD0, 7, 1).endl();
  label(out, "Mean annual actual evapotranspiration =", 43).num(s.CWTACTEVAP, 6, 0).text(" mm").endl();
  label(out, "Mean annual potential evapotranspiration =", 43).num(s.CWTPOTEVAP, 6, 0).text(" mm").endl();
  label(out, "Priestley-Taylor alpha coefficient =", 45).num(s.PTALPHA, 7, 2).endl();
  out.blank();
  out.line("BIOME model vegetation type is: ");
  out.line(s.BIOMETYPE);
  out.reopen();
}

}  // namespace orvalis
