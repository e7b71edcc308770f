#!/usr/bin/env bash
# The command line tested as a program: exit codes, messages on stderr and
# the files it writes. Run once in the C locale and once under a
# decimal-comma locale; reports must be the same bytes in both.
# Usage: cli_test.sh CLI EXAMPLES_DIR WORK_DIR
set -u
CLI=$1
EXAMPLES=$2
WORK=$3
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
check "nan is not a number" "[ $? -ne 0 ] && grep -q 'nan.dat: \"nan\" is not a number' err.txt"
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

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
