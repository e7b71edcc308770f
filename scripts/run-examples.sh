#!/usr/bin/env bash
# Installs, builds orvalis-cli (only what the examples need) and runs the
# bundled example sites as one batch. The reports (.out) and chart images
# (.png) land in out/examples/. scripts/run-tests.sh builds the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
echo "==> Building orvalis-cli"
bash scripts/build.sh orvalis-cli
echo "==> Running the examples"
rm -rf out/examples
mkdir -p out/examples
cp examples/*.dat examples/sites.ini out/examples/
./build/src/orvalis-cli batch out/examples/sites.ini --folder out/examples
echo "Reports and chart images are in $(pwd)/out/examples:"
ls out/examples/*.out
