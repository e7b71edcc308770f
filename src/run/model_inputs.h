#pragma once
// What each model reads of a run: its input gathered from the site, the
// common statistics and the results of the models it builds on. S is the
// run's State, or the SiteModels of a site that runs without files.

#include "core/site.h"
#include "core/stats.h"
#include "run/state.h"

namespace orvalis {

template <class S>
StatisticsInput StatisticsInputOf(const S& s) {
  return {s.LAT, s.MT, s.MXT, s.MNT, s.MPR, s.MR, s.MRH, static_cast<const DataFlags&>(s)};
}

template <class S>
BudykoInput BudykoInputOf(const S& s) {
  return {s.LAT, s.CLOUD, s.MT, s.MR, s.MRH, notProvided(s.RADDATA), s.PRECIPSUM, s.MAXAVGTEMP};
}

template <class S>
HoldridgeInput HoldridgeInputOf(const S& s) {
  return {s.MT, s.PRECIPSUM, s.MINABSTEMP};
}

template <class S>
KoeppenInput KoeppenInputOf(const S& s) {
  return {
      s.LAT,       s.MPR,       !notProvided(s.PRECIPDATA),          s.PRECIPSUM, s.AVGTEMP, s.MAXAVGTEMP, s.MINAVGTEMP,
      s.MINPRECIP, s.WARMCOUNT, static_cast<const KoeppenResult&>(s)};
}

template <class S>
LiethWhittakerInput LiethWhittakerInputOf(const S& s) {
  return {s.AVGTEMP, s.PRECIPSUM};
}

template <class S>
ThornthwaiteInput ThornthwaiteInputOf(const S& s) {
  return {s.MT, s.MPR, s.DAYLENGTH, s.PRECIPSUM};
}

template <class S>
BiomeInput BiomeInputOf(const S& s) {
  return {s.MT, s.MINAVGTEMP, s.MAXAVGTEMP, s.CWTACTEVAP, s.CWTPOTEVAP};
}

template <class S>
EcosieveInput EcosieveInputOf(const S& s) {
  return {s.MAXAVGTEMP, s.MINAVGTEMP, s.AVGTEMPRANGE,  s.PRECIPSUM,
          s.MAXPRECIP,  s.MINPRECIP,  s.MAXTEMPPRECIP, s.CWTPOTEVAP};
}

template <class S>
MatherYoshiokaInput MatherYoshiokaInputOf(const S& s) {
  return {s.PRECIPSUM, s.CWTPOTEVAP, s.MOISTINDEX};
}

template <class S>
StephensonInput StephensonInputOf(const S& s) {
  return {s.CWTACTEVAP, s.DEF};
}

template <class S>
WoodwardInput WoodwardInputOf(const S& s) {
  return {s.LAT, s.CLOUD, notProvided(s.RADDATA), s.MT, s.MTR, s.MNT, s.MPR, s.MR, s.MRH, s.MINABSTEMP, s.PRECIPSUM};
}

// Where each result goes: its own part of S. The moisture class of the Budyko
// model and of the Thornthwaite water balance also become the run's MOISTREG.
template <class S, class Result>
void StoreResult(S& s, const Result& r) {
  static_cast<Result&>(s) = r;
}
template <class S>
void StoreResult(S& s, const BudykoResult& r) {
  static_cast<BudykoResult&>(s) = r;
  s.MOISTREG = r.moistureClass;
}
template <class S>
void StoreResult(S& s, const ThornthwaiteResult& r) {
  static_cast<ThornthwaiteResult&>(s) = r;
  s.MOISTREG = r.moistureRegion;
}

}  // namespace orvalis
