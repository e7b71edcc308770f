#pragma once
// The climate charts that the window draws of the loaded site.

#include <string>

namespace orvalis {

struct SiteState;

class ClimateCharts {
 public:
  virtual ~ClimateCharts() = default;
  // Redraws the small climate chart of the models page from the state.
  virtual void redrawSmallChart(const SiteState& state) = 0;
  // Batch runs: draw the loaded site's climate chart without showing it and
  // save it as a PNG image named path. Throws IoError when it cannot be written.
  virtual void saveBatchChart(const SiteState& state, const std::string& path) = 0;
};

}  // namespace orvalis
