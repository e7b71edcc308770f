#pragma once
// Chart images for runs on several threads: the run layer has no chart of its
// own, so whoever starts the run (the command line) hands it a way to make a
// painter, and each worker thread makes its own.

#include <functional>
#include <memory>
#include <string>

#include "core/site.h"

namespace orvalis {

// Draws a site's climate chart as PNG bytes.
class ChartPainter {
 public:
  virtual ~ChartPainter() = default;
  virtual std::string png(const SiteRecord& site, const DataFlags& flags) = 0;
};

using ChartPainterFactory = std::function<std::unique_ptr<ChartPainter>()>;

}  // namespace orvalis
