#pragma once
// The whole state of one run: the site, its files and the results of its
// last run. A batch keeps one object from site to site; what a site hands on
// to the next is the carry.

#include "core/site_state.h"
#include "run/site_result.h"

namespace orvalis {

struct State : SiteState {
  SiteCarry carry;  // what the next site of the run inherits
  // The statistics and the entries that ran of the last site run, and each
  // model's latest result: a model that did not run for the last site keeps
  // what it gave the site before.
  SiteResult result;

  void keep(SiteResult r) {
    const auto latest = [](auto& held, auto& fresh) {
      if (fresh) held = std::move(fresh);
    };
    latest(result.budyko, r.budyko);
    latest(result.holdridge, r.holdridge);
    latest(result.koeppen, r.koeppen);
    latest(result.liethWhittaker, r.liethWhittaker);
    latest(result.thornthwaite, r.thornthwaite);
    latest(result.biome, r.biome);
    latest(result.ecosieve, r.ecosieve);
    latest(result.matherYoshioka, r.matherYoshioka);
    latest(result.stephenson, r.stephenson);
    latest(result.woodward, r.woodward);
    latest(result.koeppenGeiger, r.koeppenGeiger);
    latest(result.koeppenGeigerBeck, r.koeppenGeigerBeck);
    result.provided = r.provided;
    result.stats = r.stats;
    result.ran = r.ran;
  }
};

}  // namespace orvalis
