#include "grid/netcdf_writer.h"

#include <netcdf.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "grid/netcdf_file.h"

namespace orvalis::grid {

float NumberFill() { return NC_FILL_FLOAT; }

namespace {

using netcdf::Check;
using netcdf::Fail;

// Rows per chunk: bands of about 64 K cells, so that a chunk of a class
// variable is 64 KB and a map reads a band at a time.
std::size_t chunkRows(std::size_t rows, std::size_t cols) {
  const std::size_t band = std::max<std::size_t>(1, (65536 + cols - 1) / cols);
  return std::min(band, rows);
}

std::string joined(const std::vector<std::string>& words) {
  std::string s;
  for (const auto& w : words) {
    if (!s.empty()) s += ' ';
    s += w;
  }
  return s;
}

}  // namespace

NetcdfGridWriter::NetcdfGridWriter(const std::string& path, const GridAxes& axes, std::vector<OutputVariable> variables,
                                   const std::vector<std::pair<std::string, std::string>>& globalAttributes)
    : path_(path),
      temporary_(path + ".partial-" + std::to_string(::getpid())),
      rows_(axes.rows()),
      cols_(axes.cols()),
      bandRows_(chunkRows(axes.rows(), axes.cols())),
      vars_(std::move(variables)) {
  std::lock_guard lock(NetcdfLock());
  const int status = nc_create(temporary_.c_str(), NC_NETCDF4 | NC_CLOBBER, &ncid_);
  if (status != NC_NOERR) {
    ncid_ = -1;
    Fail(path_, std::string("cannot create the output file (") + nc_strerror(status) + ")");
  }
  auto ok = [&](int s) { Check(s, path_, "cannot write the output file"); };
  try {
    int dims[2];
    int coordIds[2];
    const Axis* both[2] = {&axes.lat, &axes.lon};
    for (int d = 0; d < 2; ++d) {
      ok(nc_def_dim(ncid_, both[d]->name.c_str(), both[d]->values.size(), &dims[d]));
      ok(nc_def_var(ncid_, both[d]->name.c_str(), NC_DOUBLE, 1, &dims[d], &coordIds[d]));
      for (const auto& [name, value] : both[d]->attributes)
        ok(nc_put_att_text(ncid_, coordIds[d], name.c_str(), value.size(), value.data()));
    }
    for (const auto& [name, value] : globalAttributes)
      ok(nc_put_att_text(ncid_, NC_GLOBAL, name.c_str(), value.size(), value.data()));
    const std::size_t chunks[2] = {bandRows_, cols_};
    for (const OutputVariable& v : vars_) {
      int id = -1;
      const bool isClass = v.isClass();
      const bool wide = isClass && v.flagMeanings.size() > 255;
      ok(nc_def_var(ncid_, v.name.c_str(), isClass ? (wide ? NC_USHORT : NC_UBYTE) : NC_FLOAT, 2, dims, &id));
      ok(nc_def_var_chunking(ncid_, id, NC_CHUNKED, chunks));
      ok(nc_def_var_deflate(ncid_, id, 1, 1, 4));
      // Each chunk is written whole, once: the library need not keep it
      // afterwards (by default it would keep up to 16 MB for each of the
      // variables, most of the memory of a large grid).
      const std::size_t chunkBytes = bandRows_ * cols_ * (isClass ? (wide ? 2 : 1) : 4);
      ok(nc_set_var_chunk_cache(ncid_, id, 2 * chunkBytes, 7, 1.0f));
      ok(nc_put_att_text(ncid_, id, "long_name", v.longName.size(), v.longName.data()));
      if (isClass) {
        std::vector<std::uint16_t> codes(v.flagMeanings.size());
        for (std::size_t k = 0; k < codes.size(); ++k) codes[k] = static_cast<std::uint16_t>(k + 1);
        const std::string meanings = joined(v.flagMeanings);
        if (wide) {
          const unsigned short fill = kClassFill;
          ok(nc_def_var_fill(ncid_, id, 0, &fill));
          ok(nc_put_att_ushort(ncid_, id, "flag_values", NC_USHORT, codes.size(), codes.data()));
        } else {
          const unsigned char fill = kClassFill;
          std::vector<unsigned char> small(codes.begin(), codes.end());
          ok(nc_def_var_fill(ncid_, id, 0, &fill));
          ok(nc_put_att_uchar(ncid_, id, "flag_values", NC_UBYTE, small.size(), small.data()));
        }
        ok(nc_put_att_text(ncid_, id, "flag_meanings", meanings.size(), meanings.data()));
      } else {
        const float fill = NumberFill();
        ok(nc_def_var_fill(ncid_, id, 0, &fill));
        ok(nc_put_att_text(ncid_, id, "units", v.units.size(), v.units.data()));
      }
      ids_.push_back(id);
      wide_.push_back(wide);
    }
    ok(nc_enddef(ncid_));
    for (int d = 0; d < 2; ++d) ok(nc_put_var_double(ncid_, coordIds[d], both[d]->values.data()));
  } catch (...) {
    nc_close(ncid_);
    ncid_ = -1;
    std::remove(temporary_.c_str());
    throw;
  }
  std::size_t classes = 0;
  for (const auto& v : vars_) classes += v.isClass() ? 1 : 0;
  band_.classes.resize(classes);
  band_.numbers.resize(vars_.size() - classes);
}

NetcdfGridWriter::~NetcdfGridWriter() {
  if (ncid_ < 0) return;
  std::lock_guard lock(NetcdfLock());
  nc_close(ncid_);
  std::remove(temporary_.c_str());
}

void NetcdfGridWriter::write(const OutputBlock& block) {
  if (block.row0 != nextRow_ || block.row0 + block.rows > rows_)
    Fail(path_, "rows written out of order");
  nextRow_ += block.rows;
  for (std::size_t r = 0; r < block.rows;) {
    if (band_.rows == 0) band_.row0 = block.row0 + r;
    const std::size_t take = std::min(bandRows_ - band_.rows, block.rows - r);
    const std::size_t from = r * cols_, to = (r + take) * cols_;
    for (std::size_t k = 0; k < band_.classes.size(); ++k)
      band_.classes[k].insert(band_.classes[k].end(), block.classes[k].begin() + static_cast<std::ptrdiff_t>(from),
                              block.classes[k].begin() + static_cast<std::ptrdiff_t>(to));
    for (std::size_t k = 0; k < band_.numbers.size(); ++k)
      band_.numbers[k].insert(band_.numbers[k].end(), block.numbers[k].begin() + static_cast<std::ptrdiff_t>(from),
                              block.numbers[k].begin() + static_cast<std::ptrdiff_t>(to));
    band_.rows += take;
    r += take;
    if (band_.rows == bandRows_) flush();
  }
}

void NetcdfGridWriter::flush() {
  if (band_.rows == 0) return;
  std::lock_guard lock(NetcdfLock());
  const std::size_t start[2] = {band_.row0, 0}, count[2] = {band_.rows, cols_};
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
  band_.rows = 0;
}

void NetcdfGridWriter::finish() {
  flush();
  if (nextRow_ != rows_) Fail(path_, "not every row was written");
  std::lock_guard lock(NetcdfLock());
  const int status = nc_close(ncid_);
  ncid_ = -1;
  if (status != NC_NOERR || std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    std::remove(temporary_.c_str());
    Fail(path_, status != NC_NOERR ? std::string("cannot write the output file (") + nc_strerror(status) + ")"
                                   : std::string("cannot give the output file its name"));
  }
}

}  // namespace orvalis::grid
