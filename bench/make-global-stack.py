#!/usr/bin/python3
"""Writes a synthetic global climatology laid out as WorldClim 2.1 publishes it.

    make-global-stack.py FOLDER RES

RES is 10m (1080 x 2160 cells) or 2.5m (4320 x 8640), or ROWSxCOLS for any
other size (files then named after 10m). The folder gets
wc2.1_<RES>_<var>_<MM>.tif for tavg, tmin, tmax, prec, srad and vapr and
wc2.1_<RES>_elev.tif: EPSG:4326, north up, tiled 256 x 256 and deflated;
float32 with nodata -3.4e38 (prec and elev int16 with nodata -32768), in
WorldClim's units (degC, mm per month, kJ m-2 day-1, kPa, m).

Nothing in it is measured: about 70 % of the cells are sea (nodata), the land
a smooth mask of invented continents with an ice sheet south of 66 degrees,
and the climate follows latitude, distance from the sea (longitude) and
height, with dry and wet seasons in summer or winter by longitude, so that
every climate of the Koeppen-Geiger scheme occurs somewhere. The same
arguments always give the same files.

Needs GDAL's and NumPy's Python bindings (python3-gdal, python3-numpy).
"""

import os
import sys

import numpy as np
from osgeo import gdal, osr

gdal.UseExceptions()

SIZES = {"10m": (1080, 2160), "2.5m": (4320, 8640)}
TILE = 256
FLOAT_NODATA = np.float32(-3.4e38)
INT_NODATA = -32768
DEG = np.pi / 180


def land_shape(lat, lon):
    """A smooth field whose upper fifth (with the ice sheet, 30 % of all cells) is land."""
    return (np.sin(lon * 2 * DEG + 0.6) * np.cos(lat * 2.2 * DEG)
            + 0.55 * np.sin(lon * 5 * DEG + lat * 3 * DEG)
            + 0.35 * np.cos(lat * 7 * DEG - lon * 3 * DEG))


def sea_level():
    """The level of land_shape above which a cell is land, from a coarse grid
    so that every resolution has the same coastlines."""
    lat = 90 - (np.arange(360) + 0.5) * 0.5
    lon = -180 + (np.arange(720) + 0.5) * 0.5
    shape = land_shape(lat[:, None], lon[None, :])
    return float(np.quantile(shape[np.abs(lat) < 66], 0.8))


def climate(lat, lon, level):
    """Land mask, elevation and the twelve monthly fields of a band of rows."""
    a = np.abs(lat)
    ice = lat < -66
    land = ice | ((land_shape(lat, lon) > level) & (a < 84))
    # Mountain chains, and the ice sheet's plateau.
    ridge = np.sin(lon * 9 * DEG + np.sin(lat * 4 * DEG)) * np.cos(lat * 5 * DEG + lon * DEG)
    elev = np.where(ice, np.minimum(3500, 800 + 45 * np.maximum(0, -66 - lat) ** 1.5), np.maximum(0, 4800 * ridge - 1700))
    # 0 by the sea, 1 deep inside a continent.
    inland = 0.5 + 0.5 * np.sin(lon * 3 * DEG + lat * 1.5 * DEG)
    # Wetness and the season of the rain (+1: the summer, -1: the winter).
    wet = 0.5 + 0.5 * np.sin(lon * 4 * DEG - lat * 2 * DEG + 1.0)
    rain_season = np.sin(lon * 7 * DEG + 0.5 * lat * DEG)
    mean = 27.5 - 0.0085 * a ** 2 - 0.0065 * elev
    swing = (0.08 + 0.5 * inland) * a * 0.85 * np.where(ice, 0.4, 1.0)
    # A wet belt at the equator, deserts in the subtropics, wet middle
    # latitudes, dry poles.
    belt = np.where(a < 12, 2400, np.where(a < 35, 2400 - 2200 * (a - 12) / 23,
                                           np.where(a < 60, 200 + 900 * np.sin((a - 35) * 7.2 * DEG), 500 - 6 * (a - 60))))
    annual = np.maximum(15, belt * (0.08 + 1.6 * wet) * (1 - 0.5 * inland * (a > 35)))
    north = np.where(lat >= 0, 1.0, -1.0)
    months = []
    for m in range(12):
        season = -np.cos((m + 0.5) * np.pi / 6) * north  # +1 in the warmest month
        # No colder month than the coldest on record (about -70 degrees C as
        # a monthly mean on the Antarctic plateau).
        tavg = np.maximum(mean + swing * season, -70.0)
        range_ = 6 + 8 * inland + 4 * (1 - wet)
        prec = np.maximum(0, annual / 12 * (1 + 0.95 * rain_season * season))
        srad = np.maximum(800, 17000 * np.cos(lat * DEG) + 11000 * season * np.sin(a * DEG) + 4000 * (1 - wet))
        vapr = 0.611 * np.exp(17.27 * tavg / (tavg + 237.3)) * (0.35 + 0.55 * wet)
        months.append({"tavg": tavg, "tmin": tavg - range_ / 2, "tmax": tavg + range_ / 2,
                       "prec": prec, "srad": srad, "vapr": vapr})
    return land, elev, months


