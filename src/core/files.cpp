#include "core/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <system_error>
#include <thread>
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

namespace {

std::string folderOf(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// Six letters and digits that make a temporary name unlike any other.
std::string randomTail() {
  static constexpr std::string_view kChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 generator = [] {
    std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    try {
      seed ^= (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
    } catch (const std::exception&) {
      // No source of randomness: the clock and the thread make names distinct enough, and O_EXCL does the rest.
      seed ^= std::hash<std::thread::id>{}(std::this_thread::get_id());
    }
    return std::mt19937_64(seed);
  }();
  std::string tail(6, ' ');
  for (char& c : tail) c = kChars[generator() % kChars.size()];
  return tail;
}

// The process named in a temporary output's name (NAME.partial-PID-XXXXXX,
// or NAME.partial-PID and NAME.partial-PID.tif of earlier versions, each
// perhaps with GDAL's ".aux.xml" after it), or 0 when the name is none.
pid_t temporaryOwner(std::string_view name) {
  constexpr std::string_view kMark = ".partial-";
  const std::size_t at = name.rfind(kMark);
  if (at == std::string_view::npos || at == 0) return 0;
  std::string_view rest = name.substr(at + kMark.size());
  if (rest.ends_with(".aux.xml")) rest.remove_suffix(8);
  if (rest.ends_with(".tif")) rest.remove_suffix(4);
  if (rest.empty() || rest.front() < '0' || rest.front() > '9') return 0;
  pid_t pid = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
  if (ec != std::errc() || pid <= 0) return 0;
  const std::string_view tail(end, static_cast<std::size_t>(rest.data() + rest.size() - end));
  if (tail.empty()) return pid;
  if (tail.size() != 7 || tail.front() != '-') return 0;
  for (char c : tail.substr(1))
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return 0;
  return pid;
}

bool processExists(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Each folder is cleaned once per process, by its first output (a table's
// thousands of reports clean their folder once). A folder is known by its
// name and identity, so that a folder made anew is cleaned anew.
void removeStaleTemporariesOnce(const std::string& folder) {
  static std::mutex mutex;
  static std::set<std::pair<std::string, FileId>> cleaned;
  const std::optional<FileId> id = FileIdentity(folder);
  if (!id) return;
  std::error_code ec;
  std::string name = fs::absolute(fs::path(folder), ec).lexically_normal().string();
  {
    const std::lock_guard lock(mutex);
    if (!cleaned.emplace(std::move(name), *id).second) return;
  }
  RemoveStaleTemporaries(folder);
}

// What sits at an output's name, checked when the output is made and again
// before it is named.
void checkTarget(const std::string& path, const std::string& what, const OutputRules& rules) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return;  // nothing there yet
  if (S_ISLNK(st.st_mode)) {
    if (rules.name == OutputName::Derived)
      throw IoError(path + ": is a symbolic link; the run writes no " + what +
                    " over a link at a name it chose itself (remove the link or choose another folder)");
    if (::stat(path.c_str(), &st) != 0) return;  // a link to nothing is simply replaced
  }
  if (S_ISDIR(st.st_mode)) throw IoError(path + ": is a folder; the " + what + " must be a file");
  if (!S_ISREG(st.st_mode)) throw IoError(path + ": is a device or a pipe; the " + what + " must be a regular file");
  if (rules.existing == Existing::Keep)
    throw IoError(path + ": exists already, and the " + what + " may not replace it");
}

std::optional<FileId> linkIdentity(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Renames from onto to: replacing what is there, or failing with EEXIST when
// a file is there and may not be replaced.
bool giveName(const std::string& from, const std::string& to, Existing existing) {
  if (existing == Existing::Replace) return std::rename(from.c_str(), to.c_str()) == 0;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without RENAME_NOREPLACE: a second link fails as well when the name is taken.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace

int RemoveStaleTemporaries(const std::string& folder) {
  const int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return 0;
  DIR* dir = ::fdopendir(dirFd);
  if (dir == nullptr) {
    ::close(dirFd);
    return 0;
  }
  const pid_t self = ::getpid();
  const uid_t user = ::geteuid();
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t owner = temporaryOwner(entry->d_name);
    if (owner == 0 || owner == self || processExists(owner)) continue;
    struct stat st {};
    if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != user)
      continue;
    // A file that a process holds locked is in use, whatever its name says
    // (a run whose process ids another system counts).
    const int fd = ::openat(dirFd, entry->d_name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlinkat(dirFd, entry->d_name, 0) == 0) ++removed;
    ::close(fd);
  }
  ::closedir(dir);
  return removed;
}

StagedFile::StagedFile(std::string path, std::string what, OutputRules rules)
    : path_(std::move(path)), what_(std::move(what)), rules_(rules) {
  if (path_.empty()) throw IoError("no " + what_ + " has been named");
  if (path_.find('\0') != std::string::npos) throw IoError(Quoted(path_) + ": no file name can hold a NUL byte");
  checkTarget(path_, what_, rules_);
  removeStaleTemporariesOnce(folderOf(path_));
  const std::string stem = path_ + ".partial-" + std::to_string(::getpid()) + "-";
  for (int attempt = 0;; ++attempt) {
    temporary_ = stem + randomTail();
    errno = 0;
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    if (errno != EEXIST || attempt == 100) {
      temporary_.clear();
      throw IoError(describeSystemError(path_, "cannot create the " + what_));
    }
  }
  // Locked while open, so that no other run takes it for a leftover.
  ::flock(fd_, LOCK_EX | LOCK_NB);
}

StagedFile::~StagedFile() { removeTemporary(); }

void StagedFile::removeTemporary() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (temporary_.empty()) return;
  ::unlink(temporary_.c_str());
  for (const std::string& suffix : sidecars_) ::unlink((temporary_ + suffix).c_str());
  temporary_.clear();
}

void StagedFile::addSidecar(std::string suffix) {
  checkTarget(path_ + suffix, what_, rules_);
  sidecars_.push_back(std::move(suffix));
}

int StagedFile::takeDescriptor() {
  const int fd = fd_;
  fd_ = -1;
  handedOn_ = true;
  return fd;
}

void StagedFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    errno = 0;
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw IoError(describeSystemError(path_, "cannot write the " + what_));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void StagedFile::closeDescriptor() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void StagedFile::commit() {
  if (temporary_.empty()) throw IoError(path_ + ": the " + what_ + " has been given its name already");
  try {
    // On disk before it has its name, so that a crash leaves the old file or
    // the new one, never an empty one. A descriptor handed on was synced by
    // its taker.
    errno = 0;
    bool ok = true;
    if (fd_ >= 0) {
      ok = !rules_.sync || ::fsync(fd_) == 0;
      const int err = errno;
      ok = ::close(fd_) == 0 && ok;
      fd_ = -1;
      if (errno == 0) errno = err;
    } else if (!handedOn_ && rules_.sync) {
      const int fd = ::open(temporary_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      ok = fd >= 0 && ::fsync(fd) == 0;
      if (fd >= 0) ::close(fd);
    }
    if (!ok) throw IoError(describeSystemError(path_, "cannot write the " + what_));
    std::vector<std::pair<std::string, std::string>> moves{{temporary_, path_}};
    for (const std::string& suffix : sidecars_)
      if (::access((temporary_ + suffix).c_str(), F_OK) == 0) moves.emplace_back(temporary_ + suffix, path_ + suffix);
    for (const auto& [from, to] : moves) {
      checkTarget(to, what_, rules_);
      const std::optional<FileId> id = linkIdentity(from);
      errno = 0;
      if (!id || !giveName(from, to, rules_.existing)) {
        if (errno == EEXIST) throw IoError(to + ": exists already, and the " + what_ + " may not replace it");
        throw IoError(describeSystemError(to, "cannot give the " + what_ + " its name"));
      }
      named_.emplace_back(to, *id);
    }
  } catch (...) {
    withdraw();
    removeTemporary();
    throw;
  }
  temporary_.clear();
}

void StagedFile::withdraw() {
  for (const auto& [name, id] : named_)
    if (linkIdentity(name) == id) ::unlink(name.c_str());
  named_.clear();
}

StagedFile& OutputGroup::add(std::string path, std::string what, OutputRules rules) {
  files_.push_back(std::make_unique<StagedFile>(std::move(path), std::move(what), rules));
  return *files_.back();
}

void OutputGroup::commit() {
  std::size_t named = 0;
  try {
    for (const auto& file : files_) {
      file->commit();
      ++named;
    }
  } catch (...) {
    for (std::size_t i = 0; i < named; ++i) files_[i]->withdraw();
    throw;
  }
}

void WriteWholeFile(const std::string& path, std::string_view bytes, const char* what, OutputRules rules) {
  StagedFile file(path, what, rules);
  file.write(bytes);
  file.commit();
}

AtomicFile::AtomicFile(std::string path, std::string what, OutputRules rules)
    : staged_(std::move(path), std::move(what), rules), sync_(rules.sync) {
  const int fd = staged_.takeDescriptor();
  errno = 0;
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    ::close(fd);
    throw IoError(describeSystemError(staged_.path(), "cannot create the " + staged_.what()));
  }
}

AtomicFile::~AtomicFile() {
  if (file_ != nullptr) std::fclose(file_);
}

void AtomicFile::fail(const char* doing) {
  throw IoError(describeSystemError(path(), std::string(doing) + " the " + staged_.what()));
}

void AtomicFile::write(std::string_view bytes) {
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) fail("cannot write");
  written_ += bytes.size();
#ifdef __linux__
  // The disk starts on what has been written every few megabytes, while the
  // rest is computed, so that the sync of commit waits on the last few only.
  constexpr std::uint64_t kWriteBackBytes = std::uint64_t{8} << 20;
  if (written_ - handedOn_ >= kWriteBackBytes) {
    if (std::fflush(file_) != 0) fail("cannot write");
    ::sync_file_range(::fileno(file_), static_cast<off_t>(handedOn_), static_cast<off_t>(written_ - handedOn_),
                      SYNC_FILE_RANGE_WRITE);
    handedOn_ = written_;
  }
#endif
}

void AtomicFile::flush() {
  errno = 0;
  if (std::fflush(file_) != 0) fail("cannot write");
}

void AtomicFile::commit() {
  errno = 0;
  bool ok = std::fflush(file_) == 0 && (!sync_ || ::fsync(::fileno(file_)) == 0);
  const int err = errno;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (!ok) {
    if (errno == 0) errno = err;
    fail("cannot write");
  }
  staged_.commit();
}

namespace {

// Where a file lies, links resolved: its folder and its name.
std::pair<std::string, std::string> placeOf(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::canonical(fs::path(path), ec);
  if (ec) {
    ec.clear();
    p = fs::weakly_canonical(fs::absolute(fs::path(path), ec), ec);
  }
  if (ec) p = fs::path(path).lexically_normal();
  return {p.parent_path().string(), p.filename().string()};
}

}  // namespace

void RunFiles::input(const std::string& path, std::string role) {
  files_.push_back({path, std::move(role), FileIdentity(path), true});
}

void RunFiles::output(const std::string& path, std::string role, OutputName name) {
  checkTarget(path, role, {.name = name});
  File file{path, std::move(role), FileIdentity(path), false};
  for (const File& other : files_) {
    if (!SameFile(file.path, file.id, other.path, other.id)) continue;
    const std::string spelled = other.path == path ? "" : " " + other.path;
    if (other.input) throw IoError(path + ": the " + file.role + " would replace the " + other.role + spelled);
    throw IoError(path + ": the " + file.role + " and the " + other.role + spelled + " are the same file");
  }
  for (const Family& family : families_) checkAgainst(file, family);
  files_.push_back(std::move(file));
}

void RunFiles::outputsIn(const std::string& folder, std::function<bool(std::string_view)> matches, std::string role) {
  Family family{folder, std::move(role), std::move(matches)};
  for (const File& file : files_) checkAgainst(file, family);
  families_.push_back(std::move(family));
}

void RunFiles::checkAgainst(const File& file, const Family& family) const {
  const auto [folder, name] = placeOf(file.path);
  if (!family.matches(name) || !SameFile(folder, family.folder)) return;
  if (file.input)
    throw IoError(file.path + ": the " + family.role + " in " + family.folder + " would replace the " + file.role);
  throw IoError(file.path + ": the " + file.role + " would be replaced by one of the " + family.role + " in " +
                family.folder);
}

void MakeOutputFolder(const std::string& folder, const std::string& what) {
  if (folder.find('\0') != std::string::npos) throw IoError(Quoted(folder) + ": no file name can hold a NUL byte");
  std::error_code ec;
  const fs::file_status st = fs::status(fs::path(folder), ec);
  if (fs::is_directory(st)) return;
  if (fs::exists(st)) throw IoError(folder + ": is a file; the " + what + " must be a folder");
  ec.clear();
  fs::create_directories(fs::path(folder), ec);
  if (ec) {
    errno = ec.value();
    throw IoError(describeSystemError(folder, "cannot create the " + what));
  }
}

FolderLock::FolderLock(const std::string& folder, const std::string& what) {
  const auto busy = [&] {
    return IoError(folder + ": another run is writing " + what +
                   " into this folder; wait until it has finished or choose another folder");
  };
  errno = 0;
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) throw IoError(describeSystemError(folder, "cannot open the folder for the " + what));
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
  const bool taken = errno == EWOULDBLOCK;
  ::close(fd_);
  fd_ = -1;
  if (taken) throw busy();
  // A file system that cannot lock a folder (NFS) locks a file in it.
  fd_ = ::open((fs::path(folder) / ".orvalis-lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd_ < 0) return;  // nothing here can be locked: the run goes on unguarded
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
  const bool lockTaken = errno == EWOULDBLOCK;
  ::close(fd_);
  fd_ = -1;
  if (lockTaken) throw busy();
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace orvalis
