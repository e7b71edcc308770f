#!/usr/bin/env bash
# orvalis-cli grid end to end on a synthetic global climatology laid out as
# WorldClim 2.1 publishes it (bench/make-global-stack.py): at 10 minutes
# (1080 x 2160 cells) Koeppen, Koeppen-Geiger and every entry the stack can
# run, on one job and two, writing NetCDF (and once the GeoTIFF maps too);
# land cells per second per job, and the peak memory (maximum resident set
# size). The same with no model gives what reading and writing cost, so the
# computation of one classification alone is the difference. Then the peak
# memory at 2.5 minutes (4320 x 8640), and SAGA GIS's Climate
# Classification (Koeppen-Geiger after Peel et al. 2007) on the same files
# when saga_cmd is installed.
#
#   bash bench/grid-global.sh [WORK_FOLDER]
#
# The stacks are generated once into WORK_FOLDER (default
# /tmp/orvalis-grid-global; about 0.2 GB at 10 minutes, 3 GB at 2.5) and
# kept. ORVALIS_CLI names a built orvalis-cli (otherwise one is built in
# build-bench, Release); SKIP_2_5=1 leaves the 2.5-minute run out.
set -euo pipefail
cd "$(dirname "$0")/.."
work=${1:-/tmp/orvalis-grid-global}
mkdir -p "$work/out"
py=/usr/bin/python3  # GDAL's and NumPy's bindings come with the system's Python
cli=${ORVALIS_CLI:-}
if [ -z "$cli" ]; then
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVALIS_BUILD_TESTS=OFF \
    -DORVALIS_BUILD_GUI=OFF -DORVALIS_BUILD_PYTHON=OFF >/dev/null
  cmake --build build-bench --target orvalis-cli >/dev/null
  cli=./build-bench/src/orvalis-cli
fi
stack() {  # stack RES: the folder of that resolution, generated if missing
  local dir="$work/wc2.1_$1"
  [ -f "$dir/wc2.1_$1_elev.tif" ] || "$py" bench/make-global-stack.py "$dir" "$1" >&2
  echo "$dir"
}
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"

# run LABEL JOBS COMMAND...: wall time, peak memory, land cells per second
# per job, and per second of processor time (user and system), which other
# work on the machine disturbs less. Sets secs, cpu and land.
run() {
  local label=$1 jobs=$2
  shift 2
  /usr/bin/time -f '%e %M %U %S' -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt" || {
    cat "$work/err.txt" >&2
    return 1
  }
  local kib user sys
  read -r secs kib user sys <"$work/time.txt"
  cpu=$("$py" -c "print($user + $sys)")
  land=$(sed -n 's/.*: \([0-9]*\) of [0-9]* cells run as sites.*/\1/p' "$work/err.txt")
  "$py" -c "print(f'{\"$label\":40s} {$secs:7.2f} s {$kib/1024:7.1f} MiB {${land:-0}/max($secs,1e-9)/$jobs:9.0f} land cells/s/job {${land:-0}/max($cpu,1e-9):9.0f} per CPU s')"
}

ten=$(stack 10m)
echo "== 10 minutes: $ten =="
declare -A wall cpus
for jobs in 1 2; do
  for models in none koeppen koeppen-geiger all-it-can; do
    args=(-m "$models")
    [ "$models" = all-it-can ] && args=()  # every entry whose series the stack holds
    run "grid, $models, -j$jobs" "$jobs" "$cli" grid "$ten" -o "$work/out/grid.nc" "${args[@]}" -j "$jobs"
    wall[$models,$jobs]=$secs
    cpus[$models,$jobs]=$cpu
  done
done
run "grid, all-it-can, -j2, with --geotiff" 2 "$cli" grid "$ten" -o "$work/out/grid.nc" --geotiff "$work/out/maps" -j 2
for models in koeppen koeppen-geiger; do
  "$py" -c "
t = ${cpus[$models,1]} - ${cpus[none,1]}
print(f'$models computation alone, -j1 (processor time of its run less that of no model): ' +
      (f'{$land / t:.0f} land cells/s' if t > 0 else 'too small to tell'))"
done

if command -v saga_cmd >/dev/null; then
  echo "== SAGA GIS Climate Classification, Koeppen-Geiger after Peel et al. (2007), $(nproc) threads =="
  temps=$(ls "$ten"/wc2.1_10m_tavg_??.tif | paste -sd ';')
  precs=$(ls "$ten"/wc2.1_10m_prec_??.tif | paste -sd ';')
  # SAGA reads the GeoTIFFs itself (through GDAL): its time includes that.
  /usr/bin/time -f '%e %M %U %S' -o "$work/time.txt" saga_cmd climate_tools 19 -T "$temps" -P "$precs" \
    -CLASSES "$work/out/saga-kg.sdat" -METHOD 2 >"$work/saga.txt" 2>&1
  read -r saga kib user sys <"$work/time.txt"
  tool=$(sed -n 's/.*Execution succeeded (\(.*\)).*/\1/p' "$work/saga.txt")
  "$py" -c "
print(f'saga_cmd climate_tools 19 -METHOD 2, end to end: {$saga:.2f} s, {$kib/1024:.1f} MiB, {$land/$saga:.0f} land cells/s, {$land/($user+$sys):.0f} per CPU s (the tool alone: $tool)')
print(f'orvalis-cli grid -m koeppen-geiger -j2 against it, end to end: {$saga/${wall[koeppen-geiger,2]}:.1f} times as fast in wall time, {($user+$sys)/${cpus[koeppen-geiger,2]}:.1f} times in processor time')"
  # The folder holds every series, and a cell is a site only where all of
  # them hold a value, so orvalis-cli reads them all; given the files SAGA
  # reads (and the elevation, which a stack must have) it reads what SAGA
  # does.
  saga_user=$user saga_sys=$sys
  run "grid, koeppen-geiger, -j2, the files SAGA reads" 2 "$cli" grid "$ten"/wc2.1_10m_tavg_??.tif "$ten"/wc2.1_10m_prec_??.tif \
    "$ten"/wc2.1_10m_elev.tif -o "$work/out/grid.nc" -m koeppen-geiger -j 2
  "$py" -c "
print(f'orvalis-cli grid -m koeppen-geiger -j2 on the files SAGA reads, against it: {$saga/$secs:.1f} times as fast in wall time, {($saga_user+$saga_sys)/$cpu:.1f} times in processor time')"
else
  echo "(saga_cmd not installed: no comparison with SAGA GIS)"
fi

if [ "${SKIP_2_5:-0}" != 1 ]; then
  fine=$(stack 2.5m)
  echo "== 2.5 minutes: $fine =="
  run "grid, koeppen-geiger, -j2" 2 "$cli" grid "$fine" -o "$work/out/grid25.nc" -m koeppen-geiger -j 2
  run "grid, all-it-can, -j2" 2 "$cli" grid "$fine" -o "$work/out/grid25.nc" -j 2
fi
