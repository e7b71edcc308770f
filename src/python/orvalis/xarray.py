"""Gridded climatologies with xarray, in memory or on Dask.

``classify`` returns the same variables, values and CF attributes as
``orvalis-cli grid`` writes. On Dask-backed data it is one task per chunk,
through xarray.apply_ufunc(dask="parallelized"), so it runs unchanged on a
dask.distributed cluster; the function sent to the workers is the plain
module-level ``classify_block``. ``change``, ``ensemble`` and ``areas`` of
grid outputs work block by block alike: ensemble and the maps of change stay
lazy, the tables of change and areas are one pass over the blocks.
"""

import threading
import warnings

import numpy as np
import xarray as xr
from xarray.backends import BackendArray
from xarray.core import indexing as xr_indexing

import pandas as pd

from . import _DELTA_WHAT, __version__, _delta_texts, _model_list, _orvalis

#: The inputs, by the keys of orvalis-cli grid --var, in a site's order.
INPUTS = ("tas", "txx", "tnn", "pr", "rsds", "hurs", "orog", "clt")
_MONTHLY = INPUTS[:6]
#: The quantity of each input, as unit_conversion names it.
_QUANTITIES = dict(zip(INPUTS, ("temperature", "temperature", "temperature", "precipitation", "radiation",
                                "humidity", "elevation", "cloud")))
#: The fill value of number variables, the netCDF default for floats, as the
#: grid command writes it.
NUMBER_FILL = np.float32(9.969209968386869e36)


def _coordinate(ds, key, names, units, source):
    for name in list(ds.coords) + list(ds.data_vars):
        v = ds[name]
        if v.ndim == 1 and (str(name).lower() in names or str(v.attrs.get("units", "")).lower() in units):
            return name
    _orvalis.no_coordinate(source, key)


def _on_grid(a, keep):
    """a without its extra axes of one step (a height of 2 m, say), keeping
    the grid's and month's axes even where they have one step."""
    extra = [d for d in a.dims if d not in keep and a.sizes[d] == 1]
    return a.squeeze(extra, drop=True) if extra else a


def classify_block(lat, lon, elev, cloud, *series, present, units, jobs=None, models=None, margins=False,
                   deltas=()):
    """The models over one block of cells: every field as the last axis
    (class codes as numbers, 0 for none; numbers, NaN for none)."""
    shape = np.shape(elev)
    given = iter(series)
    full = [next(given) if p else None for p in present]
    site = [np.broadcast_to(np.asarray(a, dtype=np.float64), shape).reshape(-1) for a in (lat, lon, elev)]
    cloud = np.broadcast_to(np.asarray(cloud, dtype=np.float64), shape).reshape(-1)
    flat = [None if a is None else np.ascontiguousarray(a).reshape(-1) for a in full]
    classes, numbers = _orvalis.compute(*site, cloud, flat, list(units), jobs, models, margins, list(deltas))
    fields = _orvalis.fields(models, margins)
    out = np.empty((len(fields),) + (int(np.prod(shape, dtype=np.int64)),), dtype=np.float64)
    c = n = 0
    for i, f in enumerate(fields):
        if f["kind"] == "class":
            out[i] = classes[c]
            c += 1
        else:
            out[i] = numbers[n]
            n += 1
    return np.moveaxis(out, 0, -1).reshape(shape + (len(fields),))


