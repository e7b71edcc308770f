// orvalis-cli: runs one site or a batch file through the same core as the
// window, for scripts, servers and large collections of sites.

#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_charts.h"
#include "cli/cli_shell.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/format.h"
#include "core/shell.h"
#include "data/input_file.h"
#include "data/value_ranges.h"
#include "run/run_driver.h"
#include "run/state.h"

namespace {

using orvalis::kModelEntryCount;
using orvalis::ModelEntry;

struct ModelName {
  const char* name;
  ModelEntry entry;
};
constexpr ModelName kModelNames[] = {
    {"budyko", ModelEntry::Budyko},
    {"holdridge", ModelEntry::Holdridge},
    {"koeppen", ModelEntry::Koeppen},
    {"lieth-whittaker", ModelEntry::LiethWhittaker},
    {"thornthwaite", ModelEntry::Thornthwaite},
    {"woodward", ModelEntry::Woodward},
};

std::array<bool, kModelEntryCount> parseModels(const std::vector<std::string>& names) {
  std::array<bool, kModelEntryCount> ticked{};
  for (const std::string& n : names) {
    if (n == "all") {
      ticked.fill(true);
      continue;
    }
    if (n == "none") continue;
    bool known = false;
    for (const ModelName& m : kModelNames)
      if (n == m.name) ticked[static_cast<int>(m.entry)] = known = true;
    if (!known)
      throw CLI::ValidationError("--models", "unknown model \"" + n +
                                                 "\" (budyko, holdridge, koeppen, lieth-whittaker, "
                                                 "thornthwaite, woodward, all, none)");
  }
  return ticked;
}

// The first Ctrl-C or SIGTERM asks the run to stop after its current section;
// a second one ends the program at once.
volatile std::sig_atomic_t gStopSignal = 0;

extern "C" void onStopSignal(int signo) { gStopSignal = signo; }

void catchStopSignals() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

std::string currentFolder() {
  std::string folder = std::filesystem::current_path().string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Orvalis classifies the climate of a site and predicts its vegetation from twelve monthly climate "
      "normals, and writes a plain-text report. Run one input data file, or a batch file of many sites."};
  app.set_version_flag("--version", std::string("orvalis-cli ") + orvalis::VERSION);
  app.require_subcommand(1);
  bool verbose = false;
  app.add_flag("-v,--verbose", verbose, "Print the progress log on standard error");

  std::string input, output;
  double cloud = 0.5;
  std::vector<std::string> models{"all"};
  CLI::App* run = app.add_subcommand("run", "Run one input data file into a report");
  run->add_option("input", input, "Input data file (.dat)")->required()->check(CLI::ExistingFile);
  run->add_option("-o,--output", output, "Report to write (.out); an existing file is replaced")
      ->required()
      ->check([](const std::string& name) -> std::string { return name.empty() ? "the report name is empty" : ""; });
  run->add_option("-c,--cloud", cloud, "Cloudiness, the fraction of the sky obscured (default 0.5)")
      ->check([](const std::string& text) -> std::string {
        double v = 0;
        if (!orvalis::parseDecimal(text, v)) return "\"" + text + "\" is not a number (write it with a point: 0.5)";
        if (!orvalis::InRange(orvalis::kCloudRange, v)) return orvalis::RangeExplanation(orvalis::kCloudRange);
        return {};
      });
  run->add_option("-m,--models", models,
                  "Model entries to run, comma-separated: budyko, holdridge, koeppen, lieth-whittaker, "
                  "thornthwaite, woodward, all, none (default all)")
      ->delimiter(',');

  std::string batchFile, folder;
  CLI::App* batch = app.add_subcommand(
      "batch", std::string("Run a batch file: groups of four lines per site (input data file, output file, chart image "
                           "file, cloudiness); each file line is joined to the folder. ") +
                   (orvalis::cli::kMakesChartImages
                        ? "Each site's climate chart is saved as a PNG image under the name of line 3; no display is "
                          "needed."
                        : "This build has no climate chart: line 3 is read, but no chart image is made."));
  batch->add_option("file", batchFile, "Batch file (.ini)")->required()->check(CLI::ExistingFile);
  batch->add_option("-d,--folder", folder, "Folder the batch file's lines are joined to (default: the current folder)");
  bool noImages = false;
  batch->add_flag("--no-images", noImages,
                  "Make no chart images (drawing them is most of a batch's time); the reports are the same");

  CLI11_PARSE(app, argc, argv);

  // Declared before the shell, which draws with it and must go first.
  orvalis::cli::ChartSession charts;
  orvalis::cli::CliShell shell(verbose, isatty(STDERR_FILENO) != 0, &gStopSignal);
  catchStopSignals();
  auto state = std::make_unique<orvalis::State>();
  orvalis::State& s = *state;
  try {
    if (*run) {
      shell.selectModels(parseModels(models));
      if (orvalis::SameFile(input, output)) {
        std::fprintf(stderr, "orvalis-cli: error: %s: the report would replace the input data file\n", output.c_str());
        return 1;
      }
      s.ORVALISPATH = currentFolder();
      s.CLOUD = cloud;
      s.IFILE = input;
      s.INFILE = orvalis::BoundFile{input, true};
      orvalis::ImportArray(s, shell);
      s.OFILE = output;
      s.OUTFILE.create(output);
      orvalis::RunInteractive(s, shell, false);
    } else {
      s.ORVALISPATH = folder.empty() ? currentFolder() : folder;
      while (s.ORVALISPATH.size() > 1 && s.ORVALISPATH.back() == '/') s.ORVALISPATH.pop_back();
      orvalis::OpenBatchFile(s, batchFile);
      if (noImages)
        shell.skipImages();
      else
        charts.start(argv[0]);
      const orvalis::BatchResult result = orvalis::RunBatch(s, shell);
      shell.finish();
      if (result.cancelled) {
        std::fprintf(stderr,
                     "orvalis-cli: interrupted: stopped after site %d of %d; the reports of those sites are complete\n",
                     result.sitesDone, result.sitesListed);
        return 128 + static_cast<int>(gStopSignal);
      }
      std::fprintf(stderr, "orvalis-cli: %d site(s) run\n", result.sitesDone);
    }
  } catch (const CLI::Error& e) {
    return app.exit(e);
  } catch (const orvalis::RunStopped& e) {
    shell.finish();
    std::fprintf(stderr, "orvalis-cli: interrupted: %s\n", e.what());
    return 128 + static_cast<int>(gStopSignal);
  } catch (const std::bad_alloc&) {
    shell.finish();
    std::fprintf(stderr, "orvalis-cli: error: %s: out of memory\n", (*run ? input : batchFile).c_str());
    return 1;
  } catch (const std::exception& e) {
    shell.finish();
    std::fprintf(stderr, "orvalis-cli: error: %s\n", e.what());
    return 1;
  }
  return 0;
}
