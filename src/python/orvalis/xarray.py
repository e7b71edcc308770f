"""Gridded climatologies with xarray, in memory or on Dask.

``classify`` returns the same variables, values and CF attributes as
``orvalis-cli grid`` writes. On Dask-backed data it is one task per chunk,
through xarray.apply_ufunc(dask="parallelized"), so it runs unchanged on a
dask.distributed cluster; the function sent to the workers is the plain
module-level ``classify_block``.
"""

import warnings

import numpy as np
import xarray as xr

import pandas as pd

from . import __version__, _delta_texts, _model_list, _orvalis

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
    The values are read whole into memory (8 bytes per value): for grids
    larger than memory, run orvalis-cli grid, which reads by blocks.
    Errors are ValueError with the command's messages.
    """
    if not inputs:
        raise ValueError("open_climatology needs a file or folder")
    unknown = set(names) - set(INPUTS)
    if unknown:
        raise ValueError(f"unknown inputs {sorted(unknown)}: use {', '.join(INPUTS)}")
    got = _orvalis.read_climatology([str(i) for i in inputs], {k: str(v) for k, v in names.items()},
                                    _period(period), "" if elev is None else str(elev), float(cloud),
                                    "" if source is None else str(source), bool(extremes_from_means))
    coords = {}
    for key in ("lat", "lon"):
        name, values, attrs = got[key]
        coords[name] = xr.Variable((name,), values, dict(attrs))
    lat_name, lon_name = got["lat"][0], got["lon"][0]
    ds = xr.Dataset(coords=coords)
    for key in INPUTS:
        if key not in got:
            continue
        a = got[key]
        dims = (lat_name, lon_name, "month") if a.ndim == 3 else (lat_name, lon_name)
        v = xr.DataArray(a, dims=dims, attrs={"units": _MODEL_UNITS[key]})
        ds[key] = v.transpose("month", lat_name, lon_name) if a.ndim == 3 else v
    if any(ds[k].ndim == 3 for k in ds.data_vars):
        ds = ds.assign_coords(month=np.arange(1, 13))
    ds.attrs = {"source": got["path"]}
    if got["normals_period"]:
        ds.attrs["normals_period"] = got["normals_period"]
    if got["unused"]:
        ds.attrs["variables_not_used"] = "; ".join(got["unused"])
    ds.encoding["source"] = got["path"]
    return ds


# ---- How classes move: change, ensemble and areas of grid outputs ----

def _grid_of(ds):
    """The latitude and longitude coordinates of a grid output, as the
    change command finds them."""
    source = str(ds.encoding.get("source", "dataset"))
    lat = _coordinate(ds, "lat", ("lat", "latitude"), ("degrees_north", "degree_north"), source)
    lon = _coordinate(ds, "lon", ("lon", "longitude"), ("degrees_east", "degree_east"), source)
    return lat, lon


def _is_class(v):
    return "flag_meanings" in v.attrs and "flag_values" in v.attrs


def _class_variables(ds):
    return [str(n) for n, v in ds.data_vars.items() if _is_class(v) and v.ndim == 2]


def _number_variables(ds):
    return [str(n) for n, v in ds.data_vars.items()
            if not _is_class(v) and v.ndim == 2 and v.dtype.kind == "f" and "units" in v.attrs]


def _cells(ds, name, latitude):
    """The edges of the cells of a coordinate: its CF bounds, else half way
    between neighbours, as the change command takes them."""
    bounds = ds[name].attrs.get("bounds")
    if bounds is not None and bounds in ds.variables:
        return np.asarray(ds[bounds].values, dtype=np.float64).reshape(-1, 2)
    return _orvalis.cell_bounds(np.asarray(ds[name].values, dtype=np.float64), latitude)


def _codes(ds, name, lat, lon):
    """The class codes of a variable on (lat, lon): 0 where it has none."""
    v = ds[name].transpose(lat, lon).values
    return np.nan_to_num(np.asarray(v, dtype=np.float64), nan=0.0).astype(np.uint16)


def _same_grid(a, b, where):
    (alat, alon), (blat, blon) = _grid_of(a), _grid_of(b)
    for x, y in ((a[alat], b[blat]), (a[alon], b[blon])):
        if x.shape != y.shape or not np.allclose(x.values, y.values):
            raise ValueError(f"{where}: the grids differ ({x.name}: {x.size} against {y.size} values)")


def _words(v):
    return str(v.attrs["flag_meanings"]).split()


# The agreement of an ensemble in levels, as orvalis-cli ensemble writes it.
_AGREEMENT_LEVELS = ["under_50_percent", "50_to_70_percent", "70_to_90_percent", "90_percent_or_more"]


def _class_map(values, name, long_name, meanings, flag_values=None):
    """A class map as xarray reads the grid command's: float32 codes, NaN
    where there is none."""
    flag_values = np.arange(1, len(meanings) + 1) if flag_values is None else np.asarray(flag_values)
    dtype = np.uint8 if flag_values.max(initial=0) < 255 else np.uint16
    v = values.where(values != (255 if flag_values[0] == 0 else 0)).astype(np.float32)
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
    variable both hold."""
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
    lat_cells, lon_cells = _cells(before, lat, True), _cells(before, lon, False)
    rows = []
    maps = xr.Dataset(coords={lat: before[lat], lon: before[lon]})
    for name in common:
        words = _words(before[name])
        if words != _words(after[name]):
            raise ValueError(f"the classes of {name} differ (flag_meanings)")
        texts = _orvalis.class_names(name, words)
        f, t, n, a, codes, changed = _orvalis.transitions(_codes(before, name, lat, lon), _codes(after, name, lat, lon),
                                                          lat_cells, lon_cells)
        total = float(a.sum())
        for k in range(len(f)):
            rows.append({"code": k + 1, "variable": name, "from": texts[f[k] - 1] if f[k] else "",
                         "to": texts[t[k] - 1] if t[k] else "", "cells": int(n[k]), "area_km2": float(a[k]),
                         "share": float(a[k]) / total if total > 0 else 0.0})
        side = lambda words_, c: words_[c - 1] if c else "no_class"  # noqa: E731
        long_name = before[name].attrs.get("long_name", name)
        maps[f"{name}_transition"] = _class_map(
            xr.DataArray(codes, dims=(lat, lon)), f"{name}_transition", f"Class before and after: {long_name}",
            [f"{side(words, f[k])}_to_{side(words, t[k])}" for k in range(len(f))])
        maps[f"{name}_changed"] = _class_map(xr.DataArray(changed, dims=(lat, lon)), f"{name}_changed",
                                             f"Whether the class changed: {long_name}", ["unchanged", "changed"],
                                             [0, 1])
    table = pd.DataFrame(rows, columns=["code", "variable", "from", "to", "cells", "area_km2", "share"])
    maps.attrs = {"Conventions": "CF-1.8", "title": "Class transitions between two runs",
                  "source": f"Orvalis {__version__}"}
    return table, maps


