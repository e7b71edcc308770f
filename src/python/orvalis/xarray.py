"""Gridded climatologies with xarray, in memory or on Dask.

``classify`` returns the same variables, values and CF attributes as
``orvalis-cli grid`` writes. On Dask-backed data it is one task per chunk,
through xarray.apply_ufunc(dask="parallelized"), so it runs unchanged on a
dask.distributed cluster; the function sent to the workers is the plain
module-level ``classify_block``.
"""

import numpy as np
import xarray as xr

from . import FIELDS, __version__, _orvalis

#: The inputs, by the keys of orvalis-cli grid --var, in a site's order.
INPUTS = ("tas", "txx", "tnn", "pr", "rsds", "hurs", "orog", "clt")
_MONTHLY = INPUTS[:6]
#: The fill value of number variables, the netCDF default for floats, as the
#: grid command writes it.
NUMBER_FILL = np.float32(9.969209968386869e36)


def _coordinate(ds, names, units):
    for name in list(ds.coords) + list(ds.data_vars):
        v = ds[name]
        if v.ndim == 1 and (name.lower() in names or str(v.attrs.get("units", "")).lower() in units):
            return name
    raise ValueError(f"no {names[0]} coordinate: the grid needs 1-D coordinates lat and lon "
                     "(or with units degrees_north and degrees_east)")


def _on_grid(a, keep):
    """a without its extra axes of one step (a height of 2 m, say), keeping
    the grid's and month's axes even where they have one step."""
    extra = [d for d in a.dims if d not in keep and a.sizes[d] == 1]
    return a.squeeze(extra, drop=True) if extra else a


def classify_block(lat, lon, elev, cloud, *series, present, units, jobs=1):
    """The models over one block of cells: every field as the last axis
    (class codes as numbers, 0 for none; numbers, NaN for none)."""
    shape = np.shape(elev)
    given = iter(series)
    full = [next(given) if p else None for p in present]
    site = [np.broadcast_to(np.asarray(a, dtype=np.float64), shape).reshape(-1) for a in (lat, lon, elev)]
    cloud = np.broadcast_to(np.asarray(cloud, dtype=np.float64), shape).reshape(-1)
    flat = [None if a is None else np.ascontiguousarray(a).reshape(-1) for a in full]
    classes, numbers = _orvalis.compute(*site, cloud, flat, list(units), int(jobs))
    out = np.empty((len(FIELDS),) + (int(np.prod(shape, dtype=np.int64)),), dtype=np.float64)
    c = n = 0
    for i, f in enumerate(FIELDS):
        if f["kind"] == "class":
            out[i] = classes[c]
            c += 1
        else:
            out[i] = numbers[n]
            n += 1
    return np.moveaxis(out, 0, -1).reshape(shape + (len(FIELDS),))


