#pragma once
// The window as its logic sees it, in the parts that the handlers take one by
// one: the progress log, the status texts, the entry fields, the file-name
// edits with the dialogs, the run control and the climate charts. The Qt
// window implements them all as one Shell; the command line derives from
// HeadlessShell and overrides what it needs; tests use a fake that records
// what was shown.

#include <optional>
#include <string>
#include <string_view>

#include "app/climate_charts.h"
#include "app/entry_fields.h"
#include "app/file_dialogs.h"
#include "app/run_control.h"
#include "app/status_texts.h"
#include "core/progress_log.h"

namespace orvalis {

class Shell : public ProgressLog,
              public StatusTexts,
              public EntryFields,
              public FileDialogs,
              public RunControl,
              public ClimateCharts {};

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
