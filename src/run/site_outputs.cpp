#include "run/site_outputs.h"

#include "data/site_series.h"
#include "run/site_models.h"

namespace orvalis {

SiteOutputs::SiteOutputs() {
  for (const OutputField& f : OutputFields()) {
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

void SiteOutputs::run(SiteModels& m, std::uint16_t* const* classes, float* const* numbers, std::size_t i) const {
  CompleteSite(m, m);
  const ModelSelection ran = ComputeSite(m, kAllModels);
  for (std::size_t k = 0; k < classFields_.size(); ++k) {
    const OutputField& f = *classFields_[k];
    if (!HasValue(f, m, ran)) continue;
    const auto code = codes_[k].find(f.text(m));
    if (code != codes_[k].end()) classes[k][i] = code->second;
  }
  for (std::size_t k = 0; k < numberFields_.size(); ++k) {
    const OutputField& f = *numberFields_[k];
    if (HasValue(f, m, ran)) numbers[k][i] = static_cast<float>(f.number(m));
  }
}

}  // namespace orvalis
