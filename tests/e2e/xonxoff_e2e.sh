#!/usr/bin/env bash
# End to end: a paste from the command line into a board that holds the
# line with XON/XOFF (tests/e2e/xonxoff_peer.py): XOFF when 64 bytes wait
# for it, XON when it has worked through them, and one long hold in the
# middle, longer than the write stall bound. Every byte must arrive whole
# and in order, the port must stay open through the hold, and the ENQ sent
# during the hold must be answered after it.
#
#   xonxoff_e2e.sh VEXLUME [BYTES] [HOLD_SECONDS]
set -euo pipefail
vexlume=$1 bytes=${2:-3000} hold=${3:-6}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vexlume-xonxoff.XXXXXX")
app= peer=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    [ -n "$peer" ] && kill "$peer" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Lines of a BASIC program, 100 characters each, as many as make BYTES.
python3 - "$bytes" "$work/prog.bas" "$work/expect.bin" <<'PY'
import sys
n, prog, expect = int(sys.argv[1]), sys.argv[2], sys.argv[3]
lines, i = [], 0
while sum(len(l) + 1 for l in lines) < n:
    i += 1
    body = f'{i * 10} PRINT "LINE {i:06d} '
    lines.append(body + "ABCDEFGHIJKLMNOPQRSTUVWXYZ" * 4)
    lines[-1] = lines[-1][:99] + '"'
open(prog, "w").write("\n".join(lines) + "\n")
open(expect, "wb").write(("\r".join(lines) + "\r").encode())
PY
total=$(stat -c %s "$work/expect.bin")

python3 "$here/xonxoff_peer.py" --path-file "$work/port" --expect "$work/expect.bin" \
    --hold-at $((total / 5)) --hold "$hold" --timeout $((hold + total / 300 + 30)) >"$work/peer.txt" 2>&1 &
peer=$!
for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.05; done
port=$(cat "$work/port")

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} XDG_CONFIG_HOME="$work/config"
"$vexlume" --flow xonxoff --paste "$work/prog.bas" --log "$work/log.txt" "$port:115200" >"$work/vexlume.log" 2>&1 &
app=$!
status=0
wait "$peer" || status=$?
peer=
cat "$work/peer.txt"
alive=yes
kill -0 "$app" 2>/dev/null || alive=no
kill -TERM "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
app=
[ "$alive" = yes ] || { echo "vexlume ended early"; cat "$work/vexlume.log"; exit 1; }
# The two control bytes are the driver's: neither reaches the screen's log.
if [ -f "$work/log.txt" ] && LC_ALL=C grep -q $'[\x11\x13]' "$work/log.txt"; then
    echo "XON or XOFF reached the screen"; exit 1
fi
[ "$status" -eq 0 ] || { cat "$work/vexlume.log"; exit 1; }
