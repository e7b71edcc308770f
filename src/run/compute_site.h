#pragma once
// One site through the models: the common statistics, then every selected
// entry of the model table whose data the site has, in run order.

#include "core/site.h"
#include "run/model_table.h"
#include "run/site_result.h"

namespace orvalis {

// The site on its own: a site of a batch then takes what it inherits from
// the one before through SiteCarry::passOn. A site with no site before it
// (a row of a site table, a grid cell) inherits nothing. The site is
// complete: a series not provided holds its stand-ins (CompleteSite).
SiteResult ComputeSite(const SiteRecord& site, const DataFlags& flags, const ModelSelection& selected);

}  // namespace orvalis
