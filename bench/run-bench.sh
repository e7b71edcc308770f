#!/usr/bin/env bash
# Builds the benchmarks (Release) and measures them: the models, site tables,
# batches and chart images through the core (Google Benchmark: sites per
# second and peak memory), then orvalis-cli itself on generated sites (wall
# time and peak memory): a batch of 1000 sites on one thread and on two,
# a site table of 100,000 sites, grids of 0.5 and 1/6 degree, and the Python
# module and Dask against the grid command (bench_python.py).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVALIS_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cli=./build-bench/src/orvalis-cli
./build-bench/bench/bench_pipeline --generate "$work" 1000
echo "== core =="
./build-bench/bench/bench_pipeline --benchmark_counters_tabular=true "$@"
for b in ./build-bench/bench/bench_*; do
  case "$b" in */bench_pipeline) ;; *) echo "== $(basename "$b") =="; "$b" --benchmark_counters_tabular=true ;; esac
done

# measure LABEL COUNT COMMAND...: wall time, peak memory and sites per second.
measure() {
  local label=$1 count=$2
  shift 2
  /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >/dev/null 2>&1
  read -r secs kib <"$work/time.txt"
  python3 -c "print(f'$label: {$secs:.2f} s wall, {$kib/1024:.1f} MiB peak memory, {$count/max($secs,1e-9):.0f} sites per second')"
}
for jobs in 1 2; do
  rm -f "$work"/*.out "$work"/*.png
  sync
  measure "orvalis-cli batch of 1000 sites with images, $jobs job(s)" 1000 "$cli" batch "$work/sites.ini" --folder "$work" -j "$jobs"
done
./build-bench/bench/bench_pipeline --generate-table "$work/table.csv" 100000
for jobs in 1 2; do
  measure "orvalis-cli table of 100,000 sites, all models, $jobs job(s)" 100000 \
    "$cli" table "$work/table.csv" -o "$work/results.csv" -j "$jobs"
  measure "orvalis-cli table of 100,000 sites, koeppen,holdridge,thornthwaite, $jobs job(s)" 100000 \
    "$cli" table "$work/table.csv" -o "$work/results.csv" -m koeppen,holdridge,thornthwaite -j "$jobs"
done

# Grids: a generated global climatology at 0.5 degrees (720 x 360) and at
# 1/6 degree (2160 x 1080), end to end with all ten models; land cells per
# second and peak memory, which should not grow with the grid.
measure_grid() {
  local label=$1
  shift
  /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" 2>"$work/grid-err.txt" >/dev/null
  read -r secs kib <"$work/time.txt"
  local land
  land=$(sed -n 's/.*: \([0-9]*\) of [0-9]* cells run as sites.*/\1/p' "$work/grid-err.txt")
  python3 -c "print(f'$label: {$secs:.2f} s wall, {$kib/1024:.1f} MiB peak memory, {$land/max($secs,1e-9):.0f} land cells per second')"
}
./build-bench/bench/bench_grid --generate "$work/grid.nc" 360 720
./build-bench/bench/bench_grid --generate "$work/grid6.nc" 1080 2160
for jobs in 1 2; do
  measure_grid "orvalis-cli grid, 720 x 360, $jobs job(s)" "$cli" grid "$work/grid.nc" -o "$work/grid-out.nc" -j "$jobs"
done
measure_grid "orvalis-cli grid, 2160 x 1080, 2 jobs" "$cli" grid "$work/grid6.nc" -o "$work/grid-out.nc" -j 2
if [ -d build-bench/python ]; then
  PYTHONPATH=build-bench/python /usr/bin/python3 bench/bench_python.py "$work/grid.nc" "$cli"
fi

# A global stack of WorldClim-named GeoTIFFs at 10 and 2.5 minutes, against
# SAGA GIS when it is installed (bench/grid-global.sh).
ORVALIS_CLI="$cli" bash bench/grid-global.sh
