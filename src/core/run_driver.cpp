#include "core/run_driver.h"

#include <array>
#include <cerrno>
#include <new>
#include <set>
#include <span>
#include <string_view>

#include "core/errors.h"
#include "core/files.h"
#include "core/format.h"
#include "core/report.h"
#include "core/shell.h"
#include "core/state.h"
#include "core/stats.h"
#include "data/file_selection.h"
#include "data/input_file.h"
#include "data/value_ranges.h"

namespace orvalis {

namespace {

using ModelRoutine = void (*)(State&, ReportFile&, ProgressLog&);

struct ModelRow {
  const char* name;  // as messages name the model
  ModelRoutine routine;
  const char* title;   // the model's own section title, trailing blank included
  const char* notice;  // first line of the skip notice
};

enum class SkipFlush { AfterEach, AfterFirst, BeforeAndAfter };

struct Entry {
  ModelEntry id;
  bool (*runs)(const State&);
  std::span<const ModelRow> models;
  SkipFlush flush;
};

bool has(double flag) { return !notProvided(flag); }

constexpr ModelRow kBudyko[] = {
    {"Budyko", Budyko, "RESULTS OF BUDYKO WATER- AND ENERGY-BALANCE MODEL: ",
     "The minimum data requirements for the Budyko model"}};
constexpr ModelRow kHoldridge[] = {
    {"Holdridge", Holdridge, "RESULTS OF HOLDRIDGE LIFE-ZONE CLASSIFICATION: ",
     "The minimum data requirements for the Holdridge classification"}};
constexpr ModelRow kKoeppen[] = {
    {"Koeppen", Koeppen, "RESULTS OF KOEPPEN CLIMATE CLASSIFICATION: ",
     "The minimum data requirements for the Koeppen classification"}};
constexpr ModelRow kLiethWhittaker[] = {
    {"Lieth-Whittaker", LiethWhittaker, "RESULTS OF LIETH-WHITTAKER MODEL: ",
     "The minimum data requirements for the Lieth-Whittaker model"}};
// The water balance runs first: the other four read what it computes.
constexpr ModelRow kThornthwaite[] = {
    {"Thornthwaite", Thornthwaite, "RESULTS OF THORNTHWAITE 1948 CLIMATE CLASSIFICATION: ",
     "The minimum data requirements for the Thornthwaite classification"},
    {"BIOME", Thornthwaite_Biome, "RESULTS OF THE BIOME MODEL: ", "The minimum data requirements for the BIOME model"},
    {"ecosieve", Thornthwaite_Ecosieve, "RESULTS OF THE ECOSIEVE MODEL: ",
     "The minimum data requirements for the ECOSIEVE model"},
    {"Mather-Yoshioka", Thornthwaite_MatherYoshioka, "RESULTS OF MATHER-YOSHIOKA WATER-BALANCE MODEL: ",
     "The minimum data requirements for the Mather-Yoshioka model"},
    {"Stephenson", Thornthwaite_Stephenson, "RESULTS OF STEPHENSON WATER-BALANCE MODEL: ",
     "The minimum data requirements for the Stephenson model"}};
constexpr ModelRow kWoodward[] = {
    {"Woodward", Woodward, "LISTING OF OUTPUT FROM WOODWARD WATER-BALANCE MODEL:",
     "The minimum data requirements for the Woodward model"}};

// The model table, in run order.
const std::array<Entry, kModelEntryCount> kModelTable{{
    // 1. Budyko needs humidity and precipitation.
    {ModelEntry::Budyko, [](const State& s) { return has(s.RHDATA) && has(s.PRECIPDATA); }, kBudyko,
     SkipFlush::AfterEach},
    // 2. Holdridge needs the absolute temperatures and precipitation.
    {ModelEntry::Holdridge, [](const State& s) { return has(s.ABSTEMPDATA) && has(s.PRECIPDATA); }, kHoldridge,
     SkipFlush::AfterEach},
    // 3. Koeppen needs precipitation, unless the warmest month is at most 11.0 degrees.
    {ModelEntry::Koeppen, [](const State& s) { return has(s.PRECIPDATA) || s.MAXAVGTEMP <= 11.0; }, kKoeppen,
     SkipFlush::AfterEach},
    // 4. Lieth-Whittaker needs precipitation.
    {ModelEntry::LiethWhittaker, [](const State& s) { return has(s.PRECIPDATA); }, kLiethWhittaker,
     SkipFlush::AfterEach},
    // 5. The Thornthwaite group needs precipitation; its five models always run together.
    {ModelEntry::Thornthwaite, [](const State& s) { return has(s.PRECIPDATA); }, kThornthwaite,
     SkipFlush::AfterFirst},
    // 6. Woodward needs the absolute temperatures, humidity and precipitation.
    {ModelEntry::Woodward,
     [](const State& s) { return has(s.ABSTEMPDATA) && has(s.RHDATA) && has(s.PRECIPDATA); }, kWoodward,
     SkipFlush::BeforeAndAfter},
}};

// A stop that was asked for (an interrupt of the command line) takes effect
// between two sections, so that the report is whole up to the last one.
void stopIfRequested(const State& s, Shell& shell, const char* section) {
  if (!shell.stopRequested()) return;
  throw RunStopped(std::string("stopped after the ") + section + " section of site " + Quoted(s.SITENAME, 80) +
                   "; its report " + s.OUTFILE.path() + " is incomplete");
}

void writeSkipBlocks(State& s, const Entry& entry) {
  ReportFile& out = s.OUTFILE;
  if (entry.flush == SkipFlush::BeforeAndAfter) out.reopen();
  bool first = true;
  for (const ModelRow& row : entry.models) {
    out.sectionHeader(row.title);
    if (entry.id == ModelEntry::Holdridge && s.BATCH_MODE)
      out.line("The minimum data requirements for the Holdridge model");
    else
      out.line(row.notice);
    out.line("are not available for this site.");
    if (entry.flush != SkipFlush::AfterFirst || first) out.reopen();
    first = false;
  }
}

void handleEntry(State& s, Shell& shell, const Entry& entry) {
  if (entry.runs(s)) {
    for (const ModelRow& row : entry.models) row.routine(s, s.OUTFILE, shell);
  } else {
    writeSkipBlocks(s, entry);
  }
}

// The model table in order; an interactive run honours the check boxes. A
// stop asked for during the run takes effect before the next entry.
void handleEntries(State& s, Shell& shell, bool honourBoxes) {
  const char* done = "statistics";
  for (const Entry& entry : kModelTable) {
    if (honourBoxes && !shell.modelBoxTicked(entry.id)) continue;
    stopIfRequested(s, shell, done);
    handleEntry(s, shell, entry);
    done = entry.models.back().name;
  }
}

void finishRun(Shell& shell) {
  shell.addProgress(" ");
  shell.addProgress("We're done!");
}

// The longest line a batch file may hold: far beyond any path name, so that
// a file that is not a batch file (or a device) ends with a clear error.
constexpr std::size_t kMaxBatchLine = 1 << 16;

// Reads the next line of the batch file, ended by CR LF, LF or CR; false at
// its end.
bool nextBatchLine(BatchFile& f, std::string& line) {
  std::streambuf& in = *f.stream.rdbuf();
  using traits = std::char_traits<char>;
  line.clear();
  traits::int_type c = in.sbumpc();
  if (traits::eq_int_type(c, traits::eof())) return false;
  ++f.linesRead;
  for (; !traits::eq_int_type(c, traits::eof()); c = in.sbumpc()) {
    if (c == '\n') break;
    if (c == '\r') {
      if (in.sgetc() == '\n') in.sbumpc();
      break;
    }
    if (line.size() == kMaxBatchLine)
      throw BatchError(f.name + ": line " + std::to_string(f.linesRead) + " is longer than " +
                       std::to_string(kMaxBatchLine) + " bytes; this is not a batch file");
    line.push_back(traits::to_char_type(c));
  }
  return true;
}

bool batchAtEnd(BatchFile& f) {
  return !f.isOpen() || std::char_traits<char>::eq_int_type(f.stream.rdbuf()->sgetc(), std::char_traits<char>::eof());
}

// What the rest of the batch file lists: the number of site groups (a last
// incomplete group counts, since the run will try it) and the input data
// files that exist, which no report or image of the batch may replace.
struct BatchListing {
  int groups = 0;
  std::set<FileId> inputs;
};

BatchListing listRestOfBatch(State& s) {
  BatchListing listing;
  BatchFile& f = s.INITFILE;
  if (!f.isOpen()) return listing;
  const auto start = f.stream.tellg();
  const int linesRead = f.linesRead;
  std::string line;
  for (int n = 0; nextBatchLine(f, line); ++n) {
    if (n % 4 != 0) continue;
    ++listing.groups;
    if (auto id = FileIdentity(BatchPath(s.ORVALISPATH, line))) listing.inputs.insert(*id);
  }
  f.stream.clear();
  f.stream.seekg(start);
  f.linesRead = linesRead;
  return listing;
}

// One group of four lines, read and checked whole before anything is read
// or written for its site.
class BatchGroup {
 public:
  BatchGroup(State& s, int group) : s_(s), group_(group) {}

