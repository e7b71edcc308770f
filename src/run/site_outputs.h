#pragma once
// The outputs of many sites as arrays, for grids and the Python module: for
// each class field of OutputFields() a code per site (the class's place in the
// field's classes, from 1), for each number field a float per site. A site
// leaves an entry as the caller filled it (its fill value) where the field
// has no value, as a site table leaves a cell empty.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "run/outputs.h"
#include "run/site_result.h"

namespace orvalis {

class SiteOutputs {
 public:
  // The outputs of the statistics and the selected entries, which alone
  // run, with the margins of their classes when asked for.
  explicit SiteOutputs(const ModelSelection& models = kDefaultModels, bool margins = false);

  const std::vector<const OutputField*>& classFields() const { return classFields_; }
  const std::vector<const OutputField*>& numberFields() const { return numberFields_; }

  const ModelSelection& models() const { return models_; }

  // Runs the site (complete with its stand-ins first, as every reader does)
  // with the selected models whose data it has, as the first site of a batch, and
  // stores its outputs at index i: classes[k][i] for the k-th class field,
  // numbers[k][i] for the k-th number field. Touches nothing else; any
  // thread may call it.
  void run(SiteRecord& site, const DataFlags& flags, std::uint16_t* const* classes, float* const* numbers,
           std::size_t i) const;
  // The site's results as run() computes them, for a caller that writes
  // more of them than the arrays hold.
  SiteResult compute(SiteRecord& site, const DataFlags& flags) const;
  // The outputs of a site's results at index i.
  void store(const SiteResult& r, std::uint16_t* const* classes, float* const* numbers, std::size_t i) const;

 private:
  ModelSelection models_;
  bool margins_;
  std::vector<const OutputField*> classFields_, numberFields_;
  std::vector<std::unordered_map<ClassText, std::uint16_t>> codes_;  // per class field
};

}  // namespace orvalis
