#!/usr/bin/env bash
# orvalis-cli grid as a program: a small climatology written with ncgen, the
# maps read back with ncdump and gdalinfo, and the errors a user meets.
# Usage: grid_cli_test.sh CLI WORK_DIR [IMAGES]  (IMAGES ON: the build draws maps)
set -u
CLI=$1
WORK=$2
IMAGES=${3:-ON}
passed=0
failed=0
check() { if eval "$2"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $1" >&2; fi; }

rm -rf "$WORK" && mkdir -p "$WORK/maps" && cd "$WORK" || exit 1

# Two rows and three columns, south to north: a temperate site, sea, and a
# tropical site, with temperatures under another name. With a second
# argument, a time coordinate dates the steps: mid-month (near enough) of
# the months from January 2000 on, in years of 365 days.
cdl() {  # time steps [time]
  local steps=$1 time=${2:-}
  printf 'netcdf in {\ndimensions:\n  time = %s ; lat = 2 ; lon = 3 ;\nvariables:\n' "$steps"
  [ -n "$time" ] && printf '  double time(time) ; time:units = "days since 2000-01-01" ; time:calendar = "noleap" ;\n'
  printf '  double lat(lat) ; lat:units = "degrees_north" ;\n  double lon(lon) ; lon:units = "degrees_east" ;\n'
  printf '  float tmean(time, lat, lon) ; tmean:units = "degC" ; tmean:_FillValue = -999.f ;\n'
  printf '  float pr(time, lat, lon) ; pr:units = "mm/day" ; pr:_FillValue = -999.f ;\n'
  printf '  short orog(lat, lon) ; orog:units = "m" ; orog:_FillValue = -1s ;\n'
  printf 'data:\n  lat = -2.5, 48.5 ;\n  lon = 10, 11, 12 ;\n'
  local sep=""
  if [ -n "$time" ]; then
    printf '  time = '
    for ((t = 0; t < steps; t++)); do printf '%s%s' "$sep" $((t / 12 * 365 + t % 12 * 30 + 15)); sep=", "; done
    printf ' ;\n'
    sep=""
  fi
  printf '  tmean = '
  for ((t = 0; t < steps; t++)); do
    printf '%s27, -999, 26.5, %s, -999, %s' "$sep" $((t % 12 * 2 - 2)) $((t % 12 * 2))
    sep=", "
  done
  printf ' ;\n  pr = '
  sep=""
  for ((t = 0; t < steps; t++)); do printf '%s9, -999, 8, 2, -999, 1.5' "$sep"; sep=", "; done
  printf ' ;\n  orog = 30, -1, 100, 200, -1, 300 ;\n}\n'
}
cdl 12 >in.cdl && ncgen -4 -o in.nc in.cdl

"$CLI" grid in.nc -o out.nc --var tas=tmean -j 2 --geotiff maps 2>err.txt
check "grid exits 0 and counts the sites and the sea" \
  "[ $? -eq 0 ] && grep -q '4 of 6 cells run as sites (2 x 3); 2 sea or no-data cells; [0-9.]* s' err.txt"
check "no progress line when standard error is not a terminal" "! grep -q 'cells/s' err.txt"
ncdump -h out.nc >header.txt
check "each model that lacks a series is named with what it lacks" \
  "grep -q 'warning: in.nc: Budyko: no relative humidity (hurs; looked for the variable hurs): its maps hold no values' err.txt &&
   grep -q 'warning: in.nc: Woodward: no absolute maximum temperature, absolute minimum temperature, relative humidity' err.txt &&
   [ \$(grep -c warning err.txt) -eq 3 ]"
check "the output records the models that did not run" "grep -q ':models_not_run = \"Budyko: no relative humidity' header.txt"
check "a statistic without its series says so: no values, or the clear-sky estimate" \
  "grep -q 'absolute_maximum_temperature:comment = \"no values: the grid holds no absolute maximum temperature (txx)\"' header.txt &&
   grep -q 'mean_relative_humidity:comment = \"no values: the grid holds no relative humidity (hurs)\"' header.txt &&
   grep -q 'mean_radiation:comment = \"estimated for clear skies from the latitude and the elevation, as for a site without radiation: the grid holds no solar radiation (rsds)\"' header.txt &&
   ! grep -q 'annual_precipitation:comment\|mean_temperature:comment' header.txt"
check "the output is CF-1.8 with the command in its history" \
  "grep -q ':Conventions = \"CF-1.8\"' header.txt && grep -q 'orvalis-cli grid in.nc -o out.nc --var tas=tmean' header.txt"
check "class variables carry flag_values and flag_meanings" \
  "grep -q 'koeppen_modified:flag_values = 1UB, 2UB' header.txt && grep -q 'koeppen_modified:flag_meanings = \"Af As Aw' header.txt"
check "number variables carry units" "grep -q 'thornthwaite_pet:units = \"mm\"' header.txt"
check "Koeppen-Geiger carries the codes 1 (Af) to 30 (EF) of Beck et al.'s maps" \
  "grep -q 'koeppen_geiger:flag_values = 1UB, 2UB, 3UB, 4UB' header.txt && grep -q 'koeppen_geiger:flag_values = .* 30UB ;' header.txt &&
   grep -q 'koeppen_geiger:flag_meanings = \"Af Am Aw BWh BWk BSh BSk Csa' header.txt && grep -q 'EF\" ;' header.txt &&
   grep -q '^26,Dfb,#37c8ff' maps/koeppen_geiger.csv"
check "sea is the fill value" "ncdump -v koeppen_modified out.nc | tr -d ' \n' | grep -q 'koeppen_modified=[0-9]*,_,[0-9]*,[0-9]*,_,[0-9]*;'"
gdalinfo maps/koeppen_modified.tif >gdal.txt 2>&1
check "the GeoTIFF is north up on WGS 84" \
  "grep -q 'WGS 84' gdal.txt && grep -q 'Origin = (9.5' gdal.txt && grep -q 'Pixel Size = (1.0*,-51.0*)' gdal.txt"
check "the GeoTIFF names its classes and has no data at 0" \
  "grep -q 'NoData Value=0' gdal.txt && grep -q 'Categories:' gdal.txt && grep -q 'Color Table' gdal.txt"
check "the GeoTIFF is Cloud-Optimized, and leaves no scratch file" "grep -q 'LAYOUT=COG' gdal.txt && ! ls maps | grep -q base"
check "the legend lists code, class and colour" "grep -q '^1,Af,#0000ff' maps/koeppen_modified.csv"
# The northern row is the first row of the GeoTIFF, though it is the
# second of the grid.
gdallocationinfo -valonly maps/koeppen_modified.tif 0 0 >north.txt 2>/dev/null
ncdump -v koeppen_modified out.nc | tr -d ' \n;' | sed 's/.*koeppen_modified=//' | cut -d, -f4 >north-nc.txt
check "north up: the GeoTIFF's first row is the northern row" "cmp -s north.txt north-nc.txt"

# Precipitation under a name the reader does not look for: every model that
# needs it is named, and so is the variable that went unread.
sed 's/\bpr\b/pre/g' in.cdl >pre.cdl && ncgen -4 -o pre.nc pre.cdl
"$CLI" grid pre.nc -o pre-out.nc --var tas=tmean 2>pre-err.txt
check "a series under another name: no map is left empty without a message" \
  "[ $? -eq 0 ] && grep -q 'Lieth-Whittaker: no precipitation (pr; looked for the variable pr): its maps hold no values' pre-err.txt &&
   grep -q 'Koeppen: no precipitation (pr; looked for the variable pr): classified only where the warmest month' pre-err.txt &&
   grep -q 'variables not used: pre (units mm/day) (name one as an input with --var KEY=NAME)' pre-err.txt"
# --models: only the maps asked for; an entry asked for whose series the
# grid lacks stops the run before any work, naming what it looked for.
"$CLI" grid pre.nc -o pre-k.nc --var tas=tmean --models koeppen,holdridge 2>pre-k.txt
check "an entry asked for without its series stops the run" \
  "[ $? -ne 0 ] && [ ! -e pre-k.nc ] &&
   grep -q 'error: pre.nc: cannot run the models asked for: Holdridge: no absolute maximum temperature, absolute minimum temperature, precipitation (txx, tnn, pr; looked for the variables txx, tnn, pr); Koeppen: no precipitation (pr; looked for the variable pr); variables not used: pre (units mm/day)' pre-k.txt"
"$CLI" -j 1 grid in.nc --models koeppen -o k.nc --var tas=tmean --geotiff new/maps 2>k.txt
ncdump -h k.nc >k-header.txt
check "--models koeppen writes the statistics and Koeppen's maps alone, without warnings" \
  "[ $? -eq 0 ] && ! grep -q warning k.txt && grep -q 'koeppen_modified(lat' k-header.txt &&
   grep -q 'mean_temperature(lat' k-header.txt && ! grep -q 'thornthwaite\\|holdridge\\|models_not_run' k-header.txt"
check "--geotiff makes its folder, with the maps of the models run" \
  "[ -s new/maps/koeppen_modified.tif ] && [ ! -e new/maps/holdridge_life_zone.tif ]"
"$CLI" grid in.nc -o k2.nc --var tas=tmean -m koeppen -j 1 2>/dev/null
check "the maps of koeppen are those of a run of all models" \
  "diff <(ncdump -v koeppen_modified k.nc | sed -n '/^data:/,\$p') <(ncdump -v koeppen_modified out.nc | sed -n '/^data:/,\$p') >/dev/null"
"$CLI" grid in.nc -o margins.nc --var tas=tmean -m koeppen --margins -j 1 2>/dev/null
check "grid --margins writes the margins of the classes asked for, in degC and %" \
  "[ $? -eq 0 ] && ncdump -h margins.nc | grep -q 'koeppen_modified_margin_temperature:units = \"degC\"' &&
   ncdump -h margins.nc | grep -q 'koeppen_original_margin_precipitation:units = \"%\"' &&
   ! ncdump -h margins.nc | grep -q holdridge"
"$CLI" grid in.nc -o cells.nc --var tas=tmean -m koeppen --table cells.csv 2>/dev/null
check "grid --table writes a row per land cell: its position, then the results" \
  "[ $? -eq 0 ] && [ \$(wc -l <cells.csv) -eq 5 ] && head -1 cells.csv | grep -q '^lat,lon,elev,mean_temperature,' &&
   grep -q '^48.5,10,200,9,20,-2,,,730,.*,Cfb,mild humid' cells.csv && grep -q '^-2.5,12,100,26.5,.*,Af,' cells.csv"
# --elev: a DEM on the grid, north up where the grid runs south to north,
# whose nodata cell is no site; or one value for every cell.
printf 'ncols 3\nnrows 2\nxllcorner 9.5\nyllcorner -28\ndx 1\ndy 51\nNODATA_value -9999\n1200 -9999 1300\n-9999 -9999 1100\n' >dem.asc
gdal_translate -q -a_srs EPSG:4326 dem.asc dem.tif
"$CLI" grid in.nc -o dem.nc --var tas=tmean -m koeppen --elev dem.tif --table dem.csv 2>/dev/null
check "--elev FILE: each cell's elevation from the DEM, its nodata no site" \
  "[ $? -eq 0 ] && [ \$(wc -l <dem.csv) -eq 4 ] && grep -q '^-2.5,12,1100,' dem.csv && grep -q '^48.5,10,1200,' dem.csv &&
   ! grep -q '^-2.5,10,' dem.csv && ncdump -h dem.nc | grep -q 'elevation_source = \"dem.tif (--elev)\"'"
"$CLI" grid in.nc -o flat.nc --var tas=tmean -m koeppen --elev 250 --table flat.csv 2>/dev/null
check "--elev METRES: every cell at that elevation" \
  "[ $? -eq 0 ] && [ \$(grep -c ',250,' flat.csv) -eq 4 ] && ncdump -h flat.nc | grep -q 'elevation_source = \"250 m in every cell'"
"$CLI" grid in.nc -o fromnc.nc --var tas=tmean -m koeppen --elev in.nc --table fromnc.csv 2>/dev/null
check "--elev FILE.nc: the elevation variable of a NetCDF file of several" \
  "[ $? -eq 0 ] && grep -q '^48.5,10,200,' fromnc.csv && grep -q '^-2.5,12,100,' fromnc.csv"
printf 'ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2 3\n4 5 6\n' >other.asc
gdal_translate -q -a_srs EPSG:4326 other.asc other.tif
"$CLI" grid in.nc -o none.nc --var tas=tmean --elev other.tif 2>err.txt
check "--elev FILE on another grid is refused naming both" \
  "[ $? -ne 0 ] && grep -q 'other.tif: is not on the grid of in.nc: its cell centres' err.txt && [ ! -e none.nc ]"
# 12-band GeoTIFFs named with --var, their elevation from --elev.
gdal_translate -q -a_srs EPSG:4326 NETCDF:in.nc:tmean tas12.tif && gdal_translate -q -a_srs EPSG:4326 NETCDF:in.nc:pr pr12.tif
"$CLI" grid tas12.tif --var tas=tas12.tif --var pr=pr12.tif -m koeppen --elev dem.tif -o bands.nc --table bands.csv 2>err.txt
check "12-band GeoTIFFs take their elevation from --elev" \
  "[ $? -eq 0 ] && grep -q '^48.5,10,1200,' bands.csv && grep -q '^-2.5,12,1100,' bands.csv"
"$CLI" grid in.nc -o none.nc --var tas=tmean --elev 20000 2>err.txt
check "--elev beyond any site's elevation is refused" \
  "[ $? -ne 0 ] && grep -q 'an elevation must lie between -500 and 9000 m' err.txt && [ ! -e none.nc ]"
"$CLI" grid pre.nc -o cells2.nc --var tas=tmean -m koeppen --table cells2.jsonl 2>/dev/null
check "a failed grid writes no cells table" "[ $? -ne 0 ] && [ ! -e cells2.jsonl ] && [ ! -e cells2.nc ]"
"$CLI" grid --help >help.txt
check "grid --help lists the series each model entry needs" "grep -q '  holdridge: tas, txx, tnn, pr' help.txt && grep -q '  budyko: tas, pr, hurs' help.txt"
"$CLI" grid in.nc -o again.nc --var tas=tmean -j 1 --block-cells 1 2>/dev/null
check "one thread and a row at a time give the same maps" \
  "diff <(ncdump out.nc | grep -v history | sed 1d) <(ncdump again.nc | grep -v history | sed 1d) >/dev/null"

if [ "$IMAGES" = ON ]; then
  "$CLI" grid in.nc -o map.nc --var tas=tmean --map koeppen_modified=koeppen.png 2>err.txt
  check "--map saves a PNG picture" "[ $? -eq 0 ] && [ \"\$(head -c 8 koeppen.png | od -An -tx1 | tr -d ' ')\" = 89504e470d0a1a0a ]"
  "$CLI" grid in.nc -o map.nc --var tas=tmean --map thornthwaite_pet=pet.png 2>err.txt
  check "--map of a number variable" "[ $? -ne 0 ] && grep -q 'is not a class variable' err.txt && [ ! -e pet.png ]"
fi

# Outputs that would replace the input, another output or what a planted
# link names: refused before any work, every file as it was.
snapshot() {
  find . \( -type f -o -type l \) -print | sort | while read -r f; do
    if [ -L "$f" ]; then echo "$f -> $(readlink "$f")"; else echo "$f $(cksum <"$f")"; fi
  done
}
refused() {  # name, set-up (shell), expected message (grep -F), grid arguments...
  local name=$1 setup=$2 msg=$3
  shift 3
  (
    rm -rf case && mkdir -p case/maps && cd case && cp ../in.nc . && echo "what a link names" >victim.txt &&
      eval "$setup" || exit 1
    snapshot >../before.txt
    "$CLI" grid in.nc --var tas=tmean "$@" >/dev/null 2>../case-err.txt
    rc=$?
    snapshot >../after.txt
    [ $rc -eq 1 ] && grep -qF -- "$msg" ../case-err.txt && cmp -s ../before.txt ../after.txt
  )
  check "$name" "[ $? -eq 0 ]"
}
refused "a link planted among the GeoTIFFs" 'ln -s ../victim.txt maps/koeppen_modified.tif' \
  "maps/koeppen_modified.tif: is a symbolic link" -o out.nc --geotiff maps
refused "the output over the input in another spelling" '' \
  "maps/../in.nc: the output grid would replace the input grid in.nc" -o maps/../in.nc
if [ "$IMAGES" = ON ]; then
  refused "a picture over the input grid" '' "in.nc: the map image would replace the input grid" \
    -o out.nc --map koeppen_modified=in.nc
  refused "a picture over a GeoTIFF" '' "maps/koeppen_modified.tif: the map image and the GeoTIFF are the same file" \
    -o out.nc --geotiff maps --map koeppen_modified=maps/koeppen_modified.tif
fi
# A link the user named as the output is replaced, never written through; a
# killed run's temporary files are removed by the next run into the folder.
sleep 60 & dead=$!
kill $dead
wait $dead 2>/dev/null
written() {  # name, set-up (shell), check (shell), grid arguments...
  local name=$1 setup=$2 test=$3
  shift 3
  (
    rm -rf case && mkdir -p case/maps && cd case && cp ../in.nc . && echo "what a link names" >victim.txt &&
      eval "$setup" || exit 1
    "$CLI" grid in.nc --var tas=tmean "$@" >/dev/null 2>../case-err.txt && eval "$test" &&
      [ "$(cat victim.txt)" = "what a link names" ] && [ -z "$(find . -name '*.partial-*')" ]
  )
  check "$name" "[ $? -eq 0 ]"
}
written "the output over a link the user named" 'ln -s victim.txt out.nc' \
  '[ ! -L out.nc ] && ncdump -h out.nc >/dev/null' -o out.nc
written "the next run removes a killed run's temporary files" \
  "touch out.nc.partial-$dead-a1B2c3 maps/biome.tif.partial-$dead.tif maps/biome.tif.partial-$dead-d4E5f6.aux.xml" \
  '[ -s maps/biome.tif ] && [ -s maps/biome.csv ]' -o out.nc --geotiff maps
if [ "$IMAGES" = ON ]; then
  written "a picture over a link the user named" 'ln -s victim.txt k.png' \
    '[ ! -L k.png ] && [ -s k.png ]' -o out.nc --map koeppen_modified=k.png
fi

# Errors: each names the file and leaves no output.
"$CLI" grid in.nc -o none.nc 2>err.txt
check "a missing required variable" "[ $? -ne 0 ] && grep -q 'in.nc: the mean temperature is required but there is no variable tas' err.txt && [ ! -e none.nc ]"
cdl 24 >undated.cdl && ncgen -4 -o undated.nc undated.cdl
"$CLI" grid undated.nc -o none.nc --var tas=tmean 2>err.txt
check "a series without a time coordinate" "[ $? -ne 0 ] && grep -q 'undated.nc: variable tmean (mean temperature) has 24 steps along time (a monthly or daily series) but no time coordinate' err.txt && [ ! -e none.nc ]"
# Two years of the normals, dated in a calendar without leap years (the mm/day
# of pr summed over the days of a common year either way): the same maps,
# and the period recorded.
cdl 24 time >monthly.cdl && ncgen -4 -o monthly.nc monthly.cdl
"$CLI" grid monthly.nc -o series.nc --var tas=tmean 2>err.txt
check "a monthly series runs as its normals" \
  "[ $? -eq 0 ] && grep -q '4 of 6 cells run as sites' err.txt &&
   diff <(ncdump out.nc | grep -v history | sed 1d) <(ncdump series.nc | grep -v -e history -e normals_period | sed 1d) >/dev/null"
check "the output records the years of the normals" "ncdump -h series.nc | grep -q ':normals_period = \"2000-2001\"'"
"$CLI" grid monthly.nc -o series.nc --var tas=tmean --period 2001-2001 2>err.txt
check "--period takes the years asked for" "[ $? -eq 0 ] && ncdump -h series.nc | grep -q ':normals_period = \"2001-2001\"'"
"$CLI" grid monthly.nc -o none.nc --var tas=tmean --period 1999-2001 2>err.txt
check "a period the series does not cover" "[ $? -ne 0 ] && grep -q 'monthly.nc, variable tmean: the series has no 1999-01' err.txt && [ ! -e none.nc ]"
for period in 2001 2001-2000 81-2010 2001-20x1; do
  "$CLI" grid monthly.nc -o none.nc --var tas=tmean --period "$period" 2>err.txt
  check "--period $period is refused" "[ $? -ne 0 ] && grep -qF -- '--period: \"$period\" is not a period of years FIRST-LAST' err.txt && [ ! -e none.nc ]"
done
# The same series over two files, the temperature in one, the precipitation
# and the elevation in the other: the maps of the one file. Files on other
# grids are refused naming both.
grep -v -e '^  float pr' -e '^  pr = ' -e 'orog' monthly.cdl >tmean.cdl && ncgen -4 -o tmean.nc tmean.cdl
grep -v -e '^  float tmean' -e '^  tmean = ' monthly.cdl >prorog.cdl && ncgen -4 -o prorog.nc prorog.cdl
"$CLI" grid monthly.nc -o series.nc --var tas=tmean 2>/dev/null
"$CLI" grid tmean.nc prorog.nc -o set.nc --var tas=tmean 2>err.txt
check "a series over two files runs as the one file" \
  "[ $? -eq 0 ] && grep -q '4 of 6 cells run as sites' err.txt &&
   diff <(ncdump series.nc | grep -v history | sed 1d) <(ncdump set.nc | grep -v history | sed 1d) >/dev/null"
sed 's/lon = 10, 11, 12 ;/lon = 10, 11, 12.5 ;/' prorog.cdl >shifted.cdl && ncgen -4 -o shifted.nc shifted.cdl
"$CLI" grid tmean.nc shifted.nc -o none.nc --var tas=tmean 2>err.txt
check "files on different grids" \
  "[ $? -ne 0 ] && grep -q 'tmean.nc and shifted.nc are not on the same grid: the 3rd of the longitudes is 12 vs 12.5' err.txt && [ ! -e none.nc ]"
"$CLI" grid tmean.nc monthly.nc -o none.nc --var tas=tmean 2>err.txt
check "a year in two files" \
  "[ $? -ne 0 ] && grep -q 'tmean.nc and monthly.nc both hold 2000 of the mean temperature (tmean)' err.txt && [ ! -e none.nc ]"
"$CLI" grid in.nc -o none.nc --var temp=tmean 2>err.txt
check "an unknown --var key" "[ $? -ne 0 ] && grep -q 'unknown input \"temp\"' err.txt"
"$CLI" grid in.nc -o no/such/folder/x.nc --var tas=tmean 2>err.txt
check "an output folder that does not exist" "[ $? -ne 0 ] && grep -q 'no/such/folder/x.nc: cannot create the output file' err.txt"
for cells in 0x100 1e3 0 67108865; do
  "$CLI" grid in.nc -o none.nc --var tas=tmean --block-cells "$cells" 2>err.txt
  check "--block-cells $cells is refused" "[ $? -ne 0 ] && grep -qF -- '--block-cells: \"$cells\" is not a whole number from 1 to 67108864' err.txt && [ ! -e none.nc ]"
done
printf 'not a grid' >bad.nc
"$CLI" grid bad.nc -o none.nc 2>err.txt
check "a file that is not NetCDF" "[ $? -ne 0 ] && grep -q 'bad.nc: cannot open the grid as NetCDF' err.txt && [ ! -e none.nc ]"
# A full disk, as a limit on the size of the files the run may write (the
# signal it sends ignored, so that a write fails as on a full disk): a clear
# error and exit 1 wherever the writing stops, never a crash as the program
# exits, and no output left.
for kib in 4 16 40; do
  (ulimit -f "$kib"; trap '' XFSZ; exec "$CLI" grid in.nc -o full.nc --var tas=tmean --geotiff maps) 2>err.txt
  status=$?
  check "a full disk after $kib KiB: exit 1 and a clear error" \
    "[ $status -eq 1 ] && grep -q 'full.nc: cannot write the output file' err.txt && [ ! -e full.nc ]"
done
# A classic file cut short is refused naming it, whatever its format, rather
# than read with zeros for the missing end.
# Source presets: a file with CRU TS's names is read as CRU TS without
# --var; its mean daily extremes stand for the absolute ones only when asked.
sed -e 's/\btmean\b/tmp/g' -e 's/\bpr\b/pre/g' -e 's|"mm/day"|"mm/month"|' in.cdl >cru.cdl
sed -e '/float tmp(/{p;s/tmp/tmx/g}' -e '/^  tmp = /{p;s/tmp = /tmx = /}' cru.cdl |
  sed -e '/float tmp(/{p;s/tmp/tmn/g}' -e '/^  tmp = /{p;s/tmp = /tmn = /}' >crux.cdl
ncgen -4 -o cru.nc crux.cdl
"$CLI" grid cru.nc -o cru-out.nc 2>err.txt
check "a CRU TS file is read by its preset, said once on stderr" \
  "[ $? -eq 0 ] && [ \$(grep -c 'read as' err.txt) -eq 1 ] &&
   grep -q 'orvalis-cli: cru.nc: read as CRU TS 4 (from its variables tmp, pre): tas=tmp, pr=pre, orog=orog' err.txt"
check "the output records the preset" "ncdump -h cru-out.nc | grep -q ':source_preset = \"cru\"'"
check "without --extremes-from-means, the models that need txx and tnn are skipped, told of the flag" \
  "grep -q 'Holdridge: no absolute maximum temperature, absolute minimum temperature (txx, tnn; looked for the variables txx, tnn); the grid holds tmx and tmn, the mean daily maximum and minimum, which --extremes-from-means would use as txx and tnn' err.txt &&
   ! grep -q 'variables not used: tmx' err.txt"
"$CLI" grid cru.nc -o cru-ext.nc --extremes-from-means 2>err.txt
ncdump -h cru-ext.nc >cru-header.txt
check "--extremes-from-means runs them and marks their maps as an approximation" \
  "[ $? -eq 0 ] && ! grep -q Holdridge err.txt &&
   grep -q ':approximation = \"txx and tnn are mean daily extremes, not absolute extremes: an approximation\"' cru-header.txt &&
   grep -q 'holdridge_life_zone:approximation' cru-header.txt && ! grep -q 'koeppen_modified:approximation' cru-header.txt &&
   grep -q 'inputs read as CRU TS 4; txx = tmx, tnn = tmn' cru-header.txt"
"$CLI" grid cru.nc -o cru-var.nc --var tas=tmx 2>err.txt
check "--var overrides a preset's name" "[ $? -eq 0 ] && grep -q 'tas=tmx, pr=pre' err.txt"
"$CLI" grid in.nc -o none.nc --source crut 2>err.txt
check "an unknown --source is refused, listing the sources" \
  "[ $? -ne 0 ] && grep -qF '\"crut\" is no source Orvalis knows: cru, terraclimate, era5, cmip6, worldclim, chelsa' err.txt && [ ! -e none.nc ]"
"$CLI" grid in.nc -o plain.nc --var tas=tmean 2>err.txt
check "a grid of no known source is read by the keys, and says nothing of a preset" \
  "[ $? -eq 0 ] && ! grep -q 'read as' err.txt && ! ncdump -h plain.nc | grep -q source_preset"

for kind in classic 64-bit-offset cdf5; do
  ncgen -k "$kind" -o "whole-$kind.nc" in.cdl
  head -c $(($(stat -c %s "whole-$kind.nc") - 100)) "whole-$kind.nc" >"cut-$kind.nc"
  "$CLI" grid "cut-$kind.nc" -o none.nc --var tas=tmean 2>err.txt
  check "a $kind file cut short is refused" \
    "[ $? -eq 1 ] && grep -q 'cut-$kind.nc: the file is cut short: its header describes at least' err.txt && [ ! -e none.nc ]"
  "$CLI" grid "whole-$kind.nc" -o whole.nc --var tas=tmean 2>/dev/null
  check "the whole $kind file gives the same maps" \
    "diff <(ncdump out.nc | grep -v history | sed 1d) <(ncdump whole.nc | grep -v history | sed 1d) >/dev/null"
done
ls ./*.partial* >/dev/null 2>&1
check "no temporary file is left" "[ $? -ne 0 ]"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
