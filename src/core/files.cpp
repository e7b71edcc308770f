#include "core/files.h"

#include <sys/stat.h>
#include <unistd.h>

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
  std::error_code ec;
  if (fs::equivalent(fs::path(a), fs::path(b), ec)) return true;
  if (fs::exists(fs::path(a), ec) && fs::exists(fs::path(b), ec)) return false;  // two files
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
  if (fs::is_directory(st)) throw IoError(path + ": is a folder; the " + what + " must be a file");
  throw IoError(path + ": is a device or a pipe; the " + what + " must be a regular file");
}

}  // namespace

void RequireRegularFileIfExists(const std::string& path, const char* what) {
  std::error_code ec;
  requireRegular(path, fs::status(fs::path(path), ec), what);
}

std::string ReadSmallFile(const std::string& path, std::size_t limit, const char* what) {
  if (path.empty()) throw IoError(std::string("no ") + what + " has been named");
  if (path.find('\0') != std::string::npos) throw IoError(Quoted(path) + ": no file name can hold a NUL byte");
  std::error_code ec;
  const fs::file_status st = fs::status(fs::path(path), ec);
  if (!fs::exists(st)) {
    errno = ec ? ec.value() : ENOENT;
    throw IoError(describeSystemError(path, std::string("cannot open the ") + what));
  }
  requireRegular(path, st, what);
  const std::uintmax_t size = fs::file_size(fs::path(path), ec);
  if (!ec && size > limit)
    throw IoError(path + ": is larger than any " + what + " (more than " + std::to_string(limit) + " bytes)");
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw IoError(describeSystemError(path, std::string("cannot open the ") + what));
  std::string content;
  if (!ec) content.reserve(static_cast<std::size_t>(size));
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    content.append(buf, static_cast<std::size_t>(in.gcount()));
    if (content.size() > limit)  // the file grew since it was measured
      throw IoError(path + ": is larger than any " + what + " (more than " + std::to_string(limit) + " bytes)");
  }
  if (in.bad()) throw IoError(describeSystemError(path, std::string("cannot read the ") + what));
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
