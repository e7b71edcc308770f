#include "grid/netcdf_writer.h"

#include <netcdf.h>

#include <algorithm>

#include "grid/netcdf_file.h"

namespace orvalis::grid {

float NumberFill() { return NC_FILL_FLOAT; }

namespace {

using netcdf::Check;
using netcdf::Fail;

// Rows and columns per chunk: bands of about 64 K cells, so that a chunk of
// a class variable is 64 KB and a map reads a band at a time; a row longer
// than that in pieces of 64 K cells.
constexpr std::size_t kChunkCells = 65536;
std::size_t chunkRows(std::size_t rows, std::size_t cols) {
  const std::size_t band = std::max<std::size_t>(1, (kChunkCells + cols - 1) / cols);
  return std::min(band, rows);
}
std::size_t chunkCols(std::size_t cols) { return std::min(cols, kChunkCells); }

void checkWrite(int status, const std::string& file) { Check(status, file, "cannot write the output file"); }

void putTextAttributes(int ncid, int varid, const std::vector<std::pair<std::string, std::string>>& attributes,
                       const std::string& file) {
  for (const auto& [name, value] : attributes)
    checkWrite(nc_put_att_text(ncid, varid, name.c_str(), value.size(), value.data()), file);
}

// A number variable's fill value and units.
void putNumberAttributes(int ncid, int id, const OutputVariable& v, const std::string& file) {
  const float fill = NumberFill();
  checkWrite(nc_def_var_fill(ncid, id, 0, &fill), file);
  checkWrite(nc_put_att_text(ncid, id, "units", v.units.size(), v.units.data()), file);
}

}  // namespace

GridFile CreateGridFile(StagedFile& file, const GridAxes& axes,
                        const std::vector<std::pair<std::string, std::string>>& globalAttributes) {
  const std::string& path = file.path();
  // The library writes the file reserved for it by name, over the empty
  // file, which the descriptor held no longer locks.
  file.closeDescriptor();
  GridFile f;
  const int status = nc_create(file.temporary().c_str(), NC_NETCDF4 | NC_CLOBBER, &f.ncid);
  if (status != NC_NOERR) Fail(path, std::string("cannot create the output file (") + nc_strerror(status) + ")");
  try {
    const Axis* const both[2] = {&axes.lat, &axes.lon};
    for (int d = 0; d < 2; ++d) {
      checkWrite(nc_def_dim(f.ncid, both[d]->name.c_str(), both[d]->values.size(), &f.dims[d]), path);
      checkWrite(nc_def_var(f.ncid, both[d]->name.c_str(), NC_DOUBLE, 1, &f.dims[d], &f.axisVars[d]), path);
      putTextAttributes(f.ncid, f.axisVars[d], both[d]->attributes, path);
    }
    putTextAttributes(f.ncid, NC_GLOBAL, globalAttributes, path);
  } catch (...) {
    nc_close(f.ncid);
    throw;
  }
  return f;
}

void PutGridAxes(const GridFile& f, const GridAxes& axes, const std::string& path) {
  checkWrite(nc_put_var_double(f.ncid, f.axisVars[0], axes.lat.values.data()), path);
  checkWrite(nc_put_var_double(f.ncid, f.axisVars[1], axes.lon.values.data()), path);
}

std::string FlagMeaningsText(const std::vector<std::string>& words) {
  std::string s;
  for (const auto& w : words) {
    if (!s.empty()) s += ' ';
    s += w;
  }
  return s;
}

void PutClassFlags(int ncid, int id, const std::vector<std::string>& meanings, bool wide, const std::string& file) {
  std::vector<std::uint16_t> codes(meanings.size());
  for (std::size_t k = 0; k < codes.size(); ++k) codes[k] = static_cast<std::uint16_t>(k + 1);
  const std::string text = FlagMeaningsText(meanings);
  if (wide) {
    const unsigned short fill = kClassFill;
    checkWrite(nc_def_var_fill(ncid, id, 0, &fill), file);
    checkWrite(nc_put_att_ushort(ncid, id, "flag_values", NC_USHORT, codes.size(), codes.data()), file);
  } else {
    const unsigned char fill = kClassFill;
    std::vector<unsigned char> small(codes.begin(), codes.end());
    checkWrite(nc_def_var_fill(ncid, id, 0, &fill), file);
    checkWrite(nc_put_att_uchar(ncid, id, "flag_values", NC_UBYTE, small.size(), small.data()), file);
  }
  checkWrite(nc_put_att_text(ncid, id, "flag_meanings", text.size(), text.data()), file);
}

NetcdfGridWriter::NetcdfGridWriter(StagedFile& file, const GridAxes& axes, std::vector<OutputVariable> variables,
                                   const std::vector<std::pair<std::string, std::string>>& globalAttributes)
    : path_(file.path()),
      rows_(axes.rows()),
      cols_(axes.cols()),
      bandRows_(chunkRows(axes.rows(), axes.cols())),
      bandCols_(chunkCols(axes.cols())),
      vars_(std::move(variables)) {
  std::lock_guard lock(NetcdfLock());
  const GridFile created = CreateGridFile(file, axes, globalAttributes);
  ncid_ = created.ncid;
  try {
    for (const OutputVariable& v : vars_) defineVariable(v, created.dims);
    checkWrite(nc_enddef(ncid_), path_);
    PutGridAxes(created, axes, path_);
  } catch (...) {
    nc_close(ncid_);
    ncid_ = -1;
    throw;
  }
  std::size_t classes = 0;
  for (const auto& v : vars_) classes += v.isClass() ? 1 : 0;
  band_.classes.resize(classes);
  band_.numbers.resize(vars_.size() - classes);
}

// A variable of the output on lat and lon, deflated in chunks of a band of
// rows (or a piece of a long row): classes as bytes (16-bit past 255
// classes), numbers as floats.
void NetcdfGridWriter::defineVariable(const OutputVariable& v, const int (&dims)[2]) {
  const std::size_t chunks[2] = {bandRows_, bandCols_};
  int id = -1;
  const bool isClass = v.isClass();
  const bool wide = isClass && v.flagMeanings.size() > 255;
  checkWrite(nc_def_var(ncid_, v.name.c_str(), isClass ? (wide ? NC_USHORT : NC_UBYTE) : NC_FLOAT, 2, dims, &id),
             path_);
  checkWrite(nc_def_var_chunking(ncid_, id, NC_CHUNKED, chunks), path_);
  checkWrite(nc_def_var_deflate(ncid_, id, 1, 1, 1), path_);
  // Each chunk is written whole, once: the library need not keep it
  // afterwards (by default it would keep up to 16 MB for each of the
  // variables, most of the memory of a large grid).
  const std::size_t chunkBytes = bandRows_ * bandCols_ * (isClass ? (wide ? 2 : 1) : 4);
  checkWrite(nc_set_var_chunk_cache(ncid_, id, 2 * chunkBytes, 7, 1.0f), path_);
  checkWrite(nc_put_att_text(ncid_, id, "long_name", v.longName.size(), v.longName.data()), path_);
  if (isClass) PutClassFlags(ncid_, id, v.flagMeanings, wide, path_);
  else putNumberAttributes(ncid_, id, v, path_);
  for (const auto& [name, text] : v.notes)
    checkWrite(nc_put_att_text(ncid_, id, name.c_str(), text.size(), text.data()), path_);
  ids_.push_back(id);
  wide_.push_back(wide);
}

NetcdfGridWriter::~NetcdfGridWriter() {
  if (ncid_ < 0) return;
  std::lock_guard lock(NetcdfLock());
  nc_close(ncid_);
}

// The cells of each block go to the chunk under way in the order they come:
// blocks come row by row, so a chunk of whole rows fills row after row, and
// a chunk of a piece of a row from left to right.
void NetcdfGridWriter::write(const OutputBlock& block) {
  const bool wholeRows = block.col0 == 0 && block.cols == cols_;
  if (block.row0 != nextRow_ || block.col0 != nextCol_ || block.row0 + block.rows > rows_ ||
      block.col0 + block.cols > cols_ || (block.rows > 1 && !wholeRows))
    Fail(path_, "rows written out of order");
  for (std::size_t r = 0; r < block.rows; ++r)
    for (std::size_t c = 0; c < block.cols;) {
      if (bandCells_ == 0) {
        band_.row0 = nextRow_;
        band_.col0 = nextCol_;
        band_.rows = std::min(bandRows_, rows_ - nextRow_);
        band_.cols = std::min(bandCols_, cols_ - nextCol_);
      }
      const std::size_t take = std::min(block.cols - c, band_.col0 + band_.cols - nextCol_);
      const auto from = static_cast<std::ptrdiff_t>(r * block.cols + c), to = from + static_cast<std::ptrdiff_t>(take);
      for (std::size_t k = 0; k < band_.classes.size(); ++k)
        band_.classes[k].insert(band_.classes[k].end(), block.classes[k].begin() + from, block.classes[k].begin() + to);
      for (std::size_t k = 0; k < band_.numbers.size(); ++k)
        band_.numbers[k].insert(band_.numbers[k].end(), block.numbers[k].begin() + from, block.numbers[k].begin() + to);
      c += take;
      bandCells_ += take;
      nextCol_ += take;
      if (nextCol_ == cols_) {
        nextCol_ = 0;
        ++nextRow_;
      }
      if (bandCells_ == band_.rows * band_.cols) flush();
    }
}

void NetcdfGridWriter::flush() {
  std::lock_guard lock(NetcdfLock());
  const std::size_t start[2] = {band_.row0, band_.col0}, count[2] = {band_.rows, band_.cols};
  std::size_t c = 0, n = 0;
  std::vector<unsigned char> small;
  for (std::size_t k = 0; k < vars_.size(); ++k) {
    int status;
    if (vars_[k].isClass()) {
      const auto& codes = band_.classes[c++];
      if (wide_[k]) {
        status = nc_put_vara_ushort(ncid_, ids_[k], start, count, codes.data());
      } else {
        small.assign(codes.begin(), codes.end());
        status = nc_put_vara_uchar(ncid_, ids_[k], start, count, small.data());
      }
    } else {
      status = nc_put_vara_float(ncid_, ids_[k], start, count, band_.numbers[n++].data());
    }
    Check(status, path_, "cannot write the output file");
  }
  for (auto& v : band_.classes) v.clear();
  for (auto& v : band_.numbers) v.clear();
  bandCells_ = 0;
}

void NetcdfGridWriter::finish() {
  if (nextRow_ != rows_) Fail(path_, "not every row was written");
  std::lock_guard lock(NetcdfLock());
  const int status = nc_close(ncid_);
  ncid_ = -1;
  if (status != NC_NOERR) Fail(path_, std::string("cannot write the output file (") + nc_strerror(status) + ")");
}

}  // namespace orvalis::grid
