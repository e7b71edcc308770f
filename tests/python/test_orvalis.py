"""The Python module against the program: the same numbers as the grid
command, the same report bytes as a batch, in memory, on Dask and on a
distributed cluster."""

import os
import pickle
import re
import subprocess
import sys
from pathlib import Path

import numpy as np
import pandas as pd
import pytest
import xarray as xr

import orvalis
import orvalis.xarray

CLI = os.environ["ORVALIS_CLI"]
EXAMPLES = Path(os.environ["ORVALIS_EXAMPLES"])


def read_dat(path):
    """An input data file as a site mapping (series not provided: None)."""
    lines = Path(path).read_text().replace("\r\n", "\n").split("\n")
    lat, lon, elev = (float(x) for x in lines[1].split())
    series = [[float(x) for x in line.split()] for line in lines[2:8]]
    flags = [float(x) for x in lines[8].split()]
    site = {"name": lines[0], "lat": lat, "lon": lon, "elev": elev, "mt": series[0]}
    provided = {"mxt": flags[0], "mnt": flags[0], "mpr": flags[1], "mr": flags[2], "mrh": flags[3]}
    for key, values in zip(("mxt", "mnt", "mpr", "mr", "mrh"), series[1:]):
        site[key] = None if provided[key] == 1 else values
    return site


def write_grid(path, rows=6, cols=8, float32=True):
    """A grid of normals in CMIP units with sea cells, as the grid command and
    xarray both read it."""
    rng = np.random.default_rng(7)
    lat = np.linspace(-62.5, 67.5, rows)
    lon = np.linspace(-170.0, 170.0, cols)
    month = np.arange(12)
    season = -np.cos((month + 0.5) * np.pi / 6)[:, None, None] * np.sign(lat)[None, :, None]
    mean = 27 - 0.006 * lat[None, :, None] ** 2 + 12 * season * np.abs(lat)[None, :, None] / 60
    mean = mean + rng.normal(0, 1, (12, rows, cols))
    pr = np.abs(rng.normal(60, 40, (12, rows, cols))) / (30.4 * 86400)
    rsds = 150 + 100 * np.cos(np.radians(lat))[None, :, None] + rng.normal(0, 10, (12, rows, cols))
    hurs = np.clip(rng.normal(70, 10, (12, rows, cols)), 5, 100)
    orog = np.abs(rng.normal(400, 500, (rows, cols)))
    sea = rng.random((rows, cols)) < 0.3
    dtype = np.float32 if float32 else np.float64

    def var(values, units, dims):
        values = np.array(values, dtype=dtype)
        values[..., sea] = np.nan
        return xr.DataArray(values, dims=dims, attrs={"units": units})

    ds = xr.Dataset(
        {
            "tas": var(mean + 273.15, "K", ("time", "lat", "lon")),
            "txx": var(mean + 273.15 + 9, "K", ("time", "lat", "lon")),
            "tnn": var(mean + 273.15 - 10, "K", ("time", "lat", "lon")),
            "pr": var(pr, "kg m-2 s-1", ("time", "lat", "lon")),
            "rsds": var(rsds, "W m-2", ("time", "lat", "lon")),
            "hurs": var(hurs, "%", ("time", "lat", "lon")),
            "orog": var(orog, "m", ("lat", "lon")),
        },
        coords={"lat": ("lat", lat, {"units": "degrees_north"}), "lon": ("lon", lon, {"units": "degrees_east"})},
    )
    encoding = {v: {"_FillValue": dtype(1e20)} for v in ds.data_vars}
    ds.to_netcdf(path, encoding=encoding)
    return path


def grid_command(tmp_path, grid, *options):
    out = tmp_path / "grid-out.nc"
    subprocess.run([CLI, "grid", str(grid), "-o", str(out), "-j", "2", *options], check=True, capture_output=True)
    return xr.open_dataset(out)


def assert_same_as_grid(result, expected, models=None):
    """Every variable what xarray reads from the grid command's file: the same
    values, dtypes and attributes, and stored alike."""
    assert set(result.data_vars) == set(expected.data_vars)
    for f in orvalis.fields(models):
        name = f["name"]
        xr.testing.assert_identical(result[name], expected[name])
        assert result[name].dtype == expected[name].dtype, name
        for key in ("dtype", "_FillValue"):
            assert result[name].encoding[key] == expected[name].encoding[key], (name, key)
    # Not a map of fill values: the first class variable classifies the land.
    first_class = next(f["name"] for f in orvalis.fields(models) if f["kind"] == "class")
    assert (result[first_class].values > 0).sum() > 10


def test_classify_written_is_the_grid_commands_file(tmp_path, grid):
    expected = grid_command(tmp_path, grid)
    with xr.open_dataset(grid) as ds:
        written = tmp_path / "classify.nc"
        orvalis.xarray.classify(ds, models="koeppen,koeppen-geiger").to_netcdf(written)
    raw = xr.open_dataset(written, mask_and_scale=False)
    want = xr.open_dataset(tmp_path / "grid-out.nc", mask_and_scale=False)
    for name in ("koeppen_modified", "koeppen_geiger", "mean_temperature"):
        assert raw[name].dtype == want[name].dtype, name
        np.testing.assert_array_equal(raw[name].values, want[name].values, err_msg=name)
    assert expected["koeppen_geiger"].dtype == np.float32


