#pragma once
// The one narrow interface through which the logic reaches the window. The Qt
// window implements it; the command line implements what it needs and
// ignores the rest; tests use a fake that records what was shown.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/progress_log.h"

namespace orvalis {

struct SiteState;

// The six entries of the run driver's model table, in run order.
enum class ModelEntry { Budyko = 0, Holdridge, Koeppen, LiethWhittaker, Thornthwaite, Woodward };
inline constexpr int kModelEntryCount = 6;

// The four "series not provided" check boxes of the climate page.
enum class FlagBox { AbsTemp = 0, Precip, Rad, RH };

// The entry fields of the site and climate pages.
enum class SiteField { SiteName = 0, Lat, Lon, Elev };
enum class Series { Prec = 0, MeanTemp, MaxTemp, MinTemp, Rad, RH };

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

class Shell : public ProgressLog {
 public:
  // Upper status bar (one text) and the three panels of the lower one.
  virtual void setStatus1(std::string_view text) = 0;
  virtual void setStatus2(int panel, std::string_view text) = 0;

  // Whether a model entry's check box is ticked (interactive runs only).
  virtual bool modelBoxTicked(ModelEntry entry) const = 0;

  // Entry widgets. A shell without a window ignores these.
  virtual void setFlagBox(FlagBox box, bool ticked) = 0;
  virtual void setSiteField(SiteField field, std::string_view text) = 0;
  virtual void setMonthField(Series series, int month, std::string_view text) = 0;
  // Empties the site fields and the 72 monthly fields.
  virtual void clearEntryFields() = 0;
  // Empties the three file-name edits (input, new input, output) that are named.
  virtual void clearFileEdits(bool input, bool newInput, bool output) = 0;
  // Leaves the cloudiness list with no item selected.
  virtual void clearCloudSelection() = 0;
  // The decimal separator of the user's locale, for the entry fields.
  virtual char decimalSeparator() const = 0;
  // What the entry widgets hold, as the user typed it.
  virtual std::string siteFieldText(SiteField field) const = 0;
  virtual std::string monthFieldText(Series series, int month) const = 0;
  virtual bool flagBoxTicked(FlagBox box) const = 0;

  // The file-name edits: their text, and the highlight an edit wears while
  // it has the focus.
  virtual std::string fileEditText(FileEdit edit) const = 0;
  virtual void setFileEdit(FileEdit edit, std::string_view text) = 0;
  virtual void setFileEditHighlighted(FileEdit edit, bool highlighted) = 0;
  // Shows a file dialog; the chosen name, or nothing when it was cancelled.
  virtual std::optional<std::string> chooseFile(const FileDialogRequest& request) = 0;

  // Redraws the small climate chart of the models page from the state.
  virtual void redrawSmallChart(const SiteState& state) = 0;

  // A message box with a fixed text (refusals of file names and the like).
  virtual void showMessage(std::string_view text) = 0;
  // Opens a document with the program the desktop registers for its type,
  // without waiting; failures are not reported.
  virtual void openDocument(const std::string& path, bool maximised) = 0;

  // Batch runs: called after each finished site with the number of sites
  // done and the number of groups the batch file lists; returning false
  // cancels the batch between sites. The window keeps itself painted here.
  virtual bool batchProgress(int sitesDone, int sitesListed) = 0;

  // Asked after every finished section of a run: true stops the run there,
  // with the report whole up to that section (the command line answers true
  // once it has been interrupted).
  virtual bool stopRequested() { return false; }

  // Batch runs: draw the loaded site's climate chart without showing it and
  // save it as a PNG image named path. Throws IoError when it cannot be written.
  virtual void saveBatchChart(const SiteState& state, const std::string& path) = 0;

  // Long work that runs on threads of its own (a site table): the window
  // stays painted, shows what is done and offers to cancel. work receives
  // how to report progress (units done so far) and how to ask whether the
  // user cancelled; its error is raised here when it ends.
  using ProgressReport = std::function<void(long done)>;
  using CancelQuery = std::function<bool()>;
  virtual void runInBackground(const std::string& what,
                               const std::function<void(const ProgressReport&, const CancelQuery&)>& work) {
    (void)what;
    work([](long) {}, [] { return false; });
  }
};

// A shell with no window: everything shown is dropped, every model box is
// ticked, the decimal separator is a point, every entry field is empty, every
// file dialog is cancelled and no chart is drawn. The command line and tests
// derive from it and override what they need.
class HeadlessShell : public Shell {
 public:
  void clearProgress() override {}
  void addProgress(std::string_view) override {}
  void setStatus1(std::string_view) override {}
  void setStatus2(int, std::string_view) override {}
  bool modelBoxTicked(ModelEntry) const override { return true; }
  void setFlagBox(FlagBox, bool) override {}
  void setSiteField(SiteField, std::string_view) override {}
  void setMonthField(Series, int, std::string_view) override {}
  void clearEntryFields() override {}
  void clearFileEdits(bool, bool, bool) override {}
  void clearCloudSelection() override {}
  char decimalSeparator() const override { return '.'; }
  std::string siteFieldText(SiteField) const override { return {}; }
  std::string monthFieldText(Series, int) const override { return {}; }
  bool flagBoxTicked(FlagBox) const override { return false; }
  std::string fileEditText(FileEdit) const override { return {}; }
  void setFileEdit(FileEdit, std::string_view) override {}
  void setFileEditHighlighted(FileEdit, bool) override {}
  std::optional<std::string> chooseFile(const FileDialogRequest&) override { return std::nullopt; }
  void redrawSmallChart(const SiteState&) override {}
  void showMessage(std::string_view) override {}
  void openDocument(const std::string&, bool) override {}
  bool batchProgress(int, int) override { return true; }
  void saveBatchChart(const SiteState&, const std::string&) override {}
};

}  // namespace orvalis
