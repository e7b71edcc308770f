#!/usr/bin/env bash
# The command line tested as a program: exit codes, messages on stderr and
# the files it writes. Run once in the C locale and once under a
# decimal-comma locale; reports must be the same bytes in both.
# Usage: cli_test.sh CLI EXAMPLES_DIR WORK_DIR [IMAGES]
# IMAGES is ON (the default) when the build draws chart images, OFF when it
# was built without the chart; image checks then expect no images.
set -u
CLI=$1
EXAMPLES=$2
WORK=$3
IMAGES=${4:-ON}
passed=0
failed=0
ok() { passed=$((passed + 1)); }
bad() { failed=$((failed + 1)); echo "FAIL: $*" >&2; }
check() { if eval "$2"; then ok; else bad "$1"; fi; }

if [ -n "${LC_ALL:-}" ] && [ "${LC_ALL}" != C ] && [ "${LC_ALL}" != C.UTF-8 ]; then
  locale -a 2>/dev/null | grep -qi "^$(echo "$LC_ALL" | sed 's/UTF-8/utf8/')$" ||
    { echo "locale $LC_ALL is not installed (scripts/install-deps.sh generates it)" >&2; exit 1; }
fi

rm -rf "$WORK"
mkdir -p "$WORK"
cd "$WORK" || exit 1
cp "$EXAMPLES"/*.dat "$EXAMPLES"/sites.ini .

# help and version
"$CLI" --help >help.txt 2>&1
check "--help exits 0" "[ $? -eq 0 ]"
check "--help names both commands" "grep -q 'batch' help.txt && grep -q 'run' help.txt"
check "--version" "[ \"\$('$CLI' --version)\" = 'orvalis-cli 5.0.1.1' ]"
"$CLI" >/dev/null 2>err.txt
check "no command is a usage error" "[ $? -ne 0 ] && [ -s err.txt ]"

# one site
"$CLI" run vienna.dat -o vienna.out 2>err.txt
check "run exits 0" "[ $? -eq 0 ]"
check "run writes the report header" "head -c 37 vienna.out | grep -q 'Output from Orvalis Version 5.0.1.1'"
check "report lines end in CR LF" "[ \$(grep -c \$'\r\$' vienna.out) -eq \$(wc -l <vienna.out) ]"
check "report names the input file" "grep -q 'Listing of input data from: vienna.dat' vienna.out"
check "no review copy from the command line" "[ ! -e OrvalisPrint.txt ]"
LC_ALL=C "$CLI" run vienna.dat -o vienna-c.out 2>/dev/null
check "report is the same bytes in the C locale" "cmp -s vienna.out vienna-c.out"
check "numbers use a point" "grep -q 'Annual precipitation =          619.6 mm' vienna.out"

"$CLI" run summit.dat -o summit.out --models none 2>/dev/null
check "--models none writes no model section" "! grep -q '=====' summit.out"
"$CLI" run summit.dat -o summit2.out -m koeppen,budyko 2>/dev/null
check "--models picks entries" "grep -q 'BUDYKO' summit2.out && ! grep -q 'HOLDRIDGE' summit2.out"
"$CLI" run summit.dat -o x.out -m nosuchmodel 2>err.txt
check "an unknown model is refused" "[ $? -ne 0 ] && grep -q 'nosuchmodel' err.txt"
"$CLI" run summit.dat -o x.out --cloud 1.5 2>err.txt
check "a cloudiness above 1 is refused" "[ $? -ne 0 ] && [ -s err.txt ]"

# unhappy paths of one site
"$CLI" run nowhere.dat -o x.out 2>err.txt
check "missing input file" "[ $? -ne 0 ] && grep -q 'nowhere.dat' err.txt"
sed 's/^   -0.4/    nan/' vienna.dat >nan.dat
"$CLI" run nan.dat -o nan.out 2>err.txt
check "nan is not a number" "[ $? -ne 0 ] && grep -q 'nan.dat, line 3: \"nan\" is not a number' err.txt"
head -n 5 vienna.dat >short.dat
"$CLI" run short.dat -o short.out 2>err.txt
check "a short file says how many numbers it held" "[ $? -ne 0 ] && grep -q 'short.dat: the file ends after 39 of the 79 numbers' err.txt"
"$CLI" run vienna.dat -o no/such/folder/x.out 2>err.txt
check "an output folder that does not exist" "[ $? -ne 0 ] && grep -q 'no/such/folder/x.out: cannot create the output file' err.txt"
cp vienna.dat keep.dat
"$CLI" run keep.dat -o ./keep.dat 2>err.txt
check "the report never replaces its input" "[ $? -ne 0 ] && cmp -s keep.dat vienna.dat"

# a batch
"$CLI" batch sites.ini --folder "$WORK" 2>err.txt
check "batch exits 0" "[ $? -eq 0 ]"
check "batch says how many sites ran" "grep -q '7 site(s) run' err.txt"
for site in vienna manaus cairo capetown fairbanks pontianak summit; do
  check "batch report of $site" "grep -q 'Contains climate data for: ' $site.out"
done
check "batch reports name the joined input path" "grep -q \"Listing of input data from: $WORK/cairo.dat\" cairo.out"
check "batch and run give the same sections" "diff <(tail -n +8 vienna.out) <(tail -n +8 vienna-c.out) >/dev/null"
# One thread or two: the same reports and the same images, byte for byte.
"$CLI" batch sites.ini --folder "$WORK" -j 1 2>/dev/null
mkdir -p one-job && cp vienna.out summit.out one-job/
if [ "$IMAGES" = ON ]; then
  cp vienna.png summit.png fairbanks.png one-job/
  rm -f vienna.png summit.png fairbanks.png
fi
"$CLI" batch sites.ini --folder "$WORK" -j 2 2>err.txt
check "a batch on two threads exits 0" "[ $? -eq 0 ]"
for f in vienna.out summit.out; do
  check "$f is the same on one thread and on two" "cmp -s $f one-job/$f"
done
if [ "$IMAGES" = ON ]; then
  check "a batch on two threads draws its images" "[ -s vienna.png ] && [ -s fairbanks.png ]"
  for f in vienna.png summit.png fairbanks.png; do
    check "$f is the same on one thread and on two" "cmp -s $f one-job/$f"
  done
fi

mkdir -p noimg
printf '\\vienna.dat\r\n\\noimg.out\r\n\\noimg\\vienna.png\r\n0.5\r\n' >noimg.ini
"$CLI" batch noimg.ini --folder "$WORK" --no-images 2>err.txt
check "--no-images writes the report and no image" "[ $? -eq 0 ] && [ -s noimg.out ] && [ ! -e noimg/vienna.png ]"

printf '\\vienna.dat\r\n\\b1.out\r\n\\b1.png\r\n0.5\r\n\r\n' >blank.ini
"$CLI" batch blank.ini --folder "$WORK" 2>err.txt
check "a batch line that names nothing" "[ $? -ne 0 ] && grep -q 'blank.ini, group 2 (line 5): the line names no input data file' err.txt"
check "earlier batch reports stay" "grep -q 'Mean monthly radiation' b1.out"
printf '\\vienna.dat\r\n\\b2.out\r\n\\b2.png\r\ninf\r\n' >cloud.ini
"$CLI" batch cloud.ini --folder "$WORK" 2>err.txt
check "a cloudiness that is not a number" "[ $? -ne 0 ] && grep -q 'cloud.ini, group 1 (line 4): \"inf\" is not a cloudiness' err.txt"
"$CLI" batch nowhere.ini 2>err.txt
check "missing batch file" "[ $? -ne 0 ] && grep -q 'nowhere.ini' err.txt"

# The report on standard output.
"$CLI" run vienna.dat >stdout.out 2>/dev/null
check "run without -o writes the report to standard output" "cmp -s stdout.out vienna-c.out || diff <(tail -n +8 stdout.out) <(tail -n +8 vienna-c.out) >/dev/null"
"$CLI" run vienna.dat -o - >dash.out 2>/dev/null
check "-o - writes to standard output too" "cmp -s dash.out stdout.out"

# A command that must fail with a clear error and leave every file as it was.
same() { cmp -s "$1" "$2"; }
cp vienna.dat orig.dat
expect_error() {  # name, expected message (grep -F), command...
  local name=$1 msg=$2
  shift 2
  timeout 60 "$@" >out.txt 2>err.txt
  local rc=$?
  if [ $rc -ne 0 ] && [ $rc -ne 124 ] && grep -qF -- "$msg" err.txt && same vienna.dat orig.dat; then ok; else
    bad "$name (exit $rc): $(head -c 300 err.txt)"
  fi
}

# A site table: results in input order, reports and the table from standard input.
{
  printf 'name,lat,lon,elev'
  for s in mt mpr; do for m in 1 2 3 4 5 6 7 8 9 10 11 12; do printf ',%s%s' $s $m; done; done
  printf ',country\r\n'
  printf '"Vienna, Hohe Warte",48.2,16.4,203'
  printf ',%s' -0.4 1.2 5.5 10.4 15.3 18.4 20.2 19.7 15.7 10.1 4.8 1.1 37.2 39.4 46.1 51.7 61.8 70.2 68.3 57.9 53.0 40.2 50.3 43.5
  printf ',AT\r\n'
  printf 'Dry Place,23.5,5.5,1400'
  printf ',%s' 14.8 17.3 21.1 25.7 29.9 32.3 32.7 32.3 30.5 26.2 20.6 16.2 0 0 0 0 0 0 0 0 0 0 0 0
  printf ',DZ\r\n'
} >sites.csv
"$CLI" table sites.csv -o results.csv --reports rep -j 2 2>err.txt
check "table exits 0 and says how many sites ran" "[ $? -eq 0 ] && grep -q '2 site(s) run' err.txt"
check "table results: a header and one row per site" "[ \$(wc -l <results.csv) -eq 3 ] && head -1 results.csv | grep -q '^name,country,lat,lon,elev,mean_temperature,'"
check "table results carry the quoted name" "sed -n 2p results.csv | grep -q '^\"Vienna, Hohe Warte\",AT,'"
check "table reports name the table and the row" "grep -q 'Listing of input data from: sites.csv, row 2' rep/2.out"
if [ "$IMAGES" = ON ]; then
  "$CLI" table sites.csv -o charts1.csv --charts charts1 -j 1 2>/dev/null
  "$CLI" table sites.csv -o charts2.csv --charts charts2 -j 2 2>err.txt
  check "table charts on two threads" "[ $? -eq 0 ] && [ -s charts2/1.png ] && [ -s charts2/2.png ]"
  check "table charts are the same on one thread and on two" "cmp -s charts1/1.png charts2/1.png && cmp -s charts1/2.png charts2/2.png"
  # Beside each row's climate chart, the charts that place its site, for the
  # models that ran: without absolute temperatures, radiation and humidity
  # neither Holdridge nor Budyko does.
  check "table charts place each site" "[ -s charts2/1_LiethWhittaker.png ] && [ -s charts2/2_Koeppen_B_climates.png ] && [ -s charts2/2_Stephenson.png ] && [ ! -e charts2/1_Holdridge.png ] && [ ! -e charts2/1_Budyko.png ]"
  check "table site charts are the same on one thread and on two" "cmp -s charts1/1_MatherYoshioka.png charts2/1_MatherYoshioka.png && cmp -s charts1/2_Koeppen_B_climates.png charts2/2_Koeppen_B_climates.png"
  "$CLI" table sites.csv -o wl.csv --charts wl --chart walter-lieth -j 2 2>/dev/null
  check "table --chart walter-lieth draws other climate charts" "[ -s wl/1.png ] && ! cmp -s wl/1.png charts2/1.png"
fi
"$CLI" table - -o stdin.jsonl -m koeppen <sites.csv 2>/dev/null
check "table reads standard input and writes JSON Lines" "[ \$(wc -l <stdin.jsonl) -eq 2 ] && grep -q '\"koeppen_modified\":\"BWh\"' stdin.jsonl"
sed '1s/,country/,Country,country/; 2,$s/,\(AT\|DZ\)/,\1,\1/' sites.csv >twice.csv
expect_error "a carried column given twice" 'twice.csv: the column "country" appears twice (columns 29 and 30)' \
  "$CLI" table twice.csv -o twice.jsonl
check "a carried column given twice: no results" "[ ! -e twice.jsonl ]"
sed '1s/,country/,Mean_Temperature/' sites.csv >field.csv
expect_error "a carried column named as a result field" \
  'field.csv: the column "mean_temperature" has the name of a field of the results; rename it' \
  "$CLI" table field.csv -o field.jsonl -m none
check "a carried column named as a result field: no results" "[ ! -e field.jsonl ]"
sed 's/,0,0,0,0,0,0,0,0,0,0,0,0,DZ/,0,0,0,0,0,,0,0,0,0,0,0,DZ/' sites.csv >partial.csv
expect_error "a partly empty series" "partial.csv, row 2 (line 3), column mpr6: the series mpr is partly empty" "$CLI" table partial.csv -o partial-results.csv
check "a failed table leaves no results file" "[ ! -e partial-results.csv ] && ! ls partial-results.csv.partial* >/dev/null 2>&1"

# Rows that hold no site (sea and no-data cells of a grid written as a
# table): empty, NaN, or the --nodata value in every mean temperature.
{
  cat sites.csv
  printf 'Sea,41.5,2.5,'; for m in $(seq 24); do printf ','; done; printf ',ES\r\n'
  printf 'Lake,,,NaN'; for m in $(seq 24); do printf ',NaN'; done; printf ',XX\r\n'
  printf 'Void,40,3,-9999'; for m in $(seq 12); do printf ',-9999'; done; for m in $(seq 12); do printf ','; done
  printf ',ES\r\n'
} >sea.csv
"$CLI" table sea.csv -o sea.csv.out.csv --nodata -9999 -m koeppen 2>err.txt
check "rows without a site are carried with empty results and counted" \
  "[ $? -eq 0 ] && grep -q '2 site(s) run; 3 row(s) hold no site' err.txt && [ \$(wc -l <sea.csv.out.csv) -eq 6 ] &&
   sed -n 4p sea.csv.out.csv | grep -q '^Sea,ES,41.5,2.5,,,' && sed -n 5p sea.csv.out.csv | grep -q '^Lake,XX,,,,,' &&
   sed -n 6p sea.csv.out.csv | grep -q '^Void,ES,40,3,,,'"
expect_error "without --nodata, -9999 is a value out of range" 'sea.csv, row 5 (line 6), column elev: "-9999" is out of range' \
  "$CLI" table sea.csv -o sea2.csv
printf 'Half,40,3,10,5,5,5,5,5,5,NaN,5,5,5,5,5%s\r\n' "$(printf ',%.0s' $(seq 12)),ES" >half.csv
sed -n 1p sites.csv | cat - half.csv >halfsite.csv
expect_error "a mean temperature partly void is refused, not taken for sea" \
  "halfsite.csv, row 1 (line 2), column mt7: the series mt is partly empty" "$CLI" table halfsite.csv -o half.out.csv

# Margins: how far each class lies from the next, as fields of their own.
"$CLI" table sites.csv -o margins.csv -m koeppen-geiger --margins 2>/dev/null
check "table --margins adds the margin fields of the classes asked for" \
  "[ $? -eq 0 ] && head -1 margins.csv | tr -d '\r' | grep -q ',koeppen_geiger_margin_temperature,koeppen_geiger_margin_precipitation\$' &&
   sed -n 2p margins.csv | tr -d '\r' | grep -Eq ',Dfb,[0-9.]+,-?[0-9.]+,-?[0-9.]+\$'"

# -v and -j before or after the subcommand.
"$CLI" -j 1 table sites.csv -o before.csv -v 2>err.txt
check "-j before and -v after the subcommand" "[ $? -eq 0 ] && cmp -s before.csv results.csv"
expect_error "-j before run" "run has one site and no threads to choose" "$CLI" -j 2 run vienna.dat -o x.out

# Unhappy paths through the command line: each gives a clear error naming the
# file, exits non-zero and leaves every file as it was.
expect_error "an empty report name" "the report name is empty" "$CLI" run vienna.dat -o ''
expect_error "--cloud nan" "is not a number" "$CLI" run vienna.dat -o x.out --cloud nan
expect_error "--cloud with a comma" "is not a number (write it with a point: 0.5)" "$CLI" run vienna.dat -o x.out --cloud 0,5
expect_error "an input that never ends" "/dev/zero: is a device or a pipe" "$CLI" run /dev/zero -o x.out
mkfifo fifo.dat
expect_error "an input that is a pipe" "fifo.dat: is a device or a pipe" "$CLI" run fifo.dat -o x.out
mkdir -p folder.dat
expect_error "an input that is a folder" "folder.dat" "$CLI" run folder.dat -o x.out
printf '\xff\xfeV\x00i\x00e\x00\r\x00\n\x00' >utf16.dat
expect_error "a UTF-16 file shows its bytes as escapes" 'utf16.dat, line 2: "\x00' "$CLI" run utf16.dat -o x.out
{ head -c 70000 /dev/zero | tr '\0' N; tail -n +2 vienna.dat; } >longname.dat
expect_error "a first line longer than any name" "longname.dat: the first line (the site name) is longer than 65536 bytes" "$CLI" run longname.dat -o x.out
sed 's/^   -0.4/  1e308/' vienna.dat >huge.dat
expect_error "a temperature no climate holds" 'huge.dat, line 3: "1e308" is out of range for the mean temperature of January: it must lie between -100 and 100 degrees C' "$CLI" run huge.dat -o x.out
exec 9>held.out
flock 9
expect_error "a report another run is writing" "held.out: another run is writing this report" "$CLI" run vienna.dat -o held.out
exec 9>&-
"$CLI" run vienna.dat -o held.out 2>/dev/null
check "the report is free again once the other run has closed it" "[ $? -eq 0 ] && [ -s held.out ]"

# Outputs that would replace an input, another output of the run or what a
# planted link names: each refused with its message before any work, every
# file left as it was. Each case runs in a fresh folder with the site table,
# vienna.dat and victim.txt.
snapshot() {
  find . \( -type f -o -type l \) -print | sort | while read -r f; do
    if [ -L "$f" ]; then echo "$f -> $(readlink "$f")"; else echo "$f $(cksum <"$f")"; fi
  done
}
in_case_folder() {  # set-up (shell)
  rm -rf case && mkdir case && cd case && cp ../sites.csv ../vienna.dat . && echo "what a link names" >victim.txt &&
    eval "$1"
}
refused() {  # name, set-up, expected message (grep -F), command...
  local name=$1 setup=$2 msg=$3
  shift 3
  (
    in_case_folder "$setup" || exit 1
    snapshot >../before.txt
    timeout 60 "$@" >../out.txt 2>../err.txt
    rc=$?
    snapshot >../after.txt
    [ $rc -eq 1 ] && grep -qF -- "$msg" ../err.txt && ! grep -q 'filesystem error' ../err.txt &&
      cmp -s ../before.txt ../after.txt
  )
  if [ $? -eq 0 ]; then ok; else bad "$name: $(head -c 300 err.txt)"; fi
}
refused "a report over the site table" 'mkdir rep && cp sites.csv rep/1.out' \
  "rep/1.out: the reports (N.out) in rep would replace the site table" "$CLI" table rep/1.out -o r.csv --reports rep
refused "the results named like the first report" 'mkdir rep' \
  "rep/1.out: the results would be replaced by one of the reports (N.out) in rep" \
  "$CLI" table sites.csv -o rep/1.out --reports rep
refused "the reports of an earlier run" 'mkdir rep && echo earlier >rep/2.out' \
  "rep/2.out: the reports folder holds a report of an earlier run; give --overwrite to replace them" \
  "$CLI" table sites.csv -o r.csv --reports rep
refused "a link planted among the reports" 'mkdir rep && ln -s ../victim.txt rep/1.out' \
  "rep/1.out: is a symbolic link" "$CLI" table sites.csv -o r.csv --reports rep
refused "a second run into the reports folder" 'mkdir rep' \
  "rep: another run is writing reports into this folder" flock rep "$CLI" table sites.csv -o r.csv --reports rep
refused "a folder of reports under a file" '' \
  "sites.csv/rep: cannot create the folder for the reports (Not a directory)" \
  "$CLI" table sites.csv -o r.csv --reports sites.csv/rep
refused "the results over the site table in another spelling" '' \
  "./sites.csv: the results would replace the site table sites.csv" "$CLI" table sites.csv -o ./sites.csv
refused "a report over its input through a link" 'ln -s vienna.dat v.out' \
  "v.out: the report would replace the input data file" "$CLI" run vienna.dat -o v.out

# What a run may do: replace a link the user named as the output (never the
# file it names), replace its earlier reports when told to, make a missing
# folder of reports, and remove the temporary files of a killed run. Each
# case must exit 0, pass its check, leave victim.txt as it was and no
# temporary file.
sleep 60 & dead=$!
kill $dead
wait $dead 2>/dev/null
written() {  # name, set-up (shell), check (shell), command...
  local name=$1 setup=$2 test=$3
  shift 3
  (
    in_case_folder "$setup" || exit 1
    timeout 60 "$@" >../out.txt 2>../err.txt &&
      eval "$test" && [ "$(cat victim.txt)" = "what a link names" ] && [ -z "$(find . -name '*.partial-*')" ]
  )
  if [ $? -eq 0 ]; then ok; else bad "$name: $(head -c 300 err.txt)"; fi
}
written "a report over a link the user named" 'ln -s victim.txt v.out' \
  '[ ! -L v.out ] && grep -q "Listing of input data from: vienna.dat" v.out' "$CLI" run vienna.dat -o v.out
written "results over a link the user named" 'ln -s victim.txt r.csv' \
  '[ ! -L r.csv ] && grep -q "Dry Place" r.csv' "$CLI" table sites.csv -o r.csv
written "the reports of an earlier run replaced when asked" 'mkdir rep && echo earlier >rep/2.out' \
  'grep -q "Dry Place" rep/2.out' "$CLI" table sites.csv -o r.csv --reports rep --overwrite
written "a missing folder of reports is made" '' '[ -s new/rep/1.out ] && [ -s new/rep/2.out ]' \
  "$CLI" table sites.csv -o r.csv --reports new/rep
written "the next run removes a killed run's temporary files" \
  "mkdir rep && touch r.csv.partial-$dead-a1B2c3 r.csv.partial-$dead rep/3.out.partial-$dead-Q9w8E7" \
  '[ -s r.csv ] && [ -s rep/1.out ]' "$CLI" table sites.csv -o r.csv --reports rep

# Batch groups that would destroy their own files, and bad cloudiness lines.
cp sites.ini sites.orig
batch_error() {  # name, group lines (printf format), expected message
  printf "$2" >bad.ini
  cp bad.ini bad.orig
  echo "the report of an earlier run" >kept.out
  expect_error "$1" "$3" "$CLI" batch bad.ini --folder "$WORK" --no-images
  check "$1: the batch file and the earlier report are unchanged" "same bad.ini bad.orig && [ \"\$(cat kept.out)\" = 'the report of an earlier run' ]"
}
batch_error "a report naming its input" '\\vienna.dat\r\n\\vienna.dat\r\n\\v.png\r\n0.5\r\n' "bad.ini, group 1 (line 2): the report names the group's input data file"
batch_error "an image naming its input" '\\vienna.dat\r\n\\kept.out\r\n\\vienna.dat\r\n0.5\r\n' "bad.ini, group 1 (line 3): the chart image names the group's input data file"
batch_error "a report naming the batch file" '\\vienna.dat\r\n\\bad.ini\r\n\\v.png\r\n0.5\r\n' "bad.ini, group 1 (line 2): the report names the batch file itself"
batch_error "an image naming the report" '\\vienna.dat\r\n\\kept.out\r\n\\kept.out\r\n0.5\r\n' "bad.ini, group 1 (line 3): the chart image names the group's report"
batch_error "a report naming another site's input" '\\vienna.dat\r\n\\v.out\r\n\\v.png\r\n0.5\r\n\\manaus.dat\r\n\\vienna.dat\r\n\\m.png\r\n0.5\r\n' "bad.ini, group 2 (line 6): the report names the input data file of a site of this batch"
batch_error "a negative cloudiness" '\\vienna.dat\r\n\\kept.out\r\n\\v.png\r\n-5\r\n' 'bad.ini, group 1 (line 4): "-5" is not a cloudiness: it must lie between 0 and 1'
batch_error "a cloudiness of 2" '\\vienna.dat\r\n\\kept.out\r\n\\v.png\r\n2\r\n' '"2" is not a cloudiness'
batch_error "a cloudiness with a decimal comma" '\\vienna.dat\r\n\\kept.out\r\n\\v.png\r\n0,5\r\n' 'bad.ini, group 1 (line 4): "0,5" is not a cloudiness: write the decimal separator as a point (0.5)'
batch_error "a huge cloudiness" '\\vienna.dat\r\n\\kept.out\r\n\\v.png\r\n9e307\r\n' '"9e307" is not a cloudiness'
batch_error "a hexadecimal cloudiness" '\\vienna.dat\r\n\\kept.out\r\n\\v.png\r\n0x1\r\n' 'bad.ini, group 1 (line 4): "0x1" is not a cloudiness (a number from 0 to 1)'
batch_error "a cloudiness run into text" '\\vienna.dat\r\n\\kept.out\r\n\\v.png\r\n0.5abc\r\n' 'bad.ini, group 1 (line 4): "0.5abc" is not a cloudiness (a number from 0 to 1)'
batch_error "an input line naming a folder" '\\folder.dat\r\n\\kept.out\r\n\\v.png\r\n0.5\r\n' "bad.ini, group 1 (line 1): $WORK/folder.dat: is a folder; the input data file must be a file"
check "the example batch file is unchanged" "same sites.ini sites.orig"

printf '\\vienna.dat\r\n\\note.out\r\n\\note.png\r\n0.5\tclear sky\r\n' >note.ini
"$CLI" batch note.ini --folder "$WORK" --no-images 2>err.txt
check "a cloudiness followed by a blank and a note" "[ $? -eq 0 ] && [ -s note.out ]"

# Numbers of the options are read as every number: decimal digits, within
# their range, whatever the option parser would take.
for bad in 0x10 010.0 1e1 0 65537 '' ' 2'; do
  expect_error "--jobs $bad" "--jobs: \"$bad\" is not a number of threads: it must be a whole number from 1 to 1024" \
    "$CLI" batch sites.ini --folder "$WORK" --no-images -j "$bad"
done
expect_error "table --jobs 0x2" '--jobs: "0x2" is not a number of threads' "$CLI" table sites.ini -o x.csv -j 0x2
expect_error "--cloud 0x1" '--cloud: "0x1" is not a number' "$CLI" run vienna.dat -o x.out --cloud 0x1

# A series that is the missing marker in all twelve months: the mean
# temperature is required, another series is marked as not provided instead.
awk 'NR == 3 { $0 = "  -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9" } { print }' \
  vienna.dat >nomt.dat
rm -f nomt.out
expect_error "run: a mean temperature of markers" \
  "nomt.dat: the mean temperature is the missing marker -999.9 in all twelve months; it is required" \
  "$CLI" run nomt.dat -o nomt.out
check "run: a site that cannot run leaves no report" "[ ! -e nomt.out ]"
awk 'NR == 6 { $0 = "  -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9 -999.9" } { print }' \
  vienna.dat >nopr.dat
printf '\\nopr.dat\r\n\\nopr.out\r\n\\nopr.png\r\n0.5\r\n' >nopr.ini
for jobs in 1 2; do
  expect_error "batch -j $jobs: a precipitation of markers marked as provided" \
    "nopr.ini, group 1 (line 1): $WORK/nopr.dat: the precipitation is the missing marker -999.9 in all twelve months; give it as not provided instead" \
    "$CLI" batch nopr.ini --folder "$WORK" --no-images -j $jobs
done
check "batch: a site that cannot run leaves no report" "[ ! -e nopr.out ]"

# Names are echoed with their control characters escaped, on one line.
sed 's/^   -0.4/    nan/' vienna.dat >"$(printf 'bell\001.dat')"
expect_error "a control character in a file name" '"bell\x01.dat", line 3: "nan" is not a number' \
  "$CLI" run "$(printf 'bell\001.dat')" -o x.out
check "a control character in a file name: one line on stderr" "[ \$(wc -l <err.txt) -eq 1 ]"
mkdir -p "$(printf 'fold\001er')"
printf '\\fold\001er\r\n\\f.out\r\n\\f.png\r\n0.5\r\n' >folder.ini
expect_error "a control character in a folder named as an input" \
  "folder.ini, group 1 (line 1): \"$WORK/fold\\x01er\": is a folder; the input data file must be a file" \
  "$CLI" batch folder.ini --folder "$WORK" --no-images
expect_error "a line end in a missing file name" 'File does not exist: "no\nsuch.dat"' "$CLI" run "$(printf 'no\nsuch.dat')" -o x.out

# Batch files from other editors: a byte-order mark and CR line ends.
printf '\xef\xbb\xbf\\vienna.dat\r\\bom.out\r\\bom.png\r0.5\r' >bom.ini
"$CLI" batch bom.ini --folder "$WORK" --no-images 2>err.txt
check "a byte-order mark and CR line ends" "[ $? -eq 0 ] && grep -q \"Listing of input data from: $WORK/vienna.dat\"\$'\r'\$ bom.out"

# The site on the charts of its models, and the Walter-Lieth diagram.
if [ "$IMAGES" = ON ]; then
  "$CLI" run vienna.dat -o sc.out 2>/dev/null && mv sc.out sc-plain.out
  "$CLI" run vienna.dat -o sc.out --charts sitecharts 2>err.txt
  check "run --charts writes the same report and the six charts that place the site" "[ \$? -eq 0 ] && cmp -s sc.out sc-plain.out && [ \$(ls sitecharts | wc -l) -eq 6 ] && [ -s sitecharts/Holdridge.png ] && [ -s sitecharts/Koeppen_B_climates.png ]"
  "$CLI" run vienna.dat -o sc2.out -m holdridge,lieth-whittaker --charts sitecharts2 2>/dev/null
  check "run --charts draws the charts of the models that ran" "[ \$(ls sitecharts2 | wc -l) -eq 2 ] && [ -s sitecharts2/Holdridge.png ] && [ -s sitecharts2/LiethWhittaker.png ]"
  mkdir -p wlbatch classic
  printf '\\vienna.dat\r\n\\wlbatch\\v.out\r\n\\wlbatch\\v.png\r\n0.5\r\n' >wl.ini
  printf '\\vienna.dat\r\n\\classic\\v.out\r\n\\classic\\v.png\r\n0.5\r\n' >classic.ini
  "$CLI" batch wl.ini --chart walter-lieth -j 1 2>/dev/null
  "$CLI" batch classic.ini -j 1 2>/dev/null
  check "batch --chart walter-lieth changes the images, not the reports" "[ -s wlbatch/v.png ] && ! cmp -s wlbatch/v.png classic/v.png && cmp -s wlbatch/v.out classic/v.out"
else
  "$CLI" run vienna.dat -o sc.out --charts sitecharts 2>err.txt
  check "run --charts without charts in the build says so" "[ \$? -ne 0 ] && grep -q 'this build has no charts: --charts is unavailable' err.txt && [ ! -e sitecharts ]"
fi
"$CLI" batch sites.ini --chart pie 2>err.txt
check "an unknown chart style is refused" "[ \$? -ne 0 ] && grep -q 'chart' err.txt"

# Ctrl-C stops a batch after the current section, says where, exits 130.
: >many.ini
for i in $(seq 1 20000); do printf '\\vienna.dat\r\n\\many.out\r\n\\many.png\r\n0.5\r\n' >>many.ini; done
"$CLI" batch many.ini --folder "$WORK" --no-images 2>err.txt &
pid=$!
for _ in $(seq 1 200); do [ -s many.out ] && break; sleep 0.05; done
kill -INT $pid
wait $pid
rc=$?
check "an interrupted batch exits 130" "[ $rc -eq 130 ]"
check "an interrupted batch says where it stopped" "grep -q 'orvalis-cli: interrupted: stopped after' err.txt"
check "the report of an interrupted batch ends with a whole line" "[ \"\$(tail -c 2 many.out | od -An -c | tr -d ' ')\" = '\r\n' ]"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
