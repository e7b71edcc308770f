#!/usr/bin/env bash
# Makes the seed corpus of the grid fuzz target, tests/fuzz/corpus/grid:
# small grids of two rows and three columns, as ncgen writes them in every
# format the reader takes (classic CDF-1, CDF-2 and CDF-5, NetCDF-4 and its
# classic model), with the encodings it reads (fill values, packing, record
# months, units to convert). Usage: bash tests/fuzz/make-grid-corpus.sh
set -euo pipefail
cd "$(dirname "$0")/corpus/grid"
cdl() {  # record (UNLIMITED or 12), type of tas, extra attributes of tas
  local steps=$1 type=$2 extra=$3
  printf 'netcdf in {\ndimensions:\n  time = %s ; lat = 2 ; lon = 3 ;\nvariables:\n' "$steps"
  printf '  double lat(lat) ; lat:units = "degrees_north" ;\n  float lon(lon) ; lon:units = "degrees_east" ;\n'
  printf '  %s tas(time, lat, lon) ; tas:units = "degC" ; %s\n' "$type" "$extra"
  printf '  float pr(time, lat, lon) ; pr:units = "kg m-2 s-1" ; pr:_FillValue = -999.f ;\n'
  printf '  short orog(lat, lon) ; orog:units = "m" ; orog:_FillValue = -1s ;\n'
  printf '  byte clt(lat, lon) ; clt:units = "%%" ;\n'
  printf 'data:\n  lat = -2.5, 48.5 ;\n  lon = 10, 11, 12 ;\n  tas = '
  local sep="" t
  for ((t = 0; t < 12; t++)); do
    if [ "$type" = short ]; then printf '%s270, -32767, 265, %s, -32767, %s' "$sep" $((t * 20 - 20)) $((t * 20)); else
      printf '%s27, -999, 26.5, %s, -999, %s' "$sep" $((t * 2 - 2)) $((t * 2)); fi
    sep=", "
  done
  printf ' ;\n  pr = '
  sep=""
  for ((t = 0; t < 12; t++)); do printf '%s9e-5, -999, 8e-5, 2e-5, -999, 1.5e-5' "$sep"; sep=", "; done
  printf ' ;\n  orog = 30, -1, 100, 200, -1, 300 ;\n  clt = 40, 50, 60, 70, 80, 90 ;\n}\n'
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cdl 12 float 'tas:_FillValue = -999.f ;' >"$tmp/plain.cdl"
cdl UNLIMITED float 'tas:_FillValue = -999.f ;' >"$tmp/records.cdl"
cdl 12 short 'tas:_FillValue = -32767s ; tas:scale_factor = 0.1f ; tas:add_offset = 0.f ;' >"$tmp/packed.cdl"
for kind in classic 64-bit-offset cdf5; do ncgen -k "$kind" -o "plain-$kind.nc" "$tmp/plain.cdl"; done
ncgen -k classic -o records-classic.nc "$tmp/records.cdl"
ncgen -k 64-bit-offset -o packed-64-bit-offset.nc "$tmp/packed.cdl"
ncgen -k nc4 -o plain-nc4.nc "$tmp/plain.cdl"
ncgen -k nc7 -o packed-nc4-classic.nc "$tmp/packed.cdl"
