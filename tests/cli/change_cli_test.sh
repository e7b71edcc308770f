#!/usr/bin/env bash
# orvalis-cli change and ensemble, and grid --areas, as a program: two runs of
# the grid command on a small climatology, the second 2 degrees C warmer,
# compared and combined; the tables read back with awk, the maps with
# ncdump, and the errors a user meets.
# Usage: change_cli_test.sh CLI WORK_DIR [IMAGES]  (IMAGES ON: the build draws pictures)
set -u
CLI=$1
WORK=$2
IMAGES=${3:-ON}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/small_grid.sh"
cdl 0 10 >cold.cdl && ncgen -4 -o cold.nc cold.cdl
cdl 2 10 >warm.cdl && ncgen -4 -o warm.nc warm.cdl
cdl 0 20 >away.cdl && ncgen -4 -o away.nc away.cdl
"$CLI" grid cold.nc -o before.nc --areas areas.csv -j 1 2>grid.txt
check "grid --areas runs" "[ $? -eq 0 ] && [ -s before.nc ] && [ -s areas.csv ]"
"$CLI" grid warm.nc -o after.nc -j 1 2>/dev/null && "$CLI" grid away.nc -o away-out.nc -j 1 2>/dev/null
check "the two other runs run" "[ $? -eq 0 ]"

# grid --areas: a row per class per variable, the shares of each variable
# summing to 1 and its areas to the land, numbers with a point.
check "the areas table has its header and CR LF line ends" \
  "head -1 areas.csv | grep -q \$'^variable,class,cells,area_km2,share\r\$'"
check "every variable's rows cover the 7 land cells and their shares sum to 1" \
  "awk -F, 'NR > 1 { cells[\$1] += \$(NF - 2); share[\$1] += \$NF } END { n = 0; for (v in cells) { n++; if (cells[v] != 7 || share[v] < 0.99999 || share[v] > 1.00001) exit 1 } exit n < 10 }' areas.csv"
check "areas are written with a point whatever the locale" \
  "awk -F, 'NR > 1 && \$(NF - 1) !~ /^[0-9]+\\.[0-9][0-9][0-9]\$/ { exit 1 }' areas.csv"
land=$(awk -F, '$1 == "koeppen_modified" { a += $(NF - 1) } END { printf "%.3f", a }' areas.csv)

# The same run against itself: every cell keeps its class.
"$CLI" change before.nc before.nc -o same 2>err.txt
check "change of a run with itself exits 0" "[ $? -eq 0 ] && grep -q 'class variable(s) compared' err.txt"
check "against itself every row is a class that stays" \
  "awk -F, 'NR > 1 && \$3 != \$4 { exit 1 }' same/koeppen_modified_transitions.csv"

"$CLI" change before.nc after.nc -o change --geotiff 2>err.txt
check "change exits 0" "[ $? -eq 0 ]"
t=change/koeppen_modified_transitions.csv
check "the transitions table has its header" \
  "head -1 $t | grep -q \$'^code,variable,from,to,cells,area_km2,share\r\$'"
check "2 degrees C warmer moves some cells to another class" "awk -F, 'NR > 1 && \$3 != \$4 { n++ } END { exit n == 0 }' $t"
check "the transitions cover the land: its cells, its area, shares summing to 1" \
  "awk -F, -v land=$land 'NR > 1 { c += \$(NF - 2); a += \$(NF - 1); s += \$NF } END { exit !(c == 7 && a - land < 0.01 && land - a < 0.01 && s > 0.99999 && s < 1.00001) }' $t"
check "rows come largest area first" "awk -F, 'NR > 2 && \$(NF - 1) > prev + 0 { exit 1 } { prev = \$(NF - 1) }' $t"
ncdump -v koeppen_modified_changed,koeppen_modified_transition change/change.nc >change.txt
changedCells=$(awk -F, 'NR > 1 && $3 != $4 { n += $(NF - 2) } END { print n + 0 }' $t)
check "the changed map marks as many cells as the table moves" \
  "[ \$(sed -n '/koeppen_modified_changed =/,/;/p' change.txt | grep -o '\\b1\\b' | wc -l) -eq $changedCells ]"
check "the transition map's classes are the table's pairs" \
  "grep -q 'koeppen_modified_transition:flag_meanings = \"[A-Za-z_]*_to_' change.txt &&
   grep -q 'koeppen_modified_transition:_FillValue = 0US' change.txt && grep -q 'koeppen_modified_changed:_FillValue = 255UB' change.txt"
check "the sea cell is no transition and no change" \
  "sed -n '/koeppen_modified_transition =/,/;/p' change.txt | tr -d ' \n' | grep -q '=[0-9]*,[0-9]*,_,'"
check "the GeoTIFF of the transitions is written with its legend" \
  "[ -s change/koeppen_modified_transition.tif ] && grep -q '^1,' change/koeppen_modified_transition.csv"
if [ "$IMAGES" = ON ]; then
  check "a picture of the changes per variable" \
    "head -c 8 change/koeppen_modified_change.png | od -An -tx1 | grep -q '89 50 4e 47'"
fi

# The GeoTIFF maps of the two runs (one class variable each, north up, the
# class names beside them) give the transitions of the NetCDF outputs.
"$CLI" grid cold.nc -o before-t.nc --geotiff maps-before -j 1 2>/dev/null &&
  "$CLI" grid warm.nc -o after-t.nc --geotiff maps-after -j 1 2>/dev/null
check "the runs with GeoTIFF maps run" "[ $? -eq 0 ]"
"$CLI" change maps-before/koeppen_modified.tif maps-after/koeppen_modified.tif -o tchange 2>err.txt
check "change of two GeoTIFF maps gives the transitions of the NetCDF outputs" \
  "[ $? -eq 0 ] && cmp -s change/koeppen_modified_transitions.csv tchange/koeppen_modified_transitions.csv"
