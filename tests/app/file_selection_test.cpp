// Choosing, refusing, backing up and closing files, and the status texts.

#include "app/file_selection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "run/state.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using test::FakeShell;
using test::readFile;
using test::TempDir;
using test::writeFile;

constexpr const char* kNoSuchFile = "The file you have named does not exist.  Please select another name.";
constexpr const char* kAlreadyExists = "The file you have named already exists.  Please select another name.";
constexpr const char* kSameAsOutput =
    "This file name is the same as that of the output data file.  Please select another file name";
constexpr const char* kSameAsInput =
    "This file name is the same as that of the input data file.  Please select another file name";
constexpr const char* kReserved =
    "This file, OrvalisPrint.txt, is required by this program.  Please select another file name";
constexpr const char* kInvalidInput = "Invalid path/filename specified for original measurement file.";

class FileSelection : public ::testing::Test {
 protected:
  FileSelection() : state_(std::make_unique<State>()), s(*state_) {
    s.ORVALISPATH = std::filesystem::current_path().string();
  }
  std::string panel(int n) const {
    auto it = shell.status2.find(n);
    return it == shell.status2.end() ? std::string("<unset>") : it->second;
  }
  void typeInto(FileEdit edit, const std::string& text) {
    shell.fileEdits[edit] = text;
    switch (edit) {
      case FileEdit::Input:
        InputFileEditEnter(s, shell);
        InputFileEditExit(s, shell, shell);
        break;
      case FileEdit::NewInput:
        NewFileEditEnter(s, shell);
        NewFileEditExit(s, shell, shell);
        break;
      case FileEdit::Output:
        OutputFileEditEnter(s, shell);
        OutputFileEditExit(s, shell, shell);
        break;
    }
  }

  TempDir dir;
  std::unique_ptr<State> state_;
  State& s;
  FakeShell shell;
};

TEST_F(FileSelection, OpenInFileBindsAnExistingFileAndRefusesOthers) {
  writeFile("site.dat", "x");
  writeFile("report.out", "old");

  OpenInFile(s, shell, shell);  // cancelled
  EXPECT_TRUE(s.IFILE.empty());
  ASSERT_EQ(shell.dialogRequests.size(), 1u);
  EXPECT_EQ(shell.dialogRequests[0].folder, s.ORVALISPATH);
  EXPECT_EQ(shell.dialogRequests[0].filter, "Data files (*.dat)|*.dat");
  EXPECT_EQ(shell.dialogRequests[0].role, FileRole::Input);

  shell.dialogAnswers = {dir.file("missing.dat")};
  OpenInFile(s, shell, shell);
  EXPECT_EQ(shell.messages.back(), kNoSuchFile);
  EXPECT_TRUE(s.IFILE.empty());

  s.OFILE = "report.out";
  shell.dialogAnswers = {"report.out"};
  OpenInFile(s, shell, shell);
  EXPECT_EQ(shell.messages.back(), kSameAsOutput);
  EXPECT_TRUE(s.IFILE.empty());
  EXPECT_EQ(panel(0), "<unset>");

  s.OFILE.clear();
  shell.dialogAnswers = {dir.file("site.dat")};
  OpenInFile(s, shell, shell);
  EXPECT_EQ(s.IFILE, dir.file("site.dat"));
  EXPECT_EQ(s.INFILE.name, s.IFILE);
  EXPECT_EQ(shell.fileEdits[FileEdit::Input], s.IFILE);
  EXPECT_EQ(panel(0), "Input file open.");
  EXPECT_EQ(shell.status1, "Finish choosing input and output files before proceeding.");
  EXPECT_EQ(shell.messages.size(), 2u);
}

TEST_F(FileSelection, OpenNewFileNamesAFreeFileWithoutCreatingIt) {
  writeFile("old.dat", "x");
  shell.dialogAnswers = {"old.dat", "new.dat"};
  OpenNewFile(s, shell, shell);
  EXPECT_EQ(shell.messages.back(), kAlreadyExists);
  EXPECT_TRUE(s.IFILE.empty());

  s.DATA_NEW = false;  // a dialog choice leaves an earlier refusal standing
  OpenNewFile(s, shell, shell);
  EXPECT_EQ(s.IFILE, "new.dat");
  EXPECT_FALSE(std::filesystem::exists("new.dat"));
  EXPECT_EQ(shell.fileEdits[FileEdit::NewInput], "new.dat");
  EXPECT_EQ(panel(0), "New input file selected");
  EXPECT_FALSE(s.DATA_NEW);
  EXPECT_EQ(shell.status1, "Choose input and output files before proceeding.");
}

