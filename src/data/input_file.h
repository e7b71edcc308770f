#pragma once
// The input data file: the site name, position and elevation, six monthly
// series and four "not provided" flags, as nine CR LF lines of text.

#include <string>

#include "core/arrays.h"

namespace orvalis {

struct SiteState;
struct SiteRecord;
struct DataFlags;
class Shell;

// Reads the input data file name into a site and its flags; the 79 numbers
// as read go to import. On bad input it throws IoError naming the file; the
// site's name and the numbers read so far into import have then changed,
// nothing else has. Touches nothing else, so threads may read files at once.
void ReadInputDataFile(const std::string& name, SiteRecord& site, DataFlags& flags, ImportData& import);

// Reads the file bound to INFILE into the state and shows it in the entry
// fields. On bad input it throws IoError naming the file; SITENAME and the
// numbers read so far into IMPORT have then changed, nothing else has.
void ImportArray(SiteState& s, Shell& shell);

// Writes the state to the file named IFILE and sets DATA_OK and the window's
// check boxes and status texts. Refuses (message, nothing written) when no
// file is named.
void OutSiteData(SiteState& s, Shell& shell);

// The nine lines of the file for a site.
std::string SiteDataText(const SiteRecord& site, const DataFlags& flags);

}  // namespace orvalis