  void read(const BatchListing& listing) {
    input_ = fileLine(1, "input data file");
    report_ = fileLine(2, "output file");
    image_ = fileLine(3, "chart image file");
    readCloud();
    checkOutput(report_, reportLine(), "report", listing);
    checkOutput(image_, imageLine(), "chart image", listing);
    if (SameFile(image_, report_)) fail(imageLine(), "the chart image names the group's report " + report_);
  }

  const std::string& input() const { return input_; }
  const std::string& report() const { return report_; }
  const std::string& image() const { return image_; }
  double cloud() const { return cloud_; }
  int inputLine() const { return lines_[0]; }
  int reportLine() const { return lines_[1]; }
  int imageLine() const { return lines_[2]; }

  [[noreturn]] void fail(int line, const std::string& what) const { throw BatchError(where(line) + ": " + what); }

  std::string where(int line) const {
    return s_.INIFILE + ", group " + std::to_string(group_) + " (line " + std::to_string(line) + ")";
  }

 private:
  // Line n (1..3) of the group joined to the folder; a missing or empty line
  // is an error.
  std::string fileLine(int n, const char* role) {
    std::string line;
    if (!nextBatchLine(s_.INITFILE, line))
      fail(s_.INITFILE.linesRead, "the batch file ends inside the group: line " + std::to_string(n) + " (" + role +
                                      ") is missing");
    lines_[n - 1] = s_.INITFILE.linesRead;
    if (line.empty()) fail(lines_[n - 1], "the line names no " + std::string(role));
    // The system would read such a name only up to that byte: another file.
    if (line.find('\0') != std::string::npos)
      fail(lines_[n - 1], Quoted(line) + " holds a NUL byte, which no file name can");
    return BatchPath(s_.ORVALISPATH, line);
  }

