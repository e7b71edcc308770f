#pragma once
// File-system checks that every reader and writer shares: whether two names
// name one file, and reading a small text file that must be a regular file
// of bounded size (a folder, a device or a pipe named by mistake gives a
// clear error instead of an endless read or a hang). And the one way every
// output is written: under a temporary name, then renamed, never through a
// link, never over an input of its run.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// Who named an output, which decides what a symbolic link at its name means.
enum class OutputName {
  // Named by the user (an option, a line of a batch file): a link at the name
  // is replaced by the file, and the file it points to is never written.
  Given,
  // Made up by the run in a folder (N.out of a reports folder, the GeoTIFFs
  // of a grid): a link at the name is refused.
  Derived,
};

// What becomes of a file already at an output's name: replaced, or kept,
// the output then failing.
enum class Existing { Replace, Keep };

struct OutputRules {
  OutputName name = OutputName::Given;
  Existing existing = Existing::Replace;
  // On disk before it gets its name, so that a crash of the system leaves
  // the old file or the new one. The many small files of a table or a batch
  // (reports, images) skip it: a killed process leaves them whole either way.
  bool sync = true;
};

// An output written under a temporary name in its folder and given its name
// only when whole. The temporary file, NAME.partial-PID-XXXXXX, is created
// afresh (never through a link, never over a file) with the permissions of
// any new file; the process id in its name lets a later run tell the
// leftovers of a killed run from the files of a running one, and the first
// output of a process into a folder removes those leftovers. commit() renames
// it onto its name, replacing the directory entry there (a file, or a link
// without touching what it points to). Destroyed uncommitted, it removes its
// temporary file.
class StagedFile {
 public:
  // Throws IoError naming path when it names a folder, a device or a pipe, a
  // link (Derived), a file (Keep), or when the temporary file cannot be
  // created. what names the file's role in messages ("output file").
  StagedFile(std::string path, std::string what, OutputRules rules = {});
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  const std::string& path() const { return path_; }
  const std::string& temporary() const { return temporary_; }
  const std::string& what() const { return what_; }

  // The open temporary file, handed to the caller, who closes it; -1 once
  // handed on or closed.
  int takeDescriptor();
  // Writes all of bytes to the temporary file.
  void write(std::string_view bytes);
  // Closes the temporary file, so that a library can write it by name (it
  // stays reserved: the name is this run's until committed or removed).
  void closeDescriptor();
  // A file that a library writes beside the temporary one, named by a suffix
  // (GDAL's ".aux.xml"): it takes the same suffix beside the final name.
  void addSidecar(std::string suffix);

  // Puts the file on disk and gives it its name; IoError when that fails
  // (the temporary file is then removed).
  void commit();
  // Removes the file that commit() named, if it is still the one written
  // there: a later output of the same run failed.
  void withdraw();

 private:
  void removeTemporary();
  std::string path_, what_, temporary_;
  OutputRules rules_;
  int fd_ = -1;
  bool handedOn_ = false;  // the descriptor went to a writer that syncs it
  std::vector<std::string> sidecars_;
  std::vector<std::pair<std::string, FileId>> named_;  // files committed: name and identity
};

// Outputs of one run that appear together or not at all: each is written
// under its temporary name, and commit() names them all at the end. A failure
// while they are named removes those named already; destroyed uncommitted
// (a failed or stopped run), the group removes every temporary file.
class OutputGroup {
 public:
  StagedFile& add(std::string path, std::string what, OutputRules rules = {});
  void commit();

 private:
  std::vector<std::unique_ptr<StagedFile>> files_;
};

// Removes the temporary files of outputs (NAME.partial-PID-XXXXXX, and the
// NAME.partial-PID of earlier versions) that runs which no longer exist left
// in folder: regular files of this user whose process is gone and which no
// process holds locked. Returns how many it removed. StagedFile calls it once
// per folder and process.
int RemoveStaleTemporaries(const std::string& folder);

// Writes bytes as the whole content of the file at path, replacing it, as a
// StagedFile; IoError naming the file and its role ("chart image") when that
// fails.
void WriteWholeFile(const std::string& path, std::string_view bytes, const char* what, OutputRules rules = {});

// A file written through a buffer as a StagedFile, for outputs written piece
// by piece (a results table). Without commit() the destructor removes the
// temporary file.
class AtomicFile {
 public:
  // Throws IoError naming path when the temporary file cannot be created.
  explicit AtomicFile(std::string path, std::string what = "output file", OutputRules rules = {});
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void write(std::string_view bytes);
  // Hands what is buffered to the operating system.
  void flush();
  // Writes everything to disk and gives the file its name.
  void commit();
  const std::string& path() const { return staged_.path(); }

 private:
  void fail(const char* doing);
  StagedFile staged_;
  bool sync_;
  std::FILE* file_ = nullptr;
  std::uint64_t written_ = 0;   // bytes handed to the file
  std::uint64_t handedOn_ = 0;  // bytes whose write-back to disk has been started
};

// The files a run reads and writes, listed before any work, so that no
// output replaces an input or another output of the same run. Names are
// compared as SameFile compares them: by device and file number when the
// file exists, by the name with its folders' links resolved when it does not
// yet.
class RunFiles {
 public:
  // role names the file in messages ("site table").
  void input(const std::string& path, std::string role);
  // Throws IoError when path names an input or an output listed before, or
  // one of the files an outputsIn() names, or what sits at path could not
  // be replaced by it (a folder; a link at a Derived name).
  void output(const std::string& path, std::string role, OutputName name = OutputName::Given);
  // The outputs that a run names itself in folder: every name that matches
  // accepts (N.out of a reports folder). Throws IoError when a file listed
  // before is one of them; files listed later are checked against them.
  void outputsIn(const std::string& folder, std::function<bool(std::string_view name)> matches, std::string role);

 private:
  struct File {
    std::string path, role;
    std::optional<FileId> id;
    bool input;
  };
  struct Family {
    std::string folder, role;
    std::function<bool(std::string_view)> matches;
  };
  void checkAgainst(const File& file, const Family& family) const;
  std::vector<File> files_;
  std::vector<Family> families_;
};

// Makes folder, and the folders above it, when it is missing; IoError in the
// program's words when that fails or the name is a file. what names the
// folder's role ("folder for the reports").
void MakeOutputFolder(const std::string& folder, const std::string& what);

// A folder that one run writes at a time, for as long as the lock lives: a
// second run asking for it fails at once with IoError ("another run is
// writing what into this folder").
class FolderLock {
 public:
  FolderLock(const std::string& folder, const std::string& what);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace orvalis
