#include "app/file_selection.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/entry_fields.h"
#include "app/file_dialogs.h"
#include "app/status_texts.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/site_state.h"
#include "data/batch_file.h"

namespace orvalis {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNoSuchFile = "The file you have named does not exist.  Please select another name.";
constexpr const char* kAlreadyExists = "The file you have named already exists.  Please select another name.";
constexpr const char* kSameAsOutput =
    "This file name is the same as that of the output data file.  Please select another file name";
constexpr const char* kSameAsInput =
    "This file name is the same as that of the input data file.  Please select another file name";
constexpr const char* kReservedName =
    "This file, OrvalisPrint.txt, is required by this program.  Please select another file name";
constexpr const char* kInvalidInput = "Invalid path/filename specified for original measurement file.";

bool fileExists(const std::string& name) {
  if (name.empty()) return false;
  std::error_code ec;
  return fs::exists(fs::path(name), ec);
}

// Binds INFILE to IFILE. The reader opens it afresh, so here the file is
// only tried, to report at once a file that exists but cannot be read.
void bindInputFile(SiteState& s) {
  errno = 0;
  std::ifstream probe(s.IFILE, std::ios::binary);
  if (!probe) throw IoError(describeSystemError(s.IFILE, "cannot open the input data file"));
  s.INFILE = BoundFile{s.IFILE, true};
}

// An existing file chosen as output keeps its last content in
// "OrvalisOutput.bak"; neither step is checked, so a failed rename leaves the
// file to be emptied without a backup.
void backUpOutputFile(const std::string& name) {
  std::error_code ec;
  fs::remove(OUTFILEBAK, ec);
  fs::rename(fs::path(name), OUTFILEBAK, ec);
}

// With no output name there must be no open report either, or a run would
// write into a file that no longer has a name and then find no report to copy.
void forgetOutputFile(SiteState& s) {
  s.OFILE.clear();
  s.OUTFILE.close();
}

// A refused new-file name must not survive a close; an accepted one does.
void forgetRefusedInputName(SiteState& s) {
  if (!s.DATA_NEW && !s.IFILE.empty()) s.IFILE.clear();
}

void resetFlags(SiteState& s, EntryFields& entries) {
  s.ABSTEMPDATA = s.PRECIPDATA = s.RADDATA = s.RHDATA = 0;
  for (FlagBox box : {FlagBox::AbsTemp, FlagBox::Precip, FlagBox::Rad, FlagBox::RH}) entries.setFlagBox(box, false);
  entries.clearCloudSelection();  // CLOUD keeps its value
}

FileDialogRequest request(const SiteState& s, FileRole role, const char* filter) {
  return FileDialogRequest{role, s.ORVALISPATH, filter};
}

}  // namespace

bool IsReviewCopy(const std::string& name) {
  if (name.empty()) return false;
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  if (ec) return name == PRINTFILE;
  const fs::path copy = here / PRINTFILE;
  if (name == PRINTFILE || name == copy.string()) return true;
  const fs::path chosen = fs::weakly_canonical(fs::absolute(fs::path(name), ec), ec);
  if (ec) return false;
  return chosen == fs::weakly_canonical(copy, ec);
}

void OpenInFile(SiteState& s, StatusTexts& status, FileDialogs& files) {
  const std::optional<std::string> chosen = files.chooseFile(request(s, FileRole::Input, kDataFilter));
  if (!chosen) return;
  if (!fileExists(*chosen)) {
    files.showMessage(kNoSuchFile);
    return;
  }
  if (SameFile(*chosen, s.OFILE)) {
    files.showMessage(kSameAsOutput);
    return;
  }
  s.IFILE = *chosen;
  files.setFileEdit(FileEdit::Input, s.IFILE);
  bindInputFile(s);
  if (!s.BATCH_MODE) status.setStatus2(0, "Input file open.");
  CheckFileStatus(s, status);
}

