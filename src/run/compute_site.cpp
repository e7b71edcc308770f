#include "run/compute_site.h"

#include "run/model_inputs.h"

namespace orvalis {

SiteResult ComputeSite(const SiteRecord& site, const DataFlags& flags, const ModelSelection& selected) {
  SiteResult r;
  r.provided = flags;
  // Sums, means and extremes of the twelve months, and the day lengths.
  r.stats = MonthlyData(StatisticsInputOf(site, flags));
  // Each entry runs when it is selected and the site has the series it needs.
  r.ran = EntriesThatRun(selected, flags, r.stats);
  // Budyko: net radiation and the index of dryness, thermal zone, moisture class, geographic zones.
  if (r.entryRan(ModelEntry::Budyko)) r.budyko = Budyko(BudykoInputOf(site, r));
  // Holdridge: biotemperature, potential evapotranspiration ratio and the life zone.
  if (r.entryRan(ModelEntry::Holdridge)) r.holdridge = Holdridge(HoldridgeInputOf(site, r));
  // Koeppen: the seasons of the precipitation, the dry borders and the class of both methods.
  if (r.entryRan(ModelEntry::Koeppen)) r.koeppen = Koeppen(KoeppenInputOf(site, r));
  // Lieth-Whittaker: the vegetation of mean temperature and annual precipitation.
  if (r.entryRan(ModelEntry::LiethWhittaker)) r.liethWhittaker = LiethWhittaker(LiethWhittakerInputOf(site, r));
  if (r.entryRan(ModelEntry::Thornthwaite)) {
    // Thornthwaite: potential and actual evapotranspiration, the soil water and the climate types.
    r.thornthwaite = Thornthwaite(ThornthwaiteInputOf(site, r));
    // BIOME: growing degree days and the Priestley-Taylor alpha from the water balance.
    r.biome = Biome(BiomeInputOf(site, r));
    // Box's ecosieve: the plant forms whose limits the climate meets.
    r.ecosieve = Ecosieve(EcosieveInputOf(site, r));
    // Mather-Yoshioka: the vegetation of potential evapotranspiration and the moisture index.
    r.matherYoshioka = MatherYoshioka(MatherYoshiokaInputOf(site, r));
    // Stephenson: the vegetation of actual evapotranspiration and the deficit.
    r.stephenson = Stephenson(StephensonInputOf(site, r));
  }
  // Woodward: the largest leaf area index that the site's water supports.
  if (r.entryRan(ModelEntry::Woodward)) r.woodward = Woodward(WoodwardInputOf(site, r));
  // Koeppen-Geiger after Peel et al. (2007), and with the arid border of the
  // maps of Beck et al. (2018).
  if (r.entryRan(ModelEntry::KoeppenGeiger))
    r.koeppenGeiger = KoeppenGeiger(KoeppenGeigerInputOf(site, r), KoeppenGeigerThreshold::Peel2007);
  if (r.entryRan(ModelEntry::KoeppenGeigerBeck))
    r.koeppenGeigerBeck = KoeppenGeiger(KoeppenGeigerInputOf(site, r), KoeppenGeigerThreshold::Beck2018);
  return r;
}

}  // namespace orvalis
