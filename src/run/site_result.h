#pragma once
// One site's results: the common statistics and, for each model that ran,
// its result. Every output is written from it (the report, the results
// table, grids, the Python module, the window's summary and the charts that
// place the site); none computes a model again.

#include <optional>

#include "core/site.h"
#include "core/stats.h"
#include "models/biome.h"
#include "models/budyko.h"
#include "models/ecosieve.h"
#include "models/holdridge.h"
#include "models/koeppen.h"
#include "models/koeppen_geiger.h"
#include "models/lieth_whittaker.h"
#include "models/mather_yoshioka_stephenson.h"
#include "models/thornthwaite.h"
#include "models/woodward.h"
#include "run/margins.h"
#include "run/model_table.h"

namespace orvalis {

struct SiteResult {
  DataFlags provided;    // which series the site has
  Statistics stats;      // the common statistics
  ModelSelection ran{};  // the entries of the model table that ran
  std::optional<BudykoResult> budyko;
  std::optional<HoldridgeResult> holdridge;
  std::optional<KoeppenResult> koeppen;
  std::optional<LiethWhittakerResult> liethWhittaker;
  std::optional<ThornthwaiteResult> thornthwaite;  // with the four models that read it
  std::optional<BiomeResult> biome;
  std::optional<EcosieveResult> ecosieve;
  std::optional<MatherYoshiokaResult> matherYoshioka;
  std::optional<StephensonResult> stephenson;
  std::optional<WoodwardResult> woodward;
  std::optional<KoeppenGeigerResult> koeppenGeiger, koeppenGeigerBeck;
  std::optional<SiteMargins> margins;  // only when asked for (ComputeMargins): each trial runs a model again

  bool entryRan(ModelEntry e) const { return ran[static_cast<std::size_t>(e)]; }
};

// What one site of a batch hands on to the next. Of all a run keeps from
// site to site, the only thing that a later site's results read is the
// Koeppen classification's own: without precipitation the seasons and
// borders stay as the site before left them, and so do the texts of a
// method that assigns no class. Every other model computes afresh.
struct SiteCarry {
  KoeppenResult koeppen;

  // Completes r with what it inherits, and keeps what the next site will
  // inherit from it. Called for each site in the order of the batch.
  void passOn(SiteResult& r) {
    if (!r.koeppen) return;
    *r.koeppen = KeepFromPrevious(*r.koeppen, koeppen, !notProvided(r.provided.PRECIPDATA));
    koeppen = *r.koeppen;
  }
};

}  // namespace orvalis
