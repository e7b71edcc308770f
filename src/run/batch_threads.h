#pragma once
// Batch files on several threads. The batch file keeps its meaning exactly:
// its groups are read, checked and their sites read in order; each site runs
// with what it inherits from the sites before it; reports and images are
// written in the order of the file, so that every file comes out byte for
// byte as a run on one thread writes it, whatever the number of threads.

#include "run/chart_painter.h"
#include "run/run_driver.h"

namespace orvalis {

struct State;
class Shell;

// Runs the open batch file to its end on jobs threads, as RunBatch does on
// one. newPainter, when given, draws each site's chart image. A stop asked
// for through the shell ends the batch after the sites under way, each
// written whole (the result is then cancelled); a failing group raises
// BatchError after every site before it is written.
BatchResult RunBatchOnThreads(State& s, Shell& shell, int jobs, const ChartPainterFactory& newPainter);

}  // namespace orvalis