def test_classify_of_the_models_asked_for_equals_the_grid_command(tmp_path, grid):
    expected = grid_command(tmp_path, grid, "--models", "koeppen-geiger,koeppen-geiger-beck2018,holdridge")
    with xr.open_dataset(grid) as ds:
        result = orvalis.xarray.classify(ds, models="koeppen-geiger,koeppen-geiger-beck2018,holdridge")
    assert_same_as_grid(result, expected, ["koeppen-geiger", "koeppen-geiger-beck2018", "holdridge"])
    # Beck et al.'s codes: 1 is Af, 30 is EF.
    assert orvalis.CLASSES["koeppen_geiger"][0] == "Af" and orvalis.CLASSES["koeppen_geiger"][29] == "EF"
    assert "thornthwaite_pet" not in result and "koeppen_modified" not in result


def test_compute_of_the_models_asked_for():
    site = read_dat(EXAMPLES / "vienna.dat")
    args = (site["lat"], site["lon"], site["elev"], np.array(site["mt"]))
    out = orvalis.compute(*args, mpr=np.array(site["mpr"]), models=["koeppen-geiger"])
    assert set(out) == {f["name"] for f in orvalis.fields("koeppen-geiger")}
    assert orvalis.CLASSES["koeppen_geiger"][int(out["koeppen_geiger"]) - 1] == "Dfb"
    assert "koeppen_geiger" in orvalis.compute(*args)  # by default
    assert "koeppen_geiger_beck2018" not in orvalis.compute(*args)
    with pytest.raises(ValueError, match='unknown model "koppen"'):
        orvalis.compute(*args, models="koppen")
    # The margins: the change they name changes the class, and is the smallest.
    margins = orvalis.compute(*args, mpr=np.array(site["mpr"]), models="koeppen-geiger", margins=True)
    dt = float(margins["koeppen_geiger_margin_temperature"])
    assert 0 < abs(dt) <= 10

    def kg(shift):
        out = orvalis.compute(*args[:3], args[3] + shift, mpr=np.array(site["mpr"]), models="koeppen-geiger")
        return int(out["koeppen_geiger"])

    assert kg(dt) != kg(0) and kg(dt - np.sign(dt) * 0.01) == kg(0)


@pytest.fixture
def grid(tmp_path):
    return write_grid(tmp_path / "in.nc")


def test_a_model_that_lacks_a_series_is_told_as_the_grid_command_tells_it(tmp_path, grid):
    """Named in models, an entry without its series stops the call with the
    command line's words; otherwise a warning, and the output records it.
    No map is left empty without a word."""
    without = tmp_path / "without.nc"
    with xr.open_dataset(grid) as ds:
        ds.drop_vars(["txx", "tnn"]).to_netcdf(without)
    with xr.open_dataset(without) as ds:
        with pytest.raises(ValueError) as raised:
            orvalis.xarray.classify(ds, models="holdridge")
        with pytest.warns(UserWarning) as warned:
            result = orvalis.xarray.classify(ds)
    message = str(raised.value)
    assert message == cli_error(["grid", str(without), "-o", str(tmp_path / "no.nc"), "--models", "holdridge"])
    assert "Holdridge: no absolute maximum temperature" in message
    # A delta of a series the grid lacks is refused, as by the grid command.
    with xr.open_dataset(without) as ds:
        with pytest.raises(ValueError, match=re.escape("delta rsds=*0.8: the grid holds no solar radiation (rsds) to move")):
            orvalis.xarray.classify(ds.drop_vars("rsds"), delta={"rsds": 0.8})
    run = subprocess.run([CLI, "grid", str(grid), "-o", str(tmp_path / "no.nc"), "--var", "rsds=none", "--delta",
                          "rsds=*0.8"], capture_output=True, text=True)
    assert run.returncode != 0 and "the grid holds no solar radiation (rsds) to move" in run.stderr
    texts = [str(w.message) for w in warned]
    assert any("Holdridge" in t and "its maps hold no values" in t for t in texts)
    assert any("Woodward" in t for t in texts)
    assert "Holdridge" in result.attrs["models_not_run"]
    assert np.isnan(result["holdridge_life_zone"].values).all()


def test_statistics_without_their_series_say_so_as_the_grid_command_does(tmp_path, grid):
    without = tmp_path / "without.nc"
    with xr.open_dataset(grid) as ds:
        ds.drop_vars(["txx", "tnn", "rsds"]).to_netcdf(without)
    expected = grid_command(tmp_path, without, "--models", "koeppen-geiger")
    with xr.open_dataset(without) as ds:
        result = orvalis.xarray.classify(ds, models="koeppen-geiger")
    assert_same_as_grid(result, expected, ["koeppen-geiger"])
    assert result["absolute_minimum_temperature"].attrs["comment"] == \
        "no values: the grid holds no absolute minimum temperature (tnn)"
    assert result["mean_radiation"].attrs["comment"].startswith("estimated for clear skies")
    assert np.isfinite(result["mean_radiation"].values).any()
    assert "comment" not in result["mean_relative_humidity"].attrs


def test_classify_equals_the_grid_command(tmp_path, grid):
    expected = grid_command(tmp_path, grid)
    with xr.open_dataset(grid) as ds:
        assert_same_as_grid(orvalis.xarray.classify(ds), expected)


def test_classify_on_dask_chunks_equals_the_grid_command(tmp_path, grid):
    expected = grid_command(tmp_path, grid)
    with xr.open_dataset(grid, chunks={"lat": 2, "lon": 3}) as ds:
        result = orvalis.xarray.classify(ds)
        # One task per chunk: the graph grows with the chunks, not the cells.
        assert result["koeppen_modified"].data.npartitions == 3 * 3
        assert_same_as_grid(result.compute(), expected)


