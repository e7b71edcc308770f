"""The plugin: registers the Processing provider, in the desktop and in
qgis_process alike (initProcessing is all qgis_process calls)."""

from qgis.core import QgsApplication

from .provider import OrvalisProvider


class OrvalisPlugin:
    def __init__(self, iface):
        self.iface = iface
        self.provider = None

    def initProcessing(self):  # noqa: N802
        self.provider = OrvalisProvider()
        QgsApplication.processingRegistry().addProvider(self.provider)

    def initGui(self):  # noqa: N802
        self.initProcessing()

    def unload(self):
        if self.provider is not None:
            QgsApplication.processingRegistry().removeProvider(self.provider)
            self.provider = None
