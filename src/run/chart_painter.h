#pragma once
// Chart images for runs on several threads: the run layer has no chart of its
// own, so whoever starts the run (the command line) hands it a way to make a
// painter, and each worker thread makes its own.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/site.h"
#include "run/model_table.h"

namespace orvalis {

struct SiteResult;

// An image with the ending of its file's name ("_Holdridge.png").
struct NamedPng {
  std::string suffix;
  std::string png;
};

// Draws a site's climate chart as PNG bytes, and the charts that place the
// site by the results of its models (none unless the painter draws them).
class ChartPainter {
 public:
  virtual ~ChartPainter() = default;
  virtual std::string png(const SiteRecord& site, const DataFlags& flags) = 0;
  virtual std::vector<NamedPng> sitePngs(const SiteRecord& site, const SiteResult& r) {
    (void)site;
    (void)r;
    return {};
  }
};

using ChartPainterFactory = std::function<std::unique_ptr<ChartPainter>()>;

}  // namespace orvalis
