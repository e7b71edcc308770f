#pragma once
// Rasters opened with GDAL for reading, quietly: a file GDAL cannot read is
// told by the caller, naming it, not by GDAL's own messages on stderr.

#include <gdal_priv.h>

#include <memory>
#include <string>

namespace orvalis::grid {

struct GdalCloser {
  void operator()(GDALDataset* d) const { GDALClose(d); }
};
using GdalDataset = std::unique_ptr<GDALDataset, GdalCloser>;

// The raster at name (a file, or a subdataset "NETCDF:file:variable"), or
// null when GDAL cannot open it as one (CPLGetLastErrorMsg() says why).
GdalDataset OpenRaster(const std::string& name);

}  // namespace orvalis::grid
