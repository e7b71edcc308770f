// orvalis-cli: runs one site or a batch file through the same core as the
// window, for scripts, servers and large collections of sites.

#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/run_actions.h"
#include "app/shell.h"
#include "app/site_file.h"
#include "cli/change_commands.h"
#include "cli/cli_charts.h"
#include "cli/cli_shell.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/format.h"
#include "data/deltas.h"
#include "data/input_file.h"
#include "data/series.h"
#include "grid/elevation_source.h"
#include "grid/grid_source.h"
#include "grid/netcdf_grid.h"
#include "run/batch_threads.h"
#include "run/grid_run.h"
#include "run/model_table.h"
#include "run/ordered_pipeline.h"
#include "run/outputs.h"
#include "run/run_driver.h"
#include "run/state.h"
#include "run/table_run.h"

namespace {

using orvalis::kModelEntryCount;
using orvalis::ModelEntry;

// --models, or the command's default when it was not given.
std::array<bool, kModelEntryCount> parseModels(const std::vector<std::string>& names,
                                               const orvalis::ModelSelection& byDefault) {
  // When --models was not given, the command's own default selection is returned unchanged.
  // Otherwise the list is read into a fresh selection that starts with every entry off.
  if (names.empty()) return byDefault;
  orvalis::ModelSelection ticked{};
  // A non-empty string from ReadModelList means the list was refused. Throwing
  // CLI::ValidationError under the name --models lets runReportingFailures hand it to app.exit, so
  // it is reported like any other option error.
  if (const std::string problem = orvalis::ReadModelList(names, ticked); !problem.empty())
    throw CLI::ValidationError("--models", problem);
  return ticked;
}

// The first Ctrl-C or SIGTERM asks the run to stop after its current section;
// a second one ends the program at once.
volatile std::sig_atomic_t gStopSignal = 0;

// The handler only stores the signal number. The shell is given the address of gStopSignal and
// polls it, and interrupted() turns it into the exit status.
extern "C" void onStopSignal(int signo) { gStopSignal = signo; }

// Installed only after the command line was parsed and the shell built, so a signal during parsing
// keeps its default action.
void catchStopSignals() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  // With an empty mask, no other signals are blocked while the handler runs.
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND restores the default action once the handler has run. A second SIGINT or SIGTERM
  // therefore ends the process without passing through onStopSignal, while the first one only sets
  // the flag.
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// Trailing slashes are stripped, but a lone "/" is kept because of the size check. For example,
// "/data/sites/" becomes "/data/sites", and "/" stays "/".
std::string currentFolder() {
  std::string folder = std::filesystem::current_path().string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// A number option that must be a cloudiness, written with a point.
std::string cloudCheck(const std::string& text) {
  double v = 0;
  // parseDecimal is the program's own reader, so "0,5" is refused here and the message shows the
  // point form.
  if (!orvalis::parseDecimal(text, v)) return orvalis::Quoted(text) + " is not a number (write it with a point: 0.5)";
  // A number that parses but lies outside kCloudRange gets the range's own explanation.
  if (!orvalis::InRange(orvalis::kCloudRange, v)) return orvalis::RangeExplanation(orvalis::kCloudRange);
  return {};
}

// The number options are read as every number of the program is read
// (parseDecimal, parseWholeNumber: no hexadecimal, no octal, whatever the
// locale), not by the option parser's own conversion, once checked.
CLI::Option* addCloudOption(CLI::App* app, double& cloud, const std::string& help) {
  // CLI11 runs the check before the option function, so the lambda only ever sees text that
  // cloudCheck accepted. The ignored parse result cannot leave cloud half-set. When the option is
  // absent, cloud keeps whatever value its owner gave it.
  return app
      ->add_option_function<std::string>(
          "-c,--cloud", [&cloud](const std::string& text) { orvalis::parseDecimal(text, cloud); }, help)
      ->check(cloudCheck)
      ->type_name("FLOAT");
}

// ReadJobs is used twice: the check calls it into a throwaway int and returns its message, and the
// option function calls it again into the bound jobs once the text was accepted. When -j is
// absent, jobs keeps the default set before this call.
CLI::Option* addJobsOption(CLI::App* app, int& jobs, const std::string& help) {
  return app
      ->add_option_function<std::string>(
          "-j,--jobs", [&jobs](const std::string& text) { orvalis::ReadJobs(text, jobs); }, help)
      ->check([](const std::string& text) {
        int jobs = 0;
        return orvalis::ReadJobs(text, jobs);
      })
      ->type_name("INT in [1 - " + std::to_string(orvalis::kMaxJobs) + "]");
}

// An input file that must exist, named in the message as every message
// names files.
std::string existingFile(const std::string& name) {
  // The error_code overload keeps status from throwing. An unreadable or missing path ends up as
  // "does not exist" through exists(status).
  std::error_code error;
  const auto status = std::filesystem::status(name, error);
  if (!std::filesystem::exists(status)) return "File does not exist: " + orvalis::Shown(name);
  // A directory is refused here. The grid input's own check lets directories through before
  // calling this function.
  if (std::filesystem::is_directory(status)) return "File is actually a directory: " + orvalis::Shown(name);
  return {};
}

// The shell is finished first, then the one-line reason is printed. The status is 128 plus the
// recorded signal: SIGINT (2) gives 130, SIGTERM (15) gives 143. If no signal was recorded, the
// status is 128.
int interrupted(orvalis::cli::CliShell& shell, const std::string& what) {
  shell.finish();
  std::fprintf(stderr, "orvalis-cli: interrupted: %s\n", what.c_str());
  return 128 + static_cast<int>(gStopSignal);
}

// The charts of a run on request; a build without them says so.
void requireCharts(const char* option) {
  // kMakesChartImages is fixed when the program is built. The thrown IoError reaches
  // runReportingFailures, which prints it as an error and exits with 1.
  if (!orvalis::cli::kMakesChartImages)
    throw orvalis::IoError(std::string("this build has no charts: ") + option + " is unavailable");
}

// --chart: the style of the climate chart images.
orvalis::chart::ChartStyle chartStyle(const std::string& name) {
  // Any name other than "walter-lieth" yields Classic. The IsMember check on --chart allows only
  // these two names.
  return name == "walter-lieth" ? orvalis::chart::ChartStyle::WalterLieth : orvalis::chart::ChartStyle::Classic;
}

// run: one input data file into a report, or to standard output, and on
// request the charts that place the site into a folder.
int runSite(orvalis::cli::CliShell& shell, orvalis::cli::ChartSession& charts, const char* program,
            const std::string& input, const std::string& output, double cloud, const std::string& chartsDir) {
  // Checked before any file is registered or read, so a build without charts refuses --charts
  // before doing any work.
  if (!chartsDir.empty()) requireCharts("--charts");
  // An empty output name (option absent) and "-" both mean standard output. nonEmpty on -o refuses
  // an explicitly empty name, so an empty string here only means the option was left out.
  const bool toStdout = output.empty() || output == "-";
  // Each path the run reads or writes is declared with its role. The chart images are declared as
  // names derived from the --charts folder, not given by the user.
  orvalis::RunFiles files;
  files.input(input, "input data file");
  if (!toStdout) files.output(output, "report");
  if (!chartsDir.empty())
    for (const std::string& chart : orvalis::cli::SiteChartPaths(chartsDir))
      files.output(chart, "chart image", orvalis::OutputName::Derived);
  auto state = std::make_unique<orvalis::State>();
  orvalis::State& s = *state;
  // The current folder, without trailing slashes, is the run's base path.
  s.ORVALISPATH = currentFolder();
  s.CLOUD = cloud;
  s.IFILE = input;
  s.INFILE = orvalis::BoundFile{input, true};
  // The input must be imported into s first, since CheckSiteCanRun then works on the imported
  // state.
  orvalis::ImportArray(s, shell, shell);
  orvalis::CheckSiteCanRun(input, s, s);  // before the report is created
  s.OFILE = toStdout ? "standard output" : output;
  // A report bound for standard output is kept in memory and written by flush. A report bound for
  // a file is created through createStaged.
  if (toStdout)
    s.OUTFILE.createInMemory(s.OFILE);
  else
    s.OUTFILE.createStaged(output);
  // A report on standard output is written once the run has ended, whole up
  // to its last section also when the run was stopped.
  auto flush = [&] {
    // For a file report there is nothing to write here, so flush does nothing.
    if (!toStdout) return;
    // takeText hands over the whole buffered report at once, so standard output receives it in a
    // single write.
    const std::string text = s.OUTFILE.takeText();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  };
  try {
    orvalis::RunInteractive(s, shell, false);
  } catch (const orvalis::RunStopped&) {
    // The report, whole up to its last section, keeps what the stop says it holds.
    if (!toStdout) s.OUTFILE.close();
    flush();
    throw;
  }
  // The normal path writes the report to standard output before any chart is drawn.
  flush();
#if ORVALIS_CLI_CHARTS
  if (!chartsDir.empty()) {
    // The chart session is started just before the first drawing, and only when --charts was
    // given.
    charts.start(program);
    orvalis::cli::WriteSiteCharts(s, chartsDir);
  }
#else
  (void)charts;
  (void)program;
#endif
  return 0;
}

// batch: a batch file, as the window runs it, on jobs threads.
int runBatch(orvalis::cli::CliShell& shell, orvalis::cli::ChartSession& charts, const char* program,
             const std::string& batchFile, const std::string& folder, bool noImages, int jobs) {
  auto state = std::make_unique<orvalis::State>();
  orvalis::State& s = *state;
  // An empty --folder means the current folder. The loop below strips trailing slashes from a
  // given folder the same way currentFolder does: "runs//" becomes "runs".
  s.ORVALISPATH = folder.empty() ? currentFolder() : folder;
  while (s.ORVALISPATH.size() > 1 && s.ORVALISPATH.back() == '/') s.ORVALISPATH.pop_back();
  orvalis::OpenBatchFile(s, batchFile);
  // --no-images tells the shell to skip the chart images. Only without it is the chart session
  // started.
  if (noImages)
    shell.skipImages();
  else
    charts.start(program);
  orvalis::BatchResult result;
  // With one job (jobs is at least 1 after the option check) the batch runs on this thread. With
  // more jobs, RunBatchOnThreads runs inside charts.runDrawing, which supplies the painter factory
  // that the threads' hooks draw with.
  if (jobs <= 1)
    result = orvalis::RunBatch(s, shell);
  else
    charts.runDrawing([&](const orvalis::ChartPainterFactory& painters) {
      result = orvalis::RunBatchOnThreads(s, jobs, orvalis::BatchHooksFor(shell, shell, painters));
    });
  shell.finish();
  // For a cancelled batch the status comes from interrupted(), and the message gives progress,
  // e.g. "stopped after site 4 of 10".
  if (result.cancelled)
    return interrupted(shell, "stopped after site " + std::to_string(result.sitesDone) + " of " +
                                  std::to_string(result.sitesListed) + "; the reports of those sites are complete");
  std::fprintf(stderr, "orvalis-cli: %d site(s) run\n", result.sitesDone);
  return 0;
}

// table: a site table into a results table, with reports and charts.
int runTable(orvalis::cli::CliShell& shell, orvalis::cli::ChartSession& charts, const char* program,
             orvalis::TableOptions options, bool showProgress) {
  // The hooks connect RunTable to the shell: a stop poll, an optional row counter and, below, the
  // chart painters.
  orvalis::TableHooks hooks;
  if (!options.chartsDir.empty()) charts.start(program);
  hooks.stopRequested = [&] { return shell.stopRequested(); };
  // The progress hook stays empty unless showProgress is set, which is the case when stderr is a
  // terminal and -v was not given.
  if (showProgress) hooks.progress = [&](long rows) { shell.tableProgress(rows); };
  orvalis::TableResult result;
  // runDrawing is used even without --charts, because newPainter can only be taken from the
  // factory it passes in.
  charts.runDrawing([&](const orvalis::ChartPainterFactory& painters) {
    hooks.newPainter = painters;
    result = orvalis::RunTable(options, hooks);
  });
  shell.finish();
  // A stopped table writes no results file. The note about complete reports is added only when
  // --reports was given.
  if (result.stopped)
    return interrupted(shell, "stopped after row " + std::to_string(result.rows) + "; no results file was written" +
                                  (options.reportsDir.empty() ? "" : ", the reports of those rows are complete"));
  // Each --delta that RunTable reports in unmoved is printed as a warning.
  for (const std::string& unmoved : result.unmoved)
    std::fprintf(stderr, "orvalis-cli: warning: --delta %s\n", unmoved.c_str());
  // Rows without a site are counted apart. For example, 100 rows with 7 empty ones print "93
  // site(s) run; 7 row(s) hold no site".
  if (result.noSites > 0)
    std::fprintf(stderr, "orvalis-cli: %ld site(s) run; %ld row(s) hold no site (sea or no data) and have empty results\n",
                 result.rows - result.noSites, result.noSites);
  else
    std::fprintf(stderr, "orvalis-cli: %ld site(s) run\n", result.rows);
  return 0;
}

// The history attribute of a grid output: when (UTC; SOURCE_DATE_EPOCH, as
// reproducible builds set it, stands for now) and the command line.
std::string gridHistory(int argc, char** argv) {
  // SOURCE_DATE_EPOCH is used only when it is non-empty, reads as a number and lies in [0, 1e12).
  // Otherwise the clock's current time is kept.
  std::time_t now = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    double seconds = 0;
    if (orvalis::parseDecimal(epoch, seconds) && seconds >= 0 && seconds < 1e12)
      now = static_cast<std::time_t>(seconds);
  }
  std::tm utc{};
  // gmtime_r converts to UTC. strftime then writes an ISO 8601 stamp ending in Z, about 20
  // characters, which fits the 32-byte buffer.
  gmtime_r(&now, &utc);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
  // argv[0] is replaced by the fixed name orvalis-cli, and each later argument is appended after
  // one space, without quoting. For example, "grid a.nc -o m.nc" becomes "<stamp>: orvalis-cli
  // grid a.nc -o m.nc".
  std::string history = std::string(when) + ": orvalis-cli";
  for (int i = 1; i < argc; ++i) {
    history += ' ';
    history += argv[i];
  }
  return history;
}

// grid: a NetCDF climatology into class and number maps.
int runGrid(orvalis::cli::CliShell& shell, orvalis::cli::ChartSession& charts, const char* program,
            orvalis::GridOptions options, const std::vector<std::string>& maps, bool showProgress) {
  // Each --map pair is split into variable and file name and added to options.maps. The pairs were
  // already checked by classMapCheck, so the split result is used directly.
  for (const std::string& pair : maps) {
    const auto map = orvalis::SplitKeyName(pair);  // checked when the options were read
    options.maps.emplace_back(map->key, map->name);
  }
  orvalis::ClassMapPainter drawMap;
  // drawMap stays empty when no --map was given, so the chart session is not started for the grid
  // unless a map picture is wanted.
  if (!maps.empty()) {
    charts.start(program);
    drawMap = [&](const std::string& grid, const std::string& variable) { return charts.classMapPng(grid, variable); };
  }
  // A progress line on a terminal, unless the progress log is shown.
  const auto start = std::chrono::steady_clock::now();
  // Seconds since the grid run began, used both for the progress line and for the final summary.
  const auto seconds = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  orvalis::GridProgress progress;
  // Because shown starts at -1, the first call always prints, since now - shown is at least 1.
  double shown = -1;  // when the line was last written: five times a second at most
  if (showProgress)
    progress = [&](std::size_t done, std::size_t total) {
      const double now = seconds();
      // The line is redrawn at most every 0.2 s, except for the final call (done == total), which
      // is always shown. A call at 1.05 s after one shown at 0.95 s is skipped.
      if (now - shown < 0.2 && done < total) return;
      shown = now;
      shell.gridProgress(done, total, now);
    };
  // RunGrid polls the shell for a stop request, draws maps through drawMap when it is set, and
  // reports progress through progress when it is set.
  const orvalis::GridSummary summary = orvalis::RunGrid(
      options, [&] { return shell.stopRequested(); }, drawMap, progress);
  shell.finish();
  // Problems met while reading the input are printed first, whether or not the run completed.
  if (!summary.reading.empty())
    std::fprintf(stderr, "orvalis-cli: %s: %s\n", orvalis::Shown(options.input).c_str(), summary.reading.c_str());
  for (const std::string& name : summary.slowInputs)
    std::fprintf(stderr,
                 "orvalis-cli: note: %s: variable %s is stored in chunks too large to read by bands of rows "
                 "quickly; rechunk it for speed, e.g. nccopy -c time/12,lat/64,lon/1024 IN OUT\n",
                 orvalis::Shown(options.input).c_str(), orvalis::Shown(name).c_str());
  // A stopped run returns before the warnings about skipped entries and unused variables, since no
  // output exists to explain.
  if (summary.stopped) return interrupted(shell, "no output was written");
  // A map left empty is never left unexplained.
  for (const std::string& entry : summary.entriesNotRun)
    std::fprintf(stderr, "orvalis-cli: warning: %s: %s\n", orvalis::Shown(options.input).c_str(), entry.c_str());
  if (!summary.unusedVariables.empty()) {
    std::string unused;
    // The unused variable names are joined with ", ", e.g. "clt, hurs".
    for (const std::string& v : summary.unusedVariables) unused += (unused.empty() ? "" : ", ") + v;
    std::fprintf(stderr,
                 "orvalis-cli: warning: %s: variables not used: %s (name one as an input with --var KEY=NAME)\n",
                 orvalis::Shown(options.input).c_str(), unused.c_str());
  }
  // The number of cells is rows times columns of the grid. On a 180 x 360 grid with 20000 sites,
  // this prints 20000 of 64800 cells and 44800 sea or no-data cells.
  const std::size_t cells = summary.rows * summary.cols;
  std::fprintf(stderr, "orvalis-cli: %zu of %zu cells run as sites (%zu x %zu); %zu sea or no-data cells; %s s\n",
               summary.sites, cells, summary.rows, summary.cols, cells - summary.sites,
               orvalis::fixed(seconds(), 0, 1).c_str());
  return 0;
}

// The options of each subcommand, bound to the parser: they stay where
// they are from set-up to the run.
struct RunCommand {
  // Set by addRunCommand. Once parsed, *app is true only when this subcommand appeared on the
  // command line, which is how runCommand and mainFile pick the command.
  CLI::App* app = nullptr;
  std::string input, output;
  // The default cloudiness, kept when -c is not given, as the help text says.
  double cloud = 0.5;
  std::vector<std::string> models;  // --models; none given: the default of the command
  std::string chartsDir;
};

struct BatchCommand {
  CLI::App* app = nullptr;
  std::string file, folder;
  bool noImages = false;
  // This 1 is replaced by everyCore() in addBatchCommand before -j is bound.
  int jobs = 1;
};

struct TableCommand {
  CLI::App* app = nullptr;
  // Bound option by option to the table subcommand. Its models, reportModels and deltas are filled
  // in by runCommand after parsing.
  orvalis::TableOptions options;
  std::vector<std::string> models;  // --models; none given: the default of the command
  std::vector<std::string> deltas;  // --delta KEY=VALUE, read into options.deltas before the run
};

struct GridCommand {
  CLI::App* app = nullptr;
  // The grid options are filled partly during parsing: --var and --input write into them from
  // their checks and callbacks. The rest is filled in runCommand and runGrid.
  orvalis::GridOptions options;
  std::vector<std::string> names;  // --var KEY=NAME, taken into options.names as read
  std::vector<std::string> maps;   // --map VARIABLE=PNG
  std::vector<std::string> models;  // --models, when given
  std::vector<std::string> deltas;  // --delta KEY=VALUE, read into options.deltas before the run
};

// Every subcommand's state lives here for the whole of main, because the parser writes into these
// fields by reference.
struct Commands {
  bool verbose = false;
  // Kept so takeJobsGivenBefore can tell through count() whether the top-level -j was given at
  // all.
  CLI::Option* jobsBefore = nullptr;  // -j given before the subcommand
  int jobs = 1;
  // Shared by batch and table, and checked to be classic or walter-lieth. A non-classic style
  // fails in a build without charts.
  std::string chartName = "classic";  // --chart of batch and table
  RunCommand run;
  BatchCommand batch;
  TableCommand table;
  GridCommand grid;