TEST_F(FileSelection, OpenOutFileCreatesTheReportAndBacksUpAnOldOne) {
  writeFile("report.out", "previous report");
  writeFile("OrvalisOutput.bak", "older backup");
  shell.dialogAnswers = {"report.out"};
  OpenOutFile(s, shell, shell);
  EXPECT_EQ(shell.dialogRequests[0].filter, "Output files (*.out)|*.out");
  EXPECT_EQ(shell.dialogRequests[0].folder, s.ORVALISPATH);
  EXPECT_EQ(s.OFILE, "report.out");
  EXPECT_TRUE(s.OUTFILE.isOpen());
  EXPECT_EQ(readFile("report.out"), "");
  EXPECT_EQ(readFile("OrvalisOutput.bak"), "previous report");
  EXPECT_EQ(shell.fileEdits[FileEdit::Output], "report.out");
  EXPECT_EQ(panel(1), "Output file open.");
  EXPECT_EQ(shell.status1, "Finish choosing input and output files before proceeding.");

  // Chosen again, the backup holds the empty file of the first choice.
  shell.dialogAnswers = {"report.out"};
  OpenOutFile(s, shell, shell);
  EXPECT_EQ(readFile("OrvalisOutput.bak"), "");
}

TEST_F(FileSelection, OpenOutFileRefusesTheInputFileAndTheReviewCopy) {
  writeFile("site.dat", "site data");
  s.IFILE = "site.dat";
  s.OFILE = "earlier.out";
  shell.dialogAnswers = {dir.file("site.dat")};  // the same file, spelt with its folder
  OpenOutFile(s, shell, shell);
  EXPECT_EQ(shell.messages.back(), kSameAsInput);
  EXPECT_EQ(s.OFILE, "earlier.out");
  EXPECT_EQ(readFile("site.dat"), "site data");
  EXPECT_FALSE(std::filesystem::exists("OrvalisOutput.bak"));
  EXPECT_EQ(shell.fileEdits[FileEdit::Output], "earlier.out");
  EXPECT_EQ(panel(1), "Output file open.");

  // The review copy of the current folder is refused whether it exists or not,
  // and no status text changes.
  shell.status2.clear();
  for (bool exists : {false, true}) {
    if (exists) writeFile("OrvalisPrint.txt", "review");
    s.OFILE = "earlier.out";
    shell.dialogAnswers = {(std::filesystem::current_path() / "OrvalisPrint.txt").string()};
    OpenOutFile(s, shell, shell);
    EXPECT_EQ(shell.messages.back(), kReserved);
    EXPECT_TRUE(s.OFILE.empty());
    EXPECT_TRUE(shell.status2.empty());
  }
  EXPECT_EQ(readFile("OrvalisPrint.txt"), "review");
}

TEST_F(FileSelection, TypedInputNameIsCheckedOnExit) {
  writeFile("site.dat", "x");
  typeInto(FileEdit::Input, "");
  EXPECT_EQ(shell.messages.back(), kInvalidInput);
  EXPECT_FALSE(shell.highlighted[FileEdit::Input]);

  typeInto(FileEdit::Input, "nowhere.dat");
  EXPECT_EQ(shell.messages.back(), kInvalidInput);
  EXPECT_TRUE(s.IFILE.empty());
  EXPECT_EQ(shell.fileEdits[FileEdit::Input], "");

  // Typing the output file's name into the input edit is not refused.
  writeFile("report.out", "");
  s.OFILE = "report.out";
  typeInto(FileEdit::Input, "report.out");
  EXPECT_EQ(shell.messages.size(), 2u);
  EXPECT_EQ(s.IFILE, "report.out");
  EXPECT_EQ(s.INFILE.name, "report.out");
  EXPECT_EQ(panel(0), "Input file open.");
  EXPECT_EQ(shell.status1, "Input and output files have been chosen.");
  EXPECT_EQ(panel(2), "Import or provide site data.");
}

