#pragma once
// The review copy that an interactive run of the window leaves behind:
// "OrvalisPrint.txt" in the current folder, opened by the Print button.

namespace orvalis {

struct SiteState;
class FileDialogs;

// Makes the review copy "OrvalisPrint.txt" of the report named OFILE in the
// current folder, keeping the first copy ever made as "OrvalisPrint.bak".
void MakePrintFile(SiteState& s);
// Copies the file named OFILE byte for byte to "OrvalisPrint.txt" and empties
// OFILE.
void FileCopy(SiteState& s);
// Opens the review copy with the desktop's viewer; nothing is reported when
// it does not exist.
void PrintButtonClick(FileDialogs& files);

}  // namespace orvalis