  // The cloudiness: a number with a point at the start of the line, from 0
  // to 1; the rest of the line is skipped.
  void readCloud() {
    std::string line;
    if (!nextBatchLine(s_.INITFILE, line))
      fail(s_.INITFILE.linesRead, "the batch file ends inside the group: line 4 (the cloudiness) is missing");
    lines_[3] = s_.INITFILE.linesRead;
    std::size_t used = 0;
    if (!parseLeadingDecimal(line, cloud_, &used))
      fail(lines_[3], Quoted(line) + " is not a cloudiness (a number from 0 to 1)");
    // "0,5" would read as 0 with the rest of the line skipped.
    if (used + 1 < line.size() && line[used] == ',' && line[used + 1] >= '0' && line[used + 1] <= '9')
      fail(lines_[3], Quoted(line) + " is not a cloudiness: write the decimal separator as a point (0.5)");
    if (!InRange(kCloudRange, cloud_))
      fail(lines_[3], Quoted(line) + " is not a cloudiness: " + RangeExplanation(kCloudRange));
  }

  // A report or image may replace neither an input of the batch (the group's
  // own or another site's) nor the batch file itself.
  void checkOutput(const std::string& path, int line, const std::string& role, const BatchListing& listing) const {
    if (SameFile(path, input_)) fail(line, "the " + role + " names the group's input data file " + input_);
    if (SameFile(path, s_.INIFILE)) fail(line, "the " + role + " names the batch file itself");
    if (auto id = FileIdentity(path); id && listing.inputs.contains(*id))
      fail(line, "the " + role + " names the input data file of a site of this batch: " + path);
  }

