#pragma once
// The report header with the listing of the input data.

#include <string_view>

namespace orvalis {

struct SiteState;
struct SiteRecord;
struct DataFlags;
class ReportFile;

// Writes the header and input listing to OUTFILE and reopens it.
void MakeOutputFile(SiteState& s);
// The same header for a site whose input listing names source, into out.
void WriteReportHeader(ReportFile& out, const SiteRecord& s, const DataFlags& flags, std::string_view source);

}  // namespace orvalis
