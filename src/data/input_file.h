#pragma once
// The input data file: the site name, position and elevation, six monthly
// series and four "not provided" flags, as nine CR LF lines of text.

#include <string>

#include "core/arrays.h"

namespace orvalis {

struct SiteRecord;
struct DataFlags;

// Reads the input data file name into a site and its flags; the 79 numbers
// as read go to import. On bad input it throws IoError naming the file; the
// site's name and the numbers read so far into import have then changed,
// nothing else has. Touches nothing else, so threads may read files at once.
void ReadInputDataFile(const std::string& name, SiteRecord& site, DataFlags& flags, ImportData& import);

// A site read from the input data file name can run: no series it gives
// (the mean temperature, and each that its flag marks as provided) is the
// missing marker in all twelve months. Throws IoError naming the file
// otherwise. Runs check so; reading does not, so that the window can load
// an unfinished file to complete it.
void CheckSiteCanRun(const std::string& name, const SiteRecord& site, const DataFlags& flags);

// The nine lines of the file for a site.
std::string SiteDataText(const SiteRecord& site, const DataFlags& flags);

// Writes those nine lines to the file name, replacing what it held. Throws
// IoError naming the file when it cannot be created or written.
void WriteInputDataFile(const std::string& name, const SiteRecord& site, const DataFlags& flags);

}  // namespace orvalis
