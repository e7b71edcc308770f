#!/usr/bin/python3
"""Writes a copy of a WorldClim-named stack with every temperature shifted.

    warm-stack.py FROM TO DEGREES

The files of tavg, tmin and tmax in FROM are written to TO with DEGREES added
to each value that is not nodata; the other files are linked. A climate
"after" for the benchmarks and pictures of class change.

Needs GDAL's and NumPy's Python bindings (python3-gdal, python3-numpy).
"""

import os
import sys

import numpy as np
from osgeo import gdal

gdal.UseExceptions()


def main():
    source, target, degrees = sys.argv[1], sys.argv[2], float(sys.argv[3])
    os.makedirs(target, exist_ok=True)
    for name in sorted(os.listdir(source)):
        src = os.path.join(source, name)
        dst = os.path.join(target, name)
        if os.path.lexists(dst):
            os.remove(dst)
        if not any(f"_{var}_" in name for var in ("tavg", "tmin", "tmax")):
            os.symlink(os.path.abspath(src), dst)
            continue
        ds = gdal.Open(src)
        out = gdal.GetDriverByName("GTiff").CreateCopy(dst, ds, options=["TILED=YES", "COMPRESS=DEFLATE"])
        band = out.GetRasterBand(1)
        nodata = band.GetNoDataValue()
        for y in range(0, ds.RasterYSize, 512):
            rows = min(512, ds.RasterYSize - y)
            values = band.ReadAsArray(0, y, ds.RasterXSize, rows)
            land = values != nodata
            values[land] += degrees
            band.WriteArray(values, 0, y)
        out = None


if __name__ == "__main__":
    main()
