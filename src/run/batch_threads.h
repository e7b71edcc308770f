#pragma once
// Batch files on several threads. The batch file keeps its meaning exactly:
// its groups are read, checked and their sites read in order; each site runs
// with what it inherits from the sites before it; reports and images are
// written in the order of the file, so that every file comes out byte for
// byte as a run on one thread writes it, whatever the number of threads.

#include <functional>
#include <memory>

#include "run/chart_painter.h"
#include "run/run_driver.h"

namespace orvalis {

struct State;
class ProgressLog;
class BatchGroup;
struct BatchListing;

// The steps that every batch shares, on one thread or many.
//
// The next group of the open batch file, read and checked (BatchError on a
// bad one), numbered on from group; nullptr at the end of the file.
std::unique_ptr<BatchGroup> NextBatchGroup(State& s, const BatchListing& listing, int& group);
// Counts the site of group as done. Where more groups follow, batchProgress
// (when there is one) is told the sites done and listed; when it answers
// false the batch is cancelled there, and false is returned.
bool BatchGoesOn(BatchResult& result, int group, bool more, const std::function<bool(int, int)>& batchProgress);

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
