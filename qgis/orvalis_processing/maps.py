"""Class maps as GeoTIFF, laid out as orvalis-cli grid --geotiff writes them:
a Cloud-Optimized GeoTIFF per class variable on WGS 84 latitude and
longitude, north up, codes 1..n with 0 as nodata, a colour table and the
class names (kept by GDAL in VARIABLE.tif.aux.xml), and the legend
VARIABLE.csv (value, class, colour) beside it. Also the reading side: a
class map (ours or the command's) back as the grid the change and ensemble
functions of the module take."""

import os

import numpy as np
import xarray as xr
from osgeo import gdal, osr

from qgis.core import QgsProcessingException

gdal.UseExceptions()


def placement(lat, lon):
    """The GeoTIFF transform of a grid of cell centres (north up, the first
    row the northernmost) and whether its rows run south to north and so go
    in reversed. Raises when the centres are not equally spaced."""
    steps = []
    for name, values in (("longitude", lon), ("latitude", lat)):
        values = np.asarray(values, dtype=np.float64)
        if values.size < 2:
            raise QgsProcessingException(f"a GeoTIFF needs at least two values of {name}")
        step = (values[-1] - values[0]) / (values.size - 1)
        if step == 0 or np.any(np.abs(np.diff(values) - step) > 1e-4 * abs(step)):
            raise QgsProcessingException(f"the {name}s are not equally spaced, and a GeoTIFF needs a regular grid")
        steps.append(step)
    dx, dy = steps
    if dx < 0:
        raise QgsProcessingException("the longitudes must increase from west to east for a GeoTIFF")
    north = max(lat[0], lat[-1]) + abs(dy) / 2
    return (float(lon[0]) - dx / 2, dx, 0.0, float(north), 0.0, -abs(dy)), dy > 0


def _hex(rgb):
    return f"#{int(rgb) & 0xFFFFFF:06x}"


def csv_field(value):
    """A field of a CSV row as the program writes it: quoted when it holds a
    comma, a quote or a line end, or starts or ends with a blank."""
    text = str(value)
    if text and (text[0] == " " or text[-1] == " " or any(c in text for c in ',"\r\n')):
        return '"' + text.replace('"', '""') + '"'
    return text


def csv_rows(rows):
    """Rows of fields as CSV text with CR LF line ends."""
    return "".join(",".join(csv_field(v) for v in row) + "\r\n" for row in rows)


def legend_text(texts, colours):
    """VARIABLE.csv: value, class, colour."""
    return csv_rows([("value", "class", "colour")] +
                    [(k, text, _hex(rgb)) for k, text, rgb in zip(range(1, len(texts) + 1), texts, colours)])


