#include "core/report_file.h"

#include <cerrno>
#include <cstring>

#include "core/errors.h"
#include "core/format.h"

namespace orvalis {

std::string describeSystemError(const std::string& path, const std::string& what) {
  std::string msg = path + ": " + what;
  if (errno != 0) msg += " (" + std::string(std::strerror(errno)) + ")";
  return msg;
}

ReportFile::~ReportFile() {
  if (file_ != nullptr) {
    if (!pending_.empty()) std::fwrite(pending_.data(), 1, pending_.size(), file_);
    std::fclose(file_);
  }
}

void ReportFile::create(const std::string& path) {
  close();
  path_ = path;
  errno = 0;
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) throw IoError(describeSystemError(path, "cannot create the output file"));
}

void ReportFile::flushPending() {
  if (pending_.empty()) return;
  errno = 0;
  const std::size_t size = pending_.size();
  const std::size_t n = std::fwrite(pending_.data(), 1, size, file_);
  pending_.clear();
  if (n == size && std::ferror(file_) == 0) return;
  throw IoError(describeSystemError(path_, "cannot write to the output file"));
}

void ReportFile::close() {
  if (file_ == nullptr) return;
  std::FILE* f = file_;
  file_ = nullptr;
  std::string pending;
  pending.swap(pending_);
  errno = 0;
  bool ok = pending.empty() || std::fwrite(pending.data(), 1, pending.size(), f) == pending.size();
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) throw IoError(describeSystemError(path_, "cannot write to the output file"));
}

void ReportFile::reopen() {
  if (file_ == nullptr) throw IoError(path_ + ": the output file is not open");
  // Handing everything written so far to the operating system is what
  // closing and opening again at the end achieves, without the cost of two
  // more system calls to open and close per section.
  flushPending();
  errno = 0;
  if (std::fflush(file_) != 0) throw IoError(describeSystemError(path_, "cannot write to the output file"));
}

ReportFile& ReportFile::text(std::string_view t) {
  if (file_ == nullptr)
    throw IoError((path_.empty() ? std::string("no output file") : path_) + ": the output file is not open");
  pending_.append(t);
  return *this;
}

ReportFile& ReportFile::num(double value, int width, int decimals) {
  std::string s;
  appendFixed(s, value, width, decimals);
  return text(s);
}

ReportFile& ReportFile::integer(long long value, int width) {
  std::string s;
  appendInt(s, value, width);
  return text(s);
}

ReportFile& ReportFile::endl() {
  text("\r\n");
  if (pending_.size() >= 8192) flushPending();
  return *this;
}

void ReportFile::sectionHeader(std::string_view title) {
  blank();
  line(std::string(75, '='));
  blank();
  line(title);
  blank();
}

}  // namespace orvalis
