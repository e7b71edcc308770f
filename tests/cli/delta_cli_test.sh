#!/usr/bin/env bash
# orvalis-cli grid and table with --delta, as a program: a climatology run
# with tas=+2 gives the maps of the same climatology written 2 degrees C
# warmer, whether the shift is one value, twelve or a raster on the grid;
# and the errors a user meets.
# Usage: delta_cli_test.sh CLI WORK_DIR
set -u
CLI=$1
WORK=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/small_grid.sh"
# A raster of 12 monthly deltas on the grid of cdl, the same in every cell;
# $1 steps, $2 the first longitude, $3 the value, $4 that of the sea cell.
deltas() {  # steps first-longitude value sea
  local steps=$1 lon0=$2 value=$3 sea=$4
  printf 'netcdf d {\ndimensions:\n  time = %s ; lat = 2 ; lon = 4 ;\nvariables:\n' "$steps"
  printf '  double lat(lat) ; lat:units = "degrees_north" ;\n  double lon(lon) ; lon:units = "degrees_east" ;\n'
  printf '  float dtas(time, lat, lon) ; dtas:_FillValue = -999.f ;\n'
  printf 'data:\n  lat = 40.5, 41.5 ;\n  lon = %s, %s, %s, %s ;\n  dtas = ' "$lon0" $((lon0 + 1)) $((lon0 + 2)) $((lon0 + 3))
  local sep=""
  for ((t = 0; t < steps; t++)); do
    printf '%s%s, %s, %s, %s, %s, %s, %s, %s' "$sep" "$value" "$value" "$sea" "$value" "$value" "$value" "$value" "$value"
    sep=", "
  done
  printf ' ;\n}\n'
}
cdl 0 10 >cold.cdl && ncgen -4 -o cold.nc cold.cdl
cdl 2 10 >warm.cdl && ncgen -4 -o warm.nc warm.cdl
deltas 12 10 2 -999 >d.cdl && ncgen -4 -o dtas.nc d.cdl
deltas 12 10 2 2 >dsea.cdl && ncgen -4 -o dtas-sea.nc dsea.cdl
deltas 12 20 2 2 >daway.cdl && ncgen -4 -o dtas-away.nc daway.cdl
deltas 6 10 2 2 >dsix.cdl && ncgen -4 -o dtas-six.nc dsix.cdl
deltas 12 10 2 -999 | sed 's/2, 2, -999, 2, 2, 2, 2, 2 ;$/2, 2, -999, 2, 2, 2, -999, 2 ;/' >dhole.cdl &&
  ncgen -4 -o dtas-hole.nc dhole.cdl

# The maps alone: the attributes record the command and the deltas.
maps() { ncdump "$1" | sed -n '/^data:/,$p'; }
"$CLI" grid warm.nc -o ref.nc -j 1 2>/dev/null
maps ref.nc >ref.txt

"$CLI" grid cold.nc -o plus2.nc -j 2 --delta tas=+2 2>err.txt
check "grid --delta tas=+2 runs and says what it changed" \
  "[ $? -eq 0 ] && grep -q 'climate changed by --delta: tas=+2' err.txt"
check "a climatology moved by +2 degrees maps as the same climatology written 2 degrees warmer" \
  "maps plus2.nc | cmp -s - ref.txt"
check "the output records the deltas" "ncdump -h plus2.nc | grep -q ':deltas = \"tas=+2\"'"
"$CLI" grid cold.nc -o cold-out.nc 2>/dev/null
check "without the delta the maps differ" "! maps cold-out.nc | cmp -s - ref.txt"

"$CLI" grid cold.nc -o monthly.nc --delta tas=2,2,2,2,2,2,2,2,2,2,2,2 2>/dev/null
check "twelve monthly shifts" "[ $? -eq 0 ] && maps monthly.nc | cmp -s - ref.txt"
"$CLI" grid cold.nc -o raster.nc --delta tas=dtas.nc 2>/dev/null
check "a raster of monthly shifts on the grid (its sea cell without a value)" \
  "[ $? -eq 0 ] && maps raster.nc | cmp -s - ref.txt && ncdump -h raster.nc | grep -q ':deltas = \"tas=dtas.nc\"'"
