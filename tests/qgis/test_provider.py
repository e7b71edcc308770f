"""The QGIS Processing provider, run headless through qgis_process on small
climatologies and the example sites, against orvalis-cli grid, table,
change and ensemble: the same classes cell by cell, the same colour tables,
class names and legends, the same fields site by site."""

import csv
import os
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest
from osgeo import gdal, ogr

sys.path.insert(0, str(Path(__file__).parent))
import fixtures  # noqa: E402

gdal.UseExceptions()

CLI = os.environ["ORVALIS_CLI"]
QGIS_PROCESS = os.environ["QGIS_PROCESS"]
PLUGINS = os.environ["ORVALIS_QGIS_PLUGINS"]
EXAMPLES = Path(os.environ["ORVALIS_EXAMPLES"])


@pytest.fixture(scope="session")
def qgis_env(tmp_path_factory):
    """The environment of qgis_process: a home of its own (CI runs as root
    with no profile), the plugin folder, the plugin enabled."""
    home = tmp_path_factory.mktemp("home")
    runtime = home / "runtime"
    runtime.mkdir(mode=0o700)
    env = dict(os.environ, HOME=str(home), XDG_RUNTIME_DIR=str(runtime), QT_QPA_PLATFORM="offscreen",
               QGIS_PLUGINPATH=PLUGINS, LC_ALL="de_DE.UTF-8")
    subprocess.run([QGIS_PROCESS, "plugins", "enable", "orvalis_processing"], env=env, check=True,
                   capture_output=True)
    return env


def qgis_process(env, algorithm, check=True, **parameters):
    args = [QGIS_PROCESS, "run", f"orvalis:{algorithm}", "--"]
    for key, value in parameters.items():
        for v in value if isinstance(value, list) else [value]:
            args.append(f"{key}={v}")
    run = subprocess.run(args, env=env, capture_output=True, text=True)
    if check and run.returncode != 0:
        pytest.fail(f"qgis_process {algorithm} failed ({run.returncode}):\n{run.stdout}\n{run.stderr}")
    return run


def cli(*args, check=True):
    return subprocess.run([CLI, "-j", "2", *map(str, args)], capture_output=True, text=True, check=check)


@pytest.fixture(scope="session")
def inputs(tmp_path_factory):
    d = tmp_path_factory.mktemp("inputs")
    table = fixtures.write_site_table(d / "sites.csv", EXAMPLES)
    return {
        "normals": fixtures.write_netcdf(d / "normals.nc"),
        "warm1": fixtures.write_netcdf(d / "warm1.nc", warming=1.0),
        "warm2": fixtures.write_netcdf(d / "warm2.nc", warming=2.5),
        "tifs": fixtures.write_geotiffs(d / "tifs"),
        "table": table,
        "points": fixtures.write_site_points(d / "sites.gpkg", table),
    }


def assert_same_map(ours, theirs):
    """Two class GeoTIFFs alike: codes cell by cell, grid, nodata, colour
    table, class names and the legend beside them, byte for byte."""
    a, b = gdal.Open(str(ours)), gdal.Open(str(theirs))
    np.testing.assert_array_equal(a.ReadAsArray(), b.ReadAsArray(), err_msg=str(ours))
    assert a.ReadAsArray().dtype == b.ReadAsArray().dtype
    np.testing.assert_allclose(a.GetGeoTransform(), b.GetGeoTransform(), rtol=0, atol=1e-9)
    assert a.GetProjection() == b.GetProjection()
    ba, bb = a.GetRasterBand(1), b.GetRasterBand(1)
    assert ba.GetNoDataValue() == bb.GetNoDataValue() == 0
    assert ba.GetDescription() == bb.GetDescription()
    assert ba.GetCategoryNames() == bb.GetCategoryNames()
    ca, cb = ba.GetColorTable(), bb.GetColorTable()
    assert ca.GetCount() == cb.GetCount()
    assert [ca.GetColorEntry(k) for k in range(ca.GetCount())] == [cb.GetColorEntry(k) for k in range(cb.GetCount())]
    assert a.GetMetadata("IMAGE_STRUCTURE").get("LAYOUT") == "COG"
    assert ours.with_suffix(".csv").read_bytes() == theirs.with_suffix(".csv").read_bytes()


def assert_same_maps(ours, theirs):
    names = sorted(p.name for p in Path(theirs).glob("*.tif"))
    assert names and sorted(p.name for p in Path(ours).glob("*.tif")) == names
    for name in names:
        assert_same_map(Path(ours) / name, Path(theirs) / name)
    # Not maps of nodata alone: the Koeppen-Geiger classes cover the land.
    kg = gdal.Open(str(Path(ours) / "koeppen_geiger.tif")).ReadAsArray()
    assert len(np.unique(kg[kg > 0])) >= 5