def classify(ds, cloud=0.5, jobs=None, models=None, margins=False, delta=None, **names):
    """Maps of every model's classes and key numbers from a Dataset of
    monthly normals, with the variables and units of orvalis-cli grid (tas and
    orog required; txx, tnn, pr, rsds, hurs, clt optional), each renamable by
    keyword: classify(ds, tas="tmean"). The coordinates and variables are
    checked as the grid command checks them, with its messages (ValueError).

    Cells where any given variable is NaN (xarray decodes _FillValue and
    missing_value so) are no sites. The month axis (12 steps) must be one
    chunk of a Dask array. cloud: the cloudiness where ds has no clt. jobs:
    threads per block, from 1 to 1024 (default: every core for data in
    memory, one for Dask, whose workers run the blocks side by side).
    models: the entries to map, as orvalis.compute takes them (None: every
    entry but koeppen-geiger-beck2018). margins: also the margin of each
    class, as orvalis-cli grid --margins. delta: a what-if change of the
    climate, as orvalis.compute takes it (``{"tas": 2, "pr": 0.9}``), as
    orvalis-cli grid --delta with numbers; recorded in the attribute deltas.
    """
    unknown = set(names) - set(INPUTS)
    if unknown:
        raise ValueError(f"unknown inputs {sorted(unknown)}: use {', '.join(INPUTS)}")
    if jobs is not None:
        _orvalis.threads(jobs)
    models = _model_list(models)
    margins = bool(margins)
    deltas = _delta_texts(delta)
    deltas_text = _orvalis.deltas_text(deltas)
    fields = _orvalis.fields(models, margins)
    var = {k: names.get(k, k) for k in INPUTS}
    # The file the Dataset was opened from names it in messages, as the grid
    # command names its input.
    source = str(ds.encoding.get("source", "dataset"))
    lat_name = _coordinate(ds, "lat", ("lat", "latitude"), ("degrees_north", "degree_north"), source)
    lon_name = _coordinate(ds, "lon", ("lon", "longitude"), ("degrees_east", "degree_east"), source)
    for key, name in (("lat", lat_name), ("lon", lon_name)):
        _orvalis.check_axis(source, key, str(name), np.asarray(ds[name].values, dtype=np.float64).reshape(-1))
    lat_dim, lon_dim = ds[lat_name].dims[0], ds[lon_name].dims[0]

    def units_of(key):
        u = ds[var[key]].attrs.get("units")
        if u is None:
            u = ds[var[key]].encoding.get("units", "")
        return str(u)

    # Each input in the grid command's order: on the grid, of numbers, with
    # the months where a series needs them, in units of its quantity.
    month_of = {}
    for key in INPUTS:
        name = var[key]
        present = name in ds
        a = ds[name] if present else None
        dims = [(str(d), int(a.sizes[d]), d == lat_dim, d == lon_dim) for d in a.dims] if present else []
        roles = _orvalis.input_roles(source, key, str(name), present, present and a.dtype.kind in "biuf", dims,
                                     str(lat_name), str(lon_name), f"classify(ds, {key}=NAME)")
        if roles is None:
            continue
        month_of[key] = next((d for d, r in zip(a.dims, roles) if r == "time"), None)
        _orvalis.unit_conversion(_QUANTITIES[key], units_of(key), str(name), source)
    _orvalis.check_extremes(source, str(var["txx"]), str(var["tnn"]), "txx" in month_of, "tnn" in month_of)
    # A delta moves a series the grid holds, as the grid command's --delta.
    for text in deltas:
        key = text.split("=", 1)[0]
        if key in _DELTA_WHAT and key not in month_of:
            raise ValueError(f"{source}: delta {text}: the grid holds no {_DELTA_WHAT[key]} ({key}) to move")
    # An entry that lacks a series: named in models, the call stops, as the
    # grid command does; otherwise a warning, and its maps hold no values.
    used = {str(var[k]) for k in month_of}
    unused = [str(n) for n, v in ds.data_vars.items()
              if str(n) not in used and lat_dim in v.dims and lon_dim in v.dims]
    not_run = _orvalis.entries_not_run(source, list(month_of), {k: str(v) for k, v in var.items()}, models, unused)
    for text in not_run:
        warnings.warn(f"{source}: {text}", stacklevel=2)

    grid_dims = [lat_dim, lon_dim]
    present = [k in month_of for k in _MONTHLY]
    units = [units_of(k) if present[i] else None for i, k in enumerate(_MONTHLY)]
    units.append(units_of("orog"))
    series = []
    cores = []
    for key, p in zip(_MONTHLY, present):
        if not p:
            continue
        month = month_of[key]
        a = _on_grid(ds[var[key]], (lat_dim, lon_dim, month))
        if a.chunks is not None and len(a.chunks[a.get_axis_num(month)]) > 1:
            raise ValueError(f"the month axis {month} of {var[key]} must be one chunk: ds.chunk({{{month!r}: -1}})")
        series.append(a.transpose(*grid_dims, month))
        cores.append([month])
    orog = ds[var["orog"]]
    if "clt" in month_of:
        month = month_of["clt"]
        clt = _on_grid(ds[var["clt"]], (lat_dim, lon_dim, month))
        scale, offset, _ = _orvalis.unit_conversion("cloud", units_of("clt"), var["clt"], source)
        clt = clt * scale + offset
        if month is not None:
            clt = clt.mean(month, skipna=False)
        cloud_arg = clt
    else:
        cloud_arg = xr.full_like(_on_grid(orog, grid_dims), cloud, dtype=np.float64)
    units.append(None)
    lat2, lon2 = xr.broadcast(ds[lat_name], ds[lon_name])
    elev = _on_grid(orog, grid_dims).transpose(*grid_dims)
    if jobs is None and elev.chunks is not None:
        jobs = 1
    result = xr.apply_ufunc(
        classify_block, lat2.transpose(*grid_dims), lon2.transpose(*grid_dims), elev,
        cloud_arg.transpose(*grid_dims), *series,
        input_core_dims=[[], [], [], []] + cores,
        output_core_dims=[["field"]],
        dask="parallelized",
        output_dtypes=[np.float64],
        dask_gufunc_kwargs={"output_sizes": {"field": len(fields)}},
        kwargs={"present": present, "units": units, "jobs": jobs, "models": models, "margins": margins,
                "deltas": deltas},
    )
    out = xr.Dataset(coords={lat_name: ds[lat_name], lon_name: ds[lon_name]})
    comments = _orvalis.statistics_comments(list(month_of))
    for i, f in enumerate(fields):
        v = result.isel(field=i, drop=True)
        if f["kind"] == "class":
            # As xarray reads the grid command's file: the codes as float32
            # with NaN where there is no class, stored as bytes with fill 0.
            dtype = np.uint8 if len(f["classes"]) < 256 else np.uint16
            v = v.where(v != 0).astype(np.float32)
            v.attrs = {"long_name": f["long_name"], "flag_values": np.arange(1, len(f["classes"]) + 1, dtype=dtype),
                       "flag_meanings": " ".join(f["flag_meanings"])}
            v.encoding = {"_FillValue": dtype(0), "dtype": np.dtype(dtype)}
        else:
            v = v.astype(np.float32)
            v.attrs = {"long_name": f["long_name"], "units": f["units"]}
            if f["name"] in comments:
                v.attrs["comment"] = comments[f["name"]]
            v.encoding = {"_FillValue": NUMBER_FILL, "dtype": np.dtype(np.float32)}
        out[f["name"]] = v
    # The coordinates as the Dataset gives them, with their units.
    for name in (lat_name, lon_name):
        out.variables[name].attrs.update(ds[name].attrs)
    out.attrs = {"Conventions": "CF-1.8", "title": "Climate classes and vegetation types of ten models",
                 "source": f"Orvalis {__version__}"}
    if deltas_text:
        out.attrs["deltas"] = deltas_text
    if not_run:
        out.attrs["models_not_run"] = "; ".join(not_run)
    return out


