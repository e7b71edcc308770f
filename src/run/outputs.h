#pragma once
// What a site's run gives as data rather than text: for the statistics and
// each model, the classes and key numbers its section reports, one field
// each. Site tables write them as columns, grids as variables and the Python
// module as arrays; README lists them with their units.

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/tables.h"
#include "run/model_table.h"
#include "run/site_result.h"

namespace orvalis {

enum class OutputKind { Class, Number };

struct OutputField {
  const char* name;      // "koeppen_original", as a column or variable is named
  const char* longName;  // "Koeppen climate class (original method)"
  const char* unit;      // UDUNITS: "mm", "degC", "1" for a ratio; "" for a class
  int entry;             // the model table entry that gives it; kStatisticsEntry: the statistics
  OutputKind kind;
  double (*number)(const SiteResult&);      // Number fields
  ClassText (*text)(const SiteResult&);     // Class fields
  std::span<const ClassText> (*classes)();  // Class fields: every text the class can take, in a fixed order
  // Whether the field has a value for a site on which its entry ran (a
  // statistic of a series not provided, a method that assigned no class:
  // no value, as the report shows no line). Null: always.
  bool (*present)(const SiteResult&);
};

inline constexpr int kStatisticsEntry = -1;

// Every field, the statistics first, then the model table's entries in run
// order. The margin fields are not among them.
std::span<const OutputField> OutputFields();

// The fields of a run of the selected entries: the statistics, then the
// fields of each selected entry, in the order of OutputFields(withMargins).
std::vector<const OutputField*> SelectedFields(const ModelSelection& models, bool withMargins = false);

// The margin fields: for each margin target in its order (kMarginTargets),
// "<stem>_margin_temperature" (degC) and "<stem>_margin_precipitation" (%),
// numbers with a value only where the site's results hold its margin
// (SiteResult::margins, filled by ComputeMargins when margins are asked
// for).
std::span<const OutputField> MarginFields();

// OutputFields(), followed by MarginFields() when withMargins, in one list:
// a run that gives margins lists these fields where another lists
// OutputFields(). A field is the same object in all three lists.
std::span<const OutputField> OutputFields(bool withMargins);

// Whether the field has a value for a site with these results.
bool HasValue(const OutputField& f, const SiteResult& r);

// What a statistic is where every site lacks the series it is worked out
// from (flags: a site's flags of the series provided), by the statistic's
// name: the mean radiation is then the clear-sky estimate, the absolute
// extremes, the annual precipitation and the mean humidity hold no values.
// A grid output gives each as the variable's attribute comment.
std::vector<std::pair<std::string, std::string>> StatisticsComments(const DataFlags& flags);

}  // namespace orvalis
