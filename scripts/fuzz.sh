#!/usr/bin/env bash
# Fuzzes the input data file reader with a whole run, batch files, and grids
# (classic NetCDF and NetCDF-4) with a whole grid run, with libFuzzer
# (clang), each for SECONDS (default 60), starting from the seed corpus in
# tests/fuzz/corpus. Inputs that find new paths collect in
# build-fuzz/corpus/; a crash leaves its input in build-fuzz/artifacts/ and
# fails the run. Usage: bash scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev >/dev/null
fi

# Assertions stay on (no NDEBUG): a number that is not finite on its way
# into a report is a crash.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DORVALIS_FUZZ=ON -DORVALIS_BUILD_GUI=OFF \
  -DORVALIS_BUILD_TESTS=OFF -DORVALIS_BUILD_BENCH=OFF -DORVALIS_BUILD_PYTHON=OFF >/dev/null
cmake --build build-fuzz --target fuzz_input_file fuzz_batch fuzz_grid

mkdir -p build-fuzz/artifacts
status=0
for target in input_file batch grid; do
  # A NetCDF-4 grid of the corpus is some 9 KB; the text inputs are short.
  max_len=4096
  if [ "$target" = grid ]; then max_len=16384; fi
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  echo "== fuzz_$target for $seconds s =="
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions=tests/fuzz/lsan-libraries.supp \
    ./build-fuzz/tests/fuzz/fuzz_$target -max_total_time="$seconds" -timeout=20 -max_len="$max_len" \
    -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$target-" \
    "$corpus" "tests/fuzz/corpus/$target" 2>build-fuzz/fuzz_$target.log || status=$?
  grep -E '^stat::number_of_executed_units|^Done|ERROR|fuzz check failed' build-fuzz/fuzz_$target.log || true
  if [ "$status" -ne 0 ]; then
    echo "fuzz_$target failed; its log is build-fuzz/fuzz_$target.log:" >&2
    tail -n 40 build-fuzz/fuzz_$target.log >&2
    exit "$status"
  fi
done