def classify(ds, cloud=0.5, jobs=None, **names):
    """Maps of every model's classes and key numbers from a Dataset of
    monthly normals, with the variables and units of orvalis-cli grid (tas and
    orog required; txx, tnn, pr, rsds, hurs, clt optional), each renamable by
    keyword: classify(ds, tas="tmean").

    Cells where any given variable is NaN (xarray decodes _FillValue and
    missing_value so) are no sites. The month axis (12 steps) must be one
    chunk of a Dask array. cloud: the cloudiness where ds has no clt. jobs:
    threads per block (default: every core for data in memory, one for Dask,
    whose workers run the blocks side by side).
    """
    unknown = set(names) - set(INPUTS)
    if unknown:
        raise ValueError(f"unknown inputs {sorted(unknown)}: use {', '.join(INPUTS)}")
    var = {k: names.get(k, k) for k in INPUTS}
    for key in ("tas", "orog"):
        if var[key] not in ds:
            raise ValueError(f"the {key} variable {var[key]!r} is required but not in the dataset")
    lat_name = _coordinate(ds, ("lat", "latitude"), ("degrees_north", "degree_north"))
    lon_name = _coordinate(ds, ("lon", "longitude"), ("degrees_east", "degree_east"))
    orog = ds[var["orog"]]
    tas = ds[var["tas"]]
    extra = [d for d in tas.dims if d not in (lat_name, lon_name) and tas.sizes[d] != 1]
    if len(extra) != 1 or tas.sizes[extra[0]] != 12:
        steps = ", ".join(f"{d}={tas.sizes[d]}" for d in extra) or "none"
        raise ValueError(f"variable {var['tas']} has steps {steps}: a climatology has 12 monthly steps (reduce a "
                         "monthly series to its normals first, e.g. with CDO's ymonmean)")
    month = extra[0]

    def units_of(key):
        u = ds[var[key]].attrs.get("units")
        if u is None:
            u = ds[var[key]].encoding.get("units", "")
        return str(u)

    present = [var[k] in ds for k in _MONTHLY]
    if present[1] != present[2]:
        raise ValueError("the absolute monthly maximum and minimum temperatures (txx, tnn) are given together or not at all")
    units = [units_of(k) if present[i] else None for i, k in enumerate(_MONTHLY)]
    units.append(units_of("orog"))
    grid_dims = [lat_name, lon_name]
    series = []
    for key, p in zip(_MONTHLY, present):
        if not p:
            continue
        a = _on_grid(ds[var[key]], (lat_name, lon_name, month))
        if month not in a.dims:
            raise ValueError(f"variable {var[key]} has no axis {month} of 12 monthly steps")
        if a.chunks is not None and len(a.chunks[a.get_axis_num(month)]) > 1:
            raise ValueError(f"the month axis {month} of {var[key]} must be one chunk: ds.chunk({{{month!r}: -1}})")
        series.append(a.transpose(*grid_dims, month))
    if var["clt"] in ds:
        clt = _on_grid(ds[var["clt"]], (lat_name, lon_name, month))
        scale, offset, _ = _orvalis.unit_conversion("cloud", units_of("clt"), var["clt"])
        clt = clt * scale + offset
        if month in clt.dims:
            clt = clt.mean(month, skipna=False)
        cloud_arg = clt
    else:
        cloud_arg = xr.full_like(orog, cloud, dtype=np.float64)
    units.append(None)
    lat2, lon2 = xr.broadcast(ds[lat_name], ds[lon_name])
    elev = _on_grid(orog, grid_dims).transpose(*grid_dims)
    if jobs is None:
        jobs = 1 if elev.chunks is not None else 0
    result = xr.apply_ufunc(
        classify_block, lat2.transpose(*grid_dims), lon2.transpose(*grid_dims), elev,
        cloud_arg.transpose(*grid_dims), *series,
        input_core_dims=[[], [], [], []] + [[month]] * len(series),
        output_core_dims=[["field"]],
        dask="parallelized",
        output_dtypes=[np.float64],
        dask_gufunc_kwargs={"output_sizes": {"field": len(FIELDS)}},
        kwargs={"present": present, "units": units, "jobs": jobs},
    )
    out = xr.Dataset(coords={lat_name: ds[lat_name], lon_name: ds[lon_name]})
    for i, f in enumerate(FIELDS):
        v = result.isel(field=i, drop=True)
        if f["kind"] == "class":
            dtype = np.uint8 if len(f["classes"]) < 256 else np.uint16
            v = v.astype(dtype)
            v.attrs = {"long_name": f["long_name"], "flag_values": np.arange(1, len(f["classes"]) + 1, dtype=dtype),
                       "flag_meanings": " ".join(f["flag_meanings"])}
            v.encoding = {"_FillValue": dtype(0)}
        else:
            v = v.astype(np.float32)
            v.attrs = {"long_name": f["long_name"], "units": f["units"]}
            v.encoding = {"_FillValue": NUMBER_FILL}
        out[f["name"]] = v
    out.attrs = {"Conventions": "CF-1.8", "title": "Climate classes and vegetation types of ten models",
                 "source": f"Orvalis {__version__}"}
    return out
