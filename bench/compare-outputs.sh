#!/usr/bin/env bash
# Compares what two builds of orvalis-cli write, byte for byte: site tables of
# generated sites with every model and with Koeppen, Holdridge and the
# Thornthwaite group (CSV and JSON Lines, on one thread and on two), the
# reports of the first rows, and a generated grid (its variables as ncdump
# shows them). For a change that must leave every output as it was.
#
#   bench/compare-outputs.sh OLD-CLI NEW-CLI BENCH-BUILD [SITES] [REPORT-ROWS]
#
# BENCH-BUILD is a build folder with bench/bench_pipeline and bench/bench_grid
# (they generate the sites and the grid). Exits non-zero at the first
# difference.
set -euo pipefail
old=$1 new=$2 build=$3 sites=${4:-200000} reportRows=${5:-3000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/bench_pipeline" --generate-table "$work/table.csv" "$sites"
head -n $((reportRows + 1)) "$work/table.csv" >"$work/small.csv"

same() {  # same LABEL FILE-A FILE-B
  if cmp -s "$2" "$3"; then
    echo "same: $1"
  else
    echo "DIFFERENT: $1"
    cmp "$2" "$3" | head -1
    exit 1
  fi
}

for models in all koeppen,holdridge,thornthwaite budyko,lieth-whittaker,woodward; do
  for ext in csv jsonl; do
    "$old" table "$work/table.csv" -o "$work/old.$ext" -m "$models" -j 1 2>/dev/null
    for jobs in 1 2; do
      "$new" table "$work/table.csv" -o "$work/new.$ext" -m "$models" -j "$jobs" 2>/dev/null
      same "table of $sites sites, $models, .$ext, $jobs job(s)" "$work/old.$ext" "$work/new.$ext"
    done
  done
done

mkdir -p "$work/old-reports" "$work/new-reports"
"$old" table "$work/small.csv" -o "$work/old-small.csv" --reports "$work/old-reports" -j 1 2>/dev/null
"$new" table "$work/small.csv" -o "$work/new-small.csv" --reports "$work/new-reports" -j 2 2>/dev/null
same "table of $reportRows sites with reports" "$work/old-small.csv" "$work/new-small.csv"
if diff -rq "$work/old-reports" "$work/new-reports" >/dev/null; then
  echo "same: the $(ls "$work/new-reports" | wc -l) reports"
else
  echo "DIFFERENT: reports"
  diff -rq "$work/old-reports" "$work/new-reports" | head -3
  exit 1
fi

"$build/bench/bench_grid" --generate "$work/grid.nc" 90 180
"$old" grid "$work/grid.nc" -o "$work/old-grid.nc" -j 1 2>/dev/null
"$new" grid "$work/grid.nc" -o "$work/new-grid.nc" -j 2 2>/dev/null
# Everything but the global attributes, which may name the file and the time.
ncdump -p 17,17 "$work/old-grid.nc" | sed -n '/^data:/,$p' >"$work/old-grid.txt"
ncdump -p 17,17 "$work/new-grid.nc" | sed -n '/^data:/,$p' >"$work/new-grid.txt"
same "grid of 90 x 180 cells (ncdump of the data)" "$work/old-grid.txt" "$work/new-grid.txt"
