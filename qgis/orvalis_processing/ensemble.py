"""Ensemble agreement: class maps of one variable on one grid (the runs of
several climate models) combined as orvalis-cli ensemble combines them."""

import os

from qgis.core import (QgsProcessing, QgsProcessingException,
                       QgsProcessingOutputRasterLayer, QgsProcessingParameterFolderDestination,
                       QgsProcessingParameterMultipleLayers, QgsProcessingParameterString)

from . import maps, runtime
from .classify_grid import layer_file

class EnsembleAgreement(runtime.Algorithm):
    NAME = "ensembleagreement"
    DISPLAY_NAME = "Ensemble agreement"
    HELP = (
        "Combines two class maps or more of one variable on one grid (the runs of several climate models), "
        "as orvalis-cli ensemble does: VARIABLE.tif, the class most members give (on a tie the smallest "
        "code), and VARIABLE_agreement_level.tif, the share of the members with a class that give it in "
        "four levels (under 50 %, 50 to 70 %, 70 to 90 %, 90 % or more), each with its legend.")

    def initAlgorithm(self, config=None):  # noqa: N802
        self.addParameter(QgsProcessingParameterMultipleLayers("MEMBERS", "Class maps of the members",
                                                               QgsProcessing.TypeRaster))
        self.addParameter(QgsProcessingParameterString(
            "VARIABLE", "Class variable (default: the maps' band name, e.g. koeppen_geiger)", optional=True))
        self.addParameter(QgsProcessingParameterFolderDestination("OUTPUT", "Folder of the ensemble"))
        self.addOutput(QgsProcessingOutputRasterLayer("CLASSES", "Most frequent class"))
        self.addOutput(QgsProcessingOutputRasterLayer("AGREEMENT", "Agreement level"))

    def processAlgorithm(self, parameters, context, feedback):  # noqa: N802
        module = runtime.orvalis()
        folder = self.parameterAsString(parameters, "OUTPUT", context)
        variable = self.parameterAsString(parameters, "VARIABLE", context).strip() or None
        layers = self.parameterAsLayerList(parameters, "MEMBERS", context)
        if len(layers) < 2:
            raise QgsProcessingException("an ensemble needs two members at least")
        try:
            members = []
            for k, layer in enumerate(layers):
                if feedback.isCanceled():
                    raise QgsProcessingException("cancelled")
                field, ds = maps.class_dataset(module, layer_file(layer, "member"), variable)
                if members and field["name"] != members[0][0]["name"]:
                    raise QgsProcessingException(f"the members are of two variables: {members[0][0]['name']} "
                                                 f"and {field['name']}")
                members.append((field, ds))
                feedback.setProgress(50.0 * (k + 1) / len(layers))
            field = members[0][0]
            name = field["name"]
            combined = module.xarray.ensemble([ds for _, ds in members])
            feedback.setProgress(70)
            os.makedirs(folder, exist_ok=True)
            lat, lon = members[0][1]["lat"].values, members[0][1]["lon"].values
            classes = maps.write_whole(folder, name, field["classes"], field["colours"],
                                       combined[name].transpose("lat", "lon").values, lat, lon)
            agreement = maps.write_whole(folder, f"{name}_agreement_level", *zip(*module.AGREEMENT_LEVELS),
                                         combined[f"{name}_agreement_level"].transpose("lat", "lon").values, lat,
                                         lon)
        except (ValueError, OSError, RuntimeError) as error:
            raise runtime.failure(error) from error
        feedback.setProgress(100)
        return {"OUTPUT": folder, "CLASSES": classes, "AGREEMENT": agreement}
