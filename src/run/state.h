#pragma once
// The whole state of one run: the site, its files and statistics, and every
// model's result. The run driver stores each result here when its model runs;
// a batch keeps one object from site to site, so a model that does not run
// for a site keeps the previous site's results.

#include <array>

#include "core/shell.h"
#include "core/site.h"
#include "core/site_state.h"
#include "core/stats.h"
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

// Every model's result, as a run holds it.
struct ModelResults : SharedResults,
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

struct State : SiteState, ModelResults {
  // The entries of the model table that ran for the last site: those whose
  // results the state holds for it.
  std::array<bool, kModelEntryCount> entriesRun{};
};

// One site with its statistics and every model's result, and nothing else:
// no files, no window. A row of a site table runs on one, fresh for each row
// as for the first site of a batch; it is plain data that copies and moves.
struct SiteModels : SiteRecord, DataFlags, Statistics, ModelResults {};

}  // namespace orvalis
