#!/usr/bin/env bash
# End to end: boards on other machines, against a real ser2net on
# 127.0.0.1 (a YAML file of our own, ports the system chose, ended by its
# pid). Its connectors are one end of socat pseudo-terminal pairs; a board
# (python, raw) sits on the other end.
#   - rfc2217://...:9600,8N2,rtscts sets ser2net's pty (read back by stty);
#   - a board's 256 byte values give the same log through tcp:// and
#     rfc2217:// as through a local pty; ENQ is answered with ACK and a
#     cursor report request with a report, through the server;
#   - ser2net killed and started again: --reconnect brings the line back;
#   - a second client is refused with the server's own "in use" text;
#   - a listener that never accepts gives its message within the bound, and
#     closing the program while it connects ends it at once;
#   - unix: through socat UNIX-LISTEN.
# With --window, on a display of its own (Xvfb) instead: a board draws
# SESSION (text and graphics) through rfc2217://, tcp:// and a local pty in
# turn, and keys are typed into the window (XTest) and a key macro sends
# 0xFF (which telnet doubles); every picture must be the replay tool's for
# the same bytes, and the replies and the keys the same bytes through each;
# ser2net killed: one message box; keys typed while a connect to a host
# that never answers waits are shown, and closing the window ends it at once.
#
#   network_e2e.sh VEXLUME [--window VEXLUME_REPLAY SESSION]
set -uo pipefail
vexlume=$1 mode=${2:-} replay=${3:-} session=${4:-}
here=$(dirname "$0")
tools=(ser2net socat python3 stty)
[ "$mode" = --window ] && tools+=(Xvfb xdotool import compare)
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool not installed"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/vexlume-net.XXXXXX")
pids=()
servers=()  # every ser2net started, by pid
cleanup() {
    local p f
    [ -s "$work/ser2net.pid" ] && kill "$(cat "$work/ser2net.pid")" 2>/dev/null
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    for _ in $(seq 40); do
        local left=0
        for p in "${pids[@]}"; do [ -e "/proc/$p" ] && [ "$(cut -d' ' -f3 "/proc/$p/stat" 2>/dev/null)" != Z ] && left=1; done
        [ "$left" = 0 ] && break
        sleep 0.05
    done
    for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
    # ser2net leaves its UUCP lock files behind when it is ended; the lock
    # directory is shared, so ours go with the run.
    for p in "${servers[@]}"; do
        for f in $(grep -lsx " *$p" /run/lock/LCK..* /var/lock/LCK..* 2>/dev/null); do rm -f "$f"; done
    done
    rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config"
if [ "$mode" = --window ]; then
    source "$here/xvfb_session.sh"
    start_xvfb 1024x600  # its pid joins ours
fi
fail() {
    echo "FAIL: $*"
    for f in "$work"/*.out "$work/ser2net.log"; do [ -f "$f" ] && { echo "== $f"; cat "$f"; }; done
    exit 1
}
# Waits (bounded: 20 s, for a loaded machine and a sanitizer build).
until_true() {
    local end=$((SECONDS + 20))
    while [ "$SECONDS" -lt "$end" ]; do "$@" && return 0; sleep 0.02; done
    return 1
}
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# A pseudo-terminal pair: $work/NAME-dev-RUN for ser2net or the program, $work/NAME-board for the board.
# A lock file is named after the device's base name, so each run's names are its own.
run=${work##*.}
start_line() {
    socat pty,raw,echo=0,link="$work/$1-dev-$run" pty,raw,echo=0,link="$work/$1-board" 2>>"$work/socat.log" &
    pids+=($!)
    until_true test -e "$work/$1-board" || fail "socat did not start"
    # Held open by this shell for the run: the board's helpers open and
    # close it, and a pty whose last opener closes hangs up socat's side.
    local fd
    exec {fd}<>"$work/$1-board"
}
start_line rfc
start_line tcp
start_line local
rfcport=$(free_port)
tcpport=$(free_port)
cat >"$work/ser2net.yaml" <<YAML
connection: &rfc
  accepter: telnet(rfc2217),tcp,127.0.0.1,$rfcport
  connector: serialdev,$work/rfc-dev-$run,115200n81,local
connection: &raw
  accepter: tcp,127.0.0.1,$tcpport
  connector: serialdev,$work/tcp-dev-$run,115200n81,local
YAML
start_ser2net() {
    rm -f "$work/ser2net.pid"
    ser2net -n -c "$work/ser2net.yaml" -P "$work/ser2net.pid" >>"$work/ser2net.log" 2>&1 &
    until_true test -s "$work/ser2net.pid" || fail "ser2net did not start"
    servers+=("$(cat "$work/ser2net.pid")")
    # Listening once it answers a connect.
    until_true python3 -c "import socket; socket.create_connection(('127.0.0.1',$rfcport),1).close()" 2>/dev/null ||
        fail "ser2net does not listen"
}
start_ser2net

start_vexlume() {  # NAME ARGS...: runs the program with $work/NAME.log and $work/NAME.out
    local name=$1
    shift
    "$vexlume" --log "$work/$name.log" "$@" >"$work/$name.out" 2>&1 &
    pids+=($!)
    eval "app_$name=$!"
}

# The board: writes its bytes (for at most 5 s: a line nobody reads fills
# up, and a probe must not wait for it), answers nothing.
board_send() {  # NAME BYTES-PYTHON-EXPRESSION
    timeout 15 python3 - "$work/$1-board" "$2" <<'PY'
import os, select, sys, time, tty
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
tty.setraw(fd)
data, end = eval(sys.argv[2]), time.time() + 5
while data and time.time() < end:
    if select.select([], [fd], [], 0.1)[1]:
        try:
            data = data[os.write(fd, data):]
        except BlockingIOError:
            pass
os.close(fd)
sys.exit(1 if data else 0)
PY
}
# The board asks and waits (up to 10 s) for an answer matching a pattern.
board_ask() {  # NAME QUERY-PYTHON-EXPRESSION PATTERN
    timeout 20 python3 - "$work/$1-board" "$2" "$3" <<'PY'
import os, re, select, sys, time, tty
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
tty.setraw(fd)
while select.select([fd], [], [], 0.2)[0]:
    os.read(fd, 4096)  # what came before the question
os.write(fd, eval(sys.argv[2]))
got, end = b"", time.time() + 10
while time.time() < end and not re.search(sys.argv[3].encode(), got):
    if select.select([fd], [], [], 0.2)[0]:
        got += os.read(fd, 4096)
sys.exit(0 if re.search(sys.argv[3].encode(), got) else print("board got", got) or 1)
PY
}
logged() { grep -aq "$2" "$work/$1.log" 2>/dev/null; }
# A listener that never accepts, as a blackholed host: its port in $work/deaf.port.
start_deaf() {
    python3 - "$work/deaf.port" <<'PY' &
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(0)
filler = socket.create_connection(s.getsockname())  # the backlog is full: the next SYN is dropped
open(sys.argv[1] + ".tmp", "w").write(str(s.getsockname()[1])); __import__("os").rename(sys.argv[1] + ".tmp", sys.argv[1])
time.sleep(60)
PY
    pids+=($!)
    until_true test -s "$work/deaf.port" || fail "the deaf listener did not start"
}
gone() { [ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" = Z ] || [ ! -e "/proc/$1" ]; }

# On the display: the drawing and the keys through each way to the board.
if [ "$mode" = --window ]; then
    # The board: ENQ until the program answers (online both ways), then the
    # session and three requests; records what comes back until it is ended.
    board_session() {  # NAME
        python3 - "$work/$1-board" "$session" "$work/$1.got" <<'PY' &
import os, select, sys, time, tty
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
tty.setraw(fd)
data = open(sys.argv[2], "rb").read() + b"\x1b[24;80H\x1b[6n\x10?\r\x05"
got, end = b"", time.time() + 20
while b"\x06" not in got and time.time() < end:
    os.write(fd, b"\x05")
    if select.select([fd], [], [], 0.2)[0]:
        got += os.read(fd, 4096)
while select.select([fd], [], [], 0.3)[0]:
    os.read(fd, 4096)  # the answers to the other probes
out = open(sys.argv[3], "wb", buffering=0)
while True:
    r, w, _ = select.select([fd], [fd] if data else [], [], 0.2)
    if w:
        try:
            data = data[os.write(fd, data):]
        except BlockingIOError:
            pass
    if r:
        out.write(os.read(fd, 4096))
PY
        pids+=($!)
        eval "board_$1=$!"
    }
    printf '\033[24;80R640, 288\r\006' >"$work/replies"
    # Keys X maps without a change of the keyboard map (xdotool remaps one
    # for a key the map lacks, and a window may read the map back after it
    # is undone), then Alt+1: its macro sends 0xFF and 0xE9.
    printf 'PRINT "x"\r\b\033[A\003\033[11~\033[1~\377\351' >"$work/keys"
    mkdir -p "$XDG_CONFIG_HOME/vexlume"
    printf '%s\n' REGEDIT4 '' '[HKEY_CURRENT_USER\Software\Orbanek\Vexlume]' '"Macro1"="\\xff\\xe9"' \
        >"$XDG_CONFIG_HOME/vexlume/settings.reg"
    cat "$work/replies" "$work/keys" >"$work/expected"
    { cat "$session"; printf '\033[24;80H'; } | "$replay" --report none --png "$work/replay.png" - ||
        fail "vexlume-replay drew nothing"
    got_size() { [ "$(stat -c %s "$work/$1.got" 2>/dev/null || echo 0)" -ge "$2" ]; }
    # The screen area below the 16-pixel status row, 640 x 288 for 8 x 12
    # cells; the cursor block may cover one cell (96 pixels).
    windows_of() { xdotool search --all --onlyvisible --pid "$1" 2>/dev/null; }
    windows_are() { [ "$(windows_of "$1" | wc -l)" -eq "$2" ]; }
    drawn() {  # NAME WINDOW
        import -window "$2" -crop 640x288+0+16 +repage "$work/$1.png" 2>/dev/null || return 1
        local d
        d=$(compare -metric AE "$work/$1.png" "$work/replay.png" "$work/$1-diff.png" 2>&1)
        [ "${d%% *}" -le 96 ] 2>/dev/null
    }
    for name in local rfc tcp; do
        case $name in
            local) port="$work/local-dev-$run:115200" ;;
            rfc) port="rfc2217://127.0.0.1:$rfcport:115200" ;;
            tcp) port="tcp://127.0.0.1:$tcpport:115200" ;;
        esac
        board_session "$name"
        start_vexlume "$name" "$port"
        eval "app=\$app_$name board=\$board_$name"
        window=$(timeout 10 xdotool search --all --sync --pid "$app" --name Tessarine | head -n1)
        [ -n "$window" ] || fail "$name: no window"
        until_true got_size "$name" "$(stat -c %s "$work/replies")" || fail "$name: the session's replies never came"
        until_true drawn "$name" "$window" ||
            fail "$name: the window's picture is not the replay's ($(compare -metric AE "$work/$name.png" "$work/replay.png" null: 2>&1) pixels differ)"
        xdotool windowfocus --sync "$window"
        xdotool type 'PRINT "x"'
        xdotool key Return BackSpace Up ctrl+c F1 Home
        # Alt held until the key is let go: the command runs on the release.
        xdotool keydown alt key 1 keyup alt
        until_true got_size "$name" "$(stat -c %s "$work/expected")" ||
            fail "$name: the typed keys never all came: $(od -An -c "$work/$name.got" | tr -s " ")"
        sleep 0.2  # nothing more may follow
        cmp -s "$work/expected" "$work/$name.got" ||
            fail "$name: the board got other bytes: $(od -An -c "$work/$name.got" | tr -s ' ')"
        if [ "$name" = tcp ]; then
            # The server goes: one message box beside the window, and no more.
            kill "$(cat "$work/ser2net.pid")"
            until_true windows_are "$app" 2 || fail "no message when the server went"
            sleep 1
            windows_are "$app" 2 || fail "not one message when the server went: $(windows_of "$app" | wc -l) windows"
            echo "tcp: ser2net killed: one message"
        fi
        kill "$app" "$board"
        until_true gone "$app" || fail "$name: the program did not end on SIGTERM"
        echo "$name: the drawing is the replay's picture; replies and typed keys arrived as sent"
    done
    # A host that never answers: keys typed meanwhile are shown (offline,
    # the window echoes them itself), and closing the window ends the
    # program at once, not after its 30 s bound.
    start_deaf
    printf 'wait' | "$replay" --report none --png "$work/replay.png" - || fail "vexlume-replay drew nothing"
    start_vexlume connecting --connect-timeout=30 "tcp://127.0.0.1:$(cat "$work/deaf.port")"
    window=$(timeout 10 xdotool search --all --sync --pid "$app_connecting" --name Tessarine | head -n1)
    [ -n "$window" ] || fail "connecting: no window"
    xdotool windowfocus --sync "$window"
    xdotool type wait
    until_true drawn connecting "$window" || fail "connecting: the keys typed were not shown"
    started=$(date +%s%N)
    kill "$app_connecting"
    end=$((SECONDS + 10))
    while [ "$SECONDS" -lt "$end" ] && ! gone "$app_connecting"; do sleep 0.02; done
    gone "$app_connecting" || fail "closed during a connect, the window did not go within 10 s"
    echo "connecting: typed keys shown; closed during the connect, gone in $(( ($(date +%s%N) - started) / 1000000 )) ms"
    echo "rfc2217:// and tcp:// against the local pty: $(compare -metric AE "$work/rfc.png" "$work/local.png" null: 2>&1) and $(compare -metric AE "$work/tcp.png" "$work/local.png" null: 2>&1) pixels differ"
    echo "PASS"
    exit 0
fi

# 1. The line's settings reach ser2net's pty.
echo "-- 1 at $SECONDS s"
start_vexlume rfc "rfc2217://127.0.0.1:$rfcport:9600,8N2,rtscts"
start_vexlume tcp "tcp://127.0.0.1:$tcpport:9600"
start_vexlume local "$work/local-dev-$run:9600"
line_set() {
    local s
    s=$(timeout 5 stty -F "$work/rfc-dev-$run" -a 2>/dev/null) || return 1
    [[ $s == *"speed 9600 baud"* && $s == *" cstopb"* && $s == *" crtscts"* && $s == *" cs8"* ]]
}
until_true line_set || fail "ser2net's pty was not set to 9600 8N2 rtscts: $(stty -F "$work/rfc-dev-$run" -a | head -2)"
echo "rfc2217: the pty behind ser2net reads 9600 baud, cs8, cstopb, crtscts"

# 2. Every byte value, the same log through the server as through a pty.
echo "-- 2 at $SECONDS s"
online() { board_send "$1" 'b"probe\r\n"'; sleep 0.2; logged "$1" "^probe"; }
for name in rfc tcp local; do
    until_true online "$name" || fail "$name never got online"
    board_send "$name" 'b"\r\nSTART\r\n" + bytes(range(256)) + b"\x18\r\n\x1b[0m\r\nEND\r\n"'
done
for name in rfc tcp local; do until_true logged "$name" "^END" || fail "$name: the end of the stream never came"; done
# The probes before START come as often as each line needed them to get
# online, so the logs are compared from START on.
for name in rfc tcp local; do
    python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); sys.stdout.buffer.write(d[d.index(b"START"):])' \
        "$work/$name.log" >"$work/$name.stream" || fail "$name: START is not in the log"
done
cmp -s "$work/local.stream" "$work/tcp.stream" || fail "tcp:// logs other bytes than the pty: $(cmp "$work/local.stream" "$work/tcp.stream")"
cmp -s "$work/local.stream" "$work/rfc.stream" || fail "rfc2217:// logs other bytes than the pty: $(cmp "$work/local.stream" "$work/rfc.stream")"
grep -aq $'\xff' "$work/rfc.log" || fail "0xFF never reached the log"
echo "256 byte values: tcp:// and rfc2217:// log the same $(stat -c %s "$work/local.stream") bytes as a local pty"

# 3. Replies go back through the server.
echo "-- 3 at $SECONDS s"
board_ask rfc 'b"\x05"' $'\x06' || fail "ENQ was not answered with ACK through rfc2217://"
board_ask rfc 'b"\x1b[6n"' $'\x1b\\[[0-9]+;[0-9]+R' || fail "no cursor report through rfc2217://"
board_ask tcp 'b"\x05"' $'\x06' || fail "ENQ was not answered with ACK through tcp://"
echo "ENQ -> ACK and the cursor report through the server"

# 4. A second client is told the server's own words.
echo "-- 4 at $SECONDS s"
start_vexlume second "rfc2217://127.0.0.1:$rfcport"
until_true grep -q "in use" "$work/second.out" || fail "a second client was not told the port is in use"
grep -q "Port already in use" "$work/second.out" || fail "the server's own text is missing: $(cat "$work/second.out")"
echo "second client: $(grep -m1 "in use" "$work/second.out")"

# 5. ser2net killed and started again: the line comes back by itself.
echo "-- 5 at $SECONDS s"
kill "$app_rfc" "$app_tcp"
until_true gone "$app_rfc" || fail "the first program did not end on SIGTERM"
start_vexlume back --reconnect=60 "rfc2217://127.0.0.1:$rfcport:9600"
sleep 0.5
board_send rfc 'b"before\r\n"'
until_true logged back "^before" || fail "the reconnect run never got online"
kill "$(cat "$work/ser2net.pid")"
until_true sh -c "! kill -0 $(cat "$work/ser2net.pid") 2>/dev/null"
sleep 1
kill -0 "$app_back" || fail "the program ended when the server went"
start_ser2net
started=$(date +%s%N)
n=0
arrived() { n=$((n + 1)); board_send rfc "b\"after $n\\r\\n\""; sleep 0.1; logged back "^after"; }
until_true arrived || fail "not reconnected after ser2net came back"
echo "reconnected and a line through in $(( ($(date +%s%N) - started) / 1000000 )) ms after ser2net's restart"

# 6. A listener that never accepts: the message within the bound.
echo "-- 6 at $SECONDS s"
start_deaf
started=$(date +%s%N)
start_vexlume deaf --connect-timeout=1 "tcp://127.0.0.1:$(cat "$work/deaf.port")"
until_true grep -q "did not answer" "$work/deaf.out" || fail "no message for a listener that never accepts"
echo "a deaf listener: told in $(( ($(date +%s%N) - started) / 1000000 )) ms with --connect-timeout=1: $(grep -m1 "did not answer" "$work/deaf.out")"
# Closed while it connects (SIGTERM closes the window as the user would):
# the program ends at once, not after the 30 s bound.
start_vexlume closing --connect-timeout=30 "tcp://127.0.0.1:$(cat "$work/deaf.port")"
sleep 0.5
started=$(date +%s%N)
kill -TERM "$app_closing"
end=$((SECONDS + 10))
while [ "$SECONDS" -lt "$end" ] && ! gone "$app_closing"; do sleep 0.02; done
gone "$app_closing" || fail "closed during a connect, the program did not end within 10 s"
took=$(( ($(date +%s%N) - started) / 1000000 ))
wait "$app_closing"
status=$?
[ "$status" = 0 ] || fail "closed during a connect, the program ended with status $status"
echo "closed during a connect with a 30 s bound: ended in $took ms"

# 7. A UNIX socket with a board behind it.
echo "-- 7 at $SECONDS s"
socat UNIX-LISTEN:"$work/board.sock" pty,raw,echo=0,link="$work/unix-board" 2>>"$work/socat.log" &
pids+=($!)
until_true test -S "$work/board.sock" || fail "socat's UNIX socket did not appear"
start_vexlume unix "unix:$work/board.sock"
until_true test -e "$work/unix-board" || fail "the UNIX socket's client never came"
exec {unixboard}<>"$work/unix-board"
board_send unix 'b"through the socket\r\n"'
until_true logged unix "through the socket" || fail "nothing came through unix:"
board_ask unix 'b"\x05"' $'\x06' || fail "ENQ was not answered through unix:"
echo "unix: a line and ENQ -> ACK through the socket"
echo "PASS"