def test_classify_on_a_distributed_cluster_equals_the_grid_command(tmp_path, grid):
    distributed = pytest.importorskip("distributed")
    expected = grid_command(tmp_path, grid)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        with xr.open_dataset(grid, chunks={"lat": 3}) as ds:
            result = orvalis.xarray.classify(ds).compute()
        # Both workers ran blocks.
        assert len(client.scheduler_info()["workers"]) == 2
    assert_same_as_grid(result, expected)


def test_a_single_row_or_column_stays_a_grid(grid):
    with xr.open_dataset(grid) as ds:
        whole = orvalis.xarray.classify(ds)
        for part in ({"lat": [2]}, {"lon": [5]}):
            result = orvalis.xarray.classify(ds.isel(part))
            assert result["koeppen_modified"].dims == ("lat", "lon")
            xr.testing.assert_identical(result["koeppen_modified"], whole["koeppen_modified"].isel(part))


def test_the_month_axis_must_be_one_chunk(grid):
    with xr.open_dataset(grid, chunks={"time": 6}) as ds:
        with pytest.raises(ValueError, match="must be one chunk"):
            orvalis.xarray.classify(ds)


def test_a_monthly_series_is_not_a_climatology(grid):
    with xr.open_dataset(grid) as ds:
        long = xr.concat([ds, ds], dim="time")
        with pytest.raises(ValueError, match="ymonmean"):
            orvalis.xarray.classify(long)


def test_unknown_units_name_the_variable(grid):
    with xr.open_dataset(grid) as ds:
        ds["pr"].attrs["units"] = "inches"
        with pytest.raises(ValueError, match='variable pr has units "inches"'):
            orvalis.xarray.classify(ds)


def test_compute_keeps_the_shape_and_marks_no_sites():
    vienna = read_dat(EXAMPLES / "vienna.dat")
    mt = np.tile(np.array(vienna["mt"]), (2, 3, 1))
    mpr = np.tile(np.array(vienna["mpr"]), (2, 3, 1))
    mt[1, 2, 4] = np.nan
    out = orvalis.compute(np.full((2, 3), vienna["lat"]), vienna["lon"], vienna["elev"], mt, mpr=mpr)
    k = out["koeppen_modified"]
    assert k.shape == (2, 3) and k.dtype == np.uint8
    assert orvalis.CLASSES["koeppen_modified"][k[0, 0] - 1] == "Cfb"
    assert k[1, 2] == 0 and np.isnan(out["thornthwaite_pet"][1, 2])
    assert (k[:, :2] == k[0, 0]).all()
    # Series not given: their fields have no value.
    assert np.isnan(out["mean_relative_humidity"]).all()


def test_compute_refuses_what_no_climate_holds():
    with pytest.raises(ValueError, match="lies outside -100 to 100"):
        orvalis.compute([10.0], 0.0, 0.0, np.full((1, 12), 150.0))
    with pytest.raises(ValueError, match=r"shape \(2, 12\)"):
        orvalis.compute([10.0], 0.0, 0.0, np.zeros((2, 12)))


def test_values_no_climate_holds_are_named_with_the_site_and_the_range():
    vienna = read_dat(EXAMPLES / "vienna.dat")
    mt = np.tile(np.array(vienna["mt"]), (3, 1))
    mpr = np.tile(np.array(vienna["mpr"]), (3, 1))
    mpr[2, 6] = -4.0
    mt[1, 2] = 120.0
    # The first site in order that fails, and in it the series before the site values.
    with pytest.raises(ValueError, match=r"^tas of site 1, month 3: the mean temperature 120 degrees C lies outside "
                                         r"-100 to 100 degrees C \(mark sites without data with NaN\)$"):
        orvalis.compute([10.0, 95.0, 10.0], 0.0, 0.0, mt, mpr=mpr)
    with pytest.raises(ValueError, match=r"^lat of site 1: 95 lies outside -90 to 90$"):
        orvalis.compute([10.0, 95.0, 10.0], 0.0, 0.0, np.tile(np.array(vienna["mt"]), (3, 1)))
    # Units are converted before the check: 10 km is no elevation on Earth.
    with pytest.raises(ValueError, match=r"^elev of site 0: 10000 lies outside -500 to 9000$"):
        orvalis.compute([10.0], 0.0, 10.0, mt[:1], units={"elev": "km"})
    # A site with a NaN is no site, whatever else it holds.
    out = orvalis.compute([10.0, np.nan], 0.0, 0.0, np.array([vienna["mt"], [150.0] * 12]),
                          mpr=np.array([vienna["mpr"]] * 2))
    assert out["koeppen_modified"][1] == 0 and out["koeppen_modified"][0] > 0

    site = dict(vienna, cloud=0.5)
    with pytest.raises(ValueError, match=r"^month 7: the precipitation -4 is out of range: it must lie between 0 and "
                                         r"20000 mm \(-999.9 marks a missing value\)$"):
        orvalis.report(dict(site, mpr=list(mpr[2])))
    with pytest.raises(ValueError, match=r"^the cloudiness 1.5 is out of range: it must lie between 0 and 1 \(a "
                                         r"fraction of the sky\)$"):
        orvalis.report(dict(site, cloud=1.5))
    with pytest.raises(ValueError, match=r"the mean temperature \(mt\) is required"):
        orvalis.report(dict(site, mt=None))


