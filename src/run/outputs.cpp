#include "run/outputs.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "models/biome_tables.h"
#include "models/budyko_tables.h"
#include "models/ecosieve_tables.h"
#include "models/holdridge_tables.h"
#include "models/koeppen_geiger.h"
#include "models/koeppen_tables.h"
#include "models/lieth_whittaker_tables.h"
#include "models/mather_yoshioka_stephenson_tables.h"
#include "models/thornthwaite_tables.h"
#include "models/woodward_tables.h"

namespace orvalis {

namespace {

// --- The texts a class can take, collected once from the model's tables ----

// Adds a text to a list of distinct texts, keeping the order of first sight.
void addText(std::vector<ClassText>& list, ClassText t) {
  if (!t.empty() && std::find(list.begin(), list.end(), t) == list.end()) list.push_back(t);
}

#define ORVALIS_CLASSES(name, body)                 \
  std::span<const ClassText> name() {               \
    static const std::vector<ClassText> list = [] { \
      std::vector<ClassText> l;                     \
      body;                                         \
      return l;                                     \
    }();                                            \
    return list;                                    \
  }

ORVALIS_CLASSES(budykoThermal, {
  addText(l, budyko::kNegativeBalanceZone);
  for (const auto& r : budyko::kThermalZones) addText(l, r.zone);
})
ORVALIS_CLASSES(budykoMoisture, for (const auto& r : budyko::kMoistureClasses) addText(l, r.moisture))
ORVALIS_CLASSES(budykoOriginal, for (const auto& r : budyko::kOriginalZones) addText(l, r.zone))
ORVALIS_CLASSES(budykoModified, {
  for (const auto& r : budyko::kModifiedZones) addText(l, r.zone);
  addText(l, budyko::kDesertZone);
})
ORVALIS_CLASSES(holdridgeRegions, for (const auto& r : kHoldridgeRegions) addText(l, r.region))
ORVALIS_CLASSES(holdridgeBelts, for (const auto& r : kHoldridgeRegions) addText(l, r.belt))
ORVALIS_CLASSES(holdridgeProvinces, for (const auto& r : kHoldridgeProvinces) addText(l, r.province))
ORVALIS_CLASSES(holdridgeLifeZones, {
  for (const auto& r : kHoldridgeVegetation) {
    for (const auto& named : r.byRegion) addText(l, named.vegetation);
    addText(l, r.otherRegion);
  }
})
ORVALIS_CLASSES(koeppenCodes, for (const auto& r : kKoeppenClasses) addText(l, r.code))
ORVALIS_CLASSES(koeppenClimates, for (const auto& r : kKoeppenClasses) addText(l, r.climateName))
ORVALIS_CLASSES(koeppenVegetation, for (const auto& r : kKoeppenClasses) addText(l, r.vegetation))
ORVALIS_CLASSES(liethWhittaker, {
  for (const auto& r : kLiethWhittaker) addText(l, r.vegetation);
  addText(l, kLiethWhittakerOutside);
})
ORVALIS_CLASSES(thornthwaiteMoisture, for (const auto& r : kMoistureRegions) addText(l, r.name))
ORVALIS_CLASSES(thornthwaiteSeasons, {
  for (const auto& r : kMoistSeasonalRegimes) addText(l, r.name);
  for (const auto& r : kDrySeasonalRegimes) addText(l, r.name);
})
ORVALIS_CLASSES(thornthwaiteThermal, for (const auto& r : kThermalRegions) addText(l, r.name))
ORVALIS_CLASSES(thornthwaiteSummer, for (const auto& r : kSummerConcentrations) addText(l, r.name))
ORVALIS_CLASSES(biomes, {
  for (const auto& band : kBiomeBands)
    for (int i = 0; i < band.rowCount; ++i) {
      const BiomeChain& c = band.rows[static_cast<std::size_t>(i)].chain;
      for (int t = 0; t < c.count; ++t) addText(l, c.tests[static_cast<std::size_t>(t)].biome);
      addText(l, c.otherwise);
    }
})
ORVALIS_CLASSES(ecosieveForms, for (const auto& f : kBoxForms) addText(l, f.name))
ORVALIS_CLASSES(matherYoshioka, {
  for (const auto& b : kMatherYoshiokaBands) {
    for (int i = 0; i < b.count; ++i) addText(l, b.tests[static_cast<std::size_t>(i)].type);
    addText(l, b.otherwise);
  }
})
ORVALIS_CLASSES(stephenson, {
  for (const auto& b : kStephensonBands) {
    for (int i = 0; i < b.count; ++i) addText(l, b.tests[static_cast<std::size_t>(i)].type);
    addText(l, b.otherwise);
  }
})
ORVALIS_CLASSES(woodwardVegetation, for (const auto& r : woodward::kVegRules) addText(l, r.type))

#undef ORVALIS_CLASSES

// --- Presence ----------------------------------------------------------------

bool absTemps(const SiteResult& r) { return !notProvided(r.provided.ABSTEMPDATA); }
bool precip(const SiteResult& r) { return !notProvided(r.provided.PRECIPDATA); }
bool humidity(const SiteResult& r) { return !notProvided(r.provided.RHDATA); }
bool koeppenOriginal(const SiteResult& r) { return r.koeppen->originalAssigned; }
bool koeppenModified(const SiteResult& r) { return r.koeppen->modifiedAssigned; }
bool koeppenGeiger(const SiteResult& r) { return r.koeppenGeiger->code != 0; }
bool koeppenGeigerBeck(const SiteResult& r) { return r.koeppenGeigerBeck->code != 0; }

// The form of the ecosieve's listing with the highest fitness (the first of
// several equally fit); no value when no form passes.
ClassText fittestForm(const SiteResult& r) {
  const EcosieveListing& l = r.ecosieve->listing;
  const auto* best = std::max_element(l.rows.begin(), l.rows.begin() + l.count,
                                      [](const auto& a, const auto& b) { return a.minFit < b.minFit; });
  return kBoxForms[static_cast<std::size_t>(best->form - 1)].name;
}
bool anyForm(const SiteResult& r) { return r.ecosieve->listing.count > 0; }

constexpr int kBudyko = 0, kHoldridge = 1, kKoeppen = 2, kLiethWhittaker = 3, kThornthwaite = 4, kWoodward = 5,
              kKoeppenGeiger = 6, kKoeppenGeigerBeck = 7;

#define NUM(expr) OutputKind::Number, [](const SiteResult& r) -> double { return expr; }, nullptr, nullptr
#define TXT(expr, list) OutputKind::Class, nullptr, [](const SiteResult& r) -> ClassText { return expr; }, list

const OutputField kFields[] = {
    // The common statistics.
    {"mean_temperature", "Mean annual temperature", "degC", kStatisticsEntry, NUM(r.stats.AVGTEMP), nullptr},
    {"warmest_month_temperature", "Mean temperature of the warmest month", "degC", kStatisticsEntry, NUM(r.stats.MAXAVGTEMP),
     nullptr},
    {"coldest_month_temperature", "Mean temperature of the coldest month", "degC", kStatisticsEntry, NUM(r.stats.MINAVGTEMP),
     nullptr},
    {"absolute_maximum_temperature", "Absolute maximum temperature", "degC", kStatisticsEntry, NUM(r.stats.MAXABSTEMP),
     absTemps},
    {"absolute_minimum_temperature", "Absolute minimum temperature", "degC", kStatisticsEntry, NUM(r.stats.MINABSTEMP),
     absTemps},
    {"annual_precipitation", "Annual precipitation", "mm", kStatisticsEntry, NUM(r.stats.PRECIPSUM), precip},
    {"mean_radiation", "Mean daily solar radiation", "ly d-1", kStatisticsEntry, NUM(r.stats.AVGRAD), nullptr},
    {"mean_relative_humidity", "Mean relative humidity", "%", kStatisticsEntry, NUM(r.stats.AVGRH), humidity},
    // Budyko.
    {"budyko_thermal_zone", "Budyko thermal zone", "", kBudyko, TXT(r.budyko->ZONE, budykoThermal), nullptr},
    {"budyko_moisture", "Budyko moisture class", "", kBudyko, TXT(r.budyko->moistureClass, budykoMoisture), nullptr},
    {"budyko_zone_original", "Budyko geographic zone (original classification)", "", kBudyko,
     TXT(r.budyko->MIBVEGTYPE1, budykoOriginal), nullptr},
    {"budyko_zone_modified", "Budyko geographic zone (modified classification)", "", kBudyko,
     TXT(r.budyko->MIBVEGTYPE2, budykoModified), nullptr},
    {"budyko_pet", "Budyko annual potential evapotranspiration", "cm", kBudyko, NUM(r.budyko->MIBPOTEVAP), nullptr},
    {"budyko_absorbed_radiation", "Budyko mean absorbed radiation", "ly d-1", kBudyko, NUM(r.budyko->MIBABRAD / 365.0),
     nullptr},
    {"budyko_longwave_radiation", "Budyko net outgoing longwave radiation", "ly d-1", kBudyko,
     NUM(r.budyko->MIBNETLWRAD / 365.0), nullptr},
    {"budyko_net_radiation", "Budyko annual net radiation", "ly a-1", kBudyko, NUM(r.budyko->MIBNETRAD), nullptr},
    {"budyko_dryness_index", "Budyko radiative index of dryness", "1", kBudyko, NUM(r.budyko->MIBRADDRYINDEX), nullptr},
    // Holdridge.
    {"holdridge_region", "Holdridge latitudinal region", "", kHoldridge, TXT(r.holdridge->HLATREGION, holdridgeRegions), nullptr},
    {"holdridge_belt", "Holdridge altitudinal belt", "", kHoldridge, TXT(r.holdridge->HALTBELT, holdridgeBelts), nullptr},
    {"holdridge_province", "Holdridge humidity province", "", kHoldridge, TXT(r.holdridge->HUMIDPROVINCE, holdridgeProvinces),
     nullptr},
    {"holdridge_life_zone", "Holdridge life zone (vegetation type)", "", kHoldridge,
     TXT(r.holdridge->HVEGTYPE, holdridgeLifeZones), nullptr},
    {"holdridge_biotemperature", "Holdridge mean annual biotemperature", "degC", kHoldridge, NUM(r.holdridge->AVGBIOTEMP),
     nullptr},
    {"holdridge_pet", "Holdridge mean annual potential evapotranspiration", "mm", kHoldridge, NUM(r.holdridge->AVGPOTEVAP),
     nullptr},
    {"holdridge_pet_ratio", "Holdridge potential evapotranspiration ratio", "1", kHoldridge, NUM(r.holdridge->PEMPRRAT), nullptr},
    // Koeppen.
    {"koeppen_original", "Koeppen climate (original method)", "", kKoeppen, TXT(r.koeppen->KGCLASS1, koeppenCodes),
     koeppenOriginal},
    {"koeppen_original_climate", "Koeppen climate name (original method)", "", kKoeppen,
     TXT(r.koeppen->KGCLIMNAME1, koeppenClimates), koeppenOriginal},
    {"koeppen_original_vegetation", "Koeppen dominant vegetation (original method)", "", kKoeppen,
     TXT(r.koeppen->KGVEGTYPE1, koeppenVegetation), koeppenOriginal},
    {"koeppen_modified", "Koeppen climate (modified method)", "", kKoeppen, TXT(r.koeppen->KGCLASS2, koeppenCodes),
     koeppenModified},
    {"koeppen_modified_climate", "Koeppen climate name (modified method)", "", kKoeppen,
     TXT(r.koeppen->KGCLIMNAME2, koeppenClimates), koeppenModified},
    {"koeppen_modified_vegetation", "Koeppen dominant vegetation (modified method)", "", kKoeppen,
     TXT(r.koeppen->KGVEGTYPE2, koeppenVegetation), koeppenModified},
    {"koeppen_original_dry_border", "Koeppen dry-climate border (original method)", "cm a-1", kKoeppen,
     NUM(r.koeppen->OLDPRECIPLINE), precip},
    {"koeppen_modified_dry_border", "Koeppen dry-climate border (modified method)", "cm a-1", kKoeppen,
     NUM(r.koeppen->NEWPRECIPLINE), precip},
    // Lieth-Whittaker.
    {"lieth_whittaker", "Lieth-Whittaker vegetation type", "", kLiethWhittaker, TXT(r.liethWhittaker->LWVEGTYPE, liethWhittaker),
     nullptr},
    // The Thornthwaite water balance and the models on it.
    {"thornthwaite_climate_type", "Thornthwaite 1948 climate type", "", kThornthwaite,
     TXT(r.thornthwaite->moistureRegion, thornthwaiteMoisture), nullptr},
    {"thornthwaite_seasonal_regime", "Thornthwaite seasonal moisture regime", "", kThornthwaite,
     TXT(r.thornthwaite->SEASMOISREG, thornthwaiteSeasons), nullptr},
    {"thornthwaite_thermal_efficiency", "Thornthwaite thermal efficiency", "", kThornthwaite,
     TXT(r.thornthwaite->THERMREG, thornthwaiteThermal), nullptr},
    {"thornthwaite_summer_concentration_type", "Thornthwaite summer concentration of thermal efficiency", "",
     kThornthwaite, TXT(r.thornthwaite->SCTHERMREG, thornthwaiteSummer), nullptr},
    {"thornthwaite_pet", "Thornthwaite annual potential evapotranspiration", "mm", kThornthwaite, NUM(r.thornthwaite->CWTPOTEVAP),
     nullptr},
    {"thornthwaite_aet", "Thornthwaite annual actual evapotranspiration", "mm", kThornthwaite, NUM(r.thornthwaite->CWTACTEVAP),
     nullptr},
    {"thornthwaite_surplus", "Thornthwaite annual moisture surplus", "mm", kThornthwaite, NUM(r.thornthwaite->SURPLUS), nullptr},
    {"thornthwaite_deficit", "Thornthwaite annual moisture deficit", "mm", kThornthwaite, NUM(r.thornthwaite->DEF), nullptr},
    {"thornthwaite_humidity_index", "Thornthwaite humidity index", "1", kThornthwaite, NUM(r.thornthwaite->HUMIDINDEX), nullptr},
    {"thornthwaite_aridity_index", "Thornthwaite aridity index", "1", kThornthwaite, NUM(r.thornthwaite->ARIDINDEX), nullptr},
    {"thornthwaite_moisture_index", "Thornthwaite 1948 moisture index", "1", kThornthwaite, NUM(r.thornthwaite->OLDMOISTINDEX),
     nullptr},
    {"thornthwaite_mather_moisture_index", "Thornthwaite and Mather 1955 moisture index", "1", kThornthwaite,
     NUM(r.thornthwaite->MOISTINDEX), nullptr},
    {"willmott_feddema_moisture_index", "Willmott and Feddema 1992 moisture index", "1", kThornthwaite,
     NUM(r.thornthwaite->REVMOISTINDEX), nullptr},
    {"thornthwaite_summer_concentration", "Thornthwaite summer concentration of thermal efficiency", "%", kThornthwaite,
     NUM(r.thornthwaite->SCTECONC), nullptr},
    {"biome", "BIOME vegetation type", "", kThornthwaite, TXT(r.biome->BIOMETYPE, biomes), nullptr},
    {"biome_gdd5", "Growing degree days above 5 degrees C", "degC d", kThornthwaite, NUM(r.biome->GDD5), nullptr},
    {"biome_gdd0", "Growing degree days above 0 degrees C", "degC d", kThornthwaite, NUM(r.biome->GDD0), nullptr},
    {"biome_alpha", "Priestley-Taylor alpha coefficient", "1", kThornthwaite, NUM(r.biome->PTALPHA), nullptr},
    {"ecosieve_moisture_index", "Box moisture index", "1", kThornthwaite, NUM(r.ecosieve->BOXMOISTINDEX), nullptr},
    {"ecosieve_forms", "Number of ECOSIEVE plant forms the site supports", "1", kThornthwaite, NUM(r.ecosieve->listing.count),
     nullptr},
    {"ecosieve_fittest_form", "ECOSIEVE plant form of the highest fitness", "", kThornthwaite,
     TXT(fittestForm(r), ecosieveForms), anyForm},
    {"mather_yoshioka", "Mather-Yoshioka vegetation type", "", kThornthwaite, TXT(r.matherYoshioka->MYVEGTYPE, matherYoshioka),
     nullptr},
    {"stephenson", "Stephenson vegetation type", "", kThornthwaite, TXT(r.stephenson->NSVEGTYPE, stephenson), nullptr},
    // Woodward.
    {"woodward_vegetation", "Woodward vegetation type", "", kWoodward, TXT(r.woodward->FIWVEGTYPE, woodwardVegetation), nullptr},
    {"woodward_max_lai", "Woodward maximum leaf area index", "1", kWoodward, NUM(r.woodward->LAREA), nullptr},
    {"woodward_heat_sum", "Woodward annual heat sum", "degC d", kWoodward, NUM(r.woodward->HEATSUM), nullptr},
    {"woodward_max_soil_water_deficit", "Woodward maximum soil water deficit", "mm", kWoodward, NUM(r.woodward->SWDMAX), nullptr},
    // Koeppen-Geiger: the classes in the order of their codes in the maps
    // of Beck et al. (2018), so that a class's code here is its code there.
    {"koeppen_geiger", "Koeppen-Geiger climate class (Peel et al. 2007)", "", kKoeppenGeiger,
     TXT(r.koeppenGeiger->klass, KoeppenGeigerClassTexts), koeppenGeiger},
    {"koeppen_geiger_arid_border", "Koeppen-Geiger border of the arid climates, 10 x Pthreshold (Peel et al. 2007)",
     "mm", kKoeppenGeiger, NUM(10.0 * r.koeppenGeiger->Pthreshold), precip},
    {"koeppen_geiger_beck2018", "Koeppen-Geiger climate class (arid border of the Beck et al. 2018 maps)", "",
     kKoeppenGeigerBeck, TXT(r.koeppenGeigerBeck->klass, KoeppenGeigerClassTexts), koeppenGeigerBeck},
    {"koeppen_geiger_beck2018_arid_border",
     "Koeppen-Geiger border of the arid climates, 10 x Pthreshold (Beck et al. 2018 maps)", "mm", kKoeppenGeigerBeck,
     NUM(10.0 * r.koeppenGeigerBeck->Pthreshold), precip},
};

#undef NUM
#undef TXT

// --- Margins -----------------------------------------------------------------

template <std::size_t T>
bool hasMarginTemperature(const SiteResult& r) {
  return r.margins && r.margins->byTarget[T].temperature;
}
template <std::size_t T>
double marginTemperature(const SiteResult& r) {
  return *r.margins->byTarget[T].temperature;
}
template <std::size_t T>
bool hasMarginPrecipitation(const SiteResult& r) {
  return r.margins && r.margins->byTarget[T].precipitation;
}
template <std::size_t T>
double marginPrecipitation(const SiteResult& r) {
  return *r.margins->byTarget[T].precipitation;
}

// Every field followed by the two margin fields of each target, built once
// in place: the fields point into the names kept beside them.
class AllFields {
 public:
  AllFields() : AllFields(std::make_index_sequence<kMarginTargetCount>()) {}

