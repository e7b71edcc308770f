#include "run/model_inputs.h"

namespace orvalis {

// --- What each model reads of the state ------------------------------------

StatisticsInput StatisticsInputOf(const State& s) {
  return {s.LAT, s.MT, s.MXT, s.MNT, s.MPR, s.MR, s.MRH, static_cast<const DataFlags&>(s)};
}

BudykoInput BudykoInputOf(const State& s) {
  return {s.LAT, s.CLOUD, s.MT, s.MR, s.MRH, notProvided(s.RADDATA), s.PRECIPSUM, s.MAXAVGTEMP};
}

HoldridgeInput HoldridgeInputOf(const State& s) { return {s.MT, s.PRECIPSUM, s.MINABSTEMP}; }

KoeppenInput KoeppenInputOf(const State& s) {
  return {
      s.LAT,       s.MPR,       !notProvided(s.PRECIPDATA),          s.PRECIPSUM, s.AVGTEMP, s.MAXAVGTEMP, s.MINAVGTEMP,
      s.MINPRECIP, s.WARMCOUNT, static_cast<const KoeppenResult&>(s)};
}

LiethWhittakerInput LiethWhittakerInputOf(const State& s) { return {s.AVGTEMP, s.PRECIPSUM}; }

ThornthwaiteInput ThornthwaiteInputOf(const State& s) { return {s.MT, s.MPR, s.DAYLENGTH, s.PRECIPSUM}; }

BiomeInput BiomeInputOf(const State& s) { return {s.MT, s.MINAVGTEMP, s.MAXAVGTEMP, s.CWTACTEVAP, s.CWTPOTEVAP}; }

EcosieveInput EcosieveInputOf(const State& s) {
  return {s.MAXAVGTEMP, s.MINAVGTEMP, s.AVGTEMPRANGE,  s.PRECIPSUM,
          s.MAXPRECIP,  s.MINPRECIP,  s.MAXTEMPPRECIP, s.CWTPOTEVAP};
}

MatherYoshiokaInput MatherYoshiokaInputOf(const State& s) { return {s.PRECIPSUM, s.CWTPOTEVAP, s.MOISTINDEX}; }

StephensonInput StephensonInputOf(const State& s) { return {s.CWTACTEVAP, s.DEF}; }

WoodwardInput WoodwardInputOf(const State& s) {
  return {s.LAT, s.CLOUD, notProvided(s.RADDATA), s.MT, s.MTR, s.MNT, s.MPR, s.MR, s.MRH, s.MINABSTEMP, s.PRECIPSUM};
}

}  // namespace orvalis
