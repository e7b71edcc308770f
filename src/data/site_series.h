#pragma once
// What every reader does once a site's values are in: the series that were
// not provided get their clear-sky stand-ins, and the monthly temperature
// range follows from the absolute temperatures.

#include "core/site.h"

namespace orvalis {

// When radiation was not provided, its clear-sky estimate for the site's
// latitude and elevation, to the tenth an input data file holds, as data
// entry makes it; then MTR = MXT - MNT for every month.
void CompleteSite(SiteRecord& s, const DataFlags& flags);

}  // namespace orvalis
