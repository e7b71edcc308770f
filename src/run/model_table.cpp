#include "run/model_table.h"

#include "core/report_file.h"
#include "run/model_inputs.h"
#include "run/state.h"

namespace orvalis {

namespace {

// One model of a run with a report: gather its inputs, compute, tell the
// progress, store the result and write the section.
template <auto Gather, auto Compute, auto Log, auto Write>
void runModel(State& s, ReportFile& out, ProgressLog& log) {
  const auto in = Gather(s);
  const auto result = Compute(in);
  Log(log, s.SITENAME, in, result);
  StoreResult(s, result);
  Write(out, in, result);
}

// The same model for a site without files: gather, compute, store.
template <auto Gather, auto Compute>
void computeModel(SiteModels& s) {
  StoreResult(s, Compute(Gather(s)));
}

// A model's two routines from its four functions.
#define ORVALIS_MODEL(Gather, Compute, Log, Write) \
  runModel<Gather<State>, Compute, Log, Write>, computeModel<Gather<SiteModels>, Compute>

constexpr ModelRow kBudyko[] = {
    {"Budyko", ORVALIS_MODEL(BudykoInputOf, Budyko, LogBudyko, WriteBudyko),
     "RESULTS OF BUDYKO WATER- AND ENERGY-BALANCE MODEL: ", "The minimum data requirements for the Budyko model"}};
constexpr ModelRow kHoldridge[] = {{"Holdridge",
                                    ORVALIS_MODEL(HoldridgeInputOf, Holdridge, LogHoldridge, WriteHoldridge),
                                    "RESULTS OF HOLDRIDGE LIFE-ZONE CLASSIFICATION: ",
                                    "The minimum data requirements for the Holdridge classification"}};
constexpr ModelRow kKoeppen[] = {
    {"Koeppen", ORVALIS_MODEL(KoeppenInputOf, Koeppen, LogKoeppen, WriteKoeppen),
     "RESULTS OF KOEPPEN CLIMATE CLASSIFICATION: ", "The minimum data requirements for the Koeppen classification"}};
constexpr ModelRow kLiethWhittaker[] = {
    {"Lieth-Whittaker", ORVALIS_MODEL(LiethWhittakerInputOf, LiethWhittaker, LogLiethWhittaker, WriteLiethWhittaker),
     "RESULTS OF LIETH-WHITTAKER MODEL: ", "The minimum data requirements for the Lieth-Whittaker model"}};
// The water balance runs first: the other four read what it computes.
constexpr ModelRow kThornthwaite[] = {
    {"Thornthwaite", ORVALIS_MODEL(ThornthwaiteInputOf, Thornthwaite, LogThornthwaite, WriteThornthwaite),
     "RESULTS OF THORNTHWAITE 1948 CLIMATE CLASSIFICATION: ",
     "The minimum data requirements for the Thornthwaite classification"},
    {"BIOME", ORVALIS_MODEL(BiomeInputOf, Biome, LogBiome, WriteBiome),
     "RESULTS OF THE BIOME MODEL: ", "The minimum data requirements for the BIOME model"},
    {"ecosieve", ORVALIS_MODEL(EcosieveInputOf, Ecosieve, LogEcosieve, WriteEcosieve),
     "RESULTS OF THE ECOSIEVE MODEL: ", "The minimum data requirements for the ECOSIEVE model"},
    {"Mather-Yoshioka", ORVALIS_MODEL(MatherYoshiokaInputOf, MatherYoshioka, LogMatherYoshioka, WriteMatherYoshioka),
     "RESULTS OF MATHER-YOSHIOKA WATER-BALANCE MODEL: ", "The minimum data requirements for the Mather-Yoshioka model"},
    {"Stephenson", ORVALIS_MODEL(StephensonInputOf, Stephenson, LogStephenson, WriteStephenson),
     "RESULTS OF STEPHENSON WATER-BALANCE MODEL: ", "The minimum data requirements for the Stephenson model"}};
constexpr ModelRow kWoodward[] = {
    {"Woodward", ORVALIS_MODEL(WoodwardInputOf, Woodward, LogWoodward, WriteWoodward),
     "LISTING OF OUTPUT FROM WOODWARD WATER-BALANCE MODEL:", "The minimum data requirements for the Woodward model"}};

#undef ORVALIS_MODEL

bool has(double flag) { return !notProvided(flag); }

}  // namespace

// The model table, in run order.
const std::array<ModelTableEntry, kModelEntryCount> kModelTable{{
    {ModelEntry::Budyko, kBudyko, SkipFlush::AfterEach},
    {ModelEntry::Holdridge, kHoldridge, SkipFlush::AfterEach},
    {ModelEntry::Koeppen, kKoeppen, SkipFlush::AfterEach},
    {ModelEntry::LiethWhittaker, kLiethWhittaker, SkipFlush::AfterEach},
    // The Thornthwaite group: its five models always run together.
    {ModelEntry::Thornthwaite, kThornthwaite, SkipFlush::AfterFirst},
    {ModelEntry::Woodward, kWoodward, SkipFlush::BeforeAndAfter},
}};

bool EntryHasData(ModelEntry entry, const DataFlags& f, const Statistics& st) {
  switch (entry) {
    // Budyko needs humidity and precipitation.
    case ModelEntry::Budyko:
      return has(f.RHDATA) && has(f.PRECIPDATA);
    // Holdridge needs the absolute temperatures and precipitation.
    case ModelEntry::Holdridge:
      return has(f.ABSTEMPDATA) && has(f.PRECIPDATA);
    // Koeppen needs precipitation, unless the warmest month is at most 11.0 degrees.
    case ModelEntry::Koeppen:
      return has(f.PRECIPDATA) || st.MAXAVGTEMP <= 11.0;
    // Lieth-Whittaker and the Thornthwaite group need precipitation.
    case ModelEntry::LiethWhittaker:
      return has(f.PRECIPDATA);
    case ModelEntry::Thornthwaite:
      return has(f.PRECIPDATA);
    // Woodward needs the absolute temperatures, humidity and precipitation.
    case ModelEntry::Woodward:
      return has(f.ABSTEMPDATA) && has(f.RHDATA) && has(f.PRECIPDATA);
  }
  return false;
}

ModelSelection EntriesThatRun(const ModelSelection& selected, const DataFlags& flags, const Statistics& st) {
  ModelSelection ran{};
  for (std::size_t e = 0; e < kModelTable.size(); ++e)
    ran[e] = selected[e] && EntryHasData(kModelTable[e].id, flags, st);
  return ran;
}

}  // namespace orvalis