# The units of the arrays open_climatology gives: the models' own.
_MODEL_UNITS = {"tas": "degC", "txx": "degC", "tnn": "degC", "pr": "mm/month", "rsds": "ly/day", "hurs": "%",
                "orog": "m", "clt": "1"}


def _period(period):
    if period is None:
        return None
    if isinstance(period, str):
        first, sep, last = period.partition("-")
        if not sep or not first.isdigit() or not last.isdigit():
            raise ValueError(f"{period!r} is not a period of years FIRST-LAST (e.g. 1981-2010)")
        return int(first), int(last)
    first, last = period
    return int(first), int(last)


class _WindowOfRows:
    """The rows of an opened climatology, read as they are asked for. The
    last window read is kept, so the variables of one block of rows (which
    one read gives together) are read once."""

    def __init__(self, reader):
        self._reader = reader
        self._lock = threading.Lock()
        self._window = (0, 0, {})

    def rows(self, key, r0, r1):
        """Rows [r0, r1) of input key, as (rows, cols[, 12])."""
        with self._lock:
            w0, w1, held = self._window
            if not (w0 <= r0 and r1 <= w1):
                held = self._reader.read(r0, r1 - r0)
                w0, w1 = r0, r1
                self._window = (w0, w1, held)
            return held[key][r0 - w0:r1 - w0]


