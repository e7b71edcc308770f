# What the command-line tests of small grids share, sourced after CLI and
# WORK are set: the tally of checks, awk with a decimal point, and a small
# climatology as CDL. It makes WORK afresh and works in it.
passed=0
failed=0
check() { if eval "$2"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $1" >&2; fi; }

rm -rf "$WORK" && mkdir -p "$WORK" && cd "$WORK" || exit 1
# awk reads the tables with a decimal point, whatever the locale the program
# runs under; a class text may hold a comma (quoted), so the numbers are
# taken from the end of a row.
awk() { LC_ALL=C command awk "$@"; }

# Two rows of four cells, south to north, one of them sea; temperatures
# raised by $1 degrees, longitudes from $2.
cdl() {  # warming first-longitude
  local warm=$1 lon0=$2
  printf 'netcdf in {\ndimensions:\n  time = 12 ; lat = 2 ; lon = 4 ;\nvariables:\n'
  printf '  double lat(lat) ; lat:units = "degrees_north" ;\n  double lon(lon) ; lon:units = "degrees_east" ;\n'
  printf '  float tas(time, lat, lon) ; tas:units = "degC" ; tas:_FillValue = -999.f ;\n'
  printf '  float pr(time, lat, lon) ; pr:units = "mm/month" ; pr:_FillValue = -999.f ;\n'
  printf '  short orog(lat, lon) ; orog:units = "m" ; orog:_FillValue = -1s ;\n'
  printf 'data:\n  lat = 40.5, 41.5 ;\n  lon = %s, %s, %s, %s ;\n  tas = ' "$lon0" $((lon0 + 1)) $((lon0 + 2)) $((lon0 + 3))
  local sep=""
  for ((m = 0; m < 12; m++)); do
    # Winters from -9 to +3 degrees C, summers from 17 to 25.
    local base=$((m < 6 ? m * 3 : (11 - m) * 3))
    for cold in -9 -5 -1 3 -7 -3 1 5; do
      printf '%s%s' "$sep" "$(awk -v b="$base" -v c="$cold" -v w="$warm" 'BEGIN { print b + c + w }')"
      sep=", "
    done
  done
  printf ' ;\n  pr = '
  sep=""
  for ((m = 0; m < 12; m++)); do printf '%s60, 50, 40, 30, 80, 20, 70, 55' "$sep"; sep=", "; done
  printf ' ;\n  orog = 100, 200, -1, 300, 150, 250, 50, 80 ;\n}\n'
}
