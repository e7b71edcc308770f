#include "models/holdridge.h"

#include "core/state.h"

namespace orvalis {

// Not built yet: the run driver's entry writes nothing for this model.
void Holdridge(State&, ReportFile&, ProgressLog&) {}

}  // namespace orvalis
