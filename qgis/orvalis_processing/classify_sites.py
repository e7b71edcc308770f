"""Classify sites: a point layer whose attributes hold monthly normals (the
columns of a site table: mt1..mt12, mpr1..mpr12, ...) gets the fields of
the results table, as orvalis-cli table gives them."""

import re

import numpy as np
from qgis.core import (NULL, QgsCoordinateReferenceSystem, QgsCoordinateTransform, QgsFeature, QgsFeatureSink,
                       QgsField, QgsFields, QgsProcessing, QgsProcessingException,
                       QgsProcessingParameterBoolean, QgsProcessingParameterEnum, QgsProcessingParameterFeatureSink,
                       QgsProcessingParameterFeatureSource, QgsProcessingParameterNumber,
                       QgsProcessingParameterString)
from qgis.PyQt.QtCore import QVariant

from . import runtime
from .classify_grid import parse_deltas

#: The monthly series as a site table names its columns (SERIES1..SERIES12).
SERIES = ("mt", "mxt", "mnt", "mpr", "mr", "mrh")
#: Sites sent to the module at a time, between two looks at the feedback.
BLOCK_SITES = 4096


def _void(value):
    return value is None or value == NULL or (isinstance(value, str) and not value.strip())


class ClassifySites(runtime.Algorithm):
    NAME = "classifysites"
    DISPLAY_NAME = "Classify sites"
    HELP = (
        "Runs the models on each point of a layer whose attributes hold its monthly normals, named as the "
        "columns of a site table: mt1..mt12 (mean temperature, degrees C, required), mxt1..mxt12 and "
        "mnt1..mnt12 (absolute extremes), mpr1..mpr12 (precipitation, mm), mr1..mr12 (radiation, ly/day), "
        "mrh1..mrh12 (relative humidity, %), elev (m) and optionally cloud (0-1); names in any case. "
        "Latitude and longitude are the point's, in WGS 84.\n\n"
        "A series is provided when its twelve fields hold numbers and not provided when all twelve are "
        "empty (or absent). A point whose twelve mean temperatures are empty holds no site: it keeps empty "
        "results. The output is the layer with the fields of orvalis-cli table's results added: classes "
        "as texts, numbers (single precision), empty where a model did not run.")

    def initAlgorithm(self, config=None):  # noqa: N802
        self.addParameter(QgsProcessingParameterFeatureSource(
            "INPUT", "Sites (points with monthly normals)", [QgsProcessing.TypeVectorPoint]))
        self.addParameter(QgsProcessingParameterNumber(
            "CLOUD", "Cloudiness of sites without a cloud field (0-1)", type=QgsProcessingParameterNumber.Double,
            minValue=0.0, maxValue=1.0, defaultValue=0.5))
        self.addParameter(QgsProcessingParameterEnum(
            "MODELS", "Models (default: all but koeppen-geiger-beck2018)", options=list(runtime.MODELS),
            allowMultiple=True, optional=True))
        self.addParameter(QgsProcessingParameterBoolean("MARGINS", "Also the margins of the classes",
                                                        defaultValue=False))
        self.addParameter(QgsProcessingParameterString("DELTAS", "Deltas (e.g. tas=+2; pr=*0.9)", optional=True))
        self.addParameter(QgsProcessingParameterFeatureSink("OUTPUT", "Classified sites"))

    def processAlgorithm(self, parameters, context, feedback):  # noqa: N802
        module = runtime.orvalis()
        source = self.parameterAsSource(parameters, "INPUT", context)
        if source is None:
            raise QgsProcessingException(self.invalidSourceError(parameters, "INPUT"))
        models = runtime.models_of(self, parameters, context)
        margins = self.parameterAsBool(parameters, "MARGINS", context)
        delta = parse_deltas(self.parameterAsString(parameters, "DELTAS", context))
        cloud_default = self.parameterAsDouble(parameters, "CLOUD", context)
        try:
            results = module.fields(models, margins)
        except ValueError as error:
            raise runtime.failure(error) from error

        columns = {f.name().lower(): i for i, f in enumerate(source.fields())}
        for f in results:
            if f["name"].lower() in columns:
                raise QgsProcessingException(f"the field {f['name']} of the layer takes the name of a result")
        if "elev" not in columns:
            raise QgsProcessingException("the layer has no field elev (the elevation in metres)")
        missing = [f"mt{m}" for m in range(1, 13) if f"mt{m}" not in columns]
        if missing:
            raise QgsProcessingException("the layer lacks the mean temperature fields " + ", ".join(missing))
        series_columns = {}
        for key in SERIES:
            found = [columns.get(f"{key}{m}") for m in range(1, 13)]
            if any(i is not None for i in found):
                if any(i is None for i in found):
                    absent = ", ".join(f"{key}{m}" for m, i in enumerate(found, start=1) if i is None)
                    raise QgsProcessingException(f"the layer has some fields of {key} but not {absent}")
                series_columns[key] = found

        out_fields = QgsFields(source.fields())
        for f in results:
            kind = QVariant.String if f["kind"] == "class" else QVariant.Double
            out_fields.append(QgsField(f["name"], kind))
        sink, dest = self.parameterAsSink(parameters, "OUTPUT", context, out_fields, source.wkbType(),
                                          source.sourceCrs())
        if sink is None:
            raise QgsProcessingException(self.invalidSinkError(parameters, "OUTPUT"))

        to_wgs84 = QgsCoordinateTransform(source.sourceCrs(), QgsCoordinateReferenceSystem("EPSG:4326"),
                                          context.transformContext())
        total = max(1, source.featureCount())
        block = []
        done = 0
        runs = 0
        for feature in source.getFeatures():
            if feedback.isCanceled():
                break
            block.append(feature)
            if len(block) == BLOCK_SITES:
                runs += self._run_block(module, block, sink, results, columns, series_columns, to_wgs84,
                                        cloud_default, models, margins, delta)
                done += len(block)
                block = []
                feedback.setProgress(100.0 * done / total)
        if block and not feedback.isCanceled():
            runs += self._run_block(module, block, sink, results, columns, series_columns, to_wgs84, cloud_default,
                                    models, margins, delta)
            done += len(block)
        if feedback.isCanceled():
            raise QgsProcessingException(f"cancelled after {done} of {total} points")
        feedback.setProgress(100)
        feedback.pushInfo(f"{runs} site(s) run; {done - runs} point(s) hold no site and have empty results")
        return {"OUTPUT": dest}

    def _number(self, feature, column, what):
        value = feature.attributes()[column]
        if _void(value):
            return np.nan
        try:
            number = float(value)
        except (TypeError, ValueError):
            raise QgsProcessingException(f"feature {feature.id()}: {what} is {value!r}, not a number") from None
        return number

    def _run_block(self, module, features, sink, results, columns, series_columns, to_wgs84, cloud_default,
                   models, margins, delta):
        """Runs one block of points and adds them to the sink; returns the
        number of sites run."""
        n = len(features)
        lat, lon, elev, cloud = (np.full(n, np.nan) for _ in range(4))
        values = {key: np.full((n, 12), np.nan) for key in series_columns}
        provided = np.zeros((n, len(SERIES)), dtype=bool)
        for i, feature in enumerate(features):
            for key, cols in series_columns.items():
                row = values[key][i]
                for m, c in enumerate(cols):
                    row[m] = self._number(feature, c, f"{key}{m + 1}")
                given = np.isfinite(row)
                if given.any() and not given.all():
                    raise QgsProcessingException(f"feature {feature.id()}: the series {key} is partly empty "
                                                 "(give all twelve months, or none)")
                provided[i, SERIES.index(key)] = given.all()
            if not provided[i, 0]:
                continue  # no mean temperature: no site
            geometry = feature.geometry()
            if geometry is None or geometry.isEmpty():
                raise QgsProcessingException(f"feature {feature.id()} has no point")
            point = to_wgs84.transform(geometry.vertexAt(0).x(), geometry.vertexAt(0).y())
            lat[i], lon[i] = point.y(), point.x()
            elev[i] = self._number(feature, columns["elev"], "elev")
            if np.isnan(elev[i]):
                raise QgsProcessingException(f"feature {feature.id()}: elev is empty; a site needs its elevation")
            cloud[i] = self._number(feature, columns["cloud"], "cloud") if "cloud" in columns else np.nan
            if np.isnan(cloud[i]):
                cloud[i] = cloud_default
        out = [[NULL] * len(results) for _ in range(n)]
        # Sites that provide the same series run together.
        patterns = {}
        for i in np.flatnonzero(provided[:, 0]):
            patterns.setdefault(tuple(provided[i]), []).append(i)
        for pattern, rows in patterns.items():
            rows = np.asarray(rows)
            series = {key: values[key][rows] for key in SERIES if pattern[SERIES.index(key)]}
            try:
                got = module.compute(lat[rows], lon[rows], elev[rows], series.pop("mt"), cloud=cloud[rows],
                                     models=models, margins=margins, delta=delta, **series)
            except ValueError as error:
                # The module counts the sites of its call: name the feature.
                text = re.sub(r"\bsite (\d+)\b", lambda m: f"feature {features[rows[int(m.group(1))]].id()}",
                              str(error), count=1)
                raise QgsProcessingException(text) from error
            for k, f in enumerate(results):
                column = got[f["name"]]
                for j, i in enumerate(rows):
                    if f["kind"] == "class":
                        code = int(column[j])
                        out[i][k] = f["classes"][code - 1] if code else NULL
                    else:
                        v = float(column[j])
                        out[i][k] = v if np.isfinite(v) else NULL
        for feature, extra in zip(features, out):
            f = QgsFeature()
            f.setGeometry(feature.geometry())
            f.setAttributes(feature.attributes() + extra)
            sink.addFeature(f, QgsFeatureSink.FastInsert)
        return int(provided[:, 0].sum())