def ensemble(members, variables=None):
    """Grid outputs on one grid combined as orvalis-cli ensemble combines
    them: per class variable the class most members give (ties: the smallest
    code), VARIABLE_agreement (the share of the members with a class that
    give it), VARIABLE_agreement_level (that share in four levels: under
    50 %, 50 to 70 %, 70 to 90 %, 90 % or more) and VARIABLE_members (how
    many have a class); per number
    variable VARIABLE_mean, _min, _max and _std (population) over the
    members, NaN where none has a value. Returns a Dataset. variables: only
    these; default every variable all members hold."""
    members = list(members)
    if len(members) < 2:
        raise ValueError("an ensemble needs two members at least")
    first = members[0]
    lat, lon = _grid_of(first)
    for m in members[1:]:
        _same_grid(first, m, "ensemble")
    classes = [v for v in _class_variables(first) if all(v in _class_variables(m) for m in members)]
    numbers = [v for v in _number_variables(first) if all(v in _number_variables(m) for m in members)]
    chosen = classes + numbers if variables is None else [str(v) for v in variables]
    out = xr.Dataset(coords={lat: first[lat], lon: first[lon]})
    shape = (first.sizes[lat], first.sizes[lon])
    for name in (v for v in _class_variables(first) + _number_variables(first) if v in chosen):
        if name in classes:
            words = _words(first[name])
            if any(_words(m[name]) != words for m in members):
                raise ValueError(f"the classes of {name} differ (flag_meanings)")
            codes = np.stack([_codes(m, name, lat, lon).reshape(-1) for m in members])
            mode, agreement, count, level = _orvalis.ensemble_vote(codes)
            what = first[name].attrs.get("long_name", name)
            out[name] = _class_map(xr.DataArray(mode.reshape(shape), dims=(lat, lon)), name,
                                   f"{what} (most frequent among the members)", words)
            out[f"{name}_agreement"] = xr.DataArray(
                agreement.reshape(shape), dims=(lat, lon),
                attrs={"long_name": f"Share of the members with a class that give it: {what}", "units": "1"})
            out[f"{name}_agreement_level"] = _class_map(
                xr.DataArray(level.reshape(shape), dims=(lat, lon)), f"{name}_agreement_level",
                f"Agreement of the members on the class, in levels: {what}", _AGREEMENT_LEVELS)
            out[f"{name}_members"] = xr.DataArray(count.reshape(shape).astype(np.uint8), dims=(lat, lon),
                                                  attrs={"long_name": f"Members with a class: {what}"})
        elif name in numbers:
            values = np.stack([np.asarray(m[name].transpose(lat, lon).values, dtype=np.float32).reshape(-1)
                               for m in members])
            what = first[name].attrs.get("long_name", name)
            units = first[name].attrs.get("units", "")
            labels = {"mean": "Mean over the members: ", "min": "Least over the members: ",
                      "max": "Greatest over the members: ",
                      "std": "Standard deviation (population) over the members: "}
            for stat, v in zip(("mean", "min", "max", "std"), _orvalis.ensemble_stats(values)):
                out[f"{name}_{stat}"] = xr.DataArray(v.reshape(shape), dims=(lat, lon),
                                                     attrs={"long_name": labels[stat] + what, "units": units})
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
    where mean_temperature holds a value)."""
    lat, lon = _grid_of(ds)
    lat_cells, lon_cells = _cells(ds, lat, True), _cells(ds, lon, False)
    land = None
    if "mean_temperature" in ds:
        land = np.isfinite(np.asarray(ds["mean_temperature"].transpose(lat, lon).values, dtype=np.float64))
    rows = []
    for name in _class_variables(ds):
        words = _words(ds[name])
        texts = _orvalis.class_names(name, words)
        cells, area = _orvalis.class_areas(_codes(ds, name, lat, lon), land, len(words), lat_cells, lon_cells)
        total = float(area.sum())
        order = [k for k in range(1, len(cells)) if cells[k]] + ([0] if cells[0] else [])
        for k in order:
            rows.append({"variable": name, "class": texts[k - 1] if k else "", "cells": int(cells[k]),
                         "area_km2": float(area[k]), "share": float(area[k]) / total if total > 0 else 0.0})
    return pd.DataFrame(rows, columns=["variable", "class", "cells", "area_km2", "share"])
