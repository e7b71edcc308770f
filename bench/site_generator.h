#pragma once
// Deterministic generated sites for benchmarks: climates from polar to
// tropical in both hemispheres, some with series not provided, some at the
// edges of what the readers accept.

#include <functional>
#include <string>

#include "core/site.h"

namespace orvalis::bench {

// Calls each for sites 1..count, with the cloudiness a batch gives them.
void generateSites(int count, const std::function<void(int i, const SiteRecord&, const DataFlags&)>& each);

// Writes count input data files site<N>.dat and a batch file sites.ini over
// them (reports site<N>.out, images site<N>.png) into folder.
void writeSites(const std::string& folder, int count);

// Writes the same sites as a site table (CSV): a series not provided is left
// empty, as a table holds it.
void writeSiteTable(const std::string& path, int count);

}  // namespace orvalis::bench
