#include "cli/change_commands.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "core/errors.h"
#include "data/series.h"
#if ORVALIS_CLI_CHARTS
#include "chart/class_map.h"
#include "chart/png_image.h"
#endif

namespace orvalis::cli {

namespace {

std::string existingFile(const std::string& name) {
  std::error_code error;
  const auto status = std::filesystem::status(name, error);
  if (!std::filesystem::exists(status)) return "File does not exist: " + Shown(name);
  if (std::filesystem::is_directory(status)) return "File is actually a directory: " + Shown(name);
  return {};
}

std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

#if ORVALIS_CLI_CHARTS
std::string drawChange(const ChangePicture& p) {
  chart::ClassMapData map;
  map.rows = p.rows;
  map.cols = p.cols;
  map.codes = p.codes;
  map.southFirst = p.southFirst;
  map.texts = p.texts;
  map.rgb = p.rgb;
  map.title = p.title;
  return chart::EncodePng(chart::DrawClassMap(map));
}
#endif

}  // namespace

void AddChangeCommands(CLI::App& app, ChangeCommands& c) {
  ChangeOptions& change = c.changeOptions;
  c.change = app.add_subcommand(
      "change",
      "Compare two grid outputs on one grid (e.g. a climate before and after): for each class variable, a table of "
      "the transitions from class to class with their areas on the sphere (DIR/VARIABLE_transitions.csv), maps of "
      "the transitions and of the cells that changed (DIR/change.nc)" +
          std::string(kMakesChartImages ? " and a picture of the changes (DIR/VARIABLE_change.png)" : ""));
  c.change->add_option("before", change.before, "The grid output before (.nc), or the GeoTIFF of one class variable that grid --geotiff wrote")->required()->check(existingFile);
  c.change->add_option("after", change.after, "The grid output after (.nc or a GeoTIFF, as before), on the same grid")
      ->required()
      ->check(existingFile);
  c.change->add_option("-o,--output", change.dir, "Folder for the tables and maps; made when missing")->required();
  c.change->add_option("--var", change.variables,
                       "Compare only this class variable (again for more); by default every class variable that "
                       "both files hold");
  c.change->add_flag("--geotiff", change.geotiff,
                     "Also write each transition map as a GeoTIFF (DIR/VARIABLE_transition.tif) with its legend");

  EnsembleOptions& ensemble = c.ensembleOptions;
  c.ensemble = app.add_subcommand(
      "ensemble",
      "Combine grid outputs on one grid (runs of several climate models, say): per class variable the class most "
      "members give (ties: the smallest class code), the share of the members that give it and how many members "
      "have a class; per number variable the mean, least, greatest value and population standard deviation over "
      "the members");
  c.ensemble->add_option("members", ensemble.members, "Two grid outputs (.nc, or GeoTIFFs of one class variable) or more, on one grid")
      ->required()
      ->expected(2, CLI::detail::expected_max_vector_size)
      ->check(existingFile);
  c.ensemble->add_option("-o,--output", ensemble.output, "The ensemble to write (.nc)")->required();
  c.ensemble->add_option("--geotiff", ensemble.geotiffDir,
                         "Folder for a GeoTIFF (VARIABLE.tif) and legend (VARIABLE.csv) of each class variable and of "
                         "its agreement in levels (VARIABLE_agreement_level: under 50 %, 50 to 70 %, 70 to 90 %, 90 % "
                         "or more)");
  if (kMakesChartImages)
    c.ensemble
        ->add_option("--map", c.ensembleMaps,
                     "VARIABLE=PNG: save a quick-look picture of a class variable of the ensemble (e.g. "
                     "koeppen_geiger_agreement_level=agreement.png)")
        ->check([](const std::string& pair) {
          const auto map = SplitKeyName(pair);
          return map && !map->key.empty() ? std::string() : std::string("write VARIABLE=PNG");
        });
  c.ensemble->add_option("--var", ensemble.variables,
                         "Combine only this variable (again for more); by default every variable that all members "
                         "hold");
}

int RunChangeCommand(ChangeCommands& c, ChartSession& charts, const char* program, const std::string& history) {
  if (*c.change) {
    ChangeOptions& o = c.changeOptions;
    o.history = history;
    ChangePainter paint;
#if ORVALIS_CLI_CHARTS
    charts.start(program);
    paint = drawChange;
#else
    (void)charts;
    (void)program;
#endif
    const ChangeSummary summary = RunChange(o, paint);
    if (!summary.skipped.empty())
      std::fprintf(stderr, "orvalis-cli: warning: %s, %s: variables not in both files, not compared: %s\n",
                   Shown(o.before).c_str(), Shown(o.after).c_str(), listed(summary.skipped).c_str());
    if (!summary.empty.empty())
      std::fprintf(stderr, "orvalis-cli: warning: %s, %s: no cell has a class in either run, the tables are empty: %s\n",
                   Shown(o.before).c_str(), Shown(o.after).c_str(), listed(summary.empty).c_str());
    std::fprintf(stderr, "orvalis-cli: %zu class variable(s) compared into %s\n", summary.variables.size(),
                 Shown(o.dir).c_str());
    return 0;
  }
  EnsembleOptions& o = c.ensembleOptions;
  o.history = history;
  for (const std::string& pair : c.ensembleMaps) {
    const auto map = SplitKeyName(pair);
    o.maps.emplace_back(std::string(map->key), std::string(map->name));
  }
  ChangePainter paint;
#if ORVALIS_CLI_CHARTS
  if (!o.maps.empty()) {
    charts.start(program);
    paint = drawChange;
  }
#endif
  const EnsembleSummary summary = RunEnsemble(o, paint);
  if (!summary.skipped.empty())
    std::fprintf(stderr, "orvalis-cli: warning: variables not in every member, not combined: %s\n",
                 listed(summary.skipped).c_str());
  std::fprintf(stderr, "orvalis-cli: %zu variable(s) of %zu members combined into %s\n", summary.variables.size(),
               o.members.size(), Shown(o.output).c_str());
  return 0;
}

}  // namespace orvalis::cli