class _ClimatologyArray(BackendArray):
    """One input of an opened climatology as xarray reads a variable lazily:
    (month, lat, lon) for a series, (lat, lon) for a map."""

    def __init__(self, window, key, rows, cols, monthly):
        self._window, self._key, self._monthly = window, key, monthly
        self.shape = (12, rows, cols) if monthly else (rows, cols)
        self.dtype = np.dtype(np.float64)

    def __getitem__(self, key):
        return xr_indexing.explicit_indexing_adapter(key, self.shape, xr_indexing.IndexingSupport.BASIC,
                                                     self._read)

    def _read(self, key):
        lat_at = 1 if self._monthly else 0
        rows = np.arange(self.shape[lat_at])[key[lat_at]]
        if rows.size == 0:  # no row: nothing to read, and no room for the grid
            empty = list(self.shape)
            empty[lat_at] = 0
            return np.zeros(empty, dtype=self.dtype)[key]
        lo = int(rows.min())
        values = self._window.rows(self._key, lo, int(rows.max()) + 1)
        if self._monthly:
            values = np.moveaxis(values, 2, 0)
        key = list(key)
        key[lat_at] = rows - lo  # one array among integers and slices: the axes keep their order
        return values[tuple(key)]


def open_climatology(*inputs, period=None, elev=None, cloud=0.5, source=None, extremes_from_means=False, **names):
    """A climatology read as orvalis-cli grid reads it, as a Dataset of
    monthly normals in the models' units that classify takes: a NetCDF file
    of normals or of a monthly series (reduced over period, "1981-2010" or
    (1981, 2010); default every complete year), or GeoTIFFs as published
    (a WorldClim 2.1 or CHELSA V2.1 folder or files; 12-band files named by
    keyword, pr="prec.tif"). Variables are named by keyword as --var names
    them (tas="tmp"); elev: a raster on the grid, or metres, as --elev;
    source: a preset as --source names it ("cru", ...; default: found from
    what the grid holds); extremes_from_means as --extremes-from-means.
    The files are opened and checked here; the values are read as they are
    asked for, the rows asked for at a time (8 bytes a value), so that a
    grid larger than memory can be classified a block of rows at a time
    (ds.isel(lat=slice(r0, r1))). A value that no climate holds raises when
    its rows are read. Errors are ValueError with the command's messages.
    """
    if not inputs:
        raise ValueError("open_climatology needs a file or folder")
    unknown = set(names) - set(INPUTS)
    if unknown:
        raise ValueError(f"unknown inputs {sorted(unknown)}: use {', '.join(INPUTS)}")
    reader = _orvalis.Climatology([str(i) for i in inputs], {k: str(v) for k, v in names.items()},
                                  _period(period), "" if elev is None else str(elev), float(cloud),
                                  "" if source is None else str(source), bool(extremes_from_means))
    coords = {}
    for latitude in (True, False):
        name, values, attrs = reader.axis(latitude)
        coords[name] = xr.Variable((name,), values, dict(attrs))
    (lat_name, lat), (lon_name, lon) = coords.items()
    window = _WindowOfRows(reader)
    ds = xr.Dataset(coords=coords)
    for key in reader.keys():
        monthly = key in INPUTS[:6]  # the monthly series
        dims = ("month", lat_name, lon_name) if monthly else (lat_name, lon_name)
        lazy = xr_indexing.LazilyIndexedArray(_ClimatologyArray(window, key, lat.size, lon.size, monthly))
        ds[key] = xr.Variable(dims, lazy, {"units": _MODEL_UNITS[key]})
    if any(ds[k].ndim == 3 for k in ds.data_vars):
        ds = ds.assign_coords(month=np.arange(1, 13))
    ds.attrs = {"source": reader.path}
    if reader.normals_period:
        ds.attrs["normals_period"] = reader.normals_period
    if reader.unused:
        ds.attrs["variables_not_used"] = "; ".join(reader.unused)
    ds.encoding["source"] = reader.path
    return ds


# ---- How classes move: change, ensemble and areas of grid outputs ----
#
# Each works block by block through the same functions whether the maps are
# in memory or on Dask. The tables of change and areas need the whole grid:
# a tally of cells and km² per class or pair of classes is carried from one
# band of whole rows to the next down the grid, so that every area adds up
# cell by cell in the order the commands add it (the tables then agree to
# the last bit, and so do their orders among equal areas).

def _grid_of(ds):
    """The latitude and longitude coordinates of a grid output, as the
    change command finds them."""
    source = str(ds.encoding.get("source", "dataset"))
    lat = _coordinate(ds, "lat", ("lat", "latitude"), ("degrees_north", "degree_north"), source)
    lon = _coordinate(ds, "lon", ("lon", "longitude"), ("degrees_east", "degree_east"), source)
    return lat, lon