TEST_F(FileSelection, EditsAreHighlightedWhileTheyHaveTheFocus) {
  for (FileEdit e : {FileEdit::Input, FileEdit::NewInput, FileEdit::Output}) {
    switch (e) {
      case FileEdit::Input:
        InputFileEditEnter(s, shell);
        break;
      case FileEdit::NewInput:
        NewFileEditEnter(s, shell);
        break;
      case FileEdit::Output:
        OutputFileEditEnter(s, shell);
        break;
    }
    EXPECT_TRUE(shell.highlighted[e]);
  }
  typeInto(FileEdit::NewInput, "free.dat");
  typeInto(FileEdit::Output, "");
  EXPECT_FALSE(shell.highlighted[FileEdit::NewInput]);
  EXPECT_FALSE(shell.highlighted[FileEdit::Output]);
}

// A refused new-file name: the status texts lag one action behind when a free
// name is typed next, and catch up with the next file action.
TEST_F(FileSelection, RefusedNewFileNameLeavesTheStatusOneStepBehind) {
  writeFile("taken.dat", "x");
  typeInto(FileEdit::Output, "report.out");
  typeInto(FileEdit::NewInput, "taken.dat");
  EXPECT_EQ(shell.messages.back(), kAlreadyExists);
  EXPECT_EQ(panel(0), "Select new input file");
  EXPECT_TRUE(s.IFILE.empty());
  EXPECT_FALSE(s.DATA_NEW);

  CheckFileStatus(s, shell);
  EXPECT_EQ(shell.status1, "Choose input and output files before proceeding.");

  shell.status1 = "marker";
  typeInto(FileEdit::NewInput, "free.dat");
  EXPECT_EQ(panel(0), "New input file selected");
  EXPECT_EQ(shell.status1, "Choose input and output files before proceeding.");
  EXPECT_TRUE(s.DATA_NEW);
  EXPECT_EQ(s.IFILE, "free.dat");

  typeInto(FileEdit::Output, "report.out");
  EXPECT_EQ(shell.status1, "Input and output files have been chosen.");
}

TEST_F(FileSelection, RefusedNewFileNameSetsItsPanelEvenInBatchMode) {
  writeFile("taken.dat", "x");
  s.BATCH_MODE = true;
  typeInto(FileEdit::NewInput, "taken.dat");
  EXPECT_EQ(panel(0), "Select new input file");
  typeInto(FileEdit::NewInput, "free.dat");
  EXPECT_EQ(panel(0), "New input file selected");
}

TEST_F(FileSelection, TypedOutputNameNeverTouchesTheInputFile) {
  writeFile("site.dat", "site data");
  typeInto(FileEdit::Input, "site.dat");
  typeInto(FileEdit::Output, "site.dat");
  EXPECT_EQ(shell.messages.back(), kSameAsInput);
  EXPECT_TRUE(s.OFILE.empty());
  EXPECT_FALSE(s.OUTFILE.isOpen());
  EXPECT_EQ(readFile("site.dat"), "site data");
  EXPECT_FALSE(std::filesystem::exists("OrvalisOutput.bak"));
  EXPECT_EQ(shell.fileEdits[FileEdit::Output], "");
  EXPECT_EQ(panel(1), "Output file open");  // the text is set in every case
  EXPECT_EQ(shell.status1, "Finish choosing input and output files before proceeding.");
}

TEST_F(FileSelection, TypedOutputNameMayNotBeTheReviewCopy) {
  // Bare or with a folder, existing or not: a report written there would be
  // moved aside by the run's own review copy.
  const std::string spellings[] = {"OrvalisPrint.txt", "./OrvalisPrint.txt", dir.file("OrvalisPrint.txt")};
  for (bool exists : {true, false}) {
    if (exists)
      writeFile("OrvalisPrint.txt", "review");
    else
      std::filesystem::remove("OrvalisPrint.txt");
    for (const std::string& name : spellings) {
      SCOPED_TRACE(name + (exists ? " (exists)" : " (does not exist)"));
      shell.messages.clear();
      typeInto(FileEdit::Output, name);
      ASSERT_EQ(shell.messages.size(), 1u);
      EXPECT_EQ(shell.messages[0], kReserved);
      EXPECT_TRUE(s.OFILE.empty());
      EXPECT_EQ(std::filesystem::exists("OrvalisPrint.txt"), exists);
    }
  }
}