void OpenNewFile(SiteState& s, StatusTexts& status, FileDialogs& files) {
  const std::optional<std::string> chosen = files.chooseFile(request(s, FileRole::NewInput, kDataFilter));
  if (!chosen) return;
  if (fileExists(*chosen)) {
    files.showMessage(kAlreadyExists);
    return;
  }
  // The file itself is made by the save of the typed data.
  s.IFILE = *chosen;
  files.setFileEdit(FileEdit::NewInput, s.IFILE);
  if (!s.BATCH_MODE) status.setStatus2(0, "New input file selected");
  CheckFileStatus(s, status);
}

void OpenOutFile(SiteState& s, StatusTexts& status, FileDialogs& files) {
  const std::optional<std::string> chosen = files.chooseFile(request(s, FileRole::Output, kOutputFilter));
  if (!chosen) return;
  if (IsReviewCopy(*chosen)) {
    files.showMessage(kReservedName);
    forgetOutputFile(s);
    return;
  }
  if (SameFile(*chosen, s.IFILE)) {
    // The earlier output choice stays as it was; nothing is opened.
    files.showMessage(kSameAsInput);
  } else {
    s.OFILE = *chosen;
    if (fileExists(s.OFILE)) backUpOutputFile(s.OFILE);
    s.OUTFILE.create(s.OFILE);
  }
  files.setFileEdit(FileEdit::Output, s.OFILE);
  if (!s.BATCH_MODE) status.setStatus2(1, "Output file open.");
  CheckFileStatus(s, status);
}

void Openbatchfile1Click(SiteState& s, StatusTexts& status, FileDialogs& files) {
  // The batch dialog opens wherever the last dialog was.
  const std::optional<std::string> chosen = files.chooseFile(FileDialogRequest{FileRole::Batch, "", kBatchFilter});
  if (!chosen) return;
  if (!fileExists(*chosen)) {
    files.showMessage(kNoSuchFile);
    return;
  }
  s.INIFILE = *chosen;
  OpenBatchFile(s, *chosen);
  status.setStatus2(0, "Batch file open.");
  s.BATCH_MODE = true;
}

void InputFileEditEnter(SiteState&, FileDialogs& files) { files.setFileEditHighlighted(FileEdit::Input, true); }
void NewFileEditEnter(SiteState&, FileDialogs& files) { files.setFileEditHighlighted(FileEdit::NewInput, true); }
void OutputFileEditEnter(SiteState&, FileDialogs& files) { files.setFileEditHighlighted(FileEdit::Output, true); }

void InputFileEditExit(SiteState& s, StatusTexts& status, FileDialogs& files) {
  files.setFileEditHighlighted(FileEdit::Input, false);
  s.IFILE = files.fileEditText(FileEdit::Input);
  check_infile(s, status, files);
}

void NewFileEditExit(SiteState& s, StatusTexts& status, FileDialogs& files) {
  files.setFileEditHighlighted(FileEdit::NewInput, false);
  s.IFILE = files.fileEditText(FileEdit::NewInput);
  check_newfile(s, status, files);
}

void OutputFileEditExit(SiteState& s, StatusTexts& status, FileDialogs& files) {
  files.setFileEditHighlighted(FileEdit::Output, false);
  s.OFILE = files.fileEditText(FileEdit::Output);
  check_outfile(s, status, files);
}

void check_infile(SiteState& s, StatusTexts& status, FileDialogs& files) {
  if (!fileExists(s.IFILE)) {
    files.showMessage(kInvalidInput);
    s.IFILE.clear();
    files.setFileEdit(FileEdit::Input, "");
  } else {
    bindInputFile(s);
    files.setFileEdit(FileEdit::Input, s.IFILE);
    if (!s.BATCH_MODE) status.setStatus2(0, "Input file open.");
  }
  CheckFileStatus(s, status);
}

