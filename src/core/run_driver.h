#pragma once
// The run driver: turns the loaded site, or every site of a batch file, into
// a report with the common statistics and every model whose data it has.

#include <string>

namespace orvalis {

struct State;
class Shell;

// The run button: a batch run when a batch file is open, else an interactive
// run with the review copy.
void ExecuteButtonClick(State& s, Shell& shell);

// One interactive run of the loaded site into the open OUTFILE, honouring the
// model check boxes. The window makes the review copy; the command line not.
void RunInteractive(State& s, Shell& shell, bool makeReviewCopy);

struct BatchResult {
  int sitesDone = 0;
  int sitesListed = 0;
  bool cancelled = false;
};

// Runs the open batch file from its current position to its end, or until
// the shell cancels it between two sites. A cancelled batch leaves every
// finished site's report whole, closes the batch file and says in the
// progress log where it stopped.
BatchResult RunBatch(State& s, Shell& shell);

// Opens a batch file for the next run and sets BATCH_MODE.
void OpenBatchFile(State& s, const std::string& name);

// Joins a batch-file line to the start-up folder. A backslash is read as the
// path separator, so batch files written on Windows run unchanged.
std::string BatchPath(const std::string& folder, const std::string& line);

}  // namespace orvalis
