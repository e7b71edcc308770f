"""The Processing provider orvalis and its algorithms."""

from qgis.core import QgsProcessingProvider

from .class_change import ClassChange
from .classify_grid import ClassifyGrid
from .classify_sites import ClassifySites
from .ensemble import EnsembleAgreement


class OrvalisProvider(QgsProcessingProvider):
    def id(self):
        return "orvalis"

    def name(self):
        return "Orvalis"

    def longName(self):  # noqa: N802
        return "Orvalis climate classes and vegetation models"

    def loadAlgorithms(self):  # noqa: N802
        for algorithm in (ClassifyGrid(), ClassifySites(), ClassChange(), EnsembleAgreement()):
            self.addAlgorithm(algorithm)
