#pragma once
// The input data file of the loaded site as the window uses it: read into
// the state and shown in the entry fields, or written from the state with the
// window's check boxes and status texts set to match.

namespace orvalis {

struct SiteState;
class EntryFields;
class FileDialogs;
class StatusTexts;

// Reads the file bound to INFILE into the state and shows it in the entry
// fields. On bad input it throws IoError naming the file; SITENAME and the
// numbers read so far into IMPORT have then changed, nothing else has.
void ImportArray(SiteState& s, StatusTexts& status, EntryFields& entries);

// Writes the state to the file named IFILE and sets DATA_OK and the window's
// check boxes and status texts. Refuses (message, nothing written) when no
// file is named.
void OutSiteData(SiteState& s, StatusTexts& status, EntryFields& entries, FileDialogs& files);

}  // namespace orvalis
