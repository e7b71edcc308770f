#!/usr/bin/env bash
# The peak memory (maximum resident set) of orvalis_rast on a global
# 10-minute stack, beside that of R with terra and orvalis loaded and
# nothing run. GDAL's block cache, which holds the blocks of the 62-band
# output until they are flushed, takes 5 % of the machine's memory unless
# GDAL_CACHEMAX says otherwise; it is measured both ways.
#   bash bench/r-rast-memory.sh [FOLDER]    (default /tmp/orvalis-wc10)
# Makes the stack when the folder is missing; the orvalis package must be
# installed (R CMD INSTALL r), or its library named in R_LIBS.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-/tmp/orvalis-wc10}
[ -f "$folder/wc2.1_10m_elev.tif" ] || /usr/bin/python3 bench/make-global-stack.py "$folder" 10m
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Runs a command under /usr/bin/time and prints its own output and its peak
# memory in MB.
peak() {
  /usr/bin/time -v -o "$out/time" "$@" 2> >(grep -v "codetools" >&2)
  echo "  peak memory: $(( $(sed -n 's/.*Maximum resident set size (kbytes): //p' "$out/time") / 1024 )) MB"
}
echo "R, terra and orvalis loaded, nothing run:"
peak Rscript bench/r-rast-memory.R -
for cells in 65536 16384; do
  echo "orvalis_rast, $cells cells per block, GDAL's cache as it comes:"
  peak Rscript bench/r-rast-memory.R "$folder" "$out/kg.tif" "$cells"
  echo "orvalis_rast, $cells cells per block, GDAL_CACHEMAX=64 (MB):"
  GDAL_CACHEMAX=64 peak Rscript bench/r-rast-memory.R "$folder" "$out/kg.tif" "$cells"
done
