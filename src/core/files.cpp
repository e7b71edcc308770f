#include "core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "core/errors.h"

namespace orvalis {

namespace fs = std::filesystem;

bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  if (a.empty() || b.empty()) return false;
  return SameFile(a, FileIdentity(a), b, FileIdentity(b));
}

bool SameFile(const std::string& a, const std::optional<FileId>& idA, const std::string& b,
              const std::optional<FileId>& idB) {
  if (a == b) return true;
  if (a.empty() || b.empty()) return false;
  if (idA && idB) return *idA == *idB;  // two files, or one under two names
  if (idA || idB) return false;         // a file and a name no file has yet
  // Two names of files that do not exist yet: the same when their folders,
  // links resolved, are one.
  std::error_code ec;
  const fs::path ca = fs::weakly_canonical(fs::absolute(fs::path(a), ec), ec);
  if (ec) return false;
  const fs::path cb = fs::weakly_canonical(fs::absolute(fs::path(b), ec), ec);
  if (ec) return false;
  return ca == cb;
}

std::optional<FileId> FileIdentity(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

namespace {

void requireRegular(const std::string& path, const fs::file_status& st, const char* what) {
  if (!fs::exists(st) || fs::is_regular_file(st)) return;
  if (fs::is_directory(st)) throw IoError(Shown(path) + ": is a folder; the " + what + " must be a file");
  throw IoError(Shown(path) + ": is a device or a pipe; the " + what + " must be a regular file");
}

}  // namespace

void RequireRegularFileIfExists(const std::string& path, const char* what) {
  std::error_code ec;
  requireRegular(path, fs::status(fs::path(path), ec), what);
}

std::string ReadSmallFile(const std::string& path, std::size_t limit, const char* what) {
  if (path.empty()) throw IoError(std::string("no ") + what + " has been named");
  if (path.find('\0') != std::string::npos) throw IoError(Quoted(path) + ": no file name can hold a NUL byte");
  // Opened without blocking, so that a pipe named by mistake cannot hang the
  // run, and checked to be a regular file before anything is read.
  errno = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw IoError(describeSystemError(path, std::string("cannot open the ") + what));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw IoError(describeSystemError(path, std::string("cannot read the ") + what));
  if (S_ISDIR(st.st_mode)) throw IoError(Shown(path) + ": is a folder; the " + what + " must be a file");
  if (!S_ISREG(st.st_mode))
    throw IoError(Shown(path) + ": is a device or a pipe; the " + what + " must be a regular file");
  if (static_cast<std::uintmax_t>(st.st_size) > limit)
    throw IoError(Shown(path) + ": is larger than any " + what + " (more than " + std::to_string(limit) + " bytes)");
  std::string content(static_cast<std::size_t>(st.st_size) + 1, '\0');
  std::size_t got = 0;
  for (;;) {
    errno = 0;
    const ssize_t n = ::read(fd, content.data() + got, content.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IoError(describeSystemError(path, std::string("cannot read the ") + what));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    if (got == content.size()) {  // the file grew since it was measured
      if (content.size() > limit)
        throw IoError(Shown(path) + ": is larger than any " + what + " (more than " + std::to_string(limit) +
                      " bytes)");
      content.resize(std::min(limit + 1, content.size() * 2));
    }
  }
  content.resize(got);
  return content;
}

void WriteWholeFile(const std::string& path, std::string_view bytes, const char* what) {
  if (path.find('\0') != std::string::npos) throw IoError(Quoted(path) + ": no file name can hold a NUL byte");
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) throw IoError(describeSystemError(path, std::string("cannot create the ") + what));
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
  const int err = errno;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    errno = err;
    throw IoError(describeSystemError(path, std::string("cannot write the ") + what));
  }
}

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
  if (path_.empty()) throw IoError("no output file has been named");
  RequireRegularFileIfExists(path_, "output file");
  temporary_ = path_ + ".partial-" + std::to_string(::getpid());
  errno = 0;
  file_ = std::fopen(temporary_.c_str(), "wb");
  if (file_ == nullptr) throw IoError(describeSystemError(path_, "cannot create the output file"));
}

AtomicFile::~AtomicFile() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  std::remove(temporary_.c_str());
}

void AtomicFile::write(std::string_view bytes) {
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
    throw IoError(describeSystemError(path_, "cannot write the output file"));
  written_ += bytes.size();
#ifdef __linux__
  // The disk starts on what has been written every few megabytes, while the
  // rest is computed, so that the sync of commit waits on the last few only.
  constexpr std::uint64_t kWriteBackBytes = std::uint64_t{8} << 20;
  if (written_ - handedOn_ >= kWriteBackBytes) {
    if (std::fflush(file_) != 0) throw IoError(describeSystemError(path_, "cannot write the output file"));
    ::sync_file_range(::fileno(file_), static_cast<off_t>(handedOn_), static_cast<off_t>(written_ - handedOn_),
                      SYNC_FILE_RANGE_WRITE);
    handedOn_ = written_;
  }
#endif
}

void AtomicFile::commit() {
  errno = 0;
  bool ok = std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (!ok || std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    const int err = errno;
    std::remove(temporary_.c_str());
    errno = err;
    throw IoError(describeSystemError(path_, "cannot write the output file"));
  }
}

}  // namespace orvalis
