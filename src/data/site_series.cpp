#include "data/site_series.h"

#include "core/constants.h"
#include "core/format.h"
#include "core/stats.h"

namespace orvalis {

void CompleteSite(SiteRecord& s, const DataFlags& flags) {
  if (notProvided(flags.RADDATA)) {
    const Monthly clearSky = SolarRadOfMonths(s.LAT, s.ELEV);
    for (int m = 1; m <= 12; ++m) s.MR[m] = RoundedToTenth(clearSky[m]);
  }
  for (int m = 1; m <= 12; ++m) s.MTR[m] = s.MXT[m] - s.MNT[m];
}

}  // namespace orvalis
