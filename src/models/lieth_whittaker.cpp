#include "models/lieth_whittaker.h"

#include "core/state.h"

namespace orvalis {

// Not built yet: the run driver's entry writes nothing for this model.
void LiethWhittaker(State&, ReportFile&, ProgressLog&) {}

}  // namespace orvalis