@pytest.mark.parametrize("name", ["vienna", "summit", "capetown"])
def test_report_is_the_batch_report(tmp_path, name):
    dat = tmp_path / f"{name}.dat"
    dat.write_bytes((EXAMPLES / f"{name}.dat").read_bytes())
    (tmp_path / "one.ini").write_bytes(f"\\{name}.dat\r\n\\{name}.out\r\n\\{name}.png\r\n0.5\r\n".encode())
    subprocess.run([CLI, "batch", "one.ini", "--folder", str(tmp_path), "--no-images"], cwd=tmp_path, check=True,
                   capture_output=True)
    expected = (tmp_path / f"{name}.out").read_bytes()
    site = read_dat(dat)
    site["cloud"] = 0.5
    assert orvalis.report(site, source=f"{tmp_path}/{name}.dat").encode("utf-8", "surrogateescape") == expected


def test_the_functions_sent_to_workers_pickle():
    for f in (orvalis.xarray.classify_block, orvalis.xarray.transition_keys_block, orvalis.xarray.class_keys_block,
              orvalis.xarray.add_areas_block, orvalis.xarray.transition_map_block, orvalis.xarray.vote_block,
              orvalis.xarray.stats_block):
        assert pickle.loads(pickle.dumps(f)) is f


# A value that no climate holds, as a report request gives it and as an input
# data file holds it: (what, site key, month or None, value).
OUT_OF_RANGE = [
    ("mean temperature of January", "mt", 0, 150.0),
    ("precipitation of July", "mpr", 6, -5.0),
    ("relative humidity of March", "mrh", 2, 100.1),
    ("solar radiation of December", "mr", 11, 2000.1),
    ("latitude", "lat", None, 90.1),
    ("elevation", "elev", None, 9500.0),
]


def with_value(site, key, month, value):
    site = dict(site)
    if month is None:
        site[key] = value
    else:
        site[key] = list(site[key])
        site[key][month] = value
    return site


def dat_text(site):
    """The input data file of a site mapping whose series are all given."""
    lines = [site["name"], f"{site['lat']:8.1f}{site['lon']:8.1f}{site['elev']:7.0f}"]
    for key in ("mt", "mxt", "mnt", "mpr", "mr", "mrh"):
        lines.append("".join(f"{v:7.1f}" for v in site[key]))
    lines.append("      0      0      0      0")
    return "".join(line + "\r\n" for line in lines)


def cli_explanation(args, cwd):
    """Why the command line refuses a value: the "it must lie between ..."
    part of its one line on stderr."""
    run = subprocess.run([CLI, *args], cwd=cwd, capture_output=True, text=True)
    assert run.returncode != 0, run.stderr
    found = re.search(r"it must lie between .*", run.stderr)
    assert found, run.stderr
    return found.group(0).strip()


@pytest.mark.parametrize("what,key,month,value", OUT_OF_RANGE, ids=[c[0] for c in OUT_OF_RANGE])
def test_report_refuses_a_value_no_climate_holds(what, key, month, value):
    site = with_value(read_dat(EXAMPLES / "vienna.dat"), key, month, value)
    with pytest.raises(ValueError) as refused:
        orvalis.report(site)
    message = str(refused.value)
    assert f"{value:g}" in message
    assert what.split(" of ")[0] in message
    if month is not None:
        assert f"month {month + 1}:" in message


@pytest.mark.parametrize("what,key,month,value", OUT_OF_RANGE, ids=[c[0] for c in OUT_OF_RANGE])
def test_report_refuses_a_value_with_the_command_lines_explanation(tmp_path, what, key, month, value):
    site = with_value(read_dat(EXAMPLES / "vienna.dat"), key, month, value)
    (tmp_path / "bad.dat").write_bytes(dat_text(site).encode())
    explanation = cli_explanation(["run", "bad.dat", "-o", "bad.out"], tmp_path)
    with pytest.raises(ValueError) as refused:
        orvalis.report(site)
    assert explanation in str(refused.value)


def test_report_refuses_a_cloudiness_with_the_command_lines_explanation(tmp_path):
    (tmp_path / "vienna.dat").write_bytes((EXAMPLES / "vienna.dat").read_bytes())
    explanation = cli_explanation(["run", "vienna.dat", "-o", "vienna.out", "--cloud", "1.5"], tmp_path)
    site = read_dat(EXAMPLES / "vienna.dat")
    site["cloud"] = 1.5
    with pytest.raises(ValueError) as refused:
        orvalis.report(site)
    assert explanation in str(refused.value)


def cli_error(args, cwd=None):
    """The one line on stderr with which the command line refuses args, without
    its "orvalis-cli: error: " or the option's name."""
    run = subprocess.run([CLI, *args], cwd=cwd, capture_output=True, text=True)
    assert run.returncode != 0, run.stderr
    line = run.stderr.splitlines()[0]
    return re.sub(r"^(orvalis-cli: error: |--jobs: )", "", line)


# Numbers of threads that the command line's --jobs refuses, and the same as
# Python gives them (a float, an int beyond any machine word). Far more
# threads are tried in an interpreter of their own below.
BAD_JOBS = [("0", 0), ("1025", 1025), ("-1", -1), ("2.5", 2.5), ("1180591620717411303424", 2 ** 70)]


