#include "models/mather_yoshioka_stephenson.h"

#include "core/state.h"

namespace orvalis {

// Not built yet: the run driver's entry writes nothing for these models.
void Thornthwaite_MatherYoshioka(State&, ReportFile&, ProgressLog&) {}
void Thornthwaite_Stephenson(State&, ReportFile&, ProgressLog&) {}

}  // namespace orvalis
