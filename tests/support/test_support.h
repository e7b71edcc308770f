#pragma once
// Shared fixtures: a recording fake of the window, temporary folders, files
// read back as bytes, and a realistic site loaded into a state.

#include <array>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/shell.h"
#include "core/report_file.h"
#include "run/model_table.h"
#include "run/state.h"

namespace orvalis::test {

// Records everything the logic shows in the window.
class FakeShell : public Shell {
 public:
  std::vector<std::string> progress;
  std::string status1;
  std::map<int, std::string> status2;
  std::map<FlagBox, bool> flagBoxes;
  std::map<SiteField, std::string> siteFields;
  std::map<std::pair<Series, int>, std::string> monthFields;
  std::vector<std::string> messages;
  std::vector<std::string> openedDocuments;
  std::vector<std::string> charts;
  std::array<bool, kModelEntryCount> ticked{true, true, true, true, true, true};
  char separator = '.';
  int entryClears = 0;
  std::vector<std::pair<int, int>> batchSteps;
  int cancelAfter = -1;      // cancel once this many sites are done; -1 never
  int stopAfterChecks = -1;  // ask the run to stop once it has asked this often; -1 never
  int stopChecks = 0;
  std::map<FileEdit, std::string> fileEdits;
  std::map<FileEdit, bool> highlighted;
  // Answers of the file dialogs, taken in order; cancelled when none is left.
  std::deque<std::optional<std::string>> dialogAnswers;
  std::vector<FileDialogRequest> dialogRequests;
  int chartRedraws = 0;

  void clearProgress() override { progress.clear(); }
  void addProgress(std::string_view line) override { progress.emplace_back(line); }
  void setStatus1(std::string_view t) override { status1 = t; }
  void setStatus2(int panel, std::string_view t) override { status2[panel] = t; }
  bool modelBoxTicked(ModelEntry e) const override { return ticked[static_cast<int>(e)]; }
  void setFlagBox(FlagBox b, bool t) override { flagBoxes[b] = t; }
  void setSiteField(SiteField f, std::string_view t) override { siteFields[f] = t; }
  void setMonthField(Series k, int m, std::string_view t) override { monthFields[{k, m}] = t; }
  void clearEntryFields() override {
    ++entryClears;
    siteFields.clear();
    monthFields.clear();
  }
  void clearFileEdits(bool input, bool newInput, bool output) override {
    if (input) fileEdits[FileEdit::Input].clear();
    if (newInput) fileEdits[FileEdit::NewInput].clear();
    if (output) fileEdits[FileEdit::Output].clear();
  }
  void clearCloudSelection() override {}
  char decimalSeparator() const override { return separator; }
  std::string siteFieldText(SiteField f) const override {
    auto it = siteFields.find(f);
    return it == siteFields.end() ? std::string() : it->second;
  }
  std::string monthFieldText(Series k, int m) const override {
    auto it = monthFields.find({k, m});
    return it == monthFields.end() ? std::string() : it->second;
  }
  bool flagBoxTicked(FlagBox b) const override {
    auto it = flagBoxes.find(b);
    return it != flagBoxes.end() && it->second;
  }
  std::string fileEditText(FileEdit e) const override {
    auto it = fileEdits.find(e);
    return it == fileEdits.end() ? std::string() : it->second;
  }
  void setFileEdit(FileEdit e, std::string_view t) override { fileEdits[e] = t; }
  void setFileEditHighlighted(FileEdit e, bool on) override { highlighted[e] = on; }
  std::optional<std::string> chooseFile(const FileDialogRequest& r) override {
    dialogRequests.push_back(r);
    if (dialogAnswers.empty()) return std::nullopt;
    auto answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    return answer;
  }
  void redrawSmallChart(const SiteState&) override { ++chartRedraws; }
  void showMessage(std::string_view t) override { messages.emplace_back(t); }
  void openDocument(const std::string& p, bool) override { openedDocuments.push_back(p); }
  bool batchProgress(int done, int listed) override {
    batchSteps.emplace_back(done, listed);
    return cancelAfter < 0 || done < cancelAfter;
  }
  void saveBatchChart(const SiteState&, const std::string& path) override { charts.push_back(path); }
  bool stopRequested() override { return stopAfterChecks >= 0 && stopChecks++ >= stopAfterChecks; }
};

// A fresh folder under the system's temporary folder, removed at the end;
// the process's current folder moves into it while it lives.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
// Joins lines with CR LF after each.
std::string crlf(const std::vector<std::string>& lines);

// The bytes of a golden file under tests/golden (name relative to it, e.g.
// "sections/rain_town.koeppen.out"); throws naming the file when it cannot be
// read, so that a missing golden never compares equal to an empty text.
std::string golden(const std::string& name);
// A test name for a golden file: "sections/rain_town.koeppen.out" gives
// "rain_town_koeppen".
std::string goldenTestName(const std::string& name);
// The lines of a text whose lines end in CR LF, without their ends.
std::vector<std::string> crlfLines(const std::string& text);

// The section of a report whose title line is title: from the blank line
// before its rule of equals signs up to the next section's blank line and
// rule, or to the report's end. Empty when the report has no such section.
std::string reportSection(const std::string& report, std::string_view title);

// The lines of an input data file of a temperate northern site, and of a
// humid tropical site whose canopy store overflows in the daytime.
const std::vector<std::string>& temperateSiteLines();
const std::vector<std::string>& humidTropicalSiteLines();
// The text of the temperate site's input data file.
std::string temperateSiteFile();
// Loads a site from the given file text into s, as the reader does.
void loadSite(State& s, const std::string& fileText, const std::string& fileName = "site.dat");
// The report of the site that the given input data file text holds, as a
// batch writes it for its first site (its listing names "site.dat"), with the
// given cloudiness and model entries.
std::string siteReport(const std::string& fileText, double cloud = 0.5, const ModelSelection& models = kAllModels);
// A site loaded from the given file text with its results: the common
// statistics and every model whose data it has.
std::unique_ptr<State> siteWithStatistics(const std::string& fileText);

// What a section writer writes for an input and a result, as bytes (into a
// file of the current folder, which a TempDir provides).
template <class Write, class In, class Result>
std::string section(Write write, const In& in, const Result& r) {
  ReportFile out;
  out.create("section.out");
  write(out, in, r);
  out.close();
  return readFile("section.out");
}

// The progress lines that a model's log writer adds.
template <class Log, class In, class Result>
std::vector<std::string> progressLines(Log log, const std::string& siteName, const In& in, const Result& r) {
  FakeShell shell;
  log(shell, siteName, in, r);
  return shell.progress;
}

}  // namespace orvalis::test
