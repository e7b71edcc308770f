#pragma once
// Deterministic generated sites for benchmarks: climates from polar to
// tropical in both hemispheres, some with series not provided.

#include <string>

namespace orvalis::bench {

// Writes count input data files site<N>.dat and a batch file sites.ini over
// them (reports site<N>.out, images site<N>.png) into folder.
void writeSites(const std::string& folder, int count);

}  // namespace orvalis::bench
