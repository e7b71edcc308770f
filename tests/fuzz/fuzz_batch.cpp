// Fuzz target: the bytes of a batch file over two fixed sites, run as the
// command line runs a batch. Whatever the lines say, the run either finishes
// or stops with an error naming the batch file, and never replaces an input:
// the batch file and every data file that a group names as its input keep
// their bytes (a data file that no group reads may be a report's name).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/run_actions.h"
#include "app/shell.h"
#include "core/errors.h"
#include "core/files.h"
#include "data/batch_file.h"
#include "fuzz_support.h"
#include "run/state.h"

namespace {

// Two sites the batch lines can name: "\a.dat" and "\b.dat" (or "/a.dat").
constexpr std::string_view kSiteA =
    "Fuzz Town\r\n    48.2    16.4    203\r\n"
    "   -0.4    1.2    5.5   10.4   15.3   18.4   20.2   19.7   15.7   10.1    4.8    1.1\r\n"
    "   13.8   17.6   23.4   27.5   31.1   33.9   35.5   34.6   30.9   24.9   18.6   14.2\r\n"
    "  -17.4  -15.2   -9.8   -3.1    1.0    5.4    8.3    7.4    2.8   -3.3   -8.6  -14.0\r\n"
    "   37.2   39.4   46.1   51.7   61.8   70.2   68.3   57.9   53.0   40.2   50.3   43.5\r\n"
    "   95.0  160.0  265.0  370.0  470.0  500.0  505.0  430.0  315.0  195.0  105.0   75.0\r\n"
    "   81.0   76.0   69.0   64.0   65.0   65.0   64.0   67.0   72.0   77.0   81.0   83.0\r\n"
    "      0      0      0      0\r\n";
constexpr std::string_view kSiteB =
    "Dry Cold Place\r\n   -77.8   166.7     10\r\n"
    "   -3.0   -9.0  -18.0  -21.0  -23.0  -23.0  -26.0  -27.0  -25.0  -19.0  -10.0   -4.0\r\n"
    " -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9\r\n"
    " -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9\r\n"
    " -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9\r\n"
    "  700.0  500.0  300.0  100.0    0.0    0.0    0.0   10.0  150.0  400.0  600.0  750.0\r\n"
    " -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9\r\n"
    "      1      1      1      1\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvalis;
  namespace fs = std::filesystem;
  const std::string_view batch(reinterpret_cast<const char*>(data), size);
  // Lines are joined to the folder as they stand: a line that climbs out of
  // it ("/../x") could write anywhere, so such inputs are not run here.
  if (batch.find("..") != std::string_view::npos) return 0;

  // The lines are joined to root/w; a line without a leading separator names
  // a sibling "w..." of that folder, still inside root, which is emptied.
  const fs::path& root = fuzz::ScratchFolder();
  const fs::path work = root / "w";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(root, ec)) fs::remove_all(entry.path(), ec);
  fs::create_directories(work);
  fuzz::WriteBytes(work / "a.dat", kSiteA);
  fuzz::WriteBytes(work / "b.dat", kSiteB);
  const std::string batchPath = (work / "sites.ini").string();
  fuzz::WriteBytes(batchPath, batch);

  auto s = std::make_unique<State>();
  s->ORVALISPATH = work.string();
  HeadlessShell shell;
  const auto idA = FileIdentity((work / "a.dat").string()), idB = FileIdentity((work / "b.dat").string());
  BatchListing inputs;
  try {
    OpenBatchFile(*s, batchPath);
    inputs = ListRestOfBatch(*s);
    RunBatch(*s, shell);
  } catch (const BatchError& e) {
    if (std::string_view(e.what()).find(batchPath) == std::string_view::npos)
      fuzz::Fail(std::string("a batch error that does not name the batch file: ") + e.what());
  }
  if ((inputs.inputs.contains(*idA) && fuzz::ReadBytes(work / "a.dat") != kSiteA) ||
      (inputs.inputs.contains(*idB) && fuzz::ReadBytes(work / "b.dat") != kSiteB))
    fuzz::Fail("the batch replaced one of its input data files");
  if (fuzz::ReadBytes(batchPath) != batch) fuzz::Fail("the batch replaced its own batch file");
  for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".dat" || entry.path() == batchPath) continue;
    if (fuzz::HasNonFiniteNumber(fuzz::ReadBytes(entry.path())))
      fuzz::Fail("a report shows a number that is not finite: " + entry.path().string());
  }
  return 0;
}
