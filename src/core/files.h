#pragma once
// File-system checks that every reader and writer shares: whether two names
// name one file, and reading a small text file that must be a regular file
// of bounded size (a folder, a device or a pipe named by mistake gives a
// clear error instead of an endless read or a hang).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace orvalis {

// Whether two names given for files name the same file: the same text, two
// spellings or links of one existing file ("site.dat", "./site.dat"), or two
// spellings of one file that does not exist yet.
bool SameFile(const std::string& a, const std::string& b);

// The identity of an existing file (device and file number), the same for
// every name and link of it; nothing when no file has that name.
struct FileId {
  std::uint64_t device = 0, inode = 0;
  auto operator<=>(const FileId&) const = default;
};
std::optional<FileId> FileIdentity(const std::string& path);

// SameFile for names whose identities are known already (FileIdentity), so
// that checking one name against several stats it once.
bool SameFile(const std::string& a, const std::optional<FileId>& idA, const std::string& b,
              const std::optional<FileId>& idB);

// Throws IoError naming the file when path exists and is not a regular file
// (a folder, a device, a pipe). what names the file's role ("input data
// file").
void RequireRegularFileIfExists(const std::string& path, const char* what);

// The whole content of a regular file of at most limit bytes; IoError naming
// the file when it cannot be opened or read, is not a regular file or is
// larger.
std::string ReadSmallFile(const std::string& path, std::size_t limit, const char* what);

// Writes bytes as the whole content of the file at path, replacing it;
// IoError naming the file and its role ("chart image") when that fails.
void WriteWholeFile(const std::string& path, std::string_view bytes, const char* what);

// A file written under a temporary name beside its final one and renamed to
// it only by commit(), so that a run that fails or is killed never leaves a
// file that looks complete. Without commit() the destructor removes the
// temporary file.
class AtomicFile {
 public:
  // Throws IoError naming path when the temporary file cannot be created.
  explicit AtomicFile(std::string path);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void write(std::string_view bytes);
  // Writes everything to disk and gives the file its name.
  void commit();
  const std::string& path() const { return path_; }

 private:
  std::string path_, temporary_;
  std::FILE* file_ = nullptr;
  std::uint64_t written_ = 0;   // bytes handed to the file
  std::uint64_t handedOn_ = 0;  // bytes whose write-back to disk has been started
};

}  // namespace orvalis
