#include "app/file_selection.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/errors.h"
#include "core/files.h"
#include "core/shell.h"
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

void resetFlags(SiteState& s, Shell& shell) {
  s.ABSTEMPDATA = s.PRECIPDATA = s.RADDATA = s.RHDATA = 0;
  for (FlagBox box : {FlagBox::AbsTemp, FlagBox::Precip, FlagBox::Rad, FlagBox::RH}) shell.setFlagBox(box, false);
  shell.clearCloudSelection();  // CLOUD keeps its value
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

void OpenInFile(SiteState& s, Shell& shell) {
  const std::optional<std::string> chosen = shell.chooseFile(request(s, FileRole::Input, kDataFilter));
  if (!chosen) return;
  if (!fileExists(*chosen)) {
    shell.showMessage(kNoSuchFile);
    return;
  }
  if (SameFile(*chosen, s.OFILE)) {
    shell.showMessage(kSameAsOutput);
    return;
  }
  s.IFILE = *chosen;
  shell.setFileEdit(FileEdit::Input, s.IFILE);
  bindInputFile(s);
  if (!s.BATCH_MODE) shell.setStatus2(0, "Input file open.");
  CheckFileStatus(s, shell);
}

void OpenNewFile(SiteState& s, Shell& shell) {
  const std::optional<std::string> chosen = shell.chooseFile(request(s, FileRole::NewInput, kDataFilter));
  if (!chosen) return;
  if (fileExists(*chosen)) {
    shell.showMessage(kAlreadyExists);
    return;
  }
  // The file itself is made by the save of the typed data.
  s.IFILE = *chosen;
  shell.setFileEdit(FileEdit::NewInput, s.IFILE);
  if (!s.BATCH_MODE) shell.setStatus2(0, "New input file selected");
  CheckFileStatus(s, shell);
}

void OpenOutFile(SiteState& s, Shell& shell) {
  const std::optional<std::string> chosen = shell.chooseFile(request(s, FileRole::Output, kOutputFilter));
  if (!chosen) return;
  if (IsReviewCopy(*chosen)) {
    shell.showMessage(kReservedName);
    forgetOutputFile(s);
    return;
  }
  if (SameFile(*chosen, s.IFILE)) {
    // The earlier output choice stays as it was; nothing is opened.
    shell.showMessage(kSameAsInput);
  } else {
    s.OFILE = *chosen;
    if (fileExists(s.OFILE)) backUpOutputFile(s.OFILE);
    s.OUTFILE.create(s.OFILE);
  }
  shell.setFileEdit(FileEdit::Output, s.OFILE);
  if (!s.BATCH_MODE) shell.setStatus2(1, "Output file open.");
  CheckFileStatus(s, shell);
}

void Openbatchfile1Click(SiteState& s, Shell& shell) {
  // The batch dialog opens wherever the last dialog was.
  const std::optional<std::string> chosen = shell.chooseFile(FileDialogRequest{FileRole::Batch, "", kBatchFilter});
  if (!chosen) return;
  if (!fileExists(*chosen)) {
    shell.showMessage(kNoSuchFile);
    return;
  }
  s.INIFILE = *chosen;
  OpenBatchFile(s, *chosen);
  shell.setStatus2(0, "Batch file open.");
  s.BATCH_MODE = true;
}

void InputFileEditEnter(SiteState&, Shell& shell) { shell.setFileEditHighlighted(FileEdit::Input, true); }
void NewFileEditEnter(SiteState&, Shell& shell) { shell.setFileEditHighlighted(FileEdit::NewInput, true); }
void OutputFileEditEnter(SiteState&, Shell& shell) { shell.setFileEditHighlighted(FileEdit::Output, true); }

void InputFileEditExit(SiteState& s, Shell& shell) {
  shell.setFileEditHighlighted(FileEdit::Input, false);
  s.IFILE = shell.fileEditText(FileEdit::Input);
  check_infile(s, shell);
}

void NewFileEditExit(SiteState& s, Shell& shell) {
  shell.setFileEditHighlighted(FileEdit::NewInput, false);
  s.IFILE = shell.fileEditText(FileEdit::NewInput);
  check_newfile(s, shell);
}

void OutputFileEditExit(SiteState& s, Shell& shell) {
  shell.setFileEditHighlighted(FileEdit::Output, false);
  s.OFILE = shell.fileEditText(FileEdit::Output);
  check_outfile(s, shell);
}

void check_infile(SiteState& s, Shell& shell) {
  if (!fileExists(s.IFILE)) {
    shell.showMessage(kInvalidInput);
    s.IFILE.clear();
    shell.setFileEdit(FileEdit::Input, "");
  } else {
    bindInputFile(s);
    shell.setFileEdit(FileEdit::Input, s.IFILE);
    if (!s.BATCH_MODE) shell.setStatus2(0, "Input file open.");
  }
  CheckFileStatus(s, shell);
}

void check_newfile(SiteState& s, Shell& shell) {
  if (fileExists(s.IFILE)) {
    shell.showMessage(kAlreadyExists);
    shell.setStatus2(0, "Select new input file");
    s.DATA_NEW = false;
    // The refused name must not become the file that the save overwrites.
    s.IFILE.clear();
  } else {
    shell.setStatus2(0, "New input file selected");
    // The texts are set while DATA_NEW may still be false after an earlier
    // refusal, so they lag one action behind until the next file action.
    CheckFileStatus(s, shell);
    s.DATA_NEW = true;
  }
}

void check_outfile(SiteState& s, Shell& shell) {
  if (s.OFILE.empty()) {
    // An empty edit means that no output file is chosen: nothing is
    // created and the output panel keeps its text.
    forgetOutputFile(s);
    shell.setFileEdit(FileEdit::Output, "");
    CheckFileStatus(s, shell);
    return;
  }
  if (SameFile(s.OFILE, s.IFILE)) {
    // The input data file is never renamed or emptied.
    shell.showMessage(kSameAsInput);
    forgetOutputFile(s);
  } else if (IsReviewCopy(s.OFILE)) {
    // The review copy is refused in any spelling, existing or not: a report
    // written to it would be moved aside by the run's own review copy.
    shell.showMessage(kReservedName);
    forgetOutputFile(s);
  } else {
    if (fileExists(s.OFILE)) backUpOutputFile(s.OFILE);
    s.OUTFILE.create(s.OFILE);
  }
  shell.setFileEdit(FileEdit::Output, s.OFILE);
  if (!s.BATCH_MODE) shell.setStatus2(1, "Output file open");
  CheckFileStatus(s, shell);
}

void CheckFileStatus(SiteState& s, Shell& shell) {
  if (!s.DATA_NEW) {
    shell.setStatus1("Choose input and output files before proceeding.");
    return;
  }
  const bool haveInput = !s.IFILE.empty();
  const bool haveOutput = !s.OFILE.empty();
  if (haveInput != haveOutput) {
    shell.setStatus1("Finish choosing input and output files before proceeding.");
  } else if (haveInput) {
    if (s.DATA_READ) {
      shell.setStatus1("All set to go.");
      shell.setStatus2(2, "Site data imported.");
    } else {
      shell.setStatus1("Input and output files have been chosen.");
      shell.setStatus2(2, "Import or provide site data.");
    }
  }
}

void Closebatchfile1Click(SiteState& s, Shell& shell) {
  if (s.INITFILE.isOpen()) s.INITFILE.stream.close();
  shell.setStatus2(0, "Batch file closed.");
  s.BATCH_MODE = false;
}

void Closeinputfile1Click(SiteState& s, Shell& shell) {
  forgetRefusedInputName(s);  // INFILE keeps its binding
  shell.clearFileEdits(true, true, false);
  shell.clearEntryFields();
  resetFlags(s, shell);
  if (!s.BATCH_MODE) {
    shell.setStatus1("Choose new input and output files before proceeding.");
    shell.setStatus2(0, "Input file closed.");
    shell.setStatus2(2, "Import or provide site data.");
  }
}

void Closeoutputfile1Click(SiteState& s, Shell& shell) {
  s.OUTFILE.close();  // OFILE stays
  shell.clearFileEdits(false, false, true);
  if (!s.BATCH_MODE) {
    shell.setStatus1("Choose new input and output files before proceeding.");
    shell.setStatus2(1, "Output file closed.");
    shell.setStatus2(2, "Import or provide site data.");
  }
}

void Close1Click(SiteState& s, Shell& shell) {
  forgetRefusedInputName(s);
  s.OUTFILE.close();  // OFILE stays: the review copy still needs it
  shell.clearFileEdits(true, true, true);
  shell.clearEntryFields();
  resetFlags(s, shell);
  if (!s.BATCH_MODE) {
    shell.setStatus1("Choose new input and output files before proceeding.");
    shell.setStatus2(0, "Input file closed.");
    shell.setStatus2(1, "Output file closed.");
    shell.setStatus2(2, "Import or provide site data.");
  }
}

}  // namespace orvalis