def _is_class(v):
    return "flag_meanings" in v.attrs and "flag_values" in v.attrs


def _on_map(v, member):
    """Whether v is a map (of each member, when they are along member)."""
    return v.ndim == 2 if member is None else v.ndim == 3 and member in v.dims


def _class_variables(ds, member=None):
    return [str(n) for n, v in ds.data_vars.items() if _is_class(v) and _on_map(v, member)]


def _number_variables(ds, member=None):
    return [str(n) for n, v in ds.data_vars.items()
            if not _is_class(v) and _on_map(v, member) and v.dtype.kind == "f" and "units" in v.attrs]


def _cell_areas(ds, lat, lon):
    """The row factors and column widths of the cells' areas, from the
    coordinates' CF bounds, else half way between neighbours, as the change
    command takes them."""
    def cells(name, latitude):
        bounds = ds[name].attrs.get("bounds")
        if bounds is not None and bounds in ds.variables:
            return np.asarray(ds[bounds].values, dtype=np.float64).reshape(-1, 2)
        return _orvalis.cell_bounds(np.asarray(ds[name].values, dtype=np.float64), latitude)
    return _orvalis.cell_area_factors(cells(lat, True), cells(lon, False))


def _same_grid(a, b, where):
    (alat, alon), (blat, blon) = _grid_of(a), _grid_of(b)
    for x, y in ((a[alat], b[blat]), (a[alon], b[blon])):
        if x.shape != y.shape or not np.allclose(x.values, y.values):
            raise ValueError(f"{where}: the grids differ ({x.name}: {x.size} against {y.size} values)")


def _words(v):
    return str(v.attrs["flag_meanings"]).split()


def _class_codes(values, classes=None, name=None):
    """The class codes of a block as whole numbers, 0 where it has none;
    with classes, checked to be codes of that many classes."""
    codes = np.nan_to_num(np.asarray(values, dtype=np.float64), nan=0.0).astype(np.int64)
    if classes is not None and codes.size and (codes.min() < 0 or codes.max() > classes):
        raise ValueError(f"{name}: a code beyond its {classes} classes")
    return codes


def transition_keys_block(before, after, classes, name):
    """The pair of classes of each cell of a block as one key,
    before * (classes + 1) + after; -1 where neither run has a class."""
    f, t = _class_codes(before, classes, name), _class_codes(after, classes, name)
    return np.where((f == 0) & (t == 0), -1, f * (classes + 1) + t)


def class_keys_block(codes, land=None, *, classes, name):
    """The class of each cell of a block as its key; 0 for land without a
    class (land: where land holds a value), -1 elsewhere without one."""
    c = _class_codes(codes, classes, name)
    on_land = np.zeros(c.shape, dtype=bool) if land is None else np.isfinite(np.asarray(land, dtype=np.float64))
    return np.where((c == 0) & ~on_land, -1, c)


def add_areas_block(keys, row_factor, col_width, counts, areas):
    """The tallies (cells, km²) after the cells of a band of whole rows."""
    return _orvalis.add_areas(np.asarray(keys), row_factor, col_width, counts, areas)


def _tally(keys, size, row_factor, col_width):
    """The cells and km² of each key in 0..size-1 over the grid, of keys on
    (lat, lon): arrays for keys in memory, a pair of dask Delayed for keys on
    Dask, the bands of rows added one after another from the top."""
    tallies = (np.zeros(size, dtype=np.uint64), np.zeros(size, dtype=np.float64))
    if keys.chunks is None:
        return add_areas_block(keys.values, row_factor, col_width, *tallies)
    import dask
    data = keys.data.rechunk({1: -1})
    row0 = 0
    for block, rows in zip(data.to_delayed()[:, 0], data.chunks[0]):
        tallies = dask.delayed(add_areas_block, nout=2, pure=True)(block, row_factor[row0:row0 + rows], col_width,
                                                                  *tallies)
        row0 += rows
    return tallies


def _gathered(tallies):
    """The tallies, computed together where they are on Dask, so that each
    block is read once for all of them."""
    if all(isinstance(t[0], np.ndarray) for t in tallies):
        return list(tallies)
    import dask
    return list(dask.compute(*tallies))


def _sequential_sum(values):
    # A running sum, as the commands total a table's rows.
    total = 0.0
    for v in values:
        total += float(v)
    return total


