#!/usr/bin/env bash
# Installs, builds and runs every test: the full build with the window, then
# the core and its tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, where any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --tests
echo "==> Building everything"
bash scripts/build.sh -DORVALIS_TEST_R=ON
echo "==> Running the tests"
ctest --test-dir build --output-on-failure -j2

echo "==> Building the core with sanitizers"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVALIS_SANITIZE=ON \
  -DORVALIS_BUILD_GUI=OFF -DORVALIS_BUILD_BENCH=OFF -DORVALIS_BUILD_PYTHON=OFF >/dev/null
cmake --build build-asan
echo "==> Running the tests with sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j2