void check_newfile(SiteState& s, StatusTexts& status, FileDialogs& files) {
  if (fileExists(s.IFILE)) {
    files.showMessage(kAlreadyExists);
    status.setStatus2(0, "Select new input file");
    s.DATA_NEW = false;
    // The refused name must not become the file that the save overwrites.
    s.IFILE.clear();
  } else {
    status.setStatus2(0, "New input file selected");
    // The texts are set while DATA_NEW may still be false after an earlier
    // refusal, so they lag one action behind until the next file action.
    CheckFileStatus(s, status);
    s.DATA_NEW = true;
  }
}

void check_outfile(SiteState& s, StatusTexts& status, FileDialogs& files) {
  if (s.OFILE.empty()) {
    // An empty edit means that no output file is chosen: nothing is
    // created and the output panel keeps its text.
    forgetOutputFile(s);
    files.setFileEdit(FileEdit::Output, "");
    CheckFileStatus(s, status);
    return;
  }
  if (SameFile(s.OFILE, s.IFILE)) {
    // The input data file is never renamed or emptied.
    files.showMessage(kSameAsInput);
    forgetOutputFile(s);
  } else if (IsReviewCopy(s.OFILE)) {
    // The review copy is refused in any spelling, existing or not: a report
    // written to it would be moved aside by the run's own review copy.
    files.showMessage(kReservedName);
    forgetOutputFile(s);
  } else {
    if (fileExists(s.OFILE)) backUpOutputFile(s.OFILE);
    s.OUTFILE.create(s.OFILE);
  }
  files.setFileEdit(FileEdit::Output, s.OFILE);
  if (!s.BATCH_MODE) status.setStatus2(1, "Output file open");
  CheckFileStatus(s, status);
}

void CheckFileStatus(SiteState& s, StatusTexts& status) {
  if (!s.DATA_NEW) {
    status.setStatus1("Choose input and output files before proceeding.");
    return;
  }
  const bool haveInput = !s.IFILE.empty();
  const bool haveOutput = !s.OFILE.empty();
  if (haveInput != haveOutput) {
    status.setStatus1("Finish choosing input and output files before proceeding.");
  } else if (haveInput) {
    if (s.DATA_READ) {
      status.setStatus1("All set to go.");
      status.setStatus2(2, "Site data imported.");
    } else {
      status.setStatus1("Input and output files have been chosen.");
      status.setStatus2(2, "Import or provide site data.");
    }
  }
}

void Closebatchfile1Click(SiteState& s, StatusTexts& status) {
  if (s.INITFILE.isOpen()) s.INITFILE.stream.close();
  status.setStatus2(0, "Batch file closed.");
  s.BATCH_MODE = false;
}

void Closeinputfile1Click(SiteState& s, StatusTexts& status, EntryFields& entries, FileDialogs& files) {
  forgetRefusedInputName(s);  // INFILE keeps its binding
  files.clearFileEdits(true, true, false);
  entries.clearEntryFields();
  resetFlags(s, entries);
  if (!s.BATCH_MODE) {
    status.setStatus1("Choose new input and output files before proceeding.");
    status.setStatus2(0, "Input file closed.");
    status.setStatus2(2, "Import or provide site data.");
  }
}

void Closeoutputfile1Click(SiteState& s, StatusTexts& status, FileDialogs& files) {
  s.OUTFILE.close();  // OFILE stays
  files.clearFileEdits(false, false, true);
  if (!s.BATCH_MODE) {
    status.setStatus1("Choose new input and output files before proceeding.");
    status.setStatus2(1, "Output file closed.");
    status.setStatus2(2, "Import or provide site data.");
  }
}

void Close1Click(SiteState& s, StatusTexts& status, EntryFields& entries, FileDialogs& files) {
  forgetRefusedInputName(s);
  s.OUTFILE.close();  // OFILE stays: the review copy still needs it
  files.clearFileEdits(true, true, true);
  entries.clearEntryFields();
  resetFlags(s, entries);
  if (!s.BATCH_MODE) {
    status.setStatus1("Choose new input and output files before proceeding.");
    status.setStatus2(0, "Input file closed.");
    status.setStatus2(1, "Output file closed.");
    status.setStatus2(2, "Import or provide site data.");
  }
}

}  // namespace orvalis
