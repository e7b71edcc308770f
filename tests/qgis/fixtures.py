"""Small inputs for the QGIS provider's tests, made with numpy and GDAL: a
NetCDF climatology with sea cells, the same climate as 12-band GeoTIFFs per
series with a DEM, and the example sites as a site table."""

from pathlib import Path

import numpy as np
import xarray as xr
from osgeo import gdal, osr

gdal.UseExceptions()

ROWS, COLS = 18, 24
#: The cell edges: 5-degree cells from 60 S to 30 N and 120 W to 0.
WEST, NORTH, STEP = -120.0, 30.0, 5.0


def climate(seed=7, warming=0.0):
    """Monthly normals in the models' units on (month, lat, lon), rows north
    first, with NaN on the sea."""
    rng = np.random.default_rng(seed)
    lat = NORTH - STEP * (np.arange(ROWS) + 0.5)
    lon = WEST + STEP * (np.arange(COLS) + 0.5)
    month = np.arange(12)
    season = -np.cos((month + 0.5) * np.pi / 6)[:, None, None] * np.sign(lat)[None, :, None]
    mean = 27 - 0.006 * lat[None, :, None] ** 2 + 12 * season * np.abs(lat)[None, :, None] / 60
    mean = mean + rng.normal(0, 1.5, (12, ROWS, COLS)) + warming
    # Wet in the west, dry in the east, so that arid and humid classes meet.
    pr = np.abs(rng.normal(1, 0.6, (12, ROWS, COLS))) * np.linspace(160, 5, COLS)[None, None, :]
    hurs = np.clip(rng.normal(70, 12, (12, ROWS, COLS)), 5, 100)
    orog = np.abs(rng.normal(500, 700, (ROWS, COLS)))
    sea = rng.random((ROWS, COLS)) < 0.2
    series = {"tas": mean, "txx": mean + 9, "tnn": mean - 10, "pr": pr, "hurs": hurs}
    for v in series.values():
        v[:, sea] = np.nan
    orog[sea] = np.nan
    return lat, lon, series, orog


def write_netcdf(path, seed=7, warming=0.0):
    """The climate as NetCDF normals in CMIP units, rows south first (as
    many published grids run)."""
    lat, lon, series, orog = climate(seed, warming)
    units = {"tas": ("K", 273.15, 1), "txx": ("K", 273.15, 1), "tnn": ("K", 273.15, 1),
             "pr": ("kg m-2 s-1", 0, 1 / (30.4375 * 86400)), "hurs": ("%", 0, 1)}
    data = {}
    for key, values in series.items():
        u, offset, scale = units[key]
        data[key] = xr.DataArray(((values + offset) * scale)[:, ::-1].astype(np.float32),
                                 dims=("time", "lat", "lon"), attrs={"units": u})
    data["orog"] = xr.DataArray(orog[::-1].astype(np.float32), dims=("lat", "lon"), attrs={"units": "m"})
    ds = xr.Dataset(data, coords={"lat": ("lat", lat[::-1], {"units": "degrees_north"}),
                                  "lon": ("lon", lon, {"units": "degrees_east"})})
    ds.to_netcdf(path, encoding={v: {"_FillValue": np.float32(1e20)} for v in ds.data_vars})
    return path


def _tiff(path, bands):
    ds = gdal.GetDriverByName("GTiff").Create(str(path), COLS, ROWS, len(bands), gdal.GDT_Float32)
    ds.SetGeoTransform((WEST, STEP, 0, NORTH, 0, -STEP))
    ds.SetProjection(osr.SRS_WKT_WGS84_LAT_LONG)
    for k, values in enumerate(bands, start=1):
        band = ds.GetRasterBand(k)
        band.SetNoDataValue(-9999.0)
        band.WriteArray(np.where(np.isnan(values), -9999.0, values).astype(np.float32))
    ds = None
    return str(path)


def write_geotiffs(folder, seed=7):
    """The climate as one 12-band GeoTIFF per series (degrees C, mm/month,
    %) and a DEM: {key: path}."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    _, _, series, orog = climate(seed)
    paths = {key: _tiff(folder / f"{key}.tif", list(values)) for key, values in series.items()}
    paths["elev"] = _tiff(folder / "dem.tif", [orog])
    return paths


def read_dat(path):
    """An input data file as a row of a site table (series not provided:
    empty cells)."""
    lines = Path(path).read_text().replace("\r\n", "\n").split("\n")
    lat, lon, elev = lines[1].split()
    series = [line.split() for line in lines[2:8]]
    flags = [float(x) for x in lines[8].split()]
    provided = {"mt": 0, "mxt": flags[0], "mnt": flags[0], "mpr": flags[1], "mr": flags[2], "mrh": flags[3]}
    row = {"name": lines[0], "lat": lat, "lon": lon, "elev": elev}
    for key, values in zip(("mt", "mxt", "mnt", "mpr", "mr", "mrh"), series):
        for m in range(12):
            row[f"{key}{m + 1}"] = values[m] if provided[key] == 0 else ""
    return row


def write_site_table(path, examples):
    """The example sites as a site table (CSV), one row per .dat file."""
    import csv

    rows = [read_dat(p) for p in sorted(Path(examples).glob("*.dat"))]
    # A point at sea: no mean temperature, so no site and empty results.
    sea = {key: "" for key in rows[0]}
    sea.update(name="Sea", lat="-40", lon="-20", elev="0")
    rows.append(sea)
    with open(path, "w", newline="", encoding="utf-8") as f:
        writer = csv.DictWriter(f, fieldnames=list(rows[0]), lineterminator="\r\n")
        writer.writeheader()
        writer.writerows(rows)
    return path


def write_site_points(path, table):
    """A site table as a GeoPackage point layer on WGS 84: the point at the
    site's lon and lat, every column an attribute (numbers as reals, empty
    cells NULL)."""
    import csv

    from osgeo import ogr

    with open(table, newline="", encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
    driver = ogr.GetDriverByName("GPKG")
    ds = driver.CreateDataSource(str(path))
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(4326)
    layer = ds.CreateLayer("sites", srs, ogr.wkbPoint)
    names = list(rows[0])
    for name in names:
        layer.CreateField(ogr.FieldDefn(name, ogr.OFTString if name == "name" else ogr.OFTReal))
    for row in rows:
        feature = ogr.Feature(layer.GetLayerDefn())
        for name in names:
            if row[name] != "":
                feature.SetField(name, row[name] if name == "name" else float(row[name]))
        feature.SetGeometry(ogr.CreateGeometryFromWkt(f"POINT ({row['lon']} {row['lat']})"))
        layer.CreateFeature(feature)
    ds = None
    return str(path)
