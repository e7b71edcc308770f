"""The Python module orvalis, found where QGIS's Python looks (its
site-packages, or PYTHONPATH), with one clear message when it is not."""

from qgis.core import QgsProcessingAlgorithm, QgsProcessingException

#: The model entries as the module's models= names them, in its order, so
#: that the algorithms list them before the module is loaded.
MODELS = ("budyko", "holdridge", "koeppen", "lieth-whittaker", "thornthwaite", "woodward", "koeppen-geiger",
          "koeppen-geiger-beck2018")
#: The entries a run takes when none is chosen: every entry but the second
#: Koeppen-Geiger.
DEFAULT_MODELS = tuple(m for m in MODELS if m != "koeppen-geiger-beck2018")


def orvalis():
    """The modules orvalis and orvalis.xarray, or a QgsProcessingException
    saying how to install them."""
    try:
        import orvalis as module
        import orvalis.xarray  # noqa: F401 (a submodule: loaded for its functions)
    except ImportError as error:
        raise QgsProcessingException(
            f"the Python module orvalis cannot be loaded ({error}): install it into QGIS's Python with "
            "'cmake --install build --component python' from a build of Orvalis, or name its folder in "
            "PYTHONPATH") from error
    return module


def failure(error):
    """The module's message as a QgsProcessingException."""
    return QgsProcessingException(str(error))


def models_of(algorithm, parameters, context):
    """The entries chosen in the enum parameter MODELS (indexes into
    MODELS); None, the default entries, when none is chosen."""
    if parameters.get("MODELS") in (None, "", []):
        return None
    indexes = algorithm.parameterAsEnums(parameters, "MODELS", context)
    return [MODELS[i] for i in sorted(set(indexes))] or None


class Algorithm(QgsProcessingAlgorithm):
    """An algorithm of the provider: its id, name and help as class
    attributes (NAME, DISPLAY_NAME, HELP), in the one group of the
    provider."""

    NAME = DISPLAY_NAME = HELP = ""

    def name(self):
        return self.NAME

    def displayName(self):  # noqa: N802
        return self.DISPLAY_NAME

    def group(self):
        return "Climate classes"

    def groupId(self):  # noqa: N802
        return "climateclasses"

    def shortHelpString(self):  # noqa: N802
        return self.HELP

    def createInstance(self):  # noqa: N802
        return type(self)()
