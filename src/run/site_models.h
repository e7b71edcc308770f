#pragma once
// A site's models without files: the common statistics and every selected
// entry of the model table whose data the site has, computed on a SiteModels
// and nothing written. Site tables, grids and the Python module run sites so.

#include "run/model_table.h"
#include "run/state.h"

namespace orvalis {

// Computes the statistics and the selected entries whose data the site has,
// in the order of the model table, on m; returns the entries that ran. The
// results of the entries that did not run stay as m held them (for a fresh
// SiteModels, their initial values, as for the first site of a batch).
ModelSelection ComputeSite(SiteModels& m, const ModelSelection& selected);

}  // namespace orvalis
