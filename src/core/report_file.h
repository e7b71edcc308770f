#pragma once
// The report as a sequential text file: CR LF line ends, a blank line is one
// space, numbers in (w.d) fields. Reopening hands everything written so far
// to the operating system, so that it is in the file even if the process is
// killed later.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "core/files.h"

namespace orvalis {

class ReportFile {
 public:
  ReportFile() = default;
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;
  ~ReportFile();

  // Creates the file empty for writing, replacing a file of that name, and
  // writes it in place: what reopen() hands on is in the file at once. The
  // window writes its reports so.
  void create(const std::string& path);
  // Writes the report under a temporary name beside path (AtomicFile) that
  // close() gives it; destroyed before close(), it leaves nothing. A link at
  // path is replaced, never written through. A report of that name that
  // another run holds (create() locks it) is refused, as create() refuses it.
  // The command line and batches write their reports so.
  void createStaged(const std::string& path);
  // Writes into memory instead of a file, under a name for messages; the text
  // is taken with takeText(). Runs on worker threads write reports so, and
  // the files are written in order elsewhere.
  void createInMemory(const std::string& name);
  // The text written so far into memory; the report is then closed.
  std::string takeText();
  // Closes the file; writes nothing when it is not open. A staged report
  // gets its name.
  void close();
  // Drops a staged report without giving it its name (its site failed); a
  // report written in place stays as it is.
  void abandon();
  // Puts everything written so far into the file; writing goes on at its end.
  void reopen();
  bool isOpen() const { return file_ != nullptr || staged_ != nullptr || inMemory_; }
  const std::string& path() const { return path_; }

  ReportFile& text(std::string_view t);
  // A label padded with blanks to width characters, so that the values after
  // it line up ("Moisture surplus =" and blanks up to the value's field).
  ReportFile& label(std::string_view t, std::size_t width);
  ReportFile& num(double value, int width, int decimals);
  ReportFile& integer(long long value, int width);
  ReportFile& endl();
  // A whole line: the text and CR LF.
  void line(std::string_view t) { text(t).endl(); }
  // A blank report line: one space.
  void blank() { line(" "); }
  // The head of every model section and skip block: a blank line, 75 equals
  // signs, a blank line, the title line and a blank line.
  void sectionHeader(std::string_view title);

 private:
  void flushPending();
  std::FILE* file_ = nullptr;
  std::unique_ptr<AtomicFile> staged_;
  int heldFd_ = -1;  // a staged report's earlier file, locked while the report is written
  bool inMemory_ = false;
  std::string path_;
  std::string pending_;
};

}  // namespace orvalis
