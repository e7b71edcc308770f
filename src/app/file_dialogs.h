#pragma once
// The file-name edits of the files page and the dialogs of the window: file
// dialogs, the message box, and the desktop's viewer for documents.

#include <optional>
#include <string>
#include <string_view>

namespace orvalis {

// The three file-name edits of the files page.
enum class FileEdit { Input = 0, NewInput, Output };

// What a file dialog is asked for. An existing input file, a batch file and
// a site table must exist; a new input file, an output file and a results
// table are names to be created.
enum class FileRole { Input = 0, NewInput, Output, Batch, Table, Results };
struct FileDialogRequest {
  FileRole role;
  std::string folder;  // where the dialog opens; empty: where it was last
  std::string filter;  // "Data files (*.dat)|*.dat"
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // The file-name edits: their text, and the highlight an edit wears while
  // it has the focus.
  virtual std::string fileEditText(FileEdit edit) const = 0;
  virtual void setFileEdit(FileEdit edit, std::string_view text) = 0;
  virtual void setFileEditHighlighted(FileEdit edit, bool highlighted) = 0;
  // Empties the three file-name edits (input, new input, output) that are named.
  virtual void clearFileEdits(bool input, bool newInput, bool output) = 0;
  // Shows a file dialog; the chosen name, or nothing when it was cancelled.
  virtual std::optional<std::string> chooseFile(const FileDialogRequest& request) = 0;

  // A message box with a fixed text (refusals of file names and the like).
  virtual void showMessage(std::string_view text) = 0;
  // Opens a document with the program the desktop registers for its type,
  // without waiting; failures are not reported.
  virtual void openDocument(const std::string& path, bool maximised) = 0;
};

}  // namespace orvalis
