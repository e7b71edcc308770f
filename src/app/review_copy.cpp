#include "app/review_copy.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "app/file_dialogs.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/site_state.h"

namespace orvalis {

void MakePrintFile(SiteState& s) {
  std::error_code ec;
  if (std::filesystem::exists(PRINTFILE, ec)) {
    // The first copy ever made stays as the backup: once a backup exists the
    // rename is not made and the old copy is simply replaced.
    if (!std::filesystem::exists(PRINTFILEBAK, ec)) std::filesystem::rename(PRINTFILE, PRINTFILEBAK, ec);
    std::filesystem::remove(PRINTFILE, ec);
  }
  FileCopy(s);
}

void FileCopy(SiteState& s) {
  const std::string source = s.OFILE;
  errno = 0;
  std::ifstream in(source, std::ios::binary);
  if (!in) throw IoError(describeSystemError(source, "cannot open the report to make the review copy"));
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw IoError(describeSystemError(source, "cannot read the report to make the review copy"));
  WriteWholeFile(PRINTFILE, text, "review copy");
  s.OFILE.clear();
}

void PrintButtonClick(FileDialogs& files) { files.openDocument(PRINTFILE, true); }

}  // namespace orvalis
