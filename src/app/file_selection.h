#pragma once
// Choosing, refusing, backing up and closing the input, new-input, output and
// batch files, and the status texts that report how far the user has got.
// Every routine is the logic behind one widget event of the files page or the
// File menu; the window forwards the event and shows what its parts are told.

#include <string>

#include "core/files.h"  // SameFile

namespace orvalis {

struct SiteState;
class EntryFields;
class FileDialogs;
class StatusTexts;

// Dialog filters of the four choosing actions.
inline constexpr const char* kDataFilter = "Data files (*.dat)|*.dat";
inline constexpr const char* kOutputFilter = "Output files (*.out)|*.out";
inline constexpr const char* kBatchFilter = "Batch files (*.ini)|*.ini";
inline constexpr const char* kTableFilter = "Site tables (*.csv)|*.csv";
inline constexpr const char* kResultsFilter = "Results tables (*.csv *.jsonl)|*.csv;*.jsonl";

// Choosing by dialog: an existing input file, a new input file, the output
// file, a batch file.
void OpenInFile(SiteState& s, StatusTexts& status, FileDialogs& files);
void OpenNewFile(SiteState& s, StatusTexts& status, FileDialogs& files);
void OpenOutFile(SiteState& s, StatusTexts& status, FileDialogs& files);
void Openbatchfile1Click(SiteState& s, StatusTexts& status, FileDialogs& files);

// Choosing by typing: the focus enters or leaves one of the three edits.
void InputFileEditEnter(SiteState& s, FileDialogs& files);
void InputFileEditExit(SiteState& s, StatusTexts& status, FileDialogs& files);
void NewFileEditEnter(SiteState& s, FileDialogs& files);
void NewFileEditExit(SiteState& s, StatusTexts& status, FileDialogs& files);
void OutputFileEditEnter(SiteState& s, FileDialogs& files);
void OutputFileEditExit(SiteState& s, StatusTexts& status, FileDialogs& files);

// The checks behind the typed names (IFILE or OFILE already set); the month
// captions of the climate page also run check_infile.
void check_infile(SiteState& s, StatusTexts& status, FileDialogs& files);
void check_newfile(SiteState& s, StatusTexts& status, FileDialogs& files);
void check_outfile(SiteState& s, StatusTexts& status, FileDialogs& files);

// The readiness texts of the two status bars.
void CheckFileStatus(SiteState& s, StatusTexts& status);

// The close items of the File menu.
void Closebatchfile1Click(SiteState& s, StatusTexts& status);
void Closeinputfile1Click(SiteState& s, StatusTexts& status, EntryFields& entries, FileDialogs& files);
void Closeoutputfile1Click(SiteState& s, StatusTexts& status, FileDialogs& files);
// "Close all": the runs also call it after every run and batch site.
void Close1Click(SiteState& s, StatusTexts& status, EntryFields& entries, FileDialogs& files);

// Whether a name chosen for the output file names the review copy
// "OrvalisPrint.txt" of the current folder, however it is spelt.
bool IsReviewCopy(const std::string& name);

}  // namespace orvalis