@pytest.mark.parametrize("text,jobs", BAD_JOBS, ids=[t for t, _ in BAD_JOBS])
def test_jobs_are_refused_as_the_command_line_refuses_them(tmp_path, text, jobs):
    (tmp_path / "vienna.dat").write_bytes((EXAMPLES / "vienna.dat").read_bytes())
    (tmp_path / "one.ini").write_bytes(b"\\vienna.dat\r\n\\vienna.out\r\n\\vienna.png\r\n0.5\r\n")
    expected = cli_error(["batch", "one.ini", "--folder", str(tmp_path), "--no-images", "-j", text], tmp_path)
    assert expected == f'"{text}" is not a number of threads: it must be a whole number from 1 to 1024'
    vienna = read_dat(EXAMPLES / "vienna.dat")
    with pytest.raises(ValueError) as refused:
        orvalis.compute([vienna["lat"]], 0.0, 0.0, np.array([vienna["mt"]]), jobs=jobs)
    assert str(refused.value) == "jobs: " + expected


def test_jobs_beyond_the_limit_raise_and_never_end_the_interpreter():
    # Many threads asked for ended the interpreter itself: a separate one
    # runs the call, and must raise and go on.
    code = ("import numpy as np, orvalis\n"
            "try:\n"
            "    orvalis.compute([10.0], 0.0, 0.0, np.full((1, 12), 10.0), jobs=65537)\n"
            "except ValueError as e:\n"
            "    print(e)\n")
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == 'jobs: "65537" is not a number of threads: it must be a whole number from 1 to 1024'
    # The bounds themselves are numbers of threads.
    for jobs in (1, 1024):
        out = orvalis.compute([10.0], 0.0, 0.0, np.full((1, 12), 10.0), jobs=jobs)
        assert out["koeppen_modified"][0] > 0


def test_classify_refuses_jobs_before_any_work(grid):
    with xr.open_dataset(grid, chunks={"lat": 3}) as ds:
        with pytest.raises(ValueError, match=r'^jobs: "0" is not a number of threads'):
            orvalis.xarray.classify(ds, jobs=0)


def _strings(ds, name, dtype):
    ds[name] = ds[name].astype(dtype)
    return ds


def _with_months(ds, name):
    ds[name] = ds[name].expand_dims(time=ds["time"].size if "time" in ds.dims else 12).transpose("time", ...)
    return ds


def _off_grid(ds, name):
    ds[name] = ds[name].isel(lon=0, drop=True)
    return ds


def _axis_value(ds, name, value):
    values = ds[name].values.copy()
    values[1] = value
    return ds.assign_coords({name: (name, values, ds[name].attrs)})


# Grids that the grid command refuses, each as a change of the test grid:
# classify must refuse the same Dataset read from the same file with the same
# message. (what, change, what the message says)
BAD_GRIDS = [
    ("a mean temperature of strings", lambda ds: _strings(ds, "tas", str),
     "variable tas (mean temperature) does not hold numbers"),
    ("a mean temperature of characters", lambda ds: _strings(ds, "tas", "S8"),
     "variable tas (mean temperature) does not hold numbers"),
    ("an elevation with months", lambda ds: _with_months(ds, "orog"),
     "variable orog (elevation) varies along time; it must be 2-D (lat and lon)"),
    ("a series off the grid", lambda ds: _off_grid(ds, "pr"),
     "variable pr (precipitation) does not lie on the grid of lat and lon"),
    ("no mean temperature", lambda ds: ds.drop_vars("tas"),
     "the mean temperature is required but there is no variable tas (name another with --var tas=NAME)"),
    ("a maximum without a minimum", lambda ds: ds.drop_vars("tnn"),
     "the absolute monthly maximum and minimum temperatures (txx, tnn) are given together or not at all"),
    ("a latitude of NaN", lambda ds: _axis_value(ds, "lat", np.nan),
     "the coordinate lat holds nan, outside -90 to 90 degrees"),
    ("a longitude of inf", lambda ds: _axis_value(ds, "lon", np.inf),
     "the coordinate lon holds inf, outside -180 to 360 degrees"),
    ("no longitude", lambda ds: ds.rename(lon="x").assign_coords(x=("x", ds["lon"].values)),
     "no longitude coordinate: the grid needs 1-D coordinates lat and lon"),
    ("units of no temperature", lambda ds: ds.assign(tas=ds["tas"].assign_attrs(units="kg")),
     'variable tas has units "kg", which are not a temperature unit'),
]


@pytest.mark.parametrize("what,change,says", BAD_GRIDS, ids=[w for w, _, _ in BAD_GRIDS])
def test_classify_refuses_a_grid_as_the_grid_command_does(tmp_path, what, change, says):
    with xr.open_dataset(write_grid(tmp_path / "base.nc")) as base:
        bad = change(base.load())
    for v in bad.variables.values():
        v.encoding = {}
    path = tmp_path / "bad.nc"
    bad.to_netcdf(path)
    expected = cli_error(["grid", str(path), "-o", str(tmp_path / "out.nc")])
    assert expected.startswith(f"{path}: {says}")
    with xr.open_dataset(path) as ds:
        with pytest.raises(ValueError) as refused:
            orvalis.xarray.classify(ds)
    # Only the way to name another variable is Python's own.
    assert str(refused.value).replace("classify(ds, tas=NAME)", "--var tas=NAME") == expected


def test_a_series_without_dates_is_refused_by_both(tmp_path):
    """The grid command reduces a dated series to normals and refuses one it
    cannot date; classify takes normals alone and says so."""
    with xr.open_dataset(write_grid(tmp_path / "base.nc")) as base:
        bad = xr.concat([base.load(), base.load()], dim="time", data_vars="minimal")
    for v in bad.variables.values():
        v.encoding = {}
    path = tmp_path / "bad.nc"
    bad.to_netcdf(path)
    expected = cli_error(["grid", str(path), "-o", str(tmp_path / "out.nc")])
    assert expected.startswith(f"{path}: variable tas (mean temperature) has 24 steps along time")
    assert "units such as \"days since 1900-1-1\"" in expected
    with xr.open_dataset(path) as ds:
        with pytest.raises(ValueError, match="has 24 steps along time: a climatology has 12 monthly steps"):
            orvalis.xarray.classify(ds)


