#include "run/model_table.h"

#include "core/report_file.h"
#include "run/model_inputs.h"

namespace orvalis {

namespace {

// One model's section: gather its input as its computation did, tell the
// progress and write the section from its result.
template <auto Gather, auto Result, auto Log, auto Write>
void writeModel(const SectionContext& c) {
  const auto in = Gather(c.site, c.result);
  const auto& r = *(c.result.*Result);
  Log(c.log, c.site.SITENAME, in, r);
  Write(c.out, in, r);
}

constexpr ModelRow kBudyko[] = {
    {"Budyko", writeModel<BudykoInputOf, &SiteResult::budyko, LogBudyko, WriteBudyko>,
     "RESULTS OF BUDYKO WATER- AND ENERGY-BALANCE MODEL: ", "The minimum data requirements for the Budyko model"}};
constexpr ModelRow kHoldridge[] = {
    {"Holdridge", writeModel<HoldridgeInputOf, &SiteResult::holdridge, LogHoldridge, WriteHoldridge>,
     "RESULTS OF HOLDRIDGE LIFE-ZONE CLASSIFICATION: ",
     "The minimum data requirements for the Holdridge classification"}};
constexpr ModelRow kKoeppen[] = {
    {"Koeppen", writeModel<KoeppenInputOf, &SiteResult::koeppen, LogKoeppen, WriteKoeppen>,
     "RESULTS OF KOEPPEN CLIMATE CLASSIFICATION: ", "The minimum data requirements for the Koeppen classification"}};
constexpr ModelRow kLiethWhittaker[] = {
    {"Lieth-Whittaker",
     writeModel<LiethWhittakerInputOf, &SiteResult::liethWhittaker, LogLiethWhittaker, WriteLiethWhittaker>,
     "RESULTS OF LIETH-WHITTAKER MODEL: ", "The minimum data requirements for the Lieth-Whittaker model"}};
// The water balance runs first: the other four read what it computes.
constexpr ModelRow kThornthwaite[] = {
    {"Thornthwaite", writeModel<ThornthwaiteInputOf, &SiteResult::thornthwaite, LogThornthwaite, WriteThornthwaite>,
     "RESULTS OF THORNTHWAITE 1948 CLIMATE CLASSIFICATION: ",
     "The minimum data requirements for the Thornthwaite classification"},
    {"BIOME", writeModel<BiomeInputOf, &SiteResult::biome, LogBiome, WriteBiome>, "RESULTS OF THE BIOME MODEL: ",
     "The minimum data requirements for the BIOME model"},
    {"ecosieve", writeModel<EcosieveInputOf, &SiteResult::ecosieve, LogEcosieve, WriteEcosieve>,
     "RESULTS OF THE ECOSIEVE MODEL: ", "The minimum data requirements for the ECOSIEVE model"},
    {"Mather-Yoshioka",
     writeModel<MatherYoshiokaInputOf, &SiteResult::matherYoshioka, LogMatherYoshioka, WriteMatherYoshioka>,
     "RESULTS OF MATHER-YOSHIOKA WATER-BALANCE MODEL: ", "The minimum data requirements for the Mather-Yoshioka model"},
    {"Stephenson", writeModel<StephensonInputOf, &SiteResult::stephenson, LogStephenson, WriteStephenson>,
     "RESULTS OF STEPHENSON WATER-BALANCE MODEL: ", "The minimum data requirements for the Stephenson model"}};
constexpr ModelRow kWoodward[] = {
    {"Woodward", writeModel<WoodwardInputOf, &SiteResult::woodward, LogWoodward, WriteWoodward>,
     "LISTING OF OUTPUT FROM WOODWARD WATER-BALANCE MODEL:", "The minimum data requirements for the Woodward model"}};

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
