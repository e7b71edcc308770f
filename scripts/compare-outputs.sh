#!/usr/bin/env bash
# Compares what two builds of orvalis-cli write, byte for byte: the bundled
# example sites as a batch, a table of generated sites (CSV, JSON Lines and
# every row's report, on one and on two threads, with all models and with
# Koeppen, Holdridge and the Thornthwaite group) and a generated grid
# (NetCDF, read back with ncdump). For refactorings that must not change a
# single output.
#   bash scripts/compare-outputs.sh OLD-CLI NEW-CLI [SITES]
# The generators are those of the current build (build/bench/bench_pipeline,
# build/bench/bench_grid). SITES is the number of generated sites (default
# 20000). Exits 1 naming every output that differs.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: $0 OLD-CLI NEW-CLI [SITES]" >&2
  exit 2
fi
old=$(realpath "$1")
new=$(realpath "$2")
sites=${3:-20000}
root=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
differ=0
same() {  # what, then the two files or folders
  if diff -r -q "$2" "$3" >/dev/null; then
    echo "same: $1"
  else
    echo "DIFFERENT: $1" >&2
    differ=1
  fi
}

build/bench/bench_pipeline --generate-table "$work/sites.csv" "$sites" >/dev/null
build/bench/bench_grid --generate "$work/grid.nc" 90 180 >/dev/null

for side in old new; do
  cli=${!side}
  out="$work/$side"
  mkdir -p "$out/examples" "$out/reports1" "$out/reports2"
  # The examples as one batch, as scripts/run-examples.sh runs them.
  cp "$root"/examples/*.dat "$root/examples/sites.ini" "$out/examples/"
  (cd "$out/examples" && "$cli" batch sites.ini --folder . --no-images -j 2 >/dev/null)
  for jobs in 1 2; do
    "$cli" table "$work/sites.csv" -o "$out/all$jobs.csv" -j "$jobs" --reports "$out/reports$jobs" 2>/dev/null
    "$cli" table "$work/sites.csv" -o "$out/three$jobs.jsonl" -j "$jobs" -m koeppen,holdridge,thornthwaite 2>/dev/null
  done
  "$cli" grid "$work/grid.nc" -o "$out/grid.nc" -j 2 >/dev/null 2>&1
  ncdump "$out/grid.nc" | grep -v ':history' | sed 1d >"$out/grid.txt"
  rm "$out/grid.nc"
done

# A comparison of nothing proves nothing.
if [ "$(ls "$work/new/reports1" | wc -l)" -ne "$sites" ] || [ ! -s "$work/new/examples/vienna.out" ] ||
  [ "$(wc -l <"$work/new/grid.txt")" -lt 1000 ]; then
  echo "the new build wrote too little to compare" >&2
  exit 1
fi
same "example batch reports" "$work/old/examples" "$work/new/examples"
for jobs in 1 2; do
  same "table, all models, $jobs job(s)" "$work/old/all$jobs.csv" "$work/new/all$jobs.csv"
  same "table reports, $jobs job(s)" "$work/old/reports$jobs" "$work/new/reports$jobs"
  same "table, three schemes, JSON Lines, $jobs job(s)" "$work/old/three$jobs.jsonl" "$work/new/three$jobs.jsonl"
done
same "grid" "$work/old/grid.txt" "$work/new/grid.txt"
exit $differ