TEST_F(FileSelection, TypedExistingOutputFileIsBackedUpAndEmptied) {
  writeFile("report.out", "previous report");
  typeInto(FileEdit::Output, "report.out");
  EXPECT_EQ(readFile("OrvalisOutput.bak"), "previous report");
  EXPECT_EQ(readFile("report.out"), "");
  EXPECT_TRUE(s.OUTFILE.isOpen());
  EXPECT_EQ(panel(1), "Output file open");
  EXPECT_EQ(shell.fileEdits[FileEdit::Output], "report.out");
}

TEST_F(FileSelection, EmptyOutputEditMeansNoOutputFile) {
  typeInto(FileEdit::Output, "report.out");
  ASSERT_TRUE(s.OUTFILE.isOpen());
  shell.status2[1] = "marker";
  typeInto(FileEdit::Output, "");
  EXPECT_TRUE(s.OFILE.empty());
  EXPECT_FALSE(s.OUTFILE.isOpen());
  EXPECT_EQ(panel(1), "marker");
  EXPECT_TRUE(shell.messages.empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 1);
}

struct StatusRow {
  bool dataNew, input, output, dataRead;
  const char* status1;  // nullptr: unchanged
  const char* panel2;   // nullptr: unchanged
};

TEST_F(FileSelection, CheckFileStatusTable) {
  const StatusRow rows[] = {
      {false, true, true, true, "Choose input and output files before proceeding.", nullptr},
      {false, false, false, false, "Choose input and output files before proceeding.", nullptr},
      {true, true, false, false, "Finish choosing input and output files before proceeding.", nullptr},
      {true, false, true, true, "Finish choosing input and output files before proceeding.", nullptr},
      {true, true, true, false, "Input and output files have been chosen.", "Import or provide site data."},
      {true, true, true, true, "All set to go.", "Site data imported."},
      {true, false, false, true, nullptr, nullptr},
  };
  for (const StatusRow& r : rows) {
    SCOPED_TRACE(testing::Message() << r.dataNew << r.input << r.output << r.dataRead);
    s.DATA_NEW = r.dataNew;
    s.IFILE = r.input ? "in.dat" : "";
    s.OFILE = r.output ? "out.out" : "";
    s.DATA_READ = r.dataRead;
    shell.status1 = "unchanged";
    shell.status2[2] = "unchanged";
    CheckFileStatus(s, shell);
    EXPECT_EQ(shell.status1, r.status1 ? r.status1 : "unchanged");
    EXPECT_EQ(shell.status2[2], r.panel2 ? r.panel2 : "unchanged");
  }
}

TEST_F(FileSelection, BatchFileOpensAndCloses) {
  writeFile("sites.ini", "");
  Openbatchfile1Click(s, shell, shell);  // cancelled
  EXPECT_FALSE(s.BATCH_MODE);
  ASSERT_EQ(shell.dialogRequests.size(), 1u);
  EXPECT_EQ(shell.dialogRequests[0].filter, "Batch files (*.ini)|*.ini");
  EXPECT_TRUE(shell.dialogRequests[0].folder.empty());

  shell.dialogAnswers = {"none.ini", "sites.ini"};
  Openbatchfile1Click(s, shell, shell);
  EXPECT_EQ(shell.messages.back(), kNoSuchFile);
  EXPECT_FALSE(s.BATCH_MODE);
  Openbatchfile1Click(s, shell, shell);
  EXPECT_TRUE(s.BATCH_MODE);
  EXPECT_TRUE(s.INITFILE.isOpen());
  EXPECT_EQ(s.INIFILE, "sites.ini");
  EXPECT_EQ(panel(0), "Batch file open.");

  Closebatchfile1Click(s, shell);
  EXPECT_FALSE(s.BATCH_MODE);
  EXPECT_FALSE(s.INITFILE.isOpen());
  EXPECT_EQ(panel(0), "Batch file closed.");
  shell.status2[0] = "marker";
  Closebatchfile1Click(s, shell);  // nothing open: only the text
  EXPECT_EQ(panel(0), "Batch file closed.");
  EXPECT_FALSE(s.BATCH_MODE);
}

