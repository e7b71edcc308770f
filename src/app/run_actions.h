#pragma once
// The runs as the window starts them: the loaded site with the ticked models,
// the open batch file site by site with each site shown in the window, and a
// site table on every core. The command line starts the first two the same
// way.

#include "run/batch_threads.h"
#include "run/run_driver.h"

namespace orvalis {

struct State;
class FileDialogs;
class ProgressLog;
class RunControl;
class Shell;

// The runs of the loaded site and of a batch use the whole window: the
// progress log, the ticked models and the stop, the status texts, and the
// entry fields and file-name edits that each run clears when it ends.

// The run button: a batch run when a batch file is open, else an interactive
// run with the review copy.
void ExecuteButtonClick(State& s, Shell& shell);

// One interactive run of the loaded site into the open OUTFILE with the
// ticked models. The window makes the review copy; the command line not.
void RunInteractive(State& s, Shell& shell, bool makeReviewCopy);

// Runs the open batch file from its current position to its end, or until
// the shell cancels it between two sites. A cancelled batch leaves every
// finished site's report whole, closes the batch file and says in the
// progress log where it stopped.
BatchResult RunBatch(State& s, Shell& shell);

// The hooks through which a batch on threads tells its lines to log and asks
// control for its progress and its stop, as RunBatch does; newPainter draws
// the images.
BatchHooks BatchHooksFor(ProgressLog& log, RunControl& control, ChartPainterFactory newPainter = {});

// "Run a site table" of the File menu: asks for the table and for the
// results file, runs the table with the ticked models on every core while
// the window shows the rows done and offers to cancel, and says in the
// progress log what came of it.
void Runsitetable1Click(State& s, ProgressLog& log, FileDialogs& files, RunControl& control);

}  // namespace orvalis
