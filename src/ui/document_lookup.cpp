#include "ui/document_lookup.h"

#include <filesystem>
#include <system_error>

namespace orvalis {

std::vector<std::string> InstalledDocumentFolders(const std::string& programFolder) {
  const std::filesystem::path program(programFolder);
  return {program.string(), (program.parent_path() / "share" / "orvalis").string()};
}

std::string FindDocument(const std::string& name, const std::string& startupFolder,
                         const std::vector<std::string>& installedFolders) {
  const std::string atStart = (std::filesystem::path(startupFolder) / name).string();
  std::error_code ec;
  if (std::filesystem::is_regular_file(atStart, ec)) return atStart;
  for (const std::string& folder : installedFolders) {
    const std::string path = (std::filesystem::path(folder) / name).string();
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  return atStart;
}

}  // namespace orvalis