def transition_map_block(before, after, code_of, classes, name):
    """The transition code (0 none) and whether the class changed (255
    where either run has no class) of each cell of a block."""
    f, t = _class_codes(before, classes, name), _class_codes(after, classes, name)
    codes = code_of[f * (classes + 1) + t]
    changed = np.where((f == 0) | (t == 0), 255, f != t).astype(np.uint8)
    return codes, changed


def vote_block(codes):
    """The vote of the members (the last axis) over a block of class codes:
    the class, the agreement, how many have a class and the level."""
    shape, members = codes.shape[:-1], codes.shape[-1]
    c = np.moveaxis(np.nan_to_num(np.asarray(codes, dtype=np.float64), nan=0.0).astype(np.uint16), -1, 0)
    out = _orvalis.ensemble_vote(np.ascontiguousarray(c).reshape(members, -1))
    return tuple(x.reshape(shape) for x in out)


def stats_block(values):
    """The mean, least, greatest value and population standard deviation
    over the members (the last axis) of a block."""
    shape, members = values.shape[:-1], values.shape[-1]
    v = np.moveaxis(np.asarray(values, dtype=np.float32), -1, 0)
    out = _orvalis.ensemble_stats(np.ascontiguousarray(v).reshape(members, -1))
    return tuple(x.reshape(shape) for x in out)


# The agreement of an ensemble in levels, as orvalis-cli ensemble writes it.
_AGREEMENT_LEVELS = ["under_50_percent", "50_to_70_percent", "70_to_90_percent", "90_percent_or_more"]


def _class_map(values, name, long_name, meanings, flag_values=None):
    """A class map as xarray reads the grid command's: float32 codes, NaN
    where there is none."""
    flag_values = np.arange(1, len(meanings) + 1) if flag_values is None else np.asarray(flag_values)
    dtype = np.uint8 if flag_values.max(initial=0) < 255 else np.uint16
    fill = 255 if len(flag_values) and flag_values[0] == 0 else 0
    v = xr.DataArray(values)
    v = v.where(v != fill).astype(np.float32)
    v.attrs = {"long_name": long_name, "flag_values": flag_values.astype(dtype), "flag_meanings": " ".join(meanings)}
    return v


def change(before, after, variables=None):
    """How the classes of two grid outputs on one grid differ, as orvalis-cli
    change counts them: returns (table, maps). table: a pandas DataFrame of
    code, variable, from, to, cells, area_km2, share per transition of each
    class variable (its rows as VARIABLE_transitions.csv holds them, the
    largest area first, "" for no class; area on the sphere of the WGS 84
    authalic radius, share of the variable's total). maps: a Dataset of
    VARIABLE_transition (the code of each cell's transition) and
    VARIABLE_changed (0 unchanged, 1 changed, NaN where either run has no
    class), as change.nc. variables: only these; default every class
    variable both hold. On Dask the table is computed (one pass over the
    blocks) and the maps stay lazy (a second pass when they are computed)."""
    lat, lon = _grid_of(before)
    _same_grid(before, after, "change")
    common = [v for v in _class_variables(before) if v in _class_variables(after)]
    if variables is not None:
        variables = [str(v) for v in variables]
        missing = [v for v in variables if v not in common]
        if missing:
            raise ValueError(f"not a class variable of both runs: {', '.join(missing)}")
        common = variables
    if not common:
        raise ValueError("the runs have no class variable in common")
    row_factor, col_width = _cell_areas(before, lat, lon)
    # The maps as Variables: the two runs' coordinates may differ in their
    # last digits, and nothing is to be aligned by them.
    plan, tallies = [], []
    for name in common:
        words = _words(before[name])
        if words != _words(after[name]):
            raise ValueError(f"the classes of {name} differ (flag_meanings)")
        b, a = before[name].transpose(lat, lon).variable, after[name].transpose(lat, lon).variable
        n = len(words)
        keys = xr.apply_ufunc(transition_keys_block, b, a, kwargs={"classes": n, "name": name}, dask="parallelized",
                              output_dtypes=[np.int64])
        plan.append((name, words, b, a))
        tallies.append(_tally(keys, (n + 1) ** 2, row_factor, col_width))
    rows = []
    maps = xr.Dataset(coords={lat: before[lat], lon: before[lon]})
    for (name, words, b, a), (counts, areas_km2) in zip(plan, _gathered(tallies)):
        n = len(words)
        # Pairs in the order of their codes before, then after; a stable sort
        # by area keeps it among equal areas.
        pairs = np.flatnonzero(counts)
        pairs = pairs[np.argsort(-areas_km2[pairs], kind="stable")]
        if len(pairs) > 65535:
            raise ValueError(f"{name}: more than 65535 pairs of classes occur")
        f, t = np.divmod(pairs, n + 1)
        texts = _orvalis.class_names(name, words)
        total = _sequential_sum(areas_km2[pairs])
        for k, pair in enumerate(pairs):
            area = float(areas_km2[pair])
            rows.append({"code": k + 1, "variable": name, "from": texts[f[k] - 1] if f[k] else "",
                         "to": texts[t[k] - 1] if t[k] else "", "cells": int(counts[pair]), "area_km2": area,
                         "share": area / total if total > 0 else 0.0})
        code_of = np.zeros((n + 1) ** 2, dtype=np.uint16)
        code_of[pairs] = np.arange(1, len(pairs) + 1)
        codes, changed = xr.apply_ufunc(
            transition_map_block, b, a, kwargs={"code_of": code_of, "classes": n, "name": name},
            output_core_dims=[[], []], dask="parallelized", output_dtypes=[np.uint16, np.uint8])
        side = lambda c: words[c - 1] if c else "no_class"  # noqa: E731
        long_name = before[name].attrs.get("long_name", name)
        maps[f"{name}_transition"] = _class_map(codes, f"{name}_transition", f"Class before and after: {long_name}",
                                                [f"{side(f[k])}_to_{side(t[k])}" for k in range(len(pairs))])
        maps[f"{name}_changed"] = _class_map(changed, f"{name}_changed", f"Whether the class changed: {long_name}",
                                             ["unchanged", "changed"], [0, 1])
    table = pd.DataFrame(rows, columns=["code", "variable", "from", "to", "cells", "area_km2", "share"])
    maps.attrs = {"Conventions": "CF-1.8", "title": "Class transitions between two runs",
                  "source": f"Orvalis {__version__}"}
    return table, maps


