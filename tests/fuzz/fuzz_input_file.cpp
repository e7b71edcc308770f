// Fuzz target: the bytes of an input data file, read and, when the reader
// takes them, run through every model into a report. A file the reader
// refuses must be refused with an error naming it; one it takes must give a
// report with no number that is not finite, whatever the cloudiness.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/run_actions.h"
#include "app/shell.h"
#include "app/site_file.h"
#include "core/errors.h"
#include "fuzz_support.h"
#include "run/state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvalis;
  const std::filesystem::path& dir = fuzz::ScratchFolder();
  const std::string site = (dir / "site.dat").string();
  const std::string report = (dir / "site.out").string();
  fuzz::WriteBytes(site, std::string_view(reinterpret_cast<const char*>(data), size));

  auto s = std::make_unique<State>();
  HeadlessShell shell;
  s->IFILE = site;
  s->INFILE = BoundFile{site, true};
  try {
    ImportArray(*s, shell, shell);
  } catch (const IoError& e) {
    if (std::string_view(e.what()).find(site) == std::string_view::npos)
      fuzz::Fail(std::string("the reader's error does not name the file: ") + e.what());
    return 0;
  }
  // Clear, full and half-covered skies in turn.
  constexpr double kClouds[] = {0.0, 0.5, 1.0};
  s->CLOUD = kClouds[size % 3];
  s->OFILE = report;
  s->OUTFILE.create(report);
  RunInteractive(*s, shell, false);
  if (fuzz::HasNonFiniteNumber(fuzz::ReadBytes(report))) fuzz::Fail("the report shows a number that is not finite");
  return 0;
}
