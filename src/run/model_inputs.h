#pragma once
// What each model reads of a run's state: its input gathered from the site,
// the common statistics and the results of the models it builds on.

#include "run/state.h"

namespace orvalis {

StatisticsInput StatisticsInputOf(const State& s);
BudykoInput BudykoInputOf(const State& s);
HoldridgeInput HoldridgeInputOf(const State& s);
KoeppenInput KoeppenInputOf(const State& s);
LiethWhittakerInput LiethWhittakerInputOf(const State& s);
ThornthwaiteInput ThornthwaiteInputOf(const State& s);
BiomeInput BiomeInputOf(const State& s);
EcosieveInput EcosieveInputOf(const State& s);
MatherYoshiokaInput MatherYoshiokaInputOf(const State& s);
StephensonInput StephensonInputOf(const State& s);
WoodwardInput WoodwardInputOf(const State& s);

}  // namespace orvalis