def _members_of(members, dim):
    """The members as (members, count, dim, stack): the Dataset or the list,
    how many, the member dimension (None for a list) and stack(name, lat,
    lon), a variable's maps as a Variable on (member, lat, lon) with the
    member axis one chunk."""
    if dim is not None:
        if not isinstance(members, xr.Dataset):
            raise ValueError("dim= names the member dimension of one Dataset")
        ds, dim = members, str(dim)
        if dim not in ds.dims:
            raise ValueError(f"the Dataset has no dimension {dim}")

        def stack(name, lat, lon):
            v = ds[name].transpose(dim, lat, lon).variable
            if v.chunks is not None and len(v.chunks[0]) > 1:
                raise ValueError(f"the member axis {dim} of {name} must be one chunk: ds.chunk({{{dim!r}: -1}})")
            return v
        return ds, ds.sizes[dim], dim, stack
    if isinstance(members, xr.Dataset):
        raise ValueError("one Dataset holds an ensemble along a dimension: name it with dim=")
    members = list(members)
    if len(members) < 2:
        raise ValueError("an ensemble needs two members at least")
    for m in members[1:]:
        _same_grid(members[0], m, "ensemble")

    def stack(name, lat, lon):
        v = xr.Variable.concat([m[name].transpose(lat, lon).variable for m in members], "member")
        return v.chunk({"member": -1}) if v.chunks is not None else v
    return members, len(members), None, stack


