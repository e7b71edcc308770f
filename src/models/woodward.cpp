#include "models/woodward.h"

#include "core/state.h"

namespace orvalis {

// Not built yet: the run driver's entry writes nothing for this model.
void Woodward(State&, ReportFile&, ProgressLog&) {}

}  // namespace orvalis
