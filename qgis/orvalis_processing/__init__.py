"""Orvalis in QGIS: a Processing provider whose algorithms run the Python
module orvalis (the same C++ models as orvalis-cli) on raster layers, point
layers and files."""


def classFactory(iface):  # noqa: N802 (the name QGIS looks for)
    from .plugin import OrvalisPlugin

    return OrvalisPlugin(iface)