  State& s_;
  int group_;
  std::array<int, 4> lines_{};  // the batch-file line of each of the four
  std::string input_, report_, image_;
  double cloud_ = 0;
};

}  // namespace

std::string BatchPath(const std::string& folder, const std::string& line) {
  std::string joined = folder + line;
#ifndef _WIN32
  for (char& c : joined)
    if (c == '\\') c = '/';
#endif
  return joined;
}

void OpenBatchFile(State& s, const std::string& name) {
  if (s.INITFILE.isOpen()) s.INITFILE.stream.close();
  RequireRegularFileIfExists(name, "batch file");
  s.INITFILE.stream.clear();
  errno = 0;
  s.INITFILE.stream.open(name, std::ios::binary);
  if (!s.INITFILE.stream) throw IoError(describeSystemError(name, "cannot open the batch file"));
  // A byte-order mark that an editor put at the start is not part of the first path.
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  std::array<char, 3> head{};
  s.INITFILE.stream.read(head.data(), head.size());
  if (std::string_view(head.data(), static_cast<std::size_t>(s.INITFILE.stream.gcount())) != kBom) {
    s.INITFILE.stream.clear();
    s.INITFILE.stream.seekg(0);
  }
  s.INIFILE = name;
  s.INITFILE.name = name;
  s.INITFILE.linesRead = 0;
  s.BATCH_MODE = true;
}

void RunInteractive(State& s, Shell& shell, bool makeReviewCopy) {
  shell.clearProgress();
  MakeOutputFile(s);
  MonthlyData(s, s.OUTFILE, shell);
  handleEntries(s, shell, true);
  finishRun(shell);
  Close1Click(s, shell);
  if (makeReviewCopy) MakePrintFile(s);
  s.BATCH_MODE = false;
}

BatchResult RunBatch(State& s, Shell& shell) {
  BatchResult result;
  const BatchListing listing = listRestOfBatch(s);
  result.sitesListed = listing.groups;
  shell.clearProgress();
  shell.addProgress("Running in batch mode.");
  shell.addProgress("Now running models for site:");
  int group = 0;
  while (!batchAtEnd(s.INITFILE)) {
    BatchGroup g(s, ++group);
    g.read(listing);
    int line = g.inputLine();
    try {
      s.IFILE = g.input();
      s.INFILE = BoundFile{s.IFILE, true};
      ImportArray(s, shell);
      shell.addProgress(s.SITENAME);
      line = g.reportLine();
      s.OFILE = g.report();
      s.OUTFILE.create(s.OFILE);
      line = g.imageLine();
      s.GFILE = g.image();
      shell.saveBatchChart(s, s.GFILE);
      s.CLOUD = g.cloud();
      line = g.reportLine();
      MakeOutputFile(s);
      MonthlyData(s, s.OUTFILE, shell);
      handleEntries(s, shell, false);
      Close1Click(s, shell);
    } catch (const RunStopped&) {
      throw;
    } catch (const std::bad_alloc&) {
      g.fail(line, "out of memory");
    } catch (const std::exception& e) {
      g.fail(line, e.what());
    }
    result.sitesDone = group;
    if (!batchAtEnd(s.INITFILE) && !shell.batchProgress(result.sitesDone, result.sitesListed)) {
      result.cancelled = true;
      shell.addProgress(" ");
      shell.addProgress("Batch run cancelled after site " + std::to_string(result.sitesDone) + " of " +
                        std::to_string(result.sitesListed) + ".");
      break;
    }
  }
  if (!result.cancelled) finishRun(shell);
  s.INITFILE.stream.close();
  s.BATCH_MODE = false;
  return result;
}

void ExecuteButtonClick(State& s, Shell& shell) {
  if (s.BATCH_MODE)
    RunBatch(s, shell);
  else
    RunInteractive(s, shell, true);
}

}  // namespace orvalis