def ensemble(members, variables=None, dim=None):
    """Grid outputs on one grid combined as orvalis-cli ensemble combines
    them: per class variable the class most members give (ties: the smallest
    code), VARIABLE_agreement (the share of the members with a class that
    give it), VARIABLE_agreement_level (that share in four levels: under
    50 %, 50 to 70 %, 70 to 90 %, 90 % or more) and VARIABLE_members (how
    many have a class); per number
    variable VARIABLE_mean, _min, _max and _std (population) over the
    members, NaN where none has a value. Returns a Dataset, lazy on Dask (a
    task per chunk). members: a list of Datasets, or one Dataset whose
    dimension dim holds the members (as xr.open_mfdataset(files,
    combine="nested", concat_dim="member") gives; that axis one chunk).
    variables: only these; default every variable all members hold."""
    members, count, dim, stack = _members_of(members, dim)
    if count < 2:
        raise ValueError("an ensemble needs two members at least")
    listed = [members] if dim is not None else members
    first = listed[0]
    lat, lon = _grid_of(first)
    classes = [v for v in _class_variables(first, dim) if all(v in _class_variables(m, dim) for m in listed)]
    numbers = [v for v in _number_variables(first, dim) if all(v in _number_variables(m, dim) for m in listed)]
    chosen = classes + numbers if variables is None else [str(v) for v in variables]
    core = [[dim or "member"]]
    out = xr.Dataset(coords={lat: first[lat], lon: first[lon]})
    for name in (v for v in _class_variables(first, dim) + _number_variables(first, dim) if v in chosen):
        what = first[name].attrs.get("long_name", name)
        if name in classes:
            words = _words(first[name])
            if any(_words(m[name]) != words for m in listed):
                raise ValueError(f"the classes of {name} differ (flag_meanings)")
            mode, agreement, members_with, level = xr.apply_ufunc(
                vote_block, stack(name, lat, lon), input_core_dims=core, output_core_dims=[[], [], [], []],
                dask="parallelized", output_dtypes=[np.uint16, np.float32, np.uint16, np.uint16])
            out[name] = _class_map(mode, name, f"{what} (most frequent among the members)", words)
            out[f"{name}_agreement"] = xr.DataArray(
                agreement, attrs={"long_name": f"Share of the members with a class that give it: {what}", "units": "1"})
            out[f"{name}_agreement_level"] = _class_map(
                level, f"{name}_agreement_level", f"Agreement of the members on the class, in levels: {what}",
                _AGREEMENT_LEVELS)
            out[f"{name}_members"] = xr.DataArray(members_with.astype(np.uint8),
                                                  attrs={"long_name": f"Members with a class: {what}"})
        elif name in numbers:
            units = first[name].attrs.get("units", "")
            labels = {"mean": "Mean over the members: ", "min": "Least over the members: ",
                      "max": "Greatest over the members: ",
                      "std": "Standard deviation (population) over the members: "}
            stats = xr.apply_ufunc(stats_block, stack(name, lat, lon), input_core_dims=core,
                                   output_core_dims=[[], [], [], []], dask="parallelized",
                                   output_dtypes=[np.float32] * 4)
            for stat, v in zip(("mean", "min", "max", "std"), stats):
                out[f"{name}_{stat}"] = xr.DataArray(v, attrs={"long_name": labels[stat] + what, "units": units})
    missing = [v for v in chosen if v not in classes and v not in numbers]
    if missing:
        raise ValueError(f"not a variable of every member: {', '.join(missing)}")
    out.attrs = {"Conventions": "CF-1.8", "title": "Ensemble of runs on one grid", "source": f"Orvalis {__version__}"}
    return out


def areas(ds):
    """The area of each class of every class variable of a grid output, as
    orvalis-cli grid --areas writes them: a pandas DataFrame of variable,
    class, cells, area_km2, share, a row per class that occurs (in code
    order), then a row with an empty class for land without a class (land:
    where mean_temperature holds a value). On Dask, one pass over the
    blocks."""
    lat, lon = _grid_of(ds)
    row_factor, col_width = _cell_areas(ds, lat, lon)
    land = [ds["mean_temperature"].transpose(lat, lon).variable] if "mean_temperature" in ds else []
    names = _class_variables(ds)
    tallies = []
    for name in names:
        n = len(_words(ds[name]))
        keys = xr.apply_ufunc(class_keys_block, ds[name].transpose(lat, lon).variable, *land,
                              kwargs={"classes": n, "name": name}, dask="parallelized", output_dtypes=[np.int64])
        tallies.append(_tally(keys, n + 1, row_factor, col_width))
    rows = []
    for name, (cells, area) in zip(names, _gathered(tallies)):
        texts = _orvalis.class_names(name, _words(ds[name]))
        total = _sequential_sum(area)
        order = [k for k in range(1, len(cells)) if cells[k]] + ([0] if cells[0] else [])
        for k in order:
            rows.append({"variable": name, "class": texts[k - 1] if k else "", "cells": int(cells[k]),
                         "area_km2": float(area[k]), "share": float(area[k]) / total if total > 0 else 0.0})
    return pd.DataFrame(rows, columns=["variable", "class", "cells", "area_km2", "share"])
