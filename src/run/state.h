#pragma once
// The whole state of one run: the site, its files and statistics, and every
// model's result. The run driver stores each result here when its model runs;
// a batch keeps one object from site to site, so a model that does not run
// for a site keeps the previous site's results.

#include "core/site_state.h"
#include "core/tables.h"
#include "models/biome.h"
#include "models/budyko.h"
#include "models/ecosieve.h"
#include "models/holdridge.h"
#include "models/koeppen.h"
#include "models/lieth_whittaker.h"
#include "models/mather_yoshioka_stephenson.h"
#include "models/thornthwaite.h"
#include "models/woodward.h"

namespace orvalis {

// The moisture class that both the Budyko model and the Thornthwaite water
// balance set; the one that ran last in a run holds it.
struct SharedResults {
  ClassText MOISTREG;
};

struct State : SiteState,
               SharedResults,
               BudykoResult,
               HoldridgeResult,
               KoeppenResult,
               LiethWhittakerResult,
               ThornthwaiteResult,
               BiomeResult,
               EcosieveResult,
               MatherYoshiokaResult,
               StephensonResult,
               WoodwardResult {};

}  // namespace orvalis
