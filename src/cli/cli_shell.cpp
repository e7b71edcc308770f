#include "cli/cli_shell.h"

#include <string>

namespace orvalis::cli {

void CliShell::clearProgress() {
  inBatchList_ = false;
  sites_ = 0;
}

void CliShell::addProgress(std::string_view line) {
  if (verbose_) {
    finish();
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  }
  // In a batch run the driver adds one site name per site after this line.
  if (line == "Now running models for site:") {
    inBatchList_ = true;
    return;
  }
  if (!inBatchList_) return;
  if (line == " ") {
    inBatchList_ = false;
    return;
  }
  ++sites_;
  if (batchProgress_ && !verbose_) {
    std::string shown(line.substr(0, 50));
    std::fprintf(stderr, "\r\033[Ksite %d: %s", sites_, shown.c_str());
    std::fflush(stderr);
    lineOpen_ = true;
  }
}

void CliShell::finish() {
  if (lineOpen_) std::fputc('\n', stderr);
  lineOpen_ = false;
}

}  // namespace orvalis::cli
