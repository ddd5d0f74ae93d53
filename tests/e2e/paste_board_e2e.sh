#!/usr/bin/env bash
# End to end: a BASIC program pasted from the command line into a board in
# a process of its own (vexlume_board_peer: a row of its board table) on a
# pseudo-terminal. The board counts what its input buffer had to drop and
# keeps the lines it stored; every line must arrive whole, none lost. Prints
# the board's count, how long the paste took from its first byte to the end
# of its last line, and that time against the fastest lossless one the
# board allows.
#
#   paste_board_e2e.sh VEXLUME PEER BOARD [LINES] [--stall] [--summary TEXT] [--via rfc2217|tcp] [-- VEXLUME-OPTIONS...]
#
# The program's summary of the paste (standard error, with --log) is printed
# too; --summary: it must hold TEXT, and the board may store what it was
# given otherwise (a noisy line), so only the summary is checked.
#
# --via: the board is reached through a real ser2net on 127.0.0.1 (its
# connector the board's pty), as a board on another machine.
#
# --stall: once a few lines are in, the board stops the line towards it
# (as a flow control line would) and itself (SIGSTOP) for longer than the
# write stall bound, then goes on (SIGCONT).
# The port closes on the stall and --reconnect opens it again; the program
# must still arrive whole, no line cut or glued to the next.
set -euo pipefail
vexlume=$1 peer=$2 form=$3
shift 3
case $form in plain) lines=3 ;; quiet) lines=12 ;; *) lines=40 ;; esac
stall= summary= via=
while [ $# -gt 0 ]; do
    case $1 in
    --stall) stall=1 lines=24 ;;
    --summary) summary=$2; shift ;;
    --via) via=$2; shift ;;
    --) shift; break ;;
    *) lines=$1 ;;
    esac
    shift
done
work=$(mktemp -d "${TMPDIR:-/tmp}/vexlume-board.XXXXXX")
app= board=
cleanup() {
    if [ -s "$work/ser2net.pid" ]; then
        local server f
        server=$(cat "$work/ser2net.pid")
        kill "$server" 2>/dev/null || true
        sleep 0.2
        # ser2net leaves its lock files behind; the lock directory is shared.
        for f in $(grep -lsx " *$server" /run/lock/LCK..* /var/lock/LCK..* 2>/dev/null); do rm -f "$f"; done
    fi
    [ -n "$board" ] && { kill -CONT "$board" 2>/dev/null; kill "$board" 2>/dev/null; } || true
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

for i in $(seq 1 "$lines"); do printf '%d PRINT "LINE %06d OF THE PROGRAM": X = X + %d\r\n' $((i * 10)) "$i" "$i"; done >"$work/prog.bas"
printf '.\r\n' >>"$work/prog.bas"
tr -d '\r' <"$work/prog.bas" | sed '$d' >"$work/expected"

"$peer" "$form" "$work" 2>"$work/board.log" &
board=$!
for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.05; done
port=$(cat "$work/port")
if [ -n "$via" ]; then
    command -v ser2net >/dev/null || { echo "skipped: ser2net not installed"; exit 77; }
    netport=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    accepter=tcp
    [ "$via" = rfc2217 ] && accepter="telnet(rfc2217),tcp"
    printf 'connection: &board\n  accepter: %s,127.0.0.1,%s\n  connector: serialdev,%s,115200n81,local\n' \
        "$accepter" "$netport" "$port" >"$work/ser2net.yaml"
    ser2net -n -c "$work/ser2net.yaml" -P "$work/ser2net.pid" >"$work/ser2net.log" 2>&1 &
    for _ in $(seq 1 250); do
        python3 -c "import socket; socket.create_connection(('127.0.0.1',$netport),1).close()" 2>/dev/null && break
        sleep 0.04
    done
    port="$via://127.0.0.1:$netport:115200"
fi

export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config"
"$vexlume" --paste "$work/prog.bas" --log "$work/screen.log" ${stall:+--reconnect=60} "$@" "$port" >"$work/vexlume.log" 2>&1 &
app=$!

if [ -n "$stall" ]; then
    sleep 1.5
    kill -USR1 "$board"  # stops the line, then itself
    for _ in $(seq 1 50); do
        [ "$(ps -o stat= -p "$board" | cut -c1)" = T ] && break
        sleep 0.05
    done
    sleep 7  # past the stall bound: the port closes and is opened again
    kill -CONT "$board"
fi

for _ in $(seq 1 $((lines * 3 + 60))); do
    [ -s "$work/result" ] && break
    sleep 0.5
done
# The paste is over once its last line's answer is in: its summary follows.
for _ in $(seq 1 50); do
    grep -q '^vexlume: pasted' "$work/vexlume.log" && break
    sleep 0.1
done
kill -TERM "$app"
status=0
wait "$app" || status=$?
app=

[ -s "$work/result" ] || { echo "the board never saw the end of the program"; cat "$work/vexlume.log"; exit 1; }
head -1 "$work/result"
grep '^vexlume: pasted' "$work/vexlume.log" || true
if [ -n "$summary" ]; then
    grep -q "^vexlume: pasted.*$summary" "$work/vexlume.log" || { echo "no summary with: $summary"; cat "$work/vexlume.log"; exit 1; }
    exit 0
fi
awk -v t="$(head -1 "$work/result" | sed 's/.*, \([0-9]*\) ms$/\1/')" -v f="$(cat "$work/fastest")" \
    'BEGIN { if (f > 0) printf "fastest lossless %d ms: %.2fx\n", f, t / f }'
summary=$(head -1 "$work/result" | sed 's/, [0-9]* ms$//')
chars=$(awk '{n += length($0)} END {print n}' "$work/expected")
expected="$lines lines, $chars characters stored, 0 lost"
if [ "$summary" != "$expected" ] || ! tail -n +2 "$work/result" | cmp -s - "$work/expected"; then
    echo "expected: $expected"
    echo "stored, against the program:"
    tail -n +2 "$work/result" | diff "$work/expected" - | head -20 || true
    cat "$work/vexlume.log"
    exit 1
fi
[ "$status" -eq 0 ] || { echo "vexlume exited $status on SIGTERM"; exit 1; }
