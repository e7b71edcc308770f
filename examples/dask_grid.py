#!/usr/bin/env python3
"""Runs a generated global grid on a local Dask cluster and writes NetCDF.

    PYTHONPATH=build/python python3 examples/dask_grid.py [OUTPUT.nc] [--workers N] [--step DEGREES]

Starts a dask.distributed LocalCluster (its dashboard address is printed:
open it to watch the tasks), maps a generated climatology of monthly normals
with orvalis.xarray.classify, one task per chunk, and writes every model's
classes and numbers as NetCDF, as orvalis-cli grid would. For a cluster of
many machines, give Client the scheduler's address instead of a LocalCluster;
nothing else changes.
"""

import argparse
import time

import numpy as np
import xarray as xr
from distributed import Client, LocalCluster

import orvalis.xarray


def generated_normals(step):
    """Monthly normals on a global grid: warm wet tropics, dry subtropics,
    cold poles, continents of invented shapes, seasons reversed in the south;
    sea is NaN. Units as CMIP output has them."""
    lat = np.arange(90 - step / 2, -90, -step)
    lon = np.arange(-180 + step / 2, 180, step)
    la, lo = np.meshgrid(lat, lon, indexing="ij")
    land = (np.sin(np.radians(3 * lo)) * np.cos(np.radians(2 * la)) + 0.35 * np.sin(np.radians(5 * la + lo)) > 0.25)
    land = (land & (np.abs(la) < 80)) | (la < -66)
    month = np.arange(12)[:, None, None]
    season = -np.cos((month + 0.5) * np.pi / 6) * np.where(la >= 0, 1, -1)
    elev = np.where(la < -66, 2500, np.maximum(0, 2500 * np.sin(np.radians(7 * lo)) * np.cos(np.radians(4 * la))))
    mean = 27 - 0.0075 * la**2 - 0.0065 * elev + season * 0.3 * np.abs(la) * 0.8
    wet = np.where(np.abs(la) < 12, 220, np.where(np.abs(la) < 35, 60, 80 - 0.6 * np.maximum(np.abs(la) - 35, 0)))
    rain = np.maximum(0, wet * (1 + 0.5 * season))
    nan = np.where(land, 1.0, np.nan)
    dims = ("time", "lat", "lon")
    return xr.Dataset(
        {
            "tas": (dims, ((mean + 273.15) * nan).astype(np.float32), {"units": "K"}),
            "pr": (dims, (rain / 30.4 / 86400 * nan).astype(np.float32), {"units": "kg m-2 s-1"}),
            "orog": (("lat", "lon"), (elev * nan).astype(np.float32), {"units": "m"}),
        },
        coords={"lat": ("lat", lat, {"units": "degrees_north"}), "lon": ("lon", lon, {"units": "degrees_east"})},
    )


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("output", nargs="?", default="dask-grid.nc")
    parser.add_argument("--workers", type=int, default=2)
    parser.add_argument("--step", type=float, default=0.5, help="grid spacing in degrees (default 0.5)")
    args = parser.parse_args()
    with LocalCluster(n_workers=args.workers, threads_per_worker=1) as cluster, Client(cluster) as client:
        print(f"Dask dashboard: {client.dashboard_link}", flush=True)
        try:
            import bokeh  # noqa: F401  (the dashboard's pages need it)
        except ImportError:
            print("  (the dashboard needs bokeh, which Debian 12 does not package: pip install bokeh)", flush=True)
        ds = generated_normals(args.step).chunk({"lat": 60, "lon": -1, "time": -1})
        start = time.perf_counter()
        maps = orvalis.xarray.classify(ds)
        maps.to_netcdf(args.output)
        seconds = time.perf_counter() - start
        land = int(np.isfinite(ds["orog"]).sum())
        print(f"{args.output}: {land} land cells in {seconds:.1f} s on {args.workers} workers "
              f"({land / seconds:.0f} cells per second)")


if __name__ == "__main__":
    main()
