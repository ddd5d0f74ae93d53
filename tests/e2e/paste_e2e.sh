#!/usr/bin/env bash
# End to end: a BASIC program pasted from the command line into the demo
# board's slow line editor (a 16-byte input buffer, 5 ms a character, busy
# for a quarter second after each line, redrawing its line after each echo),
# which counts every byte it had to drop. The output log shows its summary:
# every line and character must have arrived, none lost.
#
#   paste_e2e.sh VEXLUME [LINES]
set -euo pipefail
vexlume=$1 lines=${2:-12}
work=$(mktemp -d "${TMPDIR:-/tmp}/vexlume-paste.XXXXXX")
app=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

{
    printf 'SLOW\r\n'
    for i in $(seq 1 "$lines"); do printf '%d PRINT "LINE %d OF THE PROGRAM": X = X + %d\r\n' $((i * 10)) "$i" "$i"; done
    printf '.\r\n'
} >"$work/prog.bas"
chars=$(sed -n "2,$((lines + 1))p" "$work/prog.bas" | tr -d '\r' | awk '{n += length($0)} END {print n}')

export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config"
"$vexlume" --demo --paste "$work/prog.bas" --log "$work/log.txt" >"$work/vexlume.log" 2>&1 &
app=$!
for _ in $(seq 1 $((lines * 4 + 30))); do
    sleep 0.5
    grep -aqE 'SLOW: [0-9]+ lines' "$work/log.txt" 2>/dev/null && break
done
summary=$(grep -aoE 'SLOW: [0-9]+ lines, [0-9]+ characters stored, [0-9]+ lost' "$work/log.txt" || true)
expected="SLOW: $lines lines, $chars characters stored, 0 lost"
kill -TERM "$app"
status=0
wait "$app" || status=$?
app=
[ "$summary" = "$expected" ] || { echo "expected: $expected"; echo "got:      ${summary:-nothing}"; cat "$work/vexlume.log"; exit 1; }
[ "$status" -eq 0 ] || { echo "vexlume exited $status on SIGTERM"; exit 1; }
echo "$summary"
