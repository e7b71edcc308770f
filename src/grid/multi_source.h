#pragma once
// A gridded climatology spread over several NetCDF files on one grid, as
// data sets are published: a file per variable (CRU TS's ...tmp.dat.nc,
// ...pre.dat.nc), per year (TerraClimate_ppt_1981.nc ... _2010.nc), per
// span of years (CMIP's tas_day_..._19810101-19901231.nc), or the elevation
// in a file of its own. The files must lie on the very same grid. A variable
// in several files is one series whose steps are all theirs, each year in one
// file; any other input comes from the one file that holds it. The mean
// temperature and the elevation must be in some file of the set (or be
// derived: a source's mean daily maximum and minimum, each in files of their
// own, give the mean temperature as in one file).

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "grid/derived.h"
#include "grid/grid_source.h"
#include "grid/netcdf_reader.h"
#include "grid/normals.h"

namespace orvalis::grid {

class MultiSource : public GridSource {
 public:
  // Opens every file of paths (at least two) and checks that they make one
  // grid. Throws IoError naming the files for grids that differ, an input
  // given twice, a year of a series in two files, and what a single file
  // would be refused for.
  MultiSource(const std::vector<std::string>& paths, const VariableNames& names, double defaultCloud,
              std::size_t blockCells, std::optional<Period> period, const SourceReading& reading = {});

  const GridAxes& axes() const override { return parts_.front()->axes(); }
  // The files, "a.nc, b.nc" (the first and last of many).
  const std::string& path() const override { return path_; }
  bool provided(Input i) const override {
    return !holders_[static_cast<std::size_t>(i)].empty() || derivation_.derives(i);
  }
  void read(std::size_t row0, std::size_t rows, std::size_t col0, std::size_t cols, CellBlock& block) override;
  const std::vector<std::string>& slowInputs() const override { return slow_; }
  const std::vector<std::string>& unusedVariables() const override { return unused_; }
  std::string normalsPeriod() const override { return normalsPeriod_; }
  Derivation derivation() const override { return derivation_; }

 private:
  void checkSameGrid(const NetcdfGridReader& first, const NetcdfGridReader& other) const;
  void findHolders(const VariableNames& names, bool extremesFromMeans);
  void joinSeries(int channel, const std::optional<Period>& period);

  std::vector<std::unique_ptr<NetcdfGridReader>> parts_;
  std::string path_;
  double defaultCloud_;
  // Per channel (an input, or kVariableCount + an auxiliary series that is
  // read), the parts that hold it (in the order of the files); a series may
  // be held by several.
  std::vector<std::vector<NetcdfGridReader*>> holders_;
  std::vector<int> years_;            // per channel held as a series: its years; 0 otherwise
  std::vector<std::string> periods_;  // per channel held as a series: its period's text
  Derivation derivation_;
  std::vector<double> sums_;
  std::vector<std::string> slow_, unused_;
  std::string normalsPeriod_;
};

}  // namespace orvalis::grid
