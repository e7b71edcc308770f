#include "core/report_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/errors.h"
#include "core/files.h"
#include "core/format.h"

namespace orvalis {

ReportFile::~ReportFile() {
  if (file_ != nullptr) {
    if (!pending_.empty()) std::fwrite(pending_.data(), 1, pending_.size(), file_);
    std::fclose(file_);
  }
  // A staged report that was not closed is not whole: it leaves nothing.
  staged_.reset();
  if (heldFd_ >= 0) ::close(heldFd_);
}

void ReportFile::createStaged(const std::string& path) {
  close();
  pending_.clear();
  path_ = path;
  if (path.empty()) throw IoError("no output file has been named");
  if (path.find('\0') != std::string::npos) throw IoError(Quoted(path) + ": no file name can hold a NUL byte");
  // A run that writes this report in place (the window's) holds it locked;
  // replacing it under that run would lose its report.
  const int held = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (held >= 0) {
    struct stat st {};
    if (::fstat(held, &st) == 0 && S_ISREG(st.st_mode) && ::flock(held, LOCK_EX | LOCK_NB) != 0 &&
        errno == EWOULDBLOCK) {
      ::close(held);
      throw IoError(Shown(path) + ": another run is writing this report; wait until it has finished or choose another name");
    }
    heldFd_ = held;
  }
  try {
    staged_ = std::make_unique<AtomicFile>(path, "output file", OutputRules{.sync = false});
  } catch (...) {
    if (heldFd_ >= 0) ::close(heldFd_);
    heldFd_ = -1;
    throw;
  }
}

void ReportFile::create(const std::string& path) {
  close();
  pending_.clear();
  path_ = path;
  if (path.empty()) throw IoError("no output file has been named");
  if (path.find('\0') != std::string::npos) throw IoError(Quoted(path) + ": no file name can hold a NUL byte");
  errno = 0;
  // Opened without emptying it first: another run may be writing it. A pipe
  // without a reader fails at once instead of blocking.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) throw IoError(describeSystemError(path, "cannot create the output file"));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode))) {
    ::close(fd);
    throw IoError(Shown(path) + ": cannot create the output file (it is a pipe or a device)");
  }
  // One run writes a report at a time: two runs writing the same file would
  // interleave their lines. The lock lasts until the file is closed.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    throw IoError(Shown(path) + ": another run is writing this report; wait until it has finished or choose another name");
  }
  if (S_ISREG(st.st_mode) && st.st_size > 0 && ::ftruncate(fd, 0) != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    throw IoError(describeSystemError(path, "cannot create the output file"));
  }
  // O_NONBLOCK stays: it means nothing for a regular file or a terminal.
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    ::close(fd);
    throw IoError(describeSystemError(path, "cannot create the output file"));
  }
}

void ReportFile::createInMemory(const std::string& name) {
  close();
  path_ = name;
  pending_.clear();
  inMemory_ = true;
}

std::string ReportFile::takeText() {
  std::string text;
  text.swap(pending_);
  inMemory_ = false;
  return text;
}

void ReportFile::flushPending() {
  if (pending_.empty() || inMemory_) return;
  if (staged_) {
    staged_->write(pending_);
    pending_.clear();
    return;
  }
  errno = 0;
  const std::size_t size = pending_.size();
  const std::size_t n = std::fwrite(pending_.data(), 1, size, file_);
  pending_.clear();
  if (n == size && std::ferror(file_) == 0) return;
  throw IoError(describeSystemError(path_, "cannot write to the output file"));
}

void ReportFile::close() {
  inMemory_ = false;
  if (staged_) {
    // The lock on the earlier file and the temporary file go whatever happens.
    std::unique_ptr<AtomicFile> staged = std::move(staged_);
    struct Release {
      int& fd;
      ~Release() {
        if (fd >= 0) ::close(fd);
        fd = -1;
      }
    } release{heldFd_};
    std::string pending;
    pending.swap(pending_);
    staged->write(pending);
    staged->commit();
    return;
  }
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

void ReportFile::abandon() {
  if (!staged_) return;
  staged_.reset();
  pending_.clear();
  if (heldFd_ >= 0) ::close(heldFd_);
  heldFd_ = -1;
}

void ReportFile::reopen() {
  if (inMemory_) return;
  if (staged_) {
    flushPending();
    staged_->flush();
    return;
  }
  if (file_ == nullptr) throw IoError(Shown(path_) + ": the output file is not open");
  // Handing everything written so far to the operating system is what
  // closing and opening again at the end achieves, without the cost of two
  // more system calls to open and close per section.
  flushPending();
  errno = 0;
  if (std::fflush(file_) != 0) throw IoError(describeSystemError(path_, "cannot write to the output file"));
}

ReportFile& ReportFile::text(std::string_view t) {
  if (file_ == nullptr && !staged_ && !inMemory_)
    throw IoError((path_.empty() ? std::string("no output file") : path_) + ": the output file is not open");
  pending_.append(t);
  return *this;
}

ReportFile& ReportFile::label(std::string_view t, std::size_t width) {
  text(t);
  if (t.size() < width) pending_.append(width - t.size(), ' ');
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
