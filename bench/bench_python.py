#!/usr/bin/env python3
"""The Python module against the grid command on the same grid and threads,
and two local Dask workers against one.

    PYTHONPATH=build-bench/python python3 bench/bench_python.py GRID.nc ORVALIS-CLI

GRID.nc is a climatology such as bench_grid --generate writes. Prints land
cells per second of: orvalis-cli grid (end to end); orvalis.xarray.classify
on data in memory (the computation alone) and end to end (read, compute,
write NetCDF); the same on a LocalCluster of one and of two worker
processes; and the cost of Dask per chunk (chunks of sea only, which run no
model).
"""

import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np
import xarray as xr
from distributed import Client, LocalCluster

import orvalis.xarray


def timed(f):
    start = time.perf_counter()
    f()
    return time.perf_counter() - start


def main():
    grid, cli = sys.argv[1], sys.argv[2]
    out = Path(tempfile.mkdtemp()) / "out.nc"
    with xr.open_dataset(grid) as ds:
        land = int(np.isfinite(ds["orog"]).sum())
        cells = ds["orog"].size
    print(f"{grid}: {cells} cells, {land} land")

    def rate(label, seconds):
        print(f"  {label}: {seconds:.2f} s, {land / seconds:,.0f} land cells/s")

    for jobs in (1, 2):
        rate(f"orvalis-cli grid, {jobs} thread(s)",
             timed(lambda: subprocess.run([cli, "grid", grid, "-o", str(out), "-j", str(jobs)], check=True,
                                          capture_output=True)))
    with xr.open_dataset(grid) as ds:
        ds = ds.load()
        for jobs in (1, 2):
            rate(f"classify in memory, {jobs} thread(s), computation only",
                 timed(lambda: orvalis.xarray.classify(ds, jobs=jobs)))
    for jobs in (1, 2):
        def end_to_end():
            with xr.open_dataset(grid) as ds:
                orvalis.xarray.classify(ds, jobs=jobs).to_netcdf(out)
        rate(f"classify end to end (read, compute, write), {jobs} thread(s)", timed(end_to_end))

    for workers in (1, 2):
        with LocalCluster(n_workers=workers, threads_per_worker=1, dashboard_address=None) as cluster, \
                Client(cluster):
            with xr.open_dataset(grid, chunks={"lat": 40}) as ds:
                ds = ds.persist()
                orvalis.xarray.classify(ds.isel(lat=slice(0, 1))).compute()  # warm the workers
                rate(f"Dask LocalCluster, {workers} worker(s), chunks of 40 rows, computation",
                     timed(lambda: orvalis.xarray.classify(ds).compute()))
                # The cost per chunk: chunks of sea, which run no model.
                sea = ds.where(ds["orog"] > 1e30).chunk({"lat": 1})
                sea = sea.persist()
                chunks = len(sea["orog"].chunks[0]) * len(sea["orog"].chunks[1])
                seconds = timed(lambda: orvalis.xarray.classify(sea).compute())
                print(f"  Dask, {workers} worker(s): {chunks} chunks of sea in {seconds:.2f} s, "
                      f"{1000 * seconds / chunks * workers:.1f} ms per chunk per worker")


if __name__ == "__main__":
    main()
