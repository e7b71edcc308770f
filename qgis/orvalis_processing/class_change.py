"""Class change: how the classes of two class maps of one variable on one
grid differ, as orvalis-cli change counts them."""

import os

import numpy as np
from qgis.core import (QgsProcessingException, QgsProcessingOutputFile,
                       QgsProcessingOutputRasterLayer, QgsProcessingParameterFolderDestination,
                       QgsProcessingParameterRasterLayer, QgsProcessingParameterString)

from . import maps, runtime
from .classify_grid import layer_file


def transitions_csv(table):
    """VARIABLE_transitions.csv: areas to the metre, shares to six decimals."""
    rows = [(code, variable, source, target, cells, f"{area:.3f}", f"{share:.6f}")
            for code, variable, source, target, cells, area, share in table.itertuples(index=False, name=None)]
    return maps.csv_rows([("code", "variable", "from", "to", "cells", "area_km2", "share")] + rows)


class ClassChange(runtime.Algorithm):
    NAME = "classchange"
    DISPLAY_NAME = "Class change"
    HELP = (
        "Compares two class maps of one variable on one grid (as Classify climate grid or orvalis-cli grid "
        "--geotiff write them: a climate before and after, or two models), as orvalis-cli change does.\n\n"
        "Writes into the output folder VARIABLE_transitions.csv (code, variable, from, to, cells, area_km2, "
        "share: one row per pair of classes, the largest area first, areas on the sphere) and the map "
        "VARIABLE_transition.tif of each cell's pair with its legend: a changed cell in the colour of its "
        "new class, an unchanged one grey. The variable is the maps' band name unless given.")

    def initAlgorithm(self, config=None):  # noqa: N802
        self.addParameter(QgsProcessingParameterRasterLayer("BEFORE", "Class map before"))
        self.addParameter(QgsProcessingParameterRasterLayer("AFTER", "Class map after"))
        self.addParameter(QgsProcessingParameterString(
            "VARIABLE", "Class variable (default: the maps' band name, e.g. koeppen_geiger)", optional=True))
        self.addParameter(QgsProcessingParameterFolderDestination("OUTPUT", "Folder of the change"))
        self.addOutput(QgsProcessingOutputRasterLayer("TRANSITION", "Transitions map"))
        self.addOutput(QgsProcessingOutputFile("TRANSITIONS", "Transitions table"))

    def processAlgorithm(self, parameters, context, feedback):  # noqa: N802
        module = runtime.orvalis()
        folder = self.parameterAsString(parameters, "OUTPUT", context)
        variable = self.parameterAsString(parameters, "VARIABLE", context).strip() or None
        paths = [layer_file(self.parameterAsRasterLayer(parameters, p, context), p.lower())
                 for p in ("BEFORE", "AFTER")]
        try:
            (field, before), (field_after, after) = (maps.class_dataset(module, p, variable) for p in paths)
            if field["name"] != field_after["name"]:
                raise QgsProcessingException(f"the maps are of two variables: {field['name']} and "
                                             f"{field_after['name']}")
            feedback.setProgress(20)
            if feedback.isCanceled():
                raise QgsProcessingException("cancelled")
            table, change = module.xarray.change(before, after)
            feedback.setProgress(60)
            name = field["name"]
            index = {text: k for k, text in enumerate(field["classes"], start=1)}
            texts, colours = [], []
            # A class that stays grey, a lost class light grey, a changed cell
            # in the colour of its new class.
            for _, _, source, target, _, _, _ in table.itertuples(index=False, name=None):
                texts.append(f"{source or 'no class'} \u2192 {target or 'no class'}")
                colours.append(module.LOST_GREY if not target else module.UNCHANGED_GREY if source == target
                               else field["colours"][index[target] - 1])
            os.makedirs(folder, exist_ok=True)
            codes = change[f"{name}_transition"].transpose("lat", "lon").values
            tif = maps.write_whole(folder, f"{name}_transition", texts, colours, codes, before["lat"].values,
                                   before["lon"].values)
            table_path = os.path.join(folder, f"{name}_transitions.csv")
            with open(table_path + ".part", "w", encoding="utf-8", newline="") as f:
                f.write(transitions_csv(table))
            os.replace(table_path + ".part", table_path)
        except (ValueError, OSError, RuntimeError) as error:
            raise runtime.failure(error) from error
        changed = int(np.nansum(change[f"{name}_changed"].values))
        feedback.pushInfo(f"{name}: {len(table)} pairs of classes; {changed} cells changed")
        feedback.setProgress(100)
        return {"OUTPUT": folder, "TRANSITION": tif, "TRANSITIONS": table_path}
