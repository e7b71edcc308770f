#pragma once
// The model table of a run: its six entries in run order, each with the
// models it runs, the data it needs and how a skipped entry is written. The
// run driver writes sections from it; sites without files compute from it.

#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/site.h"
#include "core/stats.h"
#include "data/series.h"

namespace orvalis {

class ProgressLog;
class ReportFile;
struct SiteResult;

// The entries of the model table, in run order: the six of the reports,
// then the two Koeppen-Geiger borders, which a report shows only when asked.
enum class ModelEntry {
  Budyko = 0,
  Holdridge,
  Koeppen,
  LiethWhittaker,
  Thornthwaite,
  Woodward,
  KoeppenGeiger,
  KoeppenGeigerBeck
};
inline constexpr int kModelEntryCount = 8;

// What a section writer needs: the report, the progress log, the site and
// its results.
struct SectionContext {
  ReportFile& out;
  ProgressLog& log;
  const SiteRecord& site;
  const SiteResult& result;
};

struct ModelRow {
  const char* name;                         // as messages name the model
  void (*write)(const SectionContext& c);  // tell the progress and write the section from the result
  const char* title;                        // the model's section title, trailing blank included
  const char* notice;                       // first line of the skip notice
};

// When a skipped entry's blocks are handed to the file.
enum class SkipFlush { AfterEach, AfterFirst, BeforeAndAfter };

struct ModelTableEntry {
  ModelEntry id;
  std::span<const ModelRow> models;
  SkipFlush flush;
};

extern const std::array<ModelTableEntry, kModelEntryCount> kModelTable;

// Whether a site has the data that an entry's models need.
bool EntryHasData(ModelEntry entry, const DataFlags& flags, const Statistics& st);

// The series that an entry needs and a site lacks (txx and tnn for the
// absolute temperatures, pr, hurs). Koeppen without precipitation still
// classifies a site whose warmest month is at most 11 degrees C.
InputSet MissingInputs(ModelEntry entry, const DataFlags& flags);

// An entry as messages name it: "Budyko", "Thornthwaite (with BIOME, ecosieve,
// Mather-Yoshioka and Stephenson)".
const char* EntryName(ModelEntry entry);

// Which entries run: the check boxes of an interactive run, the --models of
// the command line.
using ModelSelection = std::array<bool, kModelEntryCount>;

// The selected entries of models that cannot run where every site lacks what
// provided (a site's flags) says is not provided, each as "Budyko: no
// relative humidity (hurs; LOOKED)": LOOKED is lookedFor of the inputs
// missing, then more(missing) when it says more. With goesOn, what a run
// that goes on makes of the entry's maps follows (": its maps hold no
// values"; Koeppen classifies only where the warmest month is at most 11
// degrees C).
std::vector<std::string> EntriesLacking(const DataFlags& provided, const ModelSelection& models, bool goesOn,
                                        const std::function<std::string(const std::vector<Input>&)>& lookedFor,
                                        const std::function<std::string(const InputSet&)>& more = {});
inline constexpr ModelSelection kAllModels{true, true, true, true, true, true, true, true};
// What a report holds unless asked otherwise (the window's ticked boxes, run
// and batch): the six entries of the reports.
inline constexpr ModelSelection kReportModels{true, true, true, true, true, true, false, false};
// What a table, a grid and Python compute unless asked otherwise: every
// entry but the border of the Beck et al. (2018) maps.
inline constexpr ModelSelection kDefaultModels{true, true, true, true, true, true, true, false};

// An entry as the command line and Python name it: "koeppen".
const char* EntryKey(ModelEntry entry);

// The series an entry needs, by their keys: "tas, pr, hurs" (Koeppen's
// polar classes need tas alone).
std::string SeriesNeeded(ModelEntry entry);

// Reads a list of entry keys (and "all", "none") into the entries it
// selects. Returns what is wrong with the list ("unknown model 'x' (budyko,
// holdridge, ...)"), or nothing when it was read.
std::string ReadModelList(const std::vector<std::string>& keys, ModelSelection& selected);

// The selected entries whose data the site has: those that run, in a run
// with or without a report.
ModelSelection EntriesThatRun(const ModelSelection& selected, const DataFlags& flags, const Statistics& st);

}  // namespace orvalis
