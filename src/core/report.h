#pragma once
// The report header with the listing of the input data.

namespace orvalis {

struct SiteState;

// Writes the header and input listing to OUTFILE and reopens it.
void MakeOutputFile(SiteState& s);

}  // namespace orvalis