TEST_F(FileSelection, CloseInputKeepsAnAcceptedNameAndResetsTheFlags) {
  for (bool dataNew : {true, false}) {
    SCOPED_TRACE(dataNew);
    s.DATA_NEW = dataNew;
    s.IFILE = "site.dat";
    s.INFILE = BoundFile{"site.dat", true};
    s.ABSTEMPDATA = s.PRECIPDATA = s.RADDATA = s.RHDATA = 1;
    s.MT[3] = 7.5;
    s.CLOUD = 0.3;
    shell.fileEdits = {{FileEdit::Input, "a"}, {FileEdit::NewInput, "b"}, {FileEdit::Output, "c"}};
    shell.siteFields[SiteField::Lat] = "1";
    shell.flagBoxes[FlagBox::Rad] = true;
    Closeinputfile1Click(s, shell, shell, shell);
    EXPECT_EQ(s.IFILE, dataNew ? "site.dat" : "");
    EXPECT_EQ(s.INFILE.name, "site.dat");
    EXPECT_EQ(s.ABSTEMPDATA + s.PRECIPDATA + s.RADDATA + s.RHDATA, 0);
    EXPECT_EQ(s.MT[3], 7.5);
    EXPECT_EQ(s.CLOUD, 0.3);
    EXPECT_EQ(shell.fileEdits[FileEdit::Input], "");
    EXPECT_EQ(shell.fileEdits[FileEdit::NewInput], "");
    EXPECT_EQ(shell.fileEdits[FileEdit::Output], "c");
    EXPECT_TRUE(shell.siteFields.empty());
    EXPECT_FALSE(shell.flagBoxes[FlagBox::Rad]);
    EXPECT_EQ(shell.status1, "Choose new input and output files before proceeding.");
    EXPECT_EQ(panel(0), "Input file closed.");
    EXPECT_EQ(panel(2), "Import or provide site data.");
  }
}

TEST_F(FileSelection, CloseOutputKeepsTheNameAndCanBeRepeated) {
  typeInto(FileEdit::Output, "report.out");
  Closeoutputfile1Click(s, shell, shell);
  EXPECT_FALSE(s.OUTFILE.isOpen());
  EXPECT_EQ(s.OFILE, "report.out");
  EXPECT_EQ(shell.fileEdits[FileEdit::Output], "");
  EXPECT_EQ(panel(1), "Output file closed.");
  EXPECT_EQ(shell.status1, "Choose new input and output files before proceeding.");
  EXPECT_EQ(panel(2), "Import or provide site data.");
  Closeoutputfile1Click(s, shell, shell);
  EXPECT_EQ(s.OFILE, "report.out");

  // After a read, choosing the files again is "All set to go." even after the
  // close actions.
  writeFile("site.dat", "x");
  s.DATA_READ = true;
  Close1Click(s, shell, shell, shell);
  typeInto(FileEdit::Input, "site.dat");
  typeInto(FileEdit::Output, "report2.out");
  EXPECT_EQ(shell.status1, "All set to go.");
  EXPECT_EQ(panel(2), "Site data imported.");
}

TEST_F(FileSelection, CloseActionsSetNoTextsInBatchMode) {
  s.BATCH_MODE = true;
  shell.status1 = "marker";
  Closeinputfile1Click(s, shell, shell, shell);
  Closeoutputfile1Click(s, shell, shell);
  Close1Click(s, shell, shell, shell);
  EXPECT_EQ(shell.status1, "marker");
  EXPECT_TRUE(shell.status2.empty());
  EXPECT_EQ(shell.entryClears, 2);
}

}  // namespace
}  // namespace orvalis