# The values of a map's variable, one per line.
values() { ncdump -v "$2" "$1" | sed -n "/$2 =/,/;/p" | tr -d ' \n;' | cut -d= -f2 | tr , '\n'; }
values tchange/change.nc koeppen_modified_changed >t-changed.txt
values change/change.nc koeppen_modified_changed >n-changed.txt
# The GeoTIFF runs north to south, the NetCDF output south to north: the
# two rows of four swap.
check "its changed map is the same, north up" \
  "[ \"\$(sed -n 5,8p t-changed.txt; sed -n 1,4p t-changed.txt)\" = \"\$(cat n-changed.txt)\" ] && [ \$(wc -l <n-changed.txt) -eq 8 ]"
"$CLI" change maps-before/koeppen_modified.tif maps-after/biome.tif -o bad 2>err.txt
check "two maps of different variables are refused" "[ $? -ne 0 ] && grep -q 'no class variable in common' err.txt"
gdal_translate -q -of GTiff maps-before/koeppen_modified.tif plain.tif && rm -f plain.tif.aux.xml
"$CLI" change plain.tif maps-after/koeppen_modified.tif -o bad 2>err.txt
check "a GeoTIFF without class names is refused, naming it" "[ $? -ne 0 ] && grep -q 'plain.tif.*no class names' err.txt"

# The ensemble of the run twice and the warmer run: the first run's
# classes, by two votes of three, or all three where nothing moved.
"$CLI" ensemble before.nc before.nc after.nc -o ensemble.nc 2>err.txt
check "ensemble exits 0" "[ $? -eq 0 ] && grep -q 'of 3 members combined' err.txt"
ncdump -v koeppen_modified before.nc | sed -n '/koeppen_modified =/,/;/p' >mode-before.txt
ncdump -v koeppen_modified ensemble.nc | sed -n '/koeppen_modified =/,/;/p' >mode-ensemble.txt
check "the ensemble's class is the majority's" "cmp -s mode-before.txt mode-ensemble.txt"
ncdump -v koeppen_modified_members,koeppen_modified_agreement,mean_temperature_std ensemble.nc >ensemble.txt
check "members with data and agreement per cell" \
  "sed -n '/koeppen_modified_members =/,/;/p' ensemble.txt | tr -d ' \n' | grep -q '=3,3,0,3,3,3,3,3;' &&
   sed -n '/koeppen_modified_agreement =/,/;/p' ensemble.txt | grep -q '0.6666667'"
check "number variables get their statistics" "grep -q 'float mean_temperature_std(lat, lon)' ensemble.txt"
# The agreement in levels, as a map of confidence: two of three members is
# 50 to 70 %, three of three 90 % or more.
ncdump -v koeppen_modified_agreement_level,koeppen_modified_members ensemble.nc >levels.txt
check "the agreement in levels follows the votes" \
  "sed -n '/koeppen_modified_agreement_level =/,/;/p' levels.txt | grep -q '2' &&
   grep -q 'koeppen_modified_agreement_level:flag_meanings = \"under_50_percent 50_to_70_percent' levels.txt"
maps_args=()
[ "$IMAGES" = ON ] && maps_args=(--map koeppen_modified_agreement_level=agreement.png)
"$CLI" ensemble before.nc before.nc after.nc -o ensemble2.nc --geotiff agreement "${maps_args[@]}" 2>err.txt
check "ensemble --geotiff writes the classes and their agreement levels with legends" \
  "[ $? -eq 0 ] && [ -s agreement/koeppen_modified.tif ] && [ -s agreement/koeppen_modified_agreement_level.tif ] &&
   grep -q '^4,90 % or more,#6d1a36' agreement/koeppen_modified_agreement_level.csv"
if [ "$IMAGES" = ON ]; then
  check "ensemble --map draws the agreement" "[ \"\$(head -c 4 agreement.png | tail -c 3)\" = PNG ]"
  "$CLI" ensemble before.nc after.nc -o none.nc --map mean_temperature=none.png 2>err.txt
  check "a map of a variable that is no class is refused before any work" \
    "[ $? -ne 0 ] && grep -q 'is not a class variable of the ensemble' err.txt && [ ! -e none.nc ]"
fi

# Errors: one line naming both files, a non-zero exit, nothing left.
errors() {  # name expected-message command...
  local name=$1 message=$2
  shift 2
  rm -rf bad
  "$@" 2>err.txt
  local rc=$?
  check "$name: exit 1 and one line naming both files" \
    "[ $rc -eq 1 ] && [ \$(wc -l <err.txt) -eq 1 ] && grep -q '$message' err.txt && grep -q 'before.nc' err.txt"
  check "$name: nothing left" "[ ! -e bad ] || [ -z \"\$(ls -A bad)\" ]"
}
errors "another grid" "away-out.nc.*not on the same grid" "$CLI" change before.nc away-out.nc -o bad
errors "a climatology, not a grid output" "cold.nc.*not a grid output" "$CLI" change before.nc cold.nc -o bad
errors "a variable missing" "there is no class variable nothing" "$CLI" change before.nc after.nc -o bad --var nothing
errors "an ensemble on two grids" "not on the same grid" "$CLI" ensemble before.nc away-out.nc -o bad/e.nc
"$CLI" ensemble before.nc -o one.nc 2>err.txt
check "an ensemble of one member is refused" "[ $? -ne 0 ] && [ ! -e one.nc ]"

ls ./*.partial* ./*/*.partial* >/dev/null 2>&1
check "no temporary file is left" "[ $? -ne 0 ]"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
