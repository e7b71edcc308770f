#!/usr/bin/env bash
# Installs what Orvalis needs to build, test and run on Debian 12 (as root,
# or through sudo when it is there).
#   bash scripts/install-deps.sh           the build, the command line, Python
#   bash scripts/install-deps.sh --tests   also what only the tests use: R with
#                                          Rcpp, terra and testthat, QGIS,
#                                          Emscripten, Chromium, Node.js and npm
set -euo pipefail
tests=0
for arg in "$@"; do
  case "$arg" in
    --tests) tests=1 ;;
    *) echo "install-deps.sh: unknown option $arg (only --tests)" >&2; exit 2 ;;
  esac
done
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "==> Installing packages"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  cmake ninja-build g++ make pkg-config \
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev libtbb-dev libfmt-dev \
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-qpa-plugins libgl-dev libpng-dev poppler-utils \
  libnetcdf-dev netcdf-bin libgdal-dev gdal-bin libudunits2-dev libudunits2-0 libudunits2-data \
  pybind11-dev python3-dev python3-numpy python3-xarray python3-dask python3-distributed python3-netcdf4 \
  python3-pytest python3-cftime python3-pandas \
  locales fonts-dejavu-core xvfb xauth time python3 >/dev/null
if [ "$tests" -eq 1 ]; then
  echo "==> Installing what the tests of the R package, the QGIS provider and the web page use"
  extra=(r-base-dev r-cran-rcpp r-cran-terra r-cran-testthat qgis python3-qgis python3-gdal emscripten chromium
         ca-certificates)
  # Node.js from another source already brings its own npm.
  command -v node >/dev/null || extra+=(nodejs)
  command -v npm >/dev/null || extra+=(npm)
  $SUDO apt-get install -y -qq --no-install-recommends "${extra[@]}" >/dev/null
fi
# A decimal-comma locale, so the tests can show that files and reports
# never depend on the user's locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