  std::span<const OutputField> all() const { return fields_; }
  std::span<const OutputField> margins() const { return all().subspan(std::size(kFields)); }

 private:
  template <std::size_t... T>
  explicit AllFields(std::index_sequence<T...>) {
    for (std::size_t t = 0; t < kMarginTargetCount; ++t) {
      const MarginTarget& target = kMarginTargets[t];
      texts_[2 * t] = {std::string(target.stem) + "_margin_temperature",
                       std::string("Smallest uniform temperature change that changes ") + target.subject};
      texts_[2 * t + 1] = {std::string(target.stem) + "_margin_precipitation",
                           std::string("Smallest uniform change of precipitation that changes ") + target.subject};
    }
    fields_.assign(std::begin(kFields), std::end(kFields));
    (addTarget(T, hasMarginTemperature<T>, marginTemperature<T>, hasMarginPrecipitation<T>, marginPrecipitation<T>),
     ...);
  }

  void addTarget(std::size_t t, bool (*hasTemperature)(const SiteResult&), double (*temperature)(const SiteResult&),
                 bool (*hasPrecipitation)(const SiteResult&), double (*precipitation)(const SiteResult&)) {
    const int entry = static_cast<int>(kMarginTargets[t].entry);
    const auto& [tName, tLong] = texts_[2 * t];
    const auto& [pName, pLong] = texts_[2 * t + 1];
    fields_.push_back({tName.c_str(), tLong.c_str(), "degC", entry, OutputKind::Number, temperature, nullptr, nullptr,
                       hasTemperature});
    fields_.push_back({pName.c_str(), pLong.c_str(), "%", entry, OutputKind::Number, precipitation, nullptr, nullptr,
                       hasPrecipitation});
  }

