#pragma once
// The report of a site from its results: the statistics lines and, for each
// selected entry of the model table, its sections or, where the site lacks
// the data, its skip blocks. Writing computes nothing.

#include <functional>
#include <string>

#include "core/site.h"
#include "run/model_table.h"
#include "run/site_result.h"

namespace orvalis {

class ReportFile;
class ProgressLog;

struct SectionOptions {
  const ModelSelection& selected;  // the entries the run was asked for
  bool batchMode = false;          // a batch names the Holdridge model in its skip notice
  // Called before each selected entry with the name of the last section
  // written ("statistics", "Budyko", ...); it may throw to stop the report there.
  std::function<void(const char* done)> beforeEntry;
};

// Writes after the header: the statistics, then the selected entries.
void WriteSiteSections(ReportFile& out, ProgressLog& log, const SiteRecord& site, const SiteResult& r,
                       const SectionOptions& options);

}  // namespace orvalis
