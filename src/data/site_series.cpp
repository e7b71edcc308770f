#include "data/site_series.h"

#include "core/constants.h"
#include "core/format.h"
#include "core/stats.h"

namespace orvalis {

void CompleteSite(SiteRecord& s, const DataFlags& flags) {
  if (notProvided(flags.RADDATA)) {
    for (int m = 1; m <= 12; ++m) s.MR[m] = RoundedToTenth(SolarRad(s.LAT, DECL[m], s.ELEV, RADVEC[m]));
  }
  for (int m = 1; m <= 12; ++m) s.MTR[m] = s.MXT[m] - s.MNT[m];
}

}  // namespace orvalis
