"""The provider's algorithms inside a QGIS application (as the desktop runs
them), for what qgis_process cannot show: progress block by block, and a
cancelled run that leaves no map."""

import os
import sys
import tempfile
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).parent))
import fixtures  # noqa: E402

# CI runs as root with no QGIS profile: a home of its own, before Qt starts.
_HOME = tempfile.mkdtemp(prefix="qgis-home-")
os.environ.update(HOME=_HOME, XDG_RUNTIME_DIR=_HOME, QT_QPA_PLATFORM="offscreen")
sys.path.insert(0, os.environ["ORVALIS_QGIS_PLUGINS"])

from qgis.core import QgsApplication, QgsProcessingContext, QgsProcessingFeedback  # noqa: E402


@pytest.fixture(scope="module")
def app():
    QgsApplication.setPrefixPath("/usr", True)
    qgs = QgsApplication([], False)
    qgs.initQgis()
    yield qgs


class Recorder(QgsProcessingFeedback):
    """Records the progress; cancels the run at the report given."""

    def __init__(self, cancel_at=None):
        super().__init__()
        self.steps = []
        self.cancel_at = cancel_at
        self.progressChanged.connect(self._progress)

    def _progress(self, value):
        self.steps.append(value)
        if self.cancel_at is not None and len(self.steps) == self.cancel_at:
            self.cancel()


def run_grid(tmp_path, feedback, monkeypatch):
    from orvalis_processing import classify_grid

    # Two rows of cells a block, so that the fixture takes nine blocks.
    monkeypatch.setattr(classify_grid, "BLOCK_CELLS", 2 * fixtures.COLS)
    algorithm = classify_grid.ClassifyGrid()
    algorithm.initAlgorithm()
    normals = fixtures.write_netcdf(tmp_path / "normals.nc")
    out = tmp_path / "maps"
    params = {"CLIMATOLOGY": str(normals), "MODELS": [6], "OUTPUT": str(out)}
    results, ok = algorithm.run(params, QgsProcessingContext(), feedback)
    return out, results, ok


def test_the_grid_reports_progress_block_by_block(app, tmp_path, monkeypatch):
    feedback = Recorder()
    out, results, ok = run_grid(tmp_path, feedback, monkeypatch)
    assert ok, results
    blocks = [s for s in feedback.steps if s <= 90]
    assert len(blocks) == 9 and blocks == sorted(blocks)
    assert feedback.steps[-1] == 100
    assert sorted(p.name for p in out.iterdir()) == ["koeppen_geiger.csv", "koeppen_geiger.tif",
                                                     "koeppen_geiger.tif.aux.xml"]


def test_a_cancelled_grid_leaves_no_map(app, tmp_path, monkeypatch):
    feedback = Recorder(cancel_at=3)
    out, results, ok = run_grid(tmp_path, feedback, monkeypatch)
    assert not ok
    assert len(feedback.steps) == 3  # no block after the cancel
    assert list(out.iterdir()) == []


def test_the_models_offered_are_the_modules(app):
    import orvalis

    from orvalis_processing import runtime

    assert runtime.MODELS == orvalis.MODELS
