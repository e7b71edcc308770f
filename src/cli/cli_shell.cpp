#include "cli/cli_shell.h"

#include <cstdio>

namespace orvalis::cli {

void CliShell::addProgress(std::string_view line) {
  if (!verbose_) return;
  finish();
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

bool CliShell::batchProgress(int sitesDone, int sitesListed) {
  if (batchProgress_ && !verbose_) {
    std::fprintf(stderr, "\r\033[Korvalis-cli: %d of %d sites", sitesDone, sitesListed);
    std::fflush(stderr);
    lineOpen_ = true;
  }
  return !stopRequested();  // an interrupt between two sites ends the batch there
}

void CliShell::tableProgress(long rowsDone) {
  std::fprintf(stderr, "\r\033[Korvalis-cli: %ld rows", rowsDone);
  std::fflush(stderr);
  lineOpen_ = true;
}

void CliShell::gridProgress(std::size_t cellsDone, std::size_t cellsTotal, double seconds) {
  const double rate = seconds > 0 ? static_cast<double>(cellsDone) / seconds : 0;
  const double percent = cellsTotal > 0 ? 100.0 * static_cast<double>(cellsDone) / static_cast<double>(cellsTotal) : 100;
  std::fprintf(stderr, "\r\033[Korvalis-cli: %zu of %zu cells (%.0f %%), %.0f cells/s", cellsDone, cellsTotal, percent,
               rate);
  if (rate > 0 && cellsDone < cellsTotal)
    std::fprintf(stderr, ", %.0f s left", static_cast<double>(cellsTotal - cellsDone) / rate);
  std::fflush(stderr);
  lineOpen_ = true;
}

void CliShell::finish() {
  if (lineOpen_) std::fputc('\n', stderr);
  lineOpen_ = false;
}

}  // namespace orvalis::cli
