#include "run/site_models.h"

#include "run/model_inputs.h"

namespace orvalis {

ModelSelection ComputeSite(SiteModels& m, const ModelSelection& selected) {
  StoreResult(m, MonthlyData(StatisticsInputOf(m)));
  ModelSelection ran{};
  for (std::size_t e = 0; e < kModelTable.size(); ++e) {
    const ModelTableEntry& entry = kModelTable[e];
    if (!selected[e] || !EntryHasData(entry.id, m, m)) continue;
    for (const ModelRow& row : entry.models) row.compute(m);
    ran[e] = true;
  }
  return ran;
}

}  // namespace orvalis
