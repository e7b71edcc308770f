#!/usr/bin/env bash
# orvalis-cli change and ensemble on grid outputs of a synthetic global
# climatology at 10 minutes (1080 x 2160 = 2.3 M cells, bench/make-global-
# stack.py): the climate as generated and warmed by 1 and 2 degrees C in
# every month (bench/warm-stack.py), each run with --models koeppen-geiger.
# Prints for change (before and +2) and ensemble (the three) the wall time,
# cells per second (all cells of the grid: sea is read too) and the peak
# memory (maximum resident set size), which blocks of rows bound.
#
#   bash bench/change-global.sh [WORK_FOLDER]
#
# The stacks and outputs go to WORK_FOLDER (default /tmp/orvalis-change-global)
# and are kept. ORVALIS_CLI names a built orvalis-cli (otherwise one is built in
# build-bench, Release).
set -euo pipefail
cd "$(dirname "$0")/.."
work=${1:-/tmp/orvalis-change-global}
mkdir -p "$work"
py=/usr/bin/python3  # GDAL's and NumPy's bindings come with the system's Python
cli=${ORVALIS_CLI:-}
if [ -z "$cli" ]; then
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVALIS_BUILD_TESTS=OFF \
    -DORVALIS_BUILD_GUI=OFF -DORVALIS_BUILD_PYTHON=OFF >/dev/null
  cmake --build build-bench --target orvalis-cli >/dev/null
  cli=./build-bench/src/orvalis-cli
fi
base="$work/wc2.1_10m"
[ -f "$base/wc2.1_10m_elev.tif" ] || "$py" bench/make-global-stack.py "$base" 10m >&2
for d in 1 2; do
  [ -f "$work/warm$d/wc2.1_10m_elev.tif" ] || "$py" bench/warm-stack.py "$base" "$work/warm$d" "$d"
done
for run in base warm1 warm2; do
  dir=$base
  [ "$run" = base ] || dir="$work/$run"
  [ -f "$work/$run.nc" ] || "$cli" grid "$dir" -o "$work/$run.nc" -m koeppen-geiger -j 2 2>/dev/null
done
cells=$((1080 * 2160))
measure() {  # measure LABEL COMMAND...
  local label=$1
  shift
  local log="$work/time.txt"
  /usr/bin/time -v "$@" 2>"$log" >/dev/null || { cat "$log" >&2; exit 1; }
  local wall rss
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$log" | awk -F: '{ print $(NF-1) * 60 + $NF }')
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")
  awk -v l="$label" -v w="$wall" -v r="$rss" -v c="$cells" \
    'BEGIN { printf "%-34s %7.2f s  %10.0f cells/s  peak %6.1f MiB\n", l, w, c / w, r / 1024 }'
}
rm -rf "$work/change"
measure "change (before, +2 C)" "$cli" change "$work/base.nc" "$work/warm2.nc" -o "$work/change"
measure "ensemble (3 members)" "$cli" ensemble "$work/base.nc" "$work/warm1.nc" "$work/warm2.nc" -o "$work/ensemble.nc"
