#pragma once
// The report header with the listing of the input data, and the review copy
// that an interactive run leaves behind.

namespace orvalis {

struct State;
class Shell;

// Writes the header and input listing to OUTFILE and reopens it.
void MakeOutputFile(State& s);
// Makes the review copy "OrvalisPrint.txt" of the report named OFILE in the
// current folder, keeping the first copy ever made as "OrvalisPrint.bak".
void MakePrintFile(State& s);
// Copies the file named OFILE byte for byte to "OrvalisPrint.txt" and empties
// OFILE.
void FileCopy(State& s);
// Opens the review copy with the desktop's viewer; nothing is reported when
// it does not exist.
void PrintButtonClick(Shell& shell);

}  // namespace orvalis