def _describe(band, variable, texts, colours):
    band.SetNoDataValue(0)
    band.SetDescription(variable)
    table = gdal.ColorTable()
    table.SetColorEntry(0, (0, 0, 0, 0))
    for k, rgb in enumerate(colours, start=1):
        rgb = int(rgb)
        table.SetColorEntry(k, ((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 255))
    band.SetColorTable(table)
    band.SetCategoryNames([""] + list(texts))


class ClassMap:
    """One class variable's GeoTIFF being written a band of rows at a time:
    a tiled GeoTIFF first, then on finish() its Cloud-Optimized copy with
    overviews that keep the most frequent class of each block of cells (a
    map zoomed out shows classes, never blends of codes), under a temporary
    name renamed when complete, and the legend beside it."""

    def __init__(self, folder, variable, texts, colours, rows, cols, transform, flip):
        self.path = os.path.join(folder, variable + ".tif")
        self.legend = os.path.join(folder, variable + ".csv")
        self.variable, self.texts, self.colours = variable, list(texts), list(colours)
        self.rows, self.flip = rows, flip
        self.base = self.path + ".base.tif"
        self.dtype = np.uint16 if len(self.texts) > 255 else np.uint8
        options = ["COMPRESS=DEFLATE", "TILED=YES"]
        kind = gdal.GDT_UInt16 if self.dtype == np.uint16 else gdal.GDT_Byte
        self.ds = gdal.GetDriverByName("GTiff").Create(self.base, cols, rows, 1, kind, options)
        self.ds.SetGeoTransform(transform)
        self.ds.SetProjection(osr.SRS_WKT_WGS84_LAT_LONG)
        _describe(self.ds.GetRasterBand(1), variable, self.texts, self.colours)

    def write(self, row0, codes):
        """Rows [row0, row0 + len(codes)) of the grid in its own row order;
        codes 0 where there is no class."""
        codes = np.nan_to_num(np.asarray(codes, dtype=np.float64), nan=0.0).astype(self.dtype)
        if self.flip:
            # A grid that runs south to north goes in from the bottom.
            row0 = self.rows - row0 - codes.shape[0]
            codes = codes[::-1]
        self.ds.GetRasterBand(1).WriteArray(codes, 0, row0)

    def finish(self):
        self.ds.FlushCache()
        self.ds = None
        part = self.path + ".part"
        try:
            source = gdal.Open(self.base)
            options = ["COMPRESS=DEFLATE", "OVERVIEW_RESAMPLING=MODE", "BLOCKSIZE=512"]
            copy = gdal.GetDriverByName("COG").CreateCopy(part, source, options=options)
            source = None
            # The class names, which the copy does not carry, beside it.
            _describe(copy.GetRasterBand(1), self.variable, self.texts, self.colours)
            copy = None
            with open(self.legend + ".part", "w", encoding="utf-8", newline="") as f:
                f.write(legend_text(self.texts, self.colours))
            os.replace(part + ".aux.xml", self.path + ".aux.xml")
            os.replace(part, self.path)
            os.replace(self.legend + ".part", self.legend)
        finally:
            self.discard()

    def discard(self):
        """Removes what is left of an unfinished map."""
        self.ds = None
        for path in (self.base, self.base + ".aux.xml", self.path + ".part", self.path + ".part.aux.xml",
                     self.legend + ".part"):
            if os.path.exists(path):
                os.remove(path)


def read_class_map(path, variable=None):
    """A class GeoTIFF as the module's change and ensemble functions take a
    grid output: (variable, codes on (lat, lon) with 0 for no class, lat,
    lon). The variable is the band's description (the class variable as the
    maps name it) unless given."""
    try:
        ds = gdal.Open(path)
    except RuntimeError as error:
        raise QgsProcessingException(f"{path}: cannot read the raster ({error})") from error
    band = ds.GetRasterBand(1)
    name = variable or band.GetDescription() or os.path.splitext(os.path.basename(path))[0]
    x0, dx, rx, y0, ry, dy = ds.GetGeoTransform()
    if rx != 0 or ry != 0:
        raise QgsProcessingException(f"{path}: a rotated raster is not a grid of latitude and longitude")
    codes = band.ReadAsArray().astype(np.uint16)
    nodata = band.GetNoDataValue()
    if nodata is not None and nodata != 0:
        codes[codes == int(nodata)] = 0
    lat = y0 + dy * (np.arange(ds.RasterYSize) + 0.5)
    lon = x0 + dx * (np.arange(ds.RasterXSize) + 0.5)
    return name, codes, lat, lon


def class_field(module, variable):
    """The module's description of a class variable (name, classes,
    flag_meanings, colours)."""
    for f in module.fields(["all"], True):
        if f["name"] == variable and f["kind"] == "class":
            return f
    raise QgsProcessingException(f"{variable} is not a class variable of the models (name it with Variable)")


def class_dataset(module, path, variable=None):
    """A class map as a grid output that the module's change and ensemble
    take: (field, Dataset of the one variable on ascending lat and lon)."""
    name, codes, lat, lon = read_class_map(path, variable)
    field = class_field(module, name)
    if codes.max(initial=0) > len(field["classes"]):
        raise QgsProcessingException(f"{path}: code {int(codes.max())} is not a class of {name}")
    if lat.size > 1 and lat[0] > lat[-1]:
        codes, lat = codes[::-1], lat[::-1]
    values = np.where(codes == 0, np.nan, codes).astype(np.float32)
    dtype = np.uint8 if len(field["classes"]) < 256 else np.uint16
    ds = xr.Dataset(
        {name: xr.DataArray(values, dims=("lat", "lon"),
                            attrs={"long_name": field["long_name"],
                                   "flag_values": np.arange(1, len(field["classes"]) + 1, dtype=dtype),
                                   "flag_meanings": " ".join(field["flag_meanings"])})},
        coords={"lat": ("lat", lat, {"units": "degrees_north"}), "lon": ("lon", lon, {"units": "degrees_east"})})
    ds.encoding["source"] = path
    return field, ds


def write_whole(folder, variable, texts, colours, codes, lat, lon):
    """A whole class map on (lat, lon), 0 or NaN where no class: its path."""
    transform, flip = placement(lat, lon)
    m = ClassMap(folder, variable, texts, colours, len(lat), len(lon), transform, flip)
    try:
        m.write(0, codes)
        m.finish()
    finally:
        m.discard()
    return m.path
