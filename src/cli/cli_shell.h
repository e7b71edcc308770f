#pragma once
// The command line's side of the window interface: the progress log goes to
// standard error when asked for, long batches show a progress line when
// standard error is a terminal, and the model selection comes from options.

#include <array>
#include <string>

#include "core/shell.h"

namespace orvalis::cli {

class CliShell : public HeadlessShell {
 public:
  CliShell(bool verbose, bool showBatchProgress) : verbose_(verbose), batchProgress_(showBatchProgress) {}

  void addProgress(std::string_view line) override;
  bool modelBoxTicked(ModelEntry entry) const override { return ticked_[static_cast<int>(entry)]; }
  bool batchProgress(int sitesDone, int sitesListed) override;
  void selectModels(const std::array<bool, kModelEntryCount>& ticked) { ticked_ = ticked; }
  // Ends a progress line left on the terminal.
  void finish();

 private:
  bool verbose_;
  bool batchProgress_;
  bool lineOpen_ = false;
  std::array<bool, kModelEntryCount> ticked_{true, true, true, true, true, true};
};

}  // namespace orvalis::cli
