#include "run/site_outputs.h"

#include "data/site_series.h"
#include "run/compute_site.h"
#include "run/margins.h"

namespace orvalis {

SiteOutputs::SiteOutputs(const ModelSelection& models, bool margins) : models_(models), margins_(margins) {
  for (const OutputField* field : SelectedFields(models, margins)) {
    const OutputField& f = *field;
    if (f.kind == OutputKind::Class) {
      classFields_.push_back(&f);
      auto& codes = codes_.emplace_back();
      const auto texts = f.classes();
      for (std::size_t k = 0; k < texts.size(); ++k) codes.emplace(texts[k], static_cast<std::uint16_t>(k + 1));
    } else {
      numberFields_.push_back(&f);
    }
  }
}

void SiteOutputs::run(SiteRecord& site, const DataFlags& flags, std::uint16_t* const* classes, float* const* numbers,
                      std::size_t i) const {
  store(compute(site, flags), classes, numbers, i);
}

SiteResult SiteOutputs::compute(SiteRecord& site, const DataFlags& flags) const {
  CompleteSite(site, flags);
  SiteResult r = ComputeSite(site, flags, models_);
  if (margins_) r.margins = ComputeMargins(site, flags, r);
  return r;
}

void SiteOutputs::store(const SiteResult& r, std::uint16_t* const* classes, float* const* numbers,
                        std::size_t i) const {
  for (std::size_t k = 0; k < classFields_.size(); ++k) {
    const OutputField& f = *classFields_[k];
    if (!HasValue(f, r)) continue;
    const auto code = codes_[k].find(f.text(r));
    if (code != codes_[k].end()) classes[k][i] = code->second;
  }
  for (std::size_t k = 0; k < numberFields_.size(); ++k) {
    const OutputField& f = *numberFields_[k];
    if (HasValue(f, r)) numbers[k][i] = static_cast<float>(f.number(r));
  }
}

}  // namespace orvalis
