#pragma once
// What a run asks of the window: which models are ticked, whether to go on
// or stop, and how long work runs while the window stays painted.

#include <cstddef>
#include <functional>
#include <string>

#include "run/model_table.h"

namespace orvalis {

class RunControl {
 public:
  virtual ~RunControl() = default;

  // Whether a model entry's check box is ticked (interactive runs only).
  virtual bool modelBoxTicked(ModelEntry entry) const = 0;

  // Batch runs: called after each finished site with the number of sites
  // done and the number of groups the batch file lists; returning false
  // cancels the batch between sites. The window keeps itself painted here.
  virtual bool batchProgress(int sitesDone, int sitesListed) = 0;

  // Asked after every finished section of a run: true stops the run there,
  // with the report whole up to that section (the command line answers true
  // once it has been interrupted).
  virtual bool stopRequested() { return false; }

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

// The entries whose check boxes are ticked, asked in the model table's order.
inline ModelSelection TickedModels(const RunControl& control) {
  ModelSelection ticked{};
  for (const ModelTableEntry& entry : kModelTable)
    ticked[static_cast<std::size_t>(entry.id)] = control.modelBoxTicked(entry.id);
  return ticked;
}

}  // namespace orvalis