def test_the_provider_lists_its_algorithms(qgis_env):
    listed = subprocess.run([QGIS_PROCESS, "list"], env=qgis_env, capture_output=True, text=True, check=True).stdout
    for name in ("classifygrid", "classifysites", "classchange", "ensembleagreement"):
        assert f"orvalis:{name}" in listed


@pytest.mark.parametrize("options, cli_options", [
    ({}, []),
    ({"MODELS": "6,7,1", "MARGINS": "true", "DELTAS": "tas=+2; pr=*0.9"},
     ["--models", "koeppen-geiger,koeppen-geiger-beck2018,holdridge", "--margins", "--delta", "tas=+2",
      "--delta", "pr=*0.9"]),
], ids=["every-model", "models-margins-deltas"])
def test_classify_grid_of_a_netcdf_file_equals_the_grid_command(tmp_path, qgis_env, inputs, options, cli_options):
    cli("grid", inputs["normals"], "-o", tmp_path / "cli.nc", "--geotiff", tmp_path / "cli", *cli_options)
    qgis_process(qgis_env, "classifygrid", CLIMATOLOGY=inputs["normals"], OUTPUT=tmp_path / "qgis", **options)
    assert_same_maps(tmp_path / "qgis", tmp_path / "cli")


def test_classify_grid_of_raster_layers_per_series_equals_the_grid_command(tmp_path, qgis_env, inputs):
    t = inputs["tifs"]
    cli("grid", t["tas"], *[a for k in ("tas", "txx", "tnn", "pr", "hurs") for a in ("--var", f"{k}={t[k]}")],
        "--var", f"orog={t['elev']}", "-o", tmp_path / "cli.nc", "--geotiff", tmp_path / "cli")
    qgis_process(qgis_env, "classifygrid", TAS=t["tas"], TXX=t["txx"], TNN=t["tnn"], PR=t["pr"], HURS=t["hurs"],
                 ELEVATION=t["elev"], OUTPUT=tmp_path / "qgis")
    assert_same_maps(tmp_path / "qgis", tmp_path / "cli")
    # The rows of the stack in its own order, north first: a cell in the west of the top row.
    assert gdal.Open(str(tmp_path / "qgis" / "koeppen_geiger.tif")).GetGeoTransform()[3] == fixtures.NORTH


def cli_error(*args):
    run = cli(*args, check=False)
    assert run.returncode != 0
    return run.stderr.strip().splitlines()[-1].removeprefix("orvalis-cli: error: ")


def module_error(call):
    import orvalis.xarray  # noqa: F401

    with pytest.raises(ValueError) as error:
        call(orvalis)
    return str(error.value)


@pytest.mark.parametrize("what", ["unknown-units", "delta-out-of-range", "bad-delta-key"])
def test_classify_grid_fails_with_the_modules_message(tmp_path, qgis_env, inputs, what):
    """The module's message, which for a value moved out of range names the
    file and cell as the grid command does; and no map is left."""
    import xarray as xr

    source = inputs["normals"]
    options = {}
    if what == "unknown-units":
        ds = xr.open_dataset(source)
        ds["pr"].attrs["units"] = "furlongs"
        source = tmp_path / "furlongs.nc"
        ds.to_netcdf(source)
        message = module_error(lambda m: m.xarray.open_climatology(str(source)))
        assert "furlongs" in message
    elif what == "delta-out-of-range":
        options = {"DELTAS": "tas=+90"}
        message = cli_error("grid", source, "-o", tmp_path / "cli.nc", "--delta", "tas=+90")
        assert message.startswith(f"{source}: at lat ")
    else:
        options = {"DELTAS": "snow=+1"}
        message = module_error(lambda m: m.deltas_text({"snow": "+1"}))
    run = qgis_process(qgis_env, "classifygrid", check=False, CLIMATOLOGY=source, OUTPUT=tmp_path / "qgis",
                       **options)
    assert run.returncode != 0
    assert f"ERROR:\t{message}" in run.stdout + run.stderr, (message, run.stdout, run.stderr)
    left = list((tmp_path / "qgis").iterdir()) if (tmp_path / "qgis").exists() else []
    assert not left