  std::array<std::pair<std::string, std::string>, 2 * kMarginTargetCount> texts_;  // name and long name
  std::vector<OutputField> fields_;
};

const AllFields& allFields() {
  static const AllFields fields;
  return fields;
}

}  // namespace

std::span<const OutputField> OutputFields() { return allFields().all().first(std::size(kFields)); }

std::span<const OutputField> MarginFields() { return allFields().margins(); }

std::span<const OutputField> OutputFields(bool withMargins) { return withMargins ? allFields().all() : OutputFields(); }

std::vector<const OutputField*> SelectedFields(const ModelSelection& models, bool withMargins) {
  std::vector<const OutputField*> fields;
  for (const OutputField& f : OutputFields(withMargins))
    if (f.entry == kStatisticsEntry || models[static_cast<std::size_t>(f.entry)]) fields.push_back(&f);
  return fields;
}

bool HasValue(const OutputField& f, const SiteResult& r) {
  if (f.entry != kStatisticsEntry && !r.ran[static_cast<std::size_t>(f.entry)]) return false;
  return f.present == nullptr || f.present(r);
}

std::vector<std::pair<std::string, std::string>> StatisticsComments(const DataFlags& flags) {
  // The statistics worked out from one series each.
  struct OfSeries {
    const char* field;
    Input input;
  };
  static constexpr OfSeries kOfSeries[] = {{"absolute_maximum_temperature", kTxx},
                                           {"absolute_minimum_temperature", kTnn},
                                           {"annual_precipitation", kPr},
                                           {"mean_radiation", kRsds},
                                           {"mean_relative_humidity", kHurs}};
  const InputSet provided = ProvidedInputs(flags);
  std::vector<std::pair<std::string, std::string>> comments;
  for (const OfSeries& s : kOfSeries) {
    if (provided.test(static_cast<std::size_t>(s.input))) continue;
    const InputRow& row = InputOf(s.input);
    const std::string lacks = std::string("the grid holds no ") + row.range.what + " (" + row.key + ")";
    comments.emplace_back(s.field, s.input == kRsds
                                       ? "estimated for clear skies from the latitude and the elevation, as for a "
                                         "site without radiation: " + lacks
                                       : "no values: " + lacks);
  }
  return comments;
}

}  // namespace orvalis