"$CLI" grid cold.nc -o raster2.nc --delta tas=dtas-sea.nc --delta pr=*1 2>/dev/null
check "a raster and a factor of 1 together" "[ $? -eq 0 ] && maps raster2.nc | cmp -s - ref.txt"

# Errors: one line naming what is wrong, and no output.
fails() {  # expected-message args...
  local says=$1
  shift
  rm -f bad.nc
  "$CLI" grid cold.nc -o bad.nc "$@" 2>bad.txt
  [ $? -ne 0 ] && grep -qF -- "$says" bad.txt && [ ! -e bad.nc ]
}
check "a negative factor is refused" "fails 'a factor below 0 (-0.5) makes no precipitation' --delta 'pr=*-0.5'"
check "a key that is not a series is refused" "fails '\"orog\" is no series a delta moves' --delta orog=+100"
check "a factor without * is refused" "fails 'precipitation changes by a factor, written with *' --delta pr=0.9"
check "a key given twice is refused" "fails 'tas=+1: tas has a delta already (tas=+2)' --delta tas=+2 --delta tas=+1"
check "a series the grid lacks is refused" "fails 'cold.nc: --delta rsds=*1.1: the grid holds no solar radiation (rsds)' --delta 'rsds=*1.1'"
check "a shift out of range names the cell" \
  "fails 'cold.nc: at lat 40.5, lon 13: the delta tas=+90 takes the mean temperature of month 4 from 12 to 102 degrees C' --delta tas=+90"
check "a raster on another grid is refused" "fails 'dtas-away.nc: is not on the grid of' --delta tas=dtas-away.nc"
check "a raster of 6 steps is refused" "fails 'dtas-six.nc: holds 6 bands or time steps; a raster of deltas holds 12' --delta tas=dtas-six.nc"
check "a raster without a value at a site names the cell" \
  "fails 'dtas-hole.nc: no delta at lat 41.5, lon 12, month 12' --delta tas=dtas-hole.nc"

# A site table: the same rows 2 degrees warmer give the same results.
table() {  # warming
  printf 'name,lat,lon,elev'
  for m in $(seq 1 12); do printf ',mt%s' "$m"; done
  for m in $(seq 1 12); do printf ',mpr%s' "$m"; done
  printf '\r\n'
  for cold in -9 3; do
    printf 'site%s,45,10,200' "$cold"
    for ((m = 0; m < 12; m++)); do printf ',%s' $(((m < 6 ? m * 3 : (11 - m) * 3) + cold + $1)); done
    for ((m = 0; m < 12; m++)); do printf ',50'; done
    printf '\r\n'
  done
}
table 0 >cold.csv && table 2 >warm.csv
"$CLI" table warm.csv -o warm-results.csv 2>/dev/null
"$CLI" table cold.csv -o moved-results.csv --delta tas=+2 2>table.txt
check "table --delta gives the results of the table moved by hand, and says what it changed" \
  "[ $? -eq 0 ] && cmp -s warm-results.csv moved-results.csv && grep -q 'climate changed by --delta: tas=+2' table.txt"
# Its rows hold no radiation: a factor on it moves nothing, and says so
# (the rows take the clear-sky estimate); one on precipitation moves them all.
"$CLI" table cold.csv -o plain.csv 2>/dev/null
"$CLI" table cold.csv -o rsds.csv --delta 'rsds=*0.8' --delta 'pr=*0.5' 2>table.txt
check "a delta of a series the rows lack is named with the rows it left" \
  "[ $? -eq 0 ] && grep -q 'warning: --delta rsds=\*0.8 did not move 2 site row(s) that hold no solar radiation (their radiation is the clear-sky estimate)' table.txt &&
   ! grep -q 'pr=\*0.5 did not move' table.txt && ! cmp -s rsds.csv plain.csv"
"$CLI" table cold.csv -o no.csv --delta tas=dtas.nc 2>table.txt
check "a table refuses a raster of deltas" "[ $? -ne 0 ] && grep -q 'a raster of deltas is for grids' table.txt && [ ! -e no.csv ]"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
