#!/usr/bin/env bash
# End to end: a program pasted into a board of the table (vexlume_board_peer)
# and its listing saved back, as a script does it, in one run:
#
#   vexlume --paste prog.bas --save-listing listing.bas PORT
#
# The listing must be the program after the paste's own normalisation (tabs
# and trailing blanks gone), the exit status 0. Then the refusals: an
# existing file is kept (exit 1, one line), --overwrite replaces it, and a
# folder that cannot be written is said in one line before the board is
# asked.
#
#   listing_e2e.sh VEXLUME PEER BOARD [LINES]
set -euo pipefail
vexlume=$1 peer=$2 board=$3 lines=${4:-6}
work=$(mktemp -d "${TMPDIR:-/tmp}/vexlume-listing.XXXXXX")
peerPid=
cleanup() {
    [ -n "$peerPid" ] && kill "$peerPid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

for i in $(seq 1 "$lines"); do
    printf '%d PRINT "LINE %03d":\tX = X + %d%s\r\n' $((i * 10)) "$i" "$i" "$([ $((i % 3)) = 0 ] && echo '   ')"
done >"$work/prog.bas"
# The paste's normalisation: control bytes (tabs, CRs) gone, no trailing blanks.
tr -d '\t\r' <"$work/prog.bas" | sed 's/ *$//' >"$work/expected"

"$peer" "$board" "$work" 2>"$work/board.log" &
peerPid=$!
for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.05; done
port=$(cat "$work/port")

mkdir -m 700 "$work/runtime"
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
# Bounded: a run that never ends is a failure, not a hang. A board that
# takes the paste a character at a time needs about a second a line.
run() { timeout $((60 + 2 * lines)) "$vexlume" "$@" 2>"$work/err" && status=0 || status=$?; }

start=$(date +%s%N)
run --paste "$work/prog.bas" --save-listing "$work/listing.bas" "$port"
took=$((($(date +%s%N) - start) / 1000000))
if [ "$status" -ne 0 ] || ! cmp -s "$work/listing.bas" "$work/expected"; then
    echo "exit $status; the listing against the program:"
    diff "$work/expected" "$work/listing.bas" | head -20 || true
    cat "$work/err" "$work/board.log"
    exit 1
fi
grep -q "saved $lines lines of the listing to $work/listing.bas" "$work/err" || { cat "$work/err"; exit 1; }
printf '%s: %d lines pasted and listed back in %d ms\n' "$board" "$lines" "$took"

# The file is there now: kept, one line, exit 1, nothing sent.
run --save-listing "$work/listing.bas" "$port"
[ "$status" -eq 1 ] || { echo "an existing file: exit $status"; exit 1; }
[ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "exists and is kept.*--overwrite" "$work/err" || { cat "$work/err"; exit 1; }
cmp -s "$work/listing.bas" "$work/expected" || { echo "the kept file changed"; exit 1; }

# --overwrite replaces it, with the same listing again (the board kept it).
printf 'old\n' >"$work/listing.bas"
run --overwrite --save-listing "$work/listing.bas" "$port"
[ "$status" -eq 0 ] && cmp -s "$work/listing.bas" "$work/expected" || { echo "--overwrite: exit $status"; cat "$work/err"; exit 1; }

# A folder that cannot be written: one line, exit 1.
run --save-listing "$work/prog.bas/listing.bas" "$port"
[ "$status" -eq 1 ] && [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "cannot write into $work/prog.bas" "$work/err" ||
    { echo "unwritable folder: exit $status"; cat "$work/err"; exit 1; }
[ "$(ls -A "$work" | grep -c '^\.listing')" -eq 0 ] || { echo "a temporary file was left"; ls -A "$work"; exit 1; }
