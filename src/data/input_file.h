#pragma once
// The input data file: the site name, position and elevation, six monthly
// series and four "not provided" flags, as nine CR LF lines of text.

#include <string>

namespace orvalis {

struct SiteState;
struct SiteRecord;
struct DataFlags;
class Shell;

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
