#include "run/site_models.h"

#include "run/model_inputs.h"

namespace orvalis {

ModelSelection ComputeSite(SiteModels& m, const ModelSelection& selected) {
  StoreResult(m, MonthlyData(StatisticsInputOf(m)));
  const ModelSelection ran = EntriesThatRun(selected, m, m);
  for (std::size_t e = 0; e < kModelTable.size(); ++e)
    if (ran[e])
      for (const ModelRow& row : kModelTable[e].models) row.compute(m);
  return ran;
}

}  // namespace orvalis
