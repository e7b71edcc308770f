#include "run/results_table.h"

namespace orvalis {

bool IsJsonLines(const std::string& output) {
  return output.size() > 6 && output.compare(output.size() - 6, 6, ".jsonl") == 0;
}

std::vector<std::string> ResultsFieldNames(const ModelSelection& models, bool margins) {
  std::vector<std::string> names;
  for (const char* p : kPosition) names.emplace_back(p);
  for (const OutputField* f : SelectedFields(models, margins)) names.emplace_back(f->name);
  return names;
}

}  // namespace orvalis
