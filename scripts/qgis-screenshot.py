#!/usr/bin/python3
"""Renders a class map as QGIS draws it, with no display, into a PNG: the
GeoTIFF as a raster layer (QGIS gives it the paletted renderer of its colour
table and class names), drawn by QgsMapRendererJob, and a legend of the
classes that occur.

    QT_QPA_PLATFORM=offscreen qgis-screenshot.py MAP.tif OUT.png TITLE

Needs python3-qgis. The picture in the README's "In QGIS" section is this
script on the Koeppen-Geiger map of a generated global 1-degree climatology
(bench/make-global-stack.py FOLDER 180x360, then orvalis:classifygrid).
"""

import os
import sys
import tempfile

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
if not os.path.isdir(os.path.expanduser("~")):
    os.environ["HOME"] = tempfile.mkdtemp(prefix="qgis-home-")

import numpy as np  # noqa: E402
from osgeo import gdal  # noqa: E402
from qgis.core import (QgsApplication, QgsMapRendererParallelJob, QgsMapSettings, QgsPalettedRasterRenderer,  # noqa: E402
                       QgsRasterLayer)
from qgis.PyQt.QtCore import QRect, QSize, Qt  # noqa: E402
from qgis.PyQt.QtGui import QColor, QFont, QImage, QPainter  # noqa: E402


def main(tif, png, title):
    QgsApplication.setPrefixPath("/usr", True)
    app = QgsApplication([], False)
    app.initQgis()
    layer = QgsRasterLayer(tif, os.path.basename(tif))
    if not layer.isValid():
        sys.exit(f"{tif}: not a raster QGIS reads")
    renderer = layer.renderer()
    if not isinstance(renderer, QgsPalettedRasterRenderer):
        sys.exit(f"{tif}: QGIS gave it no paletted renderer (no colour table?)")
    codes = set(np.unique(gdal.Open(tif).ReadAsArray()).tolist())

    map_w, map_h, legend_w, top = 1080, 540, 260, 40
    settings = QgsMapSettings()
    settings.setLayers([layer])
    settings.setDestinationCrs(layer.crs())
    settings.setExtent(layer.extent())
    settings.setOutputSize(QSize(map_w, map_h))
    settings.setBackgroundColor(QColor(214, 228, 240))
    job = QgsMapRendererParallelJob(settings)
    job.start()
    job.waitForFinished()

    image = QImage(map_w + legend_w, map_h + top, QImage.Format_ARGB32)
    image.fill(QColor("white"))
    painter = QPainter(image)
    painter.drawImage(0, top, job.renderedImage())
    font = QFont("DejaVu Sans", 13)
    font.setBold(True)
    painter.setFont(font)
    painter.drawText(QRect(10, 0, map_w, top), Qt.AlignVCenter, title)
    painter.setFont(QFont("DejaVu Sans", 9))
    classes = [c for c in renderer.classes() if c.value in codes and c.value != 0]
    row = min(18, (map_h - 10) // max(1, len(classes)))
    for k, c in enumerate(classes):
        y = top + 8 + k * row
        painter.fillRect(map_w + 14, y, 22, row - 4, c.color)
        painter.setPen(QColor("black"))
        painter.drawRect(map_w + 14, y, 22, row - 4)
        painter.drawText(QRect(map_w + 44, y - 2, legend_w - 48, row), Qt.AlignVCenter, c.label)
    painter.end()
    if not image.save(png):
        sys.exit(f"{png}: cannot write the picture")
    app.exitQgis()


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
