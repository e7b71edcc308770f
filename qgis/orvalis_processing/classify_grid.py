"""Classify climate grid: maps of every model's classes from a gridded
climatology, one GeoTIFF per class variable, as orvalis-cli grid --geotiff
writes them."""

import os
import re
import warnings

import numpy as np
from qgis.core import (QgsProcessingContext, QgsProcessingException,
                       QgsProcessingOutputMultipleLayers, QgsProcessingParameterBoolean,
                       QgsProcessingParameterEnum, QgsProcessingParameterFile,
                       QgsProcessingParameterFolderDestination, QgsProcessingParameterNumber,
                       QgsProcessingParameterRasterLayer, QgsProcessingParameterString)

from . import maps, runtime

#: The series given as raster layers: parameter, key of the module, title.
SERIES_LAYERS = (
    ("TAS", "tas", "Mean temperature (12 bands, January first)"),
    ("TXX", "txx", "Absolute maximum temperature (12 bands)"),
    ("TNN", "tnn", "Absolute minimum temperature (12 bands)"),
    ("PR", "pr", "Precipitation (12 bands)"),
    ("RSDS", "rsds", "Shortwave radiation (12 bands)"),
    ("HURS", "hurs", "Relative humidity (12 bands)"),
    ("CLT", "clt", "Cloudiness (12 bands or 1)"),
)
#: The presets of published climatologies, as --source names them.
SOURCES = ("cru", "terraclimate", "era5", "cmip6", "worldclim", "chelsa")
#: Cells classified between two looks at the feedback.
BLOCK_CELLS = 65536


def parse_deltas(text):
    """'tas=+2; pr=*0.9' (or separated by blanks) as the module's delta=
    mapping of texts; keys and values are checked by the module."""
    deltas = {}
    for item in text.replace(";", " ").split():
        key, sep, value = item.partition("=")
        if not sep or not key or not value:
            raise QgsProcessingException(f"{item!r} is not a delta KEY=VALUE (e.g. tas=+2 or pr=*0.9)")
        if key in deltas:
            raise QgsProcessingException(f"the delta of {key} is given twice")
        deltas[key] = value
    return deltas


def _short(value):
    """A coordinate as the program writes it: 40.5, 13."""
    text = repr(float(value))
    return text[:-2] if text.endswith(".0") else text


def layer_file(layer, what):
    """The file a raster layer is read from."""
    path = layer.source().split("|")[0]
    if not os.path.exists(path):
        raise QgsProcessingException(f"{what}: the layer {layer.name()} is not a file ({layer.source()})")
    return path


