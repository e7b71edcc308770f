#include "run/model_table.h"

#include "core/errors.h"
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
constexpr ModelRow kKoeppenGeiger[] = {
    {"Koeppen-Geiger",
     writeModel<KoeppenGeigerInputOf, &SiteResult::koeppenGeiger, LogKoeppenGeiger, WriteKoeppenGeiger>,
     "RESULTS OF KOEPPEN-GEIGER CLIMATE CLASSIFICATION (PEEL ET AL. 2007): ",
     "The minimum data requirements for the Koeppen-Geiger classification"}};
constexpr ModelRow kKoeppenGeigerBeck[] = {
    {"Koeppen-Geiger (Beck et al. 2018)",
     writeModel<KoeppenGeigerInputOf, &SiteResult::koeppenGeigerBeck, LogKoeppenGeiger, WriteKoeppenGeigerBeck>,
     "RESULTS OF KOEPPEN-GEIGER CLIMATE CLASSIFICATION (BECK ET AL. 2018 MAPS): ",
     "The minimum data requirements for the Koeppen-Geiger classification"}};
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
    {ModelEntry::KoeppenGeiger, kKoeppenGeiger, SkipFlush::AfterEach},
    {ModelEntry::KoeppenGeigerBeck, kKoeppenGeigerBeck, SkipFlush::AfterEach},
}};

namespace {

// The series each entry needs beyond the mean temperature, in the order of
// the model table.
struct EntryNeeds {
  bool absTemps, precip, humidity;
  const char* name;
  const char* key;
};
constexpr EntryNeeds kNeeds[kModelEntryCount] = {
    {false, true, true, "Budyko", "budyko"},
    {true, true, false, "Holdridge", "holdridge"},
    {false, true, false, "Koeppen", "koeppen"},
    {false, true, false, "Lieth-Whittaker", "lieth-whittaker"},
    {false, true, false, "Thornthwaite (with BIOME, ecosieve, Mather-Yoshioka and Stephenson)", "thornthwaite"},
    {true, true, true, "Woodward", "woodward"},
    {false, true, false, "Koeppen-Geiger", "koeppen-geiger"},
    {false, true, false, "Koeppen-Geiger (Beck et al. 2018)", "koeppen-geiger-beck2018"},
};

}  // namespace

InputSet MissingInputs(ModelEntry entry, const DataFlags& f) {
  const EntryNeeds& needs = kNeeds[static_cast<std::size_t>(entry)];
  InputSet missing;
  if (needs.absTemps && !has(f.ABSTEMPDATA)) missing.set(kTxx).set(kTnn);
  if (needs.precip && !has(f.PRECIPDATA)) missing.set(kPr);
  if (needs.humidity && !has(f.RHDATA)) missing.set(kHurs);
  return missing;
}

const char* EntryName(ModelEntry entry) { return kNeeds[static_cast<std::size_t>(entry)].name; }

const char* EntryKey(ModelEntry entry) { return kNeeds[static_cast<std::size_t>(entry)].key; }

std::string SeriesNeeded(ModelEntry entry) {
  const EntryNeeds& needs = kNeeds[static_cast<std::size_t>(entry)];
  std::string text = InputOf(kTas).key;
  if (needs.absTemps) text += std::string(", ") + InputOf(kTxx).key + ", " + InputOf(kTnn).key;
  if (needs.precip) text += std::string(", ") + InputOf(kPr).key;
  if (needs.humidity) text += std::string(", ") + InputOf(kHurs).key;
  return text;
}

std::string ReadModelList(const std::vector<std::string>& keys, ModelSelection& selected) {
  selected = {};
  for (const std::string& k : keys) {
    if (k == "all") {
      selected.fill(true);
      continue;
    }
    if (k == "none") continue;
    bool known = false;
    for (std::size_t e = 0; e < kModelEntryCount; ++e)
      if (k == kNeeds[e].key) selected[e] = known = true;
    if (!known) {
      std::string list;
      for (const EntryNeeds& n : kNeeds) list += std::string(n.key) + ", ";
      return "unknown model " + Quoted(k) + " (" + list + "all, none)";
    }
  }
  return {};
}

bool EntryHasData(ModelEntry entry, const DataFlags& f, const Statistics& st) {
  const InputSet missing = MissingInputs(entry, f);
  // Koeppen's polar classes need no precipitation, nor do Koeppen-Geiger's.
  if (entry == ModelEntry::Koeppen) return missing.none() || st.MAXAVGTEMP <= 11.0;
  if (entry == ModelEntry::KoeppenGeiger || entry == ModelEntry::KoeppenGeigerBeck)
    return missing.none() || st.MAXAVGTEMP <= kKgWarmestAbovePolar;
  return missing.none();
}

ModelSelection EntriesThatRun(const ModelSelection& selected, const DataFlags& flags, const Statistics& st) {
  ModelSelection ran{};
  for (std::size_t e = 0; e < kModelTable.size(); ++e)
    ran[e] = selected[e] && EntryHasData(kModelTable[e].id, flags, st);
  return ran;
}

std::vector<std::string> EntriesLacking(const DataFlags& provided, const ModelSelection& models, bool goesOn,
                                        const std::function<std::string(const std::vector<Input>&)>& lookedFor,
                                        const std::function<std::string(const InputSet&)>& more) {
  std::vector<std::string> lacking;
  for (const ModelTableEntry& entry : kModelTable) {
    if (!models[static_cast<std::size_t>(entry.id)]) continue;
    const InputSet missing = MissingInputs(entry.id, provided);
    if (missing.none()) continue;
    std::string lacks, keys;
    std::vector<Input> absent;
    for (int i = 0; i < kVariableCount; ++i) {
      if (!missing.test(static_cast<std::size_t>(i))) continue;
      const InputRow& row = InputOf(i);
      lacks += std::string(lacks.empty() ? "" : ", ") + row.range.what;
      keys += std::string(keys.empty() ? "" : ", ") + row.key;
      absent.push_back(static_cast<Input>(i));
    }
    std::string text = std::string(EntryName(entry.id)) + ": no " + lacks + " (" + keys + "; " + lookedFor(absent) + ")";
    if (more) text += more(missing);
    // What a run that goes on makes of its maps; the polar classes need no
    // precipitation.
    if (goesOn)
      text += entry.id == ModelEntry::Koeppen ? ": classified only where the warmest month is at most 11 degrees C"
                                              : ": its maps hold no values";
    lacking.push_back(std::move(text));
  }
  return lacking;
}

}  // namespace orvalis
