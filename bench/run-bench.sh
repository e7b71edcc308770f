#!/usr/bin/env bash
# Builds the benchmarks (Release) and measures a batch of 1000 generated
# sites: through the core (Google Benchmark: sites per second and peak
# memory), and through orvalis-cli (wall time and peak memory).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVALIS_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
./build-bench/bench/bench_pipeline --generate "$work" 1000
echo "== core =="
./build-bench/bench/bench_pipeline --benchmark_counters_tabular=true "$@"
for b in ./build-bench/bench/bench_*; do
  case "$b" in */bench_pipeline) ;; *) echo "== $(basename "$b") =="; "$b" ;; esac
done
echo "== orvalis-cli batch of 1000 sites =="
/usr/bin/time -f '%e s wall, %M KiB peak memory' ./build-bench/src/orvalis-cli batch "$work/sites.ini" --folder "$work" 2>&1 | tail -1 | tee "$work/time.txt"
secs=$(cut -d' ' -f1 "$work/time.txt")
python3 -c "print(f'{1000/max($secs,1e-9):.0f} sites per second through orvalis-cli')"
