#!/usr/bin/env bash
# Configures and builds Orvalis into build/ (Ninja, incremental).
#   bash scripts/build.sh                    everything
#   bash scripts/build.sh orvalis-cli        only the named targets
#   bash scripts/build.sh -DORVALIS_BUILD_BENCH=OFF orvalis-cli
# Arguments that start with -D are cache settings for the configure step;
# every other argument names a target to build.
set -euo pipefail
cd "$(dirname "$0")/.."
settings=()
targets=()
for arg in "$@"; do
  case "$arg" in
    -D*) settings+=("$arg") ;;
    -*) echo "build.sh: unknown option $arg (only -D settings and target names)" >&2; exit 2 ;;
    *) targets+=("$arg") ;;
  esac
done
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${settings[@]}" >/dev/null
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build build --target "${targets[@]}"
else
  cmake --build build
fi
