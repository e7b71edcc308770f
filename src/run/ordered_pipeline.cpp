#include "run/ordered_pipeline.h"

#include "core/errors.h"
#include "core/format.h"

namespace orvalis {

std::string ReadJobs(std::string_view text, int& jobs) {
  long long n = 0;
  if (!parseWholeNumber(text, n) || n < 1 || n > kMaxJobs)
    return Quoted(text) + " is not a number of threads: it must be a whole number from 1 to " +
           std::to_string(kMaxJobs);
  jobs = static_cast<int>(n);
  return {};
}

}  // namespace orvalis
