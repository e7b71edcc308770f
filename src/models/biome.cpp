#include "models/biome.h"

#include "core/state.h"

namespace orvalis {

// Not built yet: the run driver's entry writes nothing for this model.
void Thornthwaite_Biome(State&, ReportFile&, ProgressLog&) {}

}  // namespace orvalis