def read_results(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


@pytest.mark.parametrize("options, cli_options", [
    ({}, []),
    ({"MODELS": "6,2", "MARGINS": "true", "DELTAS": "tas=+1.5; pr=*1.2"},
     ["--models", "koeppen-geiger,koeppen", "--margins", "--delta", "tas=+1.5", "--delta", "pr=*1.2"]),
], ids=["every-model", "models-margins-deltas"])
def test_classify_sites_gives_the_fields_of_the_table_command(tmp_path, qgis_env, inputs, options, cli_options):
    cli("table", inputs["table"], "-o", tmp_path / "results.csv", *cli_options)
    expected = read_results(tmp_path / "results.csv")
    qgis_process(qgis_env, "classifysites", INPUT=inputs["points"], OUTPUT=tmp_path / "sites.gpkg", **options)
    ds = ogr.Open(str(tmp_path / "sites.gpkg"))
    layer = ds.GetLayer(0)
    got = [f for f in layer]
    assert len(got) == len(expected) == 8
    carried = set(read_results(inputs["table"])[0])
    fields = [k for k in expected[0] if k not in carried]
    assert "koeppen_geiger" in fields and len(fields) > 5
    for row, feature in zip(expected, got):
        assert feature.GetField("name") == row["name"]
        for name in fields:
            want, value = row[name], feature.GetField(name)
            where = (row["name"], name)
            if want == "":
                assert value is None, where
            elif layer.GetLayerDefn().GetFieldDefn(layer.GetLayerDefn().GetFieldIndex(name)).GetType() == \
                    ogr.OFTString:
                assert value == want, where
            else:
                # The module's numbers are single precision.
                assert value == float(np.float32(float(want))), where
    sea = got[-1]
    assert sea.GetField("name") == "Sea" and sea.GetField("koeppen_geiger") is None
    assert got[0].GetField("koeppen_geiger") == "BWh"  # Cairo


def test_classify_sites_names_the_feature_of_a_value_no_climate_holds(tmp_path, qgis_env, inputs):
    ds = ogr.GetDriverByName("GPKG").CopyDataSource(ogr.Open(str(inputs["points"])), str(tmp_path / "hot.gpkg"))
    layer = ds.GetLayer(0)
    feature = layer.GetFeature(3)
    feature.SetField("mt4", 150.0)
    layer.SetFeature(feature)
    ds = None
    run = qgis_process(qgis_env, "classifysites", check=False, INPUT=tmp_path / "hot.gpkg",
                       OUTPUT=tmp_path / "out.gpkg")
    assert run.returncode != 0
    out = run.stdout + run.stderr
    assert "feature 3" in out and "month 4" in out and "150" in out, out


@pytest.fixture(scope="session")
def runs(tmp_path_factory, inputs):
    """Three runs of the grid command with their GeoTIFFs: the normals and
    two warmer climates."""
    d = tmp_path_factory.mktemp("runs")
    out = {}
    for key in ("normals", "warm1", "warm2"):
        cli("grid", inputs[key], "-o", d / f"{key}.nc", "--models", "koeppen-geiger,holdridge",
            "--geotiff", d / key)
        out[key] = d / key
    return out


@pytest.mark.parametrize("variable", ["koeppen_geiger", "holdridge_life_zone"])
def test_class_change_equals_the_change_command(tmp_path, qgis_env, runs, variable):
    before, after = runs["normals"], runs["warm2"]
    cli("change", before.with_suffix(".nc"), after.with_suffix(".nc"), "-o", tmp_path / "cli", "--geotiff",
        "--var", variable)
    qgis_process(qgis_env, "classchange", BEFORE=before / f"{variable}.tif", AFTER=after / f"{variable}.tif",
                 OUTPUT=tmp_path / "qgis")
    table = f"{variable}_transitions.csv"
    assert (tmp_path / "qgis" / table).read_bytes() == (tmp_path / "cli" / table).read_bytes()
    assert len(read_results(tmp_path / "qgis" / table)) > 3
    assert_same_map(tmp_path / "qgis" / f"{variable}_transition.tif", tmp_path / "cli" / f"{variable}_transition.tif")


def test_ensemble_agreement_equals_the_ensemble_command(tmp_path, qgis_env, runs):
    members = [runs[k] for k in ("normals", "warm1", "warm2")]
    cli("ensemble", *[m.with_suffix(".nc") for m in members], "-o", tmp_path / "cli.nc", "--var", "koeppen_geiger",
        "--geotiff", tmp_path / "cli")
    qgis_process(qgis_env, "ensembleagreement", MEMBERS=[m / "koeppen_geiger.tif" for m in members],
                 OUTPUT=tmp_path / "qgis")
    for name in ("koeppen_geiger.tif", "koeppen_geiger_agreement_level.tif"):
        assert_same_map(tmp_path / "qgis" / name, tmp_path / "cli" / name)
    levels = gdal.Open(str(tmp_path / "qgis" / "koeppen_geiger_agreement_level.tif")).ReadAsArray()
    assert len(np.unique(levels[levels > 0])) >= 2


def test_class_change_refuses_maps_of_two_variables(tmp_path, qgis_env, runs):
    run = qgis_process(qgis_env, "classchange", check=False, BEFORE=runs["normals"] / "koeppen_geiger.tif",
                       AFTER=runs["warm1"] / "holdridge_life_zone.tif", OUTPUT=tmp_path / "qgis")
    assert run.returncode != 0
    assert "two variables: koeppen_geiger and holdridge_life_zone" in run.stdout + run.stderr
