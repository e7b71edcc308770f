#pragma once
// Choosing, refusing, backing up and closing the input, new-input, output and
// batch files, and the status texts that report how far the user has got.
// Every routine is the logic behind one widget event of the files page or the
// File menu; the window forwards the event and shows what the Shell is told.

#include <string>

#include "core/files.h"  // SameFile

namespace orvalis {

struct SiteState;
class Shell;

// Dialog filters of the four choosing actions.
inline constexpr const char* kDataFilter = "Data files (*.dat)|*.dat";
inline constexpr const char* kOutputFilter = "Output files (*.out)|*.out";
inline constexpr const char* kBatchFilter = "Batch files (*.ini)|*.ini";
inline constexpr const char* kTableFilter = "Site tables (*.csv)|*.csv";
inline constexpr const char* kResultsFilter = "Results tables (*.csv *.jsonl)|*.csv;*.jsonl";

// Choosing by dialog: an existing input file, a new input file, the output
// file, a batch file.
void OpenInFile(SiteState& s, Shell& shell);
void OpenNewFile(SiteState& s, Shell& shell);
void OpenOutFile(SiteState& s, Shell& shell);
void Openbatchfile1Click(SiteState& s, Shell& shell);

// Choosing by typing: the focus enters or leaves one of the three edits.
void InputFileEditEnter(SiteState& s, Shell& shell);
void InputFileEditExit(SiteState& s, Shell& shell);
void NewFileEditEnter(SiteState& s, Shell& shell);
void NewFileEditExit(SiteState& s, Shell& shell);
void OutputFileEditEnter(SiteState& s, Shell& shell);
void OutputFileEditExit(SiteState& s, Shell& shell);

// The checks behind the typed names (IFILE or OFILE already set); the month
// captions of the climate page also run check_infile.
void check_infile(SiteState& s, Shell& shell);
void check_newfile(SiteState& s, Shell& shell);
void check_outfile(SiteState& s, Shell& shell);

// The readiness texts of the two status bars.
void CheckFileStatus(SiteState& s, Shell& shell);

// The close items of the File menu.
void Closebatchfile1Click(SiteState& s, Shell& shell);
void Closeinputfile1Click(SiteState& s, Shell& shell);
void Closeoutputfile1Click(SiteState& s, Shell& shell);
// "Close all": the run driver also calls it after every run and batch site.
void Close1Click(SiteState& s, Shell& shell);

// Whether a name chosen for the output file names the review copy
// "OrvalisPrint.txt" of the current folder, however it is spelt.
bool IsReviewCopy(const std::string& name);

}  // namespace orvalis
