#include "data/batch_file.h"

#include <cerrno>
#include <string_view>

#include "core/errors.h"
#include "core/format.h"
#include "core/site_state.h"
#include "data/series.h"

namespace orvalis {

namespace {

// The longest line a batch file may hold: far beyond any path name, so that
// a file that is not a batch file (or a device) ends with a clear error.
constexpr std::size_t kMaxBatchLine = 1 << 16;

}  // namespace

bool NextBatchLine(BatchFile& f, std::string& line) {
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
      throw BatchError(Shown(f.name) + ": line " + std::to_string(f.linesRead) + " is longer than " +
                       std::to_string(kMaxBatchLine) + " bytes; this is not a batch file");
    line.push_back(traits::to_char_type(c));
  }
  return true;
}

bool BatchAtEnd(BatchFile& f) {
  return !f.isOpen() || std::char_traits<char>::eq_int_type(f.stream.rdbuf()->sgetc(), std::char_traits<char>::eof());
}

BatchListing ListRestOfBatch(SiteState& s) {
  BatchListing listing;
  listing.batchFile = FileIdentity(s.INIFILE);
  BatchFile& f = s.INITFILE;
  if (!f.isOpen()) return listing;
  const auto start = f.stream.tellg();
  const int linesRead = f.linesRead;
  std::string line;
  for (int n = 0; NextBatchLine(f, line); ++n) {
    if (n % 4 != 0) continue;
    ++listing.groups;
    if (auto id = FileIdentity(BatchPath(s.ORVALISPATH, line))) listing.inputs.insert(*id);
  }
  f.stream.clear();
  f.stream.seekg(start);
  f.linesRead = linesRead;
  return listing;
}

std::string BatchPath(const std::string& folder, const std::string& line) {
  std::string joined = folder + line;
#ifndef _WIN32
  for (char& c : joined)
    if (c == '\\') c = '/';
#endif
  return joined;
}

void OpenBatchFile(SiteState& s, const std::string& name) {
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

void BatchGroup::read(const BatchListing& listing) {
  input_ = fileLine(1, "input data file");
  report_ = fileLine(2, "output file");
  image_ = fileLine(3, "chart image file");
  readCloud();
  // Each name is looked up once; the checks compare what they name.
  const std::optional<FileId> input = FileIdentity(input_), report = FileIdentity(report_),
                              image = FileIdentity(image_);
  checkOutput(report_, report, input, reportLine(), "report", listing);
  checkOutput(image_, image, input, imageLine(), "chart image", listing);
  if (SameFile(image_, image, report_, report))
    fail(imageLine(), "the chart image names the group's report " + Shown(report_));
}

void BatchGroup::fail(int line, const std::string& what) const { throw BatchError(where(line) + ": " + what); }

std::string BatchGroup::where(int line) const {
  return Shown(s_.INIFILE) + ", group " + std::to_string(group_) + " (line " + std::to_string(line) + ")";
}

// Line n (1..3) of the group joined to the folder; a missing or empty line is
// an error.
std::string BatchGroup::fileLine(int n, const char* role) {
  std::string line;
  if (!NextBatchLine(s_.INITFILE, line))
    fail(s_.INITFILE.linesRead,
         "the batch file ends inside the group: line " + std::to_string(n) + " (" + role + ") is missing");
  lines_[n - 1] = s_.INITFILE.linesRead;
  if (line.empty()) fail(lines_[n - 1], "the line names no " + std::string(role));
  // The system would read such a name only up to that byte: another file.
  if (line.find('\0') != std::string::npos)
    fail(lines_[n - 1], Quoted(line) + " holds a NUL byte, which no file name can");
  return BatchPath(s_.ORVALISPATH, line);
}

// The cloudiness: a number with a point at the start of the line, from 0 to
// 1; the rest of the line after a blank is skipped.
void BatchGroup::readCloud() {
  std::string line;
  if (!NextBatchLine(s_.INITFILE, line))
    fail(s_.INITFILE.linesRead, "the batch file ends inside the group: line 4 (the cloudiness) is missing");
  lines_[3] = s_.INITFILE.linesRead;
  if (!parseLeadingDecimal(line, cloud_)) {
    const std::size_t comma = line.find(',');
    if (comma != std::string::npos && comma > 0 && comma + 1 < line.size() && line[comma - 1] >= '0' &&
        line[comma - 1] <= '9' && line[comma + 1] >= '0' && line[comma + 1] <= '9')
      fail(lines_[3], Quoted(line) + " is not a cloudiness: write the decimal separator as a point (0.5)");
    fail(lines_[3], Quoted(line) + " is not a cloudiness (a number from 0 to 1)");
  }
  if (!InRange(kCloudRange, cloud_))
    fail(lines_[3], Quoted(line) + " is not a cloudiness: " + RangeExplanation(kCloudRange));
}

// A report or image may replace neither an input of the batch (the group's
// own or another site's) nor the batch file itself.
void BatchGroup::checkOutput(const std::string& path, const std::optional<FileId>& id,
                             const std::optional<FileId>& input, int line, const std::string& role,
                             const BatchListing& listing) const {
  if (SameFile(path, id, input_, input))
    fail(line, "the " + role + " names the group's input data file " + Shown(input_));
  if (SameFile(path, id, s_.INIFILE, listing.batchFile)) fail(line, "the " + role + " names the batch file itself");
  if (id && listing.inputs.contains(*id))
    fail(line, "the " + role + " names the input data file of a site of this batch: " + Shown(path));
}

}  // namespace orvalis