def create(path, rows, cols, dtype, nodata):
    driver = gdal.GetDriverByName("GTiff")
    ds = driver.Create(path, cols, rows, 1, dtype,
                       ["TILED=YES", f"BLOCKXSIZE={TILE}", f"BLOCKYSIZE={TILE}", "COMPRESS=DEFLATE",
                        "NUM_THREADS=2"])
    ds.SetGeoTransform((-180.0, 360.0 / cols, 0.0, 90.0, 0.0, -180.0 / rows))
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(4326)
    ds.SetProjection(srs.ExportToWkt())
    ds.GetRasterBand(1).SetNoDataValue(float(nodata))
    return ds


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    folder, res = sys.argv[1], sys.argv[2]
    if res in SIZES:
        rows, cols = SIZES[res]
    else:
        try:
            rows, cols = (int(n) for n in res.lower().split("x"))
        except ValueError:
            sys.exit(f"{res}: give 10m, 2.5m or ROWSxCOLS")
        res = "10m"
    os.makedirs(folder, exist_ok=True)
    level = sea_level()
    files = {}
    for var in ("tavg", "tmin", "tmax", "prec", "srad", "vapr"):
        for m in range(1, 13):
            integer = var == "prec"
            files[(var, m)] = create(os.path.join(folder, f"wc2.1_{res}_{var}_{m:02d}.tif"), rows, cols,
                                     gdal.GDT_Int16 if integer else gdal.GDT_Float32,
                                     INT_NODATA if integer else FLOAT_NODATA)
    files[("elev", 0)] = create(os.path.join(folder, f"wc2.1_{res}_elev.tif"), rows, cols, gdal.GDT_Int16,
                                INT_NODATA)
    lon = -180 + (np.arange(cols) + 0.5) * 360.0 / cols
    land_cells = 0
    # Bands of whole rows of tiles, so that each tile is written once.
    for row0 in range(0, rows, TILE):
        n = min(TILE, rows - row0)
        lat = 90 - (np.arange(row0, row0 + n) + 0.5) * 180.0 / rows
        land, elev, months = climate(lat[:, None], lon[None, :], level)
        land_cells += int(land.sum())
        files[("elev", 0)].GetRasterBand(1).WriteArray(np.where(land, np.rint(elev), INT_NODATA).astype(np.int16), 0,
                                                       row0)
        for m, fields in enumerate(months, start=1):
            for var, values in fields.items():
                if var == "prec":
                    out = np.where(land, np.rint(values), INT_NODATA).astype(np.int16)
                else:
                    out = np.where(land, values, FLOAT_NODATA).astype(np.float32)
                files[(var, m)].GetRasterBand(1).WriteArray(out, 0, row0)
    count = len(files)
    for ds in files.values():
        ds.FlushCache()
    files.clear()
    print(f"{folder}: {count} files of {rows} x {cols} cells, {land_cells} land "
          f"({100.0 * land_cells / (rows * cols):.1f} %)")


if __name__ == "__main__":
    main()
