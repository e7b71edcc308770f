#pragma once
// What each model reads: its input gathered from the site, the common
// statistics and the results of the models it builds on. The computation of
// a site and the writers of its sections gather alike.

#include "core/site.h"
#include "core/stats.h"
#include "run/site_result.h"

namespace orvalis {

inline StatisticsInput StatisticsInputOf(const SiteRecord& s, const DataFlags& f) {
  return {s.LAT, s.MT, s.MXT, s.MNT, s.MPR, s.MR, s.MRH, f};
}

inline BudykoInput BudykoInputOf(const SiteRecord& s, const SiteResult& r) {
  return {s.LAT, s.CLOUD, s.MT, s.MR, s.MRH, notProvided(r.provided.RADDATA), r.stats.PRECIPSUM, r.stats.MAXAVGTEMP};
}

inline HoldridgeInput HoldridgeInputOf(const SiteRecord& s, const SiteResult& r) {
  return {s.MT, r.stats.PRECIPSUM, r.stats.MINABSTEMP};
}

// The site on its own: what it inherits from the site before is passed on
// in the batch's order (SiteCarry).
inline KoeppenInput KoeppenInputOf(const SiteRecord& s, const SiteResult& r) {
  const Statistics& st = r.stats;
  return {s.LAT,          s.MPR,         !notProvided(r.provided.PRECIPDATA), st.PRECIPSUM, st.AVGTEMP,
          st.MAXAVGTEMP,  st.MINAVGTEMP, st.MINPRECIP,                         st.WARMCOUNT, KoeppenResult{}};
}

inline KoeppenGeigerInput KoeppenGeigerInputOf(const SiteRecord& s, const SiteResult& r) {
  return {s.LAT, s.MT, s.MPR, !notProvided(r.provided.PRECIPDATA)};
}

inline LiethWhittakerInput LiethWhittakerInputOf(const SiteRecord&, const SiteResult& r) {
  return {r.stats.AVGTEMP, r.stats.PRECIPSUM};
}

inline ThornthwaiteInput ThornthwaiteInputOf(const SiteRecord& s, const SiteResult& r) {
  return {s.MT, s.MPR, r.stats.DAYLENGTH, r.stats.PRECIPSUM};
}

inline BiomeInput BiomeInputOf(const SiteRecord& s, const SiteResult& r) {
  return {s.MT, r.stats.MINAVGTEMP, r.stats.MAXAVGTEMP, r.thornthwaite->CWTACTEVAP, r.thornthwaite->CWTPOTEVAP};
}

inline EcosieveInput EcosieveInputOf(const SiteRecord&, const SiteResult& r) {
  const Statistics& st = r.stats;
  return {st.MAXAVGTEMP, st.MINAVGTEMP, st.AVGTEMPRANGE,  st.PRECIPSUM,
          st.MAXPRECIP,  st.MINPRECIP,  st.MAXTEMPPRECIP, r.thornthwaite->CWTPOTEVAP};
}

inline MatherYoshiokaInput MatherYoshiokaInputOf(const SiteRecord&, const SiteResult& r) {
  return {r.stats.PRECIPSUM, r.thornthwaite->CWTPOTEVAP, r.thornthwaite->MOISTINDEX};
}

inline StephensonInput StephensonInputOf(const SiteRecord&, const SiteResult& r) {
  return {r.thornthwaite->CWTACTEVAP, r.thornthwaite->DEF};
}

inline WoodwardInput WoodwardInputOf(const SiteRecord& s, const SiteResult& r) {
  return {s.LAT,  s.CLOUD, notProvided(r.provided.RADDATA), s.MT, s.MTR, s.MNT, s.MPR, s.MR, s.MRH,
          r.stats.MINABSTEMP, r.stats.PRECIPSUM};
}

}  // namespace orvalis
