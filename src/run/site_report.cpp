#include "run/site_report.h"

#include "core/progress_log.h"
#include "core/report_file.h"
#include "run/model_inputs.h"

namespace orvalis {

namespace {

void writeSkipBlocks(ReportFile& out, const ModelTableEntry& entry, bool batchMode) {
  if (entry.flush == SkipFlush::BeforeAndAfter) out.reopen();
  bool first = true;
  for (const ModelRow& row : entry.models) {
    out.sectionHeader(row.title);
    if (entry.id == ModelEntry::Holdridge && batchMode)
      out.line("The minimum data requirements for the Holdridge model");
    else
      out.line(row.notice);
    out.line("are not available for this site.");
    if (entry.flush != SkipFlush::AfterFirst || first) out.reopen();
    first = false;
  }
}

}  // namespace

void WriteSiteSections(ReportFile& out, ProgressLog& log, const SiteRecord& site, const SiteResult& r,
                       const SectionOptions& o) {
  const StatisticsInput in = StatisticsInputOf(site, r.provided);
  LogStatistics(log, site.SITENAME, in, r.stats);
  WriteStatistics(out, in, r.stats);
  const SectionContext context{out, log, site, r};
  const char* done = "statistics";
  for (const ModelTableEntry& entry : kModelTable) {
    if (!o.selected[static_cast<std::size_t>(entry.id)]) continue;
    if (o.beforeEntry) o.beforeEntry(done);
    if (r.entryRan(entry.id)) {
      for (const ModelRow& row : entry.models) row.write(context);
    } else {
      writeSkipBlocks(out, entry, o.batchMode);
    }
    done = entry.models.back().name;
  }
}

}  // namespace orvalis