  // The file a subcommand reads, for a message that has no other to name.
  const std::string& mainFile() const {
    // The subcommands are tried in the order run, batch, grid. Whenever none of those was given,
    // including when a change command ran, the table's input is named.
    return *run.app ? run.input : *batch.app ? batch.file : *grid.app ? grid.options.input : table.options.input;
  }
};

constexpr const char* kModelList =
    "Model entries to run, comma-separated: budyko, holdridge, koeppen, lieth-whittaker, thornthwaite (the water "
    "balance with BIOME, ecosieve, Mather-Yoshioka and Stephenson), woodward, koeppen-geiger (Peel et al. 2007), "
    "koeppen-geiger-beck2018 (the arid border of the Beck et al. 2018 maps), all, none";
// The default of table and grid: every entry except koeppen-geiger-beck2018.
const std::string kModelHelp = std::string(kModelList) + " (default: all but koeppen-geiger-beck2018)";
const std::string kReportModelHelp =
    std::string(kModelList) + " (default: the six of the report, without the two koeppen-geiger entries)";
constexpr const char* kMarginsHelp =
    "Also give, for each class of Koeppen (both methods), Koeppen-Geiger, Holdridge and the Thornthwaite climate "
    "type, the smallest uniform change of the monthly temperatures (degC) and of the precipitation (%) that "
    "changes it, within +-10 degC and x0.5..x2 (fields <class>_margin_temperature and "
    "<class>_margin_precipitation; empty where none is found)";
constexpr const char* kChartHelp =
    "Style of the climate chart images: classic (default) or walter-lieth (a Walter-Lieth climate diagram)";

// hardware_concurrency may return 0 when the count is unknown, so at least one thread is always
// given.
int everyCore() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

// A file name option must not be empty.
auto nonEmpty(const char* what) {
  // The validator returns an empty string, meaning accepted, for any non-empty name. Otherwise it
  // returns "<what> is empty", e.g. "the report name is empty".
  return [what](const std::string& name) -> std::string { return name.empty() ? std::string(what) + " is empty" : ""; };
}

void addRunCommand(CLI::App& app, RunCommand& run) {
  // The subcommand pointer is kept in run.app. After parsing, its truth value tells whether "run"
  // was given.
  run.app = app.add_subcommand("run", "Run one input data file into a report");
  // The input is a required positional argument and must be an existing file, not a directory.
  run.app->add_option("input", run.input, "Input data file (.dat)")->required()->check(existingFile);
  run.app
      ->add_option("-o,--output", run.output,
                   "Report to write (.out); an existing file is replaced. Left out or \"-\": standard output")
      ->check(nonEmpty("the report name"));
  addCloudOption(run.app, run.cloud, "Cloudiness, the fraction of the sky obscured (default 0.5)");
  // With ',' as delimiter, "-m koeppen,holdridge" gives two list items for parseModels.
  run.app->add_option("-m,--models", run.models, kReportModelHelp)->delimiter(',');
  run.app->add_option("--charts", run.chartsDir,
                      "Folder for the charts that place the site among the classes (Holdridge, Lieth-Whittaker, "
                      "Budyko, Koeppen dry border, Mather-Yoshioka, Stephenson) as PNG images, one for each model "
                      "that ran");
}

void addBatchCommand(CLI::App& app, BatchCommand& batch, std::string& chartName) {
  batch.app = app.add_subcommand(
      "batch", std::string("Run a batch file: groups of four lines per site (input data file, output file, chart image "
                           "file, cloudiness); each file line is joined to the folder. ") +
                   (orvalis::cli::kMakesChartImages
                        ? "Each site's climate chart is saved as a PNG image under the name of line 3; no display is "
                          "needed."
                        : "This build has no climate chart: line 3 is read, but no chart image is made."));
  batch.app->add_option("file", batch.file, "Batch file (.ini)")->required()->check(existingFile);
  batch.app->add_option("-d,--folder", batch.folder,
                        "Folder the batch file's lines are joined to (default: the current folder)");
  batch.app->add_flag("--no-images", batch.noImages,
                      "Make no chart images (drawing them is most of a batch's time); the reports are the same");
  // --chart writes the shared chartName, so batch and table read the same style field.
  batch.app->add_option("--chart", chartName, kChartHelp)->check(CLI::IsMember({"classic", "walter-lieth"}));
  // The default is set before addJobsOption, because the option function only assigns when -j is
  // actually given.
  batch.jobs = everyCore();
  addJobsOption(batch.app, batch.jobs,
                "Threads to run on (default: every core); the files are the same whatever the number");
}

// --delta KEY=VALUE, again for more keys: a what-if change of the climate.
void addDeltaOption(CLI::App* app, std::vector<std::string>& deltas, const std::string& raster) {
  // The raster text is appended to the help, which lets grid describe per-cell raster deltas that
  // table does not offer.
  app->add_option("--delta", deltas,
                   "KEY=VALUE: change the climate before the models run, again for more keys. tas=+2 shifts the "
                   "mean temperature and the extremes alike (degrees C); pr=*0.9 and rsds=*1.05 multiply "
                   "precipitation and radiation (a factor of 0 or more); hurs=-5 shifts the relative humidity "
                   "(percentage points, held within 0..100). Twelve comma-separated values give each month its own "
                   "(tas=1,1.2,...,0.8; pr=*1,0.9,...)" +
                       raster)
      ->check([](const std::string& text) {
        // Parsing is only a check here. The texts are parsed again by readDeltas after the whole
        // command line is read.
        try {
          orvalis::ParseDelta(text);
        } catch (const orvalis::IoError& e) {
          // The parser names the option already.
          std::string what = e.what();
          // "--delta " is 8 characters long, so erasing them leaves the bare reason, which CLI11
          // prefixes with the option name itself.
          if (what.starts_with("--delta ")) what.erase(0, 8);
          return what;
        }
        return std::string();
      })
      ->type_name("KEY=VALUE");
}

// The deltas of a command, read and told on stderr: the run's record of
// what it changed.
orvalis::DeltaSet readDeltas(const std::vector<std::string>& texts) {
  // The deltas are echoed on stderr only when there is at least one, so an unchanged climate
  // prints nothing.
  orvalis::DeltaSet set = orvalis::ParseDeltas(texts);
  if (!set.empty()) std::fprintf(stderr, "orvalis-cli: climate changed by --delta: %s\n", orvalis::DeltasText(set).c_str());
  return set;
}

void addTableCommand(CLI::App& app, TableCommand& table, std::string& chartName) {
  orvalis::TableOptions& options = table.options;
  // Set before the options are bound, so the table runs on every core unless -j says otherwise.
  options.jobs = everyCore();
  table.app = app.add_subcommand(
      "table",
      "Run a site table (CSV, one site per row; columns " + orvalis::SiteTableColumns() +
          ", any others carried through) into a results table: one row per site with each model's classes and key "
          "numbers");
  // No existence check is made, since "-" must be accepted for standard input.
  table.app->add_option("input", options.input, "Site table (.csv); \"-\" reads standard input")->required();
  table.app->add_option("-o,--output", options.output, "Results (.csv, or .jsonl for JSON Lines)")
      ->required()
      ->check(nonEmpty("the results name"));
  table.app->add_option("-m,--models", table.models, kModelHelp)->delimiter(',');
  table.app->add_option("--reports", options.reportsDir,
                        "Folder for each row's report, as N.out (N the row number); created when missing. A folder "
                        "that holds reports already is refused, unless --overwrite");
  table.app->add_flag("--margins", options.margins, kMarginsHelp);
  table.app->add_flag("--overwrite", options.overwrite,
                      "Replace the reports of an earlier run in the --reports folder");
  // Only a build that makes charts knows --charts for table. In other builds, the parser refuses
  // the option as unknown.
  if (orvalis::cli::kMakesChartImages)
    table.app->add_option("--charts", options.chartsDir,
                          "Folder for each row's climate chart, as N.png, and the charts that place its site among "
                          "the classes, as N_Holdridge.png, N_LiethWhittaker.png, N_Budyko.png, "
                          "N_Koeppen_B_climates.png, N_MatherYoshioka.png and N_Stephenson.png (those whose models "
                          "ran)");
  table.app->add_option("--chart", chartName, kChartHelp)->check(CLI::IsMember({"classic", "walter-lieth"}));
  addJobsOption(table.app, options.jobs, "Threads to run on (default: every core)");
  addCloudOption(table.app, options.cloud, "Cloudiness of the rows without a cloud cell (default 0.5)");
  addDeltaOption(table.app, table.deltas, "");
  // --nodata is checked first and only then read by the option function. Without the option,
  // options.noData keeps its default.
  table.app
      ->add_option_function<std::string>(
          "--nodata",
          [&options](const std::string& text) {
            double v = 0;
            orvalis::parseDecimal(text, v);
            options.noData = v;
          },
          "A number that marks a cell without data (e.g. -9999). Such cells, NaN and empty cells are void: a row whose "
          "mean temperatures are all void holds no site and gets empty results")
      ->check([](const std::string& text) {
        double v = 0;
        return orvalis::parseDecimal(text, v) ? std::string() : orvalis::Quoted(text) + " is not a number";
      })
      ->type_name("FLOAT");
}

// --map VARIABLE=PNG names a class variable of the output.
std::string classMapCheck(const std::string& pair) {
  // The key must be non-empty and must equal the name of an output field whose kind is Class. Any
  // other key gets the closing message.
  const auto map = orvalis::SplitKeyName(pair);
  if (!map || map->key.empty()) return "write VARIABLE=PNG, e.g. koeppen_modified=koeppen.png";
  for (const orvalis::OutputField& f : orvalis::OutputFields())
    if (f.kind == orvalis::OutputKind::Class && map->key == f.name) return {};
  return orvalis::Quoted(map->key) + " is not a class variable (koeppen_modified, holdridge_life_zone, ...)";
}

// --period FIRST-LAST: the years of a monthly series whose means are the
// normals, both included, written with four digits.
std::optional<orvalis::grid::Period> parsePeriod(const std::string& text) {
  // A year is accepted only as exactly four ASCII digits. The find_first_not_of test keeps signs
  // and spaces away from parseWholeNumber.
  const auto year = [](std::string_view digits, int& y) {
    long long value = 0;
    if (digits.size() != 4 || digits.find_first_not_of("0123456789") != std::string_view::npos ||
        !orvalis::parseWholeNumber(digits, value))
      return false;
    y = static_cast<int>(value);
    return true;
  };
  orvalis::grid::Period p;
  const std::string_view t = text;
  // The text must be exactly nine characters with '-' at index 4, and the first year must not be
  // after the last. "1981-2010" gives {1981, 2010}, while "2010-1981" and "81-10" give nullopt.
  if (t.size() != 9 || t[4] != '-' || !year(t.substr(0, 4), p.first) || !year(t.substr(5), p.last) || p.first > p.last)
    return std::nullopt;
  return p;
}

void addGridCommand(CLI::App& app, GridCommand& grid) {
  orvalis::GridOptions& options = grid.options;
  // The grid's jobs default to every core, like batch and table.
  options.jobs = everyCore();
  grid.app = app.add_subcommand(
      "grid",
      "Run a gridded climatology (NetCDF on a latitude-longitude grid: 12 monthly normals, or a monthly or daily "
      "series reduced to its normals over --period, in one file or several: one per variable, year or span of "
      "years; or GeoTIFFs) into NetCDF-4 "
      "maps of every model's classes and key numbers. Variables: tas (mean temperature, required), txx and tnn "
      "(absolute monthly maximum and minimum), pr (precipitation), rsds (shortwave radiation), hurs (relative "
      "humidity), orog (elevation, required unless --elev gives it), clt (cloudiness); units from each variable's units attribute. "
      "GeoTIFFs as published: WorldClim 2.1 (wc2.1_10m_tavg_01.tif ..., prec, srad, wc2.1_10m_elev.tif) and CHELSA "
      "V2.1 (CHELSA_tas_01_1981-2010_V.2.1.tif ..., pr, rsds, hurs), in a folder or listed, on one latitude-longitude "
      "grid; their tmin/tmax and tasmin/tasmax are mean daily extremes, read as txx and tnn only with "
      "--extremes-from-means. Sources known by their names and units: see --source");
  grid.app
      ->add_option_function<std::vector<std::string>>(
          "input",
          [&options](const std::vector<std::string>& inputs) {
            // The positional argument is required, so at least one name arrives. The first becomes
            // the main input, and any further names go to moreInputs in order.
            options.input = inputs.front();
            options.moreInputs.assign(inputs.begin() + 1, inputs.end());
          },
          "Climatology: NetCDF files (.nc: one, or a file per variable or per year on one grid), or GeoTIFFs (.tif) "
          "or a folder of them")
      ->required()
      ->check([](const std::string& name) {
        std::error_code error;
        // A directory passes as it stands, for a folder of GeoTIFFs. Any other name must be an
        // existing file.
        return std::filesystem::is_directory(name, error) ? std::string() : existingFile(name);
      });
  // The selection is applied in runCommand only when --models was given, where modelsAsked also
  // changes how missing series are treated.
  grid.app->add_option("-m,--models", grid.models,
                       std::string(kModelHelp) +
                           ". Only their maps are computed; an entry asked for whose series the grid lacks stops the "
                           "run. Without --models, such entries are skipped with a warning")
      ->delimiter(',');
  grid.app->add_option("-o,--output", options.output, "Maps to write (.nc); an existing file is replaced")
      ->required()
      ->check(nonEmpty("the output name"));
  grid.app
      ->add_option("--var", grid.names,
                   "KEY=NAME: read input KEY (" + orvalis::InputKeys(orvalis::kVariableCount) +
                       ") from variable NAME; KEY=FILE.tif: from a GeoTIFF of 12 bands, band k month k (1 band for "
                       "orog), in the band's units or, when it gives none, the models' (degrees C, mm/month, ly/day, "
                       "%, m)")
      ->check([&options](const std::string& pair) {
        const auto keyName = orvalis::SplitKeyName(pair);
        // A name ending as a GeoTIFF refers to a file, so that file must exist before the pair is
        // taken.
        if (keyName && orvalis::grid::NamesGeoTiff(std::string(keyName->name)))
          if (std::string missing = existingFile(std::string(keyName->name)); !missing.empty()) return missing;
        std::string wrong =
            orvalis::grid::SetVariableName(pair, options.names);  // takes the name, or says what is wrong
        // After SetVariableName accepted the pair, the input's slot in namedByVar records that
        // this input was named by --var.
        if (wrong.empty())
          options.namedByVar[static_cast<std::size_t>(*orvalis::InputOfKey(keyName->key, orvalis::kVariableCount))] =
              true;
        return wrong;
      });
  grid.app
      ->add_option("--source", options.source,
                   "The climatology's source, for its variable names and units: " + orvalis::grid::PresetKeys() +
                       " (default: chosen from the file's attributes and variables, or the GeoTIFFs' names; "
                       "--var overrides a name). tas is derived from the mean daily maximum and minimum where a "
                       "source has none, hurs from the vapour pressure")
      ->check([](const std::string& key) {
        // Only a key that PresetOfKey knows passes. The refusal lists the known keys.
        return orvalis::grid::PresetOfKey(key) != nullptr
                   ? std::string()
                   : orvalis::Quoted(key) + " is no source Orvalis knows: " + orvalis::grid::PresetKeys();
      });
  grid.app->add_flag("--extremes-from-means", options.extremesFromMeans,
                     "Take the mean daily maximum and minimum (tmax/tmin, tmx/tmn, tasmax/tasmin) as the absolute "
                     "monthly extremes txx and tnn where the grid has none: an approximation, recorded in the "
                     "output");
  addCloudOption(grid.app, options.cloud, "Cloudiness where the grid has no clt (default 0.5)");
  grid.app
      ->add_option("--elev", options.elevation,
                   "FILE|METRES: the elevation of every cell from a raster on the grid (a DEM GeoTIFF, a NetCDF "
                   "file, any raster GDAL reads; its nodata cells are not sites) or one value in metres, in place "
                   "of the grid's orog")
      ->check([](const std::string& text) {
        try {
          // A text that reads as a constant elevation passes as it stands. A parse error is
          // returned as the message, and anything else is taken as a raster file that must exist.
          if (orvalis::grid::ParseElevationInput(text).constant) return std::string();
        } catch (const orvalis::IoError& e) {
          return std::string(e.what());
        }
        return existingFile(text);
      })
      ->type_name("FILE|METRES");
  grid.app->add_flag("--margins", options.margins, kMarginsHelp);
  addDeltaOption(grid.app, grid.deltas,
                 "; KEY=FILE.nc or KEY=FILE.tif: a raster on the grid of 12 bands or time steps, month k in band k, "
                 "each cell its own (shifts for tas and hurs, factors for pr and rsds). Recorded in the output's "
                 "attribute deltas");
  grid.app
      ->add_option_function<std::string>(
          "--period", [&options](const std::string& text) { options.period = parsePeriod(text); },
          "FIRST-LAST: the years whose means are the normals of a monthly time series (a variable with another "
          "number of steps than 12, dated by its time coordinate), e.g. 1981-2010; default: every complete year of "
          "the series")
      ->check([](const std::string& text) {
        return parsePeriod(text) ? std::string()
                                 : orvalis::Quoted(text) + " is not a period of years FIRST-LAST (e.g. 1981-2010)";
      })
      ->type_name("YYYY-YYYY");
  addJobsOption(grid.app, options.jobs, "Threads to run on (default: every core); the file is the same");
  grid.app
      ->add_option("--table", options.table,
                   "Also write the land cells as a results table (CSV, or JSON Lines for .jsonl): lat, lon, elev, then "
                   "the fields of table's results, one row per cell that holds a site, in the grid's order")
      ->check(nonEmpty("the table name"));
  grid.app->add_option("--areas", options.areas,
                       "Also write the area of each class of every class variable (CSV: variable, class, cells, "
                       "area_km2, share; an empty class for land where the model gives none)");
  grid.app->add_option("--geotiff", options.geotiffDir,
                       "Folder for a GeoTIFF (VARIABLE.tif) and legend (VARIABLE.csv) of each class map");
  if (orvalis::cli::kMakesChartImages)
    grid.app
        ->add_option("--map", grid.maps,
                     "VARIABLE=PNG: save a quick-look picture of a class variable (e.g. koeppen_modified=koeppen.png)")
        ->check(classMapCheck);
  // The footer lists, for each entry of kModelTable, the series it needs, one per line, so the
  // grid help shows what each model requires.
  std::string needs = "Each model entry and the series it needs (with orog, the elevation, always):";
  for (const orvalis::ModelTableEntry& e : orvalis::kModelTable)
    needs += std::string("\n  ") + orvalis::EntryKey(e.id) + ": " + orvalis::SeriesNeeded(e.id);
  grid.app->footer(needs);
  // 1 << 26 is 67108864 cells, the largest block allowed.
  constexpr long long kMaxBlockCells = 1 << 26;
  grid.app
      ->add_option_function<std::string>(
          "--block-cells",
          [&options](const std::string& text) {
            long long cells = 0;
            orvalis::parseWholeNumber(text, cells);
            // The check allowed only 1 to 67108864, so the cast to size_t is exact.
            options.blockCells = static_cast<std::size_t>(cells);
          },
          "Cells read, run and written at a time (whole rows, or a window of a longer row; default 8192); "
          "the file is the same")
      ->check([](const std::string& text) {
        long long cells = 0;
        if (orvalis::parseWholeNumber(text, cells) && cells >= 1 && cells <= kMaxBlockCells) return std::string();
        return orvalis::Quoted(text) + " is not a whole number from 1 to " + std::to_string(kMaxBlockCells);
      })
      ->type_name("INT in [1 - " + std::to_string(kMaxBlockCells) + "]");
}

void addCommands(CLI::App& app, Commands& commands) {
  // The version text is built from orvalis::VERSION.
  app.set_version_flag("--version", std::string("orvalis-cli ") + orvalis::VERSION);
  // Exactly one subcommand must be given, a change command included.
  app.require_subcommand(1);
  // -v and -j may come before or after the subcommand.
  app.fallthrough();
  app.add_flag("-v,--verbose", commands.verbose, "Print the progress log on standard error");
  // The top-level -j writes commands.jobs. takeJobsGivenBefore passes it to the chosen subcommand.
  commands.jobsBefore = addJobsOption(&app, commands.jobs, "Threads to run on, for batch, table and grid");
  addRunCommand(app, commands.run);
  addBatchCommand(app, commands.batch, commands.chartName);
  addTableCommand(app, commands.table, commands.chartName);
  addGridCommand(app, commands.grid);
}

// -j before the subcommand, unless the subcommand has its own.
void takeJobsGivenBefore(Commands& c) {
  // Nothing happens when no top-level -j was given.
  if (c.jobsBefore->count() == 0) return;
  auto take = [&](CLI::App* sub, int& jobs) {
    // The subcommand's own --jobs takes precedence. The top-level value is used only when the
    // subcommand's option was not counted.
    if (sub->get_option("--jobs")->count() == 0) jobs = c.jobs;
  };
  // When "run" was chosen, a top-level -j is refused. With fallthrough, "run ... -j 4" also
  // reaches the top-level option and gets the same error.
  if (*c.batch.app)
    take(c.batch.app, c.batch.jobs);
  else if (*c.table.app)
    take(c.table.app, c.table.options.jobs);
  else if (*c.grid.app)
    take(c.grid.app, c.grid.options.jobs);
  else
    throw CLI::ValidationError("--jobs", "run has one site and no threads to choose");
}

// The subcommand given, after its options were read. A site's run draws no
// climate chart, so --chart concerns the others only.
int runCommand(Commands& commands, orvalis::cli::CliShell& shell, orvalis::cli::ChartSession& charts,
               const char* program) {
  // Must run first, so each subcommand's jobs value is final before it is read.
  takeJobsGivenBefore(commands);
  if (const RunCommand& run = commands.run; *run.app) {
    // A site run uses the report's default selection, kReportModels, when no --models is given.
    const orvalis::ModelSelection selected = parseModels(run.models, orvalis::kReportModels);
    shell.selectModels(selected);
    return runSite(shell, charts, program, run.input, run.output, run.cloud, run.chartsDir);
  }
  // Only a non-classic --chart needs a build with charts. The default "classic" never fails here.
  if (commands.chartName != "classic") requireCharts("--chart");
  shell.setChartStyle(chartStyle(commands.chartName));
  // The same style goes to both the shell and the chart session before either draws.
  charts.setStyle(chartStyle(commands.chartName));
  charts.drawSiteCharts();
  if (const BatchCommand& batch = commands.batch; *batch.app)
    return runBatch(shell, charts, program, batch.file, batch.folder, batch.noImages, batch.jobs);
  if (GridCommand& grid = commands.grid; *grid.app) {
    // The grid receives a selection only when --models was given. modelsAsked then marks it, and
    // the help text says a requested entry whose series is missing stops the run instead of being
    // skipped.
    if (!grid.models.empty()) {
      grid.options.models = parseModels(grid.models, orvalis::kDefaultModels);
      grid.options.modelsAsked = true;
    }
    grid.options.deltas = readDeltas(grid.deltas);
    return runGrid(shell, charts, program, grid.options, grid.maps,
                   isatty(STDERR_FILENO) != 0 && !commands.verbose);
  }
  // Reached when neither run, batch nor grid was given, which leaves table as the subcommand.
  orvalis::TableOptions& table = commands.table.options;
  table.models = parseModels(commands.table.models, orvalis::kDefaultModels);
  // The reports follow --models only when it was given. Otherwise reportModels keeps the value
  // TableOptions holds.
  if (!commands.table.models.empty()) table.reportModels = table.models;
  table.deltas = readDeltas(commands.table.deltas);
  return runTable(shell, charts, program, commands.table.options, isatty(STDERR_FILENO) != 0 && !commands.verbose);
}

// A failure as one line on stderr and a non-zero exit: an option's as the
// parser reports it, a stop by signal as 128 + the signal.
template <class Body>
int runReportingFailures(const CLI::App& app, orvalis::cli::CliShell& shell, const std::string& mainFile, Body&& body) {
  try {
    // Every failure of a command ends in a single line on stderr and an exit status.
    return body();
  } catch (const CLI::Error& e) {
    // Option errors thrown after parsing, such as ValidationError from parseModels or
    // takeJobsGivenBefore, are reported by the parser with its own exit code.
    return app.exit(e);
  } catch (const orvalis::RunStopped& e) {
    // RunStopped is caught before std::exception so that a stop exits with 128 plus the signal,
    // not with 1.
    return interrupted(shell, e.what());
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so it must come before the general handler to get its
    // own message, which names the main file.
    shell.finish();
    std::fprintf(stderr, "orvalis-cli: error: %s: out of memory\n", orvalis::Shown(mainFile).c_str());
    return 1;
  } catch (const std::exception& e) {
    shell.finish();
    std::fprintf(stderr, "orvalis-cli: error: %s\n", e.what());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Orvalis classifies the climate of a site and predicts its vegetation from twelve monthly climate "
      "normals, and writes a plain-text report. Run one input data file, a batch file of many sites, a table of "
      "sites, or a gridded climatology."};
  Commands commands;
  addCommands(app, commands);
  orvalis::cli::ChangeCommands changeCommands;
  orvalis::cli::AddChangeCommands(app, changeCommands);
  // CLI11_PARSE returns from main on a parse error, on --help and on --version, before any state
  // or signal handler is set up.
  CLI11_PARSE(app, argc, argv);
  // The history is built for every command, but only grid and the change commands pass it on.
  commands.grid.options.history = gridHistory(argc, argv);

  // Declared before the shell, which draws with it and must go first.
  orvalis::cli::ChartSession charts;
  // The shell gets the verbosity, whether stderr is a terminal, and the stop flag it polls.
  orvalis::cli::CliShell shell(commands.verbose, isatty(STDERR_FILENO) != 0, &gStopSignal);
  catchStopSignals();
  return runReportingFailures(app, shell, commands.mainFile(),
                              [&] {
                                // A change command, when given, is run in place of the subcommands
                                // above, with the same chart session and history.
                                if (changeCommands.given())
                                  return orvalis::cli::RunChangeCommand(changeCommands, charts, argv[0],
                                                                        commands.grid.options.history);
                                // Otherwise one of run, batch, table or grid runs, with argv[0] as
                                // the program name for the chart session.
                                return runCommand(commands, shell, charts, argv[0]);
                              });
}