def test_a_series_of_missing_markers_is_refused_as_the_command_line_refuses_it(tmp_path):
    vienna = read_dat(EXAMPLES / "vienna.dat")
    site = dict(vienna, mt=[-999.9] * 12)
    (tmp_path / "nomt.dat").write_bytes(dat_text(site).encode())
    expected = cli_error(["run", "nomt.dat", "-o", "nomt.out"], tmp_path)
    assert expected == "nomt.dat: the mean temperature is the missing marker -999.9 in all twelve months; it is required"
    explanation = expected.split(": ", 1)[1]
    with pytest.raises(ValueError) as refused:
        orvalis.report(site)
    assert str(refused.value) == explanation
    with pytest.raises(ValueError) as refused:
        orvalis.compute([vienna["lat"]], 0.0, 0.0, np.array([site["mt"]]))
    assert str(refused.value) == f"tas of site 0: {explanation} (mark sites without data with NaN)"
    with pytest.raises(ValueError) as refused:
        orvalis.report(dict(vienna, mpr=[-999.9] * 12))
    assert str(refused.value) == ("the precipitation is the missing marker -999.9 in all twelve months; give it as "
                                  "not provided instead")


def test_report_takes_a_missing_month_as_the_program_does(tmp_path):
    site = read_dat(EXAMPLES / "vienna.dat")
    site["mpr"] = list(site["mpr"])
    site["mpr"][3] = -999.9
    site["cloud"] = 0.5
    (tmp_path / "gap.dat").write_bytes(dat_text(site).encode())
    (tmp_path / "one.ini").write_bytes(b"\\gap.dat\r\n\\gap.out\r\n\\gap.png\r\n0.5\r\n")
    subprocess.run([CLI, "batch", "one.ini", "--folder", str(tmp_path), "--no-images"], cwd=tmp_path, check=True,
                   capture_output=True)
    report = orvalis.report(site, source=f"{tmp_path}/gap.dat").encode("utf-8", "surrogateescape")
    assert report == (tmp_path / "gap.out").read_bytes()


