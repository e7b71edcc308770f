#pragma once
// orvalis-cli change and ensemble: how the classes of runs on one grid
// differ, between two runs or over an ensemble of runs.

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "cli/cli_charts.h"
#include "run/class_change.h"

namespace orvalis::cli {

struct ChangeCommands {
  CLI::App* change = nullptr;
  CLI::App* ensemble = nullptr;
  ChangeOptions changeOptions;
  EnsembleOptions ensembleOptions;
  std::vector<std::string> ensembleMaps;  // --map VARIABLE=PNG, as given
  bool given() const { return (change && *change) || (ensemble && *ensemble); }
};

// Adds the two subcommands to app.
void AddChangeCommands(CLI::App& app, ChangeCommands& commands);

// Runs the subcommand given; history is the outputs' history attribute.
// Returns the exit code; throws IoError as the other commands do.
int RunChangeCommand(ChangeCommands& commands, ChartSession& charts, const char* program, const std::string& history);

}  // namespace orvalis::cli
