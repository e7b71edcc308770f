// Fuzz target: the bytes of a grid (classic NetCDF or NetCDF-4/HDF5), run as
// the command line runs a grid. Whatever the bytes, the run either writes
// its output or stops with an error naming the grid and leaves no output;
// it never crashes, and never ends as a success without an output.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "fuzz_support.h"
#include "run/grid_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvalis;
  namespace fs = std::filesystem;
  const fs::path& dir = fuzz::ScratchFolder();
  const std::string grid = (dir / "grid.nc").string(), output = (dir / "maps.nc").string();
  std::error_code ec;
  fs::remove(output, ec);
  fuzz::WriteBytes(grid, std::string_view(reinterpret_cast<const char*>(data), size));

  GridOptions options;
  options.input = grid;
  options.output = output;
  options.history = "fuzz";
  try {
    RunGrid(options);
  } catch (const IoError& e) {
    if (std::string_view(e.what()).find(grid) == std::string_view::npos)
      fuzz::Fail(std::string("the grid's error does not name the grid: ") + e.what());
    if (fs::exists(output)) fuzz::Fail("a failed run left its output");
    return 0;
  }
  if (!fs::exists(output)) fuzz::Fail("a run ended as a success without its output");
  return 0;
}
