#include "run/results_summary.h"

#include <cstring>
#include <stdexcept>

#include "core/format.h"
#include "run/margins.h"
#include "run/outputs.h"
#include "run/site_result.h"

namespace orvalis {

namespace {

// One row: the model, its class field, its key number field with how the
// number is written, and the model's row of the model table, whose section
// title heads its part of the report.
struct SummaryRule {
  const char* model;
  const char* classField;
  const char* numberField;
  const char* numberLabel;
  int decimals;
  const char* unit;
  ModelEntry entry;
  int row;  // within the entry's models
};

constexpr SummaryRule kSummary[] = {
    {"Budyko", "budyko_zone_original", "budyko_dryness_index", "radiative index of dryness", 2, "", ModelEntry::Budyko,
     0},
    {"Holdridge", "holdridge_life_zone", "holdridge_biotemperature", "biotemperature", 1, " degrees C",
     ModelEntry::Holdridge, 0},
    {"Koeppen (original method)", "koeppen_original", "koeppen_original_dry_border", "dry border", 1, " cm",
     ModelEntry::Koeppen, 0},
    {"Koeppen (modified method)", "koeppen_modified", "koeppen_modified_dry_border", "dry border", 1, " cm",
     ModelEntry::Koeppen, 0},
    {"Lieth-Whittaker", "lieth_whittaker", "annual_precipitation", "annual precipitation", 0, " mm",
     ModelEntry::LiethWhittaker, 0},
    {"Thornthwaite", "thornthwaite_climate_type", "thornthwaite_moisture_index", "moisture index", 1, "",
     ModelEntry::Thornthwaite, 0},
    {"BIOME", "biome", "biome_gdd5", "growing degree days above 5 degrees C", 0, "", ModelEntry::Thornthwaite, 1},
    {"Ecosieve", "ecosieve_fittest_form", "ecosieve_forms", "plant forms supported", 0, "", ModelEntry::Thornthwaite,
     2},
    {"Mather-Yoshioka", "mather_yoshioka", "thornthwaite_pet", "potential evapotranspiration", 0, " mm",
     ModelEntry::Thornthwaite, 3},
    {"Stephenson", "stephenson", "thornthwaite_deficit", "water deficit", 0, " mm", ModelEntry::Thornthwaite, 4},
    {"Woodward", "woodward_vegetation", "woodward_max_lai", "maximum leaf area index", 2, "", ModelEntry::Woodward, 0},
    {"Koeppen-Geiger", "koeppen_geiger", "koeppen_geiger_arid_border", "arid border", 0, " mm",
     ModelEntry::KoeppenGeiger, 0},
    {"Koeppen-Geiger (Beck et al. 2018)", "koeppen_geiger_beck2018", "koeppen_geiger_beck2018_arid_border",
     "arid border", 0, " mm", ModelEntry::KoeppenGeigerBeck, 0},
};

const OutputField& Field(const char* name) {
  for (const OutputField& f : OutputFields())
    if (std::strcmp(f.name, name) == 0) return f;
  throw std::logic_error(std::string("no output field ") + name);
}

// A margin as the summary shows it: signed, with its unit, or what the
// search found when it found none.
std::string marginText(const std::optional<double>& m, const char* unit, const char* none) {
  if (!m) return none;
  return std::string(*m > 0 ? "+" : "") + fixed(*m, 0, 2) + unit;
}

std::string marginOf(const SiteResult& r, const char* classField) {
  if (!r.margins) return {};
  for (std::size_t t = 0; t < kMarginTargetCount; ++t) {
    if (std::strcmp(kMarginTargets[t].stem, classField) != 0) continue;
    const ClassMargin& m = r.margins->byTarget[t];
    std::string text = marginText(m.temperature, " degC", "none within 10 degC");
    if (!notProvided(r.provided.PRECIPDATA))
      text += ", " + marginText(m.precipitation, " %", "none within x0.5..x2");
    return text;
  }
  return {};
}

std::string Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

std::vector<SummaryRow> ResultsSummary(const SiteResult& r) {
  std::vector<SummaryRow> rows;
  for (const SummaryRule& rule : kSummary) {
    const int entry = static_cast<int>(rule.entry);
    if (!r.ran[static_cast<std::size_t>(entry)]) continue;
    const OutputField& cls = Field(rule.classField);
    const OutputField& number = Field(rule.numberField);
    SummaryRow row;
    row.model = rule.model;
    // A Koeppen method that assigned no class, an ecosieve that found no
    // plant form: the report gives no class.
    row.classGiven = HasValue(cls, r);
    row.result = row.classGiven ? Trimmed(cls.text(r)) : "none";
    if (HasValue(number, r))
      row.keyNumber = std::string(rule.numberLabel) + " " + fixed(number.number(r), 0, rule.decimals) + rule.unit;
    row.section =
        Trimmed(kModelTable[static_cast<std::size_t>(entry)].models[static_cast<std::size_t>(rule.row)].title);
    if (row.classGiven) row.margin = marginOf(r, rule.classField);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace orvalis
