#include "grid/gdal_raster.h"

#include <cpl_error.h>

namespace orvalis::grid {

GdalDataset OpenRaster(const std::string& name) {
  GDALAllRegister();
  CPLErrorReset();
  CPLPushErrorHandler(CPLQuietErrorHandler);
  auto* ds = static_cast<GDALDataset*>(
      GDALOpenEx(name.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
  CPLPopErrorHandler();
  return GdalDataset(ds);
}

}  // namespace orvalis::grid