def write_series(path, grid):
    """The normals of grid as a monthly series of two years in a noleap
    calendar, pr as a rate: a climatology as CMIP6 Amon publishes it."""
    with xr.open_dataset(grid, decode_cf=False) as ds:
        series = xr.concat([ds, ds], dim="time", data_vars="minimal")
        days = [365 * (t // 12) + 30 * (t % 12) + 15 for t in range(24)]
        series = series.assign_coords(
            time=("time", np.array(days, dtype=np.float64), {"units": "days since 2001-01-01", "calendar": "noleap"}))
        series.to_netcdf(path)
    return path


def test_open_climatology_reads_what_the_grid_command_reads(tmp_path, grid):
    # A series reduced to its normals over a period, and an elevation given
    # for every cell: the classes equal the grid command's on the same file.
    series = write_series(tmp_path / "series.nc", grid)
    expected = grid_command(tmp_path, series, "--period", "2001-2002", "--elev", "250",
                            "--models", "koeppen-geiger,holdridge")
    ds = orvalis.xarray.open_climatology(series, period="2001-2002", elev=250)
    assert ds.attrs["normals_period"] == "2001-2002"
    assert ds["tas"].dims == ("month", "lat", "lon") and ds["tas"].attrs["units"] == "degC"
    assert float(ds["orog"].max()) == 250.0 and np.isnan(ds["orog"].values).any()
    result = orvalis.xarray.classify(ds, models="koeppen-geiger,holdridge")
    for name in ("koeppen_geiger", "holdridge_life_zone", "mean_temperature", "annual_precipitation"):
        np.testing.assert_array_equal(result[name].values, expected[name].values, err_msg=name)
    assert (result["koeppen_geiger"].values > 0).sum() > 10


def test_open_climatology_refuses_as_the_grid_command_does(tmp_path, grid):
    with pytest.raises(ValueError, match="holds its 12 monthly normals already"):
        orvalis.xarray.open_climatology(grid, period="1981-2010")
    with pytest.raises(ValueError, match="an elevation must lie between -500 and 9000 m"):
        orvalis.xarray.open_climatology(grid, elev=20000)
    with pytest.raises(ValueError, match="not a period of years"):
        orvalis.xarray.open_climatology(grid, period="1981")


def test_open_climatology_reads_only_the_rows_asked_for(tmp_path, grid):
    # A value no climate holds in the last row: the rows above it are read
    # and classified as the grid command does, and the error comes, in the
    # command's words, only when that row is read.
    bad = tmp_path / "bad.nc"
    with xr.open_dataset(grid) as ds:
        ds = ds.load()
    land = int(np.flatnonzero(np.isfinite(ds["tas"].values[0, -1]))[0])
    ds["tas"].values[3, -1, land] = 400.0  # K: 127 degrees C
    ds.to_netcdf(bad, encoding={v: {"_FillValue": np.float32(1e20)} for v in ds.data_vars})
    normals = orvalis.xarray.open_climatology(bad)
    top = orvalis.xarray.classify(normals.isel(lat=slice(0, 5)), models="koeppen-geiger")
    expected = grid_command(tmp_path, grid, "--models", "koeppen-geiger").isel(lat=slice(0, 5))
    for name in ("koeppen_geiger", "mean_temperature"):
        np.testing.assert_array_equal(top[name].values, expected[name].values, err_msg=name)
    with pytest.raises(ValueError) as raised:
        normals["tas"].isel(lat=-1).values
    assert str(raised.value) == cli_error(["grid", str(bad), "-o", str(tmp_path / "no.nc")])
    # Any window of rows and columns, in any order, is the whole grid's.
    whole = orvalis.xarray.open_climatology(grid)
    tas, orog = whole["tas"].values, whole["orog"].values
    np.testing.assert_array_equal(whole["tas"][:, ::-2, 1:7].values, tas[:, ::-2, 1:7])
    np.testing.assert_array_equal(whole["tas"][4, 2].values, tas[4, 2])
    np.testing.assert_array_equal(whole["orog"][3:1:-1].values, orog[3:1:-1])
    assert whole["tas"][:, 3:3].shape == (12, 0, tas.shape[2])


# ---- What-if deltas ----

def test_classify_with_deltas_equals_the_grid_command_with_them(tmp_path, grid):
    expected = grid_command(tmp_path, grid, "--delta", "tas=+2", "--delta", "pr=*0.9", "--delta", "hurs=-5")
    plain = grid_command(tmp_path, grid)
    with xr.open_dataset(grid) as ds:
        result = orvalis.xarray.classify(ds, delta={"tas": 2, "pr": 0.9, "hurs": "-5"})
    assert_same_as_grid(result, expected)
    assert result.attrs["deltas"] == expected.attrs["deltas"] == "tas=+2; pr=*0.9; hurs=-5"
    # The deltas moved the climate: the mean temperature is 2 degrees higher.
    np.testing.assert_allclose(result["mean_temperature"], plain["mean_temperature"] + 2, atol=1e-4)


def test_compute_with_monthly_deltas_is_compute_of_the_moved_values():
    site = read_dat(EXAMPLES / "vienna.dat")
    args = (site["lat"], site["lon"], site["elev"])
    mt, mpr = np.array(site["mt"]), np.array(site["mpr"])
    shifts = np.linspace(0.5, 3.0, 12)
    factors = np.linspace(1.2, 0.6, 12)
    moved = orvalis.compute(*args, mt, mpr=mpr, delta={"tas": shifts, "pr": factors})
    by_hand = orvalis.compute(*args, mt + shifts, mpr=mpr * factors)
    assert set(moved) == set(by_hand)
    for k in moved:
        np.testing.assert_array_equal(moved[k], by_hand[k], err_msg=k)
    assert orvalis.deltas_text({"tas": 2, "pr": 0.9}) == "tas=+2; pr=*0.9"
    # A factor on radiation that the sites do not hold moves nothing, and says so.
    with pytest.warns(UserWarning, match="delta rsds did not move the sites, which hold no solar radiation"):
        unmoved = orvalis.compute(*args, mt, mpr=mpr, delta={"rsds": 0.5})
    np.testing.assert_array_equal(unmoved["mean_radiation"], orvalis.compute(*args, mt, mpr=mpr)["mean_radiation"])


@pytest.mark.parametrize("delta, says", [
    ({"pr": -0.5}, "a factor below 0"),
    ({"orog": 100}, '"orog" is no series a delta moves'),
    ({"tas": 95}, "site 0: the delta tas=+95 takes the mean temperature of month "),
    ({"tas": [1, 2]}, "give one value or twelve monthly values, not 2"),
    ({"tas": "dtas.nc"}, "a raster of deltas is read by orvalis-cli grid"),
])
def test_deltas_are_refused_as_the_command_line_refuses_them(delta, says):
    site = read_dat(EXAMPLES / "vienna.dat")
    with pytest.raises(ValueError, match=re.escape(says)):
        orvalis.compute(site["lat"], site["lon"], site["elev"], np.array(site["mt"]), mpr=np.array(site["mpr"]),
                        delta=delta)


# ---- How classes move: change, ensemble and areas against the commands ----

@pytest.fixture
def runs(tmp_path, grid):
    """Two runs of the grid command, the second 2 degrees warmer and a tenth
    drier, and a third 4 degrees warmer."""
    paths = []
    for name, deltas in (("cold", []), ("warm", ["--delta", "tas=+2", "--delta", "pr=*0.9"]),
                         ("hot", ["--delta", "tas=+4"])):
        out = tmp_path / f"{name}.nc"
        subprocess.run([CLI, "grid", str(grid), "-o", str(out), "-j", "2", *deltas], check=True, capture_output=True)
        paths.append(out)
    return paths


def read_csv(path):
    import pandas as pd
    return pd.read_csv(path, keep_default_na=False, dtype=str)


def assert_table_is_the_csv(got, path):
    """A table as the command writes it: every field as its text (areas to
    three decimals, shares to six), the rows in its order."""
    want = read_csv(path)
    assert list(got.columns) == list(want.columns)
    text = {"area_km2": "{:.3f}", "share": "{:.6f}"}
    for column in want.columns:
        shown = [text.get(column, "{}").format(x) for x in got[column]]
        assert shown == list(want[column]), (path.name, column)


def opened(path, chunks):
    """A grid output in memory, or on Dask in blocks of two rows and three
    columns."""
    return xr.open_dataset(path, chunks={"lat": 2, "lon": 3} if chunks else None)


def is_lazy(ds):
    import dask
    return all(dask.is_dask_collection(v.data) for v in ds.data_vars.values())


ON = [False, True]
ON_IDS = ["numpy", "dask"]


@pytest.mark.parametrize("chunks", ON, ids=ON_IDS)
def test_change_equals_orvalis_cli_change(tmp_path, runs, chunks):
    cold, warm, _ = runs
    subprocess.run([CLI, "change", str(cold), str(warm), "-o", str(tmp_path / "change")], check=True,
                   capture_output=True)
    with opened(cold, chunks) as before, opened(warm, chunks) as after:
        table, maps = orvalis.xarray.change(before, after)
        # The table needs the whole grid; the maps are left to compute.
        assert is_lazy(maps) == chunks
        maps = maps.compute()
    written = xr.open_dataset(tmp_path / "change" / "change.nc")
    assert set(maps.data_vars) == set(written.data_vars)
    for name in written.data_vars:
        np.testing.assert_array_equal(maps[name].values, written[name].values, err_msg=name)
        assert maps[name].attrs["flag_meanings"] == written[name].attrs["flag_meanings"], name
    for variable in table["variable"].unique():
        got = table[table["variable"] == variable].reset_index(drop=True)
        assert_table_is_the_csv(got, tmp_path / "change" / f"{variable}_transitions.csv")
    assert (table["from"] != table["to"]).sum() > 0  # two degrees move some classes
    # Blocks or not, the areas add up alike to the last bit.
    with opened(cold, not chunks) as before, opened(warm, not chunks) as after:
        other, _ = orvalis.xarray.change(before, after)
    pd.testing.assert_frame_equal(table, other, check_exact=True)


@pytest.mark.parametrize("chunks", ON, ids=ON_IDS)
def test_ensemble_equals_orvalis_cli_ensemble(tmp_path, runs, chunks):
    out = tmp_path / "ensemble.nc"
    subprocess.run([CLI, "ensemble", *map(str, runs), "-o", str(out)], check=True, capture_output=True)
    members = [opened(p, chunks) for p in runs]
    result = orvalis.xarray.ensemble(members)
    assert is_lazy(result) == chunks
    if chunks:
        # A task per block: the graph follows the chunks, not the cells.
        assert result["koeppen_geiger"].data.npartitions == 3 * 3
    result = result.compute()
    written = xr.open_dataset(out)
    assert set(result.data_vars) == set(written.data_vars)
    for name in written.data_vars:
        np.testing.assert_array_equal(result[name].values.astype(np.float64), written[name].values.astype(np.float64),
                                      err_msg=name)
    # Three members that disagree somewhere: an agreement below one.
    assert np.nanmin(result["koeppen_geiger_agreement"].values) < 1


def test_ensemble_along_a_member_dimension_equals_the_list(runs):
    with xr.open_mfdataset(runs, combine="nested", concat_dim="member", chunks={"lat": 3}) as stacked:
        # open_mfdataset gives each file its own chunk along member.
        with pytest.raises(ValueError, match="member axis member of .* must be one chunk"):
            orvalis.xarray.ensemble(stacked, dim="member")
        along = orvalis.xarray.ensemble(stacked.chunk({"member": -1}), dim="member")
        assert is_lazy(along)
        along = along.compute()
    listed = orvalis.xarray.ensemble([xr.open_dataset(p) for p in runs])
    xr.testing.assert_identical(along, listed)
    with xr.open_dataset(runs[0]) as one:
        with pytest.raises(ValueError, match="dim="):
            orvalis.xarray.ensemble(one)


@pytest.mark.parametrize("chunks", ON, ids=ON_IDS)
def test_areas_equal_grid_areas(tmp_path, grid, chunks):
    out = tmp_path / "out.nc"
    subprocess.run([CLI, "grid", str(grid), "-o", str(out), "--areas", str(tmp_path / "areas.csv")], check=True,
                   capture_output=True)
    with opened(out, chunks) as ds:
        got = orvalis.xarray.areas(ds)
    assert_table_is_the_csv(got, tmp_path / "areas.csv")
    # The same from what classify returns, before it is written.
    with opened(grid, chunks) as ds:
        again = orvalis.xarray.areas(orvalis.xarray.classify(ds.chunk({"time": -1}) if chunks else ds))
    pd.testing.assert_frame_equal(again, got, check_exact=True)


def test_a_code_beyond_the_classes_is_refused(runs):
    with xr.open_dataset(runs[0]) as ds:
        bad = ds.load().copy(deep=True)
        bad["koeppen_geiger"][0, 0] = 99
        for call in (lambda: orvalis.xarray.areas(bad.chunk({"lat": 2})),
                     lambda: orvalis.xarray.change(ds, bad)):
            with pytest.raises(ValueError, match="koeppen_geiger: a code beyond its"):
                call()


def test_change_ensemble_and_areas_on_a_distributed_cluster(runs):
    distributed = pytest.importorskip("distributed")
    cold, warm, hot = runs
    in_memory = [xr.open_dataset(p) for p in runs]
    want_table, want_maps = orvalis.xarray.change(in_memory[0], in_memory[1])
    want_ensemble = orvalis.xarray.ensemble(in_memory)
    want_areas = orvalis.xarray.areas(in_memory[2])
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            distributed.Client(cluster):
        members = [opened(p, True) for p in runs]
        table, maps = orvalis.xarray.change(members[0], members[1])
        maps = maps.compute()
        combined = orvalis.xarray.ensemble(members).compute()
        areas = orvalis.xarray.areas(members[2])
    pd.testing.assert_frame_equal(table, want_table, check_exact=True)
    xr.testing.assert_identical(maps, want_maps)
    xr.testing.assert_identical(combined, want_ensemble)
    pd.testing.assert_frame_equal(areas, want_areas, check_exact=True)