class ClassifyGrid(runtime.Algorithm):
    NAME = "classifygrid"
    DISPLAY_NAME = "Classify climate grid"
    HELP = (
        "Maps the classes of every model (Koeppen, Koeppen-Geiger, Holdridge, Thornthwaite, Budyko, "
        "Lieth-Whittaker, Woodward, BIOME, ...) from monthly climate normals, as orvalis-cli grid does.\n\n"
        "Give a climatology file (NetCDF normals or a monthly series, reduced over the period) or folder "
        "(WorldClim 2.1 or CHELSA V2.1 GeoTIFFs as published), or a raster layer of 12 bands per series "
        "(mean temperature and an elevation at least), or both: a layer overrides that series of the "
        "climatology. Units come from the files (a GeoTIFF without units is in degrees C, mm/month, "
        "ly/day, % and m).\n\n"
        "Writes into the output folder, for each class variable, VARIABLE.tif (a Cloud-Optimized GeoTIFF "
        "with the colour table and class names, 0 where no site) and its legend VARIABLE.csv. Deltas change "
        "the climate first: 'tas=+2; pr=*0.9'.")

    def initAlgorithm(self, config=None):  # noqa: N802
        self.addParameter(QgsProcessingParameterFile(
            "CLIMATOLOGY", "Climatology file (NetCDF, or a GeoTIFF as published)", optional=True,
            fileFilter="Climatologies (*.nc *.nc4 *.tif *.tiff)"))
        self.addParameter(QgsProcessingParameterFile(
            "CLIMATOLOGY_FOLDER", "Climatology folder (WorldClim 2.1 or CHELSA V2.1 GeoTIFFs)",
            behavior=QgsProcessingParameterFile.Folder, optional=True))
        for param, _, title in SERIES_LAYERS:
            self.addParameter(QgsProcessingParameterRasterLayer(param, title, optional=True))
        self.addParameter(QgsProcessingParameterRasterLayer("ELEVATION", "Elevation (m)", optional=True))
        self.addParameter(QgsProcessingParameterNumber(
            "ELEVATION_METRES", "Elevation of every cell (m), where no elevation is given",
            type=QgsProcessingParameterNumber.Double, optional=True))
        self.addParameter(QgsProcessingParameterString(
            "PERIOD", "Years of a monthly series to average (FIRST-LAST, e.g. 1981-2010)", optional=True))
        self.addParameter(QgsProcessingParameterEnum(
            "SOURCE", "Source of the climatology (default: found from its files)", options=list(SOURCES),
            optional=True))
        self.addParameter(QgsProcessingParameterBoolean(
            "EXTREMES_FROM_MEANS", "Take the mean daily extremes as the absolute extremes (an approximation)",
            defaultValue=False))
        self.addParameter(QgsProcessingParameterNumber(
            "CLOUD", "Cloudiness where the climatology has none (0-1)", type=QgsProcessingParameterNumber.Double,
            minValue=0.0, maxValue=1.0, defaultValue=0.5))
        self.addParameter(QgsProcessingParameterEnum(
            "MODELS", "Models (default: all but koeppen-geiger-beck2018)", options=list(runtime.MODELS),
            allowMultiple=True, optional=True))
        self.addParameter(QgsProcessingParameterBoolean(
            "MARGINS", "Also the margins of the classes (numbers: not written as maps)", defaultValue=False))
        self.addParameter(QgsProcessingParameterString(
            "DELTAS", "Deltas (e.g. tas=+2; pr=*0.9)", optional=True))
        self.addParameter(QgsProcessingParameterFolderDestination("OUTPUT", "Folder of the class maps"))
        self.addOutput(QgsProcessingOutputMultipleLayers("MAPS", "Class maps"))

    def _climatology(self, module, parameters, context, feedback):
        """The normals as open_climatology reads them."""
        inputs = [p for p in (self.parameterAsFile(parameters, "CLIMATOLOGY", context),
                              self.parameterAsFile(parameters, "CLIMATOLOGY_FOLDER", context)) if p]
        names = {}
        for param, key, title in SERIES_LAYERS:
            layer = self.parameterAsRasterLayer(parameters, param, context)
            if layer is not None:
                names[key] = layer_file(layer, title)
        elevation = self.parameterAsRasterLayer(parameters, "ELEVATION", context)
        elev = None
        if elevation is not None:
            elev = layer_file(elevation, "Elevation")
            if not inputs:
                # A set of 12-band layers is read by its files: the DEM is one of them.
                names["orog"] = elev
                elev = None
        elif parameters.get("ELEVATION_METRES") not in (None, ""):
            elev = repr(self.parameterAsDouble(parameters, "ELEVATION_METRES", context))
        if not inputs:
            if "tas" not in names:
                raise QgsProcessingException(
                    "give a climatology file or folder, or the mean temperature as a raster layer")
            inputs = [names["tas"]]
        source = None
        if parameters.get("SOURCE") not in (None, ""):
            source = SOURCES[self.parameterAsEnum(parameters, "SOURCE", context)]
        period = self.parameterAsString(parameters, "PERIOD", context).strip() or None
        feedback.pushInfo("Reading " + ", ".join(inputs + [f"{k}={v}" for k, v in names.items()]))
        return module.xarray.open_climatology(
            *inputs, period=period, elev=elev, cloud=self.parameterAsDouble(parameters, "CLOUD", context),
            source=source, extremes_from_means=self.parameterAsBool(parameters, "EXTREMES_FROM_MEANS", context),
            **names)

    @staticmethod
    def _classify_block(module, ds, lat_name, lon_name, r0, r1, cloud, models, margins, delta):
        """Rows [r0, r1) of the grid through the models; a value that no
        climate holds is named by its file and cell, as the grid command
        names it (the module counts the sites of the block)."""
        part = ds.isel({lat_name: slice(r0, r1)})
        try:
            return module.xarray.classify(part, cloud=cloud, models=models, margins=margins, delta=delta)
        except ValueError as error:
            found = re.match(r"site (\d+): (.*)", str(error), re.S)
            if not found:
                raise
            cols = part.sizes[lon_name]
            k = int(found.group(1))
            lat, lon = (_short(v) for v in (part[lat_name].values[k // cols], part[lon_name].values[k % cols]))
            raise QgsProcessingException(f"{ds.attrs.get('source', 'grid')}: at lat {lat}, lon {lon}: "
                                         f"{found.group(2)}") from error

    def processAlgorithm(self, parameters, context, feedback):  # noqa: N802
        module = runtime.orvalis()
        folder = self.parameterAsString(parameters, "OUTPUT", context)
        models = runtime.models_of(self, parameters, context)
        margins = self.parameterAsBool(parameters, "MARGINS", context)
        delta = parse_deltas(self.parameterAsString(parameters, "DELTAS", context))
        cloud = self.parameterAsDouble(parameters, "CLOUD", context)
        written = []
        open_maps = []
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            try:
                ds = self._climatology(module, parameters, context, feedback)
                lat_name, lon_name = list(ds.coords)[:2]
                lat, lon = ds[lat_name].values, ds[lon_name].values
                rows, cols = lat.size, lon.size
                transform, flip = maps.placement(lat, lon)
                fields = [f for f in module.fields(models, margins) if f["kind"] == "class"]
                os.makedirs(folder, exist_ok=True)
                open_maps = [maps.ClassMap(folder, f["name"], f["classes"], f["colours"], rows, cols, transform,
                                           flip) for f in fields]
                feedback.pushInfo(f"{rows} x {cols} cells; {len(fields)} class maps into {folder}")
                step = max(1, BLOCK_CELLS // cols)
                classes_seen = np.zeros(len(fields), dtype=bool)
                sites = 0
                for r0 in range(0, rows, step):
                    if feedback.isCanceled():
                        raise QgsProcessingException("cancelled: no map was written")
                    r1 = min(rows, r0 + step)
                    block = self._classify_block(module, ds, lat_name, lon_name, r0, r1, cloud, models, margins,
                                                 delta)
                    sites += int(np.isfinite(block["mean_temperature"].values).sum()) if "mean_temperature" in block \
                        else 0
                    for k, (f, m) in enumerate(zip(fields, open_maps)):
                        codes = block[f["name"]].transpose(lat_name, lon_name).values
                        classes_seen[k] |= bool(np.nanmax(codes, initial=0) > 0)
                        m.write(r0, codes)
                    feedback.setProgress(90.0 * r1 / rows)
                for k, (f, m) in enumerate(zip(fields, open_maps)):
                    if feedback.isCanceled():
                        raise QgsProcessingException("cancelled: the maps are incomplete")
                    m.finish()
                    written.append(m.path)
                    if not classes_seen[k]:
                        feedback.pushWarning(f"{f['name']}: no cell has a class (its model lacks a series it "
                                             "needs, or no cell is a site)")
                    feedback.setProgress(90.0 + 10.0 * (k + 1) / len(fields))
            except (ValueError, OSError, RuntimeError) as error:
                raise runtime.failure(error) from error
            finally:
                for m in open_maps:
                    m.discard()
                for w in caught:
                    feedback.pushWarning(str(w.message))
        feedback.pushInfo(f"{sites} of {rows * cols} cells run as sites")
        if context.project() is not None:
            for path in written:
                details = QgsProcessingContext.LayerDetails(os.path.splitext(os.path.basename(path))[0],
                                                            context.project(), "MAPS")
                context.addLayerToLoadOnCompletion(path, details)
        return {"OUTPUT": folder, "MAPS": written}
