#pragma once
// The progress log on the models page: the only running commentary of a run.
// The models, the statistics and the run driver write to it; the window shows
// it, the command line prints it on request, and batches silence it.

#include <string>
#include <string_view>

namespace orvalis {

class ProgressLog {
 public:
  virtual ~ProgressLog() = default;
  virtual void clearProgress() = 0;
  virtual void addProgress(std::string_view line) = 0;
};

// The lines with which a model opens its progress: a blank line, its heading
// ("Koeppen climate classification begins for site:") and the site's name
// with a full stop.
inline void LogSiteHeading(ProgressLog& log, std::string_view heading, std::string_view siteName) {
  log.addProgress(" ");
  log.addProgress(heading);
  log.addProgress(std::string(siteName) + ".");
}

// The log of a batch run: the models' and statistics' lines go nowhere.
class SilentLog final : public ProgressLog {
 public:
  void clearProgress() override {}
  void addProgress(std::string_view) override {}
};

}  // namespace orvalis
