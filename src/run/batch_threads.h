#pragma once
// Batch files on several threads. The batch file keeps its meaning exactly:
// its groups are read, checked and their sites read in order; each site runs
// with what it inherits from the sites before it; reports and images are
// written in the order of the file, so that every file comes out byte for
// byte as a run on one thread writes it, whatever the number of threads.

#include <functional>

#include "run/chart_painter.h"
#include "run/run_driver.h"

namespace orvalis {

struct State;
class ProgressLog;

// What a batch on threads tells whoever runs it and asks of them. An empty
// function never stops or cancels; an empty factory draws no images.
struct BatchHooks {
  // The batch's lines: each site's name as it is written, and how it ended.
  ProgressLog& log;
  // Asked before each group is read and after each site.
  StopQuery stopRequested = {};
  // Called after each site written but the last, with the sites done and
  // those the batch file lists; false cancels the batch there.
  std::function<bool(int sitesDone, int sitesListed)> batchProgress = {};
  // Draws each site's chart image.
  ChartPainterFactory newPainter = {};
};

// Runs the open batch file to its end on jobs threads, as the window's batch
// does on one. A stop or a cancel ends the batch after the sites under way,
// each written whole (the result is then cancelled); a failing group raises
// BatchError after every site before it is written.
BatchResult RunBatchOnThreads(State& s, int jobs, const BatchHooks& hooks);

}  // namespace orvalis
