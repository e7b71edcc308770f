#!/usr/bin/env bash
# Builds the benchmarks (Release) and measures them: the models, site tables,
# batches and chart images through the core (Google Benchmark: sites per
# second and peak memory), then orvalis-cli itself on generated sites (wall
# time and peak memory): a batch of 1000 sites on one thread and on two, and
# a site table of 100,000 sites.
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
