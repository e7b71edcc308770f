#pragma once
// The batch file: groups of four lines per site (input data file, report,
// chart image, cloudiness), read from its choice to the end of the batch.
// Each group is read and checked whole before anything is read or written for
// its site, and no report or image of a batch may replace an input.

#include <array>
#include <optional>
#include <set>
#include <string>

#include "core/files.h"

namespace orvalis {

struct SiteState;
struct BatchFile;

// Opens a batch file for the next run and sets BATCH_MODE. A UTF-8
// byte-order mark at its start is skipped.
void OpenBatchFile(SiteState& s, const std::string& name);

// Joins a batch-file line to the start-up folder. A backslash is read as the
// path separator, so batch files written on Windows run unchanged.
std::string BatchPath(const std::string& folder, const std::string& line);

// The next line of the batch file, ended by CR LF, LF or CR; false at its
// end. A line longer than any path is an error.
bool NextBatchLine(BatchFile& f, std::string& line);
bool BatchAtEnd(BatchFile& f);

// What the rest of the batch file lists: the number of site groups (a last
// incomplete group counts, since the run will try it) and the input data
// files that exist, which no report or image of the batch may replace.
struct BatchListing {
  int groups = 0;
  std::set<FileId> inputs;
  std::optional<FileId> batchFile;
};
// Lists the rest of the open batch file and returns to where it was.
BatchListing ListRestOfBatch(SiteState& s);

// One group of four lines.
class BatchGroup {
 public:
  BatchGroup(SiteState& s, int group) : s_(s), group_(group) {}

  // Reads the four lines and checks them: a line missing or naming nothing,
  // a cloudiness that is not a number from 0 to 1, a report or image that
  // names an input of the batch, the batch file or the group's other output
  // throws BatchError naming the group and the line.
  void read(const BatchListing& listing);

  const std::string& input() const { return input_; }  // joined to the folder
  const std::string& report() const { return report_; }
  const std::string& image() const { return image_; }
  double cloud() const { return cloud_; }
  int number() const { return group_; }  // 1 for the first group of the file
  int inputLine() const { return lines_[0]; }
  int reportLine() const { return lines_[1]; }
  int imageLine() const { return lines_[2]; }

  [[noreturn]] void fail(int line, const std::string& what) const;
  // "sites.ini, group 2 (line 6)"
  std::string where(int line) const;

 private:
  std::string fileLine(int n, const char* role);
  void readCloud();
  void checkOutput(const std::string& path, const std::optional<FileId>& id, const std::optional<FileId>& input,
                   int line, const std::string& role, const BatchListing& listing) const;

  SiteState& s_;
  int group_;
  std::array<int, 4> lines_{};  // the batch-file line of each of the four
  std::string input_, report_, image_;
  double cloud_ = 0;
};

}  // namespace orvalis
